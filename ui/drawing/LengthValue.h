#pragma once
// A length as the dialogs show it: micrometres and hundred-thousandths of an
// inch, written as millimetres, inches or points with a chosen number of
// decimals.

#include <windows.h>

namespace Otpf {

struct CLengthValue {
  enum Unit : int { kRaw = 0, kMillimetres = 1, kInches = 2, kPoints = 3 };

  char separator = '.';
  UINT32 micrometres = 0;  // 1/1000 mm
  UINT32 inchValue = 0;    // 1/100000 inch
  bool round = false;      // half up at the last decimal shown

  // The value in the unit's base (micrometres, 1/100000 inch or 1/100000
  // point), rounded when asked; false for a unit it does not know.
  bool GetInUnit(int decimals, int unit, UINT32& value) const;
  // The text of the length with 0 to 5 decimals into a 64-character
  // buffer; false (and an empty text) for an unknown unit or decimal count.
  bool Format(char (&out)[64], int decimals, int unit) const;
};

}  // namespace Otpf
