#include <gtest/gtest.h>

#include <string>

#include "tools/ndq/CharSets.h"
#include "tools/ndq/Output.h"

namespace {

// The JSON document of one device text.
std::string Json(const std::string& octets, int32_t charSet) {
  Output out(true);
  out.begin_object("job");
  out.device_text("name", octets.c_str(), charSet);
  out.end_object();
  return out.finish();
}

std::string Decoded(const std::string& json) { return "{\"job\":{\"name\":\"" + json + "\"}}\n"; }

std::string Kept(const std::string& json, const std::string& hex) {
  return "{\"job\":{\"name\":\"" + json + "\",\"nameOctets\":\"" + hex + "\"}}\n";
}

TEST(NdqDeviceText, DecodesEveryDeclaredCharacterSet) {
  struct Case {
    const char* what;
    int32_t charSet;
    std::string octets;
    std::string expected;
  };
  const Case cases[] = {
      {"UTF-8", 106, "B\xC3\xBCro", Decoded("B\xC3\xBCro")},
      {"ISO-8859-1", 4, "B\xFCro", Decoded("B\xC3\xBCro")},
      {"Shift_JIS", 17, "\x93\xFA\x96\x7B.pdf", Decoded("\xE6\x97\xA5\xE6\x9C\xAC.pdf")},
      {"EUC-JP", 18, "\xC6\xFC\xCB\xDC", Decoded("\xE6\x97\xA5\xE6\x9C\xAC")},
      {"GB2312", 2025, "\xC4\xE3\xBA\xC3", Decoded("\xE4\xBD\xA0\xE5\xA5\xBD")},
      {"Big5", 2026, "\xA7\x41\xA6\x6E", Decoded("\xE4\xBD\xA0\xE5\xA5\xBD")},
      {"windows-1251", 2251, "\xC0\xFF", Decoded("\xD0\x90\xD1\x8F")},
      {"windows-1252", 2252, "\x80 5", Decoded("\xE2\x82\xAC 5")},
      {"UTF-16BE", 1013, "\x30\x42", Decoded("\xE3\x81\x82")},
      // ASCII control characters are escaped as in every other text.
      {"Shift_JIS control", 17, "a\tb\x01", Decoded("a\\tb\\u0001")},
      // Only the octets that do not decode are kept.
      {"UTF-8, one bad octet", 106, "b\xFF" "b", Kept("b\\u00ffb", "62ff62")},
      {"Shift_JIS, lead byte cut off", 17, "\x93\xFA\x93", Kept("\xE6\x97\xA5\\u0093", "93fa93")},
      {"US-ASCII", 3, "caf\xE9", Kept("caf\\u00e9", "636166e9")},
      // A set iconv lacks, and a number no registry entry has: ASCII stands.
      {"JIS_Encoding", 16, "a\x93\xFA", Kept("a\\u0093\\u00fa", "6193fa")},
      {"unknown", 0, "a\xC3\xBC", Kept("a\\u00c3\\u00bc", "61c3bc")},
  };
  for (const Case& c : cases) EXPECT_EQ(Json(c.octets, c.charSet), c.expected) << c.what;
}

// A text without a character set of its own, in a device whose standard
// set is `standardSet`.
std::string UntaggedJson(const std::string& octets, int32_t standardSet) {
  Output out(true);
  out.begin_object("job");
  out.untagged_text("name", octets.c_str(), standardSet);
  out.end_object();
  return out.finish();
}

TEST(NdqDeviceText, TextsWithoutTheirOwnSetAreReadInTheStandardSetElseAsUtf8) {
  struct Case {
    const char* what;
    int32_t standardSet;
    std::string octets;
    std::string expected;
  };
  const Case cases[] = {
      {"UTF-8 device", 106, "Hidden-B\xC3\xBCro-Drucker-3F", Decoded("Hidden-B\xC3\xBCro-Drucker-3F")},
      {"ISO-8859-1 device", 4, "B\xFCro", Decoded("B\xC3\xBCro")},
      {"Shift_JIS device", 17, "\x93\xFA", Decoded("\xE6\x97\xA5")},
      // No standard set, or one without a decoder: UTF-8 when it is UTF-8.
      {"unknown, UTF-8", 0, "B\xC3\xBCro", Decoded("B\xC3\xBCro")},
      {"JIS_Encoding, UTF-8", 16, "B\xC3\xBCro", Decoded("B\xC3\xBCro")},
      {"unknown, not UTF-8", 0, "B\xFCro", Kept("B\\u00fcro", "42fc726f")},
      {"UTF-8 device, not UTF-8", 106, "B\xFCro", Kept("B\\u00fcro", "42fc726f")},
  };
  for (const Case& c : cases) EXPECT_EQ(UntaggedJson(c.octets, c.standardSet), c.expected) << c.what;
}

// What a device's text shows as goes back to the device's own octets, so
// an identifier copied from the listing names its job.
TEST(NdqDeviceText, ShownTextsGoBackToTheDevicesOctets) {
  struct Case {
    const char* what;
    int32_t charSet;
    std::string shown;
    std::string octets;
  };
  const Case cases[] = {
      {"ASCII in UTF-8", 106, "1001", "1001"},
      {"UTF-8", 106, "100\xC3\xA9", "100\xC3\xA9"},
      {"ISO-8859-1", 4, "100\xC3\xA9", "100\xE9"},
      {"Shift_JIS", 17, "\xE5\x8D\xB0\xE5\x88\xB7-7", "\x88\xF3\x8D\xFC-7"},
      {"EUC-JP", 18, "\xE6\x97\xA5", "\xC6\xFC"},
      // A stateful set shifts back at the end.
      {"ISO-2022-JP", 39, "\xE6\x97\xA5", "\x1B$BF|\x1B(B"},
      {"IBM037", 2028, "1001", "\xF1\xF0\xF0\xF1"},
      // Without a known set the text stands as it is; so does one that is
      // not UTF-8, which can only be the octets themselves.
      {"unknown", 0, "100\xC3\xA9", "100\xC3\xA9"},
      {"Shift_JIS octets given", 17, "\x88\xF3", "\x88\xF3"},
  };
  for (const Case& c : cases) {
    std::string octets;
    std::string why;
    EXPECT_TRUE(device_octets(c.shown, c.charSet, &octets, &why)) << c.what << ": " << why;
    EXPECT_EQ(octets, c.octets) << c.what;
    // And the octets show as the text again.
    std::string again;
    CharSetConverter decoder("UTF-8", iana_char_set_name(c.charSet));
    if (decoder.valid() && is_utf8(c.shown)) {
      EXPECT_EQ(decoder.convert(c.octets, again), c.octets.size()) << c.what;
      EXPECT_EQ(again, c.shown) << c.what;
    }
  }
  // A character the set cannot write (an octet the listing kept, here) is
  // refused with the set's name.
  std::string octets;
  std::string why;
  EXPECT_FALSE(device_octets("\xE6\x97\xA5\xC2\x93", 17, &octets, &why));
  EXPECT_NE(why.find("Shift_JIS"), std::string::npos) << why;
}

}  // namespace
