/*
 * Answers the "DefaultOption" attribute of several description features from the locale, the
 * pre-configuration, other options or installed components. A request enters through a class's
 * GetAttributeRaw, which passes other attributes to CFeature_PlugIn and supplies the default
 * itself. The answers are pointers, not copies, so the text or block behind them lives in the
 * feature or in static storage. Paths, blocks and locale texts are computed at the first ask and
 * then kept, while the accounting and preview answers are decided anew on each ask, because they
 * hang on other options that may change.
 */
#include "pf/model/Feature_ComputedDefaults.h"

#include <cstring>

#include <objbase.h>

#include "pf/common/LocaleHelpers.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DeviceDescription.h"
#include "pf/description/PreConfigInfo.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/RegionalPaperDefaults.h"
#include "pf/model/SharedFolders.h"

namespace Otpf {
namespace {

constexpr DWORD kFormFolderStringId = 26105;

// A null attribute counts as some other attribute and so goes on to the base class.
bool IsDefaultOption(const char* attribute) {
  return attribute != nullptr && std::strcmp(attribute, "DefaultOption") == 0;
}

// The triple of a text the feature keeps; type 5 only when asked.
HRESULT AnswerKept(const std::string& text, bool setType, DWORD* type, const BYTE** data, DWORD* size) {
  // The caller receives a pointer into text, so text must outlive the call: pass members or
  // statics, not locals. The size counts the terminator, so "Off" answers 4. Each of the three out
  // pointers may be null.
  if (setType && type != nullptr) *type = kADT_ASCII;
  if (data != nullptr) *data = reinterpret_cast<const BYTE*>(text.c_str());
  if (size != nullptr) *size = static_cast<DWORD>(text.size() + 1);
  return S_OK;
}

// The pre-configured default of the keyword, else its enforced value.
bool ReadPreConfigured(IDeviceModelMgr* owner, const std::string& keyword, std::string& value) {
  // Without an owner the lookup runs with a null printer. The enforced value is read only when
  // GetDefaultValue finds nothing.
  const CPreConfigInfo info(owner != nullptr ? owner->GetPrinter() : nullptr);
  return info.GetDefaultValue(keyword, value) || info.GetEnforcedValue(keyword, value);
}

// The credential component's classes, each with its interface: either
// generation counts as the component.
// {8970D370-46AA-4BA5-807D-625599B5D5FF} / {5DC6B71B-245B-4CDE-B71C-FB79DC7AD14F}
DEFINE_GUID(kCredentialClassFirst, 0x8970D370, 0x46AA, 0x4BA5, 0x80, 0x7D, 0x62, 0x55, 0x99, 0xB5, 0xD5, 0xFF);
DEFINE_GUID(kCredentialInterfaceFirst, 0x5DC6B71B, 0x245B, 0x4CDE, 0xB7, 0x1C, 0xFB, 0x79, 0xDC, 0x7A, 0xD1, 0x4F);
// {F2A5AEC9-686E-4C95-BD6D-DD58DD40E3A7} / {F8CEAD2F-BF3E-4DA0-A961-297414CFCA4C}
DEFINE_GUID(kCredentialClass, 0xF2A5AEC9, 0x686E, 0x4C95, 0xBD, 0x6D, 0xDD, 0x58, 0xDD, 0x40, 0xE3, 0xA7);
DEFINE_GUID(kCredentialInterface, 0xF8CEAD2F, 0xBF3E, 0x4DA0, 0xA9, 0x61, 0x29, 0x74, 0x14, 0xCF, 0xCA, 0x4C);

bool CanCreate(REFCLSID classId, REFIID interfaceId) {
  // The object is a mere probe. It is released here, before the caller reaches CoUninitialize, so
  // that no reference outlives the thread's COM initialisation.
  IUnknown* object = nullptr;
  const HRESULT hr =
      CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, interfaceId, reinterpret_cast<void**>(&object));
  const bool made = SUCCEEDED(hr) && object != nullptr;
  if (object != nullptr) object->Release();
  return made;
}

}  // namespace

// Either generation of the component counts as the component installed.
bool IsHelperComServerAvailable() {
  // S_FALSE, the answer for a thread that is already initialised, is a success too and needs its
  // own CoUninitialize, so the two calls must stay paired. After a failure there is nothing to
  // undo.
  if (FAILED(CoInitialize(nullptr))) return false;
  const bool made = CanCreate(kCredentialClassFirst, kCredentialInterfaceFirst) ||
                    CanCreate(kCredentialClass, kCredentialInterface);
  CoUninitialize();
  return made;
}

bool IsFeatureOptionEqual(IDeviceModelMgr* owner, const char* feature, const char* option) {
  // Null arguments and an unreadable option also answer false, so false does not prove that the
  // option holds another value. The comparison is case-sensitive.
  if (owner == nullptr || feature == nullptr || option == nullptr) return false;
  std::string current;
  return SUCCEEDED(owner->GetOptionString(feature, current)) && current == option;
}

// ---------------------------------------------------------------------------

CFeature_AccountingSystem::CFeature_AccountingSystem(IDeviceModelMgr* owner, CDeviceModelContainer* container,
                                                     const char* name, const DxdNodeRef& node,
                                                     BYTE needOptionUpdate)
    : CFeature_PlugIn(owner, container, name, node, needOptionUpdate) {}

HRESULT CFeature_AccountingSystem::GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data,
                                                   DWORD* size) {
  // The base runs first for every attribute, and its status and type stand in the end; the
  // override below replaces just the data and the size.
  const HRESULT hr = CFeature_PlugIn::GetAttributeRaw(attribute, type, data, size);
  std::string featureSet;
  // When the feature set cannot be read, the description's answer stands, the same as for "OT"
  // with the component.
  if (Owner() == nullptr || Owner()->GetOptionString("pfsst_FeatureSet", featureSet) != S_OK) return hr;
  if (!IsDefaultOption(attribute)) return hr;
  // The text is tested first, so COM is entered only for "OT". The result is not kept: a component
  // installed later is noticed at the next ask.
  if (featureSet == "OT" && IsHelperComServerAvailable()) return hr;
  AnswerKept(m_standard, false, nullptr, data, size);
  return hr;
}

// ---------------------------------------------------------------------------

HRESULT CFeature_FormFolder::GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) {
  if (!IsDefaultOption(attribute)) return CFeature_PlugIn::GetAttributeRaw(attribute, type, data, size);
  // An empty path is not remembered as an answer, so the next ask builds it again. The record
  // serves this one lookup and is deleted once the path has been converted.
  if (m_folder.empty()) {
    DescriptionResourceRef record;
    CreateDescriptionResourceHandler(record, Owner() != nullptr ? Owner()->GetDescriptionAccess() : nullptr,
                                     kFormFolderStringId);
    WString path;
    BuildSharedDataFolderPath(record, path);
    m_folder = WideToUtf8(path);
    DeleteDescriptionResourceHandler(record);
  }
  // The type is left as the caller passed it, unlike in the features below that report kADT_ASCII.
  return AnswerKept(m_folder, false, type, data, size);
}

// ---------------------------------------------------------------------------

CFeature_SpecialPageSummary::CFeature_SpecialPageSummary(IDeviceModelMgr* owner, CDeviceModelContainer* container,
                                                         const char* name, const DxdNodeRef& node,
                                                         BYTE needOptionUpdate)
    : CFeature_PlugIn(owner, container, name, node, needOptionUpdate) {
  CDeviceDescription_PlugIn* description = owner != nullptr ? owner->GetDescriptionAccess() : nullptr;
  const char* text = nullptr;
  DWORD textSize = 0;
  std::vector<std::string> items;
  UINT32 count = 0;
  // The second item of the list is the byte count. A missing keyword, fewer than two items, an
  // unparsable number or 0 leaves kDefaultBlockSize. A count of 0 must not get through, because an
  // empty m_block is the sign that the block has not been made yet.
  if (description != nullptr && description->GetKeywordValue(&node, &text, &textSize, "*DataType:", 0) == S_OK &&
      description->SplitList(text, items) && items.size() >= 2 && ParseDecimalUInt(items[1].c_str(), &count) &&
      count != 0)
    m_blockSize = count;
}

HRESULT CFeature_SpecialPageSummary::GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data,
                                                     DWORD* size) {
  if (!IsDefaultOption(attribute)) return CFeature_PlugIn::GetAttributeRaw(attribute, type, data, size);
  // Made at the first ask: most managers never read it.
  if (m_block.empty()) m_block.assign(m_blockSize, 0);
  // The size is fixed after construction and the block is not resized again, so this pointer stays
  // valid for the feature's life.
  if (data != nullptr) *data = m_block.data();
  if (size != nullptr) *size = m_blockSize;
  return S_OK;
}

// ---------------------------------------------------------------------------

HRESULT CFeature_TrueTypeFont::GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data,
                                               DWORD* size) {
  std::string pdl;
  if (Owner() == nullptr || FAILED(Owner()->GetOptionString("PDLKind", pdl))) pdl.clear();
  // The page language is read on every ask, ahead of the kept answer. Leaving "PCL" brings back
  // the description's default at once, while m_default waits for a return to "PCL".
  if (pdl != "PCL" || !IsDefaultOption(attribute))
    return CFeature_PlugIn::GetAttributeRaw(attribute, type, data, size);
  if (m_default.empty()) {
    std::string preConfigured;
    // One class serves two feature names. A pre-configured "UseTrueTypeFont" is the answer itself
    // for "TrueTypeFont", but must become "Bitmap" for "TTOption", whose options have other names.
    if (!ReadPreConfigured(Owner(), "TrueTypeFont", preConfigured))
      m_default = GetLocaleDefault();
    else if (std::strcmp(GetName(), "TTOption") == 0)
      m_default = TTOptionForTrueTypeFont(preConfigured, IsCyrillicOrGreekCountry());
    else
      m_default = preConfigured;
  }
  return AnswerKept(m_default, true, type, data, size);
}

const char* TTOptionForTrueTypeFont(const std::string& trueTypeFont, bool pclBitmapCountry) {
  // Either condition is enough for "Bitmap": "UsePrinterFont" gives "SubDev" in most countries,
  // yet "Bitmap" when pclBitmapCountry is true.
  return trueTypeFont == "UseTrueTypeFont" || pclBitmapCountry ? "Bitmap" : "SubDev";
}

const char* CFeature_TrueTypeFont::GetLocaleDefault() {
  const bool ttOption = std::strcmp(GetName(), "TTOption") == 0;
  // These pairs must agree with TTOptionForTrueTypeFont, where "UseTrueTypeFont" also goes with
  // "Bitmap"; change both together.
  if (IsCyrillicOrGreekCountry()) return ttOption ? "Bitmap" : "UseTrueTypeFont";
  return ttOption ? "SubDev" : "UseTrueTypeFontReplacePrinterFont";
}

// ---------------------------------------------------------------------------

HRESULT CFeature_PreviewInColor::GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data,
                                                 DWORD* size) {
  if (!IsDefaultOption(attribute)) return CFeature_PlugIn::GetAttributeRaw(attribute, type, data, size);
  // Static, because the caller keeps a pointer to the text after the return and this class has no
  // member to hold it.
  static const std::string kOff = "Off";
  static const std::string kOn = "On";
  // One monochrome sign is enough. An unreadable option compares as not equal, so with neither
  // readable the preview is "On".
  const bool mono = IsFeatureOptionEqual(Owner(), "ColorSwitch", "Mono") ||
                    IsFeatureOptionEqual(Owner(), "OutputColor", "Gray");
  return AnswerKept(mono ? kOff : kOn, true, type, data, size);
}

// ---------------------------------------------------------------------------

HRESULT CFeature_Units::GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) {
  if (!IsDefaultOption(attribute)) return CFeature_PlugIn::GetAttributeRaw(attribute, type, data, size);
  if (m_default.empty()) {
    // Room for one digit and the terminator. The buffer starts zeroed, so if the locale cannot be
    // read the metric test fails and "Inches" results.
    WCHAR measure[2] = {};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, 2);
    m_default = measure[0] == u'0' && measure[1] == 0 ? "Millimeter" : "Inches";
  }
  return AnswerKept(m_default, true, type, data, size);
}

// ---------------------------------------------------------------------------

namespace {

// Pre-configured (default, else enforced), else the user's country's row,
// else the fallback; computed once.
template <class RowText>
const std::string& RegionalDefault(IDeviceModelMgr* owner, const char* keyword, RowText rowText,
                                   const char* fallback, std::string& kept) {
  // ReadPreConfigured writes straight into kept, so a hit needs no further step and the country is
  // looked up only on a miss. Once kept holds text, a later change of country or pre-configuration
  // has no effect on this feature object.
  if (kept.empty() && !ReadPreConfigured(owner, keyword, kept)) {
    const RegionalPaperDefaults* row = GetRegionalPaperDefaults();
    kept = row != nullptr ? rowText(*row) : fallback;
  }
  return kept;
}

}  // namespace

HRESULT CFeature_RegionalPaperSetting::GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data,
                                                       DWORD* size) {
  if (!IsDefaultOption(attribute)) return CFeature_PlugIn::GetAttributeRaw(attribute, type, data, size);
  const auto rowText = [](const RegionalPaperDefaults& row) { return row.regionalPaperSetting; };
  // RegionalDefault returns a reference to the m_default passed in, not to a temporary, so the
  // pointer answered here stays valid.
  return AnswerKept(RegionalDefault(Owner(), "RegionalPaperSetting", rowText, kDefaultRegionalPaperSetting, m_default),
                    true, type, data, size);
}

HRESULT CFeature_SwitchPaperSize::GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data,
                                                  DWORD* size) {
  if (!IsDefaultOption(attribute)) return CFeature_PlugIn::GetAttributeRaw(attribute, type, data, size);
  // The same path as the regional setting, with its own keyword, column, fallback and kept text,
  // so the two features are settled independently.
  const auto rowText = [](const RegionalPaperDefaults& row) { return row.switchPaperSize; };
  return AnswerKept(RegionalDefault(Owner(), "SwitchPaperSize", rowText, kDefaultSwitchPaperSize, m_default), true,
                    type, data, size);
}

}  // namespace Otpf
