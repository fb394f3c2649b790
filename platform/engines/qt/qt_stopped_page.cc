/*
 * Builds the panel that stands in a window for a stopped page and words that window's caption. The
 * panel loads nothing itself: a click on its button runs the callback it was given, and the
 * shortcuts click that same button, so mouse and keys take one path.
 */
#include "platform/engines/qt/qt_stopped_page.h"

#include <QFont>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/core/page_texts.h"

namespace qt_engine {

StoppedPagePanel::StoppedPagePanel(const QUrl& url,
                                   std::function<void()> reload)
    : reload_(std::move(reload)) {
  // A child widget paints no background of its own by default, so the Window colour set below
  // would not show.
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(0xf4, 0xf4, 0xf4));
  setPalette(colours);

  auto* heading =
      new QLabel(QString::fromUtf16(cef_internal::kStoppedPageHeading));
  QFont large = heading->font();
  large.setPointSizeF(large.pointSizeF() * 1.4);
  large.setBold(true);
  heading->setFont(large);
  heading->setAlignment(Qt::AlignCenter);

  auto* detail =
      new QLabel(QString::fromUtf16(cef_internal::kStoppedPageDetail));
  detail->setAlignment(Qt::AlignCenter);
  detail->setWordWrap(true);

  // The address as plain text: a page's address is no markup.
  auto* address = new QLabel();
  address->setTextFormat(Qt::PlainText);
  address->setText(url.toDisplayString());
  address->setAlignment(Qt::AlignCenter);
  address->setWordWrap(true);
  address->setForegroundRole(QPalette::PlaceholderText);
  address->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* button = new QPushButton(QStringLiteral("&Reload"));
  // Outside a QDialog, Enter presses a focused button only if it is the default one; Space needs
  // no such mark.
  button->setDefault(true);
  button_ = button;
  QObject::connect(button, &QPushButton::clicked, this, [this] {
    if (reload_)
      reload_();
  });

  // The labels and the button have no parent until the layout hands them to the panel, which then
  // deletes them. Of 500 spare pixels, 200 go above the text and 300 below.
  auto* layout = new QVBoxLayout(this);
  layout->addStretch(2);
  layout->addWidget(heading);
  layout->addSpacing(8);
  layout->addWidget(detail);
  layout->addWidget(address);
  layout->addSpacing(16);
  layout->addWidget(button, 0, Qt::AlignHCenter);
  layout->addStretch(3);

  // The keys that reload a page in a browser.
  for (const QKeySequence& keys :
       {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)}) {
    auto* shortcut = new QShortcut(keys, this);
    // The keys work wherever the focus is in the panel's window.
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, button,
                     &QPushButton::click);
  }
}

StoppedPagePanel::~StoppedPagePanel() = default;

void StoppedPagePanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  button_->setFocus(Qt::OtherFocusReason);
}

QString StoppedPageCaption(const QString& caption) {
  // Both string types hold UTF-16, so the conversions lose nothing.
  return QString::fromStdU16String(
      cef_internal::StoppedPageCaption(caption.toStdU16String()));
}

}  // namespace qt_engine
