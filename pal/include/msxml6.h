#pragma once
// The XML document object model of MSXML 6: documents, elements,
// attributes, node lists and attribute maps, the parse error, and the
// namespace manager. The stand-in serves them over libxml2; parsing never
// reads a DTD from outside, substitutes entities or touches the network,
// and (as MSXML 6 does by default) refuses a document with a DTD.
//
// The interfaces carry the methods the product calls, in their documented
// order, without IDispatch. The identifiers of the namespace manager and
// its class are the documented ones; the others are the stand-in's own.

#include <objidl.h>
#include <oleauto.h>
#include <unknwn.h>
#include <wintypes.h>

enum DOMNodeType : LONG {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_CDATA_SECTION = 4,
  NODE_ENTITY_REFERENCE = 5,
  NODE_ENTITY = 6,
  NODE_PROCESSING_INSTRUCTION = 7,
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
  NODE_DOCUMENT_TYPE = 10,
  NODE_DOCUMENT_FRAGMENT = 11,
  NODE_NOTATION = 12,
};

// A namespace manager's buffer too small for the answer.
constexpr HRESULT E_XML_BUFFERTOOSMALL = static_cast<HRESULT>(0xC00CE226u);

struct IXMLDOMNodeList;
struct IXMLDOMNamedNodeMap;
struct IXMLDOMDocument;
struct IXMLDOMElement;
struct IXMLDOMAttribute;
struct IXMLDOMParseError;

DEFINE_GUID(IID_IXMLDOMNode, 0x5a3c7e10, 0x1f2d, 0x4b6e, 0x8a, 0x41, 0x0d, 0x6e, 0x2b, 0x90, 0x31, 0x01);
DEFINE_GUID(IID_IXMLDOMDocument, 0x5a3c7e10, 0x1f2d, 0x4b6e, 0x8a, 0x41, 0x0d, 0x6e, 0x2b, 0x90, 0x31, 0x02);
DEFINE_GUID(IID_IXMLDOMDocument2, 0x5a3c7e10, 0x1f2d, 0x4b6e, 0x8a, 0x41, 0x0d, 0x6e, 0x2b, 0x90, 0x31, 0x03);
DEFINE_GUID(IID_IXMLDOMElement, 0x5a3c7e10, 0x1f2d, 0x4b6e, 0x8a, 0x41, 0x0d, 0x6e, 0x2b, 0x90, 0x31, 0x04);
DEFINE_GUID(IID_IXMLDOMAttribute, 0x5a3c7e10, 0x1f2d, 0x4b6e, 0x8a, 0x41, 0x0d, 0x6e, 0x2b, 0x90, 0x31, 0x05);
DEFINE_GUID(IID_IXMLDOMNodeList, 0x5a3c7e10, 0x1f2d, 0x4b6e, 0x8a, 0x41, 0x0d, 0x6e, 0x2b, 0x90, 0x31, 0x06);
DEFINE_GUID(IID_IXMLDOMNamedNodeMap, 0x5a3c7e10, 0x1f2d, 0x4b6e, 0x8a, 0x41, 0x0d, 0x6e, 0x2b, 0x90, 0x31, 0x07);
DEFINE_GUID(IID_IXMLDOMParseError, 0x5a3c7e10, 0x1f2d, 0x4b6e, 0x8a, 0x41, 0x0d, 0x6e, 0x2b, 0x90, 0x31, 0x08);
// {C90352F6-643C-4FBC-BB23-E996EB2D51FD}
DEFINE_GUID(IID_IMXNamespaceManager, 0xc90352f6, 0x643c, 0x4fbc, 0xbb, 0x23, 0xe9, 0x96, 0xeb, 0x2d, 0x51, 0xfd);
DEFINE_GUID(CLSID_DOMDocument60, 0x5a3c7e10, 0x1f2d, 0x4b6e, 0x8a, 0x41, 0x0d, 0x6e, 0x2b, 0x90, 0x31, 0x10);
// {88D96A11-F192-11D4-A65F-0040963251E5}
DEFINE_GUID(CLSID_MXNamespaceManager60, 0x88d96a11, 0xf192, 0x11d4, 0xa6, 0x5f, 0x00, 0x40, 0x96, 0x32, 0x51, 0xe5);

// Out interfaces and BSTRs are the caller's; S_FALSE with a null result
// where a node has no such neighbour.
struct IXMLDOMNode : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_nodeName(BSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_nodeType(DOMNodeType* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_parentNode(IXMLDOMNode** parent) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_childNodes(IXMLDOMNodeList** childList) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_firstChild(IXMLDOMNode** firstChild) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_nextSibling(IXMLDOMNode** nextSibling) = 0;
  // Elements only; S_FALSE and null for other nodes.
  virtual HRESULT STDMETHODCALLTYPE get_attributes(IXMLDOMNamedNodeMap** attributeMap) = 0;
  // Moves `newChild` (from wherever it stands in the same document) to
  // the end of this node's children.
  virtual HRESULT STDMETHODCALLTYPE appendChild(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) = 0;
  // E_INVALIDARG when `childNode` is not a child of this node.
  virtual HRESULT STDMETHODCALLTYPE removeChild(IXMLDOMNode* childNode, IXMLDOMNode** oldChild) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ownerDocument(IXMLDOMDocument** document) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_text(BSTR* text) = 0;
  // Replaces the node's children by one text.
  virtual HRESULT STDMETHODCALLTYPE put_text(BSTR text) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_xml(BSTR* xmlString) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_namespaceURI(BSTR* namespaceURI) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_prefix(BSTR* prefixString) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_baseName(BSTR* nameString) = 0;

 protected:
  ~IXMLDOMNode() = default;
};

struct IXMLDOMParseError : IUnknown {
  // 0 when the last load succeeded.
  virtual HRESULT STDMETHODCALLTYPE get_errorCode(LONG* errorCode) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_reason(BSTR* reasonString) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_line(LONG* lineNumber) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_linepos(LONG* linePosition) = 0;

 protected:
  ~IXMLDOMParseError() = default;
};

struct IXMLDOMDocument : IXMLDOMNode {
  virtual HRESULT STDMETHODCALLTYPE get_documentElement(IXMLDOMElement** documentElement) = 0;
  virtual HRESULT STDMETHODCALLTYPE createElement(BSTR tagName, IXMLDOMElement** element) = 0;
  // NODE_ELEMENT or NODE_ATTRIBUTE (`type` as VT_I4), named with an optional
  // prefix, in `namespaceURI` (empty: none). The node belongs to the
  // document but stands nowhere until it is appended or set.
  virtual HRESULT STDMETHODCALLTYPE createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) = 0;
  // Every element below the document whose qualified name is `tagName`
  // ("*": all), in document order.
  virtual HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR tagName, IXMLDOMNodeList** resultList) = 0;
  // `xmlSource` a VT_UNKNOWN stream of the document's bytes (their encoding
  // as the document declares it). *isSuccessful VARIANT_FALSE, S_FALSE and
  // the reason in the parse error when the text is not a well-formed
  // document; the document is then empty.
  virtual HRESULT STDMETHODCALLTYPE load(VARIANT xmlSource, VARIANT_BOOL* isSuccessful) = 0;
  virtual HRESULT STDMETHODCALLTYPE loadXML(BSTR bstrXML, VARIANT_BOOL* isSuccessful) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_parseError(IXMLDOMParseError** errorObj) = 0;
  // `destination` a VT_UNKNOWN stream: the document in UTF-8 with its
  // declaration.
  virtual HRESULT STDMETHODCALLTYPE save(VARIANT destination) = 0;

 protected:
  ~IXMLDOMDocument() = default;
};

struct IXMLDOMDocument2 : IXMLDOMDocument {
  // "ProhibitDTD" (VT_BOOL, default VARIANT_TRUE) is the one property the
  // stand-in knows; others: E_INVALIDARG.
  virtual HRESULT STDMETHODCALLTYPE setProperty(BSTR name, VARIANT value) = 0;
  virtual HRESULT STDMETHODCALLTYPE getProperty(BSTR name, VARIANT* value) = 0;

 protected:
  ~IXMLDOMDocument2() = default;
};

struct IXMLDOMElement : IXMLDOMNode {
  virtual HRESULT STDMETHODCALLTYPE get_tagName(BSTR* tagName) = 0;
  // VT_BSTR; VT_NULL and S_FALSE when the element has no such attribute.
  virtual HRESULT STDMETHODCALLTYPE getAttribute(BSTR name, VARIANT* value) = 0;
  // An attribute without namespace; `value` VT_BSTR.
  virtual HRESULT STDMETHODCALLTYPE setAttribute(BSTR name, VARIANT value) = 0;
  virtual HRESULT STDMETHODCALLTYPE removeAttribute(BSTR name) = 0;
  virtual HRESULT STDMETHODCALLTYPE getAttributeNode(BSTR name, IXMLDOMAttribute** attributeNode) = 0;
  // Sets an attribute made by createNode; one of the same name and
  // namespace is replaced and handed back in `attributeNode`.
  virtual HRESULT STDMETHODCALLTYPE setAttributeNode(IXMLDOMAttribute* domAttribute,
                                                     IXMLDOMAttribute** attributeNode) = 0;
  virtual HRESULT STDMETHODCALLTYPE getElementsByTagName(BSTR tagName, IXMLDOMNodeList** resultList) = 0;

 protected:
  ~IXMLDOMElement() = default;
};

struct IXMLDOMAttribute : IXMLDOMNode {
  virtual HRESULT STDMETHODCALLTYPE get_name(BSTR* attributeName) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_value(VARIANT* attributeValue) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_value(VARIANT attributeValue) = 0;

 protected:
  ~IXMLDOMAttribute() = default;
};

// The stand-in's lists are taken when they are made: later changes of the
// document do not show in them.
struct IXMLDOMNodeList : IUnknown {
  // S_FALSE and null past the end.
  virtual HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** listItem) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_length(LONG* listLength) = 0;
  virtual HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode** nextItem) = 0;
  virtual HRESULT STDMETHODCALLTYPE reset() = 0;

 protected:
  ~IXMLDOMNodeList() = default;
};

struct IXMLDOMNamedNodeMap : IUnknown {
  // By qualified name; S_FALSE and null when there is none.
  virtual HRESULT STDMETHODCALLTYPE getNamedItem(BSTR name, IXMLDOMNode** namedItem) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode** listItem) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_length(LONG* listLength) = 0;

 protected:
  ~IXMLDOMNamedNodeMap() = default;
};

// A stack of namespace contexts; the bottom one binds "xml" and "xmlns".
// Buffers: with a null buffer *cch := the length (without terminator);
// else a buffer of fewer than length + 1 characters gives
// E_XML_BUFFERTOOSMALL, a large enough one the text with its terminator
// and *cch := the length.
struct IMXNamespaceManager : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE putAllowOverride(VARIANT_BOOL fOverride) = 0;
  virtual HRESULT STDMETHODCALLTYPE getAllowOverride(VARIANT_BOOL* fOverride) = 0;
  virtual HRESULT STDMETHODCALLTYPE reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE pushContext() = 0;
  // A new context with the node's declarations; `fDeep` also those of its
  // ancestors (the nearer declaration of a prefix wins).
  virtual HRESULT STDMETHODCALLTYPE pushNodeContext(IXMLDOMNode* contextNode, VARIANT_BOOL fDeep) = 0;
  // E_FAIL when only the bottom context is left.
  virtual HRESULT STDMETHODCALLTYPE popContext() = 0;
  virtual HRESULT STDMETHODCALLTYPE declarePrefix(const WCHAR* prefix, const WCHAR* namespaceURI) = 0;
  virtual HRESULT STDMETHODCALLTYPE getDeclaredPrefix(LONG nIndex, WCHAR* pwchPrefix, int* pcchPrefix) = 0;
  // The nIndex-th prefix bound to the namespace in the current context;
  // E_FAIL when there is none.
  virtual HRESULT STDMETHODCALLTYPE getPrefix(const WCHAR* pwszNamespaceURI, LONG nIndex, WCHAR* pwchPrefix,
                                              int* pcchPrefix) = 0;
  // The namespace bound to the prefix (empty: the default namespace) in the
  // context of `pContextNode` or, when null, in the current context;
  // S_FALSE and length 0 when it is unbound.
  virtual HRESULT STDMETHODCALLTYPE getURI(const WCHAR* pwchPrefix, IXMLDOMNode* pContextNode, WCHAR* pwchUri,
                                           int* pcchUri) = 0;

 protected:
  ~IMXNamespaceManager() = default;
};
