/*
 * Runs the DocMon wrappers against fake clients: shared libraries that record their calls and dump
 * the data they receive, and an in-process module whose export list can be shortened. A typical
 * test installs a registration, opens a connection, makes some calls and closes it, then compares
 * the call log, the dump and the use count. The binding is process-wide, so a test must close the
 * connections it opens, or its count would carry over into the next one.
 */
#include "pf/common/DocMon.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "testdata/docmon/DocMonFake.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ScopedEnv.h"

namespace Otpf {
namespace {

class DocMonTest : public ottest::MachineRootTest {
 protected:
  void TearDown() override { pal::UnregisterAllInProcessModules(); }
};

// A job record with its destinations right behind the head, as the job
// header builder lays it out.
struct JobRecord {
  // A head of 608 bytes and 812 for each destination, so two destinations take 2232 bytes. Fields
  // that a test does not set stay zero.
  explicit JobRecord(UINT32 count) : bytes(608 + count * 812, 0) {
    auto* head = Head();
    head->size = 608;
    head->count = count;
    head->kind = 3;
    head->value = 11;
    // Points into this object's own vector, so a copy of a JobRecord would still refer to the
    // original's entries.
    head->destinations = reinterpret_cast<DocMonDestinationEntry*>(bytes.data() + 608);
    for (UINT32 i = 0; i < count; ++i) head->destinations[i].size = 812;
  }
  DocMonRecordHead* Head() { return reinterpret_cast<DocMonRecordHead*>(bytes.data()); }
  DocMonDestinationEntry& Entry(UINT32 i) { return Head()->destinations[i]; }
  std::vector<BYTE> bytes;
};

// Writes the low byte first by hand, which keeps the expected block independent of the structures
// under test.
void Put32(std::vector<BYTE>& out, size_t offset, UINT32 value) {
  for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<BYTE>(value >> (8 * i));
}
// Writes no terminator; it relies on the zeros already in the vector.
void PutText(std::vector<BYTE>& out, size_t offset, const std::string& text) {
  std::memcpy(out.data() + offset, text.data(), text.size());
}

// Goes through the conditions of a registration with one of them missing at a time, up to a
// complete registration whose module cannot be loaded.
TEST_F(DocMonTest, NotInstalledLoadsNothing) {
  EXPECT_EQ(GetWin32PlatformKind(), 3);
  EXPECT_FALSE(IsDocMonRegistered());
  EXPECT_EQ(GetDocMonAvailability(3), 0);
  int code = 1234;
  EXPECT_EQ(DocMonInitialize(0, &code), nullptr);
  EXPECT_EQ(code, 1234);  // untouched: nothing was loaded

  // The client registers in the 32-bit view only; the native one does not count.
  HKEY native = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kDocMonKey, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr,
                            &native, nullptr),
            static_cast<LSTATUS>(ERROR_SUCCESS));
  RegSetValueExA(native, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(ottest::kDocMonMarker),
                 sizeof(ottest::kDocMonMarker));
  RegSetValueExA(native, "TdmApi", 0, REG_SZ, reinterpret_cast<const BYTE*>(ottest::kDocMonModule),
                 sizeof(ottest::kDocMonModule));
  RegCloseKey(native);
  SHCreateDirectoryExW(nullptr, W("C:\\Program Files\\Tesselin\\Brindle"), nullptr);
  // With the marker file in place and both values written, only the registry view is left as a
  // reason for the refusal.
  std::ofstream(pal::MapPath(ottest::kDocMonMarker)) << "[Client]\n";
  EXPECT_FALSE(IsDocMonRegistered());

  // Registered with the marker but without the module's value.
  ASSERT_TRUE(ottest::InstallDocMonFake("libTdmApi.so", true, false));
  EXPECT_FALSE(IsDocMonRegistered());
  // Registered, but the installation marker is missing.
  std::filesystem::remove(pal::MapPath(ottest::kDocMonMarker));
  ASSERT_TRUE(ottest::InstallDocMonFake("libTdmApi.so", false, true));
  EXPECT_FALSE(IsDocMonRegistered());
  EXPECT_EQ(DocMonInitializeSimple(0), nullptr);
  EXPECT_TRUE(ottest::DocMonFakeCalls().empty());
  EXPECT_EQ(DocMonUseCount(), 0);
  // Marker and value, but no module file where the value points.
  std::filesystem::remove(pal::MapPath(ottest::kDocMonFolder) + "/libTdmApi.so");
  ASSERT_TRUE(ottest::InstallDocMonFake("", true, true));
  // The registration check looks at the marker file and the value, not at the module itself, so a
  // missing module shows up only when it is loaded.
  EXPECT_TRUE(IsDocMonRegistered());
  EXPECT_EQ(GetDocMonAvailability(3), 2);
  // Platform kinds other than 2 and 3 are turned down before the registry is read.
  EXPECT_EQ(GetDocMonAvailability(1), 0);
  code = 1234;
  EXPECT_EQ(DocMonInitialize(0, &code), nullptr);
  // Changed from 1234 to 0: unlike in the unregistered case, a load was attempted.
  EXPECT_EQ(code, 0);
  EXPECT_EQ(DocMonUseCount(), 0);
}

TEST_F(DocMonTest, OneJobWithTheExtendedData) {
  ASSERT_TRUE(ottest::InstallDocMonFake("libTdmApi.so"));
  int code = 1234;
  DocMonHandle client = DocMonInitialize(0, &code);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(DocMonUseCount(), 1);

  JobRecord record(2);
  char jobId[64];
  char clientId[64];
  ASSERT_NE(DocMonCreateJobId(client, jobId), 0);
  ASSERT_NE(DocMonCreateClientId(client, clientId), 0);
  EXPECT_STREQ(jobId, "JOB-0017");
  // The client filled the whole buffer: it comes back terminated.
  EXPECT_EQ(std::string(clientId), std::string(63, 'C'));
  // The identifier has to be in the first entry before the record is handed over.
  std::strcpy(record.Entry(0).textD, jobId);
  std::strcpy(record.Head()->textA, "document");
  ASSERT_NE(DocMonSetData(client, record.Head()), 0);
  DocMonExec(client);
  EXPECT_EQ(DocMonUninitialize(client), 1);
  EXPECT_EQ(DocMonUseCount(), 0);

  // The record went over unchanged, head and entries.
  std::string dumped = ottest::ReadRootFile("tdmapi-dataex.bin");
  ASSERT_EQ(dumped.size(), record.bytes.size());
  // Compares the head up to its pointer at offset 600, then the entries from 608; the eight
  // pointer bytes are left out.
  EXPECT_EQ(std::memcmp(dumped.data(), record.bytes.data(), 600), 0);
  EXPECT_EQ(std::memcmp(dumped.data() + 608, record.bytes.data() + 608, 2 * 812), 0);

  // The 64 is the buffer size the wrapper passes on, and the 2 is the number of destinations.
  const std::vector<std::string> expected = {"TdmInitializeDocMon 0", "TdmCreateJobId 64", "TdmCreateClientId 64",
                                             "TdmSetTdmDataEx 2",     "TdmExecDocMon",      "TdmUnInitializeDocMon"};
  EXPECT_EQ(ottest::DocMonFakeCalls(), expected);
}

TEST_F(DocMonTest, OlderClientGetsTheConvertedBlock) {
  // This client lacks the extended entry point, so DocMonSetData takes the path that converts the
  // record.
  ASSERT_TRUE(ottest::InstallDocMonFake("libTdmApiBasic.so"));
  DocMonHandle client = DocMonInitializeSimple(0);
  ASSERT_NE(client, nullptr);

  JobRecord record(2);
  record.Head()->value = 42;
  // All 260 bytes are set, leaving no terminator in the source field.
  std::memset(record.Head()->textA, 'a', sizeof(record.Head()->textA));  // fills its field
  std::strcpy(record.Head()->textB, "B text");
  record.Entry(0).type = 6;
  record.Entry(0).value = 7;
  std::strcpy(record.Entry(0).textC, "printer");
  std::strcpy(record.Entry(0).textD, "JOB-0017");
  std::memset(record.Entry(0).textF, 'f', sizeof(record.Entry(0).textF));
  record.Entry(1).type = 4;
  std::strcpy(record.Entry(1).textE, "port");
  std::strcpy(record.Entry(1).textG, "G");
  ASSERT_NE(DocMonSetData(client, record.Head()), 0);
  DocMonUninitialize(client);

  // The block as the older client reads it, built byte by byte.
  std::vector<BYTE> expected(2 * 660 + 536, 0);
  Put32(expected, 0, 2);
  // The record's kind 3 becomes 2 in the older form.
  Put32(expected, 4, 2);
  Put32(expected, 8, 42);
  // One character fewer than the source held, as the last byte of the field is the terminator.
  PutText(expected, 12, std::string(259, 'a'));
  PutText(expected, 272, "B text");
  const BYTE* first = nullptr;
  std::string dumped = ottest::ReadRootFile("tdmapi-data.bin");
  ASSERT_EQ(dumped.size(), 1856u);
  // The address differs from run to run, so it is copied from the dump into the expected block;
  // this comparison therefore says nothing about its value.
  std::memcpy(&first, dumped.data() + 528, sizeof(first));  // a pointer of the caller's process
  std::memcpy(expected.data() + 528, &first, sizeof(first));
  // The first entry starts right behind the 536-byte head and the second at 536 + 660 = 1196.
  Put32(expected, 536 + 0, 660);
  Put32(expected, 536 + 4, 1);
  Put32(expected, 536 + 8, 7);
  PutText(expected, 536 + 12, "printer");
  PutText(expected, 536 + 272, "JOB-0017");
  // The 32-byte field was full, so 31 characters remain.
  PutText(expected, 536 + 596, std::string(31, 'f'));
  Put32(expected, 1196 + 0, 660);
  // Type 4 becomes 0, as only type 6 maps to 1.
  Put32(expected, 1196 + 4, 0);
  PutText(expected, 1196 + 336, "port");
  PutText(expected, 1196 + 628, "G");
  EXPECT_EQ(std::vector<BYTE>(dumped.begin(), dumped.end()), expected);
  const std::vector<std::string> calls = ottest::DocMonFakeCalls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[1], "TdmSetTdmData 2 linked");
}

TEST(DocMonConvert, CodesAndTexts) {
  // The rows vary the two codes separately: {3, 3} converts the kind but not the type, and the
  // last three rows convert neither.
  struct Case {
    UINT32 kind, type, convertedKind, convertedType;
  };
  const Case cases[] = {{3, 6, 2, 1}, {3, 3, 2, 0}, {1, 4, 0, 0}, {0, 5, 0, 0}, {4, 7, 0, 0}};
  for (const auto& c : cases) {
    JobRecord record(1);
    record.Head()->kind = c.kind;
    record.Entry(0).type = c.type;
    // The conversion expects a zeroed block of exactly this size for one entry. It needs no
    // client, so the fixture is not used either.
    std::vector<BYTE> block(660 + 536, 0);
    auto* head = reinterpret_cast<TdmDataHead*>(block.data());
    ConvertJobDestinations(record.Head(), head);
    EXPECT_EQ(head->kind, c.convertedKind);
    EXPECT_EQ(head->entries, reinterpret_cast<TdmDataEntry*>(block.data() + 536));
    EXPECT_EQ(head->entries[0].type, c.convertedType);
    EXPECT_EQ(head->entries[0].size, 660u);
  }
}

// Two connections share one loaded module, and closing the first must not unbind the second.
TEST_F(DocMonTest, ClientStaysUntilTheLastConnectionCloses) {
  ASSERT_TRUE(ottest::InstallDocMonFake("libTdmApi.so"));
  DocMonHandle first = DocMonInitializeSimple(0);
  DocMonHandle second = DocMonInitializeSimple(0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(DocMonUseCount(), 2);
  DocMonUninitialize(first);
  EXPECT_EQ(DocMonUseCount(), 1);
  char id[64];
  EXPECT_NE(DocMonCreateJobId(second, id), 0);  // still bound
  DocMonUninitialize(second);
  EXPECT_EQ(DocMonUseCount(), 0);
  // The old handle never reaches the client: the entry is null, so the wrapper answers before
  // using it.
  EXPECT_EQ(DocMonCreateJobId(second, id), 0);  // unloaded: nothing bound
  JobRecord record(1);
  EXPECT_EQ(DocMonSetData(second, record.Head()), 0);

  // Closing more than was opened, or a null handle, never goes below 0.
  EXPECT_EQ(DocMonUninitialize(second), 0);
  EXPECT_EQ(DocMonUninitialize(nullptr), 0);
  EXPECT_EQ(DocMonUseCount(), 0);
  DocMonHandle again = DocMonInitializeSimple(0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(DocMonUninitialize(nullptr), 0);
  // The surplus closes left the count at 0, so one opening gives exactly 1, and closing a null
  // handle does not lower it.
  EXPECT_EQ(DocMonUseCount(), 1);
  DocMonUninitialize(again);
}

TEST_F(DocMonTest, RefusedConnectionUnloadsTheClient) {
  ASSERT_TRUE(ottest::InstallDocMonFake("libTdmApi.so"));
  // Stays set until the end of the test and makes the fake refuse the connection.
  const ottest::ScopedEnv initFails("OT_FAKE_TDM_INIT_FAILS", "1");
  EXPECT_EQ(DocMonInitializeSimple(0), nullptr);
  EXPECT_EQ(DocMonUseCount(), 0);
  char id[64];
  // The made-up handle is never used, because the refusal has already cleared the entry points.
  EXPECT_EQ(DocMonCreateJobId(reinterpret_cast<DocMonHandle>(1), id), 0);
}

// An in-process client that lacks entry points, to see the binding refuse it.
void* FakeInit(int) {
  // The address of a static gives a handle that is not null, which DocMonInitialize takes as
  // success.
  static int connection = 0;
  return &connection;
}
int FakeUninit(void*) { return 1; }
// Exported under names whose real signatures differ, so it serves only to be found by the binding;
// the test must not call those wrappers.
int FakeNothing() { return 0; }

// Builds the 14 required exports and removes the one named by the argument. The three optional
// entry points are not in the list.
std::vector<pal::ModuleExport> ClientExports(const char* without) {
  static const char* const names[] = {
      "TdmSetGroupStyle",      "TdmCreateJobId",          "TdmSetJobId",           "TdmSetDestinationCount",
      "TdmSetPortName",        "TdmSetFriendlyName",      "TdmSetParamStyle",      "TdmCreateClientId",
      "TdmExecDocMon",         "TdmExecDocMonPreferences", "TdmSetJobDestinations", "TdmSetTdmData"};
  std::vector<pal::ModuleExport> exports = {pal::Export("TdmInitializeDocMon", &FakeInit),
                                            pal::Export("TdmUnInitializeDocMon", &FakeUninit)};
  for (const char* name : names) exports.push_back(pal::Export(name, &FakeNothing));
  std::erase_if(exports, [without](const pal::ModuleExport& e) { return e.name == without; });
  return exports;
}

TEST_F(DocMonTest, MissingRequiredEntryPoint) {
  ASSERT_TRUE(ottest::InstallDocMonFake(""));
  // Takes one name from the middle of the binding order, the initialize function itself, and the
  // last required entry, which guards the limit of 14.
  for (const char* missing : {"TdmSetPortName", "TdmInitializeDocMon", "TdmSetTdmData"}) {
    pal::RegisterInProcessModule("TdmApi.dll", ClientExports(missing));
    int code = 0;
    EXPECT_EQ(DocMonInitialize(0, &code), nullptr) << missing;
    EXPECT_EQ(code, kDocMonMissingEntryPoint) << missing;
    auto counts = pal::InProcessModuleCounts("TdmApi.dll");
    // One load and one free: the refused module does not stay behind. The counts are expected to
    // start afresh with each registration.
    EXPECT_EQ(counts.loads, 1) << missing;
    EXPECT_EQ(counts.frees, 1) << missing;
  }
  // The optional ones may be missing.
  pal::RegisterInProcessModule("TdmApi.dll", ClientExports(""));
  // Starts at 1 so that the 0 below proves the code was written.
  int code = 1;
  DocMonHandle client = DocMonInitialize(0, &code);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(DocMonUninitialize(client), 1);
  auto counts = pal::InProcessModuleCounts("TdmApi.dll");
  // The last close must balance the load, leaving the module out of the process.
  EXPECT_EQ(counts.loads, counts.frees);
  EXPECT_FALSE(counts.loaded);
}

}  // namespace
}  // namespace Otpf
