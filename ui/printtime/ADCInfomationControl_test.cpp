// The device-configuration query over a scripted module registered with the
// stand-in's loader: the modes, the attributes the module is given, the
// per-call loading, the address and community it stores, the lock check,
// and the rules from the module's answers to options.

#include "ui/printtime/ADCInfomationControl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/CstHandler.h"
#include "pf/description/DeviceDescription.h"
#include "pf/layout/LayoutHandler.h"
#include "pf/layout/ResourceHandler.h"
#include "pf/manager/DataMgrImpl.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/DataQueries.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/SampleManager.h"
#include "tests/support/SamplePrinter.h"

namespace {

using Otui::CADCInfomationControl;

// What the scripted module answers and what it was asked.
struct ScriptedDevice {
  // When false, FakeOpenDevice returns null, so the query gets no handle and nothing is counted as
  // opened or closed.
  bool opens = true;
  // FakeSelectDevice returns this after it has recorded the selection, so `selected` is filled
  // even when the code reports a failure.
  LONG selectCode = 0;
  std::map<std::string, LONG> attributeCodes;  // a code other than 0 for the attribute
  std::vector<std::string> attributes;         // "name=value", in order
  std::vector<std::string> selected;           // port, driver, model of the last selection
  // Key() builds the lookup name. A name that is absent here makes the fake answer 5 and leave the
  // caller's value untouched, which is how a test scripts an unanswered question.
  std::map<std::string, SHORT> booleans;       // "key" or "key#index"
  std::map<std::string, LONG> integers;
  std::map<std::string, std::string> strings;
  // Both tray counts fail by default. A test that cares about trays sets this one to 0; the others
  // then get no tray papers from the query.
  LONG trayCountExCode = 5;
  LONG trayCountCode = 5;
  std::vector<std::vector<BYTE>> trays;  // records of 564 bytes
  // A code other than 0 fails the read of any tray record, while the count calls still answer.
  // This separates "count known, record unreadable" from "no count".
  LONG trayCode = 0;
  int opened = 0;
  int closed = 0;
  int openDuringCalls = 0;  // calls made while the device was open
};

// The module's entry points are plain functions without a context argument, so they reach the
// current script through this pointer. A fixture must set it before the query runs and clear it
// once the module is unregistered.
ScriptedDevice* g_device = nullptr;
// A value that is not null and is never dereferenced. The fakes compare their handle with it and
// answer 2 on a mismatch, so a lost or mixed-up handle shows up as an error code.
void* const kHandle = reinterpret_cast<void*>(0x5eed);

// Index 0 stands for the plain key: ("HardDisk", 0) gives "HardDisk", while ("HardDisk", 2) gives
// "HardDisk#2".
std::string Key(LPCSTR key, WORD index) {
  return index == 0 ? std::string(key) : std::string(key) + "#" + std::to_string(index);
}

// Only a successful open is counted, so a test can compare `opened` with `closed` to find a device
// left open. A reserved argument that is not null is refused like a failed open.
void* WINAPI FakeOpenDevice(LPCSTR, LPCSTR, LPVOID reserved) {
  if (!g_device->opens || reserved != nullptr) return nullptr;
  ++g_device->opened;
  return kHandle;
}
LONG WINAPI FakeCloseDevice(void* handle) {
  if (handle != kHandle) return 2;
  ++g_device->closed;
  return 0;
}
// The value arrives untyped and its width follows from the attribute's name, so the caller and
// this function must agree on the type. The attribute is recorded before its code is looked up; a
// refused one therefore still appears in the list.
LONG WINAPI FakeSetAttribute(void* handle, LPCSTR name, const void* value) {
  if (handle != kHandle) return 2;
  const std::string attribute = name;
  std::string text;
  // These two are read as a WORD, the next two as a LONG and the rest as a terminated string. A
  // new numeric attribute needs its own branch, or its bytes would be read as text.
  if (attribute == "_OTZADC_LangId" || attribute == "_OTZADC_Mode")
    text = std::to_string(*static_cast<const WORD*>(value));
  else if (attribute == "_OTZADC_RetrTimeout" || attribute == "_OTZADC_RetrRetries")
    text = std::to_string(*static_cast<const LONG*>(value));
  else
    text = static_cast<const char*>(value);
  g_device->attributes.push_back(attribute + "=" + text);
  const auto code = g_device->attributeCodes.find(attribute);
  return code == g_device->attributeCodes.end() ? 0 : code->second;
}
// The three strings are replaced at each selection, so after several queries the test sees the
// last one. An empty vector means that no selection was reached.
LONG WINAPI FakeSelectDevice(void* handle, HWND, LPCSTR port, LPCSTR driver, LPCSTR model) {
  if (handle != kHandle) return 2;
  g_device->selected = {port, driver, model};
  return g_device->selectCode;
}
// A missing key returns before the value is written, so a query that ignored the code would work
// with whatever its variable held before.
LONG WINAPI FakeGetValueBoolean(void* handle, LPCSTR key, WORD index, SHORT* value) {
  if (handle != kHandle) return 2;
  ++g_device->openDuringCalls;
  const auto it = g_device->booleans.find(Key(key, index));
  if (it == g_device->booleans.end()) return 5;
  *value = it->second;
  return 0;
}
LONG WINAPI FakeGetValueInteger(void* handle, LPCSTR key, WORD index, LONG* value) {
  if (handle != kHandle) return 2;
  ++g_device->openDuringCalls;
  const auto it = g_device->integers.find(Key(key, index));
  if (it == g_device->integers.end()) return 5;
  *value = it->second;
  return 0;
}
LONG WINAPI FakeGetValueString(void* handle, LPCSTR key, WORD index, char* value) {
  if (handle != kHandle) return 2;
  const auto it = g_device->strings.find(Key(key, index));
  if (it == g_device->strings.end()) return 5;
  // Outside code may fill the whole buffer without a terminator.
  std::memset(value, 'x', Otui::kAdcTextBytes);
  std::memcpy(value, it->second.c_str(), std::min(it->second.size() + 1, Otui::kAdcTextBytes));
  return 0;
}
// The count is written even when the code reports a failure, so a test can tell whether the query
// goes by the code or by the number.
LONG WINAPI FakeTrayCount(void* handle, LONG* count) {
  if (handle != kHandle) return 2;
  *count = static_cast<LONG>(g_device->trays.size());
  return g_device->trayCountCode;
}
LONG WINAPI FakeTrayCountEx(void* handle, LONG* count) {
  if (handle != kHandle) return 2;
  *count = static_cast<LONG>(g_device->trays.size());
  return g_device->trayCountExCode;
}
// Shared by both record calls, which differ just in the number of bytes they copy from the same
// stored record. A scripted trayCode wins over the range check; without one, an index past the
// last record gives 5. Indexes start at 0, so record 0 becomes tray 1.
LONG CopyTray(WORD index, BYTE* record, size_t bytes) {
  if (index >= g_device->trays.size() || g_device->trayCode != 0) return g_device->trayCode != 0 ? g_device->trayCode : 5;
  std::memcpy(record, g_device->trays[index].data(), bytes);
  return 0;
}
LONG WINAPI FakeTray(void* handle, WORD index, BYTE* record) {
  return handle != kHandle ? 2 : CopyTray(index, record, Otui::kAdcTrayRecordBytes);
}
LONG WINAPI FakeTrayEx(void* handle, WORD index, BYTE* record) {
  return handle != kHandle ? 2 : CopyTray(index, record, Otui::kAdcTrayRecordExBytes);
}

// Builds one record in the extended layout, zero-filled first so that fields not set here read as
// 0 or as empty text. The plain call hands out the front part of the same bytes.
std::vector<BYTE> TrayRecord(LONG feed, LONG crossFeed, const std::string& type, const std::string& color,
                             LONG sizeCode = 0) {
  std::vector<BYTE> record(Otui::kAdcTrayRecordExBytes, 0);
  // Copies the number bytewise to its offset, which needs no alignment of the byte vector.
  const auto put = [&record](size_t at, LONG value) { std::memcpy(record.data() + at, &value, 4); };
  put(8, feed);
  put(12, crossFeed);
  // The text fields start at 424 and 488 and are 64 bytes wide. Copying at most 63 leaves the last
  // byte at zero, so a long text is cut but still terminated.
  std::memcpy(record.data() + 424, type.c_str(), std::min<size_t>(type.size(), 63));
  std::memcpy(record.data() + 488, color.c_str(), std::min<size_t>(color.size(), 63));
  put(552, sizeCode);
  return record;
}

// The name under which the module is registered, the value of the driver's module keyword in
// SetUp, and the key of the load counts. The three must agree for the query to find the module and
// for the counts to mean anything.
constexpr char kModule[] = "otadc.dll";

// Also called again in the middle of a test to bring back an entry point that a case removed.
// UnusableModule expects a load count of 0 after a case that did load, so it relies on a new
// registration starting the count afresh.
void RegisterScriptedModule() {
  pal::RegisterInProcessModule(
      kModule, {pal::Export("OTZADC_OpenDevice", FakeOpenDevice), pal::Export("OTZADC_CloseDevice", FakeCloseDevice),
                pal::Export("OTZADC_SetAttribute", FakeSetAttribute),
                pal::Export("OTZADC_SelectDevice", FakeSelectDevice),
                pal::Export("OTZADC_GetValueBoolean", FakeGetValueBoolean),
                pal::Export("OTZADC_GetValueInteger", FakeGetValueInteger),
                pal::Export("OTZADC_GetValueString", FakeGetValueString),
                pal::Export("OTZADC_GetNumberOfInputTrayInfo", FakeTrayCount),
                pal::Export("OTZADC_GetInputTrayInfo", FakeTray),
                pal::Export("OTZADC_GetNumberOfInputTrayInfoEx", FakeTrayCountEx),
                pal::Export("OTZADC_GetInputTrayInfoEx", FakeTrayEx)});
}

// A facade over tables: current options, option lists, attributes, hidden
// options, description keywords and strings; every write recorded.
class QueryDataMgr : public ottest::DataMgrDouble {
 public:
  // A feature without an entry clears the output and fails, so a missing option cannot pass for a
  // text left over from an earlier call.
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    const auto it = options.find(feature);
    if (it == options.end()) {
      option.clear();
      return E_FAIL;
    }
    option = it->second;
    return S_OK;
  }
  // Keeps the order of the writes and also updates the table, so a later read in the same query
  // sees the new value.
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override {
    writes.push_back(feature + "=" + option);
    options[feature] = option;
    return S_OK;
  }
  // The wide writes come through the core.
  HRESULT SetOption(const char* feature, const char* option, DWORD*) override {
    return SetOptionString(feature, option);
  }
  HRESULT GetOptionList(const char* feature, const char* const** names, DWORD* count, DWORD) override {
    const auto it = optionNames.find(feature);
    if (it == optionNames.end()) return E_FAIL;
    return handedOut.options.List(it->second, names, count);
  }
  HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& text) override {
    const auto it = globals.find(attribute);
    if (it == globals.end()) return E_FAIL;
    text = it->second;
    return S_OK;
  }
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    const auto it = attributes.find(feature + "/" + attribute);
    if (it == attributes.end()) return E_FAIL;
    values = it->second;
    return S_OK;
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                   const std::string& attribute, std::vector<std::string>& values) override {
    const auto it = attributes.find(feature + "/" + option + "/" + attribute);
    if (it == attributes.end()) return E_FAIL;
    values = it->second;
    return S_OK;
  }
  bool CollectOptionStates(ULONG_PTR, DWORD, const std::string& feature, Otpf::CCstOptionsInfo& states) override {
    // An entry counts when it starts with the feature and a slash. For the feature "PaperSize",
    // "PaperSize/A4" is cut after the slash and reported as "A4" being hidden. The slash in the
    // prefix keeps out features whose names merely begin the same way.
    for (const std::string& entry : hidden)
      if (entry.rfind(feature + "/", 0) == 0) states.AddOption(entry.substr(feature.size() + 1), Otpf::CST_HIDE, "");
    return true;
  }
  bool SearchFinalSolutions(ULONG_PTR, DWORD, const std::string& feature, const std::string& option,
                            Otpf::CFinalSolutionsInfo& solutions) override {
    // Records what was asked but answers with openSolution whatever the feature and option, so a
    // test has to check `searched` to know that the right question was put.
    searched.push_back(feature + "." + option);
    for (const auto& [f, o] : openSolution) solutions.SetSolution(f, o);
    return true;
  }
  HANDLE GetPrinter() override { return printer; }
  // Answers for the kind "String" alone. With hasStringModules false the query cannot get at its
  // texts, among them the one that holds the language id.
  bool GetResourceDlls(const std::string& kind, WString& list) override {
    if (kind != "String" || !hasStringModules) return false;
    list = W("otstr.dll");
    return true;
  }
  bool LoadStringFromList(const WString&, UINT id, WString& text) override { return LoadDescriptionString(id, text); }
  bool LoadDescriptionString(UINT id, WString& text) override {
    const auto it = strings.find(id);
    if (it == strings.end()) return false;
    text = it->second;
    return true;
  }

  std::map<std::string, std::string> options;
  std::map<std::string, std::vector<std::string>> optionNames;
  std::map<std::string, std::vector<std::string>> attributes;  // "feature/attr" or "feature/option/attr"
  std::set<std::string> hidden;                                // "feature/option"
  std::map<std::string, std::string> globals;
  std::map<UINT, WString> strings;
  std::vector<std::pair<std::string, std::string>> openSolution;
  std::vector<std::string> writes;
  std::vector<std::string> searched;
  // A borrowed handle; the fixture's ScopedPrinter owns it. Copies of this object share the
  // handle.
  HANDLE printer = nullptr;
  bool hasStringModules = true;
};

// Fixture with a printer on the A3 driver, the table-backed facade and a fresh script for each
// test. The defaults describe a query that succeeds, so a test changes just the part it is about.
class ADCQueryTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    g_device = &m_device;
    RegisterScriptedModule();
    ASSERT_EQ(ottest::InstallSamplePrinter(W("Office"), ottest::kSampleA3Driver), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("Office"));
    m_data.printer = m_printer->Get();
    // The first keyword names the module to load; the second reaches the module as the model in
    // its selection call.
    m_data.globals = {{"*DriverADCDLL:", kModule}, {"*SysObjectID:", "1.3.6.1.4.1.62841.1.1.2"}};
    // Text 8308 supplies the language id that is sent as "_OTZADC_LangId=1033". The other two are
    // the result lines for a query that was answered and one that was not.
    m_data.strings = {{8308, W("1033")}, {30107, W("Asked the printer.")}, {30108, W("The printer did not answer.")}};
    m_data.options = {{"NetworkAddress", "192.0.2.7"}, {"CommunityName", "vellum"}, {"pfsst_FeatureSet", "OT"}};
    m_device.strings = {{"_OTZADC_NetworkAddress", "192.0.2.9"}, {"_OTZADC_CommunityName", "quarnel"}};
  }
  void TearDown() override {
    // The module goes before the pointer is cleared, so none of its functions can be reached by
    // name while there is no script behind them.
    pal::UnregisterAllInProcessModules();
    g_device = nullptr;
  }

  // Selects by the start of "name=value", in the order written. "Caps" thus catches the four
  // change flags with one call.
  std::vector<std::string> Writes(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& write : m_data.writes)
      if (write.rfind(prefix, 0) == 0) found.push_back(write);
    return found;
  }

  ScriptedDevice m_device;
  QueryDataMgr m_data;
  std::unique_ptr<ottest::ScopedPrinter> m_printer;
};

// Compares the complete attribute list, so a missing, extra or reordered attribute fails. In the
// three modes the language and the mode come first and the community last; what lies between them
// depends on the mode and on whether an address is stored.
TEST_F(ADCQueryTest, ModesSetTheirAttributesInOrder) {
  struct Case {
    DWORD mode;
    std::string stored;
    std::vector<std::string> attributes;
  };
  const Case cases[] = {
      {1, "192.0.2.7", {"_OTZADC_LangId=1033", "_OTZADC_Mode=1", "_OTZADC_CommunityName=vellum"}},
      {2, "192.0.2.7",
       {"_OTZADC_LangId=1033", "_OTZADC_Mode=2", "_OTZADC_EWSTryAddress=192.0.2.7", "_OTZADC_CommunityName=vellum"}},
      {3, "192.0.2.7",
       {"_OTZADC_LangId=1033", "_OTZADC_Mode=3", "_OTZADC_EWSTryAddress=192.0.2.7", "_OTZADC_RetrTimeout=1",
        "_OTZADC_RetrRetries=0", "_OTZADC_CommunityName=vellum"}},
      // No stored address: none to try.
      {3, "", {"_OTZADC_LangId=1033", "_OTZADC_Mode=3", "_OTZADC_RetrTimeout=1", "_OTZADC_RetrRetries=0",
               "_OTZADC_CommunityName=vellum"}},
  };
  for (const Case& c : cases) {
    // The fakes append to this list, so without the reset the second case would also see the
    // attributes of the first.
    m_device.attributes.clear();
    m_data.options["NetworkAddress"] = c.stored;
    m_data.options["CommunityName"] = "vellum";
    CADCInfomationControl query(nullptr, &m_data);
    std::string address;
    EXPECT_EQ(query.Execute(c.mode, address), 0) << c.mode;
    EXPECT_EQ(m_device.attributes, c.attributes) << c.mode;
    // Stops the test before the indexing below if the selection was never made.
    ASSERT_EQ(m_device.selected.size(), 3u);
    EXPECT_EQ(m_device.selected[1], "OT MultiOffice 6500");
    EXPECT_EQ(m_device.selected[2], "1.3.6.1.4.1.62841.1.1.2");
    // Mode 3 returns the stored address it worked with, even an empty one. Modes 1 and 2 return
    // the address the module reported.
    EXPECT_EQ(address, c.mode == 3 ? c.stored : std::string("192.0.2.9")) << c.mode;
    // The totals run on over the cases, so one device left open would unbalance this and the later
    // passes too.
    EXPECT_EQ(m_device.opened, m_device.closed);
  }
}

// The module is loaded for each call and freed after it; the device it
// opened stays open across the calls.
TEST_F(ADCQueryTest, ModuleIsLoadedPerCall) {
  m_device.booleans = {{"HardDisk", 1}};
  m_data.optionNames["InstallableOptionList"] = {"HardDisk"};
  CADCInfomationControl query(nullptr, &m_data);
  std::string address;
  ASSERT_EQ(query.Execute(3, address), 0);
  const pal::ModuleCounts counts = pal::InProcessModuleCounts(kModule);
  // A lower bound rather than the exact number. This query makes at least ten calls into the
  // module: the open, six attributes, the selection, the hard disk's value and the close. More
  // than five loads therefore shows that the calls do not share one load.
  EXPECT_GT(counts.loads, 5);
  EXPECT_EQ(counts.loads, counts.frees);
  EXPECT_FALSE(counts.loaded);
  EXPECT_EQ(m_device.opened, 1);
  EXPECT_EQ(m_device.closed, 1);
  // The answer 1 still becomes an option, which shows that the handle from the first call remained
  // usable while the module was freed and loaded again.
  EXPECT_EQ(m_data.options["HardDisk"], "True");
}

// Runs seven ways of having no usable module through the three modes. They give result 1, with
// nothing written to the options.
TEST_F(ADCQueryTest, UnusableModule) {
  struct Case {
    const char* name;
    std::function<void(QueryDataMgr&)> arrange;
    // False demands that kModule was never loaded, so a module name with a path in it has to be
    // refused before the loader sees it. True merely skips that check: a missing entry point is
    // noticed after loading.
    bool loads;
  };
  const Case cases[] = {
      {"no module keyword", [](QueryDataMgr& data) { data.globals.erase("*DriverADCDLL:"); }, false},
      {"a path as the module's name",
       [](QueryDataMgr& data) { data.globals["*DriverADCDLL:"] = "..\\..\\otadc.dll"; }, false},
      {"a parent folder", [](QueryDataMgr& data) { data.globals["*DriverADCDLL:"] = ".."; }, false},
      {"no string modules", [](QueryDataMgr& data) { data.hasStringModules = false; }, false},
      {"no printer", [](QueryDataMgr& data) { data.printer = nullptr; }, false},
      {"an entry point missing",
       [](QueryDataMgr&) { pal::RemoveInProcessExport(kModule, "OTZADC_SelectDevice"); }, true},
      {"the module missing", [](QueryDataMgr& data) { data.globals["*DriverADCDLL:"] = "otmissing.dll"; }, false},
  };
  // The arranged cases erase or overwrite entries, so each run starts from this copy. Without it,
  // the keyword erased in the first case would make the later ones fail for the wrong reason.
  const QueryDataMgr base = m_data;
  for (const Case& c : cases) {
    for (DWORD mode : {1u, 2u, 3u}) {
      m_data = base;
      // Must come before `arrange`, since one case removes an export from the registered module.
      RegisterScriptedModule();
      c.arrange(m_data);
      m_data.writes.clear();
      CADCInfomationControl query(nullptr, &m_data);
      // A marker that is not empty tells "left untouched" from "set to empty" when the query
      // fails.
      std::string address = "kept";
      EXPECT_EQ(query.Execute(mode, address), 1) << c.name << " " << mode;
      // The quick query hands back the stored address it tried.
      if (mode != 3) {
        EXPECT_EQ(address, "kept") << c.name << " " << mode;
      }
      // The stored address and community stay as they were.
      EXPECT_TRUE(m_data.writes.empty()) << c.name << " " << mode;
      if (!c.loads) {
        EXPECT_EQ(pal::InProcessModuleCounts(kModule).loads, 0) << c.name << " " << mode;
      }
    }
  }
}

TEST_F(ADCQueryTest, OpenFailuresCloseTheDevice) {
  // The mode is refused although the device has been opened. The module's own code 12 must come
  // back, and the device must be closed before the query returns.
  m_device.attributeCodes["_OTZADC_Mode"] = 12;
  CADCInfomationControl first(nullptr, &m_data);
  std::string address;
  EXPECT_EQ(first.Execute(3, address), 12);
  EXPECT_EQ(m_device.closed, 1);
  // No selection was recorded, so the query stopped at the refused attribute.
  EXPECT_TRUE(m_device.selected.empty());

  // Lifts the first failure so that the next query gets as far as the selection and fails there
  // with 7. The close count is not reset, which is why it is expected to reach 2.
  m_device.attributeCodes.clear();
  m_device.selectCode = 7;
  CADCInfomationControl second(nullptr, &m_data);
  EXPECT_EQ(second.Execute(1, address), 7);
  EXPECT_EQ(m_device.closed, 2);
  EXPECT_EQ(m_data.options["NetworkAddress"], "192.0.2.7");
  EXPECT_EQ(m_data.options["CommunityName"], "vellum");
}

// Mode 2 hands out a bare host only; an open with the reservation hands out
// nothing.
TEST_F(ADCQueryTest, AddressOnly) {
  struct Case {
    std::string reported;
    LONG select;
    LONG result;
    std::string handedOut;
  };
  // Code 8 is passed on as the result even though the reported address is well formed. With code
  // 0, an address that is not a bare host turns the result into 1; the module's success alone does
  // not decide it.
  const Case cases[] = {
      {"192.0.2.9", 0, 0, "192.0.2.9"},
      {"printer-3.example.net", 0, 0, "printer-3.example.net"},
      {"fe80::1", 0, 0, "fe80::1"},
      {"192.0.2.9", 8, 8, ""},
      {"http://192.0.2.9", 0, 1, ""},
      {"192.0.2.9/admin", 0, 1, ""},
      {"192.0.2.9 & calc", 0, 1, ""},
      {"host\tname", 0, 1, ""},
      {"", 0, 1, ""},
  };
  for (const Case& c : cases) {
    m_device.strings["_OTZADC_NetworkAddress"] = c.reported;
    m_device.selectCode = c.select;
    CADCInfomationControl query(nullptr, &m_data);
    std::string address;
    EXPECT_EQ(query.Execute(2, address), c.result) << c.reported;
    EXPECT_EQ(address, c.handedOut) << c.reported;
    // Holds for the good addresses too: mode 2 hands the address to its caller and leaves the
    // stored one alone. That is also why the options need no reset between the cases.
    EXPECT_TRUE(Writes("NetworkAddress").empty());
  }
}

// Follows a full query that succeeds: the address and community are stored, the rules applied, the
// open solution fetched and written, the change flags set and the result text filled in.
TEST_F(ADCQueryTest, FullQueryStoresTheAddressAndReportsIt) {
  m_data.optionNames["InstallableOptionList"] = {"HardDisk"};
  m_device.booleans = {{"HardDisk", 1}};
  m_data.openSolution = {{"Stapling", "Off"}};
  CADCInfomationControl query(nullptr, &m_data);
  std::string address;
  query.ProcessResult(address);
  EXPECT_EQ(address, "192.0.2.9");
  EXPECT_EQ(m_data.options["NetworkAddress"], "192.0.2.9");
  EXPECT_EQ(m_data.options["CommunityName"], "quarnel");
  EXPECT_EQ(m_data.options["HardDisk"], "True");
  // The comparison with a one-element list requires that the solutions were searched exactly once,
  // and with this feature and option.
  EXPECT_EQ(m_data.searched, std::vector<std::string>{"AllProp.OPEN"});
  EXPECT_EQ(m_data.options["Stapling"], "Off");
  for (const char* flag : {"CapsOtherChanged", "CapsPapersChanged", "CapsInputBinsChanged", "CapsExtentChanged"})
    EXPECT_EQ(m_data.options[flag], "On") << flag;
  EXPECT_EQ(m_data.options["GetTrayInfomation"], "On");
  EXPECT_EQ(m_data.options["ADCResult"], "Asked the printer.");
}

TEST_F(ADCQueryTest, FullQueryOutcomes) {
  struct Case {
    LONG select;
    bool opens;
    const char* state;
    const char* text;
    bool stored;
  };
  // Code 8 still stores the reported address and community and turns GetTrayInfomation on, but
  // applies no rules. Code 3 and a failed open store neither. The result text is the same in the
  // three cases, so the state has to be checked separately.
  const Case cases[] = {
      {8, true, "On", "The printer did not answer.", true},
      {3, true, "Off", "The printer did not answer.", false},
      {0, false, "Off", "The printer did not answer.", false},
  };
  for (const Case& c : cases) {
    // Without this reset, the address that the first case stores would still be there when the
    // next two expect 192.0.2.7.
    m_data.options = {{"NetworkAddress", "192.0.2.7"}, {"CommunityName", "vellum"}, {"pfsst_FeatureSet", "OT"}};
    m_data.writes.clear();
    m_device.selectCode = c.select;
    m_device.opens = c.opens;
    m_device.booleans = {{"HardDisk", 1}};
    m_data.optionNames["InstallableOptionList"] = {"HardDisk"};
    CADCInfomationControl query(nullptr, &m_data);
    std::string address;
    query.ProcessResult(address);
    EXPECT_EQ(m_data.options["GetTrayInfomation"], c.state) << c.select;
    EXPECT_EQ(m_data.options["ADCResult"], c.text) << c.select;
    // The device is scripted to report a hard disk, so the missing entry shows that the rules were
    // not run, not that there was nothing to answer.
    EXPECT_EQ(m_data.options.count("HardDisk"), 0u) << c.select;
    EXPECT_TRUE(Writes("Caps").empty()) << c.select;
    EXPECT_EQ(m_data.options["NetworkAddress"], c.stored ? "192.0.2.9" : "192.0.2.7") << c.select;
    EXPECT_EQ(m_data.options["CommunityName"], c.stored ? "quarnel" : "vellum") << c.select;
  }
}

TEST_F(ADCQueryTest, QueryForAddress) {
  m_data.optionNames["InstallableOptionList"] = {"HardDisk"};
  m_device.booleans = {{"HardDisk", 1}};
  CADCInfomationControl good(nullptr, &m_data);
  EXPECT_EQ(good.QueryForAddress("192.0.2.44", "given"), 0);
  // Looking at the last entry is enough, because the community is set after the other attributes.
  EXPECT_EQ(m_device.attributes.back(), "_OTZADC_CommunityName=given");
  EXPECT_EQ(m_data.options["NetworkAddress"], "192.0.2.44");
  EXPECT_EQ(m_data.options["CommunityName"], "vellum");
  EXPECT_EQ(m_data.options["CapsExtentChanged"], "On");

  // Removes the flag that the first query set. Otherwise the last assertion could not tell whether
  // the failing query set it as well.
  m_data.options.erase("CapsExtentChanged");
  m_device.selectCode = 4;
  CADCInfomationControl bad(nullptr, &m_data);
  EXPECT_EQ(bad.QueryForAddress("192.0.2.45", "other"), 4);
  EXPECT_EQ(m_data.options["NetworkAddress"], "192.0.2.44");
  EXPECT_EQ(m_data.options["CommunityName"], "vellum");
  EXPECT_EQ(m_data.options.count("CapsExtentChanged"), 0u);
}

// Two printers on different drivers in one process each reach the module
// of their own driver.
TEST_F(ADCQueryTest, TwoDriversInOneProcess) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("Mono"), ottest::kSampleMonoDriver), ERROR_SUCCESS);
  ottest::ScopedPrinter mono(W("Mono"));
  // The copy differs in its printer alone. Both name the same module and model, so the driver name
  // passed in the selection is what tells them apart.
  QueryDataMgr other = m_data;
  other.printer = mono.Get();
  std::string address;
  CADCInfomationControl first(nullptr, &m_data);
  EXPECT_EQ(first.Execute(3, address), 0);
  CADCInfomationControl second(nullptr, &other);
  EXPECT_EQ(second.Execute(3, address), 0);
  EXPECT_EQ(m_device.selected[1], "OT LaserOffice 3200");
  // Returns to the first printer after the second was queried; a driver name kept from the mono
  // printer would show up here.
  CADCInfomationControl again(nullptr, &m_data);
  EXPECT_EQ(again.Execute(3, address), 0);
  EXPECT_EQ(m_device.selected[1], "OT MultiOffice 6500");
}

// Rules ---------------------------------------------------------------------------------------------

class ADCRulesTest : public ADCQueryTest {
 protected:
  // Runs the quick query with the listed installable options; the entries
  // the query applied.
  std::map<std::string, std::string> Run(const std::vector<std::string>& listed) {
    m_data.optionNames["InstallableOptionList"] = listed;
    // Dropping earlier writes makes the returned map describe this run alone. The options
    // themselves are not reset, so values applied by a previous Run() in the same test remain.
    m_data.writes.clear();
    CADCInfomationControl query(nullptr, &m_data);
    std::string address;
    EXPECT_EQ(query.Execute(3, address), 0);
    std::map<std::string, std::string> applied;
    for (const std::string& write : m_data.writes) {
      const size_t equals = write.find('=');
      // Splits at the first '=', so an option that contains one stays whole. If a feature is
      // written twice, the map keeps the last value.
      applied[write.substr(0, equals)] = write.substr(equals + 1);
    }
    return applied;
  }
};

// In MonopolyMailboxBin a set bit makes the permission False. The value 5 has bits 0 and 2 set, so
// mailboxes 1 and 3 get False while 2 and 10 get True. Number 11 is beyond the range, and "01" is
// not taken for 1.
TEST_F(ADCRulesTest, BooleanAndIntegerRules) {
  m_device.booleans = {{"HardDisk", 1}, {"DuplexModule", 0}, {"FAXUnit", 1}};
  m_device.integers = {{"FAXType", 2},           {"FAXMaxSpeedDial", 998}, {"PaperSizeGroupSetting", 6},
                       {"UserPromptSetting", 7}, {"MinPasswordLength", 8}, {"SpeedModeSetting", 3},
                       {"MonopolyMailboxBin", 5}};
  const auto applied =
      Run({"HardDisk", "RamDisk", "DuplexOption", "FaxModule", "FaxKit2", "PhonebookExpansion", "RegionalPaperSetting",
           "SelectAccountingID", "MinDigitPasscode", "SpeedModeSetting", "PermissionMailbox1", "PermissionMailbox2",
           "PermissionMailbox3", "PermissionMailbox10", "PermissionMailbox11", "PermissionMailbox01", "Unknown"});
  const std::map<std::string, std::string> expected = {
      {"HardDisk", "True"},          {"DuplexOption", "False"},      {"FaxModule", "True"},
      {"FaxKit2", "True"},           {"PhonebookExpansion", "False"}, {"SelectAccountingID", "Both"},
      {"MinDigitPasscode", "8"},     {"SpeedModeSetting", "True"},   {"PermissionMailbox1", "False"},
      {"PermissionMailbox2", "True"}, {"PermissionMailbox3", "False"}, {"PermissionMailbox10", "True"}};
  for (const auto& [feature, option] : expected) {
    const auto it = applied.find(feature);
    // Has to be fatal, because the next line dereferences the iterator.
    ASSERT_NE(it, applied.end()) << feature;
    EXPECT_EQ(it->second, option) << feature;
  }
  // Not answered, out of range, or no rule: no entry.
  for (const char* none : {"RamDisk", "RegionalPaperSetting", "PermissionMailbox11", "PermissionMailbox01", "Unknown",
                           "DualColorPrint"})
    EXPECT_EQ(applied.count(none), 0u) << none;
}

// The limit is the number of characters, with the sign counted. Password length and diffusion take
// two: -9 and 99 fit, -10 and 100 do not. The booklet number takes three: -10 and 999 fit, -100
// and 1000 do not.
TEST_F(ADCRulesTest, DecimalAnswersOutsideTheirFieldsAreRefused) {
  // Set far above the tested values so that the description's maximum does not cap them and just
  // the field width decides.
  m_data.attributes["MaxBookletNumber/*MaxValue:"] = {"5000"};
  struct Case {
    LONG value;
    bool taken;
    bool bookletTaken;
  };
  for (const Case& c : {Case{-9, true, true}, Case{99, true, true}, Case{100, false, true}, Case{-10, false, true},
                        Case{999, false, true}, Case{1000, false, false}, Case{-100, false, false}}) {
    m_device.integers = {{"MinPasswordLength", c.value},
                         {"DiffusionValueOfInitialDarkM", c.value},
                         {"FinisherBookletImpression", c.value}};
    const auto applied = Run({"MinDigitPasscode", "MaxBookletNumber"});
    EXPECT_EQ(applied.count("MinDigitPasscode"), c.taken ? 1u : 0u) << c.value;
    // This entry appears although Run() did not list it: the diffusion values do not depend on the
    // installable options.
    EXPECT_EQ(applied.count("Config_DiffusionValue_MagentaHigh"), c.taken ? 1u : 0u) << c.value;
    EXPECT_EQ(applied.count("MaxBookletNumber"), c.bookletTaken ? 1u : 0u) << c.value;
    if (c.bookletTaken) {
      EXPECT_EQ(applied.at("MaxBookletNumber"), "MaxBookletNum_" + std::to_string(c.value));
    }
  }
  // The description's maximum caps the answer; -1 reads as 0.
  m_data.attributes["MaxBookletNumber/*MaxValue:"] = {"50"};
  m_device.integers = {{"FinisherBookletImpression", 75}, {"DiffusionValueOfInitialLightK", -1}};
  const auto applied = Run({"MaxBookletNumber"});
  EXPECT_EQ(applied.at("MaxBookletNumber"), "MaxBookletNum_50");
  EXPECT_EQ(applied.at("Config_DiffusionValue_BlackLow"), "0");
}

// Type 5 gives DFinisherFold when the fold variant is offered and the folder is present. If it is
// offered but absent, the result is DFinisher with an explicit "False" for the tri-fold tray. If
// it is not offered, the folder's answer of 1 changes nothing and no tri-fold entry is written.
TEST_F(ADCRulesTest, Finisher) {
  struct Case {
    LONG type;
    bool foldOffered;
    SHORT folder;
    std::string finisher;
    std::string triFold;  // empty: no entry
  };
  const Case cases[] = {
      {5, false, 1, "DFinisher", ""}, {5, true, 1, "DFinisherFold", "True"}, {5, true, 0, "DFinisher", "False"},
      {2, false, 0, "BFinisher", ""}, {9, false, 0, "C3Finisher", ""},       {3, false, 0, "None", ""},
  };
  for (const Case& c : cases) {
    // Rebuilt for each case, because the line below may append the fold variant, which must not
    // carry over.
    m_data.optionNames["Finisher"] = {"None", "DFinisher"};
    if (c.foldOffered) m_data.optionNames["Finisher"].push_back("DFinisherFold");
    m_device.integers = {{"FinisherType", c.type}};
    m_device.booleans = {{"FinisherFolder", c.folder}};
    const auto applied = Run({"Finisher"});
    EXPECT_EQ(applied.at("Finisher"), c.finisher) << c.type;
    EXPECT_EQ(applied.count("TriFoldOutputTray") ? applied.at("TriFoldOutputTray") : "", c.triFold) << c.type;
  }
}

TEST_F(ADCRulesTest, RomVersion) {
  m_data.optionNames["ROMVersion"] = {"Old", "Middle", "New"};
  m_data.attributes["ROMVersion/Old/*Pellin_ROMLimit:"] = {"2.0.0"};
  m_data.attributes["ROMVersion/Middle/*Pellin_ROMLimit:"] = {"3"};
  struct Case {
    LONG major, minor, revision;
    std::string option;
  };
  for (const Case& c : {Case{2, 5, 0, "Middle"}, Case{3, 0, 0, "New"}, Case{1, 255, 255, "Old"},
                        Case{2, 0, 0, "Middle"}, Case{0, 0, 0, ""}}) {
    m_device.integers = {
        {"PrinterRomVersionMajor", c.major}, {"PrinterRomVersionMinor", c.minor}, {"PrinterRomVersionRevision", c.revision}};
    const auto applied = Run({"ROMVersion"});
    EXPECT_EQ(applied.count("ROMVersion") ? applied.at("ROMVersion") : "", c.option) << c.major << "." << c.minor;
  }
  // An unreadable or too long limit ends the rule without entry.
  m_device.integers = {{"PrinterRomVersionMajor", 9}, {"PrinterRomVersionMinor", 0}, {"PrinterRomVersionRevision", 0}};
  // Version 9.0.0 lies above the readable limits and would end at New. The absence of an entry
  // therefore shows that a bad limit stops the rule instead of being skipped. "0.0.0" counts as
  // such a limit.
  for (const char* limit : {"2.x.0", "", "0.0.0", "1.0.0.0000000000000000000000000000"}) {
    m_data.attributes["ROMVersion/Old/*Pellin_ROMLimit:"] = {limit};
    EXPECT_EQ(Run({"ROMVersion"}).count("ROMVersion"), 0u) << limit;
  }
}

// Goes through both ways of finding the tray composition, and through what happens when the option
// found is hidden or the device gives no count.
TEST_F(ADCRulesTest, TrayCompositionAndHcf) {
  m_data.optionNames["TrayComposition"] = {"1Tray", "2Tray", "3Tray", "4Tray", "4TrayHC"};
  m_data.attributes["TrayComposition/DefaultOption"] = {"1Tray"};
  // Pattern A: the expansion flags.
  m_device.booleans = {{"InTrayEx2", 1}, {"InTrayHCF2", 1}};
  auto applied = Run({"TrayComposition", "HCFTray"});
  EXPECT_EQ(applied.at("TrayComposition"), "3Tray");
  EXPECT_EQ(applied.at("HCFTray"), "HCF2");
  m_data.hidden = {"TrayComposition/3Tray"};
  // With 3Tray hidden, pattern A moves on to the next larger option instead of the default.
  EXPECT_EQ(Run({"TrayComposition"}).at("TrayComposition"), "4Tray");
  m_data.hidden.clear();
  // Pattern B: the tray count less the feeders.
  m_data.options["pfsst_ADCInputTrayPattern"] = "PatternB";
  m_device.trayCountExCode = 0;
  // Four records with a high-capacity feeder give 2Tray: one comes off for the feeder and one more
  // besides. ADCSampleTest shows the latter by itself, where four records without a feeder flag
  // give 3Tray.
  m_device.trays.assign(4, TrayRecord(0, 0, "", ""));
  m_device.booleans = {{"InTrayExistHCF", 1}};
  applied = Run({"TrayComposition", "HCFTray"});
  EXPECT_EQ(applied.at("TrayComposition"), "2Tray");
  EXPECT_EQ(applied.at("HCFTray"), "HCF1");
  // Five records less one leave four, and the tandem flag picks 4TrayHC over 4Tray.
  m_device.trays.assign(5, TrayRecord(0, 0, "", ""));
  m_device.booleans = {{"InTrayExistTTM", 1}};
  EXPECT_EQ(Run({"TrayComposition"}).at("TrayComposition"), "4TrayHC");
  m_data.hidden = {"TrayComposition/4TrayHC"};
  // Here, unlike in pattern A above, a hidden result falls back to the DefaultOption attribute,
  // 1Tray.
  EXPECT_EQ(Run({"TrayComposition"}).at("TrayComposition"), "1Tray");
  // Neither count call answers now. The composition is again the default, while the feeder rule
  // still writes an explicit "None".
  m_device.trayCountExCode = 5;
  m_device.trayCountCode = 5;
  m_data.hidden.clear();
  applied = Run({"TrayComposition", "HCFTray"});
  EXPECT_EQ(applied.at("TrayComposition"), "1Tray");
  EXPECT_EQ(applied.at("HCFTray"), "None");
}

// Sizes are in thousandths of a millimetre, as Letter's 215900 by 279400 shows. A record of 297000
// by 210000 matches A4 turned round and gives SEF; 210000 by 297000 matches as listed and gives
// LEF.
TEST_F(ADCRulesTest, TrayPapers) {
  // A4Hidden has no dimensions yet, so it cannot match before the last part of the test gives it
  // some.
  m_data.optionNames["PaperSize"] = {"SpecifySize", "Letter", "A4", "A4Hidden", "A3"};
  m_data.attributes["PaperSize/SpecifySize/PaperDimension"] = {"0", "0"};
  m_data.attributes["PaperSize/Letter/PaperDimension"] = {"215900", "279400"};
  m_data.attributes["PaperSize/A4/PaperDimension"] = {"210000", "297000"};
  m_data.attributes["PaperSize/A3/PaperDimension"] = {"297000", "420000"};
  m_data.optionNames["PaperType"] = {"Plain", "Custom_PaperType02"};
  m_data.attributes["PaperType/Plain/*PellinName:"] = {"stationery"};
  m_data.attributes["PaperType/Custom_PaperType02/*PellinName:"] = {"customPaper2"};
  m_data.optionNames["PaperColor"] = {"White", "Silver"};
  m_data.attributes["PaperColor/Silver/*PellinName:"] = {"silver"};
  m_data.options["TrayComposition"] = "4Tray";
  m_device.trayCountExCode = 0;
  // The second record shows the custom names: the part before the bracket picks the option, the
  // part inside becomes its custom name. The third matches no size or type and falls back to
  // "*Size:" and "*Undefined". The fourth is 500 and 400 off A3 and still matches.
  m_device.trays = {TrayRecord(297000, 210000, "stationery", "white"),
                    TrayRecord(210000, 297000, "customPaper2(Letterhead)", "custom2(Sky)"),
                    TrayRecord(100000, 100000, "glossy", "silver"),
                    TrayRecord(420500, 297400, "", "transparent"),
                    TrayRecord(210000, 297000, "", "")};
  // No installable option is listed, yet the tray entries are written: they follow from the
  // records and the current TrayComposition.
  auto applied = Run({});
  const std::map<std::string, std::string> expected = {
      {"PaperSize_Tray1", "A4"},
      {"PaperDirection_Tray1", "SEF"},
      {"PaperType_Tray1", "Plain"},
      {"PaperColor_Tray1", "White"},
      {"PaperWidth_Tray1", "297000"},
      {"PaperLength_Tray1", "210000"},
      {"PaperSize_Tray2", "A4"},
      {"PaperDirection_Tray2", "LEF"},
      {"PaperType_Tray2", "Custom_PaperType02"},
      {"Custom_PaperType02_CustomName", "Letterhead"},
      {"PaperColor_Tray2", "Custom02"},
      {"Custom02_CustomName", "Sky"},
      {"PaperSize_Tray3", "*Size:100000,100000"},
      {"PaperDirection_Tray3", "SEF"},
      {"PaperType_Tray3", "*Undefined"},
      {"PaperColor_Tray3", "Silver"},
      {"PaperSize_Tray4", "A3"},
      {"PaperColor_Tray4", "Clear"},
  };
  for (const auto& [feature, option] : expected) {
    const auto it = applied.find(feature);
    ASSERT_NE(it, applied.end()) << feature;
    EXPECT_EQ(it->second, option) << feature;
  }
  // Index 4 is passed over.
  EXPECT_EQ(applied.count("PaperSize_Tray5"), 0u);
  EXPECT_EQ(applied.count("PaperSize_Tray6"), 0u);

  // With the tandem trays the third and fourth record are trays 5 and 6.
  m_data.options["TrayComposition"] = "4TrayHC";
  applied = Run({});
  for (const char* tray : {"PaperSize_Tray1", "PaperSize_Tray2", "PaperSize_Tray5", "PaperSize_Tray6"})
    EXPECT_EQ(applied.count(tray), 1u) << tray;
  for (const char* tray : {"PaperSize_Tray3", "PaperSize_Tray4"}) EXPECT_EQ(applied.count(tray), 0u) << tray;

  // A size hidden by a constraint is passed over; a size code looks at the
  // options' codes; a record that cannot be read applies no paper.
  m_data.options["TrayComposition"] = "4Tray";
  m_data.hidden = {"PaperSize/A4"};
  // 500 wider than the record's 210000, so it matches within the tolerance and is chosen once A4
  // is out of the way.
  m_data.attributes["PaperSize/A4Hidden/PaperDimension"] = {"210500", "297000"};
  m_data.attributes["PaperSize/A3/*pfvMediumSize:"] = {"24"};
  // The second record's code 24 selects A3 although its dimensions of 1 by 1 fit nothing. No
  // option has the code -1, so the third record goes by its dimensions and becomes "*Size:1,1".
  m_device.trays = {TrayRecord(297000, 210000, "", ""), TrayRecord(1, 1, "", "", 24), TrayRecord(1, 1, "", "", -1)};
  applied = Run({});
  EXPECT_EQ(applied.at("PaperSize_Tray1"), "A4Hidden");
  EXPECT_EQ(applied.at("PaperSize_Tray2"), "A3");
  EXPECT_EQ(applied.at("PaperSize_Tray3"), "*Size:1,1");
  // The count still answers 3, but reading any record now fails, so no size is written for tray 1.
  m_device.trayCode = 9;
  applied = Run({});
  EXPECT_EQ(applied.count("PaperSize_Tray1"), 0u);
}

TEST_F(ADCRulesTest, UnansweredValuesSkipOnlyTheirRule) {
  m_device.booleans = {{"HardDisk", 1}};
  // A DefaultOption is applied even though DualColorPrint is neither listed nor answered.
  // BooleanAndIntegerRules has no such attribute and expects no entry.
  m_data.attributes["DualColorPrint/DefaultOption"] = {"Off"};
  const auto applied = Run({"HardDisk", "InstalledMemory", "Finisher", "ROMVersion", "MaxBookletNumber"});
  EXPECT_EQ(applied.at("HardDisk"), "True");
  EXPECT_EQ(applied.at("DualColorPrint"), "Off");
  for (const char* none : {"InstalledMemory", "Finisher", "ROMVersion", "MaxBookletNumber"})
    EXPECT_EQ(applied.count(none), 0u) << none;
}

// The query on a sample printer's own model: a MultiOffice 6500 whose
// device reports a hard disk, a finisher with its folding unit, two
// feeders beside the first tray and the bypass, and A3 in tray 2.
class ADCSampleTest : public ottest::MachineRootTest, protected ottest::SampleManager {
 protected:
  void SetUp() override {
    g_device = &m_device;
    RegisterScriptedModule();
    m_device.booleans = {{"HardDisk", 1}, {"FinisherFolder", 1}};
    m_device.integers = {{"FinisherType", 5}};
    m_device.strings = {{"_OTZADC_NetworkAddress", "192.0.2.9"}, {"_OTZADC_CommunityName", "vellum"}};
    // The extended count answers here. The last of the four records is empty and stands for the
    // bypass, which leaves three trays for the composition.
    m_device.trayCountExCode = 0;
    m_device.trays = {TrayRecord(297000, 210000, "", "white"), TrayRecord(420000, 297000, "", "white"),
                      TrayRecord(297000, 210000, "", "white"), TrayRecord(0, 0, "", "")};
  }
  void TearDown() override {
    // The facade was given raw pointers to the manager and the handlers, so it has to go before
    // CloseManager() takes the manager away. Leaving it to the destructors would be too late.
    m_data.reset();
    CloseManager();
    pal::UnregisterAllInProcessModules();
    g_device = nullptr;
  }

  // A printer of the driver from the family in `folder` (the shipped one
  // when empty), with a facade wired as a sheet wires its own.
  void Open(const std::string& folder = {}) {
    ASSERT_EQ(ottest::InstallSamplePrinter(W("Office"), ottest::kSampleA3Driver, folder), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("Office"));
    m_printers = 1;
    m_coreKind = Otpf::GetCoreKind();
    // Has to come before the handlers, which are built from the description and the manager it
    // opens. The wrapper is needed because a fatal failure inside a helper ends that helper alone,
    // not its caller.
    ASSERT_NO_FATAL_FAILURE(ReopenManager(false));
    m_resources = std::make_unique<Otpf::CResourceHandler>(m_description->GetDirectory());
    m_layout = std::make_unique<Otpf::CLayoutHandler>();
    m_layout->Initialize(m_description, &Mgr());
    m_constraints = Otpf::CCstHandler::Create(m_description, &Mgr());
    m_data = std::make_unique<Otpf::CDataMgr>();
    // The fixture owns the manager, the printer and the three handlers and must keep them alive as
    // long as the facade.
    m_data->SetDeviceModelMgr(&Mgr());
    m_data->SetPrinter(Printer());
    m_data->SetResourceHandler(m_resources.get());
    m_data->SetLayoutHandler(m_layout.get());
    m_data->SetConstraintHandler(m_constraints.get());
  }

  // Together with TearDown, the order of these members keeps the facade shorter-lived than what it
  // points to: members are destroyed in reverse, so m_data, declared last, would go first.
  ScriptedDevice m_device;
  std::unique_ptr<Otpf::CResourceHandler> m_resources;
  std::unique_ptr<Otpf::CLayoutHandler> m_layout;
  std::unique_ptr<Otpf::CCstHandler> m_constraints;
  std::unique_ptr<Otpf::CDataMgr> m_data;
};

// The same rules as above, now run through a real facade and the sample's own description. Type 5
// with the folder gives DFinisherFold, and four records give 3Tray.
TEST_F(ADCSampleTest, FetchSetsWhatTheDeviceReports) {
  ASSERT_NO_FATAL_FAILURE(Open());
  CADCInfomationControl query(nullptr, m_data.get());
  std::string address;
  query.ProcessResult(address);
  EXPECT_EQ(address, "192.0.2.9");
  EXPECT_EQ(Current("NetworkAddress"), "192.0.2.9");
  EXPECT_EQ(Current("HardDisk"), "True");
  EXPECT_EQ(Current("Finisher"), "DFinisherFold");
  EXPECT_EQ(Current("TrayComposition"), "3Tray");
  EXPECT_EQ(Current("PaperSize_Tray1"), "A4");
  EXPECT_EQ(Current("PaperDirection_Tray1"), "SEF");
  EXPECT_EQ(Current("PaperSize_Tray2"), "A3");
  EXPECT_EQ(Current("PaperColor_Tray2"), "White");
  for (const char* flag : {"CapsOtherChanged", "CapsPapersChanged", "CapsInputBinsChanged", "CapsExtentChanged"})
    EXPECT_EQ(Current(flag), "On") << flag;
  EXPECT_EQ(Current("GetTrayInfomation"), "On");
  WString result;
  ASSERT_EQ(GetOptionWide(*m_data, "ADCResult", result), S_OK);
  EXPECT_EQ(result, W("The printer's installable options and tray papers were set from its answer."));
}

TEST_F(ADCSampleTest, AnUnreachableDeviceChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Set("NetworkAddress", "192.0.2.7");
  m_device.selectCode = 4;
  // Joins three options into one text for comparison; they cover the installable options, the tray
  // composition and the tray papers.
  const std::string before = Current("HardDisk") + Current("TrayComposition") + Current("PaperSize_Tray2");
  CADCInfomationControl query(nullptr, m_data.get());
  std::string address;
  query.ProcessResult(address);
  EXPECT_EQ(Current("HardDisk") + Current("TrayComposition") + Current("PaperSize_Tray2"), before);
  EXPECT_EQ(Current("NetworkAddress"), "192.0.2.7");
  EXPECT_EQ(Current("CapsOtherChanged"), "Off");
  EXPECT_EQ(Current("GetTrayInfomation"), "Off");
  WString result;
  ASSERT_EQ(GetOptionWide(*m_data, "ADCResult", result), S_OK);
  EXPECT_EQ(result, W("The printer could not be asked. Check its network address and SNMP community."));
}

// A site's copy of the description that fixes the hard disk as absent: a
// device with one is refused with message 116 and no option changes.
TEST_F(ADCSampleTest, ALockedOptionRefusesTheAnswer) {
  namespace fs = std::filesystem;
  // Works on a copy under the test's own root, so the appended lines do not reach the sample
  // family that other tests read.
  const fs::path folder = fs::path(m_root.Path()) / "site-family";
  fs::copy(ottest::SampleFamilyFolder(), folder, fs::copy_options::recursive);
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before Open() reads it.
  std::ofstream(folder / "otmf6500.dxd", std::ios::app) << "\n*CustomizedDriver: True\n"
                                                         << "*Feature: HardDisk\n{\n    *CustomizeFlag: NotChange\n"
                                                         << "    *CustomizedDefault: False\n}\n";
  ASSERT_NO_FATAL_FAILURE(Open(folder.string()));
  // Confirms that the appended default took effect. Without this check, a description that was
  // never read could make the later "False" pass for nothing.
  ASSERT_EQ(Current("HardDisk"), "False");
  const std::string trays = Current("TrayComposition");
  std::vector<pal::MessageBoxRecord> shown;
  // Records the message box and answers OK in the user's place, so the query does not wait. The
  // lambda refers to the local `shown`, so the previous presenter must be put back before this
  // test ends.
  const auto previous = pal::SetMessageBoxPresenter([&shown](const pal::MessageBoxRecord& box, bool&) {
    shown.push_back(box);
    return IDOK;
  });
  CADCInfomationControl query(nullptr, m_data.get());
  std::string address;
  query.ProcessResult(address);
  pal::SetMessageBoxPresenter(previous);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, W("Options fixed by the administrator"));
  EXPECT_EQ(Current("HardDisk"), "False");
  // The refusal covers the whole answer: the trays are not locked, yet they stay as they were
  // along with the hard disk.
  EXPECT_EQ(Current("TrayComposition"), trays);
  EXPECT_EQ(Current("PaperSize_Tray2"), "*Undefined");
  EXPECT_EQ(Current("CapsOtherChanged"), "Off");
}

// Colons are accepted as part of a bare IPv6 address, but not as a port after a name ("x:80"), and
// the bracketed form is refused as well. Empty labels, a leading dot or hyphen, spaces, slashes
// and characters such as ';' and '&' also rule a text out.
TEST(ADCHostTest, BareHosts) {
  for (const char* good : {"192.0.2.1", "printer", "printer-3.example.net", "fe80::1", "::1", "2001:db8::7"})
    EXPECT_TRUE(Otui::IsBareHost(good)) << good;
  for (const char* bad : {"", "http://x", "x/y", "x y", "x\n", "[::1]", "x:80", ".x", "a..b", "x;y", "x&y", "-x"})
    EXPECT_FALSE(Otui::IsBareHost(bad)) << bad;
}

}  // namespace
