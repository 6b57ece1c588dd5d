/*
 * Remembers the plug-in's module handle in one atomic, so any thread may set or read it, and
 * derives the plug-in's folder from that module's file name.
 */
#include "pf/common/PlugInModule.h"

#include <atomic>

namespace Otpf {

namespace {

std::atomic<HMODULE> g_plugInModule{nullptr};

}  // namespace

void SetPlugInModule(HMODULE module) { g_plugInModule.store(module); }

HMODULE GetPlugInModule() {
  if (HMODULE module = g_plugInModule.load()) return module;
  HMODULE own = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&GetPlugInModule), &own);
  return own;
}

WString GetPlugInFolder() {
  WCHAR path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameW(GetPlugInModule(), path, MAX_PATH);
  // A result of MAX_PATH means the name was cut off, so its folder could be wrong.
  if (length == 0 || length >= MAX_PATH) return {};
  const WString file(path, length);
  const size_t slash = file.rfind(u'\\');
  return slash == WString::npos ? WString() : file.substr(0, slash + 1);
}

}  // namespace Otpf
