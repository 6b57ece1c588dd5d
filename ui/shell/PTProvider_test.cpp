/*
 * Drives the provider through its COM interface, with real MSXML documents and core helper doubles
 * in place of the print core. A test publishes a double as one of the two helper kinds, passes a
 * ticket through the provider and then reads back either the document's text or the option pairs
 * the double recorded. The last test goes through the module's class factory instead and changes
 * the process-wide core kind, which it puts back at the end.
 */
#include <gtest/gtest.h>

#include "pf/common/CoreKind.h"
#include "ui/shell/Module.h"
#include "ui/shell/PTProvider.h"
#include "ui/shell/PrintSchema.h"
#include "ui/shell/PrintTicketTestSupport.h"

namespace {

using Microsoft::WRL::ComPtr;
using Otui::testing::MakeTicketCore;
using Otui::testing::LoadTicketDocument;
using Otui::testing::TicketDocumentXml;

// Five features, with the two to be removed in second and fourth place. Each of them stands
// between features that must stay, so a removal that took a neighbour or changed the order would
// show. JobDuplexAllDocumentsContiguously differs from a removed name in one part only, which
// catches matching on a piece of the name.
WString ProviderTicket() {
  return W("<psf:PrintTicket xmlns:psf=\"") + WString(Otui::kPsfNamespace) + W("\" xmlns:psk=\"") +
         Otui::kPskNamespace + W("\" xmlns:ns0000=\"") + Otui::kPrivateNamespace +
         W("\" version=\"1\">"
           "<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\"/></psf:Feature>"
           "<psf:Feature name=\"psk:JobNUpAllDocumentsContiguously\"><psf:Option/></psf:Feature>"
           "<psf:Feature name=\"psk:JobDuplexAllDocumentsContiguously\"><psf:Option name=\"psk:OneSided\"/></psf:Feature>"
           "<psf:Feature name=\"ns0000:JobIsSetByPrintTicket\"><psf:Option name=\"ns0000:False\"/></psf:Feature>"
           "<psf:Feature name=\"psk:PageOrientation\"><psf:Option name=\"psk:Portrait\"/></psf:Feature>"
           "</psf:PrintTicket>");
}

ComPtr<IPrintOemPrintTicketProvider> MakeProvider() {
  // The provider starts with a count of 1, and Attach takes that reference over. Assigning the raw
  // pointer would add a second one and the object would never be deleted.
  ComPtr<IPrintOemPrintTicketProvider> provider;
  provider.Attach(new Otui::COemPTProvider());
  return provider;
}

// Devmode parts the conversions only check for presence.
struct ProviderDevmode {
  DEVMODEW publicPart{};
  // The conversions refuse a null pointer or a size of 0 and do not look at the content, so 16
  // zero bytes are enough.
  BYTE privatePart[16]{};
};

TEST(PTProviderTest, AnswersVersionOneAndBindsOnlyThatVersion) {
  ComPtr<IPrintOemPrintTicketProvider> provider = MakeProvider();
  INT* versions = nullptr;
  INT count = 0;
  ASSERT_EQ(provider->GetSupportedVersions(nullptr, &versions, &count), S_OK);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(versions[0], 1);
  // The provider allocates the array with CoTaskMemAlloc and the caller owns it.
  CoTaskMemFree(versions);

  HANDLE printer = reinterpret_cast<HANDLE>(0x10);
  // Starts at a value other than OEMPT_DEFAULT, so the check after the successful bind proves that
  // BindPrinter wrote it.
  OEMPTOPTS options = OEMPT_NOSNAPSHOT;
  INT flags = 0;
  // A non-null pointer and a count of 7 make it visible that a refused version still clears both
  // outputs.
  BSTR* namespaces = reinterpret_cast<BSTR*>(0x1);
  INT namespaceCount = 7;
  EXPECT_EQ(provider->BindPrinter(printer, 2, &options, &flags, &namespaceCount, &namespaces), E_VERSION_NOT_SUPPORTED);
  EXPECT_EQ(namespaceCount, 0);
  EXPECT_EQ(namespaces, nullptr);
  // The printer is null while the version is the accepted one, so the argument check alone causes
  // this failure.
  EXPECT_EQ(provider->BindPrinter(nullptr, 1, &options, &flags, &namespaceCount, &namespaces), E_INVALIDARG);

  ASSERT_EQ(provider->BindPrinter(printer, 1, &options, &flags, &namespaceCount, &namespaces), S_OK);
  EXPECT_EQ(options, OEMPT_DEFAULT);
  ASSERT_EQ(namespaceCount, 1);
  BSTR queried = nullptr;
  ASSERT_EQ(provider->QueryDeviceDefaultNamespace(&queried), S_OK);
  // One namespace text in both answers and in the removal.
  EXPECT_EQ(WString(namespaces[0]), Otui::kPrivateNamespace);
  EXPECT_EQ(WString(queried), Otui::kPrivateNamespace);
  SysFreeString(queried);
  // The string goes first, as its pointer is stored in the array freed next.
  SysFreeString(namespaces[0]);
  CoTaskMemFree(namespaces);
}

TEST(PTProviderTest, UnidrvTicketsAndCapabilitiesLoseTheTwoFeaturesAndKeepTheRestInOrder) {
  // Tickets and capabilities reach the same removal through different methods, so one document
  // serves for both.
  for (bool capabilities : {false, true}) {
    ottest::CoreHelperDouble core;
    MakeTicketCore(core, false);
    ComPtr<IPrintOemPrintTicketProvider> provider = MakeProvider();
    ASSERT_EQ(provider->PublishPrintTicketHelper(static_cast<IPrintCoreHelperUni*>(&core)), S_OK);
    ComPtr<IXMLDOMDocument2> ticket = LoadTicketDocument(ProviderTicket().c_str());
    ASSERT_TRUE(ticket);
    ProviderDevmode devmode;
    if (capabilities) {
      // The ticket argument is not used, and null is accepted for it.
      ASSERT_EQ(provider->CompletePrintCapabilities(nullptr, ticket.Get()), S_OK);
    } else {
      ASSERT_EQ(provider->ConvertDevModeToPrintTicket(sizeof(DEVMODEW), &devmode.publicPart,
                                                       sizeof(devmode.privatePart), devmode.privatePart, ticket.Get()),
                S_OK);
    }
    const std::string xml = TicketDocumentXml(ticket.Get());
    EXPECT_EQ(xml.find("JobNUpAllDocumentsContiguously"), std::string::npos);
    EXPECT_EQ(xml.find("JobIsSetByPrintTicket"), std::string::npos);
    const size_t media = xml.find("psk:PageMediaSize");
    const size_t duplex = xml.find("psk:JobDuplexAllDocumentsContiguously");
    const size_t orientation = xml.find("psk:PageOrientation");
    ASSERT_NE(media, std::string::npos);
    EXPECT_LT(media, duplex);
    EXPECT_LT(duplex, orientation);
    // npos is the largest size_t, so a missing orientation would pass the comparison above and is
    // caught only here. A missing duplex feature needs no such line, because npos is less than
    // nothing and that comparison would fail.
    EXPECT_NE(orientation, std::string::npos);
  }
}

TEST(PTProviderTest, PostScriptTicketsStayAsTheyAre) {
  ottest::CoreHelperDouble core;
  MakeTicketCore(core, true);
  ComPtr<IPrintOemPrintTicketProvider> provider = MakeProvider();
  ASSERT_EQ(provider->PublishPrintTicketHelper(static_cast<IPrintCoreHelperPS*>(&core)), S_OK);
  ComPtr<IXMLDOMDocument2> ticket = LoadTicketDocument(ProviderTicket().c_str());
  // The whole text is compared after both calls, so an addition or a reordering would show as well
  // as a removal.
  const std::string before = TicketDocumentXml(ticket.Get());
  ProviderDevmode devmode;
  ASSERT_EQ(provider->ConvertDevModeToPrintTicket(sizeof(DEVMODEW), &devmode.publicPart, sizeof(devmode.privatePart),
                                                   devmode.privatePart, ticket.Get()),
            S_OK);
  ASSERT_EQ(provider->CompletePrintCapabilities(nullptr, ticket.Get()), S_OK);
  EXPECT_EQ(TicketDocumentXml(ticket.Get()), before);
}

TEST(PTProviderTest, MarksADevmodeMadeFromATicketAndKeepsTheFirstHelper) {
  ottest::CoreHelperDouble unidrv;
  MakeTicketCore(unidrv, false);
  ottest::CoreHelperDouble postScript;
  MakeTicketCore(postScript, true);
  {
    // The inner scope destroys the provider before the doubles' reference counts are read below.
    ComPtr<IPrintOemPrintTicketProvider> provider = MakeProvider();
    ASSERT_EQ(provider->PublishPrintTicketHelper(static_cast<IPrintCoreHelperUni*>(&unidrv)), S_OK);
    // The second helper is accepted with S_OK although the provider keeps the first.
    ASSERT_EQ(provider->PublishPrintTicketHelper(static_cast<IPrintCoreHelperPS*>(&postScript)), S_OK);
    // A ticket without anything of the private namespace.
    ComPtr<IXMLDOMDocument2> ticket = LoadTicketDocument(
        (W("<psf:PrintTicket xmlns:psf=\"") + WString(Otui::kPsfNamespace) + W("\" version=\"1\"/>")).c_str());
    ProviderDevmode devmode;
    ASSERT_EQ(provider->ConvertPrintTicketToDevMode(ticket.Get(), sizeof(DEVMODEW), &devmode.publicPart,
                                                    sizeof(devmode.privatePart), devmode.privatePart),
              S_OK);
    // Only the devmode size differs from the call above, so the 0 alone causes the refusal.
    EXPECT_EQ(provider->ConvertPrintTicketToDevMode(ticket.Get(), 0, &devmode.publicPart, sizeof(devmode.privatePart),
                                                    devmode.privatePart),
              E_INVALIDARG);
    EXPECT_EQ(provider->ValidatePrintTicket(ticket.Get()), S_PT_NO_CONFLICT);
    EXPECT_EQ(provider->ValidatePrintTicket(nullptr), E_INVALIDARG);
    EXPECT_EQ(provider->ExpandIntentOptions(ticket.Get()), S_OK);
  }
  ASSERT_EQ(unidrv.lastPairs.size(), 1u);
  EXPECT_EQ(unidrv.lastPairs[0].first, "IsSetByPrintTicket");
  EXPECT_EQ(unidrv.lastPairs[0].second, "True");
  EXPECT_TRUE(unidrv.lastResolve);
  // The second double received no options, so the mark went through the first helper.
  EXPECT_TRUE(postScript.lastPairs.empty());
  // The provider released what it kept.
  EXPECT_EQ(unidrv.references, 1u);
  EXPECT_EQ(postScript.references, 1u);

  ComPtr<IPrintOemPrintTicketProvider> provider = MakeProvider();
  ComPtr<IUnknown> neither;
  // Another provider serves as the wrong kind of object: it answers only to IUnknown and its own
  // interface, so both helper queries fail.
  neither.Attach(static_cast<IUnknown*>(new Otui::COemPTProvider()));
  EXPECT_EQ(provider->PublishPrintTicketHelper(neither.Get()), E_FAIL);
}

// A process may serve printers of both cores: what the process served
// before never keeps a printer from its provider. The provider itself
// leaves a PostScript core's tickets alone (above).
TEST(PTProviderTest, TheFactoryMakesAProviderWhicheverCoreTheProcessServedBefore) {
  // The core kind belongs to the whole process. It is saved here and restored at the end, so that
  // later tests find it unchanged.
  const DWORD kept = Otpf::GetCoreKind();
  for (DWORD kind : {Otpf::kCoreKindUnknown, Otpf::kCoreKindUnidrv, Otpf::kCoreKindPostScript}) {
    Otpf::SetCoreKind(kind);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(Otui::DllGetClassObject(CLSID_OEMPTPROVIDER, IID_IClassFactory,
                                      reinterpret_cast<void**>(factory.GetAddressOf())),
              S_OK);
    ComPtr<IPrintOemPrintTicketProvider> provider;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemPrintTicketProvider,
                                      reinterpret_cast<void**>(provider.GetAddressOf())),
              S_OK)
        << kind;
    // Checked apart from the result code, as a success with a null pointer would be no provider at
    // all.
    EXPECT_TRUE(provider) << kind;
  }
  Otpf::SetCoreKind(kept);
}

}  // namespace
