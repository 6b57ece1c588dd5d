// Text security descriptors, read as far as a file's POSIX mode can carry
// them: who may read and write it.

#include <sddl.h>
#include <winbase.h>
#include <winerror.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "pal/base/securitydescriptor.h"

namespace {

using pal::detail::SecurityDescriptorImage;

// Read and write fit in one octal digit of a POSIX mode, so a set of them can be shifted into the
// owner, group or other place.
constexpr mode_t kRead = 4;
constexpr mode_t kWrite = 2;

// The two-letter rights of files and the generic rights.
struct RightCode {
  std::string_view code;
  mode_t bits;
};
// GX and FX carry no bits but stay in the table, so the parser accepts them instead of refusing
// them as unknown rights.
constexpr RightCode kRightCodes[] = {
    {"GA", kRead | kWrite}, {"FA", kRead | kWrite}, {"GR", kRead}, {"FR", kRead},
    {"GW", kWrite},         {"FW", kWrite},         {"GX", 0},     {"FX", 0},
};

// Who an entry names, by its alias.
enum class Trustee { Owner, Everyone, Nobody };
struct TrusteeCode {
  std::string_view code;
  Trustee trustee;
};
// SY and BA are accepted names that add nothing: "(A;;FA;;;SY)" parses and leaves the mode as it
// was.
constexpr TrusteeCode kTrusteeCodes[] = {
    {"OW", Trustee::Owner},    {"CO", Trustee::Owner},    {"WD", Trustee::Everyone}, {"AU", Trustee::Everyone},
    {"BU", Trustee::Everyone}, {"SY", Trustee::Nobody},   {"BA", Trustee::Nobody},
};

// The access mask's file rights as read and write bits. The stand-in's
// files are data: the right to run one gives no execute bit.
mode_t BitsOfMask(unsigned long mask) {
  mode_t bits = 0;
  if (mask & (GENERIC_ALL | GENERIC_READ | FILE_READ_DATA)) bits |= kRead;
  if (mask & (GENERIC_ALL | GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA)) bits |= kWrite;
  return bits;
}

// Takes one hexadecimal mask or a run of two-letter codes whose bits are ORed: "FRFW" gives 4 | 2
// = 6. On false, bits may hold a partial result.
bool ParseRights(std::string_view text, mode_t& bits) {
  bits = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    // strtoul needs a terminated string, which a view into the middle of the text does not
    // provide.
    const std::string digits(text.substr(2));
    char* end = nullptr;
    const unsigned long mask = std::strtoul(digits.c_str(), &end, 16);
    if (end == nullptr || *end != 0) return false;
    bits = BitsOfMask(mask);
    return true;
  }
  if (text.empty() || text.size() % 2 != 0) return false;
  for (size_t at = 0; at < text.size(); at += 2) {
    bool known = false;
    for (const RightCode& code : kRightCodes)
      if (code.code == text.substr(at, 2)) {
        bits |= code.bits;
        known = true;
      }
    if (!known) return false;
  }
  return true;
}

bool ParseTrustee(std::string_view text, Trustee& trustee) {
  // Another account: POSIX has no class for it.
  if (text.size() > 4 && text.substr(0, 4) == "S-1-") {
    trustee = Trustee::Nobody;
    return true;
  }
  for (const TrusteeCode& code : kTrusteeCodes)
    if (code.code == text) {
      trustee = code.trustee;
      return true;
    }
  return false;
}

// One "(type;flags;rights;object;inherited object;trustee)" entry.
bool ParseEntry(std::string_view entry, SecurityDescriptorImage& image) {
  std::string_view fields[6];
  size_t count = 0;
  for (size_t start = 0; count < 6;) {
    const size_t end = entry.find(';', start);
    fields[count++] = entry.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Running out of semicolons ends the split early: "A;;FA;;OW" yields five fields and is
    // refused below.
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // Entries are merged by OR, which cannot take access away, so a type other than "A" fails the
  // whole text.
  if (count != 6 || fields[0] != "A") return false;
  mode_t bits = 0;
  Trustee trustee = Trustee::Nobody;
  if (!ParseRights(fields[2], bits) || !ParseTrustee(fields[5], trustee)) return false;
  if (trustee == Trustee::Owner) image.ownerBits |= bits;
  if (trustee == Trustee::Everyone) image.everyoneBits |= bits;
  return true;
}

// "D:" flags then entries, up to the next part or the end.
bool ParseAccessList(std::string_view& text, SecurityDescriptorImage& image) {
  // The flags end at the first entry or at the next part, seen as a character followed by a colon.
  // "PAI(" is consumed as P, then AI.
  while (!text.empty() && text[0] != '(' && !(text.size() > 1 && text[1] == ':')) {
    if (text.substr(0, 2) == "AI" || text.substr(0, 2) == "AR") {
      text.remove_prefix(2);
    } else if (text[0] == 'P') {
      text.remove_prefix(1);
    } else {
      return false;
    }
  }
  // Set even when no entry follows, so "D:P" is a list that grants nothing and gives mode 0, not
  // the fallback.
  image.hasAccessList = TRUE;
  while (!text.empty() && text[0] == '(') {
    const size_t close = text.find(')');
    if (close == std::string_view::npos || !ParseEntry(text.substr(1, close - 1), image)) return false;
    text.remove_prefix(close + 1);
  }
  return true;
}

// An owner or group part: a SID or an alias up to the next part.
void SkipNamePart(std::string_view& text) {
  // A part letter counts only with a colon after it, since aliases use the same letters: "BAG:SY"
  // stops at the G, "SY" does not stop at its S. Starting at 1 can overshoot an empty text, hence
  // the min below.
  size_t end = 1;
  while (end < text.size() && !(end + 1 < text.size() && text[end + 1] == ':' &&
                                std::string_view("OGDS").find(text[end]) != std::string_view::npos))
    ++end;
  text.remove_prefix(std::min(end, text.size()));
}

bool ParseDescriptor(std::string_view text, SecurityDescriptorImage& image) {
  bool seenAccessList = false;
  while (!text.empty()) {
    if (text.size() < 2 || text[1] != ':') return false;
    const char part = text[0];
    text.remove_prefix(2);
    if (part == 'O' || part == 'G') {
      SkipNamePart(text);
    } else if (part == 'D' && !seenAccessList) {
      // A second "D:" is refused; its entries would otherwise merge into the first list's bits.
      seenAccessList = true;
      if (!ParseAccessList(text, image)) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

namespace pal::detail {

// The descriptor must have at least sizeof image readable bytes, because the copy comes before the
// tag check. On failure mode is left untouched.
DWORD FileModeFromDescriptor(const void* descriptor, mode_t fallback, mode_t& mode) {
  SecurityDescriptorImage image;
  std::memcpy(&image, descriptor, sizeof image);
  if (image.tag != SecurityDescriptorImage::kTag) return ERROR_INVALID_SECURITY_DESCR;
  // Everyone's bits fill both the group and other digits: owner 6 and everyone 4 give 0644.
  mode = image.hasAccessList ? (image.ownerBits << 6) | (image.everyoneBits << 3) | image.everyoneBits : fallback;
  return ERROR_SUCCESS;
}

}  // namespace pal::detail

// The output pointer is written only on success. The block comes from LocalAlloc, so the caller
// releases it with LocalFree.
BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR StringSecurityDescriptor, DWORD StringSDRevision,
                                                          PSECURITY_DESCRIPTOR* SecurityDescriptor,
                                                          PULONG SecurityDescriptorSize) {
  if (StringSecurityDescriptor == nullptr || SecurityDescriptor == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (StringSDRevision != SDDL_REVISION_1) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return FALSE;
  }
  std::string text;
  for (const WCHAR* c = StringSecurityDescriptor; *c != 0; ++c) {
    // Staying within ASCII keeps the narrowing cast below lossless.
    if (*c > 0x7F) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (*c != u' ') text += static_cast<char>(*c);
  }
  SecurityDescriptorImage image;
  if (!ParseDescriptor(text, image)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // LMEM_FIXED makes the result a usable pointer; movable memory would give a handle that must be
  // locked first.
  void* block = LocalAlloc(LMEM_FIXED, sizeof image);
  if (block == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  std::memcpy(block, &image, sizeof image);
  *SecurityDescriptor = block;
  if (SecurityDescriptorSize != nullptr) *SecurityDescriptorSize = sizeof image;
  return TRUE;
}
