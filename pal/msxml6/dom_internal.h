#pragma once
// The document object model's shared pieces: the state of one document
// and the way from an interface back to the node behind it.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include <msxml6.h>

namespace pal::msxml6 {

struct ParseErrorInfo {
  LONG code = 0;
  std::string reason;
  LONG line = 0;
  LONG column = 0;
};

// One libxml2 document and the nodes of it that stand nowhere (made and not
// yet placed, or removed): they are freed with the document, never before,
// so a wrapper that still holds one never points into freed memory.
struct DocState {
  DocState();
  ~DocState();
  DocState(const DocState&) = delete;
  DocState& operator=(const DocState&) = delete;

  void AddLoose(xmlNodePtr node);
  void Placed(xmlNodePtr node);

  xmlDocPtr doc = nullptr;
  std::vector<xmlNodePtr> loose;
  // Attributes made with a namespace but not yet set on an element:
  // libxml2 binds a namespace to an element, so the binding waits.
  struct PendingNamespace {
    xmlNodePtr attribute;
    std::string prefix;
    std::string uri;
  };
  std::vector<PendingNamespace> pending;
  bool prohibitDtd = true;
  ParseErrorInfo error;
};

// The libxml2 node behind an interface of this module, with its document;
// null for a foreign object.
xmlNodePtr NodeOf(IUnknown* object, std::shared_ptr<DocState>* state);

// A new wrapper of `node` (or of the document when `node` is the document
// itself), asked for `riid`.
HRESULT WrapNode(const std::shared_ptr<DocState>& state, xmlNodePtr node, REFIID riid, void** ppv);

// UTF-16 text as a new BSTR; E_OUTOFMEMORY when that fails.
HRESULT ToBstr(const std::string& utf8, BSTR* out);
std::string FromBstr(BSTR text);

HRESULT CreateNamespaceManager(REFIID riid, void** ppv);

// IUnknown of the model's small objects: one interface and a counted life.
template <typename Interface, const IID& kInterfaceId>
class CUnknownOf : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == kInterfaceId) {
      *ppv = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG refs = --m_refs;
    if (refs == 0) delete this;
    return refs;
  }

 protected:
  CUnknownOf() = default;
  virtual ~CUnknownOf() = default;

 private:
  std::atomic<ULONG> m_refs{1};
};

}  // namespace pal::msxml6
