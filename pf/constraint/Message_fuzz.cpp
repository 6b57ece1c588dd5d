// Paragraph texts come from the string modules, outside the product: whatever
// a text names, formatting it with fewer inserts than it asks for reads no
// argument that is not there. The first byte gives the number of inserts (0
// to 3); the rest is the text, as UTF-16.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pf/constraint/Message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 16 * 1024) return 0;
  Otpf::MessagePart part;
  for (uint8_t i = 0; i < data[0] % 4; ++i) part.arguments.push_back(WString(static_cast<size_t>(i) + 1, u'a'));
  for (size_t at = 1; at + 1 < size; at += 2)
    part.text.push_back(static_cast<WCHAR>(data[at] | (static_cast<unsigned>(data[at + 1]) << 8)));
  const WString formatted = Otpf::FormatMessagePart(part);
  if (part.arguments.empty() && formatted != part.text) std::abort();
  return 0;
}
