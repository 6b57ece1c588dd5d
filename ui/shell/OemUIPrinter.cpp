// The methods of IOemUI that serve the printer rather than a property
// sheet: device capabilities, driver upgrade, printer events and job
// attributes. Each prepares the device model itself, in the order of
// first-time set-up.

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <winspool.h>
#include "pal/printcore/printcore.h"
#include "pf/common/DeviceCapability.h"
#include "pf/common/LoadEvent.h"
#include "pf/common/PrinterData.h"
#include "pf/common/PrinterInfo.h"
#include "pf/description/DXDSingleton.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/devmode/DevmodeHandler.h"
#include "pf/devmode/DriverCustomizeInfo.h"
#include "pf/devmode/PrivateDevmode.h"
#include "pf/layout/ResourceHandler.h"
#include "pf/model/ModelQueries.h"
#include "ui/shell/CallTrace.h"
#include "ui/common/ModuleState.h"
#include "ui/shell/OemUI.h"

namespace Otui {
namespace {

// RefreshDeviceCapsCache recomputes exactly these capabilities after an upgrade or a first-time
// set-up, so one whose answer depends on migrated or initial settings has to be listed here to be
// refreshed with them.
constexpr WORD kRefreshedCaps[] = {DC_PAPERS, DC_BINS, DC_MAXEXTENT, DC_COLLATE,
                                   DC_DUPLEX, DC_STAPLE, DC_ENUMRESOLUTIONS, DC_COLORDEVICE};

// The TrueType faces that the PostScript core must not replace when the
// JIS2004 switch is on.
constexpr const char16_t* kJis2004Faces[] = {
    u"\uFF2D\uFF33 \u660E\u671D", u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF", u"@\uFF2D\uFF33 \u660E\u671D",
    u"@\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF", u"MS Mincho", u"MS Gothic", u"@MS Mincho", u"@MS Gothic"};

// Lower-case digits without a prefix or padding: E_NOTIMPL gives "80004001" and S_OK gives "0".
// The cast is there because %x expects an unsigned argument while HRESULT is signed. Eight digits
// and the terminator fit the buffer.
std::string Hex(HRESULT value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(value));
  return text;
}

// The stored default private devmode, refreshed from the ".dxdm" file; a
// printer whose package has none gets the one that the core's default
// request builds and stores.
bool ReadStoredDefault(Otpf::CDevmodeHandler& handler, HANDLE printer, std::vector<BYTE>& privateDevmode) {
  handler.RefreshStoredDefault();
  const BYTE* stored = handler.ReadStoredDefault();
  if (stored == nullptr) {
    // With no output buffer and a mode of zero the call returns the byte count needed, public and
    // driver part together. A failure is negative, so the comparison below stays signed; cast to
    // unsigned, it would pass as a huge size.
    const LONG size = DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0);
    if (size > static_cast<LONG>(sizeof(DEVMODEW))) {
      std::vector<BYTE> devmode(static_cast<size_t>(size));
      // Made for its side effect: the filled devmode is dropped, and the default is read again
      // from the handler afterwards.
      DocumentPropertiesW(nullptr, printer, nullptr, reinterpret_cast<DEVMODEW*>(devmode.data()), nullptr,
                          DM_OUT_BUFFER);
    }
    stored = handler.ReadStoredDefault();
  }
  // False leaves privateDevmode as the caller passed it. UpgradePrinter accepts that and goes on
  // with an empty buffer, while InitializePrinter stops.
  if (stored == nullptr) return false;
  // The length comes from the block's own head. The bytes are copied, so the caller's buffer does
  // not depend on the pointer the handler gave out.
  const DWORD size = Otpf::ReadPrivateDevmodeHead(stored).Size;
  privateDevmode.assign(stored, stored + size);
  // The model reads a private devmode of this release's size: a stored one
  // that is shorter (another release's, or a damaged one) is read as if
  // padded with zeros, never past its end.
  const DWORD full = std::max(handler.GetPrivateDevmodeSize(), handler.GetLayoutPrivateDevmodeSize());
  // With required sizes of 1000 and 1200, a stored block of 900 bytes grows to 1200, its last 300
  // being zero. A block of 1300 keeps its full length.
  if (privateDevmode.size() < full) privateDevmode.resize(full, 0);
  return true;
}

}  // namespace

// Answers a capability query in three stages: learn the core kind, filter out what the plug-in
// does not handle, and pass the rest to QueryDeviceCapability. An exception becomes E_NOTIMPL
// here, so that none crosses the interface into the caller.
HRESULT IOemUI::DeviceCapabilities(POEMUIOBJ, HANDLE hPrinter, PWSTR, WORD wCapability, PVOID pOutput,
                                   PDEVMODEW pPublicDM, PVOID pOEMDM, DWORD, DWORD* dwResult) {
  try {
    LearnCoreKind(hPrinter);
    const CCallTrace trace(IsCallTraceOn(), "IOemUI::DeviceCapabilities");
    if (trace.On()) {
      // An unnamed capability yields null, which must not reach the string concatenation.
      const char* name = DeviceCapabilityName(wCapability);
      trace.Entry(std::string("Capability = ") + (name != nullptr ? name : "UNKNOWN"));
    }
    // Stays E_NOTIMPL for a capability outside the handled set, which tells the print core to
    // answer it itself.
    HRESULT answer = E_NOTIMPL;
    if (Otpf::IsHandledDeviceCapability(wCapability, m_postScript))
      answer = QueryDeviceCapability(hPrinter, wCapability, pOutput, pPublicDM, pOEMDM, dwResult);
    trace.Exit("IOemUI::DeviceCapabilities RetValue = 0X" + Hex(answer));
    return answer;
  } catch (const std::exception& error) {
    OutputDebugStringA((std::string("otui: DeviceCapabilities: ") + error.what() + "\n").c_str());
    return E_NOTIMPL;
  }
}

// Tries the cheap answer first and opens the device model only if that fails. The handler is
// created on first use and kept in m_capsHandler, which RefreshDeviceCapsCache shares. The result
// pointer is optional and is written only on success.
HRESULT IOemUI::QueryDeviceCapability(HANDLE printer, WORD index, PVOID output, PDEVMODEW publicDevmode,
                                      PVOID privateDevmode, DWORD* result) {
  if (!m_capsHandler) {
    const Otpf::DeviceSettingServices services = Otpf::GetDeviceSettingServices();
    if (!services.createDevCapsHandler || Model() == nullptr) return E_NOTIMPL;
    m_capsHandler = services.createDevCapsHandler(*m_manager, m_postScript, printer, true);
    if (!m_capsHandler) return E_NOTIMPL;
  }
  Otpf::CDevCaps* caps = m_capsHandler->FindOrCreateCaps(index);
  if (caps == nullptr) return E_NOTIMPL;
  // Taken before either attempt, because both successful paths return this code rather than plain
  // S_OK.
  const HRESULT code = caps->GetResultCode();
  LONG answer = 0;
  // With false as its first argument the request is made before the model has been prepared for
  // this call; success ends the method here, without the costly set-up below.
  if (m_capsHandler->GetDeviceCaps(false, index, output, &answer)) {
    if (result != nullptr) *result = static_cast<DWORD>(answer);
    return code;
  }
  // Description, printer and public devmode go in before InitDeviceModel, and the preserved values
  // are loaded into the opened model. Only then is the request repeated with true.
  if (printer != nullptr) {
    AttachDescription(printer);
    m_manager->SetPrinter(printer);
  }
  if (publicDevmode != nullptr) m_manager->SetPublicDevmode(publicDevmode);
  if (InitDeviceModel(static_cast<BYTE*>(privateDevmode)) != S_OK) return E_NOTIMPL;
  m_manager->LoadPreservedValues(printer, Otpf::kLoadPrinterProperties, false, 0);
  if (!m_capsHandler->GetDeviceCaps(true, index, output, &answer)) return E_NOTIMPL;
  if (result != nullptr) *result = static_cast<DWORD>(answer);
  return code;
}

// Best effort: without a manager or a factory it returns silently, and callers get no status. An
// existing handler is reused, whichever method made it.
void IOemUI::RefreshDeviceCapsCache(HANDLE printer) {
  if (!m_capsHandler && Model() != nullptr) {
    const Otpf::DeviceSettingServices services = Otpf::GetDeviceSettingServices();
    if (services.createDevCapsHandlerForDevice)
      m_capsHandler = services.createDevCapsHandlerForDevice(*m_manager, m_postScript, printer);
  }
  if (!m_capsHandler) return;
  m_manager->LoadPreservedValues(printer, Otpf::kLoadPrinterProperties, false, 0);
  // Every answer is computed and stored again, whatever the change flags say.
  m_capsHandler->RefreshCaps(kRefreshedCaps, static_cast<DWORD>(std::size(kRefreshedCaps)),
                             Otpf::CDevCaps_Handler::kTargetPrinterData, false);
}

// Carries the stored settings through the manager, loading and then saving them under the upgrade
// kind. The result is E_NOTIMPL on every path, even after a completed migration, so it cannot be
// used to tell whether the work was done.
HRESULT IOemUI::UpgradePrinter(DWORD dwLevel, PBYTE pDriverUpgradeInfo) {
  if (dwLevel != 1 || pDriverUpgradeInfo == nullptr || Model() == nullptr) return E_NOTIMPL;
  const auto* info = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(pDriverUpgradeInfo);
  if (info->pPrinterName == nullptr) return E_NOTIMPL;
  try {
    const Otpf::COwnedPrinter printer = Otpf::OpenPrinterByName(info->pPrinterName, PRINTER_ALL_ACCESS);
    if (!printer) return E_NOTIMPL;
    // The model is opened first: a fresh object has nothing to migrate
    // otherwise.
    if (m_manager->GetEventKind() == Otpf::kLoadNone) {
      // Comes first because m_postScript, read below, chooses the core kind of the devmode
      // handler.
      LearnCoreKind(printer.Get());
      AttachDescription(printer.Get());
      EnsureCoreHelper(printer.Get());
      m_manager->SetPrinter(printer.Get());
      std::vector<BYTE> stored;
      {
        // The lock covers both making the shared handler and reading through it, and is released
        // before the model opens.
        std::lock_guard lock(DevModeLock());
        if (!m_devmodeHandler) {
          m_devmodeHandler = std::make_unique<Otpf::CDevmodeHandler>(
              printer.Get(), Otpf::kPlugInKindUi, m_postScript ? Otpf::kCoreKindPostScript : Otpf::kCoreKindUnidrv);
          m_devmodePrinter = printer.Get();
          NoteDevmodeHandlerMade();
        }
        // The result is not checked: without a stored default the buffer stays empty and
        // InitDeviceModel is given null below.
        ReadStoredDefault(*m_devmodeHandler, printer.Get(), stored);
      }
      // Moved into the member, so the memory handed to InitDeviceModel outlives this call.
      m_modelDevmode = std::move(stored);
      if (FAILED(InitDeviceModel(m_modelDevmode.empty() ? nullptr : m_modelDevmode.data()))) return E_NOTIMPL;
    }
    m_manager->LoadPreservedValues(printer.Get(), Otpf::kLoadUpgrade, false, 0);
    m_manager->SavePreservedValues(printer.Get(), Otpf::kLoadUpgrade);
    Otpf::DeletePrinterDataValue(printer.Get(), nullptr, W("DeviceFontTable"));
    // Last, so that the capabilities are computed from the settings just migrated.
    RefreshDeviceCapsCache(printer.Get());
  } catch (const std::exception& error) {
    OutputDebugStringA((std::string("otui: UpgradePrinter: ") + error.what() + "\n").c_str());
  }
  return E_NOTIMPL;
}

// Clears m_lastError first, so that after a failure its text belongs to this event. Deletion
// removes the user data, initialization runs the full set-up, and other events are declined.
HRESULT IOemUI::PrinterEvent(PWSTR pPrinterName, INT iDriverEvent, DWORD, LPARAM) {
  m_lastError.clear();
  if (pPrinterName == nullptr) return E_INVALIDARG;
  try {
    switch (iDriverEvent) {
      case PRINTER_EVENT_DELETE_CONNECTION:
      case PRINTER_EVENT_DELETE: {
        // Removal is best effort: a printer that no longer opens still gives S_OK.
        const Otpf::COwnedPrinter printer = Otpf::OpenPrinterByName(pPrinterName, PRINTER_ACCESS_USE);
        if (printer) Otpf::RemovePrinterUserData(printer.Get());
        return S_OK;
      }
      case PRINTER_EVENT_INITIALIZE: {
        // Full access is requested because the set-up writes printer data and saves settings.
        const Otpf::COwnedPrinter printer = Otpf::OpenPrinterByName(pPrinterName, PRINTER_ALL_ACCESS);
        if (!printer) {
          m_lastError = "the printer cannot be opened with full access";
          return E_FAIL;
        }
        return InitializePrinter(printer.Get());
      }
      default:
        return E_NOTIMPL;
    }
  } catch (const std::exception& error) {
    // A description that does not load.
    m_lastError = error.what();
    return E_FAIL;
  }
}

// Does nothing once a helper is present, so it may be called before each use. It reports no
// failure; a caller that depends on the helper tests m_coreHelper afterwards, as InitializePrinter
// does.
void IOemUI::EnsureCoreHelper(HANDLE printer) {
  if (m_coreHelper != nullptr) return;
  // Called without the core (a front end, a test): the helper the core
  // would have published.
  IUnknown* helper = nullptr;
  if (FAILED(pal::printcore::CreateCoreHelper(printer, nullptr, IID_IUnknown, reinterpret_cast<void**>(&helper),
                                              nullptr)) ||
      helper == nullptr)
    return;
  PublishDriverInterface(helper);
  // Gives up only the local reference from CreateCoreHelper; whatever was published has to rest on
  // a reference of its own.
  helper->Release();
}

// The order matters: the stored default feeds the model, the model feeds the data manager, and
// fonts, customization and the capability cache draw on the results. Failures up to the opening of
// the model end the set-up, while a failed save is reported only at the end.
HRESULT IOemUI::InitializePrinter(HANDLE printer) {
  // Records the reason for PrinterEvent's caller and supplies the E_FAIL, so a failing step is a
  // single return.
  auto fail = [this](const std::string& why) {
    m_lastError = why;
    return E_FAIL;
  };
  WString userEntry;
  if (Otpf::GetPrinterUserKeyPath(printer, userEntry))
    Otpf::WritePrinterDataString(printer, nullptr, W("UserEntrySubPath"), userEntry);

  LearnCoreKind(printer);
  {
    std::lock_guard lock(DevModeLock());
    // A handler is bound to the printer it was made for, so a different handle calls for a new
    // one.
    if (!m_devmodeHandler || m_devmodePrinter != printer) {
      m_devmodeHandler = std::make_unique<Otpf::CDevmodeHandler>(
          printer, Otpf::kPlugInKindUi, m_postScript ? Otpf::kCoreKindPostScript : Otpf::kCoreKindUnidrv);
      m_devmodePrinter = printer;
      NoteDevmodeHandlerMade();
    }
    if (!ReadStoredDefault(*m_devmodeHandler, printer, m_modelDevmode))
      return fail("the printer has no default settings of the driver");
  }

  AttachDescription(printer);
  // AttachDescription reports through m_description; a reason already in m_lastError is preferred
  // to the general text.
  if (m_description == nullptr)
    return fail(m_lastError.empty() ? "the printer's device description does not load" : m_lastError);
  if (Model() == nullptr) return fail("no device model manager is available");
  EnsureCoreHelper(printer);
  if (m_coreHelper == nullptr) return fail("the print core gives no helper for the printer");
  m_manager->SetPrinter(printer);
  if (std::string why; FAILED(InitDeviceModel(m_modelDevmode.data(), &why)))
    return fail(why.empty() ? "the device model does not open" : why);
  m_manager->LoadPreservedValues(printer, Otpf::kLoadPrinterInitialization, false, 0);
  // The outcome is held back so that fonts, customization and capabilities are still set up when
  // the save fails.
  const bool saved = SUCCEEDED(m_manager->SavePreservedValues(printer, Otpf::kLoadPrinterInitialization));
  // Needed before SetFontSubstitution, which builds its table from m_dataMgr and reads options
  // through it.
  SetUpDataMgr();

  SetFontSubstitution(printer);

  Otpf::CDriverCustomizeInfo customization(m_manager.get(), nullptr, printer);
  customization.Save();
  // Customized defaults are applied only under the PostScript core. The lock is taken again
  // because the handler is shared.
  if (m_postScript && customization.IsCustomized()) {
    std::lock_guard lock(DevModeLock());
    m_devmodeHandler->ApplyCustomizedDefaults(m_manager.get());
  }

  WString list;
  if (Otpf::GetDefaultResourceDllOf(m_description, "String", list)) {
    // Only the last entry of the list is stored: "a.dll,b.dll" gives "b.dll", and a list without a
    // comma is stored whole.
    const size_t comma = list.rfind(u',');
    Otpf::WritePrinterDataString(printer, nullptr, W("ResourseStringdll"),
                                 comma == WString::npos ? list : list.substr(comma + 1));
  }
  RefreshDeviceCapsCache(printer);
  return saved ? S_OK : fail("the printer's settings cannot be stored");
}

// The two cores differ: without PostScript the table is rebuilt from its defaults, while with
// PostScript only the listed faces are changed, and only when the switch is on. Leaving early
// stores nothing, so an earlier saved table stays.
void IOemUI::SetFontSubstitution(HANDLE printer) {
  const Otpf::DeviceSettingServices services = Otpf::GetDeviceSettingServices();
  if (!services.createFontSubstitute) return;
  const std::unique_ptr<Otpf::CFontSubstitute> table = services.createFontSubstitute(m_dataMgr, printer);
  if (!table) return;
  if (!m_postScript) {
    // Rebuilt from the device fonts, and stored when it holds any.
    table->SetDefaultTable();
    Otpf::FontSubstitutionTable entries;
    table->GetTable(entries);
    if (!entries.empty()) {
      table->SetTable(entries);
      table->SaveTable();
    }
    return;
  }
  std::string option;
  // A device without this option is treated like one where it is not "On".
  if (FAILED(m_dataMgr.GetOptionString("pfsst_RQ6931_JIS2004", option)) || option != "On") return;
  WString none;
  // The table takes the display text of the entry, so without that text no face can be marked and
  // nothing is saved.
  if (!Otpf::GetFeatureDisplayNameString(*m_manager, "DontSubstiture", none)) return;
  for (const char16_t* face : kJis2004Faces) table->SetSubstitution(WString(face), none);
  table->SaveTable();
}

// Level 4 first gets its duplex flag, which needs no model; outside PostScript that completes the
// answer. Otherwise the model and data manager are prepared, and the collation check decides about
// the copies.
HRESULT IOemUI::QueryJobAttributes(HANDLE hPrinter, PDEVMODEW pDevmode, DWORD dwLevel, LPBYTE lpAttributeInfo) {
  if (lpAttributeInfo == nullptr) return E_INVALIDARG;
  auto* attributes = reinterpret_cast<ATTRIBUTE_INFO_4*>(lpAttributeInfo);
  try {
    LearnCoreKind(hPrinter);
    if (dwLevel == 4) {
      // Or-ed in, so flags already set by the caller survive.
      attributes->dwDuplexFlags |= DONT_SEND_EXTRA_PAGES_FOR_DUPLEX;
      if (!m_postScript) return S_OK;
    }
    if (Model() == nullptr) return E_NOTIMPL;
    AttachDescription(hPrinter);
    EnsureCoreHelper(hPrinter);
    m_manager->SetPrinter(hPrinter);
    if (pDevmode != nullptr) m_manager->SetPublicDevmode(pDevmode);
    InitDeviceModel(nullptr);
    SetUpDataMgr();
    // Print-time values are loaded only while the save flag is clear.
    if (!m_dataMgr.GetSaveFlag()) m_dataMgr.LoadPreservedValues(hPrinter, Otpf::kLoadPrintTime, true, 0);
    return CanCollateInDevice(attributes);
  } catch (const std::exception& error) {
    OutputDebugStringA((std::string("otui: QueryJobAttributes: ") + error.what() + "\n").c_str());
    return E_NOTIMPL;
  }
}

// Changes the attributes only when collation is not "Off" and both storage options exist and read
// "False". With Collate "On", HardDisk "False" and RamDisk "True", the count stays as the caller
// set it. S_OK therefore does not mean that anything was changed.
HRESULT IOemUI::CanCollateInDevice(ATTRIBUTE_INFO_4* attributes) {
  std::string collate;
  if (FAILED(m_dataMgr.GetOptionString("Collate", collate))) return E_NOTIMPL;
  std::string hardDisk;
  std::string ramDisk;
  // A missing option is kept apart from "False": a device that does not describe its storage is
  // not taken to lack it.
  const bool haveHardDisk = SUCCEEDED(m_dataMgr.GetOptionString("HardDisk", hardDisk));
  const bool haveRamDisk = SUCCEEDED(m_dataMgr.GetOptionString("RamDisk", ramDisk));
  // Without storage the device cannot hold the copies: the spooler makes them.
  if (collate != "Off" && haveHardDisk && haveRamDisk && hardDisk == "False" && ramDisk == "False")
    attributes->dwDrvNumberOfCopies = 1;
  return S_OK;
}

}  // namespace Otui
