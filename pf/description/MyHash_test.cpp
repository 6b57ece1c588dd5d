/*
 * Checks the hash against one worked value, then checks wider inputs against the same bytes added
 * singly.
 */
#include "pf/description/MyHash.h"

#include <gtest/gtest.h>

namespace {

using Otpf::CMyHash;

TEST(MyHashTest, BytesWordsAndDwordsGoInLeastSignificantFirst) {
  CMyHash bytes(0);
  for (char c : {'a', 'b', 'c'}) bytes.AddByte(static_cast<BYTE>(c));
  // 97 * 137 + 98 = 13387, and 13387 * 137 + 99 = 1834118.
  EXPECT_EQ(bytes.GetValue(), 1834118u);

  CMyHash word(0);
  word.AddWord(0x6261);  // 'a', then 'b'
  CMyHash twoBytes(0);
  twoBytes.AddByte('a');
  twoBytes.AddByte('b');
  EXPECT_EQ(word.GetValue(), twoBytes.GetValue());

  CMyHash dword(0);
  dword.AddDword(0x00636261);
  CMyHash fourBytes(0);
  // The final zero byte counts too, as it still multiplies the value by 137.
  for (BYTE b : {BYTE{'a'}, BYTE{'b'}, BYTE{'c'}, BYTE{0}}) fourBytes.AddByte(b);
  EXPECT_EQ(dword.GetValue(), fourBytes.GetValue());
}

TEST(MyHashTest, WideStringsStopAtTheFirstZeroAndWrapAt32Bits) {
  CMyHash wide(0);
  wide.AddWideString(u"\u00E9x");
  CMyHash units(0);
  units.AddWord(0x00E9);
  units.AddWord('x');
  EXPECT_EQ(wide.GetValue(), units.GetValue());

  // The b after the zero must not reach the hash.
  const char16_t withZero[] = {u'a', 0, u'b', 0};
  CMyHash cut(0);
  cut.AddWideString(withZero);
  CMyHash one(0);
  one.AddWord('a');
  EXPECT_EQ(cut.GetValue(), one.GetValue());

  CMyHash wrap(0xFFFFFFFFu);
  wrap.AddByte(1);
  // Wraps to 0xFFFFFF78, which is -137 + 1 in 32 bits.
  EXPECT_EQ(wrap.GetValue(), 0xFFFFFFFFu * 137u + 1u);
}

}  // namespace
