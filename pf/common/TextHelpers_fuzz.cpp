// Numbers and hex text arrive from device descriptions, printer data and the
// registry that anyone may have edited: each parser must agree with a plain
// reference reading, and hex and UTF-8 conversions must round-trip.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pf/common/TextHelpers.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
unsigned HexValue(char c) {
  return IsDigit(c) ? static_cast<unsigned>(c - '0') : static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

// Reference: digits only, the value in 64 bits with a ceiling far above
// 32 bits, so that overflow is never missed.
bool ReferenceDecimal(const std::string& digits, uint64_t& value) {
  value = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return false;
    value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(c - '0'), uint64_t{1} << 40);
  }
  return true;
}

void FuzzNumbers(const std::string& z) {
  uint64_t ref = 0;
  bool refOk = ReferenceDecimal(z, ref);

  UINT32 u = 0xABCD;
  bool ok = Otpf::ParseDecimalUInt(z.c_str(), &u);
  Check(ok == (refOk && ref <= 0xFFFFFFFFu));
  Check(ok ? u == ref : u == 0xABCD);

  INT32 i = 0x1234;
  ok = Otpf::ParseDecimalInt(z.c_str(), &i);
  bool negative = !z.empty() && z[0] == '-';
  bool refIntOk = negative ? ReferenceDecimal(z.substr(1), ref) && ref <= 0x80000000u
                           : refOk && ref <= 0x7FFFFFFFu;
  Check(ok == refIntOk);
  if (ok) Check(static_cast<int64_t>(i) == (negative ? -static_cast<int64_t>(ref) : static_cast<int64_t>(ref)));
  else Check(i == 0x1234);

  UINT32 h = 0x5678;
  bool allHex = z.size() <= 8;
  uint64_t hexRef = 0;
  for (char c : z) {
    allHex = allHex && IsHex(c);
    if (IsHex(c)) hexRef = (hexRef << 4 | HexValue(c)) & 0xFFFFFFFFu;
  }
  ok = Otpf::ParseHexUInt(z.c_str(), &h);
  Check(ok == allHex);
  Check(ok ? h == hexRef : h == 0x5678);

  UINT32 n = 0;
  bool prefixed = z.size() >= 3 && z[0] == '0' && (z[1] == 'x' || z[1] == 'X');
  UINT32 expect = 0;
  bool expectOk = prefixed ? Otpf::ParseHexUInt(z.c_str() + 2, &expect) : Otpf::ParseDecimalUInt(z.c_str(), &expect);
  Check(Otpf::ParseNumberUInt(z.c_str(), &n) == expectOk);
  if (expectOk) Check(n == expect);

  (void)Otpf::ParseNumberString(z);
}

void FuzzHex(const std::string& z) {
  DWORD needed = 0;
  HRESULT hr = Otpf::HexToBytes(z, nullptr, &needed);
  if (hr == E_FAIL) return;
  Check(z.empty() ? hr == S_OK : hr == E_OUTOFMEMORY);
  Check(needed == (z.size() + 1) / 2);
  // Exactly the capacity asked for, so a write past it is caught.
  std::vector<BYTE> bytes(needed ? needed : 1);
  DWORD count = needed;
  Check(Otpf::HexToBytes(z, bytes.data(), &count) == S_OK);
  Check(count == needed);
  if (needed > 0) {
    DWORD shortCount = needed - 1;
    Check(Otpf::HexToBytes(z, bytes.data(), &shortCount) == E_OUTOFMEMORY && shortCount == needed);
  }
  bool plainHex = z.size() % 2 == 0;
  for (char c : z) plainHex = plainHex && IsHex(c);
  if (plainHex) {
    std::string lower = z;
    for (char& c : lower) c = static_cast<char>(IsDigit(c) ? c : (c | 0x20));
    Check(Otpf::BytesToHex(bytes.data(), count) == lower);
  }
}

void FuzzWideHexAndUtf8(const uint8_t* data, size_t size, const std::string& z) {
  WString units(size / 2, u'\0');
  for (size_t k = 0; k < units.size(); ++k) units[k] = static_cast<WCHAR>(data[2 * k] | (data[2 * k + 1] << 8));
  Check(Otpf::HexToWide(Otpf::WideToHex(units)) == units);

  WString wide = Otpf::Utf8ToWide(z);
  std::string utf8 = Otpf::WideToUtf8(wide);
  Check(Otpf::Utf8ToWide(utf8) == wide);  // after one pass the text is well-formed
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, z.c_str(), -1, nullptr, 0) > 0) Check(utf8 == z);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string z = text.c_str();  // the parsers read up to the first zero
  FuzzNumbers(z);
  FuzzHex(z);
  FuzzWideHexAndUtf8(data, size, z);
  return 0;
}
