#pragma once
// The security-marking hook at the end of a job: a job that carries
// security-marking data was written whole into a work file; the maker's
// marking module reads it with the marking blocks, the driver settings it
// asks for and a job-information record, and writes one marked output per
// output it makes. A single output goes to the job's own printer stream,
// several go out as raw side jobs, one each.

#include <windows.h>

#include <cstdint>
#include <vector>

#include "pf/common/SwbModule.h"
#include "render/base/EnginePdev.h"
#include "render/bridge/DeviceModelBridge.h"

namespace Otrender {

// The record handed to "OTSWB_SetJobInfo" (808 bytes; ANSI texts, no
// double-byte character split).
struct SwbJobInfoRecord {
  uint32_t size;
  uint32_t reserved;
  int64_t time;  // seconds since 1970-01-01
  char hostAddress[16];
  char user[256];
  char host[260];
  char document[260];
};
static_assert(sizeof(SwbJobInfoRecord) == 808);
static_assert(offsetof(SwbJobInfoRecord, hostAddress) == 16 && offsetof(SwbJobInfoRecord, user) == 32 &&
              offsetof(SwbJobInfoRecord, host) == 288 && offsetof(SwbJobInfoRecord, document) == 548);

// The marking data of a job: blocks A and B and the outputs it asks for.
struct SwbJobData {
  std::vector<BYTE> blockA;
  std::vector<BYTE> blockB;
  uint32_t outputs = 0;
};

// Whether the job is marked: the job data carried marking settings
// (block A) and the user-interface plug-in's handler took part.
bool SwbJobIsMarked(EnginePdev* context);
// The job's marking data from the job's copies and the escape's data.
SwbJobData SwbGetJobData(EnginePdev* context);

// The whole hook: 0 (the module's outputs were sent), or -1.
int SwbMarkJob(EnginePdev* context, const WString& jobFile);
// 1 when the description enables the interaction exactly ("True"), the
// module is installed and lists the model; else 0.
int SwbIsInteractionEnabled(EnginePdev* context, const char* modelName);
// 1 and the handle, or -1, -7, -8, -101.
int SwbOpenForPdl(EnginePdev* context, const char* printerName, const char* modelName, Otpf::SwbHandle* handle);
// 0, or -1: blocks, output count, settings, conflict check, job information.
int SwbPassSettings(Otpf::SwbHandle handle, EnginePdev* context, const SwbJobData& data,
                    const SwbJobStrings& strings);
// Fills each entry's value from the property its id maps to: 1, -4 for an
// id without a pair, -6 for a property that does not read.
int SwbFillSettingValues(EnginePdev* context, std::vector<Otpf::SwbDriverSetting>& entries);
// Copies an ANSI text into a field of `size` bytes, cut so that no
// double-byte character is split.
void SwbCopyAnsiField(const WCHAR* text, char* field, size_t size);
// 0, or -1.
int SwbInsertMarkingData(Otpf::SwbHandle handle, int outputs, const WString& jobFile, EnginePdev* context);

}  // namespace Otrender
