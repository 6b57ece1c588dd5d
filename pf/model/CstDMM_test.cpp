// The what-if view: hypothetical options come before the device model's,
// the actual reads ignore them, and nothing reaches the device model.

#include "pf/model/CstDMM.h"

#include <gtest/gtest.h>

#include "pf/model/MacroSwitchMap.h"
#include "tests/support/ModelDoubles.h"

namespace {

// The view is built from the address of m_model, so the model must stay declared before it:
// members are built in declaration order and destroyed in reverse. GoogleTest makes a new fixture
// for each test, so no overlay or option carries over.
class CstDMMTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests rely on the first option listed being the current one: "A4" and "Off" are read
    // back before anything else sets them.
    m_model.AddFeature("PaperSize", {"A4", "A3"});
    m_model.AddFeature("Staple", {"Off", "Corner"});
  }

  ottest::FakeDeviceModelMgr m_model;
  Otpf::CCstDMM m_view{&m_model};
};

TEST_F(CstDMMTest, TheOverlayComesFirstForCurrentReadsAndNeverForActualOnes) {
  ASSERT_EQ(m_view.SetOverlayOption("PaperSize", "A3"), S_OK);
  std::string option;
  EXPECT_EQ(m_view.GetCurrentOption("PaperSize", option), S_OK);
  EXPECT_EQ(option, "A3");
  EXPECT_EQ(m_view.GetActualOption("PaperSize", option), S_OK);
  EXPECT_EQ(option, "A4");
  EXPECT_EQ(m_model.options["PaperSize"], "A4");  // the device model is not written
  WString wide;
  EXPECT_EQ(m_view.GetCurrentOptionW("PaperSize", wide), S_OK);
  EXPECT_EQ(wide, W("A3"));
  EXPECT_EQ(m_view.GetCurrentOptionW("Staple", wide), S_OK);
  EXPECT_EQ(wide, W("Off"));

  // A feature neither knows fails; one only the overlay holds answers.
  EXPECT_NE(m_view.GetCurrentOption("Punch", option), S_OK);
  // The variable still held "A4" from the actual read above, so an empty string shows that a
  // failed read clears the output.
  EXPECT_EQ(option, "");
  // The model has no "Copies", so the value can only come from the overlay, which gives the
  // integer back as decimal text.
  m_view.SetOverlayOptionInt("Copies", -12);
  EXPECT_EQ(m_view.GetCurrentOption("Copies", option), S_OK);
  EXPECT_EQ(option, "-12");

  m_view.RemoveOverlayOption("PaperSize");
  EXPECT_EQ(m_view.GetCurrentOption("PaperSize", option), S_OK);
  EXPECT_EQ(option, "A4");
  // Only "PaperSize" was taken out; the entry left is "Copies".
  EXPECT_EQ(m_view.GetOverlay().size(), 1u);
  m_view.ClearOverlay();
  EXPECT_TRUE(m_view.GetOverlay().empty());
}

TEST_F(CstDMMTest, AWideOverlayOptionIsKeptAsUtf8) {
  // A non-ASCII keyword matches the description's UTF-8 text, whatever the
  // process's code page.
  ASSERT_EQ(m_view.SetOverlayOptionW("PaperSize", W("Größe\u00A0A")), S_OK);
  std::string option;
  m_view.GetCurrentOption("PaperSize", option);
  // The literal is split before "e" and "A" because both are hex digits: unsplit, the escapes
  // "\x9F" and "\xA0" would swallow them.
  EXPECT_EQ(option, "Gr\xC3\xB6\xC3\x9F" "e\xC2\xA0" "A");
  WString wide;
  m_view.GetCurrentOptionW("PaperSize", wide);
  EXPECT_EQ(wide, W("Größe\u00A0A"));
}

TEST_F(CstDMMTest, FeaturesAreThoseOfTheDeviceModelAndPageOrder) {
  EXPECT_TRUE(m_view.HasFeature("Staple"));
  // SetUp never adds "PageOrder", yet the view reports it; the name list below still holds just
  // the model's two features.
  EXPECT_TRUE(m_view.HasFeature("PageOrder"));
  EXPECT_FALSE(m_view.HasFeature("Punch"));
  EXPECT_FALSE(m_view.HasFeature("staple"));
  std::list<std::string> names;
  EXPECT_EQ(m_view.GetFeatureNameList(names), S_OK);
  EXPECT_EQ(names, (std::list<std::string>{"PaperSize", "Staple"}));
}

TEST_F(CstDMMTest, RebindingClearsTheOverlayAndTheSwitchMapIsBorrowed) {
  Otpf::CMacroSwitchMap map;
  m_view.SetSwitchMap(&map);
  EXPECT_EQ(m_view.GetSwitchMap(), &map);
  m_view.SetOverlayOption("PaperSize", "A3");
  ottest::FakeDeviceModelMgr other;
  other.AddFeature("PaperSize", {"Letter"});
  m_view.RebindDeviceModel(&other);
  EXPECT_EQ(m_view.GetDeviceModelMgr(), &other);
  EXPECT_TRUE(m_view.GetOverlay().empty());
  std::string option;
  m_view.GetCurrentOption("PaperSize", option);
  // "Letter" exists only in the second model. A leftover overlay would answer "A3" and a failed
  // rebind "A4", so this one read checks both steps.
  EXPECT_EQ(option, "Letter");
  // The map is a local that dies before m_view, so the borrowed pointer is taken back first.
  m_view.SetSwitchMap(nullptr);
  EXPECT_EQ(m_view.GetSwitchMap(), nullptr);
}

}  // namespace
