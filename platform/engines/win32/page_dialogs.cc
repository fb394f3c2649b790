/*
 * Shows small modal dialogs whose templates are built in memory, and turns the button pressed into
 * true or false. RunScriptDialog and AskYesNo fill a DialogSpec; RunDialog lays it out in dialog
 * units, writes the template and runs it with a DialogState on its stack. DialogProc receives that
 * state with WM_INITDIALOG, sets the texts, lets the dialog grow to its message and only then
 * centres it, since centring needs the final size. The answer field and the check box are read
 * back through the state's pointers before the dialog ends.
 */
#include "platform/engines/win32/page_dialogs.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "platform/core/page_texts.h"
#include "platform/engines/win32/dpi.h"
#include "platform/engines/win32/on_screen.h"
#include "platform/engines/win32/wide_strings.h"

namespace win32_engine {

namespace {

constexpr WORD kMessageId = 100;
constexpr WORD kTextId = 101;
constexpr WORD kStopId = 102;
// In a dialog template the system's own window classes can be named by these predefined numbers
// instead of by a string.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;

// Dialog units.
constexpr short kWidth = 250;
constexpr short kMargin = 7;
constexpr short kLineHeight = 8;
constexpr short kEditHeight = 14;
constexpr short kCheckHeight = 10;
constexpr short kButtonWidth = 50;
constexpr short kButtonHeight = 14;
// The longest message shown whole, in pixels at 100 %; a longer one is
// cut.
constexpr int kMaxMessageHeight = 400;

// A dialog template built in memory: the image carries no dialog
// resources.
class DialogTemplate {
 public:
  // The words follow the fixed layout of DLGTEMPLATE, so the order of these calls is the format
  // itself. |items| has to equal the number of AddItem calls that follow, as Windows reads that
  // many items from the memory behind the header.
  DialogTemplate(const std::wstring& title, short height, WORD items) {
    AddDword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT |
             DS_CENTER);
    AddDword(0);
    words_.push_back(items);
    AddShorts({0, 0, kWidth, height});
    words_.push_back(0);  // No menu.
    words_.push_back(0);  // The standard dialog class.
    AddString(title.c_str());
    words_.push_back(8);  // Point size.
    AddString(L"MS Shell Dlg");
  }

  // Writes one DLGITEMTEMPLATE with its trailing arrays. Items are created in the order they are
  // added, which is also the order Tab walks through them.
  void AddItem(DWORD style,
               short x,
               short y,
               short width,
               short height,
               WORD id,
               WORD window_class,
               const wchar_t* text) {
    // Every item starts on a DWORD boundary.
    if (words_.size() % 2)
      words_.push_back(0);
    AddDword(style | WS_CHILD | WS_VISIBLE);
    AddDword(0);
    AddShorts({x, y, width, height});
    words_.push_back(id);
    // Marks the next word as a class number; without it the word would be read as the first
    // character of a class name.
    words_.push_back(0xFFFF);
    words_.push_back(window_class);
    AddString(text);
    words_.push_back(0);  // No creation data.
  }

  // Points into the vector, so it holds only until the next item is added, and the object must
  // outlive the call that reads the template.
  const DLGTEMPLATE* get() const {
    return reinterpret_cast<const DLGTEMPLATE*>(words_.data());
  }

 private:
  // Low word first, which is how a DWORD lies in memory on Windows.
  void AddDword(DWORD value) {
    words_.push_back(LOWORD(value));
    words_.push_back(HIWORD(value));
  }
  void AddShorts(std::initializer_list<short> values) {
    for (short value : values)
      words_.push_back(static_cast<WORD>(value));
  }
  void AddString(const wchar_t* text) {
    for (; *text; ++text)
      words_.push_back(static_cast<WORD>(*text));
    words_.push_back(0);
  }

  std::vector<WORD> words_;
};

// What DialogProc works on. |text| and |stop_more| belong to the caller and may be null: then no
// answer, or no check box state, is written back.
struct DialogState {
  std::wstring message;
  std::wstring* text = nullptr;
  bool* stop_more = nullptr;
  // The button that has the keyboard first.
  int default_id = IDOK;
};

// Moves a control down by |dy| pixels. An id this dialog does not have is skipped, so callers can
// name every control that might be there.
void MoveBy(HWND dialog, int id, int dy) {
  HWND item = GetDlgItem(dialog, id);
  if (!item)
    return;
  RECT bounds;
  GetWindowRect(item, &bounds);
  // Control positions are relative to the dialog's client area, while GetWindowRect answers in
  // screen coordinates.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&bounds), 2);
  SetWindowPos(item, nullptr, bounds.left, bounds.top + dy, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Makes the message's room fit its text, and the dialog with it.
void FitMessage(HWND dialog, const std::wstring& message) {
  HWND label = GetDlgItem(dialog, kMessageId);
  RECT room;
  GetClientRect(label, &room);
  RECT needed = room;
  HDC dc = GetDC(label);
  // A fresh DC has the system font selected; measuring with the label's own font makes the height
  // match what is drawn.
  HGDIOBJ old_font = SelectObject(
      dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
  DrawTextW(dc, message.c_str(), -1, &needed,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
  SelectObject(dc, old_font);
  ReleaseDC(label, dc);
  // How much taller the label must get. With a room of 13 pixels at 100 %, a text needing 1000 is
  // held to 400 and gives 387; one that needs 13 gives 0 and the layout stays as the template made
  // it.
  const int dy =
      std::min<int>(needed.bottom - needed.top,
                    ScaleForDpi(kMaxMessageHeight, DpiOfWindow(dialog))) -
      (room.bottom - room.top);
  if (dy <= 0)
    return;
  SetWindowPos(label, nullptr, 0, 0, room.right - room.left,
               room.bottom - room.top + dy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Everything below the message moves down by the same amount, which keeps the gaps between the
  // controls.
  for (int id :
       {static_cast<int>(kTextId), static_cast<int>(kStopId), IDOK, IDCANCEL}) {
    MoveBy(dialog, id, dy);
  }
  RECT frame;
  GetWindowRect(dialog, &frame);
  // Half of the growth goes upwards, so the middle of the dialog stays where it was.
  SetWindowPos(dialog, nullptr, frame.left, frame.top - dy / 2,
               frame.right - frame.left, frame.bottom - frame.top + dy,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// Over the middle of the page's window, where the user looks, and whole
// on the screen.
void CenterOnOwner(HWND dialog) {
  RECT frame;
  GetWindowRect(dialog, &frame);
  RECT area;
  if (ShownRect(GetWindow(dialog, GW_OWNER), &area)) {
    // Moves the dialog by the distance between the two middles: an owner from 100 to 900 and a
    // dialog from 300 to 600 give (1000 - 900) / 2 = 50, so both have their middle at 500. Without
    // a usable owner the dialog stays put and is only brought onto the work area.
    OffsetRect(&frame, (area.left + area.right - frame.right - frame.left) / 2,
               (area.top + area.bottom - frame.bottom - frame.top) / 2);
  }
  // Its top-left, at least, when it is larger than the screen.
  frame = OnWorkArea(frame);
  SetWindowPos(dialog, nullptr, frame.left, frame.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK DialogProc(HWND dialog,
                            UINT message,
                            WPARAM wparam,
                            LPARAM lparam) {
  auto* state =
      reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      // DWLP_USER is still zero when this message arrives, so the state comes from |lparam| and is
      // stored for the messages after it.
      state = reinterpret_cast<DialogState*>(lparam);
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      SetDlgItemTextW(dialog, kMessageId, state->message.c_str());
      FitMessage(dialog, state->message);
      CenterOnOwner(dialog);
      if (HWND edit = GetDlgItem(dialog, kTextId)) {
        SetWindowTextW(edit, state->text ? state->text->c_str() : L"");
        // Selects the whole suggested answer, so that typing replaces it.
        SendMessageW(edit, EM_SETSEL, 0, -1);
        SetFocus(edit);
        // FALSE tells the dialog manager that the focus is already set; TRUE would make it choose
        // the control itself.
        return FALSE;
      }
      // The default button has the keyboard, not the check box before it.
      SendMessageW(dialog, DM_SETDEFID, state->default_id, 0);
      SetFocus(GetDlgItem(dialog, state->default_id));
      return FALSE;
    }
    case WM_COMMAND:
      // Esc and the close box arrive as IDCANCEL too, even in an alert, which has no such button.
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        // The check box counts whichever way the dialog goes.
        if (state->stop_more) {
          *state->stop_more =
              IsDlgButtonChecked(dialog, kStopId) == BST_CHECKED;
        }
      }
      if (LOWORD(wparam) == IDOK) {
        if (HWND edit = GetDlgItem(dialog, kTextId); edit && state->text) {
          // GetWindowTextW counts the terminating null in the buffer size but not in its result:
          // "abc" takes a buffer of 4 and is cut back to 3. On IDCANCEL the caller's string is
          // left as it was.
          std::wstring text(GetWindowTextLengthW(edit) + 1, L'\0');
          text.resize(
              GetWindowTextW(edit, text.data(), static_cast<int>(text.size())));
          *state->text = std::move(text);
        }
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

// |accept| and |reject| are borrowed pointers and must stay valid until RunDialog returns; the
// title and message are copies.
struct DialogSpec {
  std::wstring title;
  std::wstring message;
  // Prompts: an answer field.
  bool with_text = false;
  // From a page's second dialog on: a check box that stops it opening more.
  bool offer_stop = false;
  const wchar_t* accept = L"OK";
  // Null: the accept button alone (an alert).
  const wchar_t* reject = L"Cancel";
  // Enter rejects: what the accept button does loses something.
  bool reject_is_default = false;
};

// Wide enough for |label| ("&Keep downloading" needs more than "OK"): a
// dialog unit is a quarter of the font's average character width.
short ButtonWidth(const wchar_t* label) {
  // An ampersand only marks the access key and takes no room. "&Keep downloading" shows 16
  // characters, so 4 * 16 + 14 = 78 units; "OK" would need 22 and gets the minimum of 50.
  const size_t shown =
      std::wcslen(label) - std::count(label, label + std::wcslen(label), L'&');
  return static_cast<short>(
      std::max<size_t>(kButtonWidth, 4 * shown + 2 * kMargin));
}

// A dialog with the message, an answer field, the check box and one or two
// buttons, as |spec| says. Answers whether it was accepted.
bool RunDialog(HWND owner,
               const DialogSpec& spec,
               std::wstring* text,
               bool* stop_more) {
  // Each optional row pushes down what follows it. An alert has its button at 22 and is 43 high; a
  // prompt with the check box has the field at 22, the box at 43, the buttons at 60 and a height
  // of 81.
  short y = kMargin + kLineHeight + kMargin;
  const short text_y = y;
  if (spec.with_text)
    y += kEditHeight + kMargin;
  const short check_y = y;
  if (spec.offer_stop)
    y += kCheckHeight + kMargin;
  const short buttons_y = y;
  const short height = buttons_y + kButtonHeight + kMargin;
  // The message and the accept button are always there, hence 2; each optional part adds one, up
  // to 5. Keep this in step with the AddItem calls below.
  DialogTemplate dialog(
      spec.title, height,
      static_cast<WORD>(2 + spec.with_text + spec.offer_stop + !!spec.reject));
  dialog.AddItem(SS_LEFT | SS_NOPREFIX, kMargin, kMargin, kWidth - 2 * kMargin,
                 kLineHeight, kMessageId, kStaticClass, L"");
  if (spec.with_text) {
    dialog.AddItem(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, kMargin, text_y,
                   kWidth - 2 * kMargin, kEditHeight, kTextId, kEditClass, L"");
  }
  if (spec.offer_stop) {
    dialog.AddItem(BS_AUTOCHECKBOX | WS_TABSTOP, kMargin, check_y,
                   kWidth - 2 * kMargin, kCheckHeight, kStopId, kButtonClass,
                   WideFromUtf16(cef_internal::kStopDialogsLabel).c_str());
  }
  const short accept_width = ButtonWidth(spec.accept);
  const short reject_width = spec.reject ? ButtonWidth(spec.reject) : 0;
  // Buttons are placed from the right edge. Two of 50 units stand at 193 and 139, with 4 between
  // them; a single one takes 193.
  const short last_x =
      kWidth - kMargin - (spec.reject ? reject_width : accept_width);
  const short accept_x = spec.reject ? last_x - 4 - accept_width : last_x;
  // Decides both the button drawn as default and, through DialogState, the one that gets the
  // focus, so the two agree.
  const bool reject_default = spec.reject && spec.reject_is_default;
  dialog.AddItem(
      (reject_default ? BS_PUSHBUTTON : BS_DEFPUSHBUTTON) | WS_TABSTOP,
      accept_x, buttons_y, accept_width, kButtonHeight, IDOK, kButtonClass,
      spec.accept);
  if (spec.reject) {
    dialog.AddItem(
        (reject_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP,
        last_x, buttons_y, reject_width, kButtonHeight, IDCANCEL, kButtonClass,
        spec.reject);
  }
  DialogState state{spec.message, text, stop_more,
                    reject_default ? IDCANCEL : IDOK};
  // The call returns only once the dialog has ended, so |state| may live on the stack. A dialog
  // that could not be created gives -1, which counts as rejected, like 0.
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), owner,
                                 &DialogProc,
                                 reinterpret_cast<LPARAM>(&state)) == 1;
}

}  // namespace

bool RunScriptDialog(HWND owner,
                     COREWEBVIEW2_SCRIPT_DIALOG_KIND kind,
                     const std::wstring& speaker,
                     const std::wstring& message,
                     std::wstring* text,
                     bool offer_stop,
                     bool* stop_more) {
  if (stop_more)
    *stop_more = false;
  DialogSpec spec;
  spec.title = speaker;
  spec.message = message;
  spec.offer_stop = offer_stop;
  switch (kind) {
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT:
      // An alert has nothing to decide: one button, and true however it was closed.
      spec.reject = nullptr;
      RunDialog(owner, spec, nullptr, stop_more);
      return true;
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM:
      return RunDialog(owner, spec, nullptr, stop_more);
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_PROMPT:
      spec.with_text = true;
      return RunDialog(owner, spec, text, stop_more);
    case COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD: {
      // What the page says here is not shown (page_texts.h).
      const std::wstring leave = WideFromUtf16(cef_internal::kLeaveButton);
      const std::wstring stay = WideFromUtf16(cef_internal::kStayButton);
      spec.title = WideFromUtf16(cef_internal::kLeaveQuestionTitle);
      spec.message = WideFromUtf16(cef_internal::kLeaveQuestionText);
      spec.offer_stop = false;
      // The spec keeps only the pointers, which is why both labels are held in local strings until
      // RunDialog is done.
      spec.accept = leave.c_str();
      spec.reject = stay.c_str();
      spec.reject_is_default = true;
      return RunDialog(owner, spec, nullptr, nullptr);
    }
  }
  // A kind outside the four above shows nothing and counts as not accepted.
  return false;
}

// A dialog that cannot be shown also answers |no|, so nothing is lost without the user's consent.
bool AskYesNo(HWND owner,
              const std::wstring& title,
              const std::wstring& message,
              const wchar_t* yes,
              const wchar_t* no) {
  DialogSpec spec;
  spec.title = title;
  spec.message = message;
  spec.accept = yes;
  spec.reject = no;
  spec.reject_is_default = true;
  return RunDialog(owner, spec, nullptr, nullptr);
}

}  // namespace win32_engine
