// The snapshot's store: answers kept per agent and request type, nothing
// while off, a bound on what it keeps, and the companion columns.

#include "mgmt/ndq/PmcAnswerCache.h"

#include <gtest/gtest.h>

#include "mgmt/snmp/PmsPdu.h"
#include "mgmt/snmp/PmsVarBind.h"
#include "mgmt/testing/PmsTestSupport.h"

using namespace pmstest;

namespace {

Ptr<IPmsVarBind> Answer(const char* name, int32_t value) {
  Ptr<IPmsVarBind> binding(pms_create_varbind(nullptr));
  binding->set(Oid(name).release(), Value(PMS_TYPE_INTEGER, std::to_string(value).c_str()).release());
  return binding;
}

PmcSubids Ids(const char* text) {
  PmcSubids ids;
  pmc_parse_subids(text, &ids);
  return ids;
}

TEST(AnswerCacheTest, KeepsPerAgentAndTypeWhileOn) {
  CPmcAnswerCache cache;
  // The key is the name asked for, not the one answered: a GETNEXT of this column is kept under
  // the column although the answer names the cell ".1.1" below it.
  const PmcSubids asked = Ids("1.3.6.1.2.1.43.8.2.1.2");
  const auto answer = Answer("1.3.6.1.2.1.43.8.2.1.2.1.1", 4);
  cache.keep("a", PMS_PDU_GET_NEXT, asked, answer.get());
  EXPECT_EQ(cache.find("a", PMS_PDU_GET_NEXT, asked), nullptr);  // off: nothing kept

  cache.set_enabled(true);
  cache.keep("a", PMS_PDU_GET_NEXT, asked, answer.get());
  const IPmsVarBind* kept = cache.find("a", PMS_PDU_GET_NEXT, asked);
  ASSERT_NE(kept, nullptr);
  EXPECT_NE(kept, answer.get());  // a copy
  EXPECT_TRUE(kept->equals(answer.get()));
  // Another agent or another request type misses, though the name is the same.
  EXPECT_EQ(cache.find("b", PMS_PDU_GET_NEXT, asked), nullptr);
  EXPECT_EQ(cache.find("a", PMS_PDU_GET, asked), nullptr);
  cache.clear();
  EXPECT_EQ(cache.find("a", PMS_PDU_GET_NEXT, asked), nullptr);
  cache.keep("a", PMS_PDU_GET_NEXT, asked, answer.get());
  // Each switch clears the store, so going off and on again does not bring the answer back.
  cache.set_enabled(false);
  cache.set_enabled(true);
  EXPECT_EQ(cache.find("a", PMS_PDU_GET_NEXT, asked), nullptr);
}

TEST(AnswerCacheTest, KeepsNoMoreThanItsBound) {
  CPmcAnswerCache cache;
  cache.set_enabled(true);
  // One binding serves for all the keys, since keep() clones it each time.
  const auto answer = Answer("1.3.6.1.2.1.1.5.0", 1);
  // The loop runs one time more than the bound: indexes 0 to 49999 fill the store, and index 50000
  // meets a full one and is refused.
  for (uint32_t i = 0; i <= CPmcAnswerCache::kMaxAnswers; ++i) cache.keep("a", PMS_PDU_GET, {1, 3, i}, answer.get());
  EXPECT_NE(cache.find("a", PMS_PDU_GET, {1, 3, static_cast<uint32_t>(CPmcAnswerCache::kMaxAnswers - 1)}), nullptr);
  EXPECT_EQ(cache.find("a", PMS_PDU_GET, {1, 3, static_cast<uint32_t>(CPmcAnswerCache::kMaxAnswers)}), nullptr);
}

TEST(AnswerCacheTest, CompanionsOfTheTablesSeveralReadsWalk) {
  CPmcAnswerCache cache;
  cache.set_enabled(true);
  // The counts are whole tables with the asked column included, so they change whenever a column
  // is added to the lists in PmcAnswerCache.cpp.
  struct Case {
    const char* column;
    size_t companions;  // 0: none
  };
  // The last name is a table entry without a column number. It begins every input-tray column but
  // equals none, so it has no companions.
  const Case cases[] = {
      {"1.3.6.1.2.1.43.8.2.1.13", 15},  // prtInputName
      {"1.3.6.1.2.1.43.9.2.1.24", 5},   // prtOutputOffsetStacking
      {"1.3.6.1.2.1.25.3.2.1.1", 4},    // hrDeviceIndex
      {"1.3.6.1.2.1.43.11.1.1.5", 0},   // the supplies table: one read walks it
      {"1.3.6.1.2.1.43.8.2.1", 0},
  };
  for (const Case& c : cases) {
    // Null is counted as 0, which no real list gives, as every shared table has columns.
    const std::vector<PmcSubids>* companions = cache.companions(Ids(c.column));
    EXPECT_EQ(companions != nullptr ? companions->size() : 0, c.companions) << c.column;
  }
  // The cache itself stays on; only the companions are withheld.
  cache.drop_companions();
  EXPECT_EQ(cache.companions(Ids("1.3.6.1.2.1.43.8.2.1.13")), nullptr);
  cache.clear();  // a fresh snapshot tries them again
  EXPECT_NE(cache.companions(Ids("1.3.6.1.2.1.43.8.2.1.13")), nullptr);
}

}  // namespace
