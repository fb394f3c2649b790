// What the core knows of each download between its request and its end:
// whose it is, and whether it has a place yet. Closing decides from it
// which downloads a closing window takes with it (those that wait for a
// place) and which the end of the program would cut short (those placed
// and still arriving).

#ifndef PLATFORM_CORE_DOWNLOAD_LEDGER_H_
#define PLATFORM_CORE_DOWNLOAD_LEDGER_H_

#include <map>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace cef_internal {

class DownloadLedger {
 public:
  // |browser| asked for |download|.
  void OnRequested(cef_engine::BrowserId browser,
                   cef_engine::DownloadId download);
  // A report on |download|, now |browser|'s: a place once |info| names its
  // file; forgotten once it has ended.
  void OnUpdated(cef_engine::BrowserId browser,
                 cef_engine::DownloadId download,
                 const cef_engine::DownloadInfo& info);
  // |download| ended without a report (refused, cancelled by the core).
  void Forget(cef_engine::DownloadId download);

  // The downloads of |browser| that have no place yet.
  std::vector<cef_engine::DownloadId> Unplaced(
      cef_engine::BrowserId browser) const;
  // The file names of the downloads that have a place and are still
  // arriving, whichever browser they came from, in the order asked for.
  std::vector<std::u16string> PlacedAndArriving() const;

 private:
  struct Entry {
    cef_engine::BrowserId browser = 0;
    // Where the file goes, once known (UTF-8).
    std::string path;
  };

  std::map<cef_engine::DownloadId, Entry> downloads_;
};

}  // namespace cef_internal

#endif  // PLATFORM_CORE_DOWNLOAD_LEDGER_H_
