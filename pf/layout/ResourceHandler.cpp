#include "pf/layout/ResourceHandler.h"

#include <array>
#include <mutex>

#include "pf/common/LocaleHelpers.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DDAttribute.h"
#include "pf/description/DXDAccess.h"
#include "pf/layout/ResourceAccess.h"

namespace Otpf {
namespace {

// LoadStringW's buffer: a longer string arrives cut to 8191 characters.
constexpr int kStringBufferSize = 8192;

// The default module lists of the process, one per kind; read and changed
// under ResourceLock.
struct DefaultList {
  const char* kind;
  const char* keyword;
  WString cached;
};
std::array<DefaultList, 2>& DefaultLists() {
  static std::array<DefaultList, 2> lists = {{
      {"String", "*DefaultStringDLL:", {}},
      {"Layout", "*DefaultLayoutDLL:", {}},
  }};
  return lists;
}

}  // namespace

std::unique_ptr<IResourceHandler> CreateResourceHandler(const WString& directory) {
  return std::make_unique<CResourceHandler>(directory);
}

void InstallResourceHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (GetDefaultResourceHandlerFactory() == nullptr) SetDefaultResourceHandlerFactory(&CreateResourceHandler);
    // Paper-size texts take their templates from the description's string
    // modules.
    SetStringResourceSource([](CDeviceDescription_PlugIn* description, std::unique_ptr<IResourceHandler>& handler,
                               WString& modules) {
      if (description == nullptr || !GetDefaultResourceDllOf(description, "String", modules)) return false;
      handler = CreateResourceHandler(description->GetDirectory());
      return true;
    });
  });
}

void TrimBlanks(WString& text) {
  const size_t last = text.find_last_not_of(u' ');
  if (last == WString::npos) {
    text.clear();
    return;
  }
  text.erase(last + 1);
  text.erase(0, text.find_first_not_of(u' '));
}

std::vector<WString> SplitModuleList(const WString& list) {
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

CResourceHandler::CResourceHandler(const WString& directory) : m_access(CResourceAccess::GetInstance()) {
  m_access->SetDirectory(directory);
  InstallResourceHandlers();
}

HMODULE CResourceHandler::FindModule(const WString& list, UINT id, LPCWSTR type) {
  for (const WString& item : SplitModuleList(list)) {
    // An empty item names no module.
    if (item.empty()) continue;
    HMODULE module = m_access->GetModule(item);
    if (module == nullptr) continue;
    if (id == 0 || FindResourceW(module, MAKEINTRESOURCEW(id), type) != nullptr) return module;
  }
  return nullptr;
}

void CResourceHandler::SetDirectory(const WString& directory) { m_access->SetDirectory(directory); }

bool CResourceHandler::LoadStringFromList(const WString& list, UINT id, WString& text) {
  WCHAR buffer[kStringBufferSize];
  for (const WString& item : SplitModuleList(list)) {
    HMODULE module = FindModule(item, 0, nullptr);
    if (module == nullptr) continue;
    // An empty string counts as missing: the next module may have it.
    const int length = LoadStringW(module, id, buffer, kStringBufferSize);
    if (length > 0) {
      text.assign(buffer, static_cast<size_t>(length));
      return true;
    }
  }
  return false;
}

bool CResourceHandler::LoadString(CDeviceDescription_PlugIn* description, UINT id, WString& text) {
  if (m_defaultStrings.empty()) {
    CDXDAccess access(description);
    if (description == nullptr || !GetDefaultResourceDll(&access, "String", m_defaultStrings)) return false;
  }
  return LoadStringFromList(m_defaultStrings, id, text);
}

bool ResolveResourceDllKeyword(CDXDAccess* access, const std::string& keyword, WString& list) {
  std::string option;
  DxdNodeRef feature;
  DxdNodeRef optionNode;
  std::string names;
  if (access == nullptr || access->GetDescription() == nullptr || !access->GetKeywordValue(nullptr, keyword, 0, option) ||
      !access->FindNodeByValue(nullptr, "*Feature:", "RESDLL", &feature) ||
      !access->FindNodeByValue(&feature, "*Option:", option, &optionNode) ||
      !access->GetKeywordValue(&optionNode, "*Name:", 0, names))
    return false;
  list = Utf8ToWide(names);
  return true;
}

bool GetDefaultResourceDll(CDXDAccess* access, const std::string& kind, WString& list) {
  DefaultList* entry = nullptr;
  for (DefaultList& candidate : DefaultLists())
    if (kind == candidate.kind) entry = &candidate;
  if (entry == nullptr) return false;
  {
    CCriticalSection2::CScope scope(ResourceLock());
    if (!entry->cached.empty()) {
      list = entry->cached;
      return true;
    }
  }
  // Resolved outside the lock: the description has a lock of its own, and
  // the two are never held together.
  WString resolved;
  if (!ResolveResourceDllKeyword(access, entry->keyword, resolved)) return false;
  CCriticalSection2::CScope scope(ResourceLock());
  // The first description to resolve a kind fixes it for the process.
  if (entry->cached.empty()) entry->cached = resolved;
  list = entry->cached;
  return true;
}

bool GetDefaultResourceDllOf(CDeviceDescription_PlugIn* description, const std::string& kind, WString& list) {
  if (description == nullptr) return false;
  CDXDAccess access(description);
  return GetDefaultResourceDll(&access, kind, list);
}

}  // namespace Otpf
