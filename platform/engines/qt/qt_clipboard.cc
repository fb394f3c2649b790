/*
 * Turns off Qt's two clipboard permissions for a profile and gives its pages a script that
 * rebuilds the asynchronous write calls on a copy event. A call gathers [type, text] pairs, puts a
 * capturing listener on its window for the length of one execCommand("copy"), and lets that
 * listener fill the event. If the event never comes, the promise rejects with NotAllowedError.
 * Items are read in full before the copy starts, so one unsupported type, such as image/png,
 * refuses the whole write and leaves the clipboard as it was.
 */
#include "platform/engines/qt/qt_clipboard.h"

#include <QString>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace qt_engine {

namespace {

// The asynchronous clipboard API over execCommand('copy'). It keeps the
// originals it needs at document start, before any of the page's scripts,
// so that what the page redefines later does not reach it. Types other
// than text cannot be carried by a copy event: they are refused, not
// dropped.
constexpr char kAsyncClipboard[] = R"JS((() => {
  if (typeof Clipboard !== "function" || typeof DataTransfer !== "function")
    return;
  const execCommand = Document.prototype.execCommand;
  const addListener = EventTarget.prototype.addEventListener;
  const removeListener = EventTarget.prototype.removeEventListener;
  const preventDefault = Event.prototype.preventDefault;
  const stopPropagation = Event.prototype.stopImmediatePropagation;
  const setData = DataTransfer.prototype.setData;
  const clipboardData =
      Object.getOwnPropertyDescriptor(ClipboardEvent.prototype,
                                      "clipboardData").get;
  const getType = ClipboardItem.prototype.getType;
  const types =
      Object.getOwnPropertyDescriptor(ClipboardItem.prototype, "types").get;
  const blobText = Blob.prototype.text;
  const Exception = DOMException;
  const Reject = Promise.reject.bind(Promise);
  const Resolve = Promise.resolve.bind(Promise);
  const writable = ["text/plain", "text/html"];

  // Chromium fires the copy event only when the frame may write (the
  // user's activation); then the event carries |entries| ([type, text]).
  const copy = entries => {
    let written = false;
    const listener = event => {
      stopPropagation.call(event);
      preventDefault.call(event);
      const data = clipboardData.call(event);
      for (const [type, text] of entries)
        setData.call(data, type, text);
      written = true;
    };
    addListener.call(window, "copy", listener, true);
    try {
      execCommand.call(document, "copy");
    } finally {
      removeListener.call(window, "copy", listener, true);
    }
    return written ? Resolve()
                   : Reject(new Exception("Write permission denied.",
                                          "NotAllowedError"));
  };

  const methods = {
    writeText(text) {
      return copy([["text/plain", String(text)]]);
    },
    async write(items) {
      const entries = [];
      for (const item of items) {
        for (const type of types.call(item)) {
          if (!writable.includes(type)) {
            throw new Exception("Type " + type + " not supported on write.",
                                "NotAllowedError");
          }
          entries.push([type, await blobText.call(
                                  await getType.call(item, type))]);
        }
      }
      return copy(entries);
    },
  };
  for (const name of ["writeText", "write"]) {
    Object.defineProperty(Clipboard.prototype, name, {
      value: methods[name], writable: true, enumerable: true,
      configurable: true});
  }
})())JS";

}  // namespace

void ApplyClipboardRules(QWebEngineProfile* profile) {
  // The script depends on this being off: it takes the arrival of the copy event as proof of
  // permission. If it were on, writeText("x") from a timer would get the event too, and resolve.
  profile->settings()->setAttribute(
      QWebEngineSettings::JavascriptCanAccessClipboard, false);
  // The script replaces no read method, so this setting alone decides reads.
  profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanPaste,
                                    false);
  QWebEngineScript script;
  script.setName(QStringLiteral("varnholt-clipboard"));
  // The source calls itself once injected. Where the page has no Clipboard type, as over plain
  // http, it returns before changing anything.
  script.setSourceCode(QString::fromUtf8(kAsyncClipboard));
  // No DOM exists this early, so the script's setup touches only constructors and prototypes.
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  // The page's own world: the API it calls is there.
  script.setWorldId(QWebEngineScript::MainWorld);
  // Each frame has its own Clipboard.prototype; without this, an iframe would keep the built-in
  // methods, which are refused.
  script.setRunsOnSubFrames(true);
  // The collection keeps a copy, so the script must be fully set up by now.
  profile->scripts()->insert(script);
}

}  // namespace qt_engine
