/*
 * Keeps two collections of paper forms, the spooler's forms database and the user's registry keys,
 * and answers for both through CForm. A call on the front takes the process-wide lock, picks a
 * store by the record's kind and passes the work on. The stores answer lookups and lists from
 * vectors in memory that Reload rebuilds, so each successful add, change or delete ends with a
 * reload. Init has to run before the other operations find a store, and CManagerForms::Get runs it
 * at each use. The probed access level is shared by all fronts of the process.
 */
#include "pf/model/Form.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <type_traits>

#include <winspool.h>
#include "pf/common/CriticalSection2.h"
#include "pf/common/LocaleHelpers.h"
#include "pf/common/PrinterInfo.h"
#include "pf/common/ProcessState.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DXDSingleton.h"
#include "pf/description/DeviceDescription.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/layout/ResourceHandler.h"
#include "pf/model/DataMgr.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

namespace {

constexpr WCHAR kCustomFormsKey[] = W("CustomForms");
constexpr WCHAR kFormLength[] = W("FormLength");
constexpr WCHAR kFormWidth[] = W("FormWidth");
constexpr WCHAR kFormPaperType[] = W("FormPaperType");
constexpr WCHAR kProbeFormName[] = W("FormForTryDBAccess");
constexpr int kProbeAttempts = 100;

// The fronts' lock: never torn down by static destruction, so that a call
// during process exit still finds it; released with the module.
CProcessWide<CCriticalSection2> g_formLock;
// The lock has to be re-entrant: Get holds it while calling Init, and CanAccessFormDatabase holds
// it across AddForm, UpdateForm and DeleteForm, which take it again.
CCriticalSection2& FormLock() { return g_formLock.Get(); }

// The process's access level to the forms database, 0 until probed.
DWORD g_accessLevel = 0;

// A description limit: its decimal text, 0 when missing or not a number.
template <class Source>
DWORD ReadLimit(Source* source, const char* keyword) {
  std::string text;
  UINT32 value = 0;
  if (source == nullptr) return 0;
  HRESULT read = E_FAIL;
  // The two kinds of source are read differently, a device model manager through a free function
  // and any other source through its own member. The branch is settled at compile time, so a
  // source needs to support only its own way.
  if constexpr (std::is_base_of_v<IDeviceModelMgr, Source>)
    read = GetGlobalAttributeString(*source, keyword, text);
  else
    read = source->GetGlobalAttributeString(keyword, text);
  // A limit of 0 means that nothing is shown: the common store then puts all its forms on the
  // other list, and the local store stops before its first key.
  if (FAILED(read) || text.empty() || !ParseDecimalUInt(text.c_str(), &value)) return 0;
  return value;
}

// The key name is the name's hexadecimal form, in either case: a key
// with a stray character decodes to a shorter name and is none.
bool IsHexFormOf(const WString& keyName, const WString& name) {
  // Decoding alone does not prove that a key is well formed, so the name is encoded again and must
  // give the same text. Sizes are compared first, because std::equal reads keyName for the whole
  // length of hex.
  const WString hex = WideToHex(name);
  return hex.size() == keyName.size() &&
         std::equal(hex.begin(), hex.end(), keyName.begin(), [](WCHAR lower, WCHAR key) {
           // Only the key's side is folded to lower case, which relies on WideToHex writing its
           // letters in lower case.
           return lower == (key >= u'A' && key <= u'F' ? static_cast<WCHAR>(key - u'A' + u'a') : key);
         });
}

WString CustomFormsPath(HANDLE printer) {
  WString base;
  try {
    GetUserRegistryBaseKey(base, printer);
  } catch (const std::exception&) {
    // An empty path marks a store without a base key; CFormLocal::Reload and AddForm test for it
    // and fail before touching the registry.
    return {};
  }
  return base + W("\\") + kCustomFormsKey;
}

// The printer's name, for a handle of the front's own.
bool PrinterNameOf(HANDLE printer, WString& name) {
  if (printer == nullptr) return false;
  CPrinterInfo info(printer, 4);
  if (!info.Load() || info.As<PRINTER_INFO_4W>()->pPrinterName == nullptr) return false;
  name = info.As<PRINTER_INFO_4W>()->pPrinterName;
  return true;
}

// Opens the printer for administration when the user may, else for use.
HANDLE OpenOwnHandle(const WString& name) {
  COwnedPrinter handle = OpenPrinterByName(name.c_str(), PRINTER_ALL_ACCESS);
  if (!handle) handle = OpenPrinterByName(name.c_str(), PRINTER_ACCESS_USE);
  // Ownership passes to the caller as a raw handle, null when both attempts failed. CForm keeps it
  // and closes it with ClosePrinter.
  return handle.Release();
}

}  // namespace

// CAbstractForm ---------------------------------------------------------------------------

CAbstractForm::CAbstractForm(HANDLE printer, DWORD kind, DWORD limit, WString decimalComma)
    : m_printer(printer), m_decimalComma(std::move(decimalComma)), m_kind(kind), m_limit(limit) {}

bool CAbstractForm::FindByName(const WString& name, PaperFormRecord& record) {
  // Only m_forms is searched, so a common form that Reload put on the other list is not found
  // here. IsFormNameUsed is the call that sees those too.
  const auto it =
      std::find_if(m_forms.begin(), m_forms.end(), [&](const PaperFormRecord& form) { return form.name == name; });
  if (it == m_forms.end()) return false;
  record = *it;
  return true;
}

bool CAbstractForm::FindByKey(const std::string& key, PaperFormRecord& record) {
  const auto it =
      std::find_if(m_forms.begin(), m_forms.end(), [&](const PaperFormRecord& form) { return form.key == key; });
  if (it == m_forms.end()) return false;
  record = *it;
  return true;
}

bool CAbstractForm::GetForms(std::vector<PaperFormRecord>& forms, bool other) {
  const std::vector<PaperFormRecord>& list = GetFormList(other);
  // The caller's vector is appended to, not replaced, which lets EnumForms gather both stores in
  // one list.
  forms.insert(forms.end(), list.begin(), list.end());
  return true;
}

bool CAbstractForm::OwnsForm(const PaperFormRecord& record) { return record.kind == m_kind; }

void CAbstractForm::SetPrinter(HANDLE printer) { m_printer = printer; }

void CAbstractForm::SetDecimalComma(const WString& text) { m_decimalComma = text; }

std::vector<PaperFormRecord>& CAbstractForm::GetFormList(bool) { return m_forms; }

void CAbstractForm::SetFormList(const std::vector<PaperFormRecord>& forms) { m_forms = forms; }

DWORD CAbstractForm::GetLimit() { return m_limit; }

const WString& CAbstractForm::GetDecimalComma() { return m_decimalComma; }

CPaperSizeTexts CAbstractForm::DisplayTexts() { return CPaperSizeTexts(m_printer, m_decimalComma); }

// CFormCommon -----------------------------------------------------------------------------

CFormCommon::CFormCommon(HANDLE printer, DWORD limit, WString decimalComma)
    : CAbstractForm(printer, kCommonFormKind, limit, std::move(decimalComma)),
      m_database(std::make_unique<CFormDBAccess>(printer)),
      m_driverFormNames(kDriverFormCount) {
  try {
    CDeviceDescription_PlugIn* description = CDXDSingleton::GetInstance()->GetDescription(printer);
    // Leaving early keeps kDriverFormCount empty names in the list. IsDriverForm rejects an empty
    // name, so these blanks match nothing.
    if (description == nullptr) return;
    const std::unique_ptr<IResourceHandler> resources = CreateResourceHandler(description->GetDirectory());
    for (UINT i = 0; i < kDriverFormCount; ++i)
      resources->LoadString(description, kFirstDriverFormId + i, m_driverFormNames[i]);
  } catch (const std::exception&) {
    // Without the string module no printer form counts as the driver's.
  }
}

bool CFormCommon::FetchForms(std::vector<PaperFormRecord>& forms) {
  std::vector<BYTE> buffer;
  DWORD count = 0;
  if (!m_database->EnumFormInfos(buffer, &count)) return false;
  // The records lie inside buffer, so it must stay alive and unchanged until the loop has
  // converted the last one.
  const auto* infos = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  forms.reserve(forms.size() + count);
  for (DWORD i = 0; i < count; ++i) {
    PaperFormRecord record;
    FromFormInfo(infos[i], record);
    // The number is the position in the spooler's whole enumeration, counting forms that will not
    // be shown. Keys built from it can therefore change when a form is added or deleted, and a
    // caller should not keep one across a reload.
    record.number = i + 1;
    forms.push_back(std::move(record));
  }
  return true;
}

bool CFormCommon::IsDriverForm(const WString& name) const {
  // The match is exact and regards case, unlike the comparison in IsFormNameUsed.
  return !name.empty() && std::find(m_driverFormNames.begin(), m_driverFormNames.end(), name) != m_driverFormNames.end();
}

// Splits the spooler's forms into shown and other, keeping their order. With a limit of 2 and the
// forms built-in A, user B, foreign printer form C, user D, user E, the shown list is B and D and
// the other list A, C and E. B and D keep the numbers 2 and 4, hence the keys OTC_2 and OTC_4.
bool CFormCommon::Reload() {
  try {
    std::vector<PaperFormRecord> forms;
    if (!FetchForms(forms)) return false;
    // Which forms are shown is decided first, so that both lists, kept
    // until the next reload, are made at their final size.
    std::vector<bool> show(forms.size(), false);
    size_t shownCount = 0;
    for (size_t i = 0; i < forms.size(); ++i) {
      const PaperFormRecord& form = forms[i];
      // shownCount rises only after all the tests below, so a form that is turned away uses up
      // none of the limit.
      bool shownForm = shownCount < m_limit && form.flags != FORM_BUILTIN;
      if (form.flags == FORM_PRINTER && !IsDriverForm(form.name)) shownForm = false;
      // User forms whose name begins with a backslash go to the other list. The empty test comes
      // first because name[0] is looked at next.
      if (form.flags == FORM_USER && !form.name.empty() && form.name[0] == u'\\') shownForm = false;
      show[i] = shownForm;
      if (shownForm) ++shownCount;
    }
    std::vector<PaperFormRecord> shown;
    std::vector<PaperFormRecord> other;
    shown.reserve(shownCount);
    other.reserve(forms.size() - shownCount);
    CPaperSizeTexts texts = DisplayTexts();
    for (size_t i = 0; i < forms.size(); ++i) {
      PaperFormRecord& form = forms[i];
      form.kind = kCommonFormKind;
      form.key = MakeFormKey(form.number);
      // The text must be made before the record is moved into its list, since the move leaves the
      // name in forms[i] unspecified.
      form.displayText = texts.Format(form.name, form.width, form.length);
      (show[i] ? shown : other).push_back(std::move(form));
    }
    // The members change only here, after everything that can throw. A failed reload thus leaves
    // both earlier lists whole.
    m_forms = std::move(shown);
    m_otherForms = std::move(other);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool CFormCommon::AddForm(PaperFormRecord& record) {
  FORM_INFO_1W info = ToFormInfo(record);
  if (!m_database->AddForm(&info)) return false;
  // The result of the reload is not passed on: true means that the database took the form, even if
  // the lists could not be refreshed.
  Reload();
  return true;
}

bool CFormCommon::UpdateForm(PaperFormRecord& record) {
  // The record's name selects the form to change, so this call alters its data but cannot rename
  // it.
  FORM_INFO_1W info = ToFormInfo(record);
  if (!m_database->SetForm(record.name.data(), &info)) return false;
  Reload();
  return true;
}

bool CFormCommon::DeleteForm(PaperFormRecord& record) {
  if (!m_database->DeleteForm(record.name.data())) return false;
  Reload();
  return true;
}

// Enumerates the database instead of searching the lists, so built-in and other unshown forms
// count as used, as do forms added by other programs since the last reload. flags is written only
// on a match.
bool CFormCommon::IsFormNameUsed(const WString& name, DWORD kind, DWORD& flags) {
  if (kind != kCommonFormKind) return false;
  try {
    std::vector<PaperFormRecord> forms;
    if (!FetchForms(forms)) return false;
    for (const PaperFormRecord& form : forms) {
      if (lstrcmpiW(form.name.c_str(), name.c_str()) == 0) {
        flags = form.flags;
        return true;
      }
    }
  } catch (const std::exception&) {
  }
  return false;
}

bool CFormCommon::CanModifyForm(const PaperFormRecord& record, DWORD accessLevel) {
  // Only access level 3 allows changes, and built-in forms are fixed at any level. A printer form
  // may change only if its name is among the driver's own; user forms pass.
  if (accessLevel != 3 || record.flags == FORM_BUILTIN) return false;
  return record.flags != FORM_PRINTER || IsDriverForm(record.name);
}

void CFormCommon::SetPrinter(HANDLE printer) {
  CAbstractForm::SetPrinter(printer);
  // The database object holds a handle of its own and must follow, or it would go on using one
  // that CForm::Init has already closed.
  m_database->SetPrinter(printer);
}

std::vector<PaperFormRecord>& CFormCommon::GetFormList(bool other) { return other ? m_otherForms : m_forms; }

std::string CFormCommon::MakeFormKey(DWORD number) { return "OTC_" + std::to_string(number); }

// CFormLocal ------------------------------------------------------------------------------

CFormLocal::CFormLocal(HANDLE printer, DWORD limit, WString decimalComma)
    : CAbstractForm(printer, kLocalFormKind, limit, std::move(decimalComma)),
      m_keyPath(CustomFormsPath(printer)),
      m_registry(std::make_unique<CCurrentUserRegAccess>(m_keyPath)) {}

// Opens the key by its full path for a single value, so the store needs no open handle per form.
bool CFormLocal::WriteFormDword(const WString& keyPath, LPCWSTR valueName, DWORD value) {
  return CCurrentUserRegAccess(keyPath).SetDword(valueName, value);
}

bool CFormLocal::ReadFormDword(const WString& keyPath, LPCWSTR valueName, DWORD& value) {
  return CCurrentUserRegAccess(keyPath).GetDword(valueName, value);
}

// Rebuilds the list from the subkeys, with the name decoded from the key and the size read from
// its values. The count starts with what EnumSubKeys could not read, and both the list and the
// count are replaced only on success.
bool CFormLocal::Reload() {
  try {
    if (m_keyPath.empty()) return false;
    std::vector<WString> names;
    DWORD unreadable = 0;
    if (!m_registry->EnumSubKeys(names, unreadable)) return false;
    std::vector<PaperFormRecord> forms;
    CPaperSizeTexts texts = DisplayTexts();
    for (const WString& subKey : names) {
      // The limit counts loaded forms, not keys, so broken keys take no place. Keys after this
      // point are neither loaded nor counted as unreadable.
      if (forms.size() >= m_limit) break;
      const WString path = m_keyPath + W("\\") + subKey;
      // A key that holds no form's name whole, or a form without its size,
      // is passed over and counted; the ones after it still load.
      const WString name = HexToWide(subKey);
      DWORD length = 0;
      DWORD width = 0;
      // The name is checked before the size values are read; the first failing test ends the
      // condition, and the key is counted once however many tests it would fail.
      if (!HexKeyNameProblem(name).empty() || !IsHexFormOf(subKey, name) ||
          !ReadFormDword(path, kFormLength, length) || !ReadFormDword(path, kFormWidth, width)) {
        ++unreadable;
        continue;
      }
      PaperFormRecord record;
      // The paper type is optional: a form without it loads with 0, whereas a missing length or
      // width rejects the form.
      if (!ReadFormDword(path, kFormPaperType, record.paperType)) record.paperType = 0;
      record.name = name;
      record.number = kLocalFormNumber;
      record.kind = kLocalFormKind;
      record.flags = FORM_USER;
      // Keys number the loaded forms without gaps: if the second of three subkeys is unreadable,
      // the others become OTL_1 and OTL_2.
      record.key = MakeFormKey(static_cast<DWORD>(forms.size() + 1));
      record.width = width;
      record.length = length;
      record.left = 0;
      // The printable area covers the whole sheet, with the vertical axis running upwards: a form
      // 210000 wide and 297000 long gets left 0, top 297000, right 210000 and bottom 0.
      record.top = length;
      record.right = width;
      record.bottom = 0;
      record.displayText = texts.Format(record.name, width, length);
      forms.push_back(std::move(record));
    }
    m_forms = std::move(forms);
    m_unreadable = unreadable;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool CFormLocal::AddForm(PaperFormRecord& record) {
  if (m_keyPath.empty() || record.name.empty()) return false;
  const WString path = m_keyPath + W("\\") + WideToHex(record.name);
  // The writes stop at the first failure. If only the length was stored in a new key, Reload finds
  // no width there and passes the key over.
  if (!WriteFormDword(path, kFormLength, record.length) || !WriteFormDword(path, kFormWidth, record.width) ||
      !WriteFormDword(path, kFormPaperType, record.paperType)) {
    return false;
  }
  Reload();
  return true;
}

// The key comes from the name, so writing an existing name overwrites its values, and a different
// name would make a second form.
bool CFormLocal::UpdateForm(PaperFormRecord& record) { return AddForm(record); }

bool CFormLocal::DeleteForm(PaperFormRecord& record) {
  // An empty name would name the "CustomForms" key itself.
  if (record.name.empty() || !m_registry->DeleteKey(WideToHex(record.name).c_str())) return false;
  Reload();
  return true;
}

bool CFormLocal::IsFormNameUsed(const WString& name, DWORD kind, DWORD& flags) {
  if (kind != kLocalFormKind) return false;
  PaperFormRecord record;
  if (!FindByName(name, record)) return false;
  // Local forms have no spooler flags, so a match reports 0.
  flags = 0;
  return true;
}

bool CFormLocal::CanModifyForm(const PaperFormRecord&, DWORD) { return true; }

std::string CFormLocal::MakeFormKey(DWORD number) { return "OTL_" + std::to_string(number); }

// CForm -----------------------------------------------------------------------------------

CForm* CForm::Of(IDeviceModelMgr* manager) { return manager != nullptr ? manager->GetForms() : nullptr; }

void CForm::ForgetAccessLevel() {
  CCriticalSection2::CScope lock(FormLock());
  g_accessLevel = 0;
}

CForm* CManagerForms::Get(IDeviceModelMgr* manager) {
  CCriticalSection2::CScope lock(FormLock());
  if (!m_front) m_front = std::make_unique<CForm>();
  // Binding happens at every call, not only the first, so that the front follows a changed printer
  // or decimal comma. The pointer returned stays owned by this object.
  m_front->Init(manager);
  return m_front.get();
}

CForm::~CForm() {
  CCriticalSection2::CScope lock(FormLock());
  // The stores hold the same raw handle without owning it, so they go before it is closed.
  m_stores.clear();
  if (m_printer != nullptr) ClosePrinter(m_printer);
}

void CForm::Init(IDeviceModelMgr* manager) {
  CCriticalSection2::CScope lock(FormLock());
  // Without a manager the front stays as it was; one that was never bound has no stores, and its
  // adds and searches return false.
  if (manager == nullptr) return;
  WString decimal;
  if (FAILED(Otpf::GetOptionWide(*manager, "DecimalComma", decimal))) decimal.clear();
  // The front's own handle follows the manager's printer. Every paper list
  // comes here: it is opened again only for another handle of the manager's
  // (a handle names one printer for its life).
  HANDLE managerPrinter = manager->GetPrinter();
  if (m_printer == nullptr || managerPrinter != m_managerPrinter) {
    WString name;
    // The new handle is opened before the old one is closed. The stores still hold the old one
    // until the loop at the end of Init, which the lock hides from other threads.
    HANDLE printer = PrinterNameOf(managerPrinter, name) ? OpenOwnHandle(name) : nullptr;
    if (m_printer != nullptr) ClosePrinter(m_printer);
    m_printer = printer;
    // After a failed open nothing is remembered, so the next Init tries again.
    m_managerPrinter = m_printer != nullptr ? managerPrinter : nullptr;
  }
  // The limits are read only when the stores are made. The common store comes first, which sets
  // the order in which FindFormByKey and IsFormNameUsed ask them.
  if (m_stores.empty()) {
    m_stores.push_back(
        std::make_unique<CFormCommon>(m_printer, ReadLimit(manager, "*MaxCommonForm:"), decimal));
    m_stores.push_back(std::make_unique<CFormLocal>(m_printer, ReadLimit(manager, "*MaxLocalForm:"), decimal));
    for (auto& store : m_stores) store->Reload();
    return;
  }
  for (auto& store : m_stores) {
    // Existing stores get the new handle and text but are not reloaded, so display texts already
    // made stay as they are until the next Reload.
    store->SetPrinter(m_printer);
    store->SetDecimalComma(decimal);
  }
}

// Lets each store judge by OwnsForm, using a record that carries only the kind. A kind that no
// store owns gives null, which the callers turn into failure.
CAbstractForm* CForm::StoreOf(DWORD kind) {
  for (auto& store : m_stores) {
    PaperFormRecord probe;
    probe.kind = kind;
    if (store->OwnsForm(probe)) return store.get();
  }
  return nullptr;
}

namespace {

// Every way a form comes to be stored passes here: a name that its key
// could not hold, or that carries a control character, is kept nowhere.
bool RefuseFormName(const PaperFormRecord& record) {
  if (HexKeyNameProblem(record.name).empty()) return false;
  SetLastError(ERROR_INVALID_FORM_NAME);
  return true;
}

}  // namespace

bool CForm::AddForm(PaperFormRecord& record) {
  if (RefuseFormName(record)) return false;
  CCriticalSection2::CScope lock(FormLock());
  CAbstractForm* store = StoreOf(record.kind);
  return store != nullptr && store->AddForm(record);
}

bool CForm::UpdateForm(PaperFormRecord& record) {
  if (RefuseFormName(record)) return false;
  CCriticalSection2::CScope lock(FormLock());
  CAbstractForm* store = StoreOf(record.kind);
  return store != nullptr && store->UpdateForm(record);
}

// The name is not checked as in AddForm and UpdateForm; the store decides whether it can delete
// it.
bool CForm::DeleteForm(PaperFormRecord& record) {
  CCriticalSection2::CScope lock(FormLock());
  CAbstractForm* store = StoreOf(record.kind);
  return store != nullptr && store->DeleteForm(record);
}

bool CForm::Reload() {
  CCriticalSection2::CScope lock(FormLock());
  bool all = true;
  // The store's Reload stands first in the condition so that it still runs after an earlier store
  // has failed.
  for (auto& store : m_stores) all = store->Reload() && all;
  return all;
}

bool CForm::FindFormByName(const WString& name, DWORD kind, PaperFormRecord& record) {
  CCriticalSection2::CScope lock(FormLock());
  // The kind is written into the caller's record even when nothing is found.
  record.kind = kind;
  CAbstractForm* store = StoreOf(kind);
  return store != nullptr && store->FindByName(name, record);
}

bool CForm::FindFormByKey(const std::string& key, PaperFormRecord& record) {
  CCriticalSection2::CScope lock(FormLock());
  // The prefixes OTC_ and OTL_ keep the stores' keys apart, so a key can match in one store only.
  for (auto& store : m_stores)
    if (store->FindByKey(key, record)) return true;
  return false;
}

// With both flags (value 3) the common forms are appended first, then the local ones; if the
// common part fails, the local part is skipped. The choice of the other list applies to common
// forms alone.
bool CForm::EnumForms(std::vector<PaperFormRecord>& forms, DWORD flags, bool other) {
  CCriticalSection2::CScope lock(FormLock());
  bool result = true;
  if (flags & kEnumCommon) {
    CAbstractForm* common = StoreOf(kCommonFormKind);
    result = common != nullptr && common->GetForms(forms, other);
  }
  if (result && (flags & kEnumLocal)) {
    CAbstractForm* local = StoreOf(kLocalFormKind);
    result = local != nullptr && local->GetForms(forms, false);
  }
  return result;
}

bool CForm::IsFormNameUsed(const WString& name, DWORD kind, DWORD& flags) {
  CCriticalSection2::CScope lock(FormLock());
  for (auto& store : m_stores)
    if (store->IsFormNameUsed(name, kind, flags)) return true;
  return false;
}

bool CForm::CanModifyForm(const PaperFormRecord& record, DWORD accessLevel) {
  CCriticalSection2::CScope lock(FormLock());
  CAbstractForm* store = StoreOf(record.kind);
  return store != nullptr && store->CanModifyForm(record, accessLevel);
}

// Finds the level by trying: it adds a form, changes it and deletes it again. A refused add gives
// 1, an add with a refused change 2, and both accepted 3. The lock is held throughout, so no other
// thread of the process sees the probe form through a front.
DWORD CForm::CanAccessFormDatabase() {
  CCriticalSection2::CScope lock(FormLock());
  if (g_accessLevel != 0) return g_accessLevel;
  WString candidate = kProbeFormName;
  DWORD flags = 0;
  // The suffixes pile up instead of replacing each other: if FormForTryDBAccess is taken,
  // FormForTryDBAccess0 is tried next, then FormForTryDBAccess01.
  for (int attempt = 0; attempt < kProbeAttempts && IsFormNameUsed(candidate, kCommonFormKind, flags); ++attempt)
    candidate += Utf8ToWide(std::to_string(attempt));
  // The loop also ends when its attempts run out, so the last candidate is checked once more
  // before a form is added under that name.
  if (IsFormNameUsed(candidate, kCommonFormKind, flags)) {
    g_accessLevel = 1;
    return g_accessLevel;
  }
  PaperFormRecord probe;
  probe.name = candidate;
  probe.kind = kCommonFormKind;
  probe.flags = FORM_USER;
  probe.width = 210000;
  probe.length = 297000;
  probe.left = 0;
  probe.top = 297000;
  probe.right = 210000;
  probe.bottom = 0;
  if (!AddForm(probe)) {
    g_accessLevel = 1;
    return g_accessLevel;
  }
  // The size must differ from the one just added, so that the update asks the database for a real
  // change.
  probe.width = 212000;
  probe.length = 299000;
  const bool updated = UpdateForm(probe);
  // The probe form goes whatever the update did.
  DeleteForm(probe);
  g_accessLevel = updated ? 3 : 2;
  return g_accessLevel;
}

// Counts the forms on the shown list, which never exceeds the limit, rather than the stored keys.
size_t CForm::CountLocalForms() {
  std::vector<PaperFormRecord> forms;
  EnumForms(forms, kEnumLocal, false);
  return forms.size();
}

size_t CForm::CountCommonForms() {
  std::vector<PaperFormRecord> forms;
  EnumForms(forms, kEnumCommon, false);
  return forms.size();
}

// The figure dates from the last successful reload of the local store.
DWORD CForm::CountUnreadableLocalForms() {
  CCriticalSection2::CScope lock(FormLock());
  CAbstractForm* local = StoreOf(kLocalFormKind);
  return local != nullptr ? local->GetUnreadableCount() : 0;
}

// Reads the limit afresh from the given data manager, so it needs neither a bound front nor the
// lock.
DWORD CForm::GetMaxLocalForms(IDataMgr* dataMgr) { return ReadLimit(dataMgr, "*MaxLocalForm:"); }

DWORD CForm::GetMaxCommonForms(IDataMgr* dataMgr) { return ReadLimit(dataMgr, "*MaxCommonForm:"); }

}  // namespace Otpf
