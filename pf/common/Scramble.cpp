#include "pf/common/Scramble.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <limits>
#include <new>

#include <debugapi.h>
#include <winreg.h>
#include "pf/common/Wipe.h"

namespace Otpf {

namespace {

// The driver's machine-wide override of the scramble key: the REG_BINARY
// value "ScrambleKey" of HKEY_LOCAL_MACHINE "SOFTWARE\Orvane Tesselin\Print
// Driver", in the native view. It sits beside the maker's other machine key
// ("SOFTWARE\Orvane Tesselin\Sealwright Basic") rather than under a model's
// own key ("Software\" + "*RegSubKey:"), because one key must serve every
// model of the package, both plug-ins and callers that have no printer (and
// so no description) at hand. Only administrators can write there, as fits a
// setting that decides how stored values read back.
constexpr WCHAR kMachineKeyPath[] = W("SOFTWARE\\Orvane Tesselin\\Print Driver");
constexpr WCHAR kScrambleKeyValue[] = W("ScrambleKey");
// Anything longer is no key; it is not read at all.
constexpr DWORD kMaxScrambleKeyValue = 64;

// The value's bytes as stored; empty when it is missing, of another type or
// unreadable. GetScrambleKey takes only exactly 4 of them.
std::vector<BYTE> ReadMachineScrambleKey() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMachineKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  std::vector<BYTE> bytes(kMaxScrambleKeyValue);
  DWORD type = REG_NONE;
  DWORD size = static_cast<DWORD>(bytes.size());
  const LSTATUS rc = RegQueryValueExW(key, kScrambleKeyValue, nullptr, &type, bytes.data(), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_BINARY) return {};
  bytes.resize(size);
  return bytes;
}

std::atomic<ScrambleKeySource> g_keySource{&ReadMachineScrambleKey};

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr BYTE kNotBase64 = 0xFF;

constexpr std::array<BYTE, 128> MakeDecodeTable() {
  std::array<BYTE, 128> table{};
  for (BYTE& value : table) value = kNotBase64;
  for (BYTE i = 0; i < 64; ++i) table[static_cast<unsigned char>(kBase64Alphabet[i])] = i;
  return table;
}
constexpr std::array<BYTE, 128> kDecodeTable = MakeDecodeTable();

// Characters outside the alphabet, those of 0x80 and above included, are not
// refused: they take the value 0xFF in the arithmetic.
BYTE DecodeValue(char ch) {
  const auto index = static_cast<unsigned char>(ch);
  return index < kDecodeTable.size() ? kDecodeTable[index] : kNotBase64;
}

// Sizes are worked out in 64 bits so that lengths near INT_MAX cannot wrap.
int64_t EncodedLength(int64_t length) { return 4 * ((length + 2) / 3); }
int64_t DecodeGroups(int64_t length) { return (length + 3) / 4; }
constexpr int64_t kMaxLength = std::numeric_limits<int>::max();

}  // namespace

ScrambleKey GetScrambleKey() noexcept {
  const ScrambleKeySource source = g_keySource.load();
  try {
    const std::vector<BYTE> bytes = source();
    if (bytes.size() == kDefaultScrambleKey.size()) {
      return {bytes[0], bytes[1], bytes[2], bytes[3]};
    }
  } catch (const std::exception& error) {
    // An unreadable setting counts as an unset one.
    pal::OutputCaughtException("otpf: the scramble key is not read", error);
  } catch (...) {
    // An unreadable setting counts as an unset one.
  }
  return kDefaultScrambleKey;
}

ScrambleKeySource SetScrambleKeySource(ScrambleKeySource source) noexcept {
  return g_keySource.exchange(source ? source : &ReadMachineScrambleKey);
}

int ScrambleXor(const BYTE* input, int inputLength, BYTE* output, int* writtenLength,
                int capacity) noexcept {
  if (!input || !output || !writtenLength) return SCRAMBLE_E_NULL;
  *writtenLength = 0;
  if (inputLength < 1 || capacity < 1) return SCRAMBLE_E_LENGTH;
  return ScrambleXorWithKey(GetScrambleKey(), input, inputLength, output, writtenLength, capacity);
}

int ScrambleXorWithKey(const ScrambleKey& key, const BYTE* input, int inputLength, BYTE* output,
                       int* writtenLength, int capacity) noexcept {
  if (!input || !output || !writtenLength) return SCRAMBLE_E_NULL;
  *writtenLength = 0;
  if (inputLength < 1 || capacity < 1) return SCRAMBLE_E_LENGTH;
  int written = 0;
  // Whole groups of 4 and then the tail each check the capacity before any
  // byte of theirs is written, so a short buffer keeps only whole groups.
  while (written < inputLength) {
    const int count = inputLength - written < 4 ? inputLength - written : 4;
    if (static_cast<int64_t>(written) + count > capacity) {
      *writtenLength = written;
      return SCRAMBLE_E_CAPACITY;
    }
    for (int k = 0; k < count; ++k) output[written + k] = static_cast<BYTE>(input[written + k] ^ key[k]);
    written += count;
  }
  *writtenLength = written;
  return SCRAMBLE_OK;
}

int Base64Encode(const BYTE* input, int inputLength, char* output, int* writtenLength,
                 int capacity) noexcept {
  if (!input || !output || !writtenLength) return SCRAMBLE_E_NULL;
  *writtenLength = 0;
  if (inputLength < 1 || capacity < 1) return SCRAMBLE_E_LENGTH;
  if (EncodedLength(inputLength) > capacity) return SCRAMBLE_E_CAPACITY;

  int written = 0;
  for (int i = 0; i < inputLength; i += 3) {
    const int count = inputLength - i < 3 ? inputLength - i : 3;
    const BYTE b0 = input[i];
    const BYTE b1 = count > 1 ? input[i + 1] : 0;
    const BYTE b2 = count > 2 ? input[i + 2] : 0;
    output[written++] = kBase64Alphabet[b0 >> 2];
    output[written++] = kBase64Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
    output[written++] = count > 1 ? kBase64Alphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=';
    output[written++] = count > 2 ? kBase64Alphabet[b2 & 63] : '=';
  }
  *writtenLength = written;
  return SCRAMBLE_OK;
}

int Base64Decode(const char* input, int inputLength, BYTE* output, int* writtenLength,
                 int capacity) noexcept {
  if (!input || !output || !writtenLength) return SCRAMBLE_E_NULL;
  *writtenLength = 0;
  if (inputLength < 1 || capacity < 1) return SCRAMBLE_E_LENGTH;
  const int64_t groups = DecodeGroups(inputLength);
  if (3 * groups > capacity) return SCRAMBLE_E_CAPACITY;

  // A group starts only below 4 characters per group of the given length,
  // and every group takes at least 4 characters, so at most `groups` groups
  // of at most 3 bytes are written: the capacity test above covers them.
  // The scan never passes the terminating zero.
  const int64_t limit = 4 * groups;
  int64_t pos = 0;
  while (IsBase64Blank(input[pos])) ++pos;
  const auto nextChar = [&]() -> char {
    while (IsBase64Blank(input[pos])) ++pos;
    const char ch = input[pos];
    if (ch != '\0') ++pos;
    return ch;
  };

  int written = 0;
  while (input[pos] != '\0' && pos < limit) {
    const char c0 = nextChar();
    const char c1 = nextChar();
    const char c2 = nextChar();
    const char c3 = nextChar();
    if (c0 == '\0' || c1 == '\0' || c2 == '\0') break;
    const BYTE v1 = DecodeValue(c1);
    const BYTE v2 = DecodeValue(c2);
    output[written++] = static_cast<BYTE>((DecodeValue(c0) << 2) | (v1 >> 4));
    if (c3 == '\0' || c2 == '=') break;
    output[written++] = static_cast<BYTE>((v1 << 4) | (v2 >> 2));
    if (c3 == '=') break;
    output[written++] = static_cast<BYTE>((v2 << 6) | DecodeValue(c3));
  }
  *writtenLength = written;
  return SCRAMBLE_OK;
}

bool IsBase64Blank(char ch) noexcept {
  return (ch >= 9 && ch <= 13) || ch == ' ';
}

std::string EncodeScrambledText(const std::string& text) noexcept {
  if (text.empty()) return {};
  return EncodeScrambledText(text, GetScrambleKey());
}

std::string EncodeScrambledText(const std::string& text, const ScrambleKey& key) noexcept {
  // The primitives count in int: longer texts cannot be scrambled whole.
  if (text.empty() || EncodedLength(static_cast<int64_t>(text.size())) + 1 > kMaxLength) {
    return {};
  }
  try {
    const int length = static_cast<int>(text.size());
    // Every buffer of a pass is wiped: the scrambled bytes give the text
    // back to anyone who has the key.
    std::vector<BYTE> scrambled(text.size() + 1);
    const CWipeOnExit wipeScrambled(scrambled);
    int scrambledLength = 0;
    if (ScrambleXorWithKey(key, reinterpret_cast<const BYTE*>(text.data()), length, scrambled.data(),
                           &scrambledLength, length + 1) != SCRAMBLE_OK) {
      return {};
    }
    const int encodedCapacity = static_cast<int>(EncodedLength(length)) + 1;
    std::string encoded(encodedCapacity, '\0');
    int encodedLength = 0;
    if (Base64Encode(scrambled.data(), scrambledLength, encoded.data(), &encodedLength,
                     encodedCapacity) != SCRAMBLE_OK) {
      return {};
    }
    encoded.resize(encodedLength);
    return encoded;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::string DecodeScrambledText(const std::string& text) noexcept {
  if (text.empty() || static_cast<int64_t>(text.size()) + 1 > kMaxLength) return {};
  try {
    const int length = static_cast<int>(text.size());
    std::vector<BYTE> decoded(text.size() + 1);
    const CWipeOnExit wipeDecoded(decoded);
    int decodedLength = 0;
    if (Base64Decode(text.c_str(), length, decoded.data(), &decodedLength, length + 1) !=
        SCRAMBLE_OK) {
      return {};
    }
    // Nothing decoded (blanks, a lone character) is refused by the scrambler.
    std::vector<BYTE> plain(static_cast<size_t>(decodedLength) + 1);
    const CWipeOnExit wipePlain(plain);
    int plainLength = 0;
    if (ScrambleXor(decoded.data(), decodedLength, plain.data(), &plainLength, decodedLength) !=
        SCRAMBLE_OK) {
      return {};
    }
    plain[plainLength] = 0;
    return std::string(reinterpret_cast<const char*>(plain.data()));
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace Otpf
