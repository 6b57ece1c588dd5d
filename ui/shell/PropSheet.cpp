/*
 * Carries a property sheet from INIT through OK to DESTROY. PropSheetPageCallback turns the core's
 * reasons into Init, SetResult and Destroy and hands their result back in the info block. Init
 * starts COM and builds the tabs; SetResult works out the UI mode, settles the hand-off file and
 * the output bins, saves, and refreshes the device capabilities only after a successful save. The
 * document sheet also keeps a count of open sheets, raised once by Init and lowered by Destroy or
 * the destructor, whichever comes first. The data manager is shared by all these steps and is not
 * owned by the sheet.
 */
#include "ui/shell/PropSheet.h"

#include <list>

#include <objbase.h>
#include "pal/base/utf.h"
#include "pf/common/LoadEvent.h"
#include "pf/common/ProcessEnvironment.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/ddm/DeviceSettingServices.h"
#include "pf/devmode/DocPropFile.h"
#include "pf/devmode/SettleOnSave.h"
#include "pf/model/DeviceModelMgr.h"
#include "ui/display/DspCreator.h"

namespace Otui {
namespace {


// An empty path, a missing file and a folder all give false.
bool FileExists(const WString& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

CPropSheet::CPropSheet(HANDLE comPropSheet, OEMUIPSPARAM* block, PFNCOMPROPSHEET sheetFunction, int sheetKind,
                       Otpf::IDataMgr* dataMgr, bool postScript)
    : m_context(comPropSheet, block, sheetFunction, sheetKind), m_dataMgr(dataMgr), m_postScript(postScript) {}

CPropSheet::~CPropSheet() {
  // Left to the member's own destruction, the tabs would go after the destructor's body and so
  // after CoUninitialize.
  m_tabs.clear();
  if (m_comInitialised) CoUninitialize();
}

LONG CPropSheet::Init() {
  // S_FALSE, for a thread that already has COM, also counts as success and needs its own
  // CoUninitialize. A failure must not be balanced, so the flag stays false and the tabs are built
  // all the same.
  if (!m_comInitialised) m_comInitialised = SUCCEEDED(CoInitialize(nullptr));
  return BuildTabs();
}

LONG CPropSheet::BuildTabs() {
  std::list<std::string> names;
  m_dataMgr->EnumTabs(m_context.sheetKind == kSheetKindDocument ? "DOCPROP" : "DEVPROP", names);
  Otpf::CDspCreator creator;
  for (const std::string& name : names) {
    std::unique_ptr<Otpf::CDspBase> tab = creator.CreateTab(&m_context, m_dataMgr, m_context.permission, name);
    // A layout name that yields no tab is skipped, so TabCount can be lower than the number of
    // names.
    if (!tab) continue;
    tab->Create();
    m_tabs.push_back(std::move(tab));
  }
  return 0;
}

LONG CPropSheet::Destroy() {
  m_tabs.clear();
  if (m_comInitialised) {
    CoUninitialize();
    // Cleared so that the destructor does not uninitialise a second time and a later Init can
    // start COM again.
    m_comInitialised = false;
  }
  return 0;
}

void CPropSheet::FindOutputBinSolutions(Otpf::CFinalSolutionsInfo& solutions) {
  Otpf::FindRequiredOutputBins(*m_dataMgr, solutions);
}

void CPropSheet::SettleHandOffFile() {
  const Otpf::DeviceSettingServices services = Otpf::GetDeviceSettingServices();
  std::string recorded;
  m_dataMgr->GetOptionString("DocPropFileName", recorded);
  // The name comes with a devmode an application supplies: only a file this
  // user registered is taken over.
  const WString path = pal::utf::ToUtf16(recorded);
  // The service is tested before it is called because an unset std::function throws. Without that
  // service no recorded name is kept.
  if (FileExists(path) && Otpf::IsUsableDocPropFilePath(path) && services.isRegisteredDocPropFile &&
      services.isRegisteredDocPropFile(m_context.printer, path))
    return;
  WString made;
  if (services.createDocPropFile && services.createDocPropFile(m_context.printer, m_context.window, made))
    m_dataMgr->SetOptionString("DocPropFileName", pal::utf::ToUtf8(made));
}

void CPropSheet::ShowNotSaved() {
  WString modules;
  m_dataMgr->GetResourceDlls("String", modules);
  Otpf::CCstMessage_68 message(m_dataMgr, modules, m_context.window);
  message.Show();
}

void CPropSheet::RefreshCapabilities(int mode) {
  const Otpf::DeviceSettingServices services = Otpf::GetDeviceSettingServices();
  Otpf::IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  if (manager == nullptr) return;
  std::unique_ptr<Otpf::CDevCaps_Handler> handler;
  DWORD target = 0;
  // Without permission no handler is made and the function returns below. The document properties
  // mode matches neither branch and ends the same way.
  if (mode == Otpf::kLoadPrinterProperties && m_context.permission) {
    if (services.isDevCapsRefreshNeeded && services.isDevCapsRefreshNeeded(m_context.printer, *manager) &&
        services.createDevCapsHandlerForDevice) {
      handler = services.createDevCapsHandlerForDevice(*manager, m_postScript, m_context.printer);
      target = Otpf::CDevCaps_Handler::kTargetPrinterData;
    }
  } else if (mode == Otpf::kLoadPrintingDefaults || mode == Otpf::kLoadPrintingPreferences) {
    // The printing defaults write the printer's answers without a new stamp:
    // the users' copies stay valid, as only a change of the device makes
    // them stale. A user's preferences stamp only that user's own copy.
    const bool stamping = mode == Otpf::kLoadPrintingPreferences;
    if (services.createDevCapsHandler)
      handler = services.createDevCapsHandler(*manager, m_postScript, m_context.printer, stamping);
    target = mode == Otpf::kLoadPrintingDefaults ? Otpf::CDevCaps_Handler::kTargetPrinterData
                                                 : Otpf::CDevCaps_Handler::kTargetUser;
  }
  if (!handler) return;
  static constexpr WORD kIndexes[] = {DC_PAPERS, DC_BINS, DC_MAXEXTENT, DC_COLLATE, DC_DUPLEX, DC_STAPLE};
  handler->RefreshCaps(kIndexes, static_cast<DWORD>(std::size(kIndexes)), target, true);
}

LONG CPropSheet::SetResult(PROPSHEETUI_INFO* info, SETRESULT_INFO* result) {
  // The result also stays in the context, where it can be read after the call.
  m_context.lastResult = Settle(info, result);
  return m_context.lastResult;
}

LONG CPropSheet::Settle(PROPSHEETUI_INFO*, SETRESULT_INFO*) {
  // Settings are never saved for "not yet computed": a sheet confirmed
  // before any page opened computes its mode now.
  const int mode = m_context.GetUIMode(m_context.window);
  // Done before the save, so that the file's name is already among the settings when SaveOnOk
  // runs.
  if (mode == Otpf::kLoadDocumentProperties) SettleHandOffFile();

  // The same sequence as the command line's save; a sheet's save stands for
  // its own event.
  Otpf::CFinalSolutionsInfo solutions;
  FindOutputBinSolutions(solutions);
  Otpf::SaveOnOkRequest request;
  request.printer = m_context.printer;
  request.owner = m_context.window;
  request.coreKind = m_postScript ? 1 : 0;
  request.events = {static_cast<DWORD>(mode)};
  request.outputBins = &solutions;
  const Otpf::SaveResult result = Otpf::SaveOnOk(*m_dataMgr, request);
  // A save that fails keeps the sheet open: "saved" must mean saved.
  if (result == Otpf::SaveResult::NotStored) ShowNotSaved();
  // Other failures keep the sheet open too, but without the message above. The refresh below is
  // reached only with stored settings.
  if (result != Otpf::SaveResult::Saved) return E_FAIL;
  RefreshCapabilities(mode);
  return 0;
}

CDocumentPropSheet::CDocumentPropSheet(HANDLE comPropSheet, OEMUIPSPARAM* block, PFNCOMPROPSHEET sheetFunction,
                                       Otpf::IDataMgr* dataMgr, bool postScript)
    : CPropSheet(comPropSheet, block, sheetFunction, kSheetKindDocument, dataMgr, postScript) {}

// Covers a sheet that goes away without DESTROY; after a DESTROY the key is gone and this does
// nothing.
CDocumentPropSheet::~CDocumentPropSheet() { LowerSheetCount(); }

void CDocumentPropSheet::LowerSheetCount() {
  // The key doubles as the sign that this sheet has been counted, so the count is lowered at most
  // once for each raise.
  if (!m_countKey) return;
  CBidiExe::DecrementSheetCount(*m_countKey);
  m_countKey.reset();
}

LONG CDocumentPropSheet::Init() {
  // In a protected-mode browser the user's watermarks and custom forms are
  // hidden, never deleted: they serve every printer of the driver.
  m_dataMgr->SetOptionString("IsIEProtectedProcess", Otpf::IsIEProtectedModeProcess() ? "True" : "False");
  if (!m_countKey) {
    Otpf::IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
    m_countKey = std::make_unique<BidiSettingsKey>();
    // The printer is kept in the key, so the count is lowered on the same printer it was raised
    // on.
    m_countKey->printer = manager != nullptr ? manager->GetPrinter() : m_context.printer;
    CBidiExe::IncrementSheetCount(*m_countKey);
  }
  return CPropSheet::Init();
}

LONG CDocumentPropSheet::Destroy() {
  LowerSheetCount();
  return CPropSheet::Destroy();
}

CDevicePropSheet::CDevicePropSheet(HANDLE comPropSheet, OEMUIPSPARAM* block, PFNCOMPROPSHEET sheetFunction,
                                   Otpf::IDataMgr* dataMgr, bool postScript)
    : CPropSheet(comPropSheet, block, sheetFunction, kSheetKindDevice, dataMgr, postScript) {}

LONG PropSheetPageCallback(CPropSheet* sheet, PROPSHEETUI_INFO* info, LPARAM lParam) {
  // The info pointer is tested before its version is read. A refused call leaves info->Result
  // untouched.
  if (info == nullptr || info->Version != PROPSHEETUI_INFO_VERSION || sheet == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LONG result = 0;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      result = sheet->Init();
      break;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      // Static because the caller reads the title after this function has returned.
      static WCHAR title[] = W("OEM UI Page");
      if (auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam)) header->pTitle = title;
      break;
    }
    case PROPSHEETUI_REASON_DESTROY:
      result = sheet->Destroy();
      break;
    case PROPSHEETUI_REASON_SET_RESULT:
      result = sheet->SetResult(info, reinterpret_cast<SETRESULT_INFO*>(lParam));
      break;
    default:
      break;
  }
  // Going through LONG_PTR keeps the sign: in a 64-bit process E_FAIL, 0x80004005, becomes
  // 0xFFFFFFFF80004005 and still reads as negative.
  info->Result = static_cast<ULONG_PTR>(static_cast<LONG_PTR>(result));
  return result;
}

}  // namespace Otui
