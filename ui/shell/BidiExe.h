#pragma once
// The status program's side of the user interface: the count of this
// user's open document sheets of a printer, kept under the printer's
// "Printer Bidi" key where the program reads it.

#include <windows.h>

namespace Otui {

inline constexpr WCHAR kBidiSubKey[] = W("Printer Bidi");
inline constexpr WCHAR kSheetCountValue[] = W("ReferenceCounter");

// The status program's settings key of one printer.
struct BidiSettingsKey {
  HANDLE printer = nullptr;
  WString subKey = kBidiSubKey;
};

class CBidiExe {
 public:
  virtual ~CBidiExe() = default;
  // A count that cannot be read counts as 0; true when the write worked.
  static bool IncrementSheetCount(const BidiSettingsKey& key);
  // False, nothing written, when the count cannot be read or is 0.
  static bool DecrementSheetCount(const BidiSettingsKey& key);
};

}  // namespace Otui
