// The dialogs a page opens (alert, confirm, prompt) and the question
// whether to leave a page that asks to stay, shown by the engine itself:
// WebView2 hands them over once its own are switched off, which is how the
// engine learns the user's answer to the last one (engine notes in
// webview_browser.h). What they say and when they are shown are the core's
// rules (platform/core/page_dialogs.h); they are shown one at a time
// through WindowDialogs.

#ifndef PLATFORM_ENGINES_WIN32_PAGE_DIALOGS_H_
#define PLATFORM_ENGINES_WIN32_PAGE_DIALOGS_H_

#include <windows.h>

#include <string>

#include "platform/engines/win32/webview2_enums.h"

namespace win32_engine {

// Shows the dialog of |kind| over |owner|, modally, and answers whether
// the user accepted it (OK; Leave). For a prompt, |text| holds the
// suggested answer on entry and the user's answer on return. |speaker| is
// the caption (the core's DialogSpeaker), so that a page cannot pass its
// dialog off as the program's, and the page's text is plain text. With
// |offer_stop| (not for the question whether to leave) a check box lets the
// user stop the page from opening more; |stop_more| says whether it was
// checked. IDCANCEL dismisses it as cancelled (Cancel).
bool RunScriptDialog(HWND owner,
                     COREWEBVIEW2_SCRIPT_DIALOG_KIND kind,
                     const std::wstring& speaker,
                     const std::wstring& message,
                     std::wstring* text,
                     bool offer_stop,
                     bool* stop_more);

// Asks a question of the program's over |owner|, modally, with the buttons
// |yes| and |no|, |no| the default: whether to go on with something that
// loses data. Answers true for |yes|; IDCANCEL answers |no|.
bool AskYesNo(HWND owner,
              const std::wstring& title,
              const std::wstring& message,
              const wchar_t* yes,
              const wchar_t* no);

}  // namespace win32_engine

#endif  // PLATFORM_ENGINES_WIN32_PAGE_DIALOGS_H_
