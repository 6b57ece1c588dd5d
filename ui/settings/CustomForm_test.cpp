// The custom form dialog's model and its list over the real forms front of
// a sample printer: a stored form loaded into the dialog, a blank new form,
// the orientation and margins checks, and the list's rows.

#include <commctrl.h>
#include "ui/settings/CustomForm.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/layout/DXDLayoutAccess.h"
#include "tests/support/SamplePrinter.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/display/DisplayServices.h"
#include "ui/display/DspBasic.h"
#include "ui/settings/CustomFormList.h"

namespace customformtest {

constexpr const char* kDialogFeatures[] = {
    "CustomFormName",     "ShareCustomForm", "IsSelectCommonForm", "CustomFormListView",
    "CustomFormSizeInfo", "SaveCustomForm",  "AddCustomForm",      "PaperType_CustomForm",
};

// Print margins of a table: entry -> paper size and margins.
class TableMargins : public Otpf::CMargins {
 public:
  bool GetPaperSize(std::string& paper, int entry) override {
    const auto it = papers.find(entry);
    paper = it != papers.end() ? it->second : "NotDefined";
    return true;
  }
  bool GetMargins(int entry, LONG& left, LONG& top, LONG& right, LONG& bottom) override {
    const auto it = margins.find(entry);
    if (it == margins.end()) return false;
    left = it->second[0];
    top = it->second[1];
    right = it->second[2];
    bottom = it->second[3];
    return true;
  }
  void SetDefaultMargins(int) override {}
  std::map<int, std::string> papers;
  std::map<int, std::vector<LONG>> margins;
};

// Changes through the engine succeed and are recorded.
class DialogDataMgr : public ottest::ControlsDataMgr {
 public:
  using ottest::ControlsDataMgr::ControlsDataMgr;
  // Each message text is its number.
  bool GetResourceDlls(const std::string& kind, WString& list) override {
    list = W("strings.dll");
    return kind == "String";
  }
  bool LoadStringFromList(const WString&, UINT id, WString& text) override {
    text = W("[") + Otpf::Utf8ToWide(std::to_string(id)) + W("]");
    return true;
  }
  bool ExecuteConstraintActionWithMessages(const std::string& feature, const std::string& option, Otpf::ICstHandler*,
                                           HWND) override {
    resolved.push_back(feature + "=" + option);
    // A number (the number form comes this way) is kept with the numbers.
    if (!IsNumberWrite(feature, option)) return SUCCEEDED(SetOptionString(feature, option));
    numbers[feature] = std::stol(option);
    return true;
  }
};

class CustomFormTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    Otpf::CForm::ForgetAccessLevel();
    for (const char* feature : kDialogFeatures) m_manager.features.push_back(feature);
    m_manager.options["CustomFormListView"] = "None";
    m_manager.options["AddCustomForm"] = "Off";
    m_manager.attributes.globals["*MaxCommonForm:"] = "3";
    m_manager.attributes.globals["*MaxLocalForm:"] = "3";
    m_manager.wideOptions["DecimalComma"] = W(".");
    Otpf::DefaultShareValue() = "On";
  }
  void TearDown() override {
    if (m_page != nullptr) DestroyWindow(m_page);
    Otpf::CForm::ForgetAccessLevel();
    if (m_printer != nullptr) ClosePrinter(m_printer);
    pal::SetPlainUserSetting(FALSE);
    Otpf::SetDisplayServices({});
    pal::ClearMessageBoxScript();
    pal::ClearMessageBoxLog();
    ottest::ControlsTest::TearDown();
  }

  Otpf::CForm* Forms() {
    if (m_printer == nullptr) {
      EXPECT_EQ(ottest::InstallSamplePrinter(W("MF")), ERROR_SUCCESS);
      WString name = W("MF");
      PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
      EXPECT_TRUE(OpenPrinterW(name.data(), &m_printer, &defaults));
      m_manager.printer = m_printer;
    }
    return Otpf::CForm::Of(&m_manager);
  }

  void MakePage() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = W("CustomFormPage");
    RegisterClassExW(&wc);
    m_page = CreateWindowExW(0, W("CustomFormPage"), W("Forms"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
    m_list =
        CreateWindowExW(0, WC_LISTVIEWW, W(""), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 300, 120, m_page,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(Otpf::kCustomFormListItem)), nullptr, nullptr);
    m_data.layout["LST_D052_CustomFormListView"] = {
        Otpf::LayoutType_ListBox, "CustomFormListView", static_cast<UINT32>(Otpf::kCustomFormListItem), 0, {}};
  }

  // The width box's window on the page, its feature between 100.0 and
  // 215.9 mm.
  HWND MakeWidthBox() {
    MakePage();
    m_manager.features.push_back("CustomFormWidth");
    m_manager.attributes.features[{"CustomFormWidth", "*MinValue:"}] = {"1000"};
    m_manager.attributes.features[{"CustomFormWidth", "*MaxValue:"}] = {"2159"};
    m_data.layout["SPN_D052_CustomFormWidth"] = {Otpf::LayoutType_SpinEditBox, "CustomFormWidth",
                                                 static_cast<UINT32>(Otpf::kCustomFormWidthItem), 0, {}};
    return CreateWindowExW(0, W("Edit"), W(""), WS_CHILD | WS_VISIBLE, 10, 150, 80, 20, m_page,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(Otpf::kCustomFormWidthItem)), nullptr,
                           nullptr);
  }

  WString RowText(int row, int column) const {
    WCHAR buffer[128] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = 128;
    SendMessageW(m_list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buffer;
  }
  LVITEMW Row(int row) const {
    LVITEMW item{};
    item.mask = LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
    item.iItem = row;
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(m_list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return item;
  }

  std::string Option(const char* feature) { return m_manager.options[feature]; }

  ottest::FakeDeviceModelMgr m_manager;
  DialogDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  HANDLE m_printer = nullptr;
  HWND m_page = nullptr;
  HWND m_list = nullptr;
};

TEST_F(CustomFormTest, AStoredFormFillsTheDialog) {
  Otpf::PaperFormRecord record;
  record.name = W("Postcard");
  record.width = 100000;
  record.length = 148099;
  record.kind = Otpf::kCommonFormKind;
  record.key = "OTC_12";
  record.displayText = W("Postcard (100.0 x 148.0 mm)");
  record.paperType = 2;
  Otpf::ApplyFormToDialog(m_data, record);
  EXPECT_EQ(m_manager.wideOptions["CustomFormName"], W("Postcard"));
  EXPECT_EQ(m_data.numbers["CustomFormWidth"], 1000);
  EXPECT_EQ(m_data.numbers["CustomFormLength"], 1480);
  EXPECT_EQ(Option("ShareCustomForm"), "On");
  EXPECT_EQ(Option("IsSelectCommonForm"), "True");
  EXPECT_EQ(Option("CustomFormListView"), "OTC_12");
  EXPECT_EQ(Option("SaveCustomForm"), "Disable");
  EXPECT_EQ(Option("AddCustomForm"), "Off");
  EXPECT_EQ(Option("PaperType_CustomForm"), "SideopeningEnvelope");

  // A blank new form keeps the add choice and takes the remembered sharing.
  m_manager.options["AddCustomForm"] = "On";
  Otpf::DefaultShareValue() = "Off";
  Otpf::ResetToNewForm(m_data);
  EXPECT_EQ(m_data.numbers["CustomFormWidth"], 2100);
  EXPECT_EQ(m_data.numbers["CustomFormLength"], 2970);
  EXPECT_EQ(Option("ShareCustomForm"), "Off");
  EXPECT_EQ(Option("CustomFormListView"), "None");
  EXPECT_EQ(Option("IsSelectCommonForm"), "False");
  EXPECT_EQ(Option("PaperType_CustomForm"), "None");
  EXPECT_EQ(Option("AddCustomForm"), "On");
  EXPECT_TRUE(m_manager.wideOptions["CustomFormSizeInfo"].empty());
}

// Forms are portrait or square: a wider one is turned, with message 87.
TEST_F(CustomFormTest, AFormWiderThanLongIsTurned) {
  pal::ClearMessageBoxLog();
  m_data.numbers["CustomFormWidth"] = 2970;
  m_data.numbers["CustomFormLength"] = 2100;
  EXPECT_FALSE(Otpf::CheckFormOrientation(m_data, nullptr));
  EXPECT_EQ(m_data.numbers["CustomFormWidth"], 2100);
  EXPECT_EQ(m_data.numbers["CustomFormLength"], 2970);
  EXPECT_EQ(pal::MessageBoxLog().size(), 1u);
  EXPECT_TRUE(Otpf::CheckFormOrientation(m_data, nullptr));
  m_data.numbers["CustomFormWidth"] = 2100;
  m_data.numbers["CustomFormLength"] = 2100;
  EXPECT_TRUE(Otpf::CheckFormOrientation(m_data, nullptr));
  m_data.numbers.erase("CustomFormLength");
  EXPECT_FALSE(Otpf::CheckFormOrientation(m_data, nullptr));
  EXPECT_EQ(pal::MessageBoxLog().size(), 1u) << "nothing read, nothing said";
}

// The margins of the entry whose paper is the form (its name without the
// size), else the general ones, must leave room on the form.
TEST_F(CustomFormTest, TheMarginsOfTheFormsEntryMustFitIt) {
  m_data.displayNames["PaperSize.OTL_1"] = W("Flyer (150.0 x 210.0 mm)");
  m_data.displayNames["PaperSize.OTL_2"] = W("Other (100.0 x 100.0 mm)");
  TableMargins margins;
  margins.papers = {{2, "OTL_2"}, {3, "OTL_1"}};
  margins.margins = {{2, {900, 0, 900, 0}}, {3, {700, 1000, 700, 1000}}, {7, {100, 100, 100, 100}}};
  Otpf::PaperFormRecord flyer;
  flyer.name = W("Flyer");
  flyer.width = 150000;
  flyer.length = 210000;
  EXPECT_EQ(Otpf::FindMarginsConflict(m_data, margins, flyer), 0);
  flyer.width = 140000;
  EXPECT_EQ(Otpf::FindMarginsConflict(m_data, margins, flyer), Otpf::kCustomFormWidthItem);
  flyer.width = 150000;
  flyer.length = 200000;
  EXPECT_EQ(Otpf::FindMarginsConflict(m_data, margins, flyer), Otpf::kCustomFormLengthItem);
  // A form no entry names meets the general margins.
  Otpf::PaperFormRecord card = flyer;
  card.name = W("Card");
  card.width = 30000;
  EXPECT_EQ(Otpf::FindMarginsConflict(m_data, margins, card), 0);
  card.width = 20000;
  EXPECT_EQ(Otpf::FindMarginsConflict(m_data, margins, card), Otpf::kCustomFormWidthItem);
}

TEST_F(CustomFormTest, TheSizeColumnIsTheTextInTheLastParentheses) {
  EXPECT_EQ(Otpf::FormSizeText(W("Card (1) (90.0 x 50.0 mm)")), W("90.0 x 50.0 mm"));
  EXPECT_EQ(Otpf::FormSizeText(W("Card")), W(""));
  EXPECT_EQ(Otpf::FormSizeText(W("(")), W(""));
}

// A common and a local form of one name are two rows, the common one first
// and with the icon; choosing a row loads its form, losing it starts anew.
TEST_F(CustomFormTest, TheListShowsBothStoresAndLoadsTheChosenForm) {
  Otpf::CForm* forms = Forms();
  ASSERT_NE(forms, nullptr);
  Otpf::PaperFormRecord common;
  common.kind = Otpf::kCommonFormKind;
  common.name = W("Card");
  common.width = 90000;
  common.length = 150000;
  common.right = common.width;
  common.top = common.length;
  ASSERT_TRUE(forms->AddForm(common)) << GetLastError();
  Otpf::PaperFormRecord local = common;
  local.kind = Otpf::kLocalFormKind;
  local.width = 80000;
  ASSERT_TRUE(forms->AddForm(local));
  MakePage();
  Otpf::CListView_FormList list(&m_info, &m_data, m_page, "LST_D052_CustomFormListView", 3);
  ASSERT_TRUE(list.Create(nullptr));
  list.Init();
  ASSERT_EQ(SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(RowText(0, 1), W("Card"));
  EXPECT_EQ(RowText(1, 1), W("Card"));
  EXPECT_EQ(Row(0).lParam, 1);
  EXPECT_EQ(Row(0).iImage, 0);
  EXPECT_EQ(Row(1).lParam, 2);
  EXPECT_EQ(Row(1).iImage, 1);
  // The size column holds the size part of the store's display text.
  EXPECT_EQ(RowText(0, 2), Otpf::FormSizeText(list.GetRecords()[0].displayText));
  EXPECT_NE(GetWindowLongPtrW(m_list, GWL_STYLE) & WS_TABSTOP, 0);

  LVITEMW select{};
  select.stateMask = LVIS_SELECTED;
  select.state = LVIS_SELECTED;
  SendMessageW(m_list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&select));
  Otpf::CMsgInfo changed(WM_NOTIFY, Otpf::kCustomFormListItem, 0, m_page);
  list.OnItemChanged(&changed);
  EXPECT_EQ(Option("CustomFormListView"), list.GetRecords()[1].key);
  EXPECT_EQ(Option("ShareCustomForm"), "Off");
  EXPECT_EQ(m_data.numbers["CustomFormWidth"], 800);

  // A refresh with the same forms keeps the rows and the selection.
  list.Update();
  EXPECT_EQ(Row(1).state & LVIS_SELECTED, LVIS_SELECTED);

  select.state = 0;
  SendMessageW(m_list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&select));
  list.OnItemChanged(&changed);
  EXPECT_EQ(Option("CustomFormListView"), "None");
  EXPECT_EQ(m_data.numbers["CustomFormWidth"], 2100);
}

TEST_F(CustomFormTest, AnEmptyListIsNoTabStop) {
  ASSERT_NE(Forms(), nullptr);
  MakePage();
  Otpf::CListView_FormList list(&m_info, &m_data, m_page, "LST_D052_CustomFormListView", 3);
  ASSERT_TRUE(list.Create(nullptr));
  list.Init();
  EXPECT_EQ(SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(GetWindowLongPtrW(m_list, GWL_STYLE) & WS_TABSTOP, 0);
  // Nothing chosen while the list was built: no new form was written.
  EXPECT_TRUE(m_data.numbers.empty());
}

// OK with a list form that is no paper size leaves the paper as it was and
// says so, rather than printing on the default paper; a form that is one
// becomes the paper.
TEST_F(CustomFormTest, OkKeepsThePaperWhenTheListFormIsNoPaperSize) {
  ASSERT_NE(Forms(), nullptr);
  m_manager.AddFeature("PaperSize", {"Letter", "A4", "OTL_1"});
  m_manager.features.push_back("IsCustomDlgReadyToClose");
  m_manager.attributes.features[{"PaperSize", "DefaultOption"}] = {"A4"};
  m_manager.selections[{"PaperSize", 28}] = {"Letter", "A4"};
  m_manager.options["CustomFormListView"] = "OTL_1";
  m_data.numbers["CustomFormWidth"] = 1000;
  m_data.numbers["CustomFormLength"] = 1480;
  pal::ClearMessageBoxLog();
  Otpf::CDlgCustomForm dialog(&m_info, &m_data, "DLG_D052_CustomForm", true);
  EXPECT_EQ(dialog.OnOK(nullptr), 0);
  EXPECT_EQ(Option("PaperSize"), "Letter");
  EXPECT_TRUE(m_data.resolved.empty());
  EXPECT_EQ(pal::MessageBoxLog().size(), 1u);

  m_manager.selections[{"PaperSize", 28}] = {"Letter", "A4", "OTL_1"};
  dialog.OnOK(nullptr);
  EXPECT_EQ(Option("PaperSize"), "OTL_1");
  EXPECT_EQ(Option("IsCustomDlgReadyToClose"), "False");
  ASSERT_FALSE(m_data.resolved.empty());
  EXPECT_EQ(m_data.resolved.front(), "PaperSize=OTL_1");
}

// OK without a list form asks (message 102) before the entered size becomes
// the paper; Cancel keeps the paper.
TEST_F(CustomFormTest, OkWithoutAListFormAsksForTheEnteredSize) {
  ASSERT_NE(Forms(), nullptr);
  m_manager.AddFeature("PaperSize", {"Letter", "A4", "SpecifySize"});
  m_manager.attributes.features[{"PaperSize", "DefaultOption"}] = {"A4"};
  m_data.numbers["CustomFormWidth"] = 1000;
  m_data.numbers["CustomFormLength"] = 1480;
  Otpf::CDlgCustomForm dialog(&m_info, &m_data, "DLG_D052_CustomForm", true);
  pal::ScriptMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(dialog.OnOK(nullptr), 0);
  EXPECT_EQ(Option("PaperSize"), "Letter");
  EXPECT_TRUE(m_data.resolved.empty());
  pal::ScriptMessageBoxAnswer(IDOK);
  dialog.OnOK(nullptr);
  EXPECT_EQ(Option("PaperSize"), "SpecifySize");
  const std::vector<std::string> expected = {"CustomPageWidth=1000", "CustomPageLength=1480", "PaperSize=SpecifySize"};
  EXPECT_EQ(m_data.resolved, expected);
}

// A store that refuses the form says why; nothing is selected as saved.
TEST_F(CustomFormTest, ARefusedSaveIsShownWithTheStoresReason) {
  ASSERT_TRUE(pal::SetPlainUserSetting(TRUE));
  Otpf::CForm* forms = Forms();
  ASSERT_NE(forms, nullptr);
  const size_t common = forms->CountCommonForms();
  m_manager.options["ShareCustomForm"] = "On";
  m_manager.options["AddCustomForm"] = "On";
  m_manager.wideOptions["CustomFormName"] = W("Flyer");
  m_data.numbers["CustomFormWidth"] = 1500;
  m_data.numbers["CustomFormLength"] = 2100;
  pal::ClearMessageBoxLog();
  Otpf::CButton_SaveCustomForm save(&m_info, &m_data, nullptr, "BTN_D052_SaveCustomForm", 0, "DLG_D052_CustomForm");
  EXPECT_EQ(save.GetForms(), forms);
  save.OnCommand(nullptr);
  EXPECT_EQ(forms->CountCommonForms(), common);
  ASSERT_EQ(pal::MessageBoxLog().size(), 1u);
  EXPECT_EQ(Option("CustomFormListView"), "None");
  EXPECT_EQ(Option("AddCustomForm"), "On");

  // Kept for the user alone, the same form is saved and chosen in the list.
  m_manager.options["ShareCustomForm"] = "Off";
  save.OnCommand(nullptr);
  EXPECT_EQ(pal::MessageBoxLog().size(), 1u);
  EXPECT_EQ(forms->CountLocalForms(), 1u);
  EXPECT_EQ(Option("AddCustomForm"), "Off");
  EXPECT_EQ(Option("SaveCustomForm"), "Disable");
  EXPECT_EQ(Option("CustomFormListView").rfind("OTL_", 0), 0u);
}

// Deleting the last stored form, after the user said yes, leaves a blank
// new form in the dialog and moves the focus on from the Delete button.
TEST_F(CustomFormTest, DeletingTheLastFormLeavesABlankNewForm) {
  Otpf::CForm* forms = Forms();
  ASSERT_NE(forms, nullptr);
  ASSERT_EQ(forms->CountLocalForms(), 0u);
  Otpf::PaperFormRecord record;
  record.name = W("Postcard");
  record.width = 100000;
  record.length = 148000;
  record.right = record.width;
  record.bottom = record.length;
  record.kind = Otpf::kLocalFormKind;
  ASSERT_TRUE(forms->AddForm(record));
  ASSERT_TRUE(forms->FindFormByName(W("Postcard"), Otpf::kLocalFormKind, record));
  Otpf::ApplyFormToDialog(m_data, record);
  m_manager.features.push_back("DeleteCustomForm");
  MakePage();
  constexpr int kDeleteId = 7618;
  HWND button = CreateWindowExW(0, W("Button"), W("&Delete"), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 150, 80, 20,
                                m_page, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kDeleteId)), nullptr, nullptr);
  HWND ok = CreateWindowExW(0, W("Button"), W("OK"), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 100, 150, 80, 20, m_page,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), nullptr, nullptr);
  m_data.layout["BTN_D052_DeleteCustomForm"] = {
      Otpf::LayoutType_PushButton, "DeleteCustomForm", static_cast<UINT32>(kDeleteId), 0, {}};
  Otpf::CButton_DeleteCustomForm remove(&m_info, &m_data, m_page, "BTN_D052_DeleteCustomForm", 0,
                                        "DLG_D052_CustomForm");
  ASSERT_TRUE(remove.Create(nullptr));
  SetFocus(button);

  // No keeps the form.
  pal::ClearMessageBoxLog();
  pal::ScriptMessageBoxAnswer(IDNO);
  remove.OnCommand(nullptr);
  EXPECT_EQ(forms->CountLocalForms(), 1u);
  EXPECT_EQ(Option("CustomFormListView"), record.key);

  pal::ScriptMessageBoxAnswer(IDYES);
  remove.OnCommand(nullptr);
  EXPECT_EQ(pal::MessageBoxLog().size(), 2u);
  EXPECT_EQ(forms->CountLocalForms(), 0u);
  EXPECT_EQ(Option("CustomFormListView"), "None");
  EXPECT_EQ(Option("IsSelectCommonForm"), "False");
  EXPECT_EQ(Option("SaveCustomForm"), "Disable");
  EXPECT_EQ(m_data.numbers["CustomFormWidth"], 2100);
  EXPECT_EQ(m_data.numbers["CustomFormLength"], 2970);
  EXPECT_NE(m_manager.wideOptions["CustomFormName"], W("Postcard"));
  EXPECT_EQ(GetFocus(), ok);
}

// Saving under the name of a stored form of the chosen store overwrites it
// only after the user's yes and only when the print margins of the margins
// entry naming it still fit (message 51 otherwise); the same name in the
// other store is a new form, added without a question.
TEST_F(CustomFormTest, SavingOverAStoredFormAsksAndKeepsTheMarginsRoom) {
  Otpf::CForm* forms = Forms();
  ASSERT_NE(forms, nullptr);
  Otpf::PaperFormRecord flyer;
  flyer.name = W("Flyer");
  flyer.width = 150000;
  flyer.length = 210000;
  flyer.right = flyer.width;
  flyer.bottom = flyer.length;
  flyer.kind = Otpf::kLocalFormKind;
  ASSERT_TRUE(forms->AddForm(flyer));
  ASSERT_TRUE(forms->FindFormByName(W("Flyer"), Otpf::kLocalFormKind, flyer));
  m_data.displayNames["PaperSize." + flyer.key] = W("Flyer (150.0 x 210.0 mm)");
  Otpf::DisplayServices services;
  services.createMargins = [&](Otpf::IDataMgr&) -> std::unique_ptr<Otpf::CMargins> {
    auto margins = std::make_unique<TableMargins>();
    margins->papers = {{3, flyer.key}};
    margins->margins = {{3, {700, 1000, 700, 1000}}, {7, {0, 0, 0, 0}}};
    return margins;
  };
  Otpf::SetDisplayServices(services);
  Otpf::ApplyFormToDialog(m_data, flyer);
  m_data.numbers["CustomFormWidth"] = 1400;  // no room left between the side margins
  Otpf::CButton_SaveCustomForm save(&m_info, &m_data, nullptr, "BTN_D052_SaveCustomForm", 0, "DLG_D052_CustomForm");
  const auto storedWidth = [&] {
    Otpf::PaperFormRecord stored;
    return forms->FindFormByName(W("Flyer"), Otpf::kLocalFormKind, stored) ? stored.width : 0;
  };
  pal::ClearMessageBoxLog();
  pal::ScriptMessageBoxAnswer(IDNO);
  save.OnCommand(nullptr);
  EXPECT_EQ(pal::MessageBoxLog().size(), 1u);
  pal::ScriptMessageBoxAnswer(IDYES);
  save.OnCommand(nullptr);
  ASSERT_EQ(pal::MessageBoxLog().size(), 3u);
  EXPECT_EQ(pal::MessageBoxLog()[0].caption, W("[4075]"));
  EXPECT_EQ(pal::MessageBoxLog()[2].caption, W("[4109]"));
  EXPECT_EQ(storedWidth(), 150000u);

  m_data.numbers["CustomFormWidth"] = 1600;
  pal::ScriptMessageBoxAnswer(IDYES);
  save.OnCommand(nullptr);
  EXPECT_EQ(pal::MessageBoxLog().size(), 4u);
  EXPECT_EQ(storedWidth(), 160000u);
  EXPECT_EQ(forms->CountLocalForms(), 1u);

  const size_t common = forms->CountCommonForms();
  m_manager.options["ShareCustomForm"] = "On";
  save.OnCommand(nullptr);
  EXPECT_EQ(pal::MessageBoxLog().size(), 4u);
  EXPECT_EQ(forms->CountCommonForms(), common + 1);
  EXPECT_EQ(Option("CustomFormListView").rfind("OTC_", 0), 0u);
}

// A size box reads its whole text as a number in the shown unit, or not at
// all; a stored size past the limit is corrected to it with message 86 when
// the box is left.
TEST_F(CustomFormTest, TheSizeBoxReadsWholeNumbersAndCorrectsASizePastTheLimit) {
  ASSERT_NE(Forms(), nullptr);
  HWND edit = MakeWidthBox();
  m_data.numbers["CustomFormWidth"] = 5000;  // a stored form wider than the device takes
  m_manager.options["SaveCustomForm"] = "Disable";
  Otpf::CSpinEditBox_Decimal_CustomForm box(&m_info, &m_data, m_page, "SPN_D052_CustomFormWidth");
  ASSERT_TRUE(box.Create(nullptr));
  box.Init();
  struct Row {
    const char* text;
    bool read;
    int value;
  };
  const Row rows[] = {{"210.0", true, 2100}, {"210", true, 2100}, {"210.0x", false, 0},
                      {"99999999999", false, 0}, {"-5", false, 0},  {"21,0", false, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(box.ParseText(Otpf::Utf8ToWide(row.text)), row.read);
    if (row.read) {
      EXPECT_EQ(box.GetCurrentValue(), row.value);
    }
  }

  pal::ClearMessageBoxLog();
  SetWindowTextW(edit, W("9999"));
  Otpf::CMsgInfo left(WM_COMMAND, MAKEWPARAM(Otpf::kCustomFormWidthItem, EN_KILLFOCUS),
                      reinterpret_cast<LPARAM>(edit), m_page);
  box.OnCommand(&left);
  EXPECT_EQ(pal::MessageBoxLog().size(), 1u);
  EXPECT_EQ(m_data.numbers["CustomFormWidth"], 2159);
  EXPECT_EQ(Option("SaveCustomForm"), "Enable");
  WCHAR shown[32] = {};
  GetWindowTextW(edit, shown, 32);
  EXPECT_EQ(WString(shown), W("215.9"));
}

// The size boxes show the model's tenths of a millimetre in the chosen unit
// (millimetres with one decimal, inches with two, whole points) and write
// what is typed in that unit back as tenths of a millimetre, rounded.
TEST_F(CustomFormTest, TheSizeBoxesConvertBetweenTheUnitAndTenthsOfAMillimetre) {
  ASSERT_NE(Forms(), nullptr);
  HWND edit = MakeWidthBox();
  m_manager.features.push_back("Units");
  m_manager.options["SaveCustomForm"] = "Disable";
  Otpf::CSpinEditBox_Decimal_CustomForm box(&m_info, &m_data, m_page, "SPN_D052_CustomFormWidth");
  ASSERT_TRUE(box.Create(nullptr));
  box.Init();
  struct Row {
    const char* units;
    int model;
    const char* shown;
    const char* typed;
    int written;
  };
  const Row rows[] = {
      {"Millimetre", 2159, "215.9", "210.0", 2100}, {"Inches", 2159, "8.50", "8.27", 2101},
      {"Inches", 2100, "8.27", "4.00", 1016},       {"Point", 2159, "612", "595", 2099},
      {"Point", 1000, "283", "300", 1058},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.units) + " " + row.typed);
    m_manager.options["Units"] = row.units;
    m_data.numbers["CustomFormWidth"] = row.model;
    box.Update();
    WCHAR shown[32] = {};
    GetWindowTextW(edit, shown, 32);
    EXPECT_EQ(Otpf::WideToUtf8(shown), row.shown);
    pal::ClearMessageBoxLog();
    SetWindowTextW(edit, Otpf::Utf8ToWide(row.typed).c_str());
    Otpf::CMsgInfo left(WM_COMMAND, MAKEWPARAM(Otpf::kCustomFormWidthItem, EN_KILLFOCUS),
                        reinterpret_cast<LPARAM>(edit), m_page);
    box.OnCommand(&left);
    EXPECT_TRUE(pal::MessageBoxLog().empty());
    EXPECT_EQ(m_data.numbers["CustomFormWidth"], row.written);
  }
}

}  // namespace customformtest
