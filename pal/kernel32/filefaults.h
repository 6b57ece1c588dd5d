#pragma once
// A test setting of the process: the next WriteFile calls fail part-way, as a
// disk that fills up during a write makes them. Each setting writes at most
// `bytesBeforeFailure` of the bytes asked (at the call's position, which then
// moves past them), reports that count and fails with `error`. Settings queue
// up in the order given; each fires once. It is process-wide because it stands
// for the disk under every file of the process that runs the test.

#include <windows.h>

namespace pal {

void SetFileWriteFault(DWORD bytesBeforeFailure, DWORD error);
void ClearFileWriteFaults();

}  // namespace pal
