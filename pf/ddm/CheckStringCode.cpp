/*
 * Tests typed texts and colour profiles before they are used. CCheckStringCode fills its limit
 * lists once, at construction, with ParseLimitBytes; ToDeviceCodePage then converts the text with
 * ToCodePage and walks its bytes, or hands over to CheckUnicode when the job header is in UTF-8.
 * The job-attribute checks take their limits as arguments and work on ANSI bytes; the wide one
 * runs the narrow one on a scratch copy. The ICC check stands apart and looks at the head of the
 * file.
 */
#include "pf/ddm/CheckStringCode.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "pf/model/ModelQueries.h"
#include "pf/common/OtFile.h"
#include "pf/common/TextHelpers.h"
#include "pf/model/DeviceModelMgr.h"

namespace Otpf {

namespace {

constexpr DWORD kBlankAnswer = 0x10000;
// A shorter file is refused, although the last tag compared ends at byte 39.
constexpr DWORD kIccHeaderBytes = 132;
constexpr UINT kIso2022Jp = 50222;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a character that IsHexDigit accepts; anything else falls through to the upper-case line
// and gives a meaningless number.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Does `code` lie in one of the groups of four {low high, low low, high
// high, high low}? A list whose length is no multiple of four matches
// nothing.
bool InWordRanges(const std::vector<BYTE>& ranges, unsigned code) {
  if (ranges.size() % 4 != 0) return false;
  for (size_t i = 0; i < ranges.size(); i += 4) {
    // The bytes 81,40,9F,FC give the bounds 0x8140 and 0x9FFC, both included, so 0x93FA lies
    // inside.
    const unsigned low = ranges[i] * 256u + ranges[i + 1];
    const unsigned high = ranges[i + 2] * 256u + ranges[i + 3];
    if (code >= low && code <= high) return true;
  }
  return false;
}

// Reads pairs of low and high, both included. An unpaired last byte is ignored while the pairs
// before it still count, and an empty list matches nothing.
bool InByteRanges(const std::vector<BYTE>& ranges, BYTE b) {
  for (size_t i = 0; i + 1 < ranges.size(); i += 2)
    if (b >= ranges[i] && b <= ranges[i + 1]) return true;
  return false;
}

bool IsUnicodeCodePage(UINT codePage) { return codePage == CP_UTF8 || codePage == CP_UTF7; }

}  // namespace

bool DeviceTextLength(IDeviceModelMgr* manager, const WString& text, size_t& length) {
  if (IsPjlUtf8OfModel(manager)) {
    length = text.size();
    return true;
  }
  std::string bytes;
  bool usedDefault = false;
  // A substituted character counts as a failure, so the length is never that of an altered text.
  if (!ToCodePage(text, GetDeviceCodePage(manager), bytes, usedDefault) || usedDefault) return false;
  length = bytes.size();
  return true;
}

// Works in two passes, a size query and then the write. For UTF-8 and UTF-7 usedDefault stays
// false, because the API is not asked; a caller that needs each character kept must test both the
// return value and usedDefault.
bool ToCodePage(const WString& text, UINT codePage, std::string& bytes, bool& usedDefault) {
  usedDefault = false;
  bytes.clear();
  if (text.empty()) return true;
  // UTF-8 and UTF-7 take no best-fit flag nor a default character, the
  // ISO-2022 code pages no flag at all.
  const bool unicode = IsUnicodeCodePage(codePage);
  const DWORD flags = unicode || codePage == kIso2022Jp ? 0 : WC_NO_BEST_FIT_CHARS;
  const int length = static_cast<int>(text.size());
  // The length is passed explicitly, so the size counts no terminating null.
  const int size = WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return false;
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  BOOL defaulted = FALSE;
  const int written = WideCharToMultiByte(codePage, flags, text.data(), length, bytes.data(), size, nullptr,
                                          unicode ? nullptr : &defaulted);
  if (written != size) {
    bytes.clear();
    return false;
  }
  usedDefault = defaulted != FALSE;
  return true;
}

// Takes one number per field and skips whatever follows its digits up to the next comma: "41
// 42,43" gives 0x41 and 0x43. A field that does not start with a hexadecimal number adds nothing.
void ParseLimitBytes(const std::string& value, std::vector<BYTE>& bytes) {
  size_t pos = 0;
  // After a trailing comma pos equals the size; that last round finds no digit and returns.
  while (pos <= value.size()) {
    while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t')) ++pos;
    // The prefix is skipped only when a hexadecimal digit follows it; otherwise its 0 is read as
    // the number.
    if (pos + 1 < value.size() && value[pos] == '0' && (value[pos + 1] == 'x' || value[pos + 1] == 'X') &&
        pos + 2 < value.size() && IsHexDigit(value[pos + 2]))
      pos += 2;
    unsigned number = 0;
    bool digits = false;
    while (pos < value.size() && IsHexDigit(value[pos])) {
      // Higher digits may shift out at the top without harm, since just the last two are kept: 120
      // ends as 0x20.
      number = (number << 4) | static_cast<unsigned>(HexValue(value[pos]));
      digits = true;
      ++pos;
    }
    if (digits) bytes.push_back(static_cast<BYTE>(number & 0xFF));
    if (pos >= value.size()) return;
    const size_t comma = value.find(',', pos);
    if (comma == std::string::npos) return;
    pos = comma + 1;
  }
}

CCheckStringCode::CCheckStringCode(IDeviceModelMgr* manager, const std::string& feature)
    : m_manager(manager), m_feature(feature) {
  ReadLimits();
}

CCheckStringCode::CCheckStringCode(IDeviceModelMgr* manager, const std::string& feature, const std::string& option)
    : m_manager(manager), m_feature(feature), m_option(option) {
  ReadLimits();
}

// Each list is filled on its own: a keyword that cannot be read leaves its list empty, and several
// values of one keyword are joined in order, so "20,7E" and "A1,DF" become four bytes. An option's
// limits do not fall back to those of its feature.
void CCheckStringCode::ReadLimits() {
  if (!m_manager) return;
  const auto read = [this](const char* keyword, std::vector<BYTE>& bytes) {
    std::vector<std::string> values;
    const HRESULT hr = m_option.empty()
                           ? m_manager->GetFeatureAttributeValues(m_feature, keyword, values)
                           : m_manager->GetOptionAttributeValues(m_feature, m_option, keyword, values);
    if (FAILED(hr)) return;
    for (const std::string& value : values) ParseLimitBytes(value, bytes);
  };
  read("*MinMaxSb:", m_minMaxSb);
  read("*MinMaxDb:", m_minMaxDb);
  read("*MinMaxUnicode:", m_minMaxUnicode);
  read("*InhibitCharsSb:", m_inhibitSb);
  read("*InhibitCharsDb:", m_inhibitDb);
}

// Inhibited bytes take single values out of the ranges: with 20,7E and 22 inhibited, 0x21 passes
// and 0x22 does not.
bool CCheckStringCode::IsAllowedSingleByte(BYTE b) const {
  if (!InByteRanges(m_minMaxSb, b)) return false;
  for (BYTE inhibited : m_inhibitSb)
    if (b == inhibited) return false;
  return true;
}

// Inhibited characters are exact pairs of lead and trail, not ranges.
bool CCheckStringCode::IsAllowedDoubleByte(BYTE lead, BYTE trail) const {
  if (!InWordRanges(m_minMaxDb, lead * 256u + trail)) return false;
  for (size_t i = 0; i + 1 < m_inhibitDb.size(); i += 2)
    if (m_inhibitDb[i] == lead && m_inhibitDb[i + 1] == trail) return false;
  return true;
}

bool CCheckStringCode::ToDeviceCodePage(const WString& text, bool singleByteOnly) const {
  const UINT codePage = GetDeviceCodePage(m_manager);
  if (!singleByteOnly && IsPjlUtf8OfModel(m_manager)) return CheckUnicode(text);
  if (text.empty()) return true;
  // Under singleByteOnly the double-byte ranges are left out of this decision, so a feature with
  // just those counts as having no limits.
  if (m_minMaxSb.empty() && (m_minMaxDb.empty() || singleByteOnly)) {
    // Without limits any text passes that the device's code page can hold.
    std::string bytes;
    bool usedDefault = false;
    return ToCodePage(text, codePage, bytes, usedDefault);
  }
  std::string bytes;
  bool usedDefault = false;
  // A text that cannot be converted is not known to pass.
  if (!ToCodePage(text, codePage, bytes, usedDefault) || usedDefault) return false;
  // The walk advances by whole characters, because a trail byte may look like a single-byte one.
  // On code page 932 the bytes 61 93 FA are tested as 0x61 and then as the pair 0x93FA.
  for (size_t i = 0; i < bytes.size();) {
    const BYTE b = static_cast<BYTE>(bytes[i]);
    if (!IsUnicodeCodePage(codePage) && IsDBCSLeadByteEx(codePage, b)) {
      // The bound test must stay ahead of the read of bytes[i + 1]; a lead byte at the very end
      // refuses the text.
      if (singleByteOnly || i + 1 >= bytes.size() || !IsAllowedDoubleByte(b, static_cast<BYTE>(bytes[i + 1])))
        return false;
      i += 2;
    } else {
      if (!IsAllowedSingleByte(b)) return false;
      ++i;
    }
  }
  return true;
}

// Applies two tests in turn: the UTF-16 units against the Unicode ranges, then the ANSI bytes
// against the single-byte limits. An empty range list skips its own test. A surrogate pair is
// tested as two separate units.
bool CCheckStringCode::CheckUnicode(const WString& text) const {
  if (!m_minMaxUnicode.empty() && !text.empty()) {
    for (WCHAR unit : text)
      if (!InWordRanges(m_minMaxUnicode, unit)) return false;
  }
  if (text.empty()) return true;
  // This is the machine's ANSI code page, not the device's, so the outcome can differ between
  // machines.
  const UINT ansi = GetACP();
  std::string bytes;
  bool usedDefault = false;
  if (!ToCodePage(text, ansi, bytes, usedDefault)) return false;
  if (m_minMaxSb.empty()) return true;
  for (size_t i = 0; i < bytes.size();) {
    const BYTE b = static_cast<BYTE>(bytes[i]);
    if (!IsUnicodeCodePage(ansi) && IsDBCSLeadByteEx(ansi, b)) {
      // Double-byte characters are stepped over untested, as the double-byte limits play no part
      // here.
      i += 2;
    } else {
      if (!IsAllowedSingleByte(b)) return false;
      ++i;
    }
  }
  return true;
}

// The first failing test decides the result, so the order matters: a file with an unknown
// signature and a CMYK colour space reports the signature. A valid file keeps the code of its
// signature, which is set before the later tests can overwrite it.
bool CheckIccProfileFile(IccProfileCheckRequest& request) {
  std::vector<std::string> values;
  UINT32 maximum = 0;
  // The order of the chain keeps a null manager from being called and front() from running on an
  // empty list.
  bool limited = request.manager &&
                 SUCCEEDED(request.manager->GetFeatureAttributeValues(request.feature, "*MaxLength:", values)) &&
                 !values.empty() && ParseDecimalUInt(values.front().c_str(), &maximum);
  // A path exactly as long as the maximum still passes.
  const size_t length = WideToUtf8(request.path).size();
  if (!limited || length == 0 || maximum < length) {
    request.result = kIccBadPath;
    return false;
  }
  request.result = 0;
  COtFile file;
  if (!file.Open(request.path.c_str(), COtFile::modeRead)) {
    request.result = kIccCannotOpen;
    return false;
  }
  BYTE header[kIccHeaderBytes] = {};
  const DWORD read = file.Read(header, kIccHeaderBytes);
  file.Close();
  if (read < kIccHeaderBytes) {
    request.result = kIccTooShort;
    return false;
  }
  // Tags are four bytes without a terminator, hence the padding blank in "RGB ". Offsets 12, 16,
  // 20 and 36 hold the device class, colour space, connection space and signature.
  const auto is = [&header](size_t offset, const char* tag) { return std::memcmp(header + offset, tag, 4) == 0; };
  if (is(36, "acsp"))
    request.result = kIccValidAcsp;
  else if (is(36, "nicc"))
    request.result = kIccValidNicc;
  else {
    request.result = kIccUnknownSignature;
    return false;
  }
  if (!is(16, "RGB ")) {
    request.result = kIccNotRgbDisplay;
    return false;
  }
  if (!is(20, "XYZ ") && !is(20, "Lab ")) {
    request.result = kIccBadConnectionSpace;
    return false;
  }
  if (!is(12, "mntr") && !is(12, "scnr")) {
    request.result = kIccNotRgbDisplay;
    return false;
  }
  return true;
}

DWORD IsBlankMbcsText(const char* text, DWORD flags) {
  if (!text || text[0] == '\0') return 0;
  const UINT ansi = GetACP();
  const bool singleByte = (flags & kAttrSingleByteBlanks) != 0;
  for (size_t i = 0; text[i] != '\0';) {
    const BYTE b = static_cast<BYTE>(text[i]);
    if (!singleByte && IsDBCSLeadByteEx(ansi, b)) {
      const BYTE trail = static_cast<BYTE>(text[i + 1]);
      // A lead byte at the end has the terminating null as its trail; returning here keeps i += 2
      // from stepping past the end of the text.
      if (trail == 0 || b != 0x81 || trail != 0x40) return 0;
      i += 2;
    } else {
      if (b != 0x20) return 0;
      ++i;
    }
  }
  return kBlankAnswer;
}

// Success leaves *code at kAttrEmpty, so the return value must be read to tell a valid text from
// an empty one. The length, blank and minimum rules apply to what the cut has left.
int CheckJobAttributeText(char* text, DWORD flags, int minimum, int maximum, int* code) {
  const auto refuse = [code](int why) {
    if (code) *code = why;
    return 0;
  };
  if (code) *code = kAttrEmpty;
  if (!text || text[0] == '\0') return 0;
  size_t length = std::strlen(text);
  // A negative maximum counts as 0 here and refuses any non-empty text, while the later length
  // test takes 0 or less as no limit.
  if (flags & kAttrLengthOnly) return length <= static_cast<size_t>(std::max(maximum, 0)) ? 1 : refuse(kAttrTooLong);
  if ((flags & kAttrCutToMaximum) && maximum >= 0 && length > static_cast<size_t>(maximum)) {
    text[maximum] = '\0';
    length = static_cast<size_t>(maximum);
  }
  if ((flags & kAttrCutToMaximum) && (flags & kAttrDropTrailingLead)) {
    // A double-byte character cut in half loses its lead byte too.
    const UINT ansi = GetACP();
    // The scan starts at the front because a byte's role depends on those before it. With 61 62 63
    // 64 93 on code page 932, index 4 is a lead byte without a trail and is removed.
    for (size_t i = 0; i < length;) {
      if (IsDBCSLeadByteEx(ansi, static_cast<BYTE>(text[i]))) {
        if (i + 1 >= length) {
          text[i] = '\0';
          length = i;
          break;
        }
        i += 2;
      } else {
        ++i;
      }
    }
  }
  // The cut can leave nothing, as with one double-byte character and a maximum of 1; the code is
  // then still kAttrEmpty.
  if ((flags & kAttrCutToMaximum) && length == 0) return 0;
  if (maximum > 0 && length > static_cast<size_t>(maximum)) return refuse(kAttrTooLong);
  // kAttrRefuseBlank lies above the low 16 bits, so it takes effect only together with some flag
  // inside them.
  if ((flags & kAttrRefuseBlank) && (flags & 0xFFFF) && IsBlankMbcsText(text, flags) != 0) return refuse(kAttrBlank);
  if (minimum > 0 && length > 0 && length < static_cast<size_t>(minimum)) return refuse(kAttrTooShort);
  return 1;
}

int CheckJobAttributeTextW(WString& text, DWORD flags, int minimum, int maximum, int* code) {
  if (code) *code = kAttrEmpty;
  if (text.empty()) return 0;
  std::string bytes;
  bool usedDefault = false;
  if (!ToCodePage(text, GetACP(), bytes, usedDefault) || usedDefault) {
    if (code) *code = kAttrBlank;
    return 0;
  }
  // Room for the longer of text and maximum plus a null keeps text[maximum] inside the buffer. The
  // zero fill also terminates the copied bytes.
  std::vector<char> buffer(std::max(bytes.size(), static_cast<size_t>(std::max(maximum, 0))) + 1, '\0');
  std::memcpy(buffer.data(), bytes.data(), bytes.size());
  const int valid = CheckJobAttributeText(buffer.data(), flags, minimum, maximum, code);
  // A refused text stays as the caller gave it, even if the buffer was cut.
  if (valid == 1) {
    const WString back = AnsiToWide(buffer.data());
    if (back.size() <= text.size()) text = back;
  }
  return valid;
}

}  // namespace Otpf
