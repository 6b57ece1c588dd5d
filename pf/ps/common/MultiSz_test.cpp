/*
 * Checks the plain list and both pair forms, with the buffer limit tested to the byte. Multi
 * builds the input with its embedded zeros, and the lists copy it, so passing a temporary's
 * c_str() is enough. All reads a list back by index.
 */
#include "pf/ps/common/MultiSz.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Otps::CMultiSzA;
using Otps::CMultiSzPairA;

// A multi-string from its strings.
std::string Multi(const std::vector<std::string>& strings) {
  std::string multi;
  for (const std::string& s : strings) multi += s + '\0';
  multi += '\0';
  return multi;
}

// Reading by index leaves the cursor alone, so GetNext still starts from the first string
// afterwards.
std::vector<std::string> All(CMultiSzA& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetCount(); ++i)
    if (const char* s = list.GetAt(i)) out.push_back(s);
  return out;
}

TEST(MultiSzTest, AssignAddAndRead) {
  CMultiSzA list;
  list.Assign(Multi({"one", "two", "three"}).c_str());
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(All(list), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_STREQ(list.GetNext(), "two") << "the first call gives the second string";
  EXPECT_STREQ(list.GetNext(), "three");
  EXPECT_EQ(list.GetNext(), nullptr);
  EXPECT_TRUE(list.Contains("two"));
  EXPECT_FALSE(list.Contains("tw"));
  EXPECT_TRUE(list.Add("four"));
  EXPECT_FALSE(list.Add(""));
  EXPECT_FALSE(list.Add(nullptr));
  EXPECT_TRUE(list.AddMultiSz(Multi({"five", "six"}).c_str()));
  EXPECT_EQ(All(list), (std::vector<std::string>{"one", "two", "three", "four", "five", "six"}));
  // The explicit length makes the comparison cover the inner zeros: 4 + 4 + 6 + 5 + 5 + 4 = 28
  // used bytes, plus 1 for the final empty string.
  EXPECT_EQ(std::string(list.GetBuffer(), list.GetUsedBytes() + 1), Multi({"one", "two", "three", "four", "five", "six"}));
  EXPECT_EQ(list.GetAt(-1), nullptr);
  EXPECT_EQ(list.GetAt(6), nullptr);
  EXPECT_FALSE(list.AddMultiSz(nullptr));
  list.Assign(nullptr);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetNext(), nullptr);
}

TEST(MultiSzTest, AdditionsThatDoNotFitAreRefused) {
  CMultiSzA list;
  // Used bytes plus the text, its zero and the final zero: 3,072 fits, 3,073 does not.
  const std::string first(3000, 'a');
  ASSERT_TRUE(list.Add(first.c_str()));
  EXPECT_EQ(list.GetUsedBytes(), 3001u);
  // 3001 + 70 + 2 = 3073, one byte too many.
  EXPECT_FALSE(list.Add(std::string(70, 'b').c_str()));
  EXPECT_EQ(list.GetCount(), 1);
  // The room is 3072 - 3001 = 71, while the string with its zero takes 71 and the final empty
  // string one more.
  EXPECT_FALSE(list.AddMultiSz(Multi({std::string(70, 'b')}).c_str()));
  // Fits exactly, which also shows that the two refusals used up no room.
  EXPECT_TRUE(list.Add(std::string(69, 'b').c_str()));
  EXPECT_EQ(list.GetUsedBytes(), 3071u);

  CMultiSzA big;
  // 3071 characters, their zero and the final zero make 3073; one character fewer fills the buffer
  // exactly.
  big.Assign(Multi({std::string(3071, 'x')}).c_str());
  EXPECT_EQ(big.GetCount(), 0) << "a list that does not fit stays empty";
  big.Assign(Multi({std::string(3070, 'x')}).c_str());
  EXPECT_EQ(big.GetCount(), 1);
}

TEST(MultiSzTest, PairsWithAnEqualsSign) {
  CMultiSzPairA pairs('=');
  pairs.Assign(Multi({"UserID=abc", "Password=", "Flag"}).c_str());
  EXPECT_STREQ(pairs.GetValue("UserID"), "abc");
  EXPECT_EQ(pairs.GetValue("User"), nullptr);
  EXPECT_STREQ(pairs.GetValue("Password"), "");
  // A string without "=" counts as a name with an empty value, the same answer as for "Password=".
  EXPECT_STREQ(pairs.GetValue("Flag"), "");
  EXPECT_TRUE(pairs.Contains("Flag"));
  EXPECT_FALSE(pairs.Contains("abc"));
  EXPECT_STREQ(pairs.Find("Password"), "Password=");
  EXPECT_STREQ(pairs.GetAt(0), "UserID=abc");
  // In this form each index steps over one string, so 2 is the third string although the count is
  // 6.
  EXPECT_STREQ(pairs.GetAt(2), "Flag");
  EXPECT_STREQ(pairs.GetNext(), "Password=");
  EXPECT_FALSE(pairs.Add("x=y"));
  EXPECT_FALSE(pairs.AddMultiSz(Multi({"x=y"}).c_str()));
}

TEST(MultiSzTest, PairsAsConsecutiveStrings) {
  CMultiSzPairA pairs(0);
  pairs.Assign(Multi({"UserID", "abc", "abc", "def"}).c_str());
  // Without a separator each string counts once, so two pairs give 4.
  EXPECT_EQ(pairs.GetCount(), 4);
  EXPECT_STREQ(pairs.GetValue("UserID"), "abc");
  EXPECT_EQ(pairs.GetValue("def"), nullptr) << "a value is no name";
  EXPECT_EQ(pairs.GetValue("abc"), nullptr) << "its first match is a value, at an odd position";
  // Index 1 skips "UserID" and its value, and lands on the second "abc", at offset 11.
  EXPECT_STREQ(pairs.GetAt(1), "abc") << "the second pair's name";
  EXPECT_EQ(pairs.GetAt(4), nullptr);
  EXPECT_STREQ(pairs.GetNext(), "abc") << "from one name to the next";
  // Stepping over "abc" and "def" reaches the end of the list.
  EXPECT_EQ(pairs.GetNext(), nullptr);
}

}  // namespace
