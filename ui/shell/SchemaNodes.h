#pragma once
// Small objects over the elements of a Print Schema document. Wrappers that
// the Add, Find and Get operations hand out are new objects owned by the
// caller; each holds its own reference to its element. Text answers use
// one buffer protocol: the text with its terminator when `size` (in
// characters) holds it, else false with `size` := the length + 1.

#include <memory>

#include "ui/shell/SchemaHelper.h"

namespace Otui {

class CSchemaNode {
 public:
  CSchemaNode(CPrintSchemaDomHelper* helper, IXMLDOMElement* node) : m_helper(helper), m_node(node) {}
  CSchemaNode(const CSchemaNode&) = delete;
  CSchemaNode& operator=(const CSchemaNode&) = delete;
  virtual ~CSchemaNode() = default;

  virtual bool GetQualifiedName(LPCWSTR namespaceUri, LPCWSTR localName, LPWSTR buffer, DWORD* size);
  virtual IXMLDOMElement* GetNode() const { return m_node.Get(); }
  virtual CPrintSchemaDomHelper* GetHelper() const { return m_helper; }

 protected:
  CPrintSchemaDomHelper* m_helper;
  Microsoft::WRL::ComPtr<IXMLDOMElement> m_node;
};

class CSchemaValue;
class CSchemaProperty;
class CSchemaOption;
class CSchemaFeature;

class CSchemaDocument : public CSchemaNode {
 public:
  // Null when the helper cannot be set up over the document (no core
  // helper, no namespace manager, no document element).
  static std::unique_ptr<CSchemaDocument> Create(IXMLDOMDocument2* document, IPrintCoreHelper* coreHelper);
  ~CSchemaDocument() override;

  virtual std::unique_ptr<CSchemaFeature> AddFeature(LPCWSTR namespaceUri, LPCWSTR name);
  virtual std::unique_ptr<CSchemaFeature> FindFeature(LPCWSTR namespaceUri, LPCWSTR name);
  // Removes a psf:Feature that is a direct child of the document element;
  // true when one was removed.
  virtual bool RemoveFeature(LPCWSTR namespaceUri, LPCWSTR name);
  virtual bool AppendNode(CSchemaNode* other);

 protected:
  CSchemaDocument(std::unique_ptr<CPrintSchemaDomHelper> helper, IXMLDOMElement* root);
  // A helper set up over the document, with its document element.
  static std::unique_ptr<CPrintSchemaDomHelper> SetUp(IXMLDOMDocument2* document, IPrintCoreHelper* coreHelper,
                                                      Microsoft::WRL::ComPtr<IXMLDOMElement>& root);

 private:
  std::unique_ptr<CPrintSchemaDomHelper> m_ownedHelper;
};

// The document wrapper the print-ticket provider makes.
class CSchemaProviderDocument : public CSchemaDocument {
 public:
  static std::unique_ptr<CSchemaProviderDocument> Create(IXMLDOMDocument2* document, IPrintCoreHelper* coreHelper);

 private:
  using CSchemaDocument::CSchemaDocument;
};

class CSchemaFeature : public CSchemaNode {
 public:
  using CSchemaNode::CSchemaNode;

  virtual bool SetName(LPCWSTR namespaceUri, LPCWSTR name);
  virtual std::unique_ptr<CSchemaFeature> AddFeature(LPCWSTR namespaceUri, LPCWSTR name);
  virtual std::unique_ptr<CSchemaFeature> FindFeature(LPCWSTR namespaceUri, LPCWSTR name);
  virtual bool RemoveFeature(LPCWSTR namespaceUri, LPCWSTR name);
  virtual bool AppendNode(CSchemaNode* other);
  virtual std::unique_ptr<CSchemaProperty> AddProperty(LPCWSTR namespaceUri, LPCWSTR name);
  virtual std::unique_ptr<CSchemaOption> AddOption(LPCWSTR namespaceUri, LPCWSTR name);
  virtual std::unique_ptr<CSchemaOption> GetFirstOption();
  virtual std::unique_ptr<CSchemaOption> FindOption(LPCWSTR namespaceUri, LPCWSTR name);
  virtual bool RemoveFirstOption();
  virtual bool RemoveOption(LPCWSTR namespaceUri, LPCWSTR name);
};

class CSchemaOption : public CSchemaNode {
 public:
  using CSchemaNode::CSchemaNode;

  virtual std::unique_ptr<CSchemaProperty> AddScoredProperty(LPCWSTR namespaceUri, LPCWSTR name);
  virtual std::unique_ptr<CSchemaProperty> FindScoredProperty(LPCWSTR namespaceUri, LPCWSTR name);
  virtual bool RemoveScoredProperty(LPCWSTR namespaceUri, LPCWSTR name);
  // The "name" attribute's text or, without one, the text of the first
  // psf:Value of the psf:ScoredProperty "OptionName".
  virtual bool GetNameText(LPWSTR buffer, DWORD* size);
  // From the "name" attribute: its namespace and local name.
  virtual bool GetName(BSTR* namespaceUri, BSTR* localName);
  virtual bool SetName(LPCWSTR namespaceUri, LPCWSTR name);
};

// A psf:Property or psf:ScoredProperty.
class CSchemaProperty : public CSchemaNode {
 public:
  using CSchemaNode::CSchemaNode;

  virtual std::unique_ptr<CSchemaValue> AddStringValue(LPCWSTR text);
  virtual std::unique_ptr<CSchemaValue> AddQNameValue(LPCWSTR namespaceUri, LPCWSTR name);
  virtual std::unique_ptr<CSchemaValue> AddIntegerValue(LONG value);
  virtual std::unique_ptr<CSchemaValue> GetValue();
  virtual bool RemoveValue();
};

class CSchemaValue : public CSchemaNode {
 public:
  using CSchemaNode::CSchemaNode;

  virtual bool GetText(LPWSTR buffer, DWORD* size);
};

}  // namespace Otui
