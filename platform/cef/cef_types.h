// Plain records and enumerations of the framework API.

#ifndef PLATFORM_CEF_CEF_TYPES_H_
#define PLATFORM_CEF_CEF_TYPES_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "platform/cef/cef_string.h"

using CefWindowHandle = HWND;

// Both sides start at 0. Nothing here checks the values, so a negative side is stored as given.
struct CefSize {
  int width = 0;
  int height = 0;
  CefSize() = default;
  CefSize(int w, int h) : width(w), height(h) {}
  friend bool operator==(const CefSize&, const CefSize&) = default;
};

// Declares no constructor, so it is filled as an aggregate: CefPoint{3, 4} sets x to 3 and y to 4.
struct CefPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const CefPoint&, const CefPoint&) = default;
};

// Holds a corner and an extent, not two corners: CefRect(10, 20, 30, 40) reaches to x = 40 and y =
// 60.
struct CefRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  CefRect() = default;
  // In x(x) the outer name is the field and the inner one the parameter. The values are stored
  // without being checked or normalised.
  CefRect(int x, int y, int w, int h) : x(x), y(y), width(w), height(h) {}
  friend bool operator==(const CefRect&, const CefRect&) = default;
};

// The levels rise from LOGSEVERITY_VERBOSE at 1 to LOGSEVERITY_FATAL at 5 and can be compared as
// numbers. LOGSEVERITY_DEFAULT is not a level on that scale, so resolve it before comparing.
enum cef_log_severity_t {
  LOGSEVERITY_DEFAULT = 0,
  LOGSEVERITY_VERBOSE,
  LOGSEVERITY_INFO,
  LOGSEVERITY_WARNING,
  LOGSEVERITY_ERROR,
  LOGSEVERITY_FATAL,
  // Lies above LOGSEVERITY_FATAL, so a threshold test such as severity >= 99 lets none of the
  // levels through.
  LOGSEVERITY_DISABLE = 99,
};

// Network error codes as Chromium numbers them (a subset).
enum cef_errorcode_t : int32_t {
  // Zero is success; the other codes are negative.
  ERR_NONE = 0,
  // Not a failure in Chromium's use: the operation goes on and its result comes later. A bare test
  // for less than zero would take it for an error.
  ERR_IO_PENDING = -1,
  ERR_FAILED = -2,
  ERR_ABORTED = -3,
  ERR_INVALID_ARGUMENT = -4,
  ERR_INVALID_HANDLE = -5,
  ERR_FILE_NOT_FOUND = -6,
  ERR_TIMED_OUT = -7,
  ERR_FILE_TOO_BIG = -8,
  ERR_UNEXPECTED = -9,
  ERR_ACCESS_DENIED = -10,
  ERR_NOT_IMPLEMENTED = -11,
  ERR_INSUFFICIENT_RESOURCES = -12,
  ERR_OUT_OF_MEMORY = -13,
  ERR_CONNECTION_CLOSED = -100,
  ERR_CONNECTION_RESET = -101,
  ERR_CONNECTION_REFUSED = -102,
  ERR_CONNECTION_ABORTED = -103,
  ERR_CONNECTION_FAILED = -104,
  ERR_NAME_NOT_RESOLVED = -105,
  ERR_INTERNET_DISCONNECTED = -106,
  ERR_SSL_PROTOCOL_ERROR = -107,
  ERR_ADDRESS_INVALID = -108,
  ERR_ADDRESS_UNREACHABLE = -109,
  ERR_CONNECTION_TIMED_OUT = -118,
  // Stands out of numeric order, which is harmless because each code has its value written out.
  ERR_EMPTY_RESPONSE = -324,
  ERR_INVALID_URL = -300,
  ERR_DISALLOWED_URL_SCHEME = -301,
  ERR_UNKNOWN_URL_SCHEME = -302,
  ERR_TOO_MANY_REDIRECTS = -310,
  ERR_UNSAFE_REDIRECT = -311,
  ERR_UNSAFE_PORT = -312,
  ERR_INVALID_RESPONSE = -320,
  ERR_CONTENT_LENGTH_MISMATCH = -354,
  ERR_INCOMPLETE_CHUNKED_ENCODING = -355,
};

// Values follow from position, WOD_UNKNOWN being 0 and WOD_IGNORE_ACTION 9. An enumerator inserted
// in the middle renumbers those after it.
enum cef_window_open_disposition_t {
  WOD_UNKNOWN,
  WOD_CURRENT_TAB,
  WOD_SINGLETON_TAB,
  WOD_NEW_FOREGROUND_TAB,
  WOD_NEW_BACKGROUND_TAB,
  WOD_NEW_POPUP,
  WOD_NEW_WINDOW,
  WOD_SAVE_TO_DISK,
  WOD_OFF_THE_RECORD,
  WOD_IGNORE_ACTION,
};

enum cef_transition_type_t {
  TT_LINK = 0,
  TT_EXPLICIT = 1,
};

// Main arguments of the process: on this API, the instance handle.
struct CefMainArgs {
  HINSTANCE instance = nullptr;
  CefMainArgs() = default;
  explicit CefMainArgs(HINSTANCE state) : instance(state) {}
};

// Settings of the framework as a whole. Value-initialised: every field zero
// or empty, |size| the record's own size.
struct CefSettings {
  // Follows the record by itself when a field is added, as sizeof is evaluated with the class
  // complete.
  size_t size = sizeof(CefSettings);
  int no_sandbox = 0;
  CefString browser_subprocess_path;
  CefString framework_dir_path;
  CefString main_bundle_path;
  int chrome_runtime = 0;
  int multi_threaded_message_loop = 0;
  int external_message_pump = 0;
  int windowless_rendering_enabled = 0;
  int command_line_args_disabled = 0;
  CefString cache_path;
  CefString root_cache_path;
  int persist_session_cookies = 0;
  int persist_user_preferences = 0;
  CefString user_agent;
  CefString user_agent_product;
  CefString locale;
  CefString log_file;
  // LOGSEVERITY_DEFAULT is 0, which keeps the rule that fields other than the size start as zero
  // or empty.
  cef_log_severity_t log_severity = LOGSEVERITY_DEFAULT;
  CefString javascript_flags;
  CefString resources_dir_path;
  CefString locales_dir_path;
  int pack_loading_disabled = 0;
  int remote_debugging_port = 0;
  int uncaught_exception_stack_size = 0;
  // Unsigned, so a value with the top bit set, such as 0xFF000000, does not turn negative.
  uint32_t background_color = 0;
  CefString accept_language_list;
  CefString cookieable_schemes_list;
  int cookieable_schemes_exclude_defaults = 0;
};

// Has three states, so it must not be tested as a boolean: STATE_DISABLED is 2 and would count as
// true. Compare with the named values instead.
enum cef_state_t {
  STATE_DEFAULT = 0,
  STATE_ENABLED,
  STATE_DISABLED,
};

// Settings of one browser. Value-initialised: every setting the framework's
// default.
struct CefBrowserSettings {
  size_t size = sizeof(CefBrowserSettings);
  // Here, as in the font sizes below, 0 stands for the framework's default and not for a literal
  // rate or size of zero.
  int windowless_frame_rate = 0;
  CefString standard_font_family;
  CefString fixed_font_family;
  CefString serif_font_family;
  CefString sans_serif_font_family;
  CefString cursive_font_family;
  CefString fantasy_font_family;
  int default_font_size = 0;
  int default_fixed_font_size = 0;
  int minimum_font_size = 0;
  int minimum_logical_font_size = 0;
  CefString default_encoding;
  cef_state_t remote_fonts = STATE_DEFAULT;
  cef_state_t javascript = STATE_DEFAULT;
  cef_state_t javascript_close_windows = STATE_DEFAULT;
  cef_state_t javascript_access_clipboard = STATE_DEFAULT;
  cef_state_t javascript_dom_paste = STATE_DEFAULT;
  cef_state_t image_loading = STATE_DEFAULT;
  cef_state_t image_shrink_standalone_to_fit = STATE_DEFAULT;
  cef_state_t text_area_resize = STATE_DEFAULT;
  cef_state_t tab_to_links = STATE_DEFAULT;
  cef_state_t local_storage = STATE_DEFAULT;
  cef_state_t databases = STATE_DEFAULT;
  cef_state_t webgl = STATE_DEFAULT;
  uint32_t background_color = 0;
  CefString accept_language_list;
};

// Features a page asked for in window.open().
struct CefPopupFeatures {
  // Each number has a companion Set field because 0 is also a possible coordinate: x = 0 with xSet
  // = 0 differs from x = 0 with xSet = 1.
  int x = 0;
  int xSet = 0;
  int y = 0;
  int ySet = 0;
  int width = 0;
  int widthSet = 0;
  int height = 0;
  int heightSet = 0;
  // The four bars start at 1, unlike the fields above, so filling the record with zeros instead of
  // constructing it would turn them off.
  int menuBarVisible = 1;
  int statusBarVisible = 1;
  int toolBarVisible = 1;
  int scrollbarsVisible = 1;
};

// Description of a native window that the framework creates for a browser.
struct CefWindowInfo {
  // Neither SetAsPopup nor SetAsChild writes the extended style, so it can be set before or after
  // either call.
  DWORD ex_style = 0;
  CefString window_name;
  DWORD style = 0;
  // For a child window Windows counts the position from the parent's client area, for a top-level
  // window from the screen.
  CefRect bounds;
  CefWindowHandle parent_window = nullptr;
  HMENU menu = nullptr;
  int windowless_rendering_enabled = 0;
  int shared_texture_enabled = 0;
  int external_begin_frame_enabled = 0;
  // SetAsPopup and SetAsChild leave this handle alone, so a record used again still carries the
  // earlier one.
  CefWindowHandle window = nullptr;

  // Describes a top-level popup window with the system's default position
  // and size, owned by |parent| (none when null) and captioned
  // |window_name|.
  void SetAsPopup(CefWindowHandle parent, const CefString& window_name);
  // Describes a child window filling |bounds| of |parent|.
  void SetAsChild(CefWindowHandle parent, const CefRect& bounds);
};

#endif  // PLATFORM_CEF_CEF_TYPES_H_
