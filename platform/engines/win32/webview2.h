// Our own declarations of the parts of the WebView2 COM interface that the
// engine uses. No SDK is involved: every interface, IID, slot and parameter
// here is written from the published binary interface, with WebView2's own
// names so that anyone can compare them with the public documentation.
//
// Only the interfaces the engine uses are declared, and each only up to the
// last slot it uses; the slots before that which the engine does not call
// are placeholders (unused_<name>) that keep the later ones in place. The
// declarations are checked as they compile:
// - each slot number must follow the one before it, from the interface's
//   first own slot, so that no slot is missing or doubled;
// - in the 32-bit build, where it matters, each method must have the COM
//   calling convention (__stdcall: the callee pops the arguments); an
//   override without STDMETHODCALLTYPE does not build either.
//
// The runtime itself is never linked: runtime_loader.h finds it at run time.

#ifndef PLATFORM_ENGINES_WIN32_WEBVIEW2_H_
#define PLATFORM_ENGINES_WIN32_WEBVIEW2_H_

#include <windows.h>

#include <eventtoken.h>
#include <unknwn.h>

#include <type_traits>

#include "platform/engines/win32/webview2_enums.h"

namespace webview2 {

// The value of one digit in either case, so 'b' and 'B' both give 11. In a constant expression,
// reaching the throw is not allowed, so a mistyped digit in an IID stops the build instead of
// yielding a wrong identifier.
constexpr unsigned HexDigit(char c) {
  return c >= '0' && c <= '9'   ? static_cast<unsigned>(c - '0')
         : c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
         : c >= 'A' && c <= 'F' ? static_cast<unsigned>(c - 'A' + 10)
                                : throw "not a hexadecimal digit";
}

// Reads exactly |digits| characters, most significant first: "1c" gives 1 * 16 + 12 = 28. Eight
// digits are the most that fit the 32-bit unsigned long of Windows. The caller must keep the range
// inside the text, as no terminator is looked for.
constexpr unsigned long HexValue(const char* text, int digits) {
  unsigned long value = 0;
  for (int i = 0; i < digits; ++i)
    value = value * 16 + HexDigit(text[i]);
  return value;
}

// An IID from its usual text form, "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx",
// so that the declarations below carry the IIDs as they are published.
constexpr IID ParseIid(const char (&text)[37]) {
  // The parameter type already fixes the length at 36 characters plus the terminator, so only the
  // hyphens need checking here. HexDigit rejects everything else that is wrong when the digits are
  // read.
  if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
    throw "not an IID";
  // The five groups start at offsets 0, 9, 14, 19 and 24, each one past a hyphen. The first three
  // become whole integers, so their byte order in memory is the machine's.
  IID iid = {};
  iid.Data1 = HexValue(text, 8);
  iid.Data2 = static_cast<unsigned short>(HexValue(text + 9, 4));
  iid.Data3 = static_cast<unsigned short>(HexValue(text + 14, 4));
  // The fourth group is stored as two separate bytes in the order written, not as a 16-bit number,
  // which would swap them on a little-endian machine.
  iid.Data4[0] = static_cast<unsigned char>(HexValue(text + 19, 2));
  iid.Data4[1] = static_cast<unsigned char>(HexValue(text + 21, 2));
  // The last twelve digits fill Data4[2] to Data4[7], two digits a byte. The final pass, i = 5,
  // reads offsets 34 and 35, the last characters before the terminator.
  for (int i = 0; i < 6; ++i)
    iid.Data4[2 + i] =
        static_cast<unsigned char>(HexValue(text + 24 + 2 * i, 2));
  return iid;
}

}  // namespace webview2

// Opens an interface's declaration: its IID and its first own slot (3 for
// one that derives from IUnknown, the base's slot count otherwise).
#define WEBVIEW2_INTERFACE(name, iid, first_slot)        \
  using Self = name;                                     \
  static constexpr IID kIid = ::webview2::ParseIid(iid); \
  static constexpr int kFirstSlot = first_slot;          \
  static constexpr int kCounterBase = __COUNTER__ + 1

// Each use draws one value of __COUNTER__, which grows by one per expansion. If WEBVIEW2_INTERFACE
// drew 10, kCounterBase is 11; the first slot then draws 11 and must be kFirstSlot + 0, the next
// draws 12 and must be kFirstSlot + 1. Nothing else may use __COUNTER__ inside an interface, or
// the slots after it fail the check.
#define WEBVIEW2_SLOT_IN_ORDER(slot, name)                           \
  static_assert((slot) == kFirstSlot + (__COUNTER__ - kCounterBase), \
                "slot " #slot " (" #name ") is out of order")

#if defined(__i386__)
// Compares the type of the member pointer with the expected one. Without __stdcall, 32-bit member
// functions default to another convention, and caller and callee would disagree about the stack.
// Self has to be the interface being declared, because a pointer to an inherited method has the
// base's type and would not match.
#define WEBVIEW2_CHECK_CONVENTION(name, type)                \
  static_assert(std::is_same_v<decltype(&Self::name), type>, \
                #name " must use the COM calling convention (__stdcall)")
#else
// One calling convention only: nothing to check.
#define WEBVIEW2_CHECK_CONVENTION(name, type) static_assert(true)
#endif

// A method the engine calls or implements, at |slot|.
#define WEBVIEW2_METHOD(slot, name, params)          \
  WEBVIEW2_SLOT_IN_ORDER(slot, name);                \
  virtual HRESULT STDMETHODCALLTYPE name params = 0; \
  WEBVIEW2_CHECK_CONVENTION(name, HRESULT(__stdcall Self::*) params)

// A slot the engine never calls; it only keeps the later slots in place.
#define WEBVIEW2_UNUSED(slot, name)                   \
  WEBVIEW2_SLOT_IN_ORDER(slot, name);                 \
  virtual void STDMETHODCALLTYPE unused_##name() = 0; \
  WEBVIEW2_CHECK_CONVENTION(unused_##name, void (__stdcall Self::*)())

// clang-format off

struct ICoreWebView2;
// These names appear in method signatures ahead of their definitions. A pointer to an incomplete
// type is enough there, so the interfaces can refer to one another in any order.
struct ICoreWebView2BytesReceivedChangedEventHandler;
struct ICoreWebView2ContainsFullScreenElementChangedEventHandler;
struct ICoreWebView2Controller;
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
struct ICoreWebView2DocumentTitleChangedEventHandler;
struct ICoreWebView2DownloadOperation;
struct ICoreWebView2DownloadStartingEventHandler;
struct ICoreWebView2Environment;
struct ICoreWebView2EnvironmentOptions;
struct ICoreWebView2ExecuteScriptCompletedHandler;
struct ICoreWebView2NavigationCompletedEventHandler;
struct ICoreWebView2NavigationStartingEventHandler;
struct ICoreWebView2NewWindowRequestedEventHandler;
struct ICoreWebView2ProcessFailedEventHandler;
struct ICoreWebView2ScriptDialogOpeningEventHandler;
struct ICoreWebView2Settings;
// This type stays incomplete in this header: it appears only as a pointer in the handler's Invoke.
// The address after a change can be read with get_Source on the sender.
struct ICoreWebView2SourceChangedEventArgs;
struct ICoreWebView2SourceChangedEventHandler;
struct ICoreWebView2StateChangedEventHandler;
struct ICoreWebView2WindowCloseRequestedEventHandler;

// ------------------------------------------------------ Environment,
// controller

struct ICoreWebView2Environment : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2Environment,
                     "b96d755e-0319-4e92-a296-23436f46a1fc",
                     3);
  // Creation is asynchronous: a success code here means only that it has started. The controller,
  // or the reason there is none, arrives in the handler's Invoke.
  WEBVIEW2_METHOD(
      3,
      CreateCoreWebView2Controller,
      (HWND parentWindow,
       ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler));
};

// Implemented by the program when it passes options; the runtime calls
// its getters.
struct ICoreWebView2EnvironmentOptions : public IUnknown {
  // An implementing class has to define the put_ methods too, even if only the getters matter to
  // it, because a pure virtual left open keeps the class abstract.
  WEBVIEW2_INTERFACE(ICoreWebView2EnvironmentOptions,
                     "2fde08a8-1e9a-4766-8c05-95a9ceb9d1c5",
                     3);
  // For this and the other string getters here the roles are reversed: the program allocates the
  // string with CoTaskMemAlloc and the runtime frees it. Handing out a pointer to a literal or to
  // a member's buffer would corrupt the heap.
  WEBVIEW2_METHOD(3, get_AdditionalBrowserArguments, (LPWSTR* value));
  WEBVIEW2_METHOD(4, put_AdditionalBrowserArguments, (LPCWSTR value));
  WEBVIEW2_METHOD(5, get_Language, (LPWSTR* value));
  WEBVIEW2_METHOD(6, put_Language, (LPCWSTR value));
  // The version of the runtime that the program needs to be compatible with, as a string; it is
  // not the version that happens to be installed.
  WEBVIEW2_METHOD(7, get_TargetCompatibleBrowserVersion, (LPWSTR* value));
  WEBVIEW2_METHOD(8, put_TargetCompatibleBrowserVersion, (LPCWSTR value));
  // BOOL is a four-byte integer, not a C++ bool. An implementation must write the full BOOL
  // through the pointer, or the caller reads stray bytes.
  WEBVIEW2_METHOD(9, get_AllowSingleSignOnUsingOSPrimaryAccount, (BOOL* allow));
  WEBVIEW2_METHOD(10, put_AllowSingleSignOnUsingOSPrimaryAccount, (BOOL allow));
};

struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler
    : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                     "4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d",
                     3);
  // |errorCode| comes first: |result| is usable only when it reports success. The reference
  // belongs to the caller for the length of the call, so an implementation that keeps the
  // environment must AddRef it.
  WEBVIEW2_METHOD(3,
                  Invoke,
                  (HRESULT errorCode, ICoreWebView2Environment* result));
};

struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler
    : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                     "6c4819f3-c9b7-4260-8127-c9f5bde7f68c",
                     3);
  // The same contract as for the environment: test |errorCode| before touching |result|, and
  // AddRef the controller to keep it. Dropping the last reference to it would end the web view
  // along with it.
  WEBVIEW2_METHOD(3,
                  Invoke,
                  (HRESULT errorCode, ICoreWebView2Controller* result));
};

struct ICoreWebView2Controller : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2Controller,
                     "4d00c0d1-9434-4eb6-8078-8697a560334f",
                     3);
  // Placeholders have neither the real parameters nor the real return type. To start using one,
  // replace it with a WEBVIEW2_METHOD at the same slot number and with the full signature; calling
  // the placeholder itself would pass the wrong arguments.
  WEBVIEW2_UNUSED(3, get_IsVisible);
  WEBVIEW2_METHOD(4, put_IsVisible, (BOOL isVisible));
  WEBVIEW2_UNUSED(5, get_Bounds);
  // The rectangle is passed by value, in client coordinates of the parent window. The view does
  // not follow its parent's size by itself, so the bounds have to be set again whenever the window
  // is resized.
  WEBVIEW2_METHOD(6, put_Bounds, (RECT bounds));
  WEBVIEW2_UNUSED(7, get_ZoomFactor);
  WEBVIEW2_UNUSED(8, put_ZoomFactor);
  WEBVIEW2_UNUSED(9, add_ZoomFactorChanged);
  WEBVIEW2_UNUSED(10, remove_ZoomFactorChanged);
  WEBVIEW2_UNUSED(11, SetBoundsAndZoomFactor);
  // The reason tells the page where focus should land: on the first or last element when tabbing
  // in from outside, or where it was when the program simply hands focus over.
  WEBVIEW2_METHOD(12, MoveFocus, (COREWEBVIEW2_MOVE_FOCUS_REASON reason));
  WEBVIEW2_UNUSED(13, add_MoveFocusRequested);
  WEBVIEW2_UNUSED(14, remove_MoveFocusRequested);
  WEBVIEW2_UNUSED(15, add_GotFocus);
  WEBVIEW2_UNUSED(16, remove_GotFocus);
  WEBVIEW2_UNUSED(17, add_LostFocus);
  WEBVIEW2_UNUSED(18, remove_LostFocus);
  WEBVIEW2_UNUSED(19, add_AcceleratorKeyPressed);
  WEBVIEW2_UNUSED(20, remove_AcceleratorKeyPressed);
  WEBVIEW2_UNUSED(21, get_ParentWindow);
  WEBVIEW2_UNUSED(22, put_ParentWindow);
  // To be called when the parent window moves. The bounds are relative to the parent and do not
  // change then, yet the runtime needs the new screen position to place popups such as drop-down
  // lists.
  WEBVIEW2_METHOD(23, NotifyParentWindowPositionChanged, ());
  // Shuts the web view down for good; calls on the controller and its view fail afterwards. Event
  // handlers and other references should therefore not count on a working view once this has been
  // called.
  WEBVIEW2_METHOD(24, Close, ());
  // As usual in COM, an interface returned through a pointer carries a reference that the caller
  // has to release. That holds for the other getters here that hand out an interface.
  WEBVIEW2_METHOD(25, get_CoreWebView2, (ICoreWebView2** coreWebView2));
};

// ------------------------------------------------------------- The web view

struct ICoreWebView2 : public IUnknown {
  // Slots 0 to 2 are IUnknown's QueryInterface, AddRef and Release, which is why numbering starts
  // at 3. The order of the declarations is the layout of the table, so they cannot be sorted or
  // grouped differently.
  WEBVIEW2_INTERFACE(ICoreWebView2, "76eceacb-0462-4d94-ac83-423a6793775e", 3);
  WEBVIEW2_METHOD(3, get_Settings, (ICoreWebView2Settings** settings));
  // The runtime allocates the string and the caller frees it with CoTaskMemFree. The same goes for
  // the other LPWSTR* getters of objects that the runtime provides.
  WEBVIEW2_METHOD(4, get_Source, (LPWSTR* uri));
  WEBVIEW2_METHOD(5, Navigate, (LPCWSTR uri));
  WEBVIEW2_UNUSED(6, NavigateToString);
  // The pattern of all the event pairs: add_ takes a handler and fills in |token|, and the
  // matching remove_ needs that same token. A token belongs to the event that issued it, so each
  // registration needs its token kept separately.
  WEBVIEW2_METHOD(7,
                  add_NavigationStarting,
                  (ICoreWebView2NavigationStartingEventHandler* eventHandler,
                   EventRegistrationToken* token));
  WEBVIEW2_METHOD(8, remove_NavigationStarting, (EventRegistrationToken token));
  WEBVIEW2_UNUSED(9, add_ContentLoading);
  WEBVIEW2_UNUSED(10, remove_ContentLoading);
  // Also raised when the address changes without a new document being loaded, for example by a
  // jump to a fragment or by history.pushState. NavigationCompleted alone would miss some of those
  // changes.
  WEBVIEW2_METHOD(11,
                  add_SourceChanged,
                  (ICoreWebView2SourceChangedEventHandler* eventHandler,
                   EventRegistrationToken* token));
  WEBVIEW2_METHOD(12, remove_SourceChanged, (EventRegistrationToken token));
  WEBVIEW2_UNUSED(13, add_HistoryChanged);
  WEBVIEW2_UNUSED(14, remove_HistoryChanged);
  WEBVIEW2_METHOD(15,
                  add_NavigationCompleted,
                  (ICoreWebView2NavigationCompletedEventHandler* eventHandler,
                   EventRegistrationToken* token));
  WEBVIEW2_METHOD(16,
                  remove_NavigationCompleted,
                  (EventRegistrationToken token));
  // Reports navigations of frames inside the page. It shares its handler type with
  // NavigationStarting, and Invoke does not say which event it came from, so one object registered
  // for both cannot tell a frame from the page itself.
  WEBVIEW2_METHOD(17,
                  add_FrameNavigationStarting,
                  (ICoreWebView2NavigationStartingEventHandler* eventHandler,
                   EventRegistrationToken* token));
  WEBVIEW2_METHOD(18,
                  remove_FrameNavigationStarting,
                  (EventRegistrationToken token));
  // The counterpart of FrameNavigationStarting. The navigation id in the arguments links the two,
  // which matters when several frames load at the same time and finish in another order.
  WEBVIEW2_METHOD(19,
                  add_FrameNavigationCompleted,
                  (ICoreWebView2NavigationCompletedEventHandler* eventHandler,
                   EventRegistrationToken* token));
  WEBVIEW2_METHOD(20,
                  remove_FrameNavigationCompleted,
                  (EventRegistrationToken token));
  WEBVIEW2_METHOD(21,
                  add_ScriptDialogOpening,
                  (ICoreWebView2ScriptDialogOpeningEventHandler* eventHandler,
                   EventRegistrationToken* token));
  WEBVIEW2_METHOD(22,
                  remove_ScriptDialogOpening,
                  (EventRegistrationToken token));
  WEBVIEW2_UNUSED(23, add_PermissionRequested);
  WEBVIEW2_UNUSED(24, remove_PermissionRequested);
  // Raised when one of the runtime's processes exits unexpectedly or stops responding. The kind in
  // the arguments decides what can still be saved: a lost renderer can be reloaded, whereas a lost
  // browser process takes the view with it.
  WEBVIEW2_METHOD(25,
                  add_ProcessFailed,
                  (ICoreWebView2ProcessFailedEventHandler* eventHandler,
                   EventRegistrationToken* token));
  WEBVIEW2_METHOD(26, remove_ProcessFailed, (EventRegistrationToken token));
  WEBVIEW2_UNUSED(27, AddScriptToExecuteOnDocumentCreated);
  WEBVIEW2_UNUSED(28, RemoveScriptToExecuteOnDocumentCreated);
  // The script runs asynchronously in the top-level document, and its value reaches the handler
  // later. The caller must not wait for it by blocking the UI thread, since the completion is
  // delivered through that thread's message loop.
  WEBVIEW2_METHOD(29,
                  ExecuteScript,
                  (LPCWSTR javaScript,
                   ICoreWebView2ExecuteScriptCompletedHandler* handler));
  WEBVIEW2_UNUSED(30, CapturePreview);
  WEBVIEW2_UNUSED(31, Reload);
  WEBVIEW2_UNUSED(32, PostWebMessageAsJson);
  WEBVIEW2_UNUSED(33, PostWebMessageAsString);
  WEBVIEW2_UNUSED(34, add_WebMessageReceived);
  WEBVIEW2_UNUSED(35, remove_WebMessageReceived);
  WEBVIEW2_UNUSED(36, CallDevToolsProtocolMethod);
  // The browser process, not a renderer. Web views that share a user data folder share it too. It
  // can go on running for a while after Close and keeps files in that folder open until it ends.
  WEBVIEW2_METHOD(37, get_BrowserProcessId, (UINT32* value));
  WEBVIEW2_UNUSED(38, get_CanGoBack);
  WEBVIEW2_UNUSED(39, get_CanGoForward);
  WEBVIEW2_UNUSED(40, GoBack);
  WEBVIEW2_UNUSED(41, GoForward);
  WEBVIEW2_UNUSED(42, GetDevToolsProtocolEventReceiver);
  WEBVIEW2_UNUSED(43, Stop);
  // Raised before the new window exists, which lets the program supply its own web view or
  // suppress the window through the arguments.
  WEBVIEW2_METHOD(44,
                  add_NewWindowRequested,
                  (ICoreWebView2NewWindowRequestedEventHandler* eventHandler,
                   EventRegistrationToken* token));
  WEBVIEW2_METHOD(45,
                  remove_NewWindowRequested,
                  (EventRegistrationToken token));
  WEBVIEW2_METHOD(46,
                  add_DocumentTitleChanged,
                  (ICoreWebView2DocumentTitleChangedEventHandler* eventHandler,
                   EventRegistrationToken* token));
  WEBVIEW2_METHOD(47,
                  remove_DocumentTitleChanged,
                  (EventRegistrationToken token));
  WEBVIEW2_METHOD(48, get_DocumentTitle, (LPWSTR* title));
  WEBVIEW2_UNUSED(49, AddHostObjectToScript);
  WEBVIEW2_UNUSED(50, RemoveHostObjectFromScript);
  WEBVIEW2_UNUSED(51, OpenDevToolsWindow);
  WEBVIEW2_METHOD(
      52,
      add_ContainsFullScreenElementChanged,
      (ICoreWebView2ContainsFullScreenElementChangedEventHandler* eventHandler,
       EventRegistrationToken* token));
  WEBVIEW2_METHOD(53,
                  remove_ContainsFullScreenElementChanged,
                  (EventRegistrationToken token));
  WEBVIEW2_METHOD(54,
                  get_ContainsFullScreenElement,
                  (BOOL* containsFullScreenElement));
  WEBVIEW2_UNUSED(55, add_WebResourceRequested);
  WEBVIEW2_UNUSED(56, remove_WebResourceRequested);
  WEBVIEW2_UNUSED(57, AddWebResourceRequestedFilter);
  WEBVIEW2_UNUSED(58, RemoveWebResourceRequestedFilter);
  // Raised when script calls window.close. The runtime does not destroy the host window; the
  // program has to do that itself if it agrees.
  WEBVIEW2_METHOD(59,
                  add_WindowCloseRequested,
                  (ICoreWebView2WindowCloseRequestedEventHandler* eventHandler,
                   EventRegistrationToken* token));
  WEBVIEW2_METHOD(60,
                  remove_WindowCloseRequested,
                  (EventRegistrationToken token));
};

// First slot 61 follows from the base, whose last slot is 60. Nothing here is callable: the seven
// placeholders, 61 to 67, exist so that the interfaces derived from this one begin at the right
// place.
struct ICoreWebView2_2 : public ICoreWebView2 {
  WEBVIEW2_INTERFACE(ICoreWebView2_2,
                     "9e8f0cf8-e670-4b5e-b2bc-73e061e3184c",
                     61);
  WEBVIEW2_UNUSED(61, add_WebResourceResponseReceived);
  WEBVIEW2_UNUSED(62, remove_WebResourceResponseReceived);
  WEBVIEW2_UNUSED(63, NavigateWithWebResourceRequest);
  WEBVIEW2_UNUSED(64, add_DOMContentLoaded);
  WEBVIEW2_UNUSED(65, remove_DOMContentLoaded);
  WEBVIEW2_UNUSED(66, get_CookieManager);
  WEBVIEW2_UNUSED(67, get_Environment);
};

// Another link in the chain, made of placeholders alone: five slots, 68 to 72, so the next
// interface starts at 73. Dropping one of them, with the numbers adjusted to match, would pass the
// order check and still shift the real calls.
struct ICoreWebView2_3 : public ICoreWebView2_2 {
  WEBVIEW2_INTERFACE(ICoreWebView2_3,
                     "a0d6df20-3b92-416d-aa0c-437a9c727857",
                     68);
  WEBVIEW2_UNUSED(68, TrySuspend);
  WEBVIEW2_UNUSED(69, Resume);
  WEBVIEW2_UNUSED(70, get_IsSuspended);
  WEBVIEW2_UNUSED(71, SetVirtualHostNameToFolderMapping);
  WEBVIEW2_UNUSED(72, ClearVirtualHostNameToFolderMapping);
};

// Reached by QueryInterface from ICoreWebView2 with this struct's own kIid, which hides the
// inherited ones. A runtime too old for it answers E_NOINTERFACE, so a plain cast from the base
// pointer is not a substitute.
struct ICoreWebView2_4 : public ICoreWebView2_3 {
  WEBVIEW2_INTERFACE(ICoreWebView2_4,
                     "20d02d59-6df2-42dc-bd06-f98a694b1302",
                     73);
  WEBVIEW2_UNUSED(73, add_FrameCreated);
  WEBVIEW2_UNUSED(74, remove_FrameCreated);
  // Raised as a download begins, while its target path can still be changed and the download can
  // still be cancelled through the arguments.
  WEBVIEW2_METHOD(75,
                  add_DownloadStarting,
                  (ICoreWebView2DownloadStartingEventHandler* eventHandler,
                   EventRegistrationToken* token));
  WEBVIEW2_METHOD(76, remove_DownloadStarting, (EventRegistrationToken token));
};

struct ICoreWebView2Settings : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2Settings,
                     "e562e4f0-d7fa-43ac-8d71-c05150499f00",
                     3);
  WEBVIEW2_UNUSED(3, get_IsScriptEnabled);
  WEBVIEW2_UNUSED(4, put_IsScriptEnabled);
  WEBVIEW2_UNUSED(5, get_IsWebMessageEnabled);
  WEBVIEW2_UNUSED(6, put_IsWebMessageEnabled);
  WEBVIEW2_UNUSED(7, get_AreDefaultScriptDialogsEnabled);
  // ScriptDialogOpening is raised only while this is FALSE. A change made after a navigation has
  // started applies from the next top-level navigation, so it belongs before the first Navigate.
  WEBVIEW2_METHOD(8,
                  put_AreDefaultScriptDialogsEnabled,
                  (BOOL areDefaultScriptDialogsEnabled));
};

// Keeps an event open after its handler has returned, so that the answer can be given later. It
// comes from GetDeferral on the event's arguments, which have to be kept alive with their own
// reference until then.
struct ICoreWebView2Deferral : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2Deferral,
                     "c10e7f7b-b585-46f0-a623-8befbf3e4ee0",
                     3);
  // Tells the runtime that the arguments now hold the final answer. Set them before this call;
  // until it is made, whatever waits on the event, such as a page's script, stays blocked.
  WEBVIEW2_METHOD(3, Complete, ());
};

// -------------------------------------------------- Navigation, title, source

struct ICoreWebView2NavigationStartingEventArgs : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2NavigationStartingEventArgs,
                     "5b495469-e119-438a-9b18-7604f25f2e49",
                     3);
  WEBVIEW2_METHOD(3, get_Uri, (LPWSTR* uri));
  WEBVIEW2_UNUSED(4, get_IsUserInitiated);
  // A redirect raises NavigationStarting again under the same navigation id. Code that counts
  // navigations should check this, or one load that is redirected twice would count as three.
  WEBVIEW2_METHOD(5, get_IsRedirected, (BOOL* isRedirected));
  WEBVIEW2_UNUSED(6, get_RequestHeaders);
  WEBVIEW2_UNUSED(7, get_Cancel);
  WEBVIEW2_UNUSED(8, put_Cancel);
  // Stays the same from the start of a navigation to its completion. Comparing it lets a handler
  // recognize the late completion of a navigation that a newer one has replaced.
  WEBVIEW2_METHOD(9, get_NavigationId, (UINT64* navigationId));
};

struct ICoreWebView2NavigationStartingEventHandler : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2NavigationStartingEventHandler,
                     "9adbe429-f36d-432b-9ddc-f8881fbd76e3",
                     3);
  WEBVIEW2_METHOD(3,
                  Invoke,
                  (ICoreWebView2* sender,
                   ICoreWebView2NavigationStartingEventArgs* args));
};

struct ICoreWebView2NavigationCompletedEventArgs : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2NavigationCompletedEventArgs,
                     "30d68b7d-20d9-4752-a9ca-ec8448fbb5c1",
                     3);
  WEBVIEW2_METHOD(3, get_IsSuccess, (BOOL* isSuccess));
  // Explains a failure, so it is worth reading once get_IsSuccess has given FALSE. A navigation
  // replaced by another also completes without success, which need not mean that the page is
  // broken.
  WEBVIEW2_METHOD(4,
                  get_WebErrorStatus,
                  (COREWEBVIEW2_WEB_ERROR_STATUS* webErrorStatus));
  WEBVIEW2_METHOD(5, get_NavigationId, (UINT64* navigationId));
};

// An extension found by QueryInterface on the arguments; older runtimes do not have it. The base
// ends at slot 5, hence the first own slot 6.
struct ICoreWebView2NavigationCompletedEventArgs2
    : public ICoreWebView2NavigationCompletedEventArgs {
  WEBVIEW2_INTERFACE(ICoreWebView2NavigationCompletedEventArgs2,
                     "fdf8b738-ee1e-4db2-a329-8d7d7b74d792",
                     6);
  // The server's answer, such as 200 or 404. It is 0 when there was no HTTP response to speak of,
  // for example for a file or a connection that failed, so 0 must not be taken for an error sent
  // by a server.
  WEBVIEW2_METHOD(6, get_HttpStatusCode, (int* value));
};

// Serves both NavigationCompleted and FrameNavigationCompleted.
struct ICoreWebView2NavigationCompletedEventHandler : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2NavigationCompletedEventHandler,
                     "d33a35bf-1c49-4f98-93ab-006e0533fe1c",
                     3);
  // |args| is valid for the duration of the call unless the handler takes a reference. |sender| is
  // the web view in both uses, even when it was a frame that finished loading.
  WEBVIEW2_METHOD(3,
                  Invoke,
                  (ICoreWebView2* sender,
                   ICoreWebView2NavigationCompletedEventArgs* args));
};

struct ICoreWebView2SourceChangedEventHandler : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2SourceChangedEventHandler,
                     "3c067f9f-5388-4772-8b48-79f7ef1ab37c",
                     3);
  WEBVIEW2_METHOD(3,
                  Invoke,
                  (ICoreWebView2* sender,
                   ICoreWebView2SourceChangedEventArgs* args));
};

// |args| carries nothing: the title is read with get_DocumentTitle.
struct ICoreWebView2DocumentTitleChangedEventHandler : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2DocumentTitleChangedEventHandler,
                     "f5f2b923-953e-4042-9f95-f3a118e1afd4",
                     3);
  // |args| is declared as plain IUnknown because there is nothing to query. It still has to be in
  // the signature: on 32-bit Windows the callee pops the arguments, so leaving one out would
  // unbalance the stack.
  WEBVIEW2_METHOD(3, Invoke, (ICoreWebView2* sender, IUnknown* args));
};

// ------------------------------------------------ New windows, window close

// What window.open asked for. Left and Top are screen coordinates that
// the interface carries unsigned.
struct ICoreWebView2WindowFeatures : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2WindowFeatures,
                     "5eaf559f-b46e-4397-8860-e422f287ff1e",
                     3);
  // Has to be TRUE before Left and Top mean anything, just as get_HasSize governs Height and
  // Width. A page may give either pair without the other.
  WEBVIEW2_METHOD(3, get_HasPosition, (BOOL* value));
  WEBVIEW2_METHOD(4, get_HasSize, (BOOL* value));
  // A monitor left of the primary one has negative coordinates: -100 arrives as 4294967196 and
  // becomes -100 again when converted to a 32-bit signed integer. Widening it to 64 bits first
  // would keep the huge positive number.
  WEBVIEW2_METHOD(5, get_Left, (UINT32* value));
  WEBVIEW2_METHOD(6, get_Top, (UINT32* value));
  // Height comes before Width in the table. Both have the same signature, so swapping the two
  // names would compile, pass the slot check and silently exchange the sizes.
  WEBVIEW2_METHOD(7, get_Height, (UINT32* value));
  WEBVIEW2_METHOD(8, get_Width, (UINT32* value));
};

struct ICoreWebView2NewWindowRequestedEventArgs : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2NewWindowRequestedEventArgs,
                     "34acb11c-fc37-4418-9132-f9c21d1eafb9",
                     3);
  WEBVIEW2_METHOD(3, get_Uri, (LPWSTR* uri));
  // Connects the page's window.open to this view, so that opener and opened page can reach each
  // other. The view must come from the same environment and must not have navigated yet; the
  // runtime then loads the address into it.
  WEBVIEW2_METHOD(4, put_NewWindow, (ICoreWebView2* newWindow));
  WEBVIEW2_UNUSED(5, get_NewWindow);
  // TRUE keeps the runtime from opening a popup window of its own. Combined with no put_NewWindow,
  // it is the way to block the request.
  WEBVIEW2_METHOD(6, put_Handled, (BOOL handled));
  WEBVIEW2_UNUSED(7, get_Handled);
  // Tells a window opened by a click or key press from one that script opened by itself, which is
  // the usual basis for blocking popups.
  WEBVIEW2_METHOD(8, get_IsUserInitiated, (BOOL* isUserInitiated));
  // Needed when the new view does not exist yet: controllers are created asynchronously, so the
  // handler has to return to the message loop before it has anything to pass to put_NewWindow.
  WEBVIEW2_METHOD(9, GetDeferral, (ICoreWebView2Deferral** deferral));
  WEBVIEW2_METHOD(10, get_WindowFeatures,
                  (ICoreWebView2WindowFeatures** value));
};

// Continues after slot 10 of its base and is obtained with QueryInterface, which fails on a
// runtime that predates it. The window's name is then unknown rather than empty.
struct ICoreWebView2NewWindowRequestedEventArgs2
    : public ICoreWebView2NewWindowRequestedEventArgs {
  WEBVIEW2_INTERFACE(ICoreWebView2NewWindowRequestedEventArgs2,
                     "bbc7baed-74c6-4c92-b63a-7f5aeae03de3",
                     11);
  WEBVIEW2_METHOD(11, get_Name, (LPWSTR* value));
};

struct ICoreWebView2NewWindowRequestedEventHandler : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2NewWindowRequestedEventHandler,
                     "d4c185fe-c81c-4989-97af-2d3fa7ab5651",
                     3);
  WEBVIEW2_METHOD(3,
                  Invoke,
                  (ICoreWebView2* sender,
                   ICoreWebView2NewWindowRequestedEventArgs* args));
};

// |args| carries nothing.
struct ICoreWebView2WindowCloseRequestedEventHandler : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2WindowCloseRequestedEventHandler,
                     "5c19e9e0-092f-486b-affa-ca8231913039",
                     3);
  WEBVIEW2_METHOD(3, Invoke, (ICoreWebView2* sender, IUnknown* args));
};

// ------------------------------------------------------------- Full screen

// Raised when the page shows an element full screen and when it no longer
// does; |args| carries nothing: get_ContainsFullScreenElement says which.
// The table of the binary interface that these declarations are written
// from gives this handler's IID and its one method, not the method's
// parameters; they are those of ICoreWebView2's other handlers of events
// that carry nothing (DocumentTitleChanged, WindowCloseRequested): the
// sender and an empty argument object.
struct ICoreWebView2ContainsFullScreenElementChangedEventHandler
    : public IUnknown {
  // Three slots of IUnknown and then Invoke, like the other handlers. The IID matters in the
  // implementing class's QueryInterface, which should accept this one and IUnknown's and refuse
  // others.
  WEBVIEW2_INTERFACE(ICoreWebView2ContainsFullScreenElementChangedEventHandler,
                     "e45d98b1-afef-45be-8baf-6c7728867f73",
                     3);
  WEBVIEW2_METHOD(3, Invoke, (ICoreWebView2* sender, IUnknown* args));
};

// ----------------------------------------- Script dialogs, script execution

struct ICoreWebView2ScriptDialogOpeningEventArgs : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2ScriptDialogOpeningEventArgs,
                     "7390bb70-abe0-4843-9529-f143b31b03d6",
                     3);
  WEBVIEW2_METHOD(3, get_Uri, (LPWSTR* uri));
  // To be read first, since it decides which members matter: the default and result texts concern
  // prompt, and alert has no choice to report.
  WEBVIEW2_METHOD(4, get_Kind, (COREWEBVIEW2_SCRIPT_DIALOG_KIND* kind));
  WEBVIEW2_METHOD(5, get_Message, (LPWSTR* message));
  // Stands for OK, or for leaving the page in a beforeunload question. There is no method for the
  // opposite: finishing the event without this call is what cancels the dialog.
  WEBVIEW2_METHOD(6, Accept, ());
  WEBVIEW2_METHOD(7, get_DefaultText, (LPWSTR* defaultText));
  WEBVIEW2_UNUSED(8, get_ResultText);
  // The text that prompt returns to the page. It counts only together with Accept; without it the
  // script gets null, however this was set.
  WEBVIEW2_METHOD(9, put_ResultText, (LPCWSTR resultText));
  // Lets the handler return before a dialog is shown. A modal dialog run inside the handler would
  // pump messages while the runtime is still in its callback, and web view events do not re-enter
  // there.
  WEBVIEW2_METHOD(10, GetDeferral, (ICoreWebView2Deferral** deferral));
};

struct ICoreWebView2ScriptDialogOpeningEventHandler : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2ScriptDialogOpeningEventHandler,
                     "ef381bf9-afa8-4e37-91c4-8ac48524bdfb",
                     3);
  WEBVIEW2_METHOD(3,
                  Invoke,
                  (ICoreWebView2* sender,
                   ICoreWebView2ScriptDialogOpeningEventArgs* args));
};

// |result| is the script's result as JSON, owned by the caller.
struct ICoreWebView2ExecuteScriptCompletedHandler : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2ExecuteScriptCompletedHandler,
                     "49511172-cc67-4bca-9923-137112f4c4cc",
                     3);
  // Being JSON, a string result arrives with its quotes and escapes: a script that yields ab
  // delivers "ab" in four characters. The buffer is valid only during the call, so a handler that
  // needs it later must copy it.
  WEBVIEW2_METHOD(3, Invoke, (HRESULT errorCode, LPCWSTR result));
};

// ---------------------------------------------------------- Process failures

struct ICoreWebView2ProcessFailedEventArgs : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2ProcessFailedEventArgs,
                     "8155a9a4-1474-4a86-8cae-151b0fa6b8ca",
                     3);
  // Separates the exit of the browser process, after which the view is unusable and must be
  // created anew, from renderer failures, where the view survives and can load a page again.
  WEBVIEW2_METHOD(3,
                  get_ProcessFailedKind,
                  (COREWEBVIEW2_PROCESS_FAILED_KIND* value));
};

struct ICoreWebView2ProcessFailedEventHandler : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2ProcessFailedEventHandler,
                     "79e0aea4-990b-42d9-aa1d-0fcc2e5bc7f1",
                     3);
  WEBVIEW2_METHOD(3,
                  Invoke,
                  (ICoreWebView2* sender,
                   ICoreWebView2ProcessFailedEventArgs* args));
};

// ----------------------------------------------------------------- Downloads

struct ICoreWebView2DownloadStartingEventArgs : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2DownloadStartingEventArgs,
                     "e99bbe21-43e9-4544-a732-282764eafa60",
                     3);
  // The operation outlives these arguments, provided the handler keeps its reference. Progress and
  // completion are reported by the operation's own events, not by this one.
  WEBVIEW2_METHOD(3,
                  get_DownloadOperation,
                  (ICoreWebView2DownloadOperation** downloadOperation));
  WEBVIEW2_UNUSED(4, get_Cancel);
  // TRUE stops the download before it gets going. This is separate from put_Handled, which does
  // not affect the transfer itself.
  WEBVIEW2_METHOD(5, put_Cancel, (BOOL cancel));
  WEBVIEW2_METHOD(6, get_ResultFilePath, (LPWSTR* resultFilePath));
  // Replaces the path that the runtime chose. It must be absolute and include the file name, and
  // it has to be set before the handler returns or, with a deferral, before Complete.
  WEBVIEW2_METHOD(7, put_ResultFilePath, (LPCWSTR resultFilePath));
  WEBVIEW2_UNUSED(8, get_Handled);
  // TRUE hides the runtime's own download display. The file is still fetched, so the program is
  // then the one to show progress and failures.
  WEBVIEW2_METHOD(9, put_Handled, (BOOL handled));
  // Gives time to ask the user for a place to save. The path and the cancel flag are taken when
  // the deferral completes.
  WEBVIEW2_METHOD(10, GetDeferral, (ICoreWebView2Deferral** deferral));
};

struct ICoreWebView2DownloadStartingEventHandler : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2DownloadStartingEventHandler,
                     "efedc989-c396-41ca-83f7-07f845a55724",
                     3);
  WEBVIEW2_METHOD(3,
                  Invoke,
                  (ICoreWebView2* sender,
                   ICoreWebView2DownloadStartingEventArgs* args));
};

struct ICoreWebView2DownloadOperation : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2DownloadOperation,
                     "3d6b6cf2-afe1-44c7-a995-c65117714336",
                     3);
  // Can be raised many times in the course of one download, so a handler should stay cheap. It
  // carries no numbers: the count is read from the sender with get_BytesReceived.
  WEBVIEW2_METHOD(3,
                  add_BytesReceivedChanged,
                  (ICoreWebView2BytesReceivedChangedEventHandler* eventHandler,
                   EventRegistrationToken* token));
  WEBVIEW2_METHOD(4,
                  remove_BytesReceivedChanged,
                  (EventRegistrationToken token));
  WEBVIEW2_UNUSED(5, add_EstimatedEndTimeChanged);
  WEBVIEW2_UNUSED(6, remove_EstimatedEndTimeChanged);
  // Announces that get_State will give a new value: completed or interrupted, or in progress again
  // after a resume. The end of a download is learnt here, not from the byte count, as the total
  // may be unknown.
  WEBVIEW2_METHOD(7,
                  add_StateChanged,
                  (ICoreWebView2StateChangedEventHandler* eventHandler,
                   EventRegistrationToken* token));
  WEBVIEW2_METHOD(8, remove_StateChanged, (EventRegistrationToken token));
  WEBVIEW2_METHOD(9, get_Uri, (LPWSTR* uri));
  WEBVIEW2_UNUSED(10, get_ContentDisposition);
  WEBVIEW2_METHOD(11, get_MimeType, (LPWSTR* mimeType));
  // Comes from what the server announced and is -1 when it gave no size. Guard against that before
  // dividing for a percentage. With 200 received of 800 the share is 25 %, but with -1 the result
  // would be nonsense.
  WEBVIEW2_METHOD(12, get_TotalBytesToReceive, (INT64* totalBytesToReceive));
  WEBVIEW2_METHOD(13, get_BytesReceived, (INT64* bytesReceived));
  WEBVIEW2_UNUSED(14, get_EstimatedEndTime);
  // A different method from the one of the same name in the starting arguments: this reads the
  // path the operation is using, and there is no setter for it here.
  WEBVIEW2_METHOD(15, get_ResultFilePath, (LPWSTR* resultFilePath));
  WEBVIEW2_METHOD(16, get_State, (COREWEBVIEW2_DOWNLOAD_STATE* downloadState));
  // An interrupted download is not necessarily over; get_InterruptReason says why it stopped and
  // get_CanResume whether it can go on.
  WEBVIEW2_METHOD(17, get_InterruptReason,
                  (COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON* interruptReason));
  // Ends the download, which then reports itself as interrupted with a reason that names the
  // user's cancellation. A handler of StateChanged should not present that as an error.
  WEBVIEW2_METHOD(18, Cancel, ());
  WEBVIEW2_METHOD(19, Pause, ());
  // Continues a paused download, or an interrupted one for which get_CanResume gives TRUE. In
  // other cases the call has no transfer to pick up again.
  WEBVIEW2_METHOD(20, Resume, ());
  WEBVIEW2_METHOD(21, get_CanResume, (BOOL* canResume));
};

// |sender| is the download; |args| carries nothing.
struct ICoreWebView2BytesReceivedChangedEventHandler : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2BytesReceivedChangedEventHandler,
                     "828e8ab6-d94c-4264-9cef-5217170d6251",
                     3);
  // The sender is the operation itself, not the web view, so one handler object can serve several
  // downloads and tell them apart by this pointer.
  WEBVIEW2_METHOD(3,
                  Invoke,
                  (ICoreWebView2DownloadOperation* sender, IUnknown* args));
};

// |sender| is the download; |args| carries nothing.
struct ICoreWebView2StateChangedEventHandler : public IUnknown {
  WEBVIEW2_INTERFACE(ICoreWebView2StateChangedEventHandler,
                     "81336594-7ede-4ba9-bf71-acf0a95b58dd",
                     3);
  // Has the same signature as the handler for received bytes but another IID, so a class must
  // answer for the right one in QueryInterface even though its Invoke looks identical.
  WEBVIEW2_METHOD(3,
                  Invoke,
                  (ICoreWebView2DownloadOperation* sender, IUnknown* args));
};

// ------------------------------------------------------- Entry points

// Exported by WebView2Loader.dll (C linkage, undecorated name).
using CreateCoreWebView2EnvironmentWithOptionsFunction = HRESULT(
    STDAPICALLTYPE*)(PCWSTR browserExecutableFolder,
                     PCWSTR userDataFolder,
                     ICoreWebView2EnvironmentOptions* environmentOptions,
                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*
                         environmentCreatedHandler);

// clang-format on

#undef WEBVIEW2_UNUSED
#undef WEBVIEW2_METHOD
#undef WEBVIEW2_CHECK_CONVENTION
#undef WEBVIEW2_SLOT_IN_ORDER
#undef WEBVIEW2_INTERFACE

#endif  // PLATFORM_ENGINES_WIN32_WEBVIEW2_H_
