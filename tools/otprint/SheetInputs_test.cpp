// Values typed into the boxes of the sample sheet as a person types them:
// the sheet's OK ends where `otprint set` ends, a value out of range shows
// the range message and saves nothing; and the input controls as the
// sheet listing shows them.

#include "tools/otprint/SheetInputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <commctrl.h>
#include <compstui.h>
#include <winspool.h>
#include "pal/base/utf.h"
#include "pal/printcore/printcore.h"
#include "tools/otprint/OtprintProgramTestSupport.h"

namespace sheetinputs {

// One value typed on a tab: the tab's title, the box's id, the text.
struct Typed {
  const char* tab;
  int id;
  const char* text;
};

class SheetInputsTest : public ottest::OtprintProgramTest {
 protected:

  // Opens the printer's preferences, types the values, presses OK; answers
  // whether the sheet closed. The message boxes shown go to `messages`.
  bool TypeOnSheet(const WString& printerName, const std::vector<Typed>& values, std::vector<std::string>& messages,
                   std::string& failed) {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(const_cast<LPWSTR>(printerName.c_str()), &printer, nullptr)) {
      failed = "cannot open the printer";
      return false;
    }
    pal::ScriptedUser user;
    pal::ScriptedUser* previous = pal::SetScriptedUser(&user);
    pal::MessageBoxPresenter previousPresenter =
        pal::SetMessageBoxPresenter([&messages](const pal::MessageBoxRecord& box, bool&) {
          messages.push_back(pal::utf::ToUtf8(WStringView(box.caption)) + ": " +
                             pal::utf::ToUtf8(WStringView(box.text)));
          return 0;
        });
    bool stayedOpen = false;
    user.OnDialog(WString(), [&](pal::ScriptedUser& person, HWND root) {
      for (const Typed& value : values) {
        if (!person.SelectTab(root, pal::utf::ToUtf16(value.tab))) {
          failed = std::string("no tab ") + value.tab;
          break;
        }
        HWND box = person.Find(root, value.id);
        if (box == nullptr) {
          failed = "no box " + std::to_string(value.id);
          break;
        }
        if (!otprint::SetInputValue(person, box, value.text, failed)) break;
      }
      if (failed.empty())
        person.PressOk(root);
      else
        person.PressCancel(root);
    });
    user.OnDialog(WString(), [&stayedOpen](pal::ScriptedUser& person, HWND root) {
      stayedOpen = true;
      person.PressCancel(root);
    });
    HWND owner = CreateWindowExW(0, W("Static"), W("Printers"), WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    pal::printcore::ShowDocumentSheet(owner, printer, pal::printcore::DocumentSheetCaller::UserPreferences, nullptr,
                                      nullptr);
    DestroyWindow(owner);
    pal::SetMessageBoxPresenter(std::move(previousPresenter));
    pal::SetScriptedUser(previous);
    ClosePrinter(printer);
    return !stayedOpen;
  }
};

TEST_F(SheetInputsTest, TypedValuesEndWhereSetEnds) {
  ASSERT_EQ(Run("install --name Typed").status, 0);
  ASSERT_EQ(Run("install --name Set").status, 0);
  // The custom size boxes take input once the paper is the custom size
  // (chosen as `set` chooses it: the paper list is not the typed part).
  for (const char* printer : {"Typed", "Set"})
    ASSERT_EQ(Run(std::string("set --printer ") + printer + " PaperSize=SpecifySize").status, 0);
  std::vector<std::string> messages;
  std::string failed;
  // The custom size boxes show the sheet's unit, inches here: 8 by 10
  // inches is 203.2 by 254.0 mm.
  EXPECT_TRUE(TypeOnSheet(W("Typed"),
                          {{"Basic", 2009, "3"}, {"Tray/Output", 2026, "8.00"}, {"Tray/Output", 2027, "10.00"}},
                          messages, failed));
  EXPECT_TRUE(failed.empty()) << failed;
  for (const std::string& message : messages) ADD_FAILURE() << message;
  const auto set = Run("set --printer Set Copies=3 CustomPageWidth=2032 CustomPageLength=2540");
  ASSERT_EQ(set.status, 0) << set.err << set.out;
  const auto typedValues = Run("describe --json --printer Typed");
  const auto setValues = Run("describe --json --printer Set");
  for (const char* feature : {"Copies", "CustomPageWidth", "CustomPageLength"}) {
    SCOPED_TRACE(feature);
    const std::string line = FeatureLine(typedValues.out, feature);
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line, FeatureLine(setValues.out, feature));
  }
  // The listing shows the boxes as they show the values.
  const auto shown = Run("properties --printer Typed");
  EXPECT_NE(shown.out.find("spin box 2009 = 3 "), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("spin box 2026 = 8.00"), std::string::npos) << shown.out;
}

TEST_F(SheetInputsTest, AValueOutOfRangeShowsTheRangeAndSavesNothing) {
  ASSERT_EQ(Run("install --name Typed").status, 0);
  std::vector<std::string> messages;
  std::string failed;
  EXPECT_TRUE(TypeOnSheet(W("Typed"), {{"Basic", 2009, "0"}}, messages, failed));
  EXPECT_EQ(failed, "the box refused \"0\"");
  ASSERT_EQ(messages.size(), 1u);
  // The whole label, without its mnemonic and colon.
  EXPECT_NE(messages.front().find("Value out of range: Enter a value for Copies from 1 to 9999."), std::string::npos)
      << messages.front();
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(W("Typed")), &printer, nullptr));
  DWORD needed = 0;
  GetPrinterW(printer, 9, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  const bool saved = needed != 0 && GetPrinterW(printer, 9, info.data(), needed, &needed) &&
                     reinterpret_cast<PRINTER_INFO_9W*>(info.data())->pDevMode != nullptr;
  ClosePrinter(printer);
  EXPECT_FALSE(saved);
}

TEST(SheetInputsValuesTest, TimesOfDayAndKindsOfControl) {
  struct Case {
    const char* text;
    bool ok;
    int hour;
    int minute;
  };
  const Case cases[] = {{"07:05", true, 7, 5}, {"7:05", true, 7, 5}, {"23:59", true, 23, 59}, {"24:00", false, 0, 0},
                        {"12:60", false, 0, 0}, {"12:5", false, 0, 0},  {"", false, 0, 0},     {"ab:cd", false, 0, 0},
                        {"123:00", false, 0, 0}, {"-1:00", false, 0, 0}};
  for (const Case& c : cases) {
    int hour = -1;
    int minute = -1;
    EXPECT_EQ(otprint::ParseTimeOfDay(c.text, hour, minute), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(hour, c.hour) << c.text;
      EXPECT_EQ(minute, c.minute) << c.text;
    }
  }
  HWND page = CreateWindowExW(0, W("Static"), W("P"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                              nullptr, nullptr);
  HWND picker = CreateWindowExW(0, DATETIMEPICK_CLASSW, W(""), WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, page,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(5)), nullptr, nullptr);
  HWND button = CreateWindowExW(0, W("Button"), W("Go"), WS_CHILD | WS_VISIBLE, 0, 30, 100, 20, page,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(6)), nullptr, nullptr);
  pal::ScriptedUser person;
  std::string error;
  EXPECT_FALSE(otprint::SetInputValue(person, picker, "25:00", error));
  EXPECT_NE(error.find("no time of day"), std::string::npos) << error;
  EXPECT_FALSE(otprint::SetInputValue(person, button, "1", error));
  ASSERT_TRUE(otprint::SetInputValue(person, picker, "07:05", error)) << error;
  SendMessageW(picker, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(W("' 'HH' : 'mm")));
  otprint::ControlView view;
  ASSERT_TRUE(otprint::DescribeInput(picker, "SysDateTimePick32", view));
  EXPECT_EQ(view.type, "time picker");
  EXPECT_EQ(view.value, "07 : 05");
  EXPECT_FALSE(otprint::DescribeInput(button, "Button", view));
  DestroyWindow(page);
}

}  // namespace sheetinputs
