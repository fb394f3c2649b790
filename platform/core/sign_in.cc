#include "platform/core/sign_in.h"

#include <optional>

#include "platform/base/utf.h"
#include "platform/core/origins.h"
#include "platform/core/unseen_characters.h"

namespace cef_internal {

namespace {

// The longest realm shown, in characters; a server may send any length.
constexpr size_t kMaxRealmLength = 100;

bool IsSpaceOrBreak(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x0B ||
         c == 0x0C || c == 0x85 || c == 0xA0 || c == 0x2028 || c == 0x2029;
}

// A server's words on one line, as they are to be read, and not too long.
std::u16string OneLine(std::u16string_view text) {
  std::u32string in =
      platform_base::Utf8ToUtf32(platform_base::Utf16ToUtf8(text));
  std::u32string out;
  bool space = false;
  for (char32_t c : in) {
    if (IsSpaceOrBreak(c)) {
      space = !out.empty();
      continue;
    }
    if (IsUnseenCharacter(c))
      continue;
    if (space)
      out.push_back(' ');
    space = false;
    out.push_back(c);
  }
  if (out.size() > kMaxRealmLength) {
    out.resize(kMaxRealmLength);
    out += U"\u2026";
  }
  return platform_base::Utf8ToUtf16(platform_base::Utf32ToUtf8(out));
}

bool IsEncrypted(std::string_view url) {
  const std::optional<Origin> origin = OriginOf(url);
  return origin && (origin->scheme == "https" || origin->scheme == "wss");
}

}  // namespace

SignInTexts SignInDialogTexts(const SignInChallenge& challenge, int attempt) {
  SignInTexts texts;
  texts.caption = u"Sign in";
  const std::u16string realm = OneLine(challenge.realm);
  if (challenge.proxy) {
    std::u16string host =
        OneLine(platform_base::Utf8ToUtf16(challenge.proxy_host));
    texts.heading = host.empty() ? std::u16string(u"Sign in to the proxy")
                                 : u"Sign in to the proxy " + host;
    if (!realm.empty())
      texts.realm_line = u"The proxy says: \u201c" + realm + u"\u201d";
  } else {
    std::u16string host = OriginForDisplay(challenge.url);
    texts.heading = host.empty() ? std::u16string(u"Sign in to this site")
                                 : u"Sign in to " + host;
    if (!realm.empty())
      texts.realm_line = u"The site says: \u201c" + realm + u"\u201d";
    // What a proxy's own connection is, the engine does not say.
    if (!IsEncrypted(challenge.url)) {
      texts.warning =
          u"Your connection to this site is not private: the user name and "
          u"password are sent unencrypted.";
    }
  }
  if (attempt > 1)
    texts.retry = u"The user name or password was not accepted. Try again.";
  texts.user_label = u"&User name:";
  texts.password_label = u"&Password:";
  texts.sign_in_button = u"&Sign in";
  texts.cancel_button = u"Cancel";
  return texts;
}

bool CanSendCredentials(std::u16string_view user,
                        std::u16string_view password,
                        bool edited) {
  // The user name offered again after a refusal is no answer on its own:
  // with the empty password beside it, the Enter still held from the
  // dialog before (the key repeats into the next one) or a stray click
  // would send it, dialog after dialog up to the limit, and a server that
  // counts failed sign-ins locks the account. What the user types in this
  // dialog is an answer, an empty password kept on purpose included.
  return edited && (!user.empty() || !password.empty());
}

SignInPolicy::Decision SignInPolicy::Admit(const SignInChallenge& challenge) {
  attempt_ = 0;
  if (closing_)
    return Decision::kCancel;
  const Space space = SpaceOf(challenge);
  if (cancelled_.count(space))
    return Decision::kCancel;
  int& asked = asked_[space];
  if (asked >= kMaxSignInAttempts)
    return Decision::kCancel;
  attempt_ = ++asked;
  return Decision::kAsk;
}

void SignInPolicy::OnCancelled(const SignInChallenge& challenge) {
  cancelled_.insert(SpaceOf(challenge));
}

void SignInPolicy::OnNewDocument() {
  asked_.clear();
  cancelled_.clear();
}

// static
SignInPolicy::Space SignInPolicy::SpaceOf(const SignInChallenge& challenge) {
  if (challenge.proxy)
    return {true, challenge.proxy_host, challenge.realm};
  return {false, OriginKey(challenge.url), challenge.realm};
}

}  // namespace cef_internal
