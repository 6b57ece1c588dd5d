/*
 * Implements the MSXML document interfaces over libxml2 trees. A DocState owns one tree, the loose
 * nodes that stand outside it and the namespaces of attributes not yet placed; wrappers, lists and
 * maps share it and hold raw node pointers into it. Since a wrapper may outlive its node's place
 * in the tree, the editing methods hand detached nodes to the loose list, and DocState frees them
 * at its end. A load builds a new DocState and switches the document wrapper to it, while older
 * node wrappers keep the former one. Text is UTF-8 inside and crosses as BSTR through FromBstr and
 * ToBstr.
 */
#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <windows.h>
#include "pal/base/utf.h"
#include "pal/msxml6/dom_internal.h"
#include "pal/msxml6/msxml6.h"

namespace pal::msxml6 {

namespace {

// Answers with the node object itself, so that a node handed back to the
// document (appendChild, removeChild, setAttributeNode) is known as ours.
DEFINE_GUID(IID_StandInDomNode, 0x5a3c7e10, 0x1f2d, 0x4b6e, 0x8a, 0x41, 0x0d, 0x6e, 0x2b, 0x90, 0x31, 0xff);

// A document from outside is read whole into memory; beyond this it is
// refused rather than grown without bound.
constexpr size_t kLoadLimit = 64u << 20;

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }
// A null text becomes "", so the result can go straight into a std::string, which must not be
// built from null.
const char* C(const xmlChar* text) { return text != nullptr ? reinterpret_cast<const char*>(text) : ""; }

void InitLibrary() {
  // Parser set-up is global to the process; call_once lets several threads create documents at the
  // same time and still runs it a single time.
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

// Builds "prefix:name", or the bare name without a prefix. An attribute made with a namespace has
// no xmlNs until setAttributeNode places it, so until then its prefix is looked up in the pending
// list.
std::string QualifiedName(const DocState& state, xmlNodePtr node) {
  std::string prefix;
  if (node->ns != nullptr && node->ns->prefix != nullptr) {
    prefix = C(node->ns->prefix);
  } else if (node->type == XML_ATTRIBUTE_NODE) {
    for (const auto& p : state.pending)
      if (p.attribute == node) prefix = p.prefix;
  }
  return prefix.empty() ? std::string(C(node->name)) : prefix + ":" + C(node->name);
}

// Climbs the parent links from node. appendChild uses it to refuse putting a node under itself or
// one of its own descendants, which would close the tree into a ring.
bool IsAncestorOrSelf(xmlNodePtr candidate, xmlNodePtr node) {
  for (xmlNodePtr at = node; at != nullptr; at = at->parent)
    if (at == candidate) return true;
  return false;
}

// Links `child` as the last child of `parent` without libxml2's merging of
// neighbouring texts, which would free a node a wrapper may hold.
void LinkLast(xmlNodePtr parent, xmlNodePtr child) {
  // The child must already be unlinked: its former neighbours and parent are not mended here, and
  // its old links are simply overwritten.
  child->parent = parent;
  child->prev = parent->last;
  child->next = nullptr;
  if (parent->last != nullptr) parent->last->next = child;
  else parent->children = child;
  parent->last = child;
}

// Moves each use of one namespace declaration in the subtree, on elements and on their attributes,
// to another declaration. The explicit stack keeps deep trees from using up the call stack.
void RedirectNamespace(xmlNodePtr top, xmlNsPtr from, xmlNsPtr to) {
  std::vector<xmlNodePtr> stack{top};
  while (!stack.empty()) {
    xmlNodePtr node = stack.back();
    stack.pop_back();
    if (node->ns == from) node->ns = to;
    for (xmlAttrPtr attr = node->properties; attr != nullptr; attr = attr->next)
      if (attr->ns == from) attr->ns = to;
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next)
      if (child->type == XML_ELEMENT_NODE) stack.push_back(child);
  }
}

// An element made with its own declaration drops it where its new place
// already binds the prefix to the same namespace; namespaces used in the
// moved tree but not bound at its new place are declared on it.
void SettleNamespaces(xmlDocPtr doc, xmlNodePtr parent, xmlNodePtr element) {
  // link points at the pointer that leads to the current declaration, so the first entry and later
  // ones are removed the same way, without a special case for the head of the list.
  for (xmlNsPtr* link = &element->nsDef; *link != nullptr;) {
    xmlNsPtr own = *link;
    // Only an element can carry declarations for its children, so directly under the document
    // there is no outer binding to find and the element keeps its own.
    xmlNsPtr outer = parent->type == XML_ELEMENT_NODE ? xmlSearchNs(doc, parent, own->prefix) : nullptr;
    if (outer != nullptr && xmlStrEqual(outer->href, own->href)) {
      // The uses are redirected before the declaration is freed; otherwise the moved elements and
      // attributes would point at released memory.
      RedirectNamespace(element, own, outer);
      *link = own->next;
      own->next = nullptr;
      xmlFreeNs(own);
    } else {
      link = &own->next;
    }
  }
  // Runs last, when the redundant declarations are gone, and needs the element already linked,
  // because the search for bindings climbs through its parents.
  xmlReconciliateNs(doc, element);
}

// The text of the node's text descendants in document order.
std::string TextOf(xmlNodePtr node) {
  if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE || node->type == XML_COMMENT_NODE ||
      node->type == XML_PI_NODE)
    return C(node->content);
  std::string text;
  std::vector<xmlNodePtr> stack;
  // Children are pushed last to first so that they are popped in document order. For
  // <a>x<b>y</b>z</a> the stack gives x, then b, which pushes y, then z, and the text is "xyz".
  // Comments and processing instructions inside an element add nothing.
  for (xmlNodePtr child = node->last; child != nullptr; child = child->prev) stack.push_back(child);
  while (!stack.empty()) {
    xmlNodePtr at = stack.back();
    stack.pop_back();
    if (at->type == XML_TEXT_NODE || at->type == XML_CDATA_SECTION_NODE) text += C(at->content);
    if (at->type == XML_ELEMENT_NODE)
      for (xmlNodePtr child = at->last; child != nullptr; child = child->prev) stack.push_back(child);
  }
  return text;
}

// Element descendants of `node` whose qualified name is `name` ("*": all).
std::vector<xmlNodePtr> ElementsNamed(const DocState& state, xmlNodePtr node, const std::string& name) {
  std::vector<xmlNodePtr> found;
  std::vector<xmlNodePtr> stack;
  for (xmlNodePtr child = node->last; child != nullptr; child = child->prev) stack.push_back(child);
  while (!stack.empty()) {
    xmlNodePtr at = stack.back();
    stack.pop_back();
    if (at->type != XML_ELEMENT_NODE) continue;
    if (name == "*" || QualifiedName(state, at) == name) found.push_back(at);
    for (xmlNodePtr child = at->last; child != nullptr; child = child->prev) stack.push_back(child);
  }
  return found;
}

// The name is the qualified one, prefix included, and the first match in list order is returned,
// or null.
xmlAttrPtr AttributeNamed(const DocState& state, xmlNodePtr element, const std::string& name) {
  for (xmlAttrPtr attr = element->properties; attr != nullptr; attr = attr->next)
    if (QualifiedName(state, reinterpret_cast<xmlNodePtr>(attr)) == name) return attr;
  return nullptr;
}

// Replaces the children of an attribute or element by one text, taken as
// it stands (no entity references are read from it).
HRESULT ReplaceText(DocState& state, xmlNodePtr node, const std::string& text) {
  // The new text is made before anything is detached, so running out of memory leaves the old
  // content in place.
  xmlNodePtr fresh = xmlNewDocTextLen(state.doc, X(text.c_str()), static_cast<int>(text.size()));
  if (fresh == nullptr) return E_OUTOFMEMORY;
  if (node->type == XML_ATTRIBUTE_NODE) {
    // Texts of attributes are never handed out: they can go at once.
    xmlFreeNodeList(node->children);
    node->children = node->last = nullptr;
  } else {
    // Children of an element may be held by wrappers, so they become loose nodes instead of being
    // freed. Unlinking the first child moves node->children on to the next, which ends the loop.
    while (node->children != nullptr) {
      xmlNodePtr child = node->children;
      xmlUnlinkNode(child);
      state.AddLoose(child);
    }
  }
  LinkLast(node, fresh);
  return S_OK;
}

// A BSTR is read directly; other types are converted first, so the integer 7 gives "7". On a
// failed conversion text is left as it was.
HRESULT TextFromVariant(const VARIANT& value, std::string& text) {
  if (value.vt == VT_BSTR) {
    text = FromBstr(value.bstrVal);
    return S_OK;
  }
  VARIANT converted;
  VariantInit(&converted);
  const HRESULT hr = VariantChangeType(&converted, &value, 0, VT_BSTR);
  if (FAILED(hr)) return hr;
  text = FromBstr(converted.bstrVal);
  VariantClear(&converted);
  return S_OK;
}

// Takes over the reference a new object is born with. On success QueryInterface raises the count
// to 2 and Release brings it back to 1, owned by the caller; on failure Release drops it to 0 and
// the object deletes itself.
template <typename T>
HRESULT Answer(T* object, REFIID riid, void** ppv) {
  const HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

// A list's answers over the nodes it took when it was made.
HRESULT ItemAt(const std::shared_ptr<DocState>& state, const std::vector<xmlNodePtr>& nodes, LONG index,
               IXMLDOMNode** item) {
  if (item == nullptr) return E_INVALIDARG;
  *item = nullptr;
  // An index outside the list is not an error: the answer is S_FALSE with a null item.
  if (index < 0 || static_cast<size_t>(index) >= nodes.size()) return S_FALSE;
  return WrapNode(state, nodes[static_cast<size_t>(index)], IID_IXMLDOMNode, reinterpret_cast<void**>(item));
}

HRESULT LengthOf(const std::vector<xmlNodePtr>& nodes, LONG* length) {
  if (length == nullptr) return E_INVALIDARG;
  *length = static_cast<LONG>(nodes.size());
  return S_OK;
}

// ---------------------------------------------------------------------------

class CNodeList final : public CUnknownOf<IXMLDOMNodeList, IID_IXMLDOMNodeList> {
 public:
  CNodeList(std::shared_ptr<DocState> state, std::vector<xmlNodePtr> nodes)
      : m_state(std::move(state)), m_nodes(std::move(nodes)) {}

  HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** listItem) override {
    return ItemAt(m_state, m_nodes, index, listItem);
  }
  HRESULT STDMETHODCALLTYPE get_length(LONG* listLength) override { return LengthOf(m_nodes, listLength); }
  HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** nextItem) override {
    if (nextItem == nullptr) return E_INVALIDARG;
    *nextItem = nullptr;
    // At the end the position stays where it is, so further calls keep answering S_FALSE until
    // reset.
    if (m_next >= m_nodes.size()) return S_FALSE;
    return WrapNode(m_state, m_nodes[m_next++], IID_IXMLDOMNode, reinterpret_cast<void**>(nextItem));
  }
  HRESULT STDMETHODCALLTYPE reset() override {
    m_next = 0;
    return S_OK;
  }

 private:
  ~CNodeList() override = default;
  std::shared_ptr<DocState> m_state;
  std::vector<xmlNodePtr> m_nodes;
  size_t m_next = 0;
};

class CAttributeMap final : public CUnknownOf<IXMLDOMNamedNodeMap, IID_IXMLDOMNamedNodeMap> {
 public:
  // Takes the attributes present at this moment; those added or removed later do not change the
  // map. The cast works because libxml2 gives xmlAttr the same leading fields as xmlNode.
  CAttributeMap(std::shared_ptr<DocState> state, xmlNodePtr element) : m_state(std::move(state)) {
    for (xmlAttrPtr attr = element->properties; attr != nullptr; attr = attr->next)
      m_nodes.push_back(reinterpret_cast<xmlNodePtr>(attr));
  }

  HRESULT STDMETHODCALLTYPE getNamedItem(BSTR name, IXMLDOMNode** namedItem) override {
    if (namedItem == nullptr || name == nullptr) return E_INVALIDARG;
    *namedItem = nullptr;
    const std::string wanted = FromBstr(name);
    for (xmlNodePtr node : m_nodes)
      if (QualifiedName(*m_state, node) == wanted)
        return WrapNode(m_state, node, IID_IXMLDOMNode, reinterpret_cast<void**>(namedItem));
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** listItem) override {
    return ItemAt(m_state, m_nodes, index, listItem);
  }
  HRESULT STDMETHODCALLTYPE get_length(LONG* listLength) override { return LengthOf(m_nodes, listLength); }

 private:
  ~CAttributeMap() override = default;
  std::shared_ptr<DocState> m_state;
  std::vector<xmlNodePtr> m_nodes;
};

// Holds its own copy of the error, so a later load on the document does not alter an object
// already handed out.
class CParseError final : public CUnknownOf<IXMLDOMParseError, IID_IXMLDOMParseError> {
 public:
  explicit CParseError(ParseErrorInfo info) : m_info(std::move(info)) {}

  HRESULT STDMETHODCALLTYPE get_errorCode(LONG* errorCode) override {
    if (errorCode == nullptr) return E_INVALIDARG;
    *errorCode = m_info.code;
    // Code 0 stands for "no error" and is answered with S_FALSE, so a caller can tell the two
    // cases by the result alone.
    return m_info.code != 0 ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_reason(BSTR* reasonString) override {
    if (reasonString == nullptr) return E_INVALIDARG;
    return ToBstr(m_info.reason, reasonString);
  }
  HRESULT STDMETHODCALLTYPE get_line(LONG* lineNumber) override {
    if (lineNumber == nullptr) return E_INVALIDARG;
    *lineNumber = m_info.line;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_linepos(LONG* linePosition) override {
    if (linePosition == nullptr) return E_INVALIDARG;
    *linePosition = m_info.column;
    return S_OK;
  }

 private:
  ~CParseError() override = default;
  ParseErrorInfo m_info;
};

// Every kind of node behind one class: it answers the interfaces of its
// node's kind only.
class CDomNode final : public IXMLDOMDocument2, public IXMLDOMElement, public IXMLDOMAttribute {
 public:
  CDomNode(std::shared_ptr<DocState> state, xmlNodePtr node) : m_state(std::move(state)), m_node(node) {}

  // The document has no xmlNode of its own. xmlDoc begins with the same fields as xmlNode, so its
  // type and child links can be read through this cast.
  xmlNodePtr Node() const { return m_node != nullptr ? m_node : reinterpret_cast<xmlNodePtr>(m_state->doc); }
  const std::shared_ptr<DocState>& State() const { return m_state; }
  bool IsDocument() const { return m_node == nullptr; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // The kind of the node decides which interfaces are answered, although the class inherits them
    // all. A caller asking a text node for the element interface gets E_NOINTERFACE.
    const xmlElementType type = Node()->type;
    if (riid == IID_StandInDomNode) {
      *ppv = this;
    } else if (riid == IID_IUnknown || riid == IID_IXMLDOMNode) {
      *ppv = AsNode();
    } else if (IsDocument() && (riid == IID_IXMLDOMDocument || riid == IID_IXMLDOMDocument2)) {
      *ppv = static_cast<IXMLDOMDocument2*>(this);
    } else if (type == XML_ELEMENT_NODE && riid == IID_IXMLDOMElement) {
      *ppv = static_cast<IXMLDOMElement*>(this);
    } else if (type == XML_ATTRIBUTE_NODE && riid == IID_IXMLDOMAttribute) {
      *ppv = static_cast<IXMLDOMAttribute*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The decremented value is kept in a local because the object may be gone by the time the
    // result is returned.
    const ULONG refs = --m_refs;
    if (refs == 0) delete this;
    return refs;
  }

  // IXMLDOMNode
  HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* name) override {
    if (name == nullptr) return E_INVALIDARG;
    switch (Node()->type) {
      case XML_ELEMENT_NODE: case XML_ATTRIBUTE_NODE: case XML_PI_NODE:
        return ToBstr(QualifiedName(*m_state, Node()), name);
      case XML_TEXT_NODE: return ToBstr("#text", name);
      case XML_CDATA_SECTION_NODE: return ToBstr("#cdata-section", name);
      case XML_COMMENT_NODE: return ToBstr("#comment", name);
      case XML_DOCUMENT_NODE: return ToBstr("#document", name);
      // Kinds without a fixed name, such as a document type, answer with the name libxml2 holds
      // for them.
      default: return ToBstr(C(Node()->name), name);
    }
  }
  HRESULT STDMETHODCALLTYPE get_nodeType(DOMNodeType* type) override {
    if (type == nullptr) return E_INVALIDARG;
    switch (Node()->type) {
      case XML_ELEMENT_NODE: *type = NODE_ELEMENT; break;
      case XML_ATTRIBUTE_NODE: *type = NODE_ATTRIBUTE; break;
      case XML_TEXT_NODE: *type = NODE_TEXT; break;
      case XML_CDATA_SECTION_NODE: *type = NODE_CDATA_SECTION; break;
      case XML_PI_NODE: *type = NODE_PROCESSING_INSTRUCTION; break;
      case XML_COMMENT_NODE: *type = NODE_COMMENT; break;
      case XML_DOCUMENT_NODE: *type = NODE_DOCUMENT; break;
      case XML_DTD_NODE: *type = NODE_DOCUMENT_TYPE; break;
      default: *type = NODE_INVALID; break;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_parentNode(IXMLDOMNode** parent) override {
    if (parent == nullptr) return E_INVALIDARG;
    *parent = nullptr;
    // An attribute has no parent in this model.
    if (IsDocument() || Node()->type == XML_ATTRIBUTE_NODE || Node()->parent == nullptr) return S_FALSE;
    return WrapNode(m_state, Node()->parent, IID_IXMLDOMNode, reinterpret_cast<void**>(parent));
  }
  HRESULT STDMETHODCALLTYPE get_childNodes(IXMLDOMNodeList** childList) override {
    if (childList == nullptr) return E_INVALIDARG;
    std::vector<xmlNodePtr> children;
    // For an attribute the list is empty. Its text nodes must not reach a caller, because
    // ReplaceText frees them at once.
    if (Node()->type != XML_ATTRIBUTE_NODE)
      for (xmlNodePtr child = Node()->children; child != nullptr; child = child->next) children.push_back(child);
    *childList = new CNodeList(m_state, std::move(children));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_firstChild(IXMLDOMNode** firstChild) override {
    if (firstChild == nullptr) return E_INVALIDARG;
    *firstChild = nullptr;
    // Attributes answer as if they had no children, for the same reason as in get_childNodes.
    if (Node()->type == XML_ATTRIBUTE_NODE || Node()->children == nullptr) return S_FALSE;
    return WrapNode(m_state, Node()->children, IID_IXMLDOMNode, reinterpret_cast<void**>(firstChild));
  }
  HRESULT STDMETHODCALLTYPE get_nextSibling(IXMLDOMNode** nextSibling) override {
    if (nextSibling == nullptr) return E_INVALIDARG;
    *nextSibling = nullptr;
    // The next link of an attribute leads to the next attribute, not to a sibling in the content,
    // so it is not followed.
    if (IsDocument() || Node()->type == XML_ATTRIBUTE_NODE || Node()->next == nullptr) return S_FALSE;
    return WrapNode(m_state, Node()->next, IID_IXMLDOMNode, reinterpret_cast<void**>(nextSibling));
  }
  HRESULT STDMETHODCALLTYPE get_attributes(IXMLDOMNamedNodeMap** attributeMap) override {
    if (attributeMap == nullptr) return E_INVALIDARG;
    *attributeMap = nullptr;
    if (Node()->type != XML_ELEMENT_NODE) return S_FALSE;
    *attributeMap = new CAttributeMap(m_state, Node());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE appendChild(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) override {
    if (outNewChild != nullptr) *outNewChild = nullptr;
    std::shared_ptr<DocState> childState;
    xmlNodePtr child = NodeOf(newChild, &childState);
    // The child must belong to the same DocState, since that state will free it. A node kept from
    // before a load on this document belongs to the former state and is refused as well.
    if (child == nullptr || childState != m_state) return E_INVALIDARG;
    xmlNodePtr parent = Node();
    if (parent->type != XML_ELEMENT_NODE && parent->type != XML_DOCUMENT_NODE) return E_FAIL;
    switch (child->type) {
      case XML_ELEMENT_NODE: case XML_TEXT_NODE: case XML_CDATA_SECTION_NODE: case XML_COMMENT_NODE:
      case XML_PI_NODE:
        break;
      default:
        return E_INVALIDARG;
    }
    if (IsAncestorOrSelf(child, parent)) return E_INVALIDARG;
    if (parent->type == XML_DOCUMENT_NODE && child->type == XML_ELEMENT_NODE) {
      // A document has at most one root element. Appending the present root again is allowed and
      // moves it behind the other top-level nodes.
      xmlNodePtr root = xmlDocGetRootElement(m_state->doc);
      if (root != nullptr && root != child) return E_FAIL;
    }
    if (parent->type == XML_DOCUMENT_NODE && (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE))
      return E_FAIL;
    // All checks are done by now, so a refused call changes nothing. The order matters from here:
    // unlink from the old place, take the node off the loose list, link it, and settle namespaces
    // once the new parent can be searched.
    xmlUnlinkNode(child);
    m_state->Placed(child);
    LinkLast(parent, child);
    if (child->type == XML_ELEMENT_NODE) SettleNamespaces(m_state->doc, parent, child);
    if (outNewChild == nullptr) return S_OK;
    // The caller gets back the same object it passed in, so that object needs one more reference.
    newChild->AddRef();
    *outNewChild = newChild;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE removeChild(IXMLDOMNode* childNode, IXMLDOMNode** oldChild) override {
    if (oldChild != nullptr) *oldChild = nullptr;
    std::shared_ptr<DocState> childState;
    xmlNodePtr child = NodeOf(childNode, &childState);
    // An attribute's parent link also leads to its element, so it would pass the parent
    // comparison; the explicit type check keeps it out.
    if (child == nullptr || childState != m_state || child->type == XML_ATTRIBUTE_NODE || child->parent != Node())
      return E_INVALIDARG;
    xmlUnlinkNode(child);
    // The removed subtree stays alive for its wrappers and can be appended again; until then
    // DocState owns it through its top node.
    m_state->AddLoose(child);
    if (oldChild == nullptr) return S_OK;
    childNode->AddRef();
    *oldChild = childNode;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ownerDocument(IXMLDOMDocument** document) override {
    if (document == nullptr) return E_INVALIDARG;
    // WrapNode recognises the document pointer and makes a document wrapper over the same state as
    // this node, even if the document object it came from has since loaded something else.
    return WrapNode(m_state, reinterpret_cast<xmlNodePtr>(m_state->doc), IID_IXMLDOMDocument,
                    reinterpret_cast<void**>(document));
  }
  HRESULT STDMETHODCALLTYPE get_text(BSTR* text) override {
    if (text == nullptr) return E_INVALIDARG;
    return ToBstr(TextOf(Node()), text);
  }
  HRESULT STDMETHODCALLTYPE put_text(BSTR text) override {
    xmlNodePtr node = Node();
    const std::string value = FromBstr(text);
    // Elements and attributes get their content replaced by one text node, whereas text, CDATA and
    // comment nodes are changed in place, so wrappers on them see the new text. Other kinds, the
    // document among them, are refused.
    switch (node->type) {
      case XML_ELEMENT_NODE: case XML_ATTRIBUTE_NODE:
        return ReplaceText(*m_state, node, value);
      case XML_TEXT_NODE: case XML_CDATA_SECTION_NODE: case XML_COMMENT_NODE:
        xmlNodeSetContentLen(node, X(value.c_str()), static_cast<int>(value.size()));
        return S_OK;
      default:
        return E_FAIL;
    }
  }
  HRESULT STDMETHODCALLTYPE get_xml(BSTR* xmlString) override {
    if (xmlString == nullptr) return E_INVALIDARG;
    *xmlString = nullptr;
    if (IsDocument()) {
      xmlChar* bytes = nullptr;
      int size = 0;
      // The encoding is fixed to UTF-8 because ToBstr takes the bytes for UTF-8.
      xmlDocDumpMemoryEnc(m_state->doc, &bytes, &size, "UTF-8");
      if (bytes == nullptr) return E_OUTOFMEMORY;
      const std::string text(C(bytes), static_cast<size_t>(size));
      xmlFree(bytes);
      return ToBstr(text, xmlString);
    }
    xmlBufferPtr buffer = xmlBufferCreate();
    if (buffer == nullptr) return E_OUTOFMEMORY;
    // Level 0 and format 0 write the node as it stands, without added indentation.
    xmlNodeDump(buffer, m_state->doc, Node(), 0, 0);
    const std::string text(C(xmlBufferContent(buffer)), static_cast<size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return ToBstr(text, xmlString);
  }
  HRESULT STDMETHODCALLTYPE get_namespaceURI(BSTR* namespaceURI) override {
    if (namespaceURI == nullptr) return E_INVALIDARG;
    std::string uri;
    xmlNodePtr node = Node();
    // A placed node answers from its xmlNs; an attribute still waiting for an element answers from
    // the pending list, and a node with neither gives an empty text.
    if ((node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) && node->ns != nullptr) {
      uri = C(node->ns->href);
    } else if (node->type == XML_ATTRIBUTE_NODE) {
      for (const auto& p : m_state->pending)
        if (p.attribute == node) uri = p.uri;
    }
    return ToBstr(uri, namespaceURI);
  }
  HRESULT STDMETHODCALLTYPE get_prefix(BSTR* prefixString) override {
    if (prefixString == nullptr) return E_INVALIDARG;
    const std::string name = QualifiedName(*m_state, Node());
    const size_t colon = name.find(':');
    return ToBstr(colon == std::string::npos ? std::string() : name.substr(0, colon), prefixString);
  }
  HRESULT STDMETHODCALLTYPE get_baseName(BSTR* nameString) override {
    if (nameString == nullptr) return E_INVALIDARG;
    const xmlElementType type = Node()->type;
    if (type != XML_ELEMENT_NODE && type != XML_ATTRIBUTE_NODE && type != XML_PI_NODE) return ToBstr("", nameString);
    return ToBstr(C(Node()->name), nameString);
  }

  // IXMLDOMDocument
  HRESULT STDMETHODCALLTYPE get_documentElement(IXMLDOMElement** documentElement) override {
    if (documentElement == nullptr) return E_INVALIDARG;
    *documentElement = nullptr;
    xmlNodePtr root = xmlDocGetRootElement(m_state->doc);
    if (root == nullptr) return S_FALSE;
    return WrapNode(m_state, root, IID_IXMLDOMElement, reinterpret_cast<void**>(documentElement));
  }
  HRESULT STDMETHODCALLTYPE createElement(BSTR tagName, IXMLDOMElement** element) override {
    if (element == nullptr) return E_INVALIDARG;
    *element = nullptr;
    // Goes through createNode without a namespace, so a name with a prefix such as "p:item" is
    // refused there.
    VARIANT type;
    VariantInit(&type);
    type.vt = VT_I4;
    type.lVal = NODE_ELEMENT;
    IXMLDOMNode* node = nullptr;
    const HRESULT hr = createNode(type, tagName, nullptr, &node);
    if (FAILED(hr)) return hr;
    const HRESULT asked = node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(element));
    // Drops the reference from createNode; the one from the query above is what the caller keeps.
    node->Release();
    return asked;
  }
  HRESULT STDMETHODCALLTYPE createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) override {
    if (node == nullptr || name == nullptr) return E_INVALIDARG;
    *node = nullptr;
    VARIANT kind;
    VariantInit(&kind);
    if (FAILED(VariantChangeType(&kind, &type, 0, VT_I4))) return E_INVALIDARG;
    const std::string qualified = FromBstr(name);
    const std::string uri = FromBstr(namespaceURI);
    // Zero means a valid qualified name. After this check there is at most one colon, with text on
    // both sides, so the split below cannot give an empty local part.
    if (xmlValidateQName(X(qualified.c_str()), 0) != 0) return E_FAIL;
    const size_t colon = qualified.find(':');
    const std::string prefix = colon == std::string::npos ? std::string() : qualified.substr(0, colon);
    const std::string local = colon == std::string::npos ? qualified : qualified.substr(colon + 1);
    // A prefix without a namespace would be unbound. The next check refuses the name and prefix
    // xmlns, since namespace declarations are kept by libxml2 apart from the attributes.
    if (!prefix.empty() && uri.empty()) return E_FAIL;
    if (prefix == "xmlns" || (prefix.empty() && local == "xmlns")) return E_FAIL;
    xmlNodePtr made = nullptr;
    if (kind.lVal == NODE_ELEMENT) {
      made = xmlNewDocNode(m_state->doc, nullptr, X(local.c_str()), nullptr);
      if (made == nullptr) return E_OUTOFMEMORY;
      if (!uri.empty()) {
        // The element carries its own declaration while it has no parent. SettleNamespaces drops
        // it again if the new place already binds the prefix to the same namespace.
        xmlNsPtr ns = xmlNewNs(made, X(uri.c_str()), prefix.empty() ? nullptr : X(prefix.c_str()));
        if (ns == nullptr) {
          xmlFreeNode(made);
          return E_OUTOFMEMORY;
        }
        xmlSetNs(made, ns);
      }
    } else if (kind.lVal == NODE_ATTRIBUTE) {
      made = reinterpret_cast<xmlNodePtr>(xmlNewDocProp(m_state->doc, X(local.c_str()), nullptr));
      if (made == nullptr) return E_OUTOFMEMORY;
      // An attribute cannot hold a declaration and has no element yet to hold one, so prefix and
      // namespace are noted here until setAttributeNode resolves them.
      if (!uri.empty()) m_state->pending.push_back({made, prefix, uri});
    } else {
      return E_INVALIDARG;
    }
    // Nothing in the tree refers to the new node yet; the loose list makes sure it is freed even
    // if it is never placed.
    m_state->AddLoose(made);
    return WrapNode(m_state, made, IID_IXMLDOMNode, reinterpret_cast<void**>(node));
  }
  HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR tagName, IXMLDOMNodeList** resultList) override {
    if (tagName == nullptr || resultList == nullptr) return E_INVALIDARG;
    *resultList = new CNodeList(m_state, ElementsNamed(*m_state, Node(), FromBstr(tagName)));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE load(VARIANT xmlSource, VARIANT_BOOL* isSuccessful) override {
    if (isSuccessful != nullptr) *isSuccessful = VARIANT_FALSE;
    // The one accepted source is an object that offers IStream.
    if (xmlSource.vt != VT_UNKNOWN || xmlSource.punkVal == nullptr) return E_INVALIDARG;
    IStream* stream = nullptr;
    if (FAILED(xmlSource.punkVal->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream))))
      return E_INVALIDARG;
    std::string bytes;
    char chunk[8192];
    HRESULT hr = S_OK;
    for (;;) {
      ULONG read = 0;
      hr = stream->Read(chunk, sizeof(chunk), &read);
      if (FAILED(hr)) break;
      bytes.append(chunk, read);
      // Checked after each chunk, so at most 8192 bytes above the limit of 67108864 are ever held.
      if (bytes.size() > kLoadLimit) {
        hr = E_OUTOFMEMORY;
        break;
      }
      // A short read does not end the loop; the end of the stream is a read of zero bytes.
      if (read == 0) break;
    }
    stream->Release();
    // A stream that fails or is too long returns before Parse, so the current document and its
    // parse error stay as they were.
    if (FAILED(hr)) return hr;
    // No encoding is given, so libxml2 works it out from the byte order mark or the XML
    // declaration.
    return Parse(bytes, nullptr, isSuccessful);
  }
  HRESULT STDMETHODCALLTYPE loadXML(BSTR bstrXML, VARIANT_BOOL* isSuccessful) override {
    if (isSuccessful != nullptr) *isSuccessful = VARIANT_FALSE;
    // The text was just converted to UTF-8, so that encoding is forced; a declaration in the text
    // naming another one, such as UTF-16, no longer describes these bytes.
    return Parse(FromBstr(bstrXML), "UTF-8", isSuccessful);
  }
  HRESULT STDMETHODCALLTYPE get_parseError(IXMLDOMParseError** errorObj) override {
    if (errorObj == nullptr) return E_INVALIDARG;
    *errorObj = new CParseError(m_state->error);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE save(VARIANT destination) override {
    if (destination.vt != VT_UNKNOWN || destination.punkVal == nullptr) return E_INVALIDARG;
    IStream* stream = nullptr;
    if (FAILED(destination.punkVal->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream))))
      return E_INVALIDARG;
    xmlChar* bytes = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(m_state->doc, &bytes, &size, "UTF-8");
    // This is the answer if the dump gave no bytes; otherwise the stream's own result replaces it.
    // A write that succeeds but takes fewer bytes than offered counts as a failure.
    HRESULT hr = E_OUTOFMEMORY;
    if (bytes != nullptr) {
      ULONG written = 0;
      hr = stream->Write(bytes, static_cast<ULONG>(size), &written);
      if (SUCCEEDED(hr) && written != static_cast<ULONG>(size)) hr = E_FAIL;
      xmlFree(bytes);
    }
    stream->Release();
    return FAILED(hr) ? hr : S_OK;
  }

  // IXMLDOMDocument2
  HRESULT STDMETHODCALLTYPE setProperty(BSTR name, VARIANT value) override {
    if (FromBstr(name) != "ProhibitDTD") return E_INVALIDARG;
    VARIANT flag;
    VariantInit(&flag);
    if (FAILED(VariantChangeType(&flag, &value, 0, VT_BOOL))) return E_INVALIDARG;
    // Takes effect at the next load; the tree already present is not checked again. Parse carries
    // the setting over into each new state.
    m_state->prohibitDtd = flag.boolVal != VARIANT_FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE getProperty(BSTR name, VARIANT* value) override {
    if (value == nullptr || FromBstr(name) != "ProhibitDTD") return E_INVALIDARG;
    VariantInit(value);
    value->vt = VT_BOOL;
    value->boolVal = m_state->prohibitDtd ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

  // IXMLDOMElement
  HRESULT STDMETHODCALLTYPE get_tagName(BSTR* tagName) override { return get_nodeName(tagName); }
  HRESULT STDMETHODCALLTYPE getAttribute(BSTR name, VARIANT* value) override {
    if (name == nullptr || value == nullptr) return E_INVALIDARG;
    VariantInit(value);
    xmlAttrPtr attr = AttributeNamed(*m_state, Node(), FromBstr(name));
    if (attr == nullptr) {
      // A missing attribute gives VT_NULL with S_FALSE, which keeps it apart from an attribute
      // that is present but empty.
      value->vt = VT_NULL;
      return S_FALSE;
    }
    BSTR text = nullptr;
    const HRESULT hr = ToBstr(TextOf(reinterpret_cast<xmlNodePtr>(attr)), &text);
    if (FAILED(hr)) return hr;
    value->vt = VT_BSTR;
    value->bstrVal = text;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE setAttribute(BSTR name, VARIANT value) override {
    if (name == nullptr) return E_INVALIDARG;
    std::string text;
    // The value is converted before the element is touched, so a value without a text form changes
    // nothing.
    const HRESULT converted = TextFromVariant(value, text);
    if (FAILED(converted)) return converted;
    const std::string qualified = FromBstr(name);
    if (xmlValidateQName(X(qualified.c_str()), 0) != 0) return E_FAIL;
    // An existing attribute keeps its node and just gets new text, so wrappers already on it see
    // the new value.
    if (xmlAttrPtr existing = AttributeNamed(*m_state, Node(), qualified))
      return ReplaceText(*m_state, reinterpret_cast<xmlNodePtr>(existing), text);
    const size_t colon = qualified.find(':');
    xmlNsPtr ns = nullptr;
    std::string local = qualified;
    if (colon != std::string::npos) {
      // A prefix must already be declared on this element or above it; this call does not declare
      // one, it fails instead.
      ns = xmlSearchNs(m_state->doc, Node(), X(qualified.substr(0, colon).c_str()));
      if (ns == nullptr) return E_FAIL;
      local = qualified.substr(colon + 1);
    }
    // Created without a value, which ReplaceText then adds as one plain text node.
    xmlAttrPtr attr = xmlNewNsProp(Node(), ns, X(local.c_str()), nullptr);
    if (attr == nullptr) return E_OUTOFMEMORY;
    return ReplaceText(*m_state, reinterpret_cast<xmlNodePtr>(attr), text);
  }
  HRESULT STDMETHODCALLTYPE removeAttribute(BSTR name) override {
    if (name == nullptr) return E_INVALIDARG;
    xmlAttrPtr attr = AttributeNamed(*m_state, Node(), FromBstr(name));
    if (attr == nullptr) return S_FALSE;
    xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(attr));
    // Wrappers or an attribute map may still point at it, so it becomes loose instead of being
    // freed.
    m_state->AddLoose(reinterpret_cast<xmlNodePtr>(attr));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE getAttributeNode(BSTR name, IXMLDOMAttribute** attributeNode) override {
    if (name == nullptr || attributeNode == nullptr) return E_INVALIDARG;
    *attributeNode = nullptr;
    xmlAttrPtr attr = AttributeNamed(*m_state, Node(), FromBstr(name));
    if (attr == nullptr) return S_FALSE;
    return WrapNode(m_state, reinterpret_cast<xmlNodePtr>(attr), IID_IXMLDOMAttribute,
                    reinterpret_cast<void**>(attributeNode));
  }
  HRESULT STDMETHODCALLTYPE setAttributeNode(IXMLDOMAttribute* domAttribute, IXMLDOMAttribute** attributeNode) override {
    if (attributeNode != nullptr) *attributeNode = nullptr;
    std::shared_ptr<DocState> attrState;
    xmlNodePtr attr = NodeOf(domAttribute, &attrState);
    if (attr == nullptr || attrState != m_state || attr->type != XML_ATTRIBUTE_NODE) return E_INVALIDARG;
    // An attribute that sits on an element has to be removed there first; it cannot be on two
    // property lists.
    if (attr->parent != nullptr) return E_FAIL;
    xmlNodePtr element = Node();
    xmlNsPtr ns = attr->ns;
    const auto pending = std::find_if(m_state->pending.begin(), m_state->pending.end(),
                                      [attr](const DocState::PendingNamespace& p) { return p.attribute == attr; });
    if (pending != m_state->pending.end()) {
      const xmlChar* prefix = pending->prefix.empty() ? nullptr : X(pending->prefix.c_str());
      // First choice is the attribute's own prefix, if here it is bound to the right namespace.
      // Failing that, another prefix bound to the namespace will do, and after that a new
      // declaration on this element. If none of these works, the call fails and the attribute
      // stays pending.
      ns = prefix != nullptr ? xmlSearchNs(m_state->doc, element, prefix) : nullptr;
      if (ns == nullptr || !xmlStrEqual(ns->href, X(pending->uri.c_str()))) {
        ns = xmlSearchNsByHref(m_state->doc, element, X(pending->uri.c_str()));
        // A namespaced attribute needs a prefix; the default namespace never
        // applies to attributes.
        if (ns != nullptr && ns->prefix == nullptr) ns = nullptr;
        if (ns == nullptr && prefix != nullptr) ns = xmlNewNs(element, X(pending->uri.c_str()), prefix);
        if (ns == nullptr) return E_FAIL;
      }
      // Comes after the last use of prefix, which points into the entry being erased.
      m_state->pending.erase(pending);
    }
    attr->ns = ns;
    xmlAttrPtr replaced = nullptr;
    for (xmlAttrPtr at = element->properties; at != nullptr; at = at->next)
      if (xmlStrEqual(at->name, attr->name) && at->ns == ns) replaced = at;
    if (replaced != nullptr) {
      // The replaced attribute leaves the property list before the new one is linked, so the
      // element does not hold both at once.
      xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(replaced));
      m_state->AddLoose(reinterpret_cast<xmlNodePtr>(replaced));
    }
    m_state->Placed(attr);
    auto* asAttr = reinterpret_cast<xmlAttrPtr>(attr);
    // Linked by hand at the end of the list. A replaced attribute's position is therefore not
    // inherited: for a, b, c a new a gives b, c, a.
    asAttr->parent = element;
    asAttr->next = nullptr;
    asAttr->prev = nullptr;
    if (element->properties == nullptr) {
      element->properties = asAttr;
    } else {
      xmlAttrPtr last = element->properties;
      while (last->next != nullptr) last = last->next;
      last->next = asAttr;
      asAttr->prev = last;
    }
    // With nothing replaced the call still succeeds, and the output stays null from the start of
    // the method.
    if (replaced != nullptr && attributeNode != nullptr)
      return WrapNode(m_state, reinterpret_cast<xmlNodePtr>(replaced), IID_IXMLDOMAttribute,
                      reinterpret_cast<void**>(attributeNode));
    return S_OK;
  }

  // IXMLDOMAttribute
  HRESULT STDMETHODCALLTYPE get_name(BSTR* attributeName) override { return get_nodeName(attributeName); }
  HRESULT STDMETHODCALLTYPE get_value(VARIANT* attributeValue) override {
    if (attributeValue == nullptr) return E_INVALIDARG;
    VariantInit(attributeValue);
    BSTR text = nullptr;
    const HRESULT hr = ToBstr(TextOf(Node()), &text);
    if (FAILED(hr)) return hr;
    attributeValue->vt = VT_BSTR;
    attributeValue->bstrVal = text;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_value(VARIANT attributeValue) override {
    std::string text;
    const HRESULT hr = TextFromVariant(attributeValue, text);
    if (FAILED(hr)) return hr;
    return ReplaceText(*m_state, Node(), text);
  }

 private:
  ~CDomNode() = default;

  // IXMLDOMNode is inherited through three bases, so a direct cast would be ambiguous. Choosing by
  // kind gives one object the same pointer for IUnknown and IXMLDOMNode on each query. Kinds other
  // than document and attribute use the element base.
  IXMLDOMNode* AsNode() {
    if (IsDocument()) return static_cast<IXMLDOMDocument2*>(this);
    if (Node()->type == XML_ATTRIBUTE_NODE) return static_cast<IXMLDOMAttribute*>(this);
    return static_cast<IXMLDOMElement*>(this);
  }

  // Parses into a fresh state: wrappers of the old document keep theirs.
  HRESULT Parse(const std::string& bytes, const char* encoding, VARIANT_BOOL* isSuccessful) {
    InitLibrary();
    auto fresh = std::make_shared<DocState>();
    fresh->prohibitDtd = m_state->prohibitDtd;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr) return E_OUTOFMEMORY;
    bool dtdRefused = false;
    if (fresh->prohibitDtd) {
      // The callback below must be a plain function and cannot capture, so the flag travels in the
      // parser's private pointer.
      context->_private = &dtdRefused;
      // Takes the place of libxml2's handler for a document type declaration: it sets the flag and
      // stops the parser as soon as one appears, before the declaration's content is processed.
      context->sax->internalSubset = [](void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
        auto* parser = static_cast<xmlParserCtxtPtr>(ctx);
        *static_cast<bool*>(parser->_private) = true;
        xmlStopParser(parser);
      };
    }
    // Never the network, never a DTD from outside, never entity
    // substitution; errors are answered, not printed.
    constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    const int size = bytes.size() > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(bytes.size());
    xmlDocPtr doc = xmlCtxtReadMemory(context, bytes.data(), size, nullptr, encoding, kOptions);
    ParseErrorInfo error;
    if (doc == nullptr || dtdRefused || !context->wellFormed) {
      const xmlError* last = xmlCtxtGetLastError(context);
      // The low twelve bits of libxml2's code are put into the base value, so code 76, 0x4C, gives
      // 0xC00CE04C; without a recorded error the result ends in 001. It is never 0, the value
      // get_errorCode takes for "no error".
      error.code = static_cast<LONG>(0xC00CE000u | (last != nullptr ? static_cast<ULONG>(last->code) & 0xFFFu : 1u));
      error.reason = dtdRefused ? "A DTD is prohibited." : (last != nullptr ? C(X(last->message)) : "not well-formed");
      // libxml2 ends its messages with a line break, which does not belong in the reason.
      while (!error.reason.empty() && (error.reason.back() == '\n' || error.reason.back() == ' '))
        error.reason.pop_back();
      // A stop by the callback need not leave an error with a position, so in that case the
      // position is taken from the parser itself.
      error.line = dtdRefused ? xmlSAX2GetLineNumber(context) : (last != nullptr ? last->line : 0);
      error.column = dtdRefused ? xmlSAX2GetColumnNumber(context) : (last != nullptr ? last->int2 : 0);
      if (doc != nullptr) xmlFreeDoc(doc);
      doc = nullptr;
    }
    // The last error and the position belong to the parser context, so everything needed from them
    // has been copied before it is freed.
    xmlFreeParserCtxt(context);
    if (doc != nullptr) {
      // The new state was born with an empty document, which gives way to the parsed one. After a
      // failed parse the empty one stays, so the document object remains usable.
      xmlFreeDoc(fresh->doc);
      fresh->doc = doc;
    }
    fresh->error = error;
    // Switches even on failure: the document then appears empty and get_parseError tells why. The
    // former state lives on as long as a node, list or map still shares it.
    m_state = fresh;
    if (doc == nullptr) return S_FALSE;
    if (isSuccessful != nullptr) *isSuccessful = VARIANT_TRUE;
    return S_OK;
  }

  // Starts at 1 for the creator; Answer gives that reference up.
  std::atomic<ULONG> m_refs{1};
  std::shared_ptr<DocState> m_state;
  // Null for the document itself, which follows the state across loads.
  xmlNodePtr m_node;
};

}  // namespace

DocState::DocState() {
  // Each state passes through here, so the library is set up before its first document is made.
  InitLibrary();
  doc = xmlNewDoc(X("1.0"));
}

DocState::~DocState() {
  for (xmlNodePtr node : loose) {
    // A node with a parent is freed together with its tree, so freeing it here as well would
    // release it twice. The loose nodes go before the document because libxml2 consults a node's
    // document while freeing it.
    if (node->parent != nullptr) continue;
    if (node->type == XML_ATTRIBUTE_NODE) xmlFreeProp(reinterpret_cast<xmlAttrPtr>(node));
    else xmlFreeNode(node);
  }
  if (doc != nullptr) xmlFreeDoc(doc);
}

void DocState::AddLoose(xmlNodePtr node) {
  // A node must be listed just once, since the destructor frees each entry.
  if (std::find(loose.begin(), loose.end(), node) == loose.end()) loose.push_back(node);
}

// Called when a node gets a place in a tree, whose owner then frees it.
void DocState::Placed(xmlNodePtr node) { loose.erase(std::remove(loose.begin(), loose.end(), node), loose.end()); }

// Finds the tree node behind an interface pointer. A foreign object does not know the private
// identifier, so the query fails and the answer is null; callers treat that as an invalid
// argument.
xmlNodePtr NodeOf(IUnknown* object, std::shared_ptr<DocState>* state) {
  if (object == nullptr) return nullptr;
  CDomNode* node = nullptr;
  if (FAILED(object->QueryInterface(IID_StandInDomNode, reinterpret_cast<void**>(&node))) || node == nullptr)
    return nullptr;
  // The caller still holds its own reference.
  xmlNodePtr answer = node->Node();
  if (state != nullptr) *state = node->State();
  node->Release();
  return answer;
}

HRESULT WrapNode(const std::shared_ptr<DocState>& state, xmlNodePtr node, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  const bool document = node == reinterpret_cast<xmlNodePtr>(state->doc);
  // Makes a new wrapper on each call, so two wrappers of one node are different objects; compare
  // nodes through NodeOf, not by interface pointer. The document is passed as null, which lets its
  // wrapper move on to a new state when it loads.
  return Answer(new CDomNode(state, document ? nullptr : node), riid, ppv);
}

HRESULT ToBstr(const std::string& utf8, BSTR* out) {
  const WString wide = pal::utf::ToUtf16(utf8);
  *out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

std::string FromBstr(BSTR text) {
  // Read up to the terminator: callers pass plain wide texts as BSTRs too.
  return pal::utf::ToUtf8(static_cast<LPCWSTR>(text));
}

// Takes ownership of doc, also when the call fails: with a null output pointer it is freed here,
// and later it belongs to the state, which goes away with the wrapper if the query does not
// succeed.
HRESULT AdoptDocument(_xmlDoc* doc, IXMLDOMDocument2** document) {
  if (document == nullptr) {
    xmlFreeDoc(doc);
    return E_POINTER;
  }
  *document = nullptr;
  if (doc == nullptr) return E_INVALIDARG;
  auto state = std::make_shared<DocState>();
  // The empty document made by the constructor would leak if it were just overwritten.
  xmlFreeDoc(state->doc);
  state->doc = doc;
  return Answer(new CDomNode(std::move(state), nullptr), IID_IXMLDOMDocument2, reinterpret_cast<void**>(document));
}

_xmlDoc* DocumentTree(IXMLDOMDocument2* document) {
  std::shared_ptr<DocState> state;
  if (NodeOf(document, &state) == nullptr || !state) return nullptr;
  // The tree is lent, not given: it stays valid while something still shares this state, so a
  // later load or the last release can end it.
  return state->doc;
}

HRESULT CreateObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (clsid == CLSID_MXNamespaceManager60) return CreateNamespaceManager(riid, ppv);
  if (clsid != CLSID_DOMDocument60) return REGDB_E_CLASSNOTREG;
  // The new document starts with an empty tree, so it can be filled by createNode and appendChild
  // without a load.
  return Answer(new CDomNode(std::make_shared<DocState>(), nullptr), riid, ppv);
}

}  // namespace pal::msxml6
