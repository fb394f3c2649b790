// What a window shows in place of a page whose renderer process ended
// unexpectedly (crashed, killed, out of memory): Chromium leaves such a page
// a blank surface that takes no input, so without this the window would
// stay grey and deaf to the reload keys.

#ifndef PLATFORM_ENGINES_QT_QT_STOPPED_PAGE_H_
#define PLATFORM_ENGINES_QT_QT_STOPPED_PAGE_H_

#include <QString>
#include <QWidget>

#include <functional>

class QUrl;

namespace qt_engine {

// A short message that the page stopped and a way to load it again: the
// Reload button (focused, so Enter and Space work), F5 or Ctrl+R.
class StoppedPagePanel : public QWidget {
 public:
  // |url| is the address that |reload| loads again; shown, not used.
  StoppedPagePanel(const QUrl& url, std::function<void()> reload);
  ~StoppedPagePanel() override;

 protected:
  // QWidget:
  void showEvent(QShowEvent* event) override;

 private:
  std::function<void()> reload_;
  QWidget* button_ = nullptr;
};

// The caption of a window whose page stopped, made from the one it had.
QString StoppedPageCaption(const QString& caption);

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_STOPPED_PAGE_H_
