/*
 * Checks the facade from both sides: tests call a CDataMgr and then compare its answers with what
 * its collaborators logged. Recording doubles take the places of the manager, the constraint
 * handler, the layout handler and the core helper, each keeping its log in public fields. The
 * doubles live on the test's stack and are lent to the facade by raw pointer through the setters,
 * so a setter must run before the calls that depend on it. The later tests replace part of the
 * doubles with an installed sample printer, its description model and its real layout.
 */
#include "pf/manager/DataMgrImpl.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <prcomoem.h>
#include "pal/printcore/printcore.h"
#include "pf/constraint/ConstraintAction.h"
#include "pf/constraint/CstHandler.h"
#include "pf/constraint/CstMessageCreator.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/SettingQueries.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/description/DXDSingleton.h"
#include "pf/devmode/DeviceModel_PlugIn.h"
#include "pf/layout/LayoutHandler.h"
#include "pf/layout/ResourceHandler.h"
#include "pf/model/DeviceModelContainer.h"
#include "pf/model/ModelQueries.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/SamplePrinter.h"

namespace Otpf {
namespace {

// Records every write and the attribute questions; answers attributes
// from a table.
class RecordingManager : public ottest::NullDeviceModelMgr {
 public:
  // The 7 marks the manager's route: the core double reports SETOPTIONS_RESULT_NO_CONFLICT
  // instead, so a result of 7 would show that a value had gone to the wrong collaborator.
  HRESULT SetOption(const char* feature, const char* option, DWORD* result) override {
    writes.push_back(std::string(feature) + "=" + option);
    if (result != nullptr) *result = 7;
    return S_OK;
  }
  // Logs the pairs in array order in the same "feature=option" form as SetOption, so one expected
  // list can cover both routes. The result argument is left untouched.
  HRESULT SetOptionsInDevmode(DEVMODEW*, DWORD, BOOL, const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                              DWORD*) override {
    for (DWORD i = 0; i < count; ++i) writes.push_back(std::string(pairs[i].pszFeature) + "=" + pairs[i].pszOption);
    if (written != nullptr) *written = count;
    return S_OK;
  }
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    // The key is the feature directly followed by the attribute, without a separator: feature "G"
    // with "*Bitmap:" is looked up as "G*Bitmap:".
    const auto it = featureValues.find(feature + attribute);
    if (it == featureValues.end()) return E_FAIL;
    // Found texts are appended, as the facade's own contract has it, so a caller that reuses a
    // vector must clear it first. A missing key fails and leaves the vector alone.
    values.insert(values.end(), it->second.begin(), it->second.end());
    return S_OK;
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option, const std::string& attribute,
                                   std::vector<std::string>& values) override {
    // Here a dot separates feature and option: "F", "O" and "*Icon:" give the key "F.O*Icon:".
    const auto it = optionValues.find(feature + "." + option + attribute);
    if (it == optionValues.end()) return E_FAIL;
    values.insert(values.end(), it->second.begin(), it->second.end());
    return S_OK;
  }
  // Null unless a test sets the field; the string test lends it the sample's description so that
  // the facade can reach that description through its manager.
  CDeviceDescription_PlugIn* GetDescriptionAccess() override { return description; }

  std::vector<std::string> writes;
  std::map<std::string, std::vector<std::string>> featureValues;
  std::map<std::string, std::vector<std::string>> optionValues;
  CDeviceDescription_PlugIn* description = nullptr;
};

// Records what reaches the core's user-interface helper and passes it on
// to the stand-in core when one is given.
class RecordingCoreUI : public IPrintCoreUI2 {
 public:
  // The inner core is borrowed without AddRef, so whoever created it must keep it alive while
  // calls pass through and must release it afterwards.
  explicit RecordingCoreUI(IPrintCoreUI2* inner = nullptr) : m_inner(inner) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are constants because the double lives on the stack: its scope ends its life, and
  // Release must not delete it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID, PCSTR, PVOID, DWORD, PDWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE, PCSTR, PCSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID, PVOID, DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetOptions(POEMUIOBJ, DWORD, PCSTR, DWORD, PSTR, DWORD, PDWORD) override { return E_NOTIMPL; }
  // Records before it forwards, so the bytes are known even when the inner core refuses them. The
  // objects accumulate over calls, while flags and bytes hold the last call alone.
  HRESULT STDMETHODCALLTYPE SetOptions(POEMUIOBJ object, DWORD flags, PCSTR buffer, DWORD count, PDWORD result) override {
    objects.push_back(object);
    // The parameter hides the field of the same name, so without "this->" the assignment would
    // only copy the parameter to itself.
    this->flags = flags;
    // Copies by count and not as a C string, because the buffer holds several zero-terminated
    // texts and would otherwise be cut after the first one.
    bytes.assign(buffer, buffer + count);
    if (m_inner != nullptr) return m_inner->SetOptions(object, flags, buffer, count, result);
    if (result != nullptr) *result = SETOPTIONS_RESULT_NO_CONFLICT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(POEMUIOBJ, DWORD, PCSTR, PSTR, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WhyConstrained(POEMUIOBJ, DWORD, PCSTR, PCSTR, PSTR, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetGlobalAttribute(POEMUIOBJ, DWORD, PCSTR, PDWORD, PBYTE, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFeatureAttribute(POEMUIOBJ, DWORD, PCSTR, PCSTR, PDWORD, PBYTE, DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetOptionAttribute(POEMUIOBJ, DWORD, PCSTR, PCSTR, PCSTR, PDWORD, PBYTE, DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE EnumFeatures(POEMUIOBJ, DWORD, PSTR, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumOptions(POEMUIOBJ, DWORD, PCSTR, PSTR, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QuerySimulationSupport(HANDLE, DWORD, PBYTE, DWORD, PDWORD) override { return E_NOTIMPL; }

  std::vector<POEMUIOBJ> objects;
  DWORD flags = 0;
  std::string bytes;

 private:
  IPrintCoreUI2* m_inner;
};

// Macro results by name; actions by "feature.option" with the code they
// carry; what was asked.
class HandlerDouble : public ICstHandler {
 public:
  bool CollectFeatureStates(ULONG_PTR, DWORD, CCstFeaturesInfo&) override { return true; }
  bool GetHiddenFeatures(CCstFeaturesInfo*&) override { return true; }
  // Writes both caller values into the log, so a test can see that they arrive unchanged and in
  // order: value 1 and code 2 for "Staple" give "states Staple 1 2".
  bool CollectOptionStates(ULONG_PTR value, DWORD code, const std::string& feature, CCstOptionsInfo& out) override {
    asked.push_back("states " + feature + " " + std::to_string(value) + " " + std::to_string(code));
    out.AddOption("A", 5, "");
    return true;
  }
  bool CheckSelection(ULONG_PTR, DWORD, const std::string&, const std::string&, CWhyCstInfo&, bool) override {
    return true;
  }
  bool CheckSelectionWithSwitchMap(ULONG_PTR, DWORD, const std::string&, const std::string&, CWhyCstInfo&) override {
    return true;
  }
  bool CheckSelectionAndReset(ULONG_PTR, DWORD, const std::string&, const std::string&, CWhyCstInfo&) override {
    return true;
  }
  // Answers with the very pair it was asked about, so a test can find the pair in the result and
  // know that the caller's object was the one filled.
  bool FindSolutions(ULONG_PTR, DWORD, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& out) override {
    asked.push_back("solve " + feature + "." + option);
    out.SetSolution(feature, option);
    return true;
  }
  bool UpdateFeatureStates() override { return true; }
  // Any value but 0 would do, since 0 is what the facade answers without a handler.
  DWORD GetFeatureState(const std::string&) override { return 9; }
  // Logs the question before the lookup, so unknown macros show up too. An unknown name gives
  // false, while a known name with an empty list gives true and no results; the facade has to cope
  // with both.
  bool EvaluateMacro(const std::string& macro, const std::string& feature, std::vector<std::string>& results) override {
    asked.push_back("macro " + macro + " [" + feature + "]");
    const auto it = macros.find(macro);
    if (it == macros.end()) return false;
    results.insert(results.end(), it->second.begin(), it->second.end());
    return true;
  }
  // Defined further down, because it creates an ActionDouble, whose class must be complete by then
  // and itself refers to this one.
  CConstraintAction* CreateAction(const std::string& feature, const std::string& option, CWhyCstInfo& why) override;
  CCstDMM* GetDeviceModelView() override { return nullptr; }
  bool IsSelectableAction(DWORD code) override { return code != 6 && code != 9 && code != 10; }

  std::map<std::string, std::vector<std::string>> macros;
  std::vector<std::string> asked;
  // When cleared, CreateAction still logs the request but gives null, which lets a test reach the
  // facade's path without an action.
  bool makesActions = true;
  // What the last action saw.
  std::string lastRun;
  // These pointers are kept for comparison only. The message creator may be gone once the facade
  // call returns, so its contents are copied below while the action runs.
  IDeviceModelMgr* lastManager = nullptr;
  CCstMessageCreator* lastCreator = nullptr;
  WString lastModules;
  HWND lastOwner = nullptr;
};

// Writes the choice through the manager it is given; reports how it ran.
class ActionDouble : public CConstraintAction {
 public:
  // Keeps a reference to the handler that made it and reports into that handler's fields, so the
  // handler must outlive the action.
  explicit ActionDouble(HandlerDouble& handler) : CConstraintAction(2), m_handler(handler) {}
  // Succeeds only when it is given the handler that created it, a manager, and a write that
  // returns S_OK. A facade that passed its stored handler instead of the caller's would therefore
  // get false. The log line is written first and so appears on failure too.
  bool Execute(const std::string& feature, const std::string& option, IDeviceModelMgr* manager, CWhyCstInfo& why,
               ICstHandler* handler, CCstMessageCreator* creator) override {
    m_handler.lastRun = "execute " + feature + "." + option + " code " + std::to_string(why.GetActionCode());
    m_handler.lastManager = manager;
    m_handler.lastCreator = creator;
    // A null creator is allowed; the modules and the owner window then keep the values of an
    // earlier run.
    if (creator != nullptr) {
      m_handler.lastModules = creator->GetStringModules();
      m_handler.lastOwner = creator->GetOwnerWindow();
    }
    return handler == &m_handler && manager != nullptr && Otpf::SetOptionString(*manager, feature, option) == S_OK;
  }
  // The path without messages: it gets no creator and leaves lastManager, lastCreator, lastModules
  // and lastOwner as they were, so only lastRun tells that it ran.
  bool ResolveSilently(const std::string& feature, const std::string& option, IDeviceModelMgr* manager,
                       ICstHandler*) override {
    m_handler.lastRun = "silent " + feature + "." + option;
    return manager != nullptr && Otpf::SetOptionString(*manager, feature, option) == S_OK;
  }

 private:
  HandlerDouble& m_handler;
};

// Gives out a new action and keeps no pointer to it, so its release is up to the receiver. Code 2
// goes into the caller's why object; Execute prints the code it finds there, so "code 2" in
// lastRun shows that the facade handed the same information on to the action.
CConstraintAction* HandlerDouble::CreateAction(const std::string& feature, const std::string& option,
                                               CWhyCstInfo& why) {
  asked.push_back("action " + feature + "." + option);
  if (!makesActions) return nullptr;
  why.SetActionCode(2);
  return new ActionDouble(*this);
}

// The layout handler's "String" module list; everything else fails.
class LayoutDouble : public ILayoutHandler {
 public:
  bool Initialize(CDeviceDescription_PlugIn*, ICurrentOptions*) override { return true; }
  bool EnumResourceDlls(std::list<std::string>&) override { return false; }
  // Gives the same module list for whatever kind is asked and logs the kind, so the test has to
  // check the log to know that "String" was requested.
  bool GetDefaultResourceDll(const std::string& kind, WString& list) override {
    kinds.push_back(kind);
    list = W("otstr.dll");
    return true;
  }
  bool EnumTopLevels(const std::string&, std::list<std::string>&) override { return false; }
  bool EnumTabs(const std::string&, std::list<std::string>&) override { return false; }
  bool FindLayouts(const std::string&, std::list<std::string>&, bool) override { return false; }
  bool EnumLayout(const std::string&, std::list<std::string>&, bool) override { return false; }
  bool GetResource(const std::string&, const std::string&, WString&, UINT32&) override { return false; }
  bool GetFeature(const std::string&, std::string&) override { return false; }
  bool GetFeatures(const std::string&, std::vector<std::string>&) override { return false; }
  INT32 GetLayoutTypeID(const std::string&) override { return 0; }
  std::string GetLayoutAttrID(const std::string&, const std::string&) override { return {}; }
  INT32 GetLayoutLevel(const std::string&) override { return 0; }

  std::vector<std::string> kinds;
};

// An arbitrary non-null value that serves as an identity: the recorder stores it without reading
// through it, and the test compares it.
const auto kUiObject = reinterpret_cast<POEMUIOBJ>(0x5150);

// Sends the same value through each shape of write and expects the same bytes every time. The
// manager's log must stay empty until names that do not qualify are written near the end.
TEST(DataMgrTest, UsedPSMemoryGoesToTheCoreHelperNeverToTheManager) {
  RecordingManager manager;
  RecordingCoreUI core;
  CDataMgr facade;
  facade.SetDeviceModelMgr(&manager);
  // Without the core helper nothing is called.
  EXPECT_EQ(facade.SetOptionString("UsedPSMemory", "4096"), E_FAIL);
  facade.SetCoreUI(&core, kUiObject);

  // The literal is split after the first zero because "\0" followed by 4096 would be read as the
  // longer octal escape "\040". The length is given since the text contains zeros: 9 characters
  // and a zero, 4 and a zero, then the empty text's zero make 16.
  const std::string expected("%PSMemory\0" "4096\0\0", 16);
  // Starts at a value that neither double reports, so the later check for 0 proves that the result
  // was written.
  DWORD result = 99;
  EXPECT_EQ(facade.SetOption("UsedPSMemory", "4096", &result), S_OK);
  EXPECT_EQ(core.bytes, expected);
  EXPECT_EQ(core.flags, 2u);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(core.objects.back(), kUiObject);
  // Cleared before each further shape; otherwise the bytes of the previous call would satisfy the
  // comparison even if nothing had been sent.
  core.bytes.clear();
  EXPECT_EQ(facade.SetOptionString("UsedPSMemory", "4096"), S_OK);
  EXPECT_EQ(core.bytes, expected);
  const PRINT_FEATURE_OPTION pair{"UsedPSMemory", "4096"};
  core.bytes.clear();
  EXPECT_EQ(SetOptionPair(facade, &pair, &result), S_OK);
  EXPECT_EQ(core.bytes, expected);
  // The number and wide shapes write through the same core.
  core.bytes.clear();
  EXPECT_EQ(SetOptionInt(facade, "UsedPSMemory", 4096), S_OK);
  EXPECT_EQ(core.bytes, expected);
  core.bytes.clear();
  EXPECT_EQ(SetOptionWide(facade, "UsedPSMemory", W("4096")), S_OK);
  EXPECT_EQ(core.bytes, expected);
  // First of two pairs: the second is dropped.
  const PRINT_FEATURE_OPTION pairs[] = {{"UsedPSMemory", "4096"}, {"Duplex", "DuplexNoTumble"}};
  core.bytes.clear();
  DWORD written = 0;
  EXPECT_EQ(facade.SetOptionsInDevmode(nullptr, 0, FALSE, pairs, 2, &written, &result), S_OK);
  EXPECT_EQ(core.bytes, expected);
  EXPECT_TRUE(manager.writes.empty());
  // A value over 52 bytes is refused; 52 fit.
  EXPECT_EQ(facade.SetOptionString("UsedPSMemory", std::string(53, '9')), E_INVALIDARG);
  EXPECT_EQ(facade.SetOptionString("UsedPSMemory", std::string(52, '9')), S_OK);
  // 64 is "%PSMemory" with its zero (10), the 52 bytes of the value, its zero and the final empty
  // text's zero.
  EXPECT_EQ(core.bytes.size(), 64u);
  // Other names, and the name in another case, go to the manager.
  EXPECT_EQ(facade.SetOptionString("usedpsmemory", "1"), S_OK);
  // Only the first pair decides the route. With Duplex in front the whole array goes to the
  // manager, and UsedPSMemory is logged there like an ordinary feature.
  const PRINT_FEATURE_OPTION later[] = {{"Duplex", "DuplexNoTumble"}, {"UsedPSMemory", "4096"}};
  EXPECT_EQ(facade.SetOptionsInDevmode(nullptr, 0, FALSE, later, 2, &written, &result), S_OK);
  EXPECT_EQ(manager.writes,
            (std::vector<std::string>{"usedpsmemory=1", "Duplex=DuplexNoTumble", "UsedPSMemory=4096"}));
}

class DataMgrPostScriptTest : public ottest::MachineRootTest {};

TEST_F(DataMgrPostScriptTest, TheStandInPostScriptCoreTakesTheMemoryValue) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("PS"), ottest::kSamplePsDriver), ERROR_SUCCESS);
  ottest::ScopedPrinter printer(W("PS"));
  IPrintCoreUI2* coreUI = nullptr;
  ASSERT_EQ(pal::printcore::CreateCoreHelper(printer.Get(), nullptr, IID_IPrintCoreUI2,
                                             reinterpret_cast<void**>(&coreUI), nullptr),
            S_OK);
  RecordingCoreUI recorder(coreUI);
  RecordingManager manager;
  CDataMgr facade;
  facade.SetDeviceModelMgr(&manager);
  facade.SetCoreUI(&recorder, kUiObject);
  EXPECT_EQ(facade.SetOptionString("UsedPSMemory", "4096"), S_OK);
  IPrintCoreHelper* helper = nullptr;
  // Asks the same core object for its helper interface, which gives a second reference that has to
  // be released on its own. The PostScript helper derives from IPrintCoreHelper, so the base
  // pointer is enough for GetOption.
  ASSERT_EQ(coreUI->QueryInterface(IID_IPrintCoreHelperPS, reinterpret_cast<void**>(&helper)), S_OK);
  PCSTR option = nullptr;
  ASSERT_EQ(helper->GetOption(nullptr, 0, "%PSMemory", &option), S_OK);
  // Compared before the releases below, because GetOption lends a pointer to text and does not
  // hand over a copy.
  EXPECT_STREQ(option, "4096");
  helper->Release();
  coreUI->Release();
  EXPECT_TRUE(manager.writes.empty());
}

TEST(DataMgrTest, BitmapAndIconValuesSplitAndResolveTheirMacros) {
  RecordingManager manager;
  HandlerDouble handler;
  // Two results, of which the facade must take the first alone; "Second" should appear nowhere.
  handler.macros["@CM_Pic"] = {"Resolved", "Second"};
  handler.macros["@CM_Empty"] = {};
  CDataMgr facade;
  facade.SetDeviceModelMgr(&manager);
  facade.SetConstraintHandler(&handler);
  manager.optionValues["F.O*Icon:"] = {"Name=@CM_Pic"};
  manager.optionValues["F.P*Icon:"] = {"Whole"};
  // Two equals signs show where the split falls: "A=B=C" becomes "A" and "B=C".
  manager.optionValues["F.Q*Bitmap:"] = {"A=B=C"};
  manager.optionValues["F.R*Bitmap2:"] = {"A=@CM_Missing"};
  manager.optionValues["F.S*Icon:"] = {"A=@CM_Empty"};
  manager.optionValues["F.T*Icon:"] = {"One", "Two"};
  // The text looks like a picture with a macro, but "*Name:" is not one of the picture attributes,
  // so it must come back unsplit and unresolved.
  manager.optionValues["F.O*Name:"] = {"Raw=@CM_Pic"};
  const struct {
    const char* option;
    const char* attribute;
    HRESULT hr;
    std::vector<std::string> values;
  } cases[] = {
      {"O", "*Icon:", S_OK, {"Name", "Resolved"}},   {"P", "*Icon:", S_OK, {"Whole", "Whole"}},
      {"Q", "*Bitmap:", S_OK, {"A", "B=C"}},        {"R", "*Bitmap2:", S_OK, {"A", "@CM_Missing"}},
      {"S", "*Icon:", S_OK, {"A", "@CM_Empty"}},    {"T", "*Icon:", E_FAIL, {}},
      {"U", "*Icon:", E_FAIL, {}},                   {"O", "*Name:", S_OK, {"Raw=@CM_Pic"}},
  };
  for (const auto& c : cases) {
    // A fresh vector for each case, since results are appended and leftovers would spoil the
    // comparison.
    std::vector<std::string> values;
    EXPECT_EQ(facade.GetOptionAttributeValues("F", c.option, c.attribute, values), c.hr) << c.option;
    EXPECT_EQ(values, c.values) << c.option;
  }
  // The empty brackets show that the facade evaluates a picture's macro without naming a feature.
  // The first entry stems from option O, the first case in the table.
  EXPECT_EQ(handler.asked.front(), "macro @CM_Pic []");

  // The manager splits a feature's bitmap already; the facade resolves it.
  manager.featureValues["G*Bitmap:"] = {"Pic", "@CM_Pic"};
  // A single text is too few for a name and a value: the manager's S_OK is passed on, but nothing
  // is appended. Success alone thus does not promise two values.
  manager.featureValues["H*Bitmap:"] = {"OnlyOne"};
  std::vector<std::string> values;
  EXPECT_EQ(facade.GetFeatureAttributeValues("G", "*Bitmap:", values), S_OK);
  EXPECT_EQ(values, (std::vector<std::string>{"Pic", "Resolved"}));
  values.clear();
  EXPECT_EQ(facade.GetFeatureAttributeValues("H", "*Bitmap:", values), S_OK);
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(facade.GetFeatureAttributeValues("Nothing", "*Bitmap2:", values), E_FAIL);
  EXPECT_TRUE(values.empty());
}

TEST(DataMgrTest, ConstraintActionsRunWithTheCallersHandlerAndAMessageCreator) {
  RecordingManager manager;
  HandlerDouble stored;
  // Two handlers tell the caller's from the stored one: the action must come from the handler
  // passed in, and the stored one's log must stay empty.
  HandlerDouble handler;
  LayoutDouble layout;
  CDataMgr facade;
  facade.SetDeviceModelMgr(&manager);
  facade.SetConstraintHandler(&stored);
  facade.SetLayoutHandler(&layout);
  const HWND owner = reinterpret_cast<HWND>(0x77);

  EXPECT_TRUE(facade.ExecuteConstraintActionWithMessages("Staple", "TopLeft", &handler, owner));
  EXPECT_EQ(handler.lastRun, "execute Staple.TopLeft code 2");
  EXPECT_EQ(handler.lastManager, &manager);
  EXPECT_EQ(handler.lastModules, W("otstr.dll"));
  EXPECT_EQ(handler.lastOwner, owner);
  // The module list behind the creator's messages was asked for exactly once, with the kind
  // "String".
  EXPECT_EQ(layout.kinds, std::vector<std::string>{"String"});
  EXPECT_TRUE(stored.asked.empty());

  // The number travels as decimal text with its sign, so -12 becomes the option "-12" in both the
  // action's log and the manager's.
  EXPECT_TRUE(ExecuteConstraintActionIntWithMessages(facade, "Copies", -12, &handler, owner));
  EXPECT_EQ(handler.lastRun, "execute Copies.-12 code 2");
  EXPECT_TRUE(facade.ApplyConstraintAction("Duplex", "None", &handler));
  EXPECT_EQ(handler.lastRun, "silent Duplex.None");
  EXPECT_EQ(manager.writes, (std::vector<std::string>{"Staple=TopLeft", "Copies=-12", "Duplex=None"}));

  handler.makesActions = false;
  EXPECT_FALSE(facade.ExecuteConstraintAction("Staple", "None", &handler, nullptr));
  EXPECT_FALSE(facade.ApplyConstraintAction("Staple", "None", &handler));
  // A null handler fails outright. The stored handler would still have made an action, so false
  // here also shows that the facade does not fall back on it.
  EXPECT_FALSE(facade.ExecuteConstraintAction("Staple", "None", nullptr, nullptr));
}

TEST(DataMgrTest, ConstraintQueriesForwardToTheStoredHandler) {
  RecordingManager manager;
  HandlerDouble handler;
  CDataMgr facade;
  facade.SetDeviceModelMgr(&manager);
  CCstOptionsInfo states;
  EXPECT_FALSE(facade.CollectOptionStates(1, 2, "Staple", states));  // no handler yet
  CFinalSolutionsInfo solutions;
  EXPECT_FALSE(facade.SearchFinalSolutions(0, 0, "Staple", "TopLeft", solutions));
  EXPECT_EQ(facade.GetFeatureState("Staple"), 0u);
  facade.SetConstraintHandler(&handler);
  EXPECT_TRUE(facade.CollectOptionStates(1, 2, "Staple", states));
  // One entry and not two: the earlier call without a handler left the caller's object empty.
  EXPECT_EQ(states.GetList().size(), 1u);
  EXPECT_TRUE(facade.SearchFinalSolutions(0, 0, "Staple", "TopLeft", solutions));
  EXPECT_TRUE(solutions.Contains("Staple", "TopLeft"));
  EXPECT_EQ(facade.GetFeatureState("Staple"), 9u);
  // Exactly two entries, so the calls made before the handler was stored did not reach it.
  // GetFeatureState adds none because the double does not log it.
  EXPECT_EQ(handler.asked, (std::vector<std::string>{"states Staple 1 2", "solve Staple.TopLeft"}));
}

TEST(DataMgrTest, WithoutCollaboratorsEveryForwardFails) {
  CDataMgr facade;
  // Starts with text in it to show that a failed read empties the caller's string and does not
  // leave an old option behind.
  std::string text = "kept";
  EXPECT_EQ(facade.GetOptionString("Duplex", text), E_FAIL);
  EXPECT_EQ(text, "");
  std::vector<std::string> values;
  const char* const* list = nullptr;
  DWORD count = 0;
  EXPECT_EQ(facade.GetOptionList("Duplex", &list, &count, 0), E_FAIL);
  EXPECT_EQ(GetOptionNameVector(facade, "Duplex", values, 0), E_FAIL);
  // The index helper has no separate failure value here: without a manager it answers 0.
  EXPECT_EQ(GetOptionIndexString(facade, "Duplex", "None"), 0u);
  EXPECT_EQ(facade.GetFeatureAttributeValues("Duplex", "*Bitmap:", values), E_FAIL);
  EXPECT_EQ(facade.GetOptionAttributeValues("Duplex", "None", "*Icon:", values), E_FAIL);
  EXPECT_EQ(facade.GetPrinter(), nullptr);
  std::list<std::string> names;
  EXPECT_FALSE(facade.EnumLayout("Tab", names, false));
  EXPECT_EQ(facade.GetLayoutAttrID("*Type:", "Tab"), "");
  WString string;
  EXPECT_FALSE(facade.LoadDescriptionString(30001, string));
  EXPECT_FALSE(facade.EvaluateMacro("@CM_Pic", "", values));
  EXPECT_EQ(facade.FindModule(W("otstr.dll"), 1, nullptr), nullptr);
  EXPECT_EQ(facade.GetDeviceModelMgr(), nullptr);
  EXPECT_EQ(facade.GetConstraintHandler(), nullptr);
}

class DataMgrStringTest : public ottest::MachineRootTest {};

TEST_F(DataMgrStringTest, DescriptionStringsComeFromTheSamplesStringModule) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("P")), ERROR_SUCCESS);
  ottest::ScopedPrinter printer(W("P"));
  RecordingManager manager;
  // The facade has no description of its own in this test; it gets one from the manager, while the
  // resource handler is built on that description's directory.
  manager.description = CDXDSingleton::GetInstance()->GetDescription(printer.Get());
  ASSERT_NE(manager.description, nullptr);
  CResourceHandler resources(manager.description->GetDirectory());
  CDataMgr facade;
  facade.SetDeviceModelMgr(&manager);
  facade.SetResourceHandler(&resources);
  WString text;
  ASSERT_TRUE(facade.LoadDescriptionString(39100, text));
  EXPECT_EQ(text, W("Paper source"));
  // An id without a string must give false; the text is not looked at after the failure.
  EXPECT_FALSE(facade.LoadDescriptionString(65000, text));
}

// The sample's pictures through the facade: the description model answers a
// "RESDLL" reference as its modules, "=" and the rest; the facade splits at
// the first "=" and resolves a "@" macro by the constraint handler.
class SampleModelManager : public ottest::NullDeviceModelMgr {
 public:
  // Borrows the model, which belongs to the fixture's container and must outlive the manager.
  explicit SampleModelManager(CDeviceModel* model) : m_model(model) {}
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    std::string text;
    // A null option makes Read ask for the feature's attribute instead of an option's.
    if (const HRESULT hr = Read(feature, nullptr, attribute, text); hr != S_OK) return hr;
    // The manager's own rule for a feature's picture: split at the first "=".
    const size_t equals = text.find('=');
    // Without an equals sign the whole text is given twice, so the facade still finds the two
    // texts it needs.
    values.push_back(text.substr(0, equals));
    values.push_back(equals == std::string::npos ? text : text.substr(equals + 1));
    return S_OK;
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option, const std::string& attribute,
                                   std::vector<std::string>& values) override {
    std::string text;
    if (const HRESULT hr = Read(feature, option.c_str(), attribute, text); hr != S_OK) return hr;
    // Hands over the text unsplit: for options the splitting is the facade's part, and it accepts
    // exactly one text.
    values.push_back(text);
    return S_OK;
  }

 private:
  HRESULT Read(const std::string& feature, const char* option, const std::string& attribute, std::string& text) {
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    const HRESULT hr =
        option == nullptr ? m_model->GetFeatureAttribute(feature.c_str(), attribute.c_str(), &type, &data, &size)
                          : m_model->GetOptionAttribute(feature.c_str(), option, attribute.c_str(), &type, &data, &size);
    // Failure codes pass through unchanged, which the "NoSuchOption" case relies on for
    // E_INVALIDARG. A success code other than S_OK, or S_OK without data, becomes E_FAIL, so S_OK
    // from here means that there is a text.
    if (hr != S_OK || data == nullptr) return FAILED(hr) ? hr : E_FAIL;
    // Read up to the first zero and without regard to type or size, so this suits only attributes
    // stored as zero-terminated text.
    text = reinterpret_cast<const char*>(data);
    return S_OK;
  }
  CDeviceModel* m_model;

 protected:
  // Lets a derived manager read a feature's raw text without the split at "=", while Read itself
  // stays private.
  HRESULT ReadFeatureText(const std::string& feature, const std::string& attribute, std::string& text) {
    return Read(feature, nullptr, attribute, text);
  }
};

// The sample printer with its description model.
class DataMgrSampleTest : public ottest::MachineRootTest {
 protected:
  // Each step needs the one before: the printer must be installed to be opened, its handle finds
  // the description, and both go into the model. A failed ASSERT here keeps the test body from
  // running on null pointers.
  void SetUp() override {
    ASSERT_EQ(ottest::InstallSamplePrinter(W("P")), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("P"));
    m_description = CDXDSingleton::GetInstance()->GetDescription(m_printer->Get());
    ASSERT_NE(m_description, nullptr);
    ASSERT_EQ(CreatePlugInModel(m_models, m_description, nullptr, m_printer->Get(), kCoreKindUnidrv), S_OK);
  }
  CDeviceModel* Model() { return m_models.GetModel(kModelKindDescription); }

  // Members are destroyed in reverse order, so the models go before the printer handle they were
  // created with. Keep this order when adding fields.
  std::unique_ptr<ottest::ScopedPrinter> m_printer;
  CDeviceDescription_PlugIn* m_description = nullptr;
  CDeviceModelContainer m_models;
};

TEST_F(DataMgrSampleTest, PicturesOfTheSampleSplitAndResolveTheirMacros) {
  SampleModelManager manager(Model());
  HandlerDouble handler;
  handler.macros["@CM_DuplexLongEdgeIcon"] = {"24016", "24015"};
  handler.macros["@CM_OrientationBitmap"] = {"24011"};
  handler.macros["@CM_DuplexShortEdgeIcon"] = {};  // no result for these settings
  CDataMgr facade;
  facade.SetDeviceModelMgr(&manager);
  facade.SetConstraintHandler(&handler);

  // The expected first value is the module name in front of the equals sign, the second the
  // picture number or macro after it.
  const struct {
    const char* option;
    HRESULT hr;
    std::vector<std::string> values;
  } icons[] = {
      {"None", S_OK, {"otbmp.dll", "24014"}},                              // a plain picture number
      {"DuplexLongEdge", S_OK, {"otbmp.dll", "24016"}},                    // the macro's first result
      {"DuplexShortEdge", S_OK, {"otbmp.dll", "@CM_DuplexShortEdgeIcon"}},  // no result: the name stays
      {"NoSuchOption", E_INVALIDARG, {}},                                  // the model's failure, unchanged
  };
  for (const auto& icon : icons) {
    std::vector<std::string> values;
    EXPECT_EQ(facade.GetOptionAttributeValues("Duplex", icon.option, "*Icon:", values), icon.hr) << icon.option;
    EXPECT_EQ(values, icon.values) << icon.option;
  }
  // Two questions for four options: a plain number such as 24014 is not treated as a macro, and an
  // option that the model refuses does not get as far as the handler.
  EXPECT_EQ(handler.asked, (std::vector<std::string>{"macro @CM_DuplexLongEdgeIcon []",
                                                     "macro @CM_DuplexShortEdgeIcon []"}));

  std::vector<std::string> values;
  EXPECT_EQ(facade.GetFeatureAttributeValues("Orientation", "*Bitmap:", values), S_OK);
  EXPECT_EQ(values, (std::vector<std::string>{"otbmp.dll", "24011"}));
  values.clear();
  EXPECT_EQ(facade.GetOptionAttributeValues("Orientation", "Portrait", "*Icon:", values), S_OK);
  EXPECT_EQ(values, (std::vector<std::string>{"otbmp.dll", "24010"}));
  values.clear();
  // Checks for any failure and not for a certain code, since the code comes from the model.
  EXPECT_TRUE(FAILED(facade.GetFeatureAttributeValues("Duplex", "*Bitmap:", values)));  // the feature has none
  EXPECT_TRUE(values.empty());
}

// Defaults from the description model; every write is recorded.
class DefaultsManager : public SampleModelManager {
 public:
  using SampleModelManager::SampleModelManager;
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    // A default must come back as one text. The base class would split it, and a default such as
    // "Tray1" without an equals sign would arrive twice.
    if (attribute != "DefaultOption") return SampleModelManager::GetFeatureAttributeValues(feature, attribute, values);
    std::string text;
    if (const HRESULT hr = ReadFeatureText(feature, attribute, text); hr != S_OK) return hr;
    values.push_back(text);
    return S_OK;
  }
  // Records the write without changing the model, so the defaults read later in the same test stay
  // the same.
  HRESULT SetOption(const char* feature, const char* option, DWORD*) override {
    writes.push_back(std::string(feature) + "=" + option);
    return S_OK;
  }
  std::vector<std::string> writes;
};

// A group reset over the sample's own layout: every feature of the dialog's
// groups, depth first, set to its default; within a group the layout lists
// its items grouped by kind (combo boxes before check boxes).
TEST_F(DataMgrSampleTest, AGroupResetOverTheSamplesLayout) {
  DefaultsManager manager(Model());
  CLayoutHandler layout;
  // The same manager serves the layout as its source of current options and the facade as the
  // target of the writes.
  ASSERT_TRUE(layout.Initialize(m_description, &manager));
  CDataMgr facade;
  facade.SetDeviceModelMgr(&manager);
  facade.SetLayoutHandler(&layout);

  EXPECT_TRUE(ResetGroupToDefaults(&facade, "DLG_D008_SeparatorsCovers"));
  // Each tray, a combo box, comes before the check box of its group. "SeparatorLocations=" shows
  // that an empty default is written as well and not skipped.
  EXPECT_EQ(manager.writes, (std::vector<std::string>{"FrontCoverTray=Tray1", "AddFrontCover=Off", "BackCoverTray=Tray1",
                                                      "AddBackCover=Off", "SeparatorTray=Tray1",
                                                      "SeparatorLocations=", "InsertSeparators=False"}));
  // Cleared so that the second list holds the inner group alone; it must repeat the two BackCover
  // writes of the full reset in the same order.
  manager.writes.clear();
  EXPECT_TRUE(ResetGroupToDefaults(&facade, "GRP_D008_BackCover"));
  EXPECT_EQ(manager.writes, (std::vector<std::string>{"BackCoverTray=Tray1", "AddBackCover=Off"}));
}

}  // namespace
}  // namespace Otpf
