/*
 * Maps character-set numbers to names and wraps iconv for converting between those sets and UTF-8.
 * The other functions look up a name, build a converter from it and judge the outcome by how many
 * octets convert() took. An unknown number gives a null name, which gives a converter that is not
 * valid, so callers need to test only valid().
 */
#include "tools/ndq/CharSets.h"

#include <cerrno>

namespace {

struct CharSet {
  int32_t mibEnum;
  const char* name;
};

// From the IANA character-set registry: the sets printers declare, with
// their preferred names. A name iconv lacks still stands here; its texts
// then keep their octets.
constexpr CharSet kCharSets[] = {
    {3, "US-ASCII"},           {4, "ISO-8859-1"},         {5, "ISO-8859-2"},        {6, "ISO-8859-3"},
    {7, "ISO-8859-4"},         {8, "ISO-8859-5"},         {9, "ISO-8859-6"},        {10, "ISO-8859-7"},
    {11, "ISO-8859-8"},        {12, "ISO-8859-9"},        {13, "ISO-8859-10"},      {15, "JIS_X0201"},
    {16, "JIS_Encoding"},      {17, "Shift_JIS"},         {18, "EUC-JP"},           {36, "KS_C_5601-1987"},
    {37, "ISO-2022-KR"},       {38, "EUC-KR"},            {39, "ISO-2022-JP"},      {40, "ISO-2022-JP-2"},
    {104, "ISO-2022-CN"},      {105, "ISO-2022-CN-EXT"},  {106, "UTF-8"},           {109, "ISO-8859-13"},
    {110, "ISO-8859-14"},      {111, "ISO-8859-15"},      {112, "ISO-8859-16"},     {113, "GBK"},
    {114, "GB18030"},          {1000, "ISO-10646-UCS-2"}, {1001, "ISO-10646-UCS-4"}, {1012, "UTF-7"},
    {1013, "UTF-16BE"},        {1014, "UTF-16LE"},        {1015, "UTF-16"},         {1017, "UTF-32"},
    {1018, "UTF-32BE"},        {1019, "UTF-32LE"},        {2004, "hp-roman8"},      {2009, "IBM850"},
    {2010, "IBM852"},          {2011, "IBM437"},          {2025, "GB2312"},         {2026, "Big5"},
    {2027, "macintosh"},       {2028, "IBM037"},          {2084, "KOI8-R"},         {2085, "HZ-GB-2312"},
    {2086, "IBM866"},          {2087, "IBM775"},          {2088, "KOI8-U"},         {2101, "Big5-HKSCS"},
    {2109, "windows-874"},     {2250, "windows-1250"},    {2251, "windows-1251"},   {2252, "windows-1252"},
    {2253, "windows-1253"},    {2254, "windows-1254"},    {2255, "windows-1255"},   {2256, "windows-1256"},
    {2257, "windows-1257"},    {2258, "windows-1258"},    {2259, "TIS-620"},
};

constexpr int32_t kUtf8 = 106;

}  // namespace

const char* iana_char_set_name(int32_t mibEnum) {
  for (const CharSet& set : kCharSets)
    if (set.mibEnum == mibEnum) return set.name;
  return nullptr;
}

CharSetConverter::CharSetConverter(const char* to, const char* from)
    : m_cd(to != nullptr && from != nullptr ? iconv_open(to, from) : kNone) {}

CharSetConverter::~CharSetConverter() {
  if (valid()) iconv_close(m_cd);
}

// A converter that is not valid takes nothing and leaves `out` alone. Otherwise the input pointer
// and the count left move on with each iconv call, so the loop resumes where the last piece ended.
size_t CharSetConverter::convert(std::string_view in, std::string& out) {
  if (!valid()) return 0;
  char* inp = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  char buffer[256];
  for (;;) {
    char* outp = buffer;
    size_t outLeft = sizeof(buffer);
    // With nothing left to read, the call writes the shift back to the
    // initial state.
    const size_t result = inLeft > 0 ? iconv(m_cd, &inp, &inLeft, &outp, &outLeft)
                                     : iconv(m_cd, nullptr, nullptr, &outp, &outLeft);
    // Saved at once, because the append that follows may change errno.
    const int error = errno;
    out.append(buffer, static_cast<size_t>(outp - buffer));
    if (result != static_cast<size_t>(-1)) {
      // Ends only after a call that had nothing more to write. For one kanji into ISO-2022-JP, the
      // first call writes the shift and the character, the second the shift back, and the third
      // nothing.
      if (inLeft == 0 && outp == buffer) break;
      continue;
    }
    // A full buffer only means another round with an empty one. Other errors end the loop with the
    // octets not taken still counted in inLeft.
    if (error != E2BIG) break;
  }
  return in.size() - inLeft;
}

// Converting UTF-8 to itself stops at the first malformed or cut-off sequence, so the text is
// valid only if all of it was taken. An empty text counts as valid.
bool is_utf8(std::string_view text) {
  CharSetConverter check("UTF-8", "UTF-8");
  std::string ignored;
  return check.convert(text, ignored) == text.size();
}

int32_t untagged_char_set(int32_t standardSet) {
  return CharSetConverter("UTF-8", iana_char_set_name(standardSet)).valid() ? standardSet : 0;
}

bool device_octets(const std::string& shown, int32_t charSet, std::string* octets, std::string* why) {
  const char* name = iana_char_set_name(charSet);
  CharSetConverter encoder(name, "UTF-8");
  // A null name makes the encoder not valid and returns here, so `name` is never null in the
  // message below.
  if (!encoder.valid() || charSet == kUtf8 || !is_utf8(shown)) {
    *octets = shown;
    return true;
  }
  octets->clear();
  // On failure `octets` holds what was encoded before the refused character. A three-octet kanji
  // followed by U+0093, for Shift_JIS, gives 3 taken out of 5.
  const size_t taken = encoder.convert(shown, *octets);
  if (taken == shown.size()) return true;
  *why = std::string("it has a character that the device's character set ") + name + " cannot write";
  return false;
}
