/*
 * Exercises name qualification, searching, building and removal on small print tickets that
 * SchemaTicket assembles from strings. The tests load a ticket, prepare a double of the core
 * helper, and then either initialise the DOM helper directly or go through
 * CSchemaDocument::Create. The double is declared ahead of the objects set up with it, so it
 * outlives them. Results are read back through the wrappers or from the serialised XML, which also
 * shows when a refused call has left the document alone.
 */
#include <gtest/gtest.h>

#include "ui/shell/PrintSchema.h"
#include "ui/shell/PrintTicketTestSupport.h"
#include "ui/shell/SchemaHelper.h"
#include "ui/shell/SchemaNodes.h"

namespace {

using Microsoft::WRL::ComPtr;
using Otui::testing::MakeTicketCore;
using Otui::testing::LoadTicketDocument;
using Otui::testing::TicketDocumentXml;

// A ticket whose keywords namespace is bound to `keywordPrefix`.
WString SchemaTicket(const WString& keywordPrefix, const WString& body) {
  // The keywords namespace is bound twice, first to the chosen prefix and then to "alias", so a
  // test can write the same name in two spellings. The body goes in unescaped and must be
  // well-formed, using only prefixes declared here.
  return W("<psf:PrintTicket xmlns:psf=\"") + WString(Otui::kPsfNamespace) + W("\" xmlns:") + keywordPrefix +
         W("=\"") + Otui::kPskNamespace + W("\" xmlns:alias=\"") + Otui::kPskNamespace + W("\" xmlns:xsi=\"") +
         Otui::kXsiNamespace + W("\" xmlns:xsd=\"") + Otui::kXsdNamespace + W("\" version=\"1\">") + body +
         W("</psf:PrintTicket>");
}

// Casts character by character, which keeps the text intact only for ASCII; that is enough for the
// names and numbers compared here. A null pointer gives an empty string.
std::string SchemaNarrow(LPCWSTR text) {
  std::string narrow;
  for (; text != nullptr && *text != 0; ++text) narrow += static_cast<char>(*text);
  return narrow;
}

TEST(SchemaHelperTest, QualifiesNamesWithTheDocumentsOwnPrefixes) {
  struct Case {
    const WCHAR* prefix;
    const WCHAR* namespaceUri;
    const char* expected;
  };
  // The first two rows differ only in the document's prefix, so a hard-coded "psk:" would fail the
  // second. The third has no namespace and expects the bare local name.
  const Case cases[] = {
      {W("psk"), Otui::kPskNamespace, "psk:JobNUpAllDocumentsContiguously"},
      {W("kw"), Otui::kPskNamespace, "kw:JobNUpAllDocumentsContiguously"},
      {W("psk"), nullptr, "JobNUpAllDocumentsContiguously"},
  };
  for (const Case& c : cases) {
    ComPtr<IXMLDOMDocument2> doc = LoadTicketDocument(SchemaTicket(c.prefix, W("")).c_str());
    ASSERT_TRUE(doc);
    ottest::CoreHelperDouble core;
    MakeTicketCore(core, false);
    Otui::CPrintSchemaDomHelper helper;
    ASSERT_EQ(helper.Init(doc.Get(), core.Helper()), S_OK);
    Otui::CBstr name;
    ASSERT_EQ(helper.MakeQualifiedName(c.namespaceUri, W("JobNUpAllDocumentsContiguously"), name.Out()), S_OK);
    EXPECT_EQ(SchemaNarrow(name.Text()), c.expected);
  }
  // A namespace the document does not declare has no qualified name.
  ComPtr<IXMLDOMDocument2> doc = LoadTicketDocument(SchemaTicket(W("psk"), W("")).c_str());
  ottest::CoreHelperDouble core;
    MakeTicketCore(core, false);
  Otui::CPrintSchemaDomHelper helper;
  ASSERT_EQ(helper.Init(doc.Get(), core.Helper()), S_OK);
  Otui::CBstr name;
  EXPECT_TRUE(FAILED(helper.MakeQualifiedName(Otui::kPrivateNamespace, W("JobIsSetByPrintTicket"), name.Out())));
  // Out() had already cleared the holder, so null here shows that the failed call handed out no
  // string.
  EXPECT_EQ(name.Get(), nullptr);
}

TEST(SchemaHelperTest, FindsFeaturesByTheExactNameAndPassesOverUnnamedOnes) {
  // The first feature has no name attribute; the second names the
  // keywords namespace through another prefix than the document's first.
  ComPtr<IXMLDOMDocument2> doc = LoadTicketDocument(
      SchemaTicket(W("psk"), W("<psf:Feature/><psf:Feature name=\"alias:PageMediaSize\"/>"
                               "<psf:Feature name=\"psk:PageOrientation\"/>"))
          .c_str());
  ASSERT_TRUE(doc);
  ottest::CoreHelperDouble core;
    MakeTicketCore(core, false);
  auto document = Otui::CSchemaDocument::Create(doc.Get(), core.Helper());
  ASSERT_TRUE(document);
  EXPECT_TRUE(document->FindFeature(Otui::kPskNamespace, W("PageOrientation")));
  // The feature is there as "alias:PageMediaSize", but the search compares the attribute text with
  // "psk:PageMediaSize". Two prefixes for one namespace are not treated as equal.
  EXPECT_FALSE(document->FindFeature(Otui::kPskNamespace, W("PageMediaSize")));
  // Case counts as well: the match is on the exact text.
  EXPECT_FALSE(document->FindFeature(Otui::kPskNamespace, W("pageorientation")));
}

TEST(SchemaHelperTest, AnswersTextIntoACallersBufferOrTheSizeItNeeds) {
  ComPtr<IXMLDOMDocument2> doc = LoadTicketDocument(SchemaTicket(W("psk"), W("")).c_str());
  ottest::CoreHelperDouble core;
    MakeTicketCore(core, false);
  auto document = Otui::CSchemaDocument::Create(doc.Get(), core.Helper());
  ASSERT_TRUE(document);
  // The narrow literal has one byte per character, so sizeof gives the size in characters: 19 for
  // the name plus 1 for the terminator, 20 in all.
  const DWORD needed = sizeof("psk:PageOrientation");
  WCHAR buffer[64] = {};
  // At 19 the name itself would fit but its terminator would not, which is the boundary the size
  // check must catch.
  DWORD size = needed - 1;
  EXPECT_FALSE(document->GetQualifiedName(Otui::kPskNamespace, W("PageOrientation"), buffer, &size));
  // The size needed comes back in the same variable, so a caller can allocate that much and call
  // again.
  EXPECT_EQ(size, needed);
  size = needed;
  ASSERT_TRUE(document->GetQualifiedName(Otui::kPskNamespace, W("PageOrientation"), buffer, &size));
  EXPECT_EQ(SchemaNarrow(buffer), "psk:PageOrientation");
}

TEST(SchemaHelperTest, RemovesOnlyFeaturesDirectlyBelowTheDocumentElement) {
  // PageOrientation sits inside another feature, while PageMediaSize is a direct child of the
  // document element and so the only one of the two that may be removed.
  const WString body = W("<psf:Feature name=\"psk:JobStapleAllDocuments\">"
                         "<psf:Feature name=\"psk:PageOrientation\"/></psf:Feature>"
                         "<psf:Feature name=\"psk:PageMediaSize\"/>");
  ComPtr<IXMLDOMDocument2> doc = LoadTicketDocument(SchemaTicket(W("psk"), body).c_str());
  ottest::CoreHelperDouble core;
    MakeTicketCore(core, false);
  auto document = Otui::CSchemaDocument::Create(doc.Get(), core.Helper());
  ASSERT_TRUE(document);
  const std::string before = TicketDocumentXml(doc.Get());
  EXPECT_FALSE(document->RemoveFeature(Otui::kPskNamespace, W("PageOrientation")));
  EXPECT_FALSE(document->RemoveFeature(Otui::kPskNamespace, W("Missing")));
  // The ticket does not declare this namespace, so the name cannot be qualified; the removal must
  // answer false and change nothing.
  EXPECT_FALSE(document->RemoveFeature(Otui::kPrivateNamespace, W("JobIsSetByPrintTicket")));
  // Comparing the whole serialised document catches side effects that the three false answers
  // would not reveal.
  EXPECT_EQ(TicketDocumentXml(doc.Get()), before);
  EXPECT_TRUE(document->RemoveFeature(Otui::kPskNamespace, W("PageMediaSize")));
  EXPECT_FALSE(document->FindFeature(Otui::kPskNamespace, W("PageMediaSize")));
}

TEST(SchemaHelperTest, BuildsFeaturesOptionsAndValuesThatCanBeFoundAgain) {
  ComPtr<IXMLDOMDocument2> doc = LoadTicketDocument(SchemaTicket(W("psk"), W("")).c_str());
  ottest::CoreHelperDouble core;
    MakeTicketCore(core, false);
  auto document = Otui::CSchemaDocument::Create(doc.Get(), core.Helper());
  ASSERT_TRUE(document);
  auto feature = document->AddFeature(Otui::kPskNamespace, W("JobCopiesAllDocuments"));
  ASSERT_TRUE(feature);
  auto option = feature->AddOption(Otui::kPskNamespace, W("Copies"));
  ASSERT_TRUE(option);
  auto property = option->AddScoredProperty(Otui::kPskNamespace, W("CopyCount"));
  ASSERT_TRUE(property);
  // A negative number also checks that the sign survives the conversion to text.
  ASSERT_TRUE(property->AddIntegerValue(-12));

  // Searches from the document again instead of reusing the wrappers above, so the checks depend
  // on what was written into the XML.
  auto found = document->FindFeature(Otui::kPskNamespace, W("JobCopiesAllDocuments"));
  ASSERT_TRUE(found);
  auto foundOption = found->FindOption(Otui::kPskNamespace, W("Copies"));
  ASSERT_TRUE(foundOption);
  Otui::CBstr uri;
  Otui::CBstr local;
  ASSERT_TRUE(foundOption->GetName(uri.Out(), local.Out()));
  EXPECT_EQ(WString(uri.Text()), Otui::kPskNamespace);
  EXPECT_EQ(WString(local.Text()), W("Copies"));
  auto value = foundOption->FindScoredProperty(Otui::kPskNamespace, W("CopyCount"))->GetValue();
  ASSERT_TRUE(value);
  WCHAR text[16] = {};
  DWORD size = 16;
  ASSERT_TRUE(value->GetText(text, &size));
  EXPECT_EQ(SchemaNarrow(text), "-12");
  // The type must be written with the ticket's own xsi and xsd prefixes, both for the attribute's
  // name and for its value.
  EXPECT_NE(TicketDocumentXml(value->GetNode()).find("xsi:type=\"xsd:integer\""), std::string::npos);

  EXPECT_TRUE(found->RemoveOption(Otui::kPskNamespace, W("Copies")));
  // The removed option was the only one, so no first option may remain.
  EXPECT_FALSE(found->GetFirstOption());
}

TEST(SchemaHelperTest, SetsUpNothingWithoutANamespaceManagerOrDocumentElement) {
  ComPtr<IXMLDOMDocument2> doc = LoadTicketDocument(SchemaTicket(W("psk"), W("")).c_str());
  ottest::CoreHelperDouble noManagers;
  MakeTicketCore(noManagers, false, false);
  EXPECT_FALSE(Otui::CSchemaDocument::Create(doc.Get(), noManagers.Helper()));
  // Without a core helper, set-up stops before a DOM helper is even created.
  EXPECT_FALSE(Otui::CSchemaDocument::Create(doc.Get(), nullptr));
  // Nothing of the document stays referenced by a failed set-up.
  EXPECT_EQ(doc.Get()->AddRef(), 2u);
  // Balances the AddRef above, leaving doc with the sole reference.
  doc.Get()->Release();
}

}  // namespace
