/*
 * Checks node binding and reference loading against a small description and a fake set of resource
 * strings. SetUp writes and parses the description and points a global at the fixture's resources;
 * the fake handlers read their strings from there and count themselves in and out. Each test
 * attaches objects to nodes and compares what they return. The handlers use the global in their
 * destructors too, so the attributes that own them must be gone before TearDown clears it.
 */
#include "pf/description/DDAttribute.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pf/description/DxdImage.h"
#include "pf/description/DxdTestSupport.h"
#include "pf/description/DxdTree.h"
#include "pf/layout/ResourceHandler.h"
#include "tests/support/MachineRoot.h"

namespace {

using Otpf::CDDAttribute;
using Otpf::DxdNodeRef;

// The options of the first feature give the module lists that references name: StringRes stands
// for "otstr.dll, more.dll" and Other for "other.dll". The same keyword appears at the top level
// and inside fonts, which shows that a read stays on the children of its own node.
constexpr char kDescription[] = R"(*Feature: RESDLL
{
    *Option: StringRes
    {
        *Name: "otstr.dll, more.dll"
    }
    *Option: Other
    {
        *Name: "other.dll"
    }
}
*rcNameID: RESDLL.StringRes.100
*DeviceFont: OTCourier
{
    *rcNameID: RESDLL.StringRes.33001
    *SubstFont:
    {
        *rcNameID: RESDLL.StringRes.33101
    }
}
*DeviceFont: OTSans
{
    *rcNameID: RESDLL.StringRes.33002
}
*Feature: References
{
    *Loads: RESDLL.StringRes.100
    *OtherModule: RESDLL.Other.33102
    *NotLoaded: RESDLL.StringRes.404
    *UnknownOption: RESDLL.Missing.1
    *NoId: RESDLL.StringRes
    *Plain: Courier
}
*Feature: SettingName
{
    *CodeRange:
    {
        *MinMaxSb: "20,7E"
        *MinMaxSb: A1,DF
        *ErrMsgID: RESDLL.StringRes.500
    }
}
)";

// The strings of the resource modules, by (module list, id), and what the
// handlers made for the test were asked.
struct FakeResources {
  // The key holds the whole list as written, since the fake does not split it into modules.
  std::map<std::pair<WString, UINT>, WString> strings;
  std::vector<WString> directories;  // one per handler made
  int alive = 0;
};

// A factory is a plain function pointer and cannot carry state, so the handlers reach the
// fixture's data through this global.
FakeResources* g_resources = nullptr;

class FakeResourceHandler : public Otpf::IResourceHandler {
 public:
  explicit FakeResourceHandler(const WString& directory) {
    g_resources->directories.push_back(directory);
    ++g_resources->alive;
  }
  ~FakeResourceHandler() override { --g_resources->alive; }
  HMODULE FindModule(const WString&, UINT, LPCWSTR) override { return nullptr; }
  void SetDirectory(const WString&) override {}
  bool LoadString(Otpf::CDeviceDescription_PlugIn*, UINT, WString&) override { return false; }
  bool LoadStringFromList(const WString& list, UINT id, WString& text) override {
    const auto it = g_resources->strings.find({list, id});
    if (it == g_resources->strings.end()) return false;
    text = it->second;
    return true;
  }
};

std::unique_ptr<Otpf::IResourceHandler> MakeFakeHandler(const WString& directory) {
  return std::make_unique<FakeResourceHandler>(directory);
}

class DDAttributeTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    g_resources = &m_resources;
    // Identifiers 404 and 33001 are left out: the first stands for a string that does not load,
    // the second is added later by the test of the default factory.
    m_resources.strings = {
        {{W("otstr.dll, more.dll"), 100}, W("Model name")},
        {{W("otstr.dll, more.dll"), 33101}, W("Courier New")},
        {{W("other.dll"), 33102}, W("Courier Std")},
        {{W("otstr.dll, more.dll"), 500}, W("Gr\u00f6\u00dfe")},
    };
    dxdtest::WriteFile(W("C:\\drivers\\ot\\main.dxd"), kDescription);
    Otpf::CDxdTree tree(W("C:\\drivers\\ot\\main.dxd"));
    m_description = std::make_unique<Otpf::CDeviceDescription_PlugIn_bin>(std::make_unique<Otpf::DxdImage>(tree));
    // Attach hands this directory to the factory. The file name is cut off and the trailing
    // backslash stays, as the handler test expects.
    m_description->SetDirectoryOfFile(W("C:\\drivers\\ot\\main.dxd"));
  }
  void TearDown() override {
    // The default is shared by the whole process and would otherwise reach later tests, one of
    // which expects no handler.
    Otpf::SetDefaultResourceHandlerFactory(nullptr);
    g_resources = nullptr;
  }

  DxdNodeRef Font(const char* name) {
    DxdNodeRef node;
    EXPECT_EQ(m_description->FindNodeByValue(nullptr, &node, "*DeviceFont:", name), S_OK);
    return node;
  }

  FakeResources m_resources;
  std::unique_ptr<Otpf::CDeviceDescription_PlugIn_bin> m_description;
};

TEST_F(DDAttributeTest, AttachMakesAHandlerForTheDescriptionDirectory) {
  {
    CDDAttribute top(MakeFakeHandler);
    // Constructing makes no handler, even with a factory given; that is left to Attach.
    EXPECT_EQ(top.GetResourceHandler(), nullptr);
    top.Attach(m_description.get(), nullptr);
    EXPECT_NE(top.GetResourceHandler(), nullptr);
    const DxdNodeRef font = Font("OTSans");
    top.Attach(m_description.get(), &font);  // the handler is replaced
    // Two handlers were made by now, and one alive means that the second Attach destroyed the
    // first.
    EXPECT_EQ(m_resources.alive, 1);
  }
  EXPECT_EQ(m_resources.alive, 0);
  EXPECT_EQ(m_resources.directories, (std::vector<WString>{W("C:\\drivers\\ot\\"), W("C:\\drivers\\ot\\")}));
}

TEST_F(DDAttributeTest, ReferencesLoadTheirStringsAndBrokenOnesGiveNothing) {
  CDDAttribute top(MakeFakeHandler);
  top.Attach(m_description.get(), nullptr);
  std::vector<WString> values;
  ASSERT_EQ(top.GetValues("*rcNameID:", values), S_OK);
  EXPECT_EQ(values, (std::vector<WString>{W("Model name")}));

  std::string raw;
  ASSERT_EQ(top.GetValue("*rcNameID:", raw), S_OK);
  // GetValue does not resolve references; the same child gave "Model name" through GetValues.
  EXPECT_EQ(raw, "RESDLL.StringRes.100");

  // The first device font, its substitute.
  CDDAttribute font;
  ASSERT_EQ(top.GetChild("*DeviceFont:", font), S_OK);
  CDDAttribute substitutes;
  ASSERT_EQ(font.GetChild("*SubstFont:", substitutes), S_OK);
  // GetValues appends, so earlier results have to be removed before each comparison.
  values.clear();
  ASSERT_EQ(substitutes.GetValues("*rcNameID:", values), S_OK);
  EXPECT_EQ(values, (std::vector<WString>{W("Courier New")}));

  DxdNodeRef feature;
  ASSERT_EQ(m_description->FindNodeByValue(nullptr, &feature, "*Feature:", "References"), S_OK);
  CDDAttribute references(MakeFakeHandler);
  references.Attach(m_description.get(), &feature);
  // The three empty cases fail at different steps: 404 resolves to a module list but has no
  // string, Missing is no option of the feature, and the last has no dot after the option name.
  // The read itself still gives S_OK.
  const std::pair<const char*, std::vector<WString>> cases[] = {
      {"*Loads:", {W("Model name")}},
      {"*OtherModule:", {W("Courier Std")}},
      {"*NotLoaded:", {}},
      {"*UnknownOption:", {}},
      {"*NoId:", {}},
      {"*Plain:", {W("Courier")}},
  };
  for (const auto& [keyword, expected] : cases) {
    values.clear();
    EXPECT_EQ(references.GetValues(keyword, values), S_OK) << keyword;
    EXPECT_EQ(values, expected) << keyword;
  }
}

TEST_F(DDAttributeTest, PlainValuesComeBackAsWrittenInUtf8) {
  DxdNodeRef feature;
  ASSERT_EQ(m_description->FindNodeByValue(nullptr, &feature, "*Feature:", "SettingName"), S_OK);
  CDDAttribute setting(MakeFakeHandler);
  setting.Attach(m_description.get(), &feature);
  CDDAttribute range;
  ASSERT_EQ(setting.GetChild("*CodeRange:", range), S_OK);

  // The first entry shows that new values are added behind what the caller already had.
  std::vector<std::string> values{"kept"};
  ASSERT_EQ(range.GetValuesUtf8("*MinMaxSb:", values), S_OK);
  EXPECT_EQ(values, (std::vector<std::string>{"kept", "20,7E", "A1,DF"}));
  values.clear();
  ASSERT_EQ(range.GetValuesUtf8("*ErrMsgID:", values), S_OK);
  // The wide characters U+00F6 and U+00DF become the bytes C3 B6 and C3 9F. The "e" is a separate
  // string because a hexadecimal escape would take it in as another digit.
  EXPECT_EQ(values, (std::vector<std::string>{std::string("Gr\xC3\xB6\xC3\x9F") + "e"}));
  values.clear();
  // For a list, an absent keyword is an empty success, whereas GetValue and GetChild answer
  // E_INVALIDARG for it.
  EXPECT_EQ(range.GetValuesUtf8("*NoSuch:", values), S_OK);
  EXPECT_TRUE(values.empty());
}

TEST_F(DDAttributeTest, MissingArgumentsAndNodesFail) {
  CDDAttribute unattached(MakeFakeHandler);
  std::string value = "unchanged";
  std::vector<WString> values;
  CDDAttribute child;
  EXPECT_EQ(unattached.GetValue("*rcNameID:", value), E_FAIL);
  EXPECT_EQ(unattached.GetValues("*rcNameID:", values), E_FAIL);
  EXPECT_EQ(unattached.GetChild("*DeviceFont:", child), E_FAIL);

  CDDAttribute top(MakeFakeHandler);
  top.Attach(m_description.get(), nullptr);
  EXPECT_EQ(top.GetValue(nullptr, value), E_FAIL);
  EXPECT_EQ(top.GetValues(nullptr, values), E_FAIL);
  EXPECT_EQ(top.GetChild(nullptr, child), E_FAIL);
  // This code comes from the description and is passed through; E_FAIL above comes from the
  // attribute's own argument checks.
  EXPECT_EQ(top.GetValue("*NoSuch:", value), E_INVALIDARG);
  EXPECT_EQ(top.GetValue("", value), E_INVALIDARG);
  EXPECT_EQ(value, "unchanged");
  EXPECT_EQ(top.GetChild("*NoSuch:", child), E_INVALIDARG);
  EXPECT_EQ(child.GetDescription(), nullptr);  // left unattached
}

TEST_F(DDAttributeTest, WithoutAFactoryTheProcessDefaultIsUsed) {
  const DxdNodeRef font = Font("OTCourier");
  CDDAttribute none;
  none.Attach(m_description.get(), &font);
  EXPECT_EQ(none.GetResourceHandler(), nullptr);
  std::vector<WString> values;
  ASSERT_EQ(none.GetValues("*rcNameID:", values), S_OK);
  EXPECT_TRUE(values.empty());  // a reference loads nothing without a handler

  Otpf::SetDefaultResourceHandlerFactory(MakeFakeHandler);
  CDDAttribute withDefault;
  withDefault.Attach(m_description.get(), &font);
  EXPECT_NE(withDefault.GetResourceHandler(), nullptr);
  // The fake looks its strings up at each call, so one added after Attach is still found.
  m_resources.strings[{W("otstr.dll, more.dll"), 33001}] = W("OT Courier");
  ASSERT_EQ(withDefault.GetValues("*rcNameID:", values), S_OK);
  EXPECT_EQ(values, (std::vector<WString>{W("OT Courier")}));
}

}  // namespace
