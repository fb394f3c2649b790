#include "platform/engines/win32/visual_styles.h"

#include <string>

namespace win32_engine {

namespace {

// What an application manifest says to have Common Controls 6.
constexpr char kManifest[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" "
    "manifestVersion=\"1.0\">\r\n"
    "  <dependency>\r\n"
    "    <dependentAssembly>\r\n"
    "      <assemblyIdentity type=\"win32\" "
    "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" "
    "processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" "
    "language=\"*\"/>\r\n"
    "    </dependentAssembly>\r\n"
    "  </dependency>\r\n"
    "</assembly>\r\n";

// Writes the manifest to a file of its own in the temporary folder and
// answers its path; empty when it could not.
std::wstring WriteManifest() {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH)
    return std::wstring();
  const std::wstring base = std::wstring(temp, length) + L"varnholt-styles-" +
                            std::to_wstring(GetCurrentProcessId()) + L"-";
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::wstring path = base + std::to_wstring(attempt) + L".manifest";
    // A new file only: never one that somebody else put there.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS)
        continue;
      return std::wstring();
    }
    DWORD written = 0;
    const bool whole =
        WriteFile(file, kManifest, sizeof(kManifest) - 1, &written, nullptr) &&
        written == sizeof(kManifest) - 1;
    CloseHandle(file);
    if (!whole) {
      DeleteFileW(path.c_str());
      return std::wstring();
    }
    return path;
  }
  return std::wstring();
}

}  // namespace

VisualStyles::~VisualStyles() {
  Deactivate();
}

bool VisualStyles::Activate() {
  if (active_)
    return true;
  // The context is read from the file as it is made; the file goes at
  // once, and nothing of it is left behind.
  const std::wstring manifest = WriteManifest();
  if (manifest.empty())
    return false;
  ACTCTXW description = {};
  description.cbSize = sizeof(description);
  description.lpSource = manifest.c_str();
  context_ = CreateActCtxW(&description);
  DeleteFileW(manifest.c_str());
  if (context_ == INVALID_HANDLE_VALUE)
    return false;
  if (!ActivateActCtx(context_, &cookie_)) {
    ReleaseActCtx(context_);
    context_ = INVALID_HANDLE_VALUE;
    return false;
  }
  active_ = true;
  return true;
}

void VisualStyles::Deactivate() {
  if (active_) {
    DeactivateActCtx(0, cookie_);
    active_ = false;
  }
  if (context_ != INVALID_HANDLE_VALUE) {
    ReleaseActCtx(context_);
    context_ = INVALID_HANDLE_VALUE;
  }
}

}  // namespace win32_engine
