// The plug-in object's core-driver methods: what the core is told by
// GetInfo, which helpers it keeps, the methods that only answer, document
// events, device capabilities and job attributes.

#include "ui/shell/OemUI.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pf/common/CoreKind.h"
#include "pf/common/Log.h"
#include "pf/common/PrinterData.h"
#include "pf/manager/UiDeviceModel.h"
#include "tests/support/DeviceSettingDoubles.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/SamplePrinter.h"
#include "ui/common/ModuleState.h"
#include "ui/shell/OemUITestSupport.h"
#include <shlobj.h>
#include <winspool.h>

namespace Otui {
namespace {

// An object that answers the interfaces it is told and nothing else; the
// plug-in only keeps it.
class OemUIInterfaceDouble final : public IUnknown {
 public:
  // The list holds the addresses of the IID constants, which must outlive the object;
  // QueryInterface compares the GUIDs behind them by value.
  explicit OemUIInterfaceDouble(std::vector<const IID*> interfaces) : m_interfaces(std::move(interfaces)) {}
  // Each match gives out this same object, which implements nothing beyond the three IUnknown
  // methods, so a listed interface may be asked for and held but not called. IID_IUnknown is
  // matched inside the loop and therefore needs at least one listed interface.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    for (const IID* iid : m_interfaces)
      if (riid == *iid || riid == IID_IUnknown) {
        *ppv = this;
        // The reference handed out is counted here, as COM asks, so whoever queried owes a
        // Release. The tests read the count to see whether it came back.
        ++references;
        return S_OK;
      }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  // Counts down without deleting, because the doubles are locals of the tests and their counts are
  // read after the plug-in object is gone.
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  // The 1 stands for the test's own reference. A plug-in that gave back whatever it took leaves
  // the count at 1 again.
  ULONG references = 1;

 private:
  std::vector<const IID*> m_interfaces;
};

// Each row gives a mode and a buffer size, then the expected answer, last error, needed size and
// first DWORD of the buffer. Success and failure are told apart by what was written as well as by
// the return value.
TEST(OemUIInfo, GetInfoAnswersTheSignatureVersionAndHelperRequest) {
  ottest::OemUIRef object;
  struct Case {
    DWORD mode;
    DWORD size;
    HRESULT answer;
    DWORD lastError;
    DWORD needed;
    DWORD value;
  };
  // Put into the last error, the buffer and the needed size before each call, so a row that
  // expects kUnset proves that the call left that place alone.
  constexpr DWORD kUnset = 0xDEADBEEF;
  // The signature with size 2 fails with ERROR_INSUFFICIENT_BUFFER, reports 4 needed bytes and
  // leaves the buffer unset. The publisher mode reports 0 needed bytes, while the interface
  // version and mode 77 do not touch the needed size at all.
  for (const Case& c : {Case{OEMGI_GETSIGNATURE, 4, S_OK, kUnset, 4, 0x4F545046},
                        Case{OEMGI_GETSIGNATURE, 2, E_FAIL, ERROR_INSUFFICIENT_BUFFER, 4, kUnset},
                        Case{OEMGI_GETVERSION, 4, S_OK, kUnset, 4, 0x69040001},
                        Case{OEMGI_GETREQUESTEDHELPERINTERFACES, 8, S_OK, kUnset, 4, OEMPUBLISH_IPRINTCOREHELPER},
                        Case{OEMGI_GETPUBLISHERINFO, 4, E_FAIL, ERROR_NOT_SUPPORTED, 0, kUnset},
                        Case{OEMGI_GETINTERFACEVERSION, 4, E_FAIL, ERROR_INVALID_PARAMETER, kUnset, kUnset},
                        Case{77, 4, E_FAIL, ERROR_INVALID_PARAMETER, kUnset, kUnset}}) {
    SCOPED_TRACE(c.mode);
    SetLastError(kUnset);
    // Two DWORDs, because the helper request is made with a size of 8. It still reports 4 needed
    // bytes, so a buffer larger than the answer is accepted.
    DWORD buffer[2] = {kUnset, kUnset};
    DWORD needed = kUnset;
    EXPECT_EQ(object->GetInfo(c.mode, buffer, c.size, &needed), c.answer);
    EXPECT_EQ(GetLastError(), c.lastError);
    EXPECT_EQ(needed, c.needed);
    EXPECT_EQ(buffer[0], c.value);
  }
  SetLastError(0);
  DWORD value = 0;
  // The pointer for the needed size is mandatory: without it even a buffer that is large enough
  // gets E_FAIL and ERROR_INVALID_PARAMETER.
  EXPECT_EQ(object->GetInfo(OEMGI_GETSIGNATURE, &value, 4, nullptr), E_FAIL);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DWORD needed = 0;
  // A null buffer also fails, but the needed size is filled in first, so a caller can ask for the
  // size this way and call again.
  EXPECT_EQ(object->GetInfo(OEMGI_GETSIGNATURE, nullptr, 4, &needed), E_FAIL);
  EXPECT_EQ(needed, 4u);
}

TEST(OemUIInfo, PublishKeepsOneCoreHelperAndOneCoreUI) {
  // The four doubles are declared outside the inner block so that they outlive the plug-in object,
  // whose last Release still calls into them.
  OemUIInterfaceDouble ps({&IID_IPrintCoreHelperPS});
  OemUIInterfaceDouble uni({&IID_IPrintCoreHelperUni});
  OemUIInterfaceDouble coreUI({&IID_IPrintCoreUI2});
  OemUIInterfaceDouble other({&IID_IPrintOemDriverUni});
  {
    // Lives in a block of its own: its destructor must release the plug-in object before the
    // reference counts are compared with 1.
    ottest::OemUIRef object;
    // An interface that is neither a core helper nor the core UI is refused, and the refusal must
    // not use up the place of the helper published next.
    EXPECT_EQ(object->PublishDriverInterface(&other), E_FAIL);
    EXPECT_EQ(object->PublishDriverInterface(&ps), S_OK);
    EXPECT_TRUE(object->IsPostScript());
    EXPECT_EQ(object->PublishDriverInterface(&coreUI), S_OK);
    EXPECT_TRUE(object->HasCoreHelper());
    EXPECT_TRUE(object->HasCoreUI());
    // The core UI has a single place too. A second publish is refused even for the same object,
    // and the reference taken while asking must be given back for the count to end at 1.
    EXPECT_EQ(object->PublishDriverInterface(&coreUI), E_FAIL);
    // A second core helper is not taken: the core kind stays the first one's.
    EXPECT_EQ(object->PublishDriverInterface(&uni), E_FAIL);
    EXPECT_TRUE(object->IsPostScript());
  }
  // Every reference the object took went back at its last Release.
  for (const OemUIInterfaceDouble* kept : {&ps, &uni, &coreUI, &other}) EXPECT_EQ(kept->references, 1u);

  // Two objects of one process serve cores of both kinds side by side.
  ottest::OemUIRef forPs;
  ottest::OemUIRef forUni;
  EXPECT_EQ(forPs->PublishDriverInterface(&ps), S_OK);
  EXPECT_EQ(forUni->PublishDriverInterface(&uni), S_OK);
  // Both objects are alive at this point, so the core kind has to be state of the object; a value
  // shared by the process would give the same answer twice.
  EXPECT_TRUE(forPs->IsPostScript());
  EXPECT_FALSE(forUni->IsPostScript());
}

TEST(OemUIInfo, MethodsThatOnlyAnswer) {
  ottest::OemUIRef object;
  EXPECT_EQ(object->DevQueryPrintEx(nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(object->DriverEvent(1, 1, nullptr, 0), E_NOTIMPL);
  EXPECT_EQ(object->QueryColorProfile(nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(object->FontInstallerDlgProc(nullptr, 0, 0, 0), E_NOTIMPL);
  EXPECT_EQ(object->UpdateExternalFonts(nullptr, nullptr, nullptr), E_NOTIMPL);
  for (DWORD mode : {0u, 1u, 2u, 99u}) EXPECT_EQ(object->HideStandardUI(mode), S_OK);
  // A null sheet block is answered with S_OK, so the sheet methods have to test the pointer before
  // they read a reason from it.
  EXPECT_EQ(object->DocumentPropertySheets(nullptr, 0), S_OK);
  EXPECT_EQ(object->DevicePropertySheets(nullptr, 0), S_OK);

  OEMCUIPPARAM block{};
  block.cbSize = sizeof block;
  // Starts at 5 so that the zero seen afterwards must come from the call: the plug-in tells the
  // core that it adds no option items of its own.
  block.cOEMOptItems = 5;
  EXPECT_EQ(object->CommonUIProp(OEMCUIP_DOCPROP, &block), S_OK);
  EXPECT_EQ(block.cOEMOptItems, 0u);
  block.cOEMOptItems = 5;
  EXPECT_EQ(object->CommonUIProp(OEMCUIP_PRNPROP, &block), S_OK);
  EXPECT_EQ(block.cOEMOptItems, 0u);
  SetLastError(0);
  // 3 is neither of the two modes used above. It fails with a last error instead of being treated
  // as one of them.
  EXPECT_EQ(object->CommonUIProp(3, &block), E_FAIL);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // A non-null start value shows that a failed QueryInterface clears the pointer, as COM requires,
  // so a caller cannot go on with a stale one.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(object->QueryInterface(IID_IClassFactory, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
}

// Document events go to the print-time dispatcher with the object's helper
// and its core's code; without a result pointer nothing is dispatched, and
// without the dispatcher the core answers.
TEST(OemUIInfo, DocumentEventsGoToTheDispatcher) {
  ottest::DeviceSettingDoubles doubles;
  // The services are set for the module, not for one object, so both plug-in objects below reach
  // the same doubles. The test takes them away again near its end.
  Otpf::SetDeviceSettingServices(doubles.Services());
  OemUIInterfaceDouble ps({&IID_IPrintCoreHelperPS});
  ottest::OemUIRef object;
  ASSERT_EQ(object->PublishDriverInterface(&ps), S_OK);
  // The answer is S_OK although nothing is dispatched, so the return value alone does not tell the
  // two cases apart; the empty event list does.
  EXPECT_EQ(object->DocumentEvent(nullptr, nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr, nullptr), S_OK);
  EXPECT_TRUE(doubles.documentEvents.empty());
  INT result = 0;
  doubles.documentEventResult = DOCUMENTEVENT_SUCCESS;
  EXPECT_EQ(object->DocumentEvent(nullptr, nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr, &result), S_OK);
  EXPECT_EQ(result, DOCUMENTEVENT_SUCCESS);
  ASSERT_EQ(doubles.documentEvents.size(), 1u);
  EXPECT_EQ(doubles.documentEvents[0].escape, DOCUMENTEVENT_STARTDOC);
  EXPECT_EQ(doubles.documentEvents[0].coreHelper, static_cast<IUnknown*>(&ps));
  EXPECT_EQ(doubles.documentEvents[0].coreKind, kDocEventCorePostScript);

  // No helper is published to this object. Its events still go out, with a null helper and the
  // Unidrv code, which makes Unidrv the kind assumed until a PostScript helper arrives.
  ottest::OemUIRef unidrv;
  EXPECT_EQ(unidrv->DocumentEvent(nullptr, nullptr, DOCUMENTEVENT_ENDDOC, 0, nullptr, 0, nullptr, &result), S_OK);
  EXPECT_EQ(doubles.documentEvents.back().coreKind, kDocEventCoreUnidrv);
  EXPECT_EQ(doubles.documentEvents.back().coreHelper, nullptr);

  Otpf::SetDeviceSettingServices({});
  // 42 shows that the result is left as the caller set it when E_NOTIMPL hands the event back to
  // the core.
  result = 42;
  EXPECT_EQ(object->DocumentEvent(nullptr, nullptr, DOCUMENTEVENT_ENDDOC, 0, nullptr, 0, nullptr, &result), E_NOTIMPL);
  EXPECT_EQ(result, 42);
}

// A manager that opens and records the stored settings it is asked to load
// and save.
class OemUIModelDouble final : public ottest::FakeDeviceModelMgr {
 public:
  // Keeps a reference to the fixture's list, since the code under test owns the manager and may
  // destroy it before the test looks at the steps.
  explicit OemUIModelDouble(std::vector<std::string>& steps) : m_steps(steps) {}
  HRESULT Open(DWORD mode, std::string*) override {
    m_steps.push_back("Open " + std::to_string(mode));
    return S_OK;
  }
  // Writes the kind as a number, so kind 8 becomes "Load 8". The upgrade test compares these texts
  // together with their order.
  void LoadPreservedValues(HANDLE, DWORD kind, bool, DWORD) override {
    m_steps.push_back("Load " + std::to_string(kind));
  }
  HRESULT SavePreservedValues(HANDLE, DWORD kind) override {
    m_steps.push_back("Save " + std::to_string(kind));
    return S_OK;
  }

 private:
  std::vector<std::string>& m_steps;
};

// The printer-level methods over a sample printer, with a manager double
// whose options the tests set and capability doubles.
class OemUIPrinterMethods : public ottest::OemUIPrinterTest {
 protected:
  // The factory runs whenever the code under test wants a manager, and copies m_options at that
  // moment. A test must therefore set its options before the call that makes the manager; later
  // changes do not reach one already made.
  void SetUp() override {
    m_previous = Otpf::SetUiDevModeManagerFactory([this] {
      auto manager = std::make_unique<OemUIModelDouble>(m_steps);
      manager->options = m_options;
      ++m_managersMade;
      return std::unique_ptr<Otpf::IDeviceModelMgr>(std::move(manager));
    });
    Otpf::SetDeviceSettingServices(m_doubles.Services());
  }
  // The printers go first, while the test's factory and services are still in place. The previous
  // factory must then come back, because the lambda holds a pointer to this fixture and would
  // dangle once the fixture is destroyed.
  void TearDown() override {
    m_printers.clear();
    Otpf::SetDeviceSettingServices({});
    Otpf::SetUiDevModeManagerFactory(m_previous);
  }


  ottest::DeviceSettingDoubles m_doubles;
  std::map<std::string, std::string> m_options;
  std::vector<std::string> m_steps;
  int m_managersMade = 0;
  Otpf::DeviceModelMgrFactory m_previous;
};

TEST_F(OemUIPrinterMethods, CapabilitiesByCoreFromTheCacheFirst) {
  const HANDLE uni = Install(W("Uni"), ottest::kSampleDriver);
  const HANDLE ps = Install(W("PS"), ottest::kSamplePsDriver);
  // The doubles keep the result code apart from the value. DC_PAPERS has a cached value,
  // DC_COLORDEVICE and DC_DUPLEX have values to be computed, and a capability without a code here
  // counts as not handled.
  m_doubles.caps.resultCodes = {{DC_PAPERS, Otpf::kDevCapsReplacesCoreAnswer}, {DC_COLORDEVICE, S_OK},
                                {DC_DUPLEX, S_OK}};
  m_doubles.caps.cached = {{DC_PAPERS, 12}};
  m_doubles.caps.computed = {{DC_COLORDEVICE, 1}, {DC_DUPLEX, 0}};

  ottest::OemUIRef onUni;
  DWORD result = 0;
  // Cached: answered without a model.
  EXPECT_EQ(onUni->DeviceCapabilities(nullptr, uni, nullptr, DC_PAPERS, nullptr, nullptr, nullptr, 0, &result),
            Otpf::kDevCapsReplacesCoreAnswer);
  EXPECT_EQ(result, 12u);
  EXPECT_EQ(m_managersMade, 1);  // the handler's manager, never opened
  // Computed from the model, then cached.
  EXPECT_EQ(onUni->DeviceCapabilities(nullptr, uni, nullptr, DC_COLORDEVICE, nullptr, nullptr, nullptr, 0, &result),
            S_OK);
  EXPECT_EQ(result, 1u);
  // One query came from DC_PAPERS, found in the cache. DC_COLORDEVICE took two: query 1 tried the
  // cache without a model and found nothing, query 2 ran with the model loaded. That makes 3.
  ASSERT_EQ(m_doubles.caps.queries.size(), 3u);
  EXPECT_FALSE(m_doubles.caps.queries[1].modelLoaded);
  EXPECT_TRUE(m_doubles.caps.queries[2].modelLoaded);
  // The computed value was stored, so a later call for the same capability can be answered without
  // loading the model.
  EXPECT_EQ(m_doubles.caps.cached.count(DC_COLORDEVICE), 1u);
  // Not handled, or handled but without an answer object.
  EXPECT_EQ(onUni->DeviceCapabilities(nullptr, uni, nullptr, DC_COPIES, nullptr, nullptr, nullptr, 0, &result),
            E_NOTIMPL);
  EXPECT_EQ(onUni->DeviceCapabilities(nullptr, uni, nullptr, DC_BINS, nullptr, nullptr, nullptr, 0, &result),
            E_NOTIMPL);
  // No answer at all: the core answers.
  m_doubles.caps.resultCodes[DC_STAPLE] = S_OK;
  EXPECT_EQ(onUni->DeviceCapabilities(nullptr, uni, nullptr, DC_STAPLE, nullptr, nullptr, nullptr, 0, &result),
            E_NOTIMPL);

  // Colour is the PostScript core's own question.
  ottest::OemUIRef onPs;
  // The same capability was answered for the Unidrv printer, and by now its value is even cached.
  // Neither object was given a helper, so the printer handle is what sets the two calls apart.
  // DC_DUPLEX shows that the PostScript printer is otherwise served.
  EXPECT_EQ(onPs->DeviceCapabilities(nullptr, ps, nullptr, DC_COLORDEVICE, nullptr, nullptr, nullptr, 0, &result),
            E_NOTIMPL);
  EXPECT_EQ(onPs->DeviceCapabilities(nullptr, ps, nullptr, DC_DUPLEX, nullptr, nullptr, nullptr, 0, &result), S_OK);

  // Without the print-time services the module makes no handler.
  Otpf::SetDeviceSettingServices({});
  // A new object is needed, since onUni has already answered calls with the services in place.
  // Even DC_PAPERS, which has a cached value, now goes back to the core.
  ottest::OemUIRef bare;
  EXPECT_EQ(bare->DeviceCapabilities(nullptr, uni, nullptr, DC_PAPERS, nullptr, nullptr, nullptr, 0, &result),
            E_NOTIMPL);
}

TEST_F(OemUIPrinterMethods, JobAttributesTellTheSpoolerHowToMakeDuplexAndCopies) {
  const HANDLE uni = Install(W("Uni"), ottest::kSampleDriver);
  const HANDLE ps = Install(W("PS"), ottest::kSamplePsDriver);
  struct Case {
    const char* name;
    HANDLE printer;
    DWORD level;
    std::map<std::string, std::string> options;
    HRESULT answer;
    DWORD duplexFlags;
    DWORD copies;
  };
  // Collation is wanted but the printer has no disk to collate on. This is the case in which the
  // copies can drop from 3 to 1.
  const std::map<std::string, std::string> noStorage{{"Collate", "On"}, {"HardDisk", "False"}, {"RamDisk", "False"}};
  // With noStorage the copies drop to 1 at level 3 on Unidrv and at level 4 on PostScript, but
  // stay 3 at level 4 on Unidrv. A missing RamDisk feature leaves the copies alone and still
  // succeeds, while a missing Collate feature gives E_NOTIMPL.
  for (const Case& c : std::vector<Case>{
           {"Unidrv level 4: the duplex flag only", uni, 4, noStorage, S_OK, DONT_SEND_EXTRA_PAGES_FOR_DUPLEX, 3},
           {"PostScript level 4: and the copies", ps, 4, noStorage, S_OK, DONT_SEND_EXTRA_PAGES_FOR_DUPLEX, 1},
           {"a hard disk collates", ps, 4, {{"Collate", "On"}, {"HardDisk", "True"}, {"RamDisk", "False"}}, S_OK,
            DONT_SEND_EXTRA_PAGES_FOR_DUPLEX, 3},
           {"collation off", uni, 3, {{"Collate", "Off"}, {"HardDisk", "False"}, {"RamDisk", "False"}}, S_OK, 0, 3},
           {"level 3 without storage", uni, 3, noStorage, S_OK, 0, 1},
           {"no ram disk feature", uni, 2, {{"Collate", "On"}, {"HardDisk", "False"}}, S_OK, 0, 3},
           {"no collate feature", uni, 1, {{"HardDisk", "False"}, {"RamDisk", "False"}}, E_NOTIMPL, 0, 3}}) {
    SCOPED_TRACE(c.name);
    // Set before the object is used, because the factory copies the options into the manager it
    // makes. A new object for each row keeps the manager of the row before from answering.
    m_options = c.options;
    ottest::OemUIRef object;
    // The level 4 block serves every row, as the lower levels are the leading part of it. The
    // duplex flags lie beyond level 3, so their zero in those rows shows that nothing was written
    // past the smaller block.
    ATTRIBUTE_INFO_4 block{};
    block.dwDrvNumberOfCopies = 3;
    EXPECT_EQ(object->QueryJobAttributes(c.printer, nullptr, c.level, reinterpret_cast<LPBYTE>(&block)), c.answer);
    EXPECT_EQ(block.dwDuplexFlags, c.duplexFlags);
    EXPECT_EQ(block.dwDrvNumberOfCopies, c.copies);
  }
  ottest::OemUIRef object;
  // A null block is refused at each of the four levels, before an option could decide the answer.
  for (DWORD level : {1u, 2u, 3u, 4u}) EXPECT_EQ(object->QueryJobAttributes(uni, nullptr, level, nullptr), E_INVALIDARG);
}

// A reinstalled driver upgrades its printers: the object opens the model
// first (a fresh one included), migrates the stored settings and drops the
// device font table.
TEST_F(OemUIPrinterMethods, UpgradeMigratesOnAFreshObject) {
  const HANDLE printer = Install(W("Old"), ottest::kSampleDriver);
  // Stands in for a table left by the earlier driver. The read after the upgrade must fail, which
  // shows that the entry was deleted.
  ASSERT_TRUE(Otpf::WritePrinterDataString(printer, nullptr, W("DeviceFontTable"), W("x")));
  ottest::OemUIRef object;
  WString name = W("Old");
  DRIVER_UPGRADE_INFO_1 info{name.data(), nullptr};
  // E_NOTIMPL comes back even though the upgrade did its work, the same answer as for the refused
  // calls below. The test has to judge by the recorded steps and the printer data.
  EXPECT_EQ(object->UpgradePrinter(1, reinterpret_cast<PBYTE>(&info)), E_NOTIMPL);
  // (A first "Open 1" may be the default devmode's own model.)
  ASSERT_GE(m_steps.size(), 4u);
  // Looks at the last four steps only, so an earlier open does no harm. The order matters: the
  // model is opened before kind 8 is loaded, the loaded values are saved under the same kind, and
  // kind 0 is loaded last.
  EXPECT_EQ(std::vector<std::string>(m_steps.end() - 4, m_steps.end()),
            (std::vector<std::string>{"Open 1", "Load 8", "Save 8", "Load 0"}));
  WString left;
  EXPECT_FALSE(Otpf::ReadPrinterDataString(printer, nullptr, W("DeviceFontTable"), left));
  ASSERT_FALSE(m_doubles.deviceRefreshes.empty());
  // The comparison covers order as well as content, so adding or moving a capability in the
  // refreshed list means changing this one too.
  EXPECT_EQ(m_doubles.deviceRefreshes.back().indexes,
            (std::vector<WORD>{DC_PAPERS, DC_BINS, DC_MAXEXTENT, DC_COLLATE, DC_DUPLEX, DC_STAPLE,
                               DC_ENUMRESOLUTIONS, DC_COLORDEVICE}));
  EXPECT_EQ(m_doubles.deviceRefreshes.back().target, Otpf::CDevCaps_Handler::kTargetPrinterData);

  // A printer that cannot be opened, or a block it cannot read, changes nothing.
  WString missing = W("Not there");
  DRIVER_UPGRADE_INFO_1 none{missing.data(), nullptr};
  EXPECT_EQ(object->UpgradePrinter(1, reinterpret_cast<PBYTE>(&none)), E_NOTIMPL);
  // The block is valid but the level is not 1, so its layout is not the one the method knows and
  // it must not be read.
  EXPECT_EQ(object->UpgradePrinter(2, reinterpret_cast<PBYTE>(&info)), E_NOTIMPL);
  EXPECT_EQ(object->UpgradePrinter(1, nullptr), E_NOTIMPL);
}

}  // namespace
}  // namespace Otui

namespace Otui {
namespace {

// The call trace of DevMode and DeviceCapabilities, switched on by bit 28 of
// the ".cfg" file's log level when the process makes its first devmode
// handler.
class OemUITrace : public ottest::OemUIPrinterTest {
 protected:
  void SetUp() override { ResetDevModeTrace(); }
  // The log level and the trace switch are kept for the process. Both are forgotten here, after
  // the printers are gone, so that tests run later do not go on tracing.
  void TearDown() override {
    m_printers.clear();
    Otpf::CLog::ResetProcessState();
    ResetDevModeTrace();
  }

  static std::string ReadTrace() {
    const WString path = Otpf::CLog::GetDebugLogPath(W("DDI_UM_TRACE_LOG.txt")) + W("DDI_UM_TRACE_LOG.txt");
    // Sharing for write lets the file be opened even while the trace writer still holds it. A file
    // that is not there gives "<no trace>", which shows up plainly in a failed comparison.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<no trace>";
    // Reads at most 65536 bytes in one go and then cuts the text to what was read; a longer trace
    // would lose its end.
    std::string text(65536, '\0');
    DWORD read = 0;
    ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
    CloseHandle(file);
    text.resize(read);
    return text;
  }

  // The lines with each timing, a number with six decimals, written "T".
  static std::string WithoutTimes(std::string text) {
    for (size_t at = text.find("Calling Time is "); at != std::string::npos; at = text.find("Calling Time is ", at)) {
      // 16 is the length of "Calling Time is ", so the position now stands on the number, and the
      // next search starts behind the phrase just handled.
      at += 16;
      const size_t end = text.find(' ', at);
      const std::string number = text.substr(at, end - at);
      const size_t point = number.find('.');
      // For "12.345678" the size is 9 and the point is at 2, so 9 - 2 - 1 = 6 and the number
      // becomes "T". "12.5" has one decimal and becomes "<12.5>", which makes the comparison fail
      // and shows the value.
      const bool fixed = point != std::string::npos && number.size() - point - 1 == 6;
      text.replace(at, end - at, fixed ? "T" : "<" + number + ">");
    }
    return text;
  }
};

TEST_F(OemUITrace, DevModeAndCapabilitiesWriteTheirTraceLines) {
  const HANDLE printer = Install(W("Traced"), ottest::kSampleDriver);
  SHCreateDirectoryExW(nullptr, W("C:\\Drivers"), nullptr);
  HANDLE file = CreateFileW(W("C:\\Drivers\\trace.cfg"), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // 0x10000000 is 1 shifted left by 28, so bit 28 is the only one set in the level.
  const char text[] = "[Log]\r\nLog=0x10000000\r\n";
  DWORD written = 0;
  // The size leaves out the literal's closing null, which does not belong in the text file.
  WriteFile(file, text, sizeof text - 1, &written, nullptr);
  // The file was opened without sharing, so it has to be closed before the log code can open it to
  // read the level.
  CloseHandle(file);
  // The install may have read the level already (none then).
  Otpf::CLog::ResetProcessState();
  Otpf::CLog::OfferConfigPath(W("C:\\Drivers\\trace.cfg"));

  ottest::OemUIRef object;
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  // Asks for the size alone, which needs no devmode buffers in the block. The new object makes its
  // devmode handler here, after the configuration was offered, so the level is seen.
  ASSERT_EQ(object->DevMode(OEMDM_SIZE, &param), S_OK);
  DWORD result = 0;
  // 99 stands for a capability without a name, to bring out the UNKNOWN line and a failing return
  // value in the trace.
  EXPECT_EQ(object->DeviceCapabilities(nullptr, printer, nullptr, 99, nullptr, nullptr, nullptr, 0, &result),
            E_NOTIMPL);
  // Compares the whole file, so an extra line fails as well. S_OK is written by name but E_NOTIMPL
  // as the number 0X80004001, and an empty line closes the block of each call.
  EXPECT_EQ(WithoutTimes(ReadTrace()),
            "IN <<IOemUI::DevMode\n"
            "IN <<Mode = OEMDM_SIZE\n"
            "OUT>>IOemUI::DevMode RetValue = S_OK\n"
            "OUT>>IOemUI::DevMode -> Calling Time is T microseconds.\n"
            "\n"
            "IN <<IOemUI::DeviceCapabilities\n"
            "IN <<Capability = UNKNOWN\n"
            "OUT>>IOemUI::DeviceCapabilities RetValue = 0X80004001\n"
            "OUT>>IOemUI::DeviceCapabilities -> Calling Time is T microseconds.\n"
            "\n");
}

}  // namespace
}  // namespace Otui
