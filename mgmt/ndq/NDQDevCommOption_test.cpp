// The option object: the model check, one refresh against an in-process
// agent, and every option key.

#include "mgmt/ndq/NDQDevCommOption.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include "mgmt/testing/NDQTestAgent.h"

using namespace ndqtest;

namespace {

// Macros rather than constants, because the tests append suffixes such as ".8.64.4.2.1.5" by
// joining adjacent string literals at compile time.
#define PARTNER NDQ_PARTNER_PRIVATE_ARC
#define MODEL NDQ_MAKER_PRIVATE_ARC ".1.1.2"

// Reaches the static helpers for the table tests.
class OptionProbe : public CNDQVorkan3Option {
 public:
  using CNDQDevCommOption::ConvertMediumLevel;
  using CNDQDevCommOption::MediaDimensionToMediumSize;
};

// Gives each test a loaded device that passes the model check and an SNMPv1 holder. A test that
// needs another device edits m_agent, or puts an agent of its own in scope.
class OptionTest : public ottest::MachineRootTest {
 protected:
  // The failed assertion matters here: googletest skips the test body when SetUp fails fatally, so
  // no test runs against a half-loaded device.
  void SetUp() override {
    ASSERT_TRUE(m_agent.LoadDevice());
    // sysObjectID and sysName are set after loading so that these values stand over whatever the
    // loaded device holds. Without a supported sysObjectID, Init answers -2 and no test gets as
    // far as a refresh.
    m_agent.SetOid("1.3.6.1.2.1.1.2.0", MODEL);
    m_agent.SetString("1.3.6.1.2.1.1.5.0", "vorkan3-lab");
    m_usm.set(0, nullptr);
  }

  // Returns the code of Init unchanged so that tests can expect failures as well. The trailing
  // arguments are the timeout, no retries and a maximum message size of 0.
  int Bind(CNDQVorkan3Option* option, const char* address = "127.0.0.1") {
    return option->Init(IPmcNetworkAddress::PROTOCOL_IPV4, address, &m_usm, 100, 0, 0);
  }

  // The agent must stay declared before m_scope, whose initializer takes its address. Members are
  // destroyed in reverse order, so the scope ends while the agent still exists.
  TestAgent m_agent;
  ScopedTestAgent m_scope{&m_agent};
  CNDQPluginUSM m_usm;
};

using Expected = std::variant<const char*, bool, LONG>;
// The alternative held by expected also selects the get_option overload to call. Numbers are
// therefore written as LONG{...}, which fixes the third alternative without relying on a
// conversion from int.
struct KeyCase {
  const char* key;
  int index;
  Expected expected;
};

// Checks that each key answers 0 and the expected value through the overload of its type. A failed
// ASSERT leaves this helper only, so the remaining keys of the list go unchecked while the calling
// test carries on.
void ExpectKeys(const CNDQDevCommOption& option, const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    // Adds for example "InputTrayName[2]" to a failure message; without it the message would show
    // the shared line of the loop but not the key.
    SCOPED_TRACE(std::string(c.key) + "[" + std::to_string(c.index) + "]");
    if (const auto* text = std::get_if<const char*>(&c.expected)) {
      const char* out = nullptr;
      ASSERT_EQ(option.get_option(c.key, &out, c.index), 0);
      EXPECT_STREQ(out, *text);
    } else if (const auto* flag = std::get_if<bool>(&c.expected)) {
      // Starts from the opposite of the expected value. A getter that returned 0 without writing
      // its output would otherwise pass by luck, for instance leaving false where false is
      // expected.
      bool out = !*flag;
      ASSERT_EQ(option.get_option(c.key, &out, c.index), 0);
      EXPECT_EQ(out, *flag);
    } else {
      // No table expects -12345, so an output left unwritten shows up as a mismatch.
      LONG out = -12345;
      ASSERT_EQ(option.get_option(c.key, &out, c.index), 0);
      EXPECT_EQ(out, std::get<LONG>(c.expected));
    }
    // The unsigned overload knows none of the keys listed in these tables and answers -5, the same
    // code the other overloads give for a key they don't know.
    ULONG unsignedOut = 0;
    EXPECT_EQ(option.get_option(c.key, &unsignedOut, c.index), -5);
  }
}

// Reads the full key set of one refreshed device. The index counts from 0 while InputTrayIndex
// counts from 1, so index 2 answers 3. Derived values can be checked by hand: 524288 KB / 1024 =
// 512 MB, and "v2.7.15" splits into 2, 7 and 15. Keys that don't belong to a tray ignore the
// index, as OutTrayOffsetCatch with index 7 shows.
TEST_F(OptionTest, EveryKeyAfterARefresh) {
  CNDQVorkan3Option option;
  ASSERT_EQ(Bind(&option), 0);
  ASSERT_EQ(option.refresh_options(), 0);
  ExpectKeys(option, {
                         {"PrinterRomVersion", 0, "Printer Controller v2.7.15 - Processor"},
                         {"SysName", 0, "vorkan3-lab"},
                         {"NetWareSAPUnitName", 0, "VORKAN3_LAB"},
                         {"InputTrayName", 0, "Tray 1"},
                         {"InputTrayDescription", 1, "Cassette 2"},
                         {"InputTrayMediaType", 2, "cardstock"},
                         {"OutputTrayName", 1, "Finisher tray"},

                         {"Scanner", 0, true},
                         {"Copier", 0, false},
                         {"FAXUnit", 0, true},
                         {"HardDisk", 0, true},
                         {"DuplexModule", 0, true},
                         {"OffsetCatch", 0, true},
                         {"InTrayMSI", 0, true},
                         {"InTrayExistHCF", 0, true},
                         {"InTrayExistHCF2", 0, false},
                         {"InTrayExistTTM", 0, false},
                         {"InTrayExistHCFA3", 0, false},
                         {"InTrayExistHCFPF35", 0, false},
                         {"InTrayExistHCFPF31", 0, false},
                         {"OutputOffsetStacking", 0, true},
                         {"OutputOffsetStacking", 1, false},
                         {"OutTrayOffsetCatch", 7, false},
                         {"Finisher", 0, true},
                         {"FinisherStaple", 0, true},
                         {"OutTrayMailBox", 0, true},
                         {"FinisherPunch", 0, true},
                         {"FinisherPunchHole2", 0, false},
                         {"FinisherPunchHole3", 0, true},
                         {"FinisherPunchHole4", 0, false},
                         {"FinisherInterposer", 0, false},
                         {"FinisherBooklet", 0, true},
                         {"FinisherFolder", 0, false},
                         {"FAXISDNG4Kit", 0, true},
                         {"FAXLineSwitchKit", 0, false},

                         {"MemorySizeInKByte", 0, LONG{524288}},
                         {"MemorySizeInMByte", 0, LONG{512}},
                         {"FAXMaxSpeedDial", 0, LONG{200}},
                         {"FAXType", 0, LONG{4}},
                         {"NumberOfInputTray", 0, LONG{3}},
                         {"InputTrayIndex", 2, LONG{3}},
                         {"InputTrayType", 2, LONG{5}},
                         {"InputTrayMaxCapacityInSheets", 1, LONG{550}},
                         {"InputTrayCurrentLevelInPercent", 0, LONG{50}},
                         {"InputTrayCurrentLevelInPercent", 1, LONG{-1}},
                         {"InputTrayMediaSize", 0, LONG{25}},
                         {"InputTrayMediaSize", 1, LONG{1}},
                         {"InputTrayMediaDirection", 0, LONG{3}},
                         {"InputTrayMediaDirection", 2, LONG{2}},
                         {"InputTrayMediaDimFeedDirChosen", 2, LONG{210000}},
                         {"InputTrayMediaDimXFeedDirChosen", 2, LONG{297000}},
                         {"NumberOfOutputTray", 0, LONG{2}},
                         {"PrinterRomVersionMajor", 0, LONG{2}},
                         {"PrinterRomVersionMinor", 0, LONG{7}},
                         {"PrinterRomVersionRevision", 0, LONG{15}},
                         {"FAXSIPStatus", 0, LONG{3}},
                         {"PaperSizeGroupSetting", 0, LONG{2}},
                         {"PaperSize8KSetting", 0, LONG{1}},
                         {"FinisherBookletImpression", 0, LONG{45}},
                         {"SpeedModeSetting", 0, LONG{1}},
                         {"FinisherType", 0, LONG{9}},
                         {"PrintLimitedColorSetting", 0, LONG{0}},  // answered -1: left 0
                         {"UserPromptSetting", 0, LONG{1}},
                         {"MinPasswordLength", 0, LONG{8}},
                         {"MonopolyMailboxBin", 0, LONG{5}},
                         {"UseEnvelopeAsPaperType", 0, LONG{1}},
                     });
}

// Pins the three error codes of get_option: -2 for a null key or output, -5 for a key the overload
// doesn't know, and -11 for a tray key whose index has no row.
TEST_F(OptionTest, KeyErrors) {
  CNDQVorkan3Option option;
  ASSERT_EQ(Bind(&option), 0);
  // Before any refresh: cleared values, and no tray.
  ExpectKeys(option, {{"SysName", 0, ""}, {"Scanner", 0, false}, {"NumberOfInputTray", 0, LONG{0}}});
  const char* text = nullptr;
  LONG number = 0;
  bool flag = false;
  // The index is checked against the trays read so far and not against the array's capacity, so
  // even index 0 is out of range before a refresh.
  EXPECT_EQ(option.get_option("InputTrayName", &text, 0), -11);
  // From here on the device has three input trays and two output trays, which makes 3 and 2 the
  // first indexes past the end.
  ASSERT_EQ(option.refresh_options(), 0);

  // The three LONG fields hold the code expected from the overload of that type for the same key
  // and index.
  struct Case {
    const char* key;
    int index;
    LONG text;
    LONG number;
    LONG flag;
  };
  // A key belongs to one type, so at most one column of a row differs from -5. The index is looked
  // at only after the key is known: InputTrayName with index 3 gives -11 as text but -5 as a
  // number. Keys are compared exactly, including case and trailing blanks.
  const Case cases[] = {
      {"InputTrayName", 3, -11, -5, -5},
      {"InputTrayName", -1, -11, -5, -5},
      {"OutputTrayName", 2, -11, -5, -5},
      {"InputTrayType", 3, -5, -11, -5},
      {"InputTrayIndex", -1, -5, -11, -5},
      {"OutputOffsetStacking", 2, -5, -5, -11},
      {"scanner", 0, -5, -5, -5},
      {"Scanner ", 0, -5, -5, -5},
      {"NoSuchKey", 0, -5, -5, -5},
      {"SysName", 0, 0, -5, -5},
      {"HardDisk", 0, -5, -5, 0},
      {"MemorySizeInKByte", 0, -5, 0, -5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(option.get_option(c.key, &text, c.index), c.text) << c.key << " " << c.index;
    EXPECT_EQ(option.get_option(c.key, &number, c.index), c.number) << c.key << " " << c.index;
    EXPECT_EQ(option.get_option(c.key, &flag, c.index), c.flag) << c.key << " " << c.index;
  }
  EXPECT_EQ(option.get_option(nullptr, &text, 0), -2);
  EXPECT_EQ(option.get_option(nullptr, &number, 0), -2);
  EXPECT_EQ(option.get_option(nullptr, &flag, 0), -2);
  // The casts choose the overload; a bare nullptr would fit every pointer type and not compile.
  EXPECT_EQ(option.get_option("SysName", static_cast<const char**>(nullptr), 0), -2);
  EXPECT_EQ(option.get_option("HardDisk", static_cast<bool*>(nullptr), 0), -2);
  EXPECT_EQ(option.get_option("FAXType", static_cast<LONG*>(nullptr), 0), -2);
  ULONG unsignedOut = 0;
  // A null key gives -2 even here, where the other keys tried give -5, so the null check comes
  // before the key lookup.
  EXPECT_EQ(option.get_option(nullptr, &unsignedOut, 0), -2);
}

// Replaces the device table with chosen units and leaves the rest of the loaded device alone, so
// the expected keys depend on the unit numbers alone.
TEST_F(OptionTest, UnitDependentKeys) {
  struct Case {
    const char* name;
    std::vector<int> units;  // hrDeviceIndex rows of the device
    std::vector<KeyCase> keys;
  };
  // Unit 175 decides the finisher type when 123 is present too: both give 9, 123 alone gives 5,
  // neither gives 0. Likewise unit 129 alone reports a punch with four holes and not with two.
  const std::vector<Case> cases = {
      {"both finisher units", {175, 123}, {{"Finisher", 0, true}, {"FinisherType", 0, LONG{9}}}},
      {"the other finisher", {123}, {{"Finisher", 0, true}, {"FinisherType", 0, LONG{5}}}},
      {"no finisher", {}, {{"Finisher", 0, false}, {"FinisherType", 0, LONG{0}}}},
      {"four-hole punch alone",
       {129},
       {{"FinisherPunch", 0, true}, {"FinisherPunchHole2", 0, false}, {"FinisherPunchHole4", 0, true}}},
      {"every feeder and the offset catch tray",
       {102, 103, 107, 133, 135, 136, 167, 169, 132, 125, 127, 122},
       {{"Copier", 0, true},
        {"InTrayExistHCF2", 0, true},
        {"InTrayExistTTM", 0, true},
        {"InTrayExistHCFA3", 0, true},
        {"InTrayExistHCFPF35", 0, true},
        {"InTrayExistHCFPF31", 0, true},
        {"OutTrayOffsetCatch", 0, true},
        {"FinisherInterposer", 0, true},
        {"FinisherFolder", 0, true},
        {"FinisherPunchHole2", 0, true}}},
      // Without the fax, mailbox and booklet units their objects are not
      // asked for and answer their cleared values.
      {"no fax, mailbox or booklet",
       {},
       {{"FAXISDNG4Kit", 0, false},
        {"FAXMaxSpeedDial", 0, LONG{0}},
        {"FAXType", 0, LONG{0}},
        {"MonopolyMailboxBin", 0, LONG{0}},
        {"FinisherBookletImpression", 0, LONG{0}},
        {"OutTrayMailBox", 0, false},
        {"FAXSIPStatus", 0, LONG{0}},
        {"PaperSizeGroupSetting", 0, LONG{2}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new agent for each case keeps units and logged requests of one case out of the next.
    TestAgent agent;
    ASSERT_TRUE(agent.LoadDevice());
    agent.SetOid("1.3.6.1.2.1.1.2.0", MODEL);
    agent.SetString("1.3.6.1.2.1.1.5.0", "vorkan3-lab");
    // Has to follow LoadDevice and precede the rows added below; it removes the loaded hrDevice
    // rows so that no unit outside the case is reported.
    agent.EraseBelow("1.3.6.1.2.1.25.3.2");
    // Row 10 carries the version text that the refresh parses. A text of another form ends the
    // refresh with -1, as RefreshStopsAtABadRomVersion shows, and the later tables would not be
    // read.
    for (int unit : std::vector<int>{10} /* the controller */) {
      agent.SetInteger("1.3.6.1.2.1.25.3.2.1.1." + std::to_string(unit), unit);
      agent.SetString("1.3.6.1.2.1.25.3.2.1.3." + std::to_string(unit), "Printer Controller v1.2.3 - Processor");
    }
    for (int unit : c.units) {
      agent.SetInteger("1.3.6.1.2.1.25.3.2.1.1." + std::to_string(unit), unit);
      // Status 2 is "running" in the Host Resources MIB. It matters for units whose key looks at
      // the status, such as the mailbox, which isn't reported with status 5.
      agent.SetInteger("1.3.6.1.2.1.25.3.2.1.5." + std::to_string(unit), 2);
    }
    ScopedTestAgent scope(&agent);
    CNDQVorkan3Option option;
    ASSERT_EQ(Bind(&option), 0);
    ASSERT_EQ(option.refresh_options(), 0);
    ExpectKeys(option, c.keys);
    if (std::string(c.name) == "no fax, mailbox or booklet") {
      // Cleared values alone could also come from failed requests; the counts prove that the
      // objects of absent units were not requested at all.
      EXPECT_EQ(agent.CountRequestsBelow(PARTNER ".8.64.4.2.1.5"), 0u);
      EXPECT_EQ(agent.CountRequestsBelow(PARTNER ".8.53.13.2.1.6.105"), 0u);
      EXPECT_EQ(agent.CountRequestsBelow(PARTNER ".8.53.13.2.1.8"), 0u);
      // The detail settings are asked without the fax type.
      for (const AgentRequest& request : agent.requests) {
        // The request is recognized by its first name, so that object must stay first in the
        // request for this check to find it. The emptiness test guards the access to names[0].
        if (!request.names.empty() && request.names[0] == PARTNER ".8.53.13.2.1.6.1.1.1") {
          EXPECT_EQ(request.names.size(), 7u);
        }
      }
    }
  }
}

// Shows where the refresh stops. The system name and the device table come before the version
// check, so their values are kept, and the version text is stored even though its numbers stay 0.
// Trays and memory come later and keep their cleared values.
TEST_F(OptionTest, RefreshStopsAtABadRomVersion) {
  m_agent.SetString("1.3.6.1.2.1.25.3.2.1.3.10", "Controller 2.7.15");
  CNDQVorkan3Option option;
  ASSERT_EQ(Bind(&option), 0);
  EXPECT_EQ(option.refresh_options(), -1);
  ExpectKeys(option, {{"SysName", 0, "vorkan3-lab"},
                      {"PrinterRomVersion", 0, "Controller 2.7.15"},
                      {"PrinterRomVersionMajor", 0, LONG{0}},
                      {"HardDisk", 0, true},
                      {"NumberOfInputTray", 0, LONG{0}},
                      {"MemorySizeInKByte", 0, LONG{0}}});
}

// Each case changes one thing on the device and pins both the code of the refresh and what the
// keys answer afterwards, which also fixes the order of the steps.
TEST_F(OptionTest, RefreshStepsAndTheirFailures) {
  struct Case {
    const char* name;
    // Runs after binding, so that the change affects the refresh and not the model check.
    std::function<void(TestAgent&)> prepare;
    LONG expected;
    std::vector<KeyCase> keys;
  };
  // A missing NetWare name ends the refresh with -7: the duplex unit read before it is kept, the
  // paper settings after it stay 0. A booklet text of another form is not an error and leaves 0.
  // The megabytes are cut, not rounded: 1048575 / 1024 gives 1023. Tray dimensions or capacities
  // in other units leave the defaults 10000, 1 and -1.
  const std::vector<Case> cases = {
      {"no answer at all", [](TestAgent& a) { a.failFrom = 1; }, -203, {{"SysName", 0, ""}}},
      {"a NetWare name the device does not have",
       [](TestAgent& a) { a.Erase(PARTNER ".8.64.4.2.1.7.10.19159104"); },
       -7,
       {{"DuplexModule", 0, true}, {"PaperSizeGroupSetting", 0, LONG{0}}}},
      {"a booklet text of another form",
       [](TestAgent& a) { a.SetString(PARTNER ".8.53.13.2.1.8.124.6.1", "Impressions: 45"); },
       0,
       {{"FinisherBookletImpression", 0, LONG{0}}}},
      {"a memory size just under a gigabyte",
       [](TestAgent& a) { a.SetInteger("1.3.6.1.2.1.25.2.2.0", 1048575); },
       0,
       {{"MemorySizeInMByte", 0, LONG{1023}}}},
      {"a mailbox unit that is not running",
       [](TestAgent& a) { a.SetInteger("1.3.6.1.2.1.25.3.2.1.5.105", 5); },
       0,
       {{"OutTrayMailBox", 0, false}, {"MonopolyMailboxBin", 0, LONG{5}}}},
      {"a tray in ten-thousandths of an inch",
       [](TestAgent& a) { a.SetInteger("1.3.6.1.2.1.43.8.2.1.3.1.1", 3); },
       0,
       {{"InputTrayMediaSize", 0, LONG{10000}}, {"InputTrayMediaDirection", 0, LONG{1}}}},
      {"a capacity in percent",
       [](TestAgent& a) { a.SetInteger("1.3.6.1.2.1.43.8.2.1.8.1.1", 19); },
       0,
       {{"InputTrayMaxCapacityInSheets", 0, LONG{-1}}, {"InputTrayCurrentLevelInPercent", 0, LONG{-1}}}},
      {"21 input trays",
       [](TestAgent& a) {
         // Rows 4 to 21 join the three loaded ones. Setting column 2 is enough for a row to count,
         // and the 21st exceeds kMaxTrays and is dropped without an error, so index 19 answers the
         // last row number, 20.
         for (int i = 4; i <= 21; ++i) a.SetInteger("1.3.6.1.2.1.43.8.2.1.2.1." + std::to_string(i), 4);
       },
       0,
       {{"NumberOfInputTray", 0, LONG{20}}, {"InputTrayIndex", 19, LONG{20}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestAgent agent;
    ASSERT_TRUE(agent.LoadDevice());
    agent.SetOid("1.3.6.1.2.1.1.2.0", MODEL);
    agent.SetString("1.3.6.1.2.1.1.5.0", "vorkan3-lab");
    ScopedTestAgent scope(&agent);
    CNDQVorkan3Option option;
    ASSERT_EQ(Bind(&option), 0);
    agent.requests.clear();
    c.prepare(agent);
    EXPECT_EQ(option.refresh_options(), c.expected);
    ExpectKeys(option, c.keys);
  }
}

// Covers the size lookup without a device. A side matches up to 2000 micrometres off: 212000
// against 210000 passes, 213000 does not. The direction follows from comparing the two sides: 3
// when feed is at least cross-feed, otherwise 2.
TEST_F(OptionTest, MediumSizes) {
  struct Case {
    LONG unit, feed, crossFeed;
    LONG size, direction;
  };
  const Case cases[] = {
      {4, 297000, 210000, 25, 3},      // A4 long edge first
      {4, 210000, 297000, 25, 2},      // A4 short edge first
      {4, 212000, 299000, 25, 2},      // within 2000 on both sides
      {4, 213000, 297000, -1, -1},     // 3000 off
      {4, 241300, 104800, 10017, 3},   // the row before code 5 wins
      {4, 279400, 215900, 1, 3},       // Letter
      {4, 420000, 297000, 24, 3},      // A3
      {3, 297000, 210000, -1, -1},     // another unit
      {4, -1, 210000, -1, -1},         // unknown dimension
      {4, 5000, 5000, -1, -1},         // no such size
  };
  for (const Case& c : cases) {
    // Starting from -1 lets the rows that expect -1 prove that nothing was written. During a
    // refresh the caller's defaults survive in the same way.
    LONG size = -1;
    LONG direction = -1;
    OptionProbe::MediaDimensionToMediumSize(c.unit, c.feed, c.crossFeed, &size, &direction);
    EXPECT_EQ(size, c.size) << c.feed << "x" << c.crossFeed << " unit " << c.unit;
    EXPECT_EQ(direction, c.direction) << c.feed << "x" << c.crossFeed << " unit " << c.unit;
  }
}

// For unit 8 the capacity is the maximum itself and 250 of 500 gives 50 percent. A negative level,
// which the Printer MIB uses for unknown amounts, and a maximum of 0 both give -1 percent.
TEST_F(OptionTest, MediumLevels) {
  struct Case {
    LONG unit, maximum, level;
    LONG capacity, percent;
  };
  const Case cases[] = {
      {8, 500, 250, 500, 50},  {8, 500, -2, 500, -1}, {8, 0, 5, 0, -1},     {8, 3, 1, 3, 50},
      {19, 100, 50, -9, -9},   {8, 550, 550, 550, 100},
  };
  for (const Case& c : cases) {
    // The outputs start at -9 because -1 is a real answer here; the unit 19 row passes only if
    // both are left untouched.
    LONG capacity = -9;
    LONG percent = -9;
    OptionProbe::ConvertMediumLevel(c.unit, c.maximum, c.level, &capacity, &percent);
    EXPECT_EQ(capacity, c.capacity) << c.unit << " " << c.maximum << " " << c.level;
    EXPECT_EQ(percent, c.percent) << c.unit << " " << c.maximum << " " << c.level;
  }
}

// The comparison goes by whole sub-identifiers. A longer id below a supported model is accepted,
// while .1.1.12 is refused although its text begins like .1.1.1.
TEST_F(OptionTest, ModelCheck) {
  struct Case {
    const char* sysObjectID;
    LONG expected;
  };
  const Case cases[] = {
      {MODEL, 0},
      {MODEL ".7", 0},                           // a sub-model below a supported one
      {NDQ_MAKER_PRIVATE_ARC ".1.1.12", -2},     // continues the first model's number
      {NDQ_MAKER_PRIVATE_ARC ".1.1.7", -2},
      {"1.3.6.1.4.1.8072.3.2.10", -2},
  };
  for (const Case& c : cases) {
    m_agent.SetOid("1.3.6.1.2.1.1.2.0", c.sysObjectID);
    CNDQVorkan3Option option;
    EXPECT_EQ(Bind(&option), c.expected) << c.sysObjectID;
  }
  // Without the object the code is -7, which sets a device that doesn't tell its model apart from
  // one whose model is refused with -2.
  m_agent.Erase("1.3.6.1.2.1.1.2.0");
  CNDQVorkan3Option silent;
  EXPECT_EQ(Bind(&silent), -7);
  CNDQVorkan3Option wrongProtocol;
  // The sysObjectID is still erased at this point, so reading it would give -7. Getting -2 shows
  // that the protocol and address are judged before the device is asked.
  EXPECT_EQ(wrongProtocol.Init(IPmcNetworkAddress::PROTOCOL_IPV6, "127.0.0.1", &m_usm, 100, 0, 0), -2);
  EXPECT_EQ(wrongProtocol.Init(static_cast<IPmcNetworkAddress::EProtocol>(3), "127.0.0.1", &m_usm, 100, 0, 0), -2);
}

// is_supported_OID works the opposite way to the model check: the argument must be the bound
// device's own id or a prefix of it, so MODEL ".1" is refused. Null and empty arguments are
// accepted.
TEST_F(OptionTest, SupportedOidAndCopies) {
  CNDQVorkan3Option option;
  ASSERT_EQ(Bind(&option), 0);
  EXPECT_TRUE(option.is_supported_OID(nullptr));
  EXPECT_TRUE(option.is_supported_OID(""));
  EXPECT_TRUE(option.is_supported_OID(NDQ_MAKER_PRIVATE_ARC ".1"));
  EXPECT_TRUE(option.is_supported_OID(MODEL));
  EXPECT_FALSE(option.is_supported_OID(MODEL ".1"));
  EXPECT_FALSE(option.is_supported_OID("1.3.6.1.4.1.9"));

  ASSERT_EQ(option.refresh_options(), 0);
  // Set before copying, so that the request logged at the end can show that the copy took the
  // community over.
  option.SetCommunityStr("copied-community");
  CNDQVorkan3Option copy(option);
  CNDQVorkan3Option assigned;
  // Assignment is checked as well as construction because the class declares both, and a member
  // forgotten in one would not show in the other.
  assigned = option;
  for (const CNDQVorkan3Option* other : {&copy, &assigned}) {
    EXPECT_STREQ(other->sys_object_id(), MODEL);
    ExpectKeys(*other, {{"InputTrayName", 2, "Bypass"}, {"FinisherType", 0, LONG{9}}, {"HardDisk", 0, true}});
  }
  // The copy keeps its own connection and community.
  m_agent.requests.clear();
  // The copy refreshes without an Init of its own, so the binding must have been copied with the
  // values.
  ASSERT_EQ(copy.refresh_options(), 0);
  EXPECT_EQ(m_agent.requests.front().community, "copied-community");
}

// Guards the rule that binding copies the USM settings. Changing the holder later must not alter
// an option that is already bound.
TEST_F(OptionTest, BoundValuesDoNotFollowTheHolder) {
  CNDQPluginUSM usm;
  NDQUsmParameters block = {};
  std::strcpy(block.userName, "first-user");
  usm.set(2, &block);
  CNDQVorkan3Option option;
  // The agent answers USM targets as well.
  ASSERT_EQ(option.Init(IPmcNetworkAddress::PROTOCOL_IPV4, "127.0.0.1", &usm, 100, 0, 0), 0);
  // Both the block and the holder change after Init, so a binding that kept a pointer to either
  // would show it in the next request.
  std::strcpy(block.userName, "second-user");
  usm.set(0, &block);
  // Drops the requests made by Init, so that front() is the first one of the refresh.
  m_agent.requests.clear();
  ASSERT_EQ(option.refresh_options(), 0);
  // Still a USM request (no community) after the holder was set to SNMPv1.
  EXPECT_EQ(m_agent.requests.front().community, "");
}

}  // namespace
