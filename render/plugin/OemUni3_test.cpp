// The plug-in object as the core sees it in-process: its class factory,
// GetInfo, DriverDMS, the devmode requests for the sample printers, and the
// PDEV objects' devmode copies and constraint handler.

#include "render/plugin/OemUni3.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "pf/devmode/DevmodeHandler.h"
#include "pf/devmode/PrivateDevmode.h"
#include "render/plugin/Hooks.h"
#include "render/plugin/Module.h"
#include "render/plugin/ModuleState.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ProcessMaps.h"
#include "tests/support/SamplePrinter.h"

namespace Otrender {
namespace {

// Lets a unique_ptr give back its COM reference through Release instead of deleting the object;
// the object frees itself once its count allows. unique_ptr skips the deleter for a null pointer,
// so a failed call that leaves null needs no check here.
struct ReleaseDeleter {
  void operator()(IUnknown* object) const { object->Release(); }
};
// Owns exactly one reference. Building it from a raw pointer does not call AddRef: it takes over
// the reference that the creating call or QueryInterface has already counted, so wrapping the same
// raw pointer twice would release it once too often.
template <class T>
using ComPtr = std::unique_ptr<T, ReleaseDeleter>;

// Goes from class factory to IUnknown to the rendering interface. The factory and the IUnknown
// reference sit in their own ComPtrs and are dropped on return, so the returned pointer holds the
// one reference left; the unload test depends on that. The checks are EXPECT because gtest's
// ASSERT macros need a function that returns void.
ComPtr<IPrintOemUni3> MakePlugIn() {
  void* factory = nullptr;
  EXPECT_EQ(DllGetClassObject(CLSID_OEMRENDER, IID_IClassFactory, &factory), S_OK);
  ComPtr<IClassFactory> cf(static_cast<IClassFactory*>(factory));
  void* unknown = nullptr;
  EXPECT_EQ(cf->CreateInstance(nullptr, IID_IUnknown, &unknown), S_OK);
  ComPtr<IUnknown> object(static_cast<IUnknown*>(unknown));
  void* plugIn = nullptr;
  EXPECT_EQ(object->QueryInterface(IID_IPrintOemUni3, &plugIn), S_OK);
  return ComPtr<IPrintOemUni3>(static_cast<IPrintOemUni3*>(plugIn));
}

TEST(OemUni3, ClassFactoryHandsOutOnlyTheRenderingClassAndInterface) {
  // Starts as a non-null dummy, so the null checks below prove that a failing call cleared the
  // pointer itself.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(DllGetClassObject(CLSID_OEMRENDER, IID_IClassFactory, nullptr), E_POINTER);
  EXPECT_EQ(DllGetClassObject(IID_IUnknown, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  // The factory answers IUnknown and IClassFactory only; the failed request
  // frees it again (the sanitiser sees a leak otherwise).
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(DllGetClassObject(CLSID_OEMRENDER, IID_IPrintOemUni3, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);

  ASSERT_EQ(DllGetClassObject(CLSID_OEMRENDER, IID_IClassFactory, &out), S_OK);
  ComPtr<IClassFactory> factory(static_cast<IClassFactory*>(out));
  // A non-null first argument asks for aggregation. The factory serves merely as some valid outer
  // object.
  EXPECT_EQ(factory->CreateInstance(factory.get(), IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUni, &out), E_NOINTERFACE);
  ComPtr<IPrintOemUni3> plugIn = MakePlugIn();
  // A caller asking for an earlier interface generation has to be refused, not handed the newer
  // one. The dummy is put back on each pass so that every refusal must clear it anew.
  for (const GUID* older : {&IID_IPrintOemUni, &IID_IPrintOemUni2, &IID_IClassFactory}) {
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(plugIn->QueryInterface(*older, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
}

TEST(OemUni3, ModuleMayUnloadOnceTheLastObjectAndServerLockAreGone) {
  // The count behind this answer belongs to the module, not to one test, so a reference leaked by
  // a test that ran earlier in the same process would show up here.
  ASSERT_EQ(DllCanUnloadNow(), S_OK);
  {
    ComPtr<IPrintOemUni3> plugIn = MakePlugIn();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    // The pair takes the count from one to two and back to one. The module must still be held
    // afterwards, since the reference in plugIn remains.
    plugIn->AddRef();
    plugIn->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  }
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  void* out = nullptr;
  ASSERT_EQ(DllGetClassObject(CLSID_OEMRENDER, IID_IClassFactory, &out), S_OK);
  ComPtr<IClassFactory> factory(static_cast<IClassFactory*>(out));
  factory->LockServer(TRUE);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  factory->LockServer(FALSE);
  // The factory is still alive at this point and is released at the end of the test, so S_OK here
  // also shows that a living factory does not hold the module by itself; the server lock did.
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST(OemUni3, GetInfoAnswersByMode) {
  ComPtr<IPrintOemUni3> plugIn = MakePlugIn();
  struct Case {
    DWORD mode;
    DWORD size;
    HRESULT result;
    DWORD error;  // when failed
    DWORD needed;
    DWORD answer;  // when succeeded
  };
  // The rows separate three kinds of failure by what happens to the needed count. A known mode
  // with a short buffer (3 bytes for the signature) still reports 4, the unsupported publisher
  // request reports 0, and the refused modes leave the preset 0xEEEE untouched. The
  // helper-interface row offers 8 bytes and is told that 4 were needed.
  const Case cases[] = {
      {OEMGI_GETSIGNATURE, 4, S_OK, 0, 4, 0x4F545046},
      {OEMGI_GETVERSION, 4, S_OK, 0, 4, 0x69040001},
      {OEMGI_GETREQUESTEDHELPERINTERFACES, 8, S_OK, 0, 4, OEMPUBLISH_IPRINTCOREHELPER},
      {OEMGI_GETPUBLISHERINFO, 4, E_FAIL, ERROR_NOT_SUPPORTED, 0, 0},
      {OEMGI_GETINTERFACEVERSION, 4, E_FAIL, ERROR_INVALID_PARAMETER, 0xEEEE, 0},
      {OEMGI_GETSIGNATURE, 3, E_FAIL, ERROR_INSUFFICIENT_BUFFER, 4, 0},
      {9, 4, E_FAIL, ERROR_INVALID_PARAMETER, 0xEEEE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Two DWORDs, because the largest size passed below is 8 bytes.
    DWORD buffer[2] = {0, 0};
    DWORD needed = 0xEEEE;
    // Cleared so that the error read after a failure must come from this call and not from the
    // previous case.
    SetLastError(0);
    EXPECT_EQ(plugIn->GetInfo(c.mode, buffer, c.size, &needed), c.result);
    EXPECT_EQ(needed, c.needed);
    if (FAILED(c.result)) {
      EXPECT_EQ(GetLastError(), c.error);
      EXPECT_EQ(buffer[0], 0u);
    } else {
      EXPECT_EQ(buffer[0], c.answer);
    }
  }
  SetLastError(0);
  DWORD buffer = 0;
  // The count pointer is required even when the buffer itself is large enough.
  EXPECT_EQ(plugIn->GetInfo(OEMGI_GETSIGNATURE, &buffer, 4, nullptr), E_FAIL);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  DWORD needed = 0;
  // A null buffer fails too, but the size is still answered, so a caller can ask for the size
  // first.
  EXPECT_EQ(plugIn->GetInfo(OEMGI_GETSIGNATURE, nullptr, 4, &needed), E_FAIL);
  EXPECT_EQ(needed, 4u);
}

// A manager whose TransparentProcessMethod reads as a test sets it.
class TransparencyManager : public Otpf::CDeviceModelMgrDdm {
 public:
  explicit TransparencyManager(const char* method) : m_method(method) {}
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    if (feature != "TransparentProcessMethod" || m_method == nullptr) return E_FAIL;
    option = m_method;
    return S_OK;
  }

 private:
  // Borrowed, not copied: the string must outlive the manager, which the literals in the test's
  // table do. Null makes the option unreadable.
  const char* m_method;
};

TEST(OemUni3, DriverDmsHooksByTransparencyMethod) {
  ComPtr<IPrintOemUni3> plugIn = MakePlugIn();
  DWORD hooks = 0;
  DWORD needed = 0;
  // Three bytes cannot hold the DWORD of hook flags. The call is turned down, yet it still reports
  // the four bytes it needs.
  EXPECT_EQ(plugIn->DriverDMS(nullptr, &hooks, 3, &needed), E_NOTIMPL);
  EXPECT_EQ(needed, 4u);
  EXPECT_EQ(plugIn->DriverDMS(nullptr, nullptr, 4, &needed), E_NOTIMPL);
  struct Case {
    const char* method;
    DWORD hooks;
  };
  // Type1 adds 0x10000 and Type3 adds 0x8000 to the plain set; Type2 adds both, giving 0x1A4EB. An
  // unreadable option and Type0 keep 0x24EB, and so does "type2", because the comparison respects
  // case.
  const Case cases[] = {{nullptr, 0x24EB},          {"Type0", 0x24EB},          {"Type1", 0x24EB | 0x10000},
                        {"Type2", 0x24EB | 0x18000}, {"Type3", 0x24EB | 0x8000}, {"type2", 0x24EB}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method != nullptr ? c.method : "(unreadable)");
    COemPDEVUni pdev(nullptr);
    pdev.SetDeviceModelMgr(std::make_unique<TransparencyManager>(c.method));
    DEVOBJ device{};
    // The device borrows a PDEV object that lives on the stack here, so this device must not go
    // through DisablePDEV, which deletes the object.
    device.pdevOEM = &pdev;
    hooks = 0;
    EXPECT_EQ(plugIn->DriverDMS(&device, &hooks, sizeof hooks, &needed), S_OK);
    EXPECT_EQ(hooks, c.hooks);
  }
  // A device object without a PDEV object gets the plain set.
  DEVOBJ bare{};
  EXPECT_EQ(plugIn->DriverDMS(&bare, &hooks, sizeof hooks, &needed), S_OK);
  EXPECT_EQ(hooks, 0x24EBu);
}

TEST(OemUni3, EnableDriverHandsTheTwentyOneEntryTableOutsideTheConfiguredProcess) {
  ComPtr<IPrintOemUni3> plugIn = MakePlugIn();
  DRVENABLEDATA data{};
  ASSERT_EQ(plugIn->EnableDriver(0x30000, sizeof data, &data), S_OK);
  EXPECT_EQ(data.iDriverVersion, 0x10000u);
  ASSERT_EQ(data.c, 21u);
  // Entries are compared by position, so moving a hook row fails this test even when the set of
  // hooks stays the same.
  const ULONG order[] = {71, 18, 19, 15, 37, 53, 26, 28, 27, 12, 20, 69, 16, 14, 23, 74, 35, 34, 33, 32, 24};
  for (ULONG i = 0; i < data.c; ++i) {
    EXPECT_EQ(data.pdrvfn[i].iFunc, order[i]) << i;
    EXPECT_NE(data.pdrvfn[i].pfn, nullptr) << i;
  }
  // The configured table has four more entries, and they are interleaved, not appended: position 3
  // holds 15 in the plain order above and position 8 holds 27, while here they hold the dither and
  // parallelogram hooks.
  const std::span<const DRVFN> configured = HookTable(true);
  ASSERT_EQ(configured.size(), 25u);
  EXPECT_EQ(configured[3].iFunc, INDEX_DrvDitherColor);
  EXPECT_EQ(configured[8].iFunc, INDEX_DrvPlgBlt);
  EXPECT_EQ(plugIn->EnableDriver(0x30000, sizeof data, nullptr), E_POINTER);
}

// Both tables are constant data from the load on: read-only memory that no
// first EnableDriver writes (a table built on first use lives in writable
// memory, and two threads enabling at once would race to build it), in
// the order of the hook rows.
TEST(OemUni3, HookTablesAreReadOnlyDataInTheOrderOfTheRows) {
  for (const bool configured : {false, true}) {
    SCOPED_TRACE(configured);
    const std::span<const DRVFN> table = HookTable(configured);
    const std::string permissions = ottest::MappingPermissions(table.data());
    // Stops the test before the next line indexes into an empty string.
    ASSERT_FALSE(permissions.empty());
    // The second character is the write flag, so '-' means the mapping cannot be written.
    EXPECT_EQ(permissions[1], '-') << permissions;
    size_t at = 0;
    for (const HookRow& row : kHookRows) {
      if (row.configuredOnly && !configured) continue;
      // Ends the test before reading past the table if there are more matching rows than entries.
      // The comparison after the loop catches the opposite case, a table longer than its rows.
      ASSERT_LT(at, table.size());
      EXPECT_EQ(table[at].iFunc, row.index) << at;
      EXPECT_NE(table[at].pfn, nullptr) << at;
      ++at;
    }
    EXPECT_EQ(at, table.size());
  }
}

TEST(OemUni3, GetPdevAdjustmentWithoutEngineLeavesTheBufferAlone) {
  ComPtr<IPrintOemUni3> plugIn = MakePlugIn();
  DEVOBJ device{};
  LONG words[4] = {1, 2, 3, 4};
  BOOL done = FALSE;
  // A null device, the value 4 as the second argument and a null done flag are each answered with
  // S_FALSE.
  EXPECT_EQ(plugIn->GetPDEVAdjustment(nullptr, 8, words, sizeof words, &done), S_FALSE);
  EXPECT_EQ(plugIn->GetPDEVAdjustment(&device, 4, words, sizeof words, &done), S_FALSE);
  EXPECT_EQ(plugIn->GetPDEVAdjustment(&device, 8, words, sizeof words, nullptr), S_FALSE);
  // This request is accepted, but with no engine behind the device nothing is adjusted: done stays
  // FALSE and the words keep their values.
  EXPECT_EQ(plugIn->GetPDEVAdjustment(&device, 16, words, sizeof words, &done), S_OK);
  EXPECT_FALSE(done);
  EXPECT_EQ(words[0], 1);
  EXPECT_EQ(words[3], 4);
}

TEST(OemUni3, ResetCarriesTrueTypeAndIcmOnlyBetweenWholePublicDevmodes) {
  ComPtr<IPrintOemUni3> plugIn = MakePlugIn();
  struct Case {
    WORD oldSize;
    WORD newSize;
    bool copied;
  };
  // 220 bytes is the size of a whole DEVMODEW. One byte less on either side is enough to stop the
  // copy.
  for (const Case& c : {Case{220, 220, true}, Case{219, 220, false}, Case{220, 219, false}}) {
    SCOPED_TRACE(testing::Message() << c.oldSize << " -> " << c.newSize);
    DEVMODEW oldDevmode{};
    DEVMODEW newDevmode{};
    oldDevmode.dmSize = c.oldSize;
    newDevmode.dmSize = c.newSize;
    oldDevmode.dmTTOption = DMTT_DOWNLOAD;
    oldDevmode.dmICMMethod = DMICMMETHOD_DEVICE;
    // On the heap because DisablePDEV deletes the object it is given.
    auto oldPdev = std::make_unique<COemPDEVUni>(nullptr);
    auto newPdev = std::make_unique<COemPDEVUni>(nullptr);
    DEVOBJ oldDevice{sizeof(DEVOBJ), oldPdev.get(), nullptr, nullptr, nullptr, &oldDevmode, nullptr, nullptr};
    DEVOBJ newDevice{sizeof(DEVOBJ), newPdev.get(), nullptr, nullptr, nullptr, &newDevmode, nullptr, nullptr};
    // Without engine contexts the engine refuses the reset.
    SetLastError(0);
    EXPECT_EQ(plugIn->ResetPDEV(&oldDevice, &newDevice), E_FAIL);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The new devmode started zeroed, so a non-zero value can only have come from the old one. It
    // is there although the reset failed, so the copy does not depend on the engine's answer.
    EXPECT_EQ(newDevmode.dmTTOption, c.copied ? DMTT_DOWNLOAD : 0);
    EXPECT_EQ(newDevmode.dmICMMethod, c.copied ? DMICMMETHOD_DEVICE : 0u);
    // Either side without a PDEV object: nothing to do.
    DEVOBJ empty{};
    EXPECT_EQ(plugIn->ResetPDEV(&oldDevice, &empty), S_OK);
    // DisablePDEV deletes the PDEV object and clears the device's pointer.
    EXPECT_EQ(plugIn->DisablePDEV(&oldDevice), S_OK);
    // DisablePDEV has already deleted the object, so the unique_ptr must let go of it without
    // deleting it again at the end of the pass. newPdev was never disabled and is still freed by
    // its own pointer.
    oldPdev.release();
    EXPECT_EQ(oldDevice.pdevOEM, nullptr);
    EXPECT_EQ(plugIn->DisablePDEV(&oldDevice), S_OK);
  }
}

// Gives each test two installed printers with different drivers, so that state kept per printer
// can be told apart. A failed installation in SetUp keeps the test body from running.
class OemUni3Printer : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(ottest::InstallSamplePrinter(W("P1")), ERROR_SUCCESS);
    ASSERT_EQ(ottest::InstallSamplePrinter(W("P2"), ottest::kSampleMonoDriver), ERROR_SUCCESS);
  }
};

TEST_F(OemUni3Printer, DevModeMakesOneHandlerPerPrinterUnderConcurrentCalls) {
  ComPtr<IPrintOemUni3> plugIn = MakePlugIn();
  // The reference sizes come from handlers built directly for each printer, independent of those
  // the plug-in makes for itself. Each temporary printer handle stays open until its size has been
  // read.
  const DWORD expected[2] = {
      Otpf::CDevmodeHandler(ottest::ScopedPrinter(W("P1")).Get(), Otpf::kPlugInKindUi, Otpf::kCoreKindUnidrv)
          .GetPrivateDevmodeSize(),
      Otpf::CDevmodeHandler(ottest::ScopedPrinter(W("P2")).Get(), Otpf::kPlugInKindUi, Otpf::kCoreKindUnidrv)
          .GetPrivateDevmodeSize()};
  ASSERT_NE(expected[0], 0u);
  std::vector<std::thread> threads;
  // Sized before any thread starts, so each thread writes its own element and nothing reallocates;
  // that is why no lock is needed. The joins below come before the first read.
  std::vector<DWORD> sizes(8, 0);
  std::vector<HRESULT> results(8, E_FAIL);
  for (int i = 0; i < 8; ++i) {
    // The index is captured by value, since the loop changes it while earlier threads may still be
    // running.
    threads.emplace_back([&, i] {
      ottest::ScopedPrinter printer(i % 2 == 0 ? W("P1") : W("P2"), PRINTER_ACCESS_USE);
      OEMDMPARAM param{};
      param.cbSize = sizeof param;
      param.hPrinter = printer.Get();
      results[i] = plugIn->DevMode(OEMDM_SIZE, &param);
      sizes[i] = param.cbBufSize;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(results[i], S_OK);
    EXPECT_EQ(sizes[i], expected[i % 2]);
  }
  // Eight threads opened eight separate handles, four for each printer, and two handlers remain.
  // Handlers are therefore shared by printer and not by handle.
  EXPECT_EQ(static_cast<COemUni3*>(plugIn.get())->DevmodeHandlerCount(), 2u);
  // A printer that cannot be read makes no handler and says so.
  OEMDMPARAM param{};
  param.hPrinter = reinterpret_cast<HANDLE>(0x7777);
  EXPECT_EQ(plugIn->DevMode(OEMDM_SIZE, &param), E_OUTOFMEMORY);
  EXPECT_EQ(plugIn->DevMode(OEMDM_SIZE, nullptr), E_INVALIDARG);
  // An unknown request code succeeds even with the unreadable printer that made the size request
  // fail.
  EXPECT_EQ(plugIn->DevMode(7, &param), S_OK);
}

TEST_F(OemUni3Printer, PrivateDevmodeCopyTakesOnlyTheRenderersOwnBlock) {
  ottest::ScopedPrinter printer(W("P1"), PRINTER_ACCESS_USE);
  COemPDEVUni pdev(printer.Get());
  const DWORD size = pdev.PrivateDevmodeSize();
  // The head words written below and the head-sized copy taken for the shorter block both need at
  // least this many bytes.
  ASSERT_GE(size, Otpf::kPrivateDevmodeHeadSize);
  std::vector<BYTE> block(size, 0x5A);
  auto head = [&block](DWORD at, DWORD value) { std::memcpy(block.data() + at, &value, 4); };
  head(0, size);
  head(4, Otpf::kPrivateDevmodeSignature);
  head(8, Otpf::kPrivateDevmodeVersion);
  ASSERT_TRUE(pdev.SetPrivateDevmode(block.data()));
  EXPECT_TRUE(pdev.IsSamePrivateDevmode(block.data()));

  // Refused like a null one, the copy kept: no signature, a size word below
  // the printer's (the block may end there).
  std::vector<BYTE> other = block;
  // One changed byte makes this block differ from the kept copy. The foreign block inherits the
  // change, so taking it by mistake would show in the comparison with the original.
  other[40] = 0x11;
  std::vector<BYTE> foreign = other;
  std::memset(foreign.data() + 4, 0, 4);
  // Allocated at head size and carrying that size in its first word, so copying the printer's full
  // size from it would read past its end.
  std::vector<BYTE> shorter(Otpf::kPrivateDevmodeHeadSize, 0);
  std::memcpy(shorter.data(), other.data(), shorter.size());
  const DWORD small = Otpf::kPrivateDevmodeHeadSize;
  std::memcpy(shorter.data(), &small, 4);
  for (const BYTE* refused : {static_cast<const BYTE*>(nullptr), static_cast<const BYTE*>(foreign.data()),
                              static_cast<const BYTE*>(shorter.data())}) {
    EXPECT_FALSE(pdev.SetPrivateDevmode(refused));
    EXPECT_TRUE(pdev.IsSamePrivateDevmode(block.data()));
  }
  EXPECT_FALSE(pdev.IsSamePrivateDevmode(other.data()));
  EXPECT_FALSE(pdev.IsSamePrivateDevmode(nullptr));
  // A valid block replaces the kept copy, so the first block no longer matches.
  ASSERT_TRUE(pdev.SetPrivateDevmode(other.data()));
  EXPECT_TRUE(pdev.IsSamePrivateDevmode(other.data()));
  EXPECT_FALSE(pdev.IsSamePrivateDevmode(block.data()));
}

TEST_F(OemUni3Printer, TakeOverWithoutDocumentChangesNothing) {
  ottest::ScopedPrinter printer(W("P1"), PRINTER_ACCESS_USE);
  COemPDEVUni oldPdev(printer.Get());
  COemPDEVUni newPdev(printer.Get());
  oldPdev.SetDocumentStartState(2);
  EXPECT_TRUE(newPdev.TakeOverJob(&oldPdev));
  // State 2 stays behind in the old object: without document information the call succeeds but
  // carries nothing over.
  EXPECT_EQ(newPdev.DocumentStartState(), 0u);
  EXPECT_TRUE(newPdev.TakeOverJob(nullptr));

  // The document information moves even when no private devmode was kept.
  oldPdev.SetDocumentInfo(std::make_unique<DocumentInfoUni>());
  EXPECT_TRUE(newPdev.TakeOverJob(&oldPdev));
  EXPECT_NE(newPdev.GetDocumentInfo(), nullptr);
  // Ownership moves instead of being shared, so a single PDEV object is left to free the document
  // information.
  EXPECT_EQ(oldPdev.GetDocumentInfo(), nullptr);
}

}  // namespace
}  // namespace Otrender
