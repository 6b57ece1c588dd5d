/*
 * Tests the Win32 module loader from loading through lookup to unloading, against three kinds of
 * module: shared objects and data files on disk, modules registered in process, and built-in
 * system modules. Most tests load by a Windows name, check the handle, its paths and its entry
 * points, then free every reference they took. Those frees matter, because a module still loaded
 * answers later loads by file name and would hide which folder a search reaches. The fixture keeps
 * process-wide state apart between tests: the detach record, the in-process registrations and
 * OT_MODULE_PATH.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pal/base/machine.h"
#include <windows.h>
#include <winsock2.h>
#include "tests/support/MachineRoot.h"
#include "tests/support/ScopedEnv.h"

namespace fs = std::filesystem;

namespace {

// Looks an export up and gives it the caller's function type. It makes no check for a missing
// export, so tests that call the result at once rely on the name being there; a wrong Fn would go
// unnoticed by the compiler.
template <class Fn>
Fn Proc(HMODULE module, LPCSTR name) {
  return pal::ProcCast<Fn>(GetProcAddress(module, name));
}

using AddFn = int (*)(int, int);
using IntFn = int (*)();
using SetFn = void (*)(int);
using HandleFn = HINSTANCE (*)();
using HookFn = void (*)(void (*)(HINSTANCE));

// The detach record lives in the test program because the fake library's own data is gone once it
// is unloaded. The hook is a plain function pointer that can carry no state, hence globals.
HINSTANCE g_detached = nullptr;
int g_detachCount = 0;
// Passed to the fake library through OtFakeSetDetachHook. Counting the calls as well as keeping
// the handle lets a test tell one detach from none or from two.
void RecordDetach(HINSTANCE module) {
  g_detached = module;
  ++g_detachCount;
}

class ModuleTest : public ottest::MachineRootTest {
 protected:
  // The globals outlive each test, so a detach seen by an earlier one must not count here.
  void SetUp() override {
    g_detached = nullptr;
    g_detachCount = 0;
  }
  void TearDown() override {
    pal::UnregisterAllInProcessModules();
  }

  static std::string FakeFolder() { return ottest::BinaryDir() + "/testdata/modules"; }
  static std::string FakeLibrary() { return FakeFolder() + "/libotfake.so"; }
  // The list is separated by colons and starts with a folder that does not exist, so each load
  // through it also shows that the search steps over a missing entry.
  void UseFakeFolder() { m_modulePath.Set("/nonexistent:" + FakeFolder()); }

  // Puts a copy of the fake module into a folder of the machine root under
  // `fileName`; answers the host path of the copy.
  static std::string CopyFake(LPCWSTR windowsFolder, const std::string& fileName = "libotfake.so") {
    const std::string folder = pal::MapPath(windowsFolder);
    fs::create_directories(folder);
    const std::string target = folder + "/" + fileName;
    fs::copy_file(FakeLibrary(), target, fs::copy_options::overwrite_existing);
    // The canonical form resolves symbolic links, so the result can be compared as text with what
    // pal::ModuleHostPath reports.
    return fs::canonical(target).string();
  }

  // Writes `bytes` to the host file behind a Windows path, creating its folders, and answers the
  // host path as mapped, not canonical. Embedded zero bytes survive, since the length comes from
  // the string. The temporary stream closes at the end of its statement, so the file is complete
  // on return.
  static std::string WriteFile(LPCWSTR windowsPath, const std::string& bytes) {
    const std::string host = pal::MapPath(windowsPath);
    fs::create_directories(fs::path(host).parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
    return host;
  }

  // Asks the dynamic linker itself, independently of the loader's own bookkeeping. RTLD_NOLOAD
  // yields a handle only for a library already resident, but that handle counts as a reference;
  // without the dlclose the check would itself keep the library from unloading.
  static bool InProcess(const std::string& path) {
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (dl) dlclose(dl);
    return dl != nullptr;
  }

  // Starts with the variable unset, so a value from the surrounding environment cannot make the
  // fake library findable. Tests opt in through UseFakeFolder.
  ottest::ScopedEnv m_modulePath{"OT_MODULE_PATH", nullptr};
};

// Follows one shared library through its whole life: four loads under different spellings share
// one handle, and only the fourth free detaches and unloads it.
TEST_F(ModuleTest, LoadsSharedLibraryByWindowsNameAndCountsReferences) {
  ASSERT_TRUE(fs::exists(FakeLibrary())) << FakeLibrary();
  UseFakeFolder();
  HMODULE first = LoadLibraryW(W("otfake.dll"));
  ASSERT_NE(first, nullptr) << GetLastError();
  EXPECT_EQ(Proc<AddFn>(first, "OtFakeAdd")(2, 3), 5);
  EXPECT_EQ(Proc<HandleFn>(first, "OtFakeModuleHandle")(), first) << "DllMain receives the module handle";
  Proc<HookFn>(first, "OtFakeSetDetachHook")(&RecordDetach);

  // Every spelling of the name gives the same module; DllMain ran once.
  EXPECT_EQ(LoadLibraryW(W("OTFAKE")), first);
  EXPECT_EQ(LoadLibraryA("OtFake.Dll"), first);
  EXPECT_EQ(LoadLibraryExW(W("otfake."), nullptr, 0), first);
  EXPECT_EQ(Proc<IntFn>(first, "OtFakeAttachCount")(), 1);
  // GetModuleHandleW takes no reference, so this lookup needs no matching free in the count below.
  EXPECT_EQ(GetModuleHandleW(W("otfake.dll")), first);
  EXPECT_EQ(pal::ModuleHostPath(first), fs::canonical(FakeLibrary()).string());
  EXPECT_EQ(pal::ModuleWindowsPath(first), WString()) << "the build tree lies outside the machine root";

  // The first load and the three respellings make four references. Three frees bring the count
  // from 4 to 1, so no detach may have happened yet.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(g_detachCount, 0) << "still referenced";
  }
  EXPECT_TRUE(InProcess(FakeLibrary()));
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(g_detachCount, 1);
  EXPECT_EQ(g_detached, first);
  EXPECT_FALSE(InProcess(FakeLibrary())) << "the last free unloads the library";

  // Clearing the last error first proves that the failing call sets the code, and that it is not
  // left over from an earlier one. The other tests use the same step.
  SetLastError(0);
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(GetModuleHandleW(W("otfake.dll")), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// The single reference is freed between the two loads, so the library's data must be set up anew.
// Had the image stayed resident, the getter would still answer 42 instead of 0.
TEST_F(ModuleTest, ReloadStartsWithFreshLibraryState) {
  UseFakeFolder();
  HMODULE module = LoadLibraryW(W("otfake.dll"));
  ASSERT_NE(module, nullptr);
  Proc<SetFn>(module, "OtFakeSetValue")(42);
  ASSERT_TRUE(FreeLibrary(module));
  module = LoadLibraryW(W("otfake.dll"));
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(Proc<IntFn>(module, "OtFakeGetValue")(), 0);
  FreeLibrary(module);
}

// Separates the two failures: a module that cannot be found or a handle that is unknown gives
// ERROR_MOD_NOT_FOUND, while a valid module without the entry point gives ERROR_PROC_NOT_FOUND.
TEST_F(ModuleTest, MissingModulesAndEntryPoints) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(W("otnothere.dll")), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(LoadLibraryW(W("otfake.dll")), nullptr) << "not in the search path without OT_MODULE_PATH";
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(LoadLibraryW(W("C:\\Vendor\\otnothere.dll")), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

  UseFakeFolder();
  HMODULE module = LoadLibraryW(W("otfake.dll"));
  ASSERT_NE(module, nullptr);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(module, "OtFakeMissing"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  // A shared object exports names only; and never its dependencies' symbols.
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(1)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  // A dlsym on a library handle also searches that library's dependencies, so simply passing the
  // name on would find the C library's malloc here.
  EXPECT_EQ(GetProcAddress(module, "malloc"), nullptr);
  EXPECT_EQ(GetProcAddress(module, "otfakeadd"), nullptr) << "entry-point names are case-sensitive";
  FreeLibrary(module);

  // A made-up handle must be recognised as unknown by its value, not followed as a pointer.
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(0x1000), "OtFakeAdd"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// A full path picks the folder, ignoring case, and the file there is libotfake.so although the
// path says OtFake.dll. The reported Windows path takes the folder's case from disk but the file
// name as the caller spelled it.
TEST_F(ModuleTest, FullWindowsPathNamesTheLibraryInThatFolder) {
  const std::string copy = CopyFake(W("C:\\Vendor\\Bin"));
  HMODULE module = LoadLibraryExW(W("c:\\vendor\\bin\\OtFake.dll"), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_EQ(pal::ModuleHostPath(module), copy);
  EXPECT_EQ(pal::ModuleWindowsPath(module), WString(W("C:\\Vendor\\Bin\\OtFake.dll")));
  EXPECT_EQ(GetModuleHandleW(W("C:\\VENDOR\\BIN\\otfake.dll")), module);
  EXPECT_EQ(GetModuleHandleW(W("otfake.dll")), module) << "a loaded module is found by its file name";
  // This load adds a second reference to the copy already loaded; OT_MODULE_PATH is unset, so no
  // search could have found it.
  EXPECT_EQ(LoadLibraryW(W("otfake.dll")), module) << "and a later load by name takes it";
  FreeLibrary(module);

  // One reference to the copy in Bin is still held here. The load must fail all the same, which
  // shows that a full path is not satisfied by a loaded module that merely has the same file name.
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(W("C:\\Vendor\\otfake.dll")), nullptr) << "only the named folder is looked in";
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  FreeLibrary(module);
  EXPECT_FALSE(InProcess(copy));
}

// Puts the same library in all three places, then takes the winner away step by step: driver
// folder, OT_MODULE_PATH, System32. The host path tells which copy was loaded.
TEST_F(ModuleTest, SearchPathOrder) {
  // The driver folder comes before OT_MODULE_PATH, which comes before System32.
  const std::string system = CopyFake(pal::SystemDirectory().c_str());
  const std::string driver = CopyFake(pal::DriverDirectory().c_str());
  UseFakeFolder();
  HMODULE module = LoadLibraryW(W("otfake.dll"));
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(pal::ModuleHostPath(module), driver);
  EXPECT_EQ(pal::ModuleWindowsPath(module), pal::DriverDirectory() + W("\\otfake.dll"));
  // The module has to be gone before the next load, which would otherwise take the loaded copy by
  // name without searching at all.
  FreeLibrary(module);

  fs::remove(driver);
  module = LoadLibraryW(W("otfake.dll"));
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(pal::ModuleHostPath(module), fs::canonical(FakeLibrary()).string());
  FreeLibrary(module);

  m_modulePath.Set(nullptr);
  module = LoadLibraryW(W("otfake.dll"));
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(pal::ModuleHostPath(module), system);
  FreeLibrary(module);

  // Even with OT_MODULE_PATH unset the path holds at least two folders, and System32 stays the
  // last of them.
  const auto path = pal::ModuleSearchPath();
  ASSERT_GE(path.size(), 2u);
  EXPECT_EQ(path.back(), pal::MapPath(pal::SystemDirectory().c_str()));
}

// OT_MODULE_PATH counts among the user folders, not as System32, so the same name fails under one
// flag and loads under the other.
TEST_F(ModuleTest, SearchFlagsNarrowTheFolders) {
  UseFakeFolder();
  SetLastError(0);
  EXPECT_EQ(LoadLibraryExW(W("otfake.dll"), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  HMODULE module = LoadLibraryExW(W("otfake.dll"), nullptr, LOAD_LIBRARY_SEARCH_USER_DIRS);
  EXPECT_NE(module, nullptr);
  FreeLibrary(module);
  // No file was put into System32 for this; the built-in module counts as living there.
  HMODULE ws2 = LoadLibraryExW(W("ws2_32.dll"), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  EXPECT_NE(ws2, nullptr);
  FreeLibrary(ws2);
}

// Each case breaks one rule: no name, a file handle that is not null, a flag bit that is not
// accepted, and two search flags that exclude each other. Three of them name a module that does
// load otherwise, so the refusal can only come from the arguments.
TEST_F(ModuleTest, RefusedArguments) {
  struct Case {
    LPCWSTR name;
    HANDLE file;
    DWORD flags;
  } const cases[] = {
      {nullptr, nullptr, 0},
      {W("ws2_32.dll"), reinterpret_cast<HANDLE>(4), 0},
      {W("ws2_32.dll"), nullptr, 0x80000000u},
      {W("ws2_32.dll"), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH | LOAD_LIBRARY_SEARCH_SYSTEM32},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryExW(c.name, c.file, c.flags), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  HMODULE handle = nullptr;
  // Pinning changes how long a module stays, which contradicts leaving its reference count alone,
  // so the pair is refused.
  EXPECT_FALSE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                  nullptr, &handle));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(GetModuleHandleExW(0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// When DllMain refuses the attach, the load has to be undone completely: a null handle, its own
// error code, and no library left in the process.
TEST_F(ModuleTest, RefusingDllMainFailsTheLoad) {
  UseFakeFolder();
  const ottest::ScopedEnv refuseAttach("OTFAKE_REFUSE_ATTACH", "1");
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(W("otfake.dll")), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
  EXPECT_FALSE(InProcess(FakeLibrary()));
  // Without running its code the module loads all the same.
  HMODULE module = LoadLibraryExW(W("otfake.dll"), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(module, nullptr);
  // The refusal variable is still set at this point. The load succeeds because DllMain is not
  // called, which the attach count of 0 confirms.
  EXPECT_EQ(Proc<IntFn>(module, "OtFakeAttachCount")(), 0);
  FreeLibrary(module);
}

// A file that exists but is no shared object gives ERROR_BAD_EXE_FORMAT, not a missing module. It
// is reached in both ways a name can match: junk.dll through libjunk.so, and otres.dll under its
// own name.
TEST_F(ModuleTest, FilesThatAreNoLoadableImage) {
  WriteFile(W("C:\\Vendor\\libjunk.so"), "this is no shared object");
  // The explicit length of 8 (3 letters, a zero byte, 4 letters) is needed, because a string built
  // from the literal alone would end at the zero byte.
  const std::string plain = WriteFile(W("C:\\Vendor\\otres.dll"), std::string("RES\0DATA", 8));
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(W("C:\\Vendor\\junk.dll")), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(W("C:\\Vendor\\otres.dll")), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);

  // A resource-only module loads when none of its code is to run.
  HMODULE resources =
      LoadLibraryExW(W("C:\\Vendor\\otres.dll"), nullptr, DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(resources, nullptr);
  const auto image = pal::ModuleDataImage(resources);
  // Comparing with the stored size shows that the image holds the whole file, including what
  // follows the zero byte.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()), image.size()), std::string("RES\0DATA", 8));
  EXPECT_EQ(pal::ModuleHostPath(resources), fs::canonical(plain).string());
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(resources, "DllMain"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(resources));
  // The one reference is already gone, so the handle is no longer known.
  EXPECT_FALSE(FreeLibrary(resources));
}

// Data-file handles are counted like modules but kept apart from them: they are invisible to
// GetModuleHandleW and offer no entry points.
TEST_F(ModuleTest, DataFileHandles) {
  WriteFile(W("C:\\Vendor\\otres.dll"), "0123456789");
  HMODULE data = LoadLibraryExW(W("C:\\Vendor\\OTRES.DLL"), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(LDR_IS_DATAFILE(data));
  EXPECT_FALSE(LDR_IS_IMAGEMAPPING(data));
  EXPECT_EQ(pal::ModuleDataImage(data).size(), 10u);
  // The exclusive variant shares the handle of the plain one and adds a reference, so `data` needs
  // two frees below and the third fails. The image-resource load of the same file gets a handle of
  // its own.
  EXPECT_EQ(LoadLibraryExW(W("C:\\Vendor\\otres.dll"), nullptr, LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE), data);
  HMODULE image = LoadLibraryExW(W("C:\\Vendor\\otres"), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(LDR_IS_IMAGEMAPPING(image));
  EXPECT_NE(image, data);
  EXPECT_EQ(GetModuleHandleW(W("otres.dll")), nullptr) << "data files are no loaded modules";
  EXPECT_EQ(GetProcAddress(data, "anything"), nullptr);
  EXPECT_TRUE(FreeLibrary(data));
  EXPECT_TRUE(FreeLibrary(data));
  EXPECT_FALSE(FreeLibrary(data));
  EXPECT_TRUE(FreeLibrary(image));
  // Once the last reference is freed, the old handle gives an empty image instead of stale bytes.
  EXPECT_TRUE(pal::ModuleDataImage(data).empty());

  SetLastError(0);
  EXPECT_EQ(LoadLibraryExW(W("C:\\Vendor\\missing.dll"), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// ScanOpen and ScanClose return different values, so a call through a looked-up pointer shows
// which function was bound.
int ScanOpen() { return 7; }
int ScanClose() { return 8; }
// A balance rather than a total: attach adds one and detach takes one away. The fixture does not
// reset it, so every load of otscan.dll must be matched by a free.
int g_scanAttach = 0;
BOOL ScanDllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) ++g_scanAttach;
  if (reason == DLL_PROCESS_DETACH) --g_scanAttach;
  return TRUE;
}

// Walks a registered module through load, lookup, export removal, free and unregistration. The
// exported DllMain is run by the loader on the first load and the last free, just as for a library
// on disk.
TEST_F(ModuleTest, InProcessModules) {
  pal::RegisterInProcessModule("otscan.dll", {pal::Export("ScanOpen", &ScanOpen, 3),
                                              pal::Export("ScanClose", &ScanClose),
                                              pal::Export("DllMain", &ScanDllMain)});
  EXPECT_EQ(pal::InProcessModuleCounts("otscan.dll").loads, 0);
  HMODULE byName = LoadLibraryW(W("OTSCAN"));
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(g_scanAttach, 1);
  HMODULE byPath = LoadLibraryA("D:\\Anywhere\\otscan.dll");
  EXPECT_EQ(byPath, byName) << "a registration without a folder answers any path";
  EXPECT_EQ(Proc<IntFn>(byName, "ScanOpen")(), 7);
  // ScanOpen was registered with ordinal 3, so that number finds it as its name does; 4 was given
  // to no export.
  EXPECT_EQ(Proc<IntFn>(byName, MAKEINTRESOURCEA(3))(), 7);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(byName, MAKEINTRESOURCEA(4)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(pal::ModuleWindowsPath(byName), WString(W("C:\\Windows\\System32\\otscan.dll")));

  // Removal acts on the module while it is loaded, and answers false once the export is gone.
  EXPECT_TRUE(pal::RemoveInProcessExport("otscan.dll", "ScanClose"));
  EXPECT_FALSE(pal::RemoveInProcessExport("otscan.dll", "ScanClose"));
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(byName, "ScanClose"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

  // The counters tally calls, not open references: two loads give loads 2, and after both frees it
  // is frees that reads 2, while `loaded` tells the current state.
  auto counts = pal::InProcessModuleCounts("otscan.dll");
  EXPECT_EQ(counts.loads, 2);
  EXPECT_EQ(counts.frees, 0);
  EXPECT_TRUE(counts.loaded);
  FreeLibrary(byName);
  FreeLibrary(byPath);
  counts = pal::InProcessModuleCounts("otscan.dll");
  EXPECT_EQ(counts.frees, 2);
  EXPECT_FALSE(counts.loaded);
  EXPECT_EQ(g_scanAttach, 0);

  EXPECT_TRUE(pal::UnregisterInProcessModule("otscan.dll"));
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(W("otscan.dll")), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// A name registered without a folder wins over the library on disk, while one registered with a
// full path answers that path in any case but not the bare file name.
TEST_F(ModuleTest, InProcessModulesComeFirstAndPathRegistrationsMatchOnlyTheirPath) {
  UseFakeFolder();
  pal::RegisterInProcessModule("otfake.dll", {pal::Export("OtFakeAdd", &ScanOpen)});
  HMODULE module = LoadLibraryW(W("otfake.dll"));
  ASSERT_NE(module, nullptr);
  // The name is bound to ScanOpen, so the result 7 proves that the registered module answered. It
  // is called as IntFn because ScanOpen takes no arguments.
  EXPECT_EQ(Proc<IntFn>(module, "OtFakeAdd")(), 7);
  EXPECT_FALSE(InProcess(FakeLibrary()));
  FreeLibrary(module);

  pal::RegisterInProcessModule("C:\\Program Files\\Vendor\\otmon.dll", {pal::Export("TdmExecDocMon", &ScanOpen)});
  module = LoadLibraryW(W("c:\\program files\\vendor\\OTMON.DLL"));
  EXPECT_NE(module, nullptr);
  FreeLibrary(module);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(W("otmon.dll")), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// Built-in modules are not loaded until asked for, answer to their bare name or their System32
// path, and unload when the last reference goes.
TEST_F(ModuleTest, BuiltInSystemModules) {
  EXPECT_EQ(GetModuleHandleW(W("ws2_32.dll")), nullptr) << "not loaded yet";
  HMODULE ws2 = LoadLibraryW(W("ws2_32.dll"));
  ASSERT_NE(ws2, nullptr);
  EXPECT_EQ(LoadLibraryA("WS2_32"), ws2);
  EXPECT_EQ(LoadLibraryW(W("C:\\Windows\\System32\\Ws2_32.dll")), ws2);
  EXPECT_EQ(GetModuleHandleA("ws2_32"), ws2);
  EXPECT_EQ(pal::ModuleWindowsPath(ws2), WString(W("C:\\Windows\\System32\\ws2_32.dll")));
  EXPECT_EQ(pal::ProcCast<void*>(GetProcAddress(ws2, "WSAStartup")), pal::ProcCast<void*>(&WSAStartup));
  // An ordinal and a name must lead to the same function, since callers may bind by either.
  EXPECT_EQ(GetProcAddress(ws2, MAKEINTRESOURCEA(115)), GetProcAddress(ws2, "WSAStartup"));

  HMODULE wsock = LoadLibraryW(W("wsock32.dll"));
  ASSERT_NE(wsock, nullptr);
  EXPECT_NE(wsock, ws2);
  EXPECT_NE(GetProcAddress(wsock, "WSAStartup"), nullptr);
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(W("C:\\Other\\ws2_32.dll")), nullptr) << "system modules live in System32 only";
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // Three loads returned `ws2`: by name, through the ANSI call without extension, and by System32
  // path. GetModuleHandleA added nothing, so three frees empty the count.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(FreeLibrary(ws2));
  EXPECT_TRUE(FreeLibrary(wsock));
  EXPECT_EQ(GetModuleHandleW(W("ws2_32.dll")), nullptr);
}

// GetModuleHandleA works without a load before it because kernel32 is resident, and freeing it
// succeeds without unloading it. The functions found by name must work together with the directly
// linked ones.
TEST_F(ModuleTest, LoaderReachedThroughKernel32) {
  // The pattern of product code that binds the loader itself by name.
  HMODULE kernel = GetModuleHandleA("KERNEL32");
  ASSERT_NE(kernel, nullptr) << "kernel32 is always loaded";
  auto loadEx = Proc<decltype(&LoadLibraryExA)>(kernel, "LoadLibraryExA");
  auto getProc = Proc<decltype(&GetProcAddress)>(kernel, "GetProcAddress");
  auto freeLib = Proc<decltype(&FreeLibrary)>(kernel, "FreeLibrary");
  ASSERT_TRUE(loadEx && getProc && freeLib);
  HMODULE ws2 = loadEx("ws2_32.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(ws2, nullptr);
  EXPECT_NE(getProc(ws2, "gethostbyname"), nullptr);
  EXPECT_TRUE(freeLib(ws2));
  EXPECT_TRUE(FreeLibrary(kernel)) << "freeing a resident module keeps it";
  EXPECT_EQ(GetModuleHandleW(W("kernel32.dll")), kernel);
}

// A registration under a system module's name takes precedence over the built-in one. Starting
// from the built-in export list keeps the other entry points working, so only the removed one can
// make a caller fail.
TEST_F(ModuleTest, SocketLibraryWithAMissingEntryPoint) {
  // A test stands in a system module with one entry point less.
  auto exports = pal::BuiltInModuleExports("ws2_32.dll");
  ASSERT_FALSE(exports.empty());
  pal::RegisterInProcessModule("ws2_32.dll", exports);
  ASSERT_TRUE(pal::RemoveInProcessExport("ws2_32.dll", "getaddrinfo"));
  HMODULE ws2 = LoadLibraryW(W("ws2_32.dll"));
  ASSERT_NE(ws2, nullptr);
  EXPECT_NE(GetProcAddress(ws2, "WSAStartup"), nullptr);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(ws2, "getaddrinfo"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  FreeLibrary(ws2);
  EXPECT_EQ(pal::InProcessModuleCounts("ws2_32.dll").frees, 1);
}

// Its address lies in the test executable, which is what the lookup by address needs to find the
// program module.
int FunctionOfTheProgram() { return 1; }

// Lookups by address pass the pointer in the name parameter, hence the casts. They also leave the
// reference count alone, so nothing has to be freed here.
TEST_F(ModuleTest, ProgramAndResidentModules) {
  HMODULE program = GetModuleHandleW(nullptr);
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(pal::ModuleHostPath(program), fs::canonical("/proc/self/exe").string());
  EXPECT_EQ(pal::ModuleHostPath(nullptr), pal::ModuleHostPath(program));
  HMODULE fromAddress = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(&FunctionOfTheProgram), &fromAddress));
  EXPECT_EQ(fromAddress, program);

  // The stand-in's own library is in the process from the start.
  HMODULE otpal = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(&GetUserNameW), &otpal));
  EXPECT_NE(otpal, program);
  EXPECT_EQ(fs::path(pal::ModuleHostPath(otpal)).filename(), "libotpal.so");
  EXPECT_EQ(GetModuleHandleW(W("otpal.dll")), otpal);
  HMODULE kernel = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 reinterpret_cast<LPCWSTR>(&LoadLibraryW), &kernel));
  EXPECT_EQ(kernel, GetModuleHandleW(W("kernel32.dll"))) << "the loader functions are kernel32's";
}

// Unlike GetModuleHandleW, the Ex form takes a reference unless told otherwise. The load, the
// lookup by name and the lookup by address make three, so two frees leave one.
TEST_F(ModuleTest, GetModuleHandleExCountsAndPins) {
  UseFakeFolder();
  HMODULE module = LoadLibraryW(W("otfake.dll"));
  ASSERT_NE(module, nullptr);
  HMODULE counted = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(0, W("otfake.dll"), &counted));
  EXPECT_EQ(counted, module);
  HMODULE byAddress = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                 reinterpret_cast<LPCWSTR>(GetProcAddress(module, "OtFakeAdd")), &byAddress));
  EXPECT_EQ(byAddress, module);
  FreeLibrary(module);
  FreeLibrary(module);
  EXPECT_TRUE(InProcess(FakeLibrary())) << "one reference left";
  HMODULE pinned = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, W("otfake.dll"), &pinned));
  // These two frees are one more than the reference left before pinning, which would unload a
  // module that is not pinned. Nothing in this test takes the pin back; the tests that expect the
  // library to have left the process stand above it.
  FreeLibrary(module);
  FreeLibrary(module);
  EXPECT_TRUE(InProcess(FakeLibrary())) << "a pinned module stays";
  EXPECT_EQ(GetModuleHandleW(W("otfake.dll")), module);

  // Starts from a value that is not null, to show that a failed lookup clears the output handle
  // and does not just leave it untouched.
  HMODULE none = reinterpret_cast<HMODULE>(1);
  EXPECT_FALSE(GetModuleHandleExW(0, W("otnothere.dll"), &none));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

}  // namespace
