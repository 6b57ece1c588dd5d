/*
 * Tests the community and USM targets through their public interfaces: creation, conversion
 * between interfaces, limits, equality, reset, address ownership and cloning. Each test builds
 * targets with the factories and holds them in Ptr. Two doubles support them: FakeAddress counts
 * its live instances, so a copy that leaks or is freed too early shows up in a number, and
 * KindVisitor records which visit method a target calls. The tests also fix the return codes: 0
 * for success, -2 for a refused argument, and an address's own error passed through unchanged.
 */
#include "mgmt/snmp/PmsSnmpTarget.h"

#include <gtest/gtest.h>

#include <string>

#include "mgmt/common/PmcNetworkAddress.h"
#include "mgmt/testing/PmsTestSupport.h"
#include "tests/support/MachineRoot.h"

using namespace pmstest;

namespace {

class PmsSnmpTargetTest : public ottest::MachineRootTest {};

// A network address double that counts the live copies.
class FakeAddress : public IPmcNetworkAddress {
 public:
  // Copies share the counter of the address they came from, so *live covers the test's own object
  // and the targets' copies together. The counter has to outlive them all, because the destructor
  // still writes to it.
  FakeAddress(std::string text, int* live, int cloneError = 0)
      : m_text(std::move(text)), m_live(live), m_cloneError(cloneError) {
    ++*m_live;
  }
  void release() override { delete this; }
  int set_text(const char* text) override {
    m_text = text;
    return 0;
  }
  int set(const char* text, EProtocol, uint16_t) override { return set_text(text); }
  CPmcByteString* get_text_string() override { return nullptr; }
  int get(CPmcByteString**, EProtocol*, uint16_t*) override { return -5; }
  int set_protocol(EProtocol) override { return 0; }
  int set_port(uint16_t) override { return 0; }
  EProtocol get_protocol() override { return PROTOCOL_IPV4; }
  uint16_t get_port() override { return 161; }
  bool equals(IPmcNetworkAddress* other) override { return other != nullptr && m_text == other->get_text(); }
  // With cloneError set, the call fails before anything is allocated and *out is left alone.
  // Copies are built without the error, so a clone of a clone succeeds.
  int clone(IPmcNetworkAddress** out) override {
    if (m_cloneError != 0) return m_cloneError;
    *out = new FakeAddress(m_text, m_live);
    return 0;
  }
  bool is_valid() override { return true; }
  int normalize() override { return 0; }
  const char* get_text() override { return m_text.c_str(); }

 private:
  // Private, so a test cannot delete the object directly or put it on the stack; release is the
  // way to end it.
  ~FakeAddress() override { --*m_live; }
  std::string m_text;
  int* m_live;
  int m_cloneError;
};

// Records which visit a target made.
class KindVisitor : public IPmsTargetVisitor {
 public:
  // The two visits return different numbers, so a test can tell that accept passes the visitor's
  // result back unchanged.
  int visit_community_target(IPmsCommunityTarget* target) override {
    community = target;
    return 10;
  }
  int visit_usm_target(IPmsUsmTarget* target) override {
    usm = target;
    return 20;
  }
  IPmsCommunityTarget* community = nullptr;
  IPmsUsmTarget* usm = nullptr;
};

// Starts out with a non-null pointer, its own address. A null result therefore proves that
// query_interface wrote null for an unknown id and did not simply leave the argument alone.
void* Query(IPmsSnmpTarget* target, int id) {
  void* out = &out;
  target->query_interface(id, &out);
  return out;
}

}  // namespace

TEST_F(PmsSnmpTargetTest, FactoriesMakeEmptyTargets) {
  int rc = 0;
  // The generic factory refuses the USM kind with -2; a USM target comes from
  // pms_create_usm_target.
  EXPECT_EQ(pms_create_target(PMS_TARGET_USM, &rc), nullptr);
  EXPECT_EQ(rc, -2);
  Ptr<IPmsSnmpTarget> target(pms_create_target(PMS_TARGET_COMMUNITY, &rc));
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(rc, 0);
  Ptr<IPmsUsmTarget> usm(pms_create_usm_target(&rc));
  ASSERT_NE(usm, nullptr);
  // The cast gives both list elements the same pointer type, which the initializer list needs to
  // deduce one.
  for (IPmsSnmpTarget* t : {target.get(), static_cast<IPmsSnmpTarget*>(usm.get())}) {
    EXPECT_EQ(t->get_version(), -1);
    EXPECT_EQ(t->get_timeout(), -1);
    EXPECT_EQ(t->get_retries(), 0);
    EXPECT_EQ(t->get_max_message_size(), 0u);
    EXPECT_EQ(t->get_port(), 0);
    EXPECT_EQ(t->get_address(), nullptr);
  }
  EXPECT_EQ(target->get_kind(), PMS_TARGET_COMMUNITY);
  EXPECT_EQ(usm->get_kind(), PMS_TARGET_USM);
  EXPECT_STREQ(usm->get_user_name(), "");
  EXPECT_EQ(usm->get_engine_id()->length(), 0u);
  KindVisitor visitor;
  EXPECT_EQ(target->accept(&visitor), 10);
  EXPECT_EQ(usm->accept(&visitor), 20);
  // Both sides are converted to the shared virtual base before comparing, since pointers to
  // different interfaces of one object may hold different addresses.
  EXPECT_EQ(static_cast<IPmsSnmpTarget*>(visitor.community), target.get());
  EXPECT_EQ(visitor.usm, usm.get());
}

// Each kind answers its own id and the older alias (3 and 2 for community, 5 and 4 for USM) with
// the same pointer, and gives null for the other kind's ids. The void pointers must match the
// exact interface pointer, as the caller casts them straight back.
TEST_F(PmsSnmpTargetTest, QueryInterfaceMovesBetweenTheInterfaces) {
  Ptr<IPmsCommunityTarget> community(pms_create_community_target(nullptr));
  Ptr<IPmsUsmTarget> usm(pms_create_usm_target(nullptr));
  IPmsSnmpTarget* c = community.get();
  IPmsSnmpTarget* u = usm.get();
  EXPECT_EQ(Query(c, 0), static_cast<void*>(c));
  EXPECT_EQ(Query(u, 0), static_cast<void*>(u));
  EXPECT_NE(Query(c, 1), nullptr);
  EXPECT_EQ(Query(c, 2), static_cast<void*>(community.get()));
  EXPECT_EQ(Query(c, 3), static_cast<void*>(community.get()));
  EXPECT_EQ(Query(c, 4), nullptr);
  EXPECT_EQ(Query(c, 5), nullptr);
  EXPECT_EQ(Query(u, 4), static_cast<void*>(usm.get()));
  EXPECT_EQ(Query(u, 5), static_cast<void*>(usm.get()));
  EXPECT_EQ(Query(u, 3), nullptr);
  EXPECT_EQ(Query(u, 6), nullptr);
  c->query_interface(0, nullptr);  // ignored
}

TEST_F(PmsSnmpTargetTest, UserNamesAreLimitedTo32Characters) {
  Ptr<IPmsUsmTarget> usm(pms_create_usm_target(nullptr));
  const std::string name32(32, 'u');
  EXPECT_EQ(usm->set_user_name(name32.c_str()), 0);
  // One character over the limit is refused, and the name set before stays in place.
  EXPECT_EQ(usm->set_user_name(std::string(33, 'v').c_str()), -2);
  EXPECT_EQ(usm->get_user_name(), name32);
  EXPECT_EQ(usm->set_user_name(nullptr), 0);
  EXPECT_STREQ(usm->get_user_name(), "");
  // The limit applies to the user name; a pass phrase of 500 characters is kept whole.
  EXPECT_EQ(usm->set_auth_pass_phrase(std::string(500, 'p').c_str()), 0);
  EXPECT_EQ(std::string(usm->get_auth_pass_phrase()).size(), 500u);
  EXPECT_EQ(usm->set_priv_pass_phrase(nullptr), 0);
  EXPECT_STREQ(usm->get_priv_pass_phrase(), "");
  // The data holds a zero byte, so a length of 3 shows that the engine id goes by the length
  // passed and not by a terminator.
  EXPECT_EQ(usm->set_engine_id("\x80\x00\x1f", 3), 0);
  EXPECT_EQ(usm->get_engine_id()->length(), 3u);
  EXPECT_EQ(usm->set_engine_id("x", 0), 0);
  EXPECT_EQ(usm->get_engine_id()->length(), 0u);
}

// Version and address differ between a and b, yet they compare equal once the communities match.
// Common settings do not count towards equality.
TEST_F(PmsSnmpTargetTest, EqualityComparesOnlyTheKindsOwnFields) {
  int live = 0;
  Ptr<IPmsCommunityTarget> a(pms_create_community_target(nullptr));
  Ptr<IPmsCommunityTarget> b(pms_create_community_target(nullptr));
  EXPECT_TRUE(a->equals(b.get()));  // both without community
  a->set_community("public");
  EXPECT_FALSE(a->equals(b.get()));
  b->set_community("public");
  a->set_version(PMS_SNMP_V1);
  b->set_version(PMS_SNMP_V2C);
  FakeAddress* address = new FakeAddress("10.0.0.1", &live);
  a->set_address(address);
  address->release();
  EXPECT_TRUE(a->equals(b.get()));
  // The community is compared with regard to case.
  b->set_community("Public");
  EXPECT_FALSE(a->equals(b.get()));
  EXPECT_FALSE(a->equals(nullptr));

  Ptr<IPmsUsmTarget> u1(pms_create_usm_target(nullptr));
  Ptr<IPmsUsmTarget> u2(pms_create_usm_target(nullptr));
  EXPECT_FALSE(a->equals(u1.get()));
  EXPECT_FALSE(u1->equals(a.get()));
  for (IPmsUsmTarget* u : {u1.get(), u2.get()}) {
    u->set_user_name("admin");
    u->set_security_level(3);
    u->set_auth_protocol(1);
    u->set_priv_protocol(2);
    u->set_auth_pass_phrase("authpass");
    u->set_priv_pass_phrase("privpass");
    u->set_context_name("ctx");
  }
  // Set on u1 alone, and the two still compare equal: the engine id is not part of USM equality.
  u1->set_engine_id("\x01\x02", 2);
  EXPECT_TRUE(u1->equals(u2.get()));
  u2->set_context_name("other");
  EXPECT_FALSE(u1->equals(u2.get()));
}

TEST_F(PmsSnmpTargetTest, ResetForgetsTheCommunityOnly) {
  Ptr<IPmsCommunityTarget> community(pms_create_community_target(nullptr));
  community->set_community("secret");
  community->set_version(PMS_SNMP_V2C);
  community->reset();
  // Reset brings back the state without a community, which is null and not an empty string.
  EXPECT_EQ(community->get_community(), nullptr);
  EXPECT_EQ(community->get_version(), PMS_SNMP_V2C);
  EXPECT_EQ(community->set_community(nullptr), 0);
  EXPECT_EQ(community->get_community(), nullptr);
  Ptr<IPmsUsmTarget> usm(pms_create_usm_target(nullptr));
  usm->set_user_name("u");
  // For a USM target reset does nothing, so the user name survives.
  usm->reset();
  EXPECT_STREQ(usm->get_user_name(), "u");
}

TEST_F(PmsSnmpTargetTest, TheTargetKeepsItsOwnCopyOfTheAddress) {
  // Declared before the target so that it is destroyed after it; releasing the target's address
  // copy still writes to the counter.
  int live = 0;
  Ptr<IPmsCommunityTarget> target(pms_create_community_target(nullptr));
  FakeAddress* address = new FakeAddress("10.0.0.2", &live);
  ASSERT_EQ(target->set_address(address), 0);
  // One instance belongs to the test and one is the target's clone.
  EXPECT_EQ(live, 2);
  EXPECT_NE(target->get_address(), address);
  address->release();
  EXPECT_STREQ(target->get_address()->get_text(), "10.0.0.2");
  // Handing it its own address keeps it.
  EXPECT_EQ(target->set_address(target->get_address()), 0);
  EXPECT_EQ(live, 1);
  EXPECT_STREQ(target->get_address()->get_text(), "10.0.0.2");
  FakeAddress* failing = new FakeAddress("10.0.0.3", &live, -3);
  EXPECT_EQ(target->set_address(failing), -3);
  // A failed clone leaves the target without an address: the previous copy is gone too, as the
  // count of 0 below confirms.
  EXPECT_EQ(target->get_address(), nullptr);
  failing->release();
  EXPECT_EQ(live, 0);
  EXPECT_EQ(target->set_address(nullptr), 0);
  EXPECT_EQ(target->get_address(), nullptr);
}

TEST_F(PmsSnmpTargetTest, CloneCopiesEveryField) {
  int live = 0;
  Ptr<IPmsCommunityTarget> community(pms_create_community_target(nullptr));
  community->set_version(PMS_SNMP_V2C);
  community->set_timeout(1500);
  community->set_retries(2);
  community->set_max_message_size(1400);
  community->set_port(1161);
  community->set_community("public");
  FakeAddress* address = new FakeAddress("192.168.0.7", &live);
  community->set_address(address);
  address->release();
  // Starts at 1, so the 0 expected below shows that clone wrote the code.
  int rc = 1;
  Ptr<IPmsSnmpTarget> copy(community->clone(&rc));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(rc, 0);
  // The common fields are checked one by one because equals ignores them.
  EXPECT_EQ(copy->get_version(), PMS_SNMP_V2C);
  EXPECT_EQ(copy->get_timeout(), 1500);
  EXPECT_EQ(copy->get_retries(), 2);
  EXPECT_EQ(copy->get_max_message_size(), 1400u);
  EXPECT_EQ(copy->get_port(), 1161);
  ASSERT_NE(copy->get_address(), nullptr);
  EXPECT_NE(copy->get_address(), community->get_address());
  EXPECT_STREQ(copy->get_address()->get_text(), "192.168.0.7");
  EXPECT_TRUE(copy->equals(community.get()));
  EXPECT_EQ(live, 2);

  Ptr<IPmsUsmTarget> usm(pms_create_usm_target(nullptr));
  usm->set_user_name("operator");
  usm->set_security_level(2);
  usm->set_auth_protocol(3);
  usm->set_priv_protocol(4);
  usm->set_auth_pass_phrase("a-phrase");
  usm->set_priv_pass_phrase("p-phrase");
  usm->set_context_name("ctx");
  usm->set_engine_id("\x80\x00", 2);
  Ptr<IPmsSnmpTarget> usmCopy(usm->clone(&rc));
  ASSERT_NE(usmCopy, nullptr);
  void* kind = nullptr;
  // IPmsSnmpTarget is a virtual base, and C++ forbids static_cast from a virtual base down to a
  // derived class. query_interface is the way to the USM interface.
  usmCopy->query_interface(PMS_TIID_USM, &kind);
  auto* copied = static_cast<IPmsUsmTarget*>(kind);
  ASSERT_NE(copied, nullptr);
  EXPECT_STREQ(copied->get_user_name(), "operator");
  EXPECT_EQ(copied->get_priv_protocol(), 4);
  EXPECT_STREQ(copied->get_priv_pass_phrase(), "p-phrase");
  EXPECT_TRUE(copied->get_engine_id()->equals("\x80\x00", 2));

  // Copying across kinds copies the common part, then refuses.
  EXPECT_EQ(usm->copy_from(community.get()), -2);
  // The version was still -1 before the refused copy, so this value can only have come from the
  // community target.
  EXPECT_EQ(usm->get_version(), PMS_SNMP_V2C);
  EXPECT_EQ(usm->copy_from(nullptr), -2);
}
