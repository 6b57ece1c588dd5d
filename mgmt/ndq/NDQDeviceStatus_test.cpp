// The device-status tables, character sets, jobs and cancelling, read from
// an in-process agent that serves the end-to-end device's data.

#include "mgmt/ndq/NDQDeviceStatus.h"

#include <gtest/gtest.h>

#include <functional>

#include "mgmt/testing/NDQTestAgent.h"

using namespace ndqtest;

namespace {

// The two arcs must be string literals, since the tests paste a suffix on by adjacency, as in
// PARTNER ".8.59", and the suffix supplies the leading dot. Inside quotes the macro does not
// expand, so a value such as "@PARTNER.8.52.2.109" reaches SetOid with that text unchanged.
#define PARTNER NDQ_PARTNER_PRIVATE_ARC
#define MAKER NDQ_MAKER_PRIVATE_ARC

// Binds one status object to an in-process agent loaded with the full device. Tests change the
// agent's data after SetUp and then refresh, which works because the status object holds only what
// its last walk or read brought back.
class DeviceStatusTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_agent.LoadDevice());
    m_usm.set(0, nullptr);
    ASSERT_EQ(m_status.init(IPmcNetworkAddress::PROTOCOL_IPV4, "127.0.0.1", &m_usm, 100, 0, 0), 0);
  }

  // Declaration order matters: the scope takes the agent's address and the status object is given
  // the address of m_usm. Members are destroyed in reverse, so the status object goes first and
  // the agent last.
  TestAgent m_agent;
  ScopedTestAgent m_scope{&m_agent};
  CNDQPluginUSM m_usm;
  CNDQDeviceStatus m_status;
};

// One table-driven case: `prepare` edits the agent's data before the status object is even
// created, and `check` sees that object after a single refresh has returned the expected code.
struct RecordCase {
  const char* name;
  std::function<void(TestAgent&)> prepare;
  std::function<void(const CNDQDeviceStatus&)> check;
};

// Runs each case against a fresh copy of the device.
void RunCases(const std::vector<RecordCase>& cases, int (CNDQDeviceStatus::*refresh)(), int expected = 0) {
  // A fatal assertion in this loop returns from RunCases only, so the remaining cases are skipped
  // while the calling test carries on. One inside a `check` lambda leaves just that lambda, and
  // the next case still runs.
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestAgent agent;
    ASSERT_TRUE(agent.LoadDevice());
    // This scope nests inside the fixture's own: while it lives, requests go to the local agent,
    // so edits made by one case cannot reach the next or the fixture's agent.
    ScopedTestAgent scope(&agent);
    c.prepare(agent);
    CNDQPluginUSM usm;
    usm.set(0, nullptr);
    CNDQDeviceStatus status;
    ASSERT_EQ(status.init(IPmcNetworkAddress::PROTOCOL_IPV4, "127.0.0.1", &usm, 100, 0, 0), 0);
    // The parentheses around status.*refresh are required, because a call binds tighter than the
    // member-pointer operator.
    ASSERT_EQ((status.*refresh)(), expected);
    c.check(status);
  }
}

TEST_F(DeviceStatusTest, InitChoosesThePortAndRefusesOtherProtocols) {
  CNDQDeviceStatus status;
  EXPECT_EQ(status.init(static_cast<IPmcNetworkAddress::EProtocol>(3), "127.0.0.1", &m_usm, 100, 0, 0), -2);
  // 64 characters are already too many for the address field, and the length alone leads to -2.
  // The temporary string lives until the end of the full expression, so its c_str() stays valid
  // during the call.
  EXPECT_EQ(status.init(IPmcNetworkAddress::PROTOCOL_IPV4, std::string(64, '1').c_str(), &m_usm, 100, 0, 0), -2);
  EXPECT_EQ(status.init(IPmcNetworkAddress::PROTOCOL_IPV6, "::1", &m_usm, 100, 0, 0), 0);
}

TEST_F(DeviceStatusTest, StorageRecords) {
  RunCases(
      {
          {"the device's table", [](TestAgent&) {},
           [](const CNDQDeviceStatus& s) {
             ASSERT_EQ(s.storage().size(), 3u);
             EXPECT_EQ(s.storage()[0].type, 2);
             EXPECT_EQ(s.storage()[0].allocationUnits, 1024);
             // The size is kept as the device reports it, in allocation units and not bytes:
             // 524288 units of 1024 bytes are 512 MiB. A caller that wants bytes has to multiply,
             // and the product can exceed 32 bits.
             EXPECT_EQ(s.storage()[0].size, 524288);
             EXPECT_STREQ(s.storage()[0].description, "Main memory");
             EXPECT_EQ(s.storage()[1].type, 4);   // hrStorageTypes.4
             EXPECT_EQ(s.storage()[2].type, 0);   // hrStorageTypes.9 has no code
           }},
          {"a cell the device leaves out is 0 and does not shift the others",
           [](TestAgent& a) { a.Erase("1.3.6.1.2.1.25.2.3.1.4.2"); },
           [](const CNDQDeviceStatus& s) {
             // Only instance 2 of the allocation-unit column was erased. Decoding by position
             // would pull the third row's 512 into the second record; finding values by name
             // leaves a 0 there and keeps 512 in its own row.
             ASSERT_EQ(s.storage().size(), 3u);
             EXPECT_EQ(s.storage()[1].allocationUnits, 0);
             EXPECT_EQ(s.storage()[1].size, 40000000);
             EXPECT_EQ(s.storage()[2].allocationUnits, 512);
           }},
          {"a type that is not an identifier gives code 0",
           [](TestAgent& a) { a.SetInteger("1.3.6.1.2.1.25.2.3.1.2.1", 2); },
           [](const CNDQDeviceStatus& s) { EXPECT_EQ(s.storage()[0].type, 0); }},
          {"a description longer than its field is cut",
           [](TestAgent& a) { a.SetString("1.3.6.1.2.1.25.2.3.1.3.1", std::string(400, 'd')); },
           [](const CNDQDeviceStatus& s) { EXPECT_EQ(std::string(s.storage()[0].description), std::string(255, 'd')); }},
          {"no table", [](TestAgent& a) { a.EraseBelow("1.3.6.1.2.1.25.2.3"); },
           [](const CNDQDeviceStatus& s) { EXPECT_TRUE(s.storage().empty()); }},
      },
      &CNDQDeviceStatus::refresh_storage_table);
}

TEST_F(DeviceStatusTest, DeviceRecords) {
  RunCases(
      {
          {"the device's table", [](TestAgent&) {},
           [](const CNDQDeviceStatus& s) {
             ASSERT_EQ(s.devices().size(), 13u);
             // The type is the number that ends the device's type identifier, here 5. Types the
             // decoder does not accept become 0, but the row stays in the list with its status, as
             // record 3 shows.
             EXPECT_EQ(s.devices()[0].type, 5);
             EXPECT_EQ(s.devices()[0].status, 2);
             EXPECT_STREQ(s.devices()[0].description, "Vorkan3 C3525");
             EXPECT_EQ(s.devices()[3].type, 0);     // hrDeviceTypes.7
             EXPECT_EQ(s.devices()[3].status, 5);
             EXPECT_EQ(s.devices()[8].type, 151);   // the partner's type 151
             EXPECT_EQ(s.devices()[12].type, 201);
           }},
          {"partner types outside the ranges give 0",
           [](TestAgent& a) {
             // Instances 1, 10, 11 and 20 are the first four rows, so they become records 0 to 3:
             // records follow walk order, not instance numbers. Partner type 109 is accepted and
             // 110 is not, standard type 21 is accepted, and a further arc after the partner type
             // (207.1) gives 0.
             a.SetOid("1.3.6.1.2.1.25.3.2.1.2.1", "@PARTNER.8.52.2.110");
             a.SetOid("1.3.6.1.2.1.25.3.2.1.2.10", "@PARTNER.8.52.2.109");
             a.SetOid("1.3.6.1.2.1.25.3.2.1.2.11", "1.3.6.1.2.1.25.3.1.21");
             a.SetOid("1.3.6.1.2.1.25.3.2.1.2.20", "@PARTNER.8.52.2.207.1");
           },
           [](const CNDQDeviceStatus& s) {
             EXPECT_EQ(s.devices()[0].type, 0);
             EXPECT_EQ(s.devices()[1].type, 109);
             EXPECT_EQ(s.devices()[2].type, 21);
             EXPECT_EQ(s.devices()[3].type, 0);
           }},
      },
      &CNDQDeviceStatus::refresh_device_table);
}

TEST_F(DeviceStatusTest, PrinterStatus) {
  struct Case {
    const char* name;
    std::vector<uint8_t> octets;
    int32_t expected;
  };
  // The error state is an octet string packed with the first octet in the lowest bits: {0x00,
  // 0x80} gives 0x00 + (0x80 << 8) = 0x8000. At most four octets fit the 32-bit field, so a fifth
  // is ignored.
  const Case cases[] = {
      {"two octets", {0x00, 0x80}, 0x8000},
      {"one octet", {0x40}, 0x40},
      {"four octets", {0x01, 0x02, 0x03, 0x04}, 0x04030201},
      {"five octets: the first four", {0x01, 0x02, 0x03, 0x04, 0x05}, 0x04030201},
      {"none", {}, 0},
  };
  for (const Case& c : cases) {
    // The cases share one status object, so each refresh also has to replace the previous value:
    // the empty string comes after 0x04030201 and must still give 0.
    m_agent.SetOctets("1.3.6.1.2.1.25.3.5.1.2.1", c.octets);
    ASSERT_EQ(m_status.refresh_printer_status(), 0);
    EXPECT_EQ(m_status.printer().status, 3) << c.name;
    EXPECT_EQ(m_status.printer().errorState, c.expected) << c.name;
  }
  // With several printers the last one wins.
  m_agent.SetInteger("1.3.6.1.2.1.25.3.5.1.1.2", 5);
  m_agent.SetOctets("1.3.6.1.2.1.25.3.5.1.2.2", {0x02});
  ASSERT_EQ(m_status.refresh_printer_status(), 0);
  EXPECT_EQ(m_status.printer().status, 5);
  EXPECT_EQ(m_status.printer().errorState, 2);
}

TEST_F(DeviceStatusTest, InputTrayRecords) {
  RunCases(
      {
          {"the device's trays", [](TestAgent&) {},
           [](const CNDQDeviceStatus& s) {
             ASSERT_EQ(s.input_trays().size(), 3u);
             const NDQInputTrayInfo& tray = s.input_trays()[0];
             EXPECT_EQ(tray.type, 4);
             EXPECT_EQ(tray.dimUnit, 4);
             // Dimension unit 4 is micrometres in the printer MIB, so 297000 by 210000 is 297 mm
             // by 210 mm, an A4 sheet. The record keeps the raw numbers, which mean nothing
             // without dimUnit beside them.
             EXPECT_EQ(tray.mediaDimFeedDirDeclared, 297000);
             EXPECT_EQ(tray.mediaDimXFeedDirDeclared, 210000);
             EXPECT_EQ(tray.mediaDimFeedDirChosen, 297000);
             EXPECT_EQ(tray.mediaDimXFeedDirChosen, 210000);
             EXPECT_EQ(tray.capacityUnit, 8);
             EXPECT_EQ(tray.maxCapacity, 500);
             EXPECT_EQ(tray.currentLevel, 250);
             EXPECT_EQ(tray.status, 0);
             EXPECT_STREQ(tray.mediaName, "A4 Plain");
             EXPECT_STREQ(tray.name, "Tray 1");
             EXPECT_STREQ(tray.description, "Cassette 1");
             EXPECT_STREQ(tray.mediaType, "stationery");
             EXPECT_STREQ(tray.mediaColor, "white");
             EXPECT_EQ(s.input_trays()[2].type, 5);
             EXPECT_STREQ(s.input_trays()[2].mediaColor, "ivory");
           }},
          {"a missing name and a NULL level",
           [](TestAgent& a) {
             a.Erase("1.3.6.1.2.1.43.8.2.1.13.1.2");
             a.SetNull("1.3.6.1.2.1.43.8.2.1.10.1.2");
           },
           [](const CNDQDeviceStatus& s) {
             EXPECT_STREQ(s.input_trays()[1].name, "");
             // A level answered as NULL reads as -1, so it can be told from an empty tray's 0. A
             // missing text, by contrast, becomes an empty string, and neither gap disturbs the
             // other fields of the row.
             EXPECT_EQ(s.input_trays()[1].currentLevel, -1);
             EXPECT_STREQ(s.input_trays()[1].description, "Cassette 2");
             EXPECT_STREQ(s.input_trays()[2].name, "Bypass");
           }},
          {"a 64-character name is cut to 63",
           [](TestAgent& a) { a.SetString("1.3.6.1.2.1.43.8.2.1.13.1.1", std::string(64, 't')); },
           [](const CNDQDeviceStatus& s) { EXPECT_EQ(std::string(s.input_trays()[0].name), std::string(63, 't')); }},
          {"no input trays", [](TestAgent& a) { a.EraseBelow("1.3.6.1.2.1.43.8"); },
           [](const CNDQDeviceStatus& s) { EXPECT_TRUE(s.input_trays().empty()); }},
      },
      &CNDQDeviceStatus::refresh_input_tray_table);
}

// The extended refresh reads the trays first and then a private column, joining the two by row
// index (device, tray). A tray without a private value, like the third one here, gets -1.
TEST_F(DeviceStatusTest, InputTrayExRecordsPairThePrivateTypeByIndex) {
  ASSERT_EQ(m_status.refresh_input_tray_table_ex(), 0);
  ASSERT_EQ(m_status.input_trays_ex().size(), 3u);
  EXPECT_EQ(m_status.input_trays_ex()[0].privateType, 21);
  EXPECT_EQ(m_status.input_trays_ex()[1].privateType, 22);
  EXPECT_EQ(m_status.input_trays_ex()[2].privateType, -1);
  EXPECT_EQ(m_status.input_trays_ex()[2].reserved[0], 0);
  EXPECT_STREQ(m_status.input_trays_ex()[2].tray.name, "Bypass");

  // The private column answered for the second and third trays only: the
  // values go to the trays of their index, not to the first two.
  m_agent.Erase(MAKER ".2.9999.43.8.2.1.2.1.1");
  m_agent.SetInteger(MAKER ".2.9999.43.8.2.1.2.1.3", 23);
  ASSERT_EQ(m_status.refresh_input_tray_table_ex(), 0);
  // The private column now holds 22 at index 1.2 and 23 at 1.3. Pairing by position would give 22,
  // 23, -1 in place of the expected -1, 22, 23.
  EXPECT_EQ(m_status.input_trays_ex()[0].privateType, -1);
  EXPECT_EQ(m_status.input_trays_ex()[1].privateType, 22);
  EXPECT_EQ(m_status.input_trays_ex()[2].privateType, 23);

  // A private column that cannot be read leaves -1 everywhere.
  TestAgent failing;
  ASSERT_TRUE(failing.LoadDevice());
  // Requests are counted from 1, and the one numbered failFrom and those after it fail. Three
  // trays take three requests plus one that meets the end of the table, so the fifth is the first
  // for the private column.
  failing.failFrom = 5;  // the input walk takes 4 requests
  ScopedTestAgent scope(&failing);
  ASSERT_EQ(m_status.refresh_input_tray_table_ex(), 0);
  ASSERT_EQ(m_status.input_trays_ex().size(), 3u);
  for (const NDQInputTrayInfoEx& tray : m_status.input_trays_ex()) EXPECT_EQ(tray.privateType, -1);
}

// With no trays the two refreshes differ: the plain one treats an empty table as success, the
// extended one returns -1. A caller of the extended one therefore cannot read every non-zero
// result as a failed request.
TEST_F(DeviceStatusTest, InputTrayExWithoutTraysAnswersMinusOne) {
  m_agent.EraseBelow("1.3.6.1.2.1.43.8");
  EXPECT_EQ(m_status.refresh_input_tray_table(), 0);
  EXPECT_EQ(m_status.refresh_input_tray_table_ex(), -1);
  EXPECT_TRUE(m_status.input_trays_ex().empty());
}

TEST_F(DeviceStatusTest, OutputTonerAndAlertRecords) {
  ASSERT_EQ(m_status.refresh_output_tray_table(), 0);
  ASSERT_EQ(m_status.output_trays().size(), 2u);
  EXPECT_EQ(m_status.output_trays()[1].type, 3);
  EXPECT_EQ(m_status.output_trays()[1].status, 0);
  EXPECT_STREQ(m_status.output_trays()[1].name, "Finisher tray");
  EXPECT_STREQ(m_status.output_trays()[1].description, "Finisher output");

  // Four toners; the waste toner box (type 4) is no toner.
  ASSERT_EQ(m_status.refresh_toner_table(), 0);
  ASSERT_EQ(m_status.toners().size(), 4u);
  EXPECT_STREQ(m_status.toners()[3].description, "Black toner");
  EXPECT_EQ(m_status.toners()[3].supplyUnit, 13);
  EXPECT_EQ(m_status.toners()[3].maxCapacity, 100);
  EXPECT_EQ(m_status.toners()[3].level, 35);
  // Changing one row's supply type makes the decoder return false for it. The refresh drops that
  // row and goes on, so three of the four toners remain and the result is still 0.
  m_agent.SetInteger("1.3.6.1.2.1.43.11.1.1.5.1.2", 9);
  ASSERT_EQ(m_status.refresh_toner_table(), 0);
  EXPECT_EQ(m_status.toners().size(), 3u);

  ASSERT_EQ(m_status.refresh_alert_table(), 0);
  ASSERT_EQ(m_status.alerts().size(), 2u);
  // Group 8 is the input group of the printer MIB and groupIndex 2 is the row in it, which is how
  // an alert is tied to the second input tray.
  const NDQAlertInfo& alert = m_status.alerts()[1];
  EXPECT_EQ(alert.severityLevel, 4);
  EXPECT_EQ(alert.group, 8);
  EXPECT_EQ(alert.groupIndex, 2);
  EXPECT_EQ(alert.location, 802);
  EXPECT_EQ(alert.code, 808);
  EXPECT_STREQ(alert.description, "Tray 2 paper low");
}

TEST_F(DeviceStatusTest, FailedWalkEmptiesOnlyItsOwnTable) {
  ASSERT_EQ(m_status.refresh_storage_table(), 0);
  ASSERT_EQ(m_status.refresh_alert_table(), 0);
  // Adding 2 to the requests made so far lets the first request of the next walk succeed and fails
  // its second. One row has then arrived, yet the table must end up empty, not partly filled.
  m_agent.failFrom = static_cast<int>(m_agent.requests.size()) + 2;
  EXPECT_EQ(m_status.refresh_alert_table(), -203);
  EXPECT_TRUE(m_status.alerts().empty());
  EXPECT_EQ(m_status.storage().size(), 3u);
}

TEST_F(DeviceStatusTest, CharacterSets) {
  int32_t value = -1;
  ASSERT_EQ(m_status.get_char_set(0, &value), 0);
  EXPECT_EQ(value, 106);
  ASSERT_EQ(m_status.get_char_set(1, &value), 0);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(m_status.get_char_set(2, &value), -2);

  // Two localization rows: the last one's character set wins.
  m_agent.SetInteger("1.3.6.1.2.1.43.5.1.1.2.2", 1);
  // The localization value completes the index into the character-set column: device 2 with
  // localization 1 leads to instance 2.1, which gets 106. Instance 1.1 gets 3, so the two rows can
  // be told apart.
  m_agent.SetInteger("1.3.6.1.2.1.43.7.1.1.4.1.1", 3);
  m_agent.SetInteger("1.3.6.1.2.1.43.7.1.1.4.2.1", 106);
  ASSERT_EQ(m_status.get_char_set(0, &value), 0);
  EXPECT_EQ(value, 106);

  // No localization at all: 0 on a fresh object.
  m_agent.EraseBelow("1.3.6.1.2.1.43.5");
  // A new object is needed because m_status already keeps 106 from the reads above, while a new
  // one starts at 0. Presetting `value` to -1 proves that the 0 is really written to the output.
  CNDQDeviceStatus fresh;
  ASSERT_EQ(fresh.init(IPmcNetworkAddress::PROTOCOL_IPV4, "127.0.0.1", &m_usm, 100, 0, 0), 0);
  value = -1;
  ASSERT_EQ(fresh.get_char_set(0, &value), 0);
  EXPECT_EQ(value, 0);
}

TEST_F(DeviceStatusTest, JobRecords) {
  ASSERT_EQ(m_status.ensure_private_char_set(), 0);
  ASSERT_EQ(m_status.refresh_job_table(0), 0);
  ASSERT_EQ(m_status.jobs().size(), 2u);
  const NDQJobInfo& job = m_status.jobs()[0];
  EXPECT_EQ(job.type, 3);
  EXPECT_EQ(job.state, 5);
  EXPECT_EQ(job.stateReasons, 0);
  EXPECT_EQ(job.pages, 12u);
  EXPECT_EQ(job.copies, 2u);
  EXPECT_STREQ(job.jobName, "Quarterly report.pdf");
  EXPECT_STREQ(job.owner, "alice");
  EXPECT_STREQ(job.source, "Print");
  EXPECT_STREQ(job.sourceId, "PC-ALICE");
  EXPECT_STREQ(job.jobId, "1001");
  // The fields are year, month, day, hour, minute and second. The year takes two octets and the
  // others one each, which accounts for the seven octets decoded.
  const NDQJobTime submitted = {2012, 3, 5, 14, 0, 7};
  EXPECT_EQ(std::memcmp(&job.submitted, &submitted, sizeof(submitted)), 0);
  const NDQJobTime none = {0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&job.completed, &none, sizeof(none)), 0);
  EXPECT_EQ(m_status.jobs()[1].type, 7);
  EXPECT_STREQ(m_status.jobs()[1].owner, "bob");

  // Kinds: 1 all but state 17, 2 only state 17.
  ASSERT_EQ(m_status.refresh_job_table(1), 0);
  // Job 1001 has state 5 and passes the "not 17" filter. Each refresh replaces the list, so its
  // size is 1 here although the previous walk left two jobs.
  ASSERT_EQ(m_status.jobs().size(), 1u);
  EXPECT_STREQ(m_status.jobs()[0].jobId, "1001");
  ASSERT_EQ(m_status.refresh_job_table(2), 0);
  ASSERT_EQ(m_status.jobs().size(), 1u);
  EXPECT_STREQ(m_status.jobs()[0].jobId, "1002");
}

TEST_F(DeviceStatusTest, JobEdgeCases) {
  // The index is device 1, job 1, then the octets of the source: 80.67.45.65.76.73.67.69 spells
  // "PC-ALICE", the sourceId of the first job.
  const std::string job1 = ".1.1.80.67.45.65.76.73.67.69";
  m_agent.SetOid(PARTNER ".8.59.6.1.1.4" + job1, "@PARTNER.8.58.2.13");
  // Three octets hold only the year and month: 0x07DC is 2012 and 0x03 is March. Day and time stay
  // 0, so a partial date has to be expected in a job record.
  m_agent.SetOctets(PARTNER ".8.59.10.1.1.10" + job1, {0x07, 0xDC, 0x03});
  // Reading the private character set now means it is already known later, so it adds no request
  // to the count used for failFrom below.
  ASSERT_EQ(m_status.ensure_private_char_set(), 0);
  ASSERT_EQ(m_status.refresh_job_table(0), 0);
  EXPECT_EQ(m_status.jobs()[0].type, 0);
  const NDQJobTime partial = {2012, 3, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&m_status.jobs()[0].submitted, &partial, sizeof(partial)), 0);

  // A localized text the device does not have is an empty field; the
  // other jobs and fields are still listed.
  m_agent.Erase(PARTNER ".8.51.5.1.1.4.1.5.3");
  ASSERT_EQ(m_status.refresh_job_table(0), 0);
  ASSERT_EQ(m_status.jobs().size(), 2u);
  EXPECT_STREQ(m_status.jobs()[1].owner, "");
  EXPECT_STREQ(m_status.jobs()[1].jobName, "Invoice 77");
  EXPECT_STREQ(m_status.jobs()[0].owner, "alice");
  // A text request that fails still fails the listing.
  m_agent.failFrom = static_cast<int>(m_agent.requests.size()) + 4;  // the first text, after the walk
  // Two jobs take three walk requests, the last meeting the end, so the fourth is the first text
  // request. A text the device lacks only blanks its field, but a request that fails ends the
  // refresh with its own code.
  EXPECT_EQ(m_status.refresh_job_table(0), -203);
  m_agent.failFrom = 0;

  // A row index whose octets do not fit bytes.
  TestAgent agent;
  ASSERT_TRUE(agent.LoadDevice());
  agent.EraseBelow(PARTNER ".8.59");
  // The third sub-identifier is the first source octet, and 300 does not fit in one. The refresh
  // returns -401 for the whole table instead of truncating the value or skipping the row.
  const std::string bad = ".1.1.300";
  agent.SetInteger(PARTNER ".8.59.6.1.1.9" + bad, 5);
  agent.SetInteger(PARTNER ".8.59.6.1.1.4" + bad, 5);
  ScopedTestAgent scope(&agent);
  EXPECT_EQ(m_status.refresh_job_table(0), -401);
}

// Job tables indexed as the printer MIB does: the job and counter tables by
// (device, job), the source table further by the job's octets.
TEST_F(DeviceStatusTest, JobTablesIndexedByPrefix) {
  // Only these two tables lose the octets from their index; the source table keeps them. Job (1,
  // 1) must then find its source row by the first two sub-identifiers, and sourceId has to come
  // from that row's longer index.
  for (const char* table : {PARTNER ".8.59.6", PARTNER ".8.59.16"}) {
    m_agent.Reindex(table, ".1.1.80.67.45.65.76.73.67.69", ".1.1");
    m_agent.Reindex(table, ".1.2.80.67.45.66.79.66.66.89", ".1.2");
  }
  ASSERT_EQ(m_status.ensure_private_char_set(), 0);
  ASSERT_EQ(m_status.refresh_job_table(0), 0);
  ASSERT_EQ(m_status.jobs().size(), 2u);
  const NDQJobInfo& job = m_status.jobs()[0];
  EXPECT_STREQ(job.jobId, "1001");
  EXPECT_STREQ(job.jobName, "Quarterly report.pdf");
  EXPECT_STREQ(job.source, "Print");
  EXPECT_STREQ(job.sourceId, "PC-ALICE");
  const NDQJobTime submitted = {2012, 3, 5, 14, 0, 7};
  EXPECT_EQ(std::memcmp(&job.submitted, &submitted, sizeof(submitted)), 0);
  EXPECT_EQ(job.pages, 12u);
  EXPECT_STREQ(m_status.jobs()[1].sourceId, "PC-BOBBY");
  EXPECT_EQ(m_status.jobs()[1].pages, 3u);

  // The first job has no source row: the second job's is never taken.
  m_agent.EraseBelow(PARTNER ".8.59.10.1.1.7.1.1");
  // With job 1's source cells gone, the next ones in order are those of (1, 2). They must be
  // rejected by comparing the prefix, or the first job would show the second job's source and
  // submission time.
  m_agent.EraseBelow(PARTNER ".8.59.10.1.1.10.1.1");
  ASSERT_EQ(m_status.refresh_job_table(0), 0);
  ASSERT_EQ(m_status.jobs().size(), 2u);
  EXPECT_STREQ(m_status.jobs()[0].source, "");
  const NDQJobTime none = {0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&m_status.jobs()[0].submitted, &none, sizeof(none)), 0);
  EXPECT_STREQ(m_status.jobs()[1].sourceId, "PC-BOBBY");
}

TEST_F(DeviceStatusTest, IndexConversions) {
  std::string index;
  ASSERT_EQ(CNDQDeviceStatus::job_id_to_index("AB", &index), 0);
  EXPECT_EQ(index, "101.2.65.66");
  EXPECT_EQ(CNDQDeviceStatus::job_id_to_index("", &index), -2);

  struct Case {
    PmcSubids index;
    int rc;
    const char* text;
  };
  // The first two sub-identifiers are skipped. Nine octets, 65 to 73, are cut to the eight of
  // "ABCDEFGH", a zero ends the text early, and an index of just two gives an empty text. For 256
  // the result is empty even though a valid 65 came before it.
  const Case cases[] = {
      {{1, 2, 80, 67}, 0, "PC"},
      {{1, 2, 65, 66, 67, 68, 69, 70, 71, 72, 73}, 0, "ABCDEFGH"},
      {{1, 2, 65, 0, 66}, 0, "A"},
      {{1, 2}, 0, ""},
      {{1, 2, 65, 256}, -401, ""},
  };
  for (const Case& c : cases) {
    // The buffer is left uninitialised on purpose of the check: the conversion must terminate it
    // even when there are no octets or when it returns -401.
    char text[256];
    EXPECT_EQ(CNDQDeviceStatus::index_to_octet_text(c.index, text, sizeof(text)), c.rc);
    EXPECT_STREQ(text, c.text);
  }
}

TEST_F(DeviceStatusTest, CancelSendsOneSetWithTheWriteCommunity) {
  EXPECT_EQ(m_status.cancel_job("1001"), 0);
  ASSERT_EQ(m_agent.requests.size(), 1u);
  // This refers to an element of m_agent.requests, which grows with each request, so it is read
  // only before the next cancel.
  const AgentRequest& request = m_agent.requests[0];
  EXPECT_EQ(request.type, PMS_PDU_SET);
  EXPECT_EQ(request.community, "quarnel");
  // The instance ends in job_id_to_index("1001"): 101, the length 4, then the characters, where 49
  // is '1' and 48 is '0'. No job walk is needed first, since the identifier text alone gives the
  // index.
  EXPECT_EQ(request.names, std::vector<std::string>{PARTNER ".8.76.3.2.1.1.101.4.49.48.48.49"});
  EXPECT_EQ(request.values, std::vector<std::string>{"1414"});
  EXPECT_EQ(m_agent.Find(PARTNER ".8.76.3.2.1.1.101.4.49.48.48.49")->text, "1414");

  // A job the device does not know: noSuchName.
  EXPECT_EQ(m_status.cancel_job("9999"), -7);
  m_status.set_write_community("admin");
  EXPECT_EQ(m_status.cancel_job("1002"), 0);
  EXPECT_EQ(m_agent.requests.back().community, "admin");
}

// The community is applied when a request is prepared, not at init, so a new one takes effect with
// the next refresh and the object need not be bound again.
TEST_F(DeviceStatusTest, ReadCommunityReplacesTheDefault) {
  ASSERT_EQ(m_status.refresh_printer_status(), 0);
  EXPECT_EQ(m_agent.requests.back().community, "vellum");
  m_status.set_read_community("public-read");
  ASSERT_EQ(m_status.refresh_printer_status(), 0);
  EXPECT_EQ(m_agent.requests.back().community, "public-read");
}

}  // namespace
