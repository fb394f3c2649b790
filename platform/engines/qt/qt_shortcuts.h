// The keys people know from Chromium, for a page of the Qt engine: zoom
// (Ctrl+plus, Ctrl+minus, Ctrl+0, Ctrl+wheel), find in the page (Ctrl+F,
// F3, Ctrl+G), back and forward (Alt+Left, Alt+Right) and reload (F5,
// Ctrl+R; with Shift, past the cache). As in Chromium the page has them
// first: only what it leaves unhandled (no preventDefault) does this.

#ifndef PLATFORM_ENGINES_QT_QT_SHORTCUTS_H_
#define PLATFORM_ENGINES_QT_QT_SHORTCUTS_H_

#include <QObject>
#include <QPointer>

class QEvent;
class QKeyEvent;
class QWebEngineView;
class QWidget;

namespace qt_engine {

class FindBar;

class PageShortcuts : public QObject {
 public:
  // Gives the page of |view| the keys; made a child of |view|, it goes
  // with it.
  explicit PageShortcuts(QWebEngineView* view);
  ~PageShortcuts() override;

  // The find bar, opened with its text chosen, or found again.
  void OpenFindBar();

 protected:
  // QObject:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Qt hands the page's unhandled keys to the view's parent, the window:
  // watched from the view's first parent on, and again when it changes.
  void WatchParent();
  bool OnKey(QKeyEvent* event);
  void Zoom(int steps);
  void ResetZoom();
  void CloseFindBar();

  QWebEngineView* view_;
  QPointer<QWidget> parent_;
  QPointer<FindBar> find_bar_;
  // Wheel turns under a whole notch, from touchpads, add up to one.
  int wheel_remainder_ = 0;
};

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_SHORTCUTS_H_
