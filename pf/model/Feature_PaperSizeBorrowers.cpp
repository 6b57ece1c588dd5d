/*
 * Options borrowed from "PaperSize" are offered here under other features: an output paper, the
 * paper of a margins entry and a preview paper; a fourth class answers the limits of the custom
 * page size. The borrowing features select names with PaperSizeOptions, narrow them by macros or
 * size limits, and pass most attribute questions on through BorrowAttribute. The output paper
 * stores the option's name and, beside it, a CRC of its form name and a local form's size, which
 * later reads consult. The margins entry stores a number instead, so its set methods encode the
 * option and its read searches the lists for the match.
 */
#include "pf/model/Feature_PaperSizeBorrowers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <list>

#include "pf/common/FeatureNames.h"
#include "pf/common/LocaleHelpers.h"
#include "pf/common/TextHelpers.h"
#include "pf/model/ConstraintMacroEntry.h"
#include "pf/model/DeviceModelContainer.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {
namespace {

// Strings of the description's string module.
constexpr UINT IDS_SAME_AS_PAPER_SIZE = 23052;
constexpr UINT IDS_MARGINS_NOT_DEFINED = 35409;

constexpr char kNotDefined[] = "NotDefined";
constexpr char kLocalFormPrefix[] = "OTL_";
// Custom forms of a margins entry are numbered from here, above every
// device code.
constexpr DWORD kFirstCustomFormNumber = 20000;

// The array's size counts the terminating null, so one is taken off and four characters are
// compared: "OTL_Card" matches, "OTL" does not. A null option is not a local form.
bool IsLocalFormKey(const char* option) {
  return option != nullptr && std::strncmp(option, kLocalFormPrefix, std::size(kLocalFormPrefix) - 1) == 0;
}

// The macro's options; false, nothing listed, when it does not resolve.
bool MacroOptions(IDeviceModelMgr* manager, const char* macro, const char* feature, std::list<std::string>& options) {
  return EvaluateMacroEntry(manager != nullptr ? manager->GetDescriptionAccess() : nullptr, manager, macro, feature,
                            options);
}

}  // namespace

// CFeature_OutputPaperSize ----------------------------------------------------------------

CFeature_OutputPaperSize::CFeature_OutputPaperSize(IDeviceModelMgr* owner, CDeviceModelContainer* container,
                                                   const char* name, const DxdNodeRef& node, BYTE needOptionUpdate)
    : CFeature_PaperSize_Common(owner, container, name, node, needOptionUpdate) {}

// The list starts with the "same as" entry, followed by the fixed papers left by the exclusion
// macro and then the custom forms. An exclusion macro that does not resolve leaves its list empty,
// so no fixed paper is dropped. A failure to read the papers or the limits fails the whole list.
HRESULT CFeature_OutputPaperSize::GetOptionList(const char* const** names, DWORD* count) {
  std::vector<std::string> fixed;
  if (!PaperSizeOptions(kPaperFixedForms | kPaperNoMacro, fixed)) return E_FAIL;
  std::list<std::string> cannotOutput;
  MacroOptions(Owner(), "@CM_PaperSize_Fixed_CannotOutput", "PaperSize", cannotOutput);
  std::list<std::string> offered{kSameAsPaperSize};
  for (const std::string& option : fixed)
    if (std::find(cannotOutput.begin(), cannotOutput.end(), option) == cannotOutput.end())
      offered.push_back(option);
  // This runs before the custom forms are added, so the feature's own macro can remove the "same
  // as" entry or a fixed paper but does not touch common and local forms. Those are judged by the
  // size limits alone.
  RestrictOptionsByMacro(GetName(), offered);

  CustomSizeLimits limits;
  std::vector<std::string> custom;
  if (!ReadCustomSizeLimits(Owner(), limits) || !PaperSizeOptions(kPaperCommonForms | kPaperLocalForms, custom))
    return E_FAIL;
  std::vector<std::string> options(offered.begin(), offered.end());
  // The vector already holds the fixed entries; the forms that fit are expected to be added behind
  // them, which keeps the fixed ones first.
  WithinLimits(custom, limits, options);
  return AnswerList(options, names, count);
}

// "Same as paper size" is the default only while the feature's macro resolves and lists it.
// Otherwise the base class answers, with the country's paper.
HRESULT CFeature_OutputPaperSize::GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data,
                                                  DWORD* size) {
  if (!Is(attribute, "DefaultOption")) return CFeature_PaperSize_Common::GetAttributeRaw(attribute, type, data, size);
  std::list<std::string> allowed;
  if (MacroOptions(Owner(), "@CM_OutputPaperSize", "", allowed) &&
      std::find(allowed.begin(), allowed.end(), kSameAsPaperSize) != allowed.end())
    return AnswerText(kSameAsPaperSize, type, data, size);
  return CFeature_PaperSize_Common::GetAttributeRaw(attribute, type, data, size);
}

// A feature named by "*InheritFrom:" hands its choice over once: it is reset
// to "INITIAL" after.
void CFeature_OutputPaperSize::Inherit() {
  // An absent attribute or a source that already reads "INITIAL" ends the method with nothing
  // changed. The value is copied here before the source is reset; in the reverse order the choice
  // would be lost.
  std::vector<std::string> values;
  if (FAILED(Owner()->GetFeatureAttributeValues(GetName(), "*InheritFrom:", values)) || values.empty()) return;
  std::string inherited;
  if (FAILED(Owner()->GetOptionString(values.front(), inherited)) || inherited == "INITIAL") return;
  Otpf::SetOptionString(*Owner(), GetName(), inherited);
  Otpf::SetOptionString(*Owner(), values.front(), "INITIAL");
}

// The CRC covers exactly the bytes that GetOptionAttribute reports for "FormName". StoreChoice and
// GetOptionRaw both come through here, so their values are comparable; a change to the size
// reported there, such as counting a terminator, would make stored CRCs differ.
bool CFeature_OutputPaperSize::FormNameCrc(const char* option, WORD& crc) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (FAILED(GetOptionAttribute(option, "FormName", &type, &data, &size)) || data == nullptr) return false;
  crc = CalcCrc16(data, size);
  return true;
}

// The inherited choice is taken over first, so that the read below already sees it. Then the
// stored name is either presented as "SpecifySize", or checked against the CRC that StoreChoice
// left and replaced by the factory default when the two differ.
HRESULT CFeature_OutputPaperSize::GetOptionRaw(const char** option) {
  if (Owner() == nullptr) return CFeature_PaperSize_Common::GetOptionRaw(option);
  Inherit();
  const char* read = nullptr;
  HRESULT hr = CFeature_PaperSize_Common::GetOptionRaw(&read);
  if (FAILED(hr)) return hr;
  // In open mode 0 a local form is reported as "SpecifySize" while the stored option keeps its
  // "OTL_" name. GetOptionAttribute relies on that name to answer the size, and the CRC check is
  // skipped on this path.
  if (Owner()->GetOpenMode() == 0 && IsLocalFormKey(read)) {
    if (option != nullptr) *option = "SpecifySize";
    return hr;
  }
  // A renamed form is not the one the user chose.
  WORD crc = 0;
  if (!FormNameCrc(read, crc)) crc = 0;
  LONG stored = 0;
  if (FAILED(Otpf::GetOptionInt(*Owner(), "SelectedOutputFormCRC", stored))) stored = 0;
  // Zero means that no CRC was stored, so nothing is compared. The cast undoes the signed storing:
  // a CRC of 65534 is kept as -2 and becomes 65534 again here; without the cast, CRCs above 32767
  // would never match.
  if (stored != 0 && static_cast<WORD>(stored) != crc) {
    std::vector<std::string> factory;
    if (SUCCEEDED(Owner()->GetFeatureAttributeValues(GetName(), "*FactoryDefault:", factory)) && !factory.empty())
      Otpf::SetOptionString(*Owner(), GetName(), factory.front());
    // The option is read again because `read` still refers to the answer from before the reset.
    hr = CFeature_PaperSize_Common::GetOptionRaw(&read);
  }
  if (option != nullptr) *option = read;
  return hr;
}

// The form's name as a CRC, and a local form's size, so that a later read
// can tell whether the form is still the same.
void CFeature_OutputPaperSize::StoreChoice(const char* option) {
  // The CRC is stored for any option whose form name can be read. The size follows only for local
  // forms, so choosing another kind leaves the earlier width and length in place; they are
  // consulted only while the stored option is a local form.
  if (Owner() == nullptr) return;
  WORD crc = 0;
  if (FormNameCrc(option, crc)) Otpf::SetOptionInt(*Owner(), "SelectedOutputFormCRC", static_cast<SHORT>(crc));
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  LONG kind = 0;
  if (FAILED(GetOptionAttribute(option, "FormType", &type, &data, &size)) || data == nullptr || size < sizeof kind)
    return;
  // The answer is a plain byte pointer, so the value is copied out rather than read through a
  // cast, after the size check has shown that enough bytes are there.
  std::memcpy(&kind, data, sizeof kind);
  if (kind != kLocalFormKind) return;
  if (FAILED(GetOptionAttribute(option, "PaperDimension", &type, &data, &size)) || data == nullptr ||
      size < 2 * sizeof(LONG))
    return;
  LONG dimension[2] = {};
  std::memcpy(dimension, data, sizeof dimension);
  Otpf::SetOptionInt(*Owner(), "SelectedLocalFormWidth", dimension[0]);
  Otpf::SetOptionInt(*Owner(), "SelectedLocalFormLength", dimension[1]);
}

HRESULT CFeature_OutputPaperSize::SetOptionsInDevmodeRaw(DEVMODEW* devmode, DWORD devmodeSize,
                                                         BOOL resolveConflicts, const PRINT_FEATURE_OPTION* pairs,
                                                         DWORD count, DWORD* written, DWORD* result) {
  const HRESULT hr = CFeature_PaperSize_Common::SetOptionsInDevmodeRaw(devmode, devmodeSize, resolveConflicts, pairs,
                                                                       count, written, result);
  // Only the first pair's option is remembered, and only after the base class has accepted the
  // write, so a refused option does not replace the stored CRC and size.
  if (SUCCEEDED(hr) && pairs != nullptr && count > 0) StoreChoice(pairs[0].pszOption);
  return hr;
}

HRESULT CFeature_OutputPaperSize::SetOptionRaw(const char* option, DWORD* result) {
  const HRESULT hr = CFeature_PaperSize_Common::SetOptionRaw(option, result);
  if (SUCCEEDED(hr)) StoreChoice(option);
  return hr;
}

// Three sources answer: the "same as" entry has its own display name and form name and takes the
// rest from the paper currently chosen in "PaperSize"; "SpecifySize" may stand for a stored local
// form; other questions are borrowed from "PaperSize" under the option's own name.
HRESULT CFeature_OutputPaperSize::GetOptionAttribute(const char* option, const char* attribute, DWORD* type,
                                                     const BYTE** data, DWORD* size) {
  if (Owner() == nullptr) return E_FAIL;
  if (Is(option, kSameAsPaperSize)) {
    if (Is(attribute, "DisplayName")) return AnswerDescriptionString(IDS_SAME_AS_PAPER_SIZE, m_sameAsName, type, data, size);
    if (Is(attribute, "FormName")) {
      static constexpr WCHAR kNoForm[] = W("\\");
      if (type != nullptr) *type = kADT_UNICODE;
      if (data != nullptr) *data = reinterpret_cast<const BYTE*>(kNoForm);
      // The size is that of the single backslash, without its terminator. FormNameCrc therefore
      // runs over one character for this option.
      if (size != nullptr) *size = sizeof(WCHAR);
      return S_OK;
    }
    std::string paper;
    if (FAILED(Owner()->GetOptionString("PaperSize", paper))) return E_FAIL;
    return Owner()->GetOptionAttribute("PaperSize", paper.c_str(), attribute, type, data, size);
  }
  if (Is(option, "SpecifySize") && Is(attribute, "PaperDimension") && Owner()->GetOpenMode() == 0) {
    const char* stored = nullptr;
    // The base class is called by name because this class's GetOptionRaw would answer
    // "SpecifySize" for a local form in this mode, and the "OTL_" prefix could not be seen. It
    // also avoids running Inherit and the CRC check for a mere attribute question.
    if (SUCCEEDED(CFeature_PaperSize_Common::GetOptionRaw(&stored)) && IsLocalFormKey(stored)) {
      Otpf::GetOptionInt(*Owner(), "SelectedLocalFormWidth", m_localSize[0]);
      Otpf::GetOptionInt(*Owner(), "SelectedLocalFormLength", m_localSize[1]);
      if (type != nullptr) *type = kADT_SIZE;
      if (data != nullptr) *data = reinterpret_cast<const BYTE*>(m_localSize);
      if (size != nullptr) *size = sizeof m_localSize;
      return S_OK;
    }
  }
  return BorrowAttribute(option, attribute, type, data, size);
}

// CFeature_MarginsPaperSize ---------------------------------------------------------------

CFeature_MarginsPaperSize::CFeature_MarginsPaperSize(IDeviceModelMgr* owner, CDeviceModelContainer* container,
                                                     const char* name, const DxdNodeRef& node, BYTE needOptionUpdate)
    : CFeature_PaperSize_Common(owner, container, name, node, needOptionUpdate) {}

// These are the papers the user may pick for this entry. The shared switches leave macros out, and
// the feature's own macro is applied afterwards.
bool CFeature_MarginsPaperSize::FixedPapers(std::vector<std::string>& options) {
  if (!PaperSizeOptions(kPaperFixedForms | kPaperNoMacro, options)) return false;
  std::list<std::string> offered(options.begin(), options.end());
  RestrictOptionsByMacro(GetName(), offered);
  options.assign(offered.begin(), offered.end());
  return true;
}

bool CFeature_MarginsPaperSize::CommonForms(std::vector<std::string>& options) {
  std::vector<std::string> common;
  CustomSizeLimits limits;
  if (!PaperSizeOptions(kPaperCommonForms, common) || !ReadCustomSizeLimits(Owner(), limits)) return false;
  // WithinLimits is used to add to its output, so whatever the caller passed in is removed first.
  options.clear();
  return WithinLimits(common, limits, options);
}

// "NotDefined" comes first, then fixed papers, then common forms that fit the custom size limits.
// Local forms and the free custom size are not requested, and failing to load either group fails
// the list.
HRESULT CFeature_MarginsPaperSize::GetOptionList(const char* const** names, DWORD* count) {
  std::vector<std::string> fixed;
  std::vector<std::string> common;
  if (!FixedPapers(fixed) || !CommonForms(common)) return E_FAIL;
  std::vector<std::string> options{kNotDefined};
  options.insert(options.end(), fixed.begin(), fixed.end());
  options.insert(options.end(), common.begin(), common.end());
  return AnswerList(options, names, count);
}

HRESULT CFeature_MarginsPaperSize::GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data,
                                                   DWORD* size) {
  // Entry 1 alone goes on to the country's paper; the other entries start out as "NotDefined".
  if (Is(attribute, "DefaultOption") && !Is(GetName(), "MarginsEntry1_PaperSize"))
    return AnswerText(kNotDefined, type, data, size);
  return CFeature_PaperSize_Common::GetAttributeRaw(attribute, type, data, size);
}

bool CFeature_MarginsPaperSize::DeviceCode(const std::string& option, UINT32& code) {
  std::vector<std::string> values;
  return Owner() != nullptr &&
         SUCCEEDED(Owner()->GetOptionAttributeValues("PaperSize", option, "*DdmMap:", values)) && !values.empty() &&
         ParseNumberUInt(values.front().c_str(), &code);
}

// The number is derived from the display name up to its last opening bracket, so "Card (100 x
// 150)" is hashed as "Card ", with the space and a terminating null. A result below 20000 is
// raised by 20000: 1234 becomes 21234, while 30000 stays. 0 means no number, when the name cannot
// be read or has no text before a bracket. Changing the hashed text would orphan numbers already
// stored.
DWORD CFeature_MarginsPaperSize::CustomFormNumber(const std::string& option) {
  WString name;
  if (Owner() == nullptr || !Otpf::GetOptionDisplayNameString(*Owner(), "PaperSize", option, name)) return 0;
  const size_t open = name.rfind(u'(');
  if (open == WString::npos || open == 0) return 0;
  WString head = name.substr(0, open);
  head.push_back(u'\0');
  const DWORD crc = CalcCrc16(reinterpret_cast<const BYTE*>(head.data()), head.size() * sizeof(WCHAR));
  return crc < kFirstCustomFormNumber ? crc + kFirstCustomFormNumber : crc;
}

// GetOptionRaw reverses this encoding, so the two must change together. Fixed papers become their
// device code, other names the custom form number, and "0" stands for a null option, "NotDefined"
// or a paper or form that yields no number.
std::string CFeature_MarginsPaperSize::StoredNumber(const char* option) {
  if (option == nullptr || Is(option, kNotDefined)) return "0";
  std::vector<std::string> fixed;
  if (FixedPapers(fixed) && std::find(fixed.begin(), fixed.end(), option) != fixed.end()) {
    UINT32 code = 0;
    // A paper without a device code is stored as not defined.
    return DeviceCode(option, code) ? std::to_string(code) : "0";
  }
  return std::to_string(CustomFormNumber(option));
}

// The stored number is turned back into a name by computing the number of each candidate until one
// agrees. Zero, text that is not a number, or a number without a match reads as "NotDefined" and
// still succeeds; only a failed base read is passed on. The answer points into m_readOption and so
// changes with the next read.
HRESULT CFeature_MarginsPaperSize::GetOptionRaw(const char** option) {
  m_readOption = kNotDefined;
  const char* stored = nullptr;
  const HRESULT hr = CFeature_PaperSize_Common::GetOptionRaw(&stored);
  if (FAILED(hr)) return hr;
  UINT32 number = 0;
  if (stored != nullptr && ParseDecimalUInt(stored, &number) && number != 0) {
    std::vector<std::string> candidates;
    // The size of the number picks the list: 9 is looked up among the device codes, 21234 among
    // the common forms. The fixed papers are taken without the feature's macro, so a stored paper
    // that the macro no longer offers is still recognised.
    if (number < kFirstCustomFormNumber) {
      if (PaperSizeOptions(kPaperFixedForms | kPaperNoMacro, candidates)) {
        for (const std::string& candidate : candidates) {
          UINT32 code = 0;
          if (DeviceCode(candidate, code) && code == number) {
            m_readOption = candidate;
            break;
          }
        }
      }
    } else if (CommonForms(candidates)) {
      for (const std::string& candidate : candidates) {
        if (CustomFormNumber(candidate) == number) {
          m_readOption = candidate;
          break;
        }
      }
    }
  }
  if (option != nullptr) *option = m_readOption.c_str();
  return S_OK;
}

HRESULT CFeature_MarginsPaperSize::SetOptionsInDevmodeRaw(DEVMODEW* devmode, DWORD devmodeSize,
                                                          BOOL resolveConflicts, const PRINT_FEATURE_OPTION* pairs,
                                                          DWORD count, DWORD* written, DWORD* result) {
  CDeviceModel* description = Model(kModelKindDescription);
  if (description == nullptr || pairs == nullptr || count == 0) return E_FAIL;
  const std::string number = StoredNumber(pairs[0].pszOption);
  // The caller's pairs are constant, so a copy carries the replaced option. Only the first pair is
  // encoded; the rest pass unchanged. `number` has to live until the call returns, since the copy
  // points into its text.
  std::vector<PRINT_FEATURE_OPTION> stored(pairs, pairs + count);
  stored[0].pszOption = number.c_str();
  return description->SetOptionsInDevmode(devmode, devmodeSize, resolveConflicts, stored.data(), count, written,
                                          result);
}

HRESULT CFeature_MarginsPaperSize::SetOptionRaw(const char* option, DWORD* result) {
  const std::string number = StoredNumber(option);
  return CFeature_PaperSize_Common::SetOptionRaw(number.c_str(), result);
}

HRESULT CFeature_MarginsPaperSize::GetOptionAttribute(const char* option, const char* attribute, DWORD* type,
                                                      const BYTE** data, DWORD* size) {
  if (Is(option, kNotDefined) && Is(attribute, "DisplayName"))
    return AnswerDescriptionString(IDS_MARGINS_NOT_DEFINED, m_notDefinedName, type, data, size);
  return BorrowAttribute(option, attribute, type, data, size);
}

// CFeature_wmPreviewPaperSize -------------------------------------------------------------

HRESULT CFeature_wmPreviewPaperSize::GetOptionList(const char* const** names, DWORD* count) {
  std::vector<std::string> options;
  if (!PaperSizeOptions(kPaperFixedForms | kPaperCustomSize | kPaperCommonForms | kPaperLocalForms, options))
    return E_FAIL;
  // An unresolved macro leaves this list empty and removes nothing. The free custom size is taken
  // out separately below, whatever the macro says.
  std::list<std::string> tooLong;
  MacroOptions(Owner(), "@CM_PaperSize_LONGX", "", tooLong);
  options.erase(std::remove_if(options.begin(), options.end(),
                               [&](const std::string& option) {
                                 return std::find(tooLong.begin(), tooLong.end(), option) != tooLong.end();
                               }),
                options.end());
  const auto custom = std::find(options.begin(), options.end(), "SpecifySize");
  if (custom != options.end()) options.erase(custom);
  return AnswerList(options, names, count);
}

HRESULT CFeature_wmPreviewPaperSize::GetOptionAttribute(const char* option, const char* attribute, DWORD* type,
                                                        const BYTE** data, DWORD* size) {
  return BorrowAttribute(option, attribute, type, data, size);
}

// CFeature_CustomSize ---------------------------------------------------------------------

CFeature_CustomSize::CFeature_CustomSize(IDeviceModelMgr* owner, CDeviceModelContainer* container, const char* name,
                                         const DxdNodeRef& node, BYTE needOptionUpdate)
    : CFeature_PlugIn(owner, container, name, node, needOptionUpdate) {}

// Descriptions from version 1.2 on state the limits themselves; before, a
// PostScript printer's limits are its core's.
bool CFeature_CustomSize::LimitsFromDescription() {
  if (Container() != nullptr && Container()->IsUniCore()) return true;
  std::string version;
  if (Owner() == nullptr || FAILED(Otpf::GetGlobalAttributeString(*Owner(), "*DXDSpecVersion:", version)) ||
      version.empty())
    return false;
  // The small margin absorbs rounding: "1.2" gives 0 and passes, "1.1" gives about 0.1 and does
  // not. Text that is not a number converts to 0 and counts as old.
  return 1.2 - std::strtod(version.c_str(), nullptr) < 0.0005;
}

HRESULT CFeature_CustomSize::LoadFromDescription() {
  // A limit already loaded is kept. The base class is named explicitly because this class's
  // GetAttributeRaw handles these two attributes by calling this very method, which would recurse
  // without end.
  const auto own = [&](const char* attribute, std::string& text) {
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (text.empty() && CFeature_PlugIn::GetAttributeRaw(attribute, &type, &data, &size) == S_OK && data != nullptr)
      text = reinterpret_cast<const char*>(data);
  };
  own("*MaxValue:", m_maximum);
  own("*MinValue:", m_minimum);
  return m_minimum.empty() || m_maximum.empty() ? E_FAIL : S_OK;
}

HRESULT CFeature_CustomSize::LoadFromCore() {
  CDeviceModel* core = Model(kModelKindCore);
  if (core == nullptr) return E_FAIL;
  size_t index = 0;
  if (Is(GetName(), "CustomPageWidth"))
    index = CUSTOMPARAM_WIDTH;
  else if (Is(GetName(), "CustomPageLength"))
    index = CUSTOMPARAM_HEIGHT;
  else
    return E_FAIL;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  // The answer is an array with one entry per parameter, so it must reach through the entry at
  // `index`: for index 1, at least two entries.
  if (core->GetOptionAttribute("PageSize", "CustomPageSize", "ParamCustomPageSize", &type, &data, &size) != S_OK ||
      data == nullptr || size < (index + 1) * sizeof(CUSTOMSIZEPARAM))
    return E_FAIL;
  CUSTOMSIZEPARAM parameter{};
  std::memcpy(&parameter, data + index * sizeof(CUSTOMSIZEPARAM), sizeof parameter);
  // Integer division drops the remainder, so 76250 becomes 762. As in LoadFromDescription, a limit
  // that is already filled is not replaced.
  if (m_minimum.empty()) m_minimum = std::to_string(parameter.lMinVal / 100);
  if (m_maximum.empty()) m_maximum = std::to_string(parameter.lMaxVal / 100);
  return S_OK;
}

// Both limits are loaded whichever one is asked for. The answer points into the member string, and
// the reported size leaves out the terminating null.
HRESULT CFeature_CustomSize::GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) {
  const bool maximum = Is(attribute, "*MaxValue:");
  if (!maximum && !Is(attribute, "*MinValue:")) return CFeature_PlugIn::GetAttributeRaw(attribute, type, data, size);
  const HRESULT hr = LimitsFromDescription() ? LoadFromDescription() : LoadFromCore();
  if (FAILED(hr)) return hr;
  const std::string& text = maximum ? m_maximum : m_minimum;
  if (type != nullptr) *type = kADT_ASCII;
  if (data != nullptr) *data = reinterpret_cast<const BYTE*>(text.c_str());
  if (size != nullptr) *size = static_cast<DWORD>(text.size());
  return S_OK;
}

}  // namespace Otpf
