/*
 * Translates the security-marking module's item ids into device-data ids and runs the exchanges
 * with that module for one printer. PushSettings, SubmitSwbInfo and CompareSwbInfo each get a
 * handle from OpenModule and keep it in a scope object, so an early return or an exception still
 * releases it. The first two then let FillDriverSettings make as many records as the module
 * counts, take the ids from the module and read the values through the adapters. Records, names
 * and adapters stay in the handler between calls. Running out of memory gives an operation's
 * ordinary failure value.
 */
#include "pf/ddm/SwbHandler.h"

#include <cstdio>
#include <new>
#include <span>

#include <debugapi.h>
#include <winspool.h>
#include "pf/common/DriverInfo.h"
#include "pf/common/PrinterInfo.h"
#include "pf/common/TextHelpers.h"
#include "pf/ddm/DdmAdapter.h"
#include "pf/ddm/DdmAdapterFactory.h"
#include "pf/ddm/DdmFeature.h"
#include "pf/description/DeviceDescription.h"
#include "pf/devmode/SwbInfo.h"
#include "pf/layout/ResourceHandler.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

namespace {

// Module ids first..last map to target..targetLast, one to one.
struct SwbIdRun {
  WORD first;
  WORD last;
  WORD target;
  // Not read by the lookup; it states where the target side should end, so that RunsAreWellFormed
  // can refuse a run whose two sides differ in length.
  WORD targetLast;
};

struct SwbIdRange {
  WORD low;
  WORD high;
  // Gaps between runs are allowed: an id in a gap maps to 0 although the range's bounds hold it.
  std::span<const SwbIdRun> runs;
};

constexpr SwbIdRun kRunsBasic[] = {{0x0001, 0x0019, 0x0001, 0x0019}};
// 0x0122 lies one past the start of the run at 0x0121, so it becomes 0x0728 + 1 = 0x0729, while
// its neighbours 0x0120 and 0x0123 keep their numbers.
constexpr SwbIdRun kRuns0101[] = {
    {0x0101, 0x0120, 0x0101, 0x0120}, {0x0121, 0x0122, 0x0728, 0x0729}, {0x0123, 0x012F, 0x0123, 0x012F}};
constexpr SwbIdRun kRuns0130[] = {{0x0130, 0x0150, 0x0130, 0x0150},
                                  {0x0151, 0x0151, 0x0725, 0x0725},
                                  {0x0152, 0x015A, 0x0152, 0x015A},
                                  {0x015B, 0x015B, 0x0727, 0x0727},
                                  {0x015C, 0x015F, 0x015C, 0x015F}};
constexpr SwbIdRun kRuns0160[] = {
    {0x0160, 0x0179, 0x0160, 0x0179}, {0x017A, 0x017A, 0x0726, 0x0726}, {0x017B, 0x018F, 0x017B, 0x018F}};
constexpr SwbIdRun kRuns0190[] = {
    {0x0190, 0x019E, 0x0190, 0x019E}, {0x019F, 0x01B2, 0x072A, 0x073D}, {0x01B3, 0x01BF, 0x01B3, 0x01BF}};
// Source and target numbers overlap across the tables, so an id must be translated exactly once:
// 0x1009 becomes 0x01CA here, and a second pass would take that to 0x050A through kRuns01C1.
constexpr SwbIdRun kRuns1001[] = {{0x1001, 0x1008, 0x01C0, 0x01C7}, {0x1009, 0x1021, 0x01CA, 0x01E2}};
constexpr SwbIdRun kRuns01C1[] = {{0x01C1, 0x01CE, 0x0501, 0x050E},
                                  {0x01CF, 0x01CF, 0x1021, 0x1021},
                                  {0x01D0, 0x01F3, 0x0510, 0x0533},
                                  {0x01F4, 0x0200, 0x0537, 0x0543}};
constexpr SwbIdRun kRuns03C1[] = {
    {0x03C1, 0x03D4, 0x0544, 0x0557}, {0x03D8, 0x03D9, 0x055B, 0x055C}, {0x03DC, 0x03DC, 0x055F, 0x055F}};
constexpr SwbIdRun kRuns0201[] = {{0x0201, 0x0224, 0x0701, 0x0724},
                                  {0x0225, 0x0228, 0x073F, 0x0742},
                                  {0x0229, 0x0238, 0x0745, 0x0754},
                                  {0x0239, 0x0239, 0x0756, 0x0756},
                                  {0x023B, 0x0242, 0x0758, 0x075F}};
constexpr SwbIdRun kRuns0901[] = {{0x0901, 0x0A00, 0x0901, 0x0A00}};
constexpr SwbIdRun kRuns0301[] = {{0x0301, 0x0320, 0x1001, 0x1020}, {0x0321, 0x032A, 0x1101, 0x110A},
                                  {0x032B, 0x032C, 0x110E, 0x110F}, {0x032D, 0x0336, 0x1022, 0x102B},
                                  {0x0337, 0x0337, 0x1110, 0x1110}, {0x0338, 0x0339, 0x102C, 0x102D},
                                  {0x033A, 0x033A, 0x1111, 0x1111}, {0x033B, 0x033D, 0x102E, 0x1030},
                                  {0x033E, 0x033F, 0x1112, 0x1113}, {0x0340, 0x0340, 0x1031, 0x1031}};
constexpr SwbIdRun kRuns0381[] = {{0x0381, 0x03A0, 0x1201, 0x1220}};
constexpr SwbIdRun kRuns0401[] = {
    {0x0401, 0x0401, 0x1401, 0x1401}, {0x0402, 0x0402, 0x0535, 0x0535}, {0x0403, 0x0403, 0x1403, 0x1403},
    {0x0404, 0x0404, 0x0534, 0x0534}, {0x0405, 0x0405, 0x110D, 0x110D}, {0x0406, 0x0407, 0x1406, 0x1407},
    {0x0408, 0x0408, 0x0536, 0x0536}, {0x0409, 0x040C, 0x1409, 0x140C}, {0x040D, 0x040D, 0x01C8, 0x01C8},
    {0x040E, 0x0412, 0x140E, 0x1412}, {0x0413, 0x0414, 0x0743, 0x0744}, {0x0415, 0x041E, 0x1415, 0x141E},
    {0x041F, 0x041F, 0x01C9, 0x01C9}, {0x0420, 0x0421, 0x1420, 0x1421}, {0x0422, 0x0422, 0x110B, 0x110B},
    {0x0423, 0x0425, 0x1423, 0x1425}, {0x0426, 0x0426, 0x110C, 0x110C}, {0x0427, 0x045F, 0x1427, 0x145F}};
constexpr SwbIdRun kRuns0501[] = {
    {0x0501, 0x0501, 0x2009, 0x2009}, {0x0511, 0x0512, 0x200A, 0x200B}, {0x051B, 0x051E, 0x200C, 0x200F},
    {0x051F, 0x0528, 0x1701, 0x170A}, {0x0529, 0x0532, 0x1715, 0x171E}, {0x0533, 0x053C, 0x1729, 0x1732},
    {0x053D, 0x0587, 0x1801, 0x184B}, {0x0588, 0x0591, 0x1901, 0x190A}, {0x0592, 0x0595, 0x2010, 0x2013},
    {0x0596, 0x059F, 0x170B, 0x1714}, {0x0600, 0x0609, 0x171F, 0x1728}, {0x060A, 0x0613, 0x1733, 0x173C},
    {0x0614, 0x0614, 0x2014, 0x2014}, {0x0615, 0x067D, 0x184C, 0x18B4}, {0x067E, 0x0687, 0x190B, 0x1914},
    {0x0688, 0x068A, 0x2015, 0x2017}};
constexpr SwbIdRun kRuns9001[] = {
    {0x9001, 0x9004, 0x7202, 0x7205}, {0x9005, 0x9005, 0x7201, 0x7201}, {0x9006, 0x900A, 0x7206, 0x720A}};
constexpr SwbIdRun kRuns2001[] = {
    {0x2001, 0x2006, 0x720B, 0x7210}, {0x2007, 0x2017, 0x7212, 0x7222}, {0x2018, 0x2018, 0x7225, 0x7225},
    {0x2019, 0x2027, 0x722F, 0x723D}, {0x2028, 0x2029, 0x723F, 0x7240}, {0x202A, 0x202F, 0x7244, 0x7249},
    {0x2030, 0x2031, 0x724B, 0x724C}, {0x2032, 0x2032, 0x724E, 0x724E}, {0x2033, 0x2034, 0x7250, 0x7251},
    {0x2035, 0x2050, 0x725B, 0x7276}, {0x2051, 0x2052, 0x7278, 0x7279}, {0x2053, 0x2056, 0x727B, 0x727E},
    {0x2501, 0x2501, 0x7211, 0x7211}, {0x2502, 0x2503, 0x7223, 0x7224}, {0x2504, 0x250C, 0x7226, 0x722E},
    {0x250D, 0x250D, 0x723E, 0x723E}, {0x250E, 0x2510, 0x7241, 0x7243}, {0x2511, 0x2511, 0x724A, 0x724A},
    {0x2512, 0x2512, 0x724D, 0x724D}, {0x2513, 0x2513, 0x724F, 0x724F}, {0x2514, 0x251C, 0x7252, 0x725A},
    {0x251D, 0x251D, 0x7277, 0x7277}, {0x251E, 0x251E, 0x727A, 0x727A}};

// Walked in this order; the first range whose bounds hold an id decides.
constexpr SwbIdRange kSwbIdRanges[] = {
    {0x0001, 0x0019, kRunsBasic}, {0x0101, 0x012F, kRuns0101}, {0x0130, 0x015F, kRuns0130},
    {0x0160, 0x018F, kRuns0160},  {0x0190, 0x01BF, kRuns0190}, {0x1001, 0x1021, kRuns1001},
    {0x01C1, 0x0200, kRuns01C1},  {0x03C1, 0x03DC, kRuns03C1}, {0x0201, 0x0242, kRuns0201},
    {0x0901, 0x0A00, kRuns0901},  {0x0301, 0x0340, kRuns0301}, {0x0381, 0x03A0, kRuns0381},
    {0x0401, 0x045F, kRuns0401},  {0x0501, 0x068A, kRuns0501}, {0x9001, 0x900A, kRuns9001},
    {0x2001, 0x251E, kRuns2001}};
static_assert(std::size(kSwbIdRanges) == 16);

// Every run lies in its range, ascends without overlap and maps as many
// ids as it covers.
constexpr bool RunsAreWellFormed() {
  for (const SwbIdRange& range : kSwbIdRanges) {
    if (range.low > range.high || range.runs.empty()) return false;
    int previous = range.low - 1;
    for (const SwbIdRun& run : range.runs) {
      if (run.first <= previous || run.last < run.first || run.last > range.high) return false;
      // For 0x0121..0x0122 to 0x0728..0x0729 both differences are 1. A target of 0 is refused
      // because 0 is the lookup's answer for an id it does not know.
      if (run.targetLast - run.target != run.last - run.first || run.target == 0) return false;
      previous = run.last;
    }
  }
  return true;
}
// Evaluated while compiling, so a table edit that breaks a rule stops the build. Overlap between
// two ranges is not part of the check; there the order of kSwbIdRanges decides.
static_assert(RunsAreWellFormed());

constexpr WCHAR kReadFailure[] = W("Fail to access iQMF Devmode from SWB. a_wFuncID = ");
constexpr UINT kModuleNumberString = 8308;

// Releases the module handle (and the module's load) on every path.
class CSwbModuleScope {
 public:
  explicit CSwbModuleScope(SwbHandle handle) : m_handle(handle) {}
  ~CSwbModuleScope() {
    if (m_handle != nullptr) SwbReleaseHandle(m_handle);
  }
  CSwbModuleScope(const CSwbModuleScope&) = delete;
  CSwbModuleScope& operator=(const CSwbModuleScope&) = delete;
  SwbHandle Get() const { return m_handle; }

 private:
  SwbHandle m_handle;
};

// data() of an empty vector may be non-null, so an absent block is turned into a definite null for
// the module.
const BYTE* BlockOrNull(const std::vector<BYTE>& block) { return block.empty() ? nullptr : block.data(); }

void ReportReadFailure(WORD ddmId) {
  char digits[8];
  std::snprintf(digits, sizeof(digits), "%04x", ddmId);
  WString line = kReadFailure;
  line += Utf8ToWide(digits);
  line += W("\n");
  if (line.size() > 259) line.resize(259);
  OutputDebugStringW(line.c_str());
}

}  // namespace

WORD SwbItemIdMap(WORD moduleId) {
  for (const SwbIdRange& range : kSwbIdRanges) {
    if (moduleId < range.low || moduleId > range.high) continue;
    for (const SwbIdRun& run : range.runs) {
      // The offset into the run carries over to the target: 0x01B2 is 0x13 past 0x019F, and 0x072A
      // + 0x13 = 0x073D.
      if (moduleId >= run.first && moduleId <= run.last) return static_cast<WORD>(run.target + (moduleId - run.first));
    }
    // Once a range holds the id no other is tried, so a gap ends the lookup: 0x03D5 falls between
    // the run ending at 0x03D4 and the one starting at 0x03D8, and gives 0.
    return 0;
  }
  return 0;
}

CSwbHandler::CSwbHandler(HANDLE printer, IDeviceModelMgr* manager) : m_printer(printer), m_manager(manager) {}

CSwbHandler::~CSwbHandler() {
  m_items.reset();
  m_adapters.Clear();
}

bool CSwbHandler::IsEnabled() {
  if (m_manager == nullptr) return false;
  try {
    std::string value;
    if (FAILED(Otpf::GetGlobalAttributeString(*m_manager, "*CapSupport_ENABLE_SWB_INTERACTION:", value))) return false;
    // The comparison is exact, so a spelling such as "TRUE" counts as off. The terms run from left
    // to right, and m_driverName is filled only when the first two hold.
    return value == "True" && IsSwbModuleInstalled() && IsDriverListed();
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CSwbHandler::IsDriverListed() {
  m_driverName = WideToAnsi(GetPrinterDriverName(m_printer));
  return IsPrinterEnabledForSwb(m_driverName.c_str());
}

// Gathers what the module wants for a handle: printer name, driver name, page language and a
// number from the string resources. Null means that a step failed or that the module gave no
// handle. A non-null result also proves that m_manager is set, which the callers rely on when they
// use it unchecked.
SwbHandle CSwbHandler::OpenModule() {
  if (m_manager == nullptr) return nullptr;
  CPrinterInfo info(m_printer, 4);
  if (!info.Load()) return nullptr;
  const PRINTER_INFO_4W* printer = info.As<PRINTER_INFO_4W>();
  if (printer == nullptr || printer->pPrinterName == nullptr) return nullptr;
  m_printerName = WideToAnsi(WString(printer->pPrinterName));

  std::string pdlKind;
  if (FAILED(m_manager->GetOptionString("PDLKind", pdlKind))) return nullptr;
  const char* language = nullptr;
  if (pdlKind == "RZL") {
    language = "QUILX";
  } else if (pdlKind == "PCL") {
    language = "PCLXL";
  } else {
    return nullptr;
  }

  CDeviceDescription_PlugIn* description = m_manager->GetDescriptionAccess();
  if (description == nullptr) return nullptr;
  CResourceHandler resources(description->GetDirectory());
  WString modules;
  WString number;
  if (!GetDefaultResourceDllOf(description, "String", modules) ||
      !resources.LoadStringFromList(modules, kModuleNumberString, number)) {
    return nullptr;
  }
  // A handler asked before its enablement check still names the driver.
  if (m_driverName.empty()) m_driverName = WideToAnsi(GetPrinterDriverName(m_printer));
  return SwbCreateHandle(m_printerName.c_str(), m_driverName.c_str(), language,
                         ParseNumberString(WideToUtf8(number)));
}

bool CSwbHandler::FillDriverSettings(SwbHandle handle) {
  m_driverSettings.clear();
  const int count = SwbGetNumOfIDs(handle);
  // More records than there are module ids is no answer to trust.
  if (count > kSwbMaxRecords) return false;
  if (count > 0) {
    // Each record states its own size and starts at value 0, which is what the module sees for an
    // item that is skipped or cannot be read.
    m_driverSettings.assign(static_cast<size_t>(count), SwbDriverSetting{sizeof(SwbDriverSetting), 0, 0, 0});
  }
  // The call gets no length, so the array must hold as many records as the module just counted.
  // With a count of zero or less there are none, and the call's answer alone decides.
  if (SwbGetIDList(handle, m_driverSettings.data()) == 0) return false;

  BuildAdapters();
  for (SwbDriverSetting& record : m_driverSettings) {
    const WORD ddmId = SwbItemIdMap(record.id);
    CDdmAdapter* adapter = ddmId != 0 ? m_adapters.Find(ddmId) : nullptr;
    if (adapter == nullptr) continue;
    // Text and font items have no number to give.
    DWORD storageClass = kDdmStoredNumber;
    adapter->GetValueKind(ddmId, &storageClass);
    if (storageClass != kDdmStoredNumber) continue;
    LONG value = 0;
    if (FAILED(adapter->GetValue(nullptr, 0, ddmId, &value))) {
      ReportReadFailure(ddmId);
      // Drops whatever a failed read may have left in value; the record goes out as 0 and the loop
      // carries on with the rest.
      value = 0;
    }
    record.value = value;
  }
  return true;
}

void CSwbHandler::BuildAdapters() {
  if (m_adapters.Count() != 0) return;
  if (m_items == nullptr) m_items = std::make_unique<CDdmFeature>(m_manager);
  BuildSwbAdapters(m_manager, m_items.get(), m_adapters);
}

// Hands the settings over in a fixed order: driver records, stored block, size, dialog. Each step
// runs only if the one before succeeded. The dialog can answer 2 as well, so a caller cannot tell
// that answer from an earlier failure.
int CSwbHandler::PushSettings(HWND parent) {
  try {
    CSwbModuleScope module(OpenModule());
    if (module.Get() == nullptr) return 2;
    if (!FillDriverSettings(module.Get()) || SwbSetDriverSettings(module.Get(), m_driverSettings.data()) == 0) {
      return 2;
    }
    CSwbInfo* info = m_manager->GetSwbInfo();
    if (info == nullptr) return 2;
    const std::vector<BYTE> stored = info->GetData();
    if (SwbSetSwbSettings(module.Get(), BlockOrNull(stored), static_cast<UINT32>(stored.size()), nullptr, 0) == 0) {
      return 2;
    }
    const int size = SwbGetSizeOfSettings(module.Get());
    if (size < 0) return 2;
    // The module names the size of the block its dialog will write, and it may differ from the
    // stored one, for instance 20 bytes after 16. The negative test has to come first, since the
    // cast to size_t would turn -1 into an enormous length.
    std::vector<BYTE> settings(static_cast<size_t>(size), 0);
    int enabled = 0;
    const int result =
        SwbDisplayUI(module.Get(), parent, settings.data(), static_cast<UINT32>(settings.size()), &enabled);
    if (result == 1) {
      // Confirming and marking are separate: a dialog confirmed with marking turned off still
      // stores its block and sets "Off".
      Otpf::SetOptionString(*m_manager, "Sealwright", enabled != 0 ? "On" : "Off");
      info->SetData(settings);
    }
    return result;
  } catch (const std::bad_alloc&) {
    return 2;
  }
}

int CSwbHandler::SubmitSwbInfo(HWND window) {
  try {
    CSwbModuleScope module(OpenModule());
    if (module.Get() == nullptr || !FillDriverSettings(module.Get())) return -1;
    CSwbInfo* info = m_manager->GetSwbInfo();
    if (info == nullptr) return -1;
    const std::vector<BYTE> stored = info->GetData();
    // Reached only after the module was opened and the records were filled, so a module failure
    // gives -1 even when no block is stored.
    if (stored.empty()) return 1;
    return SwbCheckConflict(module.Get(), m_driverSettings.data(), stored.data(), static_cast<UINT32>(stored.size()),
                            window);
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

bool CSwbHandler::CompareSwbInfo(const std::vector<BYTE>& first, const std::vector<BYTE>& second, int* outputs) {
  try {
    CSwbModuleScope module(OpenModule());
    if (module.Get() == nullptr) return false;
    if (SwbSetSwbSettings(module.Get(), BlockOrNull(first), static_cast<UINT32>(first.size()), BlockOrNull(second),
                          static_cast<int>(second.size())) == 0) {
      return false;
    }
    const int count = SwbGetNumOfOutputs(module.Get());
    // The module reports failure as -1. The caller's variable is written only after this test, so
    // it keeps its value when the comparison fails.
    if (count == -1) return false;
    if (outputs != nullptr) *outputs = count;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace Otpf
