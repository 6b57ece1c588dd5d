/*
 * Wraps the elements of a Print Schema document in small objects that turn the DOM helper's
 * HRESULTs into a bool or a possibly null wrapper. CSchemaDocument owns the helper, and wrappers
 * reached from it borrow the same helper by plain pointer, so they must not be used once the
 * document wrapper is gone. Control runs downwards from document to feature, option, property and
 * value, with each step asking the helper for an element below the current one. Shared functions
 * at the top do the wrapping, removing and copying of text, so those rules are the same at every
 * level.
 */
#include "ui/shell/SchemaNodes.h"

#include <new>

#include "ui/shell/PrintSchema.h"

namespace Otui {

using Microsoft::WRL::ComPtr;

namespace {

// The buffer protocol of the wrappers' text answers.
bool CopyText(LPCWSTR text, LPWSTR buffer, DWORD* size) {
  // Without a size there is nowhere to report the length needed, so this case fails with nothing
  // written.
  if (size == nullptr || text == nullptr) return false;
  const size_t length = std::char_traits<WCHAR>::length(text);
  // The terminator counts: a 19-character text needs 20. With a size of 19 the call fails and sets
  // the size to 20; with 20 it copies. A null buffer takes the same path, which lets a caller ask
  // for the size first.
  if (buffer == nullptr || *size < length + 1) {
    *size = static_cast<DWORD>(length + 1);
    return false;
  }
  // Copies the terminator along with the text. On success the size keeps the caller's value and
  // does not become the length written.
  std::char_traits<WCHAR>::copy(buffer, text, length + 1);
  return true;
}

// Turns a helper's answer into a wrapper, or null if there is no element. The new wrapper takes
// its own reference, so the caller's ComPtr may release its one on return.
template <typename Kind>
std::unique_ptr<Kind> Wrapped(CPrintSchemaDomHelper* helper, HRESULT hr, ComPtr<IXMLDOMElement>& element) {
  // S_FALSE, the helper's "not found", is a success code and passes FAILED; the test for a null
  // element is what catches it.
  if (FAILED(hr) || !element) return nullptr;
  return std::unique_ptr<Kind>(new (std::nothrow) Kind(helper, element.Get()));
}

// Removes the first named child element of `parent` found by `find`.
template <typename Find>
bool RemoveFound(CPrintSchemaDomHelper* helper, IXMLDOMElement* parent, Find find) {
  // The finder must return a direct child of the parent, because the DOM refuses to remove a node
  // from an element that is not its parent.
  if (helper == nullptr || parent == nullptr) return false;
  ComPtr<IXMLDOMElement> found;
  const HRESULT hr = find(found.GetAddressOf());
  if (FAILED(hr) || hr == S_FALSE || !found) return false;
  // The local reference keeps the element alive until the call is over, even if the tree held the
  // last other one.
  return SUCCEEDED(helper->RemoveChild(parent, found.Get()));
}

// What the document and its features both do with features below them.
std::unique_ptr<CSchemaFeature> AddFeatureBelow(CPrintSchemaDomHelper* helper, IXMLDOMElement* node,
                                                LPCWSTR namespaceUri, LPCWSTR name) {
  ComPtr<IXMLDOMElement> made;
  const HRESULT hr = helper->AddFeature(node, namespaceUri, name, made.GetAddressOf());
  return Wrapped<CSchemaFeature>(helper, hr, made);
}

std::unique_ptr<CSchemaFeature> FindFeatureBelow(CPrintSchemaDomHelper* helper, IXMLDOMElement* node,
                                                 LPCWSTR namespaceUri, LPCWSTR name) {
  ComPtr<IXMLDOMElement> found;
  const HRESULT hr = helper->FindFeature(node, namespaceUri, name, found.GetAddressOf());
  return Wrapped<CSchemaFeature>(helper, hr, found);
}

bool RemoveFeatureBelow(CPrintSchemaDomHelper* helper, IXMLDOMElement* node, LPCWSTR namespaceUri, LPCWSTR name) {
  // Both parts of the name are required here, whereas removing an option or scored property
  // insists only on the local name.
  if (namespaceUri == nullptr || name == nullptr) return false;
  return RemoveFound(helper, node, [&](IXMLDOMElement** found) {
    return helper->FindFeature(node, namespaceUri, name, found);
  });
}

// Appending moves a node and does not copy it: an element that already has a parent leaves its old
// place first. The wrapper passed in goes on pointing at the same element in its new position.
bool AppendBelow(IXMLDOMElement* node, CSchemaNode* other) {
  if (node == nullptr || other == nullptr || other->GetNode() == nullptr) return false;
  return SUCCEEDED(node->appendChild(other->GetNode(), nullptr));
}

}  // namespace

// False has two meanings. If the name cannot be qualified, the size stays as it was; if the buffer
// is missing or too small, the size becomes the one needed.
bool CSchemaNode::GetQualifiedName(LPCWSTR namespaceUri, LPCWSTR localName, LPWSTR buffer, DWORD* size) {
  if (m_helper == nullptr || size == nullptr) return false;
  CBstr name;
  if (FAILED(m_helper->MakeQualifiedName(namespaceUri, localName, name.Out()))) return false;
  return CopyText(name.Text(), buffer, size);
}

// ---------------------------------------------------------------------------

CSchemaDocument::CSchemaDocument(std::unique_ptr<CPrintSchemaDomHelper> helper, IXMLDOMElement* root)
    : CSchemaNode(helper.get(), root), m_ownedHelper(std::move(helper)) {}

// The element goes before the helper that made it.
CSchemaDocument::~CSchemaDocument() { m_node.Reset(); }

// Shared by both Create functions. It returns a helper only when initialisation succeeded and a
// document element exists, so a non-null result means that root is set too. On failure the helper
// is destroyed on return, along with the references it holds.
std::unique_ptr<CPrintSchemaDomHelper> CSchemaDocument::SetUp(IXMLDOMDocument2* document,
                                                              IPrintCoreHelper* coreHelper,
                                                              ComPtr<IXMLDOMElement>& root) {
  if (document == nullptr || coreHelper == nullptr) return nullptr;
  auto helper = std::unique_ptr<CPrintSchemaDomHelper>(new (std::nothrow) CPrintSchemaDomHelper());
  if (!helper || FAILED(helper->Init(document, coreHelper))) return nullptr;
  if (FAILED(helper->GetRoot(root.ReleaseAndGetAddressOf())) || !root) return nullptr;
  return helper;
}

std::unique_ptr<CSchemaDocument> CSchemaDocument::Create(IXMLDOMDocument2* document, IPrintCoreHelper* coreHelper) {
  ComPtr<IXMLDOMElement> root;
  std::unique_ptr<CPrintSchemaDomHelper> helper = SetUp(document, coreHelper, root);
  if (!helper) return nullptr;
  // The constructor hands the raw helper pointer to its base before taking ownership, and the node
  // takes its own reference to the root, so the local one may go.
  return std::unique_ptr<CSchemaDocument>(new (std::nothrow) CSchemaDocument(std::move(helper), root.Get()));
}

// Repeats the steps of the base class's Create because the object must be built as the derived
// type; it differs only in the class it makes.
std::unique_ptr<CSchemaProviderDocument> CSchemaProviderDocument::Create(IXMLDOMDocument2* document,
                                                                         IPrintCoreHelper* coreHelper) {
  ComPtr<IXMLDOMElement> root;
  std::unique_ptr<CPrintSchemaDomHelper> helper = SetUp(document, coreHelper, root);
  if (!helper) return nullptr;
  return std::unique_ptr<CSchemaProviderDocument>(
      new (std::nothrow) CSchemaProviderDocument(std::move(helper), root.Get()));
}

std::unique_ptr<CSchemaFeature> CSchemaDocument::AddFeature(LPCWSTR namespaceUri, LPCWSTR name) {
  return AddFeatureBelow(m_helper, m_node.Get(), namespaceUri, name);
}

std::unique_ptr<CSchemaFeature> CSchemaDocument::FindFeature(LPCWSTR namespaceUri, LPCWSTR name) {
  return FindFeatureBelow(m_helper, m_node.Get(), namespaceUri, name);
}

bool CSchemaDocument::RemoveFeature(LPCWSTR namespaceUri, LPCWSTR name) {
  return RemoveFeatureBelow(m_helper, m_node.Get(), namespaceUri, name);
}

bool CSchemaDocument::AppendNode(CSchemaNode* other) { return AppendBelow(m_node.Get(), other); }

// ---------------------------------------------------------------------------

bool CSchemaFeature::SetName(LPCWSTR namespaceUri, LPCWSTR name) {
  if (name == nullptr) return false;
  ComPtr<IXMLDOMAttribute> attribute;
  // Only an existing "name" attribute is rewritten. A feature without one gives false and is not
  // given a name, unlike CSchemaOption::SetName.
  if (m_helper->GetAttributeNode(m_node.Get(), W("name"), attribute.GetAddressOf()) != S_OK) return false;
  CBstr qualified;
  if (FAILED(m_helper->MakeQualifiedName(namespaceUri, name, qualified.Out()))) return false;
  // The new name is complete before the attribute is touched, so a namespace the document does not
  // declare leaves the old name in place.
  return SUCCEEDED(attribute->put_text(qualified.Get()));
}

std::unique_ptr<CSchemaFeature> CSchemaFeature::AddFeature(LPCWSTR namespaceUri, LPCWSTR name) {
  return AddFeatureBelow(m_helper, m_node.Get(), namespaceUri, name);
}

std::unique_ptr<CSchemaFeature> CSchemaFeature::FindFeature(LPCWSTR namespaceUri, LPCWSTR name) {
  return FindFeatureBelow(m_helper, m_node.Get(), namespaceUri, name);
}

bool CSchemaFeature::RemoveFeature(LPCWSTR namespaceUri, LPCWSTR name) {
  return RemoveFeatureBelow(m_helper, m_node.Get(), namespaceUri, name);
}

bool CSchemaFeature::AppendNode(CSchemaNode* other) { return AppendBelow(m_node.Get(), other); }

std::unique_ptr<CSchemaProperty> CSchemaFeature::AddProperty(LPCWSTR namespaceUri, LPCWSTR name) {
  ComPtr<IXMLDOMElement> made;
  const HRESULT hr = m_helper->AddProperty(m_node.Get(), namespaceUri, name, made.GetAddressOf());
  return Wrapped<CSchemaProperty>(m_helper, hr, made);
}

std::unique_ptr<CSchemaOption> CSchemaFeature::AddOption(LPCWSTR namespaceUri, LPCWSTR name) {
  ComPtr<IXMLDOMElement> made;
  // The two nulls leave out the constrained value, so the option carries just its name.
  const HRESULT hr = m_helper->AddOption(m_node.Get(), namespaceUri, name, nullptr, nullptr, made.GetAddressOf());
  return Wrapped<CSchemaOption>(m_helper, hr, made);
}

std::unique_ptr<CSchemaOption> CSchemaFeature::GetFirstOption() {
  ComPtr<IXMLDOMElement> found;
  const HRESULT hr = m_helper->GetFirstOption(m_node.Get(), found.GetAddressOf());
  return Wrapped<CSchemaOption>(m_helper, hr, found);
}

std::unique_ptr<CSchemaOption> CSchemaFeature::FindOption(LPCWSTR namespaceUri, LPCWSTR name) {
  ComPtr<IXMLDOMElement> found;
  const HRESULT hr = m_helper->FindOption(m_node.Get(), namespaceUri, name, found.GetAddressOf());
  return Wrapped<CSchemaOption>(m_helper, hr, found);
}

// Removes one option per call, and answers false once none is left, so it can be repeated to empty
// a feature.
bool CSchemaFeature::RemoveFirstOption() {
  return RemoveFound(m_helper, m_node.Get(),
                     [&](IXMLDOMElement** found) { return m_helper->GetFirstOption(m_node.Get(), found); });
}

bool CSchemaFeature::RemoveOption(LPCWSTR namespaceUri, LPCWSTR name) {
  if (name == nullptr) return false;
  return RemoveFound(m_helper, m_node.Get(), [&](IXMLDOMElement** found) {
    return m_helper->FindOption(m_node.Get(), namespaceUri, name, found);
  });
}

// ---------------------------------------------------------------------------

std::unique_ptr<CSchemaProperty> CSchemaOption::AddScoredProperty(LPCWSTR namespaceUri, LPCWSTR name) {
  ComPtr<IXMLDOMElement> made;
  const HRESULT hr = m_helper->AddScoredProperty(m_node.Get(), namespaceUri, name, made.GetAddressOf());
  return Wrapped<CSchemaProperty>(m_helper, hr, made);
}

std::unique_ptr<CSchemaProperty> CSchemaOption::FindScoredProperty(LPCWSTR namespaceUri, LPCWSTR name) {
  ComPtr<IXMLDOMElement> found;
  const HRESULT hr = m_helper->FindScoredProperty(m_node.Get(), namespaceUri, name, found.GetAddressOf());
  return Wrapped<CSchemaProperty>(m_helper, hr, found);
}

bool CSchemaOption::RemoveScoredProperty(LPCWSTR namespaceUri, LPCWSTR name) {
  if (name == nullptr) return false;
  return RemoveFound(m_helper, m_node.Get(), [&](IXMLDOMElement** found) {
    return m_helper->FindScoredProperty(m_node.Get(), namespaceUri, name, found);
  });
}

bool CSchemaOption::GetNameText(LPWSTR buffer, DWORD* size) {
  if (size == nullptr) return false;
  ComPtr<IXMLDOMAttribute> attribute;
  // An existing "name" attribute decides the answer: if its text cannot be read, the call fails
  // and does not go on to the scored property.
  if (m_helper->GetAttributeNode(m_node.Get(), W("name"), attribute.GetAddressOf()) == S_OK) {
    CBstr text;
    if (FAILED(attribute->get_text(text.Out()))) return false;
    return CopyText(text.Text(), buffer, size);
  }
  // Options without the attribute can carry their name in a scored property "OptionName"; the text
  // of its first value is then the answer.
  ComPtr<IXMLDOMElement> property;
  if (m_helper->FindScoredProperty(m_node.Get(), kPskNamespace, W("OptionName"), property.GetAddressOf()) != S_OK)
    return false;
  ComPtr<IXMLDOMElement> value;
  if (m_helper->GetFirstValue(property.Get(), value.GetAddressOf()) != S_OK) return false;
  CBstr text;
  if (FAILED(value->get_text(text.Out()))) return false;
  return CopyText(text.Text(), buffer, size);
}

bool CSchemaOption::GetName(BSTR* namespaceUri, BSTR* localName) {
  if (namespaceUri == nullptr || localName == nullptr) return false;
  *namespaceUri = nullptr;
  *localName = nullptr;
  ComPtr<IXMLDOMAttribute> attribute;
  // There is no fallback to "OptionName" here, so an option can have a name text and still fail
  // this call.
  if (m_helper->GetAttributeNode(m_node.Get(), W("name"), attribute.GetAddressOf()) != S_OK) return false;
  CBstr text;
  if (FAILED(attribute->get_text(text.Out()))) return false;
  CBstr uri;
  CBstr local;
  // The prefix is resolved in the context of this element. "psk:Copies", with psk bound to the
  // keywords namespace, gives that namespace and "Copies".
  if (FAILED(m_helper->LookupNamespaceUri(m_node.Get(), text.Text(), uri.Out()))) return false;
  if (FAILED(m_helper->GetLocalPart(text.Text(), local.Out()))) return false;
  *namespaceUri = uri.Detach();
  *localName = local.Detach();
  // Both strings are handed over together, after the last step that can fail. The caller therefore
  // gets two strings to free, or two nulls.
  return true;
}

bool CSchemaOption::SetName(LPCWSTR namespaceUri, LPCWSTR name) {
  if (name == nullptr) return false;
  ComPtr<IXMLDOMAttribute> attribute;
  // A name already held in the attribute is replaced in place, and any "OptionName" property is
  // left as it is.
  if (m_helper->GetAttributeNode(m_node.Get(), W("name"), attribute.GetAddressOf()) == S_OK) {
    CBstr qualified;
    if (FAILED(m_helper->MakeQualifiedName(namespaceUri, name, qualified.Out()))) return false;
    return SUCCEEDED(attribute->put_text(qualified.Get()));
  }
  // The attribute is created before the old name is removed, so a failure here leaves the option
  // with the name it had.
  if (FAILED(m_helper->CreateAttribute(m_node.Get(), nullptr, W("name"), namespaceUri, name, nullptr))) return false;
  // The result is ignored because an option need not have had this property. GetNameText reads the
  // attribute first, so its answer is the new name either way.
  RemoveScoredProperty(kPskNamespace, W("OptionName"));
  return true;
}

// ---------------------------------------------------------------------------

std::unique_ptr<CSchemaValue> CSchemaProperty::AddStringValue(LPCWSTR text) {
  ComPtr<IXMLDOMElement> made;
  const HRESULT hr = m_helper->AddValue(m_node.Get(), kXsdNamespace, W("string"), text, made.GetAddressOf());
  return Wrapped<CSchemaValue>(m_helper, hr, made);
}

// The value's text is itself a qualified name, so it has to use the document's own prefix. It is
// built first, and if that fails no value element is added.
std::unique_ptr<CSchemaValue> CSchemaProperty::AddQNameValue(LPCWSTR namespaceUri, LPCWSTR name) {
  CBstr qualified;
  if (FAILED(m_helper->MakeQualifiedName(namespaceUri, name, qualified.Out()))) return nullptr;
  ComPtr<IXMLDOMElement> made;
  const HRESULT hr = m_helper->AddValue(m_node.Get(), kXsdNamespace, W("QName"), qualified.Text(), made.GetAddressOf());
  return Wrapped<CSchemaValue>(m_helper, hr, made);
}

std::unique_ptr<CSchemaValue> CSchemaProperty::AddIntegerValue(LONG value) {
  ComPtr<IXMLDOMElement> made;
  const HRESULT hr = m_helper->AddIntegerValue(m_node.Get(), kXsdNamespace, W("integer"), value, made.GetAddressOf());
  return Wrapped<CSchemaValue>(m_helper, hr, made);
}

// Looks only at the first value; null means that the property has none.
std::unique_ptr<CSchemaValue> CSchemaProperty::GetValue() {
  ComPtr<IXMLDOMElement> found;
  const HRESULT hr = m_helper->GetFirstValue(m_node.Get(), found.GetAddressOf());
  return Wrapped<CSchemaValue>(m_helper, hr, found);
}

// Removes just the first value, after which GetValue answers with the next one, if there is one.
bool CSchemaProperty::RemoveValue() {
  return RemoveFound(m_helper, m_node.Get(),
                     [&](IXMLDOMElement** found) { return m_helper->GetFirstValue(m_node.Get(), found); });
}

// Reads the text from the element on each call, so later changes to the document show up. The size
// counts characters: "-12" needs 4 with its terminator.
bool CSchemaValue::GetText(LPWSTR buffer, DWORD* size) {
  if (size == nullptr) return false;
  CBstr text;
  if (FAILED(m_node->get_text(text.Out()))) return false;
  return CopyText(text.Text(), buffer, size);
}

}  // namespace Otui
