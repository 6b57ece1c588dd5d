#pragma once
// What the fuzz targets of the font-substitution table ask of a loaded
// table: faces looked up (a common one, an empty one, one of several words,
// a one-letter one) and a device font chosen under both rule sets.

#include <windows.h>
#include "render/engine/FontSubstitution.h"

namespace ottest {

inline void FuzzFontSubLookups(const WCHAR* table) {
  using namespace Otrender;
  for (const WCHAR* face : {W("Arial"), W(""), W("Times New Roman"), W("A")}) FontSubLookup(table, face);
  IFIMETRICS ifi{};
  ifi.usWinWeight = 400;
  FontNameRecord font{};
  font.face[0] = u'A';
  const FontNameRecord* fonts[] = {&font};
  DWORD index = 0;
  for (const int rules : {kFaceRules15, kFaceRules7})
    FontSubSelectDeviceFont(table, rules, FontSubQuery{W("Arial"), &ifi, 0}, 1, fonts, &index);
}

}  // namespace ottest
