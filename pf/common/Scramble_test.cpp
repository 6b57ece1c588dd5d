/*
 * Tests scrambling from the bottom up: Base64 and the result codes of the three primitives, then
 * the XOR and the choice of its key, then whole texts, and last a key taken from the registry.
 * Many tests walk a table of cases, with SCOPED_TRACE naming the row that fails. The state they
 * share is the key source: a test that replaces it affects the very next call, because the key is
 * read on each use, and the fixture's destructor puts the source back.
 */
#include "pf/common/Scramble.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <winreg.h>
#include "tests/support/MachineRoot.h"

namespace {

using Otpf::SCRAMBLE_E_CAPACITY;
using Otpf::SCRAMBLE_E_LENGTH;
using Otpf::SCRAMBLE_E_NULL;
using Otpf::SCRAMBLE_OK;

// Two string iterators in braces pick the vector's range constructor, since an iterator does not
// convert to BYTE. The result has no terminating zero, so its size is the text's length, and chars
// from 0x80 up keep their bit pattern.
std::vector<BYTE> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Each test starts from the machine's own key source and puts it back.
class ScrambleTest : public ottest::MachineRootTest {
 protected:
  // A failed ASSERT leaves a test body early, past any reset at its end, so the reset sits here,
  // where it runs either way. Without it a key source set by one test would stay in force for the
  // next.
  ~ScrambleTest() override { Otpf::SetScrambleKeySource(nullptr); }
};

// --- Base64 ---------------------------------------------------------------

struct EncodeCase {
  std::vector<BYTE> input;
  const char* expected;
};

// The rows cover the three possible tails: whole groups of three bytes need no padding, one byte
// left over ends in "==", two end in "=". FF FE 00 and FB EF bring out "/" and "+", the last two
// characters of the alphabet.
TEST_F(ScrambleTest, Base64EncodeGivesStandardTextUnterminated) {
  const EncodeCase cases[] = {
      {Bytes("abc"), "YWJj"},     {Bytes("a"), "YQ=="},         {Bytes("ab"), "YWI="},
      {Bytes("f"), "Zg=="},       {Bytes("foob"), "Zm9vYg=="},  {Bytes("foobar"), "Zm9vYmFy"},
      {{0xFF, 0xFE, 0x00}, "//4A"}, {{0xFB, 0xEF}, "++8="},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.expected);
    const int exact = static_cast<int>(std::strlen(c.expected));
    std::string out(exact + 2, '#');  // capacity exactly the encoded length
    int written = -1;
    EXPECT_EQ(Otpf::Base64Encode(c.input.data(), static_cast<int>(c.input.size()), out.data(),
                                 &written, exact),
              SCRAMBLE_OK);
    ASSERT_EQ(written, exact);
    EXPECT_EQ(out.substr(0, exact), c.expected);
    EXPECT_EQ(out.substr(exact), "##");  // nothing written past the text
  }
}

struct DecodeCase {
  const char* input;
  std::vector<BYTE> expected;
};

// "Y*Jj" shows how 0xFF enters the sums: the values 24, 0xFF, 9 and 35 give 24 << 2 | 0xFF >> 4 =
// 0x6F, then the low byte of 0xFF << 4 | 9 >> 2 = 0xF2, then the low byte of 9 << 6 | 35 = 0x63.
TEST_F(ScrambleTest, Base64DecodeSkipsBlanksAndStopsAtPaddingOrEnd) {
  const DecodeCase cases[] = {
      {"YWJj", Bytes("abc")},
      {"YW J\nj", Bytes("abc")},           // blank and line break inside a group
      {" \t\r\nYWJj", Bytes("abc")},       // leading blanks
      {"YWJj \v\f\r\n", Bytes("abc")},     // trailing blanks
      {"Zm9v\r\nYmFy", Bytes("foobar")},   // line break between groups
      {"YQ==", Bytes("a")},
      {"YWI=", Bytes("ab")},
      {"YQ", {}},                          // no padding: the group yields nothing
      {"YWI", Bytes("a")},                 // no padding: one byte only
      {"YWJjYQ", Bytes("abc")},            // a short last group yields nothing
      {"YQ==YWJj", Bytes("a")},            // padding ends decoding
      {"YWI=YWJj", Bytes("ab")},
      {"//4A", {0xFF, 0xFE, 0x00}},
      {"   ", {}},
      // Characters outside the alphabet count as 0xFF, never refused.
      {"Y*Jj", {0x6F, 0xF2, 0x63}},
      {"Y\xC3Jj", {0x6F, 0xF2, 0x63}},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
    const int length = static_cast<int>(std::strlen(c.input));
    // Three bytes for each started group of four characters, blanks included: "YW J\nj" has 6
    // characters, so 6 bytes are offered although only 3 get written.
    const int capacity = 3 * ((length + 3) / 4);
    std::vector<BYTE> out(capacity);
    int written = -1;
    // Fatal on failure, because a resize with the count still at -1 would ask for an enormous
    // vector.
    ASSERT_EQ(Otpf::Base64Decode(c.input, length, out.data(), &written, capacity), SCRAMBLE_OK);
    out.resize(written);
    EXPECT_EQ(out, c.expected);
  }
}

TEST_F(ScrambleTest, Base64DecodeReadsNoGroupBeyondTheGivenLength) {
  // Only the groups that the length covers are decoded, so the capacity
  // test holds even when the text runs on.
  BYTE out[3] = {};
  int written = -1;
  // A length of 4 needs 3 bytes, exactly what `out` holds; decoding the second group too would
  // write past it.
  ASSERT_EQ(Otpf::Base64Decode("YWJjYWJj", 4, out, &written, 3), SCRAMBLE_OK);
  EXPECT_EQ(std::vector<BYTE>(out, out + written), Bytes("abc"));
}

TEST_F(ScrambleTest, IsBase64BlankTakesTabToCarriageReturnAndSpace) {
  // Starting at -128 covers the chars above 0x7F where char is signed; a check with only an upper
  // bound would take those for blanks.
  for (int ch = -128; ch < 128; ++ch) {
    const bool blank = (ch >= 9 && ch <= 13) || ch == 32;
    EXPECT_EQ(Otpf::IsBase64Blank(static_cast<char>(ch)), blank) << ch;
  }
}

// --- Result codes -----------------------------------------------------------

enum class Primitive { Xor, Encode, Decode };

// One call of a primitive: which pointers are passed as null, the length and capacity it is given,
// and the code and count wanted. An expectedWritten of -1 means the count was left untouched, 0
// that it was set although nothing was written.
struct CodeCase {
  const char* name;
  Primitive primitive;
  bool nullInput, nullOutput, nullWritten;
  int length, capacity;
  int expected, expectedWritten;
};

// Many rows sit on an edge: 4 bytes encode to 8 characters, so a capacity of 7 is refused; 8
// characters decode to 6 bytes, so 5 is refused; a single character still asks for 3. In these
// rows the XOR alone reports partial output, in whole groups of four: 6 into 5 writes 4, 9 into 8
// writes 8, 3 into 2 writes none.
TEST_F(ScrambleTest, PrimitivesAnswerTheirResultCodes) {
  const CodeCase cases[] = {
      {"xor null input", Primitive::Xor, true, false, false, 6, 16, SCRAMBLE_E_NULL, -1},
      {"xor null output", Primitive::Xor, false, true, false, 6, 16, SCRAMBLE_E_NULL, -1},
      {"xor null length", Primitive::Xor, false, false, true, 6, 16, SCRAMBLE_E_NULL, -1},
      {"xor empty input", Primitive::Xor, false, false, false, 0, 16, SCRAMBLE_E_LENGTH, 0},
      {"xor negative input", Primitive::Xor, false, false, false, -1, 16, SCRAMBLE_E_LENGTH, 0},
      {"xor no capacity", Primitive::Xor, false, false, false, 6, 0, SCRAMBLE_E_LENGTH, 0},
      {"xor 6 into 5", Primitive::Xor, false, false, false, 6, 5, SCRAMBLE_E_CAPACITY, 4},
      {"xor 3 into 2", Primitive::Xor, false, false, false, 3, 2, SCRAMBLE_E_CAPACITY, 0},
      {"xor 9 into 8", Primitive::Xor, false, false, false, 9, 8, SCRAMBLE_E_CAPACITY, 8},
      {"xor 6 into 6", Primitive::Xor, false, false, false, 6, 6, SCRAMBLE_OK, 6},
      {"encode null input", Primitive::Encode, true, false, false, 3, 16, SCRAMBLE_E_NULL, -1},
      {"encode null output", Primitive::Encode, false, true, false, 3, 16, SCRAMBLE_E_NULL, -1},
      {"encode null length", Primitive::Encode, false, false, true, 3, 16, SCRAMBLE_E_NULL, -1},
      {"encode empty input", Primitive::Encode, false, false, false, 0, 16, SCRAMBLE_E_LENGTH, 0},
      {"encode no capacity", Primitive::Encode, false, false, false, 3, -5, SCRAMBLE_E_LENGTH, 0},
      {"encode 3 into 3", Primitive::Encode, false, false, false, 3, 3, SCRAMBLE_E_CAPACITY, 0},
      {"encode 4 into 7", Primitive::Encode, false, false, false, 4, 7, SCRAMBLE_E_CAPACITY, 0},
      {"encode 4 into 8", Primitive::Encode, false, false, false, 4, 8, SCRAMBLE_OK, 8},
      {"decode null input", Primitive::Decode, true, false, false, 8, 16, SCRAMBLE_E_NULL, -1},
      {"decode null output", Primitive::Decode, false, true, false, 8, 16, SCRAMBLE_E_NULL, -1},
      {"decode null length", Primitive::Decode, false, false, true, 8, 16, SCRAMBLE_E_NULL, -1},
      {"decode empty input", Primitive::Decode, false, false, false, 0, 16, SCRAMBLE_E_LENGTH, 0},
      {"decode no capacity", Primitive::Decode, false, false, false, 8, 0, SCRAMBLE_E_LENGTH, 0},
      {"decode 8 into 5", Primitive::Decode, false, false, false, 8, 5, SCRAMBLE_E_CAPACITY, 0},
      {"decode 1 into 2", Primitive::Decode, false, false, false, 1, 2, SCRAMBLE_E_CAPACITY, 0},
      {"decode 8 into 6", Primitive::Decode, false, false, false, 8, 6, SCRAMBLE_OK, 6},
  };
  // Nine letters followed by zeros; no row reads more than 9 bytes. The output buffers below hold
  // 16, the largest capacity in the table, so no row claims more room than there is.
  const BYTE bytes[16] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'};
  const char text[] = "YWJjZGVm";
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    BYTE byteOut[16] = {};
    char charOut[16] = {};
    int written = -1;
    int* writtenArg = c.nullWritten ? nullptr : &written;
    int result = 0;
    switch (c.primitive) {
      case Primitive::Xor:
        result = Otpf::ScrambleXor(c.nullInput ? nullptr : bytes, c.length,
                                   c.nullOutput ? nullptr : byteOut, writtenArg, c.capacity);
        break;
      case Primitive::Encode:
        result = Otpf::Base64Encode(c.nullInput ? nullptr : bytes, c.length,
                                    c.nullOutput ? nullptr : charOut, writtenArg, c.capacity);
        break;
      case Primitive::Decode:
        result = Otpf::Base64Decode(c.nullInput ? nullptr : text, c.length,
                                    c.nullOutput ? nullptr : byteOut, writtenArg, c.capacity);
        break;
    }
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(written, c.expectedWritten);
  }
}

TEST_F(ScrambleTest, ScrambleXorKeepsWholeGroupsWhenShort) {
  // 6 bytes into 5: the first group of 4 is written, the tail of 2 is not.
  const BYTE zeros[6] = {};
  // A zero byte XORed with a key byte gives the key byte, so the output shows the key itself. The
  // 0xEE fill reveals whether the fifth byte was touched.
  BYTE out[5] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  int written = -1;
  ASSERT_EQ(Otpf::ScrambleXor(zeros, 6, out, &written, 5), SCRAMBLE_E_CAPACITY);
  ASSERT_EQ(written, 4);
  const Otpf::ScrambleKey key = Otpf::GetScrambleKey();
  EXPECT_EQ(std::vector<BYTE>(out, out + 4), std::vector<BYTE>(key.begin(), key.end()));
  EXPECT_EQ(out[4], 0xEE);
}

// --- Scrambling and the key ---------------------------------------------------

TEST_F(ScrambleTest, ScrambleXorCombinesByteIWithKeyByteIMod4AndIsItsOwnInverse) {
  const Otpf::ScrambleKey key = Otpf::GetScrambleKey();
  EXPECT_EQ(key, Otpf::kDefaultScrambleKey);
  // Lengths 1 to 9 cover zero to three bytes beyond whole groups of four, and the wrap of the key:
  // bytes 4 and 8 both meet key byte 0 again.
  for (int length = 1; length <= 9; ++length) {
    SCOPED_TRACE(length);
    std::vector<BYTE> input(length);
    // The bytes all differ (0x30, 0x37, 0x3E and so on), so one that lands in the wrong place
    // shows.
    for (int i = 0; i < length; ++i) input[i] = static_cast<BYTE>(0x30 + 7 * i);
    std::vector<BYTE> once(length), twice(length);
    int written = -1;
    ASSERT_EQ(Otpf::ScrambleXor(input.data(), length, once.data(), &written, length), SCRAMBLE_OK);
    ASSERT_EQ(written, length);
    for (int i = 0; i < length; ++i) EXPECT_EQ(once[i], input[i] ^ key[i % 4]) << i;
    ASSERT_EQ(Otpf::ScrambleXor(once.data(), length, twice.data(), &written, length), SCRAMBLE_OK);
    EXPECT_EQ(twice, input);
  }
}

TEST_F(ScrambleTest, DefaultKeyReadsValuesAlreadyStored) {
  // Values scrambled under the built-in key are stored by every plug-in;
  // changing the default would make them unreadable.
  EXPECT_EQ(Otpf::EncodeScrambledText("abc"), "CrBa");
  EXPECT_EQ(Otpf::DecodeScrambledText("OLda1g6mFJU="), "Secret-1");
}

struct KeySourceCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table can capture nothing.
  Otpf::ScrambleKeySource source;
  Otpf::ScrambleKey expected;
};

// GetScrambleKey is noexcept, so the exception of the throwing source has to be handled inside it;
// one that got out would end the process.
TEST_F(ScrambleTest, MachineOverrideReplacesTheKeyOnlyWithFourBytes) {
  const KeySourceCase cases[] = {
      {"four bytes", [] { return std::vector<BYTE>{1, 2, 3, 4}; }, {1, 2, 3, 4}},
      {"unset", [] { return std::vector<BYTE>{}; }, Otpf::kDefaultScrambleKey},
      {"three bytes", [] { return std::vector<BYTE>{1, 2, 3}; }, Otpf::kDefaultScrambleKey},
      {"five bytes", [] { return std::vector<BYTE>{1, 2, 3, 4, 5}; }, Otpf::kDefaultScrambleKey},
      {"unreadable",
       []() -> std::vector<BYTE> { throw std::runtime_error("no access"); },
       Otpf::kDefaultScrambleKey},
  };
  for (const KeySourceCase& c : cases) {
    SCOPED_TRACE(c.name);
    Otpf::SetScrambleKeySource(c.source);
    EXPECT_EQ(Otpf::GetScrambleKey(), c.expected);
    // Scrambling zeros writes out the key, which shows that ScrambleXor applies the same key that
    // GetScrambleKey answers.
    const BYTE zeros[4] = {};
    BYTE out[4] = {};
    int written = -1;
    ASSERT_EQ(Otpf::ScrambleXor(zeros, 4, out, &written, 4), SCRAMBLE_OK);
    EXPECT_EQ(Otpf::ScrambleKey({out[0], out[1], out[2], out[3]}), c.expected);
  }
  Otpf::SetScrambleKeySource(nullptr);
  EXPECT_EQ(Otpf::GetScrambleKey(), Otpf::kDefaultScrambleKey);
}

TEST_F(ScrambleTest, TextsFollowTheKeyInForce) {
  Otpf::SetScrambleKeySource([] { return std::vector<BYTE>{1, 2, 3, 4}; });
  // 0x61 five times against 1, 2, 3, 4, 1 gives 60 63 62 65 60: five bytes, hence one "=" of
  // padding.
  EXPECT_EQ(Otpf::EncodeScrambledText("aaaaa"), "YGNiZWA=");
  const std::string underOverride = Otpf::EncodeScrambledText("Secret-1");
  EXPECT_EQ(Otpf::DecodeScrambledText(underOverride), "Secret-1");

  Otpf::SetScrambleKeySource(nullptr);
  EXPECT_NE(underOverride, Otpf::EncodeScrambledText("Secret-1"));
  EXPECT_NE(Otpf::DecodeScrambledText(underOverride), "Secret-1");

  // A key equal to the text scrambles it to zero bytes; they survive Base64.
  Otpf::SetScrambleKeySource([] { return std::vector<BYTE>{'a', 'b', 'c', 'd'}; });
  EXPECT_EQ(Otpf::EncodeScrambledText("abcd"), "AAAAAA==");
  // The stored bytes are all zero, yet the whole text comes back: the cut at a zero byte applies
  // to the unscrambled text, after the XOR.
  EXPECT_EQ(Otpf::DecodeScrambledText("AAAAAA=="), "abcd");
}

TEST_F(ScrambleTest, AKeyReadOnceScramblesAsTheKeyInForce) {
  Otpf::SetScrambleKeySource([] { return std::vector<BYTE>{1, 2, 3, 4}; });
  const Otpf::ScrambleKey key = Otpf::GetScrambleKey();
  EXPECT_EQ(Otpf::EncodeScrambledText("aaaaa", key), "YGNiZWA=");
  EXPECT_EQ(Otpf::EncodeScrambledText("Secret-1", key), Otpf::EncodeScrambledText("Secret-1"));
  // A key that is passed in wins over the source: this text is made under the default while the
  // override is still set, and it must match what the key in force gives once the override is
  // gone.
  const std::string underDefault = Otpf::EncodeScrambledText("Secret-1", Otpf::kDefaultScrambleKey);
  Otpf::SetScrambleKeySource(nullptr);
  EXPECT_EQ(underDefault, Otpf::EncodeScrambledText("Secret-1"));
  EXPECT_EQ(Otpf::EncodeScrambledText("", key), "");
  BYTE out[2] = {};
  int written = -1;
  const BYTE zeros[2] = {};
  EXPECT_EQ(Otpf::ScrambleXorWithKey(key, zeros, 2, out, &written, 1), SCRAMBLE_E_CAPACITY);
  EXPECT_EQ(Otpf::ScrambleXorWithKey(key, zeros, 2, out, &written, 2), SCRAMBLE_OK);
  EXPECT_EQ(written, 2);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 2);
}

// --- Scrambled texts ------------------------------------------------------------

TEST_F(ScrambleTest, TextsRoundTrip) {
  for (const std::string text : {"x", "abc", "abcd", "abcde", "p@ss w\xC3\xB6rd\n",
                                 "\x01\x7F\x80\xFF"}) {
    SCOPED_TRACE(testing::PrintToString(text));
    const std::string encoded = Otpf::EncodeScrambledText(text);
    // Padding fills the last group, so 3 bytes give 4 characters and 4 bytes give 4 * (6 / 3) = 8.
    EXPECT_EQ(encoded.size(), 4 * ((text.size() + 2) / 3));
    EXPECT_EQ(Otpf::DecodeScrambledText(encoded), text);
  }
}

TEST_F(ScrambleTest, RandomTextsWithoutZeroBytesRoundTrip) {
  // The fixed seed repeats the same texts on each run with the same standard library, so a failing
  // round can be found again by its number.
  std::mt19937 random(20240611);
  // Zero is left out because decoding cuts a text at its first zero byte, and such a text would
  // not come back whole.
  std::uniform_int_distribution<int> byte(1, 255);
  std::uniform_int_distribution<int> size(1, 300);
  for (int round = 0; round < 500; ++round) {
    std::string text(size(random), '\0');
    for (char& ch : text) ch = static_cast<char>(byte(random));
    const std::string encoded = Otpf::EncodeScrambledText(text);
    ASSERT_EQ(encoded.size(), 4 * ((text.size() + 2) / 3));
    for (char ch : encoded) {
      // isalnum is undefined for negative values other than EOF, hence the cast to unsigned char.
      ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == '+' || ch == '/' ||
                  ch == '=')
          << encoded;
    }
    ASSERT_EQ(Otpf::DecodeScrambledText(encoded), text) << "round " << round;
  }
}

TEST_F(ScrambleTest, DecodedTextIsCutAtItsFirstZeroByte) {
  Otpf::SetScrambleKeySource([] { return std::vector<BYTE>{0, 0, 0, 0}; });
  EXPECT_EQ(Otpf::DecodeScrambledText("YQBi"), "a");  // a, zero, b
}

TEST_F(ScrambleTest, ScrambledTextsMayCarryBlanksAndLineBreaks) {
  const std::string encoded = Otpf::EncodeScrambledText("a longer secret value");
  // The 21 bytes encode to 28 characters; the line break falls after the second group of four, and
  // neither it nor the blanks at the ends may count towards a group.
  const std::string wrapped = "  " + encoded.substr(0, 8) + "\r\n" + encoded.substr(8) + "\n";
  EXPECT_EQ(Otpf::DecodeScrambledText(wrapped), "a longer secret value");
}

// An empty answer stands for an empty text and for a failure alike, so a caller cannot tell them
// apart. "CrB" lacks its fourth character and yields only 0A, which XORed with 6B is "a".
TEST_F(ScrambleTest, EmptyAndTooShortTextsGiveEmpty) {
  EXPECT_EQ(Otpf::EncodeScrambledText(""), "");
  EXPECT_EQ(Otpf::DecodeScrambledText(""), "");
  EXPECT_EQ(Otpf::DecodeScrambledText("Y"), "");   // decoder capacity test fails
  EXPECT_EQ(Otpf::DecodeScrambledText("CrB"), "a");  // a cut text gives a shortened value
  EXPECT_EQ(Otpf::DecodeScrambledText("YW"), "");  // no byte decoded
  EXPECT_EQ(Otpf::DecodeScrambledText("    "), "");
}

// --- The machine's own override: a registry value -------------------------

// Sets (or, with no type, removes) HKLM\SOFTWARE\Orvane Tesselin\Print
// Driver "ScrambleKey".
void SetMachineKeyValue(DWORD type, const std::vector<BYTE>& bytes) {
  HKEY key = nullptr;
  // RegCreateKeyExW opens the key when it already exists, so the helper can be called repeatedly.
  // A failed ASSERT returns from this helper alone; the calling test goes on.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, W("SOFTWARE\\Orvane Tesselin\\Print Driver"), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // REG_NONE is a real value type but serves here as the sign for removal. The result of the
  // delete is not looked at, so removing an absent value passes.
  if (type == REG_NONE) {
    RegDeleteValueW(key, W("ScrambleKey"));
  } else {
    ASSERT_EQ(RegSetValueExW(key, W("ScrambleKey"), 0, type, bytes.data(), static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
  }
  RegCloseKey(key);
}

// No source is set in this test, so each key comes through the machine's own source, from the
// registry value that the helper writes.
TEST_F(ScrambleTest, MachineRegistryValueOverridesTheKey) {
  EXPECT_EQ(Otpf::GetScrambleKey(), Otpf::kDefaultScrambleKey) << "a fresh machine has no override";
  SetMachineKeyValue(REG_BINARY, {1, 2, 3, 4});
  EXPECT_EQ(Otpf::GetScrambleKey(), (Otpf::ScrambleKey{1, 2, 3, 4}));
  EXPECT_EQ(Otpf::EncodeScrambledText("aaaaa"), "YGNiZWA=");
  const std::string underOverride = Otpf::EncodeScrambledText("Secret-1");
  EXPECT_EQ(Otpf::DecodeScrambledText(underOverride), "Secret-1");

  // A changed value takes effect at once; any value that is not 4 binary
  // bytes leaves the default in force.
  struct Case {
    const char* name;
    // The type counts as well as the size: the REG_DWORD row holds four bytes that would make a
    // valid key as REG_BINARY.
    DWORD type;
    std::vector<BYTE> bytes;
    Otpf::ScrambleKey expected;
  } const cases[] = {
      {"another key", REG_BINARY, {9, 8, 7, 6}, {9, 8, 7, 6}},
      {"three bytes", REG_BINARY, {1, 2, 3}, Otpf::kDefaultScrambleKey},
      {"five bytes", REG_BINARY, {1, 2, 3, 4, 5}, Otpf::kDefaultScrambleKey},
      {"empty", REG_BINARY, {}, Otpf::kDefaultScrambleKey},
      {"far too long", REG_BINARY, std::vector<BYTE>(100, 7), Otpf::kDefaultScrambleKey},
      {"a number", REG_DWORD, {1, 2, 3, 4}, Otpf::kDefaultScrambleKey},
      {"removed", REG_NONE, {}, Otpf::kDefaultScrambleKey},
  };
  // The order of the rows matters. "three bytes" replaces the valid 9 8 7 6, which shows that a
  // bad value falls back to the default and not to the last good key. The last row removes the
  // value, and the check after the loop relies on that.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMachineKeyValue(c.type, c.bytes);
    EXPECT_EQ(Otpf::GetScrambleKey(), c.expected);
  }
  EXPECT_EQ(Otpf::EncodeScrambledText("abc"), "CrBa") << "values stored under the default read again";
}

}  // namespace
