#pragma once
// Host errno values as the Win32 error codes that Windows gives for the same
// failure.

#include <wintypes.h>

namespace pal::detail {

DWORD Win32ErrorFromErrno(int err);
// Sets the thread's last error from errno.
void SetLastErrorFromErrno();
// Sets the thread's last error and answers false, for BOOL calls that fail.
bool FailWith(DWORD error);

}  // namespace pal::detail
