// Windows path syntax and UTF conversion on arbitrary input: every path a
// caller can hand in must parse to something (or be refused) without a
// crash, and what parses must stay on its drive.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pal/base/path.h"
#include "pal/base/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte splits the rest into a path and a wildcard pattern.
  if (size == 0) return 0;
  const size_t split = size > 1 ? data[0] % size : 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string_view first = bytes.substr(0, split);
  const std::string_view second = bytes.substr(std::min(split, bytes.size()));

  bool invalid = false;
  const WString path = pal::utf::ToUtf16(first, &invalid);
  const std::string back = pal::utf::ToUtf8(WStringView(path));
  if (!invalid && back != first) std::abort();  // well-formed text must round-trip

  pal::path::FullPath full;
  if (pal::path::Resolve(path, u"C:\\Users\\fuzz", full)) {
    for (const WString& part : full.parts)
      if (part.empty() || part == u"." || part == u"..") std::abort();  // ".." never survives
    const WString text = pal::path::Format(full);
    pal::path::FullPath again;
    if (full.form == pal::path::Form::Drive && !pal::path::Resolve(text, u"C:\\", again)) std::abort();
  }
  const WString pattern = pal::utf::ToUtf16(second);
  pal::path::MatchesWildcard(pattern, path);
  pal::path::IsValidName(path, true);
  return 0;
}
