// Keyed resource texts and the texts cut to a limit come from resource
// modules and from the user: whatever their carriage returns and surrogates,
// the walks must end, stay inside the text and never split a character.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pf/common/LocaleHelpers.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsHigh(WCHAR c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(WCHAR c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t limit = data[0];
  const bool checkEnd = (data[1] & 1) != 0;
  WString text;
  for (size_t i = 2; i + 1 < size; i += 2) text.push_back(static_cast<WCHAR>(data[i] | (data[i + 1] << 8)));

  // The keyed variant is a piece of the text.
  const std::string key(reinterpret_cast<const char*>(data), std::min<size_t>(size, 3));
  const WString chosen = Otpf::SelectKeyedText(key, text);
  Check(chosen.size() <= text.size());
  Check(chosen.empty() || text.find(chosen) != WString::npos);

  WString cut = text;
  const bool changed = Otpf::TruncateWideText(cut, limit, checkEnd);
  Check(cut.size() <= text.size());
  Check(changed == (cut != text));
  if (changed) {
    Check(cut.size() <= limit);
    // A cut leaves no lone half of a pair at its end, nor a lone low half.
    if (!cut.empty() && (checkEnd || text.size() >= limit)) Check(!IsHigh(cut.back()));
    for (size_t i = 0; i < cut.size(); ++i)
      if (IsLow(cut[i])) Check(i > 0 && IsHigh(cut[i - 1]));
  }

  WString bytes = text;
  Otpf::TruncateToByteLength(bytes, (data[1] & 2) ? 932 : 65001, static_cast<int>(limit));
  Check(bytes.size() <= text.size());
  return 0;
}
