/*
 * Runs the resource handler against module files written into a test machine root. Small modules
 * are built in memory and saved under a directory, then found through module lists or through the
 * defaults of a parsed description. The order of steps matters in these tests: a module must be
 * written before its first lookup, because a failed load is remembered for its directory. The
 * cases cover search order, string fallback, directory separation, plain-name checks, default
 * lists and concurrent use.
 */
#include "pf/layout/ResourceHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "pal/base/utf.h"
#include "pf/description/DXDAccess.h"
#include "pf/layout/LayoutTestSupport.h"
#include "pf/layout/ResourceAccess.h"
#include "tests/support/MachineRoot.h"

namespace {

using Otpf::CDXDAccess;
using Otpf::CResourceAccess;
using Otpf::CResourceHandler;
using layouttest::StringModule;
using layouttest::WriteModule;

constexpr WCHAR kDir[] = W("C:\\dxd");

// A module whose only resource is RCDATA `id`.
std::vector<BYTE> DataModule(WORD id) {
  pal::res::ResFileWriter writer;
  // The three bytes are filler: the tests look this resource up by type and id and do not read it.
  writer.Add(pal::res::ResKey::Id(10), pal::res::ResKey::Id(id), 0x0409, {1, 2, 3});
  return writer.Build();
}

// In builds the path of a file in kDir and Path gives the path a module was loaded from, so
// comparing the two shows which file a search picked.
class ResourceHandlerTest : public ottest::MachineRootTest {
 protected:
  static WString In(const WString& name) { return WString(kDir) + W("\\") + name; }
  static WString Path(HMODULE module) { return pal::ModuleWindowsPath(module); }
};

TEST_F(ResourceHandlerTest, ListsAreSearchedInOrderWithBlanksTrimmed) {
  WriteModule(In(W("first.dll")), DataModule(1));
  WriteModule(In(W("second.dll")), DataModule(2));
  CResourceHandler handler(kDir);
  const WString list = W("  first.dll ,  second.dll ");
  // With id 0 the first module that loads is the answer, so the type passed here has no effect.
  HMODULE any = handler.FindModule(list, 0, RT_RCDATA);
  ASSERT_NE(any, nullptr);
  EXPECT_EQ(Path(any), In(W("first.dll")));
  EXPECT_EQ(handler.FindModule(list, 1, RT_RCDATA), any);
  HMODULE second = handler.FindModule(list, 2, RT_RCDATA);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Path(second), In(W("second.dll")));
  // Id 3 is in neither module. Id 1 does exist in first.dll, but as RCDATA, so asking for a bitmap
  // must fail too: type and id have to match together.
  EXPECT_EQ(handler.FindModule(list, 3, RT_RCDATA), nullptr);
  EXPECT_EQ(handler.FindModule(list, 1, RT_BITMAP), nullptr);
  // A missing first module is passed over; empty items name nothing.
  EXPECT_EQ(handler.FindModule(W("missing.dll, ,second.dll"), 0, nullptr), second);
  // This list splits into three empty items, and the empty list below into one; neither reaches a
  // load.
  EXPECT_EQ(handler.FindModule(W(",, "), 0, nullptr), nullptr);
  EXPECT_EQ(handler.FindModule(W(""), 0, nullptr), nullptr);
  // Each module is loaded once for the process.
  EXPECT_EQ(CResourceAccess::GetInstance(kDir)->GetModule(W("first.dll")), any);
  // The closing backslash is dropped before the directory is used as a key, so both spellings
  // share one object and its modules.
  EXPECT_EQ(CResourceAccess::GetInstance(WString(kDir) + W("\\")), CResourceAccess::GetInstance(kDir));
}

TEST_F(ResourceHandlerTest, StringsComeFromTheFirstModuleThatHasThem) {
  // Id 300 is stored in a.dll as an entry of length zero: it falls in block 300 / 16 + 1 = 19 at
  // place 300 % 16 = 12. LoadStringW returns 0 for it, which is what sends the search on to b.dll.
  WriteModule(In(W("a.dll")), StringModule({{100, u"from a"}, {300, u""}}));
  WriteModule(In(W("b.dll")), StringModule({{100, u"from b"}, {200, u"only in b"}, {300, u"b fills the gap"}}));
  CResourceHandler handler(kDir);
  WString text = W("unchanged");
  EXPECT_TRUE(handler.LoadStringFromList(W("a.dll, b.dll"), 100, text));
  EXPECT_EQ(text, W("from a"));
  EXPECT_TRUE(handler.LoadStringFromList(W("a.dll, b.dll"), 200, text));
  EXPECT_EQ(text, W("only in b"));
  // An empty string in the first module counts as missing.
  EXPECT_TRUE(handler.LoadStringFromList(W("a.dll, b.dll"), 300, text));
  EXPECT_EQ(text, W("b fills the gap"));
  // Reset first, so that the next check can tell an untouched text from one left by the earlier
  // loads.
  text = W("unchanged");
  EXPECT_FALSE(handler.LoadStringFromList(W("a.dll, b.dll"), 400, text));
  EXPECT_EQ(text, W("unchanged"));
  EXPECT_FALSE(handler.LoadStringFromList(W("missing.dll"), 100, text));
}

TEST_F(ResourceHandlerTest, LongStringsAreCutToTheBuffer) {
  // 9000 characters exceed the buffer of 8192, one of which is taken by the terminator.
  WriteModule(In(W("long.dll")), StringModule({{5, std::u16string(9000, u'x')}}));
  CResourceHandler handler(kDir);
  WString text;
  ASSERT_TRUE(handler.LoadStringFromList(W("long.dll"), 5, text));
  EXPECT_EQ(text.size(), 8191u);
}

TEST_F(ResourceHandlerTest, EachDirectoryHasItsOwnModulesAndAFailedLoadIsRemembered) {
  CResourceHandler first(W("C:\\one"));
  WString text;
  // This lookup has to come before late.dll is written: it is what records the name as null for
  // C:\one.
  EXPECT_FALSE(first.LoadStringFromList(W("late.dll"), 1, text));
  WriteModule(W("C:\\one\\late.dll"), StringModule({{1, u"late"}}));
  WriteModule(W("C:\\one\\same.dll"), StringModule({{1, u"same in one"}}));
  WriteModule(W("C:\\two\\same.dll"), StringModule({{1, u"same in two"}}));
  // A second handler on another directory does not move the first one: two
  // drivers' modules of one name stay apart.
  CResourceHandler second(W("C:\\two"));
  EXPECT_TRUE(first.LoadStringFromList(W("same.dll"), 1, text));
  EXPECT_EQ(text, W("same in one"));
  EXPECT_TRUE(second.LoadStringFromList(W("same.dll"), 1, text));
  EXPECT_EQ(text, W("same in two"));
  // The name failed once in its directory: it stays null for the process.
  EXPECT_FALSE(first.LoadStringFromList(W("late.dll"), 1, text));
  // A new handler does not help, because it gets the same CResourceAccess for the directory and
  // with it the remembered null.
  EXPECT_EQ(CResourceHandler(W("C:\\one")).FindModule(W("late.dll"), 0, nullptr), nullptr);
  // SetDirectory moves that handler alone.
  second.SetDirectory(W("C:\\one"));
  EXPECT_TRUE(second.LoadStringFromList(W("same.dll"), 1, text));
  EXPECT_EQ(text, W("same in one"));
  EXPECT_TRUE(first.LoadStringFromList(W("same.dll"), 1, text));
  EXPECT_EQ(text, W("same in one"));
}

TEST_F(ResourceHandlerTest, AnEmptyDirectoryLoadsNothing) {
  // Without a directory the path would be "\\name", at the drive root.
  WriteModule(W("C:\\rooted.dll"), StringModule({{1, u"at the root"}}));
  // The file at the drive root exists, so a null here comes from the check for an empty directory
  // and not from a missing file.
  CResourceHandler handler(W(""));
  WString text;
  EXPECT_FALSE(handler.LoadStringFromList(W("rooted.dll"), 1, text));
  EXPECT_EQ(handler.FindModule(W("rooted.dll"), 0, nullptr), nullptr);
}

TEST_F(ResourceHandlerTest, OnlyPlainFileNamesAreLoaded) {
  // Files that a hostile list would reach outside the description's folder.
  WriteModule(W("C:\\secret.dll"), StringModule({{1, u"outside"}}));
  WriteModule(W("C:\\dxd\\sub\\inner.dll"), StringModule({{1, u"sub folder"}}));
  WriteModule(W("D:\\x.dll"), StringModule({{1, u"other drive"}}));
  WriteModule(In(W("good.dll")), StringModule({{1, u"beside the description"}, {2, u"two"}}));
  CResourceHandler handler(kDir);
  WString text;
  // The names cover each forbidden part: a backslash, a slash, a colon and "..". "D:x.dll" has
  // only the colon and ".." alone has no separator, so each of those checks is needed by itself.
  for (const WString& list : {WString(W("..\\secret.dll")), WString(W("C:\\secret.dll")), WString(W("sub\\inner.dll")),
                              WString(W("sub/inner.dll")), WString(W("D:x.dll")), WString(W("..")),
                              WString(W("D:\\x.dll"))}) {
    EXPECT_FALSE(handler.LoadStringFromList(list, 1, text)) << pal::utf::ToUtf8(WStringView(list));
    EXPECT_EQ(handler.FindModule(list, 0, nullptr), nullptr);
  }
  // A rejected name counts like a module that did not load: the search goes on with the next item
  // instead of failing the whole list.
  EXPECT_TRUE(handler.LoadStringFromList(W("..\\secret.dll, good.dll"), 1, text));
  EXPECT_EQ(text, W("beside the description"));
  EXPECT_FALSE(CResourceAccess::IsPlainFileName(W("a\\b.dll")));
  EXPECT_TRUE(CResourceAccess::IsPlainFileName(W("otstr.dll")));
}

TEST_F(ResourceHandlerTest, TrimBlanksTakesBlanksOnly) {
  struct Case {
    WString in;
    WString out;
  };
  // The tab case shows that other white space is kept, and the all-blank and empty cases that
  // nothing is left over or read past the end.
  const Case cases[] = {{W("  a b  "), W("a b")}, {W("   "), W("")}, {W(""), W("")},
                        {W("\ta\t"), W("\ta\t")}, {W("x"), W("x")},  {W(" x"), W("x")}};
  for (const Case& c : cases) {
    WString text = c.in;
    Otpf::TrimBlanks(text);
    EXPECT_EQ(text, c.out);
  }
}

// StringRes lists two modules and LayoutRes one, and the two default keywords name these options.
// The Duplex feature refers to string 2 of the StringRes list.
constexpr char kWithDefaults[] = R"(*DefaultStringDLL: StringRes
*DefaultLayoutDLL: LayoutRes
*Feature: RESDLL
{
    *Option: StringRes
    {
        *Name: "strings.dll, more.dll"
    }
    *Option: LayoutRes
    {
        *Name: "layout.dll"
    }
}
*Feature: Duplex
{
    *rcNameID: RESDLL.StringRes.2
}
)";

TEST_F(ResourceHandlerTest, DefaultListsAndResourceReferencesResolveThroughTheDescription) {
  auto description = layouttest::LoadDescription(kWithDefaults);
  // Both modules hold id 1 and only more.dll holds id 2, so the texts tell which module answered.
  // They are written before the handler's first search, as a missing file would be remembered.
  WriteModule(In(W("strings.dll")), StringModule({{1, u"in strings"}}));
  WriteModule(In(W("more.dll")), StringModule({{1, u"in more"}, {2, u"Duplex"}}));
  CResourceHandler handler(description->GetDirectory());
  WString text;
  EXPECT_TRUE(handler.LoadString(description.get(), 1, text));
  EXPECT_EQ(text, W("in strings"));
  // The first module of the list lacks id 2; the second has it.
  EXPECT_TRUE(handler.LoadString(description.get(), 2, text));
  EXPECT_EQ(text, W("Duplex"));

  // A reference "RESDLL.<option>.<id>" names the option's list and the id.
  CDXDAccess access(description.get());
  std::string reference;
  Otpf::DxdNodeRef duplex;
  ASSERT_TRUE(access.FindNodeByValue(nullptr, "*Feature:", "Duplex", &duplex));
  ASSERT_TRUE(access.GetKeywordValue(&duplex, "*rcNameID:", 0, reference));
  WString modules;
  UINT32 id = 0;
  // "RESDLL.StringRes.2" gives the list "strings.dll, more.dll" and id 2, which the next call
  // finds in more.dll.
  ASSERT_TRUE(Otpf::GetResourceDllName(description.get(), reference, modules, id));
  EXPECT_TRUE(handler.LoadStringFromList(modules, id, text));
  EXPECT_EQ(text, W("Duplex"));

  WString list;
  EXPECT_TRUE(Otpf::GetDefaultResourceDll(&access, "Layout", list));
  EXPECT_EQ(list, W("layout.dll"));
  // Only "String" and "Layout" are known kinds and the match is exact, so an unknown kind and a
  // lower-case spelling both fail.
  EXPECT_FALSE(Otpf::GetDefaultResourceDll(&access, "Bitmap", list));
  EXPECT_FALSE(Otpf::GetDefaultResourceDll(&access, "string", list));
  EXPECT_TRUE(Otpf::GetDefaultResourceDllOf(description.get(), "String", list));
  EXPECT_EQ(list, W("strings.dll, more.dll"));
  // Goes through the keyword directly, without the kinds and the lists kept on the description.
  EXPECT_TRUE(Otpf::ResolveResourceDllKeyword(&access, "*DefaultLayoutDLL:", list));
  EXPECT_FALSE(Otpf::ResolveResourceDllKeyword(&access, "*Missing:", list));
}

TEST_F(ResourceHandlerTest, EachDescriptionKeepsItsOwnDefaultLists) {
  auto first = layouttest::LoadDescription(kWithDefaults);
  WString list;
  // Resolved before the second description is loaded, so the first one already keeps its list when
  // the other is asked.
  ASSERT_TRUE(Otpf::GetDefaultResourceDllOf(first.get(), "String", list));
  auto second = layouttest::LoadDescription(R"(*DefaultStringDLL: Other
*Feature: RESDLL
{
    *Option: Other
    {
        *Name: "other.dll"
    }
}
)");
  ASSERT_TRUE(Otpf::GetDefaultResourceDllOf(second.get(), "String", list));
  EXPECT_EQ(list, W("other.dll"));
  ASSERT_TRUE(Otpf::GetDefaultResourceDllOf(first.get(), "String", list));
  EXPECT_EQ(list, W("strings.dll, more.dll"));
  // A handler's strings follow the description it is asked for.
  WriteModule(In(W("strings.dll")), StringModule({{1, u"first driver"}}));
  WriteModule(In(W("other.dll")), StringModule({{1, u"second driver"}}));
  // Both handlers share the modules of kDir, but each has its own copy of a default list.
  CResourceHandler one(kDir);
  CResourceHandler two(kDir);
  WString text;
  ASSERT_TRUE(one.LoadString(first.get(), 1, text));
  EXPECT_EQ(text, W("first driver"));
  ASSERT_TRUE(two.LoadString(second.get(), 1, text));
  EXPECT_EQ(text, W("second driver"));
  // One handler asked for both answers each from its own list.
  ASSERT_TRUE(one.LoadString(second.get(), 1, text));
  EXPECT_EQ(text, W("second driver"));
  // Going back to the first description replaces the handler's list once more, this time from the
  // list kept on that description.
  ASSERT_TRUE(one.LoadString(first.get(), 1, text));
  EXPECT_EQ(text, W("first driver"));
}

// Counts the module searches of LoadString: it must use the handler's own,
// overridable FindModule.
class CountingHandler : public CResourceHandler {
 public:
  using CResourceHandler::CResourceHandler;
  HMODULE FindModule(const WString& list, UINT id, LPCWSTR type) override {
    // LoadStringFromList calls FindModule once for each list item, so a count of zero means that
    // no list was searched.
    ++searches;
    return CResourceHandler::FindModule(list, id, type);
  }
  int searches = 0;
};

TEST_F(ResourceHandlerTest, WithoutADefaultListNothingIsLoadedOrKept) {
  struct Case {
    const char* text;
  };
  // Each description breaks the chain at a different link: no default keyword, no RESDLL feature,
  // no option of the named kind, and an option without "*Name:".
  const Case cases[] = {
      {"*Feature: RESDLL\n{\n    *Option: StringRes\n    {\n        *Name: \"s.dll\"\n    }\n}\n"},
      {"*DefaultStringDLL: StringRes\n"},
      {"*DefaultStringDLL: StringRes\n*Feature: RESDLL\n{\n    *Option: Other\n}\n"},
      {"*DefaultStringDLL: StringRes\n*Feature: RESDLL\n{\n    *Option: StringRes\n}\n"},
  };
  for (const Case& c : cases) {
    auto description = layouttest::LoadDescription(c.text);
    CountingHandler handler(description->GetDirectory());
    WString text = W("unchanged");
    EXPECT_FALSE(handler.LoadString(description.get(), 1, text)) << c.text;
    // The second call must fail as well: the first one left the handler's list empty, so the
    // description is asked again.
    EXPECT_FALSE(handler.LoadString(description.get(), 1, text)) << c.text;
    EXPECT_EQ(text, W("unchanged"));
    // LoadString returns before any search when the list cannot be resolved.
    EXPECT_EQ(handler.searches, 0);
  }
  // Nothing was cached: a description that names the list still resolves it.
  auto named = layouttest::LoadDescription(kWithDefaults);
  WString list;
  EXPECT_TRUE(Otpf::GetDefaultResourceDllOf(named.get(), "String", list));
}

TEST_F(ResourceHandlerTest, ThreadsShareOneLoadOfEachModule) {
  WriteModule(In(W("shared.dll")), StringModule({{7, u"seven"}}));
  auto description = layouttest::LoadDescription(kWithDefaults);
  std::atomic<int> found{0};
  std::vector<std::thread> threads;
  // The handlers are made inside the threads, so creating them, the first load of shared.dll and
  // the first resolving of the default list may all overlap.
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      CResourceHandler handler(kDir);
      WString list;
      for (int i = 0; i < 50; ++i) {
        WString text;
        if (handler.LoadStringFromList(W("shared.dll"), 7, text) && text == W("seven")) ++found;
        // The result is not checked; the call is here to run the shared list of the description
        // from several threads at once.
        Otpf::GetDefaultResourceDllOf(description.get(), "String", list);
      }
    });
  }
  // The threads use description and found by reference, so they must end before either is read or
  // destroyed.
  for (auto& thread : threads) thread.join();
  // 8 threads with 50 rounds each give 400, so one failed or wrong string is enough to miss the
  // count.
  EXPECT_EQ(found, 400);
  HMODULE module = CResourceAccess::GetInstance(kDir)->GetModule(W("shared.dll"));
  ASSERT_NE(module, nullptr);
  // Loading a file that is already mapped gives the same handle and adds a reference. FreeLibrary
  // then gives back only that reference, and the one held by CResourceAccess remains.
  EXPECT_EQ(LoadLibraryExW(In(W("shared.dll")).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), module);
  FreeLibrary(module);
}

}  // namespace
