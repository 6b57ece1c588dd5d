#include "pf/layout/ResourceAccess.h"

#include <algorithm>
#include <memory>

namespace Otpf {
namespace {

WString WithoutClosingSlash(WString directory) {
  while (!directory.empty() && directory.back() == u'\\') directory.pop_back();
  return directory;
}

// The lock is declared first so that it outlives the access objects, whose
// destructors still take it when the framework is unloaded.
struct ResourceState {
  CCriticalSection2 lock;
  std::map<WString, std::unique_ptr<CResourceAccess>> directories;
};

ResourceState& State() {
  static ResourceState state;
  return state;
}

}  // namespace

CCriticalSection2& ResourceLock() { return State().lock; }

CResourceAccess* CResourceAccess::GetInstance(const WString& directory) {
  ResourceState& state = State();
  WString key = WithoutClosingSlash(directory);
  CCriticalSection2::CScope scope(state.lock);
  std::unique_ptr<CResourceAccess>& access = state.directories[key];
  if (!access) access = std::make_unique<CResourceAccess>(std::move(key));
  return access.get();
}

void CResourceAccess::FreeAll() {
  ResourceState& state = State();
  std::map<WString, std::unique_ptr<CResourceAccess>> directories;
  {
    CCriticalSection2::CScope scope(state.lock);
    directories.swap(state.directories);
  }
  // Destroyed outside the lock: each destructor takes it.
}

CResourceAccess::CResourceAccess(WString directory) : m_directory(WithoutClosingSlash(std::move(directory))) {}

CResourceAccess::~CResourceAccess() {
  CCriticalSection2::CScope scope(ResourceLock());
  for (auto& [name, module] : m_modules)
    if (module != nullptr) FreeLibrary(module);
  m_modules.clear();
}

bool CResourceAccess::IsPlainFileName(const WString& name) {
  // The list comes from the description: it may name files beside the
  // description only, never a path elsewhere (nor a name with a control
  // character, which no file of the driver has).
  return !name.empty() && name.find_first_of(W("\\/:")) == WString::npos && name.find(W("..")) == WString::npos &&
         std::none_of(name.begin(), name.end(), [](WCHAR c) { return c < 0x20 || c == 0x7F; });
}

HMODULE CResourceAccess::GetModule(const WString& name) {
  CCriticalSection2::CScope scope(ResourceLock());
  const auto known = m_modules.find(name);
  if (known != m_modules.end()) return known->second;
  HMODULE module = nullptr;
  if (IsPlainFileName(name) && !m_directory.empty()) {
    const WString path = m_directory + W("\\") + name;
    // Resource modules are data: mapped for their resources, no code of
    // theirs is run or bound.
    module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }
  // Remembered whether it loaded or not: a missing module is not looked for
  // again in this process.
  m_modules.emplace(name, module);
  return module;
}

}  // namespace Otpf
