/*
 * Drives a printing core through its COM helpers, DocumentPropertiesW, DeviceCapabilitiesW and its
 * property sheets, against sample printers installed by the tests. A fake user-interface plug-in
 * is registered as the in-process module otui.dll; its class factory makes objects whose DevMode,
 * capability and sheet answers come from globals that a test sets. The fixture registers the
 * module before a test, and afterwards closes the printer, clears those globals and unregisters
 * the module. A test installs a printer first and sets the plug-in before the call that loads it.
 * Devmodes are handled as plain bytes, in which the public fields come first, then the core's
 * part, then the plug-in's.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "pal/base/utf.h"
#include "pal/printcore/core_internal.h"
#include "pal/printcore/printcore.h"
#include "pal/user32/scripteduser.h"
#include "testdata/dialogs/dialogtestids.h"
#include <compstui.h>
#include "tests/support/MachineRoot.h"
#include "tests/support/PalPeer.h"
#include "tests/support/SamplePrinter.h"
#include <objbase.h>
#include <prcomoem.h>
#include <winspool.h>

namespace pal::printcore {
namespace {

// A COM pointer that releases at the end of the scope.
template <class T>
class Ref {
 public:
  Ref() = default;
  ~Ref() {
    if (m_p != nullptr) m_p->Release();
  }
  // A copy would hold the same pointer without a reference of its own, and both destructors would
  // then release it.
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  T* operator->() const { return m_p; }
  T* get() const { return m_p; }
  // The slot is handed out without releasing what it holds, so filling a Ref twice would lose the
  // first pointer's reference. The one test that passes the same Ref to several calls does so only
  // with calls it expects to be refused.
  void** out() { return reinterpret_cast<void**>(&m_p); }

 private:
  T* m_p = nullptr;
};

// The plug-in part a test's DevMode method keeps: a signature, a version and
// one value that the method's steps change.
struct TestOemPart {
  // Four DWORDs make 16 bytes without padding. The tests move the part with memcpy and not through
  // a cast pointer, because its place inside a devmode's bytes need not suit a DWORD's alignment.
  DWORD signature;
  DWORD version;
  DWORD value;
  DWORD steps;  // bit per OEMDM_ step that wrote this part
};
// Conversion and merge look for this value in the input part before they take anything from it,
// and the tests look for it to see that they found the right place in a devmode.
constexpr DWORD kTestOemSignature = 0x54455354;

// Plays the plug-in's DevMode method. The size is answered first, then a default part is written,
// then a merge or conversion carries only the value over from the input. Each writing step leaves
// its bit in the part, so a test can read from a finished devmode which steps produced it.
HRESULT TestDevMode(DWORD mode, POEMDMPARAM param) {
  switch (mode) {
    case OEMDM_SIZE:
      param->cbBufSize = sizeof(TestOemPart);
      return S_OK;
    case OEMDM_DEFAULT: {
      // A buffer under 16 bytes fails before anything is written. A larger one is accepted, and
      // the bytes after the part are left as they were; GrowingDevMode, which asks for more than
      // the part needs, relies on that.
      if (param->cbBufSize < sizeof(TestOemPart)) return E_FAIL;
      // The default's value is 7, so a devmode that shows 7 was never given a value by a merge or
      // by the sheet's page.
      const TestOemPart part{kTestOemSignature, 1, 7, 1u << OEMDM_DEFAULT};
      std::memcpy(param->pOEMDMOut, &part, sizeof part);
      return S_OK;
    }
    case OEMDM_CONVERT:
    case OEMDM_MERGE: {
      TestOemPart in{};
      std::memcpy(&in, param->pOEMDMIn, sizeof in);
      // A part with another signature is refused before the output is touched, so the output keeps
      // the default already in it.
      if (in.signature != kTestOemSignature) return E_FAIL;
      TestOemPart out{};
      // The output part is read before it is written back, since its signature, version and
      // earlier step bits must stay. It therefore has to hold a default already when a merge
      // arrives.
      std::memcpy(&out, param->pOEMDMOut, sizeof out);
      out.value = in.value;
      // Bits add up over the steps. With OEMDM_DEFAULT as 2 and OEMDM_MERGE as 4, a default
      // followed by a merge leaves 4 | 16 = 20.
      out.steps |= 1u << mode;
      std::memcpy(param->pOEMDMOut, &out, sizeof out);
      return S_OK;
    }
  }
  return E_INVALIDARG;
}

// The sample drivers' user-interface plug-in as these tests see it: an
// in-process module under the ConfigFile's name, whose objects answer
// DevMode by the method the test registers (none: no plug-in part).
using TestPlugInFactory = std::function<DevModeMethod()>;
// Called once in the constructor of each plug-in object, so a change here reaches only objects
// made later; one that already exists keeps the method it was given.
TestPlugInFactory g_testPlugIn;
// Capabilities the test plug-in answers itself (index -> answer).
std::map<WORD, DWORD> g_testCapabilities;
// The test plug-in's document (false) and device (true) sheet functions;
// none: E_NOTIMPL.
using TestSheetFunction = std::function<HRESULT(bool device, PROPSHEETUI_INFO* info, LPARAM lParam)>;
// Read at the time of each sheet call, unlike the DevMode method, so clearing it takes effect at
// once, even for plug-in objects that already exist.
TestSheetFunction g_testSheets;

// The driver name is ignored: a single factory serves whichever driver loads the module, and a
// second registration replaces the first. An empty factory leaves the plug-in loadable but without
// a part of its own.
void RegisterDevModePlugIn(const WString&, TestPlugInFactory plugIn) { g_testPlugIn = std::move(plugIn); }
// Wraps one method in a factory that gives a copy of it to each object. A test that has to tell
// the objects apart registers a factory itself. An empty method removes the plug-in's part again.
void RegisterDevModeMethod(const WString& driver, DevModeMethod method) {
  if (method)
    RegisterDevModePlugIn(driver, [method] { return method; });
  else
    RegisterDevModePlugIn(driver, {});
}

// One instance is one loaded plug-in. Apart from DevMode, the two sheet methods and
// DeviceCapabilities, its methods answer with a failure code, so the caller has to manage without
// them. Its life is governed by the reference count alone.
class PrintCoreTestUiObject final : public IPrintOemUI2 {
 public:
  // Taking the method here, once per object, lets a factory count its calls and so count the
  // plug-in objects a core creates.
  PrintCoreTestUiObject() : m_method(g_testPlugIn ? g_testPlugIn() : DevModeMethod{}) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    // Other interfaces are refused with the output already null, so a caller that overlooks the
    // result finds no stale pointer.
    if (riid != IID_IUnknown && riid != IID_IPrintOemUI && riid != IID_IPrintOemUI2) return E_NOINTERFACE;
    *ppv = static_cast<IPrintOemUI2*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because the object, and m_refs with it, may be gone by the
    // time the value is returned.
    const ULONG refs = --m_refs;
    if (refs == 0) delete this;
    return refs;
  }
  HRESULT STDMETHODCALLTYPE GetInfo(DWORD, PVOID, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DevMode(DWORD mode, POEMDMPARAM param) override {
    if (m_method) return m_method(mode, param);
    // With no method registered the size question still succeeds and answers 0 bytes, which means
    // that there is no plug-in part. The other modes are not implemented in that case.
    if (mode != OEMDM_SIZE) return E_NOTIMPL;
    param->cbBufSize = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown*) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD, POEMCUIPPARAM) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DocumentPropertySheets(_PROPSHEETUI_INFO* info, LPARAM lParam) override {
    return g_testSheets ? g_testSheets(false, info, lParam) : E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DevicePropertySheets(_PROPSHEETUI_INFO* info, LPARAM lParam) override {
    return g_testSheets ? g_testSheets(true, info, lParam) : E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ, _DEVQUERYPRINT_INFO*, PDEVMODEW, PVOID) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ, HANDLE, PWSTR, WORD index, PVOID, PDEVMODEW, PVOID, DWORD,
                                               DWORD* result) override {
    const auto it = g_testCapabilities.find(index);
    // An index without an entry is reported as not implemented, and the core's own answer is then
    // used. An entry is returned as it stands, and an output buffer is not filled.
    if (it == g_testCapabilities.end()) return E_NOTIMPL;
    *result = it->second;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD, PBYTE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE PrinterEvent(PWSTR, INT, DWORD, LPARAM) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DriverEvent(DWORD, DWORD, LPBYTE, LPARAM) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryColorProfile(HANDLE, POEMUIOBJ, PDEVMODEW, PVOID, ULONG, VOID*, ULONG*,
                                              FLONG*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UpdateExternalFonts(HANDLE, HANDLE, PWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryJobAttributes(HANDLE, PDEVMODEW, DWORD, LPBYTE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE HideStandardUI(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DocumentEvent(HANDLE, HDC, INT, ULONG, PVOID, ULONG, PVOID, PINT) override {
    return E_NOTIMPL;
  }

 private:
  // Private, so an instance can only live on the heap and only Release can end it.
  ~PrintCoreTestUiObject() = default;
  // Starts at 1, a reference that belongs to whoever called new and has to be given up with
  // Release.
  std::atomic<ULONG> m_refs{1};
  DevModeMethod m_method;
};

// Makes the plug-in objects. It counts references in the same way as they do, but keeps no link to
// the objects it has made, so it can be released before them.
class PrintCoreTestUiFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    *ppv = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG refs = --m_refs;
    if (refs == 0) delete this;
    return refs;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
    auto* object = new PrintCoreTestUiObject();
    // QueryInterface adds the caller's reference, and the Release after it drops the one from new.
    // On success the count ends at 1. For an unknown interface it falls from 1 to 0, so the object
    // is deleted here and does not leak.
    const HRESULT result = object->QueryInterface(riid, ppv);
    object->Release();
    return result;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  ~PrintCoreTestUiFactory() = default;
  std::atomic<ULONG> m_refs{1};
};

// The module's DllGetClassObject export, the entry through which COM reaches a plug-in's class
// factory. A new factory is made for each call and handed over by the same query-then-release
// steps as in CreateInstance.
HRESULT PrintCoreTestGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  *ppv = nullptr;
  if (clsid != CLSID_OEMUI) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new PrintCoreTestUiFactory();
  const HRESULT result = factory->QueryInterface(riid, ppv);
  factory->Release();
  return result;
}

HRESULT PrintCoreTestCanUnloadNow() { return S_OK; }

// Gives each test an installed printer, the registered plug-in module and small wrappers around
// the calls under test. Install has to come before Printer, MakeDevmode and the helpers that need
// a printer handle.
class PrintCoreTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    pal::RegisterInProcessModule("otui.dll", {pal::Export("DllGetClassObject", &PrintCoreTestGetClassObject),
                                              pal::Export("DllCanUnloadNow", &PrintCoreTestCanUnloadNow)});
  }
  void TearDown() override {
    // The printer handle goes first, while the plug-in module and the globals behind it are still
    // in place.
    m_printer.reset();
    // The globals outlive a test, and the functions in them may refer to its local variables or
    // its fixture. Left in place, they would be called by the next test after those are gone.
    g_testPlugIn = {};
    g_testCapabilities.clear();
    g_testSheets = {};
    pal::SetScriptedUser(nullptr);
    pal::UnregisterInProcessModule("otui.dll");
  }

  // Installs a sample printer and opens it with full access. A later call replaces the handle, so
  // Printer() then means the newest printer. The ASSERT leaves only this helper when installation
  // fails; the test that called it goes on.
  void Install(const WString& name, const WString& driver, const std::string& folder = {}) {
    ASSERT_EQ(ottest::InstallSamplePrinter(name, driver, folder), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(name, PRINTER_ALL_ACCESS);
  }
  HANDLE Printer() const { return m_printer->Get(); }

  // Asks DocumentPropertiesW for the size with mode 0, then lets it fill a buffer of just that
  // size. These are two separate requests, so a registered plug-in is loaded twice and asked for
  // its size twice. With an input devmode, DM_IN_BUFFER has it merged into the result.
  std::vector<BYTE> MakeDevmode(const DEVMODEW* input = nullptr) {
    const LONG size = DocumentPropertiesW(nullptr, Printer(), nullptr, nullptr, nullptr, 0);
    // The size must be strictly larger, since the core's private part follows the public DEVMODEW
    // even when there is no plug-in part.
    EXPECT_GT(size, static_cast<LONG>(sizeof(DEVMODEW)));
    std::vector<BYTE> devmode(static_cast<size_t>(size));
    const DWORD mode = DM_OUT_BUFFER | (input != nullptr ? DM_IN_BUFFER : 0);
    EXPECT_EQ(DocumentPropertiesW(nullptr, Printer(), nullptr, reinterpret_cast<DEVMODEW*>(devmode.data()),
                                  const_cast<DEVMODEW*>(input), mode),
              IDOK);
    return devmode;
  }

  // Reads a feature's current option. Without a devmode the helper answers from its own state;
  // with one, the whole byte count is passed so that the helper knows where the data ends. A
  // failure comes back as a readable text, so a comparison fails with a clear message and no null
  // string is read.
  static std::string Option(IPrintCoreHelper* helper, const char* feature, const std::vector<BYTE>* devmode = nullptr) {
    PCSTR option = nullptr;
    const HRESULT hr =
        helper->GetOption(devmode != nullptr ? reinterpret_cast<const DEVMODEW*>(devmode->data()) : nullptr,
                          devmode != nullptr ? static_cast<DWORD>(devmode->size()) : 0, feature, &option);
    return SUCCEEDED(hr) && option != nullptr ? option : "(failed)";
  }

  // Sets several options in one call, in the given devmode or, without one, in the helper's own
  // state. The return value is the conflict result, while the call's own success is available only
  // through hr, so a test for refusal has to pass hr.
  static DWORD Set(IPrintCoreHelper* helper, std::vector<PRINT_FEATURE_OPTION> pairs, BOOL resolve,
                   std::vector<BYTE>* devmode = nullptr, HRESULT* hr = nullptr) {
    DWORD written = 0;
    // Stays 99 when the helper writes no result, so a refused call cannot look like one of the
    // expected conflict results.
    DWORD result = 99;
    const HRESULT answer = helper->SetOptions(
        devmode != nullptr ? reinterpret_cast<DEVMODEW*>(devmode->data()) : nullptr,
        devmode != nullptr ? static_cast<DWORD>(devmode->size()) : 0, resolve, pairs.data(),
        static_cast<DWORD>(pairs.size()), &written, &result);
    if (hr != nullptr) *hr = answer;
    if (SUCCEEDED(answer)) {
      // On success each pair must have been written, whether or not a conflict remained. After a
      // failure the number is not looked at.
      EXPECT_EQ(written, pairs.size());
    }
    return result;
  }

  std::unique_ptr<ottest::ScopedPrinter> m_printer;
};

TEST_F(PrintCoreTest, UnidrvHelperListsTheGpdsFeaturesAndOptions) {
  Install(W("Uni"), ottest::kSampleDriver);
  Ref<IPrintCoreHelperUni> uni;
  std::string error;
  ASSERT_EQ(CreateCoreHelper(Printer(), nullptr, IID_IPrintCoreHelperUni, uni.out(), &error), S_OK);
  EXPECT_TRUE(error.empty()) << error;
  Ref<IPrintCoreHelperPS> ps;
  // A helper for a GPD-based core does not offer the PostScript interface, so a caller can find
  // out by QueryInterface which kind it has.
  EXPECT_EQ(uni->QueryInterface(IID_IPrintCoreHelperPS, ps.out()), E_NOINTERFACE);

  PCSTR* features = nullptr;
  DWORD count = 0;
  ASSERT_EQ(uni->EnumFeatures(&features, &count), S_OK);
  // The names are copied into strings at once, because the features variable is only a list of
  // pointers and count is used again by the next enumeration.
  std::vector<std::string> names(features, features + count);
  for (const char* expected : {"Orientation", "PaperSize", "InputBin", "MediaType", "Duplex", "Collate",
                               "Resolution", "PageProtect", "PrintDarkness", "DuplexUnit"})
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;

  PCSTR* options = nullptr;
  ASSERT_EQ(uni->EnumOptions("Duplex", &options, &count), S_OK);
  ASSERT_EQ(count, 3u);
  EXPECT_STREQ(options[1], "VERTICAL");
  // A feature the description lacks is an invalid argument, not an empty list of options.
  EXPECT_EQ(uni->EnumOptions("Staple", &options, &count), E_INVALIDARG);
  EXPECT_EQ(Option(uni.get(), "PaperSize"), "A4");
  EXPECT_EQ(Option(uni.get(), "Collate"), "ON");
  EXPECT_EQ(Option(uni.get(), "Staple"), "(failed)");

  // Methods that nothing calls answer E_NOTIMPL.
  IStream* stream = nullptr;
  EXPECT_EQ(uni->CreateDefaultGDLSnapshot(0, &stream), E_NOTIMPL);
  EXPECT_EQ(uni->WhyConstrained(nullptr, 0, "Duplex", "VERTICAL", nullptr, nullptr), E_NOTIMPL);
}

TEST_F(PrintCoreTest, ConstrainedChoiceMovesTheOtherOptionAndSaysSo) {
  Install(W("Uni"), ottest::kSampleDriver);
  Ref<IPrintCoreHelper> helper;
  ASSERT_EQ(CreateCoreHelper(Printer(), nullptr, IID_IPrintCoreHelper, helper.out(), nullptr), S_OK);
  // No devmode is passed in this test, so each Set changes the helper's own state and builds on
  // the steps before it. Reordering them would change the expected results.
  EXPECT_EQ(Set(helper.get(), {{"Duplex", "VERTICAL"}}, TRUE), SETOPTIONS_RESULT_NO_CONFLICT);
  // Transparencies are printed on one side: duplex gives way, not the media.
  EXPECT_EQ(Set(helper.get(), {{"MediaType", "TRANSPARENCY"}}, TRUE), SETOPTIONS_RESULT_CONFLICT_RESOLVED);
  EXPECT_EQ(Option(helper.get(), "MediaType"), "TRANSPARENCY");
  EXPECT_EQ(Option(helper.get(), "Duplex"), "NONE");

  // Asked for both: neither is changed, and the conflict remains.
  EXPECT_EQ(Set(helper.get(), {{"Duplex", "HORIZONTAL"}, {"MediaType", "Labels"}}, TRUE),
            SETOPTIONS_RESULT_CONFLICT_REMAINED);
  EXPECT_EQ(Option(helper.get(), "Duplex"), "HORIZONTAL");
  EXPECT_EQ(Option(helper.get(), "MediaType"), "Labels");
  // Without resolution nothing else moves either.
  EXPECT_EQ(Set(helper.get(), {{"MediaType", "Envelope"}}, FALSE), SETOPTIONS_RESULT_CONFLICT_REMAINED);
  EXPECT_EQ(Option(helper.get(), "Duplex"), "HORIZONTAL");

  // A three-feature combination: envelopes not from tray 1; the tray moves.
  EXPECT_EQ(Set(helper.get(), {{"Duplex", "NONE"}, {"InputBin", "Tray1"}, {"MediaType", "STANDARD"}}, TRUE),
            SETOPTIONS_RESULT_NO_CONFLICT);
  EXPECT_EQ(Set(helper.get(), {{"MediaType", "Envelope"}}, TRUE), SETOPTIONS_RESULT_CONFLICT_RESOLVED);
  EXPECT_EQ(Option(helper.get(), "InputBin"), "AUTO");  // the default
  // The roles are now reversed: the tray is what the caller asks for, so the media type falls back
  // from Envelope to STANDARD. The option just asked for is kept, and the other one moves to its
  // default.
  EXPECT_EQ(Set(helper.get(), {{"InputBin", "Tray1"}}, TRUE), SETOPTIONS_RESULT_CONFLICT_RESOLVED);
  EXPECT_EQ(Option(helper.get(), "InputBin"), "Tray1");
  EXPECT_EQ(Option(helper.get(), "MediaType"), "STANDARD");

  // An unknown name changes nothing.
  HRESULT hr = S_OK;
  // The first pair would be valid by itself, but the second names an option Duplex does not have.
  // The call fails as a whole, so Duplex stays NONE and does not stop at VERTICAL.
  Set(helper.get(), {{"Duplex", "VERTICAL"}, {"Duplex", "BOTH"}}, TRUE, nullptr, &hr);
  EXPECT_EQ(hr, E_INVALIDARG);
  EXPECT_EQ(Option(helper.get(), "Duplex"), "NONE");
  // An empty list of pairs is refused as well, not treated as a successful call that does nothing.
  Set(helper.get(), {}, TRUE, nullptr, &hr);
  EXPECT_EQ(hr, E_INVALIDARG);
}

TEST_F(PrintCoreTest, OptionsLiveInTheDevmodeGivenElseInTheHelpersOwn) {
  Install(W("Uni"), ottest::kSampleDriver);
  Ref<IPrintCoreHelper> helper;
  ASSERT_EQ(CreateCoreHelper(Printer(), nullptr, IID_IPrintCoreHelper, helper.out(), nullptr), S_OK);
  std::vector<BYTE> devmode = MakeDevmode();
  EXPECT_EQ(Set(helper.get(), {{"PrintDarkness", "Dark"}}, TRUE, &devmode), SETOPTIONS_RESULT_NO_CONFLICT);
  EXPECT_EQ(Option(helper.get(), "PrintDarkness", &devmode), "Dark");
  // The helper's own state still has the default, because the call above was given a devmode and
  // wrote only there.
  EXPECT_EQ(Option(helper.get(), "PrintDarkness"), "Normal");

  // A helper bound to that devmode starts from its options; IPrintCoreUI2
  // shares the helper's state.
  Ref<IPrintCoreHelper> bound;
  ASSERT_EQ(CreateCoreHelper(Printer(), reinterpret_cast<DEVMODEW*>(devmode.data()), IID_IPrintCoreHelper,
                             bound.out(), nullptr),
            S_OK);
  EXPECT_EQ(Option(bound.get(), "PrintDarkness"), "Dark");
  Ref<IPrintCoreUI2> ui;
  ASSERT_EQ(bound->QueryInterface(IID_IPrintCoreUI2, ui.out()), S_OK);
  // Names and values alternate, each ended by a null, and one more null ends the list. That last
  // one is the literal's own terminator, which sizeof counts: 12 + 3 + 7 + 9 + 1 = 32 bytes.
  static const char kPairs[] = "PageProtect\0On\0Duplex\0VERTICAL\0";
  DWORD result = 99;
  EXPECT_EQ(ui->SetOptions(nullptr, SETOPTIONS_FLAG_KEEP_CONFLICT, kPairs, sizeof kPairs, &result), S_OK);
  EXPECT_EQ(result, SETOPTIONS_RESULT_NO_CONFLICT);
  EXPECT_EQ(Option(bound.get(), "PageProtect"), "On");
  // The same pairs are refused without SETOPTIONS_FLAG_KEEP_CONFLICT, so the list itself cannot be
  // the reason for the failure.
  EXPECT_EQ(ui->SetOptions(nullptr, 0, kPairs, sizeof kPairs, &result), E_INVALIDARG);
  // A list not ended inside the given size is refused.
  EXPECT_EQ(ui->SetOptions(nullptr, SETOPTIONS_FLAG_KEEP_CONFLICT, kPairs, 12, &result), E_INVALIDARG);

  char buffer[64];
  DWORD needed = 0;
  static const char kAsked[] = "PageProtect\0Duplex\0";
  // A buffer of 4 bytes is too small, yet the needed size is still reported, so a caller can ask
  // again with enough room. It counts names, values, nulls and the closing null, 32 bytes here.
  EXPECT_EQ(ui->GetOptions(nullptr, 0, kAsked, sizeof kAsked, buffer, 4, &needed), E_OUTOFMEMORY);
  ASSERT_EQ(needed, sizeof "PageProtect\0On\0Duplex\0VERTICAL\0");
  ASSERT_EQ(ui->GetOptions(nullptr, 0, kAsked, sizeof kAsked, buffer, sizeof buffer, &needed), S_OK);
  EXPECT_EQ(std::memcmp(buffer, "PageProtect\0On\0Duplex\0VERTICAL\0", needed), 0);
}

// The plug-in's helper for a request takes the devmode being made as its
// own, as it stands: no merge, no call back into the plug-in, whether the
// request is running or not; a devmode without this core's part is refused.
std::vector<DWORD> g_requestSteps;
std::string g_requestOption;

// Records the order of the plug-in's requests and, on a merge, opens a helper on the devmode under
// construction before the plug-in's own part is merged. The core's options must be in place by
// then for that helper to see them.
HRESULT RequestDevMode(DWORD mode, POEMDMPARAM param) {
  g_requestSteps.push_back(mode);
  if (mode == OEMDM_MERGE) {
    DEVMODEW* out = param->pPublicDMOut;
    Ref<IPrintCoreHelper> helper;
    // The size is taken from the devmode's own fields: the public part plus the private bytes
    // after it, which cover both the core's part and the plug-in's.
    if (SUCCEEDED(CreateRequestCoreHelper(param->hPrinter, out, static_cast<size_t>(out->dmSize) + out->dmDriverExtra,
                                          IID_IPrintCoreHelper, helper.out(), nullptr))) {
      PCSTR option = nullptr;
      if (SUCCEEDED(helper->GetOption(nullptr, 0, "PrintDarkness", &option)) && option != nullptr)
        g_requestOption = option;
    }
  }
  return TestDevMode(mode, param);
}

TEST_F(PrintCoreTest, RequestHelperTakesTheDevmodeBeingMadeAsItStands) {
  Install(W("Uni"), ottest::kSampleDriver);
  Ref<IPrintCoreHelper> helper;
  // Created before the plug-in is registered, so that the recorded steps come only from the
  // requests made below.
  ASSERT_EQ(CreateCoreHelper(Printer(), nullptr, IID_IPrintCoreHelper, helper.out(), nullptr), S_OK);
  RegisterDevModeMethod(ottest::kSampleDriver, RequestDevMode);
  std::vector<BYTE> devmode = MakeDevmode();
  ASSERT_EQ(Set(helper.get(), {{"PrintDarkness", "Dark"}}, TRUE, &devmode), SETOPTIONS_RESULT_NO_CONFLICT);

  // Inside a merge: the helper reads the merged devmode's options.
  g_requestSteps.clear();
  g_requestOption.clear();
  // The output devmode is made anew here. It can show Dark only if the input's core options were
  // merged before the plug-in was called.
  const std::vector<BYTE> merged = MakeDevmode(reinterpret_cast<const DEVMODEW*>(devmode.data()));
  EXPECT_EQ(g_requestOption, "Dark");
  // The first OEMDM_SIZE belongs to MakeDevmode's size query. The other three are the request that
  // fills the buffer. There is one merge, and no further step is caused by the helper that was
  // opened inside it.
  EXPECT_EQ(g_requestSteps, (std::vector<DWORD>{OEMDM_SIZE, OEMDM_SIZE, OEMDM_DEFAULT, OEMDM_MERGE}));

  // Outside a request: the same, and the plug-in is not asked.
  g_requestSteps.clear();
  Ref<IPrintCoreHelper> bound;
  ASSERT_EQ(CreateRequestCoreHelper(Printer(), reinterpret_cast<const DEVMODEW*>(merged.data()), merged.size(),
                                    IID_IPrintCoreHelper, bound.out(), nullptr),
            S_OK);
  EXPECT_TRUE(g_requestSteps.empty());
  EXPECT_EQ(Option(bound.get(), "PrintDarkness"), "Dark");
  Ref<IOtCoreHelperState> state;
  ASSERT_EQ(bound->QueryInterface(IID_IOtCoreHelperState, state.out()), S_OK);
  DWORD size = 0;
  const DEVMODEW* own = state->CurrentDevmode(&size);
  ASSERT_EQ(size, merged.size());
  // The comparison covers all bytes, the plug-in's part included, so it shows that the helper kept
  // the devmode unchanged and did not build it again from defaults.
  EXPECT_EQ(std::memcmp(own, merged.data(), size), 0);
  RegisterDevModeMethod(ottest::kSampleDriver, {});

  // A public devmode alone, or one cut short, has no core part to bind.
  DEVMODEW bare{};
  // dmDriverExtra stays 0, so the devmode is complete and consistent but has no private part at
  // all.
  bare.dmSize = sizeof bare;
  std::string why;
  Ref<IPrintCoreHelper> refused;
  EXPECT_EQ(CreateRequestCoreHelper(Printer(), &bare, sizeof bare, IID_IPrintCoreHelper, refused.out(), &why),
            E_INVALIDARG);
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(refused.get(), nullptr);
  // Only four bytes of the core's part are inside the given size, although dmDriverExtra still
  // promises the whole of it. The size passed by the caller has to win over the size the devmode
  // claims.
  EXPECT_EQ(CreateRequestCoreHelper(Printer(), reinterpret_cast<const DEVMODEW*>(merged.data()), sizeof(DEVMODEW) + 4,
                                    IID_IPrintCoreHelper, refused.out(), &why),
            E_INVALIDARG);
  EXPECT_EQ(CreateRequestCoreHelper(Printer(), nullptr, 0, IID_IPrintCoreHelper, refused.out(), &why), E_INVALIDARG);
}

// A plug-in with objects: each core asks for one object, when it first
// needs the plug-in, and sends it all its requests.
TEST_F(PrintCoreTest, EachCoreLoadsOnePlugInObjectForAllItsRequests) {
  Install(W("Uni"), ottest::kSampleDriver);
  // One inner list for each plug-in object, holding the modes that object was asked, in order. The
  // outer size is therefore the number of objects created.
  std::vector<std::vector<DWORD>> objects;
  RegisterDevModePlugIn(ottest::kSampleDriver, [&objects] {
    const size_t index = objects.size();
    objects.emplace_back();
    // The index is captured and not a reference to the inner list, because the outer vector may
    // move its elements when a later object adds one.
    return [&objects, index](DWORD mode, POEMDMPARAM param) {
      objects[index].push_back(mode);
      return TestDevMode(mode, param);
    };
  });
  const std::vector<BYTE> devmode = MakeDevmode();
  // MakeDevmode calls DocumentPropertiesW twice, and each call opens its own core: the size query
  // loads an object for one question, and the second call sends its three requests to a single
  // object.
  EXPECT_EQ(objects, (std::vector<std::vector<DWORD>>{{OEMDM_SIZE}, {OEMDM_SIZE, OEMDM_DEFAULT, OEMDM_MERGE}}));
  objects.clear();
  Ref<IPrintCoreHelper> helper;
  ASSERT_EQ(CreateCoreHelper(Printer(), reinterpret_cast<const DEVMODEW*>(devmode.data()), IID_IPrintCoreHelper,
                             helper.out(), nullptr),
            S_OK);
  EXPECT_EQ(objects, (std::vector<std::vector<DWORD>>{{OEMDM_SIZE, OEMDM_DEFAULT, OEMDM_MERGE}}));
  // The registered factory refers to the local list, so it is removed while that list still
  // exists. The devmode made next must then be 16 bytes shorter, and no object may be recorded.
  RegisterDevModePlugIn(ottest::kSampleDriver, {});
  objects.clear();
  EXPECT_EQ(MakeDevmode().size(), devmode.size() - sizeof(TestOemPart));
  EXPECT_TRUE(objects.empty());
}

// A plug-in whose size grows with every question, as one whose stored
// default another process replaces between two calls.
DWORD g_growingSize = 0;
// The first answer is 16 + 4 = 20 bytes and a second would be 24. A core that asked once to
// allocate and again to fill would work with two different sizes.
HRESULT GrowingDevMode(DWORD mode, POEMDMPARAM param) {
  if (mode != OEMDM_SIZE) return TestDevMode(mode, param);
  g_growingSize += 4;
  param->cbBufSize = sizeof(TestOemPart) + g_growingSize;
  return S_OK;
}

TEST_F(PrintCoreTest, HelpersDevmodeIsMadeWithOneAnswerOfThePlugInsSize) {
  Install(W("Uni"), ottest::kSampleDriver);
  g_growingSize = 0;
  RegisterDevModeMethod(ottest::kSampleDriver, GrowingDevMode);
  Ref<IPrintCoreHelper> helper;
  // The result is only stored here, so that the plug-in is removed again before an ASSERT can
  // leave the test.
  const HRESULT made = CreateCoreHelper(Printer(), nullptr, IID_IPrintCoreHelper, helper.out(), nullptr);
  RegisterDevModeMethod(ottest::kSampleDriver, {});
  ASSERT_EQ(made, S_OK);
  // One step of 4 means one question. The check after it makes sure that the devmode's own fields
  // add up to the size the helper reports.
  EXPECT_EQ(g_growingSize, 4u);
  Ref<IOtCoreHelperState> state;
  ASSERT_EQ(helper->QueryInterface(IID_IOtCoreHelperState, state.out()), S_OK);
  DWORD size = 0;
  const DEVMODEW* own = state->CurrentDevmode(&size);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(size, static_cast<DWORD>(own->dmSize) + own->dmDriverExtra);
}

TEST_F(PrintCoreTest, PostScriptHelperAnswersThePpd) {
  Install(W("PS"), ottest::kSamplePsDriver);
  Ref<IPrintCoreHelperPS> ps;
  std::string error;
  ASSERT_EQ(CreateCoreHelper(Printer(), nullptr, IID_IPrintCoreHelperPS, ps.out(), &error), S_OK);
  EXPECT_TRUE(error.empty()) << error;
  PCSTR* features = nullptr;
  DWORD count = 0;
  ASSERT_EQ(ps->EnumFeatures(&features, &count), S_OK);
  std::vector<std::string> names(features, features + count);
  for (const char* expected : {"PageSize", "InputSlot", "MediaType", "Duplex", "Collate", "Resolution",
                               "PageProtect", "PrintDarkness", "DuplexUnit", "OptionalTray", "%PSMemory",
                               "%CustomPageSize", "%MetafileSpooling", "%Orientation", "%PagePerSheet"})
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  // PageRegion is left out of the list; the choice of paper is offered through PageSize alone.
  EXPECT_EQ(std::find(names.begin(), names.end(), "PageRegion"), names.end());

  DWORD type = 0;
  PBYTE data = nullptr;
  DWORD size = 0;
  ASSERT_EQ(ps->GetOptionAttribute("PageSize", "A4", "PaperDimension", &type, &data, &size), S_OK);
  // Two LONGs, width then length, in thousandths of a millimetre: A4 is 210 by 297 mm, so 210000
  // and 297000. The type is checked before the bytes are read as such a pair.
  ASSERT_EQ(type, kADT_SIZE);
  ASSERT_EQ(size, 8u);
  LONG dimension[2];
  std::memcpy(dimension, data, 8);
  EXPECT_EQ(dimension[0], 210000);
  EXPECT_EQ(dimension[1], 297000);
  ASSERT_EQ(ps->GetOptionAttribute("PageSize", "A4", "ImageableArea", &type, &data, &size), S_OK);
  LONG area[4];
  // Four LONGs, in the order left, top, right, bottom, with heights counted upwards from the lower
  // edge. A margin of 12 points is 12 * 25400 / 72 = 4233, so the top lies at 297000 - 4233 =
  // 292767 and the right side at 210000 - 4233 = 205767.
  ASSERT_EQ(size, 16u);
  std::memcpy(area, data, 16);
  EXPECT_EQ(area[0], 4233);    // left: 12 points
  EXPECT_EQ(area[1], 292767);  // top, from the lower edge
  EXPECT_EQ(area[2], 205767);
  EXPECT_EQ(area[3], 4233);
  ASSERT_EQ(ps->GetOptionAttribute("PageSize", "CustomPageSize", "HWMargins", &type, &data, &size), S_OK);
  EXPECT_EQ(type, kADT_RECT);
  ASSERT_EQ(ps->GetOptionAttribute("PageSize", "CustomPageSize", "ParamCustomPageSize", &type, &data, &size),
            S_OK);
  // The attribute is an array with one entry for each CUSTOMPARAM index, so it can be copied whole
  // and indexed by those constants.
  ASSERT_EQ(size, sizeof(CUSTOMSIZEPARAM) * CUSTOMPARAM_MAX);
  CUSTOMSIZEPARAM params[CUSTOMPARAM_MAX];
  std::memcpy(params, data, size);
  EXPECT_EQ(params[CUSTOMPARAM_WIDTH].dwOrder, 1);
  EXPECT_EQ(params[CUSTOMPARAM_WIDTH].lMinVal, 88900);  // 252 points
  // The largest height is 1296 points: 1296 * 25400 / 72 = 457200.
  EXPECT_EQ(params[CUSTOMPARAM_HEIGHT].lMaxVal, 457200);

  ASSERT_EQ(ps->GetFeatureAttribute("Duplex", "DisplayName", &type, &data, &size), S_OK);
  EXPECT_EQ(type, kADT_UNICODE);
  EXPECT_EQ(WString(reinterpret_cast<const WCHAR*>(data)), W("2-Sided Printing"));
  // The size is in bytes and includes the terminator: 16 characters and a null at two bytes each
  // make 34. Narrow strings count theirs too, 19 bytes for the group name below.
  EXPECT_EQ(size, (WString(W("2-Sided Printing")).size() + 1) * 2);
  ASSERT_EQ(ps->GetFeatureAttribute("DuplexUnit", "OpenGroupType", &type, &data, &size), S_OK);
  EXPECT_STREQ(reinterpret_cast<const char*>(data), "InstallableOptions");
  EXPECT_EQ(size, sizeof "InstallableOptions");
  ASSERT_EQ(ps->GetFeatureAttribute("Duplex", "OpenGroupType", &type, &data, &size), S_OK);
  EXPECT_STREQ(reinterpret_cast<const char*>(data), "General");
  ASSERT_EQ(ps->GetFeatureAttribute("%PSMemory", "DisplayName", &type, &data, &size), S_OK);
  // A feature whose name begins with a percent sign is the core's own. For this one the keyword
  // itself serves as the display name.
  EXPECT_EQ(WString(reinterpret_cast<const WCHAR*>(data)), W("%PSMemory"));
  EXPECT_EQ(ps->GetFeatureAttribute("Staple", "DisplayName", &type, &data, &size), E_INVALIDARG);
  EXPECT_EQ(ps->GetOptionAttribute("PageSize", "A4", "Colour", &type, &data, &size), E_INVALIDARG);
  ASSERT_EQ(ps->GetGlobalAttribute("LanguageLevel", &type, &data, &size), S_OK);
  DWORD level = 0;
  std::memcpy(&level, data, 4);
  EXPECT_EQ(level, 3u);
}

TEST_F(PrintCoreTest, PostScriptPseudoFeaturesAndConstraints) {
  Install(W("PS"), ottest::kSamplePsDriver);
  Ref<IPrintCoreHelperPS> ps;
  ASSERT_EQ(CreateCoreHelper(Printer(), nullptr, IID_IPrintCoreHelperPS, ps.out(), nullptr), S_OK);
  EXPECT_EQ(Option(ps.get(), "%PSMemory"), "8192");  // *FreeVM in kilobytes
  EXPECT_EQ(Option(ps.get(), "%MetafileSpooling"), "True");
  EXPECT_EQ(Option(ps.get(), "%CustomPageSize"), "595 842 0 0 ShortEdge");
  PCSTR* options = nullptr;
  DWORD count = 0;
  // The memory size is a free number and not a choice from a list, so its options cannot be
  // enumerated although the feature can be read and set.
  EXPECT_EQ(ps->EnumOptions("%PSMemory", &options, &count), E_NOTIMPL);

  // The framework's memory setting: a multi-string through IPrintCoreUI2.
  Ref<IPrintCoreUI2> ui;
  ASSERT_EQ(ps->QueryInterface(IID_IPrintCoreUI2, ui.out()), S_OK);
  char buffer[64] = {};
  // The literal is split because "\0" followed directly by 4096 would be read as the octal escape
  // \040 and then "96". The 14 bytes are the name with its null (10) and four digits. The size of
  // 16 passed below takes in two zeros of the cleared buffer: the end of the value and the end of
  // the list.
  std::memcpy(buffer, "%PSMemory\0" "4096", 14);
  DWORD result = 99;
  EXPECT_EQ(ui->SetOptions(nullptr, SETOPTIONS_FLAG_KEEP_CONFLICT, buffer, 16, &result), S_OK);
  EXPECT_EQ(Option(ps.get(), "%PSMemory"), "4096");
  HRESULT hr = S_OK;
  // The value has to be a number. Text is refused, even though there is no list of options to
  // check it against.
  Set(ps.get(), {{"%PSMemory", "lots"}}, TRUE, nullptr, &hr);
  EXPECT_EQ(hr, E_INVALIDARG);

  // The custom size as the paper-size feature writes it, then its geometry.
  EXPECT_EQ(Set(ps.get(), {{"PageSize", "CustomPageSize"}, {"%CustomPageSize", "400 600 0 0 LongEdge"}}, TRUE),
            SETOPTIONS_RESULT_NO_CONFLICT);
  EXPECT_EQ(Option(ps.get(), "%CustomPageSize"), "400 600 0 0 LongEdge");
  DWORD type = 0;
  PBYTE data = nullptr;
  DWORD size = 0;
  ASSERT_EQ(ps->GetOptionAttribute("PageSize", "CustomPageSize", "PaperDimension", &type, &data, &size), S_OK);
  LONG dimension[2];
  std::memcpy(dimension, data, 8);
  // The option's dimension follows the custom size now set: 400 points are 400 * 25400 / 72, about
  // 141111 thousandths of a millimetre, and 600 points about 211667.
  EXPECT_EQ(dimension[0], PointsToMicrons(400));
  EXPECT_EQ(dimension[1], PointsToMicrons(600));
  Set(ps.get(), {{"%CustomPageSize", "400 600 0 0 Sideways"}}, TRUE, nullptr, &hr);
  EXPECT_EQ(hr, E_INVALIDARG);

  // The orientation is the public field's: set, it shows there; a public
  // devmode naming its field selects the option when merged.
  std::vector<BYTE> devmode = MakeDevmode();
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  EXPECT_EQ(Option(ps.get(), "%Orientation", &devmode), "Portrait");
  EXPECT_EQ(dm->dmOrientation, DMORIENT_PORTRAIT);
  // The option and the public field are two views of one setting, so the core writes dmOrientation
  // and its bit in dmFields together with the option.
  EXPECT_EQ(Set(ps.get(), {{"%Orientation", "Landscape"}}, TRUE, &devmode), SETOPTIONS_RESULT_NO_CONFLICT);
  EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_NE(dm->dmFields & DM_ORIENTATION, 0u);
  DEVMODEW in{};
  in.dmSize = sizeof in;
  in.dmSpecVersion = DM_SPECVERSION;
  in.dmOrientation = DMORIENT_LANDSCAPE;
  // The bit is what makes the field count. The input consists of public fields alone, so the
  // option in the merged devmode can only have come from dmOrientation.
  in.dmFields = DM_ORIENTATION;
  std::vector<BYTE> merged = MakeDevmode(&in);
  EXPECT_EQ(Option(ps.get(), "%Orientation", &merged), "Landscape");
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(merged.data())->dmOrientation, DMORIENT_LANDSCAPE);

  // No duplex without the unit (a "*cupsUIConstraints" set): the CUPS
  // library finds the conflict, the core moves the option it was not asked
  // to set.
  EXPECT_EQ(Set(ps.get(), {{"Duplex", "DuplexNoTumble"}}, TRUE), SETOPTIONS_RESULT_NO_CONFLICT);
  // The duplex unit is what the caller asks to change, so Duplex gives way and returns to None.
  EXPECT_EQ(Set(ps.get(), {{"DuplexUnit", "False"}}, TRUE), SETOPTIONS_RESULT_CONFLICT_RESOLVED);
  EXPECT_EQ(Option(ps.get(), "Duplex"), "None");
  EXPECT_EQ(Option(ps.get(), "DuplexUnit"), "False");
  // Labels are printed on one side: 2-sided printing conflicts with them.
  EXPECT_EQ(Set(ps.get(), {{"DuplexUnit", "True"}, {"MediaType", "Labels"}}, TRUE), SETOPTIONS_RESULT_NO_CONFLICT);
  EXPECT_EQ(Set(ps.get(), {{"Duplex", "DuplexTumble"}}, FALSE), SETOPTIONS_RESULT_CONFLICT_REMAINED);

  // An installable option is the printer's equipment: a document's choice
  // never moves it to settle a conflict, and a conflict that was there
  // before is not settled by a choice it does not touch.
  EXPECT_EQ(Set(ps.get(), {{"MediaType", "Plain"}, {"Duplex", "None"}, {"OptionalTray", "False"}}, TRUE),
            SETOPTIONS_RESULT_NO_CONFLICT);
  EXPECT_EQ(Set(ps.get(), {{"InputSlot", "Tray2"}}, TRUE), SETOPTIONS_RESULT_CONFLICT_REMAINED);
  EXPECT_EQ(Option(ps.get(), "OptionalTray"), "False");
  EXPECT_EQ(Option(ps.get(), "InputSlot"), "Tray2");
  // PageProtect has nothing to do with the tray. The result still tells of the old conflict, but
  // InputSlot keeps the value the user chose.
  EXPECT_EQ(Set(ps.get(), {{"PageProtect", "True"}}, TRUE), SETOPTIONS_RESULT_CONFLICT_REMAINED);
  EXPECT_EQ(Option(ps.get(), "InputSlot"), "Tray2");
  // Taking the equipment away settles what it forbids.
  EXPECT_EQ(Set(ps.get(), {{"OptionalTray", "False"}}, TRUE), SETOPTIONS_RESULT_CONFLICT_RESOLVED);
  EXPECT_EQ(Option(ps.get(), "InputSlot"), "Auto");
}

// Follows the three parts of a devmode from one made of defaults to one merged from an edited
// input, and checks where each part begins and which of its values survive.
TEST_F(PrintCoreTest, DevmodeHasThePublicTheCoreAndThePlugInPart) {
  Install(W("Uni"), ottest::kSampleDriver);
  RegisterDevModeMethod(ottest::kSampleDriver, TestDevMode);
  const std::vector<BYTE> devmode = MakeDevmode();
  // The plug-in is removed as soon as the devmode exists, so the helper created further down works
  // without it.
  RegisterDevModeMethod(ottest::kSampleDriver, {});
  const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode.data());
  EXPECT_EQ(dm->dmSize, sizeof(DEVMODEW));
  EXPECT_EQ(WString(dm->dmDeviceName), W("Uni"));
  EXPECT_EQ(dm->dmPaperSize, DMPAPER_A4);
  EXPECT_EQ(WString(dm->dmFormName), W("A4"));
  ASSERT_EQ(devmode.size(), static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra);
  UNIDRV_CORE_HEAD head{};
  std::memcpy(&head, devmode.data() + dm->dmSize, sizeof head);
  EXPECT_EQ(head.dwSignature, kUnidrvCoreSignature);
  // The plug-in's part begins where byte 8 of the core part says, and is the
  // rest of the devmode.
  ASSERT_EQ(head.wOemOffset, head.dwSize);
  ASSERT_EQ(dm->dmDriverExtra, head.wOemOffset + sizeof(TestOemPart));
  TestOemPart oem{};
  std::memcpy(&oem, devmode.data() + dm->dmSize + head.wOemOffset, sizeof oem);
  EXPECT_EQ(oem.signature, kTestOemSignature);
  // The spooler's devmode of the printer, which has no plug-in part, is
  // merged over the plug-in's default.
  EXPECT_EQ(oem.steps, (1u << OEMDM_DEFAULT) | (1u << OEMDM_MERGE));

  // Merged: public fields named by dmFields, the core's options and the
  // plug-in's part (through OEMDM_MERGE) come from the input.
  std::vector<BYTE> input = devmode;
  auto* in = reinterpret_cast<DEVMODEW*>(input.data());
  in->dmCopies = 3;
  in->dmScale = 55;
  // The scale is changed but no longer named. The merge has to ignore the 55 and leave the default
  // of 100, while the 3 copies, still named, come through.
  in->dmFields &= ~DM_SCALE;
  oem.value = 42;
  // The edited value goes back into the input's plug-in part with its signature intact. Without
  // the signature TestDevMode would refuse the part and the result would show 7, not 42.
  std::memcpy(input.data() + in->dmSize + head.wOemOffset, &oem, sizeof oem);
  Ref<IPrintCoreHelper> helper;
  ASSERT_EQ(CreateCoreHelper(Printer(), nullptr, IID_IPrintCoreHelper, helper.out(), nullptr), S_OK);
  EXPECT_EQ(Set(helper.get(), {{"PrintDarkness", "Light"}}, TRUE, &input), SETOPTIONS_RESULT_NO_CONFLICT);
  RegisterDevModeMethod(ottest::kSampleDriver, TestDevMode);
  const std::vector<BYTE> merged = MakeDevmode(in);
  RegisterDevModeMethod(ottest::kSampleDriver, {});
  const auto* out = reinterpret_cast<const DEVMODEW*>(merged.data());
  EXPECT_EQ(out->dmCopies, 3);
  EXPECT_EQ(out->dmScale, 100);
  EXPECT_EQ(Option(helper.get(), "PrintDarkness", &merged), "Light");
  std::memcpy(&oem, merged.data() + out->dmSize + head.wOemOffset, sizeof oem);
  EXPECT_EQ(oem.value, 42u);
  EXPECT_EQ(oem.steps, (1u << OEMDM_DEFAULT) | (1u << OEMDM_MERGE));

  // Without a DevMode method a devmode has no plug-in part.
  const std::vector<BYTE> plain = MakeDevmode();
  const auto* plainDm = reinterpret_cast<const DEVMODEW*>(plain.data());
  std::memcpy(&head, plain.data() + plainDm->dmSize, sizeof head);
  // An offset of 0 marks a missing plug-in part; the private bytes are then the core's part and
  // nothing more.
  EXPECT_EQ(head.wOemOffset, 0);
  EXPECT_EQ(plainDm->dmDriverExtra, head.dwSize);
}

// The core keeps the public paper fields in step with its paper option, as
// the operating system's cores do: a paper set through the helper (asked, or
// moved by the core) shows in dmPaperSize and dmFormName. A form the caller
// put there itself stays while the core's paper is not touched, and a custom
// size, which has no paper number, leaves the fields alone.
TEST_F(PrintCoreTest, ThePaperTheCoreSetsShowsInThePublicFields) {
  struct Case {
    const WCHAR* driver;
    const char* feature;
    const char* letter;
    const char* duplex;
    const WCHAR* printer;
  };
  // One case for each kind of core, since they name the paper feature and its options differently:
  // PaperSize with LETTER in the GPD, PageSize with Letter in the PPD.
  for (const Case& c : {Case{ottest::kSampleDriver, "PaperSize", "LETTER", "VERTICAL", W("Uni")},
                        Case{ottest::kSamplePsDriver, "PageSize", "Letter", "DuplexNoTumble", W("PS")}}) {
    SCOPED_TRACE(c.feature);
    Install(c.printer, c.driver);
    Ref<IPrintCoreHelper> helper;
    ASSERT_EQ(CreateCoreHelper(Printer(), nullptr, IID_IPrintCoreHelper, helper.out(), nullptr), S_OK);
    std::vector<BYTE> devmode = MakeDevmode();
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    ASSERT_EQ(dm->dmPaperSize, DMPAPER_A4);
    // Makes the devmode look as if the caller had given its own length and width. Setting a named
    // paper must clear both bits, or the measures would still be in force beside the new paper.
    dm->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    EXPECT_EQ(Set(helper.get(), {{c.feature, c.letter}}, TRUE, &devmode), SETOPTIONS_RESULT_NO_CONFLICT);
    EXPECT_EQ(dm->dmPaperSize, DMPAPER_LETTER);
    EXPECT_EQ(WString(dm->dmFormName), W("Letter"));
    EXPECT_EQ(dm->dmFields & (DM_PAPERSIZE | DM_FORMNAME | DM_PAPERLENGTH | DM_PAPERWIDTH),
              static_cast<DWORD>(DM_PAPERSIZE | DM_FORMNAME));

    // The caller's own form: another feature set leaves it.
    dm->dmPaperSize = 300;
    // After an unrelated option is set, the public field says 300 while the core's own option
    // still says Letter. The core must put up with that difference and not overwrite the caller's
    // number.
    EXPECT_EQ(Set(helper.get(), {{"Duplex", c.duplex}}, TRUE, &devmode), SETOPTIONS_RESULT_NO_CONFLICT);
    EXPECT_EQ(dm->dmPaperSize, 300);
    EXPECT_EQ(Option(helper.get(), c.feature, &devmode), c.letter);
    // Asked again for the same paper, the core writes it back.
    EXPECT_EQ(Set(helper.get(), {{c.feature, c.letter}}, TRUE, &devmode), SETOPTIONS_RESULT_NO_CONFLICT);
    EXPECT_EQ(dm->dmPaperSize, DMPAPER_LETTER);
  }

  // The PostScript core's custom size has no paper number.
  std::vector<BYTE> devmode = MakeDevmode();
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  Ref<IPrintCoreHelper> helper;
  // The loop ended with the PostScript case, so Printer() refers to that printer here, and its
  // paper feature is PageSize.
  ASSERT_EQ(CreateCoreHelper(Printer(), nullptr, IID_IPrintCoreHelper, helper.out(), nullptr), S_OK);
  dm->dmPaperSize = DMPAPER_USER;
  HRESULT hr = E_FAIL;
  Set(helper.get(), {{"PageSize", "CustomPageSize"}}, TRUE, &devmode, &hr);
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(Option(helper.get(), "PageSize", &devmode), "CustomPageSize");
  EXPECT_EQ(dm->dmPaperSize, DMPAPER_USER);
  // The form name is still the one the fresh devmode had, which shows that the custom size changed
  // neither of the two fields.
  EXPECT_EQ(WString(dm->dmFormName), W("A4"));
}

TEST_F(PrintCoreTest, PostScriptCoreKeepsThePlugInOffsetAtByte114) {
  Install(W("PS"), ottest::kSamplePsDriver);
  RegisterDevModeMethod(ottest::kSamplePsDriver, TestDevMode);
  const std::vector<BYTE> devmode = MakeDevmode();
  RegisterDevModeMethod(ottest::kSamplePsDriver, {});
  const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode.data());
  PSCRIPT_CORE_HEAD head{};
  std::memcpy(&head, devmode.data() + dm->dmSize, sizeof head);
  EXPECT_EQ(head.dwSignature, kPscriptCoreSignature);
  WORD offset = 0;
  // Read by its position and not through the head's structure, so a change to the structure's
  // layout that moved the offset would be noticed here.
  std::memcpy(&offset, devmode.data() + dm->dmSize + 114, 2);
  ASSERT_EQ(offset, head.dwSize);
  TestOemPart oem{};
  std::memcpy(&oem, devmode.data() + dm->dmSize + offset, sizeof oem);
  EXPECT_EQ(oem.signature, kTestOemSignature);
}

TEST_F(PrintCoreTest, UserDevmodeStoredAtLevel9GivesTheSameOptionsInAnotherProcess) {
  Install(W("Uni"), ottest::kSampleDriver);
  Ref<IPrintCoreHelper> helper;
  ASSERT_EQ(CreateCoreHelper(Printer(), nullptr, IID_IPrintCoreHelper, helper.out(), nullptr), S_OK);
  std::vector<BYTE> devmode = MakeDevmode();
  EXPECT_EQ(Set(helper.get(), {{"Duplex", "HORIZONTAL"}, {"PrintDarkness", "Light"}}, TRUE, &devmode),
            SETOPTIONS_RESULT_NO_CONFLICT);
  // Level 9 stores the devmode as the current user's own default for the printer, as opposed to
  // the one shared by all users at level 8.
  PRINTER_INFO_9W info{reinterpret_cast<DEVMODEW*>(devmode.data())};
  ASSERT_TRUE(SetPrinterW(Printer(), 9, reinterpret_cast<LPBYTE>(&info), 0));
  // The peer is a separate process, so it can only know the options from what was stored.
  // PaperSize was not set and must still be A4.
  EXPECT_EQ(ottest::RunPalPeer({"core-get", "Uni", "Duplex,PrintDarkness,PaperSize"}),
            "Duplex=HORIZONTAL\nPrintDarkness=Light\nPaperSize=A4");
}

TEST_F(PrintCoreTest, DamagedCorePartGivesTheDefaultsAndSaysWhy) {
  Install(W("Uni"), ottest::kSampleDriver);
  Ref<IPrintCoreHelper> helper;
  ASSERT_EQ(CreateCoreHelper(Printer(), nullptr, IID_IPrintCoreHelper, helper.out(), nullptr), S_OK);
  Ref<IOtCoreHelperState> state;
  ASSERT_EQ(helper->QueryInterface(IID_IOtCoreHelperState, state.out()), S_OK);
  std::vector<BYTE> devmode = MakeDevmode();
  EXPECT_EQ(Set(helper.get(), {{"PrintDarkness", "Dark"}}, TRUE, &devmode), SETOPTIONS_RESULT_NO_CONFLICT);
  // The public part is a whole DEVMODEW, so the core's part starts right after it, and the
  // positions below count from there.
  const size_t core = sizeof(DEVMODEW);
  // One byte to spoil: its position in the devmode, and the bits to flip in it.
  struct Damage {
    const char* what;
    size_t at;
    BYTE value;
  };
  const Damage damages[] = {
      {"signature", core + 0, 0xFF},
      {"size", core + 4, 0xFF},
      {"checksum", core + 12, 0x5A},
      {"option index", core + sizeof(UNIDRV_CORE_HEAD), 0xFF},
  };
  for (const Damage& damage : damages) {
    std::vector<BYTE> broken = devmode;
    // Flipping bits by exclusive or with a value other than 0 always changes the byte, whatever it
    // held, so each case really damages the copy.
    broken[damage.at] ^= damage.value;
    // Reading from a damaged devmode answers with the default and leaves the reason in
    // DevmodeError. Writing to it is refused, as checked next, so the damage is not covered up by
    // a new option.
    EXPECT_EQ(Option(helper.get(), "PrintDarkness", &broken), "Normal") << damage.what;
    EXPECT_FALSE(state->DevmodeError().empty()) << damage.what;
    HRESULT hr = S_OK;
    Set(helper.get(), {{"PrintDarkness", "Light"}}, TRUE, &broken, &hr);
    EXPECT_EQ(hr, E_INVALIDARG) << damage.what;
    // Merging it gives a devmode with the defaults.
    const std::vector<BYTE> merged = MakeDevmode(reinterpret_cast<DEVMODEW*>(broken.data()));
    EXPECT_EQ(Option(helper.get(), "PrintDarkness", &merged), "Normal") << damage.what;
    // The error describes the devmode read last, so a successful read of the merged one has to
    // clear it.
    EXPECT_TRUE(state->DevmodeError().empty()) << damage.what;
  }
  // dmDriverExtra past the buffer: nothing beyond it is read.
  std::vector<BYTE> shortened(devmode.begin(), devmode.begin() + sizeof(DEVMODEW) + 8);
  EXPECT_EQ(Option(helper.get(), "PrintDarkness", &shortened), "Normal");
  EXPECT_NE(state->DevmodeError().find("exceed"), std::string::npos) << state->DevmodeError();
}

TEST_F(PrintCoreTest, UnreadableCoreDescriptionGivesAClearErrorAndACoreWithoutFeatures) {
  const std::string folder = m_root.Path() + "/package";
  // The descriptions are overwritten below, so the test works on its own copy and leaves the
  // shared sample folder alone.
  std::filesystem::copy(ottest::SampleFamilyFolder(), folder, std::filesystem::copy_options::recursive);
  struct Case {
    const WCHAR* driver;
    const char* file;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {ottest::kSampleDriver, "otmf4500.gpd", "*Feature: Duplex\n{\n    *Bogus: 1\n}\n", "otmf4500.gpd:3: "},
      {ottest::kSamplePsDriver, "otlp3200ps.ppd", "*% no header\n*OpenUI *Duplex: PickOne\n",
       "otlp3200ps.ppd"},
  };
  for (const Case& c : cases) {
    // Replaces the whole description with faulty text. In the GPD the unknown entry is on the
    // third line, after the feature's name and its opening brace, which is where the "3" in the
    // expected message comes from.
    std::ofstream(folder + "/" + c.file, std::ios::trunc) << c.text;
    const WString name = c.driver;
    Install(name, c.driver, folder);
    std::string error;
    Ref<IPrintCoreHelper> helper;
    // Creation still succeeds. The fault is told only through the error text, so a caller that
    // ignores it gets a working helper with an empty list of features.
    ASSERT_EQ(CreateCoreHelper(Printer(), nullptr, IID_IPrintCoreHelper, helper.out(), &error), S_OK);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    PCSTR* features = nullptr;
    // Starts at 99 so that the expected 0 must have been written by the call.
    DWORD count = 99;
    EXPECT_EQ(helper->EnumFeatures(&features, &count), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Option(helper.get(), "Duplex"), "(failed)");
    const std::vector<BYTE> devmode = MakeDevmode();
    // Even without a paper feature to choose from, the public part names A4, so an application
    // still gets a usable devmode.
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(devmode.data())->dmPaperSize, DMPAPER_A4);
    m_printer.reset();
  }
}

// A GPD is parsed once per process while its text stays the same: a core
// opened after the installed file changed reads the new text, and a core
// opened before keeps what it read.
TEST_F(PrintCoreTest, CoreOpenedAfterTheGpdChangedReadsItAgain) {
  Install(W("Uni"), ottest::kSampleDriver);
  std::string error;
  Ref<IPrintCoreHelper> before;
  ASSERT_EQ(CreateCoreHelper(Printer(), nullptr, IID_IPrintCoreHelper, before.out(), &error), S_OK);
  PCSTR* features = nullptr;
  DWORD featureCount = 0;
  ASSERT_EQ(before->EnumFeatures(&features, &featureCount), S_OK);
  ASSERT_GT(featureCount, 0u);
  Ref<IPrintCoreHelper> again;
  // Opened while the text is unchanged, so it must offer the same number of features as the first
  // helper.
  ASSERT_EQ(CreateCoreHelper(Printer(), nullptr, IID_IPrintCoreHelper, again.out(), &error), S_OK);
  DWORD count = 0;
  ASSERT_EQ(again->EnumFeatures(&features, &count), S_OK);
  EXPECT_EQ(count, featureCount);

  DWORD needed = 0;
  GetPrinterDriverW(Printer(), nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> driver(needed);
  ASSERT_TRUE(GetPrinterDriverW(Printer(), nullptr, 3, driver.data(), needed, &needed));
  std::string gpd;
  // pDependentFiles is a list of strings, each ended by a null, with an empty string at the end.
  // The step of length plus one moves from one name to the start of the next.
  for (const WCHAR* file = reinterpret_cast<const DRIVER_INFO_3W*>(driver.data())->pDependentFiles; *file != 0;
       file += WString(file).size() + 1)
    if (WString(file).ends_with(W(".gpd"))) gpd = pal::MapPath(file);
  ASSERT_FALSE(gpd.empty());
  std::ofstream(gpd, std::ios::trunc) << "*Feature: Duplex\n{\n    *Bogus: 1\n}\n";

  Ref<IPrintCoreHelper> after;
  ASSERT_EQ(CreateCoreHelper(Printer(), nullptr, IID_IPrintCoreHelper, after.out(), &error), S_OK);
  EXPECT_NE(error.find(".gpd:3: "), std::string::npos) << error;
  ASSERT_EQ(after->EnumFeatures(&features, &count), S_OK);
  EXPECT_EQ(count, 0u);
  // The first helper is asked again after the file changed and another core read it. It must still
  // answer from the description it was opened with.
  ASSERT_EQ(before->EnumFeatures(&features, &count), S_OK);
  EXPECT_EQ(count, featureCount);
}

// A copy of the sample family whose MultiOffice 4500 description has a
// colour mode, so every standard feature the public devmode names is there.
std::string FamilyWithColourMode(const std::string& root) {
  const std::string folder = root + "/colour-package";
  std::filesystem::copy(ottest::SampleFamilyFolder(), folder, std::filesystem::copy_options::recursive);
  // Appends to the copied GPD, so its other features stay as they are. Color is the default, which
  // lets a test prove a change by asking for Mono.
  std::ofstream(folder + "/otmf4500.gpd", std::ios::app)
      << "\n*Feature: ColorMode\n{\n    *DefaultOption: Color\n    *Option: Mono\n    {\n        *Color?: FALSE\n"
         "    }\n    *Option: Color\n    {\n        *Color?: TRUE\n    }\n}\n";
  return folder;
}

// The other way: an option the core sets, asked or moved by a constraint,
// shows in its public field with the field's bit.
TEST_F(PrintCoreTest, StandardOptionsTheCoreSetsShowInThePublicFields) {
  Install(W("Uni"), ottest::kSampleDriver, FamilyWithColourMode(m_root.Path()));
  Ref<IPrintCoreHelper> helper;
  ASSERT_EQ(CreateCoreHelper(Printer(), nullptr, IID_IPrintCoreHelper, helper.out(), nullptr), S_OK);
  // Pairs an option with the public field it should set. The fields are reached by offset and are
  // all 16 bits wide, so one piece of code can check them. Resolution appears twice because it
  // sets two fields.
  struct Case {
    const char* feature;
    const char* option;
    DWORD bit;
    size_t offset;
    SHORT value;
  };
  const Case cases[] = {
      {"Orientation", "LANDSCAPE_CC90", DM_ORIENTATION, offsetof(DEVMODEW, dmOrientation), DMORIENT_LANDSCAPE},
      {"Orientation", "PORTRAIT", DM_ORIENTATION, offsetof(DEVMODEW, dmOrientation), DMORIENT_PORTRAIT},
      {"Duplex", "HORIZONTAL", DM_DUPLEX, offsetof(DEVMODEW, dmDuplex), DMDUP_HORIZONTAL},
      {"Collate", "OFF", DM_COLLATE, offsetof(DEVMODEW, dmCollate), DMCOLLATE_FALSE},
      {"ColorMode", "Mono", DM_COLOR, offsetof(DEVMODEW, dmColor), DMCOLOR_MONOCHROME},
      {"Resolution", "1200dpi", DM_PRINTQUALITY, offsetof(DEVMODEW, dmPrintQuality), 1200},
      {"Resolution", "1200dpi", DM_YRESOLUTION, offsetof(DEVMODEW, dmYResolution), 1200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + "." + c.option);
    // A fresh devmode for each case keeps the choices from affecting one another through a
    // constraint or an earlier value.
    std::vector<BYTE> devmode = MakeDevmode();
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    // The bit is cleared first; otherwise the check after Set could pass on a bit that was already
    // there.
    dm->dmFields &= ~c.bit;
    EXPECT_EQ(Set(helper.get(), {{c.feature, c.option}}, TRUE, &devmode), SETOPTIONS_RESULT_NO_CONFLICT);
    SHORT value = 0;
    std::memcpy(&value, devmode.data() + c.offset, sizeof value);
    EXPECT_EQ(value, c.value);
    EXPECT_NE(dm->dmFields & c.bit, 0u);
  }
  // Moved by a constraint: transparencies are printed on one side.
  std::vector<BYTE> devmode = MakeDevmode();
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  EXPECT_EQ(Set(helper.get(), {{"Duplex", "VERTICAL"}}, TRUE, &devmode), SETOPTIONS_RESULT_NO_CONFLICT);
  EXPECT_EQ(dm->dmDuplex, DMDUP_VERTICAL);
  // Only the media type is asked for, but the duplex option the core moves to settle the conflict
  // has to reach dmDuplex as well.
  EXPECT_EQ(Set(helper.get(), {{"MediaType", "TRANSPARENCY"}}, TRUE, &devmode), SETOPTIONS_RESULT_CONFLICT_RESOLVED);
  EXPECT_EQ(dm->dmDuplex, DMDUP_SIMPLEX);
  // A feature not touched leaves the caller's own value.
  dm->dmCollate = DMCOLLATE_FALSE;
  EXPECT_EQ(Set(helper.get(), {{"PrintDarkness", "Dark"}}, TRUE, &devmode), SETOPTIONS_RESULT_NO_CONFLICT);
  // The field and the core's Collate option differ on purpose here. Only an option that was set or
  // moved may be written to its field.
  EXPECT_EQ(dm->dmCollate, DMCOLLATE_FALSE);
}

// An application changes a devmode through its public fields: merged, each
// field the core owns that the devmode names selects its option, over the
// devmode's core part if it has one, and the output's fields show the
// options chosen. A field not named leaves the option (the default for a
// devmode of public fields alone); a value no option has (a paper of the
// caller's own) keeps the caller's field.
TEST_F(PrintCoreTest, APublicDevmodesFieldsSelectTheCoresOptions) {
  Install(W("Uni"), ottest::kSampleDriver, FamilyWithColourMode(m_root.Path()));
  Ref<IPrintCoreHelper> helper;
  ASSERT_EQ(CreateCoreHelper(Printer(), nullptr, IID_IPrintCoreHelper, helper.out(), nullptr), S_OK);
  DEVMODEW in{};
  in.dmSize = sizeof in;
  in.dmSpecVersion = DM_SPECVERSION;
  in.dmOrientation = DMORIENT_LANDSCAPE;
  in.dmDuplex = DMDUP_HORIZONTAL;
  in.dmPrintQuality = 1200;
  in.dmYResolution = 1200;
  in.dmColor = DMCOLOR_MONOCHROME;
  in.dmPaperSize = DMPAPER_LETTER;
  in.dmCollate = DMCOLLATE_FALSE;  // not named below
  // Collation is deliberately missing from the bits, so its field value has to be passed over.
  in.dmFields = DM_ORIENTATION | DM_DUPLEX | DM_PRINTQUALITY | DM_YRESOLUTION | DM_COLOR | DM_PAPERSIZE;
  std::vector<BYTE> merged = MakeDevmode(&in);
  const auto* out = reinterpret_cast<const DEVMODEW*>(merged.data());
  EXPECT_EQ(Option(helper.get(), "Orientation", &merged), "LANDSCAPE_CC90");
  EXPECT_EQ(Option(helper.get(), "Duplex", &merged), "HORIZONTAL");
  EXPECT_EQ(Option(helper.get(), "Resolution", &merged), "1200dpi");
  EXPECT_EQ(Option(helper.get(), "ColorMode", &merged), "Mono");
  EXPECT_EQ(Option(helper.get(), "PaperSize", &merged), "LETTER");
  EXPECT_EQ(out->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(WString(out->dmFormName), W("Letter"));
  // Collation was not named: the default option, and its field.
  EXPECT_EQ(Option(helper.get(), "Collate", &merged), "ON");
  EXPECT_EQ(out->dmCollate, DMCOLLATE_TRUE);

  // A form name alone selects the paper by name.
  in.dmFields = DM_FORMNAME;
  std::u16string_view legal = u"Legal";
  // Copies five characters without a terminator. The rest of dmFormName is still zero from the
  // initialisation, and that ends the name.
  std::copy(legal.begin(), legal.end(), in.dmFormName);
  std::vector<BYTE> byName = MakeDevmode(&in);
  EXPECT_EQ(Option(helper.get(), "PaperSize", &byName), "LEGAL");
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(byName.data())->dmPaperSize, DMPAPER_LEGAL);

  // A whole devmode, core part and all, turned to landscape through its
  // field; the duplex, not named, keeps its option and shows it.
  std::vector<BYTE> whole = MakeDevmode();
  auto* turned = reinterpret_cast<DEVMODEW*>(whole.data());
  ASSERT_EQ(Option(helper.get(), "Orientation", &whole), "PORTRAIT");
  EXPECT_EQ(Set(helper.get(), {{"Duplex", "VERTICAL"}}, TRUE, &whole), SETOPTIONS_RESULT_NO_CONFLICT);
  turned->dmOrientation = DMORIENT_LANDSCAPE;
  // The field now contradicts the core's option, which is VERTICAL. As its bit is cleared, the
  // merge has to keep the option and write the field anew from it.
  turned->dmDuplex = DMDUP_SIMPLEX;
  turned->dmFields &= ~DM_DUPLEX;
  std::vector<BYTE> landscape = MakeDevmode(turned);
  EXPECT_EQ(Option(helper.get(), "Orientation", &landscape), "LANDSCAPE_CC90");
  EXPECT_EQ(Option(helper.get(), "Duplex", &landscape), "VERTICAL");
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(landscape.data())->dmDuplex, DMDUP_VERTICAL);

  // The caller's own paper: no option has it, so the default option stays
  // and the field keeps the caller's value.
  in.dmFields = 0;
  // No field is named, so this devmode shows the paper the core chooses by itself and serves as
  // the reference for the case with an unknown paper.
  const std::vector<BYTE> defaults = MakeDevmode(&in);
  in.dmFields = DM_PAPERSIZE;
  in.dmPaperSize = 300;
  std::vector<BYTE> own = MakeDevmode(&in);
  EXPECT_EQ(Option(helper.get(), "PaperSize", &own), Option(helper.get(), "PaperSize", &defaults));
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(own.data())->dmPaperSize, 300);
}

// The Unidrv core's GDIINFO takes the page from the description: the paper
// option's size and printable area, turned to the orientation, at the
// resolution; for every paper of the sample descriptions.
TEST_F(PrintCoreTest, CoreGdiInfoIsThePageOfTheDescriptionsPaper) {
  // A paper, orientation and resolution with the values worked out for them. Page, offset and
  // printable area are in dots, the last two numbers are the printable size in millimetres.
  struct Known {
    const char* paper;
    const char* orientation;
    const char* resolution;
    SIZEL phys;
    POINTL offset;
    ULONG horzRes, vertRes, horzSize, vertSize;
  };
  // The MultiOffice 4500: margins of 200 of 1200 units per inch all round.
  const Known known[] = {
      {"A4", "PORTRAIT", "600dpi", {4960, 7015}, {100, 100}, 4760, 6815, 202, 289},
      {"A4", "LANDSCAPE_CC90", "600dpi", {7015, 4960}, {100, 100}, 6815, 4760, 289, 202},
      {"A4", "PORTRAIT", "1200dpi", {9921, 14031}, {200, 200}, 9521, 13631, 202, 289},
      {"LETTER", "PORTRAIT", "600dpi", {5100, 6600}, {100, 100}, 4900, 6400, 207, 271},
      {"LETTER", "LANDSCAPE_CC90", "1200dpi", {13200, 10200}, {200, 200}, 12800, 9800, 271, 207},
  };
  // Makes a new devmode, sets the options in it without settling conflicts, so that the
  // combination is used just as given, and has the core fill GDIINFO from it. The devmode's size
  // goes along because the core's part lies behind the structure passed by reference.
  auto gdiOf = [this](const CPrintCore& core, IPrintCoreHelper* helper,
                      std::vector<PRINT_FEATURE_OPTION> pairs) {
    std::vector<BYTE> devmode = MakeDevmode();
    HRESULT hr = E_FAIL;
    Set(helper, std::move(pairs), FALSE, &devmode, &hr);
    EXPECT_EQ(hr, S_OK);
    GDIINFO gdi{};
    DEVINFO devinfo{};
    FillCoreInfo(core, *reinterpret_cast<const DEVMODEW*>(devmode.data()), devmode.size(), gdi, devinfo);
    return gdi;
  };
  Install(W("Uni"), ottest::kSampleDriver);
  {
    // The core and the helper live in this inner block, so they are released before the printer
    // handle is closed after it.
    std::string error;
    const std::shared_ptr<CPrintCore> core = CPrintCore::Open(Printer(), error);
    ASSERT_TRUE(core) << error;
    Ref<IPrintCoreHelper> helper;
    ASSERT_EQ(CreateCoreHelper(Printer(), nullptr, IID_IPrintCoreHelper, helper.out(), nullptr), S_OK);
    for (const Known& k : known) {
      SCOPED_TRACE(std::string(k.paper) + " " + k.orientation + " " + k.resolution);
      const GDIINFO gdi = gdiOf(*core, helper.get(),
                                {{"PaperSize", k.paper}, {"Orientation", k.orientation}, {"Resolution", k.resolution}});
      EXPECT_EQ(gdi.szlPhysSize.cx, k.phys.cx);
      EXPECT_EQ(gdi.szlPhysSize.cy, k.phys.cy);
      EXPECT_EQ(gdi.ptlPhysOffset.x, k.offset.x);
      EXPECT_EQ(gdi.ptlPhysOffset.y, k.offset.y);
      EXPECT_EQ(gdi.ulHorzRes, k.horzRes);
      EXPECT_EQ(gdi.ulVertRes, k.vertRes);
      EXPECT_EQ(gdi.ulHorzSize, k.horzSize);
      EXPECT_EQ(gdi.ulVertSize, k.vertSize);
    }
    // A custom size is the devmode's own, all printable.
    std::vector<BYTE> devmode = MakeDevmode();
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    Set(helper.get(), {{"PaperSize", "CUSTOMSIZE"}}, FALSE, &devmode);
    // The measures count only with their bits set. They are in tenths of a millimetre, so 1000 by
    // 1500 is 100 by 150 mm, which at 600 dpi gives 2362 by 3543 dots.
    dm->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    dm->dmPaperWidth = 1000;  // 100 x 150 mm
    dm->dmPaperLength = 1500;
    GDIINFO gdi{};
    DEVINFO devinfo{};
    FillCoreInfo(*core, *dm, devmode.size(), gdi, devinfo);
    EXPECT_EQ(gdi.szlPhysSize.cx, 2362);  // 100 mm at 600 dpi
    EXPECT_EQ(gdi.szlPhysSize.cy, 3543);
    EXPECT_EQ(gdi.ulHorzSize, 100u);
    EXPECT_EQ(gdi.ptlPhysOffset.x, 0);
  }
  m_printer.reset();

  // Every paper of every sample Unidrv description, both orientations and
  // both resolutions: the page and its printable area as the description
  // gives them, to the dot.
  for (const WCHAR* driver : {ottest::kSampleDriver, ottest::kSampleMonoDriver, ottest::kSampleA3Driver}) {
    const WString name = WString(W("All ")) + driver;
    Install(name, driver);
    std::string error;
    const std::shared_ptr<CPrintCore> core = CPrintCore::Open(Printer(), error);
    ASSERT_TRUE(core) << error;
    Ref<IPrintCoreHelper> helper;
    ASSERT_EQ(CreateCoreHelper(Printer(), nullptr, IID_IPrintCoreHelper, helper.out(), nullptr), S_OK);
    const CoreFeature& papers = core->Features()[static_cast<size_t>(core->PaperFeature())];
    size_t measured = 0;
    for (const CoreOption& paper : papers.options) {
      // An option without fixed measures, whose size comes from the devmode, has nothing here to
      // compare with.
      if (!paper.hasDimension) continue;
      ASSERT_TRUE(paper.hasArea) << paper.keyword;
      ++measured;
      for (const char* orientation : {"PORTRAIT", "LANDSCAPE_CC90"}) {
        for (const LONG dpi : {600, 1200}) {
          SCOPED_TRACE(paper.keyword + " " + orientation + " " + std::to_string(dpi));
          // A named local, because the pairs hold only pointers and the text has to last until the
          // options are set.
          const std::string resolution = std::to_string(dpi) + "dpi";
          const GDIINFO gdi = gdiOf(*core, helper.get(),
                                    {{"PaperSize", paper.keyword.c_str()},
                                     {"Orientation", orientation},
                                     {"Resolution", resolution.c_str()}});
          const bool landscape = orientation[0] == 'L';
          // Converts thousandths of a millimetre to dots, rounding to the nearest. The core may
          // cut where this rounds: 210000 gives 4961 here and 4960 there, hence the tolerance of 1
          // below.
          auto dots = [dpi](LONG microns) { return std::lround(static_cast<double>(microns) * dpi / 25400); };
          const LONG width = landscape ? paper.length : paper.width;
          const LONG length = landscape ? paper.width : paper.length;
          const LONG areaWidth = landscape ? paper.area.bottom - paper.area.top : paper.area.right - paper.area.left;
          const LONG areaLength = landscape ? paper.area.right - paper.area.left : paper.area.bottom - paper.area.top;
          // On the turned page the left margin is the space below the printable area of the
          // upright one. A page 297000 long whose area ends at 292767 leaves 4233, which is 100
          // dots at 600 dpi.
          const LONG left = landscape ? paper.length - paper.area.bottom : paper.area.left;
          const LONG top = landscape ? paper.area.left : paper.area.top;
          EXPECT_NEAR(gdi.szlPhysSize.cx, dots(width), 1);
          EXPECT_NEAR(gdi.szlPhysSize.cy, dots(length), 1);
          EXPECT_NEAR(static_cast<LONG>(gdi.ulHorzRes), dots(areaWidth), 1);
          EXPECT_NEAR(static_cast<LONG>(gdi.ulVertRes), dots(areaLength), 1);
          EXPECT_NEAR(gdi.ptlPhysOffset.x, dots(left), 1);
          EXPECT_NEAR(gdi.ptlPhysOffset.y, dots(top), 1);
          // No tolerance here: whatever the rounding, the printable area may not reach past the
          // edge of the page.
          EXPECT_LE(gdi.ptlPhysOffset.x + static_cast<LONG>(gdi.ulHorzRes), gdi.szlPhysSize.cx);
          EXPECT_LE(gdi.ptlPhysOffset.y + static_cast<LONG>(gdi.ulVertRes), gdi.szlPhysSize.cy);
          EXPECT_NEAR(static_cast<LONG>(gdi.ulHorzSize), areaWidth / 1000, 1);
          EXPECT_NEAR(static_cast<LONG>(gdi.ulVertSize), areaLength / 1000, 1);
          EXPECT_EQ(gdi.ulLogPixelsX, static_cast<ULONG>(dpi));
          EXPECT_EQ(gdi.ulLogPixelsY, static_cast<ULONG>(dpi));
        }
      }
    }
    // Guards against a loop that measures nothing: if the papers lost their measures, the checks
    // above would be skipped and the test would still pass.
    EXPECT_GE(measured, 12u);
    m_printer.reset();
  }
}

TEST_F(PrintCoreTest, DocumentPropertiesRefusesWhatItCannotServe) {
  Install(W("Uni"), ottest::kSampleDriver);
  // Asking for output without giving a buffer is an error, reported as a negative number and not
  // as a size.
  EXPECT_LT(DocumentPropertiesW(nullptr, Printer(), nullptr, nullptr, nullptr, DM_OUT_BUFFER), 0);
  WString missing = W("Nobody");
  EXPECT_LT(DocumentPropertiesW(nullptr, nullptr, missing.data(), nullptr, nullptr, 0), 0);
  WString name = W("Uni");
  // Without a handle the printer is found by its name, and the size must be the same as with the
  // handle.
  EXPECT_EQ(DocumentPropertiesW(nullptr, nullptr, name.data(), nullptr, nullptr, 0),
            DocumentPropertiesW(nullptr, Printer(), nullptr, nullptr, nullptr, 0));
}

}  // namespace
}  // namespace pal::printcore

namespace pal::printcore {
namespace {

// What an application gets from DeviceCapabilitiesW: the plug-in's answer
// where it gives one, else the core's from its GPD or PPD.
TEST_F(PrintCoreTest, DeviceCapabilitiesAskThePlugInThenTheCoreDescription) {
  for (const WCHAR* driver : {ottest::kSampleDriver, ottest::kSamplePsDriver}) {
    SCOPED_TRACE(utf::ToUtf8(driver));
    const bool ps = WString(driver) == ottest::kSamplePsDriver;
    const WString name = ps ? W("PS") : W("Uni");
    Install(name, driver);
    // Without an output buffer the call returns only the number of entries. The buffers below are
    // sized from it, and each list must then report the same number.
    const int papers = DeviceCapabilitiesW(name.c_str(), nullptr, DC_PAPERS, nullptr, nullptr);
    ASSERT_GT(papers, 1);
    std::vector<WORD> numbers(static_cast<size_t>(papers));
    EXPECT_EQ(DeviceCapabilitiesW(name.c_str(), nullptr, DC_PAPERS, reinterpret_cast<LPWSTR>(numbers.data()), nullptr),
              papers);
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), DMPAPER_A4), numbers.end());
    // The names come as fixed fields of 64 characters, one for each paper, and not as a list of
    // strings placed end to end.
    std::vector<WCHAR> names(64 * static_cast<size_t>(papers));
    EXPECT_EQ(DeviceCapabilitiesW(name.c_str(), nullptr, DC_PAPERNAMES, names.data(), nullptr), papers);
    EXPECT_NE(names[0], u'\0');
    std::vector<POINT> sizes(static_cast<size_t>(papers));
    EXPECT_EQ(DeviceCapabilitiesW(name.c_str(), nullptr, DC_PAPERSIZE, reinterpret_cast<LPWSTR>(sizes.data()), nullptr),
              papers);
    // The lists of numbers, names and sizes run in the same order, so the place of A4 in one finds
    // its entry in the others. The sizes are in tenths of a millimetre, hence 2100 by 2970.
    const auto a4 = std::find(numbers.begin(), numbers.end(), DMPAPER_A4) - numbers.begin();
    EXPECT_EQ(sizes[static_cast<size_t>(a4)].x, 2100);
    EXPECT_EQ(sizes[static_cast<size_t>(a4)].y, 2970);
    const LONG smallest = DeviceCapabilitiesW(name.c_str(), nullptr, DC_MINEXTENT, nullptr, nullptr);
    const LONG largest = DeviceCapabilitiesW(name.c_str(), nullptr, DC_MAXEXTENT, nullptr, nullptr);
    // The extents come packed in one number, the width in the low word and the length in the high
    // word.
    EXPECT_LE(LOWORD(smallest), 2100);
    EXPECT_GE(LOWORD(largest), 2100);
    EXPECT_GE(HIWORD(largest), 2970);
    EXPECT_GT(DeviceCapabilitiesW(name.c_str(), nullptr, DC_BINS, nullptr, nullptr), 0);
    EXPECT_EQ(DeviceCapabilitiesW(name.c_str(), nullptr, DC_DUPLEX, nullptr, nullptr), 1);
    const int resolutions = DeviceCapabilitiesW(name.c_str(), nullptr, DC_ENUMRESOLUTIONS, nullptr, nullptr);
    ASSERT_GT(resolutions, 0);
    // Each resolution takes two values, one for each direction, so the buffer holds twice the
    // number of entries.
    std::vector<LONG> dpi(2 * static_cast<size_t>(resolutions));
    DeviceCapabilitiesW(name.c_str(), nullptr, DC_ENUMRESOLUTIONS, reinterpret_cast<LPWSTR>(dpi.data()), nullptr);
    EXPECT_GE(dpi[0], 300);
    EXPECT_EQ(DeviceCapabilitiesW(name.c_str(), nullptr, DC_ORIENTATION, nullptr, nullptr), 90);
    EXPECT_EQ(DeviceCapabilitiesW(name.c_str(), nullptr, DC_SIZE, nullptr, nullptr),
              static_cast<int>(sizeof(DEVMODEW)));

    // The plug-in answers first; the core never sees what it answered.
    CapabilitySource source = CapabilitySource::None;
    EXPECT_EQ(QueryDeviceCapabilities(Printer(), name.c_str(), DC_COPIES, nullptr, nullptr, &source), 999);
    EXPECT_EQ(source, CapabilitySource::Core);
    // The core said 999 for the same question just above. Now the plug-in has an entry, so its 5
    // is returned and the source changes with it.
    g_testCapabilities[DC_COPIES] = 5;
    EXPECT_EQ(QueryDeviceCapabilities(Printer(), name.c_str(), DC_COPIES, nullptr, nullptr, &source), 5);
    EXPECT_EQ(source, CapabilitySource::PlugIn);
    g_testCapabilities.clear();
    // Cleared first, so that the error code checked below must come from this call. Neither side
    // has an answer for the print rate, which gives -1 and no source.
    SetLastError(0);
    EXPECT_EQ(QueryDeviceCapabilities(Printer(), name.c_str(), DC_PRINTRATE, nullptr, nullptr, &source), -1);
    EXPECT_EQ(source, CapabilitySource::None);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  }
  EXPECT_EQ(DeviceCapabilitiesW(W("No such printer"), nullptr, DC_PAPERS, nullptr, nullptr), -1);
  EXPECT_EQ(DeviceCapabilitiesW(nullptr, nullptr, DC_PAPERS, nullptr, nullptr), -1);
}

}  // namespace
}  // namespace pal::printcore

namespace pal::printcore {
namespace {

// What the test plug-in's sheet saw: the reasons in order and the core's
// block, and the page whose OK writes a value into the plug-in part.
struct CoreSheetRecord {
  std::vector<std::string> reasons;
  bool device = false;
  // Starts with all bits set, so that a test expecting 0 fails if the sheet was never set up.
  DWORD flags = 0xFFFFFFFF;
  HANDLE printer = nullptr;
  WString printerName;
  bool hadPublicDevmode = false;
  // Points into the devmode the core is editing, not to a copy, so what the page writes there is
  // what the sheet's caller gets. It is of use only while the sheet is open.
  PVOID oemPart = nullptr;
  DWORD applyValue = 42;
};

// The page's dialog procedure. It stores the record's address when the page is created and uses it
// on PSN_APPLY to write the new value into the plug-in's part, as a real page would on OK. On
// Cancel no such notice arrives and the part stays as it was.
INT_PTR CALLBACK CoreSheetPageProc(HWND page, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    // For a property page, lParam of WM_INITDIALOG is the page's own PROPSHEETPAGEW, and that
    // structure's lParam holds the record's address.
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<PROPSHEETPAGEW*>(lParam)->lParam);
    return TRUE;
  }
  if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == PSN_APPLY) {
    auto* record = reinterpret_cast<CoreSheetRecord*>(GetWindowLongPtrW(page, DWLP_USER));
    if (record->oemPart != nullptr) {
      TestOemPart part{};
      std::memcpy(&part, record->oemPart, sizeof part);
      part.value = record->applyValue;
      std::memcpy(record->oemPart, &part, sizeof part);
    }
    // A dialog procedure passes the answer to a notification through DWLP_MSGRESULT; the TRUE it
    // returns only says that the message was handled.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
    return TRUE;
  }
  return FALSE;
}

// Adds to the fixture a plug-in with a property sheet of one page, a record of how the sheet was
// called, and a scripted user who answers the dialog.
class PrintCoreSheetTest : public PrintCoreTest {
 protected:
  void SetUp() override {
    PrintCoreTest::SetUp();
    // Loaded as data only, since nothing but a dialog template is needed from it. The handle has
    // to stay valid for as long as a page may be built from it.
    m_dialogs = LoadLibraryExW(W("otdlgtest.dll"), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(m_dialogs, nullptr);
    RegisterDevModeMethod(ottest::kSampleDriver, TestDevMode);
    g_testSheets = [this](bool device, PROPSHEETUI_INFO* info, LPARAM) {
      static const char* const kNames[] = {"INIT", "GET_INFO_HEADER", "DESTROY", "SET_RESULT"};
      // The names stand in the order of the reason codes from 0 to 3, so the code serves as the
      // index. The test before the lookup keeps other codes from reading past the table.
      m_record.reasons.push_back(info->Reason < 4 ? kNames[info->Reason] : "?");
      if (info->Reason == PROPSHEETUI_REASON_INIT) {
        m_record.device = device;
        // On the first call lParamInit points to the core's parameter block for the plug-in. What
        // the tests compare is copied out, as the block need not outlive the sheet.
        const auto* block = reinterpret_cast<const OEMUIPSPARAM*>(info->lParamInit);
        m_record.flags = block->dwFlags;
        m_record.printer = block->hPrinter;
        m_record.printerName = block->pPrinterName != nullptr ? WString(block->pPrinterName) : WString();
        m_record.hadPublicDevmode = block->pPublicDM != nullptr;
        m_record.oemPart = block->pOEMDM;
        PROPSHEETPAGEW page{};
        page.dwSize = sizeof page;
        page.hInstance = m_dialogs;
        page.pszTemplate = MAKEINTRESOURCEW(IDD_LAYOUT_PAGE);
        page.pfnDlgProc = CoreSheetPageProc;
        page.lParam = reinterpret_cast<LPARAM>(&m_record);
        // The sheet's owner adds the page through this callback; 0 means that it was not added,
        // and the sheet then fails.
        if (info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page),
                                  0) == 0)
          return E_FAIL;
      }
      info->Result = 1;
      return S_OK;
    };
  }
  void TearDown() override {
    // Goes first, because it clears the sheet function and the scripted user, both of which refer
    // to this fixture, before the dialog module is freed.
    PrintCoreTest::TearDown();
    FreeLibrary(m_dialogs);
  }
  // The user presses OK (or Cancel) on the sheet whose caption is given.
  void Answer(const WString& caption, bool ok) {
    m_user.OnDialog(caption, [ok](pal::ScriptedUser& user, HWND root) {
      if (ok)
        user.PressOk(root);
      else
        user.PressCancel(root);
    });
    pal::SetScriptedUser(&m_user);
  }
  static DWORD PlugInValue(const std::vector<BYTE>& devmode) {
    const auto* head = reinterpret_cast<const DEVMODEW*>(devmode.data());
    TestOemPart part{};
    // The plug-in's part is the tail of a devmode, so its 16 bytes are read from the end. That
    // holds only when the vector is exactly as long as the devmode, which the check after it
    // confirms.
    std::memcpy(&part, devmode.data() + devmode.size() - sizeof part, sizeof part);
    EXPECT_EQ(static_cast<size_t>(head->dmSize) + head->dmDriverExtra, devmode.size());
    return part.value;
  }

  HMODULE m_dialogs = nullptr;
  CoreSheetRecord m_record;
  pal::ScriptedUser m_user;
};

TEST_F(PrintCoreSheetTest, DocumentPropertiesPromptRunsThePlugInsSheetAndReturnsWhatItConfirmed) {
  Install(W("Uni"), ottest::kSampleDriver);
  std::vector<BYTE> out = MakeDevmode();
  Answer(W("Uni Document Properties"), true);
  EXPECT_EQ(DocumentPropertiesW(nullptr, Printer(), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                                DM_IN_PROMPT | DM_OUT_BUFFER),
            IDOK);
  EXPECT_EQ(m_record.reasons, (std::vector<std::string>{"INIT", "DESTROY"}));
  EXPECT_FALSE(m_record.device);
  EXPECT_EQ(m_record.flags, 0u);  // an application's sheet: no DM_USER_DEFAULT
  EXPECT_EQ(m_record.printer, Printer());
  EXPECT_EQ(m_record.printerName, W("Uni"));
  EXPECT_TRUE(m_record.hadPublicDevmode);
  ASSERT_NE(m_record.oemPart, nullptr);
  // The devmode held the default 7 before the sheet was shown; 42 is what the page wrote on OK, so
  // the confirmed part reached the caller's buffer.
  EXPECT_EQ(PlugInValue(out), 42u);
  EXPECT_EQ(m_user.PendingScenes(), 0u);

  // Cancel: the devmode as the input and the defaults make it.
  m_record = {};
  Answer(W("Uni Document Properties"), false);
  EXPECT_EQ(DocumentPropertiesW(nullptr, Printer(), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                                DM_IN_PROMPT | DM_OUT_BUFFER),
            IDCANCEL);
  // The buffer still held 42 from the first sheet. It is output only, as no input devmode is
  // given, so after Cancel it is filled again with the default 7.
  EXPECT_EQ(PlugInValue(out), 7u);
  EXPECT_EQ(m_record.reasons, (std::vector<std::string>{"INIT", "DESTROY"}));
}

TEST_F(PrintCoreSheetTest, PreferencesAndDefaultsCarryTheirFlagsAndKeepTheConfirmedDevmode) {
  Install(W("Uni"), ottest::kSampleDriver);
  Answer(W("Uni Printing Preferences"), true);
  std::vector<BYTE> made;
  EXPECT_EQ(ShowDocumentSheet(nullptr, Printer(), DocumentSheetCaller::UserPreferences, nullptr, &made), CPSUI_OK);
  EXPECT_EQ(m_record.flags, DM_USER_DEFAULT);
  // The user's own default is what the sheet confirmed.
  EXPECT_EQ(PlugInValue(MakeDevmode()), 42u);

  // Printing Defaults over a handle that may only print: no permission, and
  // OK keeps nothing for everyone.
  ottest::ScopedPrinter user(W("Uni"), PRINTER_ACCESS_USE);
  m_record = {};
  // A value different from both the default 7 and the 42 kept above, so that the place where it
  // ends up can be recognised.
  m_record.applyValue = 9;
  Answer(W("Uni Printing Defaults"), true);
  EXPECT_EQ(ShowDocumentSheet(nullptr, user.Get(), DocumentSheetCaller::PrintingDefaults, nullptr, &made), CPSUI_OK);
  EXPECT_EQ(m_record.flags, DM_USER_DEFAULT | DM_NOPERMISSION);
  // The caller still receives the confirmed devmode. Missing permission only prevents its being
  // stored for others.
  EXPECT_EQ(PlugInValue(made), 9u);
  DWORD needed = 0;
  GetPrinterW(Printer(), 8, nullptr, 0, &needed);
  std::vector<BYTE> global(needed);
  ASSERT_TRUE(GetPrinterW(Printer(), 8, global.data(), needed, &needed));
  const DEVMODEW* stored = reinterpret_cast<PRINTER_INFO_8W*>(global.data())->pDevMode;
  // Level 8 is the default shared by all users. A null pointer means that none is stored, which
  // also satisfies the test, so there is nothing to compare then.
  if (stored != nullptr) {
    const auto* bytes = reinterpret_cast<const BYTE*>(stored);
    // The bytes are copied up to the length the devmode gives for itself, because PlugInValue
    // needs the plug-in's part at the very end.
    EXPECT_NE(PlugInValue(std::vector<BYTE>(bytes, bytes + stored->dmSize + stored->dmDriverExtra)), 9u);
  }
}

TEST_F(PrintCoreSheetTest, PrinterPropertiesRunsTheDeviceSheetWithThePermissionOfTheHandle) {
  Install(W("Uni"), ottest::kSampleDriver);
  Answer(W("Uni Properties"), true);
  EXPECT_TRUE(PrinterProperties(nullptr, Printer()));
  EXPECT_TRUE(m_record.device);
  // The fixture's handle has full access, so no restriction is passed to the plug-in. The second
  // handle below may only print and has to yield DPS_NOPERMISSION.
  EXPECT_EQ(m_record.flags, 0u);

  ottest::ScopedPrinter user(W("Uni"), PRINTER_ACCESS_USE);
  m_record = {};
  Answer(W("Uni Properties"), false);
  // Cancel shows as FALSE, the same answer as for a sheet that never appeared. The recorded
  // reasons are what prove that this one was opened and closed.
  EXPECT_FALSE(PrinterProperties(nullptr, user.Get()));
  EXPECT_EQ(m_record.flags, DPS_NOPERMISSION);
  EXPECT_EQ(m_record.reasons, (std::vector<std::string>{"INIT", "DESTROY"}));

  // A plug-in without sheets shows nothing.
  g_testSheets = {};
  EXPECT_FALSE(PrinterProperties(nullptr, Printer()));
}

}  // namespace
}  // namespace pal::printcore
