#include "platform/engines/qt/qt_external_links.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QtGlobal>

#include <cstdio>

#include "platform/core/origins.h"
#include "platform/engines/qt/qt_urls.h"
#include "platform/engines/qt/qt_window_dialogs.h"

namespace qt_engine {

namespace {

// A link longer than this is shown cut, with an ellipsis: it is there to be
// recognised, and a page may make it as long as it likes.
constexpr int kShownLinkLength = 80;
// And in a message on standard error, where a page's megabyte of link
// would bury everything else.
constexpr int kLoggedLinkLength = 200;

std::string Text(const QUrl& url) {
  return url.toString(QUrl::FullyEncoded).toStdString();
}

// Encoded, a link shows nothing that is not there.
QString Cut(const QUrl& link, int length) {
  QString shown = link.toString(QUrl::FullyEncoded);
  if (shown.size() > length)
    shown = shown.left(length) + u'\u2026';
  return shown;
}

// What printed Qt's messages before CutLongMessages stood in.
QtMessageHandler g_previous_handler = nullptr;

// Qt names the link in full when it cannot start the program for it.
void CutLongMessages(QtMsgType type,
                     const QMessageLogContext& context,
                     const QString& message) {
  QString cut = message;
  if (cut.size() > kLoggedLinkLength * 2)
    cut = cut.left(kLoggedLinkLength * 2) + u'\u2026';
  if (g_previous_handler) {
    g_previous_handler(type, context, cut);
    return;
  }
  std::fprintf(stderr, "%s\n",
               qPrintable(qFormatLogMessage(type, context, cut)));
}

void HandOn(const QUrl& link) {
  g_previous_handler = qInstallMessageHandler(&CutLongMessages);
  const bool opened = QDesktopServices::openUrl(link);
  qInstallMessageHandler(g_previous_handler);
  g_previous_handler = nullptr;
  if (!opened) {
    std::fprintf(stderr, "varnholt: no program could open %s.\n",
                 Cut(link, kLoggedLinkLength).toStdString().c_str());
  }
}

}  // namespace

ExternalLinks::ExternalLinks() : context_(std::make_unique<QObject>()) {}

ExternalLinks::~ExternalLinks() = default;

void ExternalLinks::Open(const QUrl& link,
                         const QUrl& page_url,
                         bool from_frame,
                         WindowDialogs& dialogs) {
  const std::string scheme = link.scheme().toLower().toStdString();
  const std::string site = cef_internal::OriginKey(Text(page_url));
  switch (ExternalLinkKind(link)) {
    case ExternalLink::kShown:
      return;
    case ExternalLink::kRefuse:
      std::fprintf(stderr, "varnholt: a page's %s: link was not opened.\n",
                   scheme.substr(0, kLoggedLinkLength).c_str());
      return;
    case ExternalLink::kOpen:
      HandOn(link);
      return;
    case ExternalLink::kAsk:
      // What the user allowed the site, the site itself may do; a frame
      // inside it may be anyone's, and Qt does not say whose.
      if (!from_frame && !site.empty() && allowed_.count({site, scheme})) {
        HandOn(link);
        return;
      }
      break;
  }

  // Who asks, as browsers name a site; a page without one is "This page".
  const QString who =
      QString::fromStdU16String(cef_internal::OriginForDisplay(Text(page_url)));
  const QString scheme_text = QString::fromStdString(scheme) + u':';
  QString asker = who.isEmpty() ? QStringLiteral("This page") : who;
  if (from_frame) {
    asker = who.isEmpty() ? QStringLiteral("A frame in this page")
                          : QStringLiteral("A frame on %1").arg(who);
  }
  auto* box = new QMessageBox(dialogs.window());
  box->setIcon(QMessageBox::Question);
  box->setWindowTitle(QStringLiteral("Open in another program?"));
  box->setTextFormat(Qt::PlainText);
  box->setText(
      QStringLiteral("%1 wants to open a \u201C%2\u201D link in another "
                     "program.")
          .arg(asker, scheme_text));
  box->setInformativeText(Cut(link, kShownLinkLength));
  if (!who.isEmpty() && !from_frame) {
    box->setCheckBox(new QCheckBox(
        QStringLiteral("Always allow %1 to open \u201C%2\u201D links")
            .arg(who, scheme_text)));
  }
  // No access keys: a message box takes a button's letter without Alt, and
  // the question comes up over a page the user may be typing into, or that
  // asks its user to press keys. Only the mouse, or Tab to a button and a
  // press of it, answers Open.
  QPushButton* open =
      box->addButton(QStringLiteral("Open"), QMessageBox::AcceptRole);
  QPushButton* cancel =
      box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  // A stray Enter or space starts no program.
  box->setDefaultButton(cancel);
  box->setEscapeButton(cancel);
  cancel->setFocus(Qt::OtherFocusReason);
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
