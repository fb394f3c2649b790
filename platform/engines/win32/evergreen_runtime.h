// The installed (Evergreen) WebView2 runtime, reached without
// WebView2Loader.dll.
//
// UNDOCUMENTED: Microsoft documents only the loader. This path is what the
// loader itself does, as open reimplementations of it describe and as the
// strings in Microsoft's own loader confirm, and it depends on all of:
// - the registry value EBWebView (the runtime's version folder) under
//   Software\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-
//   00C3A9A7E4C5}, in HKLM (per-machine install) or HKCU (per-user
//   install), read in the registry's 32-bit view;
// - the runtime DLL at EBWebView\<x86|x64|arm64>\EmbeddedBrowserWebView.dll
//   inside that folder;
// - its export CreateWebViewEnvironmentWithOptionsInternal(BOOL, int runtime
//   kind, user data folder, options, handler), __stdcall, whose first
//   argument has no known meaning (every known caller passes TRUE) and whose
//   second is 0 for an installed runtime.
// The same layout holds for the Beta, Dev and Canary channels of Microsoft
// Edge, under their own ids in ClientState, and for a runtime of a fixed
// version in a folder of its own (its EBWebView\<arch> beside its
// msedgewebview2.exe).
// Should a runtime update change any of these, this path finds nothing and
// the window says that the runtime is needed; WebView2Loader.dll beside an
// installed program still works.
//
// What Microsoft documents of the loader holds here too: its policies
// (HKLM, then HKCU, Software\Policies\Microsoft\Edge\WebView2\<setting>,
// the value named for the program's Application User Model ID, its
// executable's name or "*") before its environment variables, for the
// runtime's folder (BrowserExecutableFolder,
// WEBVIEW2_BROWSER_EXECUTABLE_FOLDER), the user data folder
// (UserDataFolder, WEBVIEW2_USER_DATA_FOLDER), more browser arguments
// (AdditionalBrowserArguments, WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS), and
// the channels searched and their order (ReleaseChannels,
// WEBVIEW2_RELEASE_CHANNELS; ChannelSearchKind,
// WEBVIEW2_CHANNEL_SEARCH_KIND, and its older name
// ReleaseChannelPreference, WEBVIEW2_RELEASE_CHANNEL_PREFERENCE).

#ifndef PLATFORM_ENGINES_WIN32_EVERGREEN_RUNTIME_H_
#define PLATFORM_ENGINES_WIN32_EVERGREEN_RUNTIME_H_

#include <windows.h>

#include <string>

#include "platform/engines/win32/webview2.h"

namespace win32_engine {

// Starts creating an environment on the installed runtime, as
// CreateCoreWebView2EnvironmentWithOptions would with no browser folder
// (and so with the loader's policies and environment variables).
// The runtime's DLL is loaded by its full path with |load_flags|
// (LoadLibraryExW). Answers false when no usable installation is found;
// otherwise true, with the entry point's result in |result|.
bool CreateEnvironmentFromInstalledRuntime(
    const std::wstring& user_data_folder,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler,
    DWORD load_flags,
    HRESULT* result);

// The running executable's full path; empty when it cannot be told.
std::wstring ProgramPath();

}  // namespace win32_engine

#endif  // PLATFORM_ENGINES_WIN32_EVERGREEN_RUNTIME_H_
