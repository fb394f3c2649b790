// Closing beats a window's dialogs: the rule every engine's dialogs for a
// page's window follow. A close request dismisses the open ones as if the
// user had cancelled them; while the window closes (its page's
// beforeunload step runs) new ones are refused, but for the close's own
// question whether to leave the page; once the page goes, every one is.

#ifndef PLATFORM_CORE_DIALOG_GATE_H_
#define PLATFORM_CORE_DIALOG_GATE_H_

namespace cef_internal {

class DialogGate {
 public:
  // Whether a close request dismisses a dialog.
  enum class OnClose {
    // Dismissed by a close request, and not shown while the window closes:
    // every dialog but one.
    kDismiss,
    // The close's own question, whether to leave the page: asked while the
    // window closes, and gone only with the page.
    kKeep,
  };

  // Whether a dialog of |on_close| may be shown now.
  bool MayShow(OnClose on_close) const {
    return !gone_ && !(closing_ && on_close == OnClose::kDismiss);
  }
  // Whether an open dialog of |on_close| goes when the window is asked to
  // close (|page_going| false) or its page goes (true).
  static bool Dismisses(OnClose on_close, bool page_going) {
    return page_going || on_close == OnClose::kDismiss;
  }

  // The window closes, or the close was refused (|closing| false).
  void SetClosing(bool closing) { closing_ = closing && !gone_; }
  // The page goes, for good.
  void SetGone() {
    closing_ = false;
    gone_ = true;
  }
  // Closing or gone: no dialog of the usual kind shows.
  bool closing() const { return closing_ || gone_; }

 private:
  bool closing_ = false;
  bool gone_ = false;
};

}  // namespace cef_internal

#endif  // PLATFORM_CORE_DIALOG_GATE_H_
