#pragma once
// Helpers over an MSXML document of the Print Schema: qualified names in the
// document's own prefixes, and finding, making and removing its elements.
// Arguments that are nodes may be null where noted: the document element
// stands in. Interfaces handed out carry a reference for the caller; BSTRs
// handed out are the caller's to free.

#include <msxml6.h>
#include <objbase.h>
#include <prcomoem.h>
#include <windows.h>
#include <wrl/client.h>

namespace Otui {

class CXmlDomHelper {
 public:
  CXmlDomHelper() = default;
  CXmlDomHelper(const CXmlDomHelper&) = delete;
  CXmlDomHelper& operator=(const CXmlDomHelper&) = delete;
  virtual ~CXmlDomHelper();

  // Keeps the document, makes the namespace manager through the core
  // helper and reads the document element; on failure keeps nothing.
  virtual HRESULT Init(IXMLDOMDocument2* document, IPrintCoreHelper* coreHelper);
  // "prefix:local" in the prefix the document element's context binds to
  // the namespace; the local name alone without a namespace or for the
  // default namespace.
  virtual HRESULT MakeQualifiedName(LPCWSTR namespaceUri, LPCWSTR localName, BSTR* qualifiedName);
  virtual HRESULT CountElements(IXMLDOMNode* node, LPCWSTR namespaceUri, LPCWSTR localName, LONG* count);
  // Appends a new element to `parent` (null: the document element);
  // `element` is optional.
  virtual HRESULT CreateElement(IXMLDOMNode* parent, LPCWSTR namespaceUri, LPCWSTR localName,
                                IXMLDOMElement** element);
  // Sets an attribute whose value is the qualified name of (valueNamespace,
  // valueLocal); `attribute` is optional. Without an attribute namespace the
  // attribute is unqualified.
  virtual HRESULT CreateAttribute(IXMLDOMElement* element, LPCWSTR attributeNamespace, LPCWSTR attributeLocal,
                                  LPCWSTR valueNamespace, LPCWSTR valueLocal, IXMLDOMAttribute** attribute);
  virtual HRESULT GetRoot(IXMLDOMElement** root);
  // S_FALSE and null when there is no such element.
  virtual HRESULT GetElementByIndex(IXMLDOMNode* node, LPCWSTR namespaceUri, LPCWSTR localName, LONG index,
                                    IXMLDOMElement** element);
  virtual HRESULT GetAttributeNode(IXMLDOMElement* element, LPCWSTR name, IXMLDOMAttribute** attribute);
  // All descendants of the qualified name.
  virtual HRESULT GetElementsByName(IXMLDOMNode* node, LPCWSTR namespaceUri, LPCWSTR localName,
                                    IXMLDOMNodeList** list);
  // The first element of the list whose attribute equals `value` exactly;
  // elements without the attribute are passed over. S_FALSE and null when
  // none matches.
  virtual HRESULT FindByAttribute(IXMLDOMNodeList* list, LPCWSTR attributeName, LPCWSTR value,
                                  IXMLDOMElement** element);
  // The caller keeps its own reference to `child`.
  virtual HRESULT RemoveChild(IXMLDOMNode* parent, IXMLDOMNode* child);
  virtual HRESULT LookupNamespaceUri(IXMLDOMNode* node, LPCWSTR qualifiedName, BSTR* namespaceUri);
  virtual HRESULT GetLocalPart(LPCWSTR qualifiedName, BSTR* localPart);
  virtual HRESULT GetPrefixPart(LPCWSTR qualifiedName, BSTR* prefixPart);

 protected:
  // The node or, when null, the document element.
  IXMLDOMNode* NodeOrRoot(IXMLDOMNode* node) const;

  Microsoft::WRL::ComPtr<IXMLDOMDocument2> m_document;
  Microsoft::WRL::ComPtr<IXMLDOMElement> m_root;
  Microsoft::WRL::ComPtr<IMXNamespaceManager> m_namespaceManager;
};

// The Print Schema Framework's elements: psf:Feature, psf:Option,
// psf:Property, psf:ScoredProperty and psf:Value, named by their "name"
// attribute.
class CPrintSchemaDomHelper : public CXmlDomHelper {
 public:
  virtual HRESULT AddFeature(IXMLDOMNode* parent, LPCWSTR namespaceUri, LPCWSTR name, IXMLDOMElement** element);
  // The name and the constrained value are each optional.
  virtual HRESULT AddOption(IXMLDOMNode* parent, LPCWSTR nameNamespace, LPCWSTR name, LPCWSTR constrainedNamespace,
                            LPCWSTR constrained, IXMLDOMElement** element);
  virtual HRESULT AddProperty(IXMLDOMNode* parent, LPCWSTR namespaceUri, LPCWSTR name, IXMLDOMElement** element);
  virtual HRESULT AddScoredProperty(IXMLDOMNode* parent, LPCWSTR namespaceUri, LPCWSTR name,
                                    IXMLDOMElement** element);
  virtual HRESULT AddIntegerValue(IXMLDOMNode* parent, LPCWSTR typeNamespace, LPCWSTR typeLocal, LONG value,
                                  IXMLDOMElement** element);
  // A psf:Value of xsi:type (typeNamespace, typeLocal) holding `text`.
  virtual HRESULT AddValue(IXMLDOMNode* parent, LPCWSTR typeNamespace, LPCWSTR typeLocal, LPCWSTR text,
                           IXMLDOMElement** element);
  // S_FALSE and null when not found.
  virtual HRESULT FindFeature(IXMLDOMNode* parent, LPCWSTR namespaceUri, LPCWSTR name, IXMLDOMElement** element);
  virtual HRESULT FindOption(IXMLDOMNode* parent, LPCWSTR namespaceUri, LPCWSTR name, IXMLDOMElement** element);
  virtual HRESULT GetFirstOption(IXMLDOMNode* parent, IXMLDOMElement** element);
  virtual HRESULT FindProperty(IXMLDOMNode* parent, LPCWSTR namespaceUri, LPCWSTR name, IXMLDOMElement** element);
  virtual HRESULT FindScoredProperty(IXMLDOMNode* parent, LPCWSTR namespaceUri, LPCWSTR name,
                                     IXMLDOMElement** element);
  virtual HRESULT GetFirstValue(IXMLDOMNode* parent, IXMLDOMElement** element);

 private:
  HRESULT AddNamed(IXMLDOMNode* parent, LPCWSTR kind, LPCWSTR namespaceUri, LPCWSTR name, IXMLDOMElement** element);
  HRESULT FindNamed(IXMLDOMNode* parent, LPCWSTR kind, LPCWSTR namespaceUri, LPCWSTR name, IXMLDOMElement** element);
};

// A BSTR owned by one scope.
class CBstr {
 public:
  CBstr() = default;
  explicit CBstr(LPCWSTR text) : m_text(text != nullptr ? SysAllocString(text) : nullptr) {}
  CBstr(const CBstr&) = delete;
  CBstr& operator=(const CBstr&) = delete;
  ~CBstr() { SysFreeString(m_text); }

  BSTR Get() const { return m_text; }
  // For an out parameter: frees what was held.
  BSTR* Out() {
    SysFreeString(m_text);
    m_text = nullptr;
    return &m_text;
  }
  BSTR Detach() {
    BSTR text = m_text;
    m_text = nullptr;
    return text;
  }
  LPCWSTR Text() const { return m_text != nullptr ? m_text : W(""); }

 private:
  BSTR m_text = nullptr;
};

}  // namespace Otui
