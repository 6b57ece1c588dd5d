/*
 * Multiplies and divides through a 64-bit product, rounding halves away from zero; -1 reports a
 * zero divisor or overflow.
 */
#include <cstdint>
#include <limits>

#include <winbase.h>

int MulDiv(int nNumber, int nNumerator, int nDenominator) {
  if (nDenominator == 0) return -1;
  const int64_t product = static_cast<int64_t>(nNumber) * nNumerator;
  const int64_t magnitude = product < 0 ? -product : product;
  const int64_t divisor = nDenominator < 0 ? -static_cast<int64_t>(nDenominator) : nDenominator;
  // For -7 * 1 / 2: (7 + 1) / 2 = 4, negated below to -4.
  int64_t result = (magnitude + divisor / 2) / divisor;
  if ((product < 0) != (nDenominator < 0)) result = -result;
  if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min()) return -1;
  return static_cast<int>(result);
}
