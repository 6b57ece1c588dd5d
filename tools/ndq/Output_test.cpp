#include <gtest/gtest.h>

#include <string>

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

}  // namespace
