// The watermark editor of the sample MultiOffice 4500 through `otprint
// properties --do`, as a person uses it: a new watermark from the layout
// tab's menu with a font, a colour and a position, the checks of its OK, the
// choosers' answers and Cancel; and the layout and watermark tabs, which
// take a document's watermark into the user's list when they open.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <fstream>
#include <string>
#include <vector>

#include "pf/common/Scramble.h"
#include "tests/support/Program.h"
#include "tools/otprint/OtprintProgramTestSupport.h"

namespace {

namespace fs = std::filesystem;

const std::string kNew = " --do \"Layout/7010=New...\"";
const std::string kEdit = " --do \"Layout/7010=Edit...\"";

class PropertiesWatermarkEditorTest : public ottest::OtprintProgramTest {
 public:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/otwmeditor-XXXXXX";
    if (mkdtemp(pattern) != nullptr) s_prepared = pattern;
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    if (!s_prepared.empty()) fs::remove_all(s_prepared, ignored);
    s_prepared.clear();
  }

  // The roots the rows start from, made once for the suite: the installed
  // printer; with the user's watermark "Old" (text "OLDTEXT", angle 30)
  // current; and with "Old" and nine more, as many of his own as the user
  // may keep.
  std::string Base() { return Prepared("base"); }
  std::string WithOld() { return Prepared("old"); }
  std::string Full() { return Prepared("full"); }

  // A copy of a prepared root in the test's own machine root.
  std::string CopyOf(const std::string& prepared, const std::string& name) const {
    const fs::path to = fs::path(m_root.Path()) / name;
    fs::remove_all(to);
    fs::copy(fs::path(s_prepared) / prepared, to, fs::copy_options::recursive);
    return name;
  }
  std::string List(const std::string& root) const { return Run(root, "watermark list").out; }

 private:
  ottest::ProgramResult RunPrepared(const std::string& root, const std::string& args) const {
    return ottest::RunOtprint(args, (fs::path(s_prepared) / root).string(), (m_host / "stderr.txt").string());
  }
  std::string Prepared(const std::string& name) {
    const fs::path path = fs::path(s_prepared) / name;
    if (fs::exists(path)) return name;
    if (name == "base") {
      fs::create_directories(path);
      EXPECT_EQ(RunPrepared(name, "install").status, 0);
    } else if (name == "old") {
      fs::copy(fs::path(s_prepared) / Base(), path, fs::copy_options::recursive);
      EXPECT_EQ(RunPrepared(name, "set wmText=OLDTEXT wmAngle=30").status, 0);
      EXPECT_EQ(RunPrepared(name, "watermark save Old").status, 0);
    } else {
      // The nine more made in one sheet, each by the editor's New, and
      // "Old" chosen again before its OK: the rows need only the list full
      // with "Old" current, whatever the others show.
      fs::copy(fs::path(s_prepared) / WithOld(), path, fs::copy_options::recursive);
      std::string fill = "properties";
      for (int i = 1; i < 10; ++i) fill += kNew + " --do \"Name=Mine" + std::to_string(i) + "\" --do ok";
      const auto filled = RunPrepared(name, fill + " --do \"Layout/7010=Old\" --do ok");
      EXPECT_EQ(filled.status, 0) << filled.out << filled.err;
    }
    return name;
  }

  static std::string s_prepared;
};

std::string PropertiesWatermarkEditorTest::s_prepared;

// A new watermark made from the layout tab's menu with the font and colour
// dialogs is stored as the user's and is the job's watermark; editing it
// under another name stores that name too and keeps the first.
TEST_F(PropertiesWatermarkEditorTest, ANewWatermarkFromTheLayoutMenuIsStoredAndPrinted) {
  const std::string root = CopyOf(Base(), "new");
  const auto made = Run(root, "properties" + kNew +
                                  " --do \"Name=Mine\" --do \"Text=HELLO\" --do \"Font=Arial,72,bold,italic\""
                                  " --do \"Colour=#FF8000\" --do \"Bottom right=on\" --do ok");
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  EXPECT_NE(made.out.find("  Dialog \"Watermark\":\n    Name = Mine\n"), std::string::npos) << made.out;
  EXPECT_NE(List(root).find("* \"Mine\" (yours)"), std::string::npos);
  const std::vector<std::string> values =
      UserValues(root, {"wmName", "wmText", "wmColor", "wmPosition", "wmLogfont", "Watermark", "IsOpenWatermarkDialog"});
  EXPECT_EQ(std::vector<std::string>(values.begin(), values.begin() + 4),
            (std::vector<std::string>{"Mine", "HELLO", std::to_string(0x0080FF), "RightBottom"}));
  // The font record in points: height 72, weight 700, italic, the face.
  const std::string font = values[4];
  ASSERT_GE(font.size(), 184u);
  EXPECT_EQ(font.substr(0, 8), "48000000");
  EXPECT_EQ(font.substr(32, 8), "bc020000");
  EXPECT_EQ(font.substr(40, 2), "01");
  EXPECT_EQ(font.substr(56, 16), "4100720069006100");  // "Aria"
  EXPECT_EQ(values[5], "None");
  EXPECT_EQ(values[6], "False");

  const auto renamed = Run(root, "properties" + kEdit + " --do \"Name=Theirs\" --do ok");
  ASSERT_EQ(renamed.status, 0) << renamed.out << renamed.err;
  const std::string list = List(root);
  EXPECT_NE(list.find("  \"Mine\" (yours)\n* \"Theirs\" (yours)"), std::string::npos) << list;
  EXPECT_EQ(UserValues(root, {"wmText"}), std::vector<std::string>{"HELLO"});
}

// The checks of OK, several in one session of the editor: a predefined
// name, a name the user already has (asked with message 30, overwritten
// only on OK) and a bitmap without its file keep the dialog open; so does a
// new name while the list is full, while editing under the same name
// stores without asking.
TEST_F(PropertiesWatermarkEditorTest, OkStoresOnlyWhatTheChecksLetThrough) {
  struct Row {
    const char* what;
    std::string (PropertiesWatermarkEditorTest::*root)();
    std::string actions;  // the sheet's, up to its OK
    bool yes;
    std::vector<std::string> messages;  // the boxes shown, in order
    int staysOpen;                      // how many OKs the dialog refused
    std::vector<std::string> after;     // wmName and wmText as saved
  };
  const Row rows[] = {
      {"new: predefined name, the user's name with Cancel, a bitmap without a file",
       &PropertiesWatermarkEditorTest::WithOld,
       kNew + " --do \"Name=Draft\" --do ok --do \"Name=Old\" --do \"Text=NEWTEXT\" --do ok" +
           " --do \"Name=Logo\" --do \"Kind=Bitmap\" --do ok --do cancel",
       false, {"[Predefined watermark]", "[Confirm replace]", "[Bitmap missing]"}, 3, {"Old", "OLDTEXT"}},
      {"new: the user's name with OK", &PropertiesWatermarkEditorTest::WithOld,
       kNew + " --do \"Name=Old\" --do \"Text=NEWTEXT\" --do ok", true, {"[Confirm replace]"}, 0,
       {"Old", "NEWTEXT"}},
      {"edit with a full list: a new name, then the same name", &PropertiesWatermarkEditorTest::Full,
       kEdit + " --do \"Name=Another\" --do ok --do \"Name=Old\" --do \"Text=EDITED\" --do ok", false,
       {"[List full]"}, 1, {"Old", "EDITED"}},
      {"edit: renamed onto another of the user's, OK", &PropertiesWatermarkEditorTest::Full,
       kEdit + " --do \"Name=Mine1\" --do \"Text=OVER\" --do ok", true, {"[Confirm replace]"}, 0, {"Mine1", "OVER"}},
  };
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string root = CopyOf((this->*row.root)(), "ok" + std::to_string(round++));
    const auto done = Run(root, std::string("properties") + (row.yes ? " --answer yes" : "") + row.actions + " --do ok");
    EXPECT_EQ(done.status, 0) << done.out << done.err;
    size_t at = 0;
    for (const std::string& message : row.messages) {
      at = done.out.find(message, at);
      EXPECT_NE(at, std::string::npos) << message << "\n" << done.out;
    }
    size_t refused = 0;
    for (size_t stay = done.out.find("OK: the dialog stays open"); stay != std::string::npos;
         stay = done.out.find("OK: the dialog stays open", stay + 1))
      ++refused;
    EXPECT_EQ(refused, static_cast<size_t>(row.staysOpen)) << done.out;
    EXPECT_EQ(UserValues(root, {"wmName", "wmText"}), row.after);
  }
}

// A name of blanks is refused when the box is left (message 96) and the
// name before it comes back: left by Tab, or by the press of a click on
// another button than Defaults or Cancel, whose click then does nothing.
TEST_F(PropertiesWatermarkEditorTest, ANameOfBlanksIsRefusedWhenTheBoxIsLeft) {
  for (const char* after : {"", " --do \"Font...=click\""}) {
    SCOPED_TRACE(after);
    const auto done = Run(CopyOf(Base(), "blank"), "properties" + kNew + " --do \"Name=   \"" + after + " --do ok");
    EXPECT_EQ(done.status, 1) << done.out;
    EXPECT_NE(done.out.find("[Text too long]"), std::string::npos) << done.out;
    EXPECT_NE(done.err.find("\"Name\": the box refused \"   \""), std::string::npos) << done.err;
    EXPECT_NE(done.out.find("edit 41002 = New watermark"), std::string::npos) << done.out;
  }
}

// Each chooser takes its dialog's answer; a cancelled dialog, Cancel of the
// editor, and a file that is no bitmap change nothing.
TEST_F(PropertiesWatermarkEditorTest, TheChoosersTakeTheirAnswersAndCancelKeepsEverything) {
  const std::string root = CopyOf(WithOld(), "choosers");
  const std::string before = Settings(root);
  const auto cancelled = Run(root, "properties" + kEdit +
                                       " --do \"Colour=#00FF00\" --do \"Font=Arial,20\" --do \"Name=Else\" --do cancel"
                                       " --do ok");
  EXPECT_EQ(cancelled.status, 0) << cancelled.out << cancelled.err;
  EXPECT_EQ(Settings(root), before);

  const fs::path notBitmap = m_host / "notes.bmp";
  std::ofstream(notBitmap) << "not a bitmap";
  const std::string logo = ottest::SourceDir() + "/samples/wmlogo.bmp";
  const auto chosen = Run(root, "properties" + kEdit + " --do \"Colour=cancel\" --do \"Kind=Bitmap\"" +
                                    " --do \"Bitmap...=" + notBitmap.string() + "\" --do \"Bitmap...=" + logo +
                                    "\" --do ok --do ok");
  EXPECT_EQ(chosen.status, 0) << chosen.out << chosen.err;
  EXPECT_NE(chosen.out.find("[Bitmap not usable]"), std::string::npos) << chosen.out;
  const std::vector<std::string> values =
      UserValues(root, {"wmType", "wmBitmap", "wmColor", "wmAngle", "wmText", "wmLogfont"});
  EXPECT_EQ(values[0], "Bitmap");
  EXPECT_NE(values[1].find("wmlogo.bmp"), std::string::npos) << values[1];
  EXPECT_EQ(values[1].find("notes.bmp"), std::string::npos) << values[1];
  // A bitmap keeps no colour, angle or text of its own.
  EXPECT_EQ(std::vector<std::string>(values.begin() + 2, values.begin() + 5),
            (std::vector<std::string>{"0", "0", "WATERMARK"}));

  // A font outside the sizes the description allows is refused: the dialog
  // is cancelled. A button that opens no dialog takes no answer.
  const std::string font = values[5];
  const auto tooSmall = Run(root, "properties" + kEdit + " --do \"Font=Arial,2\" --do ok --do ok");
  EXPECT_EQ(tooSmall.status, 0) << tooSmall.out << tooSmall.err;
  EXPECT_EQ(UserValues(root, {"wmLogfont"}).front(), font);
  const auto noDialog = Run(root, "properties" + kEdit + " --do \"Defaults=#FF0000\" --do ok --do ok");
  EXPECT_EQ(noDialog.status, 1) << noDialog.out;
  EXPECT_NE(noDialog.err.find("\"Defaults\" opened no dialog to take \"#FF0000\""), std::string::npos)
      << noDialog.err;
}

// Opening the layout or watermark tab takes a watermark the settings name
// but no store holds into the user's list while it has room, else clears
// it; a user's watermark changed since it was stored is stored again on OK
// and reloaded on Cancel; no watermark shows nothing.
TEST_F(PropertiesWatermarkEditorTest, OpeningATabReconcilesTheSettingsWatermark) {
  struct Row {
    const char* what;
    std::string (PropertiesWatermarkEditorTest::*root)();
    const char* set;  // before the sheet opens
    const char* tab;
    bool yes;
    const char* message;
    std::vector<std::string> after;  // wmName and wmAngle as saved
    const char* listed;               // the list's line for the name, or none
  };
  const Row rows[] = {
      {"unknown name, room", &PropertiesWatermarkEditorTest::WithOld, "wmName=Foreign wmAngle=15", "Layout", false,
       "[Watermark added]", {"Foreign", "15"}, "* \"Foreign\" (yours)"},
      {"unknown name, full list", &PropertiesWatermarkEditorTest::Full, "wmName=Foreign wmAngle=15",
       "Watermark/Form", false, "[Watermark not kept]", {"", "45"}, nullptr},
      {"a name of blanks", &PropertiesWatermarkEditorTest::WithOld, "wmName=\"  \"", "Layout", false,
       "[Watermark not kept]", {"", "45"}, nullptr},
      {"changed, OK", &PropertiesWatermarkEditorTest::WithOld, "wmAngle=60", "Watermark/Form", true,
       "[Watermark changed]", {"Old", "60"}, "* \"Old\" (yours)"},
      {"changed, Cancel", &PropertiesWatermarkEditorTest::WithOld, "wmAngle=60", "Layout", false,
       "[Watermark changed]", {"Old", "30"}, "* \"Old\" (yours)"},
      {"no watermark", &PropertiesWatermarkEditorTest::Base, "wmAngle=60", "Layout", false, nullptr,
       {"", "60"}, nullptr},
  };
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string root = CopyOf((this->*row.root)(), "tab" + std::to_string(round++));
    ASSERT_EQ(Run(root, std::string("set ") + row.set).status, 0);
    const auto done = Run(root, std::string("properties") + (row.yes ? " --answer yes" : "") + " --do \"tab:" +
                                    row.tab + "\" --do ok");
    EXPECT_EQ(done.status, 0) << done.out << done.err;
    if (row.message != nullptr) {
      EXPECT_NE(done.out.find(row.message), std::string::npos) << done.out;
    } else {
      EXPECT_EQ(done.out.find("  ["), std::string::npos) << done.out;
    }
    EXPECT_EQ(UserValues(root, {"wmName", "wmAngle"}), row.after);
    if (row.listed != nullptr) {
      const std::string list = List(root);
      EXPECT_NE(list.find(row.listed), std::string::npos) << list;
    }
  }
}

// The first picture of a page that shows pixels of its own drawing (no
// module bitmaps), decoded; false when the page holds none.
struct PreviewPixels {
  int width = 0;
  int height = 0;
  std::vector<BYTE> rgb;
  bool White(int x, int y) const {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return rgb[at] == 255 && rgb[at + 1] == 255 && rgb[at + 2] == 255;
  }
};

bool ReadPreviewPicture(const fs::path& folder, PreviewPixels& pixels) {
  const std::string marker = "alt=\"picture\" data-bitmaps=\"\" src=\"data:image/png;base64,";
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path());
    const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = html.find(marker);
    if (at == std::string::npos) continue;
    const size_t start = at + marker.size();
    const std::string text = html.substr(start, html.find('"', start) - start);
    std::vector<BYTE> png(text.size());
    int written = 0;
    if (Otpf::Base64Decode(text.c_str(), static_cast<int>(text.size()), png.data(), &written,
                           static_cast<int>(png.size())) != 0)
      return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), static_cast<size_t>(written))) return false;
    image.format = PNG_FORMAT_RGB;
    pixels.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.rgb.data(), 0, nullptr)) return false;
    pixels.width = static_cast<int>(image.width);
    pixels.height = static_cast<int>(image.height);
    return true;
  }
  return false;
}

// Each time the Watermark/Form tab opens its preview shows the job's paper
// in the job's orientation: the white page keeps the paper's proportions.
TEST_F(PropertiesWatermarkEditorTest, TheTabsPreviewShowsTheJobsPaper) {
  struct Row {
    const char* set;
    double ratio;  // the page's height by its width
  };
  const Row rows[] = {
      {"PaperSize=A4 Orientation=Portrait", 297.0 / 210},
      {"PaperSize=A4 Orientation=Landscape", 210.0 / 297},
      {"PaperSize=Letter Orientation=Portrait", 11.0 / 8.5},
  };
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.set);
    const std::string root = CopyOf(Base(), "paper" + std::to_string(round++));
    ASSERT_EQ(Run(root, std::string("set ") + row.set).status, 0);
    const fs::path folder = m_host / root;
    const auto shown = Run(root, "properties --html " + folder.string());
    ASSERT_EQ(shown.status, 0) << shown.out << shown.err;
    PreviewPixels pixels;
    ASSERT_TRUE(ReadPreviewPicture(folder, pixels));
    int left = pixels.width, top = pixels.height, right = -1, bottom = -1;
    for (int y = 0; y < pixels.height; ++y)
      for (int x = 0; x < pixels.width; ++x)
        if (pixels.White(x, y)) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, left);
    const double ratio = (bottom - top + 1.0) / (right - left + 1.0);
    EXPECT_NEAR(ratio, row.ratio, 0.05) << (right - left + 1) << " x " << (bottom - top + 1);
  }
}

// A drag in the editor's preview: the person grabs the watermark where the
// picture shows it and lets go where the drag ends; the watermark's centre
// follows the pointer. Two drags from the same picture, one by nothing and
// one 50 pixels to the right, differ by what 50 of the preview's pixels are
// on the page: the sample's Letter page is 181 pixels wide in the preview
// and 784 printable pixels at 96 dpi, so 216.6 pixels, 57.3 mm. Both are
// stored in whole millimetres (tenths that are multiples of 10), and the
// offset box shows the stored value. A watermark repeated over the page
// cannot be dragged.
TEST_F(PropertiesWatermarkEditorTest, ADragInThePreviewWritesWholeMillimetres) {
  std::vector<std::vector<long>> offsets;
  for (const char* drag : {"drag:0,0", "drag:50,0"}) {
    SCOPED_TRACE(drag);
    const std::string root = CopyOf(Base(), std::string("drag") + drag[5]);
    const auto dragged =
        Run(root, "properties" + kNew + " --do \"Name=Moved\" --do \"Preview=" + drag + "\" --do ok");
    ASSERT_EQ(dragged.status, 0) << dragged.out << dragged.err;
    EXPECT_NE(dragged.out.find(std::string("    Preview = ") + drag + "\n"), std::string::npos) << dragged.out;
    const std::vector<std::string> values = UserValues(root, {"wmHorizontal", "wmVertical", "wmName"});
    EXPECT_EQ(values[2], "Moved");
    const long horizontal = std::stol(values[0]);
    const long vertical = std::stol(values[1]);
    EXPECT_EQ(horizontal % 10, 0);
    EXPECT_EQ(vertical % 10, 0);
    // The box shows the stored offset in its unit: millimetres, or inches
    // to one place.
    char inches[32];
    std::snprintf(inches, sizeof inches, "%.1f", horizontal / 254.0);
    EXPECT_TRUE(dragged.out.find("spin box 41038 = " + std::to_string(horizontal / 10) + " ") != std::string::npos ||
                dragged.out.find(std::string("spin box 41038 = ") + inches + " ") != std::string::npos)
        << dragged.out;
    offsets.push_back({horizontal, vertical});
  }
  ASSERT_EQ(offsets.size(), 2u);
  EXPECT_GE(offsets[1][0] - offsets[0][0], 560);
  EXPECT_LE(offsets[1][0] - offsets[0][0], 580);
  EXPECT_EQ(offsets[1][1], offsets[0][1]);

  const std::string repeated = CopyOf(WithOld(), "repeated");
  ASSERT_EQ(Run(repeated, "set wmRepeatOnWholePage=On").status, 0);
  ASSERT_EQ(Run(repeated, "watermark save Old").status, 0);
  const auto still = Run(repeated, "properties" + kEdit + " --do \"Preview=drag:50,20\" --do ok");
  ASSERT_EQ(still.status, 0) << still.out << still.err;
  EXPECT_EQ(UserValues(repeated, {"wmHorizontal", "wmVertical", "wmRepeatOnWholePage"}),
            (std::vector<std::string>{"0", "0", "On"}));

  // What is no drag is named.
  const auto wrong = Run(CopyOf(Base(), "wrong"), "properties" + kNew + " --do \"Preview=drag:fifty\" --do ok");
  EXPECT_EQ(wrong.status, 1) << wrong.out;
  EXPECT_NE(wrong.err.find("\"Preview\" takes drag:DX,DY"), std::string::npos) << wrong.err;
}

}  // namespace

namespace {

// The layout tab as a new user tries it: the page layout, pages per sheet
// and page order are saved and the picture shows that layout; while the
// booklet switch is on, the page-layout buttons, which cannot undo the
// booklet, are greyed.
TEST_F(PropertiesWatermarkEditorTest, TheLayoutTabSavesTheLayoutItPictures) {
  const std::string root = CopyOf(Base(), "layout");
  const auto chosen = Run(root, "properties --do \"Layout/Normal=on\" --do \"Layout/Pages per sheet=4\""
                                " --do \"Layout/Page order=Top to bottom, then left\"");
  ASSERT_EQ(chosen.status, 0) << chosen.out << chosen.err;
  EXPECT_EQ(UserValues(root, {"PageLayout", "MultipleUp", "ImageOrder"}),
            (std::vector<std::string>{"None", "4Up", "Converse_Vert"}));
  // Colour, four pages, portrait, columns from the right, no borders, not
  // turned.
  const std::string sheet = Run(root, "properties --json").out;
  EXPECT_NE(sheet.find("\"id\": 7007, \"caption\": \"\", \"value\": \"\", \"enabled\": true, \"shown\": true, "
                       "\"state\": \"normal\", \"tip\": \"Pages per sheet\""),
            std::string::npos);
  EXPECT_NE(sheet.find("\"bitmaps\": [40332]"), std::string::npos);

  ASSERT_EQ(Run(root, "set BookletLayout=On PageLayout=Booklet").status, 0);
  const auto booklet = Run(root, "properties --do \"Layout/Poster=on\"");
  EXPECT_EQ(booklet.status, 1);
  EXPECT_NE(booklet.err.find("\"Poster\" is disabled"), std::string::npos) << booklet.out << booklet.err;
  EXPECT_EQ(UserValues(root, {"PageLayout", "BookletLayout"}), (std::vector<std::string>{"Booklet", "On"}));
}

}  // namespace
