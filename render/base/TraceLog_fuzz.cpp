// The "LOG" section of the driver's ".cfg" file is edited in the field: any
// "Log" value and "LOGOUT.DDMID=" entries must read into the trace settings
// (or turn tracing off) without a crash, and the traced lines that follow
// must be written or dropped whole.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <debugapi.h>
#include "pal/base/machine.h"
#include "pf/common/Log.h"
#include "render/base/TraceLog.h"
#include "tests/support/FuzzMachineRoot.h"
#include <windows.h>

namespace {

constexpr const WCHAR* kTraceFuzzCfg = W("C:\\fuzz\\driver.cfg");

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ottest::UseFuzzMachineRoot("tracelog");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Otrender;
  const std::string host = pal::MapPath(kTraceFuzzCfg);
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::ofstream(host, std::ios::binary | std::ios::trunc) << "[LOG]\n"
                                                          << std::string(reinterpret_cast<const char*>(data), size);
  TraceResetForTesting(kTraceFuzzCfg);
  TraceReadSettings();
  WORD filter[kTraceMaxFilter + 1] = {};
  if (TraceFilterForTesting(filter, kTraceMaxFilter + 1) > kTraceMaxFilter) __builtin_trap();
  TraceIn(W("DrvBitBlt %s"), W("%s%n"));
  TraceOut(W("DrvBitBlt RetValue = %d"), 1);
  TraceTime(W("DrvBitBlt"));
  TraceDumpDevmode(kTraceOnEnable, W("<OUTPUT DEVMODE>"), nullptr);
  TraceResetForTesting(nullptr);
  // The log must not grow over the run.
  const WString folder = Otpf::CLog::GetDebugLogPath(kTraceLogName);
  if (!folder.empty()) DeleteFileW((folder + kTraceLogName).c_str());
  pal::ClearDebugOutput();
  return 0;
}
