/*
 * Holds object identifiers to fixed answers for parsing, element access, comparison, erasing,
 * prefix moves, appending, value operations and refused allocations. Two helpers feed the tests:
 * one appends plain numbers, the other stores a text without any check, so that both ways of
 * building an identifier can be held to the same results. Failures show as negative codes, either
 * returned or written through an int pointer. The last test lowers the allocation limit, which the
 * fixture lifts again afterwards.
 */
#include "mgmt/snmp/PmsObjectId.h"

#include <gtest/gtest.h>

#include <string>

#include "mgmt/common/PmcByteString.h"
#include "mgmt/common/PmcMemory.h"
#include "mgmt/testing/PmsTestSupport.h"
#include "tests/support/MachineRoot.h"

using namespace pmstest;

namespace {

class PmsObjectIdTest : public ottest::MachineRootTest {
 protected:
  // The limit belongs to no object, so a test that stops early on an ASSERT would leave it in
  // force for the next one. TearDown runs even then.
  void TearDown() override { pmc_set_alloc_limit(-1); }
};

// An identifier built from numbers, as the decoder builds names.
Ptr<IPmsObjectId> Numbers(std::initializer_list<uint32_t> subids) {
  Ptr<IPmsObjectId> oid(pms_create_oid(nullptr));
  // While allocation is refused, only an empty list may be passed: the null pointer is then
  // returned untouched, whereas a listed number would be appended through it.
  for (uint32_t subid : subids) oid->append(subid);
  return oid;
}

// An identifier holding a text exactly as given (unchecked).
Ptr<IPmsObjectId> Raw(const char* text) {
  Ptr<IPmsObjectId> oid(pms_create_oid(nullptr));
  // set_text accepts what pms_create_oid_from_text refuses, which is the only way here to hold a
  // malformed text and ask is_valid about it.
  oid->set_text(text);
  return oid;
}

}  // namespace

TEST_F(PmsObjectIdTest, CreationFromTextChecksTheSyntax) {
  // The syntax is checked, not the range: the empty text passes, and so does a component far above
  // 32 bits.
  for (const char* good : {"1.3.6.1.2.1.1.2.0", "0", "", "0.0", "1.3.6.1.99999999999"}) {
    // Starting at 1 proves that success writes 0 instead of leaving the variable alone.
    int rc = 1;
    Ptr<IPmsObjectId> oid(pms_create_oid_from_text(good, &rc));
    EXPECT_NE(oid, nullptr) << good;
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(oid->is_valid());
  }
  // These break the syntax by an empty component, a dot at either end, a leading zero, a letter, a
  // blank or a sign. A lone 0 is fine, 01 is not.
  for (const char* bad : {"1.3..6", "1.3.6.", ".1.3", "1.03", "1.x", "01", ".", "1 .3", "-1"}) {
    int rc = 0;
    EXPECT_EQ(pms_create_oid_from_text(bad, &rc), nullptr) << bad;
    EXPECT_EQ(rc, -2) << bad;
    EXPECT_FALSE(Raw(bad)->is_valid()) << bad;
  }
  // A null text counts as the empty identifier, and the error pointer may be null too.
  Ptr<IPmsObjectId> fromNull(pms_create_oid_from_text(nullptr, nullptr));
  ASSERT_NE(fromNull, nullptr);
  EXPECT_EQ(fromNull->get_size(), 0u);
  EXPECT_EQ(fromNull->get_type(), PMS_TYPE_OBJECT_ID);
}

TEST_F(PmsObjectIdTest, ElementsAreCountedAndRead) {
  auto oid = Oid("1.3.6.1.2.1.25.3.2.1.3");
  EXPECT_EQ(oid->get_size(), 11u);
  int rc = 1;
  EXPECT_EQ(oid->get_element(10, &rc), 3u);
  EXPECT_EQ(rc, 0);
  // Eleven elements end at index 10, so 11 gives -7, while an empty identifier gives -8 even for
  // index 0. The value 0xFFFFFFFF is also a legal element, so only the code tells an error apart.
  EXPECT_EQ(oid->get_element(11, &rc), 0xFFFFFFFFu);
  EXPECT_EQ(rc, -7);
  auto empty = Oid("");
  EXPECT_EQ(empty->get_element(0, &rc), 0xFFFFFFFFu);
  EXPECT_EQ(rc, -8);
  EXPECT_EQ(oid->get_uint32(&rc), 1u);
  // Unlike get_element, reading an empty identifier as a number succeeds with 0.
  EXPECT_EQ(empty->get_uint32(&rc), 0u);
  EXPECT_EQ(rc, 0);
  // A component beyond 32 bits reads modulo 2^32; a broken text counts its dots.
  EXPECT_EQ(Raw("1.4294967297")->get_element(1, nullptr), 1u);
  auto broken = Raw("1..a.7");
  // Three dots make four components: 1, an empty one, a and 7. The letter reads as 0 and does not
  // disturb the 7 behind it.
  EXPECT_EQ(broken->get_size(), 4u);
  EXPECT_EQ(broken->get_element(2, nullptr), 0u);
  EXPECT_EQ(broken->get_element(3, nullptr), 7u);
}

TEST_F(PmsObjectIdTest, RelationsFollowTheCharacterOrder) {
  struct Case {
    const char* mine;
    const char* other;
    int relation;
  };
  // Results: 0 equal, 1 the other continues mine, 2 mine continues the other, 3 mine sorts before,
  // 4 mine sorts after. Continuing needs a whole component, so 1.3.6.1.20 does not continue
  // 1.3.6.1.2, and the empty text is no prefix of anything but simply sorts first.
  const Case cases[] = {
      {"1.3.6.1.2.1.25.3.2.1.3.1", "1.3.6.1.2.1.25.3.2.1.3", 2},
      {"1.3.6.1.2.1.25.3.2.1.3", "1.3.6.1.2.1.25.3.2.1.3.1", 1},
      {"1.3.6.1.2.1.25.3.2.1.3.1", "1.3.6.1.2.1.25.3.2.1.4", 3},
      {"1.3.6.1.2.1.25.3.2.1.30", "1.3.6.1.2.1.25.3.2.1.3", 4},
      {"1.3.6.1.2.1.25.3.2.1.3", "1.3.6.1.2.1.25.3.2.1.30", 3},
      {"1.3.6.1.10", "1.3.6.1.9", 3},  // characters, not numbers
      {"1.3.6.1.2", "1.3.6.1.20", 3},
      {"1.3.6", "1.3.6", 0},
      {"", "", 0},
      {"", "1", 3},
      {"1", "", 4},
  };
  for (const Case& c : cases) {
    int rc = 1;
    EXPECT_EQ(Oid(c.mine)->compare_text(c.other, &rc), c.relation) << c.mine << " vs " << c.other;
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Numbers({})->compare(Oid(c.other).get(), &rc), Oid("")->compare_text(c.other, nullptr));
  }
  auto numbers = Numbers({1, 3, 6, 1, 10});
  // Built from numbers, 10 still sorts before 9, because the character 1 comes before 9.
  EXPECT_EQ(numbers->compare(Oid("1.3.6.1.9").get(), nullptr), 3);
  EXPECT_EQ(numbers->compare(numbers.get(), nullptr), 0);
  int rc = 0;
  // The error result has all bits set, which lies outside the relations 0 to 4.
  EXPECT_EQ(static_cast<unsigned>(numbers->compare_text(nullptr, &rc)), 0xFFFFFFFFu);
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(static_cast<unsigned>(numbers->compare(nullptr, &rc)), 0xFFFFFFFFu);
  EXPECT_EQ(rc, -2);
}

TEST_F(PmsObjectIdTest, EraseTakesOneSeparatingDot) {
  struct Case {
    size_t first;
    size_t count;
    const char* left;
    int rc;
  };
  const Case cases[] = {
      {0, 2, "6.1", 0},   {1, 1, "1.6.1", 0}, {2, 5, "1.3", 0},     {4, 1, "1.3.6.1", -2},
      {3, 1, "1.3.6", 0}, {0, 4, "", 0},      {1, 0, "1.3.6.1", 0}, {0, ~size_t{0}, "", 0},
  };
  for (const Case& c : cases) {
    for (bool numbers : {false, true}) {
      auto oid = numbers ? Numbers({1, 3, 6, 1}) : Oid("1.3.6.1");
      EXPECT_EQ(oid->erase(c.first, c.count), c.rc);
      EXPECT_EQ(Text(oid.get()), c.left) << c.first << "," << c.count << (numbers ? " numbers" : " text");
      // The count must match that of the remaining text parsed afresh, so an erase that shortens
      // the text but not the count is noticed.
      EXPECT_EQ(oid->get_size(), Oid(c.left)->get_size());
    }
  }
  EXPECT_EQ(Oid("")->erase(0, 1), -2);
}

TEST_F(PmsObjectIdTest, PrefixesMoveOut) {
  auto oid = Oid("7.1.2");
  int rc = 1;
  EXPECT_EQ(oid->take_first(&rc), 7u);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Text(oid.get()), "1.2");
  auto empty = Oid("");
  EXPECT_EQ(empty->take_first(&rc), 0xFFFFFFFFu);
  EXPECT_EQ(rc, -8);

  // Three elements are available, so asking for 5 takes the same as asking for 3. The 9.9 in the
  // target is replaced, not extended.
  for (size_t count : {3, 5}) {
    auto source = Oid("1.3.6");
    auto out = Oid("9.9");
    ASSERT_EQ(source->take_prefix_into(out.get(), count), 0);
    EXPECT_EQ(Text(source.get()), "");
    EXPECT_EQ(Text(out.get()), "1.3.6");
  }
  auto source = Numbers({1, 3, 6, 1, 2});
  Ptr<IPmsObjectId> prefix(source->take_prefix(2, &rc));
  ASSERT_NE(prefix, nullptr);
  EXPECT_EQ(Text(prefix.get()), "1.3");
  EXPECT_EQ(Text(source.get()), "6.1.2");
  // A count of 0 gives an empty identifier, not null, and leaves the source whole.
  Ptr<IPmsObjectId> none(source->take_prefix(0, &rc));
  EXPECT_EQ(Text(none.get()), "");
  EXPECT_EQ(Text(source.get()), "6.1.2");
  Ptr<CPmcByteString> text(source->take_prefix_text(2, &rc));
  EXPECT_EQ(std::string(text->c_str()), "6.1");
  EXPECT_EQ(Text(source.get()), "2");
  EXPECT_EQ(source->take_prefix_into(nullptr, 1), -2);
  EXPECT_EQ(source->take_prefix_text_into(nullptr, 1), -2);
}

TEST_F(PmsObjectIdTest, AppendingKeepsTheCount) {
  auto oid = Oid("");
  ASSERT_EQ(oid->append(4294967295u), 0);
  EXPECT_EQ(Text(oid.get()), "4294967295");
  EXPECT_EQ(oid->get_size(), 1u);
  // Empty and null texts add nothing and succeed, while a null identifier is refused below with
  // -2.
  EXPECT_EQ(oid->append_text(""), 0);
  EXPECT_EQ(oid->append_text(nullptr), 0);
  EXPECT_EQ(Text(oid.get()), "4294967295");
  ASSERT_EQ(oid->append_text("1.2"), 0);
  EXPECT_EQ(oid->get_size(), 3u);
  ASSERT_EQ(oid->append_oid(Oid("5.6").get()), 0);
  EXPECT_EQ(Text(oid.get()), "4294967295.1.2.5.6");
  EXPECT_EQ(oid->get_size(), 5u);
  EXPECT_EQ(oid->append_oid(Oid("").get()), 0);
  EXPECT_EQ(oid->append_oid(nullptr), -2);
  // The source grows while it is being read; the five elements must double to ten, with the old
  // last element 6 at index 9.
  ASSERT_EQ(oid->append_oid(oid.get()), 0);  // itself
  EXPECT_EQ(oid->get_size(), 10u);
  EXPECT_EQ(oid->get_element(9, nullptr), 6u);
  // append_text takes the text unchecked.
  ASSERT_EQ(oid->append_text("x"), 0);
  EXPECT_FALSE(oid->is_valid());
  EXPECT_EQ(oid->get_size(), 11u);
  // Setting a number replaces the whole content, so the count falls from 11 to 1.
  ASSERT_EQ(oid->set_uint32(42), 0);
  EXPECT_EQ(Text(oid.get()), "42");
  EXPECT_EQ(oid->get_size(), 1u);
}

// The identifier is its text: a text that is not what its numbers print as
// (a leading zero, an oversized component) is kept exactly, also when it is
// combined with identifiers built from numbers.
TEST_F(PmsObjectIdTest, UncanonicalTextsAreKeptAsGiven) {
  auto odd = Raw("1.03");
  EXPECT_EQ(odd->get_size(), 2u);
  EXPECT_EQ(odd->get_element(1, nullptr), 3u);
  ASSERT_EQ(odd->append(5), 0);
  EXPECT_EQ(Text(odd.get()), "1.03.5");
  // Equality goes by text: 1.03.5 differs from 1.3.5 although the elements read the same.
  EXPECT_FALSE(odd->equals(Numbers({1, 3, 5}).get()));
  EXPECT_FALSE(Numbers({1, 3, 5})->equals(odd.get()));

  auto numbers = Numbers({1, 3});
  ASSERT_EQ(numbers->append_oid(Raw("01.4294967296").get()), 0);
  EXPECT_EQ(Text(numbers.get()), "1.3.01.4294967296");
  EXPECT_EQ(numbers->get_size(), 4u);
  // 4294967296 is 2^32 and so reads as 0, though the text keeps every digit.
  EXPECT_EQ(numbers->get_element(3, nullptr), 0u);

  auto plain = Numbers({1, 3});
  ASSERT_EQ(plain->append_oid(Oid("6.1").get()), 0);
  EXPECT_EQ(Text(plain.get()), "1.3.6.1");
  EXPECT_TRUE(plain->equals(Oid("1.3.6.1").get()));
  EXPECT_TRUE(Oid("1.3.6.1")->equals(plain.get()));
  EXPECT_FALSE(plain->equals(Oid("1.3.6.10").get()));
}

TEST_F(PmsObjectIdTest, PrefixRemovalNeedsAPrefix) {
  auto oid = Oid("1.3.6.1.2.1.1.5.0");
  ASSERT_EQ(oid->remove_prefix_text("1.3.6.1.2.1"), 0);
  EXPECT_EQ(Text(oid.get()), "1.5.0");
  // A refused removal must leave the identifier as it was, which the next line checks.
  EXPECT_EQ(oid->remove_prefix_text("1.3.6.1.4"), -2);
  EXPECT_EQ(Text(oid.get()), "1.5.0");
  // An empty prefix is an error here, not a removal of nothing.
  EXPECT_EQ(oid->remove_prefix_text(""), -2);
  EXPECT_EQ(oid->remove_prefix_text(nullptr), -2);
  EXPECT_EQ(oid->remove_prefix_text("1.5"), 0);
  EXPECT_EQ(Text(oid.get()), "0");
  EXPECT_EQ(oid->remove_prefix(Oid("0").get()), 0);
  EXPECT_EQ(Text(oid.get()), "");
  auto column = Numbers({1, 3, 6, 1, 2, 1, 25, 3, 2, 1, 5, 1});
  // Twelve elements less a prefix of eleven leave the single 1, as when a row index is cut from a
  // column name.
  EXPECT_EQ(column->remove_prefix(Oid("1.3.6.1.2.1.25.3.2.1.5").get()), 0);
  EXPECT_EQ(Text(column.get()), "1");
  EXPECT_EQ(column->remove_prefix(Oid("1.3").get()), -2);
  EXPECT_EQ(column->remove_prefix(nullptr), -2);
}

TEST_F(PmsObjectIdTest, ValueOperationsOfAnIdentifier) {
  auto oid = Oid("1.3.6.1");
  auto same = Oid("1.3.6.1");
  EXPECT_TRUE(oid->equals(same.get()));
  EXPECT_EQ(oid->copy_from(Value(PMS_TYPE_GAUGE32).get()), -2);
  // The characters agree, but the types differ, so the values are not equal.
  EXPECT_FALSE(oid->equals(Value(PMS_TYPE_OCTET_STRING, "1.3.6.1").get()));
  size_t length = 0;
  int rc = 1;
  const uint8_t* data = oid->get_data(&length, &rc);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length), "1.3.6.1");
  Ptr<CPmcByteString> raw(oid->to_raw_string(&rc));
  EXPECT_EQ(std::string(raw->c_str()), "1.3.6.1");
  // Only the first 5 bytes count, so xyz is left out.
  ASSERT_EQ(oid->set_bytes("2.5.9xyz", 5), 0);
  EXPECT_EQ(Text(oid.get()), "2.5.9");
  EXPECT_EQ(oid->set_bytes(nullptr, 1), -2);
  Ptr<IPmsObjectId> copy(oid->clone(&rc));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->equals(oid.get()));
  ASSERT_EQ(copy->copy_from(Numbers({7, 8}).get()), 0);
  EXPECT_EQ(Text(copy.get()), "7.8");
  copy->clear();
  EXPECT_EQ(copy->get_size(), 0u);
  EXPECT_EQ(Text(copy.get()), "");
  IPmsSnmpValue* asValue = oid.get();
  Ptr<IPmsSnmpValue> valueClone(asValue->clone(&rc));
  EXPECT_EQ(valueClone->get_type(), PMS_TYPE_OBJECT_ID);
  EXPECT_TRUE(valueClone->equals(oid.get()));
}

TEST_F(PmsObjectIdTest, LongIdentifiersLeaveTheInlineStore) {
  auto oid = Numbers({});
  std::string text;
  for (uint32_t i = 0; i < 200; ++i) {
    ASSERT_EQ(oid->append(i * 1000), 0);
    text += (i ? "." : "") + std::to_string(i * 1000);
  }
  EXPECT_EQ(oid->get_size(), 200u);
  EXPECT_EQ(Text(oid.get()), text);
  EXPECT_TRUE(oid->equals(Oid(text.c_str()).get()));
  pmc_set_alloc_limit(0);
  auto full = Numbers({});  // allocation refused: stays null
  EXPECT_EQ(full, nullptr);
  auto small = Ptr<IPmsObjectId>();
  pmc_set_alloc_limit(-1);
  // Made while allocation is allowed; the limit goes to 0 only afterwards, so that appending alone
  // can fail.
  small = Numbers({1});
  pmc_set_alloc_limit(0);
  int failed = 0;
  // The loop goes on after a failure, since each refused append must give -3 and leave the earlier
  // elements intact.
  for (int i = 0; i < 30; ++i) failed += small->append(1) == -3;
  pmc_set_alloc_limit(-1);
  EXPECT_GT(failed, 0);
  EXPECT_LE(small->get_size(), 24u);  // what fitted inline
}
