/*
 * Turns a stored length into text: GetInUnit picks the base value of the unit and rounds it if
 * asked, then Format splits that into a whole part and a zero-padded fraction by integer
 * arithmetic.
 */
#include "ui/drawing/LengthValue.h"

#include <cstdio>

namespace Otpf {

namespace {

constexpr UINT32 kLengthPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000};

}  // namespace

bool CLengthValue::GetInUnit(int decimals, int unit, UINT32& value) const {
  int hidden = 0;  // decimals of the base below the last one shown
  switch (unit) {
    case kRaw: value = micrometres; break;
    case kMillimetres: value = micrometres, hidden = 3 - decimals; break;
    case kInches: value = inchValue, hidden = 5 - decimals; break;
    case kPoints: value = inchValue * 72, hidden = 5 - decimals; break;
    default: return false;
  }
  // With two decimals of a millimetre one is hidden, so 12345 becomes 12350 and shows as 12.35.
  // The range test also keeps the index inside the table.
  if (round && unit != kRaw && hidden >= 1 && hidden <= 5)
    value += 5 * kLengthPowersOfTen[hidden - 1];  // half a unit of the last decimal shown
  return true;
}

bool CLengthValue::Format(char (&out)[64], int decimals, int unit) const {
  out[0] = 0;
  UINT32 value = 0;
  // The decimal count is checked here because it picks the table entry further down; out is
  // already empty by then.
  if (decimals < 0 || decimals > 5 || !GetInUnit(decimals, unit, value)) return false;
  const UINT32 whole = unit == kMillimetres ? value / 1000 : unit == kRaw ? value : value / 100000;
  if (decimals == 0) {
    std::snprintf(out, sizeof out, "%u", whole);
  } else {
    UINT32 fraction = 0;
    if (unit == kMillimetres) fraction = (value % 1000) / kLengthPowersOfTen[decimals < 3 ? 3 - decimals : 0];
    else if (unit != kRaw) fraction = (value % 100000) / kLengthPowersOfTen[5 - decimals];
    std::snprintf(out, sizeof out, "%u%c%0*u", whole, separator, decimals, fraction);
  }
  out[63] = 0;
  return true;
}

}  // namespace Otpf
