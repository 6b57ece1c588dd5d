/*
 * Tests the queries of the binary description, the access layer over it and the data cache. Most
 * cases run on one sample text that the fixture writes to a file, parses into a CDxdTree and turns
 * into a DxdImage; two cases write a text of their own to bring in repeated values. Expected nodes
 * are mostly found through another query and compared by index, so the tests do not depend on
 * where the image places a node.
 */
#include "pf/description/DeviceDescription.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "pf/description/DXDAccess.h"
#include "pf/description/DataCache.h"
#include "pf/description/DxdImage.h"
#include "pf/description/DxdTestSupport.h"
#include "pf/description/DxdTree.h"
#include "tests/support/MachineRoot.h"

namespace {

using Otpf::CDataCache;
using Otpf::CDeviceDescription_PlugIn_bin;
using Otpf::CDXDAccess;
using Otpf::DxdImage;
using Otpf::DxdNodeRef;
using Otpf::DxdValueArray;

// Each block serves some case: an option without "*Name:", a feature with an empty block, a value
// with parentheses, and a "*Feature:" nested in a combo box that repeats a top-level name.
// Changing a statement can shift the counts expected below, such as four features and five
// statements in Duplex.
constexpr char kMainDescription[] = R"(*ModelID: 0x7C5
*RegSubKey: "OT Office\MultiOffice"
*Feature: RESDLL
{
    *Option: StringRes
    {
        *Name: "otstr.dll, more.dll"
    }
    *Option: NoName
    {
        *Value: 1
    }
}
*Feature: Duplex
{
    *DefaultOption: None
    *Option: None
    *Option: DuplexLongEdge
    {
        *rcNameID: RESDLL.StringRes.1234
    }
    *Option: DuplexShortEdge
    *DataType: BYTE(8)
}
*Feature: Empty
{
}
*Feature: Collate
{
    *Option: On
}
*Tab: TAB_A
{
    *ComboBox: CMB_A
    {
        *Feature: Duplex
    }
}
)";

class DeviceDescriptionTest : public ottest::MachineRootTest {
 protected:
  // The tree is a local and is gone when SetUp returns; the tests then work on the image alone.
  void SetUp() override {
    dxdtest::WriteFile(W("C:\\dxd\\main.dxd"), kMainDescription);
    Otpf::CDxdTree tree(W("C:\\dxd\\main.dxd"));
    m_description = std::make_unique<CDeviceDescription_PlugIn_bin>(std::make_unique<DxdImage>(tree));
  }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure
  // the caller gets a reference with index 0, which means no node.
  DxdNodeRef Feature(const char* name) {
    DxdNodeRef node;
    EXPECT_EQ(m_description->FindNodeByValue(nullptr, &node, "*Feature:", name), S_OK) << name;
    return node;
  }

  std::unique_ptr<CDeviceDescription_PlugIn_bin> m_description;
};

// Asks the same question twice and then varies the prefix flag and the keyword, to tell cached
// answers from new ones.
TEST_F(DeviceDescriptionTest, ValueArraysAreCachedPerListKeywordAndPrefix) {
  const DxdNodeRef duplex = Feature("Duplex");
  DxdValueArray options = nullptr;
  DWORD count = 0;
  ASSERT_EQ(m_description->GetValueArray(&duplex, &options, &count, "*Option:", false), S_OK);
  ASSERT_EQ(count, 3u);
  EXPECT_STREQ(options[0], "None");
  EXPECT_STREQ(options[1], "DuplexLongEdge");
  EXPECT_STREQ(options[2], "DuplexShortEdge");
  // The array is closed by a null after its three values, so it can be walked without the count.
  EXPECT_EQ(options[3], nullptr);

  DxdValueArray again = nullptr;
  ASSERT_EQ(m_description->GetValueArray(&duplex, &again, &count, "*Option:", false), S_OK);
  // Pointers are compared, not texts: the second call must return the very same array.
  EXPECT_EQ(again, options);

  // The prefix form is a cache entry of its own.
  DxdValueArray prefixed = nullptr;
  ASSERT_EQ(m_description->GetValueArray(&duplex, &prefixed, &count, "*Option:", true), S_OK);
  EXPECT_EQ(count, 3u);
  EXPECT_NE(prefixed, options);
  // "*" begins each keyword: the default, three options and the data type make five. The
  // "*rcNameID:" inside DuplexLongEdge belongs to a deeper list and is not counted.
  ASSERT_EQ(m_description->GetValueArray(&duplex, &prefixed, &count, "*", true), S_OK);
  EXPECT_EQ(count, 5u);  // every statement of the block

  EXPECT_EQ(m_description->GetValueArray(&duplex, &options, &count, nullptr, false), E_FAIL);
}

// Reaches the shared empty array in three ways: a list with nothing but its end mark, a list
// without the keyword, and a reference to no node.
TEST_F(DeviceDescriptionTest, EmptyListsAnswerTheEmptyArray) {
  struct Case {
    const char* feature;  // null: a reference to no node
    const char* keyword;
  };
  for (const Case& c : {Case{"Empty", "*Option:"}, Case{"Duplex", "*NoSuchKeyword:"}, Case{nullptr, "*Option:"}}) {
    SCOPED_TRACE(c.keyword);
    const DxdNodeRef node = c.feature != nullptr ? Feature(c.feature) : DxdNodeRef{};
    DxdValueArray values = nullptr;
    // Starts at 99 so that a count of 0 shows the call wrote it.
    DWORD count = 99;
    ASSERT_EQ(m_description->GetValueArray(&node, &values, &count, c.keyword, false), S_OK);
    EXPECT_EQ(count, 0u);
    // The caller gets an array holding one null, not a null pointer, and can loop over it without
    // a test.
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values[0], nullptr);
  }
  const DxdNodeRef empty = Feature("Empty");
  DxdNodeRef child;
  // GetFirstChild looks at the node and sees the end mark, whereas GetFirstChildIndex below just
  // reports where the list starts.
  EXPECT_FALSE(m_description->GetFirstChild(&empty, &child));
  EXPECT_NE(m_description->GetFirstChildIndex(&empty), 0u);  // the list holds its end mark
  EXPECT_EQ(m_description->FindNode(&empty, &child, "*Option:", 0), E_INVALIDARG);
}

TEST_F(DeviceDescriptionTest, FindNodeCountsMatchesAndChecksArguments) {
  const DxdNodeRef duplex = Feature("Duplex");
  DxdNodeRef node;
  // Occurrences count from 0, so 2 is the last of the three options and 3 is already past the end.
  ASSERT_EQ(m_description->FindNode(&duplex, &node, "*Option:", 2), S_OK);
  EXPECT_STREQ(m_description->GetNodeValue(&node), "DuplexShortEdge");
  EXPECT_EQ(m_description->FindNode(&duplex, &node, "*Option:", 3), E_INVALIDARG);
  // An empty keyword counts as an invalid argument, a null pointer as a failure; the two codes
  // differ.
  EXPECT_EQ(m_description->FindNode(&duplex, &node, "", 0), E_INVALIDARG);
  EXPECT_EQ(m_description->FindNode(&duplex, &node, nullptr, 0), E_FAIL);
  EXPECT_EQ(m_description->FindNode(&duplex, nullptr, "*Option:", 0), E_FAIL);
  // Keywords compare case included.
  EXPECT_EQ(m_description->FindNode(&duplex, &node, "*option:", 0), E_INVALIDARG);
}

// Starts from a combo box two levels down, to show that a search for a feature ignores the parent
// it is given.
TEST_F(DeviceDescriptionTest, FeaturesAreFoundFromAnyParent) {
  const DxdNodeRef tab = [&] {
    DxdNodeRef node;
    EXPECT_EQ(m_description->FindNodeByValue(nullptr, &node, "*Tab:", "TAB_A"), S_OK);
    return node;
  }();
  DxdNodeRef combo;
  ASSERT_EQ(m_description->FindNodeByValue(&tab, &combo, "*ComboBox:", "CMB_A"), S_OK);
  // The combo box holds a "*Feature:" statement of its own; the lookup still
  // answers the top-level feature.
  DxdNodeRef feature;
  ASSERT_EQ(m_description->FindNodeByValue(&combo, &feature, "*Feature:", "Duplex"), S_OK);
  // Equal indexes prove that the top-level node was found, since the nested statement has the same
  // value but is another node.
  EXPECT_EQ(feature.index, Feature("Duplex").index);
  EXPECT_EQ(feature.node, nullptr);

  // The codes for a miss differ by keyword: E_FAIL for a feature, E_INVALIDARG for an option.
  EXPECT_EQ(m_description->FindNodeByValue(nullptr, &feature, "*Feature:", "NoSuchFeature"), E_FAIL);
  const DxdNodeRef duplex = Feature("Duplex");
  DxdNodeRef option;
  EXPECT_EQ(m_description->FindNodeByValue(&duplex, &option, "*Option:", "NoSuchOption"), E_INVALIDARG);
  EXPECT_EQ(m_description->FindNodeByValue(&duplex, &option, "", "None"), E_INVALIDARG);
  EXPECT_EQ(m_description->FindNodeByValue(&duplex, &option, "*Option:", nullptr), E_FAIL);
}

TEST_F(DeviceDescriptionTest, ValuesAndKeywordValues) {
  const DxdNodeRef duplex = Feature("Duplex");
  const char* text = nullptr;
  DWORD size = 0;
  ASSERT_EQ(m_description->GetKeywordValue(&duplex, &text, &size, "*DefaultOption:", 0), S_OK);
  EXPECT_STREQ(text, "None");
  // Four letters and the terminating null.
  EXPECT_EQ(size, 5u);
  // Duplex has one "*DefaultOption:", so occurrence 1 does not exist.
  EXPECT_EQ(m_description->GetKeywordValue(&duplex, &text, &size, "*DefaultOption:", 1), E_INVALIDARG);
  EXPECT_EQ(m_description->GetKeywordValue(&duplex, nullptr, &size, "*DefaultOption:", 0), E_INVALIDARG);
  EXPECT_EQ(m_description->GetKeywordValue(&duplex, &text, &size, "", 0), E_INVALIDARG);

  // A null node reports success and writes nothing, which the marker text shows.
  text = "untouched";
  EXPECT_EQ(m_description->GetValue(nullptr, &text, &size), S_OK);
  EXPECT_STREQ(text, "untouched");

  std::vector<std::string> values;
  // The prefix "*Model" reaches "*ModelID:"; an exact comparison would find nothing.
  ASSERT_EQ(m_description->GetValueList(nullptr, values, "*Model", true), S_OK);
  EXPECT_EQ(values, std::vector<std::string>{"0x7C5"});

  DxdNodeRef root;
  ASSERT_TRUE(m_description->GetRoot(&root));
  EXPECT_EQ(root.index, 1u);
  EXPECT_EQ(m_description->GetFirstChildIndex(nullptr), 1u);
  // A null pointer stands for the top level, but a reference with index 0 stands for no node, so
  // the two answers differ: 1 and 0.
  const DxdNodeRef none{};
  EXPECT_EQ(m_description->GetFirstChildIndex(&none), 0u);
}

// The one-walk lookup answers what GetKeywordValue answers keyword by
// keyword, for every parent: present, absent, repeated and empty keywords.
TEST_F(DeviceDescriptionTest, FirstValuesAnswerAsKeywordValuesDo) {
  // "*Option:" stands here twice to check that both slots are filled, and the empty keyword must
  // stay without a value.
  const char* const keywords[] = {"*DefaultOption:", "*Option:", "*DataType:", "*Value:", "*Option:", "", "*Feature:"};
  constexpr size_t kCount = std::size(keywords);
  DxdNodeRef parents[] = {Feature("Duplex"), Feature("Empty"), Feature("RESDLL"), Feature("Collate"), DxdNodeRef{}};
  for (const DxdNodeRef& parent : parents) {
    // The null parent adds the top level, the one list here where "*Feature:" has a match.
    for (const DxdNodeRef* given : {&parent, static_cast<const DxdNodeRef*>(nullptr)}) {
      const char* values[kCount];
      m_description->GetFirstValues(given, keywords, kCount, values);
      for (size_t k = 0; k < kCount; ++k) {
        const char* expected = nullptr;
        DWORD size = 0;
        // A failed call may leave the pointer as it was, so the expected value is set back to null
        // here.
        if (m_description->GetKeywordValue(given, &expected, &size, keywords[k], 0) != S_OK) expected = nullptr;
        if (expected == nullptr) {
          EXPECT_EQ(values[k], nullptr) << parent.index << " " << keywords[k];
        } else {
          EXPECT_STREQ(values[k], expected) << parent.index << " " << keywords[k];
        }
      }
    }
  }
  // The loop above shows only that both ways agree; these fixed values also show that the answers
  // are right.
  const char* values[kCount];
  const DxdNodeRef duplex = Feature("Duplex");
  m_description->GetFirstValues(&duplex, keywords, kCount, values);
  EXPECT_STREQ(values[0], "None");
  EXPECT_STREQ(values[1], "None");
  EXPECT_STREQ(values[2], "BYTE(8)");
  EXPECT_EQ(values[3], nullptr);
  EXPECT_STREQ(values[4], "None");
  EXPECT_EQ(values[5], nullptr);
}

// Searches by value answer the same before and after a list's index is
// made (at its second search): the first node of a value, misses missed.
TEST_F(DeviceDescriptionTest, SearchesByValueAnswerAlikeBeforeAndAfterTheIndex) {
  // In A the value X belongs to options and to a "*Name:", and Y occurs in both A and B. An index
  // that mixed up keywords or lists would give a wrong node.
  dxdtest::WriteFile(W("C:\\dxd\\twice.dxd"),
                     "*Feature: A\n{\n*Option: X\n*Name: X\n*Option: Y\n*Option: X\n}\n*Feature: B\n{\n*Option: Y\n}\n");
  Otpf::CDxdTree tree(W("C:\\dxd\\twice.dxd"));
  CDeviceDescription_PlugIn_bin description(std::make_unique<DxdImage>(tree));
  DxdNodeRef a;
  DxdNodeRef b;
  ASSERT_EQ(description.FindNodeByValue(nullptr, &a, "*Feature:", "A"), S_OK);
  ASSERT_EQ(description.FindNodeByValue(nullptr, &b, "*Feature:", "B"), S_OK);
  DxdNodeRef first;
  ASSERT_EQ(description.FindNode(&a, &first, "*Option:", 0), S_OK);
  DxdNodeRef second;
  ASSERT_EQ(description.FindNode(&a, &second, "*Option:", 1), S_OK);
  DxdNodeRef inB;
  ASSERT_EQ(description.FindNode(&b, &inB, "*Option:", 0), S_OK);
  // In round 0 the search for X in A walks the list, the search for Y makes the index, and the one
  // for Z already uses it. For "*Name:" the index comes in round 1. Three rounds therefore cover
  // the walk, the making of the index and its reuse for each list and keyword.
  for (int round = 0; round < 3; ++round) {
    DxdNodeRef found;
    ASSERT_EQ(description.FindNodeByValue(&a, &found, "*Option:", "X"), S_OK) << round;
    EXPECT_EQ(found.index, first.index) << round;
    ASSERT_EQ(description.FindNodeByValue(&a, &found, "*Option:", "Y"), S_OK) << round;
    EXPECT_EQ(found.index, second.index) << round;
    ASSERT_EQ(description.FindNodeByValue(&b, &found, "*Option:", "Y"), S_OK) << round;
    EXPECT_EQ(found.index, inB.index) << round;
    EXPECT_EQ(description.FindNodeByValue(&a, &found, "*Option:", "Z"), E_INVALIDARG) << round;
    EXPECT_EQ(description.FindNodeByValue(&b, &found, "*Option:", "X"), E_INVALIDARG) << round;
    ASSERT_EQ(description.FindNodeByValue(&a, &found, "*Name:", "X"), S_OK) << round;
    // "*Name: X" directly follows the first option in the source and takes the next index.
    EXPECT_EQ(found.index, first.index + 1) << round;
    const DxdNodeRef none{};
    // A reference to no node has no list, so the call returns before any search is counted.
    EXPECT_EQ(description.FindNodeByValue(&none, &found, "*Option:", "X"), E_INVALIDARG) << round;
  }
}

// Covers blanks around items, empty items, a value without parentheses, one without a name and
// text after the closing parenthesis.
TEST_F(DeviceDescriptionTest, SplitListTakesTheItemsOfAListValue) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
  };
  for (const Case& c : {Case{"BYTE(8)", {"BYTE", "8"}}, Case{"A(b, c)", {"A", "b", "c"}}, Case{"DWORD", {"DWORD"}},
                        Case{"STR( 64 )", {"STR", "64"}}, Case{"LIST(a,,b)", {"LIST", "a", "b"}},
                        Case{"(x)", {"x"}}, Case{"A(b) tail", {"A", "b", "tail"}}}) {
    // A new vector for each case, because SplitList appends to what it is given.
    std::vector<std::string> items;
    ASSERT_TRUE(m_description->SplitList(c.text, items));
    EXPECT_EQ(items, c.items) << c.text;
  }
  std::vector<std::string> items;
  EXPECT_FALSE(m_description->SplitList(nullptr, items));
}

TEST_F(DeviceDescriptionTest, DirectoryAndStamp) {
  EXPECT_EQ(m_description->GetStamp(), 0u);
  EXPECT_TRUE(m_description->GetDirectory().empty());
  m_description->SetDirectoryOfFile(W("C:\\Windows\\drivers\\main.dxd"));
  EXPECT_EQ(m_description->GetDirectory(), W("C:\\Windows\\drivers\\"));
  // A name without a backslash must not clear the directory set before.
  m_description->SetDirectoryOfFile(W("no-folder.dxd"));
  EXPECT_EQ(m_description->GetDirectory(), W("C:\\Windows\\drivers\\"));
  m_description->SetStamp(0x12345678);
  EXPECT_EQ(m_description->GetStamp(), 0x12345678u);
}

// Goes through CDXDAccess rather than the description itself, with the same sample text.
TEST_F(DeviceDescriptionTest, AccessLooksFeaturesUpAgainByValue) {
  CDXDAccess access(m_description.get());
  std::vector<DxdNodeRef> features;
  // RESDLL, Duplex, Empty and Collate; the "*Feature:" inside the combo box is in another list and
  // does not count.
  EXPECT_EQ(access.EnumNodes(nullptr, "*Feature:", features), 4u);
  ASSERT_EQ(features.size(), 4u);
  EXPECT_EQ(features[1].index, Feature("Duplex").index);

  std::string value;
  ASSERT_TRUE(access.GetKeywordValue(nullptr, "*RegSubKey:", 0, value));
  EXPECT_EQ(value, "OT Office\\MultiOffice");
  EXPECT_FALSE(access.GetKeywordValue(nullptr, "*NoSuch:", 0, value));
  // The failed look-up has left the earlier text in place.
  EXPECT_EQ(value, "OT Office\\MultiOffice");

  std::list<std::string> options;
  const DxdNodeRef duplex = Feature("Duplex");
  ASSERT_TRUE(access.GetValuesToList(&duplex, "*Option:", options, false));
  EXPECT_EQ(options, (std::list<std::string>{"None", "DuplexLongEdge", "DuplexShortEdge"}));
}

// Nodes listed by keyword are those a look-up of each value finds; a nested
// "*Feature:" names the top-level feature, none when there is no such one.
TEST_F(DeviceDescriptionTest, NodesOfAKeywordAreTheFirstOfTheirValue) {
  // The text repeats feature A and option X and nests two "*Feature:" statements in a combo box,
  // one naming B and one naming no feature at all.
  dxdtest::WriteFile(W("C:\\dxd\\dup.dxd"), R"(*Feature: A
{
    *Option: X
    *Option: Y
    {
        *Name: "why"
    }
    *Option: X
    {
        *Name: "again"
    }
}
*Feature: B
{
    *Option: Z
}
*Feature: A
{
}
*Tab: T
{
    *ComboBox: C
    {
        *Feature: B
        *Feature: Missing
    }
}
)");
  Otpf::CDxdTree tree(W("C:\\dxd\\dup.dxd"));
  CDeviceDescription_PlugIn_bin description(std::make_unique<DxdImage>(tree));
  CDXDAccess access(&description);
  // What listing the values and looking each up gives.
  auto byValue = [&](const DxdNodeRef* parent, const std::string& keyword) {
    std::vector<std::string> values;
    access.GetValues(parent, keyword, values, false);
    std::vector<DWORD> indexes;
    for (const std::string& value : values) {
      DxdNodeRef found;
      // Index 0 marks a value that was not found, so misses can be compared in place with the
      // listed nodes.
      indexes.push_back(access.FindNodeByValue(parent, keyword, value, &found) ? found.index : 0);
    }
    return indexes;
  };
  // Collects the indexes that EnumNodes gives and checks that its returned count agrees with the
  // vector.
  auto listed = [&](const DxdNodeRef* parent, const std::string& keyword) {
    std::vector<DxdNodeRef> nodes;
    const DWORD count = access.EnumNodes(parent, keyword, nodes);
    EXPECT_EQ(count, nodes.size());
    std::vector<DWORD> indexes;
    for (const DxdNodeRef& node : nodes) indexes.push_back(node.index);
    return indexes;
  };

  // (The source's second "A" block adds to the first.)
  const std::vector<DWORD> features = listed(nullptr, "*Feature:");
  ASSERT_EQ(features.size(), 2u);
  EXPECT_EQ(features, byValue(nullptr, "*Feature:"));
  const DxdNodeRef a{nullptr, features[0]};
  const std::vector<DWORD> options = listed(&a, "*Option:");
  EXPECT_EQ(options, byValue(&a, "*Option:"));
  // (So does the second "X".)
  ASSERT_EQ(options.size(), 2u);
  EXPECT_NE(options[0], options[1]);

  std::vector<DxdNodeRef> tabs;
  access.EnumNodes(nullptr, "*Tab:", tabs);
  ASSERT_EQ(tabs.size(), 1u);
  std::vector<DxdNodeRef> combos;
  access.EnumNodes(&tabs[0], "*ComboBox:", combos);
  ASSERT_EQ(combos.size(), 1u);
  const std::vector<DWORD> shown = listed(&combos[0], "*Feature:");
  // The nested statement for B gives the index of the top-level B, and "Missing" keeps its place
  // in the list with index 0.
  EXPECT_EQ(shown, (std::vector<DWORD>{features[1], 0u}));
  EXPECT_EQ(shown, byValue(&combos[0], "*Feature:"));
  EXPECT_TRUE(listed(&combos[0], "*NoSuch:").empty());
  EXPECT_TRUE(listed(&combos[0], "").empty());
}

// Each case states whether the reference resolves and what the module text holds afterwards, since
// a failed call can still have changed it: "RESDLL.StringRes.12a" finds the module list but is
// refused for its number.
TEST_F(DeviceDescriptionTest, ResourceReferences) {
  struct Case {
    const char* value;
    bool resolves;
    const char16_t* modules;
    UINT32 id;
  };
  const Case cases[] = {
      {"RESDLL.StringRes.1234", true, u"otstr.dll, more.dll", 1234},
      {"prefix RESDLL.StringRes.7", true, u"otstr.dll, more.dll", 7},
      {"RESDLL.NoName.5", true, u"unchanged", 5},  // the option names no module list
      {"RESDLL.StringRes", false, u"unchanged", 0},
      {"RESDLL.Missing.5", false, u"unchanged", 0},
      {"RESDLL.StringRes.12a", false, u"otstr.dll, more.dll", 0},
      {"1234", false, u"unchanged", 0},
  };
  for (const Case& c : cases) {
    // The marker shows whether the call wrote the module text at all.
    WString modules = W("unchanged");
    UINT32 id = 0;
    EXPECT_EQ(Otpf::GetResourceDllName(m_description.get(), c.value, modules, id), c.resolves) << c.value;
    EXPECT_EQ(modules, WString(c.modules)) << c.value;
    // The id is checked only for references that resolve; for the others the test expects nothing
    // of it.
    if (c.resolves) {
      EXPECT_EQ(id, c.id) << c.value;
    }
  }
}

// Follows one key from absent to stored to replaced, and then tries a null block.
TEST(DataCacheTest, InsertReplacesAndOwnsBlocks) {
  CDataCache cache;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  EXPECT_FALSE(cache.Find("key", &type, &data, &size));

  auto block = std::make_unique<BYTE[]>(2);
  block[0] = 'a';
  cache.Insert("key", 5, std::move(block), 2);
  ASSERT_TRUE(cache.Find("key", &type, &data, &size));
  EXPECT_EQ(type, 5u);
  EXPECT_EQ(data[0], 'a');
  EXPECT_EQ(size, 2u);

  auto other = std::make_unique<BYTE[]>(4);
  other[0] = 'b';
  cache.Insert("key", 7, std::move(other), 4);
  // The pointer must be fetched again: replacing the entry has freed the block that `data` pointed
  // to.
  ASSERT_TRUE(cache.Find("key", &type, &data, &size));
  EXPECT_EQ(type, 7u);
  EXPECT_EQ(data[0], 'b');

  cache.Insert("null", 1, nullptr, 0);
  // With all outputs null, Find serves as a plain test for the key.
  EXPECT_FALSE(cache.Find("null", nullptr, nullptr, nullptr));
}

}  // namespace
