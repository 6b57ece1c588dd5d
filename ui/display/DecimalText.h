#pragma once
// The text work of the number boxes: decimal texts with a chosen separator
// and a fixed scale, the unit conversion between tenths of a millimetre and
// inches or points, the rounding that makes a truncating formatter round
// half away from zero, and the substitution of "%s" placeholders in texts
// that come from description or resource modules (never printf formats:
// such a text with a stray specifier would read arguments that are not there).

#include <string>
#include <vector>

#include <windows.h>

namespace Otpf {

enum EditUnits : int { kUnitsMillimetre = 0, kUnitsInch = 1, kUnitsPoint = 2 };

// Reads a decimal text into an integer scaled by `scale` (10, 100, ...):
// "-0.5" with scale 10 gives -5. False for a text that is not optional "-",
// digits and at most one separator between them; for more fraction digits
// than `places` unless `allowMorePlaces`; and for a value that does not fit
// 32 bits (refused before it is computed, so nothing wraps into range).
bool ParseDecimalText(const WString& text, int& value, int scale, int places, const WString& separator,
                      bool allowMorePlaces);

// The text of a scaled integer with `places` fraction digits (0 to 3) and
// the separator in place of the full stop; `dropZeroFraction` leaves a zero
// fraction out ("8" rather than "8.00").
WString FormatDecimalText(int value, int scale, int places, const WString& separator, bool dropZeroFraction);

// `value` limited to [minimum, maximum], plus half of the first digit that
// the text does not show (away from zero, when that stays in range).
int ClampRounded(int value, int maximum, int minimum, int textScale, int places);

// Tenths of a millimetre to inches (scaled by the caller's text scale ÷ 10)
// or points, and back; millimetres pass unchanged. Half-unit rounding, the
// sign kept; the products are formed in 64 bits.
int TenthMmToDisplay(int value, int units);
int DisplayToTenthMm(int value, int units);

// The count of decimal digits of a power of ten (log10); 0 for anything below 10.
int DecimalDigitsOfScale(int scale);

// A copy with every line feed turned into carriage return and line feed.
WString ReplaceSeparatorsWithNewlines(const WString& text);
// True for a non-empty text of decimal digits only.
bool IsDigitsOnly(const WString& text);

// Puts `args` in place of the "%s" placeholders of `format`, in order, and
// "%" for "%%". False (and `out` untouched) when the format holds another
// "%" specifier or not exactly as many "%s" as there are arguments. The
// result is cut at `maxLength` UTF-16 units, before a character that would
// not fit whole.
bool SubstitutePlaceholders(const WString& format, const std::vector<WString>& args, size_t maxLength, WString& out);

// Puts `args` in place of the numbered inserts "%1" to "%9" of a message
// template, and "%" for "%%"; an insert past the arguments, or any other
// "%", stays as it is written.
WString SubstituteNumberedInserts(const WString& format, const std::vector<WString>& args);

// The integer of a text of optional "-" and digits (leading zeros allowed);
// false for anything else and for a value beyond 32 bits.
bool ParseIntegerText(const WString& text, int& value);

}  // namespace Otpf
