// The fax module proxy with the fake fax module next to the plug-in: the
// load from the plug-in's folder and nowhere else, the help preparation, the
// data folder recorded for the current user, the flag words, both start
// calls with their answers, and the packed address record.

#include "ui/controls/DFaxHandlerProxy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include <libloaderapi.h>
#include <shlobj.h>
#include "pal/base/machine.h"
#include "pal/base/utf.h"
#include "pf/description/DXDSingleton.h"
#include "tests/support/SamplePrinter.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/common/ModuleState.h"
#include "ui/common/SystemUIInfo.h"
#include "ui/display/DspBasic.h"
#include "ui/tabs/FaxTool.h"

namespace {

constexpr char kPlugInName[] = "otui.dll";

// A sheet whose help file is a table entry.
class HelpUIInfo : public Otui::CSystemUIInfo {
 public:
  HelpUIInfo() : CSystemUIInfo(nullptr, nullptr, nullptr, Otui::kSheetKindDocument) {}
  bool GetHelpFileName(WString& path) override {
    if (help.empty()) return false;
    path = help;
    return true;
  }
  WString help = W("C:\\Drivers\\ot.chm");
};

// A manager whose description is the installed sample printer's, so the
// shared folder comes from the description's own strings.
class DescribedManager : public ottest::FakeDeviceModelMgr {
 public:
  Otpf::CDeviceDescription_PlugIn* GetDescriptionAccess() override { return description; }
  Otpf::CDeviceDescription_PlugIn* description = nullptr;
};

WString FolderOf(int csidl) {
  WCHAR path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, csidl, nullptr, 0, path);
  return path;
}

class DFaxHandlerProxyTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    // The plug-in as the core loads it from the driver folder; the fake
    // fax module is put beside it.
    pal::RegisterInProcessModule(kPlugInName, {});
    m_plugIn = LoadLibraryExW((pal::DriverDirectory() + W("\\otui.dll")).c_str(), nullptr, 0);
    ASSERT_NE(m_plugIn, nullptr);
    m_previousModule = Otui::ModuleHandle();
    Otui::AttachModule(m_plugIn);
    const std::string folder = pal::MapPath(pal::DriverDirectory().c_str());
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(ottest::BinaryDir() + "/testdata/modules/libOtFaxFake.so", folder + "/libOtFax.so",
                               std::filesystem::copy_options::overwrite_existing);
    m_manager.attributes.globals["*DFaxDLL:"] = "OtFax.dll";
    m_data.descriptionStrings[20835] = W("Software\\OT Office\\Fax");
  }
  void TearDown() override {
    Otui::AttachModule(m_previousModule);
    if (m_plugIn != nullptr) FreeLibrary(m_plugIn);
    pal::UnregisterInProcessModule(kPlugInName);
    ottest::ControlsTest::TearDown();
  }

  // The sample printer's description behind the manager.
  void Describe() {
    ASSERT_EQ(ottest::InstallSamplePrinter(W("Fax")), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("Fax"));
    m_manager.description = m_singleton.GetDescription(m_printer->Get());
    ASSERT_NE(m_manager.description, nullptr);
  }
  static void FakeSet(const Otpf::CDFaxHandlerProxy& proxy, const char* key, int value) {
    using Set = void (*)(const char*, int);
    pal::ProcCast<Set>(GetProcAddress(proxy.GetModuleRecord()->module, "otfax_TestSet"))(key, value);
  }
  static std::string FakeCalls(const Otpf::CDFaxHandlerProxy& proxy) {
    using Calls = int (*)(char*, int);
    const auto calls = pal::ProcCast<Calls>(GetProcAddress(proxy.GetModuleRecord()->module, "otfax_TestCalls"));
    std::string text(static_cast<size_t>(calls(nullptr, 0)), '\0');
    calls(text.data(), static_cast<int>(text.size()));
    text.resize(text.size() - 1);
    return text;
  }
  std::unique_ptr<Otpf::CDFaxHandlerProxy> MakeLoaded() {
    auto proxy = std::make_unique<Otpf::CDFaxHandlerProxy>(&m_info, &m_data);
    EXPECT_TRUE(proxy->IsLoaded());
    if (proxy->IsLoaded()) FakeSet(*proxy, "reset", 0);
    return proxy;
  }

  HMODULE m_plugIn = nullptr;
  HMODULE m_previousModule = nullptr;
  DescribedManager m_manager;
  ottest::ControlsDataMgr m_data{&m_manager};
  HelpUIInfo m_info;
  Otpf::CDXDSingleton m_singleton;
  std::unique_ptr<ottest::ScopedPrinter> m_printer;
};

TEST_F(DFaxHandlerProxyTest, TheModuleLoadsFromThePlugInsFolderByABareName) {
  struct Case {
    const char* attribute;  // null: no attribute
    bool loaded;
  };
  const std::string longName(300, 'a');
  const Case cases[] = {
      {"OtFax.dll", true},          {"otfax.DLL", true},          {nullptr, false},
      {"", false},                  {"Missing.dll", false},       {"..\\3\\OtFax.dll", false},
      {"C:\\Other\\OtFax.dll", false}, {"sub/OtFax.dll", false},  {"..", false},
      {longName.c_str(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attribute != nullptr ? c.attribute : "(none)");
    if (c.attribute != nullptr)
      m_manager.attributes.globals["*DFaxDLL:"] = c.attribute;
    else
      m_manager.attributes.globals.erase("*DFaxDLL:");
    Otpf::CDFaxHandlerProxy proxy(&m_info, &m_data);
    EXPECT_EQ(proxy.IsLoaded(), c.loaded);
    const auto* record = proxy.GetModuleRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->setHelpFax != nullptr, c.loaded);
    EXPECT_EQ(record->freeAllocatedMemory != nullptr, c.loaded);
    if (!c.loaded) {
      std::string text = "kept";
      bool cancelled = false;
      Otpf::FaxRecordHolder holder;
      EXPECT_EQ(proxy.PrepareCall(), 0);
      EXPECT_EQ(proxy.CallStartDocFax(nullptr, text, cancelled), 0);
      EXPECT_EQ(proxy.CallStartDocFaxEx(nullptr, text, holder, cancelled), 0);
      EXPECT_EQ(text, "kept");
      EXPECT_FALSE(cancelled);
    }
  }
}

TEST_F(DFaxHandlerProxyTest, HelpPreparationGatesEveryCall) {
  auto proxy = MakeLoaded();
  ASSERT_TRUE(proxy->IsLoaded());
  EXPECT_EQ(proxy->PrepareCall(), 1);
  FakeSet(*proxy, "help", 0);
  std::string text;
  bool cancelled = false;
  EXPECT_EQ(proxy->CallStartDocFax(nullptr, text, cancelled), 0);
  EXPECT_EQ(FakeCalls(*proxy), "SetHelpFax C:\\Drivers\\ot.chm\nSetHelpFax C:\\Drivers\\ot.chm\nlive 0\n")
      << "a module that is not ready is not called";
  FakeSet(*proxy, "reset", 0);
  m_info.help.clear();
  EXPECT_EQ(proxy->PrepareCall(), 0);
  EXPECT_EQ(proxy->CallStartDocFax(nullptr, text, cancelled), 0);
  EXPECT_EQ(FakeCalls(*proxy), "live 0\n") << "without a help file nothing is called";
}

TEST_F(DFaxHandlerProxyTest, TheDataFolderIsCreatedAndRecordedForTheUser) {
  Describe();
  auto proxy = MakeLoaded();
  const WString folder = FolderOf(CSIDL_COMMON_DOCUMENTS) + W("\\OT Office\\Fax");
  EXPECT_EQ(proxy->GetFaxDataFolder(), W("Software\\OT Office\\Fax"));
  EXPECT_TRUE(std::filesystem::is_directory(pal::MapPath(folder.c_str())));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, W("Software\\OT Office\\Fax"), 0, KEY_READ, &key), ERROR_SUCCESS);
  WCHAR value[MAX_PATH] = {};
  DWORD size = sizeof(value);
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(WString(value), folder);
  EXPECT_EQ(proxy->GetFaxDataFolder(), W("Software\\OT Office\\Fax")) << "an existing folder is taken as it is";

  // Without the key's string no key is given.
  m_data.descriptionStrings.erase(20835);
  EXPECT_EQ(proxy->GetFaxDataFolder(), WString());
  // A file where the folder should be.
  m_data.descriptionStrings[20835] = W("Software\\OT Office\\Fax");
  std::filesystem::remove(pal::MapPath(folder.c_str()));
  { std::ofstream(pal::MapPath(folder.c_str())) << "x"; }
  EXPECT_EQ(proxy->GetFaxDataFolder(), WString());
}

// The fax tab's tool button opens the phone book once per click, on the
// data folder's key and its own dialog; without a help file or a folder it
// does only what every button does.
TEST_F(DFaxHandlerProxyTest, TheToolButtonOpensThePhoneBookOnTheDataFolder) {
  Describe();
  HWND dialog = CreateWindowExW(0, W("Static"), W("Fax"), WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                nullptr);
  {
    Otpf::CButton_FaxExeTool button(&m_info, &m_data, dialog, "BTN_T012_FaxExeTool", 0, "TAB_T012_Fax");
    ASSERT_TRUE(button.GetFaxProxy()->IsLoaded());
    FakeSet(*button.GetFaxProxy(), "reset", 0);
    Otpf::CMsgInfo click(WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0, dialog);
    button.OnCommand(&click);
    EXPECT_EQ(FakeCalls(*button.GetFaxProxy()),
              "SetHelpFax C:\\Drivers\\ot.chm\nuiPhonebook window Software\\OT Office\\Fax\nlive 0\n");
    FakeSet(*button.GetFaxProxy(), "reset", 0);
    m_data.descriptionStrings.erase(20835);
    button.OnCommand(&click);
    EXPECT_EQ(FakeCalls(*button.GetFaxProxy()), "SetHelpFax C:\\Drivers\\ot.chm\nlive 0\n");
    FakeSet(*button.GetFaxProxy(), "reset", 0);
    m_data.descriptionStrings[20835] = W("Software\\OT Office\\Fax");
    m_info.help.clear();
    button.OnCommand(&click);
    EXPECT_EQ(FakeCalls(*button.GetFaxProxy()), "live 0\n");
  }
  // Without the module the button still works as a button.
  m_manager.attributes.globals.erase("*DFaxDLL:");
  Otpf::CButton_FaxExeTool plain(&m_info, &m_data, dialog, "BTN_T012_FaxExeTool", 0, "TAB_T012_Fax");
  EXPECT_FALSE(plain.GetFaxProxy()->IsLoaded());
  Otpf::CMsgInfo click(WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0, dialog);
  EXPECT_EQ(plain.OnCommand(&click), 1);
  DestroyWindow(dialog);
}

TEST_F(DFaxHandlerProxyTest, FlagWordsFollowTheFaxSettings) {
  struct Case {
    std::map<std::string, std::string> options;
    const char* defaultPaper;
    DWORD flags;
  };
  const Case cases[] = {
      {{}, "A4", 0x100020},
      {{{"pfsst_PJLUTF8", "On"}}, "A4", 0x300020},
      {{{"pfsst_PJLUTF8", "Off"}, {"PDLKind", "RZL"}}, "A4", 0x100020},
      {{{"PDLKind", "PS"}}, "A4", 0x100030},
      {{{"PhonebookExpansion", "True"}}, "A4", 0x100022},
      {{{"ReentryFaxAddress", "On"}, {"RestrictMultiaddressSend", "On"}}, "A4", 0x130020},
      {{{"AddressSpecifyingMethod", "Speeddial"}}, "A4", 0x140020},
      {{{"AddressSpecifyingMethod", "Addressbook"}}, "Letter", 0x180020},
      {{{"PhonebookExpansion", "true"}}, "Letter", 0x100020},
  };
  for (const Case& c : cases) {
    m_manager.options = c.options;
    m_manager.attributes.features[{"PaperSize", "DefaultOption"}] = {c.defaultPaper};
    Otpf::CDFaxHandlerProxy proxy(&m_info, &m_data);
    EXPECT_EQ(proxy.GetStartDocFaxFlags(), c.flags);
    const DWORD letter = std::string(c.defaultPaper) == "Letter" ? 0x8 : 0;
    EXPECT_EQ(proxy.GetStartDocFaxExFlags(), c.flags | 0x4 | letter);
  }
  m_manager.attributes.features.erase({"PaperSize", "DefaultOption"});
  m_manager.options.clear();
  Otpf::CDFaxHandlerProxy proxy(&m_info, &m_data);
  EXPECT_EQ(proxy.GetStartDocFaxExFlags(), 0x100024u) << "no default paper size";
}

TEST_F(DFaxHandlerProxyTest, StartDocFaxAnswersAsTheModuleDoes) {
  Describe();
  struct Case {
    int result;
    const char* text;
    bool cancelled;
  };
  const Case cases[] = {{1, "FAX:0123", false}, {0, "before", true}, {2, "before", false}, {-1, "before", false}};
  for (const Case& c : cases) {
    auto proxy = MakeLoaded();
    FakeSet(*proxy, "start", c.result);
    std::string text = "before";
    bool cancelled = false;
    EXPECT_EQ(proxy->CallStartDocFax(nullptr, text, cancelled), c.result);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(cancelled, c.cancelled);
    EXPECT_EQ(FakeCalls(*proxy),
              "SetHelpFax C:\\Drivers\\ot.chm\nStartDocFax 0 none key=Software\\OT Office\\Fax flags=1048608\nlive 0\n");
  }
}

TEST_F(DFaxHandlerProxyTest, StartDocFaxGoesOnWithAnEmptyKeyButTheRecordCallDoesNot) {
  // No key for the data folder.
  m_data.descriptionStrings.erase(20835);
  auto proxy = MakeLoaded();
  std::string text;
  bool cancelled = false;
  Otpf::FaxRecordHolder holder;
  EXPECT_EQ(proxy->CallStartDocFax(nullptr, text, cancelled), 1);
  EXPECT_EQ(proxy->CallStartDocFaxEx(nullptr, text, holder, cancelled), 0);
  EXPECT_EQ(FakeCalls(*proxy),
            "SetHelpFax C:\\Drivers\\ot.chm\nStartDocFax 0 none key= flags=1048608\n"
            "SetHelpFax C:\\Drivers\\ot.chm\nlive 0\n");
  EXPECT_EQ(holder.block, nullptr);
}

TEST_F(DFaxHandlerProxyTest, AnAnswerWithoutItsZeroIsReadUpToTheBuffersEnd) {
  Describe();
  auto proxy = MakeLoaded();
  FakeSet(*proxy, "flood", 1);
  std::string text;
  bool cancelled = false;
  EXPECT_EQ(proxy->CallStartDocFax(nullptr, text, cancelled), 1);
  EXPECT_EQ(text, std::string(25711, 'x'));
  Otpf::FaxRecordHolder holder;
  text.clear();
  EXPECT_EQ(proxy->CallStartDocFaxEx(nullptr, text, holder, cancelled), 1);
  EXPECT_EQ(text, std::string(25711, 'x'));
}

TEST_F(DFaxHandlerProxyTest, TheRecordCallPacksTheRecordAndFreesWhatTheModuleFilled) {
  Describe();
  m_info.printer = reinterpret_cast<HANDLE>(0x1234);
  struct Case {
    int fill;
    int result;
    DWORD length;  // 0: no block
    bool listed;
    std::vector<WString> list;
    bool cancelled;
  };
  // Sender (14), "" (2), Last (10); the list: two numbers of 11 units and
  // the ending zero.
  const Case cases[] = {
      {1, 1, 72 + 46 + 14 + 2 + 10, true, {W("0311112222"), W("0333334444")}, false},
      {2, 1, 72 + 14 + 2 + 10, false, {}, false},
      {3, 1, 72 + 2 + 14 + 2 + 10, true, {}, false},
      {4, 1, 72 + 46, true, {W("0311112222"), W("0333334444")}, false},
      {0, 1, 72, false, {}, false},
      {1, 0, 0, false, {}, true},
      {1, 3, 0, false, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fill " << c.fill << " result " << c.result);
    auto proxy = MakeLoaded();
    FakeSet(*proxy, "fill", c.fill);
    FakeSet(*proxy, "start", c.result);
    std::string text = "before";
    bool cancelled = false;
    Otpf::FaxRecordHolder holder;
    holder.block = std::make_unique<BYTE[]>(4);
    holder.length = 4;
    EXPECT_EQ(proxy->CallStartDocFaxEx(nullptr, text, holder, cancelled), c.result);
    EXPECT_EQ(cancelled, c.cancelled);
    EXPECT_EQ(text, c.result == 1 ? "FAX:0123" : "before");
    EXPECT_EQ(holder.length, c.result == 1 ? c.length : 4u) << "the block is replaced only on success";
    const std::string calls = FakeCalls(*proxy);
    EXPECT_NE(calls.find("StartDocFaxEx 0 none key=Software\\OT Office\\Fax flags=1048612 printer=set\n"),
              std::string::npos)
        << calls;
    EXPECT_NE(calls.find("live 0\n"), std::string::npos) << "every filled record is freed";
    size_t frees = 0;
    for (size_t at = calls.find("FreeAllocatedMemory_Fax"); at != std::string::npos;
         at = calls.find("FreeAllocatedMemory_Fax", at + 1))
      ++frees;
    EXPECT_EQ(frees, c.result == 1 || c.fill != 0 ? 1u : 0u);
    std::vector<WString> list{W("stale")};
    EXPECT_EQ(Otpf::MultiSzToList(holder, list), c.listed);
    EXPECT_EQ(list, c.list);
    if (c.result != 1 || c.fill == 0) continue;
    const Otpf::FaxRecord* packed = holder.Record();
    EXPECT_EQ(packed->value, 7u);
    EXPECT_EQ(packed->flags[2], 3);
    const BYTE* begin = holder.block.get();
    for (WCHAR* text16 : packed->strings) {
      if (text16 == nullptr) continue;
      const auto* at = reinterpret_cast<const BYTE*>(text16);
      EXPECT_TRUE(at >= begin + 72 && at < begin + holder.length) << "strings point inside the block";
    }
    if (c.fill == 1 || c.fill == 2 || c.fill == 3) {
      EXPECT_EQ(WString(packed->strings[1]), W("Sender"));
      EXPECT_EQ(WString(packed->strings[3]), W(""));
      EXPECT_EQ(WString(packed->strings[7]), W("Last"));
      EXPECT_EQ(packed->strings[2], nullptr);
    }
  }
}

TEST(FaxRecordPacking, ABlockTooSmallForTheStringsIsRefused) {
  WCHAR list[] = {u'a', 0, u'b', u'c', 0, 0};
  WCHAR name[] = {u'n', 0};
  Otpf::FaxRecord record{};
  record.strings[0] = list;
  record.strings[5] = name;
  const DWORD size = Otpf::ComputePackedFaxRecordSize(record);
  EXPECT_EQ(size, 72u + 12 + 4);
  std::vector<BYTE> block(size);
  EXPECT_FALSE(Otpf::PackFaxRecord(record, block.data(), size - 1));
  EXPECT_FALSE(Otpf::PackFaxRecord(record, block.data(), 71));
  ASSERT_TRUE(Otpf::PackFaxRecord(record, block.data(), size));
  Otpf::FaxRecordHolder holder;
  holder.block = std::make_unique<BYTE[]>(size);
  std::memcpy(holder.block.get(), block.data(), size);
  holder.length = size;
  // The copy's pointers were made for the first block: repack into the
  // holder's own.
  ASSERT_TRUE(Otpf::PackFaxRecord(record, holder.block.get(), size));
  std::vector<WString> items;
  EXPECT_TRUE(Otpf::MultiSzToList(holder, items));
  EXPECT_EQ(items, (std::vector<WString>{W("a"), W("bc")}));
  EXPECT_FALSE(Otpf::MultiSzToList(Otpf::FaxRecordHolder{}, items));
  EXPECT_TRUE(items.empty());
}

}  // namespace
