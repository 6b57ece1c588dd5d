// A text file `otprint print` reads is whatever the user names: it is
// UTF-8 exactly when it decodes (and then decodes to what it encodes), a
// refusal names a byte inside it, and the decoded text lays out in pages.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/otprint/Print.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t code = text[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size()) code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | code >> 6);
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | code >> 18);
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::u16string text;
  size_t bad = 0;
  if (!otprint::DecodeUtf8Text(bytes, text, bad)) {
    Check(bad < size);
    return 0;
  }
  Check(Utf8(text) == bytes);
  // A line holds 40 code units; a page as many lines as the first byte says.
  const int lines = size == 0 ? 1 : data[0] % 70;
  const auto pages = otprint::LayoutText(text, lines, [](const std::u16string& line) { return line.size() <= 40; });
  Check(!pages.empty());
  return 0;
}
