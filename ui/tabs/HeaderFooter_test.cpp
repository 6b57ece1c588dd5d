// The header and footer dialog of the sample printer (the font size in
// whole points) and the dialog's own tables, fonts, printed items and font
// list over the controls' data-manager double.

#include "ui/tabs/HeaderFooter.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/model/CstActionCode.h"
#include "tests/support/DeviceSettingDoubles.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/display/DspBasic.h"
#include "ui/tabs/TabsTestSupport.h"

namespace headerfootertest {

// Control id of the font size combo box in the sample's dialog.
constexpr int kSizeBox = 6531;

class HeaderFooterDialogTest : public ottest::SampleDialogTest {
 protected:
  // Reads the edit field inside the combo box, found through GetComboBoxInfo. If there is none the
  // text is empty, which fails a comparison with a size instead of crashing the test.
  static WString FieldText(HWND combo) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    return GetComboBoxInfo(combo, &info) && info.hwndItem != nullptr ? TextOf(info.hwndItem) : WString();
  }
};

// Whole points within 6 to 72: leading zeros are dropped; a fraction, a
// size outside the limits or a text that is no number shows the range
// message and the last size comes back.
TEST_F(HeaderFooterDialogTest, SizesAreWholePointsWithinTheLimits) {
  struct Row {
    const WCHAR* typed;
    const WCHAR* stored;
    bool refused;
  };
  // The rows run in order on the same box, so a refused row expects the size of the last accepted
  // one: 7 after "7.5" and "73", then 72 after "5" and "1a".
  const Row rows[] = {{W("007"), W("7"), false}, {W("7.5"), W("7"), true}, {W("73"), W("7"), true},
                      {W("72"), W("72"), false}, {W("5"), W("72"), true},  {W("1a"), W("72"), true}};
  OpenSampleSheet();
  OpenDialog("DLG_D056_HeaderFooter", [&](pal::ScriptedUser& user, HWND root) {
    HWND box = GetDlgItem(root, kSizeBox);
    EXPECT_EQ(FieldText(box), W("10"));
    size_t messages = 0;
    for (const Row& row : rows) {
      SCOPED_TRACE(pal::utf::ToUtf8(WStringView(row.typed)));
      user.Type(box, row.typed);
      // The typed text is judged when the focus leaves the box, so the checks come after the Tab
      // key.
      user.PressTab(box);
      if (row.refused) ++messages;
      // The count is compared after every row, accepted ones too, which also proves that "007" and
      // "72" raise no message.
      EXPECT_EQ(Captions().size(), messages);
      EXPECT_EQ(Wide("HFFontSize"), WString(row.stored));
      EXPECT_EQ(FieldText(box), WString(row.stored));
    }
    user.PressOk(root);
  });
  EXPECT_EQ(Wide("HFFontSize"), W("72"));
}

// The sample's items list: a double click steps the item's printing (the
// user name comes on), and the position buttons show no texts.
TEST_F(HeaderFooterDialogTest, ADoubleClickStepsTheItemAndThePositionsHaveNoTexts) {
  constexpr int kItemsList = 6551;
  // The six position buttons have consecutive ids, 6557 to 6562.
  constexpr int kFirstPosition = 6557;
  OpenSampleSheet();
  // The step is only meaningful from a known start: from "Off" the next choice is "On".
  ASSERT_EQ(Option("HFUserNameToPrint"), "Off");
  OpenDialog("DLG_D056_HeaderFooter", [&](pal::ScriptedUser& user, HWND root) {
    HWND list = GetDlgItem(root, kItemsList);
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 6);
    user.DoubleClickItem(list, 0);
    for (int id = kFirstPosition; id < kFirstPosition + 6; ++id) EXPECT_EQ(TextOf(GetDlgItem(root, id)), W("")) << id;
    user.PressOk(root);
  });
  EXPECT_EQ(Option("HFUserNameToPrint"), "On");
}

// The sample's font is a font record: opening the dialog stores the
// default face in it, and a font chosen in the list is the record's face
// when the dialog is confirmed.
TEST_F(HeaderFooterDialogTest, TheChosenFontIsTheFontRecordsFace) {
  constexpr int kFontList = 6552;
  // Kept so that the services can be put back, since they are shared beyond this test.
  const Otpf::DeviceSettingServices previous = Otpf::GetDeviceSettingServices();
  ottest::DeviceSettingDoubles doubles;
  doubles.fonts.deviceFontChoices = {W("Do not substitute"), W("Courier")};
  doubles.fonts.trueTypeFonts = {W("Arial"), W("Times New Roman")};
  Otpf::SetDeviceSettingServices(doubles.Services());
  // Puts the services back on every way out, a failed ASSERT included. It is declared after the
  // doubles and the saved services, so it is destroyed before them, while both still exist.
  struct Restore {
    const Otpf::DeviceSettingServices& services;
    ~Restore() { Otpf::SetDeviceSettingServices(services); }
  } restore{previous};
  auto storedFace = [&] {
    LOGFONTW record{};
    DWORD size = sizeof record;
    // The size goes in as the buffer's capacity and comes back as the bytes read. A failure or any
    // other size yields a marker text that no font in the lists above has, so it can't pass for a
    // face.
    if (FAILED(Data().GetBinaryValue("HFFont", reinterpret_cast<BYTE*>(&record), &size)) || size != sizeof record)
      return WString(W("(no record)"));
    return WString(record.lfFaceName);
  };
  OpenSampleSheet();
  OpenDialog("DLG_D056_HeaderFooter", [&](pal::ScriptedUser& user, HWND root) {
    HWND list = GetDlgItem(root, kFontList);
    ASSERT_NE(list, nullptr);
    // Nothing has been chosen yet: opening the dialog is enough to store the default.
    EXPECT_EQ(storedFace(), W("Arial"));
    // A second entry must exist, or there would be no other font to choose below.
    ASSERT_GT(SendMessageW(list, CB_GETCOUNT, 0, 0), 1);
    const auto arial = SendMessageW(list, CB_GETCURSEL, 0, 0);
    ASSERT_GE(arial, 0);
    // Any other font of the list.
    const int other = arial == 0 ? 1 : 0;
    // Zeroed and twice the length of a face name, so the list's text fits with its terminator.
    WCHAR text[LF_FACESIZE * 2] = {};
    SendMessageW(list, CB_GETLBTEXT, other, reinterpret_cast<LPARAM>(text));
    user.Select(list, other);
    // The choice reaches the record at once, before OK is pressed; the checks after the dialog
    // show that it is kept.
    EXPECT_EQ(storedFace(), WString(text));
    EXPECT_NE(WString(text), W("Arial"));
    user.PressOk(root);
  });
  EXPECT_NE(storedFace(), W("Arial"));
  EXPECT_NE(storedFace(), W("(no record)"));
}

TEST(HeaderFooterTablesTest, PositionsAndSwatches) {
  // The first and last rows are checked, then a name the table lacks.
  EXPECT_EQ(Otpf::HFPositionStringId("LeftTop"), 20521u);
  EXPECT_EQ(Otpf::HFPositionStringId("RightBottom"), 20526u);
  EXPECT_EQ(Otpf::HFPositionStringId("Middle"), 0u);
  EXPECT_EQ(Otpf::HFSwatchColor("Orange"), RGB(255, 153, 51));
  EXPECT_EQ(Otpf::HFSwatchColor("Purple"), RGB(141, 81, 147));
  // A colour the table does not list is black.
  EXPECT_EQ(Otpf::HFSwatchColor("Magenta"), RGB(0, 0, 0));
}

// Common ground for tests that build a control without the whole dialog: a plain page window to
// act as the parent, and a data manager double whose strings and layout each test fills in.
class HeaderFooterBoxTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    // The base is set up first and torn down last, so the page window lives entirely within its
    // lifetime.
    ControlsTest::SetUp();
    m_page = CreateWindowExW(0, W("Static"), W("Page"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
    m_data.descriptionStrings[20555] = W("Arial");
  }
  void TearDown() override {
    // Destroying the page also destroys the child windows the tests created on it, so they need no
    // cleanup of their own.
    if (m_page != nullptr) DestroyWindow(m_page);
    ControlsTest::TearDown();
  }
  ottest::FakeDeviceModelMgr m_manager;
  // Holds the address of m_manager, which therefore has to be declared before it.
  ottest::ControlsDataMgr m_data{&m_manager};
  HWND m_page = nullptr;
};

// Each box is labelled in its own font: bold, and the italic box bold
// italic, 10 points at the screen's resolution in the face of string 20555.
TEST_F(HeaderFooterBoxTest, TheBoldAndItalicBoxesShowTheirMeaning) {
  struct Row {
    const char* name;
    const char* feature;
    int id;
    BYTE italic;
  };
  for (const Row& row : {Row{"CHK_D056_HFFontBold", "HFFontBold", 2701, FALSE},
                         Row{"CHK_D056_HFFontItalic", "HFFontItalic", 2702, TRUE}}) {
    SCOPED_TRACE(row.name);
    // The layout entry ties the control's name to its feature and its id. The window below is made
    // with the same id on the same page, so the box can find it.
    m_data.layout[row.name] = {0, row.feature, static_cast<UINT32>(row.id), 0, "", 0};
    HWND window = CreateWindowExW(0, W("Button"), W("x"), WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 80, 12,
                                  m_page, reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)), nullptr, nullptr);
    // The box lives for one round of the loop and deletes its font at the end, so every check on
    // the font has to stay inside the loop.
    Otpf::CCheckBox_HFFontBoldItalic box(nullptr, &m_data, m_page, row.name);
    box.Init();
    ASSERT_NE(box.GetOwnFont(), nullptr);
    // The window must report the very handle the box owns, not just a similar font.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), box.GetOwnFont());
    LOGFONTW font{};
    ASSERT_NE(GetObjectW(box.GetOwnFont(), sizeof(font), &font), 0);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    EXPECT_EQ(font.lfItalic, row.italic);
    HDC dc = GetDC(m_page);
    // The same calculation as in Init, taken from the page's device context, so the test holds at
    // any screen resolution.
    EXPECT_EQ(font.lfHeight, -MulDiv(GetDeviceCaps(dc, LOGPIXELSY), 10, 72));
    ReleaseDC(m_page, dc);
    EXPECT_EQ(WString(font.lfFaceName), W("Arial"));
  }
}

// The items list over three items: each row names the item, its printing
// choice and, unless that is "Off", its position by the description's
// string (none for a position the table lacks).
class HFPrintedItemsTest : public HeaderFooterBoxTest {
 protected:
  static constexpr int kListId = 2710;
  void SetUp() override {
    HeaderFooterBoxTest::SetUp();
    m_manager.AddFeature("HFPrintedItems", {"UserName", "DocName", "Date"});
    m_data.displayNames["HFPrintedItems.UserName"] = W("User name");
    m_data.displayNames["HFPrintedItems.DocName"] = W("Document name");
    m_data.displayNames["HFPrintedItems.Date"] = W("Date");
    for (const char* item : {"UserName", "DocName", "Date"}) {
      const std::string toPrint = std::string("HF") + item + "ToPrint";
      m_manager.AddFeature(toPrint, {"Off", "On"});
      m_data.displayNames[toPrint + ".Off"] = W("Off");
      m_data.displayNames[toPrint + ".On"] = W("On");
      // "Middle" is a valid option of the feature but has no row in the position table; it serves
      // the case of a position without a string.
      m_manager.AddFeature(std::string("HF") + item + "Position", {"LeftTop", "Top", "RightTop", "Middle"});
    }
    // Only two of the six position strings are given, which is all the rows below need: "Top" has
    // to find 20522, and the text for "LeftTop" must stay unused while its item is "Off".
    m_data.descriptionStrings[20521] = W("Top left");
    m_data.descriptionStrings[20522] = W("Top centre");
    m_data.layout["LST_D056_HFPrintedItems"] = {0, "HFPrintedItems", kListId, 0, "", 0};
    m_list = CreateWindowExW(0, W("ListBox"), W(""), WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_HASSTRINGS, 0, 0, 200,
                             80, m_page, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), nullptr, nullptr);
    // Double clicks are allowed by default; the stepping test withdraws this for its last part.
    m_info.permission = true;
  }
  // Double-clicks a row as the list reports it to its dialog.
  void DoubleClick(Otpf::CListBox_HFPrintedItems& list, int row) {
    // The handler asks the list window for its selection and takes no row from the message, so the
    // row has to be selected first.
    SendMessageW(m_list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    Otpf::CMsgInfo msg(WM_COMMAND, MAKEWPARAM(kListId, LBN_DBLCLK), reinterpret_cast<LPARAM>(m_list), m_page);
    // The handler answers nonzero even for a dimmed item or a user without permission. This only
    // shows that the message was taken; whether anything was stepped is checked by the tests.
    EXPECT_NE(list.OnCommand(&msg), 0);
  }

  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  HWND m_list = nullptr;
};

TEST_F(HFPrintedItemsTest, EachRowShowsTheItemItsPrintingAndItsPosition) {
  struct Row {
    const char* toPrint;
    const char* position;
    const WCHAR* name;
    const WCHAR* printing;
    const WCHAR* shown;
  };
  // The second item has a position whose string exists, yet shows none because its printing is
  // "Off". The third is "On" but its position is not in the table, so its text is empty for a
  // different reason.
  const Row rows[] = {{"On", "Top", W("User name"), W("On"), W("Top centre")},
                      {"Off", "LeftTop", W("Document name"), W("Off"), W("")},
                      {"On", "Middle", W("Date"), W("On"), W("")}};
  const char* items[] = {"UserName", "DocName", "Date"};
  for (UINT i = 0; i < 3; ++i) {
    m_manager.options[std::string("HF") + items[i] + "ToPrint"] = rows[i].toPrint;
    m_manager.options[std::string("HF") + items[i] + "Position"] = rows[i].position;
  }
  Otpf::CListBox_HFPrintedItems list(&m_info, &m_data, m_page, "LST_D056_HFPrintedItems");
  ASSERT_TRUE(list.Create(nullptr));
  list.Init();
  for (UINT i = 0; i < 3; ++i) {
    SCOPED_TRACE(items[i]);
    const Otpf::CListBox_HFPrintedItems::RowTexts texts = list.TextsOfOption(i);
    EXPECT_EQ(texts.name, WString(rows[i].name));
    EXPECT_EQ(texts.printing, WString(rows[i].printing));
    EXPECT_EQ(texts.position, WString(rows[i].shown));
  }
}

// A double click steps the item to its next printing choice, unless its
// printing is dimmed; a hidden printing choice is stepped all the same. A
// user without permission steps nothing.
TEST_F(HFPrintedItemsTest, ADoubleClickStepsTheItemsPrintingChoice) {
  // Of the three items, one is left free, one is dimmed and one is hidden, which covers each way
  // the state can decide.
  m_data.handlerTable.featureCodes["HFDocNameToPrint"] = Otpf::CST_DIMOUT;
  m_data.handlerTable.featureCodes["HFDateToPrint"] = Otpf::CST_HIDE;
  {
    // The scope ends this list before another is attached to the same window further down.
    Otpf::CListBox_HFPrintedItems list(&m_info, &m_data, m_page, "LST_D056_HFPrintedItems");
    ASSERT_TRUE(list.Create(nullptr));
    list.Init();
    for (int row = 0; row < 3; ++row) DoubleClick(list, row);
  }
  EXPECT_EQ(m_manager.options["HFUserNameToPrint"], "On");
  EXPECT_EQ(m_manager.options["HFDocNameToPrint"], "Off");
  EXPECT_EQ(m_manager.options["HFDateToPrint"], "On");
  // The exact list also proves the order of the steps, and that the dimmed item in between never
  // reached the constraints.
  EXPECT_EQ(m_data.resolved, (std::vector<std::string>{"HFUserNameToPrint=On", "HFDateToPrint=On"}));

  // Both lists point to this one object, so the permission is changed before the second list is
  // created.
  m_info.permission = false;
  Otpf::CListBox_HFPrintedItems list(&m_info, &m_data, m_page, "LST_D056_HFPrintedItems");
  ASSERT_TRUE(list.Create(nullptr));
  list.Init();
  DoubleClick(list, 0);
  EXPECT_EQ(m_manager.options["HFUserNameToPrint"], "On");
  // Still the two entries from the first part: the refused double click added none.
  EXPECT_EQ(m_data.resolved.size(), 2u);
}

// The font list holds the table's device fonts (less the first choice,
// which substitutes nothing), then its TrueType fonts.
class HFFontListTest : public HeaderFooterBoxTest {
 protected:
  static constexpr int kComboId = 2711;
  void SetUp() override {
    HeaderFooterBoxTest::SetUp();
    m_previous = Otpf::GetDeviceSettingServices();
    // With the first choice left out, the combined list is Courier 0, Letter Gothic 1, Arial 2 and
    // Times New Roman 3. The tests below rely on these indexes.
    m_doubles.fonts.deviceFontChoices = {W("Do not substitute"), W("Courier"), W("Letter Gothic")};
    m_doubles.fonts.trueTypeFonts = {W("Arial"), W("Times New Roman")};
    Otpf::SetDeviceSettingServices(m_doubles.Services());
    m_manager.features.push_back("HFFont");
    // The default face: it is also in the TrueType list, so once stored it can be selected.
    m_data.descriptionStrings[20540] = W("Arial");
    m_data.layout["CMB_D056_HFFont"] = {0, "HFFont", kComboId, 0, "", 0};
    CreateWindowExW(0, W("ComboBox"), W(""), WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 200, 80, m_page,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kComboId)), nullptr, nullptr);
  }
  void TearDown() override {
    // Done before the fixture's members are destroyed, so the shared services never refer to
    // doubles that are gone.
    Otpf::SetDeviceSettingServices(m_previous);
    HeaderFooterBoxTest::TearDown();
  }
  // Collects the option texts in index order, so a single comparison covers both content and
  // order.
  static std::vector<WString> Texts(const Otpf::CDspInfo& info) {
    std::vector<WString> texts;
    for (UINT i = 0; i < info.GetOptionCount(); ++i) texts.push_back(info.GetOptionText(i));
    return texts;
  }

  Otpf::DeviceSettingServices m_previous;
  ottest::DeviceSettingDoubles m_doubles;
};

TEST_F(HFFontListTest, AnEmptyFontTakesTheDefaultFontAndAChoiceWritesTheNameOnly) {
  Otpf::CComboBox_HFFont combo(nullptr, &m_data, m_page, "CMB_D056_HFFont");
  ASSERT_TRUE(combo.Create(nullptr));
  combo.Init();
  ASSERT_NE(combo.GetInfo(), nullptr);
  EXPECT_EQ(Texts(*combo.GetInfo()),
            (std::vector<WString>{W("Courier"), W("Letter Gothic"), W("Arial"), W("Times New Roman")}));
  // No font was set beforehand, so this value was written while the combo was created and
  // initialised.
  EXPECT_EQ(m_manager.wideOptions["HFFont"], W("Arial"));
  EXPECT_EQ(combo.GetInfo()->GetSelIndex(), 2u);
  WString shown;
  combo.GetFullItemText(shown);
  EXPECT_EQ(shown, W("Arial"));

  // The choice is made without a message creator, which fits the check below that no constraints
  // are resolved.
  EXPECT_TRUE(combo.GetInfo()->SelectByCtrlIndex(nullptr, 3));
  EXPECT_EQ(m_manager.wideOptions["HFFont"], W("Times New Roman"));
  EXPECT_TRUE(m_data.resolved.empty()) << "choosing a font resolves no constraints";
}

TEST_F(HFFontListTest, AnUnknownFontSelectsTheFirstWithoutWriting) {
  // A name in neither font list, so it can't be matched to an entry.
  m_manager.wideOptions["HFFont"] = W("Garamond");
  Otpf::CComboBox_HFFont combo(nullptr, &m_data, m_page, "CMB_D056_HFFont");
  ASSERT_TRUE(combo.Create(nullptr));
  combo.Init();
  ASSERT_NE(combo.GetInfo(), nullptr);
  EXPECT_EQ(combo.GetInfo()->GetSelIndex(), 0u);
  // Index 0 is only what the list shows; the stored name survives until the user chooses another.
  EXPECT_EQ(m_manager.wideOptions["HFFont"], W("Garamond"));
}

// A feature that is a font record keeps the font's name as the record's
// face: the default face is stored into an empty record, a choice changes
// the face alone, and a face the list lacks selects the first font without
// writing.
class HFFontRecordTest : public HFFontListTest {
 protected:
  void SetUp() override {
    HFFontListTest::SetUp();
    // This attribute is what makes the feature a font record; the rest of the setup is the same as
    // for the plain name.
    m_manager.attributes.features[{"HFFont", "*InputType:"}] = {"Logfont"};
  }
  void Store(const LOGFONTW& record) {
    // The whole structure is stored as the hexadecimal text of its bytes, and Stored turns it
    // back.
    m_manager.options["HFFont"] = Otpf::BytesToHex(reinterpret_cast<const BYTE*>(&record), sizeof record);
  }
  LOGFONTW Stored() {
    LOGFONTW record{};
    DWORD size = sizeof record;
    EXPECT_EQ(Otpf::HexToBytes(m_manager.options["HFFont"], reinterpret_cast<BYTE*>(&record), &size), S_OK);
    // A shorter or longer value would mean that something other than a complete record was
    // written.
    EXPECT_EQ(size, sizeof record);
    return record;
  }
};

TEST_F(HFFontRecordTest, TheFaceIsTheRecordsAndAChoiceChangesOnlyTheFace) {
  LOGFONTW record{};
  // Height and weight are set to recognisable values while the face stays empty, so the checks
  // below can tell a changed face from a rebuilt record.
  record.lfHeight = -40;
  record.lfWeight = FW_BOLD;
  Store(record);
  Otpf::CComboBox_HFFont combo(nullptr, &m_data, m_page, "CMB_D056_HFFont");
  ASSERT_TRUE(combo.Create(nullptr));
  combo.Init();
  ASSERT_NE(combo.GetInfo(), nullptr);
  EXPECT_EQ(WString(Stored().lfFaceName), W("Arial"));
  EXPECT_EQ(combo.GetInfo()->GetSelIndex(), 2u);

  EXPECT_TRUE(combo.GetInfo()->SelectByCtrlIndex(nullptr, 3));
  const LOGFONTW chosen = Stored();
  EXPECT_EQ(WString(chosen.lfFaceName), W("Times New Roman"));
  // The two other fields have now passed through two writes, the default face and the choice,
  // without changing.
  EXPECT_EQ(chosen.lfHeight, -40);
  EXPECT_EQ(chosen.lfWeight, FW_BOLD);
  WString shown;
  combo.GetFullItemText(shown);
  EXPECT_EQ(shown, W("Times New Roman"));
  EXPECT_TRUE(m_data.resolved.empty());
  EXPECT_TRUE(m_manager.wideOptions.empty()) << "the record is not written as text";
}

TEST_F(HFFontRecordTest, ARecordNeverStoredTakesTheDefaultFace) {
  m_manager.options["HFFont"] = "";
  Otpf::CComboBox_HFFont combo(nullptr, &m_data, m_page, "CMB_D056_HFFont");
  ASSERT_TRUE(combo.Create(nullptr));
  combo.Init();
  const LOGFONTW stored = Stored();
  EXPECT_EQ(WString(stored.lfFaceName), W("Arial"));
  // There were no earlier fields to keep, so the height is 0, unlike the -40 preserved in the test
  // above.
  EXPECT_EQ(stored.lfHeight, 0);
}

TEST_F(HFFontRecordTest, AFaceTheListLacksSelectsTheFirstWithoutWriting) {
  LOGFONTW record{};
  const WString garamond = W("Garamond");
  // This copies the eight letters without a terminator; the zeroed record supplies it.
  garamond.copy(record.lfFaceName, garamond.size());
  Store(record);
  const std::string before = m_manager.options["HFFont"];
  Otpf::CComboBox_HFFont combo(nullptr, &m_data, m_page, "CMB_D056_HFFont");
  ASSERT_TRUE(combo.Create(nullptr));
  combo.Init();
  ASSERT_NE(combo.GetInfo(), nullptr);
  EXPECT_EQ(combo.GetInfo()->GetSelIndex(), 0u);
  // Comparing the full text catches a change to any field, not just to the face.
  EXPECT_EQ(m_manager.options["HFFont"], before);
}

TEST_F(HFFontListTest, WithoutTheTableTheListStaysEmptyAndNoDefaultIsStored) {
  // Set before the combo is created, so the font table is refused from the first request on.
  m_doubles.fonts.refuse = true;
  Otpf::CComboBox_HFFont combo(nullptr, &m_data, m_page, "CMB_D056_HFFont");
  ASSERT_TRUE(combo.Create(nullptr));
  combo.Init();
  ASSERT_NE(combo.GetInfo(), nullptr);
  EXPECT_EQ(combo.GetInfo()->GetOptionCount(), 0u);
  // Uses count because reading with the index operator would itself insert the missing entry.
  EXPECT_EQ(m_manager.wideOptions.count("HFFont"), 0u);
}

}  // namespace headerfootertest
