/*
 * Tests the owning and the borrowing pointer list with a small element that writes its name into a
 * vector when released, so a test can tell who let go of what, and in which order. Covered are
 * pushes and removals at both ends, walking and taking out through positions, release of a whole
 * list, and behaviour when memory runs out. The allocation limit would outlast a test, so the
 * fixture resets it.
 */
#include "mgmt/common/PmsPointerList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mgmt/common/PmcMemory.h"
#include "mgmt/snmp/PmsSnmpPacket.h"
#include "mgmt/testing/PmsTestSupport.h"
#include "tests/support/MachineRoot.h"

using namespace pmstest;

namespace {

class PmsPointerListTest : public ottest::MachineRootTest {
 protected:
  // Lifts the limit even when a failed ASSERT leaves a test early, so later tests can allocate
  // again.
  void TearDown() override { pmc_set_alloc_limit(-1); }
};

// An element that records its release.
class Item {
 public:
  Item(std::string name, std::vector<std::string>* released) : m_name(std::move(name)), m_released(released) {}
  void release() {
    m_released->push_back(m_name);
    delete this;
  }
  const std::string& name() const { return m_name; }

 private:
  // Private, so an Item cannot sit on the stack or be deleted from outside; it has to go through
  // release(), which records it.
  ~Item() = default;
  std::string m_name;
  std::vector<std::string>* m_released;
};

using ItemList = CPmsOwningPointerList<Item>;

std::vector<std::string> Walk(const IPmsPointerList<Item>& list) {
  std::vector<std::string> names;
  // get() gives null past the last element, which ends the loop; the position is a separate object
  // and has to be handed back to the list.
  CPmsListPosition* position = list.create_position(nullptr);
  for (Item* item; (item = list.get(position)) != nullptr; list.next(position)) names.push_back(item->name());
  list.release_position(position);
  return names;
}

}  // namespace

TEST_F(PmsPointerListTest, PushesKeepTheirEnds) {
  // Declared before the list, so it is still there if the list's destructor releases elements that
  // write into it.
  std::vector<std::string> released;
  ItemList list;
  CPmsListPosition* empty = list.create_position(nullptr);
  EXPECT_EQ(list.get(empty), nullptr);
  list.release_position(empty);
  ASSERT_EQ(list.push_front(new Item("a", &released)), 0);
  ASSERT_EQ(list.push_front(new Item("b", &released)), 0);
  ASSERT_EQ(list.push_back(new Item("c", &released)), 0);
  // Two pushes to the front reverse their order: a, then b before a, then c behind both.
  EXPECT_EQ(Walk(list), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(list.count(), 3u);
  EXPECT_EQ(list.push_back(nullptr), -2);
  EXPECT_EQ(list.push_front(nullptr), -2);
  EXPECT_EQ(list.count(), 3u);
  list.remove_front();
  list.remove_back();
  EXPECT_EQ(released, (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(Walk(list), (std::vector<std::string>{"a"}));
  list.clear();
  EXPECT_EQ(list.count(), 0u);
  list.remove_front();  // nothing on an empty list
  list.remove_back();
  EXPECT_EQ(released, (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(PmsPointerListTest, PositionsWalkAndTakeOut) {
  std::vector<std::string> released;
  ItemList list;
  for (const char* name : {"x", "y", "z"}) list.push_back(new Item(name, &released));
  CPmsListPosition* position = list.create_position(nullptr);
  list.next(position);
  Item* middle = list.get(position);
  ASSERT_NE(middle, nullptr);
  // Takes y out without releasing it and leaves the position on z, so a loop that removes must not
  // call next() as well.
  list.remove_at(position);
  EXPECT_EQ(list.count(), 2u);
  EXPECT_TRUE(released.empty());  // the caller owns it now
  ASSERT_NE(list.get(position), nullptr);
  EXPECT_EQ(list.get(position)->name(), "z");
  middle->release();
  list.next(position);
  EXPECT_EQ(list.get(position), nullptr);
  list.next(position);  // at the end it stays there
  EXPECT_EQ(list.get(position), nullptr);
  list.remove_at(position);  // nothing at the end
  EXPECT_EQ(list.count(), 2u);
  list.rewind(position);
  EXPECT_EQ(list.get(position)->name(), "x");
  list.release_position(position);
  list.rewind(nullptr);
  list.next(nullptr);
  list.remove_at(nullptr);
  list.release_position(nullptr);
  EXPECT_EQ(list.get(nullptr), nullptr);
  IPmsPointerList<Item>* asInterface = &list;
  (void)asInterface;
}

TEST_F(PmsPointerListTest, ReleasingAListReleasesWhatItHolds) {
  std::vector<std::string> released;
  auto* list = new ItemList();
  list->push_back(new Item("1", &released));
  list->push_back(new Item("2", &released));
  list->release();
  EXPECT_EQ(released, (std::vector<std::string>{"1", "2"}));

  // A packet list owns its packets with their PDUs and targets (checked for
  // leaks by the sanitizer).
  int rc = 1;
  IPmsSnmpPacketList* packets = pms_create_packet_list(&rc);
  ASSERT_NE(packets, nullptr);
  EXPECT_EQ(rc, 0);
  for (int i = 0; i < 2; ++i) {
    IPmsSnmpPacket* packet = pms_create_packet(nullptr);
    packet->set_pdu(Pdu(PMS_PDU_RESPONSE, i).release());
    packet->set_target(Target(PMS_SNMP_V1, "public").release());
    ASSERT_EQ(packets->push_back(packet), 0);
  }
  EXPECT_EQ(packets->count(), 2u);
  packets->release();
  IPmsPduList* pdus = pms_create_pdu_list(&rc);
  ASSERT_NE(pdus, nullptr);
  pdus->push_back(pms_create_pdu(nullptr));
  pdus->release();
}

TEST_F(PmsPointerListTest, ShortageLeavesTheListAsItWas) {
  std::vector<std::string> released;
  ItemList list;
  list.push_back(new Item("kept", &released));
  Item* extra = new Item("extra", &released);
  pmc_set_alloc_limit(0);
  // A failed push leaves ownership with the caller, which is why extra is released by hand below.
  EXPECT_EQ(list.push_back(extra), -3);
  // Starts at 0 so the -3 checked below must come from the call.
  int rc = 0;
  EXPECT_EQ(list.create_position(&rc), nullptr);
  EXPECT_EQ(rc, -3);
  EXPECT_EQ(pms_create_packet_list(&rc), nullptr);
  EXPECT_EQ(rc, -3);
  pmc_set_alloc_limit(-1);
  EXPECT_EQ(list.count(), 1u);
  extra->release();
  // The family list of the registry only points at its elements.
  CPmsPointerList<Item> borrowing(CPmsBorrowingElementTraits<Item>::instance());
  Item* item = new Item("borrowed", &released);
  borrowing.push_back(item);
  borrowing.clear();
  // Only extra is there: clear() on the borrowing list dropped its pointer and left the element
  // alone, and kept is still held by list.
  EXPECT_EQ(released, (std::vector<std::string>{"extra"}));
  EXPECT_EQ(&borrowing.get_element_traits(), &CPmsBorrowingElementTraits<Item>::instance());
  item->release();
}
