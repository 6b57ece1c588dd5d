/*
 * Answers paper questions by reading option names and attributes from the borrowed device model
 * and turning their texts into codes and numbers. Selected options are read through ReadOption and
 * lists of signed numbers through ReadNumbers; both turn a null manager into a plain failure, so
 * code that runs after their success can use the manager unchecked. Paper codes come from the
 * PaperSize mapping, even for the output paper. Margins flow from GetMargins through
 * GetMarginsForPaperSize, which picks a set of features, to ReadMarginValues, which fills the
 * record. Nothing is cached, so a call sees the model as it is at that moment.
 */
#include "render/bridge/PaperUtility.h"

#include <cstdlib>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otrender {
namespace {

constexpr char kPaperSize[] = "PaperSize";
constexpr char kOutputPaperSize[] = "OutputPaperSize";
constexpr char kDdmMap[] = "*DdmMap:";
constexpr char kNotDefined[] = "NotDefined";
// Exclusive bound: a side that is 999 off still matches, one that is 1000 off does not.
constexpr LONG kSizeTolerance = 1000;  // micrometres

// The features of one margin entry, in the order ReadMarginValues takes them.
using MarginFeatures = const char* const[5];
// Searched from entry 1 upwards, so when two entries name the same paper the lower number wins.
constexpr MarginFeatures kMarginEntries[] = {
    {"MarginsEntry1_PaperSize", "MarginsEntry1_Left", "MarginsEntry1_Right", "MarginsEntry1_Top",
     "MarginsEntry1_Bottom"},
    {"MarginsEntry2_PaperSize", "MarginsEntry2_Left", "MarginsEntry2_Right", "MarginsEntry2_Top",
     "MarginsEntry2_Bottom"},
    {"MarginsEntry3_PaperSize", "MarginsEntry3_Left", "MarginsEntry3_Right", "MarginsEntry3_Top",
     "MarginsEntry3_Bottom"},
    {"MarginsEntry4_PaperSize", "MarginsEntry4_Left", "MarginsEntry4_Right", "MarginsEntry4_Top",
     "MarginsEntry4_Bottom"},
    {"MarginsEntry5_PaperSize", "MarginsEntry5_Left", "MarginsEntry5_Right", "MarginsEntry5_Top",
     "MarginsEntry5_Bottom"},
    {"MarginsEntry6_PaperSize", "MarginsEntry6_Left", "MarginsEntry6_Right", "MarginsEntry6_Top",
     "MarginsEntry6_Bottom"},
};
// Slot 0 is null because these margins belong to no particular paper. ReadMarginValues starts at
// slot 1, so the null never reaches the model.
constexpr MarginFeatures kCommonMargins = {nullptr, "Margins_Left", "Margins_Right", "Margins_Top",
                                           "Margins_Bottom"};

}  // namespace

bool IsSameAsPaperSize(const std::string& option) { return option == "INITIAL" || option == "SameAsPaperSize"; }

bool CCWPaperUtility::ReadOption(const char* feature, std::string& option) const {
  return m_manager != nullptr && SUCCEEDED(m_manager->GetOptionString(feature, option));
}

// Succeeds only when at least count texts are there and the first count of them parse; further
// texts are ignored. On failure the caller's values keep what they held.
bool CCWPaperUtility::ReadNumbers(const char* feature, const std::string& option, const char* attribute,
                                  LONG* values, size_t count) const {
  std::vector<std::string> texts;
  if (m_manager == nullptr || FAILED(m_manager->GetOptionAttributeValues(feature, option, attribute, texts)) ||
      texts.size() < count)
    return false;
  // Parsed into a side buffer first: a bad second text would otherwise leave the first number
  // already stored in values.
  std::vector<INT32> read(count);
  for (size_t i = 0; i < count; ++i)
    if (!Otpf::ParseDecimalInt(texts[i].c_str(), &read[i])) return false;
  for (size_t i = 0; i < count; ++i) values[i] = read[i];
  return true;
}

bool CCWPaperUtility::IsSpecifyMargins() const {
  std::string value;
  return ReadOption("SpecifyMargins", value) && value == "On";
}

// The two fallbacks differ: an option without a mapping counts as custom (256), while a mapping
// that is present but not a number gives 0. Call this only after ReadOption has succeeded, since
// the manager is not checked here.
WORD CCWPaperUtility::MappedPaperCode(const std::string& option) const {
  if (option == kSpecifySize) return kPaperCodeCustom;
  std::vector<std::string> values;
  if (FAILED(m_manager->GetOptionAttributeValues(kPaperSize, option, kDdmMap, values)) || values.empty())
    return kPaperCodeCustom;
  UINT32 code = 0;
  if (!Otpf::ParseNumberUInt(values.front().c_str(), &code)) return kPaperCodeNone;
  return static_cast<WORD>(code);
}

WORD CCWPaperUtility::GetPaperSizeKeyword() const {
  std::string option;
  if (!ReadOption(kPaperSize, option)) return kPaperCodeNone;
  return MappedPaperCode(option);
}

WORD CCWPaperUtility::GetOutputPaperSizeKeyword() const {
  std::string option;
  if (!ReadOption(kOutputPaperSize, option)) return kPaperCodeNone;
  // Tested before the mapping, because MappedPaperCode would look these words up as PaperSize
  // options and answer 256 where no such option is mapped, not 267.
  if (IsSameAsPaperSize(option)) return kPaperCodeSameAsPaper;
  // The code is the paper's of that name: the output feature maps none.
  return MappedPaperCode(option);
}

WORD CCWPaperUtility::GetPaperDimensionKeyword(LONG width, LONG height) const {
  std::vector<std::string> options;
  if (m_manager == nullptr || FAILED(Otpf::GetOptionNameVector(*m_manager, kPaperSize, options, 0)))
    return kPaperCodeNone;
  for (const std::string& option : options) {
    LONG size[2] = {};
    if (!ReadNumbers(kPaperSize, option, "PaperDimension", size, 2)) continue;
    // Width is compared with width and height with height, so a turned sheet is no match: asking
    // for 297000 x 210000 is 87000 off on both sides of a 210000 x 297000 paper.
    if (std::labs(static_cast<long>(size[0]) - width) >= kSizeTolerance ||
        std::labs(static_cast<long>(size[1]) - height) >= kSizeTolerance)
      continue;
    std::vector<std::string> values;
    UINT32 code = 0;
    // A missing or unparsable mapping only moves the search on, as a later paper of the same size
    // may have a usable code.
    if (FAILED(m_manager->GetOptionAttributeValues(kPaperSize, option, kDdmMap, values)) || values.empty() ||
        !Otpf::ParseNumberUInt(values.front().c_str(), &code))
      continue;
    const WORD word = static_cast<WORD>(code);
    // 0 and 256 are also what MappedPaperCode answers when it has no usable mapping, so neither
    // identifies a paper and the search continues.
    if (word != kPaperCodeNone && word != kPaperCodeCustom) return word;
  }
  return kPaperCodeNone;
}

bool CCWPaperUtility::GetDefaultPaperSize(WORD& index, std::string& name) const {
  if (m_manager == nullptr) return false;
  std::vector<std::string> defaults;
  if (FAILED(m_manager->GetFeatureAttributeValues(kPaperSize, "*DefaultOption:", defaults)) || defaults.empty())
    return false;
  std::vector<std::string> values;
  UINT32 code = 0;
  // The code is parsed as decimal only, unlike in MappedPaperCode: a default paper mapped as "0x9"
  // fails here, although GetPaperSizeKeyword gives 9 for it.
  if (FAILED(m_manager->GetOptionAttributeValues(kPaperSize, defaults.front(), kDdmMap, values)) ||
      values.empty() || !Otpf::ParseDecimalUInt(values.front().c_str(), &code))
    return false;
  index = static_cast<WORD>(code);
  name = defaults.front();
  return true;
}

// The form type is the gate: it must read as 0 or 1 before the name is asked for. An unreadable
// type, another type and a missing name all give an empty string, so the caller cannot tell them
// apart.
WString CCWPaperUtility::GetFormName(const std::string& option) const {
  LONG formType = 0;
  if (!ReadNumbers(kPaperSize, option, "FormType", &formType, 1) || (formType != 0 && formType != 1)) return {};
  std::vector<std::string> names;
  if (FAILED(m_manager->GetOptionAttributeValues(kPaperSize, option, "FormName", names)) || names.empty()) return {};
  return Otpf::Utf8ToWide(names.front());
}

// An unreadable "dmPaperSize" is tolerated as index 0, but an unreadable PaperSize option ends the
// call before margins is touched.
bool CCWPaperUtility::GetMargins(PaperMargins& margins) const {
  if (m_manager == nullptr) return false;
  LONG index = 0;
  if (FAILED(Otpf::GetOptionInt(*m_manager, "dmPaperSize", index))) index = 0;
  const WORD code = GetPaperSizeKeyword();
  std::string option;
  if (!ReadOption(kPaperSize, option)) return false;
  return GetMarginsForPaperSize(static_cast<WORD>(index), code, option, margins);
}

bool CCWPaperUtility::GetMarginsForPaperSize(WORD index, WORD code, const std::string& option,
                                             PaperMargins& margins) const {
  std::string perPaper;
  if (ReadOption("SpecifyMarginsPaperSize", perPaper) && perPaper == "On") {
    for (const MarginFeatures& entry : kMarginEntries) {
      std::string paper;
      // The first entry naming the paper decides, even if one of its edges then proves unreadable;
      // there is no second try with the common margins. "NotDefined" is ruled out by itself, so an
      // unused entry cannot match an option of that text.
      if (ReadOption(entry[0], paper) && paper != kNotDefined && paper == option)
        return ReadMarginValues(index, code, entry, margins);
    }
  }
  // Common margins are filed under 256 whatever code was passed in: a paper with code 9 comes back
  // with paperCode 256.
  return ReadMarginValues(index, kPaperCodeCustom, kCommonMargins, margins);
}

bool CCWPaperUtility::ReadMarginValues(WORD index, WORD code, const char* const features[5],
                                       PaperMargins& margins) const {
  margins.paperIndex = index;
  margins.paperCode = code;
  // Must keep the order of feature slots 1 to 4, since the loop pairs them by position: i = 2
  // reads features[3], the top feature, into margins.top.
  WORD* const edges[4] = {&margins.left, &margins.right, &margins.top, &margins.bottom};
  bool all = m_manager != nullptr;
  for (size_t i = 0; i < 4; ++i) {
    LONG value = 0;
    if (m_manager == nullptr || FAILED(Otpf::GetOptionInt(*m_manager, features[i + 1], value))) {
      all = false;
      continue;
    }
    *edges[i] = static_cast<WORD>(value);
  }
  // One failed edge clears the whole record, index and code included, so the caller never gets a
  // mix of new and old edges.
  if (!all) margins = PaperMargins{};
  return all;
}

bool CCWPaperUtility::GetPaperDimension(const std::string& option, LONG& width, LONG& height) const {
  LONG size[2] = {};
  if (!ReadNumbers(kPaperSize, option, "PaperDimension", size, 2)) return false;
  width = size[0];
  height = size[1];
  return true;
}

// The output feature's own dimension wins. Only when it cannot be read is the PaperSize option of
// the same name asked, and if that fails too, width and height stay unchanged.
bool CCWPaperUtility::GetOutputPaperDimension(const std::string& option, LONG& width, LONG& height) const {
  LONG size[2] = {};
  if (ReadNumbers(kOutputPaperSize, option, "PaperDimension", size, 2)) {
    width = size[0];
    height = size[1];
    return true;
  }
  return GetPaperDimension(option, width, height);
}

// A list of 10, 20, 30, 40 comes out as out1 = 40, out2 = 10, out3 = 30 and out4 = 20. With fewer
// than four numbers no output is written.
bool CCWPaperUtility::GetImageableArea(const std::string& option, LONG& out1, LONG& out2, LONG& out3,
                                       LONG& out4) const {
  LONG area[4] = {};
  if (!ReadNumbers(kPaperSize, option, "ImageableArea", area, 4)) return false;
  // The list comes in the order the engine's rectangle is not kept in.
  out2 = area[0];
  out4 = area[1];
  out3 = area[2];
  out1 = area[3];
  return true;
}

}  // namespace Otrender
