// The module's entry points and class factory, and its self-unload thread
// on Windows versions before 6.1.

#include "ui/shell/Module.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/MachineRoot.h"
#include "ui/common/ModuleState.h"
#include "ui/shell/OemUITestSupport.h"

namespace Otui {
namespace {

// An outer object offered for aggregation, which the factory refuses.
class OemUIInterfaceOuter final : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

TEST(OemUIModule, ClassObjectsOfBothClassesAndTheirRefusals) {
  EXPECT_EQ(DllGetClassObject(CLSID_OEMUI, IID_IClassFactory, nullptr), E_POINTER);
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(DllGetClassObject(CLSID_OEMRENDER, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(DllGetClassObject(CLSID_OEMUI, IID_IPrintOemUI, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(DllCanUnloadNow(), S_OK) << "the factory of a failed query is gone";

  for (const CLSID* clsid : {&CLSID_OEMUI, &CLSID_OEMPTPROVIDER}) {
    void* factoryOut = nullptr;
    ASSERT_EQ(DllGetClassObject(*clsid, IID_IClassFactory, &factoryOut), S_OK);
    auto* factory = static_cast<IClassFactory*>(factoryOut);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "a live factory keeps the module";
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
    void* object = reinterpret_cast<void*>(1);
    OemUIInterfaceOuter outer;
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    // Whatever the class: IUnknown and both plug-in interfaces give a plug-in
    // object; no other interface is served.
    for (const IID* iid : {&IID_IUnknown, &IID_IPrintOemUI, &IID_IPrintOemUI2}) {
      object = nullptr;
      ASSERT_EQ(factory->CreateInstance(nullptr, *iid, &object), S_OK);
      void* plugIn = nullptr;
      EXPECT_EQ(static_cast<IUnknown*>(object)->QueryInterface(IID_IPrintOemUI2, &plugIn), S_OK);
      static_cast<IUnknown*>(plugIn)->Release();
      factory->Release();  // the object alone keeps the module now
      EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "a live object keeps the module";
      static_cast<IUnknown*>(object)->Release();
      EXPECT_EQ(DllCanUnloadNow(), S_OK);
      ASSERT_EQ(DllGetClassObject(*clsid, IID_IClassFactory, &factoryOut), S_OK);
      factory = static_cast<IClassFactory*>(factoryOut);
    }
    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemDriverUni, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "a server lock keeps the module";
    ASSERT_EQ(DllGetClassObject(*clsid, IID_IUnknown, &factoryOut), S_OK);
    factory = static_cast<IClassFactory*>(factoryOut);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
  }
}

// The in-process module's attach only: its detach would hand back the
// framework state that this program's other tests go on using.
BOOL OemUISelfUnloadDllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) AttachModule(module);
  return TRUE;
}

// Before Windows 6.1 an answer keeps the module loaded a while, one thread
// at a time; from 6.1 on it only answers. The module is this program's
// in-process copy, loaded by name as the core loads it.
class OemUISelfUnload : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    pal::RegisterInProcessModule(ottest::kOemUIModuleName,
                                 {pal::Export("DllMain", &OemUISelfUnloadDllMain),
                                  pal::Export("DllGetClassObject", &Otui::DllGetClassObject),
                                  pal::Export("DllCanUnloadNow", &Otui::DllCanUnloadNow)});
    m_module = LoadLibraryW(W("otui.dll"));
    ASSERT_NE(m_module, nullptr);
    ResetVersionAnswer();
  }
  void TearDown() override {
    // A thread still waiting keeps its load: the registration goes, the
    // thread frees its handle when it wakes.
    if (m_module != nullptr) FreeLibrary(m_module);
    ResetVersionAnswer();
    SetSelfUnloadDelay(2000);
    pal::UnregisterInProcessModule(ottest::kOemUIModuleName);
  }

  static int Loads() { return pal::InProcessModuleCounts(ottest::kOemUIModuleName).loads; }
  static int Frees() { return pal::InProcessModuleCounts(ottest::kOemUIModuleName).frees; }

  // Waits for the pending thread to give its load back (bounded: the test
  // fails rather than hangs).
  static bool WaitForSelfUnload() {
    for (int i = 0; i < 3000 && IsSelfUnloadPending(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !IsSelfUnloadPending();
  }

  HMODULE m_module = nullptr;
};

TEST_F(OemUISelfUnload, OnOlderWindowsEachAnswerPinsTheModuleOnceAtATime) {
  ASSERT_TRUE(pal::SetWindowsVersion(6, 0, 6002));
  SetSelfUnloadDelay(5);
  const int loads = Loads();
  const int frees = Frees();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  EXPECT_EQ(Loads(), loads + 1);
  ASSERT_TRUE(WaitForSelfUnload());
  // The thread's free lands after its exit has unwound.
  for (int i = 0; i < 3000 && Frees() == frees; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Frees(), frees + 1);
  // Idle again: the next answer starts a new thread.
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  EXPECT_EQ(Loads(), loads + 2);
  ASSERT_TRUE(WaitForSelfUnload());
}

TEST_F(OemUISelfUnload, FromWindows7OnItOnlyAnswers) {
  ASSERT_TRUE(pal::SetWindowsVersion(6, 1, 7601));
  const int loads = Loads();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  EXPECT_EQ(Loads(), loads);
  EXPECT_FALSE(IsSelfUnloadPending());
}

// Last of its suite: the thread it leaves waits past the test.
TEST_F(OemUISelfUnload, OneThreadIsPendingAtATime) {
  ASSERT_TRUE(pal::SetWindowsVersion(6, 0, 6002));
  // Long enough to outlast the test: the second answer finds it pending.
  SetSelfUnloadDelay(600000);
  const int loads = Loads();
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  EXPECT_EQ(Loads(), loads + 1);
  EXPECT_TRUE(IsSelfUnloadPending());
}

}  // namespace
}  // namespace Otui
