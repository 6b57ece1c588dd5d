// Text on a device context: TrueType faces of the machine root's Fonts
// folder measured through FreeType, and the families GDI enumerates.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "pal/base/machine.h"
#include "pal/gdi32/devicecontext.h"
#include "tests/support/MachineRoot.h"
#include <windows.h>

namespace {

// A logical font of a face, height and weight, the rest left as zeros.
LOGFONTW LogicalFont(const char16_t* face, LONG height, LONG weight) {
  LOGFONTW logical{};
  std::char_traits<char16_t>::copy(reinterpret_cast<char16_t*>(logical.lfFaceName), face,
                                   std::char_traits<char16_t>::length(face));
  logical.lfHeight = height;
  logical.lfWeight = weight;
  return logical;
}

class TextMetricsTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    m_hdc = GetDC(nullptr);
    ASSERT_NE(m_hdc, nullptr);
  }
  void TearDown() override {
    if (m_font != nullptr) DeleteObject(m_font);
    ReleaseDC(nullptr, m_hdc);
  }
  void Select(const char16_t* face, LONG height, LONG weight = FW_NORMAL) {
    const LOGFONTW logical = LogicalFont(face, height, weight);
    if (m_font != nullptr) DeleteObject(m_font);
    m_font = CreateFontIndirectW(&logical);
    SelectObject(m_hdc, m_font);
  }
  SIZE Extent(const std::u16string& text) {
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32W(m_hdc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()),
                                      &size));
    return size;
  }
  HDC m_hdc = nullptr;
  HFONT m_font = nullptr;
};

TEST_F(TextMetricsTest, TrueTypeFacesMeasureTheirText) {
  // Liberation Mono has the metrics of Courier New: 0.6 em per character.
  Select(u"Liberation Mono", -100);
  TEXTMETRICW metrics{};
  ASSERT_TRUE(GetTextMetricsW(m_hdc, &metrics));
  EXPECT_EQ(metrics.tmAveCharWidth, 60);
  EXPECT_GE(metrics.tmHeight, 100);
  EXPECT_EQ(metrics.tmHeight, metrics.tmAscent + metrics.tmDescent);
  EXPECT_EQ(metrics.tmPitchAndFamily & 1, 0);  // a fixed pitch
  EXPECT_EQ(Extent(u"abcde").cx, 300);
  EXPECT_EQ(Extent(u"").cx, 0);
  // A proportional face: "i" is narrower than "W".
  Select(u"Liberation Sans", -100);
  EXPECT_LT(Extent(u"iiii").cx, Extent(u"WWWW").cx);
  // A bold request takes the bold face of the family.
  Select(u"Liberation Sans", -100, FW_BOLD);
  ASSERT_TRUE(GetTextMetricsW(m_hdc, &metrics));
  EXPECT_EQ(metrics.tmWeight, FW_BOLD);
  // An unknown face falls back to a sans-serif face.
  Select(u"No Such Face", -100);
  EXPECT_GT(Extent(u"x").cx, 0);
  EXPECT_FALSE(GetTextExtentPoint32W(m_hdc, nullptr, 3, nullptr));
  // The desktop draws no text in the stand-in.
  EXPECT_FALSE(ExtTextOutW(m_hdc, 0, 0, 0, nullptr, reinterpret_cast<LPCWSTR>(u"x"), 1, nullptr));
}

int CountTextFamilies(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  auto* names = reinterpret_cast<std::vector<std::u16string>*>(param);
  if (type == TRUETYPE_FONTTYPE) names->push_back(reinterpret_cast<const char16_t*>(font->lfFaceName));
  return 1;
}

TEST_F(TextMetricsTest, FamiliesOfTheFontsFolderAreEnumerated) {
  LOGFONTW all{};
  std::vector<std::u16string> names;
  EXPECT_EQ(EnumFontFamiliesExW(m_hdc, &all, &CountTextFamilies, reinterpret_cast<LPARAM>(&names), 0), 1);
  EXPECT_NE(std::find(names.begin(), names.end(), u"Liberation Serif"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), u"DejaVu Sans"), names.end());
  LOGFONTW serif{};
  std::char_traits<char16_t>::copy(reinterpret_cast<char16_t*>(serif.lfFaceName), u"liberation serif", 16);
  names.clear();
  EnumFontFamiliesExW(m_hdc, &serif, &CountTextFamilies, reinterpret_cast<LPARAM>(&names), 0);
  ASSERT_FALSE(names.empty());
  for (const std::u16string& name : names) EXPECT_EQ(name, u"Liberation Serif");
}

int CollectFullNames(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  auto* names = reinterpret_cast<std::vector<std::u16string>*>(param);
  const auto* full = reinterpret_cast<const ENUMLOGFONTW*>(font);
  if (type == TRUETYPE_FONTTYPE) names->push_back(reinterpret_cast<const char16_t*>(full->elfFullName));
  return 1;
}

TEST_F(TextMetricsTest, FamiliesAreEnumeratedOnceEachAndAFamilyByItsFaces) {
  std::vector<std::u16string> families;
  EXPECT_EQ(EnumFontFamiliesW(m_hdc, nullptr, &CountTextFamilies, reinterpret_cast<LPARAM>(&families)), 1);
  EXPECT_EQ(std::count(families.begin(), families.end(), u"Liberation Sans"), 1);
  std::vector<std::u16string> faces;
  EnumFontFamiliesW(m_hdc, W("liberation sans"), &CollectFullNames, reinterpret_cast<LPARAM>(&faces));
  EXPECT_NE(std::find(faces.begin(), faces.end(), u"Liberation Sans"), faces.end());
  EXPECT_NE(std::find(faces.begin(), faces.end(), u"Liberation Sans Bold"), faces.end());
  EXPECT_EQ(EnumFontFamiliesW(nullptr, nullptr, &CountTextFamilies, 0), 0);
}

std::vector<std::u16string> TrueTypeFamilies(HDC hdc) {
  LOGFONTW all{};
  std::vector<std::u16string> names;
  EnumFontFamiliesExW(hdc, &all, &CountTextFamilies, reinterpret_cast<LPARAM>(&names), 0);
  return names;
}

// The faces are read once and kept while the folder stays as it is; a font
// taken out of the folder, or put back, shows at the next call.
TEST_F(TextMetricsTest, TheFontsFolderIsReadAgainWhenItChanges) {
  namespace fs = std::filesystem;
  auto has = [](const std::vector<std::u16string>& names, const char16_t* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  ASSERT_TRUE(has(TrueTypeFamilies(m_hdc), u"Liberation Serif"));
  const fs::path folder = pal::MapPath(W("C:\\Windows\\Fonts"));
  const fs::path aside = folder.parent_path() / "FontsAside";
  fs::create_directories(aside);
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().rfind("LiberationSerif", 0) == 0)
      fs::rename(entry.path(), aside / entry.path().filename());
  EXPECT_FALSE(has(TrueTypeFamilies(m_hdc), u"Liberation Serif"));
  EXPECT_TRUE(has(TrueTypeFamilies(m_hdc), u"Liberation Sans"));
  for (const auto& entry : fs::directory_iterator(aside)) fs::rename(entry.path(), folder / entry.path().filename());
  EXPECT_TRUE(has(TrueTypeFamilies(m_hdc), u"Liberation Serif"));
}

// Screen contexts share the TrueType realisations the process keeps.
class KeptScreenFontsTest : public ottest::MachineRootTest {
 protected:
  void TearDown() override {
    for (HFONT font : m_fonts) DeleteObject(font);
    pal::SetKeepScreenFonts(true);
    pal::SetDisplayDpi(96, 96);
  }
  HFONT Font(const char16_t* face, LONG height, LONG weight = FW_NORMAL) {
    const LOGFONTW logical = LogicalFont(face, height, weight);
    m_fonts.push_back(CreateFontIndirectW(&logical));
    return m_fonts.back();
  }
  std::vector<HFONT> m_fonts;
};

// What a screen context makes of a text in a font: its extent, the font's
// metrics and the outlines it adds to a path.
struct TextOnScreen {
  SIZE extent{};
  TEXTMETRICW metrics{};
  std::vector<POINT> points;
  std::vector<BYTE> types;
};

bool operator==(const TextOnScreen& a, const TextOnScreen& b) {
  const auto same = [](const POINT& p, const POINT& q) { return p.x == q.x && p.y == q.y; };
  return a.extent.cx == b.extent.cx && a.extent.cy == b.extent.cy &&
         std::memcmp(&a.metrics, &b.metrics, sizeof a.metrics) == 0 && a.types == b.types &&
         std::equal(a.points.begin(), a.points.end(), b.points.begin(), b.points.end(), same);
}

// The text measured and drawn into a path on a new screen context.
TextOnScreen OnScreen(HFONT font, const std::u16string& text) {
  TextOnScreen out;
  HDC hdc = GetDC(nullptr);
  EXPECT_NE(hdc, nullptr);
  SelectObject(hdc, font);
  const auto* units = reinterpret_cast<LPCWSTR>(text.c_str());
  const int count = static_cast<int>(text.size());
  EXPECT_TRUE(GetTextExtentPoint32W(hdc, units, count, &out.extent));
  EXPECT_TRUE(GetTextMetricsW(hdc, &out.metrics));
  EXPECT_TRUE(BeginPath(hdc));
  EXPECT_TRUE(TextOutW(hdc, 3, 5, units, count));
  EXPECT_TRUE(EndPath(hdc));
  const int points = GetPath(hdc, nullptr, nullptr, 0);
  if (points > 0) {
    out.points.resize(static_cast<size_t>(points));
    out.types.resize(static_cast<size_t>(points));
    EXPECT_EQ(GetPath(hdc, out.points.data(), out.types.data(), points), points);
  }
  ReleaseDC(nullptr, hdc);
  return out;
}

LONG Width(HFONT font, const std::u16string& text) { return OnScreen(font, text).extent.cx; }

TEST_F(KeptScreenFontsTest, ContextsAskingForTheSameFontShareOneRealisation) {
  HFONT sans = Font(u"Liberation Sans", -20);
  Width(sans, u"x");
  const size_t realised = pal::TrueTypeFacesRealized();
  Width(sans, u"x");
  Width(Font(u"Liberation Sans", -20), u"x");  // the same logical font through another handle
  EXPECT_EQ(pal::TrueTypeFacesRealized(), realised);
  // Any other size, face, style or resolution is a realisation of its own,
  // made once and then shared as well.
  const std::vector<std::tuple<const char16_t*, LONG, LONG, int>> others = {
      {u"Liberation Sans", -21, FW_NORMAL, 96},
      {u"Liberation Mono", -20, FW_NORMAL, 96},
      {u"Liberation Sans", -20, FW_BOLD, 96},
      {u"Liberation Sans", -20, FW_NORMAL, 120},
  };
  for (const auto& [face, height, weight, dpi] : others) {
    SCOPED_TRACE(std::to_string(height) + "/" + std::to_string(weight) + "/" + std::to_string(dpi));
    pal::SetDisplayDpi(dpi, dpi);
    HFONT font = Font(face, height, weight);
    const size_t before = pal::TrueTypeFacesRealized();
    Width(font, u"x");
    EXPECT_EQ(pal::TrueTypeFacesRealized(), before + 1);
    Width(font, u"x");
    EXPECT_EQ(pal::TrueTypeFacesRealized(), before + 1);
  }
}

// Sharing changes nothing a context measures or draws, whatever the other
// contexts did with the realisation before: characters the face lacks (a
// Han character the Fonts folder has no face for) included.
TEST_F(KeptScreenFontsTest, TextIsTheSameWithAndWithoutKeptFonts) {
  const std::vector<std::pair<const char16_t*, LONG>> fonts = {
      {u"Liberation Sans", -13}, {u"Liberation Serif", -27}, {u"DejaVu Sans Mono", 16}};
  const std::vector<std::u16string> texts = {u"Hello, world", u"iiiWWW \u20ac \u00fc", u"\u6f22\u5b57 and \u4e2d\u6587",
                                             u"\u4e2d"};
  const auto all = [&] {
    std::vector<TextOnScreen> seen;
    for (const auto& [face, height] : fonts)
      for (const std::u16string& text : texts) seen.push_back(OnScreen(Font(face, height), text));
    return seen;
  };
  const std::vector<TextOnScreen> kept = all();
  pal::SetKeepScreenFonts(false);
  const std::vector<TextOnScreen> own = all();
  ASSERT_EQ(kept.size(), own.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(kept[i].points.empty());
    EXPECT_TRUE(kept[i] == own[i]);
  }
}

// Another machine root's Fonts folder chooses its own faces for the same
// logical font, and the first root's are its own again afterwards.
TEST_F(KeptScreenFontsTest, AnotherMachineRootGetsItsOwnFaces) {
  HFONT sans = Font(u"Liberation Sans", -40);
  HFONT dejaVu = Font(u"DejaVu Sans", -40);
  const std::u16string text = u"iiiiWWWW";
  const LONG liberationWidth = Width(sans, text), dejaVuWidth = Width(dejaVu, text);
  ASSERT_NE(liberationWidth, dejaVuWidth);
  {
    ottest::ScopedMachineRoot other;
    // Only DejaVu Sans in this root's folder: Liberation Sans falls back to it.
    const std::filesystem::path folder = pal::MapPath(W("C:\\Windows\\Fonts"));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", folder / "DejaVuSans.ttf");
    EXPECT_EQ(Width(sans, text), dejaVuWidth);
  }
  EXPECT_EQ(Width(sans, text), liberationWidth);
}

// Threads measuring and drawing through one realisation, each filling in
// the faces for characters it lacks, see what one context alone sees.
TEST_F(KeptScreenFontsTest, ThreadsShareARealisationAndItsFallbacks) {
  const std::vector<std::u16string> texts = {u"\u6f22\u5b57", u"plain text", u"\u4e2d\u6587 \u0416 \u03a9", u"\u65e5"};
  HFONT font = Font(u"Liberation Sans", -17);
  pal::SetKeepScreenFonts(false);
  std::vector<TextOnScreen> alone;
  for (const std::u16string& text : texts) alone.push_back(OnScreen(font, text));
  pal::SetKeepScreenFonts(true);
  constexpr int kThreads = 4;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < texts.size(); ++i) {
          const size_t k = (i + static_cast<size_t>(t)) % texts.size();  // each thread in its own order
          if (!(OnScreen(font, texts[k]) == alone[k])) ++mismatches[static_cast<size_t>(t)];
        }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

}  // namespace
