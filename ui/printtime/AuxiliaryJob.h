#pragma once
// The one-page job of the plug-in's own that carries a job's data stream to
// the job-information file when the print host cannot write it: a device
// context on the printer whose devmode says "DocEventCreateJobType" 1, so
// that its rendering plug-in prints nothing and writes the stream into the
// file named for the application's job.

#include <vector>

#include <windows.h>

namespace Otui {

struct AuxiliaryJobParams {
  HANDLE printer = nullptr;
  LONG coreKind = 0;  // 1 PostScript core, 3 Unidrv
  DWORD jobId = 0;    // the application's job
  const DEVMODEW* devmode = nullptr;
};

// 0 when the file name and the stream were both taken and the job ended;
// E_FAIL otherwise (also for a missing stream or devmode).
HRESULT RunAuxiliaryJob(const AuxiliaryJobParams& params, DWORD size, const BYTE* stream);

// The name escape's input: the name in UTF-16 with its terminating zero.
std::vector<BYTE> JobInfoFileNameInput(const WString& name);

}  // namespace Otui
