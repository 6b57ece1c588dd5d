// The header and footer record: its texts, positions, font and colour,
// and the items as they are joined and drawn.

#include "ui/printtime/HeaderFooter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "pal/base/utf.h"
#include "pal/kernel32/locale.h"
#include "pal/kernel32/sysinfo.h"
#include "pf/ddm/JobDataEscapes.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/SamplePrinter.h"
#include "ui/printtime/PageStamp.h"

namespace {

using Otui::HeaderFooterContext;
using Otui::HeaderFooterRecord;

// Checks the record of header and footer texts, from the options that feed it to the stamp that
// uses it up. The tests set options on a fake device model, build a HeaderFooterContext over it
// and compare the record's fields with fixed values. Where the renderer or the spooler matters, a
// lambda stands for the renderer's escapes and a sample printer holds a real job. The login name
// and the date order are process settings, so each test sets those it depends on before the call
// that reads them.
WString Field(const WCHAR* field) { return WString(field); }

class HeaderFooter : public ottest::MachineRootTest {
 protected:
  // Each item starts switched off but already has a position, so a test turns one on by changing
  // its "ToPrint" option alone. The 600 dpi is what the expected font height is worked out from.
  HeaderFooter() {
    m_devmode.dmSize = sizeof m_devmode;
    m_devmode.dmPrintQuality = 600;
    m_model.options = {{"HFUserNameToPrint", "Off"},  {"HFUserIDToPrint", "Off"},     {"HFDocNameToPrint", "Off"},
                       {"HFPageNumberToPrint", "Off"}, {"HFDateToPrint", "Off"},      {"HFTimeToPrint", "Off"},
                       {"HFUserNamePosition", "Bottom"}, {"HFDatePosition", "Bottom"}, {"HFPageNumberPosition", "RightBottom"},
                       {"HFUserIDPosition", "Bottom"}, {"HFDocNamePosition", "Top"},  {"HFTimePosition", "LeftTop"},
                       {"HFFontSize", "10"},           {"HFFontColor", "Purple"},     {"HFFontBold", "On"}};
  }
  // The contexts keep a pointer to this model, so an option changed after a context is built
  // counts at its next read.
  ottest::FakeDeviceModelMgr m_model;
  DEVMODEW m_devmode{};
};

TEST_F(HeaderFooter, RecordLayoutAndTables) {
  HeaderFooterContext context(&m_model, nullptr, &m_devmode, nullptr);
  COLORREF colour = 0;
  ASSERT_TRUE(context.ReadFontColor(colour));
  // A COLORREF holds blue, green and red from the high byte down: blue 0x93, green 0x51, red 0x8D.
  EXPECT_EQ(colour, 0x93518Du);
  LOGFONTW font{};
  ASSERT_TRUE(context.BuildHeaderFooterFont(font));
  // 10 points at 600 dpi are 10 * 600 / 72 = 83.3 pixels; the minus sign asks GDI for character
  // height, not cell height.
  EXPECT_EQ(font.lfHeight, -83);
  EXPECT_EQ(font.lfWeight, FW_BOLD);
  INT16 code = 0;
  ASSERT_TRUE(context.ReadNameCode("HFPageNumberPosition", code));
  EXPECT_EQ(code, 0x303);
  // A name outside the position table must make the read fail, not fall back to some default
  // place.
  m_model.options["HFDocNamePosition"] = "Middle";
  EXPECT_FALSE(context.ReadNameCode("HFDocNamePosition", code));
}

TEST_F(HeaderFooter, DatesFollowTheUsersOrder) {
  SYSTEMTIME day{};
  // Day and month differ and are both below ten, so the checks show a swapped order as well as a
  // missing leading zero.
  day.wYear = 2024;
  day.wMonth = 3;
  day.wDay = 5;
  day.wHour = 9;
  day.wMinute = 5;
  ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_IDATE, u"1"));
  EXPECT_EQ(Otui::FormatHeaderFooterDate(day), WString(u"05/03/2024"));
  ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_IDATE, u"0"));
  EXPECT_EQ(Otui::FormatHeaderFooterDate(day), WString(u"03/05/2024"));
  // A value outside 0 to 2 gives the year-first order, the same as 2.
  ASSERT_TRUE(pal::SetUserLocaleValue(LOCALE_IDATE, u"7"));
  EXPECT_EQ(Otui::FormatHeaderFooterDate(day), WString(u"2024/03/05"));
  EXPECT_EQ(Otui::FormatHeaderFooterTime(day), WString(u"09:05"));
  // The formatter: numbered and ordered pieces, "%%", and pieces that do
  // not fit left out.
  WCHAR out[8];
  // The number in a piece picks the argument, not its place in the pattern: "%2s" takes the second
  // text, "%1d" the first number, and "%%" prints one sign, five units in all.
  EXPECT_EQ(Otui::FormatPositional(out, 8, u"%2s-%1d%%", {7, 0}, {WString(), u"ab"}), 5u);
  EXPECT_EQ(WString(out), WString(u"ab-7%"));
  // "2024" would fill all 4 units and leave no room for the terminator, so it is dropped; "/" and
  // "03" still fit and make 3.
  EXPECT_EQ(Otui::FormatPositional(out, 4, u"%1d/%2s", {2024, 0}, {WString(), u"03"}), 3u);
  EXPECT_EQ(WString(out), WString(u"/03"));
}

TEST_F(HeaderFooter, PageNumberPatternIsAFormatOnlyWithOneNumber) {
  EXPECT_EQ(Otui::FormatPageNumber(u"Seite %d", 3), WString(u"Seite 3"));
  EXPECT_EQ(Otui::FormatPageNumber(u"%d%%", 3), WString(u"3%"));
  // In turn: a foreign conversion beside the number, two numbers, no number, and a foreign
  // conversion alone. Each must fall back to the default pattern.
  for (const char16_t* bad : {u"%s %d", u"%d of %d", u"Page", u"%n"})
    EXPECT_EQ(Otui::FormatPageNumber(bad, 12), WString(u"Page 12")) << std::string(bad, bad + 2);
}

TEST_F(HeaderFooter, FillForSendingWritesTextsAndPositions) {
  // Longer than the 64-unit field, so that the cut to 63 characters and a terminator is seen.
  const std::u16string longName(70, u'n');
  ASSERT_TRUE(pal::SetUserNameSetting(longName.c_str()));
  m_model.options["HFUserNameToPrint"] = "On";
  m_model.options["HFDateToPrint"] = "On";
  m_model.options["HFPageNumberToPrint"] = "On";
  HeaderFooterContext context(&m_model, nullptr, &m_devmode, nullptr);
  context.FillForSending();
  const HeaderFooterRecord& record = context.Record();
  EXPECT_EQ(record.printFlag, 1);
  EXPECT_EQ(Field(record.userName), longName.substr(0, 63));
  EXPECT_EQ(record.positions[0], 0x203);
  EXPECT_EQ(record.positions[1], -1);
  EXPECT_EQ(record.positions[3], 0x303);
  EXPECT_EQ(record.positions[4], 0x203);
  // The time has the position "LeftTop" in the options, but an item switched off gets -1 whatever
  // its position says.
  EXPECT_EQ(record.positions[5], -1);
  EXPECT_EQ(Field(record.time), WString());
  // Two digits, two digits, four digits and two separators make 10 in every date order, so the
  // check does not depend on the user's locale.
  EXPECT_EQ(std::char_traits<WCHAR>::length(record.date), 10u);
  // Nothing switched on: nothing to print.
  for (auto& [feature, option] : m_model.options)
    if (feature.find("ToPrint") != std::string::npos) option = "Off";
  // The same context is filled again, so texts of the previous fill must be cleared and not linger
  // in the record.
  context.FillForSending();
  EXPECT_EQ(context.Record().printFlag, 0);
  EXPECT_EQ(Field(context.Record().userName), WString());
}

TEST_F(HeaderFooter, ItemsAtOnePositionAreJoinedAndAnEmptyUserIdAddsNothing) {
  // The renderer's record: user name, an empty user ID and the date at the
  // bottom, the page number at the bottom right.
  HeaderFooterRecord given{};
  given.printFlag = 1;
  const INT16 positions[6] = {0x203, 0x203, -1, 0x303, 0x203, -1};
  std::memcpy(given.positions, positions, sizeof positions);
  std::u16string user = u"USER", date = u"DATE";
  // No terminator is copied; the zeroed record supplies it.
  std::copy(user.begin(), user.end(), given.userName);
  std::copy(date.begin(), date.end(), given.date);
  given.pageNumber = 2;
  std::vector<ULONG> codes;
  HeaderFooterContext context(&m_model, nullptr, &m_devmode, nullptr,
                              [&](ULONG code, ULONG, const void*, ULONG outSize, void* out) {
                                codes.push_back(code);
                                // The record is handed out only to a caller whose buffer has
                                // exactly its size; the header mode is accepted, and other codes
                                // get -1.
                                if (code == Otpf::RZLESC_GETHEADERFOOTER && outSize == sizeof given) {
                                  std::memcpy(out, &given, sizeof given);
                                  return 1;
                                }
                                return code == Otpf::RZLESC_GETSETHEADERMODE ? 1 : -1;
                              });
  Otui::PageStampInfo info{};
  // Without a device context nothing is drawn; the header mode is still
  // switched on and off around the items.
  EXPECT_EQ(Otui::HeaderFooterStamp(context, nullptr, info, 0), 1);
  // Must stop the test on failure, as the next lines index the list.
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes.front(), Otpf::RZLESC_GETHEADERFOOTER);
  EXPECT_EQ(codes[1], Otpf::RZLESC_GETSETHEADERMODE);
  EXPECT_EQ(codes.back(), Otpf::RZLESC_GETSETHEADERMODE);
  // No record from the renderer and no job: -1, header mode still switched off.
  codes.clear();
  given.printFlag = 0;
  // This renderer accepts only the header mode, and the null printer leaves no job to fall back
  // on.
  HeaderFooterContext without(&m_model, nullptr, &m_devmode, nullptr,
                              [&](ULONG code, ULONG, const void*, ULONG, void*) {
                                codes.push_back(code);
                                return code == Otpf::RZLESC_GETSETHEADERMODE ? 1 : -1;
                              });
  EXPECT_EQ(Otui::HeaderFooterStamp(without, nullptr, info, 0), -1);
  EXPECT_EQ(codes.back(), Otpf::RZLESC_GETSETHEADERMODE);
}

TEST_F(HeaderFooter, TheJobNamesAServicesUserAndGivesTheItemsWithoutTheRenderersRecord) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("Stamped")), ERROR_SUCCESS);
  ottest::ScopedPrinter printer(W("Stamped"), PRINTER_ACCESS_USE);
  // The job of a user who prints through a print server: the server's
  // process runs as the service account.
  ASSERT_TRUE(pal::SetUserNameSetting(u"ann"));
  DOC_INFO_1W doc{const_cast<LPWSTR>(W("letter")), nullptr, const_cast<LPWSTR>(W("RAW"))};
  // The job stays open until EndDocPrinter at the end, so that its owner and document can be read
  // from the queue meanwhile.
  const DWORD job = StartDocPrinterW(printer.Get(), 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u);
  m_model.options["HFUserNameToPrint"] = "On";
  HeaderFooterContext context(&m_model, nullptr, &m_devmode, printer.Get());
  context.SetJobId(job);
  struct Row {
    const char16_t* login;
    const char16_t* printed;
  };
  // Only the service account's name gives way to the job's owner; "bob" is kept although the job
  // belongs to "ann".
  const Row rows[] = {{u"SYSTEM", u"ann"}, {u"bob", u"bob"}};
  for (const Row& row : rows) {
    ASSERT_TRUE(pal::SetUserNameSetting(row.login));
    context.FillForSending();
    EXPECT_EQ(Field(context.Record().userName), WString(row.printed)) << pal::utf::ToUtf8(row.login);
    EXPECT_EQ(context.Record().printFlag, 1);
  }

  // Without the renderer's record the job gives the items: its owner, its
  // document and the renderer's page number, each at its place.
  m_model.options["HFDocNameToPrint"] = "On";
  m_model.options["HFPageNumberToPrint"] = "On";
  HeaderFooterContext fromJob(&m_model, nullptr, &m_devmode, printer.Get(),
                              [&](ULONG code, ULONG, const void*, ULONG outSize, void* out) {
                                // The 3 is the page number; codes other than the job ID and page
                                // number are refused below before any answer is copied.
                                const DWORD answer = code == Otpf::RZLESC_GET_JOBID ? job : 3;
                                if ((code != Otpf::RZLESC_GET_JOBID && code != Otpf::RZLESC_GETHEADERFOOTERPAGENUM) ||
                                    outSize < sizeof answer)
                                  return -1;
                                std::memcpy(out, &answer, sizeof answer);
                                return 1;
                              });
  HeaderFooterRecord record{};
  // The login name is still "bob" from the last row, so "ann" in the record can only have come
  // from the job.
  ASSERT_TRUE(fromJob.FillFromJob(nullptr, record));
  EXPECT_EQ(record.printFlag, 1);
  EXPECT_EQ(Field(record.userName), WString(u"ann"));
  EXPECT_EQ(Field(record.documentName), WString(u"letter"));
  EXPECT_EQ(record.pageNumber, 3);
  const INT16 positions[6] = {0x203, -1, 0x201, 0x303, -1, -1};
  EXPECT_TRUE(std::equal(std::begin(positions), std::end(positions), std::begin(record.positions)));
  EXPECT_TRUE(EndDocPrinter(printer.Get()));
}

}  // namespace
