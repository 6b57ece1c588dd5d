// The security-marking hook over the framework's bindings of the marking
// module. Every step that fails fails the hook; the module is always
// released and the temporary output file always deleted.

#include "render/engine/SwbMark.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "pf/ddm/SwbHandler.h"
#include "render/base/DriverFiles.h"
#include "render/base/EngineUtil.h"
#include "render/base/PropertyStore.h"
#include "render/bridge/DeviceModelBridge.h"
#include "render/engine/EngineOutput.h"
#include "render/engine/Escapes.h"
#include "render/output/rzl/OutStream.h"
#include "render/plugin/ModuleState.h"

namespace Otrender {
namespace {

constexpr char kPdlName[] = "QUILX";  // the PDL table's row with id 0
constexpr WORD kPropModelName = 259;
constexpr int kTimeLock = 5;
constexpr DWORD kCopyBlock = 32768;

std::string Ansi(const WCHAR* text) {
  std::string out;
  if (text == nullptr || text[0] == 0) return out;
  const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return out;
  out.resize(static_cast<size_t>(size));
  WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.resize(static_cast<size_t>(size - 1));
  return out;
}

// The process-wide clock reading of the records, taken under its lock.
int64_t RecordTime() {
  LockEnter(kTimeLock);
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  LockLeave(kTimeLock);
  return now;
}

// The temporary output file, deleted whatever happens.
struct TemporaryOutput {
  WCHAR path[MAX_PATH] = {};
  bool made = false;
  ~TemporaryOutput() {
    if (made) DeleteFileW(path);
  }
};

// Copies the marked output into the job's current sink.
int CopyOutput(EngineOutput& out, const WCHAR* path) {
  const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[kCopyBlock]);
  int rc = buffer ? 0 : -1;
  while (rc == 0) {
    DWORD read = 0;
    if (!ReadFile(file, buffer.get(), kCopyBlock, &read, nullptr)) {
      rc = -1;
      break;
    }
    if (read != 0 && OutWriteJobData(out, read, buffer.get()) != 0) rc = -1;
    if (read < kCopyBlock) break;
  }
  CloseHandle(file);
  return rc;
}

}  // namespace

bool SwbJobIsMarked(EnginePdev* context) {
  EngineOutput* out = EngineOutput::Of(context);
  if (out == nullptr) return false;
  const SeqJobFields& job = out->Job();
  // The handler's state (1 when it took part) comes with the blocks.
  return !job.securityBlocks[0].empty() && job.securityValues[0] == 1;
}

SwbJobData SwbGetJobData(EnginePdev* context) {
  SwbJobData data;
  EngineOutput* out = EngineOutput::Of(context);
  if (out == nullptr) return data;
  const SeqJobFields& job = out->Job();
  data.blockA = job.securityBlocks[0];
  data.blockB = job.securityBlocks[1];
  if (data.blockB.empty()) {
    size_t size = 0;
    if (const BYTE* bytes = EscSwbData(context, &size)) data.blockB.assign(bytes, bytes + size);
  }
  // The handler's comparison answers how many outputs the module makes.
  data.outputs = job.securityValues[0] == 1 ? job.securityValues[1] : 0;
  return data;
}

int SwbIsInteractionEnabled(EnginePdev* context, const char* modelName) {
  char value[32] = {};
  if (DmGetKeyword(context->pdev, "*CapSupport_ENABLE_SWB_INTERACTION:", sizeof value, value) == 0 ||
      std::strcmp(value, "True") != 0)
    return 0;
  if (!Otpf::IsSwbModuleInstalled()) return 0;
  return Otpf::IsPrinterEnabledForSwb(modelName) ? 1 : 0;
}

int SwbOpenForPdl(EnginePdev* context, const char* printerName, const char* modelName, Otpf::SwbHandle* handle) {
  if (context == nullptr || printerName == nullptr || modelName == nullptr || handle == nullptr) return -1;
  DWORD language = 0;
  if (UtilGetResourceLanguageId(context, &language) == 0) return -8;
  if (printerName[0] == 0) return -7;
  *handle = Otpf::SwbCreateHandle(printerName, modelName, kPdlName, language);
  return *handle != nullptr ? 1 : -101;
}

int SwbFillSettingValues(EnginePdev* context, std::vector<Otpf::SwbDriverSetting>& entries) {
  for (Otpf::SwbDriverSetting& entry : entries) {
    const WORD property = Otpf::SwbItemIdMap(entry.id);
    if (property == 0) return -4;
    WORD type = kPropLong;
    DWORD length = 4;
    BYTE value[8] = {};
    if (PropGetValue(property, context, &type, &length, value) != 0) return -6;
    std::memcpy(&entry.value, value, 4);
  }
  return 1;
}

void SwbCopyAnsiField(const WCHAR* text, char* field, size_t size) {
  std::memset(field, 0, size);
  const std::string ansi = Ansi(text);
  if (ansi.size() < size) {
    std::memcpy(field, ansi.data(), ansi.size());
    return;
  }
  // Cut: a lead byte left before the terminator would start half a
  // character. Walk the characters to find where the last whole one ends.
  size_t end = 0;
  for (size_t at = 0; at < size - 1;) {
    const size_t width = IsDBCSLeadByte(static_cast<BYTE>(ansi[at])) ? 2 : 1;
    if (at + width > size - 1) break;
    at += width;
    end = at;
  }
  std::memcpy(field, ansi.data(), end);
}

int SwbPassSettings(Otpf::SwbHandle handle, EnginePdev* context, const SwbJobData& data,
                    const SwbJobStrings& strings) {
  const auto bytesOf = [](const std::vector<BYTE>& block) { return block.empty() ? nullptr : block.data(); };
  if (Otpf::SwbSetSwbSettings(handle, bytesOf(data.blockA), static_cast<UINT32>(data.blockA.size()),
                              bytesOf(data.blockB), static_cast<int>(data.blockB.size())) == 0)
    return -1;
  const int outputs = Otpf::SwbGetNumOfOutputs(handle);
  if (outputs < 0 || static_cast<uint32_t>(outputs) != data.outputs) return -1;
  const int count = Otpf::SwbGetNumOfIDs(handle);
  if (count < 0 || count > Otpf::kSwbMaxRecords) return -1;
  std::vector<Otpf::SwbDriverSetting> entries;
  try {
    entries.assign(static_cast<size_t>(count), Otpf::SwbDriverSetting{sizeof(Otpf::SwbDriverSetting), 0, 0, 0});
  } catch (const std::bad_alloc&) {
    return -1;
  }
  Otpf::SwbDriverSetting empty{sizeof(Otpf::SwbDriverSetting), 0, 0, 0};
  Otpf::SwbDriverSetting* list = entries.empty() ? &empty : entries.data();
  if (Otpf::SwbGetIDList(handle, list) == 0) return -1;
  if (SwbFillSettingValues(context, entries) != 1) return -1;
  if (Otpf::SwbCheckConflict(handle, list, bytesOf(data.blockA), static_cast<UINT32>(data.blockA.size()), nullptr) !=
      1)
    return -1;
  if (Otpf::SwbSetDriverSettings(handle, list) == 0) return -1;
  SwbJobInfoRecord record{};
  record.size = sizeof record;
  record.time = RecordTime();
  SwbCopyAnsiField(strings.hostAddress, record.hostAddress, sizeof record.hostAddress);
  SwbCopyAnsiField(strings.user, record.user, sizeof record.user);
  SwbCopyAnsiField(strings.host, record.host, sizeof record.host);
  SwbCopyAnsiField(strings.document, record.document, sizeof record.document);
  return Otpf::SwbCallSetJobInfo(handle, &record) != 0 ? 0 : -1;
}

int SwbInsertMarkingData(Otpf::SwbHandle handle, int outputs, const WString& jobFile, EnginePdev* context) {
  EngineOutput* out = EngineOutput::Of(context);
  if (out == nullptr || handle == nullptr || jobFile.empty() || outputs <= 0) return -1;
  TemporaryOutput output;
  if (!out->FileMakeTempName(output.path)) return -1;
  output.made = true;
  const std::string job = Ansi(jobFile.c_str());
  const std::string target = Ansi(output.path);
  OutStream* stream = context->stream;
  int rc = 0;
  for (int i = 0; i < outputs && rc == 0; ++i) {
    // The module's facts of an output come with the document monitor,
    // which this device does not run for side jobs: none.
    if (Otpf::SwbCallAddSW(handle, job.c_str(), target.c_str(), nullptr, i + 1) == 0) {
      rc = -1;
      break;
    }
    if (outputs > 1 && OutOpenSideJob(*out, context->printer) != 0) {
      rc = -1;
      break;
    }
    rc = CopyOutput(*out, output.path);
    if (outputs > 1) {
      if (OutCloseSideJob(*out) != 0) rc = -1;
    } else if (OutFlush(stream) != 0) {
      rc = -1;
    }
  }
  // The job's own stream goes on to its printer for the end of the job.
  if (stream != nullptr && stream->printer == nullptr) {
    stream->printer = context->printer;
    stream->sinkMode = kSinkPrinter;
  }
  return rc;
}

int SwbMarkJob(EnginePdev* context, const WString& jobFile) {
  EngineOutput* out = EngineOutput::Of(context);
  if (out == nullptr || jobFile.empty()) return -1;
  const SwbJobData data = SwbGetJobData(context);
  if (data.outputs == 0) return -1;
  auto strings = std::make_unique<SwbJobStrings>();
  if (DmGetSwbJobStrings(context->pdev, strings.get()) == 0) return -1;
  const std::string model = Ansi(out->PropGetString(kPropModelName));
  if (!model.empty() && SwbIsInteractionEnabled(context, model.c_str()) == 0) return -1;
  const std::string printer = Ansi(strings->printer);
  Otpf::SwbHandle handle = nullptr;
  if (SwbOpenForPdl(context, printer.c_str(), model.c_str(), &handle) != 1) return -1;
  int rc = SwbPassSettings(handle, context, data, *strings);
  if (rc == 0) rc = SwbInsertMarkingData(handle, static_cast<int>(data.outputs), jobFile, context);
  if (Otpf::SwbReleaseHandle(handle) == 0) rc = -1;
  return rc;
}

}  // namespace Otrender
