#pragma once
// Modules: LoadLibrary, GetProcAddress, FreeLibrary and GetModuleHandle over
// the host's dynamic loader.
//
// A module name "x.dll" names the shared library "libx.so". A name without a
// folder is looked for, in order, among the in-process modules a test
// registered, the modules already loaded, the built-in system modules
// ("ws2_32.dll", "kernel32.dll", ...), and then as a file in the module search
// path (see pal::ModuleSearchPath). A full Windows path is mapped into the
// machine root and names the same-named library in that folder.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <wintypes.h>

// LoadLibraryExW flags, with Windows' values.
constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x00000001;
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;
constexpr DWORD LOAD_IGNORE_CODE_AUTHZ_LEVEL = 0x00000010;
constexpr DWORD LOAD_LIBRARY_AS_IMAGE_RESOURCE = 0x00000020;
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE = 0x00000040;
constexpr DWORD LOAD_LIBRARY_REQUIRE_SIGNED_TARGET = 0x00000080;
constexpr DWORD LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR = 0x00000100;
constexpr DWORD LOAD_LIBRARY_SEARCH_APPLICATION_DIR = 0x00000200;
constexpr DWORD LOAD_LIBRARY_SEARCH_USER_DIRS = 0x00000400;
constexpr DWORD LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x00000800;
constexpr DWORD LOAD_LIBRARY_SEARCH_DEFAULT_DIRS = 0x00001000;

// GetModuleHandleExW flags.
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x00000001;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x00000002;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x00000004;

// DllMain reasons: a module's exported "DllMain" is called with the module
// handle after it is loaded and before it is unloaded (not for modules loaded
// with DONT_RESOLVE_DLL_REFERENCES or as data files).
constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

// Data-file module handles carry Windows' tag bits.
#define LDR_IS_DATAFILE(h) ((reinterpret_cast<ULONG_PTR>(h) & 1) != 0)
#define LDR_IS_IMAGEMAPPING(h) ((reinterpret_cast<ULONG_PTR>(h) & 2) != 0)
#define LDR_IS_RESOURCE(h) (LDR_IS_DATAFILE(h) || LDR_IS_IMAGEMAPPING(h))

HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
HMODULE LoadLibraryA(LPCSTR lpLibFileName);
HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
HMODULE LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
BOOL FreeLibrary(HMODULE hLibModule);
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
HMODULE GetModuleHandleW(LPCWSTR lpModuleName);
HMODULE GetModuleHandleA(LPCSTR lpModuleName);
BOOL GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule);
BOOL GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule);

namespace pal {

// One entry point of an in-process or built-in module. An ordinal of 0 means
// the entry point can be bound by name only.
struct ModuleExport {
  std::string name;
  FARPROC proc = nullptr;
  WORD ordinal = 0;
};

// Converts between FARPROC and a typed function pointer. The cast goes
// through void (*)(), the one function type g++ lets every function pointer
// convert to without -Wcast-function-type.
template <class To, class From>
To ProcCast(From* fn) {
  return reinterpret_cast<To>(reinterpret_cast<void (*)()>(fn));
}

// Makes an export entry from any function.
template <class Fn>
ModuleExport Export(std::string name, Fn* fn, WORD ordinal = 0) {
  return ModuleExport{std::move(name), ProcCast<FARPROC>(fn), ordinal};
}

// Registers an in-process module under `name` (a module name such as
// "otfake.dll", or a full Windows path). A name without a folder answers every
// load whose file name matches it, wherever the path points; a name with a
// folder answers only that path. In-process modules are found before built-in
// modules and before any file. Registering a name again replaces its entry
// points and restarts its counts. An entry point named "DllMain" is called as
// the module's DllMain.
void RegisterInProcessModule(std::string_view name, std::vector<ModuleExport> exports);
// Removes the registration; handles already loaded stay usable until freed.
bool UnregisterInProcessModule(std::string_view name);
// Removes all registrations (for a test's tear-down).
void UnregisterAllInProcessModules();
// Drops one entry point of a registered module, loaded or not; later
// GetProcAddress calls for it fail with ERROR_PROC_NOT_FOUND.
bool RemoveInProcessExport(std::string_view moduleName, std::string_view exportName);

struct ModuleCounts {
  int loads = 0;  // successful LoadLibrary* / counting GetModuleHandleEx calls
  int frees = 0;  // FreeLibrary calls
  bool loaded = false;
};
ModuleCounts InProcessModuleCounts(std::string_view name);

// The entry points of a built-in system module ("ws2_32.dll"), so a test can
// register a copy with an entry point missing. Empty when there is none.
std::vector<ModuleExport> BuiltInModuleExports(std::string_view name);

// Host folders searched for a module name without a folder, in order: the
// folder of the otpal library, the folder of the program, the driver folder
// of the machine root, each entry of OT_MODULE_PATH (':'-separated), and the
// machine root's Windows\System32 folder.
std::vector<std::string> ModuleSearchPath();

// The host file of a loaded module: the shared library for a module loaded
// from a file, the file itself for a data-file module, the program for null
// or the program's handle, and, for built-in and in-process modules, the host
// path of C:\Windows\System32\<name> (or of the registered path). Empty when
// the handle names no loaded module.
std::string ModuleHostPath(HMODULE hModule);

// The Windows path of a loaded module ("C:\Windows\System32\ws2_32.dll",
// "C:\Drivers\otfake.dll"): the path it was loaded by, or, for a module found
// in a search folder inside the machine root, that folder and its name. Empty
// when the module's file lies outside the machine root (then only
// ModuleHostPath names it) or the handle names no loaded module.
WString ModuleWindowsPath(HMODULE hModule);

// The file bytes of a module loaded as a data file (or a resource-only module
// loaded with DONT_RESOLVE_DLL_REFERENCES); empty for code modules and for a
// shared library read as data, of which only the resource note is kept. The
// resource functions read resources from these bytes.
std::span<const BYTE> ModuleDataImage(HMODULE hModule);

}  // namespace pal
