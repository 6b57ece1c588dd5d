// Text on a device context: TrueType faces of the machine root's Fonts
// folder measured through FreeType, and the families GDI enumerates.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "tests/support/MachineRoot.h"
#include <windows.h>

namespace {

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
    LOGFONTW logical{};
    std::char_traits<char16_t>::copy(reinterpret_cast<char16_t*>(logical.lfFaceName), face,
                                     std::char_traits<char16_t>::length(face));
    logical.lfHeight = height;
    logical.lfWeight = weight;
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

}  // namespace
