/*
 * Checks the UUID functions through their public calls: random creation, conversion to text in
 * both widths, parsing, and the nil value. ToText carries a UUID through the wide conversion and
 * checks that freeing the string also nulls the pointer.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include <rpc.h>
#include "pal/base/utf.h"

namespace {

std::string ToText(const UUID& uuid) {
  RPC_WSTR text = nullptr;
  EXPECT_EQ(UuidToStringW(&uuid, &text), RPC_S_OK);
  std::string result = pal::utf::ToUtf8(reinterpret_cast<LPCWSTR>(text));
  EXPECT_EQ(RpcStringFreeW(&text), RPC_S_OK);
  EXPECT_EQ(text, nullptr);
  return result;
}

TEST(Uuid, CreatesRandomVersion4Uuids) {
  std::set<std::string> seen;
  // The fixed 4 and the [89ab] class pin the version and variant in the text, as the two bit
  // checks do in the struct.
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  for (int i = 0; i < 200; ++i) {
    UUID uuid{};
    ASSERT_EQ(UuidCreate(&uuid), RPC_S_OK);
    EXPECT_EQ(uuid.Data3 >> 12, 4);
    EXPECT_EQ(uuid.Data4[0] & 0xC0, 0x80);
    const std::string text = ToText(uuid);
    EXPECT_TRUE(std::regex_match(text, form)) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Uuid, TextFormAndBack) {
  const UUID uuid = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  EXPECT_EQ(ToText(uuid), "12345678-9abc-def0-0123-456789abcdef");

  RPC_CSTR narrow = nullptr;
  ASSERT_EQ(UuidToStringA(&uuid, &narrow), RPC_S_OK);
  EXPECT_STREQ(reinterpret_cast<const char*>(narrow), "12345678-9abc-def0-0123-456789abcdef");
  RpcStringFreeA(&narrow);

  UUID back{};
  // Uppercase input must parse to the same value even though output is lowercase.
  std::u16string upper = u"12345678-9ABC-DEF0-0123-456789ABCDEF";
  ASSERT_EQ(UuidFromStringW(reinterpret_cast<RPC_WSTR>(upper.data()), &back), RPC_S_OK);
  EXPECT_EQ(back, uuid);
  ASSERT_EQ(UuidFromStringW(nullptr, &back), RPC_S_OK);
  EXPECT_EQ(back, GUID_NULL);
  RPC_STATUS status = -1;
  EXPECT_TRUE(UuidIsNil(&back, &status));
  EXPECT_EQ(status, RPC_S_OK);

  // In turn: braces, one digit short, one digit too many, the first dash moved to the end so the
  // length stays 36, a non-hex last digit, and empty text.
  for (std::u16string bad : {u"{12345678-9abc-def0-0123-456789abcdef}", u"12345678-9abc-def0-0123-456789abcde",
                             u"12345678-9abc-def0-0123-456789abcdef0", u"123456789abc-def0-0123-456789abcdef-",
                             u"12345678-9abc-def0-0123-456789abcdeg", u""}) {
    EXPECT_EQ(UuidFromStringW(reinterpret_cast<RPC_WSTR>(bad.data()), &back), RPC_S_INVALID_STRING_UUID);
  }
  EXPECT_EQ(UuidCreate(nullptr), RPC_S_INVALID_ARG);
}

}  // namespace
