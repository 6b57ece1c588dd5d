/*
 * Runs FormatMessageW on literal templates and compares its text, its return value and the last
 * error. FormatArray covers the argument-array form with an allocated buffer, and FormatList
 * covers the va_list form with a caller's buffer; the system-text and null-argument cases call the
 * function directly. Error cases first set the last error to 0, so a code left by an earlier call
 * cannot pass the check.
 */
#include <gtest/gtest.h>

#include "pal/base/utf.h"
#include <windows.h>

namespace {

// With FORMAT_MESSAGE_ALLOCATE_BUFFER the address of `buffer` goes in as lpBuffer, so the
// formatter stores its block there and the caller frees it. A length of 0 comes back as
// "<failed>", so an empty result would read the same.
WString FormatArray(LPCWSTR text, std::initializer_list<DWORD_PTR> args, DWORD flags = 0) {
  std::vector<DWORD_PTR> values(args);
  LPWSTR buffer = nullptr;
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                    FORMAT_MESSAGE_ARGUMENT_ARRAY | flags,
                                text, 0, 0, reinterpret_cast<LPWSTR>(&buffer), 0,
                                reinterpret_cast<va_list*>(values.data()));
  if (length == 0) return W("<failed>");
  WString result(buffer, length);
  EXPECT_EQ(LocalFree(buffer), nullptr);
  return result;
}

DWORD FormatList(LPWSTR out, DWORD size, LPCWSTR text, ...) {
  va_list args;
  va_start(args, text);
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_STRING, text, 0, 0, out, size, &args);
  va_end(args);
  return length;
}

TEST(FormatMessage, InsertsAndEscapes) {
  struct Case {
    LPCWSTR text;
    WString expected;
  };
  const WCHAR name[] = W("A4");
  const std::vector<Case> cases = {
      {W("%1 (%2!u! x %3!d! mm)"), W("A4 (210 x 297 mm)")},
      {W("%2!d!,%1"), W("210,A4")},
      {W("%2!d!.%3!04x!"), W("210.0129")},
      {W("Line%nNext%0 ignored"), W("Line\r\nNext")},
      {W("100%% %.%!"), W("100% .!")},
      {W("keep\r\nbreaks"), W("keep\r\nbreaks")},
  };
  // Every case gets all three arguments, whether it uses them or not. With 297, which is 0x129,
  // "%3!04x!" gives "0129".
  for (const auto& c : cases)
    EXPECT_EQ(FormatArray(c.text, {reinterpret_cast<DWORD_PTR>(name), 210, 297}), c.expected);
  EXPECT_EQ(FormatArray(W("a\r\nb"), {}, FORMAT_MESSAGE_MAX_WIDTH_MASK), W("a b"));
  // A null string insert reads the same plain or with its conversion written out.
  EXPECT_EQ(FormatArray(W("%1|%1!s!|%1!7s!"), {0}), W("(null)|(null)| (null)"));
  EXPECT_EQ(FormatArray(W("%1 %2"), {}, FORMAT_MESSAGE_IGNORE_INSERTS), W("%1 %2"));
}

TEST(FormatMessage, VaListAndBufferSize) {
  WCHAR buffer[16];
  EXPECT_EQ(FormatList(buffer, 16, W("%2-%1"), static_cast<DWORD_PTR>(reinterpret_cast<ULONG_PTR>(W("x"))),
                       static_cast<DWORD_PTR>(reinterpret_cast<ULONG_PTR>(W("y")))),
            3u);
  EXPECT_EQ(WString(buffer), W("y-x"));
  SetLastError(0);
  // "abc" needs four characters with its terminator, one more than the size given.
  EXPECT_EQ(FormatList(buffer, 3, W("abc")), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // An insert without arguments is refused.
  SetLastError(0);
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, W("%1"), 0, 0, buffer, 16, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// A conversion that would read more than its own insert, or read it as
// something else than an integer, string or pointer, is refused.
TEST(FormatMessage, InsertConversionsReadOnlyTheirArgument) {
  const WCHAR name[] = W("A4");
  const std::initializer_list<DWORD_PTR> args = {reinterpret_cast<DWORD_PTR>(name), 210};
  for (LPCWSTR text : {W("%2!*d!"), W("%2!.*d!"), W("%2!f!"), W("%2!n!"), W("%2!99999d!"), W("%2!d%d!"), W("%2!!"),
                       W("%2!lld")}) {
    SetLastError(0);
    EXPECT_EQ(FormatArray(text, args), W("<failed>")) << pal::utf::ToUtf8(WStringView(text));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // 210 is d2 in hexadecimal and 322 in octal, where "#" adds the leading 0. "+5.3d" pads "+210"
  // to five places.
  EXPECT_EQ(FormatArray(W("%1!-4s!|%2!+5.3d!|%2!I64x!|%2!#o!"), args), W("A4  | +210|d2|0322"));
}

TEST(FormatMessage, SystemTexts) {
  WCHAR buffer[128];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                ERROR_FILE_NOT_FOUND, 0, buffer, 128, nullptr);
  EXPECT_EQ(WString(buffer, length), W("The system cannot find the file specified.\r\n"));
  SetLastError(0);
  // No text is kept for this id, so the answer is 0 characters and the matching error.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x7FFF0000, 0, buffer, 128, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
}

}  // namespace
