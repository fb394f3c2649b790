// What a page may do with the clipboard in the Qt engine: write to it only
// in answer to the user's click or key in that frame (Chromium's transient
// user activation, about five seconds), whatever API it uses; read it
// never.
//
// What Qt WebEngine 6.4 gives, and what follows:
// - One setting for every page, JavascriptCanAccessClipboard. On, any
//   page writes at any time: a timer or a third party's frame replaces
//   what the user copied (measured: document.execCommand('copy') and
//   navigator.clipboard.writeText both, from a timer, with no input). Off,
//   Chromium's own rule holds for execCommand('copy'): it works in answer
//   to the user's input in that frame, as in Chromium, and nowhere else.
//   But the asynchronous API (navigator.clipboard.writeText and write) is
//   then refused always, even right after a click.
// - So the setting stays off, and the asynchronous API is given to pages
//   over execCommand('copy'): a script in the page's own world replaces
//   Clipboard.prototype.writeText and write with versions that copy
//   through a copy event. Chromium decides whether that copy happens (the
//   user's activation); the script only carries the text, so a page that
//   tampers with it changes nothing but its own copying.
// - Reading needs JavascriptCanPaste, which would open the clipboard to
//   every page at once: it stays off (the page hears "NotAllowedError").

#ifndef PLATFORM_ENGINES_QT_QT_CLIPBOARD_H_
#define PLATFORM_ENGINES_QT_QT_CLIPBOARD_H_

class QWebEngineProfile;

namespace qt_engine {

// Sets |profile| up so that its pages write to the clipboard as above.
// Called once, before the profile's first page.
void ApplyClipboardRules(QWebEngineProfile* profile);

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_CLIPBOARD_H_
