// The least a Qt WebEngine program can do to show a page: one view whose
// caption follows the page title, popups in views of their own, and the
// same off-the-record profile that varnholt uses.
// Usage: bare_window URL [WIDTH HEIGHT [asked]]   (800 by 600 if not given)
// With "asked" a popup opens at the size its page asks for, as varnholt's
// native windows do; otherwise at the first window's size, as its Views
// windows do.

#include <QApplication>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdlib>

namespace {

QSize g_size(800, 600);
bool g_asked_size = false;

QWebEngineView* NewView(QWebEngineProfile* profile) {
  auto* view = new QWebEngineView();
  view->setAttribute(Qt::WA_DeleteOnClose);
  view->setPage(new QWebEnginePage(profile, view));
  view->resize(g_size);
  QObject::connect(view->page(), &QWebEnginePage::titleChanged, view,
                   &QWidget::setWindowTitle);
  QObject::connect(view->page(), &QWebEnginePage::windowCloseRequested, view,
                   &QWidget::close);
  QObject::connect(view->page(), &QWebEnginePage::newWindowRequested, view,
                   [profile](QWebEngineNewWindowRequest& request) {
                     QWebEngineView* popup = NewView(profile);
                     const QSize asked = request.requestedGeometry().size();
                     if (g_asked_size && !asked.isEmpty())
                       popup->resize(asked);
                     request.openIn(popup->page());
                     popup->show();
                   });
  return view;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  if (argc < 2 || argc == 3 || argc > 5)
    return 2;
  if (argc >= 4)
    g_size = QSize(atoi(argv[2]), atoi(argv[3]));
  if (argc == 5)
    g_asked_size = QString::fromLocal8Bit(argv[4]) == "asked";
  // Off the record, as varnholt's: nothing on disk.
  auto* profile = new QWebEngineProfile(&application);
  QWebEngineView* view = NewView(profile);
  view->load(QUrl(QString::fromLocal8Bit(argv[1])));
  view->show();
  int code = application.exec();
  // Every view closed itself; they go before their profile.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  delete profile;
  return code;
}
