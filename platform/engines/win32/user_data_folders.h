// The folders where runs of the program keep their browser data (cookies,
// storage, cache): %TEMP%\varnholt-<process id>-<n>, one per run, each
// holding a lock file that its run keeps open without sharing until it
// ends. A run removes its own folder at exit; the next start removes those
// of runs that were killed (platform/core/run_folders.h says which).

#ifndef PLATFORM_ENGINES_WIN32_USER_DATA_FOLDERS_H_
#define PLATFORM_ENGINES_WIN32_USER_DATA_FOLDERS_H_

#include <windows.h>

#include <string>

namespace win32_engine {

// This run's folder. Owns the lock; the folder stays until Remove.
class UserDataFolder {
 public:
  UserDataFolder() = default;
  UserDataFolder(const UserDataFolder&) = delete;
  UserDataFolder& operator=(const UserDataFolder&) = delete;
  // Lets go of the lock, leaving the folder for the next start to remove.
  ~UserDataFolder();

  // Makes a new, empty, locked folder under the user's temporary folder.
  // Answers false, with GetLastError set, when none could be made.
  bool Create();
  // Lets go of the lock and removes the folder with everything in it.
  // Answers whether it is gone; may be called again while files of it are
  // still held open by a process that is ending.
  bool Remove();

  // The folder; empty before Create and after a Remove that succeeded.
  const std::wstring& path() const { return path_; }

 private:
  void Unlock();

  std::wstring path_;
  HANDLE lock_ = INVALID_HANDLE_VALUE;
};

// Removes the folders that runs which are gone left under the user's
// temporary folder; the folders of running processes stay, and so does
// whatever cannot be removed yet (it goes at a later start). Safe to run on
// any thread, beside a run that is creating its folder.
void RemoveLeftoverUserDataFolders();

// Removes |folder| and everything in it, without following links out of
// it. Answers whether it is gone.
bool RemoveFolder(const std::wstring& folder);

}  // namespace win32_engine

#endif  // PLATFORM_ENGINES_WIN32_USER_DATA_FOLDERS_H_
