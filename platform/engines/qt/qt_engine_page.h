// The page of each browser, as the engine's close sequence and dialogs
// need it.

#ifndef PLATFORM_ENGINES_QT_QT_ENGINE_PAGE_H_
#define PLATFORM_ENGINES_QT_QT_ENGINE_PAGE_H_

#include <QWebEnginePage>

#include <functional>

#include "platform/engines/qt/qt_page_dialogs.h"
#include "platform/engines/qt/qt_window_dialogs.h"

class QWebEngineProfile;

namespace qt_engine {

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

  // Called with a link for another program that the page, or a frame in
  // it (|from_frame|), opens on the user's click or key press (qt_urls.h,
  // ExternalLinkKind): Qt would hand it to the system unasked.
  void set_on_external_link(
      std::function<void(const QUrl&, bool from_frame)> callback) {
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
  std::function<void(const QUrl&, bool)> on_external_link_;
  bool unload_pending_ = false;
  std::function<void()> on_unload_refused_;
};

}  // namespace qt_engine

#endif  // PLATFORM_ENGINES_QT_QT_ENGINE_PAGE_H_
