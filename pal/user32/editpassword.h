#pragma once
// Stand-in only: EM_GETPASSWORDCHAR, the edit message that asks a password
// box for its password character (0 for a box that shows its text). It
// belongs beside EM_SETPASSWORDCHAR in winuser.h and moves there with that
// header's next change; until then the edit and its readers take it here.

#include <winuser.h>

inline constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;
