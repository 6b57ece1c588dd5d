/*
 * Exercises the escape interface object the way an outside program reaches it: a request block
 * goes in, and the result field, size field or data area of the same block is checked afterwards.
 * EscapeObject sets up a printer, a core helper and one object, and its Send, Size and Read build
 * the blocks and pass them to Dispatch. An object is created first and must then be opened,
 * because the other requests answer -10 until that has succeeded. Most cases replace the object's
 * stores with a recording double, whose call list shows which loads and saves ran and in what
 * order. Further cases cover the settings lock, the temporary file and the object's own stores.
 */
#include "pf/ddm/DdmEscapeInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pal/printcore/printcore.h"
#include "pf/common/CoreKind.h"
#include "pf/common/SettingsLock.h"
#include "pf/common/TextHelpers.h"
#include "pf/ddm/DdmEscapeItems.h"
#include "pf/ddm/DdmEscapeTestSupport.h"
#include "tests/support/CoreHelperDouble.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace {

using namespace Otpf;
using escapetest::MakeRequest;
using escapetest::ResultOf;
using escapetest::SizeOf;
using escapetest::Text;

// Written as a number beside kDdmEscape, so the tests hold the value 4608 itself and not just
// agreement with the header's constant.
constexpr ULONG kEscape = 4608;

// One escape interface object over a printer of a sample model, reached only
// through request blocks, as the document events pass them on.
class EscapeObject {
 public:
  // Leaves the object created but not opened, so a test calls Open() itself and can check what
  // happens before it. The steps build on each other: the printer is installed, then opened, the
  // helper is made over that handle, and the object takes both. EXPECT is used throughout because
  // gtest's ASSERT macros return from the function and cannot be used in a constructor.
  EscapeObject(const WString& name, const WString& driver, DWORD scope = 0, bool store = true, bool ps = false,
               bool storesDouble = true)
      : m_ps(ps) {
    EXPECT_EQ(ottest::InstallSamplePrinter(name, driver), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(name);
    // Without this step the printer has no private devmode, and the later open answers -10.
    if (store) {
      EXPECT_TRUE(escapetest::StoreSampleDevmode(m_printer->Get(), ps ? kCoreKindPostScript : kCoreKindUnidrv));
    }
    EXPECT_EQ(
        pal::printcore::CreateCoreHelper(
            m_printer->Get(), nullptr, ps ? IID_IPrintCoreHelperPS : IID_IPrintCoreHelperUni, m_helper.out(), nullptr),
        S_OK);
    // The scope travels in the request's parameter field: 0 stands for the user's settings, 1 for
    // the printer's shared defaults.
    std::vector<BYTE> create = MakeRequest(0, 1000, scope);
    m_object.reset(CDdmEscapeInterface::Create(m_printer->Get(), Helper(), kEscape, create.data(),
                                               static_cast<DWORD>(create.size())));
    EXPECT_NE(m_object, nullptr);
    EXPECT_EQ(ResultOf(create), 1);
    // Shared with the double, so a test can go on reading the calls through its own pointer. With
    // storesDouble false the record exists but nothing is attached to it.
    record = std::make_shared<escapetest::StoresDouble::Record>();
    // Has to come before Open(), since opening attaches the stores and loads the lists from them.
    if (storesDouble) m_object->SetStores(std::make_unique<escapetest::StoresDouble>(record));
  }
  // The object goes first, while its helper and printer handle still exist. The core kind is set
  // by a free function and not on the object, so it is put back to Unidrv for whatever runs next.
  ~EscapeObject() {
    m_object.reset();
    Otpf::SetCoreKind(kCoreKindUnidrv);
  }

  IUnknown* Helper() const { return m_helper.p; }
  HANDLE Printer() const { return m_printer->Get(); }
  CDdmEscapeInterface& Object() { return *m_object; }
  // Ends only the object; the printer handle and the helper stay usable, so a test can look at
  // what the object's end released.
  void Drop() { m_object.reset(); }

  // Sends the request; the result, or 0 when it was not recognised.
  LONG Send(std::vector<BYTE>& block, DWORD inputSize = 0xFFFFFFFF) {
    // 0xFFFFFFFF stands for the block's real length. Another value lets a test claim a shorter
    // input than the buffer holds.
    const DWORD size = inputSize == 0xFFFFFFFF ? static_cast<DWORD>(block.size()) : inputSize;
    // 0 is not one of the result codes, so it can stand for a request that was not recognised.
    // m_ps has to agree with the helper made in the constructor.
    return m_object->Dispatch(Helper(), kEscape, block.data(), size, m_ps) ? ResultOf(block) : 0;
  }
  // The block is local, so an answer written into its data area is lost; this overload suits
  // writes and checks of the result alone.
  LONG Send(WORD category, WORD function, DWORD param, const std::vector<BYTE>& data = {}) {
    std::vector<BYTE> block = MakeRequest(category, function, param, data);
    return Send(block);
  }
  LONG Open() { return Send(0, 1001, 0); }
  // A size query's answer (0 when it failed).
  DWORD Size(WORD function, DWORD param = 0) {
    // The answer comes back in the block's own size field. A true size of 0, as for an empty
    // security-marking copy, looks the same as a failure here.
    std::vector<BYTE> block = MakeRequest(1, function, param);
    return Send(block) == 1 ? SizeOf(block) : 0;
  }
  // A read of `size` bytes; empty when it failed.
  std::vector<BYTE> Read(WORD function, DWORD size, DWORD param = 0) {
    // The last argument gives the block a data area of that many bytes for the answer, which
    // starts after the 16-byte head.
    std::vector<BYTE> block = MakeRequest(2, function, param, {}, size);
    if (Send(block) != 1) return {};
    return std::vector<BYTE>(block.begin() + 16, block.end());
  }
  // Asks for the size first with the same parameter, because some functions, such as the number
  // lists, answer a different size for each parameter.
  std::vector<BYTE> ReadAll(WORD function, DWORD param = 0) { return Read(function, Size(function, param), param); }

  std::shared_ptr<escapetest::StoresDouble::Record> record;

 private:
  bool m_ps = false;
  // Members are destroyed in reverse order, so the printer handle outlives the helper made over it
  // and the object that uses both.
  std::unique_ptr<ottest::ScopedPrinter> m_printer;
  ottest::Ref<IUnknown> m_helper;
  std::unique_ptr<CDdmEscapeInterface> m_object;
};

class DdmEscapeInterfaceTest : public ottest::MachineRootTest {};

// An item block that sets one number.
std::vector<BYTE> NumberBlock(WORD number, LONG value) {
  // The block has an 8-byte head, one 12-byte entry and 4 bytes of data. The head holds the entry
  // count at 0 and the size of the data area at 4. The entry starts at 8 with the item number, and
  // its offset field at 16 stays 0, which places the value at the start of the data area, byte 20.
  // NumberBlock(11, 3) thus has 11 at byte 8 and 3 at byte 20.
  std::vector<BYTE> block(8 + 12 + 4, 0);
  const WORD one = 1;
  const DWORD four = 4;
  std::memcpy(block.data(), &one, 2);
  std::memcpy(block.data() + 4, &four, 4);
  std::memcpy(block.data() + 8, &number, 2);
  std::memcpy(block.data() + 10, &one, 2);
  std::memcpy(block.data() + 12, &four, 4);
  std::memcpy(block.data() + 20, &value, 4);
  return block;
}

TEST(DdmEscapeItemNumbers, TranslateByRunsAndBack) {
  struct Case {
    WORD number;
    WORD id;
  };
  // Item numbers and ids are separate ranges that overlap: number 4097 gives id 448, while number
  // 448 gives nothing, and 4129 is both a number (id 482) and the id of number 463. Neighbours
  // within a run keep their distance, as 289 and 290 do with 1832 and 1833. An id of 0 means the
  // number has no item.
  const Case cases[] = {{1, 1},       {25, 25},       {26, 0},        {448, 0},      {2400, 2400},  {289, 1832},
                        {290, 1833},  {337, 1829},    {378, 1830},    {415, 1834},   {434, 1853},   {4097, 448},
                        {4105, 458},  {4129, 482},    {463, 4129},    {981, 0},      {988, 1375},   {570, 0},
                        {571, 1880},  {823, 4368},    {832, 4145},    {1037, 456},   {1119, 5215},  {1282, 0},
                        {1674, 8215}, {36869, 29185}, {36874, 29194}, {9490, 29261}, {9502, 29306}, {8279, 0},
                        {0, 0},       {65535, 0}};
  for (const Case& c : cases) EXPECT_EQ(TranslateItemNumber(c.number), c.id) << c.number;
  // Back: the first pair that holds the id.
  EXPECT_EQ(ItemNumberOfId(1832), 289);
  EXPECT_EQ(ItemNumberOfId(448), 4097);
  EXPECT_EQ(ItemNumberOfId(456), 1037);
  EXPECT_EQ(ItemNumberOfId(4129), 463);
  EXPECT_EQ(ItemNumberOfId(29261), 9490);
  // 0 also means "none" in this direction, so id 26 and id 0 both give 0.
  EXPECT_EQ(ItemNumberOfId(26), 0);
  EXPECT_EQ(ItemNumberOfId(0), 0);
}

TEST_F(DdmEscapeInterfaceTest, CreateOnlyForItsRequestAndOnce) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("P"), ottest::kSampleDriver), ERROR_SUCCESS);
  ottest::ScopedPrinter printer(W("P"));
  struct Case {
    ULONG escape;
    WORD category;
    WORD function;
    DWORD inputSize;
  };
  // Each row departs from the accepted request (4608, category 0, function 1000, 16 bytes) in one
  // field, so each check is tested by itself.
  const Case refused[] = {{4609, 0, 1000, 16}, {kEscape, 0, 1001, 16}, {kEscape, 1, 1000, 16}, {kEscape, 0, 1000, 15}};
  for (const Case& c : refused) {
    std::vector<BYTE> block = MakeRequest(c.category, c.function, 0);
    EXPECT_EQ(CDdmEscapeInterface::Create(printer.Get(), nullptr, c.escape, block.data(), c.inputSize), nullptr);
    // MakeRequest leaves the result at 0 and a successful create writes 1, so 0 shows that the
    // block was left alone.
    EXPECT_EQ(ResultOf(block), 0);
  }

  EscapeObject object(W("Q"), ottest::kSampleDriver);
  // Not recognised: create again, requests out of the table, other escapes
  // and blocks too short for their head; nothing is written.
  struct Unknown {
    ULONG escape;
    WORD category;
    WORD function;
    DWORD inputSize;
  };
  // The two rows that claim 15 and 0 bytes hold requests that are known at full length; only the
  // missing head makes them unrecognised.
  const Unknown unknown[] = {{kEscape, 0, 1000, 16}, {kEscape, 0, 1003, 16}, {kEscape, 1, 6, 16},
                             {kEscape, 2, 12, 16},   {kEscape, 3, 5, 16},    {kEscape, 4, 1, 16},
                             {4609, 0, 1001, 16},    {kEscape, 0, 1001, 15}, {kEscape, 2, 2, 0}};
  for (const Unknown& u : unknown) {
    std::vector<BYTE> block = MakeRequest(u.category, u.function, 0);
    // A pattern other than 0, so that even a result of 0 written by mistake would show.
    std::memset(block.data(), 0x5A, 4);
    EXPECT_FALSE(object.Object().Dispatch(object.Helper(), u.escape, block.data(), u.inputSize, false))
        << u.category << "/" << u.function;
    EXPECT_EQ(ResultOf(block), 0x5A5A5A5A);
  }
}

TEST_F(DdmEscapeInterfaceTest, RequestsBeforeAnOpenFail) {
  EscapeObject object(W("P"), ottest::kSampleDriver);
  // These are all recognised, unlike the rows of the test above, so Dispatch returns true and
  // writes -10 instead of leaving the block untouched.
  const std::pair<WORD, WORD> requests[] = {
      {0, 1002}, {1, 1},  {1, 2},  {1, 3},  {1, 4}, {1, 5}, {1, 9}, {1, 14}, {2, 1}, {2, 2},  {2, 3},  {2, 4}, {2, 5},
      {2, 9},    {2, 11}, {2, 13}, {2, 14}, {3, 1}, {3, 2}, {3, 3}, {3, 4},  {3, 6}, {3, 10}, {3, 11}, {3, 12}};
  for (const auto& [category, function] : requests)
    EXPECT_EQ(object.Send(category, function, 1, std::vector<BYTE>(16, 0)), -10) << category << "/" << function;
  EXPECT_EQ(object.Open(), 1);
  EXPECT_EQ(object.Open(), -10);
  // Compared as a whole list: neither the early requests nor the refused second open may add a
  // recorded call. Attach comes first because the loads depend on the manager, printer and scope
  // it hands over.
  EXPECT_EQ(object.record->calls,
            (std::vector<std::string>{"Attach 0", "LoadFonts", "LoadWatermarks", "LoadSecurityMarking"}));
}

TEST_F(DdmEscapeInterfaceTest, OpenWithoutAPrivateDevmodeFailsAndKeepsNothing) {
  EscapeObject object(W("P"), ottest::kSampleDriver, 1, /*store=*/false);
  EXPECT_EQ(object.Open(), -10);
  // A failed open leaves the object in the state of one never opened, so a plain size query still
  // answers -10.
  EXPECT_EQ(object.Send(1, 2, 0), -10);
}

// Every result the requests give, in one walk over an opened object of the
// colour model and one of the monochrome model (which has no support
// information).
TEST_F(DdmEscapeInterfaceTest, EveryResultCode) {
  EscapeObject colour(W("C"), ottest::kSampleDriver);
  EscapeObject mono(W("M"), ottest::kSampleMonoDriver);
  ASSERT_EQ(colour.Open(), 1);
  ASSERT_EQ(mono.Open(), 1);
  const DWORD devmodeSize = colour.Size(2);
  // A private part must follow the public devmode; the rows below take their one-byte-off sizes
  // from this total.
  ASSERT_GT(devmodeSize, sizeof(DEVMODEW));
  auto query = [](const std::string& address, const std::string& community) {
    std::vector<BYTE> data(512, 0);
    std::memcpy(data.data(), address.data(), address.size());
    for (char c : community) data.push_back(static_cast<BYTE>(c));
    data.push_back(0);
    return data;
  };
  std::vector<BYTE> unterminated = query("192.0.2.1", "pub");
  // Drops the community's terminator, so the data ends right after "pub" at 515 bytes.
  unterminated.pop_back();
  struct Row {
    const char* what;
    bool onMono;
    WORD category;
    WORD function;
    DWORD param;
    std::vector<BYTE> data;
    LONG expected;
  };
  // Rows run in order on the same two objects, so a row that changes state affects those after it.
  // For category 2 the data only sets the size of the answer's buffer. Query failure n comes back
  // as -(26 + n): 1 gives -27 and 8 gives -34. An empty address or no data gives the same -28 as
  // failure 2.
  const std::vector<Row> rows = {
      {"devmode size", false, 1, 2, 0, {}, 1},
      {"support information on", false, 2, 13, 1, {}, 1},
      {"support information off", true, 2, 13, 1, {}, -35},
      {"support information of another kind", false, 2, 13, 2, {}, -4},
      {"devmode into too small a buffer", false, 2, 2, 0, std::vector<BYTE>(devmodeSize - 1), -5},
      {"margins into 7 bytes", false, 2, 11, 0, std::vector<BYTE>(7), -5},
      {"margins from 7 bytes", false, 3, 11, 0, std::vector<BYTE>(7), -5},
      {"devmode one byte too long", false, 3, 2, 0, std::vector<BYTE>(devmodeSize + 1), -8},
      {"devmode one byte too short", false, 3, 2, 0, std::vector<BYTE>(devmodeSize - 1), -8},
      {"items block of the wrong size", false, 2, 1, 0, std::vector<BYTE>(9), -10},
      {"number list of an unknown type", false, 2, 14, 3, std::vector<BYTE>(8), -12},
      {"size of a number list of an unknown type", false, 1, 14, 3, {}, -10},
      {"margins stored for no paper", false, 3, 10, 2, Text("31999"), -21},
      {"margins loaded for an unused paper", false, 3, 10, 1, Text("9"), -10},
      {"watermark not in the lists", false, 3, 6, 1, Text("Secret"), -22},
      {"predefined watermark added as a user one", false, 3, 6, 2, Text("Draft"), -10},
      {"watermark request without a choice", false, 3, 6, 0, Text("Draft"), -10},
      {"watermark name without its end", false, 3, 6, 1, {'D', 'r'}, -10},
      {"query answered", false, 3, 12, 0, query("192.0.2.1", "public"), 1},
      {"query, printer not opened", false, 3, 12, 0, query("closed", "public"), -26},
      {"query failure 1", false, 3, 12, 0, query("fail:1", "public"), -27},
      {"query failure 2", false, 3, 12, 0, query("fail:2", "public"), -28},
      {"query failure 3", false, 3, 12, 0, query("fail:3", "public"), -29},
      {"query failure 4", false, 3, 12, 0, query("fail:4", "public"), -30},
      {"query failure 5", false, 3, 12, 0, query("fail:5", "public"), -31},
      {"query failure 6", false, 3, 12, 0, query("fail:6", "public"), -32},
      {"query failure 7", false, 3, 12, 0, query("fail:7", "public"), -33},
      {"query failure 8", false, 3, 12, 0, query("fail:8", "public"), -34},
      {"query with an empty address", false, 3, 12, 0, query("", "public"), -28},
      {"query without data", false, 3, 12, 0, {}, -28},
      {"query whose address runs into the community", false, 3, 12, 0, std::vector<BYTE>(600, 'a'), -10},
      {"query whose community has no end", false, 3, 12, 0, unterminated, -10},
      {"security-marking copy emptied", false, 3, 4, 0, {}, -10},
      {"font pairs without their end", false, 3, 3, 0, {'A', 0, 'B', 0}, -10},
      {"save of the shared defaults through the object's handle", false, 0, 1002, 0, {}, 1},
  };
  for (const Row& row : rows) {
    EscapeObject& object = row.onMono ? mono : colour;
    EXPECT_EQ(object.Send(row.category, row.function, row.param, row.data), row.expected) << row.what;
  }
  // A size field beyond the escape's input fails without reading it.
  std::vector<BYTE> block = MakeRequest(2, 2, 0, {}, devmodeSize);
  // The size field claims the full devmode, but the stated input ends one byte earlier. The answer
  // is the general failure -10, not -5, which is for an honest but too small buffer.
  EXPECT_EQ(colour.Send(block, static_cast<DWORD>(block.size()) - 1), -10);
}

TEST_F(DdmEscapeInterfaceTest, SaveOfTheSharedDefaultsNeedsItsOwnHandle) {
  EscapeObject object(W("P"), ottest::kSampleDriver, 1);
  ASSERT_EQ(object.Open(), 1);
  // Removes the calls made by the open, so the list holds only what the saves do.
  object.record->calls.clear();
  EXPECT_EQ(object.Send(0, 1002, 0), -10);
  // The refusal comes before any store is written, so no half-finished save is left behind.
  EXPECT_TRUE(object.record->calls.empty());
  EXPECT_EQ(object.Send(0, 1002, 1), 1);
  // The three stores are saved first and the device capabilities are refreshed last.
  EXPECT_EQ(object.record->calls,
            (std::vector<std::string>{"SaveFonts", "SaveWatermarks", "SaveSecurityMarking", "Refresh 1"}));
}

// From its open's read to its end, through its saves, an object holds the
// lock of the printer's settings in its scope: another thread waits for it
// as another process does. An object that did not open holds nothing.
TEST_F(DdmEscapeInterfaceTest, AnOpenObjectHoldsTheSettingsLockOfItsScopeUntilItEnds) {
  // Tries the lock with a wait of 0, so a held lock gives false at once. It needs a thread of its
  // own because the object under test lives on the calling one. The join comes before `taken` is
  // read, so the two threads never touch it together.
  const auto freeElsewhere = [](HANDLE printer, SettingsScope scope) {
    bool taken = false;
    std::thread([&] {
      CSettingsLock other(printer, scope);
      std::string busy;
      taken = other.Acquire(busy, 0);
    }).join();
    return taken;
  };
  // Scope 0 goes with the user's lock and scope 1 with the printer's. The other lock has to stay
  // free throughout, which shows that the two scopes do not block each other.
  const struct {
    DWORD scope;
    SettingsScope held;
    SettingsScope other;
  } cases[] = {{0, SettingsScope::User, SettingsScope::Printer}, {1, SettingsScope::Printer, SettingsScope::User}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scope);
    EscapeObject object(c.scope == 0 ? W("Held0") : W("Held1"), ottest::kSampleDriver, c.scope);
    EXPECT_TRUE(freeElsewhere(object.Printer(), c.held));
    ASSERT_EQ(object.Open(), 1);
    EXPECT_FALSE(freeElsewhere(object.Printer(), c.held));
    EXPECT_TRUE(freeElsewhere(object.Printer(), c.other));
    // A save must not give up the lock, since the object stays open and may save again.
    EXPECT_EQ(object.Send(0, 1002, 1), 1);
    EXPECT_FALSE(freeElsewhere(object.Printer(), c.held));
    EXPECT_TRUE(freeElsewhere(object.Printer(), c.other));
    // Fetched before the drop, and still valid after it because the wrapper keeps the printer
    // open.
    const HANDLE printer = object.Printer();
    object.Drop();
    EXPECT_TRUE(freeElsewhere(printer, c.held));
  }
  EscapeObject unopened(W("Unopened"), ottest::kSampleDriver, 0, false);
  EXPECT_EQ(unopened.Open(), -10);
  EXPECT_TRUE(freeElsewhere(unopened.Printer(), SettingsScope::User));
}

TEST_F(DdmEscapeInterfaceTest, ItemsRoundTripAndSaveReachesTheNextObject) {
  EscapeObject object(W("P"), ottest::kSampleDriver);
  ASSERT_EQ(object.Open(), 1);
  const DWORD size = object.Size(1);
  ASSERT_GT(size, 8u);
  const std::vector<BYTE> items = object.Read(1, size);
  ASSERT_EQ(items.size(), size);
  // The items block must be asked for at its exact size. One byte too many fails as well as one
  // too few, unlike the devmode or the margins list, where a small buffer has its own result -5.
  EXPECT_TRUE(object.Read(1, size + 1).empty());
  EXPECT_TRUE(object.Read(1, size - 1).empty());

  // No scrambled password is handed out.
  WORD count = 0;
  std::memcpy(&count, items.data(), 2);
  ASSERT_GT(count, 0);
  bool hasCopies = false;
  for (WORD i = 0; i < count; ++i) {
    WORD number = 0;
    // Entries are 12 bytes each and follow the 8-byte head; the item number is an entry's first
    // word.
    std::memcpy(&number, items.data() + 8 + 12 * i, 2);
    EXPECT_FALSE(IsHiddenEscapeItem(TranslateItemNumber(number))) << number;
    hasCopies |= number == 11;
  }
  EXPECT_TRUE(hasCopies);

  // Written back unchanged and read again: the same block.
  EXPECT_EQ(object.Send(3, 1, 0, items), 1);
  EXPECT_EQ(object.Read(1, size), items);
  // An empty block changes nothing; a block whose value lies outside its
  // data area changes nothing either.
  EXPECT_EQ(object.Send(3, 1, 0, std::vector<BYTE>(8, 0)), 1);
  std::vector<BYTE> outside = items;
  const DWORD past = 0x7FFFFFF0;
  // Byte 16 is the first entry's offset into the data area; the new value points far beyond it.
  std::memcpy(outside.data() + 8 + 8, &past, 4);
  EXPECT_EQ(object.Send(3, 1, 0, outside), -10);
  std::vector<BYTE> wrongSum = items;
  // Byte 4 starts the size of the data area. Flipping its lowest bit makes it disagree with the
  // block's real length.
  wrongSum[4] ^= 1;
  EXPECT_EQ(object.Send(3, 1, 0, wrongSum), -10);
  EXPECT_EQ(object.Read(1, size), items);

  // Copies (number 11) set to 3, saved; a new object sees it.
  EXPECT_EQ(object.Send(3, 1, 0, NumberBlock(11, 3)), 1);
  // Only a number changed, so the block keeps its size and can be read with the earlier one.
  EXPECT_NE(object.Read(1, size), items);
  EXPECT_EQ(object.Send(0, 1002, 0), 1);
  EXPECT_EQ(object.Send(0, 1002, 0), 1);  // stays open

  std::vector<BYTE> create = MakeRequest(0, 1000, 0);
  // The first object is still open and holds the user's lock. Opening a second one for the same
  // scope works here because both live on one thread; another thread would find the lock taken.
  std::unique_ptr<CDdmEscapeInterface> next(CDdmEscapeInterface::Create(
      object.Printer(), object.Helper(), kEscape, create.data(), static_cast<DWORD>(create.size())));
  ASSERT_NE(next, nullptr);
  std::vector<BYTE> open = MakeRequest(0, 1001, 0);
  ASSERT_TRUE(next->Dispatch(object.Helper(), kEscape, open.data(), static_cast<DWORD>(open.size()), false));
  ASSERT_EQ(ResultOf(open), 1);
  std::vector<BYTE> read = MakeRequest(2, 1, 0, {}, size);
  ASSERT_TRUE(next->Dispatch(object.Helper(), kEscape, read.data(), static_cast<DWORD>(read.size()), false));
  ASSERT_EQ(ResultOf(read), 1);
  // The second object read its values from the printer's saved settings, so equality with the
  // first shows that the copies value of 3 was really stored.
  EXPECT_EQ(std::vector<BYTE>(read.begin() + 16, read.end()), object.Read(1, size));
}

// The object's own stores over the sample model: the watermark lists, the
// security-marking copy and the document-property file.
TEST_F(DdmEscapeInterfaceTest, OwnStoresOfTheSampleModel) {
  EscapeObject object(W("P"), ottest::kSampleDriver, 0, true, false, /*storesDouble=*/false);
  ASSERT_EQ(object.Open(), 1);
  // Splits the list of zero-terminated names, which ends with an empty one. For the bytes A 0 B 0
  // 0 it takes "A" at 0 and "B" at 2, then stops at the zero at 4.
  auto names = [&] {
    const std::vector<BYTE> bytes = object.ReadAll(5);
    std::vector<std::string> list;
    for (size_t at = 0; at < bytes.size() && bytes[at] != 0;) {
      list.emplace_back(reinterpret_cast<const char*>(bytes.data() + at));
      at += list.back().size() + 1;
    }
    return list;
  };
  const std::vector<std::string> predefined = names();
  ASSERT_FALSE(predefined.empty());
  // The parameter picks the action: 1 selects, 2 adds a user watermark, 4 deletes one. A
  // predefined name can be selected but not added again.
  EXPECT_EQ(object.Send(3, 6, 1, Text(predefined.front())), 1);
  EXPECT_EQ(object.Send(3, 6, 2, Text(predefined.front())), -10);
  EXPECT_EQ(object.Send(3, 6, 2, Text("Mine")), 1);
  std::vector<std::string> expected = predefined;
  expected.push_back("Mine");
  EXPECT_EQ(names(), expected);
  EXPECT_EQ(object.Send(3, 6, 4, Text("Mine")), 1);
  EXPECT_EQ(object.Send(3, 6, 1, Text("Mine")), -22);

  EXPECT_EQ(object.Send(3, 4, 0, {9, 8, 7}), 1);
  EXPECT_EQ(object.ReadAll(4), (std::vector<BYTE>{9, 8, 7}));

  // The devmode handed out with bit 1 names a file that lives as long as
  // the object.
  const std::vector<BYTE> devmode = object.ReadAll(2, 2);
  ASSERT_FALSE(devmode.empty());
  // The name is kept as UTF-16 text in the private devmode.
  WString text(devmode.size() / 2, 0);
  std::memcpy(text.data(), devmode.data(), text.size() * 2);
  std::optional<WString> file;
  // The text may begin at an odd byte of the private part, so the search runs once over the bytes
  // as they stand and once moved on by one byte.
  for (size_t shift = 0; shift < 2 && !file; ++shift) {
    WString view(text);
    if (shift == 1) {
      view.assign((devmode.size() - 1) / 2, 0);
      std::memcpy(view.data(), devmode.data() + 1, view.size() * 2);
    }
    const size_t at = view.find(W("ddm"));
    if (at == WString::npos) continue;
    // Looks back from "ddm" to the nearest drive prefix, where the path begins. Building the
    // string from c_str() below then cuts it at the path's own terminator.
    const size_t start = view.rfind(W("C:\\"), at);
    if (start != WString::npos) file = WString(view.c_str() + start);
  }
  ASSERT_TRUE(file.has_value());
  const WString wide = *file;
  const std::string path = WideToUtf8(wide);
  EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES) << path;
  object.Drop();
  // The file existed just before the drop, so its absence now shows that it went with the object.
  EXPECT_EQ(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES) << path;
}

TEST_F(DdmEscapeInterfaceTest, PostScriptCoreAndAChangedHelper) {
  EscapeObject object(W("P"), ottest::kSamplePsDriver, 0, true, /*ps=*/true);
  ASSERT_EQ(object.Open(), 1);
  const std::vector<BYTE> items = object.ReadAll(1);
  ASSERT_GT(items.size(), 8u);
  EXPECT_EQ(object.Send(3, 1, 0, items), 1);
  EXPECT_EQ(object.ReadAll(1), items);

  // Another helper of the same core: the object keeps it and reopens its
  // manager over it.
  ottest::Ref<IUnknown> other;
  ASSERT_EQ(pal::printcore::CreateCoreHelper(object.Printer(), nullptr, IID_IPrintCoreHelperPS, other.out(), nullptr),
            S_OK);
  std::vector<BYTE> block = MakeRequest(2, 1, 0, {}, static_cast<DWORD>(items.size()));
  // Calls Dispatch directly, because Send would pass the wrapper's own helper. The last argument
  // must be true to match the PostScript interface of the new helper.
  ASSERT_TRUE(object.Object().Dispatch(other.p, kEscape, block.data(), static_cast<DWORD>(block.size()), true));
  EXPECT_EQ(ResultOf(block), 1);
  EXPECT_EQ(std::vector<BYTE>(block.begin() + 16, block.end()), items);
}

TEST_F(DdmEscapeInterfaceTest, DevmodeReadAndWrite) {
  EscapeObject object(W("P"), ottest::kSampleDriver);
  ASSERT_EQ(object.Open(), 1);
  const std::vector<BYTE> devmode = object.ReadAll(2);
  ASSERT_FALSE(devmode.empty());
  // Bit 1: the copy handed out names the object's temporary file; the
  // object's own copy keeps its earlier name.
  const std::vector<BYTE> withFile = object.ReadAll(2, 2);
  ASSERT_EQ(withFile.size(), devmode.size());
  EXPECT_NE(withFile, devmode);
  // Asking for a file name alters only the copy handed out; a later plain read gives the same
  // bytes as before.
  EXPECT_EQ(object.ReadAll(2), devmode);
  // Bit 0 with a file named: its values are stored to it on a read and
  // loaded from it on a write.
  EXPECT_EQ(object.Send(3, 2, 1, withFile), 1);
  EXPECT_EQ(object.ReadAll(2, 1), withFile);
  EXPECT_EQ(object.ReadAll(2), withFile);
  // Writing back the earlier devmode also takes the file name out of the object's copy again.
  EXPECT_EQ(object.Send(3, 2, 1, devmode), 1);
  EXPECT_EQ(object.ReadAll(2), devmode);

  // Sizes that no longer describe the stored copy, or a plug-in block that
  // is gone: refused, the earlier copy kept.
  auto changed = [&](size_t at, BYTE value) {
    std::vector<BYTE> bytes = devmode;
    bytes[at] = value;
    return bytes;
  };
  const size_t dmSizeAt = offsetof(DEVMODEW, dmSize);
  const size_t dmDriverExtraAt = offsetof(DEVMODEW, dmDriverExtra);
  // The total length stays right, so these get past the -8 check and fail on the fields inside.
  // The first raises dmSize by 2, the second lowers dmDriverExtra by 4, and the third sets its
  // high byte to 0xFF, which claims at least 65280 extra bytes.
  for (const std::vector<BYTE>& bad : {changed(dmSizeAt, static_cast<BYTE>(devmode[dmSizeAt] + 2)),
                                       changed(dmDriverExtraAt, static_cast<BYTE>(devmode[dmDriverExtraAt] - 4)),
                                       changed(dmDriverExtraAt + 1, 0xFF)}) {
    EXPECT_EQ(object.Send(3, 2, 0, bad), -10);
    EXPECT_EQ(object.ReadAll(2), devmode);
  }
  std::vector<BYTE> noBlock = devmode;
  // Clears everything behind the public part while both size fields stay correct, so only the
  // missing private content can cause the refusal.
  std::fill(noBlock.begin() + sizeof(DEVMODEW), noBlock.end(), 0);
  EXPECT_EQ(object.Send(3, 2, 0, noBlock), -10);
  EXPECT_EQ(object.ReadAll(2), devmode);
}

TEST_F(DdmEscapeInterfaceTest, MarginEntries) {
  EscapeObject object(W("P"), ottest::kSampleDriver);
  ASSERT_EQ(object.Open(), 1);
  // The list holds paper numbers as zero-terminated text and ends with one more zero. "0" stands
  // for all other sizes and is listed even when no paper has an entry.
  const std::vector<BYTE> none = {'0', 0, 0};
  EXPECT_EQ(object.Size(9), 3u);
  EXPECT_EQ(object.ReadAll(9), none);

  // Sets the devmode's current margins, four 16-bit values in 8 bytes. Function 10 then stores
  // them for a paper (parameter 2), loads them back (1) or removes the paper's entry (4).
  auto setMargins = [&](SHORT left, SHORT top, SHORT right, SHORT bottom) {
    std::vector<BYTE> data(8);
    const SHORT values[] = {left, top, right, bottom};
    std::memcpy(data.data(), values, 8);
    return object.Send(3, 11, 0, data);
  };
  auto margins = [&]() {
    const std::vector<BYTE> bytes = object.Read(11, 8);
    std::vector<SHORT> values(4);
    // A failed read leaves four zeros, which match none of the margins set below.
    if (bytes.size() == 8) std::memcpy(values.data(), bytes.data(), 8);
    return values;
  };
  // A4 is paper number 9: its entry takes the first free one.
  ASSERT_EQ(setMargins(10, 20, 30, 40), 1);
  EXPECT_EQ(object.Send(3, 10, 2, Text("9")), 1);
  EXPECT_EQ(object.ReadAll(9), (std::vector<BYTE>{'9', 0, '0', 0, 0}));
  ASSERT_EQ(setMargins(1, 2, 3, 4), 1);
  EXPECT_EQ(object.Send(3, 10, 2, Text("0")), 1);  // the other sizes
  EXPECT_EQ(object.Send(3, 10, 1, Text("9")), 1);
  // The current margins were 1, 2, 3, 4 just before, so 10, 20, 30, 40 can only have come from the
  // entry for paper 9.
  EXPECT_EQ(margins(), (std::vector<SHORT>{10, 20, 30, 40}));
  EXPECT_EQ(object.Send(3, 10, 1, Text("0")), 1);
  EXPECT_EQ(margins(), (std::vector<SHORT>{1, 2, 3, 4}));
  // Storing again for A4 rewrites its own entry.
  ASSERT_EQ(setMargins(11, 21, 31, 41), 1);
  EXPECT_EQ(object.Send(3, 10, 2, Text("9")), 1);
  EXPECT_EQ(object.ReadAll(9), (std::vector<BYTE>{'9', 0, '0', 0, 0}));

  // Removed: no longer listed, and loading it fails.
  EXPECT_EQ(object.Send(3, 10, 4, Text("9")), 1);
  EXPECT_EQ(object.ReadAll(9), none);
  EXPECT_EQ(object.Send(3, 10, 1, Text("9")), -10);
  EXPECT_EQ(object.Send(3, 10, 4, Text("9")), -10);
  EXPECT_EQ(object.Send(3, 10, 4, Text("0")), -10);  // the other sizes stay

  // Six papers fill the six entries; a seventh finds none free.
  const char* papers[] = {"9", "11", "1", "5", "13", "8"};
  for (const char* paper : papers) EXPECT_EQ(object.Send(3, 10, 2, Text(paper)), 1) << paper;
  // The entry of paper 9 was freed above, so all six were available to the loop and are now in
  // use.
  EXPECT_EQ(object.Send(3, 10, 2, Text("7")), -10);
  // Four one-digit numbers take 2 bytes each, "11" and "13" take 3 each, and "0" with the closing
  // zero takes 3: 17 bytes in all.
  EXPECT_EQ(object.Size(9), 2u + 2 + 2 + 2 + 3 + 3 + 3);
  EXPECT_EQ(object.Read(9, object.Size(9) - 1), std::vector<BYTE>());
  // Read() hides the reason for a failure, so the same short buffer is sent again to check that
  // the result is -5.
  EXPECT_EQ(object.Send(2, 9, 0, std::vector<BYTE>(object.Size(9) - 1)), -5);
}

TEST_F(DdmEscapeInterfaceTest, ListsAndCopies) {
  EscapeObject object(W("P"), ottest::kSampleDriver);
  ASSERT_EQ(object.Open(), 1);
  // Font pairs: merged in, listed in name order; a list without its end
  // keeps the pairs read before.
  EXPECT_EQ(object.Size(3), 1u);
  const std::vector<BYTE> pairs = {'B', 0, 'x', 0, 'A', 0, 'y', 'z', 0, 0};
  EXPECT_EQ(object.Send(3, 3, 0, pairs), 1);
  EXPECT_EQ(object.Send(3, 3, 0, {'C', 0, 'w', 0, 'D', 0}), -10);
  // The pairs come from a map sorted by TrueType name, so A precedes B although B was sent first.
  // C stands here because its pair was complete before the list broke off at D.
  const std::vector<BYTE> listed = {'A', 0, 'y', 'z', 0, 'B', 0, 'x', 0, 'C', 0, 'w', 0, 0};
  EXPECT_EQ(object.Size(3), listed.size());
  EXPECT_EQ(object.ReadAll(3), listed);
  EXPECT_EQ(object.Send(2, 3, 0, std::vector<BYTE>(listed.size() - 1)), -5);

  // Security-marking copy: exact bytes.
  EXPECT_EQ(object.Size(4), 0u);
  EXPECT_EQ(object.Send(3, 4, 0, {1, 2, 0, 3}), 1);
  EXPECT_EQ(object.Size(4), 4u);
  EXPECT_EQ(object.ReadAll(4), (std::vector<BYTE>{1, 2, 0, 3}));
  EXPECT_EQ(object.Send(2, 4, 0, std::vector<BYTE>(3)), -5);

  // Watermarks: added, selected, deleted; the names list defaults first.
  EXPECT_EQ(object.Send(3, 6, 2, Text("Mine")), 1);
  EXPECT_EQ(object.Send(3, 6, 3, Text("Mine")), 1);  // select counts first
  EXPECT_EQ(object.Size(5), std::string("Confidential").size() + 1 + 6 + 5 + 1);
  // The length is given because the text has zeros inside; without it the string would stop after
  // "Confidential". The count is 13 + 6 + 5 + 1 = 25.
  const std::string names("Confidential\0Draft\0Mine\0\0", 25);
  EXPECT_EQ(object.ReadAll(5), std::vector<BYTE>(names.begin(), names.end()));
  EXPECT_EQ(object.Send(3, 6, 4, Text("Mine")), 1);
  EXPECT_EQ(object.Send(3, 6, 4, Text("Mine")), -22);

  // Item-number lists.
  EXPECT_EQ(object.Size(14, 4), 8u);
  // The list is made of 16-bit little-endian numbers: 0x21, 2 is 0x0221, or 545, and the four run
  // up to 548.
  EXPECT_EQ(object.Read(14, 8, 4), (std::vector<BYTE>{0x21, 2, 0x22, 2, 0x23, 2, 0x24, 2}));
  EXPECT_EQ(object.Send(2, 14, 4, std::vector<BYTE>(7)), -5);
  // With no data area at all the answer is -10; the "too small" result -5 needs a buffer that is
  // there but short.
  EXPECT_EQ(object.Send(2, 14, 4, {}), -10);
  const DWORD type2 = object.Size(14, 2);
  // Each number takes two bytes, so the size must be even. An empty list is accepted here, and
  // then there is nothing to read.
  EXPECT_EQ(type2 % 2, 0u);
  if (type2 != 0) {
    EXPECT_EQ(object.Read(14, type2, 2).size(), type2);
  }
}

}  // namespace
