/*
 * Provides string handling for zero-terminated 16-bit text: case mapping, comparison, copying,
 * number parsing and printf-style formatting. Case-insensitive comparisons go through WchToUpper
 * or WchToLower, which look units up in two sorted tables of runs. The wcsto* family shares
 * ReadInteger and differs in the limit and in how the sign is applied. All formatting goes through
 * VFormatW, which builds the complete text in a WideFormatter before wvsprintfW or the StringCch
 * functions cut it to the destination. Nothing is remembered between calls; the parsers report
 * failures through errno.
 */
#include "pal/base/wstring.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <winerror.h>
#include <winnls.h>

namespace {

// The Unicode simple case mapping of the BMP, as runs: every stride-th unit
// from first to last maps to itself plus delta. Stride 2 covers the blocks
// where upper and lower case alternate. Taken from the Unicode character
// database as the C library's UTF-8 locale carries it; the unit tests compare
// the two over the whole BMP.
struct CaseRun {
  // Both ends are inclusive; a run for a single unit has first equal to last.
  WCHAR first;
  WCHAR last;
  // Wider than WCHAR because a delta can be negative or as large as 42319.
  int32_t delta;
  // Must not be zero, since MapCase takes a remainder by it.
  uint8_t stride;
};

// Must stay sorted by first, without overlaps, because MapCase does a binary search and then
// examines one run. A unit in no run maps to itself: U+00DF lies between the runs at 0x00B5 and
// 0x00E0, so it has no upper case here.
constexpr CaseRun kToUpper[] = {
    {0x0061, 0x007A, -32, 1}, {0x00B5, 0x00B5, 743, 1}, {0x00E0, 0x00F6, -32, 1}, {0x00F8, 0x00FE, -32, 1},
    {0x00FF, 0x00FF, 121, 1}, {0x0101, 0x012F, -1, 2}, {0x0131, 0x0131, -232, 1}, {0x0133, 0x0137, -1, 2},
    {0x013A, 0x0148, -1, 2}, {0x014B, 0x0177, -1, 2}, {0x017A, 0x017E, -1, 2}, {0x017F, 0x017F, -300, 1},
    {0x0180, 0x0180, 195, 1}, {0x0183, 0x0185, -1, 2}, {0x0188, 0x0188, -1, 1}, {0x018C, 0x018C, -1, 1},
    {0x0192, 0x0192, -1, 1}, {0x0195, 0x0195, 97, 1}, {0x0199, 0x0199, -1, 1}, {0x019A, 0x019A, 163, 1},
    {0x019E, 0x019E, 130, 1}, {0x01A1, 0x01A5, -1, 2}, {0x01A8, 0x01A8, -1, 1}, {0x01AD, 0x01AD, -1, 1},
    {0x01B0, 0x01B0, -1, 1}, {0x01B4, 0x01B6, -1, 2}, {0x01B9, 0x01B9, -1, 1}, {0x01BD, 0x01BD, -1, 1},
    {0x01BF, 0x01BF, 56, 1}, {0x01C5, 0x01C5, -1, 1}, {0x01C6, 0x01C6, -2, 1}, {0x01C8, 0x01C8, -1, 1},
    {0x01C9, 0x01C9, -2, 1}, {0x01CB, 0x01CB, -1, 1}, {0x01CC, 0x01CC, -2, 1}, {0x01CE, 0x01DC, -1, 2},
    {0x01DD, 0x01DD, -79, 1}, {0x01DF, 0x01EF, -1, 2}, {0x01F2, 0x01F2, -1, 1}, {0x01F3, 0x01F3, -2, 1},
    {0x01F5, 0x01F5, -1, 1}, {0x01F9, 0x021F, -1, 2}, {0x0223, 0x0233, -1, 2}, {0x023C, 0x023C, -1, 1},
    {0x023F, 0x0240, 10815, 1}, {0x0242, 0x0242, -1, 1}, {0x0247, 0x024F, -1, 2}, {0x0250, 0x0250, 10783, 1},
    {0x0251, 0x0251, 10780, 1}, {0x0252, 0x0252, 10782, 1}, {0x0253, 0x0253, -210, 1}, {0x0254, 0x0254, -206, 1},
    {0x0256, 0x0257, -205, 1}, {0x0259, 0x0259, -202, 1}, {0x025B, 0x025B, -203, 1}, {0x025C, 0x025C, 42319, 1},
    {0x0260, 0x0260, -205, 1}, {0x0261, 0x0261, 42315, 1}, {0x0263, 0x0263, -207, 1}, {0x0265, 0x0265, 42280, 1},
    {0x0266, 0x0266, 42308, 1}, {0x0268, 0x0268, -209, 1}, {0x0269, 0x0269, -211, 1}, {0x026A, 0x026A, 42308, 1},
    {0x026B, 0x026B, 10743, 1}, {0x026C, 0x026C, 42305, 1}, {0x026F, 0x026F, -211, 1}, {0x0271, 0x0271, 10749, 1},
    {0x0272, 0x0272, -213, 1}, {0x0275, 0x0275, -214, 1}, {0x027D, 0x027D, 10727, 1}, {0x0280, 0x0280, -218, 1},
    {0x0282, 0x0282, 42307, 1}, {0x0283, 0x0283, -218, 1}, {0x0287, 0x0287, 42282, 1}, {0x0288, 0x0288, -218, 1},
    {0x0289, 0x0289, -69, 1}, {0x028A, 0x028B, -217, 1}, {0x028C, 0x028C, -71, 1}, {0x0292, 0x0292, -219, 1},
    {0x029D, 0x029D, 42261, 1}, {0x029E, 0x029E, 42258, 1}, {0x0345, 0x0345, 84, 1}, {0x0371, 0x0373, -1, 2},
    {0x0377, 0x0377, -1, 1}, {0x037B, 0x037D, 130, 1}, {0x03AC, 0x03AC, -38, 1}, {0x03AD, 0x03AF, -37, 1},
    {0x03B1, 0x03C1, -32, 1}, {0x03C2, 0x03C2, -31, 1}, {0x03C3, 0x03CB, -32, 1}, {0x03CC, 0x03CC, -64, 1},
    {0x03CD, 0x03CE, -63, 1}, {0x03D0, 0x03D0, -62, 1}, {0x03D1, 0x03D1, -57, 1}, {0x03D5, 0x03D5, -47, 1},
    {0x03D6, 0x03D6, -54, 1}, {0x03D7, 0x03D7, -8, 1}, {0x03D9, 0x03EF, -1, 2}, {0x03F0, 0x03F0, -86, 1},
    {0x03F1, 0x03F1, -80, 1}, {0x03F2, 0x03F2, 7, 1}, {0x03F3, 0x03F3, -116, 1}, {0x03F5, 0x03F5, -96, 1},
    {0x03F8, 0x03F8, -1, 1}, {0x03FB, 0x03FB, -1, 1}, {0x0430, 0x044F, -32, 1}, {0x0450, 0x045F, -80, 1},
    {0x0461, 0x0481, -1, 2}, {0x048B, 0x04BF, -1, 2}, {0x04C2, 0x04CE, -1, 2}, {0x04CF, 0x04CF, -15, 1},
    {0x04D1, 0x052F, -1, 2}, {0x0561, 0x0586, -48, 1}, {0x10D0, 0x10FA, 3008, 1}, {0x10FD, 0x10FF, 3008, 1},
    {0x13F8, 0x13FD, -8, 1}, {0x1C80, 0x1C80, -6254, 1}, {0x1C81, 0x1C81, -6253, 1}, {0x1C82, 0x1C82, -6244, 1},
    {0x1C83, 0x1C84, -6242, 1}, {0x1C85, 0x1C85, -6243, 1}, {0x1C86, 0x1C86, -6236, 1}, {0x1C87, 0x1C87, -6181, 1},
    {0x1C88, 0x1C88, 35266, 1}, {0x1D79, 0x1D79, 35332, 1}, {0x1D7D, 0x1D7D, 3814, 1}, {0x1D8E, 0x1D8E, 35384, 1},
    {0x1E01, 0x1E95, -1, 2}, {0x1E9B, 0x1E9B, -59, 1}, {0x1EA1, 0x1EFF, -1, 2}, {0x1F00, 0x1F07, 8, 1},
    {0x1F10, 0x1F15, 8, 1}, {0x1F20, 0x1F27, 8, 1}, {0x1F30, 0x1F37, 8, 1}, {0x1F40, 0x1F45, 8, 1},
    {0x1F51, 0x1F57, 8, 2}, {0x1F60, 0x1F67, 8, 1}, {0x1F70, 0x1F71, 74, 1}, {0x1F72, 0x1F75, 86, 1},
    {0x1F76, 0x1F77, 100, 1}, {0x1F78, 0x1F79, 128, 1}, {0x1F7A, 0x1F7B, 112, 1}, {0x1F7C, 0x1F7D, 126, 1},
    {0x1F80, 0x1F87, 8, 1}, {0x1F90, 0x1F97, 8, 1}, {0x1FA0, 0x1FA7, 8, 1}, {0x1FB0, 0x1FB1, 8, 1},
    {0x1FB3, 0x1FB3, 9, 1}, {0x1FBE, 0x1FBE, -7205, 1}, {0x1FC3, 0x1FC3, 9, 1}, {0x1FD0, 0x1FD1, 8, 1},
    {0x1FE0, 0x1FE1, 8, 1}, {0x1FE5, 0x1FE5, 7, 1}, {0x1FF3, 0x1FF3, 9, 1}, {0x214E, 0x214E, -28, 1},
    {0x2170, 0x217F, -16, 1}, {0x2184, 0x2184, -1, 1}, {0x24D0, 0x24E9, -26, 1}, {0x2C30, 0x2C5F, -48, 1},
    {0x2C61, 0x2C61, -1, 1}, {0x2C65, 0x2C65, -10795, 1}, {0x2C66, 0x2C66, -10792, 1}, {0x2C68, 0x2C6C, -1, 2},
    {0x2C73, 0x2C73, -1, 1}, {0x2C76, 0x2C76, -1, 1}, {0x2C81, 0x2CE3, -1, 2}, {0x2CEC, 0x2CEE, -1, 2},
    {0x2CF3, 0x2CF3, -1, 1}, {0x2D00, 0x2D25, -7264, 1}, {0x2D27, 0x2D27, -7264, 1}, {0x2D2D, 0x2D2D, -7264, 1},
    {0xA641, 0xA66D, -1, 2}, {0xA681, 0xA69B, -1, 2}, {0xA723, 0xA72F, -1, 2}, {0xA733, 0xA76F, -1, 2},
    {0xA77A, 0xA77C, -1, 2}, {0xA77F, 0xA787, -1, 2}, {0xA78C, 0xA78C, -1, 1}, {0xA791, 0xA793, -1, 2},
    {0xA794, 0xA794, 48, 1}, {0xA797, 0xA7A9, -1, 2}, {0xA7B5, 0xA7C3, -1, 2}, {0xA7C8, 0xA7CA, -1, 2},
    {0xA7D1, 0xA7D1, -1, 1}, {0xA7D7, 0xA7D9, -1, 2}, {0xA7F6, 0xA7F6, -1, 1}, {0xAB53, 0xAB53, -928, 1},
    {0xAB70, 0xABBF, -38864, 1}, {0xFF41, 0xFF5A, -32, 1},
};
// Needs the same ordering as kToUpper but is not its inverse. U+0130 goes down to 304 - 199 = 105,
// which is 'i', while 'i' goes up to plain 'I'. Folding to upper and folding to lower can
// therefore disagree about which strings are equal.
constexpr CaseRun kToLower[] = {
    {0x0041, 0x005A, 32, 1}, {0x00C0, 0x00D6, 32, 1}, {0x00D8, 0x00DE, 32, 1}, {0x0100, 0x012E, 1, 2},
    {0x0130, 0x0130, -199, 1}, {0x0132, 0x0136, 1, 2}, {0x0139, 0x0147, 1, 2}, {0x014A, 0x0176, 1, 2},
    {0x0178, 0x0178, -121, 1}, {0x0179, 0x017D, 1, 2}, {0x0181, 0x0181, 210, 1}, {0x0182, 0x0184, 1, 2},
    {0x0186, 0x0186, 206, 1}, {0x0187, 0x0187, 1, 1}, {0x0189, 0x018A, 205, 1}, {0x018B, 0x018B, 1, 1},
    {0x018E, 0x018E, 79, 1}, {0x018F, 0x018F, 202, 1}, {0x0190, 0x0190, 203, 1}, {0x0191, 0x0191, 1, 1},
    {0x0193, 0x0193, 205, 1}, {0x0194, 0x0194, 207, 1}, {0x0196, 0x0196, 211, 1}, {0x0197, 0x0197, 209, 1},
    {0x0198, 0x0198, 1, 1}, {0x019C, 0x019C, 211, 1}, {0x019D, 0x019D, 213, 1}, {0x019F, 0x019F, 214, 1},
    {0x01A0, 0x01A4, 1, 2}, {0x01A6, 0x01A6, 218, 1}, {0x01A7, 0x01A7, 1, 1}, {0x01A9, 0x01A9, 218, 1},
    {0x01AC, 0x01AC, 1, 1}, {0x01AE, 0x01AE, 218, 1}, {0x01AF, 0x01AF, 1, 1}, {0x01B1, 0x01B2, 217, 1},
    {0x01B3, 0x01B5, 1, 2}, {0x01B7, 0x01B7, 219, 1}, {0x01B8, 0x01B8, 1, 1}, {0x01BC, 0x01BC, 1, 1},
    {0x01C4, 0x01C4, 2, 1}, {0x01C5, 0x01C5, 1, 1}, {0x01C7, 0x01C7, 2, 1}, {0x01C8, 0x01C8, 1, 1},
    {0x01CA, 0x01CA, 2, 1}, {0x01CB, 0x01DB, 1, 2}, {0x01DE, 0x01EE, 1, 2}, {0x01F1, 0x01F1, 2, 1},
    {0x01F2, 0x01F4, 1, 2}, {0x01F6, 0x01F6, -97, 1}, {0x01F7, 0x01F7, -56, 1}, {0x01F8, 0x021E, 1, 2},
    {0x0220, 0x0220, -130, 1}, {0x0222, 0x0232, 1, 2}, {0x023A, 0x023A, 10795, 1}, {0x023B, 0x023B, 1, 1},
    {0x023D, 0x023D, -163, 1}, {0x023E, 0x023E, 10792, 1}, {0x0241, 0x0241, 1, 1}, {0x0243, 0x0243, -195, 1},
    {0x0244, 0x0244, 69, 1}, {0x0245, 0x0245, 71, 1}, {0x0246, 0x024E, 1, 2}, {0x0370, 0x0372, 1, 2},
    {0x0376, 0x0376, 1, 1}, {0x037F, 0x037F, 116, 1}, {0x0386, 0x0386, 38, 1}, {0x0388, 0x038A, 37, 1},
    {0x038C, 0x038C, 64, 1}, {0x038E, 0x038F, 63, 1}, {0x0391, 0x03A1, 32, 1}, {0x03A3, 0x03AB, 32, 1},
    {0x03CF, 0x03CF, 8, 1}, {0x03D8, 0x03EE, 1, 2}, {0x03F4, 0x03F4, -60, 1}, {0x03F7, 0x03F7, 1, 1},
    {0x03F9, 0x03F9, -7, 1}, {0x03FA, 0x03FA, 1, 1}, {0x03FD, 0x03FF, -130, 1}, {0x0400, 0x040F, 80, 1},
    {0x0410, 0x042F, 32, 1}, {0x0460, 0x0480, 1, 2}, {0x048A, 0x04BE, 1, 2}, {0x04C0, 0x04C0, 15, 1},
    {0x04C1, 0x04CD, 1, 2}, {0x04D0, 0x052E, 1, 2}, {0x0531, 0x0556, 48, 1}, {0x10A0, 0x10C5, 7264, 1},
    {0x10C7, 0x10C7, 7264, 1}, {0x10CD, 0x10CD, 7264, 1}, {0x13A0, 0x13EF, 38864, 1}, {0x13F0, 0x13F5, 8, 1},
    {0x1C90, 0x1CBA, -3008, 1}, {0x1CBD, 0x1CBF, -3008, 1}, {0x1E00, 0x1E94, 1, 2}, {0x1E9E, 0x1E9E, -7615, 1},
    {0x1EA0, 0x1EFE, 1, 2}, {0x1F08, 0x1F0F, -8, 1}, {0x1F18, 0x1F1D, -8, 1}, {0x1F28, 0x1F2F, -8, 1},
    {0x1F38, 0x1F3F, -8, 1}, {0x1F48, 0x1F4D, -8, 1}, {0x1F59, 0x1F5F, -8, 2}, {0x1F68, 0x1F6F, -8, 1},
    {0x1F88, 0x1F8F, -8, 1}, {0x1F98, 0x1F9F, -8, 1}, {0x1FA8, 0x1FAF, -8, 1}, {0x1FB8, 0x1FB9, -8, 1},
    {0x1FBA, 0x1FBB, -74, 1}, {0x1FBC, 0x1FBC, -9, 1}, {0x1FC8, 0x1FCB, -86, 1}, {0x1FCC, 0x1FCC, -9, 1},
    {0x1FD8, 0x1FD9, -8, 1}, {0x1FDA, 0x1FDB, -100, 1}, {0x1FE8, 0x1FE9, -8, 1}, {0x1FEA, 0x1FEB, -112, 1},
    {0x1FEC, 0x1FEC, -7, 1}, {0x1FF8, 0x1FF9, -128, 1}, {0x1FFA, 0x1FFB, -126, 1}, {0x1FFC, 0x1FFC, -9, 1},
    {0x2126, 0x2126, -7517, 1}, {0x212A, 0x212A, -8383, 1}, {0x212B, 0x212B, -8262, 1}, {0x2132, 0x2132, 28, 1},
    {0x2160, 0x216F, 16, 1}, {0x2183, 0x2183, 1, 1}, {0x24B6, 0x24CF, 26, 1}, {0x2C00, 0x2C2F, 48, 1},
    {0x2C60, 0x2C60, 1, 1}, {0x2C62, 0x2C62, -10743, 1}, {0x2C63, 0x2C63, -3814, 1}, {0x2C64, 0x2C64, -10727, 1},
    {0x2C67, 0x2C6B, 1, 2}, {0x2C6D, 0x2C6D, -10780, 1}, {0x2C6E, 0x2C6E, -10749, 1}, {0x2C6F, 0x2C6F, -10783, 1},
    {0x2C70, 0x2C70, -10782, 1}, {0x2C72, 0x2C72, 1, 1}, {0x2C75, 0x2C75, 1, 1}, {0x2C7E, 0x2C7F, -10815, 1},
    {0x2C80, 0x2CE2, 1, 2}, {0x2CEB, 0x2CED, 1, 2}, {0x2CF2, 0x2CF2, 1, 1}, {0xA640, 0xA66C, 1, 2},
    {0xA680, 0xA69A, 1, 2}, {0xA722, 0xA72E, 1, 2}, {0xA732, 0xA76E, 1, 2}, {0xA779, 0xA77B, 1, 2},
    {0xA77D, 0xA77D, -35332, 1}, {0xA77E, 0xA786, 1, 2}, {0xA78B, 0xA78B, 1, 1}, {0xA78D, 0xA78D, -42280, 1},
    {0xA790, 0xA792, 1, 2}, {0xA796, 0xA7A8, 1, 2}, {0xA7AA, 0xA7AA, -42308, 1}, {0xA7AB, 0xA7AB, -42319, 1},
    {0xA7AC, 0xA7AC, -42315, 1}, {0xA7AD, 0xA7AD, -42305, 1}, {0xA7AE, 0xA7AE, -42308, 1}, {0xA7B0, 0xA7B0, -42258, 1},
    {0xA7B1, 0xA7B1, -42282, 1}, {0xA7B2, 0xA7B2, -42261, 1}, {0xA7B3, 0xA7B3, 928, 1}, {0xA7B4, 0xA7C2, 1, 2},
    {0xA7C4, 0xA7C4, -48, 1}, {0xA7C5, 0xA7C5, -42307, 1}, {0xA7C6, 0xA7C6, -35384, 1}, {0xA7C7, 0xA7C9, 1, 2},
    {0xA7D0, 0xA7D0, 1, 1}, {0xA7D6, 0xA7D8, 1, 2}, {0xA7F5, 0xA7F5, 1, 1}, {0xFF21, 0xFF3A, 32, 1},
};

// upper_bound gives the first run that starts after ch, so the run before it is the one candidate
// that can contain ch. When there is no run before it, ch lies below the whole table and is
// returned unchanged.
WCHAR MapCase(const CaseRun* begin, const CaseRun* end, WCHAR ch) {
  const CaseRun* run = std::upper_bound(begin, end, ch, [](WCHAR c, const CaseRun& r) { return c < r.first; });
  if (run == begin) return ch;
  --run;
  // The remainder skips the other case in alternating blocks. In kToUpper the run 0x0101..0x012F
  // has stride 2: 0x0101 becomes 0x0100, while 0x0102 is at offset 1 and stays.
  if (ch > run->last || (ch - run->first) % run->stride != 0) return ch;
  // The sum is formed in 32 bits and then narrowed: 0xAB70 is 43888, and 43888 - 38864 = 5024,
  // which is 0x13A0.
  return static_cast<WCHAR>(static_cast<int32_t>(ch) + run->delta);
}

// Lower case here means that the upper mapping changes the unit, so a small letter without a
// single-unit upper case, such as U+00DF, does not count.
bool IsLowerCase(WCHAR ch) { return WchToUpper(ch) != ch; }

}  // namespace

// ASCII, most of what is folded (registry and printer names), skips the search.
static_assert(kToUpper[0].first == u'a' && kToUpper[0].last == u'z' && kToUpper[0].delta == -32 && kToUpper[0].stride == 1 &&
              kToUpper[1].first >= 0x80);
// The assertion above ties this shortcut to the table: if the first run changed, or the second
// began inside ASCII, the build would stop rather than let the two disagree.
WCHAR WchToUpper(WCHAR ch) {
  if (ch < 0x80) return ch >= u'a' && ch <= u'z' ? static_cast<WCHAR>(ch - 32) : ch;
  return MapCase(std::begin(kToUpper), std::end(kToUpper), ch);
}

WCHAR WchToLower(WCHAR ch) { return MapCase(std::begin(kToLower), std::end(kToLower), ch); }

// Accepts the space and the five controls from tab to carriage return. Wider Unicode spaces such
// as U+00A0 are not skipped when ReadInteger looks for a number.
bool WchIsSpace(WCHAR ch) { return ch == u' ' || (ch >= u'\t' && ch <= u'\r'); }

// lstr* -----------------------------------------------------------------------------

int lstrlenW(LPCWSTR lpString) { return lpString ? static_cast<int>(WcsLen(lpString)) : 0; }

int lstrlenA(LPCSTR lpString) { return lpString ? static_cast<int>(std::strlen(lpString)) : 0; }

// Nothing bounds the copy, so the destination must hold the source and its terminator. memmove
// allows the two to overlap.
LPWSTR lstrcpyW(LPWSTR lpString1, LPCWSTR lpString2) {
  if (!lpString1 || !lpString2) return nullptr;
  std::memmove(lpString1, lpString2, (WcsLen(lpString2) + 1) * sizeof(WCHAR));
  return lpString1;
}

// iMaxLength counts the terminator: with 4, "abcdef" is stored as "abc", and with 1 the result is
// empty. The source is read no further than iMaxLength - 1 units.
LPWSTR lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength) {
  if (!lpString1 || !lpString2) return nullptr;
  // With no room even for a terminator the destination is left untouched, so it may still be
  // unterminated.
  if (iMaxLength <= 0) return lpString1;
  size_t n = WcsNLen(lpString2, static_cast<size_t>(iMaxLength - 1));
  std::memmove(lpString1, lpString2, n * sizeof(WCHAR));
  lpString1[n] = 0;
  return lpString1;
}

// Both lengths are measured before anything moves, so appending a string to itself works although
// the copy overwrites its old terminator. The caller guarantees the room.
LPWSTR lstrcatW(LPWSTR lpString1, LPCWSTR lpString2) {
  if (!lpString1 || !lpString2) return nullptr;
  WCHAR* tail = lpString1 + WcsLen(lpString1);
  std::memmove(tail, lpString2, (WcsLen(lpString2) + 1) * sizeof(WCHAR));
  return lpString1;
}

// A null pointer sorts before any string, and two nulls are equal. Units are folded to upper case,
// unlike in WcsNICmp, which matters for characters between the two ASCII alphabets: '_' (0x5F)
// sorts after 'a' here, as 'a' becomes 0x41, but before it there.
int lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2) {
  if (lpString1 == lpString2) return 0;
  if (!lpString1) return -1;
  if (!lpString2) return 1;
  for (size_t i = 0;; ++i) {
    WCHAR a = WchToUpper(lpString1[i]);
    WCHAR b = WchToUpper(lpString2[i]);
    if (a != b) return a < b ? -1 : 1;
    if (a == 0) return 0;
  }
}

// Case only breaks ties: "a" sorts before "B" because the letters differ, and before "A" because
// lower case goes first.
int lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2) {
  // The pointer test also covers two nulls, so the loop below has two real strings. They have
  // equal length too, since a nonzero unit does not fold to zero, and checking one terminator is
  // enough.
  if (int primary = lstrcmpiW(lpString1, lpString2); primary != 0 || lpString1 == lpString2) return primary;
  // Equal but for case: the first unit that differs decides, lower case first.
  for (size_t i = 0; lpString1[i]; ++i) {
    WCHAR a = lpString1[i];
    WCHAR b = lpString2[i];
    if (a == b) continue;
    if (IsLowerCase(a) != IsLowerCase(b)) return IsLowerCase(a) ? -1 : 1;
    // Reached when two units of the same case class share an upper case, such as U+03C2 and
    // U+03C3, which both map to U+03A3. Their numeric order then decides.
    return a < b ? -1 : 1;
  }
  return 0;
}

// wcs* counterparts -----------------------------------------------------------------

size_t WcsLen(LPCWSTR s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Returns maxCount when no terminator was found in that many units, and does not read the unit
// after them. The bounded copies below rely on this to detect text that does not fit.
size_t WcsNLen(LPCWSTR s, size_t maxCount) {
  size_t n = 0;
  while (n < maxCount && s[n]) ++n;
  return n;
}

int WcsCmp(LPCWSTR a, LPCWSTR b) { return WcsNCmp(a, b, SIZE_MAX); }

// The result is the difference of the first unequal units, so "a" against "c" gives -2; callers
// should test its sign. Comparing before checking for the end makes a shorter string differ at its
// terminator, so neither string is read past its end.
int WcsNCmp(LPCWSTR a, LPCWSTR b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
    if (a[i] == 0) break;
  }
  return 0;
}

int WcsICmp(LPCWSTR a, LPCWSTR b) { return WcsNICmp(a, b, SIZE_MAX); }

// Folds to lower case, so the difference returned is between lower-case units. WcsICmp passes
// SIZE_MAX and thus stops at a terminator or a difference.
int WcsNICmp(LPCWSTR a, LPCWSTR b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    WCHAR ca = WchToLower(a[i]);
    WCHAR cb = WchToLower(b[i]);
    if (ca != cb) return static_cast<int>(ca) - static_cast<int>(cb);
    if (ca == 0) break;
  }
  return 0;
}

// The match is tested before the end, so searching for 0 returns the terminator instead of null.
// WcsRChr keeps the same order for the same reason.
const WCHAR* WcsChr(const WCHAR* s, WCHAR ch) {
  for (;; ++s) {
    if (*s == ch) return s;
    if (*s == 0) return nullptr;
  }
}

WCHAR* WcsChr(WCHAR* s, WCHAR ch) { return const_cast<WCHAR*>(WcsChr(static_cast<const WCHAR*>(s), ch)); }

const WCHAR* WcsRChr(const WCHAR* s, WCHAR ch) {
  const WCHAR* found = nullptr;
  for (;; ++s) {
    if (*s == ch) found = s;
    if (*s == 0) return found;
  }
}

WCHAR* WcsRChr(WCHAR* s, WCHAR ch) { return const_cast<WCHAR*>(WcsRChr(static_cast<const WCHAR*>(s), ch)); }

// An empty search string matches at the start. Near the end of s the comparison stops at the
// terminator, because it differs from the nonzero unit of find.
const WCHAR* WcsStr(const WCHAR* s, const WCHAR* find) {
  size_t n = WcsLen(find);
  if (n == 0) return s;
  for (; *s; ++s)
    if (*s == *find && WcsNCmp(s, find, n) == 0) return s;
  return nullptr;
}

WCHAR* WcsStr(WCHAR* s, const WCHAR* find) { return const_cast<WCHAR*>(WcsStr(static_cast<const WCHAR*>(s), find)); }

// Works in place: each unit maps to exactly one unit, so the length does not change.
WCHAR* WcsUpr(WCHAR* s) {
  for (WCHAR* p = s; *p; ++p) *p = WchToUpper(*p);
  return s;
}

WCHAR* WcsLwr(WCHAR* s) {
  for (WCHAR* p = s; *p; ++p) *p = WchToLower(*p);
  return s;
}

// The count stands for no limit. It must differ from WCS_TRUNCATE, or a source that is too long
// would be cut instead of refused with ERANGE.
int WcsCpyS(WCHAR* dest, size_t destCount, const WCHAR* src) { return WcsNCpyS(dest, destCount, src, SIZE_MAX - 1); }

// Copies at most count units and always needs room for a terminator. A source that does not fit is
// refused, unless count is WCS_TRUNCATE, which asks for as much as fits.
int WcsNCpyS(WCHAR* dest, size_t destCount, const WCHAR* src, size_t count) {
  if (!dest || destCount == 0) return EINVAL;
  // Done before the remaining checks, so the later error returns leave an empty string behind.
  dest[0] = 0;
  if (!src) return count == 0 ? 0 : EINVAL;
  if (count == WCS_TRUNCATE) {
    // Looking at destCount units tells an exact fit from a cut. With destCount 4, "abc" gives 3
    // and fits; "abcd" gives 4, so "abc" is stored and STRUNCATE returned.
    size_t n = WcsNLen(src, destCount);
    bool cut = n == destCount;
    if (cut) n = destCount - 1;
    std::memmove(dest, src, n * sizeof(WCHAR));
    dest[n] = 0;
    return cut ? STRUNCATE : 0;
  }
  size_t n = WcsNLen(src, count);
  if (n >= destCount) return ERANGE;
  std::memmove(dest, src, n * sizeof(WCHAR));
  dest[n] = 0;
  return 0;
}

// Any failure after the first check empties dest, including the text it already held;
// StringCchCatW instead keeps as much as fits.
int WcsCatS(WCHAR* dest, size_t destCount, const WCHAR* src) {
  if (!dest || destCount == 0) return EINVAL;
  size_t have = WcsNLen(dest, destCount);
  // have equals destCount when dest has no terminator within its size, so there is no end to
  // append to.
  if (!src || have == destCount) {
    dest[0] = 0;
    return EINVAL;
  }
  size_t add = WcsLen(src);
  // The remaining space includes the terminator's place. With destCount 6 and "abc" held, 3 units
  // remain: "de" fits, "def" does not.
  if (add >= destCount - have) {
    dest[0] = 0;
    return ERANGE;
  }
  std::memmove(dest + have, src, (add + 1) * sizeof(WCHAR));
  return 0;
}

// Number parsing ----------------------------------------------------------------------

namespace {

int DigitValue(WCHAR ch) {
  if (ch >= u'0' && ch <= u'9') return ch - u'0';
  if (ch >= u'a' && ch <= u'z') return ch - u'a' + 10;
  if (ch >= u'A' && ch <= u'Z') return ch - u'A' + 10;
  // Larger than any permitted base, so one comparison with the base ends the digit loop on
  // punctuation and on the terminator alike.
  return 99;
}

struct ParsedInteger {
  // The absolute value; the callers apply the sign.
  ULONGLONG magnitude = 0;
  bool negative = false;
  bool overflow = false;  // the magnitude passed the limit (and was capped)
};

// The shared reader of the wcsto* family. limitFor(negative) is the largest
// magnitude the caller can hold.
template <typename LimitFn>
ParsedInteger ReadInteger(LPCWSTR s, WCHAR** end, int base, LimitFn limitFor) {
  ParsedInteger result;
  // Set before the checks, so a caller that gets an early return still finds a defined end
  // pointer.
  if (end) *end = const_cast<WCHAR*>(s);
  if (!s || base < 0 || base == 1 || base > 36) {
    errno = EINVAL;
    return result;
  }
  const WCHAR* p = s;
  while (WchIsSpace(*p)) ++p;
  if (*p == u'+' || *p == u'-') result.negative = *p++ == u'-';
  // The prefix counts only when a hex digit follows. Otherwise "0x" or "0xg" reads as the number 0
  // and the end pointer stops at the 'x'. The tests run left to right, so a short string is not
  // read past its terminator.
  bool hexPrefix = p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16;
  if ((base == 0 || base == 16) && hexPrefix) {
    base = 16;
    p += 2;
  } else if (base == 0) {
    // The leading zero is not skipped, so a lone "0" still counts as a digit read. "010" gives 8,
    // and "08" gives 0 with the end at the '8'.
    base = p[0] == u'0' ? 8 : 10;
  }
  // Asked for after the sign is known, because a signed type holds one more below zero than above.
  const ULONGLONG limit = limitFor(result.negative);
  const WCHAR* digits = p;
  for (int d; (d = DigitValue(*p)) < base; ++p) {
    // The remaining digits are still consumed after an overflow, so the end pointer lands behind
    // the whole number.
    if (result.overflow) continue;
    // Equivalent to magnitude * base + d > limit, but without computing a product that could wrap.
    // With limit 2147483647 and 214748364 read so far, a 7 passes since 2147483640 / 10 is
    // 214748364; an 8 makes the quotient 214748363 and overflows.
    if (result.magnitude > (limit - static_cast<ULONGLONG>(d)) / static_cast<ULONGLONG>(base)) {
      result.overflow = true;
      result.magnitude = limit;
    } else {
      result.magnitude = result.magnitude * static_cast<ULONGLONG>(base) + static_cast<ULONGLONG>(d);
    }
  }
  // Returning a fresh value also drops a sign that was read, so "-" alone gives plain 0.
  if (p == digits) return ParsedInteger{};  // nothing read: *end stays at s
  if (end) *end = const_cast<WCHAR*>(p);
  // errno is written on failure and not cleared on success. A caller that needs to tell a real
  // maximum from a capped one must set it to 0 first.
  if (result.overflow) errno = ERANGE;
  return result;
}

template <typename S>
S ToSigned(LPCWSTR s, WCHAR** end, int base) {
  using U = std::make_unsigned_t<S>;
  constexpr ULONGLONG kMax = static_cast<ULONGLONG>(std::numeric_limits<S>::max());
  // The magnitude of a negative number may reach kMax + 1, which is the minimum of S. Even for the
  // 64-bit type that fits in ULONGLONG.
  ParsedInteger r = ReadInteger(s, end, base, [](bool negative) { return negative ? kMax + 1 : kMax; });
  if (r.overflow) return r.negative ? std::numeric_limits<S>::min() : std::numeric_limits<S>::max();
  // Negate in unsigned arithmetic so that the smallest value does not overflow.
  U bits = static_cast<U>(r.magnitude);
  return static_cast<S>(r.negative ? static_cast<U>(U{0} - bits) : bits);
}

template <typename U>
U ToUnsigned(LPCWSTR s, WCHAR** end, int base) {
  // The limit ignores the sign: a minus is accepted and applied afterwards by wrapping, so "-1"
  // gives the largest U without ERANGE. An overflow gives the same value with errno set, whatever
  // the sign.
  ParsedInteger r = ReadInteger(s, end, base, [](bool) { return static_cast<ULONGLONG>(std::numeric_limits<U>::max()); });
  if (r.overflow) return std::numeric_limits<U>::max();
  U bits = static_cast<U>(r.magnitude);
  return r.negative ? static_cast<U>(U{0} - bits) : bits;
}

}  // namespace

LONG WcsToL(LPCWSTR s, WCHAR** end, int base) { return ToSigned<LONG>(s, end, base); }
ULONG WcsToUL(LPCWSTR s, WCHAR** end, int base) { return ToUnsigned<ULONG>(s, end, base); }
LONGLONG WcsToLL(LPCWSTR s, WCHAR** end, int base) { return ToSigned<LONGLONG>(s, end, base); }
ULONGLONG WcsToULL(LPCWSTR s, WCHAR** end, int base) { return ToUnsigned<ULONGLONG>(s, end, base); }

// Formatting --------------------------------------------------------------------------

namespace {

// The meaning depends on the conversion. Integers take their argument size from it, s and c choose
// between narrow and wide text, and floating conversions look at L alone.
enum class LengthMod { None, hh, h, l, ll, L, z, j, t, I, I32, I64, w };

// The parts of one conversion after parsing, with any '*' already replaced by its argument. The
// defaults describe a conversion without flags, width or precision.
struct FormatSpec {
  bool left = false;
  bool zero = false;
  bool plus = false;
  bool space = false;
  bool alt = false;
  int width = 0;
  int precision = -1;  // -1: none given
  LengthMod length = LengthMod::None;
  WCHAR conv = 0;
};

// Also keeps the parsing arithmetic within int: ten times this bound plus nine is 167772169.
constexpr int kMaxFieldSize = 1 << 24;  // a bound for widths and precisions read from a format

// Formats one string. ReadSpec and the conversion methods take arguments from m_args in the order
// of the format, so each conversion must consume exactly what it describes or all later ones go
// wrong. Finished pieces are appended to m_out.
class WideFormatter {
 public:
  // Works on its own copy of the argument list, so the caller's list is not advanced and the
  // caller still ends it. Copying the formatter is disabled because the destructor ends m_args.
  explicit WideFormatter(va_list args) { va_copy(m_args, args); }
  ~WideFormatter() { va_end(m_args); }
  WideFormatter(const WideFormatter&) = delete;
  WideFormatter& operator=(const WideFormatter&) = delete;

  // Alternates between literal stretches and conversions. The result is moved out at the end, so a
  // formatter serves for one run.
  WString Run(LPCWSTR fmt) {
    if (!fmt) return m_out;
    const WCHAR* p = fmt;
    while (*p) {
      if (*p != u'%') {
        const WCHAR* run = p;
        while (*p && *p != u'%') ++p;
        m_out.append(run, p);
        continue;
      }
      const WCHAR* start = p++;
      FormatSpec spec;
      if (!ReadSpec(p, spec)) {
        // "%y" comes out as "%y". No value is taken for such a conversion, though a '*' in it has
        // already used its argument.
        m_out.append(start, p);  // an unfinished or unknown conversion stays as written
        continue;
      }
      Convert(spec);
    }
    return std::move(m_out);
  }

 private:
  // Without digits the result is 0, which makes "%.f" mean precision 0. Capping at each step keeps
  // a long row of digits from overflowing.
  static int ReadCount(const WCHAR*& p) {
    int n = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) n = std::min(n * 10 + (*p - u'0'), kMaxFieldSize);
    return n;
  }

  // Reads flags, width, precision, length and letter in that order, which also fixes the argument
  // order: a width '*', then a precision '*', then the value. On return p is behind everything
  // that belongs to the conversion.
  bool ReadSpec(const WCHAR*& p, FormatSpec& spec) {
    for (;; ++p) {
      if (*p == u'-') spec.left = true;
      else if (*p == u'0') spec.zero = true;
      else if (*p == u'+') spec.plus = true;
      else if (*p == u' ') spec.space = true;
      else if (*p == u'#') spec.alt = true;
      else break;
    }
    if (*p == u'*') {
      ++p;
      int w = va_arg(m_args, int);
      // A negative width argument means left alignment with its absolute value. INT_MIN has no
      // positive counterpart in int, so it goes straight to the bound.
      if (w < 0) {
        spec.left = true;
        w = w == INT_MIN ? kMaxFieldSize : -w;
      }
      spec.width = std::min(w, kMaxFieldSize);
    } else {
      spec.width = ReadCount(p);
    }
    if (*p == u'.') {
      ++p;
      if (*p == u'*') {
        ++p;
        int prec = va_arg(m_args, int);
        // A negative precision argument counts as none given, which is different from precision 0.
        spec.precision = prec < 0 ? -1 : std::min(prec, kMaxFieldSize);
      } else {
        spec.precision = ReadCount(p);
      }
    }
    spec.length = ReadLength(p);
    // The terminator is not consumed, so Run sees it and stops; stepping over it would send Run
    // past the end of the format.
    if (*p == 0) return false;
    spec.conv = *p++;
    // An unknown letter has been consumed by now, so Run copies it along with the rest. Convert
    // relies on this list: its default branch receives just the floating-point letters.
    return std::u16string_view(u"diuxXocCsSpneEfFgGaA%").find(spec.conv) != std::u16string_view::npos;
  }

  static LengthMod ReadLength(const WCHAR*& p) {
    // Each test stops at the first unit that differs, so never reads past
    // the terminating zero.
    auto take = [&p](LengthMod mod, size_t length) {
      p += length;
      return mod;
    };
    switch (p[0]) {
      case u'h': return p[1] == u'h' ? take(LengthMod::hh, 2) : take(LengthMod::h, 1);
      case u'l': return p[1] == u'l' ? take(LengthMod::ll, 2) : take(LengthMod::l, 1);
      case u'L': return take(LengthMod::L, 1);
      case u'z': return take(LengthMod::z, 1);
      case u'j': return take(LengthMod::j, 1);
      case u't': return take(LengthMod::t, 1);
      case u'w': return take(LengthMod::w, 1);
      case u'I':
        if (p[1] == u'6' && p[2] == u'4') return take(LengthMod::I64, 3);
        if (p[1] == u'3' && p[2] == u'2') return take(LengthMod::I32, 3);
        return take(LengthMod::I, 1);
      default: return LengthMod::None;
    }
  }

  void Convert(const FormatSpec& spec) {
    switch (spec.conv) {
      case u'%': m_out.push_back(u'%'); return;
      case u'd': case u'i': return Integer(spec, true);
      case u'u': case u'x': case u'X': case u'o': return Integer(spec, false);
      case u'c': case u'C': return Character(spec);
      case u's': case u'S': return String(spec);
      case u'p': return Pointer(spec);
      // The pointer is still taken from the list, so that the conversions after it read their own
      // arguments.
      case u'n': (void)va_arg(m_args, void*); return;  // never written through
      default: return Floating(spec);
    }
  }

  // Reads the argument of an integer conversion as its magnitude and sign.
  ULONGLONG IntegerArg(const FormatSpec& spec, bool isSigned, bool& negative) {
    negative = false;
    if (isSigned) {
      LONGLONG v;
      switch (spec.length) {
        // Small types arrive promoted to int, so they are read as int and then narrowed: 300 with
        // %hhd becomes 44.
        case LengthMod::hh: v = static_cast<signed char>(va_arg(m_args, int)); break;
        case LengthMod::h: v = static_cast<short>(va_arg(m_args, int)); break;
        case LengthMod::ll: case LengthMod::L: case LengthMod::I64: case LengthMod::j: v = va_arg(m_args, long long); break;
        case LengthMod::z: case LengthMod::t: case LengthMod::I: v = va_arg(m_args, ptrdiff_t); break;
        default: v = va_arg(m_args, int); break;  // none, l and I32: Windows' long is 32 bits
      }
      negative = v < 0;
      // Negating in unsigned arithmetic also works for the smallest LONGLONG, whose absolute value
      // does not fit in the signed type.
      return negative ? ULONGLONG{0} - static_cast<ULONGLONG>(v) : static_cast<ULONGLONG>(v);
    }
    switch (spec.length) {
      case LengthMod::hh: return static_cast<unsigned char>(va_arg(m_args, unsigned));
      case LengthMod::h: return static_cast<unsigned short>(va_arg(m_args, unsigned));
      case LengthMod::ll: case LengthMod::L: case LengthMod::I64: case LengthMod::j: return va_arg(m_args, unsigned long long);
      case LengthMod::z: case LengthMod::t: case LengthMod::I: return va_arg(m_args, size_t);
      default: return va_arg(m_args, unsigned);
    }
  }

  static WString Digits(ULONGLONG v, unsigned base, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    WString s;
    // The body runs at least once, so 0 gives "0". Digits come out lowest first: 26 in base 16
    // yields 'a', then '1', and is reversed to "1a".
    do {
      s.push_back(static_cast<WCHAR>(digits[v % base]));
      v /= base;
    } while (v);
    std::reverse(s.begin(), s.end());
    return s;
  }

  // Writes prefix and body into a field of the conversion's width.
  void Field(const FormatSpec& spec, WStringView prefix, WStringView body, bool zeroPadAllowed) {
    size_t len = prefix.size() + body.size();
    // Text longer than the width gets no padding and is not cut.
    size_t pad = static_cast<size_t>(spec.width) > len ? static_cast<size_t>(spec.width) - len : 0;
    if (spec.left) {
      m_out.append(prefix).append(body).append(pad, u' ');
    } else if (spec.zero && zeroPadAllowed) {
      // Zeros go between the prefix and the digits: -42 in width 6 becomes "-00042". Left
      // alignment is tested first and so overrides the zero flag.
      m_out.append(prefix).append(pad, u'0').append(body);
    } else {
      m_out.append(pad, u' ').append(prefix).append(body);
    }
  }

  // Builds the digits and the sign or base prefix separately, because Field may have to put zeros
  // between them.
  void Integer(const FormatSpec& spec, bool isSigned) {
    bool negative;
    ULONGLONG v = IntegerArg(spec, isSigned, negative);
    unsigned base = spec.conv == u'o' ? 8 : (spec.conv == u'x' || spec.conv == u'X') ? 16 : 10;
    // Precision is the least number of digits, so %.4d of 42 gives "0042". With precision 0 the
    // value 0 has no digits at all.
    WString body = (spec.precision == 0 && v == 0) ? WString() : Digits(v, base, spec.conv == u'X');
    if (spec.precision > 0 && body.size() < static_cast<size_t>(spec.precision))
      body.insert(0, static_cast<size_t>(spec.precision) - body.size(), u'0');
    WString prefix;
    if (isSigned) {
      if (negative) prefix = u"-";
      else if (spec.plus) prefix = u"+";
      else if (spec.space) prefix = u" ";
    }
    if (spec.alt && base == 16 && v != 0) prefix += spec.conv == u'X' ? u"0X" : u"0x";
    // The alternate octal form needs a leading zero unless the precision already supplied one: 8
    // becomes "010", and 0 with precision 0 becomes "0".
    if (spec.alt && base == 8 && (body.empty() || body[0] != u'0')) body.insert(0, 1, u'0');
    // A given precision switches the zero flag off: %06.3d of 42 gives "042" behind three spaces.
    Field(spec, prefix, body, spec.precision < 0);
  }

  void Pointer(const FormatSpec& spec) {
    auto v = reinterpret_cast<uintptr_t>(va_arg(m_args, void*));
    WString body = Digits(v, 16, true);
    // Shows all digits of the pointer size without a 0x prefix; with 8-byte pointers 0x1F becomes
    // 000000000000001F. A larger width is filled with spaces.
    body.insert(0, sizeof(void*) * 2 - body.size(), u'0');
    Field(spec, {}, body, false);
  }

  // Narrow text is in the ANSI code page, as Windows' wide formatters take it.
  static WString FromAnsi(const char* s, size_t n) {
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
    if (n == 0) return {};
    // The first call measures and the second one fills. The explicit length means the input needs
    // no terminator and none is added to the output. If the conversion fails the count is 0 and
    // the result is empty.
    int count = MultiByteToWideChar(CP_ACP, 0, s, static_cast<int>(std::min<size_t>(n, INT_MAX)), nullptr, 0);
    WString w(static_cast<size_t>(std::max(count, 0)), u'\0');
    if (count > 0) MultiByteToWideChar(CP_ACP, 0, s, static_cast<int>(std::min<size_t>(n, INT_MAX)), w.data(), count);
    return w;
  }

  // A length prefix outranks the letter: %hs is narrow and %ls is wide. Without one the capital
  // letter is the narrow form, so %s takes wide text and %S narrow text.
  static bool IsNarrow(const FormatSpec& spec, WCHAR upperConv) {
    if (spec.length == LengthMod::h || spec.length == LengthMod::hh) return true;
    if (spec.length == LengthMod::l || spec.length == LengthMod::w) return false;
    return spec.conv == upperConv;
  }

  void Character(const FormatSpec& spec) {
    // Both character types are promoted to int when passed as variable arguments. A zero character
    // is appended like any other, so the result may contain a zero inside.
    int v = va_arg(m_args, int);
    WString body;
    if (IsNarrow(spec, u'C')) {
      char c = static_cast<char>(v);
      body = FromAnsi(&c, 1);
    } else {
      body.push_back(static_cast<WCHAR>(v));
    }
    Field(spec, {}, body, false);
  }

  void String(const FormatSpec& spec) {
    // The precision also limits how far the argument is read, so %.8s accepts a buffer of 8 units
    // without a terminator.
    size_t maxLen = spec.precision < 0 ? SIZE_MAX : static_cast<size_t>(spec.precision);
    WString body;
    if (IsNarrow(spec, u'S')) {
      const char* s = va_arg(m_args, const char*);
      if (s) body = FromAnsi(s, strnlen(s, maxLen));
      else body = u"(null)";
    } else {
      const WCHAR* s = va_arg(m_args, const WCHAR*);
      if (s) body.assign(s, WcsNLen(s, maxLen));
      else body = u"(null)";
    }
    // Reading was already bounded above, but the "(null)" text was not: with %.3s a null pointer
    // prints "(nu".
    if (body.size() > maxLen) body.resize(maxLen);
    Field(spec, {}, body, false);
  }

  // Rebuilds the conversion as a narrow format and leaves the number itself to snprintf. Width and
  // precision are written as plain numbers, so the value is the one argument to pass.
  void Floating(const FormatSpec& spec) {
    std::string f = "%";
    if (spec.left) f += '-';
    if (spec.zero) f += '0';
    if (spec.plus) f += '+';
    if (spec.space) f += ' ';
    if (spec.alt) f += '#';
    // A width of 0 is written too; printf reads that 0 as the zero flag, which has no effect
    // without a width.
    f += std::to_string(spec.width);
    if (spec.precision >= 0) f += "." + std::to_string(spec.precision);
    bool isLong = spec.length == LengthMod::L;
    if (isLong) f += 'L';
    f += static_cast<char>(spec.conv);
    long double lv = 0;
    double dv = 0;
    // The argument is taken from the list once and kept, because print runs twice: first to
    // measure, then to write into a buffer of that size plus a terminator.
    if (isLong) lv = va_arg(m_args, long double);
    else dv = va_arg(m_args, double);
    auto print = [&](char* buf, size_t size) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      return isLong ? std::snprintf(buf, size, f.c_str(), lv) : std::snprintf(buf, size, f.c_str(), dv);
#pragma GCC diagnostic pop
    };
    int n = print(nullptr, 0);
    if (n <= 0) return;
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    print(buf.data(), buf.size());
    // Going through unsigned char prevents sign extension: a byte 0xE9 becomes 0x00E9, not 0xFFE9.
    for (int i = 0; i < n; ++i) m_out.push_back(static_cast<WCHAR>(static_cast<unsigned char>(buf[static_cast<size_t>(i)])));
  }

  va_list m_args;
  WString m_out;
};

// Copies text into dest, cut to cchDest - 1 characters when it must be.
HRESULT CopyBounded(LPWSTR dest, size_t cchDest, const WCHAR* text, size_t len) {
  bool fits = len < cchDest;
  size_t n = fits ? len : cchDest - 1;
  std::memmove(dest, text, n * sizeof(WCHAR));
  dest[n] = 0;
  return fits ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

// When this holds the callers return at once and write nothing, since there is no usable place
// even for a terminator.
bool BadDest(LPCWSTR dest, size_t cchDest) { return !dest || cchDest == 0 || cchDest > STRSAFE_MAX_CCH; }

// Counts the terminator, so at most 1023 units of text are stored.
constexpr size_t kWsprintfMax = 1024;

}  // namespace

// The argument list is copied by the formatter, so the caller may use its own list again
// afterwards.
WString VFormatW(LPCWSTR fmt, va_list args) { return WideFormatter(args).Run(fmt); }

WString FormatW(LPCWSTR fmt, ...) {
  va_list args;
  va_start(args, fmt);
  WString s = VFormatW(fmt, args);
  va_end(args);
  return s;
}

// Takes no size for lpOut, so the caller must provide room for the text, up to kWsprintfMax units
// with the terminator. Longer text is cut, and the return value is the stored length, not the full
// one.
int wvsprintfW(LPWSTR lpOut, LPCWSTR fmt, va_list args) {
  if (!lpOut) return 0;
  WString s = VFormatW(fmt, args);
  size_t n = std::min(s.size(), kWsprintfMax - 1);
  std::memcpy(lpOut, s.data(), n * sizeof(WCHAR));
  lpOut[n] = 0;
  return static_cast<int>(n);
}

int wsprintfW(LPWSTR lpOut, LPCWSTR fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int n = wvsprintfW(lpOut, fmt, args);
  va_end(args);
  return n;
}

// strsafe -----------------------------------------------------------------------------

HRESULT StringCchVPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, va_list argList) {
  if (BadDest(pszDest, cchDest)) return STRSAFE_E_INVALID_PARAMETER;
  if (!pszFormat) {
    pszDest[0] = 0;
    return STRSAFE_E_INVALID_PARAMETER;
  }
  // The text is complete before the destination is written, so an argument may point into pszDest.
  // If it is too long, the leading part is kept and the error returned.
  WString s = VFormatW(pszFormat, argList);
  return CopyBounded(pszDest, cchDest, s.data(), s.size());
}

HRESULT StringCchPrintfW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  HRESULT hr = StringCchVPrintfW(pszDest, cchDest, pszFormat, args);
  va_end(args);
  return hr;
}

HRESULT StringCchCopyW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc) {
  // The largest count that StringCchCopyNW accepts, which leaves the destination size as the
  // effective limit.
  return StringCchCopyNW(pszDest, cchDest, pszSrc, STRSAFE_MAX_CCH);
}

HRESULT StringCchCopyNW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc, size_t cchToCopy) {
  if (BadDest(pszDest, cchDest)) return STRSAFE_E_INVALID_PARAMETER;
  if (cchToCopy > STRSAFE_MAX_CCH) {
    pszDest[0] = 0;
    return STRSAFE_E_INVALID_PARAMETER;
  }
  if (!pszSrc) pszSrc = u"";
  // Reads no further than it could copy, so an unterminated source is safe.
  size_t len = WcsNLen(pszSrc, std::min(cchToCopy, cchDest));
  // The length may equal cchDest, and that is how CopyBounded learns of a cut. For "abcdef" and
  // cchDest 4, a cchToCopy of 3 gives S_OK with "abc"; a larger one stores the same text but
  // reports the insufficient buffer.
  return CopyBounded(pszDest, cchDest, pszSrc, len);
}

HRESULT StringCchCatW(LPWSTR pszDest, size_t cchDest, LPCWSTR pszSrc) {
  if (BadDest(pszDest, cchDest)) return STRSAFE_E_INVALID_PARAMETER;
  size_t have = WcsNLen(pszDest, cchDest);
  // No terminator was found within cchDest, so the end of the text is unknown; the destination is
  // left as it was.
  if (have == cchDest) return STRSAFE_E_INVALID_PARAMETER;
  if (!pszSrc) return S_OK;
  size_t room = cchDest - have;
  // room is at least 1 here, as CopyBounded needs. With cchDest 6, "abc" plus "def" becomes
  // "abcde" and the insufficient buffer is reported.
  return CopyBounded(pszDest + have, room, pszSrc, WcsNLen(pszSrc, room));
}

HRESULT StringCchLengthW(LPCWSTR psz, size_t cchMax, size_t* pcchLength) {
  size_t len = 0;
  HRESULT hr = STRSAFE_E_INVALID_PARAMETER;
  if (psz && cchMax <= STRSAFE_MAX_CCH) {
    len = WcsNLen(psz, cchMax);
    // cchMax includes the terminator, so a string of 3 units needs at least 4, and a cchMax of 0
    // fails. Every failure reports length 0 rather than the units scanned.
    if (len < cchMax) hr = S_OK;
    else len = 0;
  }
  if (pcchLength) *pcchLength = len;
  return hr;
}
