// The dialogs a page opens (alert, confirm, prompt) and the question
// whether to leave a page that asks to stay, shown by the engine itself:
// WebView2 hands them over once its own are switched off, which is how the
// engine learns the user's answer to the last one (engine notes in
// webview_browser.h).

#ifndef PLATFORM_ENGINES_WIN32_SCRIPT_DIALOGS_H_
#define PLATFORM_ENGINES_WIN32_SCRIPT_DIALOGS_H_

#include <windows.h>

#include <string>

#include "platform/engines/win32/webview2_enums.h"

namespace win32_engine {

// Shows the dialog of |kind| for the page at |page_uri| over |owner|,
// modally, and answers whether the user accepted it (OK; Leave). For a
// prompt, |text| holds the suggested answer on entry and the user's answer
// on return. The caption names the page's origin, so that a page cannot
// pass its dialog off as the program's, and the page's text is plain text.
// With |offer_stop| (not for the question whether to leave) a check box
// lets the user stop the page from opening more; |stop_more| says whether
// it was checked.
bool RunScriptDialog(HWND owner,
                     COREWEBVIEW2_SCRIPT_DIALOG_KIND kind,
                     const std::wstring& page_uri,
                     const std::wstring& message,
                     std::wstring* text,
                     bool offer_stop,
                     bool* stop_more);

// The origin of |uri| (scheme://host:port), or empty when it has none.
std::wstring OriginOf(const std::wstring& uri);

}  // namespace win32_engine

#endif  // PLATFORM_ENGINES_WIN32_SCRIPT_DIALOGS_H_
