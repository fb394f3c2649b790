// What every engine's windows say about a page of theirs, in one place so
// that the engines say it alike.

#ifndef PLATFORM_CORE_PAGE_TEXTS_H_
#define PLATFORM_CORE_PAGE_TEXTS_H_

#include <string>
#include <string_view>
#include <vector>

namespace cef_internal {

// In place of a page whose renderer process ended unexpectedly (crashed,
// killed, out of memory), above its address and a Reload button.
inline constexpr char16_t kStoppedPageHeading[] =
    u"The page stopped unexpectedly.";
inline constexpr char16_t kStoppedPageDetail[] =
    u"Something went wrong while showing it. Reload to load it again.";

// The caption of a window whose page stopped, made from the one it had.
inline std::u16string StoppedPageCaption(std::u16string_view caption) {
  if (caption.empty())
    return u"The page stopped unexpectedly";
  return std::u16string(caption) + u" (the page stopped unexpectedly)";
}

// The check box offered from a page's second dialog on (alert, confirm,
// prompt), with its access key.
inline constexpr char16_t kStopDialogsLabel[] =
    u"&Don't let this page open more dialogs";

// The question whether to leave a page that asks to stay (its beforeunload
// handler), as browsers ask it: what the page says is never shown, as pages
// used it to keep users from leaving. Cancel keeps the page and is the
// default button, so that a stray Enter loses no work; Leave goes on.
inline constexpr char16_t kLeaveQuestionTitle[] = u"Leave site?";
inline constexpr char16_t kLeaveQuestionText[] =
    u"Changes you made may not be saved.";
inline constexpr char16_t kLeaveButton[] = u"&Leave";
inline constexpr char16_t kStayButton[] = u"Cancel";

// The question before the last window closes while downloads the user
// has placed are still on their way: closing ends the program, and the
// downloads with it. Keeping them is the default, as closing loses them.
inline std::u16string DownloadsAtCloseTitle(size_t count) {
  return count == 1 ? u"Download in progress" : u"Downloads in progress";
}
inline constexpr char16_t kDownloadsAtCloseCloseButton[] = u"&Close anyway";
inline constexpr char16_t kDownloadsAtCloseKeepButton[] = u"&Keep downloading";
// What it says of the downloads named |names| (the files' names where
// they go; at least one).
inline std::u16string DownloadsAtCloseText(
    const std::vector<std::u16string>& names) {
  if (names.size() == 1) {
    return u"\u201C" + names.front() +
           u"\u201D is still downloading. If you close varnholt now, the "
           u"download is cancelled.";
  }
  const std::string count = std::to_string(names.size());
  return std::u16string(count.begin(), count.end()) +
         u" downloads are still in progress. If you close varnholt now, they "
         u"are cancelled.";
}

// The question whether a file the user chose in a save dialog, which
// exists, may be replaced, in the words desktop save dialogs use. No is
// the default, as Yes loses the file; No goes back to the save dialog.
inline constexpr char16_t kReplaceQuestionTitle[] = u"Save File";
inline constexpr char16_t kReplaceYesButton[] = u"&Yes";
inline constexpr char16_t kReplaceNoButton[] = u"&No";
// What it says of the file named |name| (its name alone, not its folder).
inline std::u16string ReplaceQuestionText(std::u16string_view name) {
  std::u16string text = u"\u201C";
  text.append(name);
  text.append(u"\u201D already exists.\nDo you want to replace it?");
  return text;
}

// Shown for a few seconds over a window whose page went full screen (its
// requestFullscreen()), as browsers do: a page may look like anything, even
// like the desktop, and the user must know the way out.
inline constexpr char16_t kFullScreenNotice[] =
    u"Press Esc to exit full screen";
// How long that notice stays: long enough to read, short enough not to
// stand in the way of the video it is over.
inline constexpr int kFullScreenNoticeMs = 4000;

}  // namespace cef_internal

#endif  // PLATFORM_CORE_PAGE_TEXTS_H_
