// The Qt objects behind the engine's windows and pages.

#ifndef PLATFORM_ENGINES_QT_QT_WIDGETS_H_
#define PLATFORM_ENGINES_QT_QT_WIDGETS_H_

#include <QWebEnginePage>
#include <QWidget>

#include <functional>

#include "platform/engines/qt/qt_page_dialogs.h"
#include "platform/engines/qt/qt_window_dialogs.h"

class QCloseEvent;
class QLabel;
class QTimer;
class QWebEngineProfile;

namespace qt_engine {

// A top-level window of the window system. It never closes by itself: a
// close request (the close button, the window manager) is handed to
// |on_close_requested| and the window stays, until the engine destroys it.
class TopLevelWindow : public QWidget {
 public:
  explicit TopLevelWindow(std::function<void()> on_close_requested);
  ~TopLevelWindow() override;

  // Shows |content| as the window's only content (null: none). The previous
  // content is taken out, not deleted.
  void SetContent(QWidget* content);

  // Sets the caption to |title| exactly (Qt would otherwise treat "[*]" as a
  // placeholder); while a stopped page is shown, the caption says so too.
  void SetCaption(const QString& title);

  // Shows |panel| in place of the content, whose page stopped; the window
  // owns it. Null: the content again (the panel is deleted).
  void SetStoppedPage(QWidget* panel);
  bool showing_stopped_page() const { return stopped_page_ != nullptr; }

  // Shows |bar| across the top of the window, above the content (a
  // question of the window's page); the window owns it, and deleting it
  // takes it away.
  void AddBar(QWidget* bar);

  // The page asked to show an element full screen: the window fills its
  // screen, says for a few seconds that Esc ends it, and calls |on_leave|
  // when the user asks to (Esc, or the window manager takes the window out
  // of full screen), for the page to leave it. Again while full screen: the
  // notice only.
  void EnterFullScreen(std::function<void()> on_leave);
  // Back to the window it was before, maximized or not. The window leaves
  // full screen by itself when its content goes or its page stops.
  void LeaveFullScreen();
  bool full_screen() const { return static_cast<bool>(on_leave_full_screen_); }

  // Calls |on_framed| once, from a later task, when the window manager has
  // first put its frame around the shown window (never without one).
  void SetOnFramed(std::function<void()> on_framed) {
    on_framed_ = std::move(on_framed);
  }

 protected:
  // QWidget:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowCaption();
  void ShowFullScreenNotice();
  void PlaceFullScreenNotice();

  std::function<void()> on_close_requested_;
  std::function<void()> on_framed_;
  QWidget* content_ = nullptr;
  QWidget* stopped_page_ = nullptr;
  // The caption as last set.
  QString caption_;
  // Set while the page shows an element full screen.
  std::function<void()> on_leave_full_screen_;
  bool maximized_before_full_screen_ = false;
  QRect geometry_before_full_screen_;
  // Made at the first full screen; hidden after a few seconds.
  QLabel* full_screen_notice_ = nullptr;
  // Hides the notice; the notice's child.
  QTimer* full_screen_notice_timer_ = nullptr;
};

// A page that takes part in the close sequence: while the engine runs its
// beforeunload step, the page's "leave this page?" question is asked with a
// dialog of the engine, and a "stay" answer is handed to |on_unload_refused|.
// Its alerts, confirms and prompts are the engine's dialogs (PageDialogs),
// and every dialog shown for it, the file chooser included, goes through
// its WindowDialogs, which a close request dismisses.
class EnginePage : public QWebEnginePage {
 public:
  EnginePage(QWebEngineProfile* profile, QObject* parent);
  ~EnginePage() override;

  // The dialogs shown over the page's window (qt_window_dialogs.h).
  WindowDialogs& window_dialogs() { return window_dialogs_; }

  // Called before a file dialog opens, which keeps what it saw in Qt's
  // user settings.
  void set_before_file_dialog(std::function<void()> callback) {
    before_file_dialog_ = std::move(callback);
  }

  // Called with a link for another program that the page opens on the
  // user's click or key press (qt_urls.h, ExternalLinkKind): Qt would hand
  // it to the system unasked.
  void set_on_external_link(std::function<void(const QUrl&)> callback) {
    on_external_link_ = std::move(callback);
  }

  // Marks the beforeunload step of the engine as running (or over).
  void set_unload_pending(bool pending) { unload_pending_ = pending; }
  bool unload_pending() const { return unload_pending_; }
  void set_on_unload_refused(std::function<void()> callback) {
    on_unload_refused_ = std::move(callback);
  }

 protected:
  // QWebEnginePage:
  QWebEnginePage* createWindow(WebWindowType type) override;
  bool acceptNavigationRequest(const QUrl& url,
                               NavigationType type,
                               bool is_main_frame) override;
  void javaScriptAlert(const QUrl& security_origin,
                       const QString& message) override;
  bool javaScriptConfirm(const QUrl& security_origin,
                         const QString& message) override;
  bool javaScriptPrompt(const QUrl& security_origin,
                        const QString& message,
                        const QString& default_value,
                        QString* result) override;
  // The file chooser of <input type=file> (and of the page's file system
  // access): a file dialog that a close request dismisses.
  QStringList chooseFiles(FileSelectionMode mode,
                          const QStringList& old_files,
                          const QStringList& accepted_mime_types) override;

 private:
  // Declared first: PageDialogs shows its dialogs through it.
  WindowDialogs window_dialogs_;
  PageDialogs dialogs_;
  std::function<void()> before_file_dialog_;
  std::function<void(const QUrl&)> on_external_link_;
  bool unload_pending_ = false;
  std::function<void()> on_unload_refused_;
};

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_WIDGETS_H_
