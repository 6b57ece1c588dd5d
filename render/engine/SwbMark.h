#pragma once
// The security-marking hook at the end of a job: a job that carries
// security-marking data was written whole into a work file; the maker's
// marking module reads it with the marking blocks, the driver settings it
// asks for and a job-information record, and writes one marked output per
// output it makes. A single output goes to the job's own printer stream,
// several go out as raw side jobs, one each.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "pf/common/DocMon.h"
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
// The facts of an output ("client.job", ANSI) handed to "OTSWB_AddSW".
inline constexpr size_t kSwbFactsSize = 64;
// The facts text must stay below this many bytes with its terminator.
inline constexpr size_t kSwbFactsTextLimit = 48;

// What the facts of an output are made from.
struct SwbFactsRequest {
  HANDLE printer = nullptr;
  DWORD directFax = 0;  // the context's device-kind flag
  HMODULE strings = nullptr;  // the printer's string module
  const WCHAR* document = nullptr;  // job strings item 2
  const WCHAR* user = nullptr;  // job strings item 3
};

// The job as the document monitor is told of it, in ANSI texts.
struct SwbJobFacts {
  char printer[256];
  char port[260];
  char user[64];
  char document[260];
  char text[80];  // the job's text by its kind: save name, mailbox or output bin
  UINT32 kind;
  UINT32 flag;
  int delayHour;  // a delayed job's print time
  int delayMinute;
};

// SwbFormatJobFacts results besides 1.
inline constexpr int kSwbFactsClientFailed = 3;
inline constexpr int kSwbFactsTooLong = 5;
inline constexpr int kSwbFactsMissing = 6;

// The facts of output `index` (0-based) in a new kSwbFactsSize buffer, the
// client that holds the job's record in `client`; null (and no client) for
// the first output, without monitoring or when no facts can be made.
std::unique_ptr<char[]> SwbBuildOutputRecord(EnginePdev* context, int index, const SwbJobStrings* strings,
                                             Otpf::DocMonHandle* client);
// Fills the facts buffer and hands the job's record to the client; the
// client, or null when no facts are made.
Otpf::DocMonHandle SwbFillJobFacts(const SwbFactsRequest& request, EnginePdev* context, char* facts);
// Builds the two blocks of the record, hands them to a new client and
// writes "client.job" into the facts buffer: 1 and the client, or
// kSwbFactsClientFailed, kSwbFactsTooLong, kSwbFactsMissing.
int SwbFormatJobFacts(Otpf::DocMonHandle* client, char* facts, const SwbJobFacts* job);

// Has the module make each output and sends it; the job strings name the
// document and user of the outputs' facts. 0, or -1.
int SwbInsertMarkingData(Otpf::SwbHandle handle, int outputs, const WString& jobFile, EnginePdev* context,
                         const SwbJobStrings* strings);

}  // namespace Otrender
