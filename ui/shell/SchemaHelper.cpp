/*
 * Finds, creates and removes nodes in a Print Schema XML document through MSXML. CXmlDomHelper
 * does the general DOM work, and CPrintSchemaDomHelper adds features, options, properties and
 * values on top of it. Init must succeed first, because it stores the document, the root element
 * and the namespace manager that the other calls share. Names pass through MakeQualifiedName,
 * which turns a namespace and local name into prefix:local text, both when nodes are written and
 * when they are searched for, so the two sides agree. Lookups return S_FALSE with a null result
 * when nothing matches, so callers must compare with S_OK rather than use SUCCEEDED.
 */
#include "ui/shell/SchemaHelper.h"

#include <cstdio>
#include <vector>

#include "ui/shell/PrintSchema.h"

namespace Otui {

using Microsoft::WRL::ComPtr;

namespace {

// Names and namespaces longer than this are refused.
constexpr size_t kTextLimit = 10000;

// The length of `text` below the limit; false when null or too long.
bool MeasureText(LPCWSTR text, size_t& length) {
  if (text == nullptr) return false;
  // The bound is inclusive: a text of 10000 characters passes because its terminator is read at
  // index 10000, while one of 10001 fails. Nothing beyond that index is read.
  for (length = 0; length <= kTextLimit; ++length)
    if (text[length] == 0) return true;
  return false;
}

// Copies exactly `length` characters, so the text need not end there; GetPrefixPart uses this to
// cut a name at its colon. A length of zero gives an allocated empty BSTR, not null. The caller
// frees the result.
HRESULT BstrOf(LPCWSTR text, size_t length, BSTR* out) {
  *out = SysAllocStringLen(text, static_cast<UINT>(length));
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// createNode takes the node type as a VARIANT. A VT_I4 owns no memory, so callers can pass the
// temporary without clearing it.
VARIANT NodeTypeVariant(DOMNodeType type) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = type;
  return v;
}

}  // namespace

CXmlDomHelper::~CXmlDomHelper() = default;

// A null node stands for the root element. The pointer is borrowed, with no reference added, and
// is null until Init has succeeded, which is why callers test it.
IXMLDOMNode* CXmlDomHelper::NodeOrRoot(IXMLDOMNode* node) const {
  return node != nullptr ? node : static_cast<IXMLDOMNode*>(m_root.Get());
}

// Everything is gathered in locals and moved into the members only at the end, so a failed call
// leaves the helper as it was.
HRESULT CXmlDomHelper::Init(IXMLDOMDocument2* document, IPrintCoreHelper* coreHelper) {
  if (document == nullptr || coreHelper == nullptr) return E_INVALIDARG;
  ComPtr<IXMLDOMDocument2> kept(document);
  ComPtr<IMXNamespaceManager> manager;
  HRESULT hr = coreHelper->CreateInstanceOfMSXMLObject(CLSID_MXNamespaceManager60, nullptr, CLSCTX_INPROC_SERVER,
                                                       IID_IMXNamespaceManager,
                                                       reinterpret_cast<void**>(manager.GetAddressOf()));
  if (FAILED(hr)) return hr;
  if (!manager) return E_FAIL;
  ComPtr<IXMLDOMElement> root;
  hr = kept->get_documentElement(root.GetAddressOf());
  if (FAILED(hr)) return hr;
  // A document without a root element can answer with a success code and a null pointer, so the
  // pointer needs its own test.
  if (!root) return E_FAIL;
  m_document = std::move(kept);
  m_namespaceManager = std::move(manager);
  m_root = std::move(root);
  return S_OK;
}

// Builds the name as it must be spelled in this document. Without a namespace the local name is
// returned alone, and that path works even before Init.
HRESULT CXmlDomHelper::MakeQualifiedName(LPCWSTR namespaceUri, LPCWSTR localName, BSTR* qualifiedName) {
  if (localName == nullptr || qualifiedName == nullptr) return E_INVALIDARG;
  *qualifiedName = nullptr;
  size_t localLength = 0;
  if (!MeasureText(localName, localLength)) return E_INVALIDARG;
  if (namespaceUri == nullptr) return BstrOf(localName, localLength, qualifiedName);
  size_t uriLength = 0;
  if (!MeasureText(namespaceUri, uriLength)) return E_INVALIDARG;
  if (!m_namespaceManager || !m_root) return E_UNEXPECTED;

  // Prefixes are resolved from the declarations in scope at the root, whichever node the caller is
  // working on. A prefix declared only further down is not seen here.
  HRESULT hr = m_namespaceManager->pushNodeContext(m_root.Get(), VARIANT_TRUE);
  if (FAILED(hr)) return hr;
  int prefixLength = 0;
  std::vector<WCHAR> prefix;
  // The first call has no buffer and only asks for the length; the second fills a buffer of that
  // size.
  hr = m_namespaceManager->getPrefix(namespaceUri, 0, nullptr, &prefixLength);
  if (SUCCEEDED(hr)) {
    if (prefixLength < 0 || static_cast<size_t>(prefixLength) > kTextLimit) {
      hr = E_INVALIDARG;
    } else {
      // One extra zeroed element leaves room for the terminator, and the size passed next counts
      // it too.
      prefix.assign(static_cast<size_t>(prefixLength) + 1, 0);
      int size = prefixLength + 1;
      hr = m_namespaceManager->getPrefix(namespaceUri, 0, prefix.data(), &size);
    }
  }
  // The pushed context is popped before hr is tested, so the failure paths above also leave the
  // manager's context stack balanced. Returning early between push and pop would break that.
  m_namespaceManager->popContext();
  if (FAILED(hr)) return hr;
  // An empty prefix means the namespace is the default one, so the name is written without a
  // colon.
  if (prefix.empty() || prefix[0] == 0) return BstrOf(localName, localLength, qualifiedName);

  // For prefix "psk" and local name "ISOA4" the length is 3 + 1 + 5 = 9: the colon goes to index
  // 3, the local name starts at index 4 and the terminator is written at index 9.
  const size_t length = static_cast<size_t>(prefixLength) + 1 + localLength;
  // With a null source the characters are left uninitialised, but room for a terminator beyond
  // `length` is included, so writing at made[length] stays in bounds.
  BSTR made = SysAllocStringLen(nullptr, static_cast<UINT>(length));
  if (made == nullptr) return E_OUTOFMEMORY;
  std::char_traits<WCHAR>::copy(made, prefix.data(), static_cast<size_t>(prefixLength));
  made[prefixLength] = ':';
  std::char_traits<WCHAR>::copy(made + prefixLength + 1, localName, localLength);
  made[length] = 0;
  *qualifiedName = made;
  return S_OK;
}

HRESULT CXmlDomHelper::GetElementsByName(IXMLDOMNode* node, LPCWSTR namespaceUri, LPCWSTR localName,
                                         IXMLDOMNodeList** list) {
  if (list == nullptr) return E_INVALIDARG;
  *list = nullptr;
  IXMLDOMNode* at = NodeOrRoot(node);
  if (at == nullptr) return E_UNEXPECTED;
  CBstr name;
  HRESULT hr = MakeQualifiedName(namespaceUri, localName, name.Out());
  if (FAILED(hr)) return hr;
  ComPtr<IXMLDOMElement> element;
  // getElementsByTagName is not on IXMLDOMNode, so the node must be an element or a document;
  // another kind fails with the error of the second query. The search covers descendants at any
  // depth, not just direct children.
  if (SUCCEEDED(at->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(element.GetAddressOf()))))
    return element->getElementsByTagName(name.Get(), list);
  ComPtr<IXMLDOMDocument> document;
  hr = at->QueryInterface(IID_IXMLDOMDocument, reinterpret_cast<void**>(document.GetAddressOf()));
  if (FAILED(hr)) return hr;
  return document->getElementsByTagName(name.Get(), list);
}

// Counts matches at any depth below the node. The count stays 0 when the search fails.
HRESULT CXmlDomHelper::CountElements(IXMLDOMNode* node, LPCWSTR namespaceUri, LPCWSTR localName, LONG* count) {
  if (count == nullptr) return E_INVALIDARG;
  *count = 0;
  ComPtr<IXMLDOMNodeList> list;
  const HRESULT hr = GetElementsByName(node, namespaceUri, localName, list.GetAddressOf());
  if (FAILED(hr)) return hr;
  return list->get_length(count);
}

HRESULT CXmlDomHelper::CreateElement(IXMLDOMNode* parent, LPCWSTR namespaceUri, LPCWSTR localName,
                                     IXMLDOMElement** element) {
  if (element != nullptr) *element = nullptr;
  IXMLDOMNode* at = NodeOrRoot(parent);
  if (at == nullptr || !m_document) return E_UNEXPECTED;
  CBstr name;
  HRESULT hr = MakeQualifiedName(namespaceUri, localName, name.Out());
  if (FAILED(hr)) return hr;
  // The name carries only a prefix, so createNode also gets the URI that the prefix stands for.
  CBstr uri(namespaceUri);
  ComPtr<IXMLDOMNode> made;
  hr = m_document->createNode(NodeTypeVariant(NODE_ELEMENT), name.Get(), uri.Get(), made.GetAddressOf());
  if (FAILED(hr)) return hr;
  // The node joins the tree here, before the caller sees it, so the Add methods below set
  // attributes and text on an element that is already attached.
  hr = at->appendChild(made.Get(), nullptr);
  if (FAILED(hr)) return hr;
  if (element == nullptr) return S_OK;
  return made->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(element));
}

// The value is itself built as a qualified name, so a value such as "psk:ISOA4" uses the prefix
// this document declares. Pass a null valueNamespace for plain text.
HRESULT CXmlDomHelper::CreateAttribute(IXMLDOMElement* element, LPCWSTR attributeNamespace, LPCWSTR attributeLocal,
                                       LPCWSTR valueNamespace, LPCWSTR valueLocal, IXMLDOMAttribute** attribute) {
  if (attribute != nullptr) *attribute = nullptr;
  if (element == nullptr || attributeLocal == nullptr || valueLocal == nullptr) return E_INVALIDARG;
  if (!m_document) return E_UNEXPECTED;
  CBstr name;
  HRESULT hr = MakeQualifiedName(attributeNamespace, attributeLocal, name.Out());
  if (FAILED(hr)) return hr;
  CBstr value;
  hr = MakeQualifiedName(valueNamespace, valueLocal, value.Out());
  if (FAILED(hr)) return hr;
  CBstr uri(attributeNamespace);
  ComPtr<IXMLDOMNode> made;
  hr = m_document->createNode(NodeTypeVariant(NODE_ATTRIBUTE), name.Get(), uri.Get(), made.GetAddressOf());
  if (FAILED(hr)) return hr;
  ComPtr<IXMLDOMAttribute> made_attribute;
  hr = made->QueryInterface(IID_IXMLDOMAttribute, reinterpret_cast<void**>(made_attribute.GetAddressOf()));
  if (FAILED(hr)) return hr;
  hr = made_attribute->put_text(value.Get());
  if (FAILED(hr)) return hr;
  // setAttributeNode hands back the attribute of the same name that it displaced, if there was
  // one. Holding it here releases that reference.
  ComPtr<IXMLDOMAttribute> replaced;
  hr = element->setAttributeNode(made_attribute.Get(), replaced.GetAddressOf());
  if (FAILED(hr)) return hr;
  if (attribute != nullptr) *attribute = made_attribute.Detach();
  return S_OK;
}

HRESULT CXmlDomHelper::GetRoot(IXMLDOMElement** root) {
  if (root == nullptr) return E_INVALIDARG;
  *root = nullptr;
  if (!m_root) return E_UNEXPECTED;
  // CopyTo adds a reference, so the caller must release the root it receives.
  return m_root.CopyTo(root);
}

// The index is zero-based over the matches at any depth.
HRESULT CXmlDomHelper::GetElementByIndex(IXMLDOMNode* node, LPCWSTR namespaceUri, LPCWSTR localName, LONG index,
                                         IXMLDOMElement** element) {
  if (element == nullptr) return E_INVALIDARG;
  *element = nullptr;
  ComPtr<IXMLDOMNodeList> list;
  HRESULT hr = GetElementsByName(node, namespaceUri, localName, list.GetAddressOf());
  if (FAILED(hr)) return hr;
  ComPtr<IXMLDOMNode> item;
  hr = list->get_item(index, item.GetAddressOf());
  // An index without a node gives a success code and a null item, which becomes S_FALSE.
  if (FAILED(hr) || !item) return FAILED(hr) ? hr : S_FALSE;
  return item->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(element));
}

// The name is looked up as written, with no namespace resolved, so a prefixed attribute must be
// asked for with its prefix.
HRESULT CXmlDomHelper::GetAttributeNode(IXMLDOMElement* element, LPCWSTR name, IXMLDOMAttribute** attribute) {
  if (element == nullptr || name == nullptr || attribute == nullptr) return E_INVALIDARG;
  *attribute = nullptr;
  ComPtr<IXMLDOMNamedNodeMap> attributes;
  HRESULT hr = element->get_attributes(attributes.GetAddressOf());
  if (FAILED(hr) || !attributes) return FAILED(hr) ? hr : S_FALSE;
  CBstr wanted(name);
  ComPtr<IXMLDOMNode> item;
  hr = attributes->getNamedItem(wanted.Get(), item.GetAddressOf());
  if (FAILED(hr) || !item) return FAILED(hr) ? hr : S_FALSE;
  return item->QueryInterface(IID_IXMLDOMAttribute, reinterpret_cast<void**>(attribute));
}

HRESULT CXmlDomHelper::FindByAttribute(IXMLDOMNodeList* list, LPCWSTR attributeName, LPCWSTR value,
                                       IXMLDOMElement** element) {
  if (list == nullptr || attributeName == nullptr || value == nullptr || element == nullptr) return E_INVALIDARG;
  *element = nullptr;
  // The walk starts at the list's current position and does not reset it. A list that was already
  // advanced is searched only from there on, so pass a fresh one to cover all of it.
  for (;;) {
    // The pointers are declared inside the loop so that each pass starts with null ones.
    // GetAddressOf does not release what a ComPtr already holds, so reusing them would leak a
    // reference per node.
    ComPtr<IXMLDOMNode> node;
    HRESULT hr = list->nextNode(node.GetAddressOf());
    if (FAILED(hr) || !node) return S_FALSE;
    ComPtr<IXMLDOMElement> candidate;
    if (FAILED(node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(candidate.GetAddressOf()))))
      return S_FALSE;
    ComPtr<IXMLDOMAttribute> attribute;
    hr = GetAttributeNode(candidate.Get(), attributeName, attribute.GetAddressOf());
    if (FAILED(hr)) return S_FALSE;
    // An element without the attribute is no answer, but a later one may be.
    if (hr == S_FALSE || !attribute) continue;
    CBstr text;
    if (FAILED(attribute->get_text(text.Out()))) return S_FALSE;
    // The match is on the attribute's text, prefix included; two prefixes bound to the same
    // namespace do not compare equal.
    if (WStringView(text.Text()) == WStringView(value)) {
      *element = candidate.Detach();
      return S_OK;
    }
  }
}

HRESULT CXmlDomHelper::RemoveChild(IXMLDOMNode* parent, IXMLDOMNode* child) {
  if (parent == nullptr || child == nullptr) return E_INVALIDARG;
  // removeChild returns a reference to the detached node, which is dropped here. The caller's own
  // reference to the child is untouched.
  ComPtr<IXMLDOMNode> removed;
  return parent->removeChild(child, removed.GetAddressOf());
}

HRESULT CXmlDomHelper::LookupNamespaceUri(IXMLDOMNode* node, LPCWSTR qualifiedName, BSTR* namespaceUri) {
  if (qualifiedName == nullptr || namespaceUri == nullptr) return E_INVALIDARG;
  *namespaceUri = nullptr;
  IXMLDOMNode* at = NodeOrRoot(node);
  if (at == nullptr || !m_namespaceManager) return E_UNEXPECTED;
  CBstr prefix;
  HRESULT hr = GetPrefixPart(qualifiedName, prefix.Out());
  if (FAILED(hr)) return hr;
  // Unlike MakeQualifiedName, this resolves in the context of the given node, so declarations on
  // that node and its ancestors count.
  hr = m_namespaceManager->pushNodeContext(at, VARIANT_TRUE);
  if (FAILED(hr)) return hr;
  int length = 0;
  // The same two-step call as for prefixes: length first, then the text. A name without a colon
  // asks with an empty prefix, meaning the default namespace.
  hr = m_namespaceManager->getURI(prefix.Text(), nullptr, nullptr, &length);
  std::vector<WCHAR> uri;
  if (SUCCEEDED(hr)) {
    if (length < 0 || static_cast<size_t>(length) > kTextLimit) {
      hr = E_INVALIDARG;
    } else {
      uri.assign(static_cast<size_t>(length) + 1, 0);
      int size = length + 1;
      hr = m_namespaceManager->getURI(prefix.Text(), nullptr, uri.data(), &size);
    }
  }
  // Popped before the error test, so that the push is undone on failure as well.
  m_namespaceManager->popContext();
  if (FAILED(hr)) return hr;
  return BstrOf(uri.data(), static_cast<size_t>(length), namespaceUri);
}

HRESULT CXmlDomHelper::GetLocalPart(LPCWSTR qualifiedName, BSTR* localPart) {
  if (localPart == nullptr) return E_INVALIDARG;
  *localPart = nullptr;
  size_t length = 0;
  if (!MeasureText(qualifiedName, length)) return E_INVALIDARG;
  const WStringView name(qualifiedName, length);
  const size_t colon = name.find(':');
  if (colon == WStringView::npos) return BstrOf(qualifiedName, length, localPart);
  // Splits at the first colon: "psk:ISOA4" has length 9 and its colon at 3, leaving 9 - 3 - 1 = 5
  // characters from index 4. A second colon would stay in the local part.
  return BstrOf(qualifiedName + colon + 1, length - colon - 1, localPart);
}

HRESULT CXmlDomHelper::GetPrefixPart(LPCWSTR qualifiedName, BSTR* prefixPart) {
  if (prefixPart == nullptr) return E_INVALIDARG;
  *prefixPart = nullptr;
  size_t length = 0;
  if (!MeasureText(qualifiedName, length)) return E_INVALIDARG;
  const size_t colon = WStringView(qualifiedName, length).find(':');
  // A name without a colon gives an empty BSTR and S_OK, not an error.
  return BstrOf(qualifiedName, colon == WStringView::npos ? 0 : colon, prefixPart);
}

// ---------------------------------------------------------------------------

HRESULT CPrintSchemaDomHelper::AddNamed(IXMLDOMNode* parent, LPCWSTR kind, LPCWSTR namespaceUri, LPCWSTR name,
                                        IXMLDOMElement** element) {
  if (element != nullptr) *element = nullptr;
  if (name == nullptr) return E_INVALIDARG;
  ComPtr<IXMLDOMElement> made;
  HRESULT hr = CreateElement(parent, kPsfNamespace, kind, made.GetAddressOf());
  if (FAILED(hr)) return hr;
  // The Print Schema's "name" attribute is unqualified: a qualified one
  // would never be found again by the name lookups.
  hr = CreateAttribute(made.Get(), nullptr, W("name"), namespaceUri, name, nullptr);
  if (FAILED(hr)) return hr;
  // Ownership passes to the caller only once the name is set; on an earlier failure the out
  // pointer stays null.
  if (element != nullptr) *element = made.Detach();
  return S_OK;
}

HRESULT CPrintSchemaDomHelper::AddFeature(IXMLDOMNode* parent, LPCWSTR namespaceUri, LPCWSTR name,
                                          IXMLDOMElement** element) {
  return AddNamed(parent, W("Feature"), namespaceUri, name, element);
}

HRESULT CPrintSchemaDomHelper::AddProperty(IXMLDOMNode* parent, LPCWSTR namespaceUri, LPCWSTR name,
                                           IXMLDOMElement** element) {
  return AddNamed(parent, W("Property"), namespaceUri, name, element);
}

HRESULT CPrintSchemaDomHelper::AddScoredProperty(IXMLDOMNode* parent, LPCWSTR namespaceUri, LPCWSTR name,
                                                 IXMLDOMElement** element) {
  return AddNamed(parent, W("ScoredProperty"), namespaceUri, name, element);
}

// Both attributes are optional and are left out when null. An option without a name cannot be
// reached through FindOption, which compares names, but GetFirstOption can return it.
HRESULT CPrintSchemaDomHelper::AddOption(IXMLDOMNode* parent, LPCWSTR nameNamespace, LPCWSTR name,
                                         LPCWSTR constrainedNamespace, LPCWSTR constrained,
                                         IXMLDOMElement** element) {
  if (element != nullptr) *element = nullptr;
  ComPtr<IXMLDOMElement> made;
  HRESULT hr = CreateElement(parent, kPsfNamespace, W("Option"), made.GetAddressOf());
  if (FAILED(hr)) return hr;
  if (name != nullptr) {
    hr = CreateAttribute(made.Get(), nullptr, W("name"), nameNamespace, name, nullptr);
    if (FAILED(hr)) return hr;
  }
  if (constrained != nullptr) {
    hr = CreateAttribute(made.Get(), nullptr, W("constrained"), constrainedNamespace, constrained, nullptr);
    if (FAILED(hr)) return hr;
  }
  if (element != nullptr) *element = made.Detach();
  return S_OK;
}

HRESULT CPrintSchemaDomHelper::AddValue(IXMLDOMNode* parent, LPCWSTR typeNamespace, LPCWSTR typeLocal, LPCWSTR text,
                                        IXMLDOMElement** element) {
  if (element != nullptr) *element = nullptr;
  if (typeLocal == nullptr || text == nullptr) return E_INVALIDARG;
  ComPtr<IXMLDOMElement> made;
  HRESULT hr = CreateElement(parent, kPsfNamespace, W("Value"), made.GetAddressOf());
  if (FAILED(hr)) return hr;
  // This attribute is namespace-qualified, unlike "name", and its value is a qualified type name.
  // Both prefixes are looked up at the root.
  hr = CreateAttribute(made.Get(), kXsiNamespace, W("type"), typeNamespace, typeLocal, nullptr);
  if (FAILED(hr)) return hr;
  CBstr value(text);
  hr = made->put_text(value.Get());
  if (FAILED(hr)) return hr;
  if (element != nullptr) *element = made.Detach();
  return S_OK;
}

HRESULT CPrintSchemaDomHelper::AddIntegerValue(IXMLDOMNode* parent, LPCWSTR typeNamespace, LPCWSTR typeLocal,
                                               LONG value, IXMLDOMElement** element) {
  if (element != nullptr) *element = nullptr;
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I4;
  number.lVal = value;
  VARIANT text;
  VariantInit(&text);
  // The flag keeps the user's own regional settings out of the conversion, so a customised number
  // format does not end up in the document.
  HRESULT hr = VariantChangeType(&text, &number, VARIANT_NOUSEROVERRIDE, VT_BSTR);
  if (FAILED(hr)) return hr;
  hr = AddValue(parent, typeNamespace, typeLocal, text.bstrVal, element);
  // Frees the converted string whether or not AddValue succeeded; hr is kept so its result still
  // reaches the caller.
  VariantClear(&text);
  return hr;
}

// Mirrors AddNamed: the wanted name is qualified the same way, so what was added under a namespace
// is found under it. Matches may lie at any depth below the parent.
HRESULT CPrintSchemaDomHelper::FindNamed(IXMLDOMNode* parent, LPCWSTR kind, LPCWSTR namespaceUri, LPCWSTR name,
                                         IXMLDOMElement** element) {
  if (element == nullptr || name == nullptr) return E_INVALIDARG;
  *element = nullptr;
  CBstr qualified;
  HRESULT hr = MakeQualifiedName(namespaceUri, name, qualified.Out());
  if (FAILED(hr)) return hr;
  ComPtr<IXMLDOMNodeList> list;
  hr = GetElementsByName(parent, kPsfNamespace, kind, list.GetAddressOf());
  if (FAILED(hr)) return hr;
  return FindByAttribute(list.Get(), W("name"), qualified.Get(), element);
}

HRESULT CPrintSchemaDomHelper::FindFeature(IXMLDOMNode* parent, LPCWSTR namespaceUri, LPCWSTR name,
                                           IXMLDOMElement** element) {
  return FindNamed(parent, W("Feature"), namespaceUri, name, element);
}

HRESULT CPrintSchemaDomHelper::FindOption(IXMLDOMNode* parent, LPCWSTR namespaceUri, LPCWSTR name,
                                          IXMLDOMElement** element) {
  return FindNamed(parent, W("Option"), namespaceUri, name, element);
}

// The element name is compared whole, so a search for Property does not return ScoredProperty
// elements.
HRESULT CPrintSchemaDomHelper::FindProperty(IXMLDOMNode* parent, LPCWSTR namespaceUri, LPCWSTR name,
                                            IXMLDOMElement** element) {
  return FindNamed(parent, W("Property"), namespaceUri, name, element);
}

HRESULT CPrintSchemaDomHelper::FindScoredProperty(IXMLDOMNode* parent, LPCWSTR namespaceUri, LPCWSTR name,
                                                  IXMLDOMElement** element) {
  return FindNamed(parent, W("ScoredProperty"), namespaceUri, name, element);
}

HRESULT CPrintSchemaDomHelper::GetFirstOption(IXMLDOMNode* parent, IXMLDOMElement** element) {
  return GetElementByIndex(parent, kPsfNamespace, W("Option"), 0, element);
}

// Takes the first Value in document order at any depth, so for a parent with nested properties it
// may belong to one of those rather than to the parent itself.
HRESULT CPrintSchemaDomHelper::GetFirstValue(IXMLDOMNode* parent, IXMLDOMElement** element) {
  return GetElementByIndex(parent, kPsfNamespace, W("Value"), 0, element);
}

}  // namespace Otui
