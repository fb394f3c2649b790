// A WebView2 runtime for the image tests, built by the project and run
// under wine: WebView2Loader.dll exporting
// CreateCoreWebView2EnvironmentWithOptions (and, copied where the installed
// runtime's DLL would be, CreateWebViewEnvironmentWithOptionsInternal).
//
// It shows no web pages. Each web view is a child window that names the
// address it shows and its title, and its pages behave as a script file
// says (VARNHOLT_TEST_RUNTIME_SCRIPT, one rule a line):
//
//   ADDRESS title TEXT            the page's title (default: its address)
//   ADDRESS fail STATUS           the navigation fails with that
//                                 COREWEBVIEW2_WEB_ERROR_STATUS
//   ADDRESS http CODE             the page arrives with that HTTP status
//   ADDRESS redirect URL          the server sends a navigation to ADDRESS
//                                 on to URL (NavigationStarting again, the
//                                 same navigation, redirected)
//   ADDRESS beforeunload          the page asks before it is left
//   ADDRESS retitle TEXT          once loaded: the title changes
//   ADDRESS popup URL [FEATURES]  once loaded: window.open(URL, "", FEATURES)
//                                 (left=N,top=N,width=N,height=N, any of
//                                 them; a pair is passed on when both are
//                                 given)
//   ADDRESS download NAME TEXT    once loaded: a download suggested as NAME
//                                 whose content is TEXT
//   ADDRESS is-download NAME TEXT a navigation to ADDRESS becomes that
//                                 download: no document comes, and the
//                                 navigation ends as cancelled
//   ADDRESS frame-fail STATUS URL once loaded: a sub-frame's load of URL
//                                 fails
//   ADDRESS alerts N TEXT         once loaded: alert(TEXT) N times, one
//                                 after the other
//   ADDRESS close                 once loaded: window.close()
//   ADDRESS crash                 once loaded: the renderer process dies
//                                 (and says nothing of an element it showed
//                                 full screen)
//   ADDRESS hang                  once loaded: the renderer stops
//                                 answering (ProcessFailed, unresponsive,
//                                 every 1.5 s) until the next document
//   ADDRESS fullscreen on|off     once loaded: an element's
//                                 requestFullscreen(), or exitFullscreen()
//   ADDRESS navigate URL          once loaded: the page goes to URL
//   ADDRESS pause MS              the page's actions written after it come
//                                 MS milliseconds later
//   ADDRESS when PATH             the page's actions written after it come
//                                 once the file PATH exists
//   ADDRESS key K ACTION [ARG]    when the user presses key K (a letter) in
//                                 the page: ACTION, any of the actions
//                                 above (a key press lets a page go full
//                                 screen); Esc always leaves full screen,
//                                 as Chromium does
//   * environment-fails HRESULT   the environment is not created
//   * downloads-arrive-when PATH  a download let go on arrives in part at
//                                 once, into NAME.crdownload beside its
//                                 place, and whole (moved to its place)
//                                 once the file PATH exists; Cancel
//                                 removes what arrived
//   * downloads-break-off         a download let go on is broken off
//                                 halfway (the network failed; it can be
//                                 resumed), and resumed by the runtime
//                                 itself a moment later
//   * download-state-fails        a download let go on cannot tell its
//                                 state (get_State fails)
//   * controllers-take MS         a web view is made MS milliseconds after
//                                 it is asked for; its parent window
//                                 destroyed meanwhile aborts it, from
//                                 inside DestroyWindow
//   * load-by-name NAME           on creating the environment, the runtime
//                                 loads the DLL NAME by name, as any
//                                 component in the program's process might,
//                                 and logs where it was found
//
// Each copy of this DLL logs, as it is loaded, where it was loaded from.
//
// Every call it receives is written, one line each, to the file named by
// VARNHOLT_TEST_RUNTIME_LOG, for the tests to read.
//
// Its interfaces are laid out from the published slot numbers, written
// here as plain tables of function pointers, independently of the
// engine's declarations: a slot the engine gets wrong lands on another
// function, or on one that logs "slot N is not implemented".
//
// Like the real runtime it runs a browser process of its own
// (test_runtime_browser.exe, beside this DLL) that holds a file in the
// user data folder and ends once the program has released every object of
// the runtime.

#include <windows.h>

#include <eventtoken.h>
#include <objbase.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// ------------------------------------------------------------------ Log

std::wstring Environment(const wchar_t* name) {
  wchar_t value[4096];
  // For a buffer that is too small, GetEnvironmentVariableW returns the size it needs, which is
  // 4096 or more here. Such a value is answered as an empty string, like an unset variable, so
  // callers never see it cut short.
  const DWORD length = GetEnvironmentVariableW(name, value, 4096);
  return length > 0 && length < 4096 ? std::wstring(value, length)
                                     : std::wstring();
}

// Converts in two passes: the first asks for the size in bytes, the second fills the string.
// Lengths are passed explicitly, so no terminator is counted. Empty text returns early because
// WideCharToMultiByte treats a length of 0 as an error.
std::string Utf8(const std::wstring& text) {
  if (text.empty())
    return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                       static_cast<int>(text.size()), nullptr,
                                       0, nullptr, nullptr);
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      out.data(), size, nullptr, nullptr);
  return out;
}

// The way back from Utf8, in the same two passes and with the same early return for empty text.
// ReadScript uses it for each script line, PageText for a decoded page.
std::wstring Wide(const std::string& text) {
  if (text.empty())
    return std::wstring();
  const int size = MultiByteToWideChar(
      CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(size, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      out.data(), size);
  return out;
}

void Log(const wchar_t* format, ...) {
  wchar_t line[8192];
  va_list args;
  va_start(args, format);
  std::vswprintf(line, 8192, format, args);
  va_end(args);
  // Looked up at the first call and kept from then on. That first call comes from DllMain as the
  // DLL is loaded, so the variable has to be set before the program loads it; a later change is
  // not noticed.
  static const std::wstring path = Environment(L"VARNHOLT_TEST_RUNTIME_LOG");
  if (path.empty())
    return;
  // Appends are whole lines, also with the browser process writing.
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return;
  // The line and its newline are joined first and go out in a single WriteFile on a handle opened
  // for appending, so that lines of two processes do not mix.
  const std::string text = Utf8(line) + "\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
  CloseHandle(file);
}

// Stands in for a null string, so that it can go to a %ls or into a std::wstring. Where the result
// is stored (put_ResultText, put_ResultFilePath), a null is therefore kept as the text "(null)".
const wchar_t* Text(const wchar_t* text) {
  return text ? text : L"(null)";
}

// Copies with CoTaskMemAlloc, because a COM caller frees a returned string with CoTaskMemFree. The
// size has one character more for the terminator. Returns null when the allocation fails, which
// OutString turns into E_OUTOFMEMORY.
LPWSTR CoString(const std::wstring& text) {
  auto* copy =
      static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy)
    std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  return copy;
}

// The common end of the string getters. An empty text still gives an allocated, empty string and
// not null, so the caller has something to free in each successful case.
HRESULT OutString(LPWSTR* out, const std::wstring& text) {
  if (!out)
    return E_POINTER;
  *out = CoString(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// A getter's answer through the caller's out-parameter.
template <typename T>
HRESULT OutValue(T* out, std::type_identity_t<T> value) {
  // The type of |value| is kept out of template deduction, so T comes from the out-pointer alone
  // and the value converts to it. That lets a getter pass a bool or a DWORD where the interface
  // has BOOL or UINT32.
  if (!out)
    return E_POINTER;
  *out = value;
  return S_OK;
}

// Reads the usual 8-4-4-4-12 text form. "c10e7f7b-b585-46f0-a623-8befbf3e4ee0" gives Data1
// 0xc10e7f7b, Data2 0xb585, Data3 0x46f0 and Data4 starting a6 23 8b. A field that cannot be read
// stays 0, and nothing reports it.
IID ParseIid(const char* text) {
  IID iid = {};
  unsigned long data1 = 0;
  unsigned data2 = 0, data3 = 0;
  // sscanf's %2x and %4x write a whole unsigned, so the fields are read into these wider variables
  // and narrowed afterwards; writing straight into the IID would overrun its 8- and 16-bit
  // members.
  unsigned bytes[8] = {};
  std::sscanf(text, "%8lx-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x", &data1, &data2,
              &data3, &bytes[0], &bytes[1], &bytes[2], &bytes[3], &bytes[4],
              &bytes[5], &bytes[6], &bytes[7]);
  iid.Data1 = data1;
  iid.Data2 = static_cast<unsigned short>(data2);
  iid.Data3 = static_cast<unsigned short>(data3);
  for (int i = 0; i < 8; ++i)
    iid.Data4[i] = static_cast<unsigned char>(bytes[i]);
  return iid;
}

// The reverse of ParseIid, for the log line of a refused QueryInterface. The text is 36 characters
// long, so the buffer of 64 is enough.
std::wstring IidText(REFIID iid) {
  wchar_t text[64];
  std::swprintf(text, 64, L"%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                iid.Data1, iid.Data2, iid.Data3, iid.Data4[0], iid.Data4[1],
                iid.Data4[2], iid.Data4[3], iid.Data4[4], iid.Data4[5],
                iid.Data4[6], iid.Data4[7]);
  return text;
}

// --------------------------------------------------------------- Objects

struct Object;

// A kind of object: the interfaces it answers to and their vtable, which
// the derived interfaces share with their bases.
struct Kind {
  const char* name;
  // IID_IUnknown is not listed here, as QueryInterface accepts it for each kind. All the
  // interfaces listed are answered with the same pointer, so a later interface must only add slots
  // after those of the earlier one.
  std::vector<IID> iids;
  // New points objects straight at this vector's storage. It must not grow, move or go away while
  // an object of the kind is alive, so slots are set before the first object is made.
  std::vector<void*> vtable;
  // Called by Release when the count reaches 0. It has to free the whole struct and let go of
  // whatever other objects it holds.
  void (*destroy)(Object*);
};

// The header of every COM object made here. It must be the first member of the struct, because the
// code casts freely between a pointer to the struct and a pointer to its Object, and COM reads the
// vtable pointer at offset 0.
struct Object {
  void** vtable;  // First, where COM looks for it.
  const Kind* kind;
  // Changed with plain increments, not interlocked ones, so the objects belong to the one thread
  // that runs the message loop.
  LONG references;
  // The number behind the "#" in the log. It is counted for each struct type on its own (see New),
  // so a Controller #1 and a WebView #1 can exist side by side.
  int serial;
};

// Objects of the runtime still held by someone; when the last goes, the
// browser process may end.
int g_live_objects = 0;
// Null until StartBrowserProcess creates it; until then nothing is signalled when the last object
// goes. Its name is given to the browser process on the command line.
HANDLE g_release_event = nullptr;

// Called after each object's end. The event is created as manual-reset, so once set it stays set,
// even if the program makes new objects afterwards.
void CheckAllReleased() {
  if (g_live_objects == 0 && g_release_event) {
    Log(L"runtime: every object is released");
    SetEvent(g_release_event);
  }
}

// Finds the interface by comparing with IUnknown and the kind's own list. As the interfaces share
// one vtable, the answer is the object itself with one reference more. An unknown interface sets
// the out-pointer to null, as COM asks, and is logged with its IID.
HRESULT STDMETHODCALLTYPE QueryInterface(Object* self, REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  bool known = IsEqualIID(iid, IID_IUnknown);
  for (const IID& own : self->kind->iids)
    known = known || IsEqualIID(iid, own);
  if (!known) {
    Log(L"%hs #%d: QueryInterface for %ls, which it is not", self->kind->name,
        self->serial, IidText(iid).c_str());
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ++self->references;
  *out = self;
  return S_OK;
}

ULONG STDMETHODCALLTYPE AddRef(Object* self) {
  return ++self->references;
}

ULONG STDMETHODCALLTYPE Release(Object* self) {
  const LONG left = --self->references;
  if (left == 0) {
    // The object is gone after this call. Its destroy function may release others in turn, and
    // those lower the live count first: for download args that hold the last reference to their
    // operation the count goes 2, 1, 0, so the event is set only after the outer object too is
    // freed.
    self->kind->destroy(self);
    --g_live_objects;
    CheckAllReleased();
  }
  if (left < 0)
    Log(L"%hs #%d: released once too often", self->kind->name, self->serial);
  return static_cast<ULONG>(left < 0 ? 0 : left);
}

template <int Slot>
HRESULT STDMETHODCALLTYPE NotImplemented(Object* self) {
  // The slot number is a template argument, so each unset slot has a function of its own and the
  // log can say which one was called.
  Log(L"%hs #%d: slot %d is not implemented", self->kind->name, self->serial,
      Slot);
  return E_NOTIMPL;
}

template <size_t... Slots>
std::vector<void*> DefaultVtable(std::index_sequence<Slots...>) {
  // Fills the table with one NotImplemented per slot and then puts IUnknown's three methods at the
  // front. There must be at least three slots. SetSlot replaces the others one by one; what it
  // leaves alone keeps logging and answering E_NOTIMPL.
  std::vector<void*> vtable = {
      reinterpret_cast<void*>(&NotImplemented<Slots>)...};
  vtable[0] = reinterpret_cast<void*>(&QueryInterface);
  vtable[1] = reinterpret_cast<void*>(&AddRef);
  vtable[2] = reinterpret_cast<void*>(&Release);
  return vtable;
}

template <size_t Slots>
Kind MakeKind(const char* name,
              std::initializer_list<const char*> iids,
              void (*destroy)(Object*)) {
  // |Slots| counts the whole table, IUnknown's three included, so the highest slot is one less:
  // MakeKind<4> has slot 3 as its last and only own method.
  Kind kind{
      name, {}, DefaultVtable(std::make_index_sequence<Slots>()), destroy};
  for (const char* iid : iids)
    kind.iids.push_back(ParseIid(iid));
  return kind;
}

template <typename Function>
void SetSlot(Kind& kind, size_t slot, Function function) {
  // |slot| must be below the count given to MakeKind, as the index is not checked. The cast drops
  // the signature, so nothing but the function's own declaration ensures that its parameters match
  // the interface's method at that slot.
  kind.vtable[slot] = reinterpret_cast<void*>(function);
}

template <typename T>
void Destroy(Object* object) {
  // For kinds whose struct holds no counted references; deleting it as a T runs the destructors of
  // its strings and shared pointers. Structs that hold other objects or handlers have a destroy
  // function of their own.
  delete reinterpret_cast<T*>(object);
}

// A new object of |kind|, with the one reference its creator holds.
template <typename T>
T* New(const Kind& kind) {
  // A static in a template exists once per T, so each struct type counts from 1.
  static int serials = 0;
  T* object = new T();
  object->base.vtable = const_cast<void**>(kind.vtable.data());
  object->base.kind = &kind;
  object->base.references = 1;
  object->base.serial = ++serials;
  // Balanced in Release when the object's count reaches 0. An object made in another way would
  // upset the count that decides when the browser process may end.
  ++g_live_objects;
  return object;
}

// Takes a void pointer so that any struct starting with an Object can be passed without a cast. It
// must not be used for the program's handlers, which have a layout of their own; those go through
// AddRefForeign. Null is ignored.
void AddRefObject(void* object) {
  if (object)
    AddRef(static_cast<Object*>(object));
}

void ReleaseObject(void* object) {
  if (object)
    Release(static_cast<Object*>(object));
}

// A getter's answer that is an object of ours: the caller gets a reference.
template <typename T>
HRESULT OutObject(T** out, T* object) {
  if (!out)
    return E_POINTER;
  // |object| may be null: the caller then gets null and S_OK, as get_NewWindow answers before a
  // view was put.
  AddRefObject(object);
  *out = object;
  return S_OK;
}

// Calls slot |slot| of a COM object of the program's (its handlers).
template <typename... Args>
HRESULT CallSlot(void* object, int slot, Args... args) {
  using Function = HRESULT(STDMETHODCALLTYPE*)(void*, Args...);
  // The first word of a COM object points to its vtable. The function type is built from the
  // argument types as passed, which must be those of the interface's method; a bare nullptr or 0
  // would have the wrong type, so callers cast them. Slot 3, the first after IUnknown, is a
  // handler's Invoke.
  auto function =
      reinterpret_cast<Function>((*reinterpret_cast<void***>(object))[slot]);
  return function(object, args...);
}

void AddRefForeign(void* object) {
  using Function = ULONG(STDMETHODCALLTYPE*)(void*);
  // Slot 1 is AddRef, and slot 2 in ReleaseForeign is Release. Unlike AddRefObject, neither
  // accepts null, so callers check a handler before they hold it.
  reinterpret_cast<Function>((*reinterpret_cast<void***>(object))[1])(object);
}

void ReleaseForeign(void* object) {
  using Function = ULONG(STDMETHODCALLTYPE*)(void*);
  reinterpret_cast<Function>((*reinterpret_cast<void***>(object))[2])(object);
}

// ----------------------------------------------------------- Task queue

constexpr UINT kRunTask = WM_APP + 7;
// Run in the order they were posted. Post sends one kRunTask message for each entry, so the
// messages and the entries run out together.
std::deque<std::function<void()>> g_tasks;
// Tasks waiting for their timer, by its id.
std::map<UINT_PTR, std::function<void()>> g_timed_tasks;
// Counts up and is not reused, so a new timer does not replace one that is still running on the
// same window.
UINT_PTR g_next_timer = 1;
HWND g_queue_window = nullptr;

// Runs what Post and PostAfter left behind. A stray message with no task to match does nothing.
LRESULT CALLBACK QueueProc(HWND hwnd,
                           UINT message,
                           WPARAM wparam,
                           LPARAM lparam) {
  if (message == kRunTask) {
    if (!g_tasks.empty()) {
      std::function<void()> task = std::move(g_tasks.front());
      // Taken off the queue before it runs: the task may raise an event whose handler shows a
      // dialog and pumps messages. A kRunTask that arrives in there must find the next task, not
      // this one again.
      g_tasks.pop_front();
      task();
    }
    return 0;
  }
  if (message == WM_TIMER) {
    // A Windows timer repeats until it is killed, while a task is to run once. The task is also
    // taken out of the map before it runs, for the same reason as above.
    KillTimer(hwnd, wparam);
    auto it = g_timed_tasks.find(wparam);
    if (it != g_timed_tasks.end()) {
      std::function<void()> task = std::move(it->second);
      g_timed_tasks.erase(it);
      task();
    }
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// A message-only window, made at the first need. It belongs to the thread that asks first, and
// tasks run there, so that thread must go on pumping messages for events to arrive.
void MakeQueueWindow() {
  if (!g_queue_window) {
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = &QueueProc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"TestRuntimeQueue";
    RegisterClassW(&window_class);
    g_queue_window = CreateWindowExW(0, L"TestRuntimeQueue", L"", 0, 0, 0, 0, 0,
                                     HWND_MESSAGE, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
  }
}

// Runs |task| later from the thread's message loop, as the runtime's
// events arrive.
void Post(std::function<void()> task) {
  MakeQueueWindow();
  // Queued before the message is posted, so that the message finds its task.
  g_tasks.push_back(std::move(task));
  PostMessageW(g_queue_window, kRunTask, 0, 0);
}

// Runs |task| from the message loop |milliseconds| from now (modal loops
// included, as a page's timer goes on while a dialog is open).
void PostAfter(UINT milliseconds, std::function<void()> task) {
  // No delay means the ordinary queue and not a timer of 0 ms: WM_TIMER comes only when no posted
  // message is waiting, so a timer would let later posts overtake this task.
  if (milliseconds == 0) {
    Post(std::move(task));
    return;
  }
  MakeQueueWindow();
  const UINT_PTR id = g_next_timer++;
  g_timed_tasks[id] = std::move(task);
  SetTimer(g_queue_window, id, milliseconds, nullptr);
}

// --------------------------------------------------------------- Script

struct Rule {
  // The second word of a script line; the argument is the rest of the line, spaces included, or
  // empty. The address, the first word, is the key in Rules().
  std::wstring action;
  std::wstring argument;
};

std::multimap<std::wstring, Rule>& Rules() {
  // A multimap keeps entries with equal keys in the order they were inserted. The actions of a
  // page depend on this, as a "pause" or "when" applies to the lines written after it.
  static std::multimap<std::wstring, Rule> rules;
  return rules;
}

void ReadScript() {
  static bool read = false;
  if (read)
    return;
  // Set before the file is opened, so a script that cannot be read is logged once and not tried
  // again with the next environment.
  read = true;
  const std::wstring path = Environment(L"VARNHOLT_TEST_RUNTIME_SCRIPT");
  if (path.empty())
    return;
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) {
    Log(L"script: cannot read %ls", path.c_str());
    return;
  }
  std::string content;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
    content.append(buffer, n);
  std::fclose(file);
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    // A last line without a newline ends at the end of the content; |start| then becomes one more
    // than the size and the loop stops.
    if (end == std::string::npos)
      end = content.size();
    std::wstring line = Wide(content.substr(start, end - start));
    start = end + 1;
    // Removes the carriage return of a Windows line end and trailing spaces, so an argument cannot
    // end in a space. Empty lines and lines starting with # are passed over next.
    while (!line.empty() && (line.back() == L'\r' || line.back() == L' '))
      line.pop_back();
    if (line.empty() || line[0] == L'#')
      continue;
    const size_t first = line.find(L' ');
    if (first == std::wstring::npos)
      continue;
    // For "* controllers-take 500" the spaces are at 1 and 18, which gives the address "*", the
    // action "controllers-take" (16 characters from 2 on) and the argument "500". Further spaces
    // stay in the argument. A line without a first space has no action and was skipped above.
    const size_t second = line.find(L' ', first + 1);
    Rule rule;
    rule.action = line.substr(first + 1, second == std::wstring::npos
                                             ? std::wstring::npos
                                             : second - first - 1);
    if (second != std::wstring::npos)
      rule.argument = line.substr(second + 1);
    Rules().emplace(line.substr(0, first), rule);
  }
}

// Looks for the address exactly as written. "*" is a key like the others, under which the settings
// for the whole runtime are found; its rules are not added to those of a page.
std::vector<Rule> RulesFor(const std::wstring& address) {
  std::vector<Rule> found;
  auto [begin, end] = Rules().equal_range(address);
  for (auto it = begin; it != end; ++it)
    found.push_back(it->second);
  return found;
}

// The first rule with the action wins. No rule gives nullopt, which differs from a rule without an
// argument: "beforeunload" is found with an empty string, so callers test for a value and not for
// text.
std::optional<std::wstring> RuleArgument(const std::vector<Rule>& rules,
                                         const wchar_t* action) {
  for (const Rule& rule : rules) {
    if (rule.action == action)
      return rule.argument;
  }
  return std::nullopt;
}

// ------------------------------------------------ Deferrals and event args

// What waits for a handler that took a deferral.
struct Continuation {
  // Set by NewDeferral while the handlers run and read by GoOn after they have returned.
  bool deferred = false;
  bool done = false;
  // It usually captures the event's args, which own this continuation in turn. It holds a
  // reference to them and releases it at its end, so args whose deferral is never completed stay
  // alive, and so does the browser process.
  std::function<void()> then;

  void Run() {
    if (done)
      return;
    // Set before the call, so a second Complete, even one made from inside |then|, does not run it
    // again.
    done = true;
    if (then)
      then();
  }
};

struct Deferral {
  Object base;
  std::shared_ptr<Continuation> continuation;
  // The event's name, for the log.
  std::wstring what;
};

HRESULT STDMETHODCALLTYPE DeferralComplete(Deferral* self) {
  Log(L"Deferral #%d Complete (%ls)", self->base.serial, self->what.c_str());
  if (self->continuation->done)
    Log(L"Deferral #%d: completed twice", self->base.serial);
  // The continuation goes to the message loop instead of running inside Complete, so the program's
  // code that called it returns first. The task has its own share of the continuation, because the
  // program may release the deferral before the task runs.
  auto continuation = self->continuation;
  Post([continuation] { continuation->Run(); });
  return S_OK;
}

const Kind& DeferralKind() {
  // Built at the first use and kept for the life of the DLL, which the objects rely on as they
  // point to the kind and its vtable. The other ...Kind functions work the same way.
  static const Kind kind = [] {
    Kind k = MakeKind<4>("Deferral", {"c10e7f7b-b585-46f0-a623-8befbf3e4ee0"},
                         &Destroy<Deferral>);
    SetSlot(k, 3, &DeferralComplete);
    return k;
  }();
  return kind;
}

HRESULT NewDeferral(std::shared_ptr<Continuation> continuation,
                    const std::wstring& what,
                    void** out) {
  if (!out)
    return E_POINTER;
  // Tells GoOn to wait. This has an effect only while the event's handlers run: a deferral taken
  // after GoOn has looked finds the continuation already run. Several deferrals of one event share
  // the continuation, and the first Complete sets it off.
  continuation->deferred = true;
  auto* deferral = New<Deferral>(DeferralKind());
  deferral->continuation = std::move(continuation);
  deferral->what = what;
  *out = deferral;
  Log(L"GetDeferral (%ls)", what.c_str());
  return S_OK;
}

// After an event: goes on at once, or once the deferral is complete.
void GoOn(const std::shared_ptr<Continuation>& continuation) {
  // |continuation| is a member of the event's args, and running it releases a reference to them.
  // The caller therefore keeps its own reference until this has returned.
  if (!continuation->deferred)
    continuation->Run();
}

// ---------------------------------------------------------------- Views

struct WebView;
void PaintView(WebView* view, HDC dc, const RECT& area);
void OnKey(WebView* view, WPARAM key);

LRESULT CALLBACK ViewProc(HWND hwnd,
                          UINT message,
                          WPARAM wparam,
                          LPARAM lparam) {
  // Null until NewWebView has stored the view, so messages sent while the window is being created
  // find none. That is why painting and keys check for it.
  auto* view =
      reinterpret_cast<WebView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    RECT area;
    GetClientRect(hwnd, &area);
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (view)
      PaintView(view, dc, area);
    EndPaint(hwnd, &paint);
    return 0;
  }
  if (message == WM_KEYDOWN && view) {
    OnKey(view, wparam);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// The window starts with no size and shows nothing until put_Bounds gives it one. |registered|
// stays false if the class cannot be registered, and the next call tries again.
HWND CreateViewWindow(HWND parent) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = &ViewProc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = L"TestRuntimeView";
    registered = RegisterClassW(&window_class) != 0;
  }
  return CreateWindowExW(0, L"TestRuntimeView", L"",
                         WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                         parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// --------------------------------------------------------------- Settings

struct Settings {
  Object base;
  // In the order of kSettingNames and of the slot pairs from 3 on. All start TRUE.
  BOOL values[9] = {TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE};
};

constexpr const wchar_t* kSettingNames[] = {L"IsScriptEnabled",
                                            L"IsWebMessageEnabled",
                                            L"AreDefaultScriptDialogsEnabled",
                                            L"IsStatusBarEnabled",
                                            L"AreDevToolsEnabled",
                                            L"AreDefaultContextMenusEnabled",
                                            L"AreHostObjectsAllowed",
                                            L"IsZoomControlEnabled",
                                            L"IsBuiltInErrorPageEnabled"};

// Slots 3 and up come in pairs: get_X, put_X.
template <int Slot>
HRESULT STDMETHODCALLTYPE GetSetting(Settings* self, BOOL* value) {
  // The pairs start at slot 3, so slot 3 reads values[0], slot 5 values[1] and slot 19 values[8].
  return OutValue(value, self->values[(Slot - 3) / 2]);
}

template <int Slot>
HRESULT STDMETHODCALLTYPE PutSetting(Settings* self, BOOL value) {
  // Setters sit one slot after their getters: slot 4 writes values[0], slot 20 values[8]. The
  // value is kept and logged, but the pages do not act on it.
  self->values[(Slot - 4) / 2] = value;
  Log(L"Settings put_%ls %d", kSettingNames[(Slot - 4) / 2], value);
  return S_OK;
}

// Unfolds to nine pairs of slots, 3 and 4 up to 19 and 20, which with IUnknown's three make the 21
// slots of the kind.
template <size_t... Pairs>
void SetSettingSlots(Kind& kind, std::index_sequence<Pairs...>) {
  (SetSlot(kind, 3 + 2 * Pairs, &GetSetting<3 + 2 * Pairs>), ...);
  (SetSlot(kind, 4 + 2 * Pairs, &PutSetting<4 + 2 * Pairs>), ...);
}

const Kind& SettingsKind() {
  static const Kind kind = [] {
    Kind k = MakeKind<21>("Settings", {"e562e4f0-d7fa-43ac-8d71-c05150499f00"},
                          &Destroy<Settings>);
    SetSettingSlots(k, std::make_index_sequence<9>());
    return k;
  }();
  return kind;
}

// --------------------------------------------------------------- Web view

enum Event {
  // The values index Handlers::by_token and kEventNames, so a new event goes before kEventCount
  // and its name to the same place in the table below.
  kNavigationStarting,
  kSourceChanged,
  kNavigationCompleted,
  kFrameNavigationStarting,
  kFrameNavigationCompleted,
  kScriptDialogOpening,
  kProcessFailed,
  kNewWindowRequested,
  kDocumentTitleChanged,
  kWindowCloseRequested,
  kDownloadStarting,
  kContainsFullScreenElementChanged,
  kEventCount
};

constexpr const wchar_t* kEventNames[kEventCount] = {
    L"NavigationStarting",
    L"SourceChanged",
    L"NavigationCompleted",
    L"FrameNavigationStarting",
    L"FrameNavigationCompleted",
    L"ScriptDialogOpening",
    L"ProcessFailed",
    L"NewWindowRequested",
    L"DocumentTitleChanged",
    L"WindowCloseRequested",
    L"DownloadStarting",
    L"ContainsFullScreenElementChanged"};

// Handlers of one event source, by token.
struct Handlers {
  // Used by web views with the names above and by download operations with their own two. |names|
  // must outlive the object, as only the pointer is kept.
  explicit Handlers(const wchar_t* const* names) : names(names) {}

  const wchar_t* const* names;
  // Counted over all events of one source, so no two registrations share a token. It starts at 1,
  // which leaves 0 as a token that matches nothing.
  INT64 next_token = 1;
  // Each entry holds one reference to its handler. Tokens only grow, so going through the map
  // gives the handlers in the order they were added. A download operation uses just the first two
  // of these maps.
  std::map<INT64, void*> by_token[kEventCount];

  HRESULT Add(int event,
              const wchar_t* source,
              void* handler,
              EventRegistrationToken* token) {
    if (!handler || !token)
      return E_POINTER;
    AddRefForeign(handler);
    token->value = next_token++;
    by_token[event][token->value] = handler;
    Log(L"%ls add_%ls token=%lld", source, names[event], token->value);
    return S_OK;
  }

  HRESULT Remove(int event,
                 const wchar_t* source,
                 EventRegistrationToken token) {
    // An unknown token, such as one removed before or one of another event, is written to the log
    // and still answered with S_OK. The tests can see it there while the program goes on.
    auto it = by_token[event].find(token.value);
    if (it == by_token[event].end()) {
      Log(L"%ls remove_%ls token=%lld: no such token", source, names[event],
          token.value);
      return S_OK;
    }
    ReleaseForeign(it->second);
    by_token[event].erase(it);
    Log(L"%ls remove_%ls token=%lld", source, names[event], token.value);
    return S_OK;
  }

  // Over all events: what the program has not removed yet. Close and the destroy functions write
  // it to the log.
  size_t Count() const {
    size_t count = 0;
    for (const auto& handlers : by_token)
      count += handlers.size();
    return count;
  }

  void ReleaseAll() {
    for (auto& handlers : by_token) {
      for (auto& [token, handler] : handlers)
        ReleaseForeign(handler);
      handlers.clear();
    }
  }

  template <typename... Args>
  void Raise(int event, Args... args) {
    // Calls from a copy, with a reference to each handler, because a handler may remove itself or
    // others, or add new ones, while it runs. One removed during the event is still called this
    // time; one added is not. What the handlers return is not looked at.
    std::vector<void*> handlers;
    for (auto& [token, handler] : by_token[event]) {
      AddRefForeign(handler);
      handlers.push_back(handler);
    }
    for (void* handler : handlers) {
      CallSlot(handler, 3, args...);
      ReleaseForeign(handler);
    }
  }
};

struct WebView {
  Object base;
  // Null once the controller is closed, while the object itself may live on through references of
  // the program or of waiting tasks.
  HWND window = nullptr;
  Handlers handlers{kEventNames};
  Settings* settings = nullptr;
  std::wstring source;
  std::wstring title;
  // Set by Navigate, and for a popup's view when the popup opens in it. It serves the log of
  // put_NewWindow.
  bool navigated = false;
  // Set by the controller's Close. Tasks that were posted earlier hold the view, so they still run
  // and must look at this before they touch it or raise events.
  bool closed = false;
  // After a "crash": the page's actions and letter keys stop, and it no longer asks before it is
  // left, until Commit shows another document.
  bool renderer_gone = false;
  // The renderer no longer answers (hang), until the next document.
  bool hung = false;
  // An element of the page is shown full screen.
  bool full_screen = false;
  // The rules of the document now shown, for its keys and for beforeunload. Empty before the first
  // document and after a failed navigation.
  std::vector<Rule> page_rules;
};

std::wstring Name(WebView* view) {
  return L"WebView #" + std::to_wstring(view->base.serial);
}

// Numbers navigations of all views and of their sub-frames, so an id is not used twice. The first
// is 1.
UINT64 g_navigations = 0;
// Stays 0 if the browser process could not be started.
DWORD g_browser_process_id = 0;

void StartNavigation(WebView* view, const std::wstring& address);

void Repaint(WebView* view) {
  if (view->window)
    InvalidateRect(view->window, nullptr, TRUE);
}

// The text of a data:text/html;base64 page, its tags left out.
std::wstring PageText(const std::wstring& address) {
  // An address with another beginning gives an empty text, and PaintView then leaves out the
  // "Page:" part.
  const std::wstring prefix = L"data:text/html;base64,";
  if (address.compare(0, prefix.size(), prefix) != 0)
    return std::wstring();
  std::string base64;
  for (size_t i = prefix.size(); i < address.size(); ++i) {
    // Undoes percent escapes, so "%2B" becomes "+" and "%3D" becomes "=". The loop's own step
    // passes the percent sign, and the 2 added here the two digits.
    if (address[i] == L'%' && i + 2 < address.size()) {
      base64.push_back(static_cast<char>(
          std::wcstol(address.substr(i + 1, 2).c_str(), nullptr, 16)));
      i += 2;
    } else {
      base64.push_back(static_cast<char>(address[i]));
    }
  }
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  unsigned bits = 0;
  int count = 0;
  // Each character brings 6 bits, and a byte is taken whenever 8 are there. "SGk=": S and G (18,
  // 6) make 12 bits, 1158, and 1158 >> 4 is 72, "H"; k (36) joins the 4 left over, and the next
  // byte is 105, "i". Padding and other characters outside the alphabet are skipped, and leftover
  // bits are dropped.
  for (char c : base64) {
    const size_t value = alphabet.find(c);
    if (value == std::string::npos)
      continue;
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  std::string text;
  // Drops what stands between "<" and ">". Text inside elements such as script or style stays, and
  // entities are not decoded.
  bool in_tag = false;
  for (char c : bytes) {
    if (c == '<')
      in_tag = true;
    else if (c == '>')
      in_tag = false;
    else if (!in_tag)
      text.push_back(c);
  }
  return Wide(text);
}

void PaintView(WebView* view, HDC dc, const RECT& area) {
  std::wstring text = L"Test runtime: " + Name(view) + L"\r\n\r\nAddress: " +
                      view->source + L"\r\nTitle: " + view->title;
  if (view->renderer_gone)
    text += L"\r\n\r\n(the renderer process has ended)";
  const std::wstring page = PageText(view->source);
  if (!page.empty())
    text += L"\r\n\r\nPage: " + page;
  RECT target = area;
  InflateRect(&target, -12, -12);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  // DT_NOPREFIX matters for addresses: without it DrawText would take an "&" in a query for an
  // underline mark and not draw it.
  DrawTextW(dc, text.c_str(), -1, &target,
            DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
  SelectObject(dc, old_font);
}

// -- Navigation event args.

struct NavigationStartingArgs {
  Object base;
  std::wstring uri;
  UINT64 id = 0;
  BOOL redirected = FALSE;
  // One args object goes to all handlers of the event, so the last put_Cancel decides.
  // RaiseStarting reads it once they have returned.
  BOOL cancel = FALSE;
};

HRESULT STDMETHODCALLTYPE StartingGetUri(NavigationStartingArgs* self,
                                         LPWSTR* uri) {
  return OutString(uri, self->uri);
}
// Fills slot 4 with a fixed FALSE, whatever started the navigation.
HRESULT STDMETHODCALLTYPE StartingGetBool(NavigationStartingArgs*,
                                          BOOL* value) {
  return OutValue(value, FALSE);
}
HRESULT STDMETHODCALLTYPE StartingGetRedirected(NavigationStartingArgs* self,
                                                BOOL* value) {
  return OutValue(value, self->redirected);
}
HRESULT STDMETHODCALLTYPE StartingGetCancel(NavigationStartingArgs* self,
                                            BOOL* value) {
  return OutValue(value, self->cancel);
}
HRESULT STDMETHODCALLTYPE StartingPutCancel(NavigationStartingArgs* self,
                                            BOOL value) {
  Log(L"NavigationStarting put_Cancel %d (%ls)", value, self->uri.c_str());
  self->cancel = value;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE StartingGetId(NavigationStartingArgs* self,
                                        UINT64* id) {
  return OutValue(id, self->id);
}

const Kind& NavigationStartingKind() {
  static const Kind kind = [] {
    // Slot 6 is left as it is: a call to it is logged as not implemented and fails with E_NOTIMPL.
    Kind k = MakeKind<10>("NavigationStartingEventArgs",
                          {"5b495469-e119-438a-9b18-7604f25f2e49"},
                          &Destroy<NavigationStartingArgs>);
    SetSlot(k, 3, &StartingGetUri);
    SetSlot(k, 4, &StartingGetBool);
    SetSlot(k, 5, &StartingGetRedirected);
    SetSlot(k, 7, &StartingGetCancel);
    SetSlot(k, 8, &StartingPutCancel);
    SetSlot(k, 9, &StartingGetId);
    return k;
  }();
  return kind;
}

struct NavigationCompletedArgs {
  Object base;
  BOOL success = TRUE;
  int status = 0;
  UINT64 id = 0;
  // Kept apart from |status|: a page that arrives with HTTP 404 completes with success FALSE,
  // status 0 and 404 here, while a "fail" rule gives a status and 0 here.
  int http_status = 0;
};

HRESULT STDMETHODCALLTYPE CompletedGetSuccess(NavigationCompletedArgs* self,
                                              BOOL* value) {
  return OutValue(value, self->success);
}
HRESULT STDMETHODCALLTYPE CompletedGetStatus(NavigationCompletedArgs* self,
                                             int* value) {
  return OutValue(value, self->status);
}
HRESULT STDMETHODCALLTYPE CompletedGetId(NavigationCompletedArgs* self,
                                         UINT64* value) {
  return OutValue(value, self->id);
}
HRESULT STDMETHODCALLTYPE CompletedGetHttpStatus(NavigationCompletedArgs* self,
                                                 int* value) {
  return OutValue(value, self->http_status);
}

const Kind& NavigationCompletedKind() {
  static const Kind kind = [] {
    // The second IID is the interface that adds slot 6 to the slots 3 to 5 of the first. One table
    // serves both.
    Kind k = MakeKind<7>("NavigationCompletedEventArgs",
                         {"30d68b7d-20d9-4752-a9ca-ec8448fbb5c1",
                          "fdf8b738-ee1e-4db2-a329-8d7d7b74d792"},
                         &Destroy<NavigationCompletedArgs>);
    SetSlot(k, 3, &CompletedGetSuccess);
    SetSlot(k, 4, &CompletedGetStatus);
    SetSlot(k, 5, &CompletedGetId);
    SetSlot(k, 6, &CompletedGetHttpStatus);
    return k;
  }();
  return kind;
}

void RaiseCompleted(WebView* view,
                    int event,
                    UINT64 id,
                    BOOL success,
                    int status,
                    int http_status) {
  // Used for pages and sub-frames alike, told apart by |event|. The creator's reference is dropped
  // after the handlers have returned, so the args live on only if a handler took a reference.
  auto* args = New<NavigationCompletedArgs>(NavigationCompletedKind());
  args->success = success;
  args->status = status;
  args->id = id;
  args->http_status = http_status;
  Log(L"%ls raises %ls id=%llu success=%d status=%d http=%d",
      Name(view).c_str(), kEventNames[event], id, success, status, http_status);
  view->handlers.Raise(event, view, args);
  ReleaseObject(args);
}

// -- Script dialogs.

struct ScriptDialogArgs {
  Object base;
  std::wstring uri;
  // 0 is an alert and 3 a beforeunload question; these are the two kinds raised here.
  int kind = 0;
  std::wstring message;
  std::wstring default_text;
  std::wstring result_text;
  // Looked at when the continuation runs, and only for beforeunload: there it means that the page
  // may be left. An alert goes on either way.
  bool accepted = false;
  std::shared_ptr<Continuation> continuation;
};

HRESULT STDMETHODCALLTYPE DialogGetUri(ScriptDialogArgs* self, LPWSTR* out) {
  return OutString(out, self->uri);
}
HRESULT STDMETHODCALLTYPE DialogGetKind(ScriptDialogArgs* self, int* kind) {
  return OutValue(kind, self->kind);
}
HRESULT STDMETHODCALLTYPE DialogGetMessage(ScriptDialogArgs* self,
                                           LPWSTR* out) {
  return OutString(out, self->message);
}
// Only notes the answer. The page goes on when the handlers return or, with a deferral, when that
// is completed, so Accept has to come before Complete.
HRESULT STDMETHODCALLTYPE DialogAccept(ScriptDialogArgs* self) {
  Log(L"ScriptDialogOpening Accept");
  self->accepted = true;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE DialogGetDefaultText(ScriptDialogArgs* self,
                                               LPWSTR* out) {
  return OutString(out, self->default_text);
}
HRESULT STDMETHODCALLTYPE DialogGetResultText(ScriptDialogArgs* self,
                                              LPWSTR* out) {
  return OutString(out, self->result_text);
}
HRESULT STDMETHODCALLTYPE DialogPutResultText(ScriptDialogArgs* self,
                                              LPCWSTR text) {
  self->result_text = Text(text);
  Log(L"ScriptDialogOpening put_ResultText %ls", Text(text));
  return S_OK;
}
HRESULT STDMETHODCALLTYPE DialogGetDeferral(ScriptDialogArgs* self,
                                            void** out) {
  return NewDeferral(self->continuation, L"ScriptDialogOpening", out);
}

const Kind& ScriptDialogKind() {
  static const Kind kind = [] {
    Kind k = MakeKind<11>("ScriptDialogOpeningEventArgs",
                          {"7390bb70-abe0-4843-9529-f143b31b03d6"},
                          &Destroy<ScriptDialogArgs>);
    SetSlot(k, 3, &DialogGetUri);
    SetSlot(k, 4, &DialogGetKind);
    SetSlot(k, 5, &DialogGetMessage);
    SetSlot(k, 6, &DialogAccept);
    SetSlot(k, 7, &DialogGetDefaultText);
    SetSlot(k, 8, &DialogGetResultText);
    SetSlot(k, 9, &DialogPutResultText);
    SetSlot(k, 10, &DialogGetDeferral);
    return k;
  }();
  return kind;
}

// -- Process failures.

struct ProcessFailedArgs {
  Object base;
  // 1 says that the render process has exited ("crash"), 2 that it is unresponsive ("hang").
  int kind = 0;
};

HRESULT STDMETHODCALLTYPE FailedGetKind(ProcessFailedArgs* self, int* kind) {
  return OutValue(kind, self->kind);
}

const Kind& ProcessFailedKind() {
  static const Kind kind = [] {
    Kind k = MakeKind<4>("ProcessFailedEventArgs",
                         {"8155a9a4-1474-4a86-8cae-151b0fa6b8ca"},
                         &Destroy<ProcessFailedArgs>);
    SetSlot(k, 3, &FailedGetKind);
    return k;
  }();
  return kind;
}

// -- New windows.

// What window.open asked of the new window.
struct WindowFeatures {
  Object base;
  // Optional, so that a value of 0 can be told from one that window.open did not give.
  std::optional<int> left;
  std::optional<int> top;
  std::optional<int> width;
  std::optional<int> height;
};

// A position counts only with both halves, and so does a size: "left=10,width=300" answers FALSE
// to both questions.
HRESULT STDMETHODCALLTYPE FeaturesHasPosition(WindowFeatures* self,
                                              BOOL* value) {
  return OutValue(value, self->left && self->top);
}
HRESULT STDMETHODCALLTYPE FeaturesHasSize(WindowFeatures* self, BOOL* value) {
  return OutValue(value, self->width && self->height);
}
// Left and Top are unsigned in the interface: a position left of or above
// the primary screen comes as its two's complement.
template <std::optional<int> WindowFeatures::*Value>
HRESULT STDMETHODCALLTYPE FeaturesValue(WindowFeatures* self, UINT32* value) {
  // A left of -100 goes out as 4294967196, and the program gets -100 back by converting to a
  // signed int. A value that was not given reads as 0, so the Has... getters have to be asked
  // first.
  return OutValue(value, static_cast<UINT32>((self->*Value).value_or(0)));
}
HRESULT STDMETHODCALLTYPE FeaturesShould(WindowFeatures*, BOOL* value) {
  return OutValue(value, TRUE);
}

const Kind& WindowFeaturesKind() {
  static const Kind kind = [] {
    Kind k =
        MakeKind<13>("WindowFeatures", {"5eaf559f-b46e-4397-8860-e422f287ff1e"},
                     &Destroy<WindowFeatures>);
    SetSlot(k, 3, &FeaturesHasPosition);
    SetSlot(k, 4, &FeaturesHasSize);
    SetSlot(k, 5, &FeaturesValue<&WindowFeatures::left>);
    SetSlot(k, 6, &FeaturesValue<&WindowFeatures::top>);
    // Height comes before width in the interface, unlike the order of the fields and of the
    // script.
    SetSlot(k, 7, &FeaturesValue<&WindowFeatures::height>);
    SetSlot(k, 8, &FeaturesValue<&WindowFeatures::width>);
    for (int slot = 9; slot <= 12; ++slot)
      SetSlot(k, slot, &FeaturesShould);
    return k;
  }();
  return kind;
}

// The features of "left=N,top=N,width=N,height=N" (any of them).
WindowFeatures* NewWindowFeatures(const std::wstring& text) {
  // "left=20,top=30,width=400" sets three values, so there is a position but no size. Items
  // without "=" and unknown keys are passed over. A value that is no number becomes 0 and counts
  // as given. The caller gets the one reference to the result.
  auto* features = New<WindowFeatures>(WindowFeaturesKind());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L',', start);
    if (end == std::wstring::npos)
      end = text.size();
    const std::wstring item = text.substr(start, end - start);
    start = end + 1;
    const size_t equals = item.find(L'=');
    if (equals == std::wstring::npos)
      continue;
    const std::wstring key = item.substr(0, equals);
    const int value = std::wcstol(item.c_str() + equals + 1, nullptr, 10);
    if (key == L"left")
      features->left = value;
    else if (key == L"top")
      features->top = value;
    else if (key == L"width")
      features->width = value;
    else if (key == L"height")
      features->height = value;
  }
  return features;
}

struct NewWindowArgs {
  Object base;
  std::wstring uri;
  WindowFeatures* features = nullptr;  // Held.
  WebView* new_window = nullptr;       // Held.
  // Matters only if no new window was put: TRUE then means that the popup is refused.
  BOOL handled = FALSE;
  std::shared_ptr<Continuation> continuation;
};

// Both may be null here, as ReleaseObject ignores that. A view put as the new window stays alive
// at least as long as these args.
void DestroyNewWindowArgs(Object* object) {
  auto* args = reinterpret_cast<NewWindowArgs*>(object);
  ReleaseObject(args->features);
  ReleaseObject(args->new_window);
  delete args;
}

HRESULT STDMETHODCALLTYPE NewWindowGetUri(NewWindowArgs* self, LPWSTR* out) {
  return OutString(out, self->uri);
}
HRESULT STDMETHODCALLTYPE NewWindowPut(NewWindowArgs* self, WebView* view) {
  Log(L"NewWindowRequested put_NewWindow %ls%ls",
      view ? Name(view).c_str() : L"null",
      view && view->navigated ? L" (already navigated: not allowed)" : L"");
  // The new view gets its reference before the old one loses its own, so putting the same view
  // twice cannot free it in between. Null takes back an earlier view. A view that has navigated
  // already is logged but accepted all the same.
  AddRefObject(view);
  ReleaseObject(self->new_window);
  self->new_window = view;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE NewWindowGet(NewWindowArgs* self, WebView** out) {
  return OutObject(out, self->new_window);
}
HRESULT STDMETHODCALLTYPE NewWindowPutHandled(NewWindowArgs* self,
                                              BOOL handled) {
  Log(L"NewWindowRequested put_Handled %d", handled);
  self->handled = handled;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE NewWindowGetHandled(NewWindowArgs* self,
                                              BOOL* handled) {
  return OutValue(handled, self->handled);
}
HRESULT STDMETHODCALLTYPE NewWindowGetUserInitiated(NewWindowArgs*,
                                                    BOOL* value) {
  return OutValue(value, TRUE);
}
HRESULT STDMETHODCALLTYPE NewWindowGetDeferral(NewWindowArgs* self,
                                               void** out) {
  return NewDeferral(self->continuation, L"NewWindowRequested", out);
}
HRESULT STDMETHODCALLTYPE NewWindowGetFeatures(NewWindowArgs* self,
                                               WindowFeatures** out) {
  return OutObject(out, self->features);
}
HRESULT STDMETHODCALLTYPE NewWindowGetName(NewWindowArgs*, LPWSTR* out) {
  return OutString(out, L"");
}

const Kind& NewWindowKind() {
  static const Kind kind = [] {
    Kind k = MakeKind<12>("NewWindowRequestedEventArgs",
                          {"34acb11c-fc37-4418-9132-f9c21d1eafb9",
                           "bbc7baed-74c6-4c92-b63a-7f5aeae03de3"},
                          &DestroyNewWindowArgs);
    SetSlot(k, 3, &NewWindowGetUri);
    SetSlot(k, 4, &NewWindowPut);
    SetSlot(k, 5, &NewWindowGet);
    SetSlot(k, 6, &NewWindowPutHandled);
    SetSlot(k, 7, &NewWindowGetHandled);
    SetSlot(k, 8, &NewWindowGetUserInitiated);
    SetSlot(k, 9, &NewWindowGetDeferral);
    SetSlot(k, 10, &NewWindowGetFeatures);
    SetSlot(k, 11, &NewWindowGetName);
    return k;
  }();
  return kind;
}

// -- Downloads.

constexpr int kBytesReceivedEvent = 0;
// The two numbers index kOperationEventNames and the operation's by_token, independently of the
// web view's events.
constexpr int kStateEvent = 1;
constexpr const wchar_t* kOperationEventNames[] = {L"BytesReceivedChanged",
                                                   L"StateChanged"};

struct DownloadOperation {
  Object base;
  std::wstring uri;
  std::wstring path;
  INT64 total = 0;
  INT64 received = 0;
  // Later 1, interrupted, or 2, completed. A broken-off download goes from 1 back to 0 when it is
  // resumed.
  int state = 0;  // In progress.
  // 0 means none, 12 that the network failed, and 26 that the user cancelled.
  int interrupt_reason = 0;
  // TRUE from the break-off until the download is resumed or cancelled. In that time Cancel works
  // although the state is no longer 0.
  BOOL can_resume = FALSE;
  // get_State fails (download-state-fails), once the download is decided.
  bool state_fails = false;
  Handlers handlers{kOperationEventNames};
  // While it arrives in part (downloads-arrive-when): its name, for the
  // log, and where its bytes wait.
  std::wstring name;
  // Empty when nothing waits to be completed. Cancel relies on that to tell a download it can
  // still stop from one that is finished.
  std::wstring partial;
};

// Handlers that the program forgot to remove are logged, for the tests to find, and then released,
// so that the program's objects are not kept alive by a dead operation.
void DestroyDownloadOperation(Object* object) {
  auto* operation = reinterpret_cast<DownloadOperation*>(object);
  if (operation->handlers.Count() > 0) {
    Log(L"DownloadOperation #%d: destroyed with %zu handlers registered",
        operation->base.serial, operation->handlers.Count());
  }
  operation->handlers.ReleaseAll();
  delete operation;
}

HRESULT STDMETHODCALLTYPE OperationAddBytes(DownloadOperation* self,
                                            void* handler,
                                            EventRegistrationToken* token) {
  return self->handlers.Add(kBytesReceivedEvent, L"DownloadOperation", handler,
                            token);
}
HRESULT STDMETHODCALLTYPE OperationRemoveBytes(DownloadOperation* self,
                                               EventRegistrationToken token) {
  return self->handlers.Remove(kBytesReceivedEvent, L"DownloadOperation",
                               token);
}
HRESULT STDMETHODCALLTYPE OperationAddState(DownloadOperation* self,
                                            void* handler,
                                            EventRegistrationToken* token) {
  return self->handlers.Add(kStateEvent, L"DownloadOperation", handler, token);
}
HRESULT STDMETHODCALLTYPE OperationRemoveState(DownloadOperation* self,
                                               EventRegistrationToken token) {
  return self->handlers.Remove(kStateEvent, L"DownloadOperation", token);
}
HRESULT STDMETHODCALLTYPE OperationGetUri(DownloadOperation* self,
                                          LPWSTR* out) {
  return OutString(out, self->uri);
}
HRESULT STDMETHODCALLTYPE OperationGetMimeType(DownloadOperation*,
                                               LPWSTR* out) {
  return OutString(out, L"text/plain");
}
HRESULT STDMETHODCALLTYPE OperationGetTotal(DownloadOperation* self,
                                            INT64* out) {
  return OutValue(out, self->total);
}
HRESULT STDMETHODCALLTYPE OperationGetReceived(DownloadOperation* self,
                                               INT64* out) {
  return OutValue(out, self->received);
}
HRESULT STDMETHODCALLTYPE OperationGetPath(DownloadOperation* self,
                                           LPWSTR* out) {
  return OutString(out, self->path);
}
HRESULT STDMETHODCALLTYPE OperationGetState(DownloadOperation* self, int* out) {
  // Fails as if the connection to the browser process were lost. The program hears StateChanged
  // and cannot learn from this object what happened.
  if (self->state_fails) {
    Log(L"DownloadOperation get_State fails");
    return RPC_E_DISCONNECTED;
  }
  return OutValue(out, self->state);
}
HRESULT STDMETHODCALLTYPE OperationGetCanResume(DownloadOperation* self,
                                                BOOL* out) {
  return OutValue(out, self->can_resume);
}
HRESULT STDMETHODCALLTYPE OperationGetInterruptReason(DownloadOperation* self,
                                                      int* out) {
  return OutValue(out, self->interrupt_reason);
}
HRESULT STDMETHODCALLTYPE OperationCancel(DownloadOperation* self) {
  Log(L"DownloadOperation Cancel");
  // Does something only while part of the file waits: the download is arriving, or it is broken
  // off and could resume. For a finished or an already cancelled one |partial| is empty, and the
  // call is a plain S_OK.
  if ((self->state != 0 && !self->can_resume) || self->partial.empty())
    return S_OK;
  self->can_resume = FALSE;
  // As Chromium does: what arrived goes, and nothing is at the place.
  DeleteFileW(self->partial.c_str());
  self->partial.clear();
  // Besides being the answer to get_State, this stops ArriveWhenOpen, which gives up its reference
  // at its next look.
  self->state = 1;              // Interrupted,
  self->interrupt_reason = 26;  // by the user.
  Log(L"download %ls: cancelled while arriving", self->name.c_str());
  self->handlers.Raise(kStateEvent, self, static_cast<IUnknown*>(nullptr));
  return S_OK;
}

const Kind& DownloadOperationKind() {
  static const Kind kind = [] {
    // Slots 5, 6, 10, 14, 19 and 20 are left unimplemented, so a call that lands on one of them
    // shows up in the log.
    Kind k = MakeKind<22>("DownloadOperation",
                          {"3d6b6cf2-afe1-44c7-a995-c65117714336"},
                          &DestroyDownloadOperation);
    SetSlot(k, 3, &OperationAddBytes);
    SetSlot(k, 4, &OperationRemoveBytes);
    SetSlot(k, 7, &OperationAddState);
    SetSlot(k, 8, &OperationRemoveState);
    SetSlot(k, 9, &OperationGetUri);
    SetSlot(k, 11, &OperationGetMimeType);
    SetSlot(k, 12, &OperationGetTotal);
    SetSlot(k, 13, &OperationGetReceived);
    SetSlot(k, 15, &OperationGetPath);
    SetSlot(k, 16, &OperationGetState);
    SetSlot(k, 17, &OperationGetInterruptReason);
    SetSlot(k, 18, &OperationCancel);
    SetSlot(k, 21, &OperationGetCanResume);
    return k;
  }();
  return kind;
}

struct DownloadStartingArgs {
  Object base;
  DownloadOperation* operation = nullptr;  // Held.
  BOOL cancel = FALSE;
  BOOL handled = FALSE;
  // Starts as the suggested place in the Downloads folder. put_ResultFilePath replaces it, and the
  // operation takes it over only when the download goes on.
  std::wstring path;
  std::shared_ptr<Continuation> continuation;
};

// The operation outlives the args if the program or a waiting task holds it too.
void DestroyDownloadStartingArgs(Object* object) {
  auto* args = reinterpret_cast<DownloadStartingArgs*>(object);
  ReleaseObject(args->operation);
  delete args;
}

HRESULT STDMETHODCALLTYPE DownloadGetOperation(DownloadStartingArgs* self,
                                               DownloadOperation** out) {
  return OutObject(out, self->operation);
}
HRESULT STDMETHODCALLTYPE DownloadGetCancel(DownloadStartingArgs* self,
                                            BOOL* out) {
  return OutValue(out, self->cancel);
}
// Only noted, like the path and |handled|; they take effect together in StartDownload's
// continuation, so a handler with a deferral can decide later.
HRESULT STDMETHODCALLTYPE DownloadPutCancel(DownloadStartingArgs* self,
                                            BOOL cancel) {
  Log(L"DownloadStarting put_Cancel %d", cancel);
  self->cancel = cancel;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE DownloadGetPath(DownloadStartingArgs* self,
                                          LPWSTR* out) {
  return OutString(out, self->path);
}
HRESULT STDMETHODCALLTYPE DownloadPutPath(DownloadStartingArgs* self,
                                          LPCWSTR path) {
  Log(L"DownloadStarting put_ResultFilePath %ls", Text(path));
  self->path = Text(path);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE DownloadGetHandled(DownloadStartingArgs* self,
                                             BOOL* out) {
  return OutValue(out, self->handled);
}
HRESULT STDMETHODCALLTYPE DownloadPutHandled(DownloadStartingArgs* self,
                                             BOOL handled) {
  Log(L"DownloadStarting put_Handled %d", handled);
  self->handled = handled;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE DownloadGetDeferral(DownloadStartingArgs* self,
                                              void** out) {
  return NewDeferral(self->continuation, L"DownloadStarting", out);
}

const Kind& DownloadStartingKind() {
  static const Kind kind = [] {
    Kind k = MakeKind<11>("DownloadStartingEventArgs",
                          {"e99bbe21-43e9-4544-a732-282764eafa60"},
                          &DestroyDownloadStartingArgs);
    SetSlot(k, 3, &DownloadGetOperation);
    SetSlot(k, 4, &DownloadGetCancel);
    SetSlot(k, 5, &DownloadPutCancel);
    SetSlot(k, 6, &DownloadGetPath);
    SetSlot(k, 7, &DownloadPutPath);
    SetSlot(k, 8, &DownloadGetHandled);
    SetSlot(k, 9, &DownloadPutHandled);
    SetSlot(k, 10, &DownloadGetDeferral);
    return k;
  }();
  return kind;
}

std::wstring DownloadFolder() {
  std::wstring folder = Environment(L"USERPROFILE");
  if (folder.empty())
    folder = L"C:\\";
  folder += L"\\Downloads";
  // Fails when the folder exists already, which is fine, so the result is not looked at.
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

// True only if each byte was written. An existing file is replaced. Empty content makes an empty
// file and counts as whole.
bool WriteWhole(const std::wstring& path, const std::string& content) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  DWORD written = 0;
  const bool whole =
      WriteFile(file, content.data(), static_cast<DWORD>(content.size()),
                &written, nullptr) &&
      written == content.size();
  CloseHandle(file);
  return whole;
}

// Checks now and then whether the rest of |operation|'s bytes may come
// (the file |gate| exists), and then puts it whole at its place; stops
// once it was cancelled. Holds a reference to |operation| meanwhile.
void ArriveWhenOpen(DownloadOperation* operation,
                    std::wstring gate,
                    std::string content) {
  // Not in progress any more means that it was cancelled since the last look. The reference that
  // the caller handed over ends here or at the bottom; when the check is posted again, it goes
  // along with the task.
  if (operation->state != 0) {
    ReleaseObject(operation);
    return;
  }
  if (GetFileAttributesW(gate.c_str()) == INVALID_FILE_ATTRIBUTES) {
    // Looks again every 100 ms from the message loop, so the program keeps running and can call
    // Cancel in between.
    PostAfter(100, [operation, gate, content] {
      ArriveWhenOpen(operation, gate, content);
    });
    return;
  }
  // Writes the content from its start, not just the missing half, and then moves the file to its
  // place, replacing one that is there. If the writing fails, nothing is moved.
  const bool saved =
      WriteWhole(operation->partial, content) &&
      MoveFileExW(operation->partial.c_str(), operation->path.c_str(),
                  MOVEFILE_REPLACE_EXISTING);
  // Cleared before the events, so a Cancel from inside a handler finds nothing to stop, although
  // the state is still 0 during the first event.
  operation->partial.clear();
  operation->received = saved ? operation->total : 0;
  operation->handlers.Raise(kBytesReceivedEvent, operation,
                            static_cast<IUnknown*>(nullptr));
  operation->state = saved ? 2 : 1;
  Log(L"download %ls: %ls %ls", operation->name.c_str(),
      saved ? L"saved to" : L"could not be written to",
      operation->path.c_str());
  operation->handlers.Raise(kStateEvent, operation,
                            static_cast<IUnknown*>(nullptr));
  ReleaseObject(operation);
}

void StartDownload(WebView* view, const std::wstring& argument) {
  // "note.txt hello world" gives the name "note.txt" and the 11 bytes "hello world". Without a
  // space the whole argument is the name and the file is empty.
  const size_t space = argument.find(L' ');
  const std::wstring name = argument.substr(0, space);
  const std::string content = space == std::wstring::npos
                                  ? std::string()
                                  : Utf8(argument.substr(space + 1));
  auto* operation = New<DownloadOperation>(DownloadOperationKind());
  operation->uri = L"http://downloads.test/" + name;
  operation->name = name;
  operation->total = static_cast<INT64>(content.size());
  auto* args = New<DownloadStartingArgs>(DownloadStartingKind());
  // Two references: this one belongs to the args until they are destroyed, the creator's is
  // dropped at the end of this function.
  AddRefObject(operation);
  args->operation = operation;
  args->path = DownloadFolder() + L"\\" + name;
  args->continuation = std::make_shared<Continuation>();
  // Held for the continuation, which may run long after this function has returned. Each way
  // through it ends with the matching release.
  AddRefObject(args);
  // Runs after the handlers, or after the deferral is complete, and only now reads what they
  // decided. The order of the choices counts: a cancelled download does not arrive at all, and a
  // break-off comes before the wait for a gate.
  args->continuation->then = [args, operation, content, name] {
    if (!args->handled)
      Log(L"download %ls: not handled, the runtime shows its own",
          name.c_str());
    const std::optional<std::wstring> gate =
        RuleArgument(RulesFor(L"*"), L"downloads-arrive-when");
    // Set only now, so get_State works while DownloadStarting is being handled. A cancelled
    // download is left out.
    operation->state_fails =
        !args->cancel &&
        RuleArgument(RulesFor(L"*"), L"download-state-fails").has_value();
    if (args->cancel) {
      operation->state = 1;              // Interrupted,
      operation->interrupt_reason = 26;  // by the user.
      Log(L"download %ls: cancelled", name.c_str());
    } else if (RuleArgument(RulesFor(L"*"), L"downloads-break-off")) {
      operation->path = args->path;
      operation->partial = args->path + L".crdownload";
      // Rounded down: of 11 bytes, 5 arrive now, and BytesReceived says 5 of 11.
      const std::string half = content.substr(0, content.size() / 2);
      WriteWhole(operation->partial, half);
      operation->received = static_cast<INT64>(half.size());
      operation->handlers.Raise(kBytesReceivedEvent, operation,
                                static_cast<IUnknown*>(nullptr));
      operation->state = 1;              // Interrupted,
      operation->interrupt_reason = 12;  // the network failed,
      operation->can_resume = TRUE;      // and it can go on.
      Log(L"download %ls: broken off", name.c_str());
      operation->handlers.Raise(kStateEvent, operation,
                                static_cast<IUnknown*>(nullptr));
      // The args are released below and may hold the last reference, so the waiting task needs one
      // of its own. It passes that on to ArriveWhenOpen or drops it when the download was
      // cancelled.
      AddRefObject(operation);
      PostAfter(500, [operation, content, name] {
        // Cancelled meanwhile, which a break-off allows.
        if (operation->interrupt_reason == 26 || operation->partial.empty()) {
          ReleaseObject(operation);
          return;
        }
        // Back in progress before ArriveWhenOpen is called, as that takes another state for a
        // cancelled download and stops. If a handler cancels during the event below, it stops for
        // just that reason.
        operation->state = 0;
        operation->interrupt_reason = 0;
        operation->can_resume = FALSE;
        Log(L"download %ls: resumed by the runtime", name.c_str());
        operation->handlers.Raise(kStateEvent, operation,
                                  static_cast<IUnknown*>(nullptr));
        // The rest as any download's: at once, or once the gate opens.
        ArriveWhenOpen(operation,
                       RuleArgument(RulesFor(L"*"), L"downloads-arrive-when")
                           .value_or(L"C:\\"),
                       content);
      });
      ReleaseObject(args);
      // Leaves before the common end: StateChanged was raised already, and the args were released
      // above.
      return;
    } else if (gate) {
      operation->path = args->path;
      operation->partial = args->path + L".crdownload";
      // The first half now, the rest once the gate opens.
      const std::string half = content.substr(0, content.size() / 2);
      WriteWhole(operation->partial, half);
      operation->received = static_cast<INT64>(half.size());
      Log(L"download %ls: arriving at %ls", name.c_str(), args->path.c_str());
      operation->handlers.Raise(kBytesReceivedEvent, operation,
                                static_cast<IUnknown*>(nullptr));
      AddRefObject(operation);
      // Runs the first check at once. If the gate file exists already, the download is completed
      // here, without going through the message loop.
      ArriveWhenOpen(operation, *gate, content);
      ReleaseObject(args);
      return;
    } else {
      operation->path = args->path;
      // No rule applies, so the file is written to its place in one go, without a .crdownload
      // beside it.
      const bool saved = WriteWhole(args->path, content);
      operation->received = saved ? operation->total : 0;
      operation->handlers.Raise(kBytesReceivedEvent, operation,
                                static_cast<IUnknown*>(nullptr));
      operation->state = saved ? 2 : 1;  // Completed, or interrupted.
      Log(L"download %ls: %ls %ls", name.c_str(),
          saved ? L"saved to" : L"could not be written to", args->path.c_str());
    }
    // Reached by a cancelled download and by one that was written at once; the other two branches
    // have returned.
    operation->handlers.Raise(kStateEvent, operation,
                              static_cast<IUnknown*>(nullptr));
    ReleaseObject(args);
  };
  Log(L"%ls raises DownloadStarting %ls", Name(view).c_str(), name.c_str());
  view->handlers.Raise(kDownloadStarting, view, args);
  // Without a deferral the continuation runs in here, so both references below are dropped only
  // after it.
  GoOn(args->continuation);
  ReleaseObject(operation);
  ReleaseObject(args);
}

// -- The web view's own methods.

HRESULT STDMETHODCALLTYPE ViewGetSettings(WebView* self, Settings** out) {
  if (!out)
    return E_POINTER;
  // Made at the first request and kept by the view, so later calls give the same object and see
  // the values that were put.
  if (!self->settings)
    self->settings = New<Settings>(SettingsKind());
  return OutObject(out, self->settings);
}

HRESULT STDMETHODCALLTYPE ViewGetSource(WebView* self, LPWSTR* out) {
  return OutString(out, self->source);
}

HRESULT STDMETHODCALLTYPE ViewNavigate(WebView* self, LPCWSTR uri) {
  Log(L"%ls Navigate %ls", Name(self).c_str(), Text(uri));
  const std::wstring address = Text(uri);
  // What the real runtime refuses outright: no scheme.
  const size_t colon = address.find(L':');
  // The colon must come after at least one character and before any blank. "hello world: x" is
  // refused, as its space at 5 comes before the colon at 11; "data:text/html,a b" is accepted. A
  // text with no blank passes the last test, because npos is larger than any position.
  if (!uri || colon == std::wstring::npos || colon == 0 ||
      address.find_first_of(L" \t") < colon) {
    Log(L"%ls Navigate refused: not an address", Name(self).c_str());
    return E_INVALIDARG;
  }
  self->navigated = true;
  // Only posts the work, so Navigate returns before the first event is raised.
  StartNavigation(self, address);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE ViewExecuteScript(WebView* self,
                                            LPCWSTR script,
                                            void* handler) {
  Log(L"%ls ExecuteScript %ls", Name(self).c_str(), Text(script));
  // The script is not run. The handler hears S_OK and the JSON text "null" from the message loop,
  // and is held until then. Without a handler the call is just logged.
  if (handler) {
    AddRefForeign(handler);
    Post([handler] {
      CallSlot(handler, 3, S_OK, static_cast<LPCWSTR>(L"null"));
      ReleaseForeign(handler);
    });
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE ViewGetBrowserProcessId(WebView*, UINT32* out) {
  return OutValue(out, g_browser_process_id);
}

HRESULT STDMETHODCALLTYPE ViewGetTitle(WebView* self, LPWSTR* out) {
  return OutString(out, self->title);
}

HRESULT STDMETHODCALLTYPE ViewGetContainsFullScreenElement(WebView* self,
                                                           BOOL* out) {
  return OutValue(out, self->full_screen ? TRUE : FALSE);
}

template <int Event>
HRESULT STDMETHODCALLTYPE ViewAdd(WebView* self,
                                  void* handler,
                                  EventRegistrationToken* token) {
  // |Event| is the template's number here and hides the enum of that name. Having it as a template
  // argument gives each event functions of its own that fit a vtable slot.
  return self->handlers.Add(Event, Name(self).c_str(), handler, token);
}

template <int Event>
HRESULT STDMETHODCALLTYPE ViewRemove(WebView* self,
                                     EventRegistrationToken token) {
  return self->handlers.Remove(Event, Name(self).c_str(), token);
}

template <int Event>
void SetEventSlots(Kind& kind, size_t add_slot) {
  // The interface puts each remove_ method right after its add_ method, so one number places both.
  SetSlot(kind, add_slot, &ViewAdd<Event>);
  SetSlot(kind, add_slot + 1, &ViewRemove<Event>);
}

void DestroyWebView(Object* object) {
  auto* view = reinterpret_cast<WebView*>(object);
  if (view->handlers.Count() > 0) {
    Log(L"%ls: destroyed with %zu handlers registered", Name(view).c_str(),
        view->handlers.Count());
  }
  // Reached when the last reference goes, with or without a Close before. Handlers still
  // registered were logged above and are let go here.
  view->handlers.ReleaseAll();
  ReleaseObject(view->settings);
  // Still there only if the controller was not closed. It must go before the view is deleted,
  // since ViewProc reads the view's address from the window.
  if (view->window)
    DestroyWindow(view->window);
  delete view;
}

const Kind& WebViewKind() {
  static const Kind kind = [] {
    // The four IIDs are successive versions of one interface, each going on where the last ends,
    // so one table of 77 slots answers for all of them.
    Kind k = MakeKind<77>("WebView",
                          {"76eceacb-0462-4d94-ac83-423a6793775e",
                           "9e8f0cf8-e670-4b5e-b2bc-73e061e3184c",
                           "a0d6df20-3b92-416d-aa0c-437a9c727857",
                           "20d02d59-6df2-42dc-bd06-f98a694b1302"},
                          &DestroyWebView);
    SetSlot(k, 3, &ViewGetSettings);
    SetSlot(k, 4, &ViewGetSource);
    SetSlot(k, 5, &ViewNavigate);
    SetEventSlots<kNavigationStarting>(k, 7);
    SetEventSlots<kSourceChanged>(k, 11);
    SetEventSlots<kNavigationCompleted>(k, 15);
    SetEventSlots<kFrameNavigationStarting>(k, 17);
    SetEventSlots<kFrameNavigationCompleted>(k, 19);
    SetEventSlots<kScriptDialogOpening>(k, 21);
    SetEventSlots<kProcessFailed>(k, 25);
    SetSlot(k, 29, &ViewExecuteScript);
    SetSlot(k, 37, &ViewGetBrowserProcessId);
    SetEventSlots<kNewWindowRequested>(k, 44);
    SetEventSlots<kDocumentTitleChanged>(k, 46);
    SetSlot(k, 48, &ViewGetTitle);
    SetEventSlots<kContainsFullScreenElementChanged>(k, 52);
    SetSlot(k, 54, &ViewGetContainsFullScreenElement);
    SetEventSlots<kWindowCloseRequested>(k, 59);
    // Takes slots 75 and 76, the last two of the table.
    SetEventSlots<kDownloadStarting>(k, 75);
    return k;
  }();
  return kind;
}

// -- Navigation.

void RunPageActions(WebView* view);
void SetFullScreen(WebView* view, bool full_screen, const wchar_t* why);

void Commit(WebView* view, const std::wstring& address, UINT64 id) {
  if (view->closed)
    return;
  // What the old document showed full screen goes with it.
  SetFullScreen(view, false, L"a new document");
  // The events come in a fixed order: full screen off, SourceChanged, DocumentTitleChanged,
  // NavigationCompleted, then the page's own actions. The view's fields are set before the event
  // that tells of them, so a handler that asks the view gets the new values.
  const std::vector<Rule> rules = RulesFor(address);
  view->source = address;
  view->renderer_gone = false;
  view->hung = false;
  Log(L"%ls raises SourceChanged %ls", Name(view).c_str(), address.c_str());
  view->handlers.Raise(kSourceChanged, view, static_cast<IUnknown*>(nullptr));
  if (auto status = RuleArgument(rules, L"fail")) {
    // A failed page has no keys, no beforeunload and no actions. The source has moved to the new
    // address by now, while the title stays the old document's. The rule's STATUS must be a
    // number, as std::stoi throws otherwise.
    view->page_rules.clear();
    Repaint(view);
    RaiseCompleted(view, kNavigationCompleted, id, FALSE, std::stoi(*status),
                   0);
    return;
  }
  view->page_rules = rules;
  view->title = RuleArgument(rules, L"title").value_or(address);
  Log(L"%ls raises DocumentTitleChanged %ls", Name(view).c_str(),
      view->title.c_str());
  view->handlers.Raise(kDocumentTitleChanged, view,
                       static_cast<IUnknown*>(nullptr));
  // 200 unless an "http" rule says otherwise. From 400 on the navigation completes without
  // success, but the page has arrived all the same and its title and actions apply.
  const int http_status =
      std::stoi(RuleArgument(rules, L"http").value_or(L"200"));
  Repaint(view);
  RaiseCompleted(view, kNavigationCompleted, id,
                 http_status < 400 ? TRUE : FALSE, 0, http_status);
  RunPageActions(view);
}

// Raises NavigationStarting for navigation |id| to |address| (a
// redirect of it, if |redirected|); answers whether a handler cancelled it.
bool RaiseStarting(WebView* view,
                   const std::wstring& address,
                   UINT64 id,
                   bool redirected) {
  auto* args = New<NavigationStartingArgs>(NavigationStartingKind());
  args->uri = address;
  args->id = id;
  args->redirected = redirected ? TRUE : FALSE;
  Log(L"%ls raises NavigationStarting id=%llu %ls%ls", Name(view).c_str(),
      args->id, address.c_str(), redirected ? L" (redirected)" : L"");
  view->handlers.Raise(kNavigationStarting, view, args);
  // Read before the release, which may destroy the args.
  const bool cancelled = args->cancel != FALSE;
  ReleaseObject(args);
  return cancelled;
}

void Proceed(WebView* view, const std::wstring& to) {
  // One id for the whole way, redirects included, so the program can match each NavigationStarting
  // with the one NavigationCompleted.
  const UINT64 id = ++g_navigations;
  std::wstring address = to;
  bool cancelled = RaiseStarting(view, address, id, false);
  // The server sends it on (redirect rules), as often as it says.
  for (int hops = 0; !cancelled && !view->closed && hops < 10; ++hops) {
    // With A redirecting to B and B to C, NavigationStarting is raised for A, then for B and C as
    // redirected. The limit of ten hops ends a circle of addresses that point to each other. A
    // handler can cancel at each hop.
    const std::optional<std::wstring> next =
        RuleArgument(RulesFor(address), L"redirect");
    if (!next)
      break;
    address = *next;
    cancelled = RaiseStarting(view, address, id, true);
  }
  AddRefObject(view);
  // The end comes in a later turn of the message loop, so the handlers of NavigationStarting have
  // returned by then. The reference taken above keeps the view alive until this task has run.
  Post([view, address, id, cancelled] {
    if (cancelled) {
      // Status 14 marks the navigation as cancelled, here and for a download below.
      RaiseCompleted(view, kNavigationCompleted, id, FALSE, 14, 0);
    } else if (auto download =
                   RuleArgument(RulesFor(address), L"is-download")) {
      // As Chromium has it: the response is a file, the document stays as
      // it was (none, in a new window) and the navigation is cancelled.
      if (!view->closed) {
        StartDownload(view, *download);
        RaiseCompleted(view, kNavigationCompleted, id, FALSE, 14, 0);
      }
    } else {
      // Commit looks at |closed| itself, so a view closed since then raises nothing.
      Commit(view, address, id);
    }
    ReleaseObject(view);
  });
}

void StartNavigation(WebView* view, const std::wstring& address) {
  // Held until the navigation has gone on or was given up. Where the page asks first, this
  // reference passes to the question's continuation, which is why that branch returns without a
  // release.
  AddRefObject(view);
  Post([view, address] {
    if (!view->closed &&
        RuleArgument(view->page_rules, L"beforeunload").has_value() &&
        !view->renderer_gone) {
      // The page asks before it is left.
      auto* args = New<ScriptDialogArgs>(ScriptDialogKind());
      args->uri = view->source;
      args->kind = 3;  // Before unload.
      args->message = L"The page has unsaved changes.";
      args->continuation = std::make_shared<Continuation>();
      AddRefObject(args);
      args->continuation->then = [view, args, address] {
        if (args->accepted) {
          Log(L"%ls: the page lets itself be left for %ls", Name(view).c_str(),
              address.c_str());
          // Asked again, because the program may have closed the view while the question was open.
          if (!view->closed)
            Proceed(view, address);
        } else {
          Log(L"%ls: the page stays; no navigation to %ls", Name(view).c_str(),
              address.c_str());
        }
        ReleaseObject(args);
        ReleaseObject(view);
      };
      Log(L"%ls raises ScriptDialogOpening beforeunload", Name(view).c_str());
      view->handlers.Raise(kScriptDialogOpening, view, args);
      GoOn(args->continuation);
      ReleaseObject(args);
      return;
    }
    if (!view->closed)
      Proceed(view, address);
    ReleaseObject(view);
  });
}

WebView* NewWebView(HWND parent);

// |argument|: the popup's address, then its window features if any.
void OpenPopup(WebView* view, const std::wstring& argument) {
  const size_t space = argument.find(L' ');
  // Without a space this is the whole argument, and the features are then all missing.
  const std::wstring address = argument.substr(0, space);
  auto* args = New<NewWindowArgs>(NewWindowKind());
  args->uri = address;
  args->features = NewWindowFeatures(space == std::wstring::npos
                                         ? std::wstring()
                                         : argument.substr(space + 1));
  args->continuation = std::make_shared<Continuation>();
  AddRefObject(args);
  // The opener is not held while the program decides, so its number is copied for the log instead
  // of a pointer to it.
  const int opener = view->base.serial;
  args->continuation->then = [args, address, opener] {
    // A view that was put counts first, whatever |handled| says. Without one, TRUE refuses the
    // popup and FALSE leaves it to the runtime, which here only writes a line.
    if (args->new_window) {
      Log(L"popup %ls opens in %ls, opener WebView #%d", address.c_str(),
          Name(args->new_window).c_str(), opener);
      args->new_window->navigated = true;
      // Goes through the same way as Navigate, so the new view raises NavigationStarting and the
      // later events for the popup's address.
      StartNavigation(args->new_window, address);
    } else if (args->handled) {
      Log(L"popup %ls refused: window.open answers null", address.c_str());
    } else {
      Log(L"popup %ls: not handled, the runtime opens a window of its own",
          address.c_str());
    }
    ReleaseObject(args);
  };
  Log(L"%ls raises NewWindowRequested %ls", Name(view).c_str(),
      address.c_str());
  view->handlers.Raise(kNewWindowRequested, view, args);
  GoOn(args->continuation);
  ReleaseObject(args);
}

// The |index|-th of |count| alerts, and the ones after it once it is
// answered.
void Alert(WebView* view, int index, int count, const std::wstring& text) {
  // Ends the row: with three alerts the call for index 4 comes back here. A view that was closed
  // or has crashed while an alert was open shows no further ones.
  if (index > count || view->closed || view->renderer_gone)
    return;
  auto* args = New<ScriptDialogArgs>(ScriptDialogKind());
  args->uri = view->source;
  args->kind = 0;  // Alert.
  args->message = text;
  args->continuation = std::make_shared<Continuation>();
  AddRefObject(args);
  AddRefObject(view);
  // Raises the next alert from the answer to this one, so no two are open at once. Without a
  // deferral the calls nest within each other; with one, each starts from the message loop.
  args->continuation->then = [view, args, index, count, text] {
    Log(L"%ls: alert %d of %d answered %ls", Name(view).c_str(), index, count,
        args->continuation->deferred ? L"by the user" : L"at once");
    // Comes after the log line, which still reads whether a deferral was taken.
    ReleaseObject(args);
    Alert(view, index + 1, count, text);
    ReleaseObject(view);
  };
  Log(L"%ls raises ScriptDialogOpening alert %d", Name(view).c_str(), index);
  view->handlers.Raise(kScriptDialogOpening, view, args);
  GoOn(args->continuation);
  ReleaseObject(args);
}

// The page shows an element full screen, or no longer does, and says so;
// |why| goes to the log.
void SetFullScreen(WebView* view, bool full_screen, const wchar_t* why) {
  // No event without a change: Esc and a new document both ask for "off", also when nothing is
  // shown full screen.
  if (view->full_screen == full_screen)
    return;
  // Changed before the event, because a handler learns which way it went from
  // get_ContainsFullScreenElement; the event itself carries no args.
  view->full_screen = full_screen;
  view->handlers.Raise(kContainsFullScreenElementChanged, view,
                       static_cast<IUnknown*>(nullptr));
  // Written once the program has heard it: what it did about it is done.
  Log(L"%ls raised ContainsFullScreenElementChanged, full screen %ls (%ls)",
      Name(view).c_str(), full_screen ? L"on" : L"off", why);
}

// One of the page's actions (RunPageActions, OnKey).
// As the runtime does while a page's renderer hangs: ProcessFailed,
// unresponsive, every few seconds until it answers again.
void ReportHung(WebView* view) {
  // Ends the repetition. The next document clears |hung|, a crash or a Close counts as well;
  // otherwise each report posts the next one 1.5 s later.
  if (view->closed || view->renderer_gone || !view->hung)
    return;
  auto* args = New<ProcessFailedArgs>(ProcessFailedKind());
  args->kind = 2;  // The render process is unresponsive.
  Log(L"%ls raises ProcessFailed render process unresponsive",
      Name(view).c_str());
  view->handlers.Raise(kProcessFailed, view, args);
  ReleaseObject(args);
  AddRefObject(view);
  PostAfter(1500, [view] {
    ReportHung(view);
    ReleaseObject(view);
  });
}

// An action with no branch here does nothing. The list of a page's rules also holds title, http,
// beforeunload, key and the like, which are read elsewhere and fall through.
void RunAction(WebView* view, const Rule& rule) {
  if (rule.action == L"retitle") {
    view->title = rule.argument;
    Log(L"%ls raises DocumentTitleChanged %ls", Name(view).c_str(),
        view->title.c_str());
    view->handlers.Raise(kDocumentTitleChanged, view,
                         static_cast<IUnknown*>(nullptr));
    Repaint(view);
  } else if (rule.action == L"popup") {
    OpenPopup(view, rule.argument);
  } else if (rule.action == L"download") {
    StartDownload(view, rule.argument);
  } else if (rule.action == L"alerts") {
    // "3 Hello there" shows three alerts with the text "Hello there". The count must be a number,
    // as std::stoi throws otherwise.
    const size_t space = rule.argument.find(L' ');
    Alert(view, 1, std::stoi(rule.argument.substr(0, space)),
          rule.argument.substr(space + 1));
  } else if (rule.action == L"close") {
    Log(L"%ls raises WindowCloseRequested", Name(view).c_str());
    view->handlers.Raise(kWindowCloseRequested, view,
                         static_cast<IUnknown*>(nullptr));
  } else if (rule.action == L"crash") {
    // Set before the event, so whatever a handler starts meets a page that is already dead.
    view->renderer_gone = true;
    Repaint(view);
    auto* args = New<ProcessFailedArgs>(ProcessFailedKind());
    args->kind = 1;  // The render process exited.
    Log(L"%ls raises ProcessFailed render process exited", Name(view).c_str());
    view->handlers.Raise(kProcessFailed, view, args);
    ReleaseObject(args);
  } else if (rule.action == L"hang") {
    view->hung = true;
    ReportHung(view);
  } else if (rule.action == L"fullscreen") {
    SetFullScreen(
        view, rule.argument == L"on",
        rule.argument == L"on" ? L"requestFullscreen()" : L"exitFullscreen()");
  } else if (rule.action == L"navigate") {
    Log(L"%ls: the page goes to %ls", Name(view).c_str(),
        rule.argument.c_str());
    StartNavigation(view, rule.argument);
  } else if (rule.action == L"frame-fail") {
    const size_t space = rule.argument.find(L' ');
    const int status = std::stoi(rule.argument.substr(0, space));
    const std::wstring frame = rule.argument.substr(space + 1);
    auto* starting = New<NavigationStartingArgs>(NavigationStartingKind());
    starting->uri = frame;
    // The sub-frame's load takes an id from the common count and gives the same one to its
    // completion below, which follows at once and not from the message loop. Cancelling it changes
    // nothing, as it fails anyway.
    starting->id = ++g_navigations;
    Log(L"%ls raises FrameNavigationStarting id=%llu %ls", Name(view).c_str(),
        starting->id, frame.c_str());
    view->handlers.Raise(kFrameNavigationStarting, view, starting);
    RaiseCompleted(view, kFrameNavigationCompleted, starting->id, FALSE, status,
                   0);
    ReleaseObject(starting);
  }
}

// Runs |rules| from |first| on; those after a "when" wait for its file
// (the view is held meanwhile).
void RunPageActionsFrom(WebView* view,
                        std::shared_ptr<const std::vector<Rule>> rules,
                        size_t first) {
  // Adds up the pauses so far. With "pause 200", "retitle A", "pause 300", "close", the title
  // changes after 200 ms and the close comes after 500 ms.
  UINT delay = 0;
  for (size_t i = first; i < rules->size(); ++i) {
    const Rule& rule = (*rules)[i];
    if (rule.action == L"pause") {
      delay += static_cast<UINT>(std::stoi(rule.argument));
      continue;
    }
    // One reference for each action that waits, released by its own task, so the view outlives
    // them even if the program lets go of it.
    AddRefObject(view);
    if (rule.action == L"when") {
      // Looks for the file 100 ms after the pauses before it. If it is missing, the run starts
      // again at this same rule with no delay, which makes a check every 100 ms; once it exists,
      // the rules after it follow. The rules are shared with the task, so they stay as they were
      // when the page loaded.
      PostAfter(delay + 100, [view, rules, i] {
        if (!view->closed && !view->renderer_gone) {
          const bool open = GetFileAttributesW((*rules)[i].argument.c_str()) !=
                            INVALID_FILE_ATTRIBUTES;
          RunPageActionsFrom(view, rules, open ? i + 1 : i);
        }
        ReleaseObject(view);
      });
      return;
    }
    // The rule is copied into the task. All actions are scheduled right away, and each checks when
    // its turn comes whether the view is still open and its page alive.
    PostAfter(delay, [view, rule] {
      if (!view->closed && !view->renderer_gone)
        RunAction(view, rule);
      ReleaseObject(view);
    });
  }
}

void RunPageActions(WebView* view) {
  RunPageActionsFrom(
      view, std::make_shared<const std::vector<Rule>>(view->page_rules), 0);
}

// A key pressed in the page (the view has the keyboard).
void OnKey(WebView* view, WPARAM key) {
  if (view->closed)
    return;
  if (key == VK_ESCAPE) {
    Log(L"%ls: key Esc", Name(view).c_str());
    // Chromium's own: whatever the page does with keys.
    SetFullScreen(view, false, L"Esc");
    return;
  }
  // The key codes of letters are those of the capitals, so the letter in a "key" rule must be a
  // capital. A crashed page hears no letters, while Esc above still works.
  if (key < 'A' || key > 'Z' || view->renderer_gone)
    return;
  const wchar_t letter = static_cast<wchar_t>(key);
  Log(L"%ls: key %lc", Name(view).c_str(), letter);
  for (const Rule& rule : view->page_rules) {
    // "key F fullscreen on" is stored as the argument "F fullscreen on". It needs at least the
    // letter, a space and one character more; what follows is split again into the action
    // "fullscreen" and its argument "on". Several rules for one key all run, in the script's
    // order.
    if (rule.action != L"key" || rule.argument.size() < 3 ||
        rule.argument[0] != letter || rule.argument[1] != L' ') {
      continue;
    }
    const std::wstring action = rule.argument.substr(2);
    const size_t space = action.find(L' ');
    RunAction(view,
              Rule{action.substr(0, space), space == std::wstring::npos
                                                ? std::wstring()
                                                : action.substr(space + 1)});
  }
}

// ------------------------------------------------------------- Controller

struct Controller {
  Object base;
  WebView* view = nullptr;  // Held.
  // Not owned. Needed to give the bounds in the parent's coordinates.
  HWND parent = nullptr;
  bool closed = false;
};

std::wstring Name(Controller* controller) {
  return L"Controller #" + std::to_wstring(controller->base.serial);
}

HRESULT STDMETHODCALLTYPE ControllerGetIsVisible(Controller* self, BOOL* out) {
  // IsWindowVisible also asks for the parents, so this is FALSE while the program's own window is
  // hidden, whatever put_IsVisible said.
  return OutValue(out,
                  self->view->window && IsWindowVisible(self->view->window));
}
HRESULT STDMETHODCALLTYPE ControllerPutIsVisible(Controller* self,
                                                 BOOL visible) {
  Log(L"%ls put_IsVisible %d", Name(self).c_str(), visible);
  if (self->view->window)
    ShowWindow(self->view->window, visible ? SW_SHOWNA : SW_HIDE);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE ControllerGetBounds(Controller* self, RECT* out) {
  if (!out)
    return E_POINTER;
  GetWindowRect(self->view->window, out);
  // GetWindowRect answers in screen coordinates. Mapping both corners to the parent gives the same
  // kind of numbers that put_Bounds takes.
  MapWindowPoints(nullptr, self->parent, reinterpret_cast<POINT*>(out), 2);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE ControllerPutBounds(Controller* self, RECT bounds) {
  Log(L"%ls put_Bounds %ld,%ld,%ld,%ld", Name(self).c_str(), bounds.left,
      bounds.top, bounds.right, bounds.bottom);
  if (self->view->window) {
    MoveWindow(self->view->window, bounds.left, bounds.top,
               bounds.right - bounds.left, bounds.bottom - bounds.top, TRUE);
  }
  return S_OK;
}
HRESULT STDMETHODCALLTYPE ControllerMoveFocus(Controller* self, int reason) {
  Log(L"%ls MoveFocus %d", Name(self).c_str(), reason);
  if (self->view->window)
    SetFocus(self->view->window);
  return S_OK;
}
HRESULT STDMETHODCALLTYPE ControllerNotifyMoved(Controller*) {
  return S_OK;
}
// A second Close is logged and does nothing more. The first ends the window but not the view
// object, which the program may still hold; its methods keep answering.
HRESULT STDMETHODCALLTYPE ControllerClose(Controller* self) {
  Log(L"%ls Close (%ls, %zu handlers still registered)", Name(self).c_str(),
      Name(self->view).c_str(), self->view->handlers.Count());
  if (self->closed)
    return S_OK;
  self->closed = true;
  // Stops the tasks still waiting for this view. It is set before the window goes, so what runs
  // from inside DestroyWindow sees it closed already.
  self->view->closed = true;
  if (self->view->window) {
    DestroyWindow(self->view->window);
    // Cleared so that neither a repaint nor the view's own end uses a window that is gone.
    self->view->window = nullptr;
  }
  return S_OK;
}
HRESULT STDMETHODCALLTYPE ControllerGetWebView(Controller* self,
                                               WebView** out) {
  return OutObject(out, self->view);
}

void DestroyController(Object* object) {
  auto* controller = reinterpret_cast<Controller*>(object);
  // The tests can find a forgotten Close in the log. The window then goes with the last reference
  // to the view.
  if (!controller->closed)
    Log(L"%ls: released without Close", Name(controller).c_str());
  ReleaseObject(controller->view);
  delete controller;
}

const Kind& ControllerKind() {
  static const Kind kind = [] {
    Kind k =
        MakeKind<26>("Controller", {"4d00c0d1-9434-4eb6-8078-8697a560334f"},
                     &DestroyController);
    SetSlot(k, 3, &ControllerGetIsVisible);
    SetSlot(k, 4, &ControllerPutIsVisible);
    SetSlot(k, 5, &ControllerGetBounds);
    SetSlot(k, 6, &ControllerPutBounds);
    SetSlot(k, 12, &ControllerMoveFocus);
    SetSlot(k, 23, &ControllerNotifyMoved);
    SetSlot(k, 24, &ControllerClose);
    SetSlot(k, 25, &ControllerGetWebView);
    return k;
  }();
  return kind;
}

WebView* NewWebView(HWND parent) {
  auto* view = New<WebView>(WebViewKind());
  view->window = CreateViewWindow(parent);
  // The window keeps a bare pointer and no reference. That works because the window is destroyed
  // no later than the view, by Close or by DestroyWebView.
  SetWindowLongPtrW(view->window, GWLP_USERDATA,
                    reinterpret_cast<LONG_PTR>(view));
  return view;
}

// ------------------------------------------------------------ Environment

struct EnvironmentObject {
  Object base;
  // From a "controller-fails" rule, read as the environment is made. A failing value makes each
  // request for a controller end with it.
  HRESULT controller_error = S_OK;
};

// A web view on its way: the runtime watches its parent window meanwhile,
// through a hidden child window of its own.
struct PendingController {
  EnvironmentObject* environment = nullptr;  // Held.
  void* handler = nullptr;                   // Held.
  HWND parent = nullptr;
  HWND watcher = nullptr;
  // Set by whoever answers first, WatcherProc or the posted task, so the handler is called once.
  bool answered = false;
};

LRESULT CALLBACK WatcherProc(HWND hwnd,
                             UINT message,
                             WPARAM wparam,
                             LPARAM lparam) {
  // Destroying a window destroys its children too, so this message arrives while the program is
  // still inside DestroyWindow for the parent.
  if (message == WM_DESTROY) {
    auto* pending = reinterpret_cast<PendingController*>(
        GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (pending && !pending->answered) {
      // As documented: the parent window is destroyed before the creation
      // finished, and the creation ends with E_ABORT, from inside its
      // DestroyWindow.
      pending->answered = true;
      // The watcher is on its way out already, so the task that comes later must not destroy it
      // again.
      pending->watcher = nullptr;
      Log(L"Environment: the parent window is destroyed, the creation is "
          L"aborted inside DestroyWindow");
      CallSlot(pending->handler, 3, E_ABORT, static_cast<void*>(nullptr));
      Log(L"Environment: the aborted creation's handler returned");
    }
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND CreateWatcher(HWND parent, PendingController* pending) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = &WatcherProc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"TestRuntimeWatcher";
    registered = RegisterClassW(&window_class) != 0;
  }
  // Without WS_VISIBLE, so nothing shows. If it cannot be made, the creation goes on unwatched.
  HWND watcher =
      CreateWindowExW(0, L"TestRuntimeWatcher", L"", WS_CHILD, 0, 0, 0, 0,
                      parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (watcher) {
    SetWindowLongPtrW(watcher, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(pending));
  }
  return watcher;
}

HRESULT STDMETHODCALLTYPE CreateController(EnvironmentObject* self,
                                           HWND parent,
                                           void* handler) {
  Log(L"Environment CreateCoreWebView2Controller parent=%ls",
      IsWindow(parent) ? L"a window" : L"not a window");
  if (!handler)
    return E_POINTER;
  // The handler and the environment are held until the posted task ends, even when the creation
  // was aborted before; WatcherProc releases neither.
  AddRefForeign(handler);
  AddRefObject(self);
  auto pending = std::make_shared<PendingController>();
  pending->environment = self;
  pending->handler = handler;
  pending->parent = parent;
  if (IsWindow(parent))
    pending->watcher = CreateWatcher(parent, pending.get());
  const std::optional<std::wstring> delay =
      RuleArgument(RulesFor(L"*"), L"controllers-take");
  // Also with no rule the answer comes from the message loop and not from inside this call. The
  // task owns the PendingController, to which the watcher has only a bare pointer.
  PostAfter(delay ? static_cast<UINT>(std::stoul(*delay)) : 0, [pending] {
    EnvironmentObject* self = pending->environment;
    void* handler = pending->handler;
    const HWND parent = pending->parent;
    const bool answered = pending->answered;
    // Must come before the watcher is destroyed: its WM_DESTROY reaches WatcherProc at once, which
    // would otherwise take it for the parent's end and report E_ABORT for a creation that is about
    // to succeed.
    pending->answered = true;
    if (pending->watcher)
      DestroyWindow(pending->watcher);
    if (answered) {
      // Aborted with its parent window.
    } else if (!IsWindow(parent) || FAILED(self->controller_error)) {
      // The scripted error goes before that of a missing parent window.
      const HRESULT error =
          FAILED(self->controller_error)
              ? self->controller_error
              : HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
      CallSlot(handler, 3, error, static_cast<void*>(nullptr));
    } else {
      auto* controller = New<Controller>(ControllerKind());
      controller->parent = parent;
      // The reference from NewWebView becomes the controller's own. The handler must take one to
      // the controller if it wants to keep it, since the creator's is dropped right after the call
      // and the controller would go with its view.
      controller->view = NewWebView(parent);
      Log(L"%ls made, with %ls", Name(controller).c_str(),
          Name(controller->view).c_str());
      CallSlot(handler, 3, S_OK, static_cast<void*>(controller));
      ReleaseObject(controller);
    }
    ReleaseForeign(handler);
    ReleaseObject(self);
  });
  return S_OK;
}

HRESULT STDMETHODCALLTYPE GetBrowserVersion(EnvironmentObject*, LPWSTR* out) {
  return OutString(out, L"0.0.0.0 test runtime");
}

const Kind& EnvironmentKind() {
  static const Kind kind = [] {
    Kind k =
        MakeKind<8>("Environment", {"b96d755e-0319-4e92-a296-23436f46a1fc"},
                    &Destroy<EnvironmentObject>);
    // The slots 4, 6 and 7 stay unimplemented.
    SetSlot(k, 3, &CreateController);
    SetSlot(k, 5, &GetBrowserVersion);
    return k;
  }();
  return kind;
}

// --------------------------------------------------------- Browser process

std::wstring ModulePath(HMODULE module) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(module, path, MAX_PATH);
  return path;
}

std::wstring ModuleFolder() {
  HMODULE module = nullptr;
  // Finds this DLL by the address of a function in it, as a null module would mean the program's
  // .exe. The reference count is left alone, so there is nothing to free. The folder comes back
  // with its final backslash.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ModuleFolder), &module);
  const std::wstring path = ModulePath(module);
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

void StartBrowserProcess(const std::wstring& user_data_folder) {
  // One browser process for each program process: a second environment finds the event and starts
  // none, also when its user data folder is another.
  if (g_release_event)
    return;
  // The process id in the name keeps programs that run at the same time from setting each other's
  // event.
  const std::wstring event_name =
      L"VarnholtTestRuntime-" + std::to_wstring(GetCurrentProcessId());
  g_release_event = CreateEventW(nullptr, TRUE, FALSE, event_name.c_str());
  const std::wstring data = user_data_folder + L"\\EBWebView";
  CreateDirectoryW(data.c_str(), nullptr);
  // Gives the process the event's name, this process's id and the path of the file to hold. Built
  // in a writable string, because CreateProcessW may change its command line.
  std::wstring command = L"\"" + ModuleFolder() +
                         L"test_runtime_browser.exe\" " + event_name + L" " +
                         std::to_wstring(GetCurrentProcessId()) + L" \"" +
                         data + L"\\lock\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
    Log(L"runtime: the browser process did not start (%lu)", GetLastError());
    return;
  }
  g_browser_process_id = process.dwProcessId;
  // Closing the handles does not end the process; only its id is kept, for get_BrowserProcessId.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

// Answers how COM stands on this thread, as the real runtime checks it.
HRESULT ApartmentError() {
  // Tries to initialise COM and reads the answer: S_FALSE means the thread is single-threaded
  // already, S_OK that it was not initialised, and RPC_E_CHANGED_MODE that it is in the other
  // apartment. The first two count as an initialisation and are undone below; the failed one must
  // not be.
  const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (result == RPC_E_CHANGED_MODE)
    return RPC_E_CHANGED_MODE;
  CoUninitialize();
  // S_OK: COM was not initialised on this thread before.
  return result == S_OK ? CO_E_NOTINITIALIZED : S_OK;
}

HRESULT CreateEnvironment(PCWSTR user_data_folder, void* handler) {
  // Comes first, since the "*" rules below decide what happens next. The script is read once, so
  // later environments follow the same rules.
  ReadScript();
  if (auto name = RuleArgument(RulesFor(L"*"), L"load-by-name")) {
    if (HMODULE module = LoadLibraryW(name->c_str())) {
      Log(L"runtime: %ls by name: loaded from %ls", name->c_str(),
          ModulePath(module).c_str());
      // Only where it was found is of interest, so the reference from LoadLibraryW is given back
      // at once. This runs before the apartment and handler checks and is logged even if those
      // fail.
      FreeLibrary(module);
    } else {
      Log(L"runtime: %ls by name: not found (%lu)", name->c_str(),
          GetLastError());
    }
  }
  if (const HRESULT error = ApartmentError(); FAILED(error)) {
    Log(L"runtime: the calling thread is not in a single-threaded apartment "
        L"(0x%08lx)",
        static_cast<unsigned long>(error));
    return error;
  }
  if (!handler)
    return E_POINTER;
  const std::wstring folder = Text(user_data_folder);
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  Log(L"runtime: user data folder %ls (%ls)", folder.c_str(),
      attributes != INVALID_FILE_ATTRIBUTES &&
              (attributes & FILE_ATTRIBUTE_DIRECTORY)
          ? L"exists"
          : L"missing");
  // The rule's value is read as hexadecimal, with or without 0x. std::stoul is needed because
  // failing HRESULTs have the top bit set, too large for a signed 32-bit long. The failure is
  // given to the handler, while this call itself returns S_OK.
  HRESULT environment_error = S_OK;
  if (auto error = RuleArgument(RulesFor(L"*"), L"environment-fails"))
    environment_error = static_cast<HRESULT>(std::stoul(*error, nullptr, 16));
  if (SUCCEEDED(environment_error))
    StartBrowserProcess(folder);
  AddRefForeign(handler);
  // The handler hears the result from the message loop, after the entry point has returned, and is
  // held until then.
  Post([handler, environment_error] {
    if (FAILED(environment_error)) {
      Log(L"runtime: the environment fails (0x%08lx)",
          static_cast<unsigned long>(environment_error));
      CallSlot(handler, 3, environment_error, static_cast<void*>(nullptr));
    } else {
      auto* environment = New<EnvironmentObject>(EnvironmentKind());
      if (auto error = RuleArgument(RulesFor(L"*"), L"controller-fails")) {
        environment->controller_error =
            static_cast<HRESULT>(std::stoul(*error, nullptr, 16));
      }
      Log(L"runtime: environment made");
      CallSlot(handler, 3, S_OK, static_cast<void*>(environment));
      // If the handler did not keep the environment, this is its end, and with no other object
      // alive the browser process is told that it may go.
      ReleaseObject(environment);
    }
    ReleaseForeign(handler);
  });
  return S_OK;
}

}  // namespace

// Says where each copy was loaded from: the tests tell by it which DLL the
// program loaded, and that it loaded none of those planted for it.
BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH)
    Log(L"runtime: DLL loaded from %ls", ModulePath(module).c_str());
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(PCWSTR browser_folder,
                                             PCWSTR user_data_folder,
                                             IUnknown* options,
                                             void* handler) {
  // The browser folder and the options are only logged here; the environment does not depend on
  // them.
  Log(L"entry CreateCoreWebView2EnvironmentWithOptions browser_folder=%ls "
      L"options=%ls",
      Text(browser_folder), options ? L"set" : L"null");
  return CreateEnvironment(user_data_folder, handler);
}

// The installed runtime's entry point, as the engine calls it when it
// finds this DLL where the registry says the runtime is.
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(BOOL unknown,
                                                int runtime_kind,
                                                PCWSTR user_data_folder,
                                                IUnknown* options,
                                                void* handler) {
  Log(L"entry CreateWebViewEnvironmentWithOptionsInternal unknown=%d kind=%d "
      L"options=%ls",
      unknown, runtime_kind, options ? L"set" : L"null");
  if (options) {
    // As the runtime reads them: ICoreWebView2EnvironmentOptions' getters.
    LPWSTR arguments = nullptr;
    LPWSTR version = nullptr;
    // The getters hand over strings that the caller frees. If one fails, its pointer is still
    // null, which CoTaskMemFree accepts. Slots 3 and 7 are where this runtime expects the two
    // getters, so an object of the program's with another layout shows in the log line below.
    const HRESULT got_arguments = CallSlot(options, 3, &arguments);
    const HRESULT got_version = CallSlot(options, 7, &version);
    Log(L"options: AdditionalBrowserArguments=%ls "
        L"TargetCompatibleBrowserVersion=%ls",
        SUCCEEDED(got_arguments) ? Text(arguments) : L"(failed)",
        SUCCEEDED(got_version) ? Text(version) : L"(failed)");
    CoTaskMemFree(arguments);
    CoTaskMemFree(version);
  }
  return CreateEnvironment(user_data_folder, handler);
}
