/*
 * Works by filtering events of two widgets: the view, to notice when it gets a new parent, and
 * that parent, where key presses and wheel turns are picked up. OnKey turns a key into a page
 * action, a zoom change or work for the find bar; true from the filter consumes the event, false
 * leaves it to the parent. The find bar is built when first needed, lies over the view as a child
 * of the same parent, and is discarded on closing together with its text. It runs the page's
 * search itself but closes through a callback into PageShortcuts.
 */
#include "platform/engines/qt/qt_shortcuts.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <utility>

#include "platform/engines/qt/qt_zoom.h"

namespace qt_engine {

// A box over the top right of the page, as Chromium's find bar: the text
// looked for, which match of how many is shown, the previous and next match
// and a close button. Enter finds the next match, Shift+Enter the previous,
// Escape closes it. Over the page rather than above it, the page keeps its
// size while the user looks.
class FindBar : public QFrame {
 public:
  // The bar never destroys itself: |on_close| is left to hide and delete it and to move the focus.
  FindBar(QWebEnginePage* page, std::function<void()> on_close)
      : page_(page), on_close_(std::move(on_close)) {
    setObjectName(QStringLiteral("find-bar"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    text_ = new QLineEdit(this);
    text_->setPlaceholderText(QStringLiteral("Find in page"));
    text_->setClearButtonEnabled(false);
    text_->installEventFilter(this);
    count_ = new QLabel(this);
    count_->setMinimumWidth(
        count_->fontMetrics().horizontalAdvance(QStringLiteral("000/000")));
    count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto button = [this](QStyle::StandardPixmap icon, const QString& tip) {
      auto* made = new QToolButton(this);
      made->setIcon(style()->standardIcon(icon));
      made->setToolTip(tip);
      made->setAutoRaise(true);
      // A click on a button leaves the focus in the text, so typing and Enter go on working.
      made->setFocusPolicy(Qt::NoFocus);
      return made;
    };
    QToolButton* previous =
        button(QStyle::SP_ArrowUp, QStringLiteral("Previous (Shift+Enter)"));
    QToolButton* next =
        button(QStyle::SP_ArrowDown, QStringLiteral("Next (Enter)"));
    QToolButton* close =
        button(QStyle::SP_TitleBarCloseButton, QStringLiteral("Close (Esc)"));
    layout->addWidget(text_, 1);
    layout->addWidget(count_);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(close);

    // Each edit searches at once; emptying the field takes the marks away through Find's empty
    // case.
    connect(text_, &QLineEdit::textChanged, this, [this] { Find(false); });
    connect(previous, &QToolButton::clicked, this, [this] { Find(true); });
    connect(next, &QToolButton::clicked, this, [this] { Find(false); });
    connect(close, &QToolButton::clicked, this, [this] { on_close_(); });
    connect(
        page_, &QWebEnginePage::findTextFinished, this,
        [this](const QWebEngineFindTextResult& result) { ShowCount(result); });
  }

  // Places the box at the top right of |area| (the window's), within it.
  void Place(const QRect& area) {
    const int width = std::min(kWidth, area.width());
    const int height = sizeHint().height();
    // QRect::right() is left + width - 1, hence the + 1. In an area 1000 wide from 0 the box
    // starts at 999 + 1 - 420 - 16 = 564; in one 300 wide it takes all 300, the margin shrinks to
    // 0 and it starts at 0.
    setGeometry(
        area.right() + 1 - width - std::min(kMargin, area.width() - width),
        area.top(), width, height);
    raise();
  }

  // Puts the keys in the text, all of it chosen, to be typed over.
  void TakeFocus() {
    text_->setFocus(Qt::ShortcutFocusReason);
    text_->selectAll();
  }

  // The next match (|backward|: the previous one) of the text; none while
  // it is empty.
  void Find(bool backward) {
    const QString text = text_->text();
    if (text.isEmpty()) {
      page_->findText(QString());
      count_->clear();
      return;
    }
    page_->findText(text, backward ? QWebEnginePage::FindBackward
                                   : QWebEnginePage::FindFlags());
  }

 protected:
  // QObject:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != text_ || event->type() != QEvent::KeyPress)
      return QFrame::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      on_close_();
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      Find(key->modifiers() & Qt::ShiftModifier);
      return true;
    }
    return QFrame::eventFilter(watched, event);
  }

 private:
  // As wide as Chromium's, and as far from the window's edge.
  static constexpr int kWidth = 420;
  static constexpr int kMargin = 16;

  void ShowCount(const QWebEngineFindTextResult& result) {
    // Results come asynchronously: one for an earlier text may arrive after the field was emptied
    // and must not bring a count back.
    if (text_->text().isEmpty()) {
      count_->clear();
      return;
    }
    count_->setText(QStringLiteral("%1/%2")
                        .arg(result.activeMatch())
                        .arg(result.numberOfMatches()));
  }

  QWebEnginePage* page_;
  std::function<void()> on_close_;
  QLineEdit* text_;
  QLabel* count_;
};

namespace {

// One notch of a mouse wheel, in Qt's eighths of a degree.
constexpr int kWheelNotch = 120;

}  // namespace

PageShortcuts::PageShortcuts(QWebEngineView* view)
    : QObject(view), view_(view) {
  view_->installEventFilter(this);
  WatchParent();
}

// The bar is the parent widget's child, not this object's, so it has to be deleted here; the
// QPointer is null if the parent took it along first.
PageShortcuts::~PageShortcuts() {
  if (find_bar_)
    find_bar_->deleteLater();
}

void PageShortcuts::WatchParent() {
  if (parent_ == view_->parentWidget())
    return;
  if (parent_)
    parent_->removeEventFilter(this);
  parent_ = view_->parentWidget();
  if (parent_)
    parent_->installEventFilter(this);
}

bool PageShortcuts::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_) {
    if (event->type() == QEvent::ParentChange) {
      WatchParent();
      // The bar belongs to the window the page has left.
      CloseFindBar();
    }
    return false;
  }
  // Past this check parent_ is not null, as the event was sent to it.
  if (watched != parent_)
    return false;
  if (event->type() == QEvent::Resize && find_bar_)
    find_bar_->Place(parent_->rect());
  if (event->type() == QEvent::KeyPress)
    return OnKey(static_cast<QKeyEvent*>(event));
  if (event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (!(wheel->modifiers() & Qt::ControlModifier))
      return false;
    // Three turns of 50 give sums of 50, 100 and 150: no step twice, then one, with 30 kept.
    // Division and remainder both truncate towards zero, so -150 gives -1 and keeps -30.
    wheel_remainder_ += wheel->angleDelta().y();
    const int steps = wheel_remainder_ / kWheelNotch;
    wheel_remainder_ %= kWheelNotch;
    if (steps)
      Zoom(steps);
    // Consumed even when no whole notch has come together, so a part turn with Ctrl held does not
    // go on to the parent.
    return true;
  }
  return false;
}

bool PageShortcuts::OnKey(QKeyEvent* event) {
  // The keypad flag is dropped so that the keypad's plus, minus and 0 count too. The comparisons
  // below are exact: Ctrl+Alt+F is not Ctrl+F and stays unhandled.
  const Qt::KeyboardModifiers modifiers =
      event->modifiers() & ~Qt::KeypadModifier;
  const bool ctrl = modifiers == Qt::ControlModifier;
  const bool ctrl_shift =
      modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
  const bool alt = modifiers == Qt::AltModifier;
  const bool shift = modifiers == Qt::ShiftModifier;
  const bool none = modifiers == Qt::NoModifier;
  QWebEnginePage* page = view_->page();
  switch (event->key()) {
    // Plus takes Shift on most layouts, and "=" shares its key.
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      if (!ctrl && !ctrl_shift)
        return false;
      Zoom(1);
      return true;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
      if (!ctrl && !ctrl_shift)
        return false;
      Zoom(-1);
      return true;
    case Qt::Key_0:
      if (!ctrl)
        return false;
      ResetZoom();
      return true;
    case Qt::Key_F:
      if (!ctrl)
        return false;
      OpenFindBar();
      return true;
    case Qt::Key_G:
    case Qt::Key_F3:
      // G needs Ctrl, with or without Shift; F3 goes alone or with Shift.
      if (event->key() == Qt::Key_G ? !ctrl && !ctrl_shift : !none && !shift) {
        return false;
      }
      OpenFindBar();
      // A bar just opened is empty, so Find looks for nothing; one already open moves to the next
      // match, or with Shift to the previous.
      find_bar_->Find(ctrl_shift || shift);
      return true;
    case Qt::Key_Escape:
      // Without a bar to close, Escape is left to the parent.
      if (!none || !find_bar_)
        return false;
      CloseFindBar();
      return true;
    case Qt::Key_Left:
      if (!alt)
        return false;
      page->triggerAction(QWebEnginePage::Back);
      return true;
    case Qt::Key_Right:
      if (!alt)
        return false;
      page->triggerAction(QWebEnginePage::Forward);
      return true;
    case Qt::Key_Back:
      page->triggerAction(QWebEnginePage::Back);
      return true;
    case Qt::Key_Forward:
      page->triggerAction(QWebEnginePage::Forward);
      return true;
    case Qt::Key_F5:
    case Qt::Key_R:
      // F5 and Ctrl+R stop here; Shift+F5, Ctrl+F5 and Ctrl+Shift+R fall to the second test.
      if (event->key() == Qt::Key_R ? ctrl : none) {
        page->triggerAction(QWebEnginePage::Reload);
        return true;
      }
      if (event->key() == Qt::Key_R ? ctrl_shift : (shift || ctrl)) {
        page->triggerAction(QWebEnginePage::ReloadAndBypassCache);
        return true;
      }
      return false;
    default:
      return false;
  }
}

void PageShortcuts::Zoom(int steps) {
  view_->setZoomFactor(SteppedZoomFactor(view_->zoomFactor(), steps));
}

void PageShortcuts::ResetZoom() {
  view_->setZoomFactor(1.0);
}

void PageShortcuts::OpenFindBar() {
  if (!find_bar_) {
    QWidget* window = view_->parentWidget();
    if (!window)
      return;
    find_bar_ = new FindBar(view_->page(), [this] { CloseFindBar(); });
    // setParent leaves a widget hidden, so show() is needed even in a visible window.
    find_bar_->setParent(window);
    find_bar_->Place(window->rect());
    find_bar_->show();
  }
  find_bar_->TakeFocus();
}

void PageShortcuts::CloseFindBar() {
  if (!find_bar_)
    return;
  // Closing leaves no match marked, and the keys go back to the page.
  view_->page()->findText(QString());
  // Hidden at once, since deletion waits for the event loop. It has to wait: the call may come
  // from the bar's own button or key filter, which is still running.
  find_bar_->hide();
  find_bar_->deleteLater();
  // Cleared now rather than at the deletion, so that OpenFindBar builds a new bar instead of
  // focusing this one.
  find_bar_ = nullptr;
  if (view_->isVisible())
    view_->setFocus(Qt::OtherFocusReason);
}

}  // namespace qt_engine
