#pragma once
// Action codes of the constraint engine: what a constraint does when its
// trigger holds. A higher code is stronger; codes 0 to 5 change settings,
// 6 to 10 are states that a control shows.

#include <windows.h>

namespace Otpf {

enum CstActionCode : DWORD {
  CST_NORMAL = 0,
  CST_SILENTCHANGE = 1,
  CST_CHANGE = 2,
  CST_SELECTIONCHANGE = 3,
  CST_SELECTION = 4,
  CST_MARKED = 5,
  CST_NOTALLOW = 6,
  CST_SHOW = 7,
  CST_CHECKED = 8,
  CST_DIMOUT = 9,
  CST_HIDE = 10,
};

}  // namespace Otpf
