// Print tickets as an application asks the print core for them: the core's
// conversions over each sample driver, with the plug-in's provider taking
// part.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pal/printcore/printcore.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"
#include <objbase.h>
#include <prntvpt.h>
#include <windows.h>
#include <winspool.h>

namespace {

// Sends print tickets through the print core as XML text and checks the devmode, the ticket or the
// refusal that comes back. TicketStream holds the text in a memory stream, and TicketProvider
// keeps a printer's provider open for as long as a test needs it. A test installs its printer
// before it opens the provider, turns a devmode into a ticket or a ticket into a devmode, and
// reads the outcome through TicketOf or TicketCoreOption. Both wrappers release what they hold
// when they go out of scope, so neither can be copied.
struct TicketStream {
  // TRUE ties the memory to the stream: the last Release frees it.
  TicketStream() { CreateStreamOnHGlobal(nullptr, TRUE, &stream); }
  explicit TicketStream(const std::string& text) : TicketStream() {
    ULONG written = 0;
    stream->Write(text.data(), static_cast<ULONG>(text.size()), &written);
    // Writing leaves the position at the end of the text. Without the rewind a reader would find
    // an empty ticket.
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
  }
  ~TicketStream() { stream->Release(); }
  TicketStream(const TicketStream&) = delete;
  TicketStream& operator=(const TicketStream&) = delete;

  std::string Text() const {
    // Seeking to the end gives the length, whatever position the last writer left.
    ULONGLONG end = 0;
    stream->Seek(0, STREAM_SEEK_END, &end);
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    std::string text(static_cast<size_t>(end), '\0');
    ULONG read = 0;
    stream->Read(text.data(), static_cast<ULONG>(text.size()), &read);
    // Rewound once more so that the same stream can still be handed on as input after its text was
    // read.
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    return text;
  }

  IStream* stream = nullptr;
};

struct TicketProvider {
  // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be used
  // in a constructor. After a failure a null handle tells the destructor that there is nothing to
  // close.
  explicit TicketProvider(const WString& printer) { EXPECT_EQ(PTOpenProvider(printer.c_str(), 1, &handle), S_OK); }
  ~TicketProvider() {
    if (handle != nullptr) PTCloseProvider(handle);
  }
  TicketProvider(const TicketProvider&) = delete;
  TicketProvider& operator=(const TicketProvider&) = delete;
  HPTPROVIDER handle = nullptr;
};

// Passes the vector's full size, so the driver's private part behind the public DEVMODEW goes
// along. The devmode is not const only because the call takes a plain pointer.
std::string TicketOf(const TicketProvider& provider, std::vector<BYTE>& devmode) {
  TicketStream ticket;
  EXPECT_EQ(PTConvertDevModeToPrintTicket(provider.handle, static_cast<ULONG>(devmode.size()),
                                          reinterpret_cast<PDEVMODEW>(devmode.data()), kPTJobScope, ticket.stream),
            S_OK);
  return ticket.Text();
}

// The core's option of a feature in a devmode.
std::string TicketCoreOption(const WString& printerName, const std::vector<BYTE>& devmode, const char* feature) {
  // Any failure on the way gives an empty string, which then fails the caller's comparison with an
  // option name.
  HANDLE printer = nullptr;
  WString name = printerName;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) return {};
  IPrintCoreHelper* helper = nullptr;
  std::string why;
  std::string option;
  if (SUCCEEDED(pal::printcore::CreateCoreHelper(printer, reinterpret_cast<const DEVMODEW*>(devmode.data()),
                                                 IID_IPrintCoreHelper, reinterpret_cast<void**>(&helper), &why))) {
    PCSTR answer = nullptr;
    // The text is copied while the helper is alive, so the result does not depend on the helper's
    // memory after its Release.
    if (SUCCEEDED(helper->GetOption(nullptr, 0, feature, &answer)) && answer != nullptr) option = answer;
    helper->Release();
  }
  ClosePrinter(printer);
  return option;
}

class PrintTicketHostTest : public ottest::MachineRootTest {};

TEST_F(PrintTicketHostTest, EverySamplePrinterGivesAWellFormedTicketAdjustedByItsCore) {
  for (const WCHAR* driver : {ottest::kSampleDriver, ottest::kSampleMonoDriver, ottest::kSampleA3Driver,
                              ottest::kSamplePsDriver, ottest::kSampleSiteDriver}) {
    const WString name = driver;
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    ASSERT_EQ(ottest::InstallSamplePrinter(name, driver, {}, true), ERROR_SUCCESS);
    std::vector<BYTE> devmode = ottest::PrinterDevmode(name);
    ASSERT_FALSE(devmode.empty());
    TicketProvider provider(name);
    const std::string ticket = TicketOf(provider, devmode);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(ticket.rfind("<?xml", 0), 0u);
    EXPECT_NE(ticket.find("psk:PageMediaSize"), std::string::npos);
    EXPECT_NE(ticket.find("psk:JobDuplexAllDocumentsContiguously"), std::string::npos);
    EXPECT_NE(ticket.find("psk:JobCopiesAllDocuments"), std::string::npos);
    const bool postScript = name == ottest::kSamplePsDriver;
    // Comparing two truth values checks both directions: the PostScript driver's ticket must have
    // the feature, and the others must not.
    EXPECT_EQ(ticket.find("JobNUpAllDocumentsContiguously") != std::string::npos, postScript);
    // The devmode's mark for settings that came from a ticket, read as IsSetByPrintTicket in a
    // later test, must not show up as a feature of the ticket.
    EXPECT_EQ(ticket.find("JobIsSetByPrintTicket"), std::string::npos);

    // The printer's own ticket changes nothing.
    TicketStream own(ticket);
    ULONG size = 0;
    PDEVMODEW applied = nullptr;
    BSTR error = nullptr;
    ASSERT_EQ(PTConvertPrintTicketToDevMode(provider.handle, own.stream, kPrinterDefaultDevmode, kPTJobScope, &size,
                                            &applied, &error),
              S_OK);
    // The devmode is copied before PTReleaseMemory, as the block belongs to the print core and is
    // gone after that call.
    std::vector<BYTE> again(reinterpret_cast<BYTE*>(applied), reinterpret_cast<BYTE*>(applied) + size);
    PTReleaseMemory(applied);
    // The two tickets must be equal character for character, so a setting lost or reordered on the
    // way through the devmode shows here.
    EXPECT_EQ(TicketOf(provider, again), ticket);

    TicketStream capabilities;
    // With no ticket given, the capabilities are those under the printer's default settings.
    ASSERT_EQ(PTGetPrintCapabilities(provider.handle, nullptr, capabilities.stream, nullptr), S_OK);
    const std::string caps = capabilities.Text();
    EXPECT_NE(caps.find("psk:ISOA4"), std::string::npos);
    EXPECT_EQ(caps.find("JobNUpAllDocumentsContiguously") != std::string::npos, postScript);
  }
}

// One process serving both cores: a PostScript printer's settings read
// last leave a Unidrv printer its provider, and each core its own ticket.
TEST_F(PrintTicketHostTest, EachPrinterOfAProcessServingBothCoresKeepsItsProvider) {
  const WString unidrvName = W("Ticket Unidrv");
  const WString postScriptName = W("Ticket PostScript");
  ASSERT_EQ(ottest::InstallSamplePrinter(unidrvName, ottest::kSampleDriver, {}, true), ERROR_SUCCESS);
  ASSERT_EQ(ottest::InstallSamplePrinter(postScriptName, ottest::kSamplePsDriver, {}, true), ERROR_SUCCESS);
  std::vector<BYTE> unidrvDevmode = ottest::PrinterDevmode(unidrvName);
  // The order matters: the PostScript devmode is read after the Unidrv one and before the Unidrv
  // provider is opened, so anything the process kept from the PostScript core would show in the
  // Unidrv ticket.
  std::vector<BYTE> postScriptDevmode = ottest::PrinterDevmode(postScriptName);
  ASSERT_FALSE(unidrvDevmode.empty());
  ASSERT_FALSE(postScriptDevmode.empty());
  TicketProvider unidrv(unidrvName);
  const std::string unidrvTicket = TicketOf(unidrv, unidrvDevmode);
  EXPECT_NE(unidrvTicket.find("psk:PageMediaSize"), std::string::npos);
  EXPECT_EQ(unidrvTicket.find("JobNUpAllDocumentsContiguously"), std::string::npos);
  // Opened while the Unidrv provider is still open, so both cores are in use at once.
  TicketProvider postScript(postScriptName);
  EXPECT_NE(TicketOf(postScript, postScriptDevmode).find("psk:JobNUpAllDocumentsContiguously"), std::string::npos);
}

TEST_F(PrintTicketHostTest, ATicketChangesDuplexAndPaperAndMarksTheDevmode) {
  const WString name = W("Ticket printer");
  ASSERT_EQ(ottest::InstallSamplePrinter(name, ottest::kSampleDriver, {}, true), ERROR_SUCCESS);
  TicketProvider provider(name);
  // The keyword namespace has the prefix k here instead of the usual psk, so the names are found
  // only by a reader that resolves namespaces. The delta names two features; the rest comes from
  // the user's default devmode.
  const std::string delta =
      "<?xml version=\"1.0\"?>\n"
      "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\"\n"
      " xmlns:k=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" version=\"1\">\n"
      " <psf:Feature name=\"k:JobDuplexAllDocumentsContiguously\"><psf:Option name=\"k:TwoSidedLongEdge\"/></psf:Feature>\n"
      " <psf:Feature name=\"k:PageMediaSize\"><psf:Option name=\"k:ISOA5\"/></psf:Feature>\n"
      "</psf:PrintTicket>\n";
  TicketStream ticket(delta);
  ULONG size = 0;
  PDEVMODEW applied = nullptr;
  ASSERT_EQ(PTConvertPrintTicketToDevMode(provider.handle, ticket.stream, kUserDefaultDevmode, kPTJobScope, &size,
                                          &applied, nullptr),
            S_OK);
  std::vector<BYTE> devmode(reinterpret_cast<BYTE*>(applied), reinterpret_cast<BYTE*>(applied) + size);
  PTReleaseMemory(applied);
  // Turning over the long edge is DMDUP_VERTICAL in a devmode; DMDUP_HORIZONTAL is the short edge.
  EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(devmode.data())->dmDuplex, DMDUP_VERTICAL);
  EXPECT_EQ(TicketCoreOption(name, devmode, "PaperSize"), "A5");
  EXPECT_EQ(TicketCoreOption(name, devmode, "IsSetByPrintTicket"), "True");

  TicketStream merged;
  // The base already carries A5 and long-edge duplex from the first conversion. Merging the same
  // delta over it leaves nothing to resolve, hence S_PT_NO_CONFLICT.
  TicketStream base(TicketOf(provider, devmode));
  TicketStream back(delta);
  EXPECT_EQ(PTMergeAndValidatePrintTicket(provider.handle, base.stream, back.stream, kPTJobScope, merged.stream,
                                          nullptr),
            S_PT_NO_CONFLICT);
  // The merged ticket names the paper with the psk prefix, although the delta wrote it with k.
  EXPECT_NE(merged.Text().find("psk:ISOA5"), std::string::npos);
}

TEST_F(PrintTicketHostTest, RefusesWhatIsNoTicketOfThePrinterWithTheLineAndReason) {
  const WString name = W("Ticket refusals");
  ASSERT_EQ(ottest::InstallSamplePrinter(name, ottest::kSampleMonoDriver, {}, true), ERROR_SUCCESS);
  TicketProvider provider(name);
  struct Case {
    const char* text;
    const char* line;
  };
  const Case cases[] = {
      {"<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\">\n"
       "<psf:Feature>\n</psf:PrintTicket>",
       "line 3:"},
      {"<?xml version=\"1.0\"?>\n<Ticket/>", "line 2:"},
      {"<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\"\n"
       " xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\">\n"
       "<psf:Feature name=\"psk:PageMediaSize\">\n<psf:Option name=\"psk:ISOA0\"/></psf:Feature></psf:PrintTicket>",
       "line 4:"},
      {"<!DOCTYPE x [<!ENTITY a \"b\">]>\n<x>&a;</x>", "line 1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TicketStream ticket(c.text);
    ULONG size = 0;
    PDEVMODEW applied = nullptr;
    BSTR error = nullptr;
    EXPECT_EQ(PTConvertPrintTicketToDevMode(provider.handle, ticket.stream, kUserDefaultDevmode, kPTJobScope, &size,
                                            &applied, &error),
              E_PRINTTICKET_FORMAT);
    // A refusal hands out no devmode, so there is nothing to release on this path.
    EXPECT_EQ(applied, nullptr);
    ASSERT_NE(error, nullptr);
    std::string reason;
    // Narrowing one character at a time suffices for the prefix compared below, which is plain
    // ASCII. The length comes from the BSTR itself and not from a terminator.
    for (UINT i = 0; i < SysStringLen(error); ++i) reason += static_cast<char>(error[i]);
    // The caller owns the error text and frees it, here before the check that may fail.
    SysFreeString(error);
    EXPECT_EQ(reason.rfind(c.line, 0), 0u) << reason;
  }
}

}  // namespace
