/*
 * Turns typed page lists into ranges in three steps. ParsePageRanges cuts the text at commas,
 * JoinHyphens removes the blanks around hyphens in each piece, and PageWordReader reads each
 * blank-separated word into ranges. The reader holds references to the caller's list and to one
 * local flag, so a bad character in any word marks the whole text while reading goes on to its
 * end.
 */
#include "ui/specialpages/PageRanges.h"

#include <string>

namespace Otpf {

namespace {

bool IsPageListBlank(char c) { return c == ' ' || c == '\t'; }
bool IsPageDigit(char c) { return c >= '0' && c <= '9'; }

// Blanks after a hyphen go first, then blanks before one, so "5 - 9" and
// "5 -9" both read as "5-9".
std::string JoinHyphens(std::string_view item) {
  std::string joined;
  joined.reserve(item.size());
  bool afterHyphen = false;
  for (char c : item) {
    // The flag stays set across skipped blanks, so a run of them after a hyphen goes entirely.
    if (afterHyphen && IsPageListBlank(c)) continue;
    afterHyphen = c == '-';
    joined.push_back(c);
  }
  std::string result;
  result.reserve(joined.size());
  for (size_t i = 0; i < joined.size(); ++i) {
    if (IsPageListBlank(joined[i])) {
      size_t next = i;
      while (next < joined.size() && IsPageListBlank(joined[next])) ++next;
      if (next < joined.size() && joined[next] == '-') {
        // The loop's own increment then lands on the hyphen: in "5  -9" the blanks are at 1 and 2,
        // next is 3, and i becomes 2, then 3.
        i = next - 1;
        continue;
      }
    }
    result.push_back(joined[i]);
  }
  return result;
}

class PageWordReader {
 public:
  PageWordReader(std::vector<PageRange>& ranges, bool& invalid) : m_ranges(ranges), m_invalid(invalid) {}

  // True when a range was directly followed by a hyphen.
  bool Read(std::string_view word) {
    bool hyphenAfterRange = false;
    size_t at = 0;
    while (at < word.size()) {
      const char c = word[at];
      if (c == '-') {
        if (at + 1 < word.size() && word[at + 1] != '-') {
          const int32_t last = Number(word, at + 1, at);
          m_ranges.push_back({kOpenFirstPage, last});
        } else {
          // A hyphen followed by another one or by the word's end is open on both sides. Only this
          // hyphen is consumed, so the second one starts a range of its own.
          m_ranges.push_back({kOpenFirstPage, kOpenLastPage});
          ++at;
        }
      } else if (IsPageDigit(c)) {
        const int32_t first = Number(word, at, at);
        if (at >= word.size() || word[at] != '-') {
          m_ranges.push_back({first, first});
        } else if (at + 1 < word.size() && word[at + 1] != '-') {
          const int32_t last = Number(word, at + 1, at);
          m_ranges.push_back({first, last});
          // The hyphen is left unread: "1-3-5" gives (1, 3), and the next pass reads "-5" as an
          // open start up to 5.
          if (at < word.size() && word[at] == '-') hyphenAfterRange = true;
        } else {
          m_ranges.push_back({first, kOpenLastPage});
          ++at;
        }
      } else {
        // Nothing of a page list: step over it, so reading always ends.
        m_invalid = true;
        ++at;
      }
    }
    return hyphenAfterRange;
  }

 private:
  // The digit run at `from`, held at the largest value past 32 bits; `end`
  // is set behind it. A run that is not there reads as 0 and makes the text
  // invalid.
  int32_t Number(std::string_view word, size_t from, size_t& end) {
    int64_t value = 0;
    size_t at = from;
    for (; at < word.size() && IsPageDigit(word[at]); ++at) {
      value = value * 10 + (word[at] - '0');
      // Capping after each digit keeps the 64-bit value from overflowing however long the run is,
      // as it never exceeds ten times the cap plus 9.
      if (value > kOpenLastPage) {
        value = kOpenLastPage;
        m_invalid = true;
      }
    }
    if (at == from) m_invalid = true;
    end = at;
    return static_cast<int32_t>(value);
  }

  std::vector<PageRange>& m_ranges;
  bool& m_invalid;
};

}  // namespace

bool ParsePageRanges(std::string_view text, std::vector<PageRange>& ranges, bool* invalid) {
  bool bad = false;
  bool hyphenAfterRange = false;
  PageWordReader reader(ranges, bad);
  size_t at = 0;
  while (true) {
    while (at < text.size() && (IsPageListBlank(text[at]) || text[at] == ',')) ++at;
    if (at >= text.size()) break;
    size_t end = text.find(',', at);
    if (end == std::string_view::npos) end = text.size();
    // Hyphens are joined before the split at blanks; otherwise "5 - 9" would fall into three
    // words.
    const std::string item = JoinHyphens(text.substr(at, end - at));
    at = end;
    size_t word = 0;
    while (word < item.size()) {
      while (word < item.size() && IsPageListBlank(item[word])) ++word;
      size_t wordEnd = word;
      while (wordEnd < item.size() && !IsPageListBlank(item[wordEnd])) ++wordEnd;
      if (wordEnd > word && reader.Read(std::string_view(item).substr(word, wordEnd - word))) hyphenAfterRange = true;
      word = wordEnd;
    }
  }
  if (bad && invalid != nullptr) *invalid = true;
  return hyphenAfterRange;
}

}  // namespace Otpf
