/*
 * Ties the paper options of a printer description to the spooler's forms and to the paper fields
 * of the public devmode. Two cached vectors of form records, one for options and one for custom
 * forms, are filled on demand, and listing, reading, writing and attribute answers all search
 * them. Writing stores the chosen form's name and type as options and then sets the devmode fields
 * that suit the record's kind; reading goes the other way, from the stored name or the devmode
 * fields back to a record. Answers are pointers into members, so they last only until a later call
 * refills the same member.
 */
#include "pf/model/Feature_PaperSize.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <list>

#include <winspool.h>
#include "pf/common/LoadEvent.h"
#include "pf/common/LocaleHelpers.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DeviceDescription.h"
#include "pf/layout/ResourceHandler.h"
#include "pf/model/ConstraintMacroEntry.h"
#include "pf/model/DeviceModelContainer.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/Form.h"
#include "pf/model/FormDBAccess.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {
namespace {

// The spooler's predefined forms come first in its list.
constexpr DWORD kPredefinedFormCount = 118;

// The longest form name taken from a devmode.
constexpr size_t kMaxFormName = 256;

// "SelectedFormType" by record kind.
constexpr const char* kFormTypeNames[] = {"Fixed", "Common", "Local", "Custom"};
// SetOptionsInDevmodeRaw indexes the table with record.kind after checking only that it is at most
// kCustomSizeKind, so a new kind needs its name here in the same position.
static_assert(std::size(kFormTypeNames) == kCustomSizeKind + 1);

// The per-form attributes this family answers; others are the description's.
constexpr const char* kFormAttributes[] = {"DisplayName", "DisplayNameBase", "PaperDimension", "ImageableArea",
                                           "FormID",      "FormType",        "FormName",       "FormPaperType"};

// GetOptionAttribute uses this as its gate and has a branch for each name but the last,
// "FormPaperType", which is its fall-through. A name added to the table without a branch of its
// own would be answered as a paper type.
bool IsFormAttribute(const char* attribute) {
  return std::any_of(std::begin(kFormAttributes), std::end(kFormAttributes),
                     [&](const char* name) { return Is(attribute, name); });
}

}  // namespace

// Fills the limits from the first value of each of four description attributes. One that is
// absent, empty or not a decimal number makes the whole read fail, and limits read before it stay
// written, so the structure counts only when the result is true.
bool ReadCustomSizeLimits(IDeviceModelMgr* manager, CustomSizeLimits& limits) {
  if (manager == nullptr) return false;
  const auto read = [&](const char* feature, const char* attribute, DWORD& value) {
    std::vector<std::string> values;
    UINT32 number = 0;
    if (FAILED(manager->GetFeatureAttributeValues(feature, attribute, values)) || values.empty() ||
        values.front().empty() || !ParseDecimalUInt(values.front().c_str(), &number))
      return false;
    // Scaled to the unit of the form records, which is a hundredth of the description's: a value
    // of 2970 becomes 297000 and can be compared with a record's length.
    value = number * 100;
    return true;
  };
  return read("CustomPageLength", "*MaxValue:", limits.maxLength) &&
         read("CustomPageLength", "*MinValue:", limits.minLength) &&
         read("CustomPageWidth", "*MaxValue:", limits.maxWidth) &&
         read("CustomPageWidth", "*MinValue:", limits.minWidth);
}

// CFeature_PaperSize_Common -------------------------------------------------------------

CFeature_PaperSize_Common::CFeature_PaperSize_Common(IDeviceModelMgr* owner, CDeviceModelContainer* container,
                                                     const char* name, const DxdNodeRef& node, BYTE needOptionUpdate)
    : CFeature_PlugIn(owner, container, name, node, needOptionUpdate) {}

// Only the default option is answered here, from the user's locale instead of the description;
// every other attribute goes to the base class.
HRESULT CFeature_PaperSize_Common::GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data,
                                                   DWORD* size) {
  if (!Is(attribute, "DefaultOption")) return CFeature_PlugIn::GetAttributeRaw(attribute, type, data, size);
  return AnswerText(GetLocaleDefaultOption(), type, data, size);
}

const char* CFeature_PaperSize_Common::GetLocaleDefaultOption() { return IsLetterPaperCountry() ? "Letter" : "A4"; }

// Lends the caller's text without copying it, so the text must outlive the answer; the string
// literals passed for the default option do. The size counts the terminator: "A4" gives 3.
HRESULT CFeature_PaperSize_Common::AnswerText(const char* text, DWORD* type, const BYTE** data, DWORD* size) {
  if (type != nullptr) *type = kADT_ASCII;
  if (data != nullptr) *data = reinterpret_cast<const BYTE*>(text);
  if (size != nullptr) *size = static_cast<DWORD>(std::strlen(text) + 1);
  return S_OK;
}

// Asks the manager for the attribute of the "PaperSize" option with the same name. "DisplayName"
// is turned into "DisplayNameBase" because under devmode emulation the paper size feature answers
// the former with the form's own name.
HRESULT CFeature_PaperSize_Common::BorrowAttribute(const char* option, const char* attribute, DWORD* type,
                                                   const BYTE** data, DWORD* size) {
  if (Owner() == nullptr) return E_FAIL;
  return Owner()->GetOptionAttribute("PaperSize", option,
                                     Is(attribute, "DisplayName") ? "DisplayNameBase" : attribute, type, data, size);
}

bool CFeature_PaperSize_Common::PaperSizeOptions(DWORD switches, std::vector<std::string>& options) {
  options.clear();
  return Owner() != nullptr && SUCCEEDED(Otpf::GetOptionNameVector(*Owner(), "PaperSize", options, switches));
}

// Appends to kept without clearing it, in the order of options. An option whose dimension can't be
// read, or is shorter than two LONGs, is dropped silently, and the result is true even when
// nothing is kept. There must be an owner whenever options is not empty.
bool CFeature_PaperSize_Common::WithinLimits(const std::vector<std::string>& options, const CustomSizeLimits& limits,
                                             std::vector<std::string>& kept) {
  for (const std::string& option : options) {
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (FAILED(Owner()->GetOptionAttribute("PaperSize", option.c_str(), "PaperDimension", &type, &data, &size)) ||
        data == nullptr || size < 2 * sizeof(LONG))
      continue;
    // Copied out because the answer is a plain byte pointer with no promise of alignment. Width
    // comes first, then length, as GetOptionAttribute stores them.
    LONG dimension[2] = {};
    std::memcpy(dimension, data, sizeof dimension);
    if (limits.Holds(static_cast<DWORD>(dimension[0]), static_cast<DWORD>(dimension[1]))) kept.push_back(option);
  }
  return true;
}

// The caller's text serves as the cache: the resource is loaded only while it is empty, and a
// failed load leaves it empty so that the next call tries again. The answer points into text,
// which must therefore outlive it. The size leaves out the terminator.
HRESULT CFeature_PaperSize_Common::AnswerDescriptionString(UINT id, WString& text, DWORD* type, const BYTE** data,
                                                           DWORD* size) {
  if (text.empty()) {
    CDeviceDescription_PlugIn* description = Owner() != nullptr ? Owner()->GetDescriptionAccess() : nullptr;
    if (description == nullptr) return E_FAIL;
    // An exception from the resource code ends here as an empty text, and so as E_FAIL, instead of
    // passing through a method that reports by HRESULT.
    try {
      const std::unique_ptr<IResourceHandler> resources = CreateResourceHandler(description->GetDirectory());
      if (resources == nullptr || !resources->LoadString(description, id, text)) text.clear();
    } catch (const std::exception&) {
      text.clear();
    }
    if (text.empty()) return E_FAIL;
  }
  if (type != nullptr) *type = kADT_UNICODE;
  if (data != nullptr) *data = reinterpret_cast<const BYTE*>(text.c_str());
  if (size != nullptr) *size = static_cast<DWORD>(text.size() * sizeof(WCHAR));
  return S_OK;
}

// Copies the names first and collects the pointers afterwards, since they point into the copies in
// m_listed. The list is good until the next call, which replaces both vectors.
HRESULT CFeature_PaperSize_Common::AnswerList(const std::vector<std::string>& options, const char* const** names,
                                              DWORD* count) {
  m_listed = options;
  m_listedPointers.clear();
  for (const std::string& option : m_listed) m_listedPointers.push_back(option.c_str());
  if (names != nullptr) *names = m_listedPointers.data();
  if (count != nullptr) *count = static_cast<DWORD>(m_listedPointers.size());
  return S_OK;
}

// CFeature_PaperSize --------------------------------------------------------------------

CFeature_PaperSize::CFeature_PaperSize(IDeviceModelMgr* owner, CDeviceModelContainer* container, const char* name,
                                       const DxdNodeRef& node, BYTE needOptionUpdate)
    : CFeature_PaperSize_Common(owner, container, name, node, needOptionUpdate) {}

CFeature_PaperSize::~CFeature_PaperSize() = default;

const std::vector<PaperFormRecord>& CFeature_PaperSize::GetOptionForms() {
  LoadOptionForms();
  return m_optionForms;
}

// Serves the cached forms without a forced reload. The reference stays the same, but
// GetOptionListBySelection refills the vector behind it, so pointers to single records must not be
// kept across that call.
const std::vector<PaperFormRecord>& CFeature_PaperSize::GetCustomForms() {
  LoadCustomForms(false);
  return m_customForms;
}

// False when the owner has no forms front, in which case forms is left as it was; callers pass an
// empty vector and ignore the result.
bool CFeature_PaperSize::EnumFrontForms(std::vector<PaperFormRecord>& forms, DWORD switches, bool alternate) {
  CForm* front = CForm::Of(Owner());
  return front != nullptr && front->EnumForms(forms, switches, alternate);
}

// A form for every option that the spooler knows, and the custom size. Kept
// for the feature's life once filled; a failed attempt is repeated.
void CFeature_PaperSize::LoadOptionForms() {
  // Empty means not loaded yet, so there is no separate flag; each early return below leaves the
  // vector empty and the next call starts again.
  if (!m_optionForms.empty()) return;
  DxdValueArray options = nullptr;
  DWORD optionCount = 0;
  if (EnumOptionsRaw(&options, &optionCount) != S_OK) return;
  if (Owner() == nullptr) return;
  std::vector<BYTE> buffer;
  DWORD formCount = 0;
  // The forms are read in place from this buffer, which has to live until the loop is done with
  // them.
  if (!CFormDBAccess(Owner()->GetPrinter()).EnumFormInfos(buffer, &formCount)) return;
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());

  std::vector<PaperFormRecord> made;
  for (DWORD i = 0; options != nullptr && i < optionCount; ++i) {
    const char* option = options[i];
    if (option == nullptr) continue;
    // An index at or beyond formCount means that the spooler has no such form. FindFormIndex can
    // return one from the description's number as well as from a failed search, so the comparison
    // below covers both.
    const DWORD index = FindFormIndex(option, forms, formCount);
    PaperFormRecord record;
    if (index < formCount) {
      FromFormInfo(forms[index], record);  // the area's top and bottom exchanged
      // Form numbers count from one in the spooler's order and serve as dmPaperSize: the form at
      // index 8 gets number 9, which is A4.
      record.number = index + 1;
      record.kind = kFixedFormKind;
      record.key = option;
      LONG dimension[2] = {};
      // The description's dimension replaces the spooler's where there is one; otherwise the
      // values taken from the form stay.
      if (SUCCEEDED(GetOptionDimension(option, dimension))) {
        record.width = static_cast<DWORD>(dimension[0]);
        record.length = static_cast<DWORD>(dimension[1]);
      }
    } else if (Is(option, "SpecifySize")) {
      // The custom size has no spooler form, yet it needs a record so that it can be listed, found
      // and matched. Any other option without a form is left out.
      record.number = GetCustomSizeDmNumber();
      record.kind = kCustomSizeKind;
      record.key = option;
      if (!GetOptionFormName(option, record.name)) record.name.clear();
    } else {
      continue;
    }
    made.push_back(std::move(record));
  }
  m_optionForms = std::move(made);
}

// The forms front's common and local forms, and under devmode emulation its
// other common forms where no option stands for them already.
void CFeature_PaperSize::LoadCustomForms(bool force) {
  // Without force a filled cache is kept; an empty one is enumerated again each time. A forced
  // reload frees the old records, and with them every pointer into their keys, including those in
  // m_list.
  if (!m_customForms.empty() && !force) return;
  m_customForms.clear();
  EnumFrontForms(m_customForms, CForm::kEnumCommon | CForm::kEnumLocal, false);
  if (Owner() == nullptr || !Owner()->IsDevmodeEmulation()) return;
  std::vector<PaperFormRecord> emulation;
  LoadEmulationForms(emulation);
  for (PaperFormRecord& form : emulation) {
    // Names are compared only with option forms that are already loaded, so those must be loaded
    // first or no duplicate is found. A duplicate isn't added again but passes its display text on
    // to the option's record.
    const auto same = std::find_if(m_optionForms.begin(), m_optionForms.end(),
                                   [&](const PaperFormRecord& record) { return record.name == form.name; });
    if (same == m_optionForms.end())
      m_customForms.push_back(std::move(form));
    else
      same->displayText = form.displayText;
  }
}

void CFeature_PaperSize::LoadEmulationForms(std::vector<PaperFormRecord>& forms) {
  forms.clear();
  if (Owner() != nullptr && Owner()->IsDevmodeEmulation()) EnumFrontForms(forms, CForm::kEnumCommon, true);
}

// A missing owner, a failed read and any value other than "On" all count as off.
bool CFeature_PaperSize::ReadsOn(const char* feature) {
  std::string option;
  return Owner() != nullptr && SUCCEEDED(Owner()->GetOptionString(feature, option)) && option == "On";
}

HRESULT CFeature_PaperSize::GetOptionList(const char* const** names, DWORD* count) {
  return GetOptionListBySelection(names, count, 0);
}

// Builds the list in a fixed order: fixed forms, common forms, local forms, the custom size, then
// emulation forms. Zero switches stand for all five groups with the macro restriction in force.
// The names point into the keys of the cached records, so they last until the custom forms are
// next reloaded.
HRESULT CFeature_PaperSize::GetOptionListBySelection(const char* const** names, DWORD* count, DWORD switches) {
  if (switches == 0) switches = kPaperFixedForms | kPaperCustomSize | kPaperCommonForms | kPaperLocalForms |
                                kPaperEmulationForms;
  LoadOptionForms();
  // Forced, so that forms added or deleted since the last listing show up. This must come before
  // any key is put in m_list, because the reload frees the old keys.
  LoadCustomForms(true);
  m_list.clear();

  if (switches & kPaperFixedForms) {
    // The exclusion macro is consulted only while oversized paper is hidden. It can take out
    // single options through the list, or, by evaluating to false, the whole group of fixed forms.
    std::list<std::string> excluded;
    bool fixedAllowed = true;
    if (IsOversizedPaperHidden())
      fixedAllowed = EvaluateMacroEntry(Owner() != nullptr ? Owner()->GetDescriptionAccess() : nullptr, Owner(),
                                        "@CM_PaperSize_Fixed_CannotOutput", "PaperSize", excluded);
    if (fixedAllowed) {
      // The restriction works on a list of copied strings that is gone at the end of this block.
      // Each surviving key is therefore looked up again below, so that m_list holds the record's
      // own string and not a pointer into the local list.
      std::list<std::string> keys;
      for (const PaperFormRecord& record : m_optionForms)
        if (record.kind == kFixedFormKind && std::find(excluded.begin(), excluded.end(), record.key) == excluded.end())
          keys.push_back(record.key);
      if (!(switches & kPaperNoMacro)) RestrictOptionsByMacro(GetName(), keys);
      for (const std::string& key : keys) {
        const auto record = std::find_if(m_optionForms.begin(), m_optionForms.end(), [&](const PaperFormRecord& r) {
          return r.kind == kFixedFormKind && r.key == key;
        });
        if (record != m_optionForms.end()) m_list.push_back(record->key.c_str());
      }
    }
  }

  CustomSizeLimits limits;
  // Without all four limits no common, local or emulation form is listed, since within then
  // rejects each record. Fixed forms and the custom size itself aren't measured against the
  // limits.
  const bool limited = ReadCustomSizeLimits(Owner(), limits);
  const bool userSizes = ReadsOn("pfsst_DisplayUserSize");
  std::vector<PaperFormRecord> emulation;
  LoadEmulationForms(emulation);
  const auto within = [&](const PaperFormRecord& record) {
    return limited && limits.Holds(record.width, record.length);
  };
  const auto amongEmulation = [&](const PaperFormRecord& record) {
    return std::find(emulation.begin(), emulation.end(), record) != emulation.end();
  };
  // Emulation forms are of the common kind and sit in the same vector, so the flag splits them:
  // the first pass takes common forms outside the emulation set, the last pass those inside it. No
  // form is listed twice that way.
  const auto addCustom = [&](DWORD kind, bool emulated) {
    for (const PaperFormRecord& record : m_customForms)
      if (record.kind == kind && within(record) && amongEmulation(record) == emulated)
        m_list.push_back(record.key.c_str());
  };

  // Common forms depend on the user size setting, as emulation forms do below; local forms are
  // listed whatever it says.
  if ((switches & kPaperCommonForms) && userSizes) addCustom(kCommonFormKind, false);
  if (switches & kPaperLocalForms) addCustom(kLocalFormKind, false);
  if (switches & kPaperCustomSize) {
    for (const PaperFormRecord& record : m_optionForms)
      if (record.kind == kCustomSizeKind) m_list.push_back(record.key.c_str());
  }
  if ((switches & kPaperEmulationForms) && userSizes && Owner() != nullptr && Owner()->IsDevmodeEmulation())
    addCustom(kCommonFormKind, true);

  if (names != nullptr) *names = m_list.data();
  if (count != nullptr) *count = static_cast<DWORD>(m_list.size());
  return S_OK;
}

// Option forms are searched first, so an option wins over a custom form with the same key. The
// pointer leads into a cached vector and dies with the next reload; a caller that goes on to other
// reads should copy the record, as SetOptionsInDevmodeRaw does.
PaperFormRecord* CFeature_PaperSize::FindRecord(const char* option) {
  if (option == nullptr) return nullptr;
  LoadOptionForms();
  for (PaperFormRecord& record : m_optionForms)
    if (record.key == option) return &record;
  LoadCustomForms(false);
  for (PaperFormRecord& record : m_customForms)
    if (record.key == option) return &record;
  return nullptr;
}

// Reading ---------------------------------------------------------------------------------

HRESULT CFeature_PaperSize::GetOptionRaw(const char** option) { return GetOptionFromDevmodeRaw(nullptr, 0, option); }

// The plain answer of the base class, with no matching against forms. The reading below uses it
// for events that need no form and when no record fits.
HRESULT CFeature_PaperSize::GetOptionFromDevmodeBase(const DEVMODEW* devmode, DWORD devmodeSize,
                                                     const char** option) {
  return CFeature_PlugIn::GetOptionFromDevmodeRaw(devmode, devmodeSize, option);
}

// Tries the sources in turn until one names a record: the stored selection, the option forms, the
// custom forms, the custom size and at last the base class. With no event, or in printer
// properties, it goes straight to the base class.
HRESULT CFeature_PaperSize::GetOptionFromDevmodeRaw(const DEVMODEW* devmode, DWORD devmodeSize,
                                                    const char** option) {
  const DWORD event = Owner() != nullptr ? Owner()->GetEventKind() : kLoadNone;
  if (event == kLoadPrinterProperties || event == kLoadNone)
    return GetOptionFromDevmodeBase(devmode, devmodeSize, option);
  LoadOptionForms();

  const PaperFormRecord* found = nullptr;
  // The stored form name is consulted only for the current settings. During document properties
  // and print time it also needs a form chosen through this object; until then the devmode's
  // fields decide.
  if (devmode == nullptr && (m_formChosen || (event != kLoadDocumentProperties && event != kLoadPrintTime)))
    found = GetSelectedFormRecord(nullptr, 0);
  if (found == nullptr) {
    // The custom size is skipped here and tried last, because it matches on its number alone and
    // would hide a custom form that has the same number and exactly fitting dimensions.
    for (const PaperFormRecord& record : m_optionForms) {
      if (record.kind != kCustomSizeKind && MatchesDevmode(record, devmode, devmodeSize)) {
        found = &record;
        break;
      }
    }
  }
  if (found == nullptr) {
    LoadCustomForms(false);
    for (const PaperFormRecord& record : m_customForms) {
      if (MatchesDevmode(record, devmode, devmodeSize)) {
        found = &record;
        break;
      }
    }
  }
  if (found == nullptr) {
    const auto last = std::find_if(m_optionForms.rbegin(), m_optionForms.rend(),
                                   [](const PaperFormRecord& record) { return record.kind == kCustomSizeKind; });
    if (last != m_optionForms.rend() && MatchesDevmode(*last, devmode, devmodeSize)) found = &*last;
  }
  if (found == nullptr) return GetOptionFromDevmodeBase(devmode, devmodeSize, option);
  // Copied into a member so that the answer outlives a reload of the records; the next matched
  // read overwrites it.
  m_readOption = found->key;
  if (option != nullptr) *option = m_readOption.c_str();
  return S_OK;
}

// The number decides for ordinary forms. Local forms and the custom size share their numbers among
// many sizes, so there the dimensions are compared too, except for the custom size record itself,
// which stands for any size.
bool CFeature_PaperSize::MatchesDevmode(const PaperFormRecord& record, const DEVMODEW* devmode, DWORD devmodeSize) {
  if (!HasDevmodeFields(devmode, devmodeSize, kDmPaperSize)) return false;
  if (GetDevmodePaperSize(devmode, devmodeSize) != record.number) return false;
  if (record.number != kLocalFormNumber && record.number != GetCustomSizeDmNumber()) return true;
  if (record.kind == kCustomSizeKind) return true;
  LONG length = 0;
  LONG width = 0;
  // When either dimension can't be read there is nothing to compare, and the equal number is
  // enough.
  if (FAILED(GetDevmodePaperLength(devmode, devmodeSize, &length)) ||
      FAILED(GetDevmodePaperWidth(devmode, devmodeSize, &width)))
    return true;
  // Records hold thousandths of a millimetre and the devmode tenths, hence the division, which
  // drops the remainder: a record of 215900 by 279400 matches 2159 by 2794.
  return record.length / 100 == static_cast<DWORD>(length) && record.width / 100 == static_cast<DWORD>(width);
}

// An empty name stands for every failure, and GetSelectedFormRecord takes it as no selection.
void CFeature_PaperSize::GetSelectedFormName(WString& name, const DEVMODEW* devmode, DWORD devmodeSize) {
  name.clear();
  const char* text = nullptr;
  if (Owner() == nullptr || FAILED(Owner()->GetOptionFromDevmode(devmode, devmodeSize, "SelectedFormName", &text)) ||
      text == nullptr)
    return;
  name = Utf8ToWide(text);
}

bool CFeature_PaperSize::IsSelectedFormLocal() {
  std::string type;
  return Owner() != nullptr && SUCCEEDED(Owner()->GetOptionString("SelectedFormType", type)) && type == "Local";
}

// Finds the record by form name, not by option key. A local selection skips the option forms, so
// that a local form with the same name as a fixed one resolves to the local record; for any other
// selection, custom records with the local number are passed over.
const PaperFormRecord* CFeature_PaperSize::GetSelectedFormRecord(const DEVMODEW* devmode, DWORD devmodeSize) {
  WString name;
  GetSelectedFormName(name, devmode, devmodeSize);
  if (name.empty()) return nullptr;
  LoadOptionForms();
  LoadCustomForms(false);
  const bool local = IsSelectedFormLocal();
  if (!local) {
    for (const PaperFormRecord& record : m_optionForms)
      if (record.name == name) return &record;
  }
  for (const PaperFormRecord& record : m_customForms)
    if ((record.number == kLocalFormNumber) == local && record.name == name) return &record;
  return nullptr;
}

// Writing ---------------------------------------------------------------------------------

HRESULT CFeature_PaperSize::SetOptionRaw(const char* option, DWORD* result) {
  // A null devmode of size zero means the current settings, so both ways of setting an option
  // share one path.
  const PRINT_FEATURE_OPTION pair{GetName(), option};
  DWORD written = 0;
  return SetOptionsInDevmodeRaw(nullptr, 0, TRUE, &pair, 1, &written, result);
}

HRESULT CFeature_PaperSize::SetOptionsInDevmodeRaw(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                                   const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                                   DWORD* result) {
  // The first pair alone chooses the form. Further pairs are passed on only for a fixed form,
  // where the base class receives the whole array.
  if (pairs == nullptr || count == 0 || Owner() == nullptr) return E_FAIL;
  const PaperFormRecord* found = FindRecord(pairs[0].pszOption);
  if (found == nullptr) return E_FAIL;
  const PaperFormRecord record = *found;  // later reads may reload the vectors

  // The selection goes to the current settings whatever the devmode.
  if (SUCCEEDED(Otpf::SetOptionWide(*Owner(), "SelectedFormName", record.name)) && record.kind <= kCustomSizeKind)
    Otpf::SetOptionString(*Owner(), "SelectedFormType", kFormTypeNames[record.kind]);

  HRESULT hr = E_FAIL;
  switch (record.kind) {
    case kFixedFormKind:
      hr = CFeature_PlugIn::SetOptionsInDevmodeRaw(devmode, devmodeSize, resolveConflicts, pairs, count, written,
                                                   result);
      // The devmode's paper fields name the paper whatever the core keeps
      // and wherever it keeps it: a description without "SelectedFormName"
      // reads the paper back from them.
      if (SUCCEEDED(hr) && record.number != 0) {
        PublicWrite(devmode, devmodeSize, "dmPaperSize", std::to_string(record.number));
        PublicWrite(devmode, devmodeSize, "dmFormName", WideToUtf8(record.name));
        // Length and width are cleared because, when their bits are set, they override the size
        // that dmPaperSize names; a custom size set earlier would otherwise still apply.
        ChangeDmFields(devmode, devmodeSize, kDmPaperSize | kDmFormName, kDmPaperLength | kDmPaperWidth);
      }
      break;
    case kCustomSizeKind: {
      // The custom size carries no dimensions of its own: they come from the two page options in
      // the same devmode, which must be set before "SpecifySize" is chosen. An unreadable or
      // non-decimal value fails the call. A width of 2100 is passed on as 210000.
      const char* width = nullptr;
      const char* length = nullptr;
      UINT32 w = 0;
      UINT32 l = 0;
      if (FAILED(Owner()->GetOptionFromDevmode(devmode, devmodeSize, "CustomPageWidth", &width)) ||
          width == nullptr || !ParseDecimalUInt(width, &w))
        return E_FAIL;
      if (FAILED(Owner()->GetOptionFromDevmode(devmode, devmodeSize, "CustomPageLength", &length)) ||
          length == nullptr || !ParseDecimalUInt(length, &l))
        return E_FAIL;
      hr = SetCustomSizeInDevmode(devmode, devmodeSize, w * 100, l * 100, result);
      break;
    }
    case kCommonFormKind:
      hr = Otpf::SetOptionInDevmode(*Owner(), devmode, devmodeSize, "dmPaperSize",
                                    std::to_string(record.number).c_str());
      // The number alone identifies a common form, so size and name left by an earlier choice are
      // switched off.
      if (SUCCEEDED(hr)) hr = ChangeDmFields(devmode, devmodeSize, 0, kDmPaperLength | kDmPaperWidth | kDmFormName);
      break;
    case kLocalFormKind:
      hr = SetUserSizeInDevmode(devmode, devmodeSize, record.width, record.length, result);
      break;
    default:
      return E_FAIL;
  }
  // From here on GetOptionFromDevmodeRaw consults the stored selection for the current settings
  // even in document properties and at print time.
  if (SUCCEEDED(hr)) m_formChosen = true;
  return hr;
}

// Writes a size with no named form behind it: the number shared by local forms plus explicit
// dimensions, with the form name bit cleared so that an old name can't compete. Thousandths become
// tenths of a millimetre: a width of 100000 is written as 1000.
HRESULT CFeature_PaperSize::SetUserSizeInDevmode(DEVMODEW* devmode, DWORD devmodeSize, DWORD width, DWORD length,
                                                 DWORD* result) {
  PublicWrite(devmode, devmodeSize, "dmPaperSize", std::to_string(GetUserSizeDmNumber()));
  PublicWrite(devmode, devmodeSize, "PaperLength", std::to_string(length / 100));
  PublicWrite(devmode, devmodeSize, "PaperWidth", std::to_string(width / 100));
  ChangeDmFields(devmode, devmodeSize, kDmPaperSize | kDmPaperLength | kDmPaperWidth, kDmFormName);
  if (result != nullptr) *result = 0;
  return S_OK;
}

DWORD CFeature_PaperSize::GetUserSizeDmNumber() { return kLocalFormNumber; }

// Reads, changes and writes back the field mask, so bits outside set and clear survive. A bit
// given in both ends up cleared, because clear is applied last.
HRESULT CFeature_PaperSize::ChangeDmFields(DEVMODEW* devmode, DWORD devmodeSize, DWORD set, DWORD clear) {
  LONG fields = 0;
  if (FAILED(PublicRead(devmode, devmodeSize, "DMFields", &fields))) return E_FAIL;
  DWORD bits = static_cast<DWORD>(fields);
  bits = (bits | set) & ~clear;
  // Written as a signed number because PublicRead parses a signed one; a mask with the top bit set
  // would otherwise not fit when it is read back.
  return PublicWrite(devmode, devmodeSize, "DMFields", std::to_string(static_cast<INT32>(bits)));
}

// The public devmode ------------------------------------------------------------------------

HRESULT CFeature_PaperSize::PublicRead(const DEVMODEW* devmode, DWORD devmodeSize, const char* field, LONG* value) {
  // Public devmode fields travel as decimal text through the public model. Any status but S_OK, a
  // null text or a malformed number is a failure, and value is then left untouched.
  CDeviceModel* model = Model(kModelKindPublic);
  if (model == nullptr) return E_FAIL;
  const char* text = nullptr;
  if (model->GetOptionFromDevmode(devmode, devmodeSize, field, &text) != S_OK || text == nullptr) return E_FAIL;
  INT32 number = 0;
  if (!ParseDecimalInt(text, &number)) return E_FAIL;
  if (value != nullptr) *value = number;
  return S_OK;
}

// The pair only points at the field name and the value's characters; both belong to the caller and
// stay alive for the length of the call.
HRESULT CFeature_PaperSize::PublicWrite(DEVMODEW* devmode, DWORD devmodeSize, const char* field,
                                        const std::string& value) {
  CDeviceModel* model = Model(kModelKindPublic);
  if (model == nullptr) return E_FAIL;
  const PRINT_FEATURE_OPTION pair{field, value.c_str()};
  DWORD result = 0;
  return model->SetOptionInDevmode(devmode, devmodeSize, &pair, &result);
}

// Zero stands for a size that can't be read.
DWORD CFeature_PaperSize::GetDevmodePaperSize(const DEVMODEW* devmode, DWORD devmodeSize) {
  LONG number = 0;
  return SUCCEEDED(PublicRead(devmode, devmodeSize, "dmPaperSize", &number)) ? static_cast<DWORD>(number) : 0;
}

HRESULT CFeature_PaperSize::GetDevmodePaperLength(const DEVMODEW* devmode, DWORD devmodeSize, LONG* length) {
  return PublicRead(devmode, devmodeSize, "PaperLength", length);
}

HRESULT CFeature_PaperSize::GetDevmodePaperWidth(const DEVMODEW* devmode, DWORD devmodeSize, LONG* width) {
  return PublicRead(devmode, devmodeSize, "PaperWidth", width);
}

// A null text is a success with an empty name, unlike a failed read. Names longer than 256
// characters are cut.
HRESULT CFeature_PaperSize::GetDevmodeFormName(WString& name) {
  name.clear();
  CDeviceModel* model = Model(kModelKindPublic);
  if (model == nullptr) return E_FAIL;
  const char* text = nullptr;
  if (model->GetOptionFromDevmode(nullptr, 0, "dmFormName", &text) != S_OK) return E_FAIL;
  if (text == nullptr) return S_OK;
  // The ANSI code page of the process, as the system converts, never the
  // host's locale.
  name = MultiByteToWide(text, CP_ACP);
  if (name.size() > kMaxFormName) name.resize(kMaxFormName);
  return S_OK;
}

// Both dimensions are read before either output is written, so a failure leaves the caller's
// values whole. Tenths of a millimetre become thousandths: 2970 gives 297000.
bool CFeature_PaperSize::LoadPublicCustomSize(LONG* width, LONG* length) {
  LONG w = 0;
  LONG l = 0;
  if (FAILED(GetDevmodePaperLength(nullptr, 0, &l)) || FAILED(GetDevmodePaperWidth(nullptr, 0, &w))) return false;
  if (width != nullptr) *width = w * 100;
  if (length != nullptr) *length = l * 100;
  return true;
}

// The same contract as LoadPublicCustomSize, but with the dimensions taken from the custom page
// options and not from the public devmode.
bool CFeature_PaperSize::LoadPluginCustomSize(LONG* width, LONG* length) {
  if (Owner() == nullptr) return false;
  LONG w = 0;
  LONG l = 0;
  if (FAILED(Otpf::GetOptionInt(*Owner(), "CustomPageWidth", w)) ||
      FAILED(Otpf::GetOptionInt(*Owner(), "CustomPageLength", l)))
    return false;
  if (width != nullptr) *width = w * 100;
  if (length != nullptr) *length = l * 100;
  return true;
}

// The manager's open mode picks the source: any mode but zero reads the custom page options, while
// zero, or no owner, reads the public devmode.
bool CFeature_PaperSize::LoadCustomSize() {
  if (Owner() != nullptr && Owner()->GetOpenMode() != 0) return LoadPluginCustomSize(&m_customWidth, &m_customLength);
  return LoadPublicCustomSize(&m_customWidth, &m_customLength);
}

// The order matters: the area is computed only once the size members have been loaded. Attribute
// answers for the custom size call this each time, so they follow the present settings.
bool CFeature_PaperSize::IsCustomSizeReady() { return LoadCustomSize() && ComputeCustomSizeArea(); }

// The four area steps leave the record as it is here, so "ImageableArea" answers the area the
// record was loaded with.
bool CFeature_PaperSize::ComputeCustomFormArea(PaperFormRecord&) { return true; }
bool CFeature_PaperSize::LoadOptionArea(PaperFormRecord&) { return true; }
bool CFeature_PaperSize::ApplyNoMargins(PaperFormRecord&) { return true; }
bool CFeature_PaperSize::ApplySpecifiedMargins(PaperFormRecord&) { return true; }

// Options and forms -----------------------------------------------------------------------

DWORD CFeature_PaperSize::GetOptionDmPaperSize(const char* option) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  // The description's own attribute: asking through the manager would come
  // back here while the forms are being found.
  if (CFeature_PlugIn::GetOptionAttribute(option, "*dmPaperSize:", &type, &data, &size) != S_OK || data == nullptr ||
      type != kADT_ASCII)
    return 0;
  // A number that doesn't parse gives zero, which FindFormIndex takes as a sign to search by name.
  UINT32 number = 0;
  return ParseDecimalUInt(reinterpret_cast<const char*>(data), &number) ? number : 0;
}

// The description's own number wins and is turned into an index without a range check, so 9 gives
// 8 whatever count is; the caller must compare the result with count. Without a number the form is
// searched by name, ignoring case, and count means not found.
DWORD CFeature_PaperSize::FindFormIndex(const char* option, const FORM_INFO_1W* forms, DWORD count) {
  const DWORD number = GetOptionDmPaperSize(option);
  if (number != 0) return number - 1;
  WString name;
  if (forms == nullptr || !GetOptionFormName(option, name)) return count;
  const auto matches = [&](DWORD i) {
    return forms[i].pName != nullptr && lstrcmpiW(forms[i].pName, name.c_str()) == 0;
  };
  // Forms after the predefined ones are searched first, so an added form wins over a predefined
  // one of the same name.
  for (DWORD i = kPredefinedFormCount; i < count; ++i)
    if (matches(i)) return i;
  // The smaller bound keeps the search inside the array when the spooler returns fewer forms than
  // the predefined number.
  for (DWORD i = 0; i < std::min(kPredefinedFormCount, count); ++i)
    if (matches(i)) return i;
  return count;
}

// Only a value of "Off" that was actually read hides them; when the option is missing, oversized
// papers are shown.
bool CFeature_PaperSize::IsOversizedPaperHidden() {
  std::string option;
  return Owner() != nullptr && SUCCEEDED(Owner()->GetOptionString("DisplayOversizedPaper", option)) &&
         option == "Off";
}

// The area is ordered left, top, right, bottom, so entries 1 and 3 change places; a second call
// restores the original order.
void CFeature_PaperSize::SwapAreaTopBottom(DWORD area[4]) { std::swap(area[1], area[3]); }

// Goes through tenths of a millimetre to tenths of a point. With 1000 units per millimetre, 297000
// gives 2970 tenths and then 8418, which is cut to 841 or, when rounded, becomes 8423 and 842. The
// work is done on the absolute value and the sign put back at the end, so negative values round
// like positive ones. The 64-bit steps keep the products from overflowing.
LONG CFeature_PaperSize::ToPoints(LONG value, LONG unitsPerMillimetre, bool rounded) {
  if (unitsPerMillimetre == 0) return 0;
  const long long tenths = static_cast<long long>(value) * 10 / unitsPerMillimetre;
  long long x = std::llabs(tenths) * 720 / 254;
  if (rounded) x += 5;
  const long long points = x / 10;
  return static_cast<LONG>(tenths < 0 ? -points : points);
}

// The reverse path, through hundredths of a millimetre: 841 points give 29668, which is 2966
// tenths when cut and 2967 when rounded, so 296600 or 296700 at 1000 units per millimetre. A value
// taken to points and back therefore need not return unchanged.
LONG CFeature_PaperSize::FromPoints(LONG points, LONG unitsPerMillimetre, bool rounded) {
  long long x = std::llabs(static_cast<long long>(points)) * 2540 / 72;
  if (rounded) x += 5;
  long long tenths = x / 10;
  if (points < 0) tenths = -tenths;
  return static_cast<LONG>(tenths * unitsPerMillimetre / 10);
}

// Attributes ------------------------------------------------------------------------------

HRESULT CFeature_PaperSize::AnswerWide(const WString& text, DWORD* type, const BYTE** data, DWORD* size) {
  // Kept in a member because callers receive only a pointer; the next wide answer overwrites it.
  // The size is in bytes and leaves out the terminator.
  m_answerText = text;
  if (type != nullptr) *type = kADT_UNICODE;
  if (data != nullptr) *data = reinterpret_cast<const BYTE*>(m_answerText.c_str());
  if (size != nullptr) *size = static_cast<DWORD>(m_answerText.size() * sizeof(WCHAR));
  return S_OK;
}

// The value is always stored as a DWORD; dataType only labels it, as kADT_INT for the form's kind
// and kADT_DWORD for its number and paper type.
HRESULT CFeature_PaperSize::AnswerNumber(DWORD value, DWORD dataType, DWORD* type, const BYTE** data, DWORD* size) {
  m_answerNumber = value;
  if (type != nullptr) *type = dataType;
  if (data != nullptr) *data = reinterpret_cast<const BYTE*>(&m_answerNumber);
  if (size != nullptr) *size = sizeof m_answerNumber;
  return S_OK;
}

HRESULT CFeature_PaperSize::AnswerRect(const DWORD area[4], DWORD* type, const BYTE** data, DWORD* size) {
  // Copied because GetOptionAttribute passes a local array that is gone once it returns.
  std::copy(area, area + 4, m_answerArea);
  if (type != nullptr) *type = kADT_RECT;
  if (data != nullptr) *data = reinterpret_cast<const BYTE*>(m_answerArea);
  if (size != nullptr) *size = sizeof m_answerArea;
  return S_OK;
}

// Form attributes are answered from the record, all others by the base class. An option without a
// record fails for form attributes even if the description lists it.
HRESULT CFeature_PaperSize::GetOptionAttribute(const char* option, const char* attribute, DWORD* type,
                                               const BYTE** data, DWORD* size) {
  if (!IsFormAttribute(attribute)) return CFeature_PlugIn::GetOptionAttribute(option, attribute, type, data, size);
  PaperFormRecord* record = FindRecord(option);
  if (record == nullptr) return E_FAIL;
  const bool customSize = record->kind == kCustomSizeKind;

  // Under devmode emulation fixed and common forms show the form's own name. "DisplayNameBase"
  // skips this and gives the usual text in either mode.
  if (Is(attribute, "DisplayName") && Owner() != nullptr && Owner()->IsDevmodeEmulation() &&
      (record->kind == kFixedFormKind || record->kind == kCommonFormKind))
    return AnswerWide(record->name, type, data, size);
  if (Is(attribute, "DisplayName") || Is(attribute, "DisplayNameBase")) {
    // Fixed forms and the custom size are options of the description, which holds their display
    // names; common and local forms have only the text in their record.
    if (record->kind == kFixedFormKind || customSize)
      return CFeature_PlugIn::GetOptionAttribute(option, "DisplayName", type, data, size);
    return AnswerWide(record->displayText, type, data, size);
  }
  if (Is(attribute, "PaperDimension")) {
    // The custom size record has no valid dimension of its own, so width and length are loaded
    // from the present settings first.
    if (customSize && !IsCustomSizeReady()) return E_FAIL;
    m_answerSize[0] = customSize ? m_customWidth : static_cast<LONG>(record->width);
    m_answerSize[1] = customSize ? m_customLength : static_cast<LONG>(record->length);
    if (type != nullptr) *type = kADT_SIZE;
    if (data != nullptr) *data = reinterpret_cast<const BYTE*>(m_answerSize);
    if (size != nullptr) *size = sizeof m_answerSize;
    return S_OK;
  }
  if (Is(attribute, "ImageableArea")) {
    if (customSize) {
      if (!IsCustomSizeReady()) return E_FAIL;
      return AnswerRect(m_customArea, type, data, size);
    }
    if (record->kind == kFixedFormKind)
      LoadOptionArea(*record);
    else
      ComputeCustomFormArea(*record);
    // The steps receive the cached record itself, so anything they change remains for later calls,
    // and the area is copied out only after the last of them.
    ApplyNoMargins(*record);
    ApplySpecifiedMargins(*record);
    const DWORD area[4] = {record->left, record->top, record->right, record->bottom};
    return AnswerRect(area, type, data, size);
  }
  if (Is(attribute, "FormID")) return AnswerNumber(record->number, kADT_DWORD, type, data, size);
  if (Is(attribute, "FormType")) return AnswerNumber(record->kind, kADT_INT, type, data, size);
  if (Is(attribute, "FormName")) return AnswerWide(record->name, type, data, size);
  // "FormPaperType": envelopes chosen for custom forms override the form's.
  DWORD paperType = record->paperType;
  std::string envelope;
  if (!Is(option, "SpecifySize") && Owner() != nullptr &&
      SUCCEEDED(Owner()->GetOptionString("PaperType_CustomForm", envelope))) {
    if (envelope == "EndopeningEnvelope") paperType = 1;
    if (envelope == "SideopeningEnvelope") paperType = 2;
  }
  return AnswerNumber(paperType, kADT_DWORD, type, data, size);
}

}  // namespace Otpf
