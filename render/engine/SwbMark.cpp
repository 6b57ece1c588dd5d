// The security-marking hook over the framework's bindings of the marking
// module. Every step that fails fails the hook; the module is always
// released and the temporary output file always deleted.

#include "render/engine/SwbMark.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "pf/ddm/PropertyIds.h"
#include "pf/ddm/SwbHandler.h"
#include "pf/jcl/JclEmitter.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"
#include "render/base/DriverFiles.h"
#include "render/base/EngineLocks.h"
#include "render/base/EngineUtil.h"
#include "render/base/PrinterReaders.h"
#include "render/base/PropertyStore.h"
#include "render/bridge/DeviceModelBridge.h"
#include "render/bridge/PdevView.h"
#include "render/engine/EngineOutput.h"
#include "render/engine/Escapes.h"
#include "render/output/rzl/OutStream.h"

namespace Otrender {
namespace {

constexpr char kPdlName[] = "QUILX";  // the PDL table's row with id 0
using Otpf::kPropModelName;
constexpr int kTimeLock = 5;
constexpr DWORD kCopyBlock = 32768;

// The properties the facts of an output are made from, by their names.
using Otpf::kPropDelayHour;
using Otpf::kPropDelayMinute;
using Otpf::kPropDocMonitorJob;
using Otpf::kPropDocMonitorPrinter;
using Otpf::kPropFaxFacts;
using Otpf::kPropJobKind;
using Otpf::kPropLoginName;
using Otpf::kPropMailboxText;
using Otpf::kPropSaveName;
using Otpf::kPropStapleEdge;  // the facts' flag: the job is stapled
using Otpf::kPropStoreInPrinter;
using Otpf::kPropUserName;
using Otpf::kPropUserSource;

// Joins the mailbox's display name and its number.
constexpr UINT kSwbMailboxJoinString = 26100;
constexpr char kSwbUnknownUser[] = "UnknownUser";
constexpr DWORD kSwbUserChars = 257;

// The record's kind and the values the client reads beside it.
constexpr UINT32 kSwbRecordKind = 3;
constexpr UINT32 kSwbRecordValue = 11;
constexpr UINT32 kSwbDestinations = 1;

// The job kinds of the record by kPropJobKind (stored jobs are kind 8).
struct SwbJobKindRow {
  DWORD jobType;
  UINT32 kind;
};
constexpr SwbJobKindRow kSwbJobKinds[] = {{1, 3}, {2, 4}, {3, 9}, {4, 5}};
constexpr UINT32 kSwbKindStored = 8;
constexpr UINT32 kSwbKindMailbox = 9;
constexpr UINT32 kSwbKindDelayed = 5;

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

// The process-wide clock reading of the records, taken under its lock;
// the job header's clock, so that both tell the same time.
int64_t RecordTime() {
  LockEnter(kTimeLock);
  const int64_t now = static_cast<int64_t>(Otpf::GetJclTime());
  LockLeave(kTimeLock);
  return now;
}

// A wide text as ANSI into a field, cut whole.
void SwbCopyText(const WString& text, char* field, size_t size) { SwbCopyAnsiField(text.c_str(), field, size); }

WString SwbPropText(EnginePdev* context, WORD id) {
  const WCHAR* text = nullptr;
  WORD type = kPropText;
  DWORD length = 0;
  if (PropGetValue(id, context, &type, &length, &text) != kPropOk || type != kPropText || text == nullptr) return {};
  return text;
}

// The printer's name and port from the spooler; both empty when it
// cannot be read.
void SwbGetPrinterAndPort(HANDLE printer, SwbJobFacts& job) {
  PRINTER_INFO_5W* info = PrnGetPrinterInfo5(printer);
  if (info == nullptr) return;
  SwbCopyAnsiField(info->pPrinterName, job.printer, sizeof job.printer);
  SwbCopyAnsiField(info->pPortName, job.port, sizeof job.port);
  GlobalFree(info);
}

// The user the monitor names: the job's account or login user when the
// job says so, else the job's user or the one who prints.
void SwbGetFactsUserName(EnginePdev* context, const SwbFactsRequest& request, SwbJobFacts& job) {
  const DWORD source = static_cast<DWORD>(PropNumber(context, kPropUserSource, kPropWord));
  WString user;
  if (source == 1 || source == 4) {
    user = SwbPropText(context, kPropUserName);
  } else if (source == 5 || source == 6) {
    user = SwbPropText(context, kPropLoginName);
  } else if (request.user != nullptr && request.user[0] != 0) {
    user = request.user;
  } else {
    WCHAR buffer[kSwbUserChars] = {};
    DWORD length = kSwbUserChars;
    if (const WCHAR* name = UtilGetUserName(request.printer, context->jobId, buffer, &length)) user = name;
  }
  SwbCopyText(user, job.user, sizeof job.user);
  if (job.user[0] == 0) std::memcpy(job.user, kSwbUnknownUser, sizeof kSwbUnknownUser);
}

// The display name of the current output bin up to its first line end.
bool SwbGetOutputBinText(EnginePdev* context, SwbJobFacts& job) {
  Otpf::IDeviceModelMgr* manager = context->pdev != nullptr ? context->pdev->GetDeviceModelMgr() : nullptr;
  if (manager == nullptr) return false;
  std::string option;
  WString name;
  if (FAILED(manager->GetOptionString("OutputBin", option)) ||
      !Otpf::GetOptionDisplayNameString(*manager, "OutputBin", option, name))
    return false;
  const size_t end = name.find(u'\r');
  if (end != WString::npos) name.resize(end);
  SwbCopyText(name, job.text, sizeof job.text);
  return true;
}

// The mailbox's display name, the joining string when the printer's string
// module has it, and the mailbox number.
bool SwbGetMailboxText(EnginePdev* context, HMODULE strings, SwbJobFacts& job) {
  auto display = std::make_unique<WCHAR[]>(kDmMailboxNameChars);
  if (DmGetMailboxNumber(context->pdev, display.get()) == 0) return false;
  WString text = display.get();
  WCHAR join[64] = {};
  if (strings != nullptr && LoadStringW(strings, kSwbMailboxJoinString, join, 64) > 0) text += join;
  text += SwbPropText(context, kPropMailboxText);
  SwbCopyText(text, job.text, sizeof job.text);
  return true;
}

// The job's kind and text; false when the text cannot be made.
bool SwbGetJobKind(EnginePdev* context, HMODULE strings, SwbJobFacts& job) {
  if (PropNumber(context, kPropStoreInPrinter, kPropByte) == 1) {
    job.kind = kSwbKindStored;
    SwbCopyText(SwbPropText(context, kPropSaveName), job.text, sizeof job.text);
    return true;
  }
  const DWORD jobType = static_cast<DWORD>(PropNumber(context, kPropJobKind, kPropByte));
  job.kind = 0;
  for (const SwbJobKindRow& row : kSwbJobKinds)
    if (row.jobType == jobType) job.kind = row.kind;
  if (job.kind == kSwbKindMailbox) return SwbGetMailboxText(context, strings, job);
  if (job.kind == kSwbKindDelayed) {
    job.delayHour = static_cast<int>(PropNumber(context, kPropDelayHour, kPropByte));
    job.delayMinute = static_cast<int>(PropNumber(context, kPropDelayMinute, kPropByte));
  }
  return SwbGetOutputBinText(context, job);
}

// Seconds from `now` to the next time the clock shows the delayed hour and
// minute: an earlier time of day is tomorrow's, by the calendar, the same
// minute today's. 0 for a time that is no time of day.
INT32 SwbDelaySeconds(int hour, int minute, int64_t now) {
  struct tm when {};
  if (!Otpf::GetNextLocalTimeAt(hour, minute, when)) return 0;
  const time_t at = mktime(&when);
  if (at == static_cast<time_t>(-1)) return 0;
  return static_cast<INT32>(static_cast<int64_t>(at) - now);
}

bool SwbTextBelow(const char* text, size_t size, size_t limit) { return strnlen(text, size) < limit; }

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

// Has the module make output `index` (0-based) and sends it: into the
// job's own stream for a single output, else as a raw side job of its own.
int SwbCallOutput(EngineOutput& out, Otpf::SwbHandle handle, const std::string& job, const std::string& target,
                  const char* facts, int index, int outputs, const WCHAR* path) {
  if (Otpf::SwbCallAddSW(handle, job.c_str(), target.c_str(), facts, index + 1) == 0) return -1;
  if (outputs > 1 && OutOpenSideJob(out, out.OwnPrinter()) != 0) return -1;
  int rc = CopyOutput(out, path);
  if (outputs > 1) {
    if (OutCloseSideJob(out) != 0) rc = -1;
  } else if (OutFlush(out.Stream()) != 0) {
    rc = -1;
  }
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

int SwbFormatJobFacts(Otpf::DocMonHandle* client, char* facts, const SwbJobFacts* job) {
  if (client == nullptr || facts == nullptr || job == nullptr) return kSwbFactsMissing;
  *client = nullptr;
  if (!SwbTextBelow(job->port, sizeof job->port, 260) || !SwbTextBelow(job->document, sizeof job->document, 260) ||
      !SwbTextBelow(job->printer, sizeof job->printer, 256) || !SwbTextBelow(job->user, sizeof job->user, 64) ||
      !SwbTextBelow(job->text, sizeof job->text, 80))
    return kSwbFactsTooLong;
  Otpf::DocMonHandle monitor = Otpf::DocMonInitializeSimple(0);
  if (monitor == nullptr) return kSwbFactsClientFailed;
  char clientId[64] = {};
  char jobId[64] = {};
  if (Otpf::DocMonCreateClientId(monitor, clientId) == 0 || Otpf::DocMonCreateJobId(monitor, jobId) == 0) {
    Otpf::DocMonUninitialize(monitor);
    return kSwbFactsClientFailed;
  }
  const std::string text = std::string(clientId) + "." + jobId;
  if (text.size() + 1 > kSwbFactsTextLimit) {
    Otpf::DocMonUninitialize(monitor);
    return kSwbFactsTooLong;
  }
  const int64_t now = RecordTime();
  auto destination = std::make_unique<Otpf::DocMonDestinationEntry>();
  std::memset(destination.get(), 0, sizeof *destination);
  destination->size = sizeof *destination;
  destination->type = job->kind;
  destination->value = static_cast<UINT32>(now);
  std::memcpy(destination->textC, job->port, sizeof job->port);
  std::memcpy(destination->textD, jobId, sizeof jobId);
  std::memcpy(destination->textE, job->document, sizeof job->document);
  destination->staple = job->flag;
  std::memcpy(destination->document, job->text, sizeof job->text);
  if (job->kind == kSwbKindDelayed) destination->delay = SwbDelaySeconds(job->delayHour, job->delayMinute, now);
  auto head = std::make_unique<Otpf::DocMonRecordHead>();
  std::memset(head.get(), 0, sizeof *head);
  head->size = sizeof *head;
  head->count = kSwbDestinations;
  head->kind = kSwbRecordKind;
  head->value = kSwbRecordValue;
  std::memcpy(head->textA, job->port, sizeof head->textA);
  std::memcpy(head->textB, job->printer, sizeof job->printer);
  std::memcpy(head->user, job->user, sizeof job->user);
  head->destinations = destination.get();
  if (Otpf::DocMonSetData(monitor, head.get()) == 0) {
    Otpf::DocMonUninitialize(monitor);
    return kSwbFactsClientFailed;
  }
  std::memset(facts, 0, kSwbFactsSize);
  std::memcpy(facts, text.c_str(), text.size() + 1);
  *client = monitor;
  return 1;
}

Otpf::DocMonHandle SwbFillJobFacts(const SwbFactsRequest& request, EnginePdev* context, char* facts) {
  if (context == nullptr || facts == nullptr) return nullptr;
  auto job = std::make_unique<SwbJobFacts>();
  std::memset(job.get(), 0, sizeof *job);
  SwbGetPrinterAndPort(request.printer, *job);
  SwbGetFactsUserName(context, request, *job);
  if (request.document != nullptr) SwbCopyAnsiField(request.document, job->document, sizeof job->document);
  // A direct-fax device reports its outputs only when it says so.
  if (request.directFax != 0 && PropNumber(context, kPropFaxFacts, kPropByte) != 1) return nullptr;
  if (!SwbGetJobKind(context, request.strings, *job)) return nullptr;
  job->flag = job->kind != kSwbKindStored && PropNumber(context, kPropStapleEdge, kPropWord) != 0 ? 1 : 0;
  Otpf::DocMonHandle client = nullptr;
  return SwbFormatJobFacts(&client, facts, job.get()) == 1 ? client : nullptr;
}

std::unique_ptr<char[]> SwbBuildOutputRecord(EnginePdev* context, int index, const SwbJobStrings* strings,
                                             Otpf::DocMonHandle* client) {
  if (client != nullptr) *client = nullptr;
  if (context == nullptr || client == nullptr || index == 0) return nullptr;
  if (PropNumber(context, kPropDocMonitorJob) == 0 || PropNumber(context, kPropDocMonitorPrinter) == 0) return nullptr;
  // The client must be there to take the record at all.
  Otpf::DocMonHandle probe = Otpf::DocMonInitializeSimple(0);
  if (probe == nullptr || Otpf::DocMonUninitialize(probe) == 0) return nullptr;
  std::unique_ptr<char[]> facts(new (std::nothrow) char[kSwbFactsSize]());
  if (!facts) return nullptr;
  SwbFactsRequest request;
  request.printer = context->printer;
  request.directFax = context->directFax;
  request.strings = context->resourceModule;
  request.document = strings != nullptr ? strings->document : nullptr;
  request.user = strings != nullptr ? strings->user : nullptr;
  *client = SwbFillJobFacts(request, context, facts.get());
  if (*client == nullptr) facts.reset();
  return facts;
}

int SwbInsertMarkingData(Otpf::SwbHandle handle, int outputs, const WString& jobFile, EnginePdev* context,
                         const SwbJobStrings* strings) {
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
    Otpf::DocMonHandle monitor = nullptr;
    const std::unique_ptr<char[]> facts = SwbBuildOutputRecord(context, i, strings, &monitor);
    rc = SwbCallOutput(*out, handle, job, target, facts.get(), i, outputs, output.path);
    if (monitor != nullptr) {
      // The monitor follows an output only once it went to the printer.
      if (rc == 0) Otpf::DocMonExec(monitor);
      Otpf::DocMonUninitialize(monitor);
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
  if (rc == 0) rc = SwbInsertMarkingData(handle, static_cast<int>(data.outputs), jobFile, context, strings.get());
  if (Otpf::SwbReleaseHandle(handle) == 0) rc = -1;
  return rc;
}

}  // namespace Otrender
