/*
 * Keeps one entry per unfinished download, where an empty path means no place yet; reports fill or
 * remove entries, and the two queries split them by that path when something closes.
 */
#include "platform/core/download_ledger.h"

#include "platform/base/utf.h"

namespace cef_internal {

namespace {

// The last part of |path|, in either system's separators.
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void DownloadLedger::OnRequested(cef_engine::BrowserId browser,
                                 cef_engine::DownloadId download) {
  downloads_[download] = Entry{browser, std::string()};
}

void DownloadLedger::OnUpdated(cef_engine::BrowserId browser,
                               cef_engine::DownloadId download,
                               const cef_engine::DownloadInfo& info) {
  if (info.state != cef_engine::DownloadInfo::State::kInProgress) {
    downloads_.erase(download);
    return;
  }
  // Creates the entry if the id is unknown, for instance after Forget.
  Entry& entry = downloads_[download];
  entry.browser = browser;
  // A report without a path leaves the known place standing.
  if (!info.full_path.empty())
    entry.path = info.full_path;
}

void DownloadLedger::Forget(cef_engine::DownloadId download) {
  downloads_.erase(download);
}

std::vector<cef_engine::DownloadId> DownloadLedger::Unplaced(
    cef_engine::BrowserId browser) const {
  // Collected as a copy, because Core::CancelUnplacedDownloads calls Forget, which erases from the
  // map, while walking the result.
  std::vector<cef_engine::DownloadId> ids;
  for (const auto& [id, entry] : downloads_) {
    if (entry.browser == browser && entry.path.empty())
      ids.push_back(id);
  }
  return ids;
}

std::vector<std::u16string> DownloadLedger::PlacedAndArriving() const {
  std::vector<std::u16string> names;
  // The map runs by ascending id, so request order relies on ids that grow.
  for (const auto& [id, entry] : downloads_) {
    if (!entry.path.empty())
      names.push_back(platform_base::Utf8ToUtf16(FileNameOf(entry.path)));
  }
  return names;
}

}  // namespace cef_internal
