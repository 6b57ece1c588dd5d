/*
 * Checks the keyword readers, the code-page conversions, the registry base key and the version
 * test by their results and by what they leave in the caller's variables. The keyword cases put
 * values into the map of an engine double and need no printer. The wide-to-code-page cases name
 * their code pages, while the ANSI conversions and the registry key run on a machine-root fixture,
 * since they depend on the machine's code page or on an installed printer. Names, keys and copies
 * come back as global memory, which the tests free with GlobalFree.
 */
#include "render/base/KeywordReaders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/EngineModelDouble.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"
#include "pf/description/DXDSingleton.h"

namespace {

using namespace Otrender;

// The output starts at 0x55, which is no reader's answer, so finding it unchanged shows that a
// failed read wrote nothing.
TEST(KeywordReadersTest, ColourKindAndDeviceModeTakeWholeCaseSensitiveValues) {
  struct Case {
    const char* keyword;
    const char* value;  // null: the keyword is missing
    int result;
    BYTE answer;  // the output's value after the read (it starts at 0x55)
  };
  // "color" differs only in case and "COLOR " only by a trailing blank; both fail, so a reader may
  // neither fold case nor trim.
  const Case cases[] = {
      {"*RMColorDevice:", "BW", 0, 1},
      {"*RMColorDevice:", "COLOR", 0, 2},
      {"*RMColorDevice:", "COLORONLY", 0, 18},
      {"*RMColorDevice:", "color", 1, 0x55},
      {"*RMColorDevice:", "COLOR ", 1, 0x55},
      {"*RMColorDevice:", nullptr, 1, 0x55},
      {"*RMDeviceMode:", "PRINTER", 0, 0},
      {"*RMDeviceMode:", "DIRECTFAX", 0, 1},
      {"*RMDeviceMode:", "PRINTER_WZ", 0, 2},
      {"*RMDeviceMode:", "MF_WZ", 0, 3},
      {"*RMDeviceMode:", "PRINTER ", 1, 0x55},
      {"*RMDeviceMode:", "", 1, 0x55},
  };
  for (const Case& c : cases) {
    // A fresh double for each case keeps the keyword of one case from answering the next, which
    // matters for the missing-keyword case.
    ottest::EngineOverDouble engine;
    if (c.value != nullptr) engine.model->keywords[c.keyword] = c.value;
    BYTE out = 0x55;
    const bool colour = std::strcmp(c.keyword, "*RMColorDevice:") == 0;
    const int result = colour ? UtilGetColorDeviceKind(&engine.context, &out)
                              : UtilGetDeviceMode(&engine.context, &out);
    EXPECT_EQ(result, c.result) << c.keyword << " " << (c.value ? c.value : "(none)");
    EXPECT_EQ(out, c.answer) << c.keyword << " " << (c.value ? c.value : "(none)");
  }
  // A null output fails although the keyword is present, and so does a null context.
  ottest::EngineOverDouble engine;
  engine.model->keywords["*RMColorDevice:"] = "BW";
  EXPECT_EQ(UtilGetColorDeviceKind(&engine.context, nullptr), 1);
  BYTE out = 0;
  EXPECT_EQ(UtilGetColorDeviceKind(nullptr, &out), 1);
}

TEST(KeywordReadersTest, FontStreamAndModuleNames) {
  ottest::EngineOverDouble engine;
  LONG stream = 7;
  // The keyword is still missing here, so the read fails and the caller's 7 must survive.
  EXPECT_EQ(UtilGetFontStream(&engine.context, &stream), 1);
  EXPECT_EQ(stream, 7);
  // The sign is taken and reading stops at the first character that is no digit, so "-12abc" gives
  // -12.
  engine.model->keywords["*RMFontStream:"] = "-12abc";
  EXPECT_EQ(UtilGetFontStream(&engine.context, &stream), 0);
  EXPECT_EQ(stream, -12);

  engine.model->keywords["*RMZieDLL:"] = "otzie.dll";
  engine.model->keywords["*RMMMRDLL:"] = "otmmr.dll";
  WCHAR* name = nullptr;
  ASSERT_EQ(UtilGetRmModuleName(&engine.context, kRmModuleZie, &name), 0);
  EXPECT_EQ(WString(name), W("otzie.dll"));
  GlobalFree(name);
  ASSERT_EQ(UtilGetRmModuleName(&engine.context, kRmModuleMmr, &name), 0);
  EXPECT_EQ(WString(name), W("otmmr.dll"));
  GlobalFree(name);
  // Reset after the free, so the last check proves that neither failing call stored a pointer.
  name = nullptr;
  EXPECT_EQ(UtilGetRmModuleName(&engine.context, kRmModuleZieIf, &name), 1);  // keyword missing
  EXPECT_EQ(UtilGetRmModuleName(&engine.context, 2, &name), 1);               // no such kind
  EXPECT_EQ(name, nullptr);
}

TEST(KeywordReadersTest, WideToCodePageCountsEveryByteOfTheText) {
  struct Case {
    UINT codePage;
    const char16_t* text;
    // Counts the terminator: "abc" needs 3 + 1 = 4 bytes.
    int sizeQuery;        // outBytes 0
    const char* bytes;    // the converted text
  };
  const Case cases[] = {
      {1252, u"abc", 4, "abc"},
      {1252, u"", 1, ""},
      {1252, u"\u00e9t\u00e9", 4, "\xe9t\xe9"},
      {932, u"\u65e5\u672c", 5, "\x93\xfa\x96\x7b"},
      {932, u"a\uff71", 3, "a\xb1"},  // half-width katakana is one byte
      // Three and four bytes a character in UTF-8, not two.
      {CP_UTF8, u"\u65e5\u672c", 7, "\xe6\x97\xa5\xe6\x9c\xac"},
      {CP_UTF8, u"x\U0001F600", 6, "x\xf0\x9f\x98\x80"},
  };
  for (const Case& c : cases) {
    // The emoji case is a surrogate pair in this 16-bit text but one character of four bytes in
    // UTF-8, so its query is 1 + 4 + 1 = 6.
    const auto* text = reinterpret_cast<LPCWSTR>(c.text);
    EXPECT_EQ(UtilWideToCodePage(c.codePage, text, nullptr, 0), c.sizeQuery) << c.codePage;
    // A buffer of exactly the queried size takes the text and its terminator.
    std::string out(static_cast<size_t>(c.sizeQuery) + 2, '#');
    // The result leaves the terminator out, so it is one below the query: 6 against 7 for the two
    // kanji in UTF-8.
    EXPECT_EQ(UtilWideToCodePage(c.codePage, text, out.data(), c.sizeQuery), c.sizeQuery - 1) << c.codePage;
    EXPECT_STREQ(out.c_str(), c.bytes) << c.codePage;
    // The string is two bytes longer than the size passed, so this index is the first byte beyond
    // the buffer the call was told about.
    EXPECT_EQ(out[static_cast<size_t>(c.sizeQuery)], '#') << "wrote past the buffer, code page " << c.codePage;
  }
  char small[3] = {'#', '#', '#'};
  EXPECT_EQ(UtilWideToCodePage(CP_UTF8, W("\u65e5"), small, 3), 0);  // three bytes need four
  // A text that does not fit leaves an empty text behind, not a partial character.
  EXPECT_EQ(small[0], 0);
  EXPECT_EQ(small[2], '#');
  EXPECT_EQ(UtilWideToCodePage(1252, W("abc"), small, -1), 0);
  EXPECT_EQ(UtilWideToCodePage(1252, W("abc"), nullptr, 3), 0);
}

class KeywordReadersRootTest : public ottest::MachineRootTest {};

TEST_F(KeywordReadersRootTest, AnsiConversionsFollowTheMachineCodePage) {
  WCHAR whole[8];
  // The non-zero fill means the terminator must come from the call and not from memory that
  // happened to be zero.
  std::memset(whole, 0xEE, sizeof whole);
  UtilAnsiToWideBuffer(whole, "abc", 0);  // the text's length plus one
  EXPECT_EQ(WString(whole), W("abc"));
  WCHAR cut[3];
  // Exactly full: two characters and the zero in the third place, so nothing is cut.
  UtilAnsiToWideBuffer(cut, "ab", 3);
  EXPECT_EQ(WString(cut), W("ab"));

  WCHAR out[8] = {};
  // The literal is split because a hex escape would otherwise take the following b as another
  // digit.
  EXPECT_EQ(UtilAnsiToWideCount(932, out, "a\x93\xfa" "b", 8), 3);  // the double-byte character counts once
  EXPECT_EQ(WString(out), W("a\u65e5b"));
  EXPECT_EQ(UtilAnsiToWideCount(932, nullptr, "\x93\xfa\x96\x7b", 0), 2);
  EXPECT_EQ(UtilAnsiToWideCount(0, nullptr, "\x93\xfa", 0), 2);  // 1252: every byte

  EXPECT_EQ(UtilResolveCodePage(932), 932u);
  // 0 is the system's alias for the ANSI code page; it resolves to the actual number, as an
  // unknown page does.
  EXPECT_EQ(UtilResolveCodePage(0), 1252u);
  EXPECT_EQ(UtilResolveCodePage(12345), 1252u);

  char* narrow = UtilWideToAnsiCopy(W("\u00e9t\u00e9"));
  ASSERT_NE(narrow, nullptr);
  EXPECT_STREQ(narrow, "\xe9t\xe9");
  GlobalFree(narrow);
  DWORD count = 0;
  WCHAR* wide = UtilAnsiToWideCopy("\xe9t\xe9", &count);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(WString(wide), W("\u00e9t\u00e9"));
  EXPECT_EQ(count, 3u);
  GlobalFree(wide);

  // The same two bytes now make one character, so the ANSI code page has to be looked up at each
  // call and not remembered.
  ASSERT_TRUE(pal::SetAnsiCodePage(932));
  EXPECT_EQ(UtilAnsiToWideCount(0, nullptr, "\x93\xfa", 0), 1);
  EXPECT_EQ(UtilResolveCodePage(12345), 932u);
}

TEST_F(KeywordReadersRootTest, RegistryBaseKeyAlwaysGetsOneMoreBackslash) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("K1"), ottest::kSampleMonoDriver), ERROR_SUCCESS);
  ottest::ScopedPrinter printer(W("K1"), PRINTER_ACCESS_USE);
  Otpf::CDXDSingleton singleton;
  // The sub-key is text from the device description, so the PDEV object needs both the printer and
  // its description before the key is read.
  COemPDEVUni pdev(printer.Get());
  pdev.SetDescription(singleton.GetDescription(printer.Get()));
  EnginePdev context;
  context.pdev = &pdev;
  WCHAR* key = nullptr;
  ASSERT_EQ(UtilGetRegistryBaseKey(&context, &key), 0);
  EXPECT_EQ(WString(key), W("Software\\OT Office\\LaserOffice 3200\\"));
  GlobalFree(key);

  // A sub-key that already ends in a backslash gets one more.
  const std::string folder = m_root.Path() + "/family";
  // The family is edited below, so the test works on a copy under its own root.
  std::filesystem::copy(ottest::SampleFamilyFolder(), folder, std::filesystem::copy_options::recursive);
  {
    std::ifstream in(folder + "/otlp3200.dxd");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string from = "*RegSubKey: \"OT Office\\LaserOffice 3200\"";
    // Without this check a changed sample would make the replace throw on npos instead of failing
    // with a clear message.
    ASSERT_NE(text.find(from), std::string::npos);
    text.replace(text.find(from), from.size(), "*RegSubKey: \"OT Office\\LaserOffice 3200\\\"");
    // The temporary stream is closed at the end of this statement, so the edited file is complete
    // before the printer is installed from it.
    std::ofstream(folder + "/otlp3200.dxd", std::ios::trunc) << text;
  }
  ASSERT_EQ(ottest::InstallSamplePrinter(W("K2"), ottest::kSampleMonoDriver, folder), ERROR_SUCCESS);
  ottest::ScopedPrinter second(W("K2"), PRINTER_ACCESS_USE);
  COemPDEVUni slashed(second.Get());
  slashed.SetDescription(singleton.GetDescription(second.Get()));
  context.pdev = &slashed;
  ASSERT_EQ(UtilGetRegistryBaseKey(&context, &key), 0);
  EXPECT_EQ(WString(key), W("Software\\OT Office\\LaserOffice 3200\\\\"));
  GlobalFree(key);

  // Without a printer there is no key: an empty text, not a lone backslash.
  EnginePdev bare;
  ASSERT_EQ(UtilGetRegistryBaseKey(&bare, &key), 1);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(WString(key), W(""));
  GlobalFree(key);
}

// The second call takes the remembered answer, which must agree with the first.
TEST(KeywordReadersTest, VersionTestSeesAWindowsLaterThanXp) {
  EXPECT_EQ(UtilIsXpOrLater(), 1);
  EXPECT_EQ(UtilIsXpOrLater(), 1);
}

}  // namespace
