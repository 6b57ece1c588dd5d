/*
 * Keeps in-memory copies of the font substitution pairs, the watermark lists and the
 * security-marking data between their loading from the driver's stores and their saving back.
 * Attach supplies the manager, printer and scope that the other methods work with; without a
 * manager the loads and saves return false. Adding or deleting a watermark changes only the copy
 * until SaveUserWatermarks runs. Watermark walks go through the model's current watermark, so a
 * guard object puts that back afterwards. The device query parses an address block, runs the query
 * and, when it succeeds, saves the values and refreshes the capability answers through a newly
 * opened printer handle.
 */
#include "pf/ddm/DdmEscapeStore.h"

#include <array>
#include <cstring>
#include <memory>

#include <windows.h>
#include <winspool.h>
#include "pf/common/LoadEvent.h"
#include "pf/common/PrinterInfo.h"
#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstHandler.h"
#include "pf/description/DeviceDescription.h"
#include "pf/devmode/SwbInfo.h"
#include "pf/layout/LayoutHandler.h"
#include "pf/layout/ResourceHandler.h"
#include "pf/manager/DataMgrImpl.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

namespace {

// The answers an application sees first, refreshed together: DC_PAPERS,
constexpr std::array<WORD, 6> kRefreshedCaps = {DC_PAPERS, DC_BINS, DC_MAXEXTENT, DC_COLLATE, DC_DUPLEX, DC_STAPLE};

// The query's own failures 1 to 8, as the request reports them.
constexpr LONG kFirstQueryFailure = -27;
constexpr LONG kQueryFailures = 8;

// The event whose store keeps the security-marking blob of a scope: printer
// data for the shared defaults, the user's copy (printer data as fallback)
// otherwise; none for any other scope.
DWORD SwbEventOfScope(DWORD scope) {
  switch (scope) {
    case 0:
      return kLoadPrintingPreferences;
    case 1:
      return kLoadPrintingDefaults;
    default:
      return kLoadNone;
  }
}

// The zero-terminated text in [first, end) of the data; false without a
// terminator there.
bool TextIn(const BYTE* data, DWORD first, DWORD end, std::string& text) {
  // The scan stops at end, so a text that fills its range without a zero is refused rather than
  // read further. An empty range gives false, while a zero at first gives true with an empty text.
  for (DWORD at = first; at < end; ++at) {
    if (data[at] == 0) {
      text.assign(reinterpret_cast<const char*>(data + first), at - first);
      return true;
    }
  }
  return false;
}

// The data manager the list walks and the query work through: the object's
// manager and printer.
void BindDataMgr(CDataMgr& dataMgr, IDeviceModelMgr* manager, HANDLE printer) {
  dataMgr.SetDeviceModelMgr(manager);
  dataMgr.SetPrinter(printer);
}

// A walk over the watermark lists: it works through a data manager over the
// object's manager and, however it ends, puts the model's current watermark
// back.
class CListWalk {
 public:
  // The backup is taken before the walk's owner can select anything. When it fails, nothing is
  // marked as saved and the destructor leaves the model as the walk left it.
  CListWalk(IDeviceModelMgr& manager, HANDLE printer) : m_backup(manager) {
    BindDataMgr(m_dataMgr, &manager, printer);
    m_backup.Backup();
  }
  // Runs on each return path of the walking method, while both members still exist, since members
  // are destroyed after this body.
  ~CListWalk() { m_backup.Restore(); }
  CListWalk(const CListWalk&) = delete;
  CListWalk& operator=(const CListWalk&) = delete;
  CDataMgr& Data() { return m_dataMgr; }

 private:
  CDataMgr m_dataMgr;
  CWatermarkBackup m_backup;
};

}  // namespace

// --- Backup of the current watermark ------------------------------------------

bool CWatermarkBackup::Backup() {
  // The saved mark is set last and only after the record was read, so Restore can never write back
  // a record that was not filled.
  CWatermarkInfo info(m_manager);
  if (!info.GetWatermark(m_record)) return false;
  m_manager.GetOptionString("wmName", m_name);
  m_saved = true;
  return true;
}

// Writes the record first and the name after it, then clears the mark, so a second call does
// nothing until another Backup succeeds.
void CWatermarkBackup::Restore() {
  if (!m_saved) return;
  CWatermarkInfo info(m_manager);
  info.m_record = m_record;
  info.Save();
  Otpf::SetOptionString(m_manager, "wmName", m_name);
  m_saved = false;
}

// --- The store ------------------------------------------------------------------

CDdmEscapeStore::~CDdmEscapeStore() {
  // The name is non-empty only after GetTempFileNameW has created the file, so an object that was
  // never asked for a path deletes nothing.
  if (!m_temporaryFile.empty()) DeleteFileW(m_temporaryFile.c_str());
}

// Only stores the values: lists loaded earlier stay as they are, and neither this method nor the
// destructor closes the printer handle.
void CDdmEscapeStore::Attach(IDeviceModelMgr* manager, HANDLE printer, DWORD scope) {
  m_manager = manager;
  m_printer = printer;
  m_scope = scope;
}

std::shared_ptr<CWaterMarkPreDef> CDdmEscapeStore::Predefined(IDataMgr& dataMgr) {
  return m_sources.predefined(dataMgr);
}

std::shared_ptr<CWaterMarkUserDef> CDdmEscapeStore::UserStore(IDataMgr& dataMgr) { return m_sources.user(dataMgr); }

// Starts from the general services and replaces just those creators that m_sources supplies, so
// one can be exchanged while the others keep their usual behaviour. Callers still test the creator
// they need, because it may be empty in both places.
DeviceSettingServices CDdmEscapeStore::Services() const {
  DeviceSettingServices services = GetDeviceSettingServices();
  if (m_sources.services.createFontSubstitute) services.createFontSubstitute = m_sources.services.createFontSubstitute;
  if (m_sources.services.createDevCapsHandler) services.createDevCapsHandler = m_sources.services.createDevCapsHandler;
  if (m_sources.services.createConfigurationQuery) {
    services.createConfigurationQuery = m_sources.services.createConfigurationQuery;
  }
  return services;
}

// --- Font substitution ---------------------------------------------------------------

bool CDdmEscapeStore::LoadFontSubstitutionList() {
  const DeviceSettingServices services = Services();
  if (m_manager == nullptr || !services.createFontSubstitute) return false;
  CDataMgr dataMgr;
  BindDataMgr(dataMgr, m_manager, m_printer);
  const std::unique_ptr<CFontSubstitute> table = services.createFontSubstitute(dataMgr, m_printer);
  if (!table) return false;
  // The defaults go in before the stored table is loaded on top of them; the reverse order would
  // put the defaults over what was loaded.
  table->SetDefaultTable();
  table->LoadTable();
  FontSubstitutionTable pairs;
  table->GetTable(pairs);
  // The old pairs are dropped only here, after the table exists, so an earlier failure leaves the
  // previous list usable. With emplace, the first of two names sharing an ANSI form is kept.
  m_fonts.clear();
  for (const auto& [trueType, device] : pairs) m_fonts.emplace(WideToAnsi(trueType), WideToAnsi(device));
  return true;
}

bool CDdmEscapeStore::SaveFontSubstitutionList(HANDLE printer) {
  const DeviceSettingServices services = Services();
  if (m_manager == nullptr || !services.createFontSubstitute) return false;
  FontSubstitutionTable pairs;
  for (const auto& [trueType, device] : m_fonts) pairs.emplace(AnsiToWide(trueType), AnsiToWide(device));
  CDataMgr dataMgr;
  BindDataMgr(dataMgr, m_manager, m_printer);
  // The table is created for the printer passed in, while the data manager stays bound to the
  // attached one; the two handles may differ.
  const std::unique_ptr<CFontSubstitute> table = services.createFontSubstitute(dataMgr, printer);
  if (!table) return false;
  table->SetTable(pairs);
  table->SaveTable();
  return true;
}

// --- Watermark lists ------------------------------------------------------------------

bool CDdmEscapeStore::LoadWatermarkLists() {
  if (m_manager == nullptr) return false;
  CListWalk walk(*m_manager, m_printer);
  CDataMgr& dataMgr = walk.Data();
  bool complete = true;
  // A name that cannot be selected is passed over; one selected whose
  // record cannot be read makes the load incomplete. The first of two names
  // with the same ANSI form wins. An empty name (the gap a repeated "Order"
  // leaves in the user's list) would end the name list the application
  // reads, so it is passed over before it is selected.
  const auto take = [&](const WString& name, const auto& select, EscapeWatermarkList& list) {
    // The order of the tests matters: select runs only for a non-empty name, and it is what puts
    // the watermark into the model, from where GetWatermark then reads the record.
    if (name.empty() || FAILED(select())) return;
    WatermarkRecord record{};
    CWatermarkInfo info(*m_manager);
    if (info.GetWatermark(record)) {
      list.emplace(WideToAnsi(name), record);
    } else {
      complete = false;
    }
  };
  m_defaultWatermarks.clear();
  m_userWatermarks.clear();
  const std::shared_ptr<CWaterMarkPreDef> predefined = Predefined(dataMgr);
  for (const WString& name : predefined->GetNames()) {
    take(name, [&] { return predefined->ApplyToFeatures(dataMgr, name); }, m_defaultWatermarks);
  }
  const std::shared_ptr<CWaterMarkUserDef> userStore = UserStore(dataMgr);
  CWaterMarkUserDef& user = *userStore;
  std::vector<WString> names;
  user.GetNames(names);
  for (const WString& name : names) take(name, [&] { return user.Load(dataMgr, name); }, m_userWatermarks);
  return complete;
}

bool CDdmEscapeStore::SaveUserWatermarks() {
  if (m_manager == nullptr) return false;
  CListWalk walk(*m_manager, m_printer);
  CDataMgr& dataMgr = walk.Data();
  const std::shared_ptr<CWaterMarkUserDef> userStore = UserStore(dataMgr);
  CWaterMarkUserDef& user = *userStore;
  std::vector<WString> names;
  user.GetNames(names);
  // Deletes stored watermarks that are gone from the copy. Names are compared in their ANSI form,
  // the form of the map's keys, and the loop runs over a separate list of names, so deleting does
  // not disturb it.
  for (const WString& name : names) {
    if (!name.empty() && m_userWatermarks.count(WideToAnsi(name)) == 0) user.Delete(name);
  }
  bool complete = true;
  for (const auto& [name, record] : m_userWatermarks) {
    CWatermarkInfo info(*m_manager);
    // The store's Save receives only a name, so the record has to be written into the model first.
    // One whose record the model refuses is skipped; otherwise the previous watermark would be
    // stored under this name.
    info.m_record = record;
    if (!info.Save()) continue;
    if (FAILED(user.Save(dataMgr, AnsiToWide(name)))) complete = false;
  }
  return complete;
}

LONG CDdmEscapeStore::SelectWatermark(const std::string& name) {
  // A predefined watermark wins over a user one of the same name. The lookup comes before the
  // manager check, so an unknown name is answered with kNameNotInList even when nothing is
  // attached.
  auto found = m_defaultWatermarks.find(name);
  if (found == m_defaultWatermarks.end()) {
    found = m_userWatermarks.find(name);
    if (found == m_userWatermarks.end()) return kNameNotInList;
  }
  if (m_manager == nullptr) return kFailure;
  CWatermarkInfo info(*m_manager);
  info.m_record = found->second;
  if (!info.Save()) return kFailure;
  if (FAILED(Otpf::SetOptionString(*m_manager, "wmName", WideToUtf8(AnsiToWide(name))))) return kFailure;
  return kDone;
}

LONG CDdmEscapeStore::AddUserWatermark(const std::string& name) {
  // An empty name could never be stored and would end the name list that
  // the application reads.
  if (name.empty() || m_defaultWatermarks.count(name) != 0 || m_manager == nullptr) return kFailure;
  // Takes the watermark currently set in the model, not one passed by the caller. An existing user
  // entry of that name is overwritten, and a failed read leaves the list unchanged.
  WatermarkRecord record{};
  CWatermarkInfo info(*m_manager);
  if (!info.GetWatermark(record)) return kFailure;
  m_userWatermarks[name] = record;
  return kDone;
}

LONG CDdmEscapeStore::DeleteUserWatermark(const std::string& name) {
  return m_userWatermarks.erase(name) != 0 ? kDone : kNameNotInList;
}

// --- Security-marking copy ----------------------------------------------------------

bool CDdmEscapeStore::LoadSecurityMarkingCopy() {
  // Scopes other than 0 and 1 have no store, so they fail before anything is read and the earlier
  // copy stays.
  const DWORD event = SwbEventOfScope(m_scope);
  if (m_manager == nullptr || event == kLoadNone) return false;
  CSwbInfo swb(m_manager);
  if (!swb.Load(m_printer, event)) return false;
  m_securityMarking = swb.GetData();
  return true;
}

bool CDdmEscapeStore::SaveSecurityMarkingCopy() {
  const DWORD event = SwbEventOfScope(m_scope);
  // An empty copy is refused, so calling this without a successful load cannot replace the stored
  // data with nothing.
  if (m_securityMarking.empty() || m_manager == nullptr || event == kLoadNone) return false;
  CSwbInfo swb(m_manager);
  swb.SetData(m_securityMarking);
  return swb.Save(m_printer, event);
}

// --- Temporary document-property file -----------------------------------------------

std::string CDdmEscapeStore::GetTemporaryFilePath() {
  if (m_temporaryFile.empty()) {
    WCHAR folder[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, folder);
    WCHAR file[MAX_PATH] = {};
    // GetTempPathW returns 0 on failure and the needed length when the buffer is too small, hence
    // both bounds. With 0 as its number, GetTempFileNameW picks a unique name and creates the
    // file. After a failure the member stays empty and the next call tries again.
    if (length >= 1 && length < MAX_PATH && GetTempFileNameW(folder, W("ddm"), 0, file) != 0) {
      m_temporaryFile = file;
    }
  }
  return WideToUtf8(m_temporaryFile);
}

// --- Capabilities and the device query --------------------------------------------------

void CDdmEscapeStore::RefreshDeviceCapsFor(HANDLE printer, bool postScript, DWORD requestFlags) {
  const DeviceSettingServices services = Services();
  if (m_manager == nullptr || !services.createDevCapsHandler) return;
  const std::unique_ptr<CDevCaps_Handler> handler =
      services.createDevCapsHandler(*m_manager, postScript, printer, true);
  if (!handler) return;
  // Bit 0 of the flags chooses the destination: 1 or 3 selects printer data, 0 or 2 the user's
  // copy.
  const DWORD target =
      (requestFlags & 1) != 0 ? CDevCaps_Handler::kTargetPrinterData : CDevCaps_Handler::kTargetUser;
  handler->RefreshCaps(kRefreshedCaps.data(), static_cast<DWORD>(kRefreshedCaps.size()), target, false);
}

LONG CDdmEscapeStore::QueryDeviceConfigurationRequest(const BYTE* data, DWORD size, bool postScript) {
  if (data == nullptr || size == 0 || data[0] == 0) return kNoAddress;
  std::string address;
  std::string community;
  // The address must end before kCommunityOffset and the community starts exactly there. The
  // minimum keeps the first scan inside a shorter block, which then fails on the community because
  // its range is empty.
  if (!TextIn(data, 0, std::min(size, kCommunityOffset), address) ||
      !TextIn(data, kCommunityOffset, size, community)) {
    return kFailure;
  }
  const DeviceSettingServices services = Services();
  if (m_manager == nullptr || !services.createConfigurationQuery) return kFailure;
  CDeviceDescription_PlugIn* description = m_manager->GetDescriptionAccess();
  if (description == nullptr) return kFailure;

  CDataMgr dataMgr;
  BindDataMgr(dataMgr, m_manager, m_printer);
  CResourceHandler resources(description->GetDirectory());
  CLayoutHandler layout;
  layout.Initialize(description, m_manager);
  const std::unique_ptr<CCstHandler> constraints = CCstHandler::Create(description, m_manager);
  // The data manager gets plain pointers to these locals, which keep their ownership. They must
  // outlive the query and SavePreservedValues below, so they belong to the whole function rather
  // than an inner block.
  dataMgr.SetResourceHandler(&resources);
  dataMgr.SetLayoutHandler(&layout);
  dataMgr.SetConstraintHandler(constraints.get());

  const std::unique_ptr<CADCInfomationControl> query = services.createConfigurationQuery(nullptr, dataMgr);
  if (!query) return kFailure;
  const LONG result = query->QueryForAddress(address, community);
  // Maps 1 to -27, 3 to -29 and 8 to -34. Zero goes on to the saving steps, and any other result
  // becomes the general failure.
  if (result >= 1 && result <= kQueryFailures) return kFirstQueryFailure - (result - 1);
  if (result != 0) return kFailure;

  // Level 4 must match the PRINTER_INFO_4W cast below. It is loaded for the printer's name, with
  // which a second handle is opened with full access; the saving and refreshing use that handle
  // instead of the attached one.
  CPrinterInfo info(m_printer, 4);
  if (!info.Load() || info.As<PRINTER_INFO_4W>()->pPrinterName == nullptr) return kFailure;
  const COwnedPrinter printer = OpenPrinterByName(info.As<PRINTER_INFO_4W>()->pPrinterName, PRINTER_ALL_ACCESS);
  if (!printer) return kPrinterNotOpened;
  dataMgr.SavePreservedValues(printer.Get(), kLoadDeviceQuery);
  // The 1 sets bit 0, so the refreshed answers go to printer data; this comes after the queried
  // values have been handed over for saving.
  RefreshDeviceCapsFor(printer.Get(), postScript, 1);
  return kDone;
}

}  // namespace Otpf
