#pragma once
// Private to the stand-in: the one place where a message box is shown
// (recorded and answered), shared by MessageBoxW/A and SHMessageBoxCheckW.

#include <winuser.h>

namespace pal::detail {

// Validates the owner and the style, records the box and answers it: the
// next scripted answer, else the default button. 0 (with the last error set)
// when the owner is not a window or the style has no such button set.
// The record receives the answer and the check box's state.
int ShowMessageBox(MessageBoxRecord& record);

}  // namespace pal::detail
