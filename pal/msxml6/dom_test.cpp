/*
 * Drives the in-process MSXML 6 document model and namespace manager through their COM interfaces
 * and checks the answers and HRESULTs that callers depend on. Most tests parse one small print
 * ticket with a helper and then walk, edit, save or query it. The ticket's layout matters: two
 * psf:Feature elements under a root that alone declares psf and psk, so the expected counts,
 * namespace lookups and serialised text follow from it. Strings read back from nodes go through
 * one helper that also frees them.
 */
#include <gtest/gtest.h>

#include <string>

#include <msxml6.h>
#include <objbase.h>
#include <objidl.h>
#include <windows.h>
#include <wrl/client.h>
#include "pal/msxml6/msxml6.h"

namespace {

using Microsoft::WRL::ComPtr;

// Several expectations are tied to this text: two features, the second one being PageMediaSize,
// and both prefixes declared on the root only. Adding a feature or moving a declaration changes
// the numbers in the tests below.
constexpr WCHAR kDomTicket[] =
    W("<?xml version=\"1.0\"?>\n"
      "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
      "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" version=\"1\">\n"
      "  <psf:Feature name=\"psk:JobDuplexAllDocumentsContiguously\">\n"
      "    <psf:Option name=\"psk:OneSided\"/>\n"
      "  </psf:Feature>\n"
      "  <psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\"/></psf:Feature>\n"
      "</psf:PrintTicket>\n");
constexpr WCHAR kDomPsf[] = W("http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework");

// A BSTR that frees itself.
struct DomBstr {
  // A null text gives a null BSTR, which SysFreeString accepts in the destructor.
  explicit DomBstr(const WCHAR* text = nullptr) : value(text != nullptr ? SysAllocString(text) : nullptr) {}
  ~DomBstr() { SysFreeString(value); }
  // A copy would free the same string twice.
  DomBstr(const DomBstr&) = delete;
  DomBstr& operator=(const DomBstr&) = delete;
  BSTR value;
};

// Creates a document and parses the text into it. The HRESULT of loadXML is not checked, because
// malformed text is a legitimate input here; a caller that cares passes ok and gets the parse
// result there.
ComPtr<IXMLDOMDocument2> DomLoaded(const WCHAR* text, VARIANT_BOOL* ok = nullptr) {
  ComPtr<IXMLDOMDocument2> doc;
  // EXPECT rather than ASSERT, since a gtest ASSERT can only be used in a function that returns
  // void.
  EXPECT_EQ(pal::msxml6::CreateObject(CLSID_DOMDocument60, IID_IXMLDOMDocument2,
                                      reinterpret_cast<void**>(doc.GetAddressOf())),
            S_OK);
  DomBstr source(text);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  doc->loadXML(source.value, &loaded);
  if (ok != nullptr) *ok = loaded;
  return doc;
}

// Takes the getter as a member pointer, so get_text, get_xml, get_baseName and the like share one
// path that owns and frees the BSTR.
std::string DomText(IXMLDOMNode* node, HRESULT (STDMETHODCALLTYPE IXMLDOMNode::*get)(BSTR*)) {
  BSTR text = nullptr;
  EXPECT_TRUE(SUCCEEDED((node->*get)(&text)));
  std::string narrow;
  // Each UTF-16 unit is cut to one char, which is exact for ASCII only; the ticket holds nothing
  // else. A null BSTR has length 0 and yields an empty string.
  for (UINT i = 0; i < SysStringLen(text); ++i) narrow += static_cast<char>(text[i]);
  SysFreeString(text);
  return narrow;
}

TEST(MsxmlDomTest, FindsElementsByQualifiedNameAndReadsTheirAttributes) {
  ComPtr<IXMLDOMDocument2> doc = DomLoaded(kDomTicket);
  ComPtr<IXMLDOMNodeList> features;
  // The name is matched with its prefix, as written in the document.
  DomBstr name(W("psf:Feature"));
  ASSERT_EQ(doc->getElementsByTagName(name.value, features.GetAddressOf()), S_OK);
  LONG length = 0;
  features->get_length(&length);
  ASSERT_EQ(length, 2);
  ComPtr<IXMLDOMNode> second;
  ASSERT_EQ(features->get_item(1, second.GetAddressOf()), S_OK);
  ComPtr<IXMLDOMNamedNodeMap> attributes;
  ASSERT_EQ(second->get_attributes(attributes.GetAddressOf()), S_OK);
  ComPtr<IXMLDOMNode> attribute;
  DomBstr attributeName(W("name"));
  ASSERT_EQ(attributes->getNamedItem(attributeName.value, attribute.GetAddressOf()), S_OK);
  EXPECT_EQ(DomText(attribute.Get(), &IXMLDOMNode::get_text), "psk:PageMediaSize");
  EXPECT_EQ(DomText(second.Get(), &IXMLDOMNode::get_namespaceURI), "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework");
  EXPECT_EQ(DomText(second.Get(), &IXMLDOMNode::get_baseName), "Feature");
  // One past the last index is not an error code: the list answers S_FALSE and leaves a null
  // pointer, so SUCCEEDED alone would not tell a caller that there is no item.
  ComPtr<IXMLDOMNode> none;
  EXPECT_EQ(features->get_item(2, none.GetAddressOf()), S_FALSE);
  EXPECT_EQ(none.Get(), nullptr);
}

// Builds a feature by hand, attaches it, then detaches another. The feature count goes from 2 to 3
// with the append and back to 2 with the removal.
TEST(MsxmlDomTest, NewElementsUseTheDeclarationsInScopeAndRemovedNodesStayUsable) {
  ComPtr<IXMLDOMDocument2> doc = DomLoaded(kDomTicket);
  ComPtr<IXMLDOMElement> root;
  ASSERT_EQ(doc->get_documentElement(root.GetAddressOf()), S_OK);
  // createNode takes the node type as a VARIANT; the same one is reused below for the attribute
  // with only lVal changed.
  VARIANT type;
  VariantInit(&type);
  type.vt = VT_I4;
  type.lVal = NODE_ELEMENT;
  DomBstr qname(W("psf:Feature"));
  DomBstr uri(kDomPsf);
  ComPtr<IXMLDOMNode> feature;
  ASSERT_EQ(doc->createNode(type, qname.value, uri.value, feature.GetAddressOf()), S_OK);
  ASSERT_EQ(root->appendChild(feature.Get(), nullptr), S_OK);
  type.lVal = NODE_ATTRIBUTE;
  DomBstr attrName(W("name"));
  ComPtr<IXMLDOMNode> attrNode;
  // An attribute without a prefix belongs to no namespace, hence the null URI.
  ASSERT_EQ(doc->createNode(type, attrName.value, nullptr, attrNode.GetAddressOf()), S_OK);
  ComPtr<IXMLDOMAttribute> attr;
  // createNode hands out a plain IXMLDOMNode, so the attribute and element interfaces have to be
  // queried for before setAttributeNode can be used.
  ASSERT_EQ(attrNode->QueryInterface(IID_IXMLDOMAttribute, reinterpret_cast<void**>(attr.GetAddressOf())), S_OK);
  DomBstr value(W("psk:JobCopiesAllDocuments"));
  ASSERT_EQ(attr->put_text(value.value), S_OK);
  ComPtr<IXMLDOMElement> featureElement;
  ASSERT_EQ(feature->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(featureElement.GetAddressOf())), S_OK);
  ASSERT_EQ(featureElement->setAttributeNode(attr.Get(), nullptr), S_OK);
  const std::string xml = DomText(feature.Get(), &IXMLDOMNode::get_xml);
  // No xmlns:psf appears, because the root the feature was appended to already declares that URI
  // under psf.
  EXPECT_EQ(xml, "<psf:Feature name=\"psk:JobCopiesAllDocuments\"/>");

  // An element cannot become its own descendant.
  ComPtr<IXMLDOMNode> first;
  ASSERT_EQ(root->get_firstChild(first.GetAddressOf()), S_OK);
  EXPECT_EQ(first->appendChild(root.Get(), nullptr), E_INVALIDARG);
  // A node that is not a child is not removed.
  EXPECT_EQ(feature->removeChild(first.Get(), nullptr), E_INVALIDARG);
  ASSERT_EQ(root->removeChild(first.Get(), nullptr), S_OK);
  // The ComPtr still holds the node after it has left the tree, so its name must remain readable.
  EXPECT_EQ(DomText(first.Get(), &IXMLDOMNode::get_nodeName), "psf:Feature");
  ComPtr<IXMLDOMNodeList> left;
  DomBstr featureName(W("psf:Feature"));
  doc->getElementsByTagName(featureName.value, left.GetAddressOf());
  LONG length = 0;
  left->get_length(&length);
  EXPECT_EQ(length, 2);
}

// Each case must fail to parse, report a non-zero code, a reason and the right line, and leave no
// document element.
TEST(MsxmlDomTest, RefusesMalformedTextAndDtdsWithLineAndReason) {
  struct Case {
    const WCHAR* text;
    LONG line;
  };
  const Case cases[] = {
      {W("<a>\n<b></a>"), 2},
      {W("<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>\n<a>&e;</a>"), 2},
      {W(""), 1},
  };
  for (const Case& c : cases) {
    VARIANT_BOOL ok = VARIANT_TRUE;
    ComPtr<IXMLDOMDocument2> doc = DomLoaded(c.text, &ok);
    EXPECT_EQ(ok, VARIANT_FALSE);
    ComPtr<IXMLDOMParseError> error;
    ASSERT_EQ(doc->get_parseError(error.GetAddressOf()), S_OK);
    LONG code = 0;
    LONG line = 0;
    error->get_errorCode(&code);
    error->get_line(&line);
    EXPECT_NE(code, 0);
    EXPECT_EQ(line, c.line);
    BSTR reason = nullptr;
    error->get_reason(&reason);
    EXPECT_GT(SysStringLen(reason), 0u);
    SysFreeString(reason);
    ComPtr<IXMLDOMElement> root;
    // A failed load leaves the document without a root, which is reported as S_FALSE and not as a
    // failure.
    EXPECT_EQ(doc->get_documentElement(root.GetAddressOf()), S_FALSE);
  }
}

TEST(MsxmlDomTest, SavesToAStreamAndLoadsFromOne) {
  ComPtr<IXMLDOMDocument2> doc = DomLoaded(kDomTicket);
  ComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf()), S_OK);
  VARIANT target;
  VariantInit(&target);
  target.vt = VT_UNKNOWN;
  // The VARIANT only borrows the stream: no reference is added and it is never cleared, so the
  // ComPtr must outlive both save and load.
  target.punkVal = stream.Get();
  ASSERT_EQ(doc->save(target), S_OK);
  // Saving leaves the position behind the last byte written; without the rewind the load would
  // start at the end and find nothing.
  ASSERT_EQ(stream->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
  // Starts with other content, so equal XML at the end proves that load replaced it.
  ComPtr<IXMLDOMDocument2> again = DomLoaded(W("<x/>"));
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(again->load(target, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(DomText(again.Get(), &IXMLDOMNode::get_xml), DomText(doc.Get(), &IXMLDOMNode::get_xml));
}

TEST(MsxmlNamespaceManagerTest, AnswersPrefixesAndUrisOfANodeContext) {
  ComPtr<IXMLDOMDocument2> doc = DomLoaded(kDomTicket);
  ComPtr<IXMLDOMElement> root;
  ASSERT_EQ(doc->get_documentElement(root.GetAddressOf()), S_OK);
  ComPtr<IXMLDOMNode> feature;
  ASSERT_EQ(root->get_firstChild(feature.GetAddressOf()), S_OK);
  ComPtr<IMXNamespaceManager> manager;
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  ASSERT_EQ(CoCreateInstance(CLSID_MXNamespaceManager60, nullptr, CLSCTX_INPROC_SERVER, IID_IMXNamespaceManager,
                             reinterpret_cast<void**>(manager.GetAddressOf())),
            S_OK);
  // The manager stays usable after this, as the MSXML classes are created inside the process and
  // no server module is unloaded with the thread's COM state.
  CoUninitialize();

  // Not deep: the feature itself declares nothing.
  ASSERT_EQ(manager->pushNodeContext(feature.Get(), VARIANT_FALSE), S_OK);
  int size = 0;
  EXPECT_EQ(manager->getPrefix(kDomPsf, 0, nullptr, &size), E_FAIL);
  ASSERT_EQ(manager->popContext(), S_OK);

  ASSERT_EQ(manager->pushNodeContext(feature.Get(), VARIANT_TRUE), S_OK);
  ASSERT_EQ(manager->getPrefix(kDomPsf, 0, nullptr, &size), S_OK);
  // With a null buffer the call only reports the length, without the terminator.
  EXPECT_EQ(size, 3);
  WCHAR prefix[4] = {};
  // Three characters need room for four, so a capacity of 3 is refused.
  size = 3;
  EXPECT_EQ(manager->getPrefix(kDomPsf, 0, prefix, &size), E_XML_BUFFERTOOSMALL);
  size = 4;
  ASSERT_EQ(manager->getPrefix(kDomPsf, 0, prefix, &size), S_OK);
  EXPECT_EQ(WString(prefix), W("psf"));
  // Only one prefix is bound to this URI, so index 1 runs out of matches.
  EXPECT_EQ(manager->getPrefix(kDomPsf, 1, nullptr, &size), E_FAIL);

  size = 0;
  ASSERT_EQ(manager->getURI(W("psk"), nullptr, nullptr, &size), S_OK);
  // The length of the psk URI, again without its terminator.
  EXPECT_EQ(size, 73);
  // An unknown prefix is not a failure: S_FALSE with a length of 0.
  EXPECT_EQ(manager->getURI(W("nope"), nullptr, nullptr, &size), S_FALSE);
  EXPECT_EQ(size, 0);
  ASSERT_EQ(manager->popContext(), S_OK);
  // The base context with the built-in prefixes can't be popped.
  EXPECT_EQ(manager->popContext(), E_FAIL);
}

}  // namespace
