// Any text is read to its end: at most one range per character, and a text
// made only of digits (in runs that fit), hyphens, commas and blanks is
// never refused and gives no page past its numbers.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "ui/specialpages/PageRanges.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<Otpf::PageRange> ranges;
  bool invalid = false;
  Otpf::ParsePageRanges(text, ranges, &invalid);
  if (ranges.size() > size) std::abort();

  bool plain = true;
  size_t digits = 0;
  for (char c : text) {
    digits = c >= '0' && c <= '9' ? digits + 1 : 0;
    if (digits > 9 || !((c >= '0' && c <= '9') || c == '-' || c == ',' || c == ' ' || c == '\t')) plain = false;
  }
  if (!plain) return 0;
  if (invalid) std::abort();
  for (const Otpf::PageRange& range : ranges) {
    if (range.first != Otpf::kOpenFirstPage && (range.first < 0 || range.first > 999999999)) std::abort();
    if (range.last != Otpf::kOpenLastPage && (range.last < 0 || range.last > 999999999)) std::abort();
  }
  return 0;
}
