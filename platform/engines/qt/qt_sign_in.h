// HTTP sign-in for a page: when its server or a proxy asks for a user name
// and password, the user is asked in a dialog of the page's window that
// names the host and the realm, as the core's rules say
// (platform/core/sign_in.h). Cancel shows the server's own page for the
// refusal; a refused answer is asked again a few times, then the server's
// page is shown. A challenge is never answered with empty credentials.
//
// What Qt WebEngine 6.4 gives, and what follows:
// - authenticationRequired (and proxyAuthenticationRequired) must be
//   answered before the signal returns, from inside Chromium's own task:
//   Qt reads the QAuthenticator right after it. No public API, and no
//   exported function that could be overridden, lets the answer come
//   later. So the dialog waits in a nested event loop
//   (WindowDialogs::Exec), and while it is open every page pauses, as
//   with a page's alert. Measured with a page polling its server every
//   0.3 s in another window: 10 requests in 3 s before, 0 in 5 s while the
//   dialog was open, the queued ones flushed once it was cancelled. A
//   close request on the window dismisses it, as cancelled, and the close
//   goes on.
// - Qt hands over an authenticator that already carries the realm: left as
//   it is, it counts as an answer with an empty user name and password,
//   which Chromium sends and, refused, asks for again (31 times, then
//   ERR_TOO_MANY_RETRIES). A cancel is an authenticator reset to a null
//   one, which Chromium takes as "no credentials" and shows the server's
//   401 (or 407) page.
// - The user name and password go from the dialog to Chromium and nowhere
//   else: nothing is logged or written. Chromium keeps accepted credentials
//   in the profile's memory for the run (the profile is off the record).

#ifndef PLATFORM_ENGINES_QT_QT_SIGN_IN_H_
#define PLATFORM_ENGINES_QT_QT_SIGN_IN_H_

class QWebEnginePage;

namespace qt_engine {

class WindowDialogs;

// Answers the sign-in requests of |page| from now on, with dialogs shown
// through |dialogs| (the page's own). What it keeps lives as long as the
// page.
void WatchSignIn(QWebEnginePage* page, WindowDialogs* dialogs);

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_SIGN_IN_H_
