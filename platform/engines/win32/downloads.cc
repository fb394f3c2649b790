#include "platform/engines/win32/downloads.h"

#include <commdlg.h>

#include <cwctype>
#include <utility>
#include <vector>

#include "platform/core/download_paths.h"
#include "platform/core/download_targets.h"
#include "platform/core/page_texts.h"
#include "platform/engines/win32/page_dialogs.h"
#include "platform/engines/win32/wide_strings.h"
#include "platform/engines/win32/window_dialogs.h"

namespace win32_engine {

namespace {

using cef_engine::BrowserId;
using cef_engine::DownloadId;
using State = cef_engine::DownloadInfo::State;

// Room for the longest path the save dialog can answer.
constexpr size_t kPathRoom = 32768;

size_t NameStart(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? 0 : slash + 1;
}

// The file system as the rules for a download's place see it.
cef_internal::DownloadFiles Files() {
  return {
      [](const std::string& path) {
        return GetFileAttributesW(WideFromUtf8(path).c_str()) !=
               INVALID_FILE_ATTRIBUTES;
      },
      [](const std::string& path) {
        return CreateDirectoryW(WideFromUtf8(path).c_str(), nullptr) != FALSE;
      },
  };
}

// The download's state for the core; |unreadable| (if given) tells
// whether the runtime could not say.
State StateOf(ICoreWebView2DownloadOperation* operation,
              bool* unreadable = nullptr) {
  COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
  const bool failed = FAILED(operation->get_State(&state));
  if (unreadable)
    *unreadable = failed;
  // A download that cannot say how it is doing (its runtime is gone, say)
  // will not finish: it counts as cancelled, and is cancelled (Report).
  if (failed)
    return State::kCanceled;
  switch (state) {
    case COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS:
      return State::kInProgress;
    case COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED:
      return State::kComplete;
    case COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED:
      break;
  }
  // A paused download counts as interrupted, and goes on when resumed;
  // so does one that the network or the server broke off, which the
  // runtime resumes by itself where it can.
  COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason =
      COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE;
  if (SUCCEEDED(operation->get_InterruptReason(&reason)) &&
      reason == COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_PAUSED) {
    return State::kInProgress;
  }
  BOOL can_resume = FALSE;
  if (reason != COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED &&
      SUCCEEDED(operation->get_CanResume(&can_resume)) && can_resume) {
    return State::kInProgress;
  }
  return State::kCanceled;
}

}  // namespace

Downloads::Downloads(WindowDialogs* dialogs) : dialogs_(dialogs) {}

Downloads::~Downloads() {
  Clear();
}

void Downloads::OnDownloadStarting(
    BrowserId browser,
    ICoreWebView2DownloadStartingEventArgs* args) {
  const DownloadId id = next_id_++;
  Download download;
  download.browser = browser;
  download.args = args;
  args->get_DownloadOperation(download.operation.Receive());
  args->GetDeferral(download.deferral.Receive());
  // The runtime shows no download bubble of its own: the framework decides
  // and the save dialog is ours.
  args->put_Handled(TRUE);
  download.default_path = TakeString(
      [&](LPWSTR* value) { return args->get_ResultFilePath(value); });

  cef_engine::DownloadInfo& info = download.info;
  info.suggested_name =
      Utf16FromWide(std::wstring_view(download.default_path)
                        .substr(NameStart(download.default_path)));
  if (ICoreWebView2DownloadOperation* operation = download.operation.get()) {
    info.url = Utf8FromWide(
        TakeString([&](LPWSTR* value) { return operation->get_Uri(value); }));
    info.mime_type = Utf8FromWide(TakeString(
        [&](LPWSTR* value) { return operation->get_MimeType(value); }));
    INT64 total = -1;
    if (SUCCEEDED(operation->get_TotalBytesToReceive(&total)))
      info.total_bytes = total;
    // Reported once the download is decided on.
    auto report = [this, id](ICoreWebView2DownloadOperation*, IUnknown*) {
      Report(id);
      return S_OK;
    };
    operation->add_StateChanged(
        Callback<ICoreWebView2StateChangedEventHandler>::Create(report).get(),
        &download.state_token);
    operation->add_BytesReceivedChanged(
        Callback<ICoreWebView2BytesReceivedChangedEventHandler>::Create(report)
            .get(),
        &download.bytes_token);
  }
  downloads_.emplace(id, std::move(download));

  if (!observer_) {
    Decide(id, nullptr);
    return;
  }
  // The core answers now or later (Continue or Cancel); the deferral keeps
  // the runtime waiting meanwhile.
  const cef_engine::DownloadInfo request = downloads_[id].info;
  observer_->OnDownloadRequested(browser, id, request);
}

void Downloads::Continue(DownloadId id,
                         const std::string& path,
                         bool show_dialog) {
  auto it = downloads_.find(id);
  if (it == downloads_.end() || !it->second.deferral || it->second.asking)
    return;
  Download& download = it->second;
  // The runtime's own choice lies in the user's downloads folder.
  const size_t name_start = NameStart(download.default_path);
  const cef_internal::DownloadTarget place = cef_internal::DownloadTargetFor(
      path,
      cef_internal::SafeDownloadFileName(
          Utf8FromWide(download.default_path.substr(name_start)),
          download.info.url),
      Utf8FromWide(download.default_path.substr(0, name_start)), show_dialog,
      Files());
  const std::wstring target = WideFromUtf8(place.path);
  if (!place.ask) {
    Decide(id, &target);
    return;
  }
  // The dialog waits its turn, in a task of its own, never inside the
  // runtime's event; a close of its window cancels the download.
  download.asking = true;
  dialogs_->Add(
      download.browser,
      [this, id, target](HWND owner) { AskWhereToSave(id, target, owner); },
      [this, id] { Decide(id, nullptr); });
}

void Downloads::AskWhereToSave(DownloadId id,
                               const std::wstring& target,
                               HWND owner) {
  auto it = downloads_.find(id);
  if (it == downloads_.end() || !it->second.deferral)
    return;
  const std::wstring folder = target.substr(0, NameStart(target));
  const std::wstring name = target.substr(NameStart(target));
  const size_t dot = name.find_last_of(L'.');
  const std::wstring extension =
      dot == std::wstring::npos || dot == 0 ? L"" : name.substr(dot + 1);

  // The file's own type first, when it has one, then every file.
  std::wstring filter;
  if (!extension.empty()) {
    std::wstring type = extension;
    for (wchar_t& c : type)
      c = static_cast<wchar_t>(towupper(c));
    filter += type + L" file (*." + extension + L")";
    filter.push_back(L'\0');
    filter += L"*." + extension;
    filter.push_back(L'\0');
  }
  filter += L"All files (*.*)";
  filter.push_back(L'\0');
  filter += L"*.*";
  filter.push_back(L'\0');

  std::vector<wchar_t> file(kPathRoom, L'\0');
  name.copy(file.data(), std::min(name.size(), kPathRoom - 1));
  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  // Its own question whether to replace a file could not be dismissed
  // with the window: the engine asks below instead.
  dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR |
                 OFN_HIDEREADONLY | OFN_ENABLESIZING;
  bool chosen = false;
  for (;;) {
    chosen = GetSaveFileNameW(&dialog) != FALSE && !dialogs_->dismissed();
    // The dialog ran a message loop of its own: the download may have been
    // cancelled, its browser closed, meanwhile.
    it = downloads_.find(id);
    if (it == downloads_.end() || !it->second.deferral)
      return;
    if (!chosen || GetFileAttributesW(file.data()) == INVALID_FILE_ATTRIBUTES) {
      break;
    }
    const std::wstring path = file.data();
    const std::wstring yes = WideFromUtf16(cef_internal::kReplaceYesButton);
    const std::wstring no = WideFromUtf16(cef_internal::kReplaceNoButton);
    const bool replace =
        AskYesNo(owner, WideFromUtf16(cef_internal::kReplaceQuestionTitle),
                 WideFromUtf16(cef_internal::ReplaceQuestionText(
                     Utf16FromWide(path.substr(NameStart(path))))),
                 yes.c_str(), no.c_str());
    it = downloads_.find(id);
    if (it == downloads_.end() || !it->second.deferral)
      return;
    if (dialogs_->dismissed()) {
      chosen = false;
      break;
    }
    if (replace)
      break;
    // Back to the save dialog, on the name chosen.
    dialog.lpstrInitialDir = nullptr;
  }
  it->second.asking = false;
  if (chosen) {
    const std::wstring path = file.data();
    Decide(id, &path);
  } else {
    Decide(id, nullptr);
  }
}

void Downloads::Decide(DownloadId id, const std::wstring* path) {
  auto it = downloads_.find(id);
  if (it == downloads_.end() || !it->second.deferral)
    return;
  Download& download = it->second;
  if (path) {
    download.args->put_ResultFilePath(path->c_str());
    download.info.full_path = Utf8FromWide(*path);
  } else {
    download.args->put_Cancel(TRUE);
  }
  ComPtr<ICoreWebView2Deferral> deferral = std::move(download.deferral);
  download.args.Reset();
  if (!path) {
    // Nothing more will be heard of it.
    download.info.state = State::kCanceled;
    cef_engine::DownloadInfo info = download.info;
    const BrowserId browser = download.browser;
    StopListening(download);
    downloads_.erase(it);
    deferral->Complete();
    if (observer_)
      observer_->OnDownloadUpdated(browser, id, info);
    return;
  }
  deferral->Complete();
  Report(id);
}

void Downloads::Cancel(DownloadId id) {
  auto it = downloads_.find(id);
  if (it == downloads_.end())
    return;
  if (it->second.deferral) {
    Decide(id, nullptr);
  } else if (it->second.operation) {
    // Already going: the state change that follows reports it.
    it->second.operation->Cancel();
  }
}

void Downloads::Pause(DownloadId id) {
  auto it = downloads_.find(id);
  if (it != downloads_.end() && !it->second.deferral && it->second.operation)
    it->second.operation->Pause();
}

void Downloads::Resume(DownloadId id) {
  auto it = downloads_.find(id);
  if (it != downloads_.end() && !it->second.deferral && it->second.operation)
    it->second.operation->Resume();
}

void Downloads::Report(DownloadId id) {
  auto it = downloads_.find(id);
  // Undecided downloads have nothing to report yet.
  if (it == downloads_.end() || it->second.deferral)
    return;
  Download& download = it->second;
  cef_engine::DownloadInfo& info = download.info;
  ComPtr<ICoreWebView2DownloadOperation> to_cancel;
  if (ICoreWebView2DownloadOperation* operation = download.operation.get()) {
    INT64 bytes = 0;
    if (SUCCEEDED(operation->get_BytesReceived(&bytes)))
      info.received_bytes = bytes;
    if (SUCCEEDED(operation->get_TotalBytesToReceive(&bytes)))
      info.total_bytes = bytes;
    const std::wstring path = TakeString(
        [&](LPWSTR* value) { return operation->get_ResultFilePath(value); });
    if (!path.empty())
      info.full_path = Utf8FromWide(path);
    bool unreadable = false;
    info.state = StateOf(operation, &unreadable);
    if (unreadable)
      to_cancel = operation;
  }
  const cef_engine::DownloadInfo report = info;
  const BrowserId browser = download.browser;
  if (report.state != State::kInProgress) {
    StopListening(download);
    downloads_.erase(it);
  }
  // Reported cancelled: so it is, if the runtime still hears us. Once it
  // is forgotten, as the runtime may report the cancel at once.
  if (to_cancel)
    to_cancel->Cancel();
  if (observer_)
    observer_->OnDownloadUpdated(browser, id, report);
}

void Downloads::Clear() {
  std::vector<DownloadId> ids;
  for (const auto& [id, download] : downloads_)
    ids.push_back(id);
  cef_engine::EngineObserver* observer = std::exchange(observer_, nullptr);
  for (DownloadId id : ids)
    Decide(id, nullptr);
  std::map<DownloadId, Download> left;
  left.swap(downloads_);
  for (auto& [id, download] : left) {
    ComPtr<ICoreWebView2DownloadOperation> operation = download.operation;
    StopListening(download);
    // The runtime would go on writing a file that nobody sees finish, and
    // could leave it half there: the download goes with the program (the
    // user agreed to it when asked before the last window closed).
    if (operation && StateOf(operation.get()) == State::kInProgress)
      operation->Cancel();
  }
  observer_ = observer;
}

void Downloads::StopListening(Download& download) {
  if (!download.operation)
    return;
  download.operation->remove_StateChanged(download.state_token);
  download.operation->remove_BytesReceivedChanged(download.bytes_token);
  download.operation.Reset();
}

}  // namespace win32_engine
