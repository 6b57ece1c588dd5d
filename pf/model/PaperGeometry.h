#pragma once
// Paper geometry of the current settings: the two sides of a paper-size
// feature's option and the trim a finished size asks of a sheet.

#include <string>
#include <vector>

#include <windows.h>

namespace Otpf {

class IDeviceModelMgr;

// Two sides of a paper, in tenths of a millimetre: the shorter first.
struct PaperSides {
  INT32 shortSide = 0;
  INT32 longSide = 0;
};

// The first two values of a "PaperDimension" attribute as whole decimal
// numbers (blanks around them allowed); false when there are fewer or one
// does not read.
bool ParsePaperDimensionValues(const std::vector<std::string>& values, long long& first, long long& second);

// The current option of the paper-size feature, measured by its
// "PaperDimension" attribute (thousandths of a millimetre, two decimal
// values): each side divided by 100, the smaller first. False, and zeros,
// when the option or the attribute does not read, or the attribute does not
// hold two decimal numbers.
bool GetPaperDimension(IDeviceModelMgr* manager, const std::string& feature, PaperSides& sides);

// How a sheet is trimmed to a finished size: "OFF" when both sides are
// equal, "FACE" when only the short side is cut, "FULLBLEED" when both are.
// False, and an empty mode, for any other pair.
bool GetTrimMode(const PaperSides& sheet, const PaperSides& finished, std::string& mode);

}  // namespace Otpf
