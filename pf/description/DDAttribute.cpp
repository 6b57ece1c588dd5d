/*
 * Binds an object to one node of a description and reads the values of that node's children,
 * replacing resource references by the strings they stand for. Attach comes first, since the
 * reading calls give E_FAIL without a description. GetChild attaches a second object to the node
 * it finds, so a path is walked one object per level. GetValues resolves a reference in two steps,
 * GetResourceDllName for module list and id, then the handler for the text.
 */
#include "pf/description/DDAttribute.h"

#include <atomic>

#include "pf/common/ResourceLookup.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DXDAccess.h"

namespace Otpf {

namespace {

std::atomic<ResourceHandlerFactory> g_defaultFactory{nullptr};

// What marks a value as a reference into the resource modules.
constexpr char kReferenceMarker[] = "RESDLL.";

}  // namespace

void SetDefaultResourceHandlerFactory(ResourceHandlerFactory factory) { g_defaultFactory.store(factory); }

ResourceHandlerFactory GetDefaultResourceHandlerFactory() { return g_defaultFactory.load(); }

CDDAttribute::CDDAttribute(ResourceHandlerFactory factory) : m_factory(factory) {}

CDDAttribute::~CDDAttribute() = default;

void CDDAttribute::Attach(CDeviceDescription_PlugIn* description, const DxdNodeRef* node) {
  m_description = description;
  m_topLevel = node == nullptr;
  // The reference is copied, so the caller's may be a local, as it is in GetChild.
  m_node = node != nullptr ? *node : DxdNodeRef{};
  m_handler.reset();
  // The default is read at each Attach, not at construction; changing it later leaves objects that
  // are already attached as they are.
  const ResourceHandlerFactory factory = m_factory != nullptr ? m_factory : GetDefaultResourceHandlerFactory();
  if (description == nullptr || factory == nullptr) return;
  try {
    m_handler = factory(description->GetDirectory());
  } catch (const std::exception&) {
    m_handler.reset();  // references then load nothing
  }
}

HRESULT CDDAttribute::GetChild(const char* keyword, CDDAttribute& child) {
  if (keyword == nullptr || m_description == nullptr) return E_FAIL;
  DxdNodeRef found;
  const HRESULT hr = m_description->FindNode(Node(), &found, keyword, 0);
  if (hr == S_OK) {
    // Has to precede Attach, which picks the factory.
    if (child.m_factory == nullptr) child.m_factory = m_factory;
    child.Attach(m_description, &found);
  }
  return hr;
}

HRESULT CDDAttribute::GetValue(const char* keyword, std::string& value) {
  if (keyword == nullptr || m_description == nullptr) return E_FAIL;
  const char* text = nullptr;
  const HRESULT hr = m_description->GetKeywordValue(Node(), &text, nullptr, keyword, 0);
  // On failure, or when there is no text, the caller's string stays as it was.
  if (hr == S_OK && text != nullptr) value = text;
  return hr;
}

HRESULT CDDAttribute::GetValuesUtf8(const char* keyword, std::vector<std::string>& values) {
  std::vector<WString> wide;
  const HRESULT hr = GetValues(keyword, wide);
  for (const WString& text : wide) values.push_back(WideToUtf8(text));
  return hr;
}

HRESULT CDDAttribute::GetValues(const char* keyword, std::vector<WString>& values) {
  if (keyword == nullptr || m_description == nullptr) return E_FAIL;
  DxdValueArray array = nullptr;
  DWORD count = 0;
  const HRESULT hr = m_description->GetValueArray(Node(), &array, &count, keyword, false);
  if (FAILED(hr) || array == nullptr) return hr;
  for (DWORD i = 0; i < count && array[i] != nullptr; ++i) {
    const std::string value = array[i];
    // The marker counts anywhere in the value, not just at its start.
    if (value.find(kReferenceMarker) == std::string::npos) {
      // Plain values (code ranges, numbers) are the attribute's data.
      values.push_back(Utf8ToWide(value));
      continue;
    }
    WString modules;
    UINT32 id = 0;
    WString text;
    // A reference that fails any of these steps is skipped without changing the result, so S_OK
    // can come with fewer strings than there are children.
    if (m_handler != nullptr && GetResourceDllName(m_description, value, modules, id) &&
        m_handler->LoadStringFromList(modules, id, text)) {
      values.push_back(text);
    }
  }
  return hr;
}

}  // namespace Otpf
