// Variable bindings, binding lists, PDUs and packets.

#include "mgmt/snmp/PmsPdu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mgmt/common/PmcMemory.h"
#include "mgmt/snmp/PmsSnmpPacket.h"
#include "mgmt/testing/PmsTestSupport.h"
#include "tests/support/MachineRoot.h"

using namespace pmstest;

namespace {

class PmsPduTest : public ottest::MachineRootTest {
 protected:
  // Some tests end with the limit still lowered and count on this to lift it.
  void TearDown() override { pmc_set_alloc_limit(-1); }
};

// Entry i is named 1.3.6.1.2.1.1.(i+1).0 and holds the integer i, so List(2) gives .1.0 with 0 and
// .2.0 with 1. The list takes over both new objects.
Ptr<IPmsVarBindList> List(size_t count) {
  Ptr<IPmsVarBindList> list(pms_create_varbind_list(nullptr));
  for (size_t i = 0; i < count; ++i) {
    std::string name = "1.3.6.1.2.1.1." + std::to_string(i + 1) + ".0";
    list->add(pms_create_oid_from_text(name.c_str(), nullptr),
              pms_create_value_int(static_cast<int>(i), PMS_TYPE_INTEGER, nullptr));
  }
  return list;
}

// Reduces a list to its names in order, so that a whole sequence can be checked in one comparison.
std::vector<std::string> Names(const IPmsVarBindList* list) {
  std::vector<std::string> names;
  for (size_t i = 0; i < list->count(); ++i) names.push_back(Text(list->get(i)->get_name()));
  return names;
}

}  // namespace

TEST_F(PmsPduTest, NewAndClearedPdus) {
  auto pdu = Pdu(PMS_PDU_UNSET, 0);
  EXPECT_EQ(pdu->get_type(), PMS_PDU_UNSET);
  EXPECT_EQ(pdu->get_error_status(), 0);
  EXPECT_EQ(pdu->get_error_index(), 0);
  EXPECT_EQ(pdu->get_varbind_list(), nullptr);
  pdu->set_type(PMS_PDU_GET);
  pdu->set_request_id(99);
  pdu->set_error_status(3);
  pdu->set_error_index(2);
  Bind(pdu.get(), "1.3.6.1.2.1.1.1.0", nullptr);  // creates the list
  ASSERT_NE(pdu->get_varbind_list(), nullptr);
  // release() gives up the Ptr's ownership because the PDU takes the value over; with get() both
  // would free it.
  pdu->set_timestamp(Value(PMS_TYPE_TIME_TICKS, "1").release());
  pdu->clear();
  EXPECT_EQ(pdu->get_type(), PMS_PDU_UNSET);
  // A cleared PDU differs from a new one: the status is -1, not 0, and the request id 99 survives.
  EXPECT_EQ(pdu->get_error_status(), -1);
  EXPECT_EQ(pdu->get_error_index(), 0);
  EXPECT_EQ(pdu->get_request_id(), 99);
  EXPECT_EQ(pdu->get_varbind_list(), nullptr);
  EXPECT_EQ(pdu->get_timestamp(), nullptr);
  EXPECT_EQ(pdu->take_front_varbind(), nullptr);
  // Without a list the call returns before touching its out pointers, so null is allowed for both.
  EXPECT_FALSE(pdu->take_front_varbind_parts(nullptr, nullptr));
}

TEST_F(PmsPduTest, BindingWithoutValueHoldsNull) {
  Ptr<IPmsVarBind> binding(pms_create_varbind(nullptr));
  EXPECT_EQ(binding->get_name(), nullptr);
  EXPECT_EQ(binding->get_value(), nullptr);
  // A missing value is replaced by one of the Null type, so a binding that was set has a value to
  // ask for its type.
  ASSERT_EQ(binding->set(pms_create_oid_from_text("1.3.6.1", nullptr), nullptr), 0);
  ASSERT_NE(binding->get_value(), nullptr);
  EXPECT_EQ(binding->get_value()->get_type(), PMS_TYPE_NULL);
  // Handing it what it holds keeps both alive.
  ASSERT_EQ(binding->set(binding->get_name(), binding->get_value()), 0);
  binding->set_name(binding->get_name());
  binding->set_value(binding->get_value());
  EXPECT_EQ(Text(binding->get_name()), "1.3.6.1");
  binding->set_value(Value(PMS_TYPE_INTEGER, "5").release());
  binding->set_status(7);
  Ptr<IPmsVarBind> copy(binding->clone(nullptr));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Text(copy->get_value()), "5");
  EXPECT_FALSE(copy->equals(binding.get()));  // the status is not copied
  copy->set_status(7);
  EXPECT_TRUE(copy->equals(binding.get()));
  EXPECT_FALSE(copy->equals(nullptr));
  IPmsObjectId* name = nullptr;
  IPmsSnmpValue* value = nullptr;
  // Ownership goes to the two pointers, which is why they are wrapped in Ptr right below.
  binding->detach(&name, &value);
  EXPECT_EQ(binding->get_name(), nullptr);
  Ptr<IPmsObjectId> ownedName(name);
  Ptr<IPmsSnmpValue> ownedValue(value);
  EXPECT_EQ(Text(ownedValue.get()), "5");
  copy->detach(nullptr, nullptr);  // released
  EXPECT_EQ(copy->get_value(), nullptr);
}

TEST_F(PmsPduTest, StatusesFromAnErrorMarkTheFailingBinding) {
  auto list = List(5);
  // The error index counts from 1: index 3 marks the entry at position 2 with status 2, and the
  // others get 100.
  list->set_statuses_from_error(2, 3);
  std::vector<int> statuses;
  for (size_t i = 0; i < 5; ++i) statuses.push_back(list->get(i)->get_status());
  EXPECT_EQ(statuses, (std::vector<int>{100, 100, 2, 100, 100}));
  // Index 0 names no binding, so all five get 100 and the status 2 appears nowhere.
  list->set_statuses_from_error(2, 0);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(list->get(i)->get_status(), 100);
  list->set_statuses_from_error(5, 6);  // beyond the list: none is the failing one
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(list->get(i)->get_status(), 100);
  list->set_statuses(0);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(list->get(i)->get_status(), 0);
}

TEST_F(PmsPduTest, ListsSplitAndCloneRanges) {
  auto two = List(2);
  int rc = 1;
  // Asking for 3 of 2 is no error: both bindings move over and the source is left empty.
  Ptr<IPmsVarBindList> front(two->split_front(3, &rc));
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(front->count(), 2u);
  EXPECT_EQ(two->count(), 0u);

  auto three = List(3);
  // The start counts from 0 and the count is cut at the end: from position 1, only two of the ten
  // asked for exist.
  Ptr<IPmsVarBindList> range(three->clone_range(1, 10, &rc));
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(Names(range.get()), (std::vector<std::string>{"1.3.6.1.2.1.1.2.0", "1.3.6.1.2.1.1.3.0"}));
  // The clone holds bindings of its own, so changing one list cannot change the other.
  EXPECT_NE(range->get(0), three->get(1));
  // A start equal to the count is already out of range and gives -2, not an empty list.
  EXPECT_EQ(three->clone_range(3, 1, &rc), nullptr);
  EXPECT_EQ(rc, -2);
  Ptr<IPmsVarBindList> all(three->clone(&rc));
  EXPECT_TRUE(all->equals(three.get()));
  // An empty list clones to an empty list; null is kept for failure.
  Ptr<IPmsVarBindList> empty(List(0)->clone(&rc));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->count(), 0u);
  EXPECT_FALSE(all->equals(empty.get()));
  EXPECT_FALSE(all->equals(nullptr));

  // Unlike clone_range, splitting moves the binding out, so three drops to two entries.
  Ptr<IPmsVarBindList> one(three->split_front(1, &rc));
  EXPECT_EQ(Names(one.get()), (std::vector<std::string>{"1.3.6.1.2.1.1.1.0"}));
  EXPECT_EQ(three->count(), 2u);

  // A clone that runs out of memory half-way leaves nothing behind.
  pmc_set_alloc_limit(4);
  // The clone fails as a whole with null and -3; a shorter list is not handed out. The limit then
  // stays lowered until TearDown.
  EXPECT_EQ(all->clone(&rc), nullptr);
  EXPECT_EQ(rc, -3);
}

TEST_F(PmsPduTest, ListsAddRemoveAndTake) {
  Ptr<IPmsVarBindList> list(pms_create_varbind_list(nullptr));
  // A binding needs a name, whereas a null value is accepted, as the adds below show.
  EXPECT_EQ(list->add(nullptr, nullptr), -2);
  EXPECT_EQ(list->append(nullptr), -2);
  EXPECT_EQ(list->prepend(nullptr), -2);
  ASSERT_EQ(list->add(pms_create_oid_from_text("2", nullptr), nullptr), 0);
  ASSERT_EQ(list->add_front(pms_create_oid_from_text("1", nullptr), nullptr), 0);
  Ptr<IPmsVarBind> last(pms_create_varbind(nullptr));
  last->set(pms_create_oid_from_text("3", nullptr), nullptr);
  // The list takes the binding over, so the Ptr has to let go of it.
  ASSERT_EQ(list->append(last.release()), 0);
  Ptr<IPmsVarBind> first(pms_create_varbind(nullptr));
  first->set(pms_create_oid_from_text("0", nullptr), nullptr);
  ASSERT_EQ(list->prepend(first.release()), 0);
  EXPECT_EQ(Names(list.get()), (std::vector<std::string>{"0", "1", "2", "3"}));

  // Four entries end at position 3, so 4 is refused.
  EXPECT_EQ(list->remove(4, nullptr), -2);
  IPmsVarBind* removed = nullptr;
  // With an out pointer the removed binding goes to the caller, who must release it.
  ASSERT_EQ(list->remove(1, &removed), 0);
  Ptr<IPmsVarBind> owned(removed);
  EXPECT_EQ(Text(owned->get_name()), "1");
  // Positions have moved up since the last removal: the list is now 0, 2, 3, so position 2 is the
  // binding named 3.
  ASSERT_EQ(list->remove(2, nullptr), 0);
  EXPECT_EQ(Names(list.get()), (std::vector<std::string>{"0", "2"}));
  EXPECT_EQ(list->get(2), nullptr);

  IPmsObjectId* name = nullptr;
  IPmsSnmpValue* value = nullptr;
  ASSERT_TRUE(list->take_front_parts(&name, &value));
  Ptr<IPmsObjectId> ownedName(name);
  Ptr<IPmsSnmpValue> ownedValue(value);
  EXPECT_EQ(Text(ownedName.get()), "0");
  Ptr<IPmsVarBind> front(list->take_front());
  EXPECT_EQ(Text(front->get_name()), "2");
  // Both ways of taking from an empty list report it without an error code, by null and by false.
  EXPECT_EQ(list->take_front(), nullptr);
  EXPECT_FALSE(list->take_front_parts(nullptr, nullptr));

  // An add that cannot be done leaves name and value with the caller.
  auto oid = Oid("9");
  auto integer = Value(PMS_TYPE_INTEGER, "9");
  pmc_set_alloc_limit(0);
  // get() is right here only because the add must fail: the Ptrs remain the owners, and the text
  // read below shows that the name was not released.
  EXPECT_EQ(list->add(oid.get(), integer.get()), -3);
  pmc_set_alloc_limit(-1);
  EXPECT_EQ(Text(oid.get()), "9");
  EXPECT_EQ(list->count(), 0u);
}

TEST_F(PmsPduTest, TimeStampAndTrapOidMustHaveTheirTypes) {
  auto pdu = Pdu(PMS_PDU_TRAP, 0);
  ASSERT_EQ(pdu->set_timestamp(Value(PMS_TYPE_TIME_TICKS, "10").release()), 0);
  auto integer = Value(PMS_TYPE_INTEGER, "11");
  // Passed with get(), since a refused value stays with the caller; the earlier 10 must remain.
  EXPECT_EQ(pdu->set_timestamp(integer.get()), -2);
  EXPECT_EQ(Text(pdu->get_timestamp()), "10");
  auto ticks = Value(PMS_TYPE_TIME_TICKS, "12");
  EXPECT_EQ(pdu->set_trap_oid(ticks.get()), -2);
  EXPECT_EQ(pdu->set_trap_oid(nullptr), -2);
  // Made through the general value factory, so set_trap_oid has to find the identifier interface
  // behind a plain value pointer.
  Ptr<IPmsSnmpValue> oidValue(pms_create_value_from_text("1.3.6.1.6.3.1.1.5.1", PMS_TYPE_OBJECT_ID, nullptr));
  ASSERT_EQ(pdu->set_trap_oid(oidValue.release()), 0);
  EXPECT_EQ(Text(pdu->get_trap_oid()), "1.3.6.1.6.3.1.1.5.1");
  // The PDU must notice its own object, otherwise it would release the very one it goes on to
  // hold.
  ASSERT_EQ(pdu->set_trap_oid(pdu->get_trap_oid()), 0);  // its own: kept
  EXPECT_EQ(Text(pdu->get_trap_oid()), "1.3.6.1.6.3.1.1.5.1");
  // Taking moves the ownership out, so the PDU holds null afterwards and the Ptr releases the
  // object.
  Ptr<IPmsObjectId> taken(pdu->take_trap_oid());
  EXPECT_EQ(pdu->get_trap_oid(), nullptr);
  Ptr<IPmsSnmpValue> stamp(pdu->take_timestamp());
  EXPECT_EQ(Text(stamp.get()), "10");
}

TEST_F(PmsPduTest, CopyHeaderKeepsWhatTheOtherLacks) {
  auto mine = Pdu(PMS_PDU_TRAP, 1);
  mine->set_timestamp(Value(PMS_TYPE_TIME_TICKS, "100").release());
  auto other = Pdu(PMS_PDU_RESPONSE, 2);
  other->set_error_status(5);
  other->set_error_index(4);
  other->set_trap_oid(Oid("1.3.6.1.4.1.99.0.1").release());
  // The two PDUs lack different things: the other has no timestamp, so mine keeps its 100, and
  // mine has no trap OID, so it gains one. Type, request id and error fields are overwritten in
  // any case.
  ASSERT_EQ(mine->copy_header(other.get()), 0);
  EXPECT_EQ(mine->get_type(), PMS_PDU_RESPONSE);
  EXPECT_EQ(mine->get_request_id(), 2);
  EXPECT_EQ(mine->get_error_status(), 5);
  EXPECT_EQ(mine->get_error_index(), 4);
  EXPECT_EQ(Text(mine->get_timestamp()), "100");
  EXPECT_EQ(Text(mine->get_trap_oid()), "1.3.6.1.4.1.99.0.1");
  // Different pointers prove a clone; a shared object would be released twice.
  EXPECT_NE(mine->get_trap_oid(), other->get_trap_oid());
  EXPECT_EQ(mine->copy_header(nullptr), -2);

  Bind(other.get(), "1.3.6.1.2.1.1.5.0", Value(PMS_TYPE_OCTET_STRING, "name"));
  // Copies the bindings as well, which copy_header leaves alone.
  ASSERT_EQ(mine->copy_from(other.get()), 0);
  EXPECT_TRUE(mine->get_varbind_list()->equals(other->get_varbind_list()));
  int rc = 1;
  Ptr<IPmsPdu> clone(other->clone(&rc));
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(clone->equals(other.get()));
}

TEST_F(PmsPduTest, EqualityDependsOnTheType) {
  auto a = Pdu(PMS_PDU_RESPONSE, 1);
  auto b = Pdu(PMS_PDU_RESPONSE, 2);
  Bind(a.get(), "1.3.6.1.2.1.1.3.0", Value(PMS_TYPE_TIME_TICKS, "5"));
  Bind(b.get(), "1.3.6.1.2.1.1.3.0", Value(PMS_TYPE_TIME_TICKS, "5"));
  // Same type and bindings, but request ids 1 and 2: enough to differ for a response.
  EXPECT_FALSE(a->equals(b.get()));
  b->set_request_id(1);
  EXPECT_TRUE(a->equals(b.get()));

  auto t1 = Pdu(PMS_PDU_TRAP, 1);
  auto t2 = Pdu(PMS_PDU_TRAP, 2);
  for (IPmsPdu* t : {t1.get(), t2.get()}) {
    t->set_timestamp(Value(PMS_TYPE_TIME_TICKS, "9").release());
    t->set_trap_oid(Oid("1.3.6.1.6.3.1.1.5.0.1").release());
    Bind(t, "1.3.6.1.2.1.1.3.0", Value(PMS_TYPE_INTEGER, "1"));
  }
  // The request ids are again 1 and 2, yet traps ignore them and compare timestamp and trap OID
  // instead.
  EXPECT_TRUE(t1->equals(t2.get()));
  t2->set_timestamp(Value(PMS_TYPE_TIME_TICKS, "8").release());
  EXPECT_FALSE(t1->equals(t2.get()));

  auto unset = Pdu(PMS_PDU_UNSET, 0);
  // Unset PDUs are unequal even to themselves, so there is no shortcut for the same pointer.
  EXPECT_FALSE(unset->equals(unset.get()));
  EXPECT_FALSE(a->equals(nullptr));
  auto noList = Pdu(PMS_PDU_GET, 1);
  auto alsoNoList = Pdu(PMS_PDU_GET, 1);
  // Two PDUs without a list are equal, but one binding on either side ends that.
  EXPECT_TRUE(noList->equals(alsoNoList.get()));
  Bind(alsoNoList.get(), "1.3", nullptr);
  EXPECT_FALSE(noList->equals(alsoNoList.get()));
}

TEST_F(PmsPduTest, ListsMoveInAndOutOfAPdu) {
  auto pdu = Pdu(PMS_PDU_GET, 1);
  pdu->set_varbind_list(List(3).release());
  // Releasing its own list first would leave the PDU with a freed one; the count of 3 shows that
  // it survived.
  pdu->set_varbind_list(pdu->get_varbind_list());  // its own: kept
  EXPECT_EQ(pdu->get_varbind_list()->count(), 3u);
  Ptr<IPmsVarBindList> taken(pdu->take_varbind_list());
  EXPECT_EQ(pdu->get_varbind_list(), nullptr);
  // The list was taken away above, so this add has to create a new one.
  ASSERT_EQ(pdu->add_varbind_front(pms_create_oid_from_text("1.1", nullptr), nullptr), 0);
  ASSERT_EQ(pdu->add_varbind(pms_create_oid_from_text("1.2", nullptr), nullptr), 0);
  Ptr<IPmsVarBind> binding(taken->take_front());
  ASSERT_EQ(pdu->prepend_varbind(binding.release()), 0);
  // The Ptr was emptied by release() and can be used again for the next binding.
  binding.reset(taken->take_front());
  ASSERT_EQ(pdu->append_varbind(binding.release()), 0);
  // 1.1 and 1.2 went in first, then the first taken binding was put before them and the second
  // behind.
  EXPECT_EQ(Names(pdu->get_varbind_list()),
            (std::vector<std::string>{"1.3.6.1.2.1.1.1.0", "1.1", "1.2", "1.3.6.1.2.1.1.2.0"}));
  IPmsObjectId* name = nullptr;
  // A part that is not wanted may be given as null; only the name is handed out here.
  ASSERT_TRUE(pdu->take_front_varbind_parts(&name, nullptr));
  Ptr<IPmsObjectId> owned(name);
  EXPECT_EQ(Text(owned.get()), "1.3.6.1.2.1.1.1.0");
  Ptr<IPmsVarBind> front(pdu->take_front_varbind());
  EXPECT_EQ(Text(front->get_name()), "1.1");
}

TEST_F(PmsPduTest, PacketsOwnTheirPduAndTarget) {
  Ptr<IPmsSnmpPacket> packet(pms_create_packet(nullptr));
  EXPECT_EQ(packet->get_pdu(), nullptr);
  EXPECT_EQ(packet->get_target(), nullptr);
  auto pdu = Pdu(PMS_PDU_GET, 4);
  Bind(pdu.get(), "1.3.6.1.2.1.1.1.0", nullptr);
  packet->set_pdu(pdu.release());
  // The packet takes over the target as it does the PDU, so both are released from their Ptrs.
  packet->set_target(Target(PMS_SNMP_V1, "public").release());
  packet->set_pdu(packet->get_pdu());  // its own: kept
  int rc = 1;
  Ptr<IPmsSnmpPacket> copy(packet->clone(&rc));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->equals(packet.get()));
  EXPECT_NE(copy->get_pdu(), packet->get_pdu());
  // Changing the copy's request id from 4 to 5 must make the packets differ, which also shows that
  // the PDU was not shared.
  copy->get_pdu()->set_request_id(5);
  EXPECT_FALSE(copy->equals(packet.get()));
  EXPECT_FALSE(copy->equals(nullptr));
  Ptr<IPmsPdu> taken(copy->take_pdu());
  Ptr<IPmsSnmpTarget> target(copy->take_target());
  EXPECT_EQ(copy->get_pdu(), nullptr);
  Ptr<IPmsSnmpPacket> empty(pms_create_packet(nullptr));
  // With PDU and target both taken out, the packet equals a new one, so two packets that hold
  // nothing count as equal, unlike two unset PDUs.
  EXPECT_TRUE(copy->equals(empty.get()));

  IPmsPdu* held = pms_create_pdu(nullptr);
  pms_release_pdu(&held);
  EXPECT_EQ(held, nullptr);
  // The holder is null by now, so the second release must do nothing.
  pms_release_pdu(&held);
  IPmsSnmpTarget* heldTarget = pms_create_target(0, nullptr);
  pms_release_target(&heldTarget);
  EXPECT_EQ(heldTarget, nullptr);
}
