// What `otprint properties` lists of the sample printers' sheets, kept as a
// golden listing per printer and scope in testdata/otprint/properties: each
// tab's controls with their kind, id, caption, value, state and a list's or
// combo box's items with the columns their rows draw. Tool tips, pictures,
// positions, indents, icons, menus and tree items are left out, so that a
// change of the sheets' looks does not touch it; a change of what a control
// shows does.
//
// To regenerate after a change meant to show: run this program with
// OT_GOLDEN_REWRITE=1 (for example
// `OT_GOLDEN_REWRITE=1 build/asan/tools/otprint/otprint_test --gtest_filter='PropertiesGoldenTest.*'`)
// and review the diff of the folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <winspool.h>
#include "pal/base/utf.h"
#include "tests/support/GoldenFiles.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"
#include "tools/otprint/Properties.h"
#include "tools/otprint/SheetView.h"

namespace {

class PropertiesGoldenTest : public ottest::MachineRootTest {};

// "key=value" lines.
std::map<std::string, std::string> ReadGoldenCase(const std::filesystem::path& path) {
  std::map<std::string, std::string> fields;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return fields;
}

void WriteGoldenListing(std::ostream& out, const otprint::SheetView& view) {
  out << view.name << "\n";
  for (const otprint::TabView& tab : view.tabs) {
    out << "Tab \"" << tab.title << "\"\n";
    for (const otprint::ControlView& control : tab.controls) {
      out << "  " << control.type << " " << control.id;
      if (!control.caption.empty()) out << " \"" << control.caption << "\"";
      // A box of several lines: its first line here, the others below.
      const size_t firstBreak = control.multiline ? control.value.find('\n') : std::string::npos;
      if (!control.value.empty()) out << " = " << control.value.substr(0, firstBreak);
      out << " (" << otprint::ControlState(control) << ")\n";
      std::istringstream more(firstBreak == std::string::npos ? std::string() : control.value.substr(firstBreak + 1));
      for (std::string line; std::getline(more, line);) out << "    | " << line << "\n";
      // An item as its row shows it, with the columns an owner-drawn row
      // paints beside its name.
      for (size_t i = 0; i < control.items.size(); ++i) {
        out << "    " << (static_cast<int>(i) == control.current ? "* " : "- ") << otprint::ItemText(control, i);
        for (const std::string& column : otprint::ItemColumns(control, i)) out << " | " << column;
        out << "\n";
      }
    }
  }
}

TEST_F(PropertiesGoldenTest, EachSamplePrinterListsWhatItsGoldenListingHolds) {
  int printers = 0;
  ottest::CheckGoldenFiles(
      ottest::SourceDir() + "/testdata/otprint/properties", ".txt",
      [&printers](const std::filesystem::path& casePath, std::string& actual) {
        const auto fields = ReadGoldenCase(casePath);
        const auto driver = fields.find("driver");
        const auto scopeText = fields.find("scope");
        otprint::PropertiesScope scope;
        if (driver == fields.end() || scopeText == fields.end() ||
            !otprint::ParsePropertiesScope(scopeText->second, scope)) {
          ADD_FAILURE() << "a case names a driver and a scope";
          return false;
        }
        // Each case on a printer of its own, named after the case.
        const WString name = pal::utf::ToUtf16("Golden " + std::to_string(++printers));
        if (ottest::InstallSamplePrinter(name, pal::utf::ToUtf16(driver->second)) != ERROR_SUCCESS) {
          ADD_FAILURE() << "cannot install " << driver->second;
          return false;
        }
        ottest::ScopedPrinter printer(name, PRINTER_ALL_ACCESS);
        otprint::SheetView view;
        std::string error;
        if (!otprint::ShowProperties(printer.Get(), scope, view, error)) {
          ADD_FAILURE() << error;
          return false;
        }
        std::ostringstream out;
        WriteGoldenListing(out, view);
        actual = out.str();
        return true;
      },
      [](const std::string& bytes) { return bytes; });
}


// The key a caption marks: the character after its first single "&" ("&&"
// is a literal ampersand), upper-cased; 0 when it marks none.
char MarkedKey(const std::string& caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    const char key = caption[i + 1];
    return key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : key;
  }
  return 0;
}

// The keys a person presses with Alt on each tab the sample sheets show, as
// the golden listings (checked above against the sheets) hold them: every
// check box, radio button and push button, and every label (a combo box's
// title or a text that ends with ":"), marks a key; no two shown controls
// of a tab mark the same one; D and H are kept for the Defaults buttons and
// for help. Group boxes, texts that show a value, OK, Cancel and Help mark
// nothing.
TEST_F(PropertiesGoldenTest, EveryShownCaptionOfATabMarksAKeyOfItsOwn) {
  namespace fs = std::filesystem;
  const std::regex line(R"re(^  (static|check box|radio button|push button) (-?\d+) "(.*)"(?: = .*)? \((\w+)\)$)re");
  int listings = 0;
  for (const auto& entry : fs::directory_iterator(ottest::SourceDir() + "/testdata/otprint/properties")) {
    if (entry.path().extension() != ".txt") continue;
    ++listings;
    std::ifstream in(entry.path());
    std::string tab;
    std::map<char, std::string> taken;
    for (std::string text; std::getline(in, text);) {
      if (text.rfind("Tab \"", 0) == 0) {
        tab = text;
        taken.clear();
        continue;
      }
      std::smatch match;
      if (!std::regex_match(text, match, line) || match[4] == "hidden") continue;
      const std::string type = match[1];
      const int id = std::stoi(match[2]);
      const std::string caption = match[3];
      const std::string where = entry.path().filename().string() + ", " + tab + ": \"" + caption + "\"";
      // A title's id is its control's + 10000; the application zoom slider's
      // scale texts have the fixed ids 10533 to 10537 and label nothing.
      const bool scale = id >= 10533 && id <= 10537;
      const bool label = type == "static" && !scale && (id == -1 || id >= 10000 || caption.back() == ':');
      const bool exempt = caption == "OK" || caption == "Cancel" || caption == "Help";
      const char key = MarkedKey(caption);
      if (key == 0) {
        EXPECT_TRUE(exempt || (type == "static" && !label)) << where << " marks no key";
        continue;
      }
      EXPECT_TRUE((key != 'D' && key != 'H') || caption == "&Defaults") << where << " marks " << key;
      const auto [other, fresh] = taken.emplace(key, caption);
      EXPECT_TRUE(fresh) << where << " marks " << key << " as \"" << other->second << "\" does";
    }
  }
  EXPECT_GT(listings, 0);
}

}  // namespace
