/*
 * Answers the option list and option attributes of the perfect-binding papers, passing what it
 * does not handle itself on to the manager's "PaperSize". The shared base measures fixed papers
 * from a table built on demand, while the finishing size works out one more measure from the
 * current options of other features. Sizes are kept in tenths of a millimetre during the
 * calculation and answered in micrometres. Measures and the custom name are handed out as pointers
 * into the feature, so a later request to the same feature can overwrite them.
 */
#include "pf/model/Feature_PerfectBinding.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <list>

#include "pf/common/LocaleHelpers.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DeviceDescription.h"
#include "pf/layout/ResourceHandler.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/Feature_PaperSizeCores.h"
#include "pf/model/ModelQueries.h"
#include "pf/model/PaperGeometry.h"

namespace Otpf {

namespace {

// The offered papers: fixed forms, the custom size, common and local forms.
constexpr DWORD kPerfectBindingPapers = kPaperFixedForms | kPaperCustomSize | kPaperCommonForms | kPaperLocalForms;
// "*MMDimensions:" are tenths of a millimetre.
constexpr LONG kMicronsPerTenth = 100;

// The first value of an attribute as a decimal number.
bool FirstNumber(const std::vector<std::string>& values, LONG& number) {
  // On failure number keeps its old value, so callers must set a default or check the result.
  INT32 parsed = 0;
  if (values.empty() || values.front().empty() || !ParseDecimalInt(values.front().c_str(), &parsed)) return false;
  number = parsed;
  return true;
}

}  // namespace

// CFeature_PaperSize_PerfectBinding ------------------------------------------------------

HRESULT CFeature_PaperSize_PerfectBinding::GetOptionList(const char* const** names, DWORD* count) {
  // The papers are collected anew on each call, then the macro under this feature's own name
  // strikes entries. If the papers cannot be determined, names and count stay untouched.
  std::vector<std::string> papers;
  if (!PaperSizeOptions(kPerfectBindingPapers, papers)) return E_FAIL;
  std::list<std::string> offered(papers.begin(), papers.end());
  RestrictOptionsByMacro(GetName(), offered);
  return AnswerList(std::vector<std::string>(offered.begin(), offered.end()), names, count);
}

// A paper whose attribute is missing or does not parse is left out of the table, so its size is
// later answered by "PaperSize" instead. A4 with 2100 and 2970 tenths is stored as 210000 and
// 297000 micrometres.
void CFeature_PaperSize_PerfectBinding::LoadDimensionTable() {
  std::vector<std::string> fixed;
  if (Owner() == nullptr || !PaperSizeOptions(kPaperFixedForms, fixed)) return;
  for (const std::string& option : fixed) {
    std::vector<std::string> values;
    DWORD pair[2] = {};
    if (FAILED(Owner()->GetOptionAttributeValues("PaperSize", option, "*MMDimensions:", values)) || values.empty() ||
        !ParseUnitPair(values.front(), pair))
      continue;
    m_dimensions[option] = {static_cast<LONG>(pair[0]) * kMicronsPerTenth,
                            static_cast<LONG>(pair[1]) * kMicronsPerTenth};
  }
}

HRESULT CFeature_PaperSize_PerfectBinding::GetOptionAttribute(const char* option, const char* attribute, DWORD* type,
                                                              const BYTE** data, DWORD* size) {
  if (Is(attribute, "PaperDimension") && option != nullptr) {
    // An empty table counts as not loaded, which lets a request made before the description can
    // answer be repeated later with success.
    if (m_dimensions.empty()) LoadDimensionTable();
    const auto it = m_dimensions.find(option);
    if (it != m_dimensions.end()) {
      // The caller receives a pointer to m_answer, so the values hold until the next table hit on
      // this feature.
      m_answer[0] = it->second.first;
      m_answer[1] = it->second.second;
      if (type != nullptr) *type = kADT_SIZE;
      if (data != nullptr) *data = reinterpret_cast<const BYTE*>(m_answer);
      if (size != nullptr) *size = sizeof(m_answer);
      return S_OK;
    }
  }
  if (Owner() == nullptr) return E_FAIL;
  // The question goes out under the name "PaperSize", not GetName(), because the paper attributes
  // are looked up there.
  return Owner()->GetOptionAttribute("PaperSize", option, attribute, type, data, size);
}

// CFeature_PaperSize_PerfectBinding_CoverPaperSize ----------------------------------------

const char* CFeature_PaperSize_PerfectBinding_CoverPaperSize::GetLocaleDefaultOption() {
  return IsLetterPaperCountry() ? "Tabloid" : "A3";
}

// CFeature_PaperSize_PerfectBinding_FinishingSize -----------------------------------------

CFeature_PaperSize_PerfectBinding_FinishingSize::CFeature_PaperSize_PerfectBinding_FinishingSize(
    IDeviceModelMgr* owner, CDeviceModelContainer* container, const char* name, const DxdNodeRef& node,
    BYTE needOptionUpdate)
    : CFeature_PaperSize_PerfectBinding(owner, container, name, node, needOptionUpdate) {
  ReadLimits();
}

// The manager makes its features in description order, so the limit
// features may not answer yet while this one is made: until all four are
// read, they are asked again when a size is computed.
bool CFeature_PaperSize_PerfectBinding_FinishingSize::ReadLimits() {
  IDeviceModelMgr* owner = Owner();
  // Once the four limits are read they stay fixed for the life of the feature; later changes in
  // the description are not seen.
  if (m_hasLimits || owner == nullptr) return m_hasLimits;
  const auto read = [&](const char* feature, const char* attribute, LONG& value) {
    std::vector<std::string> values;
    return SUCCEEDED(owner->GetFeatureAttributeValues(feature, attribute, values)) && FirstNumber(values, value);
  };
  // Collected in a local array first, so a read that stops halfway leaves the members unchanged.
  LONG limits[4] = {};
  if (read("FinishingSizeLength", "*MaxValue:", limits[0]) && read("FinishingSizeLength", "*MinValue:", limits[1]) &&
      read("FinishingSizeWidth", "*MaxValue:", limits[2]) && read("FinishingSizeWidth", "*MinValue:", limits[3])) {
    m_maxLength = limits[0];
    m_minLength = limits[1];
    m_maxWidth = limits[2];
    m_minWidth = limits[3];
    m_hasLimits = true;
  }
  return m_hasLimits;
}

// Cuts are subtracted in tenths of a millimetre and the result is scaled at the end. A4 with a
// fore-edge cut of 500 gives 2100 - 500 / 100 = 2095 tenths, answered as 209500. A cut method that
// matches neither branch leaves 0 x 0.
void CFeature_PaperSize_PerfectBinding_FinishingSize::ComputeFinishingSize(LONG& width, LONG& length) {
  width = 0;
  length = 0;
  IDeviceModelMgr* owner = Owner();
  std::string method;
  if (owner != nullptr && SUCCEEDED(owner->GetOptionString("CutMethod", method))) {
    if (method == "CutMinForeEdge" || method == "CutMinThreeEdges") {
      const auto cut = [&](const char* attribute) -> LONG {
        std::vector<std::string> values;
        LONG amount = 0;
        if (FAILED(owner->GetOptionAttributeValues("CutMethod", method, attribute, values)) ||
            !FirstNumber(values, amount))
          return 0;
        // Cut amounts are a hundred times finer than the tenths used here, and the division drops
        // the remainder: 500 becomes 5, 99 becomes 0.
        return amount / 100;
      };
      PaperSides body;
      GetPaperDimension(owner, "BodyPaperSize", body);
      width = body.shortSide - cut("*MinLength:");
      length = body.longSide - cut("*MaxLength:");
      // Without all four limits the description sets none.
      if (ReadLimits()) {
        // The minimum is applied last, so it wins if the two limits ever contradict each other.
        // The limits also raise a size of 0 from a body paper that could not be measured.
        width = std::max(std::min(width, m_maxWidth), m_minWidth);
        length = std::max(std::min(length, m_maxLength), m_minLength);
      }
    } else if (method == "Auto") {
      // The entered size is taken as it is; the finishing limits are not applied to it here.
      Otpf::GetOptionInt(*owner, "FinishingSizeWidth", width);
      Otpf::GetOptionInt(*owner, "FinishingSizeLength", length);
    }
  }
  width *= kMicronsPerTenth;
  length *= kMicronsPerTenth;
}

HRESULT CFeature_PaperSize_PerfectBinding_FinishingSize::GetOptionAttribute(const char* option, const char* attribute,
                                                                            DWORD* type, const BYTE** data,
                                                                            DWORD* size) {
  if (!Is(option, "SpecifySize"))
    return CFeature_PaperSize_PerfectBinding::GetOptionAttribute(option, attribute, type, data, size);
  if (Is(attribute, "PaperDimension")) {
    // Computed again for each request, because the cut method, the body paper and the entered size
    // may have changed since the last one.
    ComputeFinishingSize(m_finishing[0], m_finishing[1]);
    if (type != nullptr) *type = kADT_SIZE;
    if (data != nullptr) *data = reinterpret_cast<const BYTE*>(m_finishing);
    if (size != nullptr) *size = sizeof(m_finishing);
    return S_OK;
  }
  if (Is(attribute, "DisplayName")) {
    // Cleared first so that a failed lookup answers an empty name, still with S_OK and a size of
    // one WCHAR for the terminator, rather than the name from an earlier call.
    m_specifySizeName.clear();
    CDeviceDescription_PlugIn* description = Owner() != nullptr ? Owner()->GetDescriptionAccess() : nullptr;
    if (description != nullptr) {
      // A standard exception from loading the string module ends here as an empty name and does
      // not pass through the HRESULT interface.
      try {
        const std::unique_ptr<IResourceHandler> resources = CreateResourceHandler(description->GetDirectory());
        if (resources == nullptr || !resources->LoadString(description, kSpecifySizeNameId, m_specifySizeName))
          m_specifySizeName.clear();
      } catch (const std::exception&) {
        m_specifySizeName.clear();
      }
    }
    if (type != nullptr) *type = kADT_UNICODE;
    if (data != nullptr) *data = reinterpret_cast<const BYTE*>(m_specifySizeName.c_str());
    if (size != nullptr) *size = static_cast<DWORD>((m_specifySizeName.size() + 1) * sizeof(WCHAR));
    return S_OK;
  }
  return CFeature_PaperSize_PerfectBinding::GetOptionAttribute(option, attribute, type, data, size);
}

}  // namespace Otpf
