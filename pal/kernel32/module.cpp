/*
 * Loads, finds and frees modules for the Win32 loader calls, on top of dlopen and tables of
 * exports. A name becomes a ModuleName, LoadLibraryLocked tries the possible sources in a fixed
 * order, and the result is kept as a Module in LoaderState. A handle is that Module's address with
 * its tag bits, which FindModule turns back. The helpers that touch the state expect the caller to
 * hold its lock. Loads raise a reference count, and FreeLibrary unloads at zero unless the module
 * is pinned.
 */
#include <libloaderapi.h>

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

#include "pal/base/ansitext.h"
#include "pal/base/hostfile.h"
#include "pal/base/immortal.h"
#include "pal/base/machine.h"
#include "pal/base/module_internal.h"
#include "pal/base/utf.h"
#include "pal/kernel32/moduleimage.h"
#include "pal/kernel32/resfile.h"
#include <winbase.h>

namespace {

using pal::ModuleExport;
std::string Utf16ToUtf8(WStringView text) { return pal::utf::ToUtf8(text); }
WString Utf8ToUtf16(std::string_view text) { return pal::utf::ToUtf16(text); }

// The system modules the stand-in serves itself, under their Windows names.
// wsock32 is the older socket library; it answers the same calls.
const pal::detail::BuiltInModule kBuiltInModules[] = {
    {"kernel32.dll", &pal::detail::Kernel32Exports, true},
    {"ws2_32.dll", &pal::detail::Ws2_32Exports, false},
    {"wsock32.dll", &pal::detail::Ws2_32Exports, false},
    {"iphlpapi.dll", &pal::detail::IphlpapiExports, false},
    {"inetmib1.dll", &pal::detail::Inetmib1Exports, false},
    {"shlwapi.dll", &pal::detail::ShlwapiExports, false},
    {"hhctrl.ocx", &pal::detail::HhctrlExports, false},
    {"shell32.dll", &pal::detail::Shell32Exports, false},
    {"comdlg32.dll", &pal::detail::Comdlg32Exports, false},
};

// Any one of these sends a load down the data path of LoadLibraryLocked, where neither
// registrations nor built-in modules are considered and no DllMain runs.
constexpr DWORD kDataFlags =
    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE | LOAD_LIBRARY_AS_IMAGE_RESOURCE;
constexpr DWORD kSearchFlags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_APPLICATION_DIR |
                               LOAD_LIBRARY_SEARCH_USER_DIRS | LOAD_LIBRARY_SEARCH_SYSTEM32 |
                               LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
// LoadLibraryExW refuses any bit outside this set. Some of the accepted bits, such as
// LOAD_WITH_ALTERED_SEARCH_PATH, change nothing in the search itself.
constexpr DWORD kKnownFlags = DONT_RESOLVE_DLL_REFERENCES | kDataFlags | LOAD_WITH_ALTERED_SEARCH_PATH |
                              LOAD_IGNORE_CODE_AUTHZ_LEVEL | LOAD_LIBRARY_REQUIRE_SIGNED_TARGET | kSearchFlags;

using DllMainFn = BOOL (*)(HINSTANCE, DWORD, LPVOID);

// Names ------------------------------------------------------------------------

WCHAR Fold(WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c + (u'a' - u'A')) : c; }

// Case-folded, with "/" as "\", so two spellings of one Windows path compare equal.
WString Normalized(WStringView s) {
  WString out;
  out.reserve(s.size());
  for (WCHAR c : s) out += c == u'/' ? u'\\' : Fold(c);
  return out;
}

// A colon counts as well, so "c:x.dll" is a path and is not looked for in the search folders.
bool HasFolder(WStringView name) { return name.find_first_of(u"\\/:") != WStringView::npos; }

WString FileNamePart(WStringView name) {
  const size_t sep = name.find_last_of(u"\\/:");
  return WString(sep == WStringView::npos ? name : name.substr(sep + 1));
}

// Windows appends ".dll" to a module name without an extension; a trailing
// "." says the name has none.
WString WithDefaultExtension(WStringView name) {
  // Looks at the file name alone, so a dot in a folder does not count: "C:\v1.2\foo" becomes
  // "C:\v1.2\foo.dll", "foo." becomes "foo", and "foo.drv" stays as it is.
  WString full(name);
  const WString base = FileNamePart(name);
  if (!base.empty() && base.back() == u'.')
    full.pop_back();
  else if (base.find(u'.') == WString::npos)
    full += u".dll";
  return full;
}

bool EndsWithNoCase(WStringView s, WStringView suffix) {
  // The size test comes first because the subtraction would wrap around for a string shorter than
  // the suffix.
  return s.size() >= suffix.size() && Normalized(s.substr(s.size() - suffix.size())) == Normalized(suffix);
}

// "x.dll" is built as "libx.so"; any other extension stays in the name
// ("x.drv" -> "libx.drv.so") so that two modules differing only by it stay apart.
std::string SharedLibraryName(WStringView fileName) {
  // The stem keeps its case, so "Foo.DLL" gives "libFoo.so"; FindFileNoCase then finds the file
  // whatever its spelling on disk.
  WStringView stem = fileName;
  if (EndsWithNoCase(stem, u".dll")) stem.remove_suffix(4);
  return "lib" + Utf16ToUtf8(stem) + ".so";
}

std::string ParentFolder(const std::string& path) {
  // "/usr/lib/x" gives "/usr/lib", "/x" gives "/" and a name without a slash gives an empty
  // string, which AddFolder and FindFileNoCase both pass over.
  const size_t sep = path.find_last_of('/');
  if (sep == std::string::npos) return {};
  return sep == 0 ? std::string("/") : path.substr(0, sep);
}

std::string RealPath(const std::string& path) {
  // realpath resolves links and needs the file to exist, so one file has one spelling here however
  // it was reached. An empty answer means it could not be resolved.
  char buffer[PATH_MAX];
  if (path.empty() || !::realpath(path.c_str(), buffer)) return {};
  return buffer;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Finds `name` in `folder` as Windows would: without regard to case.
std::string FindFileNoCase(const std::string& folder, const std::string& name) {
  if (folder.empty() || name.empty()) return {};
  const std::string exact = folder + "/" + name;
  // The exact spelling wins before the folder is scanned. Otherwise, with two files differing only
  // by case, the answer would depend on the order readdir lists them in.
  if (IsRegularFile(exact)) return exact;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
  if (!dir) return {};
  while (const dirent* entry = ::readdir(dir.get())) {
    if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
      const std::string candidate = folder + "/" + entry->d_name;
      // A folder or other non-file that matches the name is passed over and the scan goes on.
      if (IsRegularFile(candidate)) return candidate;
    }
  }
  return {};
}

std::string ProgramPath() { return RealPath("/proc/self/exe"); }

std::string OtpalFolder() {
  Dl_info info{};
  // dladdr on a function of this file names the object that holds this code, wherever it was
  // installed.
  if (::dladdr(reinterpret_cast<void*>(&LoadLibraryExW), &info) == 0 || !info.dli_fname) return {};
  return ParentFolder(RealPath(info.dli_fname));
}

void AddFolder(std::vector<std::string>& folders, const std::string& folder) {
  if (folder.empty()) return;
  // The first position of a folder is kept, so a later duplicate cannot change the search order.
  // Folders are compared as text.
  for (const auto& known : folders)
    if (known == folder) return;
  folders.push_back(folder);
}

void AddProductFolders(std::vector<std::string>& folders) {
  AddFolder(folders, OtpalFolder());
  AddFolder(folders, ParentFolder(ProgramPath()));
  AddFolder(folders, pal::MapPath(pal::DriverDirectory().c_str()));
}

void AddUserFolders(std::vector<std::string>& folders) {
  const char* list = std::getenv("OT_MODULE_PATH");
  if (!list) return;
  // The list is separated by colons. An empty entry, as in "/a::/b", becomes an empty string that
  // AddFolder drops, so it does not stand for the current folder.
  std::string_view rest(list);
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    AddFolder(folders, std::string(rest.substr(0, colon)));
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
}

std::vector<std::string> SearchFolders(DWORD flags) {
  // The order is product folders, user folders, then the system folder, and the first hit wins.
  // Without a search flag all three groups are used, as with LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
  // LOAD_LIBRARY_SEARCH_SYSTEM32 alone leaves just the system folder.
  // LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR adds nothing here, so alone it gives an empty list.
  std::vector<std::string> folders;
  const DWORD search = flags & kSearchFlags;
  if (search == 0 || (search & (LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)))
    AddProductFolders(folders);
  if (search == 0 || (search & (LOAD_LIBRARY_SEARCH_USER_DIRS | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)))
    AddUserFolders(folders);
  if (search == 0 || (search & (LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)))
    AddFolder(folders, pal::MapPath(pal::SystemDirectory().c_str()));
  return folders;
}

// A module name as the loader needs it: with its default extension, whether
// it names a folder, its file name, and the mapped host folder for a path.
struct ModuleName {
  // Must stay declared before fileName: members are initialized in order of declaration, and
  // fileName is computed from it.
  WString full;
  WString fileName;
  bool hasFolder = false;
  std::string hostFolder;  // for a path
  WString windowsPath;     // absolute Windows path, for a path

  // When the path cannot be mapped, hostFolder and windowsPath stay empty. Folders then returns no
  // folder, and a search ends without a file instead of falling back to the search path.
  explicit ModuleName(WStringView name) : full(WithDefaultExtension(name)), fileName(FileNamePart(full)) {
    hasFolder = HasFolder(full);
    if (hasFolder) {
      const std::string mapped = pal::MapPath(full.c_str());
      if (!mapped.empty()) {
        hostFolder = ParentFolder(mapped);
        windowsPath = pal::UnmapPath(mapped);
      }
    }
  }

  // A name with a folder is looked for in that folder alone, whatever the search flags say.
  std::vector<std::string> Folders(DWORD flags) const {
    if (hasFolder) return hostFolder.empty() ? std::vector<std::string>{} : std::vector<std::string>{hostFolder};
    return SearchFolders(flags);
  }

  // Decides whether a built-in module may answer for the name. A bare name counts as one of the
  // system folder; a path must name that very folder, so a path to a kernel32.dll elsewhere does
  // not get the built-in one.
  bool InSystemFolder() const {
    if (!hasFolder) return true;
    const size_t sep = windowsPath.find_last_of(u'\\');
    return sep != WString::npos &&
           Normalized(WStringView(windowsPath).substr(0, sep)) == Normalized(pal::SystemDirectory());
  }
};

// Loader state -------------------------------------------------------------------

struct Registration {
  // As given at registration, without the default extension added; LoadInProcess builds the
  // reported path from it.
  std::string name;
  WString match;  // normalized name with its default extension
  // A registration with a folder matches the full name alone. One without a folder matches the
  // file name, whatever folder the caller put before it.
  bool hasFolder = false;
  std::vector<ModuleExport> exports;
  // Both counters outlive the loaded module and are not reset when it is unloaded, so they can be
  // compared after the last free.
  int loads = 0;
  int frees = 0;
};

enum class Kind { Program, Library, BuiltIn, InProcess, DataFile };

// One loaded module of any kind. Its address is its handle apart from the tag, so it must not be
// moved or copied while it is loaded.
struct Module {
  Kind kind = Kind::Library;
  std::string key;  // identity: two loads with the same key share the module
  // Libraries are kept under their Windows name, "x.dll" for libx.so, since that is what callers
  // ask for.
  WString fileName;  // normalized, for look-ups by name
  WString windowsPath;
  std::string hostPath;
  void* dl = nullptr;
  // Tells which shared object the module is. OwnSymbol and FindModuleByAddress compare it with the
  // owner that dladdr1 reports.
  const link_map* map = nullptr;
  // Shared with the table of registrations, so the exports stay valid for a loaded module after
  // its name is unregistered or registered anew.
  std::shared_ptr<Registration> registration;
  std::vector<ModuleExport> builtInExports;
  std::vector<BYTE> image;  // a data file's bytes; of a shared library read as data, its resources only
  // Set when image is not the whole file; ModuleDataImage then returns nothing instead of passing
  // a part off as the file.
  bool imageIsResources = false;
  // The resources in image, once read (resourcesRead); empty when it holds none.
  std::optional<pal::res::ResFileView> resources;
  bool resourcesRead = false;
  ULONG_PTR tag = 0;  // data-file tag bits of the handle
  int refs = 0;
  bool pinned = false;    // never unloaded (the program, resident and pinned modules)
  bool ownsDl = false;    // dlclose at the last free
  bool attached = false;  // DllMain ran for attach
  uint64_t order = 0;     // load order: the first of two same-named modules wins a look-up

  // The table to search instead of the dynamic symbols. Null means the module has none, and
  // ExportOf goes on to dlsym or, for a data file, gives up.
  const std::vector<ModuleExport>* Exports() const {
    if (registration) return &registration->exports;
    if (kind == Kind::BuiltIn) return &builtInExports;
    return nullptr;
  }
};

struct LoaderState {
  // Recursive because DllMain runs while the lock is held and may itself call loader functions on
  // the same thread.
  std::recursive_mutex lock;
  // The key is the Module's address without tag bits. Holding each one by pointer keeps that
  // address fixed while the map grows and shrinks.
  std::map<ULONG_PTR, std::unique_ptr<Module>> modules;  // by address
  std::map<WString, std::shared_ptr<Registration>> registrations;
  uint64_t nextOrder = 1;
};

// The state is made at first use, so a static initializer elsewhere can already load modules.
LoaderState& State() {
  static pal::detail::Immortal<LoaderState> state;
  return state.Get();
}

// A Module is aligned to at least four bytes, which leaves the two low bits for the tag. A module
// at 0x5000 with tag 2 has the handle 0x5002.
HMODULE HandleOf(const Module& module) {
  return reinterpret_cast<HMODULE>(reinterpret_cast<ULONG_PTR>(&module) | module.tag);
}

// Looks the handle up and never follows it as a pointer, so a stale or made-up value gives null.
// The tag has to agree too: 0x5001 is not found when the module at 0x5000 has tag 2.
Module* FindModule(HMODULE handle) {
  const auto value = reinterpret_cast<ULONG_PTR>(handle);
  auto& modules = State().modules;
  const auto it = modules.find(value & ~ULONG_PTR{3});
  if (it == modules.end() || it->second->tag != (value & 3)) return nullptr;
  return it->second.get();
}

Module* FindByKey(const std::string& key) {
  // The kinds use different forms of key ("program", "builtin:", "inproc:", "data" with the tag,
  // or an absolute host path), so one file loaded both as code and as data gives two modules.
  for (auto& [address, module] : State().modules)
    if (module->key == key) return module.get();
  return nullptr;
}

Module& AddModule(std::unique_ptr<Module> module) {
  // Numbers only rise and are not reused. FindLoadedByName needs them because the map is sorted by
  // address, which says nothing about load order.
  module->order = State().nextOrder++;
  Module& added = *module;
  State().modules.emplace(reinterpret_cast<ULONG_PTR>(module.get()), std::move(module));
  return added;
}

void EraseModule(Module* module) { State().modules.erase(reinterpret_cast<ULONG_PTR>(module)); }

WString SystemPathOf(WStringView fileName) { return pal::SystemDirectory() + u"\\" + WString(fileName); }

const link_map* LinkMapOf(void* dl) {
  link_map* map = nullptr;
  if (!dl || ::dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
  return map;
}

void* ProgramDl() {
  // The handle for the program is opened once and never closed.
  static void* dl = ::dlopen(nullptr, RTLD_NOW);
  return dl;
}

// A symbol of this very shared object: dlsym also searches the object's
// dependencies, which GetProcAddress never does.
void* OwnSymbol(const Module& module, const char* name) {
  if (!module.dl) return nullptr;
  ::dlerror();
  void* symbol = ::dlsym(module.dl, name);
  if (!symbol) return nullptr;
  Dl_info info{};
  link_map* owner = nullptr;
  // dlsym on the program's handle searches the libraries loaded with it as well, so the owner of
  // the found symbol is compared with the module's own link map. A symbol that came from another
  // object counts as not found.
  if (::dladdr1(symbol, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0) return nullptr;
  return owner == module.map ? symbol : nullptr;
}

FARPROC ExportOf(const Module& module, LPCSTR procName) {
  // A "name" whose value fits in 16 bits is an ordinal and must not be read as a string. The
  // choice in the loop below therefore compares e.name only for real names.
  const bool byOrdinal = IS_INTRESOURCE(procName);
  const auto ordinal = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(procName));
  if (const auto* exports = module.Exports()) {
    for (const auto& e : *exports) {
      // An export without a name is bound by its ordinal only.
      if (byOrdinal ? (e.ordinal != 0 && e.ordinal == ordinal) : (!e.name.empty() && e.name == procName))
        return e.proc;
    }
    // A module with an export table ends here, so a name missing from the table is not looked up
    // with dlsym.
    return nullptr;
  }
  if (byOrdinal || module.kind == Kind::DataFile) return nullptr;  // shared objects export names only
  return reinterpret_cast<FARPROC>(OwnSymbol(module, procName));  // dlsym hands out code as void*
}

DllMainFn DllMainOf(const Module& module) { return pal::ProcCast<DllMainFn>(ExportOf(module, "DllMain")); }

// Runs DllMain for attach; a module whose DllMain refuses is unloaded again.
bool Attach(Module& module) {
  if (DllMainFn dllMain = DllMainOf(module)) {
    // A null last argument is what DllMain gets for a load at run time, as opposed to one at
    // process start.
    if (!dllMain(HandleOf(module), DLL_PROCESS_ATTACH, nullptr)) {
      // Windows also sends a detach after a refused attach. `attached` stays false, and the caller
      // has to remove the module and close its library.
      dllMain(HandleOf(module), DLL_PROCESS_DETACH, nullptr);
      return false;
    }
    module.attached = true;
  }
  return true;
}

void Unload(Module* module) {
  if (module->attached) {
    // Cleared before the call, so that DllMain cannot be sent a second detach. A module loaded
    // with DONT_RESOLVE_DLL_REFERENCES was never attached and gets no call.
    module->attached = false;
    if (DllMainFn dllMain = DllMainOf(*module)) dllMain(HandleOf(*module), DLL_PROCESS_DETACH, nullptr);
  }
  // The handle is copied out first because EraseModule destroys the Module. The library is closed
  // last: DllMain needs its code mapped, and destructors run by dlclose no longer find the module
  // in the table.
  void* dl = module->ownsDl ? module->dl : nullptr;
  EraseModule(module);
  if (dl) ::dlclose(dl);
}

Module& ProgramModule() {
  // The module of the program is made when first asked for. It is pinned, so FreeLibrary on its
  // handle succeeds and changes nothing.
  if (Module* program = FindByKey("program")) return *program;
  auto module = std::make_unique<Module>();
  module->kind = Kind::Program;
  module->key = "program";
  module->hostPath = ProgramPath();
  module->fileName = Normalized(FileNamePart(Utf8ToUtf16(module->hostPath)));
  module->dl = ProgramDl();
  module->map = LinkMapOf(module->dl);
  module->pinned = true;
  module->refs = 1;
  return AddModule(std::move(module));
}

// Windows' error for a file the loader could not take.
DWORD LoadErrorFromDlerror(const char* message) {
  // dlopen reports failures as text alone, so the kind is read from the wording. A missing
  // dependency also says "cannot open shared object file" and gives ERROR_MOD_NOT_FOUND although
  // the library itself exists.
  const std::string text = message ? message : "";
  if (text.find("undefined symbol") != std::string::npos) return ERROR_PROC_NOT_FOUND;
  if (text.find("cannot open shared object file") != std::string::npos) return ERROR_MOD_NOT_FOUND;
  return ERROR_BAD_EXE_FORMAT;
}

// Module kinds ---------------------------------------------------------------------

std::shared_ptr<Registration> MatchRegistration(const ModuleName& name) {
  // A registration of "foo.dll" also answers "C:\any\foo.dll", whereas one of "C:\a\foo.dll"
  // answers that path only. If several match, the first in the order of the map wins.
  const WString full = Normalized(name.full);
  const WString file = Normalized(name.fileName);
  for (const auto& [key, registration] : State().registrations) {
    if (registration->hasFolder ? registration->match == full : registration->match == file) return registration;
  }
  return nullptr;
}

HMODULE LoadInProcess(const std::shared_ptr<Registration>& registration, const ModuleName& name, DWORD flags) {
  char key[64];
  // The key holds the address of the registration, not its name. Registering a name again
  // therefore leads to a new module at the next load, while the old one lives on until it is
  // freed.
  std::snprintf(key, sizeof key, "inproc:%p", static_cast<void*>(registration.get()));
  if (Module* loaded = FindByKey(key)) {
    ++loaded->refs;
    ++registration->loads;
    return HandleOf(*loaded);
  }
  auto created = std::make_unique<Module>();
  created->kind = Kind::InProcess;
  created->key = key;
  created->registration = registration;
  created->fileName = Normalized(name.fileName);
  // A bare registration is a file of System32 under the name it was registered by.
  const WString registeredFile = FileNamePart(WithDefaultExtension(Utf8ToUtf16(registration->name)));
  created->windowsPath = name.hasFolder ? name.windowsPath : SystemPathOf(registeredFile);
  created->hostPath = pal::MapPath(created->windowsPath.c_str());
  created->refs = 1;
  Module& module = AddModule(std::move(created));
  // The module is already in the table when DllMain runs, so DllMain can use the handle it
  // receives. A refused load is taken out again and not counted in `loads`.
  if (!(flags & DONT_RESOLVE_DLL_REFERENCES) && !Attach(module)) {
    EraseModule(&module);
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  ++registration->loads;
  return HandleOf(module);
}

const pal::detail::BuiltInModule* FindBuiltIn(WStringView fileName) {
  const WString wanted = Normalized(fileName);
  for (const auto& builtIn : kBuiltInModules)
    if (Normalized(Utf8ToUtf16(builtIn.name)) == wanted) return &builtIn;
  return nullptr;
}

// A new module starts with no references, since a look-up must not count as a load;
// LoadLibraryLocked adds one. A module that is not resident is dropped at its last free and built
// again when next loaded.
Module& BuiltInModule(const pal::detail::BuiltInModule& builtIn) {
  const std::string key = std::string("builtin:") + builtIn.name;
  if (Module* loaded = FindByKey(key)) return *loaded;
  auto module = std::make_unique<Module>();
  module->kind = Kind::BuiltIn;
  module->key = key;
  // The names in the table are in lower case with their extension, which is the form look-ups
  // compare with.
  module->fileName = Utf8ToUtf16(builtIn.name);
  module->windowsPath = SystemPathOf(module->fileName);
  module->hostPath = pal::MapPath(module->windowsPath.c_str());
  module->builtInExports = builtIn.exports();
  module->pinned = builtIn.resident;
  return AddModule(std::move(module));
}

WString WindowsPathOf(const ModuleName& name, const std::string& hostFolder) {
  // A path keeps the Windows path it was asked for. A bare name gets the folder it was found in,
  // or an empty path when that folder has no Windows form.
  if (name.hasFolder) return name.windowsPath;
  const WString folder = pal::UnmapPath(hostFolder);
  return folder.empty() ? WString() : folder + u"\\" + name.fileName;
}

HMODULE LoadSharedLibrary(const std::string& path, const ModuleName& name, const std::string& folder, DWORD flags) {
  // The resolved path is the key, so two links to one library share a module and DllMain runs
  // once.
  const std::string real = RealPath(path);
  if (Module* loaded = FindByKey(real)) {
    ++loaded->refs;
    return HandleOf(*loaded);
  }
  // RTLD_LOCAL keeps the library's symbols from resolving references in others. RTLD_NOW makes a
  // missing function fail here, at load time, and not at its first call;
  // DONT_RESOLVE_DLL_REFERENCES puts that off.
  const int mode = ((flags & DONT_RESOLVE_DLL_REFERENCES) ? RTLD_LAZY : RTLD_NOW) | RTLD_LOCAL;
  void* dl = ::dlopen(real.c_str(), mode);
  if (!dl) {
    // dlerror has to be read before another dl call replaces its text.
    SetLastError(LoadErrorFromDlerror(::dlerror()));
    return nullptr;
  }
  auto created = std::make_unique<Module>();
  created->kind = Kind::Library;
  created->key = real;
  created->fileName = Normalized(name.fileName);
  created->windowsPath = WindowsPathOf(name, folder);
  created->hostPath = real;
  created->dl = dl;
  created->map = LinkMapOf(dl);
  created->ownsDl = true;
  created->refs = 1;
  Module& module = AddModule(std::move(created));
  if (!(flags & DONT_RESOLVE_DLL_REFERENCES) && !Attach(module)) {
    // The Module goes first because it still refers to the library. The error is set after
    // dlclose, whose destructors could change it.
    EraseModule(&module);
    ::dlclose(dl);
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  return HandleOf(module);
}

// A module mapped as data: its bytes are kept for the resource functions; no
// code of it runs.
HMODULE LoadDataModule(const std::string& path, const ModuleName& name, const std::string& folder, ULONG_PTR tag) {
  const std::string real = RealPath(path);
  // The tag is part of the key because it is part of the handle: one file loaded with tag 1 and
  // with tag 2 needs two modules, "data1:" and "data2:" before the same path.
  const std::string key = "data" + std::to_string(tag) + ":" + real;
  if (Module* loaded = FindByKey(key)) {
    ++loaded->refs;
    return HandleOf(*loaded);
  }
  auto created = std::make_unique<Module>();
  // A shared library keeps only its resources: the note is read, never the
  // whole library.
  if (pal::res::IsElfFile(real)) {
    // A library without resources still loads, with an empty image; ModuleResources reports the
    // lack later.
    if (auto resources = pal::res::ElfFileResources(real)) created->image = std::move(*resources);
    created->imageIsResources = true;
  } else if (!pal::ReadHostFile(real, created->image)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  created->kind = Kind::DataFile;
  created->key = key;
  created->fileName = Normalized(name.fileName);
  created->windowsPath = WindowsPathOf(name, folder);
  created->hostPath = real;
  created->tag = tag;
  created->refs = 1;
  return HandleOf(AddModule(std::move(created)));
}

Module* FindLoadedByName(const ModuleName& name) {
  const WString fileName = Normalized(name.fileName);
  const WString windowsPath = Normalized(name.windowsPath);
  Module* best = nullptr;
  for (auto& [address, module] : State().modules) {
    // Modules loaded as data do not count as loaded by name, as on Windows, and the program is
    // left out as well.
    if (module->kind == Kind::DataFile || module->kind == Kind::Program) continue;
    // A path has to match in full. The test for an empty path keeps a name that could not be
    // mapped from matching modules that have no Windows path either.
    const bool matches = name.hasFolder ? (!windowsPath.empty() && Normalized(module->windowsPath) == windowsPath)
                                        : module->fileName == fileName;
    if (matches && (!best || module->order < best->order)) best = module.get();
  }
  return best;
}

// The library loaded from outside the machine root that the path names as
// GetModuleFileNameW shows it: that drive is not the host's, so the path
// would map to another file.
const Module* FindByShownPath(const ModuleName& name) {
  if (!name.hasFolder) return nullptr;
  const WString shown = Normalized(name.full);
  for (const auto& [address, module] : State().modules)
    if (module->kind == Kind::Library && Normalized(pal::OutsideRootPath(module->hostPath)) == shown)
      return module.get();
  return nullptr;
}

HMODULE LoadLibraryLocked(const ModuleName& name, DWORD flags) {
  if (flags & kDataFlags) {
    // The tag tells the two ways of loading data apart in the handle;
    // LOAD_LIBRARY_AS_IMAGE_RESOURCE wins when both are asked for.
    const ULONG_PTR tag = (flags & LOAD_LIBRARY_AS_IMAGE_RESOURCE) ? 2 : 1;
    // A file of the Windows name, else the shared library that name stands
    // for: its bytes then hold its resources in a note.
    if (const Module* shown = FindByShownPath(name)) return LoadDataModule(shown->hostPath, name, {}, tag);
    const std::string library = SharedLibraryName(name.fileName);
    // Both names are tried in one folder before the next, so a libx.so in the first folder beats
    // an x.dll in the second.
    for (const auto& folder : name.Folders(flags)) {
      std::string file = FindFileNoCase(folder, Utf16ToUtf8(name.fileName));
      if (file.empty()) file = FindFileNoCase(folder, library);
      if (!file.empty()) return LoadDataModule(file, name, folder, tag);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }

  // Comes before loaded and built-in modules, so a registered name replaces either of them, even
  // one that is already in use.
  if (auto registration = MatchRegistration(name)) return LoadInProcess(registration, name, flags);

  // A bare name takes the module already loaded under it, wherever that came from, without a new
  // search. A path goes on, since another folder may hold a different file of that name;
  // LoadSharedLibrary still recognizes the same file by its key.
  if (!name.hasFolder) {
    if (Module* loaded = FindLoadedByName(name)) {
      // This can be a module whose registration has been removed since; its own copy of the
      // pointer keeps the counts going.
      if (loaded->registration) ++loaded->registration->loads;
      ++loaded->refs;
      return HandleOf(*loaded);
    }
  }

  if (const auto* builtIn = FindBuiltIn(name.fileName); builtIn && name.InSystemFolder()) {
    Module& module = BuiltInModule(*builtIn);
    ++module.refs;
    return HandleOf(module);
  }

  // All folders are searched for the shared library before any is searched for a file of the
  // Windows name, so an x.dll early in the path does not hide a libx.so further on.
  const std::vector<std::string> folders = name.Folders(flags);
  const std::string library = SharedLibraryName(name.fileName);
  for (const auto& folder : folders) {
    const std::string file = FindFileNoCase(folder, library);
    if (!file.empty()) return LoadSharedLibrary(file, name, folder, flags);
  }

  // A file of the Windows name that is no shared library: a resource-only
  // module can still be mapped when none of its code is to run; anything
  // else is not an image this machine can load.
  for (const auto& folder : folders) {
    const std::string file = FindFileNoCase(folder, Utf16ToUtf8(name.fileName));
    if (file.empty()) continue;
    // Tag 0 gives a plain handle, yet the module is a data file: GetProcAddress finds nothing in
    // it.
    if (flags & DONT_RESOLVE_DLL_REFERENCES) return LoadDataModule(file, name, folder, 0);
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

// A library of the product that is in the process without having been loaded
// through LoadLibrary (linked to the program, or loaded by the host).
Module* FindResidentLibrary(const ModuleName& name) {
  const std::string library = SharedLibraryName(name.fileName);
  for (const auto& folder : name.Folders(0)) {
    const std::string file = FindFileNoCase(folder, library);
    if (file.empty()) continue;
    const std::string real = RealPath(file);
    // A library that was loaded under another name is found here by its file, and no second Module
    // is made for it.
    if (Module* known = FindByKey(real)) return known;
    // RTLD_NOLOAD gives a handle only if the library is in the process already, so a mere look-up
    // never loads anything or runs its constructors.
    void* dl = ::dlopen(real.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!dl) continue;
    auto module = std::make_unique<Module>();
    module->kind = Kind::Library;
    module->key = real;
    module->fileName = Normalized(name.fileName);
    module->windowsPath = WindowsPathOf(name, folder);
    module->hostPath = real;
    module->dl = dl;  // kept: the object stays in the process anyway
    module->map = LinkMapOf(dl);
    // Pinned because LoadLibrary did not bring it in, so FreeLibrary must not take it away from
    // whoever did.
    module->pinned = true;
    module->refs = 1;
    return &AddModule(std::move(module));
  }
  return nullptr;
}

// Resident built-in modules are found without ever having been loaded, as kernel32 is on Windows.
// The others are found only while they are loaded.
Module* FindModuleByName(const ModuleName& name) {
  if (Module* loaded = FindLoadedByName(name)) return loaded;
  if (const auto* builtIn = FindBuiltIn(name.fileName); builtIn && builtIn->resident && name.InSystemFolder())
    return &BuiltInModule(*builtIn);
  return FindResidentLibrary(name);
}

Module* FindModuleByAddress(const void* address) {
  // The resident modules are put in the table first, because the search below covers just the
  // modules that are there.
  for (const auto& builtIn : kBuiltInModules)
    if (builtIn.resident) BuiltInModule(builtIn);
  // Tables come before dladdr1, which would name the object holding the function and not the
  // module that exports it. The match is exact: an address inside a function is not recognized
  // here.
  for (auto& [key, module] : State().modules) {
    if (const auto* exports = module->Exports())
      for (const auto& e : *exports)
        if (reinterpret_cast<const void*>(e.proc) == address) return module.get();
  }
  // What is left is settled by the object that contains the address, and any address inside it
  // will do.
  Dl_info info{};
  link_map* owner = nullptr;
  if (::dladdr1(address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0 || !owner) return nullptr;
  for (auto& [key, module] : State().modules)
    if (module->map == owner && module->kind != Kind::DataFile) return module.get();
  // Making the program's module adds to the table, so it happens after the loop over that table
  // has ended.
  Module& program = ProgramModule();
  if (owner == program.map) return &program;
  if (!info.dli_fname || !*info.dli_fname) return nullptr;
  const std::string real = RealPath(info.dli_fname);
  // The object is in the process but not in the table. Opening it with RTLD_NOLOAD takes a
  // reference that is kept, and the module is pinned to go with it.
  void* dl = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  if (!dl) return nullptr;
  auto module = std::make_unique<Module>();
  module->kind = Kind::Library;
  module->key = real;
  // "libx.so" has 7 characters, so substr(3, 1) leaves "x" and the name becomes "x.dll". A name
  // that passes both tests has at least 6 characters, so the subtraction cannot wrap around.
  WString fileName = FileNamePart(Utf8ToUtf16(real));
  // libx.so is known to the product as x.dll.
  if (fileName.rfind(u"lib", 0) == 0 && EndsWithNoCase(fileName, u".so"))
    fileName = fileName.substr(3, fileName.size() - 6) + u".dll";
  module->fileName = Normalized(fileName);
  module->windowsPath = pal::UnmapPath(real);
  module->hostPath = real;
  module->dl = dl;
  module->map = LinkMapOf(dl);
  module->pinned = true;
  module->refs = 1;
  return &AddModule(std::move(module));
}

}  // namespace

// Win32 entry points ------------------------------------------------------------------

HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  // hFile is reserved and has to be null. LOAD_WITH_ALTERED_SEARCH_PATH and the
  // LOAD_LIBRARY_SEARCH flags are two ways to set the order and exclude each other.
  if (!lpLibFileName || hFile || (dwFlags & ~kKnownFlags) ||
      ((dwFlags & LOAD_WITH_ALTERED_SEARCH_PATH) && (dwFlags & kSearchFlags))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!*lpLibFileName) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // The name is built inside the try block too, since it allocates; an exception must not leave a
  // Win32 call.
  try {
    std::lock_guard guard(State().lock);
    return LoadLibraryLocked(ModuleName(lpLibFileName), dwFlags);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HMODULE LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  // Null is passed on, so that both forms fail with the same error.
  if (!lpLibFileName) return LoadLibraryExW(nullptr, hFile, dwFlags);
  try {
    const WString name = pal::ansi::ToWide(lpLibFileName);
    return LoadLibraryExW(name.c_str(), hFile, dwFlags);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

HMODULE LoadLibraryW(LPCWSTR lpLibFileName) { return LoadLibraryExW(lpLibFileName, nullptr, 0); }

HMODULE LoadLibraryA(LPCSTR lpLibFileName) { return LoadLibraryExA(lpLibFileName, nullptr, 0); }

BOOL FreeLibrary(HMODULE hLibModule) {
  std::lock_guard guard(State().lock);
  Module* module = FindModule(hLibModule);
  if (!module) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  // Counted for pinned modules too, where the call has no other effect.
  if (module->registration) ++module->registration->frees;
  // While Unload runs DllMain the count is already 0, so a nested FreeLibrary on the same handle
  // ends here and does not unload twice.
  if (module->pinned || module->refs <= 0) return TRUE;
  if (--module->refs == 0) Unload(module);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  std::lock_guard guard(State().lock);
  try {
    // A null handle means the program, as on Windows.
    const Module* module = hModule ? FindModule(hModule) : &ProgramModule();
    if (!module) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    FARPROC proc = lpProcName ? ExportOf(*module, lpProcName) : nullptr;
    if (!proc) SetLastError(ERROR_PROC_NOT_FOUND);
    return proc;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BOOL GetModuleHandleExW(DWORD dwFlags, LPCWSTR lpModuleName, HMODULE* phModule) {
  constexpr DWORD known = GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
  // Cleared before any check, so the caller sees null after every failure.
  if (phModule) *phModule = nullptr;
  if (!phModule || (dwFlags & ~known) ||
      ((dwFlags & GET_MODULE_HANDLE_EX_FLAG_PIN) && (dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    std::lock_guard guard(State().lock);
    Module* module = nullptr;
    // With this flag lpModuleName is an address and is not read as text. An empty name matches
    // none of the branches and ends as ERROR_MOD_NOT_FOUND.
    if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)
      module = FindModuleByAddress(lpModuleName);
    else if (!lpModuleName)
      module = &ProgramModule();
    else if (*lpModuleName)
      module = FindModuleByName(ModuleName(lpModuleName));
    if (!module) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return FALSE;
    }
    // Pinning adds no reference, and nothing here undoes it: the module then stays until the
    // process ends.
    if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_PIN) {
      module->pinned = true;
    } else if (!(dwFlags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) {
      ++module->refs;
      if (module->registration) ++module->registration->loads;
    }
    *phModule = HandleOf(*module);
    return TRUE;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

BOOL GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule) {
  // An address must go through unconverted, since reading it as a string would touch arbitrary
  // memory. Null goes the same way and names the program.
  if ((dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) || !lpModuleName)
    return GetModuleHandleExW(dwFlags, reinterpret_cast<LPCWSTR>(lpModuleName), phModule);
  try {
    const WString name = pal::ansi::ToWide(lpModuleName);
    return GetModuleHandleExW(dwFlags, name.c_str(), phModule);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
  HMODULE module = nullptr;
  // The caller does not own a reference and must not free the handle. On failure `module` stays
  // null and the last error is already set.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, lpModuleName, &module);
  return module;
}

HMODULE GetModuleHandleA(LPCSTR lpModuleName) {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, lpModuleName, &module);
  return module;
}

// Test and stand-in services -------------------------------------------------------------

namespace pal {

void RegisterInProcessModule(std::string_view name, std::vector<ModuleExport> exports) {
  auto registration = std::make_shared<Registration>();
  registration->name = std::string(name);
  const WString wide = WithDefaultExtension(Utf8ToUtf16(name));
  registration->hasFolder = HasFolder(wide);
  registration->match = Normalized(wide);
  registration->exports = std::move(exports);
  std::lock_guard guard(State().lock);
  // Replaces an earlier registration of the same name, and the counts start again at 0. A module
  // loaded from the old one keeps its exports.
  State().registrations[registration->match] = std::move(registration);
}

bool UnregisterInProcessModule(std::string_view name) {
  std::lock_guard guard(State().lock);
  // Removes the name for later registration matches; a module already loaded from it stays usable
  // until freed.
  return State().registrations.erase(Normalized(WithDefaultExtension(Utf8ToUtf16(name)))) != 0;
}

void UnregisterAllInProcessModules() {
  std::lock_guard guard(State().lock);
  State().registrations.clear();
}

bool RemoveInProcessExport(std::string_view moduleName, std::string_view exportName) {
  std::lock_guard guard(State().lock);
  const auto it = State().registrations.find(Normalized(WithDefaultExtension(Utf8ToUtf16(moduleName))));
  if (it == State().registrations.end()) return false;
  auto& exports = it->second->exports;
  const auto before = exports.size();
  // The loaded module shares this table, so the export disappears from it at once. A pointer
  // fetched earlier by GetProcAddress is not affected.
  std::erase_if(exports, [&](const ModuleExport& e) { return e.name == exportName; });
  return exports.size() != before;
}

ModuleCounts InProcessModuleCounts(std::string_view name) {
  std::lock_guard guard(State().lock);
  const auto it = State().registrations.find(Normalized(WithDefaultExtension(Utf8ToUtf16(name))));
  if (it == State().registrations.end()) return {};
  // The counts are totals over the life of the registration, whereas `loaded` is worked out from
  // the modules present now. An unknown name gives zeros and false.
  ModuleCounts counts{it->second->loads, it->second->frees, false};
  for (const auto& [address, module] : State().modules)
    if (module->registration == it->second) counts.loaded = true;
  return counts;
}

std::vector<ModuleExport> BuiltInModuleExports(std::string_view name) {
  // Reads the table directly, so nothing is loaded and the state needs no lock.
  const auto* builtIn = FindBuiltIn(WithDefaultExtension(Utf8ToUtf16(name)));
  return builtIn ? builtIn->exports() : std::vector<ModuleExport>{};
}

std::vector<std::string> ModuleSearchPath() { return SearchFolders(0); }

std::string ModuleHostPath(HMODULE hModule) {
  std::lock_guard guard(State().lock);
  // Answered without making the program's module.
  if (!hModule) return ProgramPath();
  const Module* module = FindModule(hModule);
  return module ? module->hostPath : std::string();
}

WString ModuleWindowsPath(HMODULE hModule) {
  std::lock_guard guard(State().lock);
  const Module* module = hModule ? FindModule(hModule) : &ProgramModule();
  if (!module) return {};
  // ProgramModule leaves windowsPath empty, so the path is derived from the host path here.
  if (module->kind == Kind::Program) return UnmapPath(module->hostPath);
  return module->windowsPath;
}

std::span<const BYTE> ModuleDataImage(HMODULE hModule) {
  std::lock_guard guard(State().lock);
  const Module* module = FindModule(hModule);
  // A null handle is not found in the table and gives an empty span as well. The span returned
  // below points into the module and ends with its last free.
  if (!module || module->kind != Kind::DataFile || module->imageIsResources) return {};
  return module->image;
}

}  // namespace pal

namespace pal::res {

const ResFileView* ModuleResources(HMODULE hModule) {
  std::lock_guard guard(State().lock);
  // Null stays null here and leads to ERROR_RESOURCE_DATA_NOT_FOUND, while a handle that is not
  // known is ERROR_INVALID_HANDLE.
  Module* module = hModule ? FindModule(hModule) : nullptr;
  if (hModule && (!module || module->hostPath.empty())) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A data file is a resource file or a shared library whose resource note
  // it holds; a loaded library has its note in memory. Their bytes never
  // change while they are loaded.
  if (module && (module->kind == Kind::DataFile || module->kind == Kind::Library)) {
    // Reads on first use and keeps the view in the module, so the pointer returned is valid until
    // the module is unloaded. The flag is set even when nothing was found, which spares later
    // calls a second attempt.
    if (!module->resourcesRead) {
      std::optional<std::span<const BYTE>> bytes;
      if (module->kind == Kind::Library)
        bytes = LoadedModuleResources(module->map);
      else
        bytes = std::span<const BYTE>(module->image);
      if (bytes) module->resources = ResFileView::Open(*bytes);
      module->resourcesRead = true;
    }
    if (module->resources) return &*module->resources;
  }
  SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
  return nullptr;
}

}  // namespace pal::res
