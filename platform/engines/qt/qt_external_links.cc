#include "platform/engines/qt/qt_external_links.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <cstdio>

#include "platform/core/origins.h"
#include "platform/engines/qt/qt_urls.h"
#include "platform/engines/qt/qt_window_dialogs.h"

namespace qt_engine {

namespace {

// A link longer than this is shown cut, with an ellipsis: it is there to be
// recognised, and a page may make it as long as it likes.
constexpr int kShownLinkLength = 80;

std::string Text(const QUrl& url) {
  return url.toString(QUrl::FullyEncoded).toStdString();
}

void HandOn(const QUrl& link) {
  if (!QDesktopServices::openUrl(link)) {
    std::fprintf(stderr, "varnholt: no program could open %s.\n",
                 Text(link).c_str());
  }
}

}  // namespace

ExternalLinks::ExternalLinks() : context_(std::make_unique<QObject>()) {}

ExternalLinks::~ExternalLinks() = default;

void ExternalLinks::Open(const QUrl& link,
                         const QUrl& page_url,
                         WindowDialogs& dialogs) {
  const std::string scheme = link.scheme().toLower().toStdString();
  const std::string site = cef_internal::OriginKey(Text(page_url));
  switch (ExternalLinkKind(link)) {
    case ExternalLink::kShown:
      return;
    case ExternalLink::kRefuse:
      std::fprintf(stderr, "varnholt: a page's %s: link was not opened.\n",
                   scheme.c_str());
      return;
    case ExternalLink::kOpen:
      HandOn(link);
      return;
    case ExternalLink::kAsk:
      if (!site.empty() && allowed_.count({site, scheme})) {
        HandOn(link);
        return;
      }
      break;
  }

  // Who asks, as browsers name a site; a page without one is "This page".
  const QString who =
      QString::fromStdU16String(cef_internal::OriginForDisplay(Text(page_url)));
  const QString scheme_text = QString::fromStdString(scheme) + u':';
  auto* box = new QMessageBox(dialogs.window());
  box->setIcon(QMessageBox::Question);
  box->setWindowTitle(QStringLiteral("Open in another program?"));
  box->setTextFormat(Qt::PlainText);
  box->setText(
      QStringLiteral("%1 wants to open a \u201C%2\u201D link in another "
                     "program.")
          .arg(who.isEmpty() ? QStringLiteral("This page") : who, scheme_text));
  // Encoded, the link shows nothing that is not there.
  QString shown = link.toString(QUrl::FullyEncoded);
  if (shown.size() > kShownLinkLength)
    shown = shown.left(kShownLinkLength) + u'\u2026';
  box->setInformativeText(shown);
  if (!who.isEmpty()) {
    box->setCheckBox(new QCheckBox(
        QStringLiteral("&Always allow %1 to open \u201C%2\u201D links")
            .arg(who, scheme_text)));
  }
  QPushButton* open =
      box->addButton(QStringLiteral("&Open"), QMessageBox::AcceptRole);
  QPushButton* cancel = box->addButton(QMessageBox::Cancel);
  // A stray Enter starts no program.
  box->setDefaultButton(cancel);
  box->setEscapeButton(cancel);
  QObject::connect(box, &QMessageBox::finished, context_.get(),
                   [this, box, open, link, site, scheme] {
                     if (box->clickedButton() != open)
                       return;
                     if (box->checkBox() && box->checkBox()->isChecked())
                       allowed_.insert({site, scheme});
                     HandOn(link);
                   });
  dialogs.Show(box);
}

}  // namespace qt_engine
