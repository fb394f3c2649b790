/*
 * Names the speaker of a page's dialog from two addresses, and decides whether that dialog
 * appears. Admit reads a count and two flags; OnAnswered and OnNewDocument change them between
 * dialogs. A new document leaves closing_ as it was.
 */
#include "platform/core/page_dialogs.h"

#include <optional>

#include "platform/base/utf.h"
#include "platform/core/origins.h"

namespace cef_internal {

std::u16string DialogSpeaker(std::string_view frame_url,
                             std::string_view main_frame_url) {
  const std::optional<Origin> frame = OriginOf(frame_url);
  const bool main_known = !main_frame_url.empty();
  const std::optional<Origin> main =
      main_known ? OriginOf(main_frame_url) : std::nullopt;
  if (frame) {
    const std::u16string shown = platform_base::Utf8ToUtf16(ForDisplay(*frame));
    // A known main address without an origin never equals |frame|, so the frame then counts as
    // embedded.
    if (!main_known || main == frame)
      return shown + u" says";
    return u"An embedded page at " + shown + u" says";
  }
  // A frame with no host to show inside a page that has one is not the
  // page itself.
  if (main)
    return u"An embedded page on this page says";
  return u"This page says";
}

PageDialogPolicy::Decision PageDialogPolicy::Admit(Kind kind) {
  if (kind == Kind::kLeave)
    return stopped_ ? Decision::kLeave : Decision::kShow;
  if (stopped_ || closing_)
    return Decision::kCancel;
  // The count includes this dialog: the first makes it 1, the second 2, which adds the check box.
  return ++shown_ >= 2 ? Decision::kShowWithStop : Decision::kShow;
}

void PageDialogPolicy::OnAnswered(bool stop_more) {
  if (stop_more)
    stopped_ = true;
}

void PageDialogPolicy::OnNewDocument() {
  shown_ = 0;
  stopped_ = false;
}

}  // namespace cef_internal
