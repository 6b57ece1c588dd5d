/*
 * Runs the printer-data wrappers against a printer installed under the test's own root, through
 * two handles: m_admin with all rights and m_user, which may only use the printer. Store and
 * Stored talk to the spooler directly, so a test can plant a value the wrappers would not write,
 * or see the exact type and bytes they did write. The tests take the value types in turn, then the
 * allocated read, refused arguments and missing rights. Where a failed read must leave or empty
 * its out value, that value is given a marker beforehand.
 */
#include "pf/common/PrinterData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "pf/common/PrinterTestSupport.h"
#include "tests/support/MachineRoot.h"

namespace {

using prntest::CTestPrinter;

constexpr WCHAR kDataPrinter[] = W("Data Printer");

class PrinterDataHelpersTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    // A failed ASSERT here keeps the test body from running, so the tests may use m_admin and
    // m_user unchecked.
    ASSERT_EQ(prntest::InstallTestPrinter(m_root.Path(), kDataPrinter), ERROR_SUCCESS);
    m_admin.emplace(kDataPrinter, PRINTER_ALL_ACCESS);
    m_user.emplace(kDataPrinter, PRINTER_ACCESS_USE);
    ASSERT_NE(m_admin->Get(), nullptr);
    ASSERT_NE(m_user->Get(), nullptr);
  }

  // A value as the spooler holds it, bypassing the wrappers.
  void Store(LPCWSTR key, LPCWSTR name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(SetPrinterDataExW(m_admin->Get(), key, name, type, static_cast<LPBYTE>(const_cast<void*>(data)), size),
              ERROR_SUCCESS);
  }
  std::vector<BYTE> Stored(LPCWSTR key, LPCWSTR name, DWORD* type = nullptr) {
    DWORD needed = 0;
    DWORD t = 0;
    // 0xEE marks a missing value, so that it differs from a stored value of 0 bytes, which comes
    // back as an empty vector.
    if (GetPrinterDataExW(m_admin->Get(), key, name, &t, nullptr, 0, &needed) == ERROR_FILE_NOT_FOUND) return {0xEE};
    std::vector<BYTE> bytes(needed);
    EXPECT_EQ(GetPrinterDataExW(m_admin->Get(), key, name, &t, bytes.data(), needed, &needed), ERROR_SUCCESS);
    if (type != nullptr) *type = t;
    return bytes;
  }
  bool Exists(LPCWSTR key, LPCWSTR name) {
    DWORD needed = 0;
    // A failure other than ERROR_FILE_NOT_FOUND counts as existing, so a check for absence cannot
    // pass because the call failed for another reason.
    return GetPrinterDataExW(m_admin->Get(), key, name, nullptr, nullptr, 0, &needed) != ERROR_FILE_NOT_FOUND;
  }

  // Opened once the printer is installed.
  std::optional<CTestPrinter> m_admin;
  std::optional<CTestPrinter> m_user;
};

// Spelled out apart from kPrinterDriverDataKey, so a change of that constant makes the checks on
// stored bytes fail.
constexpr WCHAR kKey[] = W("PrinterDriverData");

TEST_F(PrinterDataHelpersTest, StringsRoundTripAndReadWholeWhateverTheirStoredForm) {
  ASSERT_TRUE(Otpf::WritePrinterDataString(m_admin->Get(), nullptr, W("Name"), W("Front desk")));
  DWORD type = 0;
  EXPECT_EQ(Stored(kKey, W("Name"), &type).size(), 22u) << "(length + 1) x 2 bytes";
  EXPECT_EQ(type, REG_SZ);
  WString text;
  ASSERT_TRUE(Otpf::ReadPrinterDataString(m_user->Get(), W(""), W("Name"), text)) << "reading needs no administer right";
  EXPECT_EQ(text, W("Front desk"));

  // A long text goes whole, far beyond any small fixed buffer.
  const WString longText(3000, u'x');
  // 3001 characters make 6002 bytes, more than the 4096 of the first try, so this read takes the
  // second call with a buffer of the full size.
  ASSERT_TRUE(Otpf::WritePrinterDataString(m_admin->Get(), nullptr, W("Long"), longText));
  ASSERT_TRUE(Otpf::ReadPrinterDataString(m_admin->Get(), nullptr, W("Long"), text));
  EXPECT_EQ(text, longText);

  // Stored without its terminating zero, or with an odd byte count, the text
  // still ends where its data ends.
  const WString bare = W("abcd");
  // 8 bytes are the four characters alone, without the zero behind them.
  Store(kKey, W("Bare"), REG_SZ, bare.data(), 8);
  ASSERT_TRUE(Otpf::ReadPrinterDataString(m_admin->Get(), nullptr, W("Bare"), text));
  EXPECT_EQ(text, W("abcd"));
  // 5 bytes are "a", "b" and the low byte of "c"; the zeroed buffer supplies the high byte, so
  // three characters come back.
  Store(kKey, W("Odd"), REG_SZ, bare.data(), 5);
  ASSERT_TRUE(Otpf::ReadPrinterDataString(m_admin->Get(), nullptr, W("Odd"), text));
  EXPECT_EQ(text.substr(0, 2), W("ab"));
  EXPECT_EQ(text.size(), 3u) << "the half character is zero-padded, never read past";
  // A text stops at its first zero; an empty text reads as "".
  const WCHAR inner[] = {u'a', 0, u'b', 0};
  Store(kKey, W("Inner"), REG_SZ, inner, sizeof inner);
  ASSERT_TRUE(Otpf::ReadPrinterDataString(m_admin->Get(), nullptr, W("Inner"), text));
  EXPECT_EQ(text, W("a"));
  // An empty text is stored as its zero, 2 bytes, and so passes the reader's test for at least one
  // byte; the 0-byte value in the next test does not.
  ASSERT_TRUE(Otpf::WritePrinterDataString(m_admin->Get(), nullptr, W("Empty"), W("")));
  ASSERT_TRUE(Otpf::ReadPrinterDataString(m_admin->Get(), nullptr, W("Empty"), text));
  EXPECT_EQ(text, W(""));
}

TEST_F(PrinterDataHelpersTest, ReadsRefuseOtherTypesAndKeepTheirOutValues) {
  ASSERT_TRUE(Otpf::WritePrinterDataDword(m_admin->Get(), nullptr, W("Number"), 7));
  Store(kKey, W("Nothing"), REG_SZ, nullptr, 0);
  WString text = W("kept");
  EXPECT_FALSE(Otpf::ReadPrinterDataString(m_admin->Get(), nullptr, W("Number"), text));
  EXPECT_FALSE(Otpf::ReadPrinterDataString(m_admin->Get(), nullptr, W("Missing"), text));
  EXPECT_FALSE(Otpf::ReadPrinterDataString(m_admin->Get(), nullptr, W("Nothing"), text)) << "0 bytes is no text";
  EXPECT_FALSE(Otpf::ReadPrinterDataString(m_admin->Get(), W("NoSuchKey"), W("Number"), text));
  EXPECT_EQ(text, W("kept"));

  // The list and binary reads differ from the text read: they empty their target first, so a
  // failure leaves nothing of the old contents.
  std::vector<WString> list = {W("old")};
  EXPECT_FALSE(Otpf::ReadPrinterDataMultiSz(m_admin->Get(), nullptr, W("Number"), list));
  EXPECT_TRUE(list.empty()) << "the list is emptied before the read";
  std::vector<BYTE> bytes = {1, 2};
  EXPECT_FALSE(Otpf::ReadPrinterDataBinary(m_admin->Get(), nullptr, W("Number"), bytes));
  EXPECT_TRUE(bytes.empty());

  // A closed or foreign handle reads nothing.
  EXPECT_FALSE(Otpf::ReadPrinterDataString(nullptr, nullptr, W("Number"), text));
  DWORD number = 5;
  EXPECT_FALSE(Otpf::ReadPrinterDataDword(nullptr, nullptr, W("Number"), number));
  EXPECT_EQ(number, 5u);
}

TEST_F(PrinterDataHelpersTest, MultiStringsEndAtTheFirstEmptyString) {
  ASSERT_TRUE(Otpf::WritePrinterDataMultiSz(m_admin->Get(), nullptr, W("List"), {W("a"), W("bc")}));
  DWORD type = 0;
  const std::vector<BYTE> stored = Stored(kKey, W("List"), &type);
  EXPECT_EQ(type, REG_MULTI_SZ);
  // Low byte first: a, zero, b, c, zero, and one more zero for the end of the list, 6 characters
  // in 12 bytes.
  EXPECT_EQ(stored, (std::vector<BYTE>{'a', 0, 0, 0, 'b', 0, 'c', 0, 0, 0, 0, 0}));
  std::vector<WString> list;
  ASSERT_TRUE(Otpf::ReadPrinterDataMultiSz(m_admin->Get(), nullptr, W("List"), list));
  EXPECT_EQ(list, (std::vector<WString>{W("a"), W("bc")}));

  ASSERT_TRUE(Otpf::WritePrinterDataMultiSz(m_admin->Get(), nullptr, W("Gap"), {W("a"), W(""), W("b")}));
  // Stored as a 0 0 b 0 0: after "a" the next string starts on a zero, which ends the list, so "b"
  // is not reached.
  ASSERT_TRUE(Otpf::ReadPrinterDataMultiSz(m_admin->Get(), nullptr, W("Gap"), list));
  EXPECT_EQ(list, std::vector<WString>{W("a")});

  ASSERT_TRUE(Otpf::WritePrinterDataMultiSz(m_admin->Get(), nullptr, W("None"), {}));
  // The empty list still has 2 bytes, so the read below succeeds with no strings instead of
  // failing as an empty value would.
  EXPECT_EQ(Stored(kKey, W("None")), (std::vector<BYTE>{0, 0}));
  list = {W("old")};
  ASSERT_TRUE(Otpf::ReadPrinterDataMultiSz(m_admin->Get(), nullptr, W("None"), list));
  EXPECT_TRUE(list.empty());

  // Data that lacks its final zeros still splits into whole strings.
  const WCHAR unterminated[] = {u'x', 0, u'y', u'z'};
  Store(kKey, W("Cut"), REG_MULTI_SZ, unterminated, sizeof unterminated);
  ASSERT_TRUE(Otpf::ReadPrinterDataMultiSz(m_admin->Get(), nullptr, W("Cut"), list));
  EXPECT_EQ(list, (std::vector<WString>{W("x"), W("yz")}));

  // Odd lengths another writer left: a lone byte is no character, and a
  // trailing byte is dropped.
  const struct {
    std::vector<BYTE> bytes;
    std::vector<WString> strings;
  } kOdd[] = {
      {{'q'}, {}},
      {{'x', 0, 'y'}, {W("x")}},
      {{'x', 0, 0, 0, 'y'}, {W("x")}},
  };
  for (const auto& c : kOdd) {
    // Each case overwrites the same value. 1 byte gives 0 characters, 3 bytes give 1 and 5 bytes
    // give 2, and the read succeeds in all three.
    Store(kKey, W("Odd"), REG_MULTI_SZ, c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
    list = {W("old")};
    ASSERT_TRUE(Otpf::ReadPrinterDataMultiSz(m_admin->Get(), nullptr, W("Odd"), list)) << c.bytes.size();
    EXPECT_EQ(list, c.strings) << c.bytes.size();
  }
}

TEST_F(PrinterDataHelpersTest, DwordsReadFourBytesStraight) {
  // Four different bytes, so a swapped or missing one would show in the number read back.
  ASSERT_TRUE(Otpf::WritePrinterDataDword(m_admin->Get(), W("Counters"), W("Pages"), 0x12345678));
  DWORD type = 0;
  EXPECT_EQ(Stored(W("PrinterDriverData\\Counters"), W("Pages"), &type).size(), 4u);
  EXPECT_EQ(type, REG_DWORD);
  DWORD value = 0;
  ASSERT_TRUE(Otpf::ReadPrinterDataDword(m_user->Get(), W("Counters"), W("Pages"), value));
  EXPECT_EQ(value, 0x12345678u);

  // No type test: four binary bytes read as a number.
  const BYTE four[] = {1, 0, 0, 0};
  Store(kKey, W("Four"), REG_BINARY, four, 4);
  ASSERT_TRUE(Otpf::ReadPrinterDataDword(m_admin->Get(), nullptr, W("Four"), value));
  EXPECT_EQ(value, 1u);
  // A longer value fails and leaves the number; a shorter one fills its bytes.
  const BYTE six[] = {9, 9, 9, 9, 9, 9};
  Store(kKey, W("Six"), REG_BINARY, six, 6);
  value = 77;
  // 6 bytes do not fit the 4 offered, and the spooler call fails before the caller's number is
  // set.
  EXPECT_FALSE(Otpf::ReadPrinterDataDword(m_admin->Get(), nullptr, W("Six"), value));
  EXPECT_EQ(value, 77u);
  const BYTE two[] = {0x34, 0x12};
  Store(kKey, W("Two"), REG_BINARY, two, 2);
  value = 0xAABBCCDD;
  ASSERT_TRUE(Otpf::ReadPrinterDataDword(m_admin->Get(), nullptr, W("Two"), value));
  // 0x34, 0x12 fill the low half to 0x1234; the mask leaves the upper two bytes out of the check.
  EXPECT_EQ(value & 0xFFFF, 0x1234u);
}

TEST_F(PrinterDataHelpersTest, BinaryValuesWholeOrIntoTheCallersBuffer) {
  const std::vector<BYTE> ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_TRUE(Otpf::WritePrinterDataBinary(m_admin->Get(), W("Extra\\Inner"), W("Blob"), ten));
  DWORD type = 0;
  EXPECT_EQ(Stored(W("PrinterDriverData\\Extra\\Inner"), W("Blob"), &type), ten) << "the subkey is a path below";
  EXPECT_EQ(type, REG_BINARY);
  std::vector<BYTE> bytes;
  ASSERT_TRUE(Otpf::ReadPrinterDataBinary(m_admin->Get(), W("Extra\\Inner"), W("Blob"), bytes));
  EXPECT_EQ(bytes, ten);

  // A short buffer learns the needed size and is not written.
  BYTE small[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  DWORD size = sizeof small;
  // 10 bytes are stored and 4 offered: the size comparison ends the call before the data read, so
  // the 0xAA bytes stay.
  EXPECT_FALSE(Otpf::ReadPrinterDataBinaryInto(m_admin->Get(), W("Extra\\Inner"), W("Blob"), &size, small));
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(small[0], 0xAA);
  size = 0;
  // A null buffer is allowed here because a capacity of 0 is less than the 10 stored, and the
  // buffer is not touched.
  EXPECT_FALSE(Otpf::ReadPrinterDataBinaryInto(m_admin->Get(), W("Extra\\Inner"), W("Blob"), &size, nullptr));
  EXPECT_EQ(size, 10u) << "a size query without a buffer";
  // A large one gets the bytes, keeps its own size and nothing past the value.
  BYTE large[16];
  // The fill makes a write past the tenth byte visible at large[10].
  std::memset(large, 0xAA, sizeof large);
  size = sizeof large;
  ASSERT_TRUE(Otpf::ReadPrinterDataBinaryInto(m_admin->Get(), W("Extra\\Inner"), W("Blob"), &size, large));
  // The capacity comes back, not the 10 bytes read; a successful call does not tell the value's
  // length.
  EXPECT_EQ(size, 16u);
  EXPECT_EQ(std::vector<BYTE>(large, large + 10), ten);
  EXPECT_EQ(large[10], 0xAA);

  // An empty vector writes an empty value, which no binary read accepts.
  ASSERT_TRUE(Otpf::WritePrinterDataBinary(m_admin->Get(), nullptr, W("Hollow"), {}));
  EXPECT_TRUE(Stored(kKey, W("Hollow")).empty());
  bytes = {1};
  EXPECT_FALSE(Otpf::ReadPrinterDataBinary(m_admin->Get(), nullptr, W("Hollow"), bytes));
  EXPECT_TRUE(bytes.empty());
  size = sizeof large;
  EXPECT_FALSE(Otpf::ReadPrinterDataBinaryInto(m_admin->Get(), nullptr, W("Hollow"), &size, large));
  // Another type is refused by the buffer read too.
  ASSERT_TRUE(Otpf::WritePrinterDataString(m_admin->Get(), nullptr, W("Text"), W("abc")));
  EXPECT_FALSE(Otpf::ReadPrinterDataBinaryInto(m_admin->Get(), nullptr, W("Text"), &size, large));
}

TEST_F(PrinterDataHelpersTest, AllocatedReadsTakeAnyTypeDirectlyUnderTheKey) {
  ASSERT_TRUE(Otpf::WritePrinterDataString(m_admin->Get(), nullptr, W("Text"), W("ab")));
  DWORD size = 0;
  const std::unique_ptr<BYTE[]> text = Otpf::ReadPrinterDataAlloc(m_user->Get(), W("Text"), &size);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(size, 6u);
  // 6 bytes: the two characters and the zero, which the literal also has.
  EXPECT_EQ(std::memcmp(text.get(), u"ab", 6), 0);

  ASSERT_TRUE(Otpf::WritePrinterDataBinary(m_admin->Get(), nullptr, W("Hollow"), {}));
  // The marker must outlast all three failing reads below; it is checked after the last.
  size = 99;
  EXPECT_EQ(Otpf::ReadPrinterDataAlloc(m_admin->Get(), W("Hollow"), &size), nullptr) << "an empty value is missing";
  EXPECT_EQ(Otpf::ReadPrinterDataAlloc(m_admin->Get(), W("Missing"), &size), nullptr);
  // The value lies in the subkey "Sub", while the allocated read looks directly under
  // PrinterDriverData.
  ASSERT_TRUE(Otpf::WritePrinterDataDword(m_admin->Get(), W("Sub"), W("Deep"), 1));
  EXPECT_EQ(Otpf::ReadPrinterDataAlloc(m_admin->Get(), W("Deep"), &size), nullptr) << "no subkey is searched";
  EXPECT_EQ(size, 99u);
}

TEST_F(PrinterDataHelpersTest, GuardedWritesRefuseEmptyArgumentsWithoutACall) {
  const BYTE data[] = {1, 2, 3};
  EXPECT_FALSE(Otpf::WritePrinterDataRaw(m_admin->Get(), nullptr, data, 3));
  EXPECT_FALSE(Otpf::WritePrinterDataRaw(m_admin->Get(), W("Raw"), nullptr, 3));
  EXPECT_FALSE(Otpf::WritePrinterDataRaw(m_admin->Get(), W("Raw"), data, 0));
  EXPECT_FALSE(Exists(kKey, W("Raw")));
  ASSERT_TRUE(Otpf::WritePrinterDataRaw(m_admin->Get(), W("Raw"), data, 3));
  EXPECT_EQ(Stored(kKey, W("Raw")), (std::vector<BYTE>{1, 2, 3}));

  EXPECT_FALSE(Otpf::WritePrinterDataBinaryFrom(m_admin->Get(), W("Sub"), W(""), data, 3));
  EXPECT_FALSE(Otpf::WritePrinterDataBinaryFrom(m_admin->Get(), W("Sub"), nullptr, data, 3));
  EXPECT_FALSE(Otpf::WritePrinterDataBinaryFrom(m_admin->Get(), W("Sub"), W("From"), nullptr, 3));
  EXPECT_FALSE(Otpf::WritePrinterDataBinaryFrom(m_admin->Get(), W("Sub"), W("From"), data, 0));
  EXPECT_FALSE(Exists(W("PrinterDriverData\\Sub"), W("From")));
  // Size 2 of a 3-byte array: the size given decides, not the array.
  ASSERT_TRUE(Otpf::WritePrinterDataBinaryFrom(m_admin->Get(), W("Sub"), W("From"), data, 2));
  EXPECT_EQ(Stored(W("PrinterDriverData\\Sub"), W("From")), (std::vector<BYTE>{1, 2}));

  // An empty name is refused before the spooler is asked; for a missing value the false answer
  // comes from the spooler itself.
  EXPECT_FALSE(Otpf::DeletePrinterDataValue(m_admin->Get(), W("Sub"), W("")));
  EXPECT_FALSE(Otpf::DeletePrinterDataValue(m_admin->Get(), W("Sub"), W("Missing")));
  EXPECT_TRUE(Otpf::DeletePrinterDataValue(m_admin->Get(), W("Sub"), W("From")));
  EXPECT_FALSE(Exists(W("PrinterDriverData\\Sub"), W("From")));
  EXPECT_TRUE(Exists(kKey, W("Raw")));
}

TEST_F(PrinterDataHelpersTest, WritingNeedsTheRightToAdministerThePrinter) {
  const BYTE data[] = {1, 2, 3};
  EXPECT_FALSE(Otpf::WritePrinterDataString(m_user->Get(), nullptr, W("S"), W("x")));
  EXPECT_FALSE(Otpf::WritePrinterDataMultiSz(m_user->Get(), nullptr, W("M"), {W("x")}));
  EXPECT_FALSE(Otpf::WritePrinterDataDword(m_user->Get(), nullptr, W("D"), 1));
  EXPECT_FALSE(Otpf::WritePrinterDataBinary(m_user->Get(), nullptr, W("B"), {1}));
  EXPECT_FALSE(Otpf::WritePrinterDataRaw(m_user->Get(), W("R"), data, 3));
  EXPECT_FALSE(Otpf::WritePrinterDataBinaryFrom(m_user->Get(), nullptr, W("F"), data, 3));
  // Looked up through m_admin, so the absence is the spooler's and not a matter of the user's
  // rights.
  for (LPCWSTR name : {W("S"), W("M"), W("D"), W("B"), W("R"), W("F")}) EXPECT_FALSE(Exists(kKey, name));

  // Made with the admin handle so that there is a value to delete; without it the delete would
  // fail for want of a value and say nothing about rights.
  ASSERT_TRUE(Otpf::WritePrinterDataDword(m_admin->Get(), nullptr, W("D"), 1));
  EXPECT_FALSE(Otpf::DeletePrinterDataValue(m_user->Get(), nullptr, W("D")));
  EXPECT_TRUE(Exists(kKey, W("D")));
}

}  // namespace
