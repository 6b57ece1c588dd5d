/*
 * Turns a module list and a resource id into a loaded module or a string. Lists are split into
 * trimmed names, each name is loaded through the directory's shared CResourceAccess, and the first
 * match wins. Default lists are resolved from the description, kept on it under ResourceLock, and
 * copied into a handler when it loads default strings. Making a handler also registers this
 * layer's factory and string source with the lower layers.
 */
#include "pf/layout/ResourceHandler.h"

#include <mutex>

#include "pf/common/LocaleHelpers.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DDAttribute.h"
#include "pf/description/DXDAccess.h"
#include "pf/description/DXDSingleton.h"
#include "pf/layout/ResourceAccess.h"

namespace Otpf {
namespace {

// LoadStringW's buffer: a longer string arrives cut to 8191 characters.
constexpr int kStringBufferSize = 8192;

// The kinds of default module lists and the keyword that names each.
struct DefaultListKind {
  const char* kind;
  const char* keyword;
};
constexpr DefaultListKind kDefaultListKinds[] = {
    {"String", "*DefaultStringDLL:"},
    {"Layout", "*DefaultLayoutDLL:"},
};

}  // namespace

std::unique_ptr<IResourceHandler> CreateResourceHandler(const WString& directory) {
  return std::make_unique<CResourceHandler>(directory);
}

void InstallResourceHandlers() {
  static std::once_flag once;
  // The callback only registers functions. Making a CResourceHandler inside it would enter
  // call_once again on the same flag, since the constructor calls this function.
  std::call_once(once, [] {
    // A factory that was set earlier stays in place.
    if (GetDefaultResourceHandlerFactory() == nullptr) SetDefaultResourceHandlerFactory(&CreateResourceHandler);
    // Paper-size texts take their templates from the description's string
    // modules.
    SetStringResourceSource([](HANDLE printer, std::unique_ptr<IResourceHandler>& handler, WString& modules) {
      CDeviceDescription_PlugIn* description = CDXDSingleton::GetInstance()->GetDescription(printer);
      // The handler is made only once a list is known; on failure the caller's handler is left as
      // it was.
      if (description == nullptr || !GetDefaultResourceDllOf(description, "String", modules)) return false;
      handler = CreateResourceHandler(description->GetDirectory());
      return true;
    });
  });
}

void TrimBlanks(WString& text) {
  // An empty or all-blank text has no last character to keep and is cleared here, so the search
  // for the first one further down always finds something.
  const size_t last = text.find_last_not_of(u' ');
  if (last == WString::npos) {
    text.clear();
    return;
  }
  text.erase(last + 1);
  text.erase(0, text.find_first_not_of(u' '));
}

std::vector<WString> SplitModuleList(const WString& list) {
  // N commas give N + 1 items: "a,,b" gives "a", "" and "b", and an empty list gives one empty
  // item.
  std::vector<WString> items;
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(u',', start);
    WString item = list.substr(start, comma == WString::npos ? WString::npos : comma - start);
    TrimBlanks(item);
    items.push_back(std::move(item));
    if (comma == WString::npos) break;
    start = comma + 1;
  }
  return items;
}

CResourceHandler::CResourceHandler(const WString& directory) : m_access(CResourceAccess::GetInstance(directory)) {
  InstallResourceHandlers();
}

HMODULE CResourceHandler::FindModule(const WString& list, UINT id, LPCWSTR type) {
  for (const WString& item : SplitModuleList(list)) {
    // An empty item names no module.
    if (item.empty()) continue;
    HMODULE module = m_access->GetModule(item);
    if (module == nullptr) continue;
    // Id 0 asks for no particular resource: the first module that loads is taken and the type is
    // not looked at.
    if (id == 0 || FindResourceW(module, MAKEINTRESOURCEW(id), type) != nullptr) return module;
  }
  return nullptr;
}

void CResourceHandler::SetDirectory(const WString& directory) {
  // The kept default list stays, since it depends on the description and not on the directory.
  m_access = CResourceAccess::GetInstance(directory);
}

bool CResourceHandler::LoadStringFromList(const WString& list, UINT id, WString& text) {
  WCHAR buffer[kStringBufferSize];
  for (const WString& item : SplitModuleList(list)) {
    // Id 0 only gets the module loaded; whether it holds the string is left to LoadStringW. The
    // call is virtual, so an override sees each item as a list of its own.
    HMODULE module = FindModule(item, 0, nullptr);
    if (module == nullptr) continue;
    // An empty string counts as missing: the next module may have it.
    const int length = LoadStringW(module, id, buffer, kStringBufferSize);
    // The text is written only on success, so the caller's value survives a failed search.
    if (length > 0) {
      text.assign(buffer, static_cast<size_t>(length));
      return true;
    }
  }
  return false;
}

bool CResourceHandler::LoadString(CDeviceDescription_PlugIn* description, UINT id, WString& text) {
  if (description == nullptr) return false;
  // The list kept is that of the description it was resolved for.
  if (m_defaultStrings.empty() || m_defaultStringsOf != description) {
    CDXDAccess access(description);
    WString list;
    if (!GetDefaultResourceDll(&access, "String", list)) return false;
    // The list and its description change together, and only after the lookup succeeded; a failed
    // lookup leaves the earlier pair usable.
    m_defaultStrings = std::move(list);
    m_defaultStringsOf = description;
  }
  return LoadStringFromList(m_defaultStrings, id, text);
}

bool ResolveResourceDllKeyword(CDXDAccess* access, const std::string& keyword, WString& list) {
  std::string option;
  DxdNodeRef feature;
  DxdNodeRef optionNode;
  std::string names;
  // Each step feeds the next and the first failure ends the chain. With "*DefaultStringDLL:
  // StringRes", the option is "StringRes", which is then looked up under the feature RESDLL, and
  // its "*Name:" is the list. The output list is untouched unless all four steps succeed.
  if (access == nullptr || access->GetDescription() == nullptr || !access->GetKeywordValue(nullptr, keyword, 0, option) ||
      !access->FindNodeByValue(nullptr, "*Feature:", "RESDLL", &feature) ||
      !access->FindNodeByValue(&feature, "*Option:", option, &optionNode) ||
      !access->GetKeywordValue(&optionNode, "*Name:", 0, names))
    return false;
  list = Utf8ToWide(names);
  return true;
}

bool GetDefaultResourceDll(CDXDAccess* access, const std::string& kind, WString& list) {
  const DefaultListKind* entry = nullptr;
  for (const DefaultListKind& candidate : kDefaultListKinds)
    if (kind == candidate.kind) entry = &candidate;
  // Kinds match exactly, case included, so "string" finds no entry and fails here.
  CDeviceDescription_PlugIn* description = access != nullptr ? access->GetDescription() : nullptr;
  if (entry == nullptr || description == nullptr) return false;
  {
    CCriticalSection2::CScope scope(ResourceLock());
    const auto& cached = description->DefaultResourceLists();
    if (const auto found = cached.find(entry->kind); found != cached.end()) {
      list = found->second;
      return true;
    }
  }
  // Resolved outside the lock: the description has a lock of its own, and
  // the two are never held together.
  WString resolved;
  if (!ResolveResourceDllKeyword(access, entry->keyword, resolved)) return false;
  CCriticalSection2::CScope scope(ResourceLock());
  // Another thread may have resolved it meanwhile: the same list.
  list = description->DefaultResourceLists().try_emplace(entry->kind, std::move(resolved)).first->second;
  return true;
}

bool GetDefaultResourceDllOf(CDeviceDescription_PlugIn* description, const std::string& kind, WString& list) {
  if (description == nullptr) return false;
  CDXDAccess access(description);
  return GetDefaultResourceDll(&access, kind, list);
}

}  // namespace Otpf
