// The front end's DevMode method registered with the stand-in core: the
// devmodes DocumentPropertiesW makes for the sample printers carry the
// plug-in's private devmode, built once from a device model manager (a
// double here) and then taken from the stored default.

#include "pf/devmode/UiDevMode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pal/printcore/printcore.h"
#include "pf/common/PrinterData.h"
#include "pf/devmode/DevmodeHandler.h"
#include "pf/devmode/PrivateDevmode.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/SamplePrinter.h"
#include <winspool.h>

namespace Otpf {
namespace {

// What the DevMode method did with the manager it was given.
struct ManagerRecord {
  int made = 0;
  bool uniHelper = false;
  bool psHelper = false;
  HANDLE printer = nullptr;
  bool description = false;
  bool privatePart = false;
  DWORD openMode = 0xFFFF;
};

// Everything it notes goes into a record owned by the fixture, because the code that asks the
// factory for a manager also owns and destroys it, and a test can look only afterwards.
class RecordingManager : public ottest::FakeDeviceModelMgr {
 public:
  explicit RecordingManager(ManagerRecord& record) : m_record(record) {
    // Counting constructions, not opens, lets a test show that a later request made no manager at
    // all.
    ++m_record.made;
    // The model number is given as text; the first test expects it back as the number 0x4B1 in the
    // head of the private devmode.
    attributes.globals["*ModelID:"] = "0x4B1";
    features.push_back("Marker");
    attributes.features[{"Marker", "DefaultOption"}] = {"On"};
  }
  void SetUniCoreHelper(IPrintCoreHelperUni* helper) override { m_record.uniHelper = helper != nullptr; }
  void SetPsCoreHelper(IPrintCoreHelperPS* helper) override { m_record.psHelper = helper != nullptr; }
  void SetPrinter(HANDLE printer) override { m_record.printer = printer; }
  void SetDescriptionAccess(CDeviceDescription_PlugIn* description) override {
    m_record.description = description != nullptr;
  }
  void SetPrivateDevmode(BYTE* privatePart) override { m_record.privatePart = privatePart != nullptr; }
  // The base's Open is not called. S_OK is enough for the default to be built, while the Closed
  // double further down shows that a failure here leaves the printer without one.
  HRESULT Open(DWORD mode) override {
    m_record.openMode = mode;
    return S_OK;
  }

 private:
  ManagerRecord& m_record;
};

// The manager factory and the registered DevMode methods are process-wide, so each test swaps in
// its own and TearDown undoes both. The printers are members, so they are destroyed after TearDown
// but before the base class.
class UiDevModeTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    // The lambda captures the fixture, so it must not stay installed longer than the fixture
    // lives; TearDown puts the previous factory back even when a test has replaced this one
    // meanwhile.
    m_previous = SetUiDevModeManagerFactory([this] { return std::make_unique<RecordingManager>(m_record); });
  }
  void TearDown() override {
    SetUiDevModeManagerFactory(m_previous);
    for (const WString& driver : m_registered) pal::printcore::RegisterDevModeMethod(driver, {});
  }

  // The returned handle belongs to the entry in m_printers and must not be closed by the test. The
  // checks are EXPECT ones because ASSERT cannot be used in a function that returns a value.
  HANDLE Install(const WString& name, const WString& driver) {
    EXPECT_EQ(ottest::InstallSamplePrinter(name, driver), ERROR_SUCCESS);
    m_printers.push_back(std::make_unique<ottest::ScopedPrinter>(name));
    EXPECT_TRUE(RegisterUiDevModeForPrinter(m_printers.back()->Get()));
    m_registered.push_back(driver);
    return m_printers.back()->Get();
  }

  // A devmode of the printer, as an application gets it; empty on failure.
  static std::vector<BYTE> Devmode(HANDLE printer, const std::vector<BYTE>& input = {}) {
    // With no buffers and mode 0 the call only returns the number of bytes a full devmode needs,
    // private parts included.
    const LONG size = DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0);
    if (size <= 0) return {};
    std::vector<BYTE> out(static_cast<size_t>(size));
    auto* in = input.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(const_cast<BYTE*>(input.data()));
    // DM_IN_BUFFER is what makes the call read the input, and so merge it; without it the
    // printer's defaults are returned.
    const DWORD mode = in != nullptr ? DM_OUT_BUFFER | DM_IN_BUFFER : DM_OUT_BUFFER;
    if (DocumentPropertiesW(nullptr, printer, nullptr, reinterpret_cast<DEVMODEW*>(out.data()), in, mode) != IDOK)
      return {};
    return out;
  }

  // The result points into the vector, so it is good only until the vector is resized or
  // destroyed; a test may write through it to change the devmode.
  static BYTE* PrivatePart(std::vector<BYTE>& devmode, DWORD coreKind) {
    return FindOemPrivateDevmode(reinterpret_cast<DEVMODEW*>(devmode.data()), devmode.size(), coreKind);
  }

  ManagerRecord m_record;
  DeviceModelMgrFactory m_previous;
  std::vector<std::unique_ptr<ottest::ScopedPrinter>> m_printers;
  std::vector<WString> m_registered;
};

TEST_F(UiDevModeTest, TheFirstDevmodeBuildsAndStoresTheDefaultThenTheStoredOneServes) {
  const HANDLE printer = Install(W("P"), ottest::kSampleDriver);
  CDevmodeHandler handler(printer, kPlugInKindUi, kCoreKindUnidrv);
  const DWORD privateSize = handler.GetPrivateDevmodeSize();
  ASSERT_GT(privateSize, kPrivateDevmodeHeadSize);

  std::vector<BYTE> devmode = Devmode(printer);
  ASSERT_FALSE(devmode.empty());
  const BYTE* found = PrivatePart(devmode, kCoreKindUnidrv);
  ASSERT_NE(found, nullptr);
  // The distance from the private part to the end of the buffer equals its size, so the plug-in's
  // part is the last thing in the devmode. The merge test relies on this to find the last private
  // byte.
  EXPECT_EQ(devmode.data() + devmode.size() - found, static_cast<ptrdiff_t>(privateSize));
  const OEM_PRIVATE_DEVMODE_HEAD head = ReadPrivateDevmodeHead(found);
  EXPECT_EQ(head.Version, kPrivateDevmodeVersion);
  EXPECT_EQ(head.ModelId, 0x4B1u);

  // Set up as a property sheet sets up its manager, over the Unidrv helper.
  EXPECT_EQ(m_record.made, 1);
  EXPECT_TRUE(m_record.uniHelper);
  EXPECT_FALSE(m_record.psHelper);
  EXPECT_EQ(m_record.printer, printer);
  EXPECT_TRUE(m_record.description);
  EXPECT_TRUE(m_record.privatePart);
  EXPECT_EQ(m_record.openMode, 1u);
  std::vector<BYTE> stored;
  ASSERT_TRUE(ReadPrinterDataBinary(printer, nullptr, kStoredDefaultReadName, stored));
  // Only the private part is stored, without the public DEVMODEW in front of it.
  EXPECT_EQ(stored.size(), privateSize);

  // From now on the stored default answers; no manager is made.
  std::vector<BYTE> again = Devmode(printer);
  ASSERT_FALSE(again.empty());
  // The count stays at 1 although Devmode calls DocumentPropertiesW twice, once for the size and
  // once for the data.
  EXPECT_EQ(m_record.made, 1);
  EXPECT_EQ(again, devmode);
}

TEST_F(UiDevModeTest, AMergeKeepsTheInputsPrivateValues) {
  const HANDLE printer = Install(W("P"), ottest::kSampleDriver);
  std::vector<BYTE> devmode = Devmode(printer);
  ASSERT_FALSE(devmode.empty());
  BYTE* privatePart = PrivatePart(devmode, kCoreKindUnidrv);
  ASSERT_NE(privatePart, nullptr);
  // Index of the last private byte, counted from the start of the private part: if that part began
  // at byte 300 of 1000, this would be 699. The last byte is used so that the head, which holds
  // the size, version and model number, stays intact.
  const size_t last = static_cast<size_t>(devmode.data() + devmode.size() - privatePart) - 1;
  privatePart[last] = 0x5A;
  std::vector<BYTE> merged = Devmode(printer, devmode);
  // The sizes must match before the same index may be used on the merged devmode.
  ASSERT_EQ(merged.size(), devmode.size());
  BYTE* mergedPart = PrivatePart(merged, kCoreKindUnidrv);
  ASSERT_NE(mergedPart, nullptr);
  EXPECT_EQ(mergedPart[last], 0x5A);
}

TEST_F(UiDevModeTest, ThePostScriptCoresManagerGetsItsHelper) {
  const HANDLE printer = Install(W("PS"), ottest::kSamplePsDriver);
  std::vector<BYTE> devmode = Devmode(printer);
  ASSERT_FALSE(devmode.empty());
  EXPECT_NE(PrivatePart(devmode, kCoreKindPostScript), nullptr);
  EXPECT_TRUE(m_record.psHelper);
  EXPECT_FALSE(m_record.uniHelper);
}

TEST_F(UiDevModeTest, WithoutAManagerOrAWorkingOneNoDefaultIsMade) {
  const HANDLE printer = Install(W("P"), ottest::kSampleDriver);
  // This factory exists but gives no manager, which differs from passing an empty factory, since
  // that would bring back the real one.
  SetUiDevModeManagerFactory([] { return std::unique_ptr<IDeviceModelMgr>(); });
  EXPECT_TRUE(Devmode(printer).empty());
  std::vector<BYTE> stored;
  // This also matters for the second half: a default stored here would be served from then on, and
  // the manager that cannot open would not be tried.
  EXPECT_FALSE(ReadPrinterDataBinary(printer, nullptr, kStoredDefaultReadName, stored));

  // A manager that cannot open builds nothing either.
  class Closed : public RecordingManager {
   public:
    using RecordingManager::RecordingManager;
    HRESULT Open(DWORD) override { return E_FAIL; }
  };
  SetUiDevModeManagerFactory([this] { return std::make_unique<Closed>(m_record); });
  EXPECT_TRUE(Devmode(printer).empty());
  EXPECT_FALSE(ReadPrinterDataBinary(printer, nullptr, kStoredDefaultReadName, stored));
}

TEST_F(UiDevModeTest, RequestsTheHandlerDoesNotServe) {
  const HANDLE printer = Install(W("P"), ottest::kSampleDriver);
  // These calls go straight to UiDevMode instead of through DocumentPropertiesW, so the exact
  // result codes can be checked.
  EXPECT_EQ(UiDevMode(OEMDM_SIZE, nullptr), E_FAIL);
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  EXPECT_EQ(UiDevMode(99, &param), E_INVALIDARG);
  EXPECT_EQ(UiDevMode(OEMDM_DEFAULT, &param), E_FAIL);  // nowhere to write
  // The block was zeroed and no buffer was given, so the size checked next can only have been
  // written by this request.
  EXPECT_EQ(UiDevMode(OEMDM_SIZE, &param), S_OK);
  EXPECT_GT(param.cbBufSize, kPrivateDevmodeHeadSize);
}

// With the real manager (the default factory) the default private devmode
// holds each feature's default: the description model reads them back.
TEST_F(UiDevModeTest, TheManagersDefaultsFillTheStoredDefault) {
  // Must come before the first devmode is asked for, as that is when the default is built and
  // stored; later requests would just read what the double had produced.
  SetUiDevModeManagerFactory({});
  const HANDLE printer = Install(W("P"), ottest::kSampleDriver);
  std::vector<BYTE> devmode = Devmode(printer);
  ASSERT_FALSE(devmode.empty());
  auto* full = reinterpret_cast<DEVMODEW*>(devmode.data());
  BYTE* privatePart = PrivatePart(devmode, kCoreKindUnidrv);
  ASSERT_NE(privatePart, nullptr);
  // A number other than the double's 0x4B1 shows that the real manager supplied it.
  EXPECT_EQ(ReadPrivateDevmodeHead(privatePart).ModelId, 0x7C5u);
  CUiDeviceModel model;
  // The full devmode serves both the helper and the public model, and the private pointer lies in
  // the same buffer. The buffer is declared before the model, so it outlives it.
  ASSERT_EQ(model.Open(printer, full, full, privatePart), S_OK);
  for (const auto& [feature, option] :
       std::vector<std::pair<std::string, std::string>>{{"TonerSave", "Off"}, {"Orientation", "Portrait"}}) {
    std::string current;
    EXPECT_EQ(model.Manager()->GetOptionString(feature, current), S_OK) << feature;
    EXPECT_EQ(current, option) << feature;
  }
  EXPECT_EQ(model.CoreKind(), kCoreKindUnidrv);
  DWORD size = 0;
  EXPECT_NE(model.CoreDevmode(&size), nullptr);
  EXPECT_EQ(size, devmode.size());
}

}  // namespace
}  // namespace Otpf
