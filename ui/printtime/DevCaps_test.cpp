// The capability answers computed from a device model: a small model double
// that answers options, option lists and option attributes from tables.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "pf/model/NullDeviceModelMgr.h"
#include "ui/printtime/DevCaps.h"
#include "ui/printtime/DevCapsHandler.h"

namespace {

class CapsModel : public Otpf::CNullDeviceModelMgr {
 public:
  std::map<std::string, std::string> current;
  std::map<std::string, std::vector<std::string>> options;
  // (feature, option, attribute) -> raw bytes
  std::map<std::tuple<std::string, std::string, std::string>, std::vector<BYTE>> attributes;
  std::map<std::tuple<std::string, std::string, std::string>, std::vector<std::string>> attributeValues;
  std::map<std::pair<std::string, std::string>, WString> displayNames;
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> featureValues;

  HRESULT GetOptionFromDevmode(const DEVMODEW*, DWORD, const char* feature, const char** option) override {
    const auto it = current.find(feature);
    if (it == current.end()) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    const auto it = current.find(feature);
    if (it == current.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
  HRESULT SetOption(const char* feature, const char* option, DWORD*) override {
    current[feature] = option;
    return S_OK;
  }
  HRESULT GetOptionList(const char* feature, const char* const** names, DWORD* count, DWORD) override {
    const auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    m_optionPointers.clear();
    for (const std::string& option : it->second) m_optionPointers.push_back(option.c_str());
    *names = m_optionPointers.data();
    *count = static_cast<DWORD>(m_optionPointers.size());
    return S_OK;
  }
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size) override {
    const auto it = attributes.find({feature, option, attribute});
    if (it == attributes.end()) return E_FAIL;
    *type = 0;
    *data = it->second.data();
    *size = static_cast<DWORD>(it->second.size());
    return S_OK;
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option, const std::string& attribute,
                                   std::vector<std::string>& values) override {
    const auto it = attributeValues.find({feature, option, attribute});
    if (it == attributeValues.end()) return E_FAIL;
    values.insert(values.end(), it->second.begin(), it->second.end());
    return S_OK;
  }
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    const auto it = featureValues.find({feature, attribute});
    if (it == featureValues.end()) return E_FAIL;
    values.insert(values.end(), it->second.begin(), it->second.end());
    return S_OK;
  }
  HRESULT GetOptionDisplayName(const char* feature, const char* option, const WCHAR** text) override {
    const auto it = displayNames.find({feature, option});
    if (it == displayNames.end()) return E_FAIL;
    *text = it->second.c_str();
    return S_OK;
  }

  void Paper(const std::string& option, DWORD formId, int32_t width, int32_t length, const WString& display,
             const WString& formName, DWORD formType = 1) {
    options["PaperSize"].push_back(option);
    attributeValues[{"PaperSize", option, "FormID"}] = {std::to_string(formId)};
    displayNames[{"PaperSize", option}] = display;
    std::vector<BYTE> name((formName.size() + 1) * sizeof(WCHAR), 0);
    std::memcpy(name.data(), formName.data(), formName.size() * sizeof(WCHAR));
    attributes[{"PaperSize", option, "FormName"}] = name;
    Dimension(option, width, length);
    std::vector<BYTE> type(4);
    std::memcpy(type.data(), &formType, 4);
    attributes[{"PaperSize", option, "FormType"}] = type;
  }
  void Dimension(const std::string& option, int32_t width, int32_t length) {
    std::vector<BYTE> bytes(8);
    std::memcpy(bytes.data(), &width, 4);
    std::memcpy(bytes.data() + 4, &length, 4);
    attributes[{"PaperSize", option, "PaperDimension"}] = bytes;
  }

 private:
  std::vector<const char*> m_optionPointers;
};

struct PlainCase {
  const char* what;
  WORD index;
  std::map<std::string, std::string> current;
  bool answered;
  LONG result;  // the result starts at 77
};

TEST(DevCapsAnswerTest, PlainAnswersFollowTheCurrentOptions) {
  const PlainCase cases[] = {
      {"duplex True", DC_DUPLEX, {{"DuplexOption", "True"}}, true, 1},
      {"duplex in another case", DC_DUPLEX, {{"DuplexOption", "true"}}, true, 0},
      {"duplex unreadable", DC_DUPLEX, {}, false, 77},
      {"staple None", DC_STAPLE, {{"Finisher", "None"}}, true, 0},
      {"staple with a finisher", DC_STAPLE, {{"Finisher", "Staple1"}}, true, 1},
      {"staple unreadable", DC_STAPLE, {}, true, 77},
      {"mono device", DC_COLORDEVICE, {{"pfsst_ImagerType", "Mono"}}, true, 0},
      {"colour device", DC_COLORDEVICE, {{"pfsst_ImagerType", "Color"}}, true, 1},
      {"colour unreadable", DC_COLORDEVICE, {}, true, 77},
      {"true type", DC_TRUETYPE, {}, true, DCTT_BITMAP | DCTT_DOWNLOAD | DCTT_SUBDEV},
      {"orientation", DC_ORIENTATION, {}, true, 90},
      {"collate", DC_COLLATE, {}, true, 1},
  };
  for (const PlainCase& c : cases) {
    SCOPED_TRACE(c.what);
    CapsModel model;
    model.current = c.current;
    Otui::CDevCaps_Handler handler(&model, false, nullptr, true);
    LONG result = 77;
    EXPECT_EQ(handler.GetDeviceCaps(true, c.index, nullptr, &result), c.answered);
    EXPECT_EQ(result, c.result);
  }
}

TEST(DevCapsAnswerTest, PostScriptCollateCountsAnUnreadableHardDiskAsPresent) {
  struct Case {
    std::map<std::string, std::string> current;
    LONG result;
  };
  const Case cases[] = {
      {{{"%MetafileSpooling", "False"}, {"RamDisk", "False"}}, 1},
      {{{"%MetafileSpooling", "False"}, {"HardDisk", "False"}, {"RamDisk", "False"}}, 0},
      {{{"HardDisk", "False"}}, 0},
      {{{"HardDisk", "False"}, {"RamDisk", "True"}}, 1},
  };
  for (const Case& c : cases) {
    CapsModel model;
    model.current = c.current;
    Otui::CDevCaps_Handler handler(&model, true, nullptr, true);
    LONG result = -1;
    EXPECT_FALSE(handler.GetDeviceCaps(false, DC_COLLATE, nullptr, &result)) << "never without the model";
    ASSERT_TRUE(handler.GetDeviceCaps(true, DC_COLLATE, nullptr, &result));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(handler.FindOrCreateCaps(DC_COLLATE)->GetResultCode(), Otpf::kDevCapsReplacesCoreAnswer);
  }
}

TEST(DevCapsAnswerTest, ThePostScriptCoreLeavesTheUnidrvIndexesToTheCore) {
  CapsModel model;
  Otui::CDevCaps_Handler ps(&model, true, nullptr, true);
  Otui::CDevCaps_Handler uni(&model, false, nullptr, true);
  for (const WORD index : {DC_COLORDEVICE, DC_BINS, DC_BINNAMES, DC_ENUMRESOLUTIONS, DC_MINEXTENT, DC_MAXEXTENT,
                           DC_TRUETYPE, DC_ORIENTATION, DC_NUP}) {
    EXPECT_EQ(ps.FindOrCreateCaps(index), nullptr) << index;
    EXPECT_NE(uni.FindOrCreateCaps(index), nullptr) << index;
  }
  for (const WORD index : {WORD{DC_FIELDS}, WORD{DC_COPIES}, WORD{99}}) EXPECT_EQ(uni.FindOrCreateCaps(index), nullptr);
  EXPECT_EQ(uni.FindOrCreateCaps(DC_PAPERS), uni.FindOrCreateCaps(DC_PAPERNAMES)) << "one object, one list";
}

TEST(DevCapsAnswerTest, NupAnswersOneWithItsSingleElementWithoutTheModel) {
  CapsModel model;
  Otui::CDevCaps_Handler handler(&model, false, nullptr, true);
  DWORD element = 0;
  LONG result = 0;
  ASSERT_TRUE(handler.GetDeviceCaps(false, DC_NUP, &element, &result));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(element, 1u);
  EXPECT_EQ(handler.FindOrCreateCaps(DC_NUP)->GetResultCode(), Otpf::kDevCapsReplacesCoreAnswer);
  EXPECT_EQ(handler.FindOrCreateCaps(DC_TRUETYPE)->GetResultCode(), S_OK);
}

TEST(DevCapsAnswerTest, ResolutionsAreParsedFromTheirKeywords) {
  CapsModel model;
  model.options["Resolution"] = {"DPI600", "DPI1200x600", "DPI200"};
  Otui::CDevCaps_Handler handler(&model, false, nullptr, true);
  LONG count = 0;
  ASSERT_TRUE(handler.GetDeviceCaps(true, DC_ENUMRESOLUTIONS, nullptr, &count));
  ASSERT_EQ(count, 3);
  std::vector<LONG> pairs(2 * count);
  ASSERT_TRUE(handler.GetDeviceCaps(true, DC_ENUMRESOLUTIONS, pairs.data(), &count));
  EXPECT_EQ(pairs, (std::vector<LONG>{600, 600, 1200, 600, 200, 200}));
}

// An option whose keyword gives no dots is answered by the core from its
// own record of the option; the plug-in gives no list that lacks it or
// borrows another option's numbers.
TEST(DevCapsAnswerTest, AResolutionOfAnotherKeywordLeavesTheQuestionToTheCore) {
  for (const std::vector<std::string>& options : {std::vector<std::string>{"Draft", "DPI600"},
                                                  std::vector<std::string>{"DPI600", "Fine"},
                                                  std::vector<std::string>{"DPI600", "DPI"},
                                                  std::vector<std::string>{"DPI300x", "DPI600"}}) {
    SCOPED_TRACE(options.front() + " " + options.back());
    CapsModel model;
    model.options["Resolution"] = options;
    Otui::CDevCaps_Handler handler(&model, false, nullptr, true);
    LONG count = -1;
    EXPECT_FALSE(handler.GetDeviceCaps(true, DC_ENUMRESOLUTIONS, nullptr, &count));
  }
}

TEST(DevCapsAnswerTest, ExtentsPackTheSmallestAndLargestSizes) {
  CapsModel model;
  model.options["PaperSize"] = {"A4", "A5", "Odd"};
  model.Dimension("A4", 210000, 297000);
  model.Dimension("A5", 148000, 210000);
  model.attributes[{"PaperSize", "Odd", "PaperDimension"}] = std::vector<BYTE>(4, 1);  // not 8 bytes: no size
  Otui::CDevCaps_Handler handler(&model, false, nullptr, true);
  LONG result = 0;
  ASSERT_TRUE(handler.GetDeviceCaps(true, DC_MAXEXTENT, nullptr, &result));
  EXPECT_EQ(static_cast<DWORD>(result), 2970u << 16 | 2100u);
  ASSERT_TRUE(handler.GetDeviceCaps(true, DC_MINEXTENT, nullptr, &result));
  EXPECT_EQ(static_cast<DWORD>(result), 2100u << 16 | 1480u);

  CapsModel none;
  none.options["PaperSize"] = {"Odd"};
  Otui::CDevCaps_Handler empty(&none, false, nullptr, true);
  ASSERT_TRUE(empty.GetDeviceCaps(true, DC_MAXEXTENT, nullptr, &result));
  EXPECT_EQ(result, 0);
  ASSERT_TRUE(empty.GetDeviceCaps(true, DC_MINEXTENT, nullptr, &result));
  EXPECT_EQ(static_cast<DWORD>(result), 0xFFFFFFFFu);
}

TEST(DevCapsAnswerTest, BinsStartWithTheAutoSelectBinUnlessTheApplicationChooses) {
  for (const char* method : {"Auto", "Application"}) {
    SCOPED_TRACE(method);
    CapsModel model;
    model.current["PaperTraySelectionMethod"] = method;
    model.options["InputBin"] = {"Tray1", "Bypass", "NoNumber"};
    model.attributeValues[{"InputBin", "Tray1", "*DdmMap:"}] = {"0x101"};
    model.attributeValues[{"InputBin", "Bypass", "*DdmMap:"}] = {"4"};
    model.displayNames[{"InputBin", "Tray1"}] = W("Tray 1");
    // Longer than a bin name's slot, with a surrogate pair across its end.
    model.displayNames[{"InputBin", "Bypass"}] = WString(22, u'b') + W("\xD83D\xDE00");
    model.displayNames[{"InputBin", "NoNumber"}] = W("No number");
    model.displayNames[{"DefaultSource", "FormSource"}] = W("Automatically select");
    Otui::CDevCaps_Handler handler(&model, false, nullptr, true);
    LONG count = 0;
    ASSERT_TRUE(handler.GetDeviceCaps(true, DC_BINS, nullptr, &count));
    const bool automatic = std::string(method) == "Auto";
    ASSERT_EQ(count, automatic ? 3 : 2);
    std::vector<WORD> numbers(count);
    ASSERT_TRUE(handler.GetDeviceCaps(true, DC_BINS, numbers.data(), &count));
    std::vector<WCHAR> names(24 * count + 1, u'#');
    ASSERT_TRUE(handler.GetDeviceCaps(true, DC_BINNAMES, names.data(), &count));
    EXPECT_EQ(names.back(), u'#') << "nothing beyond the slots";
    const size_t first = automatic ? 1 : 0;
    if (automatic) {
      EXPECT_EQ(numbers[0], DMBIN_FORMSOURCE);
      EXPECT_EQ(WString(names.data()), W("Automatically select"));
    }
    EXPECT_EQ(numbers[first], 0x101);
    EXPECT_EQ(numbers[first + 1], 4);
    EXPECT_EQ(WString(names.data() + 24 * first), W("Tray 1"));
    EXPECT_EQ(WString(names.data() + 24 * (first + 1)), WString(22, u'b')) << "the pair that does not fit goes whole";
    EXPECT_EQ(names[24 * (first + 2) - 1], u'\0');
  }
}

TEST(DevCapsAnswerTest, PostScriptPapersAddTheFormsTwinAndEndWithTheCustomSize) {
  CapsModel model;
  model.Paper("A4", 9, 210000, 297000, W("A4 (210 x 297 mm)"), W("A4"), 0);
  model.attributes[{"PaperSize", "A4", "*dmPaperSize:"}] = {'1', '0', 0};
  model.Paper("Letter", 1, 215900, 279400, W("Letter"), W("Letter"));
  model.Paper("Broken", 5, 1, 1, W("Broken"), W("Broken"));
  model.attributeValues.erase({"PaperSize", "Broken", "FormID"});
  model.displayNames[{"PaperSize", "SpecifySize"}] = W("Custom size");
  model.featureValues[{"PaperSize", "DefaultOption"}] = {"A4"};
  Otui::CDevCaps_Handler handler(&model, true, nullptr, true);
  auto* papers = dynamic_cast<Otui::CDevCap_PaperCaps_PS*>(handler.FindOrCreateCaps(DC_PAPERS));
  ASSERT_NE(papers, nullptr);
  // The forms database, as the spooler lists it: entry 10 is the twin.
  for (int i = 1; i <= 10; ++i)
    papers->m_formTable.push_back({i == 10 ? W("A4 Small") : W("F") + WString(1, static_cast<WCHAR>(u'0' + i)),
                                   SIZE{210000, 297000}});

  LONG count = 0;
  ASSERT_TRUE(handler.GetDeviceCaps(true, DC_PAPERS, nullptr, &count));
  ASSERT_EQ(count, 4);
  std::vector<WORD> numbers(count);
  std::vector<POINT> sizes(count);
  std::vector<WCHAR> names(64 * count);
  ASSERT_TRUE(handler.GetDeviceCaps(true, DC_PAPERS, numbers.data(), &count));
  ASSERT_TRUE(handler.GetDeviceCaps(true, DC_PAPERSIZE, sizes.data(), &count));
  ASSERT_TRUE(handler.GetDeviceCaps(true, DC_PAPERNAMES, names.data(), &count));
  EXPECT_EQ(numbers, (std::vector<WORD>{9, 10, 1, 256}));
  EXPECT_EQ(sizes[0].x, 2100);
  EXPECT_EQ(sizes[0].y, 2970);
  EXPECT_EQ(sizes[2].x, 2159);
  EXPECT_EQ(sizes[3].x, 2100) << "the custom size is sized like the default paper";
  EXPECT_EQ(WString(names.data()), W("A4"));
  EXPECT_EQ(WString(names.data() + 64), W("A4 Small"));
  EXPECT_EQ(WString(names.data() + 128), W("Letter"));
  EXPECT_EQ(WString(names.data() + 192), W("Custom size"));
}

TEST(DevCapsAnswerTest, UnidrvPapersAreNamedByTheirDisplayNames) {
  CapsModel model;
  model.Paper("A4", 9, 210000, 297000, W("A4 (210 x 297 mm)"), W("A4"), 0);
  model.attributes[{"PaperSize", "A4", "*dmPaperSize:"}] = {'1', '0', 0};
  Otui::CDevCaps_Handler handler(&model, false, nullptr, true);
  std::vector<WCHAR> names(64);
  LONG count = 0;
  ASSERT_TRUE(handler.GetDeviceCaps(true, DC_PAPERNAMES, names.data(), &count));
  ASSERT_EQ(count, 1) << "no forms twin and no custom size under Unidrv";
  EXPECT_EQ(WString(names.data()), W("A4 (210 x 297 mm)"));
}

TEST(DevCapsAnswerTest, ARefreshOnlyIfChangedClearsTheFlags) {
  CapsModel model;
  for (const char* flag : Otui::kCapsChangeFlags) model.current[flag] = "On";
  Otui::CDevCaps_Handler handler(&model, false, nullptr, true);
  const WORD indexes[] = {DC_DUPLEX};
  handler.RefreshCaps(indexes, 1, Otpf::CDevCaps_Handler::kTargetUser, false);
  EXPECT_EQ(model.current["CapsOtherChanged"], "On");
  handler.RefreshCaps(indexes, 1, Otpf::CDevCaps_Handler::kTargetUser, true);
  for (const char* flag : Otui::kCapsChangeFlags) EXPECT_EQ(model.current[flag], "Off") << flag;
}

}  // namespace

// Sizes given from inches come back at the standard tenths of a millimetre.
TEST(DevCapsAnswerTest, SizesRoundToTheNearestTenthOfAMillimetre) {
  struct Case {
    LONG thousandths;
    LONG tenths;
  } const cases[] = {{209994, 2100}, {296926, 2969}, {296950, 2970}, {215900, 2159}, {49, 0}, {0, 0}, {-209994, -2100}};
  for (const Case& c : cases) EXPECT_EQ(Otui::RoundToTenthsOfMillimetre(c.thousandths), c.tenths) << c.thousandths;
}
