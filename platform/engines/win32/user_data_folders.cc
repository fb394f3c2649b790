#include "platform/engines/win32/user_data_folders.h"

#include <utility>
#include <vector>

#include "platform/base/utf.h"
#include "platform/core/run_folders.h"

namespace win32_engine {

namespace {

constexpr char kFolderPrefix[] = "varnholt-";
constexpr wchar_t kLockName[] = L"varnholt.lock";

// The user's temporary folder, with a trailing backslash; empty when it
// cannot be told.
std::wstring TempFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH)
    return std::wstring();
  return std::wstring(temp, length);
}

std::wstring Wide(std::string_view text) {
  return platform_base::Utf16ToWide(platform_base::Utf8ToUtf16(text));
}

cef_internal::RunFolderLock TryLock(const std::wstring& folder) {
  // Opening it without sharing succeeds only when nobody holds it open; a
  // link in its place is opened as itself, never followed.
  HANDLE lock = CreateFileW((folder + L"\\" + kLockName).c_str(), GENERIC_READ,
                            0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (lock != INVALID_HANDLE_VALUE) {
    CloseHandle(lock);
    return cef_internal::RunFolderLock::kFree;
  }
  switch (GetLastError()) {
    case ERROR_SHARING_VIOLATION:
      return cef_internal::RunFolderLock::kHeld;
    case ERROR_FILE_NOT_FOUND:
      return cef_internal::RunFolderLock::kMissing;
    default:
      return cef_internal::RunFolderLock::kUnknown;
  }
}

bool ProcessGone(DWORD process_id) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, process_id);
  if (!process) {
    // Windows answers "invalid parameter" for an id no process has; any
    // other refusal (another user's process) means one runs.
    return GetLastError() == ERROR_INVALID_PARAMETER;
  }
  // A process that has ended lives on as long as a handle to it is open.
  const bool gone = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return gone;
}

}  // namespace

UserDataFolder::~UserDataFolder() {
  Unlock();
}

bool UserDataFolder::Create() {
  const std::wstring temp = TempFolder();
  if (temp.empty())
    return false;
  const std::wstring base = temp + Wide(kFolderPrefix) +
                            std::to_wstring(GetCurrentProcessId()) + L"-";
  // A folder that exists already belongs to someone else: never reuse one.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::wstring folder =
        base + std::to_wstring(GetTickCount64() % 1000000 + attempt);
    if (!CreateDirectoryW(folder.c_str(), nullptr)) {
      if (GetLastError() == ERROR_ALREADY_EXISTS)
        continue;
      return false;
    }
    // Until the lock exists, a sweep keeps the folder for its process id;
    // from then on for the lock, which this process holds while it lives.
    lock_ = CreateFileW((folder + L"\\" + kLockName).c_str(), GENERIC_WRITE, 0,
                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (lock_ == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      RemoveDirectoryW(folder.c_str());
      SetLastError(error);
      return false;
    }
    path_ = folder;
    return true;
  }
  SetLastError(ERROR_ALREADY_EXISTS);
  return false;
}

bool UserDataFolder::Remove() {
  Unlock();
  if (path_.empty())
    return true;
  if (!RemoveFolder(path_))
    return false;
  path_.clear();
  return true;
}

void UserDataFolder::Unlock() {
  if (lock_ != INVALID_HANDLE_VALUE) {
    CloseHandle(lock_);
    lock_ = INVALID_HANDLE_VALUE;
  }
}

void RemoveLeftoverUserDataFolders() {
  const std::wstring temp = TempFolder();
  if (temp.empty())
    return;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileExW((temp + Wide(kFolderPrefix) + L"*").c_str(),
                                 FindExInfoBasic, &entry, FindExSearchNameMatch,
                                 nullptr, 0);
  if (find == INVALID_HANDLE_VALUE)
    return;
  do {
    // Only real folders: a link named like one of ours is somebody else's.
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      continue;
    }
    const DWORD process_id = cef_internal::RunFolderProcessId(
        platform_base::Utf16ToUtf8(platform_base::WideToUtf16(entry.cFileName)),
        kFolderPrefix);
    if (process_id == 0)
      continue;
    // This run's own folder is kept too: this process holds its lock.
    const std::wstring folder = temp + entry.cFileName;
    if (cef_internal::IsLeftOverRunFolder(TryLock(folder), [process_id] {
          return ProcessGone(process_id);
        })) {
      RemoveFolder(folder);
    }
  } while (FindNextFileW(find, &entry));
  FindClose(find);
}

bool RemoveFolder(const std::wstring& folder) {
  // Folder by folder from a list rather than by recursion: a browser cache
  // can nest deeply, and the threads of this image have small stacks.
  // Every folder is listed before any is removed; removing them in the
  // reverse order of listing takes each folder's subfolders first.
  std::vector<std::wstring> to_list = {folder};
  std::vector<std::wstring> listed;
  while (!to_list.empty()) {
    const std::wstring current = std::move(to_list.back());
    to_list.pop_back();
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileExW((current + L"\\*").c_str(), FindExInfoBasic,
                                   &entry, FindExSearchNameMatch, nullptr, 0);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..")
          continue;
        const std::wstring path = current + L"\\" + name;
        const DWORD attributes = entry.dwFileAttributes;
        if (attributes & FILE_ATTRIBUTE_READONLY) {
          SetFileAttributesW(path.c_str(),
                             attributes & ~FILE_ATTRIBUTE_READONLY);
        }
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
          DeleteFileW(path.c_str());
        } else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
          // A link to a folder elsewhere: the link goes, what it points to
          // stays.
          RemoveDirectoryW(path.c_str());
        } else {
          to_list.push_back(path);
        }
      } while (FindNextFileW(find, &entry));
      FindClose(find);
    }
    listed.push_back(current);
  }
  // The folder itself is the first listed, and so the last removed.
  for (size_t i = listed.size() - 1; i > 0; --i)
    RemoveDirectoryW(listed[i].c_str());
  return RemoveDirectoryW(folder.c_str()) ||
         GetLastError() == ERROR_FILE_NOT_FOUND ||
         GetLastError() == ERROR_PATH_NOT_FOUND;
}

}  // namespace win32_engine
