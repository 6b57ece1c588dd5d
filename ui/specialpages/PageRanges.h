#pragma once
// Page lists as users type them for inserts and exception ranges: single
// pages and ranges separated by commas or blanks ("2, 5 9-11"), a hyphen
// with blanks around it joining its two numbers ("5 - 9"), and open ends
// ("-7", "12-").

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace Otpf {

// Both pages inclusive; a single page p is (p, p).
struct PageRange {
  int32_t first = 0;
  int32_t last = 0;

  friend bool operator==(const PageRange&, const PageRange&) = default;
};

inline constexpr int32_t kOpenFirstPage = std::numeric_limits<int32_t>::min();
inline constexpr int32_t kOpenLastPage = std::numeric_limits<int32_t>::max();

// Appends the ranges of `text`, in text order, to `ranges` (not cleared
// first). Answers true when a range was directly followed by a hyphen
// ("1-3-5"). Every character is read once, whatever it is: a character
// other than a digit, a hyphen, a comma or a blank, and a number past 32
// bits (read as the largest value), make `*invalid` true, so the caller
// refuses the text; `*invalid` is left as it was otherwise.
bool ParsePageRanges(std::string_view text, std::vector<PageRange>& ranges, bool* invalid = nullptr);

}  // namespace Otpf
