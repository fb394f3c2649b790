// What the windows of every engine say about their pages: the texts made
// from what they are given.

#include "platform/core/page_texts.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

using cef_internal::DownloadsAtCloseText;
using cef_internal::DownloadsAtCloseTitle;
using cef_internal::StoppedPageCaption;

// With a caption to keep, the notice follows it in parentheses and in lower case; with an empty
// one it stands alone as a sentence and starts with a capital.
TEST(PageTextsTest, StoppedPageCaptionKeepsWhatTheWindowWasCalled) {
  EXPECT_EQ(StoppedPageCaption(u"Inbox"),
            u"Inbox (the page stopped unexpectedly)");
  EXPECT_EQ(StoppedPageCaption(u""), u"The page stopped unexpectedly");
}

// One file is quoted by name, more are only counted: twelve entries that are all called "a" give
// "12 downloads", so equal names are not merged into one.
TEST(PageTextsTest, DownloadsAtCloseNameOneAndCountMany) {
  EXPECT_EQ(DownloadsAtCloseTitle(1), u"Download in progress");
  EXPECT_EQ(DownloadsAtCloseText({u"report.pdf"}),
            u"\u201Creport.pdf\u201D is still downloading. If you close "
            u"varnholt now, the download is cancelled.");
  EXPECT_EQ(DownloadsAtCloseTitle(12), u"Downloads in progress");
  EXPECT_EQ(DownloadsAtCloseText(std::vector<std::u16string>(12, u"a")),
            u"12 downloads are still in progress. If you close varnholt "
            u"now, they are cancelled.");
}

}  // namespace
