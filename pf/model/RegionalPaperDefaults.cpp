/*
 * Finds the paper conventions that go with the user's country. GetRegionalPaperDefaults reads the
 * country number from the user's locale and hands it to FindRegionalPaperDefaults, which scans a
 * table fixed at compile time. A failed read and an unlisted country both end in null, so the
 * caller has to supply the fallback values. The static_asserts check the row count and order of
 * the table during the build.
 */
#include "pf/model/RegionalPaperDefaults.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Otpf {
namespace {

constexpr const char* kInch = "Inch";
constexpr const char* kLegal13 = "Legal13";
constexpr const char* kLegal = "Legal";
constexpr const char* kKai = "Kai";
constexpr const char* kMm = "Mm";
constexpr const char* kTaiwan = "Taiwan";
constexpr const char* kGco = "GCO";

// In ascending order of country code.
constexpr RegionalPaperDefaults kRegionalPaperDefaults[] = {
    {1, kInch, kTaiwan},      {2, kInch, kTaiwan},      {7, kLegal13, kTaiwan},   {20, kLegal13, kTaiwan},
    {27, kLegal13, kTaiwan},  {30, kLegal13, kTaiwan},  {31, kLegal13, kTaiwan},  {32, kLegal13, kTaiwan},
    {33, kLegal13, kTaiwan},  {34, kLegal13, kTaiwan},  {36, kLegal13, kTaiwan},  {39, kLegal13, kTaiwan},
    {40, kLegal13, kTaiwan},  {41, kLegal13, kTaiwan},  {43, kLegal13, kTaiwan},  {44, kLegal13, kTaiwan},
    {45, kLegal13, kTaiwan},  {46, kLegal13, kTaiwan},  {47, kLegal13, kTaiwan},  {48, kLegal13, kTaiwan},
    {49, kLegal13, kTaiwan},  {51, kLegal, kTaiwan},    {52, kLegal, kTaiwan},    {54, kLegal, kTaiwan},
    {55, kLegal, kTaiwan},    {56, kLegal, kTaiwan},    {57, kLegal, kTaiwan},    {58, kLegal, kTaiwan},
    {60, kKai, kTaiwan},      {61, kLegal13, kTaiwan},  {62, kKai, kTaiwan},      {63, kKai, kTaiwan},
    {64, kLegal13, kTaiwan},  {65, kKai, kTaiwan},      {66, kKai, kTaiwan},      {81, kMm, kTaiwan},
    {82, kKai, kTaiwan},      {84, kKai, kTaiwan},      {86, kKai, kGco},         {90, kLegal13, kTaiwan},
    {91, kLegal13, kTaiwan},  {92, kLegal13, kTaiwan},  {212, kLegal13, kTaiwan}, {213, kLegal13, kTaiwan},
    {216, kLegal13, kTaiwan}, {254, kLegal13, kTaiwan}, {263, kLegal13, kTaiwan}, {351, kLegal13, kTaiwan},
    {353, kLegal13, kTaiwan}, {358, kLegal13, kTaiwan}, {359, kLegal13, kTaiwan}, {420, kLegal13, kTaiwan},
    {421, kLegal13, kTaiwan}, {593, kLegal, kTaiwan},   {852, kKai, kGco},        {886, kKai, kTaiwan},
    {961, kLegal13, kTaiwan}, {962, kLegal13, kTaiwan}, {963, kLegal13, kTaiwan}, {965, kLegal13, kTaiwan},
    {966, kLegal13, kTaiwan}, {967, kLegal13, kTaiwan}, {968, kLegal13, kTaiwan}, {971, kLegal13, kTaiwan},
    {972, kLegal13, kTaiwan}, {973, kLegal13, kTaiwan}, {974, kLegal13, kTaiwan}, {981, kLegal13, kTaiwan},
};

// A row added or removed must be matched here, or the build stops.
static_assert(std::size(kRegionalPaperDefaults) == 68);

// Equal neighbours fail as well as falling ones, so a country listed twice does not compile.
constexpr bool IsAscending() {
  for (size_t i = 1; i < std::size(kRegionalPaperDefaults); ++i)
    if (kRegionalPaperDefaults[i - 1].country >= kRegionalPaperDefaults[i].country) return false;
  return true;
}
static_assert(IsAscending());

}  // namespace

// The result points into the constant table: it stays valid for the whole run and must not be
// freed. The scan compares for equality and does not rely on the order of the rows.
const RegionalPaperDefaults* FindRegionalPaperDefaults(INT32 country) {
  for (const RegionalPaperDefaults& row : kRegionalPaperDefaults)
    if (row.country == country) return &row;
  return nullptr;
}

const RegionalPaperDefaults* GetRegionalPaperDefaults() {
  WCHAR buffer[4] = {};
  // LOCALE_RETURN_NUMBER makes the call write a binary DWORD into the buffer instead of digits.
  // The size is counted in WCHARs; a DWORD takes two of the four.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER, buffer, 4) == 0) return nullptr;
  DWORD country = 0;
  // Copied bytewise, since a WCHAR array need not be aligned for a DWORD and must not be read
  // through a DWORD pointer.
  std::memcpy(&country, buffer, sizeof(country));
  return FindRegionalPaperDefaults(static_cast<INT32>(country));
}

}  // namespace Otpf
