/*
 * Translates between numbered device items and the named options kept in a DEVMODEW, with a small
 * adapter for each item or run of items. A read fetches the option text with ReadOption and turns
 * it into a number; a write finds the option for the number and stores it with WriteOption. Option
 * lists and custom forms are asked from the model manager at each call, so the adapters hold no
 * settings of their own. Where numbers depend on the model, reads and writes use the model id in
 * the DEVMODEW, while value lists, which receive none, use the description's group.
 */
#include "pf/ddm/DdmAdpt_Paper.h"

#include <algorithm>
#include <list>

#include "pf/common/FeatureNames.h"
#include "pf/common/TextHelpers.h"
#include "pf/ddm/DdmCodeTable.h"
#include "pf/description/ModelId.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/Form.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

namespace {

constexpr WORD kTrayModule = 0x1105;
constexpr WORD kMemory = 0x1103;
constexpr WORD kFirstFormWidth = 0x1701;
constexpr WORD kFirstFormLength = 0x1715;
constexpr WORD kFirstFormName = 0x1729;
constexpr WORD kPageCompose = 0x141;
constexpr WORD kMixOrientation = 0x148;
constexpr WORD kMailboxNumber = 0x1B3;
constexpr WORD kBidi = 0x144F;

// The three runs of 20 ids are widths 0x1701 to 0x1714, lengths 0x1715 to 0x1728 and names 0x1729
// to 0x173C. The assertions keep them touching, because CDdmAdpt_CustomPaperSize walks widths and
// lengths as one range.
constexpr WORD kCustomFormCount = 20;
static_assert(kFirstFormWidth + kCustomFormCount == kFirstFormLength);
static_assert(kFirstFormLength + kCustomFormCount == kFirstFormName);

// Output size codes of the device.
constexpr LONG kSameAsPaperCode = 267;
constexpr LONG kUnmappedOutputCode = 256;

constexpr char kBookletOutputFeature[] = "BookletOutputPaperSize";
constexpr char kBookletFitFeature[] = "BookletFitToNewPage";

// Pairs each password feature with its item id. GetIds publishes the entries in this order, so an
// id may appear only once.
constexpr DdmOptionValue kPlainPasswords[] = {
    {"MailboxPassword", 0x7201},
    {"SecurePrintPasscode", 0x7202},
    {"JobOwnerNamePassword_Admin", 0x7203},
    {"JobOwnerNamePassword_User", 0x7204},
    {"JobOwnerNamePassword_Popup", 0x7205},
    {"BillingIDPassword_Admin", 0x7206},
    {"BillingIDPassword_User", 0x7207},
    {"BillingIDPassword_Popup", 0x7208},
};

struct RequisiteItem {
  const char* feature;
  WORD id;
  LONG value;
};
// In the order the description is asked.
constexpr RequisiteItem kRequisiteItems[] = {
    {"ImageQuality", 0x10F, 1}, {"PrintAsGray", 0x526, 0}, {"OutputColor", 0x10E, 1},
    {"PaperSize", 0x8, 9},      {"Margins", 0x17F, 0},     {"BarcodeMode", 0x54B, 0},
};

// Points into the static table, or is null for an id outside it; callers must test before use.
const RequisiteItem* FindRequisite(WORD id) {
  const auto it = std::find_if(std::begin(kRequisiteItems), std::end(kRequisiteItems),
                               [id](const RequisiteItem& item) { return item.id == id; });
  return it != std::end(kRequisiteItems) ? &*it : nullptr;
}

// Shared by the test on the DEVMODEW's model id and the test on the description's group, so that
// both agree on which models lack "4TrayHC".
bool IsSingleTrayGroup(WORD group) { return group == 0x7C0 || group == 0x860; }

// The custom forms in the forms front's order: common, then local.
std::vector<PaperFormRecord> CustomForms(IDeviceModelMgr* manager) {
  std::vector<PaperFormRecord> forms;
  if (manager == nullptr) return forms;
  CForm* front = CForm::Of(manager);
  // A failed listing may have filled part of the vector, so it is cleared: callers see no forms
  // rather than positions in a partial list.
  if (front == nullptr || !front->EnumForms(forms, CForm::kEnumCommon | CForm::kEnumLocal, false)) forms.clear();
  return forms;
}

}  // namespace

// CDdmAdpt_OutputPaperSize_PS ------------------------------------------------------------

CDdmAdpt_OutputPaperSize_PS::CDdmAdpt_OutputPaperSize_PS(IDeviceModelMgr* manager)
    : CDdmSingleItemAdapter(manager, kDdmPickOne, 4, kOutputPaperSizeItem) {}

// Booklet fitting is asked first and wins when its output size has a number. Otherwise fit-to-page
// decides: when it is On, the output size is looked up under the paper size feature, and 256
// stands for a size without a number there. With neither switch On the answer is 267.
HRESULT CDdmAdpt_OutputPaperSize_PS::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  if (id != Id() || value == nullptr) return E_FAIL;
  *value = kSameAsPaperCode;
  std::string option;
  if (SUCCEEDED(ReadOption(devmode, size, kBookletFitFeature, option)) && option == "On" &&
      SUCCEEDED(ReadOption(devmode, size, kBookletOutputFeature, option)) &&
      SUCCEEDED(GetOptionDdmMap(Manager(), kBookletOutputFeature, option, value))) {
    return S_OK;
  }
  if (SUCCEEDED(ReadOption(devmode, size, kFitToNewPage, option)) && option == "On" &&
      SUCCEEDED(ReadOption(devmode, size, kOutputPaperSize, option)) &&
      FAILED(GetOptionDdmMap(Manager(), kPaperSize, option, value))) {
    *value = kUnmappedOutputCode;
  }
  return S_OK;
}

// The booklet switch picks which pair of options is changed: the booklet's switch and size, or
// fit-to-page and the output size. If it cannot be read, the write ends before anything is stored.
HRESULT CDdmAdpt_OutputPaperSize_PS::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  if (id != Id() || Manager() == nullptr) return E_FAIL;
  std::string booklet;
  HRESULT hr = ReadOption(devmode, size, kBookletFitFeature, booklet);
  if (FAILED(hr)) return hr;
  const bool bookletFitting = booklet != "Off";
  // 267 means no fitting, so only the switch in force goes to Off and the stored size stays as it
  // was.
  if (value == kSameAsPaperCode) {
    return WriteOption(devmode, size, bookletFitting ? kBookletFitFeature : kFitToNewPage, "Off");
  }
  const char* feature = bookletFitting ? kBookletOutputFeature : kOutputPaperSize;
  std::list<std::string> options;
  hr = Otpf::GetOptionNameList(*Manager(), feature, options, 0);
  if (FAILED(hr)) return hr;
  for (const std::string& option : options) {
    LONG number = 0;
    hr = GetOptionDdmMap(Manager(), feature, option, &number);
    if (FAILED(hr) || number != value) continue;
    // Fit-to-page is turned on only after a match, so a number that no option carries stores
    // nothing.
    if (!bookletFitting) WriteOption(devmode, size, kFitToNewPage, "On");
    return WriteOption(devmode, size, feature, option.c_str());
  }
  return hr;
}

bool CDdmAdpt_OutputPaperSize_PS::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != Id() || Manager() == nullptr) return false;
  std::list<std::string> outputs;
  if (FAILED(Otpf::GetOptionNameList(*Manager(), kOutputPaperSize, outputs, 0))) return true;
  for (const std::string& output : outputs) {
    LONG number = 0;
    // The same-as-paper entry is left out, as are outputs without a number under the paper size
    // feature, which is also where GetValue looks them up.
    if (output != kSameAsPaperSize && SUCCEEDED(GetOptionDdmMap(Manager(), kPaperSize, output, &number))) {
      values.push_back(number);
    }
  }
  return true;
}

// CDdmAdpt_OptionIndex -------------------------------------------------------------------

CDdmAdpt_OptionIndex::CDdmAdpt_OptionIndex(IDeviceModelMgr* manager, WORD id, const char* feature)
    : CDdmSingleItemAdapter(manager, kDdmPickOne, 4, id), m_feature(feature) {}

// Copies the names into a vector so that options can be reached by position. Reads, writes and the
// value list all number options through this method, so a position keeps its meaning as long as
// the description's order does.
bool CDdmAdpt_OptionIndex::Options(std::vector<std::string>& options) {
  std::list<std::string> names;
  if (Manager() == nullptr || FAILED(Otpf::GetOptionNameList(*Manager(), m_feature, names, 0))) return false;
  options.assign(names.begin(), names.end());
  return true;
}

HRESULT CDdmAdpt_OptionIndex::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  if (id != Id() || value == nullptr) return E_FAIL;
  *value = 0;
  std::string current;
  std::vector<std::string> options;
  if (FAILED(ReadOption(devmode, size, m_feature, current)) || !Options(options)) return E_FAIL;
  const auto it = std::find(options.begin(), options.end(), current);
  // The third option answers 2. An option missing from the list fails, which tells it apart from a
  // real 0.
  if (it == options.end()) return E_FAIL;
  *value = static_cast<LONG>(it - options.begin());
  return S_OK;
}

HRESULT CDdmAdpt_OptionIndex::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  std::vector<std::string> options;
  // With three options 0 to 2 are accepted, while -1 and 3 fail before any write.
  if (id != Id() || !Options(options) || value < 0 || static_cast<size_t>(value) >= options.size()) return E_FAIL;
  return WriteOption(devmode, size, m_feature, options[static_cast<size_t>(value)].c_str());
}

bool CDdmAdpt_OptionIndex::GetValueList(WORD id, std::vector<LONG>& values) {
  std::vector<std::string> options;
  if (id != Id() || !Options(options)) return false;
  for (size_t i = 0; i < options.size(); ++i) values.push_back(static_cast<LONG>(i));
  return true;
}

// The base keeps the feature name as a bare pointer, so the text must outlive the adapter; a
// string literal does, here and in the memory adapter.
CDdmAdpt_TrayModuleSelect::CDdmAdpt_TrayModuleSelect(IDeviceModelMgr* manager)
    : CDdmAdpt_OptionIndex(manager, kTrayModule, "TrayComposition") {}

CDdmAdpt_MemorySelect::CDdmAdpt_MemorySelect(IDeviceModelMgr* manager)
    : CDdmAdpt_OptionIndex(manager, kMemory, "InstalledMemory") {}

// CDdmAdpt_TrayModuleSelect_Kisyu -------------------------------------------------------

CDdmAdpt_TrayModuleSelect_Kisyu::CDdmAdpt_TrayModuleSelect_Kisyu(IDeviceModelMgr* manager)
    : CDdmSingleItemAdapter(manager, kDdmPickOne, 4, kTrayModule) {}

// Includes 0x7C0 and 0x860 although they have one composition: this adapter keeps "4TrayHC" out of
// their list, reads and writes.
bool CDdmAdpt_TrayModuleSelect_Kisyu::ServesGroup(WORD modelGroup) {
  return modelGroup == 0x7B0 || modelGroup == 0x7C0 || modelGroup == 0x7D0 || modelGroup == 0x860;
}

// Goes by the model id stored in the DEVMODEW. If that cannot be read the answer is false, and
// both compositions count as possible.
bool CDdmAdpt_TrayModuleSelect_Kisyu::HasSingleComposition(const DEVMODEW* devmode, DWORD size) {
  LONG modelId = 0;
  return SUCCEEDED(ReadItem(devmode, size, kModelIdItem, &modelId)) &&
         IsSingleTrayGroup(ModelGroupOf(static_cast<UINT32>(modelId)));
}

// An unreadable option, another option or a single-composition model all answer 1, so a "4TrayHC"
// stored on group 0x7C0 is reported as 1.
HRESULT CDdmAdpt_TrayModuleSelect_Kisyu::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  if (id != Id() || value == nullptr) return E_FAIL;
  std::string composition;
  *value = !HasSingleComposition(devmode, size) && SUCCEEDED(ReadOption(devmode, size, "TrayComposition", composition)) &&
                   composition == "4TrayHC"
               ? 2
               : 1;
  return S_OK;
}

HRESULT CDdmAdpt_TrayModuleSelect_Kisyu::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  if (id != Id()) return E_FAIL;
  // Numbers other than 2 are not refused but store "4Tray", as does 2 on a single-composition
  // model.
  const bool highCapacity = value == 2 && !HasSingleComposition(devmode, size);
  return WriteOption(devmode, size, "TrayComposition", highCapacity ? "4TrayHC" : "4Tray");
}

bool CDdmAdpt_TrayModuleSelect_Kisyu::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != Id()) return false;
  values.push_back(1);
  // No DEVMODEW is passed here, so the group comes from the description.
  if (!IsSingleTrayGroup(GetDescriptionModelGroup(Manager()))) values.push_back(2);
  return true;
}

// Custom forms -----------------------------------------------------------------------------

CDdmAdpt_CustomPaperSize::CDdmAdpt_CustomPaperSize(IDeviceModelMgr* manager)
    : CDdmAdapter(manager, kDdmInteger, 4) {}

void CDdmAdpt_CustomPaperSize::GetIds(std::vector<WORD>& ids) {
  for (WORD id = kFirstFormWidth; id < kFirstFormName; ++id) ids.push_back(id);
}

HRESULT CDdmAdpt_CustomPaperSize::GetValue(const DEVMODEW*, DWORD, WORD id, LONG* value) {
  if (id < kFirstFormWidth || id >= kFirstFormName || value == nullptr) return E_FAIL;
  // Id 0x1703 gives position 2, the width of the third form; 0x1717 - 0x1715 is also 2, the length
  // of that same form.
  const bool width = id < kFirstFormLength;
  const size_t position = id - (width ? kFirstFormWidth : kFirstFormLength);
  // Fetched at each read, so a form added or removed between two reads can shift the positions of
  // others.
  const std::vector<PaperFormRecord> forms = CustomForms(Manager());
  *value = 0;
  // A position past the last form keeps the 0. A width of 215900 gives 2159, and the division
  // drops anything below a tenth.
  if (position < forms.size()) {
    // Micrometres to tenths of a millimetre.
    *value = static_cast<LONG>((width ? forms[position].width : forms[position].length) / 100);
  }
  return S_OK;
}

// Succeeds for any id without checking it, so a caller that writes back the items it read meets no
// failure here.
HRESULT CDdmAdpt_CustomPaperSize::SetValue(DEVMODEW*, DWORD, WORD, LONG) { return S_OK; }

CDdmAdpt_CustomPaperName::CDdmAdpt_CustomPaperName(IDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmText, 64) {}

void CDdmAdpt_CustomPaperName::GetIds(std::vector<WORD>& ids) {
  for (WORD n = 0; n < kCustomFormCount; ++n) ids.push_back(static_cast<WORD>(kFirstFormName + n));
}

HRESULT CDdmAdpt_CustomPaperName::GetStringValueW(const DEVMODEW*, DWORD, WORD id, WString& text) {
  if (id < kFirstFormName || id >= kFirstFormName + kCustomFormCount) return E_FAIL;
  // Positions count as in CDdmAdpt_CustomPaperSize: 0x172B names the form whose width is 0x1703
  // and whose length is 0x1717.
  const size_t position = id - kFirstFormName;
  const std::vector<PaperFormRecord> forms = CustomForms(Manager());
  text = position < forms.size() ? forms[position].name : WString();
  return S_OK;
}

HRESULT CDdmAdpt_CustomPaperName::SetStringValueW(DEVMODEW*, DWORD, WORD, const WString&) { return S_OK; }

// CDdmAdpt_PageComposeType ---------------------------------------------------------------

CDdmAdpt_PageComposeType::CDdmAdpt_PageComposeType(IDeviceModelMgr* manager)
    : CDdmSingleItemAdapter(manager, kDdmPickOne, 4, kPageCompose) {}

HRESULT CDdmAdpt_PageComposeType::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  std::string layout;
  if (id != Id() || value == nullptr || FAILED(ReadOption(devmode, size, "PageLayout", layout))) return E_FAIL;
  *value = layout == "Poster" ? 1 : layout == "Booklet" ? 2 : 0;
  return S_OK;
}

HRESULT CDdmAdpt_PageComposeType::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  if (id != Id() || Manager() == nullptr) return E_FAIL;
  // The page language is checked before the first write, so a refused poster leaves both options
  // as they were. Only S_OK itself counts as readable.
  if (value == 1) {
    std::string kind;
    if (Manager()->GetOptionString("PDLKind", kind) != S_OK || kind == "PS") return E_FAIL;
  }
  // Both options are written for each accepted number to keep them in step: going from booklet to
  // 0 must also turn "BookletLayout" off. The result of this write is dropped and that of
  // "PageLayout" returned. Numbers other than 1 and 2 store "None".
  WriteOption(devmode, size, "BookletLayout", value == 2 ? "On" : "Off");
  return WriteOption(devmode, size, "PageLayout", value == 1 ? "Poster" : value == 2 ? "Booklet" : "None");
}

bool CDdmAdpt_PageComposeType::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != Id()) return false;
  values.push_back(0);
  values.push_back(2);
  std::string kind;
  // The list offers the poster for "RZL" alone, which is narrower than what SetValue accepts.
  if (Manager() != nullptr && Manager()->GetOptionString("PDLKind", kind) == S_OK && kind == "RZL") values.push_back(1);
  return true;
}

// CDdmAdpt_MixPageOrientation ------------------------------------------------------------

CDdmAdpt_MixPageOrientation::CDdmAdpt_MixPageOrientation(IDeviceModelMgr* manager)
    : CDdmSingleItemAdapter(manager, kDdmPickOne, 4, kMixOrientation) {}

// GetValue and SetValue both take the landscape number from here, so a number that was read is
// understood when written back. An unreadable model id is looked up as id 0.
LONG CDdmAdpt_MixPageOrientation::LandscapeValue(const DEVMODEW* devmode, DWORD size) {
  LONG modelId = 0;
  if (FAILED(ReadItem(devmode, size, kModelIdItem, &modelId))) modelId = 0;
  return IsModelIdInGroup(ModelGroupOf(static_cast<UINT32>(modelId))) ? 0 : 2;
}

HRESULT CDdmAdpt_MixPageOrientation::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  std::string orientation;
  if (id != Id() || value == nullptr || FAILED(ReadOption(devmode, size, "MixPageOrientation", orientation))) {
    return E_FAIL;
  }
  *value = orientation == "Landscape" ? LandscapeValue(devmode, size) : 1;
  return S_OK;
}

HRESULT CDdmAdpt_MixPageOrientation::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  if (id != Id()) return E_FAIL;
  // The same number can mean different things: 0 stores "Landscape" on a model of the group but
  // "Portrait" elsewhere, where landscape is 2. Whatever is not the model's landscape number
  // becomes portrait.
  return WriteOption(devmode, size, "MixPageOrientation",
                     value == LandscapeValue(devmode, size) ? "Landscape" : "Portrait");
}

bool CDdmAdpt_MixPageOrientation::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != Id()) return false;
  // Has to match the numbers of LandscapeValue, although the group comes from the description
  // here.
  values.push_back(IsModelIdInGroup(GetDescriptionModelGroup(Manager())) ? 0 : 2);
  values.push_back(1);
  return true;
}

// CDdmAdpt_QuillcaseNo -------------------------------------------------------------------

CDdmAdpt_QuillcaseNo::CDdmAdpt_QuillcaseNo(IDeviceModelMgr* manager)
    : CDdmSingleItemAdapter(manager, kDdmText, 10, kMailboxNumber) {}

HRESULT CDdmAdpt_QuillcaseNo::GetStringValueW(const DEVMODEW* devmode, DWORD size, WORD id, WString& text) {
  std::string number;
  if (id != Id() || FAILED(ReadOption(devmode, size, "MailboxNumber", number))) return E_FAIL;
  // Option text is UTF-8 and the item carries wide text, so SetStringValueW converts the opposite
  // way.
  text = Utf8ToWide(number);
  return S_OK;
}

HRESULT CDdmAdpt_QuillcaseNo::SetStringValueW(DEVMODEW* devmode, DWORD size, WORD id, const WString& text) {
  if (id != Id()) return E_FAIL;
  return WriteOption(devmode, size, "MailboxNumber", WideToUtf8(text).c_str());
}

// CDdmAdpt_PasswordWithEncrypting --------------------------------------------------------

CDdmAdpt_PasswordWithEncrypting::CDdmAdpt_PasswordWithEncrypting(IDeviceModelMgr* manager)
    : CDdmAdapter(manager, kDdmKindPerId, 0) {}

const char* CDdmAdpt_PasswordWithEncrypting::FeatureOf(WORD id) {
  const DdmOptionValue* entry = FindDdmValue(kPlainPasswords, id);
  return entry != nullptr ? entry->option : nullptr;
}

void CDdmAdpt_PasswordWithEncrypting::GetIds(std::vector<WORD>& ids) {
  for (const DdmOptionValue& entry : kPlainPasswords) ids.push_back(static_cast<WORD>(entry.value));
}

// Counts characters, not bytes: a "*MaxLength:" of 12 gives 13. An unknown id and a missing,
// unparsable or oversized limit give 0. The bound of 0xFFFF keeps the later + 1 and * 2 far from
// overflow.
DWORD CDdmAdpt_PasswordWithEncrypting::Capacity(WORD id) {
  const char* name = FeatureOf(id);
  std::vector<std::string> values;
  UINT32 length = 0;
  if (name == nullptr || Manager() == nullptr ||
      FAILED(Manager()->GetFeatureAttributeValues(name, "*MaxLength:", values)) || values.empty() ||
      !ParseDecimalUInt(values.front().c_str(), &length) || length > 0xFFFF) {
    return 0;
  }
  return length + 1;
}

bool CDdmAdpt_PasswordWithEncrypting::GetValueInfo(WORD id, std::string& feature, LONG* kind, DWORD* bytes) {
  feature.clear();
  if (kind != nullptr) *kind = kDdmText;
  // Two bytes for each wide character, so a limit of 12 makes 13 * 2 = 26. An id outside the table
  // still answers true, with 0 bytes.
  if (bytes != nullptr) *bytes = Capacity(id) * 2;
  return true;
}

DWORD CDdmAdpt_PasswordWithEncrypting::GetValueKind(WORD id, DWORD* storageClass) {
  if (storageClass != nullptr) *storageClass = kDdmStoredText;
  return Capacity(id);
}

HRESULT CDdmAdpt_PasswordWithEncrypting::GetStringValueW(const DEVMODEW*, DWORD, WORD id, WString& text) {
  if (FeatureOf(id) == nullptr) return E_FAIL;
  text.clear();
  return S_OK;
}

HRESULT CDdmAdpt_PasswordWithEncrypting::SetStringValueW(DEVMODEW* devmode, DWORD size, WORD id, const WString& text) {
  const char* feature = FeatureOf(id);
  if (feature == nullptr) return E_FAIL;
  // Reads hand out empty text, so storing it would erase the password whenever a caller writes
  // back what it read. It also means that this item cannot clear a password.
  if (text.empty()) return S_OK;
  return WriteOption(devmode, size, feature, WideToUtf8(text).c_str());
}

// CDdmAdpt_ConfigEnableBidi --------------------------------------------------------------

namespace {

// The switch of the feature set: "WZ" has its own, the others share one.
const char* BidiFeature(const std::string& featureSet) {
  // Reads and writes both use these names as lookup keys, so they must stay exactly as spelled. An
  // empty feature set selects the shared switch.
  return featureSet == "WZ" ? "BiDirectionalCommunication" : "GetTrayInfomation";
}

}  // namespace

CDdmAdpt_ConfigEnableBidi::CDdmAdpt_ConfigEnableBidi(IDeviceModelMgr* manager)
    : CDdmSingleItemAdapter(manager, kDdmPickOne, 4, kBidi) {}

HRESULT CDdmAdpt_ConfigEnableBidi::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  std::string featureSet;
  std::string state;
  // The feature set must be read first, as it decides which switch is read next.
  if (id != Id() || value == nullptr || FAILED(ReadOption(devmode, size, "pfsst_FeatureSet", featureSet)) ||
      FAILED(ReadOption(devmode, size, BidiFeature(featureSet), state))) {
    return E_FAIL;
  }
  *value = state == "On" ? 1 : 0;
  return S_OK;
}

HRESULT CDdmAdpt_ConfigEnableBidi::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  if (id != Id() || (value != 0 && value != 1)) return E_FAIL;
  std::string featureSet;
  // Unlike the read, the write goes on without a feature set and then uses the shared switch.
  if (FAILED(ReadOption(devmode, size, "pfsst_FeatureSet", featureSet))) featureSet.clear();
  return WriteOption(devmode, size, BidiFeature(featureSet), value == 1 ? "On" : "Off");
}

bool CDdmAdpt_ConfigEnableBidi::GetValueList(WORD id, std::vector<LONG>& values) {
  if (id != Id()) return false;
  values.push_back(0);
  values.push_back(1);
  return true;
}

// CDdmAdpt_RequisiteFeatures -------------------------------------------------------------

CDdmAdpt_RequisiteFeatures::CDdmAdpt_RequisiteFeatures(IDeviceModelMgr* manager)
    : CDdmAdapter(manager, kDdmPickOne, 4) {}

void CDdmAdpt_RequisiteFeatures::GetIds(std::vector<WORD>& ids) {
  if (Manager() == nullptr) return;
  for (const RequisiteItem& item : kRequisiteItems) {
    std::vector<std::string> maps;
    // A feature with its own "*DdmMap:" is not claimed, so the fixed answer does not stand in for
    // the description's. A failed query counts as having no map.
    if (FAILED(Manager()->GetFeatureAttributeValues(item.feature, "*DdmMap:", maps)) || maps.empty()) {
      ids.push_back(item.id);
    }
  }
}

bool CDdmAdpt_RequisiteFeatures::HasIds() {
  std::vector<WORD> ids;
  GetIds(ids);
  return !ids.empty();
}

HRESULT CDdmAdpt_RequisiteFeatures::GetValue(const DEVMODEW*, DWORD, WORD id, LONG* value) {
  // The description is not asked again here. An id outside the table still succeeds and leaves
  // value as the caller set it.
  if (const RequisiteItem* item = FindRequisite(id); item != nullptr && value != nullptr) *value = item->value;
  return S_OK;
}

HRESULT CDdmAdpt_RequisiteFeatures::SetValue(DEVMODEW*, DWORD, WORD, LONG) { return S_OK; }

bool CDdmAdpt_RequisiteFeatures::GetValueList(WORD id, std::vector<LONG>& values) {
  // The fixed answer is the only choice listed; an unknown id adds nothing and still answers true.
  if (const RequisiteItem* item = FindRequisite(id)) values.push_back(item->value);
  return true;
}

}  // namespace Otpf
