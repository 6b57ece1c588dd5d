// otprint ticket run as a user runs it: the ticket of the settings, and a
// ticket applied to them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/MachineRoot.h"
#include "tests/support/Program.h"
#include "tools/otprint/Ticket.h"

namespace {

namespace fs = std::filesystem;

// Runs the built tool against one machine root per test, so what one run installs or saves is
// there for the next. Ticket files and the captured stderr live in a "host" directory under that
// root.
class TicketCommandTest : public ottest::MachineRootTest {
 protected:
  TicketCommandTest() : m_files(fs::path(m_root.Path()) / "host") { fs::create_directories(m_files); }

  ottest::ProgramResult RunTicketTool(const std::string& args) const {
    return ottest::RunOtprint(args, m_root.Path(), (m_files / "stderr.txt").string());
  }

  // Returns the path already quoted for the shell, ready to append after --apply. The temporary
  // stream closes at the end of its statement, so the file is complete before the tool opens it.
  std::string TicketFile(const std::string& name, const std::string& text) const {
    const fs::path path = m_files / name;
    std::ofstream(path) << text;
    return ottest::ShellQuote(path.string());
  }

  // The line of describe's output for one feature.
  static std::string DescribedLine(const std::string& out, const std::string& feature) {
    // The newline and two spaces pin the match to the start of an entry, and the trailing space
    // ends the name, so "Duplex" does not pick up a "DuplexOption" line. The result keeps its
    // leading newline; a feature that is not listed gives an empty string.
    const size_t at = out.find("\n  " + feature + " ");
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at + 1) - at);
  }

  fs::path m_files;
};

// Changes two features, one-sided printing and A5 paper, and names nothing else, so every other
// setting has to come from the printer's current ones. It is the ticket form of `set Duplex=None
// PaperSize=A5`.
constexpr char kTicketDelta[] =
    "<?xml version=\"1.0\"?>\n"
    "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\"\n"
    "  xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" version=\"1\">\n"
    "  <psf:Feature name=\"psk:JobDuplexAllDocumentsContiguously\"><psf:Option name=\"psk:OneSided\"/></psf:Feature>\n"
    "  <psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA5\"/></psf:Feature>\n"
    "</psf:PrintTicket>\n";

TEST_F(TicketCommandTest, PrintsTheTicketOfTheSettingsAsEachCoreAdjustsIt) {
  ASSERT_EQ(RunTicketTool("install").status, 0);
  ASSERT_EQ(RunTicketTool("install --model 'OT LaserOffice 3200 PS' --name PS").status, 0);
  const auto unidrv = RunTicketTool("ticket");
  ASSERT_EQ(unidrv.status, 0) << unidrv.err;
  // rfind from position 0 can match only at the start, so this checks the prefix: the XML
  // declaration, then the root element on its own line.
  EXPECT_EQ(unidrv.out.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<psf:PrintTicket ", 0), 0u);
  // Two spaces before the feature and four before its option show that the output went through the
  // indenting step.
  EXPECT_NE(unidrv.out.find("\n  <psf:Feature name=\"psk:PageMediaSize\">\n    <psf:Option "), std::string::npos);
  // The pages-per-sheet feature tells the two cores apart: it is absent from this ticket and
  // present in the PostScript printer's below.
  EXPECT_EQ(unidrv.out.find("JobNUpAllDocumentsContiguously"), std::string::npos);
  EXPECT_EQ(unidrv.out.find("JobIsSetByPrintTicket"), std::string::npos);
  const auto postScript = RunTicketTool("ticket --printer PS --scope printer");
  ASSERT_EQ(postScript.status, 0) << postScript.err;
  EXPECT_NE(postScript.out.find("psk:JobNUpAllDocumentsContiguously"), std::string::npos);
  // An unknown scope has to fail rather than fall back to a default one.
  EXPECT_NE(RunTicketTool("ticket --scope everyone").status, 0);
}

// Two printers start out alike; one takes the ticket, the other the same changes through `set`,
// and their described settings must then agree. The second half feeds a printer's own ticket back
// to it and expects no change.
TEST_F(TicketCommandTest, AppliesATicketAsSetDoesAndItsOwnTicketChangesNothing) {
  ASSERT_EQ(RunTicketTool("install --name Applied").status, 0);
  ASSERT_EQ(RunTicketTool("install --name Set").status, 0);
  const auto applied = RunTicketTool("ticket --printer Applied --apply " + TicketFile("delta.xml", kTicketDelta));
  ASSERT_EQ(applied.status, 0) << applied.err;
  EXPECT_NE(applied.out.find("  PaperSize: "), std::string::npos) << applied.out;
  EXPECT_NE(applied.out.find("  IsSetByPrintTicket: False -> True"), std::string::npos) << applied.out;
  ASSERT_EQ(RunTicketTool("set --printer Set Duplex=None PaperSize=A5").status, 0);
  const std::string appliedShown = RunTicketTool("describe --printer Applied").out;
  const std::string setShown = RunTicketTool("describe --printer Set").out;
  for (const char* feature : {"Duplex", "PaperSize"}) {
    // Two missing lines would compare equal as empty strings, so the line must first be found.
    EXPECT_FALSE(DescribedLine(appliedShown, feature).empty());
    EXPECT_EQ(DescribedLine(appliedShown, feature), DescribedLine(setShown, feature)) << feature;
  }
  // Saved as the sheet saves, so as set saves: the user now has preferences
  // of their own, and the values kept outside the devmode are all still
  // there. Only the name and the ticket's own mark differ.
  const auto withoutOwnLines = [](const std::string& out) {
    std::string kept;
    size_t at = 0;
    while (at < out.size()) {
      // The min covers a last line without a newline: find gives npos, `end` becomes the text's
      // size, and the next `at` lies past it, which ends the loop.
      const size_t end = std::min(out.find('\n', at), out.size());
      const std::string line = out.substr(at, end - at);
      if (line.rfind("Printer ", 0) != 0 && line.find("IsSetByPrintTicket") == std::string::npos) kept += line + "\n";
      at = end + 1;
    }
    return kept;
  };
  EXPECT_EQ(withoutOwnLines(appliedShown), withoutOwnLines(setShown));

  // Taken after the first ticket was applied, so the mark it set is already in place and cannot
  // show up as a change.
  const std::string own = RunTicketTool("ticket --printer Applied").out;
  const auto again = RunTicketTool("ticket --printer Applied --apply " + TicketFile("own.xml", own));
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("  nothing changed\n"), std::string::npos) << again.out;
  // The unchanged ticket text confirms the "nothing changed" report against what was really saved.
  EXPECT_EQ(RunTicketTool("ticket --printer Applied").out, own);
}

// Three refusals in turn: XML that breaks off, an option the printer does not know, and a file
// that does not exist. The ticket is read before the first and after the last, so a change saved
// by any of them would show.
TEST_F(TicketCommandTest, RefusesAFileThatIsNoValidTicketAndSavesNothing) {
  ASSERT_EQ(RunTicketTool("install").status, 0);
  const std::string before = RunTicketTool("ticket").out;
  const auto broken = RunTicketTool(
      "ticket --apply " +
      TicketFile("broken.xml",
                 "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/"
                 "printschemaframework\">\n<psf:Feature>\n"));
  EXPECT_NE(broken.status, 0);
  EXPECT_NE(broken.err.find("is refused: line 3: "), std::string::npos) << broken.err;
  EXPECT_NE(broken.err.find("nothing was changed"), std::string::npos);
  // A refusal names what it refuses, never a whole input of any size.
  const std::string longName(100000, 'x');
  const auto unknown = RunTicketTool(
      "ticket --apply " +
      TicketFile("unknown.xml",
                 "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/"
                 "printschemaframework\"\n  xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/"
                 "printschemakeywords\" version=\"1\">\n"
                 "  <psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:" +
                     longName + "\"/></psf:Feature>\n</psf:PrintTicket>\n"));
  EXPECT_NE(unknown.status, 0);
  EXPECT_NE(unknown.err.find("is refused: "), std::string::npos) << unknown.err.substr(0, 400);
  EXPECT_LT(unknown.err.size(), 1000u) << unknown.err.substr(0, 400);
  const auto missing = RunTicketTool("ticket --apply " + ottest::ShellQuote((m_files / "none.xml").string()));
  EXPECT_NE(missing.status, 0);
  EXPECT_EQ(RunTicketTool("ticket").out, before);
}

// An installable option is the printer's: your settings' ticket, like
// `set` in your settings, is refused with the reason; the printer's
// default settings take it. The core's duplex unit the ticket names is the
// driver's, under the driver's name.
TEST_F(TicketCommandTest, AnInstallableOptionChangesOnlyWithThePrintersSettings) {
  // One ticket goes through both scopes. The user scope must refuse it and leave the description
  // as it was, and only then does the printer scope apply it, so the final change cannot be left
  // over from the refused run.
  ASSERT_EQ(RunTicketTool("install").status, 0);
  // The feature and its option sit in the driver's own namespace, bound here to the prefix ns0000,
  // not among the standard psk keywords.
  const std::string ticket = TicketFile(
      "unit.xml",
      "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\"\n"
      "  xmlns:ns0000=\"http://schemas.otdriver.example.com/printing/2005/08/printticket\" version=\"1\">\n"
      "  <psf:Feature name=\"ns0000:JobDuplexUnit\"><psf:Option name=\"ns0000:NotInstalled\"/></psf:Feature>\n"
      "</psf:PrintTicket>\n");
  const std::string before = RunTicketTool("describe --json").out;
  const auto user = RunTicketTool("ticket --apply " + ticket);
  EXPECT_EQ(user.status, 1) << user.out;
  // The message uses the driver's name, DuplexOption, although the ticket says JobDuplexUnit, so
  // the name is translated before the refusal.
  EXPECT_NE(user.err.find("\"DuplexOption\" is a property of the printer: only --scope printer changes it"),
            std::string::npos)
      << user.err;
  const auto set = RunTicketTool("set DuplexOption=False");
  EXPECT_EQ(set.status, 1);
  EXPECT_NE(set.err.find("\"DuplexOption\" is a property of the printer"), std::string::npos) << set.err;
  // Compared after both refusals, so it covers the ticket and `set` alike.
  EXPECT_EQ(RunTicketTool("describe --json").out, before);
  const auto printer = RunTicketTool("ticket --scope printer --apply " + ticket);
  EXPECT_EQ(printer.status, 0) << printer.err;
  // The old value True shows that the unit still counted as installed until this run.
  EXPECT_NE(printer.out.find("DuplexOption: True -> False"), std::string::npos) << printer.out;
}

// Calls the function directly, with no machine root or tool run. The first input has no
// declaration or line breaks, and both are added; the second does not parse, so it comes back as
// it was, without even a final newline.
TEST(TicketIndentTest, IndentsXmlAndLeavesOtherTextAlone) {
  EXPECT_EQ(otprint::IndentTicket("<a><b/></a>"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\n  <b/>\n</a>\n");
  EXPECT_EQ(otprint::IndentTicket("not xml"), "not xml");
}

}  // namespace
