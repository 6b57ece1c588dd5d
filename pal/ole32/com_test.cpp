/*
 * Checks GUID formatting, per-thread initialisation, creation from registered servers with its
 * failure codes, and the delayed unloading of servers. The fixture points the module search at the
 * test modules and offers a helper that writes the registry entry CoCreateInstance reads. The fake
 * server's live objects are observed through an environment variable. Tests that initialise COM
 * balance it themselves, as the count belongs to the thread and would carry over into the next
 * test.
 */
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include <windows.h>
#include "pal/ole32/unused.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ScopedEnv.h"

namespace {

// The fake credential component of testdata/credcomponent.
DEFINE_GUID(kFakeClass, 0xF2A5AEC9, 0x686E, 0x4C95, 0xBD, 0x6D, 0xDD, 0x58, 0xDD, 0x40, 0xE3, 0xA7);
DEFINE_GUID(kFakeInterface, 0xF8CEAD2F, 0xBF3E, 0x4DA0, 0xA9, 0x61, 0x29, 0x74, 0x14, 0xCF, 0xCA, 0x4C);
DEFINE_GUID(kOtherClass, 0x12345678, 0x1234, 0x5678, 0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78);

class ComTest : public ottest::MachineRootTest {
 protected:
  ottest::ScopedEnv m_modulePath{"OT_MODULE_PATH", ottest::BinaryDir() + "/testdata/modules"};

  // Writes the module name as the default value of the class's InprocServer32 key. A second call
  // for the same class replaces the name. A failed ASSERT in here returns from this helper only,
  // not from the calling test.
  static void Register(REFCLSID clsid, const WString& module) {
    WCHAR guid[40] = {};
    ASSERT_EQ(StringFromGUID2(clsid, guid, 40), 39);
    const WString key = WString(W("CLSID\\")) + guid + W("\\InprocServer32");
    HKEY created = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created,
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(created, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(module.c_str()),
                             static_cast<DWORD>((module.size() + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
    RegCloseKey(created);
  }
  // An unset variable reads as an empty string, which differs from both the "1" and the "0" that
  // the tests expect.
  static std::string Live() {
    const char* live = std::getenv("OTCREDFAKE_LIVE");
    return live != nullptr ? live : "";
  }
};

TEST(ComGuidText, FormatsAndChecksTheBuffer) {
  WCHAR text[40] = {};
  EXPECT_EQ(StringFromGUID2(kFakeClass, text, 40), 39);
  EXPECT_EQ(WString(text), W("{F2A5AEC9-686E-4C95-BD6D-DD58DD40E3A7}"));
  // 38 would hold the visible characters but not the terminator, so nothing is written and 0 comes
  // back.
  EXPECT_EQ(StringFromGUID2(kFakeClass, text, 38), 0);
  EXPECT_EQ(StringFromGUID2(kFakeClass, nullptr, 40), 0);
}

// The count goes 1, 2, stays at 2 when the other model is refused, then falls to 0 with two calls.
TEST_F(ComTest, InitialisationCountsPerThread) {
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  // The state is thread-local, so the multithreaded model is accepted here while the outer thread
  // is still apartment-threaded.
  std::thread([] {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);  // another thread, its own state
    CoUninitialize();
  }).join();
  CoUninitialize();
  CoUninitialize();
  CoUninitialize();  // one too many: harmless
  // A non-null start value shows that the failing call really clears the pointer.
  LPVOID object = reinterpret_cast<LPVOID>(1);
  EXPECT_EQ(CoCreateInstance(kFakeClass, nullptr, CLSCTX_INPROC_SERVER, kFakeInterface, &object),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(object, nullptr);
}

TEST_F(ComTest, CreatesARegisteredInProcessServer) {
  Register(kFakeClass, W("otcredfake.dll"));
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  IUnknown* object = nullptr;
  ASSERT_EQ(CoCreateInstance(kFakeClass, nullptr, CLSCTX_INPROC_SERVER, kFakeInterface,
                             reinterpret_cast<void**>(&object)),
            S_OK);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(Live(), "1");
  // The object must go before CoUninitialize, which frees the module that holds its code.
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(Live(), "0");
  CoUninitialize();
}

TEST_F(ComTest, TheServersAnswersAndTheDocumentedFailures) {
  Register(kFakeClass, W("otcredfake.dll"));
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(kOtherClass, nullptr, CLSCTX_INPROC_SERVER, kFakeInterface, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  // The class is registered, but the caller did not allow an in-process server, so the registry is
  // not even consulted.
  EXPECT_EQ(CoCreateInstance(kFakeClass, nullptr, CLSCTX_LOCAL_SERVER, kFakeInterface, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(kFakeClass, nullptr, CLSCTX_INPROC_SERVER, kFakeInterface, nullptr), E_POINTER);
  // kOtherClass serves here as an interface id that the fake component does not answer.
  EXPECT_EQ(CoCreateInstance(kFakeClass, nullptr, CLSCTX_INPROC_SERVER, kOtherClass, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  // The registration exists now, so the error moves from an unregistered class to a module that
  // can't be loaded.
  Register(kOtherClass, W("otmissing.dll"));
  EXPECT_EQ(CoCreateInstance(kOtherClass, nullptr, CLSCTX_INPROC_SERVER, kFakeInterface, &object),
            CO_E_DLLNOTFOUND);
  Register(kOtherClass, W("otfake.dll"));  // a module that is no COM server
  EXPECT_EQ(CoCreateInstance(kOtherClass, nullptr, CLSCTX_INPROC_SERVER, kFakeInterface, &object),
            CO_E_ERRORINDLL);
  CoUninitialize();
}

}  // namespace

namespace {

// The answer the fake module gives; the test changes it between two sweeps.
HRESULT g_comKeptCanUnload = S_FALSE;
HRESULT ComKeptCanUnloadNow() { return g_comKeptCanUnload; }

}  // namespace

// Two loads of one module are handed over and one is kept. The first sweep gets S_FALSE and leaves
// it loaded, the second gets S_OK and frees the last load, so the module is gone.
TEST_F(ComTest, AServerItsHostHasDoneWithStaysUntilItMayUnload) {
  pal::RegisterInProcessModule("comkept.dll", {pal::Export("DllCanUnloadNow", &ComKeptCanUnloadNow)});
  g_comKeptCanUnload = S_FALSE;
  HMODULE first = LoadLibraryW(W("comkept.dll"));
  HMODULE second = LoadLibraryW(W("comkept.dll"));
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(second, first);
  pal::com::KeepUnusedServer(first);
  pal::com::KeepUnusedServer(second);  // kept by one load: this one is given up
  // GetModuleHandleW adds no load, so these checks don't change what they measure.
  EXPECT_EQ(GetModuleHandleW(W("comkept.dll")), first);

  CoFreeUnusedLibraries();
  EXPECT_EQ(GetModuleHandleW(W("comkept.dll")), first) << "it says it cannot unload yet";
  g_comKeptCanUnload = S_OK;
  CoFreeUnusedLibraries();
  EXPECT_EQ(GetModuleHandleW(W("comkept.dll")), nullptr);
  pal::UnregisterInProcessModule("comkept.dll");
}
