// Stored scrambled values come from devmodes, printer data and files that
// anyone may have edited: decoding must stay inside its buffers whatever the
// text, and scrambling must give back every text without zero bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pf/common/Scramble.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void FuzzBase64Decode(const std::string& text) {
  const int length = static_cast<int>(text.size());
  if (length < 1) return;
  // Exactly the capacity the decoder asks for, so any write past it is
  // caught by the address sanitizer; then one byte short of it.
  const int capacity = 3 * ((length + 3) / 4);
  std::vector<BYTE> out(capacity);
  int written = -1;
  Check(Otpf::Base64Decode(text.c_str(), length, out.data(), &written, capacity) == 0);
  Check(written >= 0 && written <= capacity);
  std::vector<BYTE> shorter(capacity - 1 > 0 ? capacity - 1 : 1);
  Check(Otpf::Base64Decode(text.c_str(), length, shorter.data(), &written, capacity - 1) < 0);
}

void FuzzRoundTrip(const std::string& data) {
  std::string text = data;
  for (char& ch : text) {
    if (ch == '\0') ch = '0';
  }
  const std::string encoded = Otpf::EncodeScrambledText(text);
  Check(encoded.size() == 4 * ((text.size() + 2) / 3));
  Check(Otpf::DecodeScrambledText(encoded) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);

  FuzzBase64Decode(text);

  const std::string decoded = Otpf::DecodeScrambledText(text);
  Check(decoded.size() <= text.size());
  Check(decoded.find('\0') == std::string::npos);

  FuzzRoundTrip(text);
  return 0;
}
