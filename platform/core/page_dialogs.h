// The rules every engine follows for a page's own dialogs (alert, confirm,
// prompt, and the question whether to leave the page): who says them, when
// a page may show one, and when the user may stop it from showing more.
// The engines draw the dialogs; the rules are here, once.

#ifndef PLATFORM_CORE_PAGE_DIALOGS_H_
#define PLATFORM_CORE_PAGE_DIALOGS_H_

#include <string>
#include <string_view>

namespace cef_internal {

// The caption of a page dialog, naming who speaks as browsers do, so that a
// page cannot pass its words off as the program's or another site's:
// - "127.0.0.1:8731 says": the origin of the frame that opened it, for
//   display (no scheme for http and https, no default port, no user name);
//   other schemes with a host keep theirs ("wss://chat.example.org says");
// - "An embedded page at ads.example says": a frame whose origin is not
//   the main frame's;
// - "This page says": an origin with no host to show (file:, data:,
//   about:, an opaque origin, given as an empty |frame_url|), and
//   "An embedded page on this page says" for such a frame in a page that
//   has one.
// |frame_url| is the address (or origin) of the frame that opened the
// dialog, |main_frame_url| the page's address (empty: not known, the frame
// counts as the main frame). Both UTF-8, as the engine has them; a blob:
// or filesystem: address speaks for the origin inside it. Host names are
// shown as they come (punycode stays punycode).
std::u16string DialogSpeaker(std::string_view frame_url,
                             std::string_view main_frame_url);

// When one page may show its dialogs; one per page, kept by the engine
// that shows them. From a document's second dialog on, the user is offered
// to stop the page from opening more; a page the user stopped gets its
// further dialogs answered at once, as cancelled, until it shows another
// document, and it is left without asking (it lost the right to hold its
// window). While the page's window closes, its dialogs are answered at
// once as well, except the question whether to leave, which is the close's
// own.
class PageDialogPolicy {
 public:
  enum class Kind { kAlert, kConfirm, kPrompt, kLeave };

  enum class Decision {
    // Show the dialog.
    kShow,
    // Show it with the check box that stops the page's further dialogs.
    kShowWithStop,
    // Answer at once as if the user had cancelled it (an alert: closed it).
    kCancel,
    // The leave question: leave without asking.
    kLeave,
  };

  // Whether a dialog of |kind| that the page asks for now is shown. A
  // dialog shown counts towards the offer to stop more.
  Decision Admit(Kind kind);
  // The user answered the dialog last admitted; |stop_more|: with the
  // check box ticked.
  void OnAnswered(bool stop_more);
  // The page shows another document: it starts with no dialog shown and
  // may show them again.
  void OnNewDocument();
  // The page's window closes (or no longer does, when the close was
  // refused).
  void SetClosing(bool closing) { closing_ = closing; }
  bool closing() const { return closing_; }
  // The user stopped the page's dialogs.
  bool stopped() const { return stopped_; }

 private:
  // Dialogs shown for the current document.
  int shown_ = 0;
  bool stopped_ = false;
  bool closing_ = false;
};

}  // namespace cef_internal

#endif  // PLATFORM_CORE_PAGE_DIALOGS_H_
