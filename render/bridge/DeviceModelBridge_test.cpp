// The bridges over a PDEV object whose manager answers from tables, and
// the resource-module name over an installed sample printer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <winspool.h>
#include "pal/kernel32/sysinfo.h"
#include "pf/common/PrinterData.h"
#include "pf/common/Scramble.h"
#include "pf/description/DXDSingleton.h"
#include "pf/model/ModelQueries.h"
#include "render/bridge/DeviceModelBridge.h"
#include "render/plugin/OemPDEV.h"
#include "tests/support/DdmModelDouble.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePdev.h"
#include "tests/support/SamplePrinter.h"
#include "tests/support/SpecialPagesEncoder.h"

namespace {

using namespace Otrender;

// A PDEV object over a table-driven manager, with document information.
struct BridgePdev {
  // The raw pointer is taken before the move because the PDEV object then owns the double; model
  // stays usable as long as pdev lives. The document information is there because the job bridges
  // answer 0 without it. The printer handle is null, so tests that need printer data use another
  // fixture.
  BridgePdev() : pdev(nullptr) {
    auto owned = std::make_unique<ottest::DdmModelDouble>();
    model = owned.get();
    pdev.SetDeviceModelMgr(std::move(owned));
    pdev.SetDocumentInfo(std::make_unique<DocumentInfoUni>());
  }
  // The manager answers from this table at the time of the call, so a test can change an entry
  // between two calls and see the new answer.
  ottest::FakeDeviceModelMgr& Table() { return model->table; }
  COemPDEVUni pdev;
  ottest::DdmModelDouble* model;
};

TEST(DeviceModelBridgeTest, NullArgumentsAndAPdevWithoutManagerGiveZero) {
  // Has neither a manager nor document information, so it serves both the model bridges and the
  // job strings.
  COemPDEVUni bare(nullptr);
  // The outputs start with recognizable values; the checks after the loop then show that none of
  // the refused calls wrote to them.
  char narrow[8] = "keep";
  WCHAR wide[kDmMailboxNameChars] = u"keep";
  INT32 number = 5;
  LONG a = 1, b = 2, c = 3, d = 4;
  PaperMargins margins{1, 2, 3, 4, 5, 6};
  // The cast gives both list elements the same type; a plain nullptr beside a COemPDEVUni pointer
  // would not let the list's type be deduced.
  for (COemPDEVUni* pdev : {static_cast<COemPDEVUni*>(nullptr), &bare}) {
    EXPECT_EQ(DmGetFeatureValue(pdev, "PaperSize", sizeof narrow, narrow), 0);
    EXPECT_EQ(DmGetKeyword(pdev, "*X:", sizeof narrow, narrow), 0);
    EXPECT_EQ(DmGetOptionKeyword(pdev, "PaperSize", "*X:", sizeof narrow, narrow), 0);
    EXPECT_EQ(DmGetPjlTokenMaxLength(pdev, "JOBNAME", &number), 0);
    EXPECT_EQ(DmGetMailboxNumber(pdev, wide), 0);
    EXPECT_EQ(DmIsBypassPaperTypeAllowed(pdev, "Plain"), 0);
    EXPECT_EQ(DmGetPaperSizeName(pdev, narrow), 0);
    EXPECT_EQ(DmGetOutputPaperSizeName(pdev, narrow), 0);
    EXPECT_EQ(DmGetSpecifiedMargins(pdev, &margins), 0);
    EXPECT_EQ(DmGetFormName(pdev, "A4", wide), 0);
    EXPECT_EQ(DmGetPaperDimension(pdev, "A4", &a, &b), 0);
    EXPECT_EQ(DmGetOutputPaperDimension(pdev, "A4", &a, &b), 0);
    EXPECT_EQ(DmGetImageableArea(pdev, "A4", &a, &b, &c, &d), 0);
    BYTE* bytes = nullptr;
    // A length of 7 goes with no real text here, so finding it again shows that the failed build
    // left the output alone.
    DWORD length = 7;
    EXPECT_EQ(DmBuildJobControl(pdev, &bytes, &length, 1, nullptr), 0);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(length, 7u);
  }
  EXPECT_STREQ(narrow, "keep");
  EXPECT_EQ(WString(wide), W("keep"));
  EXPECT_EQ(number, 5);
  // The four values still add up to 1 + 2 + 3 + 4, one check for the paper outputs together.
  EXPECT_EQ(a + b + c + d, 10);
  EXPECT_EQ(margins.bottom, 6);
  EXPECT_EQ(DmHasOutputColor(nullptr), 0);
  // The first call fails on the null structure, the second on the missing document information.
  EXPECT_EQ(DmGetSwbJobStrings(&bare, nullptr), 0);
  SwbJobStrings strings{};
  EXPECT_EQ(DmGetSwbJobStrings(&bare, &strings), 0);
}

TEST(DeviceModelBridgeTest, BoundedCopiesLeaveAnEmptyStringAndReportOnlyWhereTheyMust) {
  BridgePdev p;
  // With the terminator, 31 characters fill kDmPaperNameChars exactly, and 32 is the first length
  // that does not fit.
  const std::string paper31(31, 'P');
  const std::string paper32(32, 'Q');
  struct Case {
    const char* name;
    const char* paper;
    const char* output;
    int paperResult;
    std::string paperText;
    int outputResult;
    std::string outputText;
  };
  // In the row "32 characters do not" the output refers back to the paper, so both bridges fail on
  // the same long name. In the last row there is no output option to read, and the buffer keeps
  // "keep" instead of being emptied.
  const Case cases[] = {
      {"plain", "A4", "A5", 1, "A4", 1, "A5"},
      {"output INITIAL", "A4", "INITIAL", 1, "A4", 1, "A4"},
      {"output SameAsPaperSize", "B5", "SameAsPaperSize", 1, "B5", 1, "B5"},
      {"31 characters fit", paper31.c_str(), paper31.c_str(), 1, paper31, 1, paper31},
      {"32 characters do not", paper32.c_str(), "INITIAL", 0, "", 0, ""},
      {"output too long", "A4", paper32.c_str(), 1, "A4", 0, ""},
      {"no output", "A4", nullptr, 1, "A4", 0, "keep"},
  };
  // The rows share one PDEV object, so each pass sets or erases both options; otherwise a value
  // from the row before would show through.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    p.Table().options["PaperSize"] = c.paper;
    if (c.output)
      p.Table().options["OutputPaperSize"] = c.output;
    else
      p.Table().options.erase("OutputPaperSize");
    char buffer[kDmPaperNameChars] = "keep";
    EXPECT_EQ(DmGetPaperSizeName(&p.pdev, buffer), c.paperResult);
    EXPECT_EQ(std::string(buffer), c.paperText);
    // Refilled between the two calls, so that an emptied buffer can be told from one that was not
    // touched.
    std::strcpy(buffer, "keep");
    EXPECT_EQ(DmGetOutputPaperSizeName(&p.pdev, buffer), c.outputResult);
    EXPECT_EQ(std::string(buffer), c.outputText);
  }
  // The value bridges answer 1 with an empty buffer when the value does not
  // fit; 0 when there is no value.
  p.Table().options["TonerSave"] = "Standard";
  // "Standard" has 8 characters: this buffer lacks the place for the terminator, and the one of 9
  // below holds it exactly.
  char small[8] = "keep";
  EXPECT_EQ(DmGetFeatureValue(&p.pdev, "TonerSave", sizeof small, small), 1);
  EXPECT_STREQ(small, "");
  char room[9] = "";
  EXPECT_EQ(DmGetFeatureValue(&p.pdev, "TonerSave", sizeof room, room), 1);
  EXPECT_STREQ(room, "Standard");
  EXPECT_EQ(DmGetFeatureValue(&p.pdev, "Nowhere", sizeof room, room), 0);
  p.Table().attributes.globals["*RMColorDevice:"] = "True";
  EXPECT_EQ(DmGetKeyword(&p.pdev, "*RMColorDevice:", sizeof room, room), 1);
  EXPECT_STREQ(room, "True");
  // Two values are given to show that the bridge answers the first of them, "900".
  p.Table().attributes.features[{"CustomPageWidth", "*MinValue:"}] = {"900", "1"};
  EXPECT_EQ(DmGetOptionKeyword(&p.pdev, "CustomPageWidth", "*MinValue:", sizeof room, room), 1);
  EXPECT_STREQ(room, "900");
  // The keyword has an entry here but no value in it, which must be a failure and not an empty
  // success.
  p.Table().attributes.features[{"Empty", "*MinValue:"}] = {};
  EXPECT_EQ(DmGetOptionKeyword(&p.pdev, "Empty", "*MinValue:", sizeof room, room), 0);
}

TEST(DeviceModelBridgeTest, DefaultPaperWithAndWithoutAModel) {
  char buffer[8] = "keep";
  // A size of 3 is the least that holds "A4". With 2, in the next call, the name is withheld and
  // the index is still 9.
  EXPECT_EQ(DmGetDefaultPaperSize(nullptr, buffer, 3), 9);
  EXPECT_STREQ(buffer, "A4");
  std::strcpy(buffer, "keep");
  EXPECT_EQ(DmGetDefaultPaperSize(nullptr, buffer, 2), 9);
  EXPECT_STREQ(buffer, "keep");
  // The buffer is optional for this bridge; a caller that wants just the index passes null.
  EXPECT_EQ(DmGetDefaultPaperSize(nullptr, nullptr, 8), 9);

  BridgePdev p;
  // The default paper takes two steps: "*DefaultOption:" names the option, and that option's
  // "*DdmMap:" gives the index, here 1 for "Letter".
  p.Table().attributes.features[{"PaperSize", "*DefaultOption:"}] = {"Letter"};
  p.Table().optionAttributes[{"PaperSize", "Letter", "*DdmMap:"}] = {"1"};
  EXPECT_EQ(DmGetDefaultPaperSize(&p.pdev, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "Letter");
  std::strcpy(buffer, "keep");
  EXPECT_EQ(DmGetDefaultPaperSize(&p.pdev, buffer, 6), 1);  // "Letter" needs 7
  EXPECT_STREQ(buffer, "keep");
  // The name "Letter" could still be read, but its index in this form cannot. The bridge then
  // gives up both and answers "A4" with 9, not "Letter" with 9.
  p.Table().optionAttributes[{"PaperSize", "Letter", "*DdmMap:"}] = {"0x1"};
  EXPECT_EQ(DmGetDefaultPaperSize(&p.pdev, buffer, sizeof buffer), 9);
  EXPECT_STREQ(buffer, "A4");
}

TEST(DeviceModelBridgeTest, MarginsFormNamesAndPaperGeometry) {
  BridgePdev p;
  auto& t = p.Table();
  t.options["PaperSize"] = "A4";
  t.options["SpecifyMarginsPaperSize"] = "Off";
  // 70000 is more than a WORD can hold, so the check below can see how the value is narrowed.
  for (const char* edge : {"Margins_Left", "Margins_Right", "Margins_Top", "Margins_Bottom"}) t.options[edge] = "70000";
  PaperMargins margins{1, 2, 3, 4, 5, 6};
  // The margin values are present already, so the 0 comes from the switch and not from missing
  // data; the structure keeps its six start values.
  EXPECT_EQ(DmGetSpecifiedMargins(&p.pdev, &margins), 0);  // "SpecifyMargins" is not "On"
  EXPECT_EQ(margins.bottom, 6);
  t.options["SpecifyMargins"] = "On";
  EXPECT_EQ(DmGetSpecifiedMargins(&p.pdev, &margins), 1);
  // 70000 - 65536 leaves 4464.
  EXPECT_EQ(margins.left, static_cast<WORD>(70000));  // cut to 16 bits
  // The selected paper is A4, yet the code is 256, the one that "SpecifySize" gives in
  // SampleBridgeTest.
  EXPECT_EQ(margins.paperCode, 256);

  // Three form entries for three outcomes: "A4" has a name of 31 characters that just fits, "B5"
  // one of 32 that does not, and "A5" a short name whose form type 2 yields no name at all.
  t.optionAttributes[{"PaperSize", "A4", "FormType"}] = {"1"};
  t.optionAttributes[{"PaperSize", "A4", "FormName"}] = {std::string(31, 'F')};
  t.optionAttributes[{"PaperSize", "B5", "FormType"}] = {"0"};
  t.optionAttributes[{"PaperSize", "B5", "FormName"}] = {std::string(32, 'F')};
  t.optionAttributes[{"PaperSize", "A5", "FormType"}] = {"2"};
  t.optionAttributes[{"PaperSize", "A5", "FormName"}] = {"Form"};
  WCHAR form[kDmFormNameChars] = u"keep";
  EXPECT_EQ(DmGetFormName(&p.pdev, "A4", form), 1);
  EXPECT_EQ(WString(form), WString(31, u'F'));
  // The buffer still holds the 31 characters of the call before, so the empty string found next
  // was written by this failing call.
  EXPECT_EQ(DmGetFormName(&p.pdev, "B5", form), 0);
  EXPECT_EQ(WString(form), W(""));
  EXPECT_EQ(DmGetFormName(&p.pdev, "A5", form), 0);

  t.optionAttributes[{"PaperSize", "A4", "PaperDimension"}] = {"210000", "297000"};
  t.optionAttributes[{"PaperSize", "A4", "ImageableArea"}] = {"1", "2", "3", "4"};
  LONG w = 0, h = 0, a = 0, b = 0, c = 0, d = 0;
  EXPECT_EQ(DmGetPaperDimension(&p.pdev, "A4", &w, &h), 1);
  EXPECT_EQ(w, 210000);
  EXPECT_EQ(DmGetOutputPaperDimension(&p.pdev, "A4", &w, &h), 1);
  EXPECT_EQ(h, 297000);
  EXPECT_EQ(DmGetImageableArea(&p.pdev, "A4", &a, &b, &c, &d), 1);
  // Each output takes one decimal digit, so a single number checks values and order: 4132 means a
  // is 4, b is 1, c is 3 and d is 2, while the model lists 1, 2, 3, 4.
  EXPECT_EQ(a * 1000 + b * 100 + c * 10 + d, 4132);
}

TEST(DeviceModelBridgeTest, TokenLengthsMailboxNameAndPasswords) {
  BridgePdev p;
  struct Case {
    const char* text;
    int result;
    INT32 length;
  };
  // A sign and leading digits count and the rest is ignored, so "-3x" is -3. Text without digits
  // is a success with 0. With no attribute the call fails and the length stays at its start value,
  // 99.
  const Case cases[] = {{"80", 1, 80}, {"-3x", 1, -3}, {"abc", 1, 0}, {nullptr, 0, 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(none)");
    if (c.text)
      p.Table().optionAttributes[{"PJLInfo", "JOBNAME", "*MaxLength:"}] = {c.text};
    else
      p.Table().optionAttributes.clear();
    INT32 length = 99;
    EXPECT_EQ(DmGetPjlTokenMaxLength(&p.pdev, "JOBNAME", &length), c.result);
    EXPECT_EQ(length, c.length);
  }

  WCHAR mailbox[kDmMailboxNameChars] = u"keep";
  EXPECT_EQ(DmGetMailboxNumber(&p.pdev, mailbox), 0);
  p.model->displayNames["MailboxNumber"] = W("Mailbox number(&M)");
  EXPECT_EQ(DmGetMailboxNumber(&p.pdev, mailbox), 1);
  EXPECT_EQ(WString(mailbox), W("Mailbox number"));
  // 600 characters exceed the 512 of the buffer, yet the bridge answers 1: the name exists, and
  // the empty string tells that it did not fit.
  p.model->displayNames["MailboxNumber"] = WString(600, u'x');
  EXPECT_EQ(DmGetMailboxNumber(&p.pdev, mailbox), 1);
  EXPECT_EQ(WString(mailbox), W(""));

  char password[kDmPasswordChars];
  // Filled without a terminator, so the comparison below ends where the encoder put its own.
  std::memset(password, 'z', sizeof password);
  DmEncodePassword("123456789012", password);
  EXPECT_EQ(std::string(password), Otpf::EncodeScrambledText("123456789012"));
  // Base64 turns each 3 bytes into 4 characters, so 12 bytes give 16, and the terminator takes the
  // last of the 17 places.
  EXPECT_EQ(std::strlen(password), 16u);
  DmEncodePassword("1234567890123", password);  // would overrun the buffer
  EXPECT_STREQ(password, "");
  DmEncodePassword(nullptr, password);
  EXPECT_STREQ(password, "");
}

TEST(DeviceModelBridgeTest, FaceNamesMatchFromCodePage932OrUtf8) {
  // The empty entry in the middle ends the table, so the "Hidden" entry behind it must never be
  // found.
  const DeviceFaceEntry table[] = {
      {u"Arial", u"Arial", u"Arial"},
      {u"\u660E\u671D", u"\u660E\u671D", u"\u660E\u671D"},
      {u"Gr\u00FC\u00DF", u"Gr\u00FC\u00DF", u"Gr\u00FC\u00DF"},
      {u"", u"", u""},
      {u"Hidden", u"Hidden", u"Hidden"},
  };
  struct Case {
    const char* face;
    const DeviceFaceEntry* expected;
  };
  // The expected values are addresses within the table, so a match must return the entry itself.
  // The Shift-JIS bytes convert to the two characters of the second entry, and "arial" fails
  // because case counts.
  const Case cases[] = {
      {"Arial", &table[0]},
      {"\x96\xBE\x92\xA9", &table[1]},        // Shift-JIS
      {"Gr\xC3\xBC\xC3\x9F", &table[2]},  // UTF-8 only: it ends on a Shift-JIS lead byte
      {"arial", nullptr},
      {"Hidden", nullptr},  // after the end of the table
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    EXPECT_EQ(DmMatchFontFace(table, c.face), c.expected);
  }
  EXPECT_EQ(DmMatchFontFace(nullptr, "Arial"), nullptr);
  EXPECT_EQ(DmMatchFontFace(table, nullptr), nullptr);
}

TEST(DeviceModelBridgeTest, JobOutputOptionsKeepOffsetStackingOffAMailbox) {
  struct Case {
    const char* name;
    const char* pdl;
    const char* method;
    const char* requested;
    int result;
    const char* method_after;
    const char* stacking;
  };
  // In the first two rows the function leaves before it looks at the mailbox, so stacking stays
  // "On" although the method is "MailBin1". The third row shows stacking switched off while the
  // result is 0, because no request was applied.
  const Case cases[] = {
      {"PS changes nothing", "PS", "MailBin1", "MailBin2", 0, "MailBin1", "On"},
      {"no PDL kind", nullptr, "MailBin1", "MailBin2", 0, "MailBin1", "On"},
      {"mailbox without a request", "RZL", "MailBin3", "", 0, "MailBin3", "None"},
      {"mailbox request applied", "RZL", "MailBin1", "MailBin2", 1, "MailBin2", "None"},
      {"no mailbox", "RZL", "None", "", 0, "None", "On"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new model for each row, since the call under test changes the options it reads.
    ottest::DdmModelDouble model;
    auto& t = model.table;
    if (c.pdl) t.options["PDLKind"] = c.pdl;
    t.features = {"SpecifyMailboxBin", "OutputMethod", "OutputBin", "OffsetStacking"};
    t.options["SpecifyMailboxBin"] = "System";
    t.options["OutputMethod"] = c.method;
    t.options["OutputBin"] = "TopTray";
    t.options["OffsetStacking"] = "On";
    Otpf::CJobInfoRecord record;
    record.SetItemString(Otpf::kJobItemOutputMethod, c.requested);
    EXPECT_EQ(DmCheckJobOutputOptions(&model, &record), c.result);
    EXPECT_EQ(t.options["OutputMethod"], c.method_after);
    EXPECT_EQ(t.options["OffsetStacking"], c.stacking);
    // The count is compared with the result itself: final solutions are applied once when a
    // mailbox request is taken and not at all otherwise.
    EXPECT_EQ(model.finalSolutions, c.result);
  }
}

TEST(DeviceModelBridgeTest, JobStringsCopyFiveItemsAndKeepFieldsThatDoNotFit) {
  BridgePdev p;
  Otpf::CJobInfoRecord& record = p.pdev.GetDocumentInfo()->m_jobRecord;
  record.SetItemString(Otpf::kJobItemDocument, "Report.pdf");
  record.SetItemString(Otpf::kJobItemUser, "anna");
  record.SetItemString(Otpf::kJobItemHost, "ws7");
  record.SetItemString(Otpf::kJobItemHostAddress, "192.168.100.200.1");  // 17 characters: no room
  SwbJobStrings strings;
  std::memset(&strings, 0, sizeof strings);
  // Both fields get the same mark, but they end differently: the host address is refused for its
  // length and keeps it, while the printer item is absent, which counts as an empty text and is
  // copied over it.
  strings.hostAddress[0] = u'k';
  strings.printer[0] = u'k';
  EXPECT_EQ(DmGetSwbJobStrings(&p.pdev, &strings), 1);
  EXPECT_EQ(WString(strings.document), W("Report.pdf"));
  EXPECT_EQ(WString(strings.user), W("anna"));
  EXPECT_EQ(WString(strings.host), W("ws7"));
  EXPECT_EQ(WString(strings.hostAddress), W("k"));
  EXPECT_EQ(WString(strings.printer), W(""));  // absent: empty
}

// The job-control bytes: ticket first, a record from the user interface
// kept, the trailer on request.
class JobControlBridgeTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    auto& t = p.Table();
    // A kind other than "PS" lets the output options be checked, and the next option switches the
    // special-pages ticket on. A test that wants the header alone switches it off again.
    t.options["PDLKind"] = "RZL";
    t.options["pfsst_TPIF_SpecialPages"] = "ON";
    t.AddFeature("CoverPrintingOptions", {"None"});
    t.optionAttributes[{"CoverPrintingOptions", "None", "*Value:"}] = {"0"};
    t.optionAttributes[{"CoverPrintingOptions", "None", "*TPIFSyntax:"}] = {"keyword"};
    t.optionAttributes[{"CoverPrintingOptions", "None", "*TPIFValue:"}] = {"no-print"};
    Otpf::SpecialPageEntry cover;
    cover.type = Otpf::kSpecialPageFrontCover;
    // The ticket takes its pages from this binary value, here one front cover; bytes that do not
    // decode leave the job without a ticket.
    p.model->binaryValues["SpecialPagesSummary"] = ottest::SpecialPagesEncoder().Add(cover).Value();
  }
  std::string Build(DWORD header) {
    BYTE* bytes = nullptr;
    DWORD length = 0;
    // A failed build comes back as "(none)", so it shows up in the text comparisons of the tests
    // instead of needing a check in each.
    if (DmBuildJobControl(&p.pdev, &bytes, &length, header, nullptr) != 1 || bytes == nullptr) return "(none)";
    // The bytes carry no terminator, so the length has to bound the copy. The block comes from
    // malloc and is given back with free.
    std::string text(reinterpret_cast<char*>(bytes), length);
    std::free(bytes);
    return text;
  }
  BridgePdev p;
};

TEST_F(JobControlBridgeTest, TicketStandsFirstThenTheHeader) {
  const std::string header = Build(1);
  // Searching backwards from position 0 can match at the very start alone, so this tests that the
  // text begins with the ticket.
  ASSERT_EQ(header.rfind("<?xml ", 0), 0u) << header;
  const size_t end = header.find("</tpif>");
  ASSERT_NE(end, std::string::npos);
  // 7 is the length of "</tpif>" and 9 that of the escape sequence, so the header must follow the
  // ticket with no byte between them.
  EXPECT_EQ(header.compare(end + 7, 9, "\x1B%-12345X"), 0) << header;
  // Off: the header alone.
  p.Table().options["pfsst_TPIF_SpecialPages"] = "Off";
  EXPECT_EQ(Build(1).rfind("\x1B%-12345X", 0), 0u);
  // A value that does not decode: the header alone as well.
  p.Table().options["pfsst_TPIF_SpecialPages"] = "ON";
  // The text must again begin with the header, which shows that a failed ticket leaves no partial
  // bytes in front of it.
  p.model->binaryValues["SpecialPagesSummary"] = {1, 2, 3, 4, 9};
  EXPECT_EQ(Build(1).rfind("\x1B%-12345X", 0), 0u);
}

TEST_F(JobControlBridgeTest, ARecordFromTheUserInterfaceIsNotRebuilt) {
  DocumentInfoBase* info = p.pdev.GetDocumentInfo();
  // With this flag set, DmBuildJobControl takes the record as loaded and uses it unchanged.
  info->m_flags[1] = 1;
  info->m_jobRecord.SetItemString(Otpf::kJobItemUser, "from-ui");
  Build(1);
  EXPECT_STREQ(info->m_jobRecord.GetItemString(Otpf::kJobItemUser), "from-ui");
  // Preparing a record starts by giving it the manager, so a null manager shows that the whole
  // step was skipped.
  EXPECT_EQ(info->m_jobRecord.GetDeviceModelMgr(), nullptr);
  // Without the flag the record is made for the job's printer.
  info->m_flags[1] = 0;
  Build(1);
  EXPECT_EQ(info->m_jobRecord.GetDeviceModelMgr(), p.model);
  EXPECT_STRNE(info->m_jobRecord.GetItemString(Otpf::kJobItemUser), "from-ui");
}

TEST_F(JobControlBridgeTest, TrailerCarriesNoTicket) {
  // The special pages are still on from SetUp, so it is the trailer slot, not the option, that
  // keeps the ticket out.
  const std::string trailer = Build(0);
  EXPECT_EQ(trailer.find("<?xml"), std::string::npos) << trailer;
  EXPECT_NE(trailer.find("@PJL EOJ"), std::string::npos) << trailer;
}

// The resource-module name over a sample printer.
class ResourceDllBridgeTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    ASSERT_EQ(ottest::InstallSamplePrinter(W("R1")), ERROR_SUCCESS);
    // Opened with use rights alone, as for a job; storing the name then depends on the bridge
    // reopening the printer with more.
    printer = std::make_unique<ottest::ScopedPrinter>(W("R1"), PRINTER_ACCESS_USE);
    singleton = std::make_unique<Otpf::CDXDSingleton>();
    pdev = std::make_unique<COemPDEVUni>(printer->Get());
    pdev->SetDescription(singleton->GetDescription(printer->Get()));
    ASSERT_NE(pdev->Description(), nullptr);
  }
  void TearDown() override {
    // The PDEV object goes first because it refers to the description from the singleton and to
    // the printer's handle.
    pdev.reset();
    singleton.reset();
    printer.reset();
    // Switched back here as well, so a test that stopped halfway does not leave the next one
    // running as a plain user.
    pal::SetPlainUserSetting(FALSE);
    ottest::MachineRootTest::TearDown();
  }
  WString Stored() {
    ottest::ScopedPrinter admin(W("R1"));
    WString value;
    // "(none)" tells a missing value from a stored empty one. The value name is written out rather
    // than shared with the bridge, so a changed spelling there makes these tests fail.
    return Otpf::ReadPrinterDataString(admin.Get(), nullptr, W("ResourseStringdll"), value) ? value : W("(none)");
  }
  void Store(const WString& value) {
    ottest::ScopedPrinter admin(W("R1"));
    // A failed ASSERT leaves this helper, not the test that called it; the test goes on and fails
    // at its next comparison.
    ASSERT_TRUE(Otpf::WritePrinterDataString(admin.Get(), nullptr, W("ResourseStringdll"), value));
  }
  WString Ask() {
    WCHAR name[kDmResourceDllChars] = u"keep";
    // An EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(DmGetResourceDllName(pdev.get(), name), 1);
    return name;
  }
  std::unique_ptr<ottest::ScopedPrinter> printer;
  std::unique_ptr<Otpf::CDXDSingleton> singleton;
  std::unique_ptr<COemPDEVUni> pdev;
};

TEST_F(ResourceDllBridgeTest, DescriptionNameIsStoredAndAnsweredFromPrinterData) {
  EXPECT_EQ(Stored(), W("(none)"));
  EXPECT_EQ(Ask(), W("otstr.dll"));
  EXPECT_EQ(Stored(), W("otstr.dll"));
  // The second call reads the stored name, not the description.
  Store(W("other.dll"));
  EXPECT_EQ(Ask(), W("other.dll"));
}

// The black-and-white model lists its own module before the family's
// ("otlpstr.dll, otstr.dll"): the last one is taken without its blank.
TEST_F(ResourceDllBridgeTest, TheLastModuleOfAListIsNamedWithoutBlanks) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("R2"), ottest::kSampleMonoDriver), ERROR_SUCCESS);
  // This printer too is opened for use alone; the name is answered from its own description, as
  // nothing has been stored for it yet.
  ottest::ScopedPrinter mono(W("R2"), PRINTER_ACCESS_USE);
  COemPDEVUni monoPdev(mono.Get());
  monoPdev.SetDescription(singleton->GetDescription(mono.Get()));
  ASSERT_NE(monoPdev.Description(), nullptr);
  WCHAR name[kDmResourceDllChars] = {};
  ASSERT_EQ(DmGetResourceDllName(&monoPdev, name), 1);
  EXPECT_EQ(WString(name), W("otstr.dll"));
}

TEST_F(ResourceDllBridgeTest, StoredNamesThatLeaveThePlugInFolderAreIgnored) {
  // Besides names with a path or a drive there is an empty one and one of 300 characters, which is
  // longer than kDmResourceDllChars allows.
  for (const WString& bad : {WString(W("..\\evil.dll")), WString(W("C:\\x.dll")), WString(W("sub/x.dll")),
                             WString(W("a\\b.dll")), WString(W("")), WString(300, u'x')}) {
    // Stored anew in each pass, because the call below replaces the refused name with the
    // description's, as the last check confirms.
    Store(bad);
    EXPECT_EQ(Ask(), W("otstr.dll"));
    EXPECT_EQ(Stored(), W("otstr.dll"));
  }
}

TEST_F(ResourceDllBridgeTest, PlainUserCannotStoreButStillGetsTheName) {
  // A plain user is refused the full access that storing needs; the bridge passes over that and
  // still answers the name.
  ASSERT_TRUE(pal::SetPlainUserSetting(TRUE));
  EXPECT_EQ(Ask(), W("otstr.dll"));
  // Switched back before Stored opens a handle of its own, so what it finds reflects the earlier
  // call and not the reader's rights.
  ASSERT_TRUE(pal::SetPlainUserSetting(FALSE));
  EXPECT_EQ(Stored(), W("(none)"));
}

}  // namespace

namespace {

// The bridges over the PDEV object of a sample printer: what the sample
// family's description says of papers, forms, the mailbox and the bypass tray.
using Otrender::CCWPaperUtility;
using Otrender::COemPDEVUni;
using Otrender::DmGetDefaultPaperSize;
using Otrender::DmGetFormName;
using Otrender::DmGetMailboxNumber;
using Otrender::DmGetOutputPaperSizeName;
using Otrender::DmGetPaperDimension;
using Otrender::DmIsBypassPaperTypeAllowed;
using Otrender::kDmFormNameChars;
using Otrender::kDmMailboxNameChars;
using Otrender::kDmPaperNameChars;

// Uses an installed sample printer and its real description where BridgePdev uses tables, so the
// expected values follow from the sample driver's data.
class SampleBridgeTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(ottest::InstallSamplePrinter(W("S1"), ottest::kSampleA3Driver), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("S1"), PRINTER_ACCESS_USE);
    m_pdev = m_enabler.Enable(m_printer->Get());
    ASSERT_NE(m_pdev, nullptr);
    ASSERT_NE(m_pdev->GetDeviceModelMgr(), nullptr);
  }
  void TearDown() override {
    // The PDEV object was enabled on the printer's handle, so it is released before the handle.
    m_pdev.reset();
    m_printer.reset();
  }
  std::unique_ptr<ottest::ScopedPrinter> m_printer;
  ottest::SamplePdev m_enabler;
  std::unique_ptr<COemPDEVUni> m_pdev;
};

TEST_F(SampleBridgeTest, PaperCodesNamesAndForms) {
  Otpf::IDeviceModelMgr* manager = m_pdev->GetDeviceModelMgr();
  const CCWPaperUtility paper(manager);
  struct Case {
    const char* option;
    WORD code;
  };
  // The codes cover both ends of the answer: "Executive" gives 0, while "SpecifySize" gives 256.
  // The same paper object serves every row, so it must read the option at each call.
  for (const Case& c : {Case{"A4", 9}, Case{"Statement", 6}, Case{"Executive", 0}, Case{"SpecifySize", 256}}) {
    SCOPED_TRACE(c.option);
    ASSERT_EQ(Otpf::SetOptionString(*manager, "PaperSize", c.option), S_OK);
    EXPECT_EQ(paper.GetPaperSizeKeyword(), c.code);
  }
  ASSERT_EQ(Otpf::SetOptionString(*manager, "PaperSize", "A4"), S_OK);
  // The output paper is "the same as the paper" by default.
  EXPECT_EQ(paper.GetOutputPaperSizeKeyword(), 267);
  char name[kDmPaperNameChars] = "";
  EXPECT_EQ(DmGetOutputPaperSizeName(m_pdev.get(), name), 1);
  EXPECT_STREQ(name, "A4");
  // Each side is 10 away from 210000 by 297000, the size given for A4 in the geometry test, and
  // the code is still 9: sizes are matched with some tolerance.
  EXPECT_EQ(paper.GetPaperDimensionKeyword(209990, 297010), 9);
  LONG width = 0;
  LONG height = 0;
  EXPECT_EQ(DmGetPaperDimension(m_pdev.get(), "A4", &width, &height), 1);
  // Goes the full way round: the size answered for "A4" must lead back to the code of A4.
  EXPECT_EQ(paper.GetPaperDimensionKeyword(width, height), 9);
  // The description's default is given in hexadecimal, which the default
  // paper does not read: the bridge answers A4 and 9 itself.
  EXPECT_EQ(DmGetDefaultPaperSize(m_pdev.get(), name, sizeof name), 9);
  EXPECT_STREQ(name, "A4");
  // A4 is one of the spooler's own forms.
  WCHAR form[kDmFormNameChars] = u"";
  EXPECT_EQ(DmGetFormName(m_pdev.get(), "A4", form), 1);
  EXPECT_EQ(WString(form), W("A4"));
}

TEST_F(SampleBridgeTest, MailboxNameAndBypassPaperTypes) {
  WCHAR mailbox[kDmMailboxNameChars] = u"";
  EXPECT_EQ(DmGetMailboxNumber(m_pdev.get(), mailbox), 1);
  EXPECT_EQ(WString(mailbox), W("Mailbox number"));
  // The description's macro decides paper by paper: "Thick1" is allowed and "Thick2" is not. The
  // last check shows that the name must match in case as well.
  EXPECT_EQ(DmIsBypassPaperTypeAllowed(m_pdev.get(), "Thick1"), 1);
  EXPECT_EQ(DmIsBypassPaperTypeAllowed(m_pdev.get(), "Plain"), 1);
  EXPECT_EQ(DmIsBypassPaperTypeAllowed(m_pdev.get(), "Thick2"), 0);
  EXPECT_EQ(DmIsBypassPaperTypeAllowed(m_pdev.get(), "thick1"), 0);
}

}  // namespace
