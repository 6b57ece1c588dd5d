/*
 * Checks the locale, text, process and document-name helpers, mostly with tables of inputs and
 * expected results. StringTable replaces the string modules and counts the loads, so a test can
 * check both the text made and how often a template was asked for. PrefixManager offers just the
 * three methods the prefix templates call. Tests that set the user locale, the registry, a printer
 * or the command line run on the machine fixture. The string source and the display resolution
 * outlive a test, so the tests that change them set them back at their end.
 */
#include "pf/common/LocaleHelpers.h"

#include <gtest/gtest.h>

#include <map>

#include "pal/base/machine.h"
#include <winreg.h>
#include "pf/description/DXDSingleton.h"
#include "pf/description/DeviceDescription.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace Otpf {
namespace {

// String modules as a table: id -> text; counts the loads.
class StringTable : public IResourceHandler {
 public:
  explicit StringTable(std::map<UINT, WString> strings) : m_strings(std::move(strings)) {}
  // These overrides find nothing, so a text can only come from LoadStringFromList, the one method
  // that counts.
  HMODULE FindModule(const WString&, UINT, LPCWSTR) override { return nullptr; }
  void SetDirectory(const WString&) override {}
  bool LoadString(CDeviceDescription_PlugIn*, UINT, WString&) override { return false; }
  // A miss counts as a load too and leaves the text untouched. That lets a test tell a template
  // known to be missing from one that is asked for again and again.
  bool LoadStringFromList(const WString& list, UINT id, WString& text) override {
    ++loads;
    lastList = list;
    auto it = m_strings.find(id);
    if (it == m_strings.end()) return false;
    text = it->second;
    return true;
  }
  int loads = 0;
  WString lastList;

 private:
  std::map<UINT, WString> m_strings;
};

// The decimal template has a "." on purpose: the code under test must put the caller's separator
// in its place.
StringTable Templates() {
  return StringTable({{IDS_PAPERSIZE_MM, W("%1 (%2 x %3 mm)")},
                      {IDS_PAPERSIZE_INCH, W("%1 (%2 x %3 in)")},
                      {IDS_DECIMAL_TENTHS, W("%1.%2")}});
}

class LocaleHelpersTest : public ottest::MachineRootTest {};

// A tenths value splits into units and one digit: 85 gives 8 and 5, while 80 has no remainder and
// ends before any template is asked for.
TEST_F(LocaleHelpersTest, FormatTenths) {
  StringTable strings = Templates();
  EXPECT_EQ(FormatTenths(&strings, W("str.dll"), W(","), 80), W("8"));
  EXPECT_EQ(strings.loads, 0);  // a whole number needs no template
  EXPECT_EQ(FormatTenths(&strings, W("str.dll"), W(","), 85), W("8,5"));
  EXPECT_EQ(strings.loads, 1);
  EXPECT_EQ(strings.lastList, W("str.dll"));
  // Below one unit the zero is still written, so 5 tenths read "0.5" and not ".5".
  EXPECT_EQ(FormatTenths(&strings, W("str.dll"), W("."), 5), W("0.5"));
  // Without a template the number is still written.
  StringTable empty({});
  // A handler that finds nothing and no handler at all end in the same plain text: 116 becomes
  // "11", the separator and "6".
  EXPECT_EQ(FormatTenths(&empty, W("x"), W(","), 116), W("11,6"));
  EXPECT_EQ(FormatTenths(nullptr, W("x"), W("."), 116), W("11.6"));
}

// A module's template that names more inserts than the text has is not
// formatted (that would read past the inserts): the plain text is used.
TEST_F(LocaleHelpersTest, TemplateNamingMissingInsertsFallsBack) {
  // German (Germany) is a metric locale, so the millimetre template is the one asked for.
  ASSERT_TRUE(pal::SetUserLocale(0x0407));
  // The size text has three inserts and the tenths text two, so %4, %99 and the %3 of the tenths
  // template each name one that is not there.
  StringTable strings({{IDS_PAPERSIZE_MM, W("%1 (%2 x %3 mm) %4 %99")}, {IDS_DECIMAL_TENTHS, W("%1.%2%3")}});
  EXPECT_EQ(FormatTenths(&strings, W("str.dll"), W(","), 85), W("8,5"));
  EXPECT_EQ(FormatPaperSizeText(&strings, W("str.dll"), W("A4"), W(","), 210000, 297000), W("A4 (210 x 297 mm)"));
  // "%%" is a percent sign, not an insert.
  StringTable percent({{IDS_PAPERSIZE_MM, W("%1 %%4 (%2 x %3 mm)")}});
  // A scan that took the second "%" together with the 4 would see insert 4 and refuse this
  // template. The pair has to be skipped as a whole.
  EXPECT_EQ(FormatPaperSizeText(&percent, W("str.dll"), W("A4"), W(","), 210000, 297000), W("A4 %4 (210 x 297 mm)"));
}

// Sizes are cut, not rounded. 215900 microns are 215.9 mm and show as 215. In inches 210000
// microns are 8.267, which is 82 tenths, so "8.2"; 279400 are exactly 11, so no decimal part is
// written.
TEST_F(LocaleHelpersTest, PaperSizeTextFollowsTheMeasurementSystem) {
  StringTable strings = Templates();
  struct Case {
    LCID locale;
    DWORD width, length;
    const char16_t* expected;
  };
  const Case cases[] = {
      {0x0407, 210000, 297000, u"A4 (210 x 297 mm)"},
      {0x0407, 215900, 279400, u"A4 (215 x 279 mm)"},
      {0x0409, 210000, 297000, u"A4 (8.2 x 11.6 in)"},
      {0x0409, 215900, 279400, u"A4 (8.5 x 11 in)"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(pal::SetUserLocale(c.locale));
    EXPECT_EQ(FormatPaperSizeText(&strings, W("str.dll"), W("A4"), W("."), c.width, c.length), c.expected);
  }
  // The user's own measurement setting decides.
  ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_IMEASURE, W("0")));
  // The loop above ended on the US locale, so the millimetres here can only come from the
  // measurement setting, where "0" means metric.
  EXPECT_EQ(FormatPaperSizeText(&strings, W("str.dll"), W("Letter"), W(","), 215900, 279400),
            W("Letter (215 x 279 mm)"));
  ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_IMEASURE, W("1")));
  // The separator is the caller's argument, not the locale's: the US locale still gives "8,2"
  // here.
  EXPECT_EQ(FormatPaperSizeText(&strings, W("str.dll"), W("A4"), W(","), 210000, 297000), W("A4 (8,2 x 11,6 in)"));
}

// A list's texts are those of FormatPaperSizeText, each template loaded
// once for the whole list.
TEST_F(LocaleHelpersTest, PaperSizeTextsOfAListLoadEachTemplateOnce) {
  struct Case {
    LCID locale;
    const char16_t* decimal;
  };
  // Width and length in microns. In inches the second row mixes a length with tenths (8.5) and one
  // without (11), so both ways of writing a number occur within one text.
  const DWORD sizes[][2] = {{210000, 297000}, {215900, 279400}, {148500, 210000}, {100000, 148000}};
  for (const Case& c : {Case{0x0407, u","}, Case{0x0409, u"."}}) {
    ASSERT_TRUE(pal::SetUserLocale(c.locale));
    StringTable single = Templates();
    StringTable shared = Templates();
    // Made anew for each locale, because the object reads the measurement system once and would
    // not notice the change.
    CPaperSizeTexts texts(&shared, W("str.dll"), c.decimal);
    // Both sides get the same input, so a difference can only come from what the object keeps
    // between its texts.
    for (const auto& size : sizes) {
      EXPECT_EQ(texts.Format(W("F"), size[0], size[1]),
                FormatPaperSizeText(&single, W("str.dll"), W("F"), c.decimal, size[0], size[1]));
    }
    // A metric list needs one template and an inch list two, hence an upper limit and not an exact
    // count.
    EXPECT_LE(shared.loads, 2);  // the size template and, for inches, the tenths one
    EXPECT_GT(single.loads, shared.loads);
  }
  // Without string modules the plain text is made.
  ASSERT_TRUE(pal::SetUserLocale(0x0407));
  // A null handler is allowed and leads to the plain text, as a handler without the template does
  // below.
  CPaperSizeTexts none(nullptr, W("x"), W(","));
  EXPECT_EQ(none.Format(W("A4"), 210000, 297000), W("A4 (210 x 297 mm)"));
  StringTable missing({});
  CPaperSizeTexts empty(&missing, W("x"), W(","));
  EXPECT_EQ(empty.Format(W("A4"), 210000, 297000), W("A4 (210 x 297 mm)"));
  EXPECT_EQ(empty.Format(W("A5"), 148500, 210000), W("A5 (148 x 210 mm)"));
  // Two texts were made but the table was asked once: the failed load is remembered like a
  // successful one.
  EXPECT_EQ(missing.loads, 1);  // a missing template is asked for once
}

TEST_F(LocaleHelpersTest, PaperSizeTextForAPrinter) {
  // The printer must be installed before it can be opened by name on the next line.
  ASSERT_EQ(ottest::InstallSamplePrinter(W("MF")), static_cast<DWORD>(ERROR_SUCCESS));
  ottest::ScopedPrinter printer(W("MF"));
  ASSERT_TRUE(pal::SetUserLocale(0x0407));
  // Without a source of strings the text is still made.
  EXPECT_EQ(FormatPaperSizeText(printer.Get(), W("A4"), W(","), 210000, 297000), W("A4 (210 x 297 mm)"));

  WString directory;
  // The source is kept for the whole process while this function holds a reference to a local, so
  // it has to be removed before the test returns.
  SetStringResourceSource([&directory](HANDLE source, std::unique_ptr<IResourceHandler>& handler, WString& modules) {
    // Looking up the description with the handle passed in shows that the caller's printer reaches
    // the source.
    directory = CDXDSingleton::GetInstance()->GetDescription(source)->GetDirectory();
    // The colon form differs from the built-in text, so a result with a colon proves that this
    // template was used.
    handler = std::make_unique<StringTable>(std::map<UINT, WString>{{IDS_PAPERSIZE_MM, W("%1: %2 x %3 mm")},
                                                                     {IDS_DECIMAL_TENTHS, W("%1.%2")}});
    modules = W("otstr.dll");
    return true;
  });
  EXPECT_EQ(FormatPaperSizeText(printer.Get(), W("A5"), W(","), 148500, 210000), W("A5: 148 x 210 mm"));
  EXPECT_FALSE(directory.empty());
  // The object built over a printer has to find the same strings through the same source.
  CPaperSizeTexts texts(printer.Get(), W(","));
  EXPECT_EQ(texts.Format(W("A5"), 148500, 210000), W("A5: 148 x 210 mm"));
  EXPECT_EQ(texts.Format(W("X"), 100500, 200000), W("X: 100 x 200 mm"));
  // Takes the source away while the captured string still exists; later tests then start without
  // one.
  SetStringResourceSource(nullptr);
}

// The codes sit on both sides of the range edges: 2 and 3, 49 and 50, the gap at 55, 59 and 60,
// 592 and 593, 599 and 600. An edge moved by one would fail here.
TEST_F(LocaleHelpersTest, Countries) {
  struct Case {
    const char16_t* country;
    bool letter;
    bool cyrillicOrGreek;
  };
  const Case cases[] = {
      {u"1", true, false},    {u"2", true, false},    {u"3", false, false},  {u"49", false, false},
      {u"50", true, false},   {u"55", false, false},  {u"56", true, false},  {u"59", true, false},
      {u"60", false, false},  {u"500", true, false},  {u"592", true, false}, {u"593", false, false},
      {u"599", true, false},  {u"600", false, false}, {u"7", false, true},   {u"30", false, true},
      {u"359", false, true},  {u"81", false, false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_ICOUNTRY, c.country));
    EXPECT_EQ(IsLetterPaperCountry(), c.letter) << WideToUtf8(c.country);
    EXPECT_EQ(IsCyrillicOrGreekCountry(), c.cyrillicOrGreek) << WideToUtf8(c.country);
  }
  // The last code set was 81, which belongs to neither group. The Russian locale has to bring its
  // own code, 7, for the next check to hold.
  ASSERT_TRUE(pal::SetUserLocale(0x0419));
  EXPECT_TRUE(IsCyrillicOrGreekCountry());
  EXPECT_FALSE(IsLetterPaperCountry());
}

// The first two bytes only fill the register. "A" is 0x41, bit-reversed 0x82, and nothing has left
// the top yet, so the result is 0x0082. After "ab" the register holds 0x8646; the third byte
// pushes set bits out, and only then does the polynomial act, giving 0xB788 for "abc".
TEST(CalcCrc16, Vectors) {
  struct Case {
    std::string bytes;
    WORD crc;
  };
  const Case cases[] = {
      {"", 0x0000},
      {"A", 0x0082},
      {"abc", 0xB788},
      {"123456789", 0xFE0A},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CalcCrc16(reinterpret_cast<const BYTE*>(c.bytes.data()), c.bytes.size()), c.crc) << c.bytes;
}

TEST_F(LocaleHelpersTest, UserEnvironmentAndProcessName) {
  WString folder;
  // The patterns end in a backslash and the expansion keeps it, so a file name can be appended
  // directly.
  ASSERT_TRUE(HasUserEnvironment(folder));
  // Without a user token the expansion has the system's variables.
  EXPECT_EQ(folder, pal::WindowsDirectory() + W("\\Temp\\"));

  // The rows cover a first argument with and without quotes, a quoted path with a blank, and a
  // second argument with its own backslash, which must not count. The name keeps its case although
  // the comparison ignores it. "splwow64.exe.bak" shows that the whole name is compared, not its
  // beginning.
  struct Case {
    const char16_t* commandLine;
    const char16_t* name;
    bool splwow64;
  };
  const Case cases[] = {
      {u"C:\\Windows\\splwow64.exe 8192", u"splwow64.exe", true},
      {u"\"C:\\Windows\\SPLWOW64\" x", u"SPLWOW64", true},
      {u"splwow64.exe.bak", u"splwow64.exe.bak", false},
      {u"\"C:\\Program Files\\App\\app.exe\" \"C:\\a b.txt\"", u"app.exe", false},
  };
  for (const auto& c : cases) {
    // Set before each pair of calls, since both helpers read the process's command line.
    pal::SetCommandLine(c.commandLine);
    WString name;
    ASSERT_TRUE(GetProcessExeName(name));
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(IsSplwow64Process(), c.splwow64);
  }
}

TEST_F(LocaleHelpersTest, WinlogonDefaultUserName) {
  // A recognisable value, to show that a failed read does not clear the output.
  WString name = W("unchanged");
  EXPECT_FALSE(GetWinlogonDefaultUserName(name));
  EXPECT_EQ(name, W("unchanged"));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, W("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon"), 0,
                            nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            static_cast<LSTATUS>(ERROR_SUCCESS));
  // Stored without its terminating zero: still read as the whole name.
  const WCHAR user[] = W("operator");
  // 16 bytes are the eight characters at two bytes each, without the zero that ends the array.
  ASSERT_EQ(RegSetValueExW(key, W("DefaultUserName"), 0, REG_SZ, reinterpret_cast<const BYTE*>(user), 16),
            static_cast<LSTATUS>(ERROR_SUCCESS));
  EXPECT_TRUE(GetWinlogonDefaultUserName(name));
  EXPECT_EQ(name, W("operator"));
  // A value above 256 bytes is refused.
  WString longName(200, u'x');
  // 402 bytes are 200 characters and their terminating zero, well above the limit of 256. With the
  // old value replaced, the next read has to fail.
  ASSERT_EQ(RegSetValueExW(key, W("DefaultUserName"), 0, REG_SZ, reinterpret_cast<const BYTE*>(longName.c_str()),
                           402),
            static_cast<LSTATUS>(ERROR_SUCCESS));
  EXPECT_FALSE(GetWinlogonDefaultUserName(name));
  RegCloseKey(key);
}

// Only the blank and U+3000 count, so the tab in the last row makes the text not blank.
TEST(IsBlankText, Cases) {
  EXPECT_TRUE(IsBlankText(W("")));
  EXPECT_TRUE(IsBlankText(W("\u3000\u3000")));
  EXPECT_TRUE(IsBlankText(W(" \u3000 ")));
  EXPECT_FALSE(IsBlankText(W("a")));
  EXPECT_FALSE(IsBlankText(W(" \t")));
}

// The limit is in converted bytes. In code page 932 each of the two characters takes 2 bytes, so 3
// leaves one of them. In UTF-8 each takes 3, so 5 leaves one as well. Code page 50222 adds a
// 3-byte shift at each end: one character takes 8 bytes and two take 10, so 9 keeps one and 10
// keeps both.
TEST_F(LocaleHelpersTest, TruncateToByteLength) {
  struct Case {
    const char16_t* text;
    UINT codePage;
    int limit;
    const char16_t* expected;
    bool removed;
  };
  const Case cases[] = {
      {u"日本", 932, 3, u"日", true},
      {u"日本", 932, 4, u"日本", false},
      {u"日本", 65001, 5, u"日", true},
      {u"a\U0001F600", 65001, 3, u"a", true},      // never half a pair, which would fit as U+FFFD
      {u"\u3042\u3044", 50222, 9, u"\u3042", true},  // with the shifts of a stateful code page
      {u"\u3042\u3044", 50222, 10, u"\u3042\u3044", false},
      {u"abc", 1252, 0, u"", true},
      {u"abc", 1252, -1, u"", true},  // ends once the text is empty
      {u"abc", 12345, 1, u"abc", false},  // no conversion: left alone
  };
  for (const auto& c : cases) {
    // A fresh copy per row, as the helper changes its argument in place.
    WString text = c.text;
    EXPECT_EQ(TruncateToByteLength(text, c.codePage, c.limit), c.removed) << c.codePage << " " << c.limit;
    EXPECT_EQ(text, c.expected);
  }
}

// Limits count UTF-16 units. "AB", a pair and "C" are five units: cut to 3, the text would end in
// half a pair, so the half goes too and "AB" is left. "abX" and a selector cut to 4 would end on
// U+DB40, so that unit and the X go. If the base is itself a pair, both its units go. A limit of 0
// leaves the text as it is.
TEST(TruncateWideText, SurrogatesStayWhole) {
  const WString pair = W("\U0001F600");                  // one character, two units
  const WString selector = W("\U000E0100");              // variation selector, lead unit U+DB40
  struct Case {
    WString text;
    size_t limit;
    bool checkEnd;
    WString expected;
    bool changed;
  };
  const Case cases[] = {
      {W("AB") + pair + W("C"), 3, false, W("AB"), true},
      {W("AB") + pair + W("C"), 4, false, W("AB") + pair, true},
      {W("ABC"), 5, false, W("ABC"), false},
      {W("ABCDE"), 3, false, W("ABC"), true},
      {W("ab") + pair.substr(0, 1), 5, false, W("ab") + pair.substr(0, 1), false},
      {W("ab") + pair.substr(0, 1), 5, true, W("ab"), true},
      // A cut through the selector takes its base character along.
      {WString(W("abX")) + selector, 4, false, W("ab"), true},
      {W("ab") + pair + selector, 5, false, W("ab"), true},
      {WString(W("X")) + selector, 2, false, W(""), true},
      // A lone low surrogate inside the text goes.
      {W("a") + pair.substr(1, 1) + W("b"), 3, false, W("ab"), true},
      {W(""), 3, false, W(""), false},
      {W("abc"), 0, true, W("abc"), false},
  };
  // The row number goes into the message because lone surrogates in a text do not print readably.
  for (size_t i = 0; i < std::size(cases); ++i) {
    WString text = cases[i].text;
    EXPECT_EQ(TruncateWideText(text, cases[i].limit, cases[i].checkEnd), cases[i].changed) << "case " << i;
    EXPECT_EQ(text, cases[i].expected) << "case " << i;
  }
}

// For "BTN_B" in "Default, BTN_A, V, empty key, Fallback" the first entry does not match, the
// empty key makes "Fallback" the default, and the text ends there, so it is the result. The row
// after it has the fallback first: the search goes on and still finds "B". An empty key to look
// for is no error and gives the default.
TEST(SelectKeyedText, Cases) {
  struct Case {
    std::string key;
    const char16_t* text;
    const char16_t* expected;
  };
  const Case cases[] = {
      {"BTN_A", u"Default\rBTN_A\rSpecial", u"Special"},
      {"BTN_B", u"Default\rBTN_A\rSpecial", u"Default"},
      {"BTN_B", u"Default\rBTN_A\rSpecial\rBTN_B\rOther", u"Other"},
      {"any", u"No entries", u"No entries"},
      {"BTN_A", u"Default\r", u"Default"},
      {"BTN_A", u"Default\rBTN_A", u"Default"},          // the second CR is missing
      {"BTN_A", u"Default\rBTN_A\r", u""},               // a CR ends the text
      {"BTN_B", u"Default\rBTN_A\rV\r\rFallback", u"Fallback"},
      {"BTN_B", u"Default\r\rFallback\rBTN_B\rB", u"B"},  // an empty key before others
      {"", u"Default\rBTN_A\rV", u"Default"},
      {"日本", u"Default\r日本\rJapan", u"Japan"},
  };
  for (const auto& c : cases) EXPECT_EQ(SelectKeyedText(c.key, c.text), c.expected) << c.key;
  // Malformed texts always end: many empty entries and trailing CRs.
  EXPECT_EQ(SelectKeyedText("x", WString(1000, u'\r')), W(""));
}

// A device model manager as far as the prefix helpers use it.
struct PrefixManager {
  // The order matters: prefixes are tried in the order of the options.
  std::vector<std::string> options;
  std::map<std::string, std::string> descriptions;
  std::string removeOption = "On";
  bool listFails = false;
  // Backs the array that GetOptionList hands out. The entries point into the strings of `options`,
  // so they hold until that vector changes or the list is asked for again.
  std::vector<const char*> pointers;

  HRESULT GetOptionList(const char* feature, const char* const** names, DWORD* count, DWORD) {
    if (listFails || std::string(feature) != "ExePrefixInfo") return E_FAIL;
    pointers.clear();
    for (const std::string& option : options) pointers.push_back(option.c_str());
    *names = pointers.data();
    *count = static_cast<DWORD>(pointers.size());
    return S_OK;
  }
  HRESULT GetOptionAttributeValues(const char*, const char* option, const char* attribute,
                                   std::vector<std::string>& values) {
    // An option without a description fails, which is how "NoText" stays out of the prefixes.
    auto it = descriptions.find(option);
    if (std::string(attribute) != "*Description:" || it == descriptions.end()) return E_FAIL;
    values.push_back(it->second);
    return S_OK;
  }
  // Hands out whatever `removeOption` holds, so a test can switch the removal off.
  HRESULT GetOptionString(const char* feature, std::string& option) {
    if (std::string(feature) != "RemoveAppNamefromDocName") return E_FAIL;
    option = removeOption;
    return S_OK;
  }
};

TEST(ExePrefixes, FirstMatchingPrefixIsRemoved) {
  PrefixManager manager;
  manager.options = {"Word", "Short", "NoText"};
  manager.descriptions = {{"Word", "Microsoft Word - "}, {"Short", "Microsoft "}};
  std::vector<WString> prefixes;
  GetExePrefixList(manager, prefixes);
  // Three options but two prefixes: the one without a description is skipped and does not end the
  // list.
  ASSERT_EQ(prefixes.size(), 2u);
  EXPECT_EQ(prefixes[1], W("Microsoft "));

  // Both prefixes fit this name. The longer one wins only because its option comes first; with the
  // order reversed, "Word - Report.docx" would remain.
  WString name = W("Microsoft Word - Report.docx");
  RemoveAppNameFromDocName(&manager, name);
  EXPECT_EQ(name, W("Report.docx"));
  // The prefix stands twice and one is removed, so the rest may still begin with a prefix.
  name = W("Microsoft Word - Microsoft Word - x");
  RemoveAppNameFromDocName(&manager, name);
  EXPECT_EQ(name, W("Microsoft Word - x"));

  // Any value other than "On" leaves the name alone.
  manager.removeOption = "Off";
  name = W("Microsoft Word - Report.docx");
  RemoveAppNameFromDocName(&manager, name);
  EXPECT_EQ(name, W("Microsoft Word - Report.docx"));
  // The type is named because a bare nullptr gives the template nothing to deduce it from.
  RemoveAppNameFromDocName<PrefixManager>(nullptr, name);
  EXPECT_EQ(name, W("Microsoft Word - Report.docx"));

  // A failed list adds nothing to the caller's vector.
  manager.listFails = true;
  prefixes.clear();
  GetExePrefixList(manager, prefixes);
  EXPECT_TRUE(prefixes.empty());
}

TEST(ScaleByDpi, DeviceAxes) {
  // Different values per axis, so that a mix-up shows: 10 * 144 / 96 is 15 and 10 * 192 / 96 is
  // 20.
  pal::SetDisplayDpi(144, 192);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(ScaleByDeviceDpi(screen, 10, LOGPIXELSX), 15);
  EXPECT_EQ(ScaleByDeviceDpi(screen, 10, LOGPIXELSY), 20);
  EXPECT_EQ(ScaleByDeviceDpi(screen, 10, HORZRES), 20);  // unknown axis: vertical
  ReleaseDC(nullptr, screen);
  // Puts both axes at 96, since the setting belongs to the process and not to the test.
  pal::SetDisplayDpi(96, 96);
}

// The negative row tells cutting from rounding down: -3 * 120 / 96 is -3.75, which gives -3 and
// not -4.
TEST(ScaleByDpi, Cases) {
  EXPECT_EQ(ScaleByDpi(144, 10), 15);
  EXPECT_EQ(ScaleByDpi(96, 10), 10);
  EXPECT_EQ(ScaleByDpi(120, 3), 3);  // 3.75 cut toward zero
  EXPECT_EQ(ScaleByDpi(120, -3), -3);
}

}  // namespace
}  // namespace Otpf
