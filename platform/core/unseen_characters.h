// The characters of outside text (a name a page suggests, the words a
// server sends) that are not seen yet change how the rest reads: the
// program drops them before it shows such text, so that it reads as what
// it is.

#ifndef PLATFORM_CORE_UNSEEN_CHARACTERS_H_
#define PLATFORM_CORE_UNSEEN_CHARACTERS_H_

namespace cef_internal {

// Whether |c| is not seen where it stands: controls (C0, DEL, C1), line and
// paragraph separators, zero-width characters, and the marks, embeddings,
// overrides and isolates that steer bidirectional text.
bool IsUnseenCharacter(char32_t c);

}  // namespace cef_internal

#endif  // PLATFORM_CORE_UNSEEN_CHARACTERS_H_
