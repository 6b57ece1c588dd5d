#pragma once
// Scrambled values: protected settings (values marked for encryption in the
// device description, passwords and identifiers of the job header) are kept
// as the Base64 text of their bytes XORed with a 4-byte key, so they stay
// printable ASCII in the devmode, printer data and the job.
//
// This is reversible obfuscation, not encryption: it keeps values from being
// read at a glance, nothing more. Anyone who has the key, or a few scrambled
// samples of known text, recovers the values. Secrets that need real
// protection must not rely on it.

#include <array>
#include <string>
#include <vector>

#include <windows.h>

namespace Otpf {

// Result codes of the three primitives.
constexpr int SCRAMBLE_OK = 0;
constexpr int SCRAMBLE_E_NULL = -1;       // a null pointer argument
constexpr int SCRAMBLE_E_LENGTH = -2;     // input length or output capacity below 1
constexpr int SCRAMBLE_E_CAPACITY = -3;   // output capacity too small

// The scramble key. Both plug-ins and every reader and writer of scrambled
// values must use the same key: a value written under one key reads back as
// garbage under another.
using ScrambleKey = std::array<BYTE, 4>;

// The built-in default of the key setting, shared by every plug-in.
inline constexpr ScrambleKey kDefaultScrambleKey = {0x6B, 0xD2, 0x39, 0xA4};

// Where a machine-wide override of the key comes from: answers the raw bytes
// of the driver's setting, empty when it is not set. Only an answer of
// exactly 4 bytes replaces the default; anything else is ignored.
using ScrambleKeySource = std::vector<BYTE> (*)();

// The key in force: the machine-wide override when its source provides
// 4 bytes, else kDefaultScrambleKey. Read on every use, so a changed setting
// takes effect without a restart.
ScrambleKey GetScrambleKey() noexcept;

// Replaces the override source and answers the previous one; nullptr puts
// back the machine's own source. Meant for tests and for wiring.
ScrambleKeySource SetScrambleKeySource(ScrambleKeySource source) noexcept;

// XORs byte i of the input with key byte i mod 4. Its own inverse.
int ScrambleXor(const BYTE* input, int inputLength, BYTE* output, int* writtenLength,
                int capacity) noexcept;
// The same with a key the caller read (once for a whole list of values).
int ScrambleXorWithKey(const ScrambleKey& key, const BYTE* input, int inputLength, BYTE* output,
                       int* writtenLength, int capacity) noexcept;

// Standard Base64 with "=" padding and no line breaks; the output is not
// zero-terminated.
int Base64Encode(const BYTE* input, int inputLength, char* output, int* writtenLength,
                 int capacity) noexcept;

// Decodes a zero-terminated Base64 text, skipping blanks. Malformed text is
// not refused: it decodes to whatever bytes its characters give.
int Base64Decode(const char* input, int inputLength, BYTE* output, int* writtenLength,
                 int capacity) noexcept;

// True for the characters 9 to 13 and the blank.
bool IsBase64Blank(char ch) noexcept;

// The Base64 text of the scrambled bytes of `text`; empty when `text` is
// empty or any step fails.
std::string EncodeScrambledText(const std::string& text) noexcept;
std::string EncodeScrambledText(const std::string& text, const ScrambleKey& key) noexcept;

// The unscrambled text of a Base64 `text`, cut at its first zero byte; empty
// when `text` is empty or any step fails.
std::string DecodeScrambledText(const std::string& text) noexcept;

}  // namespace Otpf
