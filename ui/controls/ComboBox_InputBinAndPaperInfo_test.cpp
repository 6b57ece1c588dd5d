// The tray combo: "ValidTray" from the device's tray sequence without the
// hidden trays, read back up to what the model knows; tray numbers around
// the bypass tray's position; the row texts of trays, "Auto", "Bypass" and
// "Interposer"; the columns drawn; the tool tip of the whole row.

#include "ui/controls/ComboBox_InputBinAndPaperInfo.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "pal/base/utf.h"
#include "pal/gdi32/recorder.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/display/CtrCreator.h"
#include "ui/display/DspBasic.h"
#include "ui/display/MenuTestSupport.h"

namespace {

// One id serves the combo window, its layout entry and the WM_DRAWITEM message, so the page, the
// layout and the control all mean the same window.
constexpr int kTrayComboId = 1501;
constexpr char kTrayComboName[] = "CMB_T016_InputBin";

// Points, without owning it, at the combo whose rows the page paints. The window procedure is a
// plain function and can't reach the fixture, hence the static. Make sets it and TearDown clears
// it.
Otpf::CComboBox*& PageTrayCombo() {
  static Otpf::CComboBox* combo = nullptr;
  return combo;
}

// An owner-drawn combo box sends WM_DRAWITEM to its parent, not to itself, so the page must hand
// the message on to the control. While no combo is set, the message takes the default route.
LRESULT CALLBACK TrayPageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Otpf::CComboBox* combo = PageTrayCombo();
  if (combo != nullptr && message == WM_DRAWITEM) {
    Otpf::CMsgInfo msg(message, wParam, lParam, hwnd);
    return combo->OnDrawItem(&msg);
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The tray sequence from a table, option attributes from a table, and a
// "ValidTray" that a test may replace as it is written.
class TrayDataMgr : public ottest::MenuDataMgr {
 public:
  using MenuDataMgr::MenuDataMgr;
  // Answers every macro with the test's sequence and notes "macro/feature" for later checks. An
  // empty sequence is still a success, so the "no sequence" case tests an empty answer, not a
  // failed one.
  bool EvaluateMacro(const std::string& macro, const std::string& feature,
                     std::vector<std::string>& results) override {
    macros.push_back(macro + "/" + feature);
    results = sequence;
    return true;
  }
  // Swaps the text only for "ValidTray" and only while a replacement is set. The combo writes its
  // own list and then reads back the test's text, which lets a test feed the reader strings the
  // combo would not write itself.
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override {
    if (feature == "ValidTray" && replacedValidTray != nullptr) return ControlsDataMgr::SetOptionString(feature, replacedValidTray);
    return ControlsDataMgr::SetOptionString(feature, option);
  }
  // On success the data points into the map's own string, so it holds only until that entry
  // changes. The size is in bytes and counts the closing null: "A4" gives (2 + 1) * 2 = 6. A
  // missing entry fails and leaves the outputs untouched.
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size) override {
    const auto it = wideAttributes.find(std::string(feature) + "." + option + "." + attribute);
    if (it == wideAttributes.end()) return E_FAIL;
    if (type != nullptr) *type = 0;
    *data = reinterpret_cast<const BYTE*>(it->second.c_str());
    *size = static_cast<DWORD>((it->second.size() + 1) * sizeof(WCHAR));
    return S_OK;
  }
  // Notes the id before the lookup, so even an icon that is not found leaves a trace.
  HMODULE FindModule(const WString& list, UINT id, LPCWSTR type) override {
    iconIds.push_back(id);
    return ControlsDataMgr::FindModule(list, id, type);
  }
  std::vector<std::string> sequence;
  std::vector<std::string> macros;
  std::vector<UINT> iconIds;
  // Null means the combo's own text is stored. The pointer is not owned; the text must outlive
  // every Make that uses it.
  const char* replacedValidTray = nullptr;
  std::map<std::string, WString> wideAttributes;  // "feature.option.attribute"
};

// Runs the control against a real page and combo window with a faked device model behind them.
// Trays and Loaded must come before Make, because the combo reads the model while it is created
// and filled; later changes to the model show only after Refresh.
class TrayComboTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    WNDCLASSW wc{};
    wc.lpszClassName = W("TrayComboPage");
    wc.lpfnWndProc = TrayPageProc;
    RegisterClassW(&wc);
    m_page = CreateWindowExW(0, W("TrayComboPage"), W("Page"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 600, 300, nullptr,
                             nullptr, nullptr, nullptr);
    m_data.layout[kTrayComboName] = {Otpf::LayoutType_ComboBox, "InputBin", kTrayComboId, 0, {}};
    m_data.descriptionStrings = {{35089, W("LEF")}, {35090, W("SEF")}, {35091, W("()")}, {35092, W("()")}};
    // The full names carry a bracketed part, so a test can tell from a row's text whether the
    // short or the full name was used.
    m_data.wideAttributes["PaperSize.A4.DisplayNameBase"] = W("A4 (210 x 297 mm)");
    m_data.displayNames["PaperSize.A4"] = W("A4 (210 x 297 mm)");
    m_data.displayNames["PaperType.Plain"] = W("Plain (64-90 gsm)");
    m_data.displayNames["PaperType.Thick"] = W("Thick");
    m_data.displayNames["BypassPaperType.Thin"] = W("Thin (52-63 gsm)");
    m_data.displayNames["PaperColor.White"] = W("White");
    m_data.displayNames["PaperColor.Blue"] = W("Blue");
    m_data.displayNames["InputBin"] = W("Paper source");
    m_manager.options["PDLKind"] = "RZL";
    m_manager.features.push_back("ValidTray");  // where the combo leaves the trays it lists
    m_manager.options["BypassPaperType"] = "Thin";
    // Gives the "Auto" row a colour but no type until a test sets another paper type.
    m_manager.options["PaperType"] = "None";
    m_manager.options["PaperColor"] = "Blue";
    m_manager.attributes.features[{"Units", "DefaultOption"}] = {"Millimeter"};
  }
  // The pointer goes first, so no draw message reaches a combo while its window is being torn
  // down. The combo window goes before the page, since destroying a parent destroys its children
  // and would leave m_window stale. The class can be unregistered only once no window of it is
  // left.
  void TearDown() override {
    PageTrayCombo() = nullptr;
    if (m_window != nullptr) DestroyWindow(m_window);
    DestroyWindow(m_page);
    UnregisterClassW(W("TrayComboPage"), nullptr);
    ottest::ControlsTest::TearDown();
  }
  // Sets up the trays in the model, the ones hidden by constraints and the device's sequence.
  // Hidden trays stay in the model and may also stay in the sequence; leaving them out is the
  // combo's job. Every tray is named after its key except "Bypass".
  void Trays(const std::vector<std::string>& options, const std::vector<std::string>& hidden,
             const std::vector<std::string>& sequence) {
    m_manager.AddFeature("InputBin", options);
    for (const std::string& option : options)
      m_data.displayNames["InputBin." + option] = pal::utf::ToUtf16(option == "Bypass" ? "Bypass tray" : option);
    std::vector<std::pair<std::string, DWORD>> codes;
    for (const std::string& option : hidden) codes.emplace_back(option, Otpf::CST_HIDE);
    // Replaces the whole list, so trays hidden by an earlier case do not stay hidden.
    m_data.handlerTable.optionCodes["InputBin"] = codes;
    m_data.sequence = sequence;
  }
  // The paper the device reports in tray n.
  void Loaded(int tray, const char* size, const char* direction, const char* type, const char* color) {
    // The tray is given by number, not by key: with the bypass tray at position 1, Loaded(2, ...)
    // fills the row of "Tray1". A null argument leaves the option as it was, so a second call for
    // the same tray changes only what it names.
    const std::string n = std::to_string(tray);
    if (size != nullptr) m_manager.options["PaperSize_Tray" + n] = size;
    if (direction != nullptr) m_manager.options["PaperDirection_Tray" + n] = direction;
    if (type != nullptr) m_manager.options["PaperType_Tray" + n] = type;
    if (color != nullptr) m_manager.options["PaperColor_Tray" + n] = color;
  }
  // Replaces the window of the last call and builds a new combo on it. The fixture keeps the
  // window and the caller the combo, so a combo from an earlier call has no window any more. The
  // width is that of the closed field and decides whether rows are clipped.
  std::unique_ptr<Otpf::CComboBox_InputBinAndPaperInfo> Make(int width = 142) {
    if (m_window != nullptr) DestroyWindow(m_window);
    m_window = CreateWindowExW(0, W("ComboBox"), W(""),
                               WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 10, 30,
                               width, 24, m_page, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTrayComboId)), nullptr,
                               nullptr);
    auto combo = std::make_unique<Otpf::CComboBox_InputBinAndPaperInfo>(&m_info, &m_data, m_page, kTrayComboName, true);
    // Set before Create and Init, so that a draw request raised while the list is filled reaches
    // this combo and not the one before it.
    PageTrayCombo() = combo.get();
    // EXPECT rather than ASSERT, because a googletest ASSERT can't be used in a function that
    // returns a value.
    EXPECT_TRUE(combo->Create(nullptr));
    combo->Init();
    return combo;
  }
  // Draws one row the way the system would, through the page's WM_DRAWITEM, and returns the
  // recorded GDI calls. SendMessageW returns only when the row is drawn, and the calls are read
  // before the device context is released. The row is 400 wide whatever the field's width, so a
  // column that runs to the row's end stops at 400.
  std::vector<pal::GdiCall> DrawRow(int position) {
    HDC dc = GetDC(m_window);
    DRAWITEMSTRUCT item{ODT_COMBOBOX, kTrayComboId, static_cast<UINT>(position), ODA_DRAWENTIRE, 0, m_window, dc,
                        RECT{0, 0, 400, 18}, 0};
    SendMessageW(m_page, WM_DRAWITEM, kTrayComboId, reinterpret_cast<LPARAM>(&item));
    std::vector<pal::GdiCall> calls = pal::RecordedCalls(dc);
    ReleaseDC(m_window, dc);
    return calls;
  }
  // Keeps the drawing order, so index 0 is the name and the columns follow as they were drawn.
  static std::vector<pal::GdiCall> Texts(const std::vector<pal::GdiCall>& calls) {
    std::vector<pal::GdiCall> texts;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(texts),
                 [](const pal::GdiCall& call) { return call.name == "DrawTextW"; });
    return texts;
  }

  // Declared before m_data, which takes its address on construction.
  ottest::FakeDeviceModelMgr m_manager;
  TrayDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  HWND m_page = nullptr;
  HWND m_window = nullptr;
};

TEST_F(TrayComboTest, ValidTrayFollowsTheSequenceAndTrayNumbersGoAroundTheBypassTray) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> hidden;
    std::vector<std::string> sequence;
    const char* validTray;
    std::vector<int> numbers;  // by list position
  };
  // A tray's number is its place in "ValidTray" counted from 1, plus one from the bypass tray's
  // position on. With bypass at position 2, the places 1, 2, 3 become 1, 3, 4. Without a bypass
  // tray the count goes as if it stood at position 1, so 1, 2 become 2, 3. "Auto", "Bypass",
  // "Interposer" and trays outside the sequence give -1.
  const Case cases[] = {
      {"bypass at position 1, Tray2 hidden",
       {"Auto", "Bypass", "Tray1", "Tray2", "Tray3", "Interposer"},
       {"Tray2"},
       {"Tray1", "Tray2", "Tray3"},
       "Tray1#Tray3#",
       {-1, -1, 2, 3, -1}},
      {"bypass at position 2",
       {"Auto", "Tray1", "Bypass", "Tray2", "Tray3"},
       {},
       {"Tray1", "Tray2", "Tray3"},
       "Tray1#Tray2#Tray3#",
       {-1, 1, -1, 3, 4}},
      {"no bypass: every tray one up",
       {"Auto", "Tray1", "Tray2"},
       {},
       {"Tray1", "Tray2"},
       "Tray1#Tray2#",
       {-1, 2, 3}},
      {"the sequence leaves a tray out",
       {"Auto", "Tray1", "Tray2", "Bypass"},
       {},
       {"Tray2"},
       "Tray2#",
       {-1, -1, 1, -1}},
      {"no sequence", {"Auto", "Tray1"}, {}, {}, "", {-1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Trays(c.options, c.hidden, c.sequence);
    // Drops the writes of earlier cases, which could otherwise satisfy the search below.
    m_data.writes.clear();
    auto combo = Make();
    EXPECT_EQ(m_data.macros.back(), "@CM_InputBin_ADCSequence/InputBin");
    // The list is written even when it is empty, as "ValidTray=" with nothing after it.
    EXPECT_NE(std::find(m_data.writes.begin(), m_data.writes.end(), std::string("ValidTray=") + c.validTray),
              m_data.writes.end());
    std::string read;
    for (const std::string& key : combo->GetValidTrays()) read += key + "#";
    EXPECT_EQ(read, c.validTray);
    std::vector<int> numbers;
    for (int position = 0; position < static_cast<int>(c.numbers.size()); ++position)
      numbers.push_back(combo->ItemToTrayNumber(position));
    EXPECT_EQ(numbers, c.numbers);
    EXPECT_EQ(combo->ItemToTrayNumber(static_cast<int>(c.numbers.size())), -1) << "past the list";
  }
}

TEST_F(TrayComboTest, ValidTrayIsReadUpToWhatIsValid) {
  struct Case {
    const char* text;
    std::vector<std::string> trays;
  };
  // In the fourth case three of the five keys are kept, as many as "InputBin" has options with
  // "Auto" counted. Repeated keys are not filtered out.
  const Case cases[] = {
      {"Tray1#Tray2", {"Tray1"}},                     // no closing "#": the last key is lost
      {"##Tray2##Tray1#", {"Tray2", "Tray1"}},        // marks before a key are skipped
      {"Tray1#Tray9#Tray2#", {"Tray1"}},              // a key the model does not know ends the list
      {"Tray1#Tray2#Tray1#Tray2#Tray1#", {"Tray1", "Tray2", "Tray1"}},  // no more keys than trays
      {"", {}},
      {"#", {}},
  };
  Trays({"Auto", "Tray1", "Tray2"}, {}, {"Tray1", "Tray2"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    m_data.replacedValidTray = c.text;
    auto combo = Make();
    EXPECT_EQ(combo->GetValidTrays(), c.trays);
  }
}

TEST_F(TrayComboTest, RowsCarryTheLoadedPaperOfTheirTray) {
  // Hiding "Tray2" moves "Tray3" up to second place in "ValidTray", so it has number 3 and not 4.
  Trays({"Auto", "Bypass", "Tray1", "Tray2", "Tray3", "Interposer"}, {"Tray2"}, {"Tray1", "Tray2", "Tray3"});
  Loaded(2, "A4", "LEF", "Plain", "White");     // Tray1 holds number 2
  Loaded(3, nullptr, "SEF", "Thick", nullptr);  // Tray3: no paper size reported
  auto combo = Make();
  struct Expected {
    const char* key;
    const char* size;
    const char* type;
    const char* color;
  };
  // "Interposer" has a record with empty texts, unlike the hidden tray below, which has no record
  // at all.
  const Expected rows[] = {
      {"Auto", "", "", "Blue"},          // "None" shows no type
      {"Bypass", "", "Thin", ""},        // the weight part goes
      {"Tray1", "A4 LEF", "Plain", "White"},
      {"Tray3", "", "Thick", ""},        // no size: no direction either
      {"Interposer", "", "", ""},
  };
  for (const Expected& row : rows) {
    SCOPED_TRACE(row.key);
    const Otpf::CTrayInfo* record = combo->FindTrayInfo(row.key);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(pal::utf::ToUtf8(record->paperSize), row.size);
    EXPECT_EQ(pal::utf::ToUtf8(record->paperType), row.type);
    EXPECT_EQ(pal::utf::ToUtf8(record->paperColor), row.color);
  }
  EXPECT_EQ(combo->FindTrayInfo("Tray2"), nullptr) << "a hidden tray has no row";

  // The texts follow the trays' paper at the next refresh.
  Loaded(3, "A4", "SEF", "Plain", "White");
  // With "FB" a tray that reports "LEF" shows the "SEF" text and the other way round. "Tray1"
  // still reports "LEF", so its size now ends in "SEF".
  m_manager.options["pfsst_FeedDirection"] = "FB";
  m_manager.options["PaperType"] = "Plain";
  combo->Refresh(1, true);
  // Two trays now hold the same short name: both show the full name.
  EXPECT_EQ(combo->FindTrayInfo("Tray3")->paperSize, W("A4 (210 x 297 mm) LEF"))
      << "front to back swaps the direction texts";
  EXPECT_EQ(combo->FindTrayInfo("Auto")->paperType, W("Plain"));
  EXPECT_EQ(combo->FindTrayInfo("Tray1")->paperSize, W("A4 (210 x 297 mm) SEF"));

  // A transparency in a tray of an RZL device shows the transparency name.
  m_data.displayNames["OHPPaperTypeDisplayName"] = W("Transparency");
  Loaded(3, nullptr, nullptr, "OHP", nullptr);
  combo->Refresh(1, true);
  EXPECT_EQ(combo->FindTrayInfo("Tray3")->paperType, W("Transparency"));
}

// The windows are made by hand because Make always asks for the automatic paper and always uses
// the same control name. No combo is handed to the page here, so only the row texts are checked,
// not the drawing.
TEST_F(TrayComboTest, TheAutoRowShowsThePaperOfAutomaticSelectionOnlyWhenAsked) {
  Trays({"Auto", "Tray1"}, {}, {"Tray1"});
  m_manager.options["PaperType"] = "Plain";
  m_data.layout["CMB_D060_OHPPaperTray"] = {Otpf::LayoutType_ComboBox, "InputBin", kTrayComboId, 0, {}};
  for (const bool show : {true, false}) {
    if (m_window != nullptr) DestroyWindow(m_window);
    m_window = CreateWindowExW(0, W("ComboBox"), W(""), WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 142, 24, m_page,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTrayComboId)), nullptr, nullptr);
    Otpf::CComboBox_InputBinAndPaperInfo combo(&m_info, &m_data, m_page, "CMB_D060_OHPPaperTray", show);
    ASSERT_TRUE(combo.Create(nullptr));
    combo.Init();
    EXPECT_EQ(combo.FindTrayInfo("Auto")->paperType, show ? W("Plain") : W(""));
    EXPECT_EQ(combo.FindTrayInfo("Auto")->paperColor, show ? W("Blue") : W(""));
  }
}

// All seven names get the same layout entry, so only the name can make the creator choose the tray
// combo. No combo window exists on the page; the test looks only at the class of the object
// returned.
TEST_F(TrayComboTest, TheCreatorMakesTheTrayCombosByName) {
  Otpf::CCtrCreator creator(&m_info, &m_data);
  for (const char* name : {"CMB_T016_InputBin", "CMB_D066_InputBin", "CMB_D008_FrontCoverTray",
                           "CMB_D008_BackCoverTray", "CMB_D008_SeparatorTray", "CMB_D060_OHPPaperTray",
                           "CMB_D009_OHPPaperTray"}) {
    m_data.layout[name] = {Otpf::LayoutType_ComboBox, "InputBin", kTrayComboId, 0, {}};
    auto control = creator.CreateCtrl(name, m_page, "TAB", nullptr);
    EXPECT_NE(dynamic_cast<Otpf::CComboBox_InputBinAndPaperInfo*>(control.get()), nullptr) << name;
  }
  m_data.layout["CMB_T016_PaperSize"] = {Otpf::LayoutType_ComboBox, "PaperSize", kTrayComboId, 0, {}};
  auto plain = creator.CreateCtrl("CMB_T016_PaperSize", m_page, "TAB", nullptr);
  EXPECT_EQ(dynamic_cast<Otpf::CComboBox_InputBinAndPaperInfo*>(plain.get()), nullptr);
}

TEST_F(TrayComboTest, ColumnsAreDrawnForTrayBypassAndAutoRows) {
  Trays({"Auto", "Bypass", "Tray1", "Tray2", "Interposer"}, {}, {"Tray1", "Tray2"});
  Loaded(2, "A4", "LEF", "Plain", "White");
  Loaded(3, nullptr, nullptr, "Thick", nullptr);
  // The option is set before Make, so each pass gets a combo built under it. With "On" the columns
  // keep their measured widths; with "Off" the last text in a row runs on to the row's end.
  for (const char* extension : {"Off", "On"}) {
    SCOPED_TRACE(extension);
    m_manager.options["pfsst_UseComboBoxExtension"] = extension;
    auto combo = Make();
    const bool on = std::string(extension) == "On";

    // Tray1 (number 2): name, size, type, colour, in that order from left to right.
    std::vector<pal::GdiCall> texts = Texts(DrawRow(2));
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, W("Tray1"));
    EXPECT_EQ(texts[1].text, W("A4 LEF"));
    EXPECT_EQ(texts[2].text, W("Plain"));
    EXPECT_EQ(texts[3].text, W("White"));
    // Starts at 1 because the flags belong to the column texts, not to the name. The name and the
    // size need not meet, as the direction icon is drawn between them.
    for (size_t i = 1; i < texts.size(); ++i) {
      EXPECT_EQ(texts[i].args[0], static_cast<LONG_PTR>(DT_SINGLELINE | DT_VCENTER | DT_WORD_ELLIPSIS));
      EXPECT_LT(texts[i - 1].rect.left, texts[i].rect.left);
      if (i > 1) {
        EXPECT_EQ(texts[i - 1].rect.right, texts[i].rect.left) << "columns meet";
      }
    }
    if (on) {
      EXPECT_EQ(texts[1].rect.right - texts[1].rect.left, combo->GetSizeColumnWidth());
      EXPECT_EQ(texts[3].rect.right, combo->GetTotalWidth());
    } else {
      EXPECT_EQ(texts[3].rect.right, 400) << "the colour column runs to the row's end";
    }
    // Kept as the yardstick for the next rows: the type must start at the same place even where a
    // row has no size to draw before it.
    const pal::GdiCall typeColumn = texts[2];

    // Tray2 has no colour: without the extension its type runs to the row's end.
    texts = Texts(DrawRow(3));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].text, W("Thick"));
    EXPECT_EQ(texts[1].rect.left, typeColumn.rect.left);
    EXPECT_EQ(texts[1].rect.right, on ? typeColumn.rect.right : 400);

    // Bypass: its type across the type and colour columns.
    texts = Texts(DrawRow(1));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].text, W("Thin"));
    EXPECT_EQ(texts[1].rect.left, typeColumn.rect.left);
    EXPECT_EQ(texts[1].rect.right, on ? combo->GetTotalWidth() : 400);

    // Auto: type (none here) and colour; Interposer: only its name.
    texts = Texts(DrawRow(0));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].text, W("Blue"));
    texts = Texts(DrawRow(4));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, W("Interposer"));
  }
}

TEST_F(TrayComboTest, TheDirectionIconFollowsTheFeedDirectionAndItsOrder) {
  // Loaded for its resources only, so no code of the library runs. It stays loaded until the last
  // combo of the loop is gone.
  HMODULE module = LoadLibraryExW(W("otdlgtest.dll"), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  m_data.resourceModule = module;
  Trays({"Auto", "Tray1"}, {}, {"Tray1"});
  struct Case {
    const char* direction;
    const char* order;  // "pfsst_FeedDirection"
    UINT icon;          // 0: none
  };
  // "SEF" with "FB" and "LEF" with "LR" share one icon, and the two other pairs share the second,
  // so changing the order alone swaps the icon. An unknown direction gives no icon and does not
  // even look for one.
  const Case cases[] = {{"SEF", "FB", 22721}, {"LEF", "LR", 22721}, {"LEF", "FB", 22720},
                        {"SEF", "LR", 22720}, {"Other", "FB", 0},   {"*Undefined", "LR", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.direction) + "/" + c.order);
    m_manager.options["pfsst_FeedDirection"] = c.order;
    Loaded(2, "A4", c.direction, "Plain", nullptr);
    auto combo = Make();
    // Cleared after Make, since filling the list may look up icons too; only the lookup of the
    // call below is compared.
    m_data.iconIds.clear();
    HICON icon = combo->LoadDirectionIcon(c.direction);
    EXPECT_EQ(icon != nullptr, c.icon != 0);
    // The icon belongs to the caller, who must destroy it.
    if (icon != nullptr) DestroyIcon(icon);
    EXPECT_EQ(m_data.iconIds, c.icon != 0 ? std::vector<UINT>{c.icon} : std::vector<UINT>{});
    // The row of tray 1 (number 2) draws the icon after its name column.
    const std::vector<pal::GdiCall> calls = DrawRow(1);
    const size_t drawn = static_cast<size_t>(
        std::count_if(calls.begin(), calls.end(), [](const pal::GdiCall& call) { return call.name == "DrawIcon"; }));
    EXPECT_EQ(drawn, c.icon != 0 ? 1u : 0u);
  }
  FreeLibrary(module);
}

// The selected row is the one whose text is asked for, so "InputBin" is set before Make. At 60
// pixels the field is narrower than the row, and the dropped list is widened to the full row.
TEST_F(TrayComboTest, TheToolTipShowsTheWholeRowWhenTheListIsTooNarrow) {
  Trays({"Auto", "Tray1", "Interposer"}, {}, {"Tray1"});
  Loaded(2, "A4", "LEF", "Plain", "White");
  m_manager.options["pfsst_UseComboBoxExtension"] = "On";
  m_manager.options["InputBin"] = "Tray1";
  auto combo = Make(60);
  EXPECT_TRUE(combo->IsWidestItemClipped());
  EXPECT_EQ(combo->GetDroppedWidth(), combo->GetTotalWidth());
  ASSERT_NE(combo->GetToolTip(), nullptr);
  EXPECT_EQ(combo->GetToolTip()->GetOwnerWnd(), m_window) << "the combo owns its own tool tip";

  WString row;
  combo->GetFullItemText(row);
  // Each piece starts where its column starts, to within half a blank.
  const int blank = combo->MeasureText(W(" "));
  ASSERT_GT(blank, 0);
  // Columns start at the sums of the widths to their left: size after name, type after name and
  // size, colour after all three.
  const int columns[] = {0, combo->GetNameColumnWidth(), combo->GetNameColumnWidth() + combo->GetSizeColumnWidth(),
                         combo->GetNameColumnWidth() + combo->GetSizeColumnWidth() + combo->GetTypeColumnWidth()};
  const WString pieces[] = {W("Tray1"), W("A4 LEF"), W("Plain"), W("White")};
  for (size_t i = 0; i < 4; ++i) {
    const size_t at = row.find(pieces[i]);
    ASSERT_NE(at, WString::npos) << pal::utf::ToUtf8(row);
    // The text in front of a piece, padding included, is measured and compared with the column's
    // start. Blanks can't hit a pixel exactly, so a blank and a half is allowed: with a blank of 4
    // pixels, up to 4 / 2 + 4 = 6.
    EXPECT_LE(std::abs(combo->MeasureText(row.substr(0, at)) - columns[i]), blank / 2 + blank) << i;
  }

  // The tool tip control finds a tool by window and id together. With TTF_IDISHWND the id is the
  // window handle itself, so both fields hold the combo's window.
  TOOLINFOW info{};
  info.cbSize = sizeof(info);
  info.hwnd = m_window;
  info.uFlags = TTF_IDISHWND;
  info.uId = reinterpret_cast<UINT_PTR>(m_window);
  // The message takes the buffer's size in characters, not bytes. The buffer starts as zeros, so
  // it reads as an empty string if no text comes back.
  std::vector<WCHAR> text(1024, 0);
  info.lpszText = text.data();
  SendMessageW(combo->GetToolTip()->GetWnd(), TTM_GETTEXTW, text.size(), reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(WString(text.data()), row);

  // A wide field: nothing clipped, no row tip.
  auto wide = Make(900);
  // The first combo's window was destroyed by this second Make, so that combo is not used from
  // here on.
  EXPECT_FALSE(wide->IsWidestItemClipped());
  EXPECT_GT(wide->GetDroppedWidth(), wide->GetTotalWidth());

  // An option without a record shows its name only.
  m_manager.options["InputBin"] = "Interposer";
  auto other = Make(60);
  other->GetFullItemText(row);
  // The call replaces what the string held from the earlier row. "Interposer" is 10 characters
  // long, so from index 10 on only blanks may follow.
  EXPECT_EQ(row.rfind(W("Interposer"), 0), 0u);
  EXPECT_EQ(row.find_first_not_of(u' ', 10), WString::npos);
}

}  // namespace
