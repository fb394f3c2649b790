#include "platform/core/unseen_characters.h"

namespace cef_internal {

bool IsUnseenCharacter(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) ||  // C0, DEL, C1
         c == 0x061C ||                           // ARABIC LETTER MARK
         (c >= 0x200B && c <= 0x200D) ||          // ZWSP, ZWNJ, ZWJ
         c == 0x200E || c == 0x200F ||            // LRM, RLM
         c == 0x2028 || c == 0x2029 ||            // line, paragraph separator
         (c >= 0x202A && c <= 0x202E) ||          // LRE, RLE, PDF, LRO, RLO
         (c >= 0x2060 && c <= 0x2064) ||  // word joiner, invisible operators
         (c >= 0x2066 && c <= 0x2069) ||  // LRI, RLI, FSI, PDI
         c == 0xFEFF;                     // zero-width no-break space (BOM)
}

}  // namespace cef_internal
