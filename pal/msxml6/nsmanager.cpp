/*
 * Maps namespace prefixes to URIs and back for callers of the MSXML namespace manager. Its state
 * is a stack of contexts, each a list of bindings; the lowest holds xml and xmlns and stays in
 * place. Contexts are pushed empty or filled from a DOM node's declarations, new prefixes go into
 * the top one, and lookups run from the top down so that inner bindings hide outer ones. Strings
 * leave through one helper that follows the usual ask-for-length, then-copy pattern.
 */
#include <atomic>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include <windows.h>
#include "pal/base/utf.h"
#include "pal/msxml6/dom_internal.h"

namespace pal::msxml6 {

namespace {

constexpr WCHAR kXmlUri[] = W("http://www.w3.org/XML/1998/namespace");
constexpr WCHAR kXmlnsUri[] = W("http://www.w3.org/2000/xmlns/");

// On entry count is the buffer's capacity in characters, on return the length without the
// terminator. For "psf" a null buffer gives 3, a capacity of 3 fails because 4 are needed, and a
// capacity of 4 copies the text and sets count to 3. A buffer that is too small leaves count and
// buffer unchanged.
HRESULT CopyOut(const WString& text, WCHAR* buffer, int* count) {
  if (count == nullptr) return E_POINTER;
  const int length = static_cast<int>(text.size());
  if (buffer == nullptr) {
    *count = length;
    return S_OK;
  }
  if (*count < length + 1) return E_XML_BUFFERTOOSMALL;
  std::char_traits<WCHAR>::copy(buffer, text.c_str(), text.size() + 1);
  *count = length;
  return S_OK;
}

class CNamespaceManager final : public CUnknownOf<IMXNamespaceManager, IID_IMXNamespaceManager> {
 public:
  // Sets up the base context, so that the stack is never empty and back() is valid in the other
  // methods.
  CNamespaceManager() { reset(); }


  HRESULT STDMETHODCALLTYPE putAllowOverride(VARIANT_BOOL fOverride) override {
    m_allowOverride = fOverride != VARIANT_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE getAllowOverride(VARIANT_BOOL* fOverride) override {
    if (fOverride == nullptr) return E_POINTER;
    *fOverride = m_allowOverride ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE reset() override {
    m_contexts.assign(1, {{W("xml"), kXmlUri}, {W("xmlns"), kXmlnsUri}});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE pushContext() override {
    m_contexts.emplace_back();
    return S_OK;
  }
  // Copies the element's declarations as strings, so the context does not follow later changes to
  // the document. With fDeep the walk climbs through the ancestors; otherwise it stops after the
  // node itself. A node without declarations still pushes an empty context, which keeps pushes and
  // pops paired.
  HRESULT STDMETHODCALLTYPE pushNodeContext(IXMLDOMNode* contextNode, VARIANT_BOOL fDeep) override {
    xmlNodePtr node = NodeOf(contextNode, nullptr);
    if (node == nullptr) return E_INVALIDARG;
    std::vector<Binding> context;
    for (xmlNodePtr at = node; at != nullptr; at = fDeep != VARIANT_FALSE ? at->parent : nullptr) {
      // The parent chain ends in the document node, which has no nsDef; only elements carry
      // declarations.
      if (at->type != XML_ELEMENT_NODE) continue;
      for (xmlNsPtr ns = at->nsDef; ns != nullptr; ns = ns->next) {
        const WString prefix = pal::utf::ToUtf16(reinterpret_cast<const char*>(ns->prefix));
        bool shadowed = false;
        // The walk goes from the inside out, so a prefix already collected comes from a nearer
        // element and wins.
        for (const Binding& known : context) shadowed = shadowed || known.prefix == prefix;
        if (!shadowed) context.push_back({prefix, pal::utf::ToUtf16(reinterpret_cast<const char*>(ns->href))});
      }
    }
    m_contexts.push_back(std::move(context));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE popContext() override {
    if (m_contexts.size() <= 1) return E_FAIL;
    m_contexts.pop_back();
    return S_OK;
  }
  // A null prefix stands for the default namespace and is stored as an empty name. Only the top
  // context is searched for a duplicate; the same prefix further down is simply hidden by the new
  // binding. Replacing an existing one answers S_FALSE, or E_FAIL when overriding is switched off.
  HRESULT STDMETHODCALLTYPE declarePrefix(const WCHAR* prefix, const WCHAR* namespaceURI) override {
    const WString name = prefix != nullptr ? WString(prefix) : WString();
    if (name == W("xml") || name == W("xmlns")) return E_INVALIDARG;
    std::vector<Binding>& top = m_contexts.back();
    for (Binding& binding : top) {
      if (binding.prefix != name) continue;
      if (!m_allowOverride) return E_FAIL;
      binding.uri = namespaceURI != nullptr ? namespaceURI : W("");
      return S_FALSE;
    }
    top.push_back({name, namespaceURI != nullptr ? namespaceURI : W("")});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE getDeclaredPrefix(LONG nIndex, WCHAR* pwchPrefix, int* pcchPrefix) override {
    const std::vector<Binding>& top = m_contexts.back();
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= top.size()) return E_INVALIDARG;
    return CopyOut(top[static_cast<size_t>(nIndex)].prefix, pwchPrefix, pcchPrefix);
  }
  // nIndex counts the visible prefixes bound to the URI, innermost context first.
  HRESULT STDMETHODCALLTYPE getPrefix(const WCHAR* pwszNamespaceURI, LONG nIndex, WCHAR* pwchPrefix,
                                      int* pcchPrefix) override {
    if (pwszNamespaceURI == nullptr || pcchPrefix == nullptr) return E_INVALIDARG;
    const WString uri(pwszNamespaceURI);
    std::vector<WString> seen;
    LONG index = 0;
    for (auto context = m_contexts.rbegin(); context != m_contexts.rend(); ++context) {
      for (const Binding& binding : *context) {
        bool shadowed = false;
        for (const WString& prefix : seen) shadowed = shadowed || prefix == binding.prefix;
        if (shadowed) continue;
        // Recorded before the URI is compared, so an inner binding hides an outer one even when
        // its URI differs. With p bound to A outside and to B inside, asking for A does not return
        // p.
        seen.push_back(binding.prefix);
        if (binding.uri == uri && index++ == nIndex) return CopyOut(binding.prefix, pwchPrefix, pcchPrefix);
      }
    }
    return E_FAIL;
  }
  // With a context node the answer comes from that node's place in its tree and the stack is
  // ignored; without one the stack is searched.
  HRESULT STDMETHODCALLTYPE getURI(const WCHAR* pwchPrefix, IXMLDOMNode* pContextNode, WCHAR* pwchUri,
                                   int* pcchUri) override {
    if (pcchUri == nullptr) return E_INVALIDARG;
    const WString prefix = pwchPrefix != nullptr ? WString(pwchPrefix) : WString();
    WString uri;
    bool found = false;
    if (pContextNode != nullptr) {
      std::shared_ptr<DocState> state;
      xmlNodePtr node = NodeOf(pContextNode, &state);
      if (node == nullptr) return E_INVALIDARG;
      const std::string narrow = pal::utf::ToUtf8(prefix);
      // libxml2 looks up the default namespace under a null prefix, not an empty one.
      xmlNsPtr ns = xmlSearchNs(state->doc, node,
                                prefix.empty() ? nullptr : reinterpret_cast<const xmlChar*>(narrow.c_str()));
      if (ns != nullptr) {
        uri = pal::utf::ToUtf16(reinterpret_cast<const char*>(ns->href));
        found = true;
      }
    } else {
      // The break leaves only the inner loop; the test of found ends the outer one.
      for (auto context = m_contexts.rbegin(); context != m_contexts.rend() && !found; ++context)
        for (const Binding& binding : *context)
          if (binding.prefix == prefix) {
            uri = binding.uri;
            found = true;
            break;
          }
    }
    // When nothing was found uri is empty, so the caller gets a length of 0 together with S_FALSE.
    const HRESULT hr = CopyOut(uri, pwchUri, pcchUri);
    return FAILED(hr) ? hr : (found ? S_OK : S_FALSE);
  }

 private:
  struct Binding {
    WString prefix;
    WString uri;
  };

  // Private, so the object ends through Release and can't be made on the stack.
  ~CNamespaceManager() override = default;
  std::vector<std::vector<Binding>> m_contexts;
  bool m_allowOverride = true;
};

}  // namespace

HRESULT CreateNamespaceManager(REFIID riid, void** ppv) {
  auto* manager = new CNamespaceManager();
  const HRESULT hr = manager->QueryInterface(riid, ppv);
  // Gives up the creator's reference: after a successful query the caller's is the one left, after
  // a failed one the object goes away.
  manager->Release();
  return hr;
}

}  // namespace pal::msxml6
