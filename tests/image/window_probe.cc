// Test helper for the Windows image run under wine: finds the shell's
// windows and dialogs from inside wine and reports or answers them.
//
//   window_probe.exe CLASS
//     Waits for a visible top-level window of a window class and prints
//     "caption=<text> style=0x<style> client=<width>x<height>
//     content=<width>x<height>", the last being the first visible child
//     window (the page), 0x0 when there is none.
//   window_probe.exe --place CLASS CAPTION
//     Waits for a visible top-level window of CLASS captioned CAPTION and
//     prints "window=<left>,<top>,<right>,<bottom> client=<width>x<height>
//     work=<l>,<t>,<r>,<b> monitor=<l>,<t>,<r>,<b> style=0x<style>
//     zoomed=0|1 notice=<text>@<l>,<t>,<r>,<b>", with the work area and
//     the whole area of the screen it is on, whether it is maximized, and
//     the visible window it owns ("notice=none" when there is none).
//   window_probe.exe --show CLASS CAPTION max|min|restore
//     Maximizes, minimizes or restores that window as its caption's
//     buttons do, and waits until it is so.
//   window_probe.exe --controls CLASS CAPTION
//     Prints each visible child window of that window, a line each:
//     "control=<class>|<text>@<l>,<t>,<r>,<b>" in its client area (line
//     breaks in the text shown as spaces).
//   window_probe.exe --dpi CLASS CAPTION DPI L,T,R,B
//     Tells that window that it is now drawn at DPI and suggests the
//     rectangle L,T,R,B, as Windows does when it moves to a monitor of
//     another scale (WM_DPICHANGED), and waits until it has answered.
//   window_probe.exe --key CLASS CAPTION KEY [--notice]
//     Waits until that window is the front one (it is not brought there:
//     a window of the program's that took the keyboard from it stays in
//     the way) and presses KEY (a letter, Esc or Enter) as the keyboard
//     does;
//     with --notice, then waits for a visible window that it owns and
//     prints it as --place does ("notice=...").
//   window_probe.exe --message CLASS
//     Waits for the text a window of CLASS shows instead of a page and
//     prints it.
//   window_probe.exe --button CLASS TEXT
//     Waits for a button TEXT in a window of CLASS and presses it.
//   window_probe.exe --styled CLASS TEXT
//     Waits for a button TEXT in a window of CLASS and prints "styled=1"
//     when it is one of Common Controls 6 (visual styles), "styled=0" when
//     it is the classic one.
//   window_probe.exe --dialog TITLE [--read] [--file PATH] [--check]
//                    --ok|--cancel
//     Waits for a dialog captioned TITLE, types PATH as its file name (a
//     save dialog), checks its check box, and presses OK (Save, Leave) or
//     Cancel. With --read it first prints what the dialog shows, a line
//     each: "over=<caption>" (the shell's window it stands over, through
//     its owners), "at=<l>,<t>,<r>,<b>" (where it is), "text=<text>"
//     (every static text) and "buttons=<text>|<text>..." (the default one
//     marked with a leading "*").
//
// Exits 0, or 1 when what it waits for does not come within a minute.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr int kTries = 600;
constexpr DWORD kPause = 100;

std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0,
                                       nullptr, nullptr);
  if (size <= 1)
    return std::string();
  std::string out(size - 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr,
                      nullptr);
  return out;
}

// The window's text, asked of the window itself: GetWindowText does not
// ask a window of another process, and a control's text is its own.
std::wstring TextOf(HWND hwnd) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000,
                           &length)) {
    return std::wstring();
  }
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, text.size(),
                           reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, 5000, &copied)) {
    return std::wstring();
  }
  text.resize(copied);
  return text;
}

HWND VisibleWindow(const wchar_t* window_class, const wchar_t* caption) {
  for (int tries = 0; tries < kTries; ++tries) {
    HWND hwnd = FindWindowW(window_class, caption);
    if (hwnd && IsWindowVisible(hwnd))
      return hwnd;
    Sleep(kPause);
  }
  return nullptr;
}

HWND FirstVisibleChild(HWND parent) {
  for (HWND child = GetWindow(parent, GW_CHILD); child;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsWindowVisible(child))
      return child;
  }
  return nullptr;
}

int Describe(const wchar_t* window_class) {
  HWND hwnd = VisibleWindow(window_class, nullptr);
  if (!hwnd) {
    std::fprintf(stderr, "window_probe: no visible window of that class\n");
    return 1;
  }
  RECT client = {};
  GetClientRect(hwnd, &client);
  RECT content = {};
  if (HWND child = FirstVisibleChild(hwnd))
    GetClientRect(child, &content);
  std::printf("caption=%s style=0x%08lX client=%ldx%ld content=%ldx%ld\n",
              Utf8(TextOf(hwnd)).c_str(),
              static_cast<unsigned long>(GetWindowLongW(hwnd, GWL_STYLE)),
              client.right - client.left, client.bottom - client.top,
              content.right - content.left, content.bottom - content.top);
  return 0;
}

struct OwnedSearch {
  HWND owner;
  HWND found;
};

BOOL CALLBACK FindOwned(HWND hwnd, LPARAM lparam) {
  auto* search = reinterpret_cast<OwnedSearch*>(lparam);
  if (GetWindow(hwnd, GW_OWNER) == search->owner && IsWindowVisible(hwnd)) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// The first visible window that |owner| owns, or null.
HWND VisibleOwned(HWND owner) {
  OwnedSearch search{owner, nullptr};
  EnumWindows(&FindOwned, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string RectText(const RECT& rect) {
  char text[64];
  std::snprintf(text, sizeof(text), "%ld,%ld,%ld,%ld", rect.left, rect.top,
                rect.right, rect.bottom);
  return text;
}

std::string NoticeText(HWND notice) {
  if (!notice)
    return "notice=none";
  RECT rect = {};
  GetWindowRect(notice, &rect);
  return "notice=" + Utf8(TextOf(notice)) + "@" + RectText(rect);
}

int Place(const wchar_t* window_class, const wchar_t* caption) {
  HWND hwnd = VisibleWindow(window_class, caption);
  if (!hwnd) {
    std::fprintf(stderr, "window_probe: no visible window of that caption\n");
    return 1;
  }
  RECT window = {};
  GetWindowRect(hwnd, &window);
  RECT client = {};
  GetClientRect(hwnd, &client);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
  std::printf(
      "window=%s client=%ldx%ld work=%s monitor=%s style=0x%08lX "
      "zoomed=%d %s\n",
      RectText(window).c_str(), client.right - client.left,
      client.bottom - client.top, RectText(monitor.rcWork).c_str(),
      RectText(monitor.rcMonitor).c_str(),
      static_cast<unsigned long>(GetWindowLongW(hwnd, GWL_STYLE)),
      IsZoomed(hwnd) ? 1 : 0, NoticeText(VisibleOwned(hwnd)).c_str());
  return 0;
}

enum class ShowAs { kMaximized, kMinimized, kRestored };

int Show(const wchar_t* window_class, const wchar_t* caption, ShowAs as) {
  HWND hwnd = VisibleWindow(window_class, caption);
  if (!hwnd) {
    std::fprintf(stderr, "window_probe: no visible window of that caption\n");
    return 1;
  }
  PostMessageW(hwnd, WM_SYSCOMMAND,
               as == ShowAs::kMaximized   ? SC_MAXIMIZE
               : as == ShowAs::kMinimized ? SC_MINIMIZE
                                          : SC_RESTORE,
               0);
  for (int tries = 0; tries < kTries; ++tries) {
    if (!IsZoomed(hwnd) == (as != ShowAs::kMaximized) &&
        !IsIconic(hwnd) == (as != ShowAs::kMinimized)) {
      return 0;
    }
    Sleep(kPause);
  }
  std::fprintf(stderr, "window_probe: the window stays as it was\n");
  return 1;
}

int Controls(const wchar_t* window_class, const wchar_t* caption) {
  HWND hwnd = VisibleWindow(window_class, caption);
  if (!hwnd) {
    std::fprintf(stderr, "window_probe: no visible window of that caption\n");
    return 1;
  }
  for (HWND child = GetWindow(hwnd, GW_CHILD); child;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child))
      continue;
    wchar_t child_class[64] = {};
    GetClassNameW(child, child_class, 64);
    RECT rect = {};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&rect), 2);
    // One line each: a text of several lines is shown on one.
    std::wstring text = TextOf(child);
    for (wchar_t& c : text) {
      if (c == L'\r' || c == L'\n')
        c = L' ';
    }
    std::printf("control=%s|%s@%s\n", Utf8(child_class).c_str(),
                Utf8(text).c_str(), RectText(rect).c_str());
  }
  return 0;
}

// The message's rectangle must be readable in the window's own process:
// it is written there.
int ChangeDpi(const wchar_t* window_class,
              const wchar_t* caption,
              UINT dpi,
              RECT suggested) {
  HWND hwnd = VisibleWindow(window_class, caption);
  DWORD process_id = 0;
  if (hwnd)
    GetWindowThreadProcessId(hwnd, &process_id);
  HANDLE process = process_id
                       ? OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE,
                                     FALSE, process_id)
                       : nullptr;
  void* remote = process
                     ? VirtualAllocEx(process, nullptr, sizeof(suggested),
                                      MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)
                     : nullptr;
  if (!remote || !WriteProcessMemory(process, remote, &suggested,
                                     sizeof(suggested), nullptr)) {
    std::fprintf(stderr, "window_probe: no window to tell\n");
    return 1;
  }
  DWORD_PTR result = 0;
  const bool answered =
      SendMessageTimeoutW(hwnd, 0x02E0 /* WM_DPICHANGED */,
                          MAKEWPARAM(dpi, dpi),
                          reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG,
                          30000, &result) != 0;
  // Left in place when it did not answer: it may still read it.
  if (answered)
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  if (!answered) {
    std::fprintf(stderr, "window_probe: the window did not answer\n");
    return 1;
  }
  return 0;
}

int PressKey(const wchar_t* window_class,
             const wchar_t* caption,
             const wchar_t* key,
             bool notice) {
  WORD code = 0;
  if (std::wcscmp(key, L"Esc") == 0)
    code = VK_ESCAPE;
  else if (std::wcscmp(key, L"Enter") == 0)
    code = VK_RETURN;
  else if (key[0] >= L'A' && key[0] <= L'Z' && !key[1])
    code = key[0];
  HWND hwnd = code ? VisibleWindow(window_class, caption) : nullptr;
  if (!hwnd) {
    std::fprintf(stderr, "window_probe: no such key or window\n");
    return 1;
  }
  // The keyboard goes to the front window.
  int tries = 0;
  while (GetForegroundWindow() != hwnd && ++tries < kTries)
    Sleep(kPause);
  if (GetForegroundWindow() != hwnd) {
    std::fprintf(stderr, "window_probe: the window is not the front one\n");
    return 1;
  }
  INPUT inputs[2] = {};
  inputs[0].type = INPUT_KEYBOARD;
  inputs[0].ki.wVk = code;
  inputs[1] = inputs[0];
  inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
  if (SendInput(2, inputs, sizeof(INPUT)) != 2) {
    std::fprintf(stderr, "window_probe: the key was not sent\n");
    return 1;
  }
  if (!notice)
    return 0;
  for (tries = 0; tries < kTries; ++tries) {
    if (HWND owned = VisibleOwned(hwnd)) {
      std::printf("%s\n", NoticeText(owned).c_str());
      return 0;
    }
    Sleep(kPause);
  }
  std::fprintf(stderr, "window_probe: no notice\n");
  return 1;
}

int Message(const wchar_t* window_class) {
  for (int tries = 0; tries < kTries; ++tries) {
    HWND hwnd = FindWindowW(window_class, nullptr);
    HWND edit = hwnd ? FindWindowExW(hwnd, nullptr, L"Edit", nullptr) : nullptr;
    if (edit && IsWindowVisible(edit)) {
      const std::wstring text = TextOf(edit);
      if (!text.empty()) {
        std::printf("%s\n", Utf8(text).c_str());
        return 0;
      }
    }
    Sleep(kPause);
  }
  std::fprintf(stderr, "window_probe: no message shown\n");
  return 1;
}

// The visible button of |window_class|'s first window that reads |text|,
// waited for; null when none comes.
HWND WaitForButton(const wchar_t* window_class, const wchar_t* text) {
  for (int tries = 0; tries < kTries; ++tries) {
    HWND hwnd = FindWindowW(window_class, nullptr);
    for (HWND button = hwnd ? FindWindowExW(hwnd, nullptr, L"Button", nullptr)
                            : nullptr;
         button; button = FindWindowExW(hwnd, button, L"Button", nullptr)) {
      if (IsWindowVisible(button) && TextOf(button) == text)
        return button;
    }
    Sleep(kPause);
  }
  std::fprintf(stderr, "window_probe: no such button\n");
  return nullptr;
}

int Press(const wchar_t* window_class, const wchar_t* text) {
  HWND button = WaitForButton(window_class, text);
  if (!button)
    return 1;
  PostMessageW(button, BM_CLICK, 0, 0);
  return 0;
}

int Styled(const wchar_t* window_class, const wchar_t* text) {
  HWND button = WaitForButton(window_class, text);
  if (!button)
    return 1;
  // A button of Common Controls 6 is of the class that comctl32 registers
  // under the name of its version, "6.0...!Button"; the classic one is of
  // the system's own class, whose atom this process (without an
  // activation context) finds by its name.
  WNDCLASSEXW system_class = {};
  system_class.cbSize = sizeof(system_class);
  const ATOM classic =
      static_cast<ATOM>(GetClassInfoExW(nullptr, L"Button", &system_class));
  const ATOM atom = static_cast<ATOM>(GetClassLongW(button, GCW_ATOM));
  std::printf("styled=%d\n", classic && atom && atom != classic ? 1 : 0);
  return 0;
}

// Marks a dialog this probe (or an earlier one) has answered: a window
// handle may come back for the next dialog as soon as this one is gone.
constexpr wchar_t kAnswered[] = L"VarnholtProbeAnswered";

struct DialogSearch {
  const wchar_t* title;
  HWND found;
};

BOOL CALLBACK FindUnanswered(HWND hwnd, LPARAM lparam) {
  auto* search = reinterpret_cast<DialogSearch*>(lparam);
  wchar_t window_class[16] = {};
  GetClassNameW(hwnd, window_class, 16);
  if (std::wcscmp(window_class, L"#32770") == 0 && IsWindowVisible(hwnd) &&
      !GetPropW(hwnd, kAnswered) && TextOf(hwnd) == search->title) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

HWND UnansweredDialog(const wchar_t* title) {
  for (int tries = 0; tries < kTries; ++tries) {
    DialogSearch search{title, nullptr};
    EnumWindows(&FindUnanswered, reinterpret_cast<LPARAM>(&search));
    if (search.found)
      return search.found;
    Sleep(kPause);
  }
  return nullptr;
}

// What --read prints of |dialog|.
void Read(HWND dialog) {
  std::wstring over;
  for (HWND owner = GetWindow(dialog, GW_OWNER); owner;
       owner = GetWindow(owner, GW_OWNER)) {
    wchar_t window_class[32] = {};
    GetClassNameW(owner, window_class, 32);
    if (std::wcscmp(window_class, L"VarnholtWindow") == 0) {
      over = TextOf(owner);
      break;
    }
  }
  std::printf("over=%s\n", Utf8(over).c_str());
  RECT at = {};
  GetWindowRect(dialog, &at);
  std::printf("at=%s\n", RectText(at).c_str());
  DWORD_PTR default_id = 0;
  SendMessageTimeoutW(dialog, DM_GETDEFID, 0, 0, SMTO_ABORTIFHUNG, 5000,
                      &default_id);
  std::wstring buttons;
  for (HWND item = GetWindow(dialog, GW_CHILD); item;
       item = GetWindow(item, GW_HWNDNEXT)) {
    wchar_t item_class[16] = {};
    GetClassNameW(item, item_class, 16);
    if (_wcsicmp(item_class, L"Static") == 0) {
      std::printf("text=%s\n", Utf8(TextOf(item)).c_str());
    } else if (_wcsicmp(item_class, L"Button") == 0) {
      if (!buttons.empty())
        buttons += L"|";
      if (HIWORD(default_id) == DC_HASDEFID &&
          GetDlgCtrlID(item) == LOWORD(default_id)) {
        buttons += L"*";
      }
      buttons += TextOf(item);
    }
  }
  std::printf("buttons=%s\n", Utf8(buttons).c_str());
  std::fflush(stdout);
}

int Answer(const wchar_t* title,
           bool read,
           const wchar_t* file,
           bool check,
           bool ok) {
  HWND dialog = UnansweredDialog(title);
  if (!dialog) {
    std::fprintf(stderr, "window_probe: no such dialog\n");
    return 1;
  }
  if (read)
    Read(dialog);
  if (file) {
    // The file name field: a combo box in the Explorer-style dialog, an
    // edit control in older ones.
    if (!SetDlgItemTextW(dialog, 0x47C, file) &&
        !SetDlgItemTextW(dialog, 0x480, file)) {
      std::fprintf(stderr, "window_probe: the dialog has no file name\n");
      return 1;
    }
  }
  if (check) {
    HWND box = FindWindowExW(dialog, nullptr, L"Button", nullptr);
    while (box &&
           (GetWindowLongW(box, GWL_STYLE) & BS_TYPEMASK) != BS_AUTOCHECKBOX)
      box = FindWindowExW(dialog, box, L"Button", nullptr);
    if (!box) {
      std::fprintf(stderr, "window_probe: the dialog has no check box\n");
      return 1;
    }
    SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
  }
  SetPropW(dialog, kAnswered, reinterpret_cast<HANDLE>(1));
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(ok ? IDOK : IDCANCEL, BN_CLICKED),
               0);
  // Answered once it is gone (its handle then names no window, or another
  // one, unmarked).
  for (int tries = 0; tries < kTries; ++tries) {
    if (!IsWindow(dialog) || !GetPropW(dialog, kAnswered))
      return 0;
    Sleep(kPause);
  }
  std::fprintf(stderr, "window_probe: the dialog stays\n");
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 2)
    return Describe(argv[1]);
  if (argc == 4 && std::wcscmp(argv[1], L"--place") == 0)
    return Place(argv[2], argv[3]);
  if (argc == 5 && std::wcscmp(argv[1], L"--show") == 0) {
    if (std::wcscmp(argv[4], L"max") == 0)
      return Show(argv[2], argv[3], ShowAs::kMaximized);
    if (std::wcscmp(argv[4], L"min") == 0)
      return Show(argv[2], argv[3], ShowAs::kMinimized);
    if (std::wcscmp(argv[4], L"restore") == 0)
      return Show(argv[2], argv[3], ShowAs::kRestored);
  }
  if (argc == 4 && std::wcscmp(argv[1], L"--controls") == 0)
    return Controls(argv[2], argv[3]);
  RECT suggested = {};
  if (argc == 6 && std::wcscmp(argv[1], L"--dpi") == 0 &&
      swscanf(argv[5], L"%ld,%ld,%ld,%ld", &suggested.left, &suggested.top,
              &suggested.right, &suggested.bottom) == 4) {
    return ChangeDpi(argv[2], argv[3],
                     static_cast<UINT>(std::wcstoul(argv[4], nullptr, 10)),
                     suggested);
  }
  if ((argc == 5 || (argc == 6 && std::wcscmp(argv[5], L"--notice") == 0)) &&
      std::wcscmp(argv[1], L"--key") == 0) {
    return PressKey(argv[2], argv[3], argv[4], argc == 6);
  }
  if (argc == 3 && std::wcscmp(argv[1], L"--message") == 0)
    return Message(argv[2]);
  if (argc == 4 && std::wcscmp(argv[1], L"--button") == 0)
    return Press(argv[2], argv[3]);
  if (argc == 4 && std::wcscmp(argv[1], L"--styled") == 0)
    return Styled(argv[2], argv[3]);
  if (argc >= 4 && std::wcscmp(argv[1], L"--dialog") == 0) {
    const wchar_t* file = nullptr;
    bool read = false;
    bool check = false;
    int answer = -1;
    bool valid = true;
    for (int i = 3; i < argc && valid; ++i) {
      if (std::wcscmp(argv[i], L"--file") == 0 && i + 1 < argc)
        file = argv[++i];
      else if (std::wcscmp(argv[i], L"--check") == 0)
        check = true;
      else if (std::wcscmp(argv[i], L"--read") == 0)
        read = true;
      else if (std::wcscmp(argv[i], L"--ok") == 0)
        answer = 1;
      else if (std::wcscmp(argv[i], L"--cancel") == 0)
        answer = 0;
      else
        valid = false;
    }
    if (valid && answer >= 0)
      return Answer(argv[2], read, file, check, answer == 1);
  }
  std::fprintf(stderr,
               "usage: window_probe CLASS\n"
               "       window_probe --place CLASS CAPTION\n"
               "       window_probe --show CLASS CAPTION max|min|restore\n"
               "       window_probe --controls CLASS CAPTION\n"
               "       window_probe --dpi CLASS CAPTION DPI L,T,R,B\n"
               "       window_probe --key CLASS CAPTION KEY [--notice]\n"
               "       window_probe --message CLASS\n"
               "       window_probe --button CLASS TEXT\n"
               "       window_probe --dialog TITLE [--read] [--file PATH] "
               "[--check] --ok|--cancel\n");
  return 2;
}
