// The rules every engine follows when a server (or a proxy) asks for a user
// name and password (HTTP authentication): what the sign-in dialog says,
// what the user may send, and when the program stops asking. The engines
// draw the dialog and hand the answer to their browser.
//
// A challenge is never answered with credentials the user did not give:
// cancelled, the server's own page for the refusal is shown. Credentials
// pass from the dialog to the browser and are never logged or kept by the
// program; the browser holds them for the run only.

#ifndef PLATFORM_CORE_SIGN_IN_H_
#define PLATFORM_CORE_SIGN_IN_H_

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

namespace cef_internal {

// A server's or proxy's request for a user name and password.
struct SignInChallenge {
  // The address that asked (a page, an image, a request of a script).
  std::string url;
  // Asked by a proxy on the way rather than by the site.
  bool proxy = false;
  // The proxy's host (and port), as the engine names it.
  std::string proxy_host;
  // The protection space the server names: its own words.
  std::u16string realm;
};

// The times the dialog is shown for one challenge in a row (the first and
// the retries after a refused user name or password) before the program
// gives up and shows the server's page.
inline constexpr int kMaxSignInAttempts = 3;

// What the sign-in dialog says.
struct SignInTexts {
  // The dialog's caption.
  std::u16string caption;
  // Who asks: "Sign in to 127.0.0.1:8731".
  std::u16string heading;
  // What the server says about what it protects, as plain text ("The site
  // says: “Staff area”"); empty when it says nothing.
  std::u16string realm_line;
  // Said when the user name and password would travel unencrypted.
  std::u16string warning;
  // Said when the previous answer was refused.
  std::u16string retry;
  std::u16string user_label;
  std::u16string password_label;
  std::u16string sign_in_button;
  std::u16string cancel_button;
};

// The dialog's texts for |challenge|, the |attempt|th time (from 1) it is
// asked in a row.
SignInTexts SignInDialogTexts(const SignInChallenge& challenge, int attempt);

// Whether the dialog may send what its fields hold: only once the user has
// changed them in this dialog (|edited|), and never two empty fields (a
// server that takes a token as password takes an empty user name).
bool CanSendCredentials(std::u16string_view user,
                        std::u16string_view password,
                        bool edited);

// When the dialog is shown for one page. Kept by the engine, one per page.
class SignInPolicy {
 public:
  enum class Decision {
    // Show the dialog; attempt() says how many times in a row.
    kAsk,
    // Cancel at once: the server's page is shown.
    kCancel,
  };

  // The page's server or a proxy asks for |challenge|.
  Decision Admit(const SignInChallenge& challenge);
  // The count of the challenge last admitted, from 1.
  int attempt() const { return attempt_; }
  // The user cancelled the dialog for |challenge|: the page does not ask
  // again for it until it shows another document.
  void OnCancelled(const SignInChallenge& challenge);
  // The page shows another document (the challenge was met, or its refusal
  // shown): it may ask again.
  void OnNewDocument();
  // The page's window closes (or no longer does): every challenge is
  // cancelled at once while it does.
  void SetClosing(bool closing) { closing_ = closing; }

 private:
  // A protection space: who asks (site or proxy) and what they call it.
  using Space = std::tuple<bool, std::string, std::u16string>;
  static Space SpaceOf(const SignInChallenge& challenge);

  std::map<Space, int> asked_;
  std::set<Space> cancelled_;
  int attempt_ = 0;
  bool closing_ = false;
};

}  // namespace cef_internal

#endif  // PLATFORM_CORE_SIGN_IN_H_
