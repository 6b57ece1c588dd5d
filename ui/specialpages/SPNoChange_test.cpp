// The no-change controls: the paper list and the sides picture take a
// no-change holder only while several rows are edited, a first-paper choice
// ends the tray-8 inserter and follows "Both" covers, the picture of the
// no-change entry, and the Defaults button that keeps several rows' papers.

#include "ui/specialpages/SPNoChange.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "pf/layout/DXDLayoutAccess.h"
#include "ui/controls/ControlPageTestSupport.h"
#include "ui/display/DspInfo.h"
#include "ui/common/SystemUIInfo.h"
#include "ui/specialpages/SPStore.h"
#include "ui/specialpages/SPTestSupport.h"
#include "ui/specialpages/SP_ListViewDisplayInfo.h"

namespace {

constexpr int kListId = 6214;

class SPNoChangeTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    m_info.permission = true;
    for (const char* feature :
         {"SPPaperType", "SPPaperColor2nd", "SPPaperType2nd", "OpenSPAdvancedPaperSelection",
          "OpenSPAdvancedPaperSelection2nd", "SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange",
          "ExceptionDuplexNoChange"})
      m_manager.features.push_back(feature);
    m_data.layout["CMB_D039_SPPaperSize"] = ottest::LayoutItem{Otpf::LayoutType_ComboBox, "SPPaperSize", kListId, 0, {}};
    m_data.layout["CMB_D037_ExceptionDuplex"] =
        ottest::LayoutItem{Otpf::LayoutType_ComboBox, "ExceptionDuplex", kListId, 0, {}};
    m_data.layout["BMP_D037_ExceptionDuplex"] =
        ottest::LayoutItem{Otpf::LayoutType_ClickBitmap, "ExceptionDuplex", kListId, 0, {}};
  }
  Otpf::CSP_ListViewDisplayInfo* List() { return Otpf::GetJobSpecialPagesList(&m_info); }
  // Two selected inserts, edited or not.
  void TwoInserts(bool edited) {
    List()->Reset();
    List()->PlaceElement(ottest::MakeInsert(2, {}, 1, "Off", Otpf::kSPItemSelected));
    List()->PlaceElement(ottest::MakeInsert(5, {}, 1, "Off", Otpf::kSPItemSelected));
    const int operation = edited ? Otpf::kSPOperationEdit : Otpf::kSPOperationAddInserts;
    List()->SetPendingOperation(&operation);
  }

  ottest::FakeDeviceModelMgr m_manager;
  ottest::SpecialPagesDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
};

TEST_F(SPNoChangeTest, TheListAndPictureOfferNoChangeOnlyWhileSeveralAreEdited) {
  ottest::ControlPage page;
  page.Add(W("ComboBox"), CBS_DROPDOWNLIST, kListId);
  for (bool edited : {false, true}) {
    SCOPED_TRACE(edited);
    TwoInserts(edited);
    Otpf::CComboBox_NoChange list(&m_info, &m_data, page.Get(), "CMB_D039_SPPaperSize");
    ASSERT_TRUE(list.Create(nullptr));
    EXPECT_EQ(list.IsEditingSeveral(), edited);
    EXPECT_EQ(typeid(*list.GetInfo()),
              edited ? typeid(Otpf::CDspInfo_NoChange) : typeid(Otpf::CDspInfo_SPPaper));
    Otpf::CSelectOptionBitmap_NoChange picture(&m_info, &m_data, page.Get(), "BMP_D037_ExceptionDuplex");
    ASSERT_TRUE(picture.Create(nullptr));
    EXPECT_EQ(typeid(*picture.GetInfo()) == typeid(Otpf::CDspInfo_NoChange), edited);
  }
}

// A first-paper choice ends the inserter for both sets; with "Both" covers
// the second set follows, and a second-paper choice leads the first.
TEST_F(SPNoChangeTest, AFirstPaperChoiceFollowsBothCovers) {
  ottest::ControlPage page;
  page.Add(W("ComboBox"), CBS_DROPDOWNLIST, kListId);
  m_data.layout["CMB_D039_SPPaperSize2nd"] = ottest::LayoutItem{Otpf::LayoutType_ComboBox, "SPPaperSize2nd", kListId, 0, {}};
  struct ChoiceCase {
    const char* control;
    const char* covers;
    const char* first;
    const char* second;
    const char* tray8;
  };
  const ChoiceCase cases[] = {
      {"CMB_D039_SPPaperSize", "Both", "A3", "A3", "Off"},
      {"CMB_D039_SPPaperSize", "BothDifferent", "A3", "Letter", "Off"},
      {"CMB_D039_SPPaperSize2nd", "Both", "A3", "A3", "On"},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.control + std::string(" ") + c.covers);
    m_manager.options["CoverOptions"] = c.covers;
    m_manager.options["SPPaperSize"] = "A4";
    m_manager.options["SPPaperSize2nd"] = "Letter";
    m_manager.options["SPTray8Inserter"] = "On";
    m_manager.options["SPTray8Inserter2nd"] = "On";
    Otpf::CComboBox_NoChange list(&m_info, &m_data, page.Get(), c.control);
    page.control = &list;
    ASSERT_TRUE(list.Create(nullptr));
    list.Init();
    // A3 is the first of the sizes.
    SendDlgItemMessageW(page.Get(), kListId, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(list.OnSelChange(nullptr), 1);
    EXPECT_EQ(m_manager.options["SPPaperSize"], c.first);
    EXPECT_EQ(m_manager.options["SPPaperSize2nd"], c.second);
    EXPECT_EQ(m_manager.options["SPTray8Inserter"], c.tray8);
    EXPECT_EQ(m_manager.options["SPTray8Inserter2nd"], c.tray8);
    page.control = nullptr;
  }
}

// The picture of the chosen sides; for the no-change entry the no-change
// picture, when the options are drawn at all.
TEST_F(SPNoChangeTest, TheNoChangeEntryHasItsOwnPicture) {
  ottest::ControlPage page;
  page.Add(W("Static"), SS_BITMAP, kListId);
  TwoInserts(true);
  Otpf::CSelectOptionBitmap_NoChange picture(&m_info, &m_data, page.Get(), "BMP_D037_ExceptionDuplex");
  ASSERT_TRUE(picture.Create(nullptr));
  picture.CheckChanges();
  struct PictureCase {
    const char* kept;
    const char* sides;
    bool drawn;
    UINT picture;
  };
  const PictureCase cases[] = {
      {"On", "OneSided", true, Otpf::kSPNoChangePicture},
      {"On", "OneSided", false, 0},
      {"Off", "DuplexLongEdge", true, 24015},
      {"Off", "OneSided", false, 0},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(std::string(c.kept) + " " + c.sides);
    m_manager.optionAttributes.clear();
    if (c.drawn) {
      m_manager.optionAttributes[{"ExceptionDuplex", "None", "*Bitmap:"}] = {"RESDLL.BitmapRes", "24014"};
      m_manager.optionAttributes[{"ExceptionDuplex", "DuplexLongEdge", "*Bitmap:"}] = {"RESDLL.BitmapRes", "24015"};
    }
    m_manager.options["ExceptionDuplexNoChange"] = c.kept;
    m_manager.options["ExceptionDuplex"] = c.sides;
    picture.GetInfo()->ReadValue();
    EXPECT_EQ(picture.GetBitmapId(), c.picture);
  }
}

// Defaults while several rows are edited leaves every paper at no change
// (the sides too in the page-range dialog); otherwise the covers' paper
// dialog keeps "Both" covers on one paper.
TEST_F(SPNoChangeTest, DefaultsKeepSeveralRowsPapers) {
  for (const char* button : {"BTN_D036_Defaults", "BTN_D037_Defaults"}) {
    SCOPED_TRACE(button);
    TwoInserts(true);
    for (const char* flag :
         {"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange", "ExceptionDuplexNoChange"})
      m_manager.options[flag] = "Off";
    Otpf::CButton_DefaultSPPaper defaults(&m_info, &m_data, nullptr, button, 0, "DLG_D036_AddInserts");
    defaults.RunDefault();
    for (const char* flag : {"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange"})
      EXPECT_EQ(m_manager.options[flag], "On") << flag;
    EXPECT_EQ(m_manager.options["ExceptionDuplexNoChange"], std::string(button) == "BTN_D037_Defaults" ? "On" : "Off");
  }
  TwoInserts(false);
  m_manager.options["CoverOptions"] = "Both";
  m_manager.options["SPPaperSize"] = "A3";
  m_manager.options["SPPaperSize2nd"] = "Letter";
  m_manager.options["SPTray8Inserter"] = "On";
  m_manager.options["SPTray8Inserter2nd"] = "Off";
  m_manager.options["SPPaperSizeNoChange"] = "Off";
  Otpf::CButton_DefaultSPPaper defaults(&m_info, &m_data, nullptr, "BTN_D039_Defaults", 0,
                                        "DLG_D039_SPAdvancedPaperSelection");
  defaults.RunDefault();
  EXPECT_EQ(m_manager.options["SPPaperSize2nd"], "A3");
  // The inserter is no paper the button copies.
  EXPECT_EQ(m_manager.options["SPTray8Inserter2nd"], "Off");
  EXPECT_EQ(m_manager.options["SPPaperSizeNoChange"], "Off");
}

}  // namespace
