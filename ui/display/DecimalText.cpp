/*
 * Converts between text and integers that carry a scale, so that 1234 at scale 100 reads 12.34,
 * converts lengths between tenths of a millimetre and display units, and fills arguments into
 * format texts. The functions share no state. Calculations that could leave int run in 64 bits and
 * are checked or clamped before narrowing. The parsers and SubstitutePlaceholders write their
 * output as the last step, so a false result leaves the caller's variable untouched.
 */
#include "ui/display/DecimalText.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace Otpf {
namespace {

bool IsDecimalDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

// The value of a run of digits, or false when it is not all digits or
// would leave 64 bits' comfortable range (more than 18 significant digits).
bool DecimalDigitsValue(const WString& digits, int64_t& value) {
  // An empty run gives true with 0, so callers that need a digit test for emptiness themselves.
  value = 0;
  size_t significant = 0;
  for (WCHAR c : digits) {
    if (!IsDecimalDigit(c)) return false;
    if (significant == 0 && c == u'0') continue;
    // Eighteen digits stay below 10^18, and 64 bits reach about 9.2 * 10^18, so the next line
    // cannot overflow. Leading zeros do not count.
    if (++significant > 18) return false;
    value = value * 10 + (c - u'0');
  }
  return true;
}

WString DecimalToWide(int64_t value) {
  const std::string narrow = std::to_string(value);
  return WString(narrow.begin(), narrow.end());
}

int64_t PowerOfTen(int exponent) {
  int64_t result = 1;
  for (int i = 0; i < exponent; ++i) result *= 10;
  return result;
}

}  // namespace

int DecimalDigitsOfScale(int scale) {
  int digits = 0;
  // The step is 64 bits wide because for scales from 10^9 on it grows to 10^10 before the loop
  // ends. Scale 100 gives 2, scale 1 gives 0.
  for (int64_t step = 10; step <= scale; step *= 10) ++digits;
  return digits;
}

bool ParseIntegerText(const WString& text, int& value) {
  const bool negative = !text.empty() && text.front() == u'-';
  const WString digits = negative ? text.substr(1) : text;
  int64_t magnitude = 0;
  if (digits.empty() || !DecimalDigitsValue(digits, magnitude)) return false;
  const int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > INT_MAX || signedValue < INT_MIN) return false;
  value = static_cast<int>(signedValue);
  return true;
}

bool ParseDecimalText(const WString& text, int& value, int scale, int places, const WString& separator,
                      bool allowMorePlaces) {
  if (scale <= 0) return false;
  const bool negative = !text.empty() && text.front() == u'-';
  const size_t at = separator.empty() ? WString::npos : text.find(separator);
  WString whole = text;
  WString fraction;
  if (at != WString::npos) {
    fraction = text.substr(at + separator.size());
    if (static_cast<int>(fraction.size()) > places && !allowMorePlaces) return false;
    if (at == 0) return false;
    // A second separator (or a stray part of one) behind the first.
    if (text.find_last_of(separator) != at + separator.size() - 1) return false;
    whole = text.substr(0, at);
  }
  // The sign is kept apart from the whole part, or it would be lost with a zero: "-0.5" at scale
  // 100 gives -50.
  if (negative) whole.erase(0, 1);
  int64_t integer = 0;
  if (whole.empty() || !DecimalDigitsValue(whole, integer)) return false;
  const int fractionDigits = DecimalDigitsOfScale(scale);
  // Pads or cuts the fraction to the scale's digits: at scale 100, "5" becomes "50" and "567"
  // becomes "56", without rounding.
  fraction.resize(static_cast<size_t>(fractionDigits), u'0');
  int64_t fractionValue = 0;
  if (!DecimalDigitsValue(fraction, fractionValue)) return false;
  // Keeps the multiplication below within 64 bits. The extra 1 lets INT_MIN through:
  // "-21474836.48" at scale 100 has exactly the whole part 21474836 allowed here. The exact range
  // check follows.
  if (integer > (static_cast<int64_t>(INT_MAX) - fractionValue) / scale + 1) return false;
  int64_t result = fractionValue + integer * scale;
  if (negative) result = -result;
  if (result > INT_MAX || result < INT_MIN) return false;
  value = static_cast<int>(result);
  return true;
}

WString FormatDecimalText(int value, int scale, int places, const WString& separator, bool dropZeroFraction) {
  if (scale <= 0) scale = 1;
  places = std::clamp(places, 0, 3);
  if (places == 0) return DecimalToWide(static_cast<int64_t>(value) / scale);
  const int64_t magnitude = std::llabs(static_cast<int64_t>(value));
  const int64_t integer = magnitude / scale;
  const int64_t rest = magnitude % scale;
  // Surplus digits are cut, not rounded: 1234 at scale 100 with one place gives 34 / 10 = 3, so
  // "12.3". ClampRounded can add the half step beforehand.
  const int64_t shown = PowerOfTen(places);
  // More places than the scale holds: the missing digits are zeros.
  const int64_t fraction = scale >= shown ? rest / (scale / shown) : rest * (shown / scale);
  WString text = value < 0 ? WString(W("-")) : WString();
  text += DecimalToWide(integer);
  if (fraction == 0 && dropZeroFraction) return text;
  WString digits = DecimalToWide(fraction);
  // Restores leading zeros of the fraction: 1205 at scale 100 with two places leaves 5, which must
  // read "12.05".
  digits.insert(0, static_cast<size_t>(places) - std::min<size_t>(digits.size(), places), u'0');
  return text + separator + digits;
}

int ClampRounded(int value, int maximum, int minimum, int textScale, int places) {
  int v = std::min(value, maximum);
  v = std::max(v, minimum);
  // Adds half of the last shown step so that a later cut rounds. At scale 1000 with one place two
  // digits are hidden and half is 50: 1260 becomes 1310, shown as 1.3. Where the sum would pass a
  // limit, the clamped value stays.
  const int hidden = DecimalDigitsOfScale(textScale) - places;
  if (v == 0 || hidden <= 0) return v;
  const int64_t half = 5 * PowerOfTen(hidden - 1);
  if (v > 0 && v + half <= maximum) return static_cast<int>(v + half);
  if (v < 0 && v - half >= minimum) return static_cast<int>(v - half);
  return v;
}

int TenthMmToDisplay(int value, int units) {
  // Works on the magnitude, so halves round away from zero for both signs. 254 gives 100 in inch
  // units (hundredths) and 72 in points; other units pass unchanged.
  const int64_t m = std::llabs(static_cast<int64_t>(value));
  int64_t result = m;
  if (units == kUnitsInch) result = ((m * 1000 / 254) + 5) / 10;
  if (units == kUnitsPoint) result = ((m * 1000 / 254) * 72 / 100 + 5) / 10;
  if (value < 0) result = -result;
  return static_cast<int>(std::clamp<int64_t>(result, INT_MIN, INT_MAX));
}

// Reverses TenthMmToDisplay, but rounding loses small steps: 1 becomes 0 inch units and comes back
// as 0.
int DisplayToTenthMm(int value, int units) {
  const int64_t m = std::llabs(static_cast<int64_t>(value));
  int64_t result = m;
  if (units == kUnitsInch) result = ((m * 254 / 10) + 5) / 10;
  if (units == kUnitsPoint) result = (((m * 1000 / 72) * 254 / 100) + 5) / 10;
  if (value < 0) result = -result;
  return static_cast<int>(std::clamp<int64_t>(result, INT_MIN, INT_MAX));
}

WString ReplaceSeparatorsWithNewlines(const WString& text) {
  WString out;
  out.reserve(text.size());
  for (WCHAR c : text) {
    if (c == u'\n') out.push_back(u'\r');
    out.push_back(c);
  }
  return out;
}

bool IsDigitsOnly(const WString& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDecimalDigit);
}

// Takes arguments strictly in order. A lone %, an unknown letter, or too few or too many arguments
// fail the whole call. Inserted text is not scanned again.
bool SubstitutePlaceholders(const WString& format, const std::vector<WString>& args, size_t maxLength, WString& out) {
  WString result;
  size_t used = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != u'%') {
      result.push_back(format[i]);
      continue;
    }
    const WCHAR next = i + 1 < format.size() ? format[i + 1] : u'\0';
    if (next == u'%') {
      result.push_back(u'%');
    } else if (next == u's' && used < args.size()) {
      result += args[used++];
    } else {
      return false;
    }
    ++i;
  }
  if (used != args.size()) return false;
  if (result.size() > maxLength) {
    // Cut at a whole character: half a surrogate pair is no text.
    const bool splitsPair = maxLength > 0 && result[maxLength - 1] >= 0xD800 && result[maxLength - 1] <= 0xDBFF;
    result.resize(splitsPair ? maxLength - 1 : maxLength);
  }
  out = std::move(result);
  return true;
}

// Never fails: an argument may be repeated or left out, and a number without an argument stays as
// written. Just one digit is read, so %10 is the first argument followed by 0.
WString SubstituteNumberedInserts(const WString& format, const std::vector<WString>& args) {
  WString result;
  for (size_t i = 0; i < format.size(); ++i) {
    const WCHAR next = i + 1 < format.size() ? format[i + 1] : u'\0';
    if (format[i] == u'%' && next == u'%') {
      result.push_back(u'%');
      ++i;
    } else if (format[i] == u'%' && next >= u'1' && next <= u'9' && static_cast<size_t>(next - u'1') < args.size()) {
      result += args[static_cast<size_t>(next - u'1')];
      ++i;
    } else {
      result.push_back(format[i]);
    }
  }
  return result;
}

}  // namespace Otpf
