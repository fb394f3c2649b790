// A top-level window of the engine: the window system's window around a
// page, its stopped-page panel, its bars and its full screen.

#ifndef PLATFORM_ENGINES_QT_QT_TOP_LEVEL_WINDOW_H_
#define PLATFORM_ENGINES_QT_QT_TOP_LEVEL_WINDOW_H_

#include <QWidget>

#include <functional>

class QCloseEvent;
class QLabel;
class QTimer;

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

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_TOP_LEVEL_WINDOW_H_
