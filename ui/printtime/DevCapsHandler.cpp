/*
 * Answers DeviceCapabilities queries by picking an answer object for the capability index and
 * letting it produce the result. The objects are made on first use, kept as long as the handler,
 * and share its manager and, where they are given one, its cache. A query runs from GetDeviceCaps
 * through FindOrCreateCaps to the object's GetCaps; RefreshCaps walks a list of indexes the same
 * way and clears the change flags after the last of them. The device handler does this over a
 * second manager opened on the printer's stored default devmode, and keeps the caller's manager
 * when that one cannot be set up.
 */
#include "ui/printtime/DevCapsHandler.h"

#include <string>

#include <winspool.h>
#include "pf/common/CoreKind.h"
#include "pf/common/DeviceCapability.h"
#include "pf/common/LoadEvent.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/devmode/PrivateDevmode.h"
#include "pf/manager/UiDeviceModel.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otui {

CDevCaps_Handler::CDevCaps_Handler(Otpf::IDeviceModelMgr* manager, bool postScript, HANDLE printer, bool stamping)
    : m_manager(manager),
      m_postScript(postScript),
      m_printer(printer),
      m_cache(std::make_unique<CDevCapsCache>(printer, stamping)) {}

// Leaves m_manager and m_cache null, so a derived constructor must set both before the first
// query: an answer object takes the two pointers when it is made.
CDevCaps_Handler::CDevCaps_Handler(bool postScript, HANDLE printer) : m_postScript(postScript), m_printer(printer) {}

CDevCaps_Handler::~CDevCaps_Handler() = default;

// Null means that this core has no answer for the index; GetDeviceCaps then returns false and
// leaves the caller's result alone. The objects made with a null cache have no store to read from
// or write to.
std::unique_ptr<CDevCaps> CDevCaps_Handler::CreateCaps(WORD index) {
  CDevCapsCache* cache = m_cache.get();
  constexpr HRESULT kReplaces = Otpf::kDevCapsReplacesCoreAnswer;
  switch (index) {
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_PAPERNAMES:
      if (m_postScript) return std::make_unique<CDevCap_PaperCaps_PS>(m_manager, cache, m_printer);
      return std::make_unique<CDevCap_PaperCaps_Uni>(m_manager, cache, m_printer);
    case DC_DUPLEX:
      return std::make_unique<CDevCap_Duplex>(m_manager, cache, S_OK);
    case DC_STAPLE:
      return std::make_unique<CDevCap_Staple>(m_manager, cache, S_OK);
    case DC_COLLATE:
      if (m_postScript) return std::make_unique<CDevCap_CollateCaps_PS>(m_manager, cache, kReplaces);
      return std::make_unique<CDevCap_CollateCaps>(m_manager, nullptr, S_OK);
    default:
      break;
  }
  // The rest are the Unidrv core's alone.
  if (m_postScript) return nullptr;
  switch (index) {
    case DC_MINEXTENT:
    case DC_MAXEXTENT:
      return std::make_unique<CDevCap_xxxExtentCaps>(m_manager, cache, S_OK);
    case DC_BINS:
    case DC_BINNAMES:
      return std::make_unique<CDevCap_InputBinCaps>(m_manager, cache, kReplaces);
    case DC_ENUMRESOLUTIONS:
      return std::make_unique<CDevCap_EnumResolutions>(m_manager, cache, kReplaces);
    case DC_TRUETYPE:
      return std::make_unique<CDevCap_TrueType>(m_manager, nullptr, S_OK);
    case DC_ORIENTATION:
      return std::make_unique<CDevCap_OrientationCaps>(m_manager, nullptr, S_OK);
    case DC_COLORDEVICE:
      return std::make_unique<CDevCap_ColorDevice>(m_manager, cache, S_OK);
    case DC_NUP:
      return std::make_unique<CDevCap_NupCaps>(m_manager, nullptr, kReplaces);
    default:
      return nullptr;
  }
}

// IsIndex decides whether an object already made also answers this index. The returned pointer
// stays good when m_caps grows, because the vector moves the owning pointers and not the objects.
CDevCaps* CDevCaps_Handler::FindOrCreateCaps(WORD index) {
  for (const std::unique_ptr<CDevCaps>& caps : m_caps)
    if (caps->IsIndex(index)) return caps.get();
  std::unique_ptr<CDevCaps> made = CreateCaps(index);
  if (!made) return nullptr;
  m_caps.push_back(std::move(made));
  return m_caps.back().get();
}

bool CDevCaps_Handler::GetDeviceCaps(bool modelLoaded, WORD index, PVOID output, LONG* result) {
  CDevCaps* caps = FindOrCreateCaps(index);
  if (caps == nullptr) return false;
  // One answer reads several values below the user's key of the printer:
  // its path is looked up once for all of them.
  const Otpf::CPrinterUserKeySnapshot userKey(m_printer);
  // The answer object works on a copy, so a failed query leaves the caller's result as it was, and
  // a caller that passes no result still gets the output filled.
  LONG answer = result != nullptr ? *result : 0;
  if (!caps->GetCaps(index, modelLoaded, output, answer)) return false;
  if (result != nullptr) *result = answer;
  return true;
}

bool CDevCaps_Handler::RefreshCaps(const WORD* indexes, DWORD count, DWORD target, bool onlyIfChanged) {
  for (DWORD i = 0; indexes != nullptr && i < count; ++i) {
    if (!Otpf::IsHandledDeviceCapability(indexes[i], m_postScript)) continue;
    if (CDevCaps* caps = FindOrCreateCaps(indexes[i])) caps->RefreshCaps(indexes[i], target, onlyIfChanged);
  }
  // The flags go off after the whole list, since the answer objects read them to decide whether
  // they changed; clearing them earlier would make later indexes look unchanged. This also happens
  // when the list is null or empty.
  if (onlyIfChanged) ClearChangeFlags();
  return true;
}

void CDevCaps_Handler::ClearChangeFlags() {
  if (m_manager == nullptr) return;
  for (const char* flag : kCapsChangeFlags) Otpf::SetOptionString(*m_manager, flag, "Off");
}

// The handler over the printer's default settings -----------------------------------

CDevCaps_HandlerForDevice::CDevCaps_HandlerForDevice(Otpf::IDeviceModelMgr* manager, bool postScript, HANDLE printer)
    : CDevCaps_Handler(postScript, printer), m_callerManager(manager) {
  // The caller's manager is the fallback: it stays in use when the printer has no stored devmode,
  // the private part is not found, or the second manager does not open.
  m_manager = manager;
  DWORD needed = 0;
  // This call passes no buffer and fails by design; it yields the byte count for the real one.
  GetPrinterW(printer, 8, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  const DEVMODEW* stored = nullptr;
  if (needed >= sizeof(PRINTER_INFO_8W) && GetPrinterW(printer, 8, info.data(), needed, &needed))
    stored = reinterpret_cast<const PRINTER_INFO_8W*>(info.data())->pDevMode;
  BYTE* privatePart = nullptr;
  if (stored != nullptr && stored->dmSize + stored->dmDriverExtra > 0) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(stored);
    // The devmode is copied into a member because info is gone when the constructor ends, while
    // the second manager is set up on the copy and lives on.
    m_devmode.assign(bytes, bytes + stored->dmSize + stored->dmDriverExtra);
    privatePart = Otpf::FindOemPrivateDevmode(reinterpret_cast<DEVMODEW*>(m_devmode.data()), m_devmode.size(),
                                              postScript ? Otpf::kCoreKindPostScript : Otpf::kCoreKindUnidrv);
  }
  if (privatePart != nullptr && manager != nullptr) {
    std::unique_ptr<Otpf::IDeviceModelMgr> own = Otpf::MakeUiDeviceModelMgr();
    if (own) {
      HANDLE managerPrinter = manager->GetPrinter();
      own->SetPrinter(managerPrinter);
      own->SetPrivateDevmode(privatePart);
      own->SetPublicDevmode(reinterpret_cast<DEVMODEW*>(m_devmode.data()));
      if (postScript)
        own->SetPsCoreHelper(manager->GetPsCoreHelper());
      else
        own->SetUniCoreHelper(manager->GetUniCoreHelper());
      own->SetDescriptionAccess(manager->GetDescriptionAccess());
      if (SUCCEEDED(own->Open(1))) {
        own->LoadPreservedValues(managerPrinter, Otpf::kLoadPrinterProperties, false, 0);
        // The caller's flags are copied after the stored values are loaded, so that loading cannot
        // replace them. A flag the caller's manager cannot give keeps its loaded value.
        for (const char* flag : kCapsChangeFlags) {
          std::string option;
          if (SUCCEEDED(manager->GetOptionString(flag, option))) Otpf::SetOptionString(*own, flag, option);
        }
        m_ownManager = std::move(own);
        m_manager = m_ownManager.get();
      }
    }
  }
  m_cache = std::make_unique<CDevCapsCache>(printer, true);
}

// m_caps belongs to the base class and would otherwise be destroyed after m_ownManager.
CDevCaps_HandlerForDevice::~CDevCaps_HandlerForDevice() {
  // The answer objects read the owned manager: they go first.
  m_caps.clear();
}

void CDevCaps_HandlerForDevice::ClearChangeFlags() {
  CDevCaps_Handler::ClearChangeFlags();
  if (m_manager == nullptr) return;
  // Without a second manager both pointers are the same, and the base call has already cleared the
  // flags there.
  if (m_callerManager != nullptr && m_callerManager != m_manager)
    for (const char* flag : kCapsChangeFlags) Otpf::SetOptionString(*m_callerManager, flag, "Off");
  m_manager->SavePreservedValues(m_printer, Otpf::kLoadPrinterProperties);
}

// One flag that is "On" settles it before the forms database is looked at. A flag that cannot be
// read counts as off, and with a null manager the forms database alone decides.
bool IsDevCapsRefreshNeeded(HANDLE printer, Otpf::IDeviceModelMgr* manager) {
  if (manager != nullptr) {
    for (const char* flag : kCapsChangeFlags) {
      std::string option;
      if (SUCCEEDED(manager->GetOptionString(flag, option)) && option == "On") return true;
    }
  }
  CDevCapsCache cache(printer, true);
  return !cache.IsFormDBUnchanged();
}

}  // namespace Otui
