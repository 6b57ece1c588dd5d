// The paper answers: DC_PAPERS, DC_PAPERSIZE and DC_PAPERNAMES from the
// "PaperSize" options, completed by the spooler's forms database (the
// selected form under Unidrv, the forms an option stands for and the custom
// size under the PostScript core).

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <winspool.h>
#include "pf/common/ProcessEnvironment.h"
#include "pf/common/TextHelpers.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/Form.h"
#include "pf/model/ModelQueries.h"
#include "ui/printtime/DevCaps.h"

namespace Otui {
namespace {

// The highest paper number of the system's own papers.
constexpr DWORD kLastSystemPaper = 118;
constexpr char kCustomSizeOption[] = "SpecifySize";

// EnumFormsW level 1 on the printer: the FORM_INFO_1W array and its count.
bool ReadForms(HANDLE printer, std::vector<BYTE>& buffer, DWORD& count) {
  DWORD needed = 0;
  count = 0;
  // The first call has no buffer and just reports the bytes needed. The form names lie in the same
  // buffer as the array, so each pName is good only while the buffer lives.
  EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
  if (needed == 0) return false;
  buffer.assign(needed, 0);
  if (!EnumFormsW(printer, 1, buffer.data(), needed, &needed, &count)) {
    buffer.clear();
    count = 0;
    return false;
  }
  return true;
}

bool IsWindows7OrLaterOnce() {
  // The running system does not change while the process lives.
  static const bool answer = Otpf::IsWindowsVersionOrGreater(6, 1);
  return answer;
}

}  // namespace

// The forms database gives sizes in thousandths of a millimetre, while DC_PAPERSIZE reports
// tenths: an A4 form of 210000 by 297000 is listed as 2100 by 2970.
void CDevCap_PaperCaps::ToTenthsOfMillimetre(SIZE& size) {
  size.cx = RoundToTenthsOfMillimetre(size.cx);
  size.cy = RoundToTenthsOfMillimetre(size.cy);
}

bool CDevCap_PaperCaps::GetFormName(const std::string& option, WString& name) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (m_manager->GetOptionAttribute("PaperSize", option.c_str(), "FormName", &type, &data, &size) != S_OK ||
      data == nullptr)
    return false;
  // The attribute is raw bytes with no promise of alignment or of a terminator, hence the memcpy
  // and the cut at the first null. An odd last byte is dropped: 7 bytes give 3 characters.
  WString text(size / sizeof(WCHAR), u'\0');
  std::memcpy(text.data(), data, text.size() * sizeof(WCHAR));
  const size_t end = text.find(u'\0');
  if (end != WString::npos) text.resize(end);
  name = text;
  return true;
}

bool CDevCap_PaperCaps::GetPaperDisplayName(const std::string& option, WString& name) {
  return Otpf::GetOptionDisplayNameString(*m_manager, "PaperSize", option, name);
}

bool CDevCap_PaperCaps::GetPaperDimension(const std::string& option, SIZE& size) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD bytes = 0;
  // The value must be exactly two 32-bit numbers, width then height; with any other length the
  // paper has no dimension and size stays untouched.
  if (m_manager->GetOptionAttribute("PaperSize", option.c_str(), "PaperDimension", &type, &data, &bytes) != S_OK ||
      data == nullptr || bytes != 8)
    return false;
  int32_t values[2];
  std::memcpy(values, data, sizeof values);
  size.cx = values[0];
  size.cy = values[1];
  ToTenthsOfMillimetre(size);
  return true;
}

bool CDevCap_PaperCaps::GetFormId(const std::string& option, DWORD& id) {
  std::vector<std::string> values;
  // The number comes as text; the first value counts, and it must parse as a decimal.
  if (FAILED(m_manager->GetOptionAttributeValues("PaperSize", option, "FormID", values)) || values.empty())
    return false;
  UINT32 value = 0;
  if (!Otpf::ParseDecimalUInt(values.front().c_str(), &value)) return false;
  id = value;
  return true;
}

bool CDevCap_PaperCaps::GetFormType(const std::string& option, DWORD& type) {
  DWORD kind = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (m_manager->GetOptionAttribute("PaperSize", option.c_str(), "FormType", &kind, &data, &size) != S_OK ||
      data == nullptr || size < sizeof(DWORD))
    return false;
  std::memcpy(&type, data, sizeof type);
  return true;
}

// A record is added whole or not at all: an option without a number, display name, form name or
// dimension is missing from all three answers. AddPaperOptions ignores the return value, so one
// such option does not stop the rest.
bool CDevCap_PaperCaps::AddPaperRecord(const std::string& option) {
  Otpf::PaperFormRecord record;
  SIZE size{};
  if (!GetFormId(option, record.number) || !GetPaperDisplayName(option, record.displayText) ||
      !GetFormName(option, record.name) || !GetRecordDimension(option, size))
    return false;
  // A paper whose form type cannot be read is an ordinary one.
  if (!GetFormType(option, record.kind)) record.kind = 0;
  record.width = static_cast<DWORD>(size.cx);
  record.length = static_cast<DWORD>(size.cy);
  record.key = option;
  m_records.push_back(std::move(record));
  return true;
}

void CDevCap_PaperCaps::AddPaperOptions(const std::vector<std::string>& options) {
  for (const std::string& option : options) AddPaperRecord(option);
}

bool CDevCap_PaperCaps::BuildPaperList() {
  // A list that has entries is reused, so the three paper queries on one object describe the same
  // papers in the same order.
  if (!m_records.empty()) return true;
  std::vector<std::string> options;
  if (m_manager == nullptr || FAILED(Otpf::GetOptionNameVector(*m_manager, "PaperSize", options, 23))) return false;
  AddPaperOptions(options);
  // This comes after the options because the Unidrv version adds the selected form only when its
  // number is not listed yet.
  AddSelectedForm();
  return true;
}

// True for a form beyond the system's papers: 9 (A4) and DMPAPER_USER (256) give false, 130 gives
// true. The comparison is signed, so a dmPaperSize above 32767 reads as negative and gives false.
bool CDevCap_PaperCaps::IsCustomFormSelected(bool modelLoaded) {
  if (m_postScript || !modelLoaded || m_manager == nullptr) return false;
  const DEVMODEW* devmode = m_manager->GetPublicDevmode();
  if (devmode == nullptr) return false;
  const SHORT paper = devmode->dmPaperSize;
  return paper != 0 && paper != DMPAPER_USER && paper > static_cast<SHORT>(kLastSystemPaper);
}

void CDevCap_PaperCaps::CopyPaperNumbers(void* output) {
  auto* out = static_cast<BYTE*>(output);
  for (const Otpf::PaperFormRecord& record : m_records) {
    // DC_PAPERS is an array of WORDs, so the number is narrowed here; memcpy spares the output any
    // alignment demand.
    const WORD number = static_cast<WORD>(record.number);
    std::memcpy(out, &number, sizeof number);
    out += sizeof number;
  }
}

void CDevCap_PaperCaps::CopyPaperNames(void* output) {
  auto* out = static_cast<WCHAR*>(output);
  for (const Otpf::PaperFormRecord& record : m_records) {
    CopyNameToSlot(GetPaperName(record), out, kPaperNameSlot);
    // The step is the whole slot whatever the length of the name, so name n starts at n times
    // kPaperNameSlot characters.
    out += kPaperNameSlot;
  }
}

void CDevCap_PaperCaps::CopyPaperSizes(void* output) {
  auto* out = static_cast<BYTE*>(output);
  for (const Otpf::PaperFormRecord& record : m_records) {
    const int32_t size[2] = {static_cast<int32_t>(record.width), static_cast<int32_t>(record.length)};
    std::memcpy(out, size, sizeof size);
    out += sizeof size;
  }
}

// A null output is a query for the count alone. No size is passed in, so any other output must
// have room for every record.
void CDevCap_PaperCaps::CopyAnswer(WORD index, void* output) {
  if (output == nullptr) return;
  if (index == DC_PAPERS)
    CopyPaperNumbers(output);
  else if (index == DC_PAPERNAMES)
    CopyPaperNames(output);
  else
    CopyPaperSizes(output);
}

bool CDevCap_PaperCaps::Compute(WORD index, void* output, LONG& result) {
  if (!BuildPaperList()) return false;
  CopyAnswer(index, output);
  result = static_cast<LONG>(m_records.size());
  return true;
}

// All three answers come from one list, so they are stored together and entry n means the same
// paper in each. The count must be that of m_records: the buffer is sized from it, while
// CopyAnswer writes every record. Three papers take 6 bytes of numbers and 24 of sizes. A failed
// save ends the loop, and entries saved before it stay.
bool CDevCap_PaperCaps::StoreAllAnswers(LONG count, DWORD target) {
  for (const WORD index : {DC_PAPERS, DC_PAPERSIZE, DC_PAPERNAMES}) {
    std::vector<BYTE> buffer(GetDataSize(index, static_cast<DWORD>(count)));
    // An empty list is not kept: the query stays uncached.
    if (buffer.empty()) return false;
    CopyAnswer(index, buffer.data());
    if (!SaveLongTerm(index, buffer.data(), count, target)) return false;
  }
  return true;
}

bool CDevCap_PaperCaps::ComputeAndStore(WORD index, void* output, LONG& result, DWORD target) {
  if (IsWindows7OrLaterOnce() && m_manager != nullptr) {
    // The forms are read anew before the list is computed, so that a form added since they were
    // last read can be seen.
    if (Otpf::CForm* forms = Otpf::CForm::Of(m_manager)) forms->Reload();
  }
  if (!Compute(index, output, result)) return false;
  if (m_cache == nullptr) return true;
  // The return value is dropped on purpose: the caller's answer is complete by now, and a failed
  // store does not fail the query.
  StoreAllAnswers(result, target);
  // The recorded time is what IsFormDBUnchanged later compares with the forms database, and
  // through it IsChanged decides whether the printer's stored list is out of date.
  if (target == CDevCapsCache::kTargetPrinterData) m_cache->WriteFormDBTimeToPrinterData();
  if (target == CDevCapsCache::kTargetUser) m_cache->WriteFormDBTimeToUser();
  return true;
}

bool CDevCap_PaperCaps::GetCacheName(WORD index, WString& name) {
  switch (index) {
    case DC_PAPERS:
      name = W("DC_PAPERS");
      return true;
    case DC_PAPERSIZE:
      name = W("DC_PAPERSIZE");
      return true;
    case DC_PAPERNAMES:
      name = W("DC_PAPERNAMES");
      return true;
    default:
      return false;
  }
}

// These sizes must match what the Copy methods write per paper, as the cache does not use stored
// data of another size.
DWORD CDevCap_PaperCaps::GetDataSize(WORD index, DWORD count) {
  switch (index) {
    case DC_PAPERS:
      return 2 * count;
    case DC_PAPERSIZE:
      return 8 * count;
    case DC_PAPERNAMES:
      return static_cast<DWORD>(kPaperNameSlot * sizeof(WCHAR)) * count;
    default:
      return 0;
  }
}

// The index does not matter, since all three answers come from one list. The forms database is
// checked for the printer's copy only; for the user's copy the flag decides.
bool CDevCap_PaperCaps::IsChanged(WORD, DWORD target) {
  if (target == CDevCapsCache::kTargetPrinterData && m_cache != nullptr && !m_cache->IsFormDBUnchanged()) return true;
  return IsFlagOn("CapsPapersChanged");
}

bool CDevCap_PaperCaps::LoadLongTerm(WORD index, void* output, LONG& result, bool modelLoaded) {
  if (m_cache == nullptr || !m_cache->IsLocalPrinter() || m_cache->IsFormTimeUncertain()) return false;
  if (!CDevCaps::LoadLongTerm(index, output, result, modelLoaded)) return false;
  // The stored list may lack the form that this devmode selects, so with paper 130, for example,
  // the query counts as a miss. Output and result may already be filled by then and must not be
  // used.
  return !IsCustomFormSelected(modelLoaded);
}

// Unidrv ---------------------------------------------------------------------------

bool CDevCap_PaperCaps_Uni::GetCustomPaperDimension(const std::string& option, SIZE& size) {
  if (!GetPaperDimension(option, size)) return false;
  std::string current;
  // The model's own dimension stands unless the custom size is both the option asked about and the
  // one now selected.
  if (option != "SpecifySize" || FAILED(m_manager->GetOptionString("PaperSize", current)) || current != "SpecifySize")
    return true;
  LONG width = 0;
  LONG length = 0;
  // Width and length are taken as a pair; when either cannot be read, both keep the model's
  // values.
  if (SUCCEEDED(Otpf::GetOptionInt(*m_manager, "PaperWidth", width)) &&
      SUCCEEDED(Otpf::GetOptionInt(*m_manager, "PaperLength", length))) {
    size.cx = width;
    size.cy = length;
  }
  return true;
}

bool CDevCap_PaperCaps_Uni::BuildPaperList() {
  if (!m_records.empty()) return true;
  if (!m_formsRead) {
    // Set before the read, so that a failed enumeration is not tried again on each query. The
    // forms must be in place before the base class builds the list, because AddSelectedForm looks
    // them up.
    m_formsRead = true;
    ReadForms(m_printer, m_forms, m_formCount);
  }
  return CDevCap_PaperCaps::BuildPaperList();
}

void CDevCap_PaperCaps_Uni::AddSelectedForm() {
  const DEVMODEW* devmode = m_manager->GetPublicDevmode();
  if (devmode == nullptr) return;
  // The cast through WORD keeps numbers above 32767 from turning into huge values when widened to
  // DWORD.
  const DWORD paper = static_cast<WORD>(devmode->dmPaperSize);
  if (paper == 0 || std::any_of(m_records.begin(), m_records.end(),
                                [paper](const Otpf::PaperFormRecord& record) { return record.number == paper; }))
    return;
  // Beyond this point the paper number is a position, counted from 1, in the enumerated forms:
  // paper 120 is element 119 and needs at least 120 forms. DMPAPER_USER names no form.
  if (m_forms.empty() || paper == static_cast<DWORD>(DMPAPER_USER) || paper > m_formCount) return;
  FORM_INFO_1W form{};
  std::memcpy(&form, m_forms.data() + (paper - 1) * sizeof(FORM_INFO_1W), sizeof form);
  Otpf::PaperFormRecord record;
  record.number = paper;
  SIZE size{form.Size.cx, form.Size.cy};
  ToTenthsOfMillimetre(size);
  record.width = static_cast<DWORD>(size.cx);
  record.length = static_cast<DWORD>(size.cy);
  record.kind = 0;
  record.name = form.pName != nullptr ? WString(form.pName) : WString();
  record.displayText = record.name;
  // The form has no option of its own, so its record carries the option now selected; if that
  // cannot be read, the form is not listed.
  if (FAILED(m_manager->GetOptionString("PaperSize", record.key))) return;
  m_records.push_back(std::move(record));
}

// PostScript core --------------------------------------------------------------------

CDevCap_PaperCaps_PS::CDevCap_PaperCaps_PS(Otpf::IDeviceModelMgr* manager, CDevCapsCache* cache, HANDLE printer)
    : CDevCap_PaperCaps(manager, cache, printer, true) {
  LoadFormTable();
}

void CDevCap_PaperCaps_PS::LoadFormTable() {
  // Entry n - 1 stands for form number n, so forms without a name are kept as entries with an
  // empty one. Names are copied because the buffer ends with this method. A failed read leaves the
  // table empty, and then no option gets a second record.
  m_formTable.clear();
  std::vector<BYTE> buffer;
  DWORD count = 0;
  if (!ReadForms(m_printer, buffer, count)) return;
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i)
    m_formTable.push_back({forms[i].pName != nullptr ? WString(forms[i].pName) : WString(), forms[i].Size});
}

bool CDevCap_PaperCaps_PS::AddPaperRecord(const std::string& option) {
  // The custom size is the list's last paper, number 256, once; the core's
  // own record of it would list it a second time under another number.
  if (option == kCustomSizeOption) return false;
  if (!CDevCap_PaperCaps::AddPaperRecord(option)) return false;
  const Otpf::PaperFormRecord own = m_records.back();
  // Only an ordinary paper, of form type 0, can get a second record from the forms database.
  if (own.kind != 0) return true;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (m_manager->GetOptionAttribute("PaperSize", option.c_str(), "*dmPaperSize:", &type, &data, &size) != S_OK ||
      data == nullptr || size == 0)
    return true;
  // The bytes may lack a terminator, so the string is built from the size first and then cut at
  // the first null.
  std::string text(reinterpret_cast<const char*>(data), size);
  text.resize(std::strlen(text.c_str()));
  UINT32 form = 0;
  // A form number equal to the record's own would list the same number twice.
  if (!Otpf::ParseDecimalUInt(text.c_str(), &form) || form == own.number) return true;
  // The forms database's own entry for the paper, under its own name.
  if (form < 1 || form > m_formTable.size()) return true;
  const Form& entry = m_formTable[form - 1];
  // The second record keeps the option's key and display text, and takes number, size and name
  // from the form. An option numbered 300 whose attribute says 9 is thus listed as 300 and again
  // as 9, with the data of m_formTable[8].
  Otpf::PaperFormRecord twin = own;
  twin.number = form;
  SIZE twinSize = entry.size;
  ToTenthsOfMillimetre(twinSize);
  twin.width = static_cast<DWORD>(twinSize.cx);
  twin.length = static_cast<DWORD>(twinSize.cy);
  twin.name = entry.name;
  m_records.push_back(std::move(twin));
  return true;
}

// The custom size has no fixed dimension to report, so it is listed with that of the model's
// default paper, under the custom option's display name. Nothing is added when either is missing.
bool CDevCap_PaperCaps_PS::AddCustomSizeRecord() {
  std::vector<std::string> defaults;
  if (FAILED(m_manager->GetFeatureAttributeValues("PaperSize", "DefaultOption", defaults)) || defaults.empty())
    return false;
  SIZE size{};
  WString name;
  if (!GetPaperDimension(defaults.front(), size) || !GetPaperDisplayName(kCustomSizeOption, name)) return false;
  Otpf::PaperFormRecord record;
  record.number = static_cast<DWORD>(DMPAPER_USER);
  record.width = static_cast<DWORD>(size.cx);
  record.length = static_cast<DWORD>(size.cy);
  record.key = kCustomSizeOption;
  record.name = name;
  record.displayText = name;
  m_records.push_back(std::move(record));
  return true;
}

bool CDevCap_PaperCaps_PS::BuildPaperList() {
  if (!m_records.empty()) return true;
  if (!CDevCap_PaperCaps::BuildPaperList()) return false;
  // Added after the options, so that the custom size is the last entry in all three arrays.
  return AddCustomSizeRecord();
}

}  // namespace Otui
