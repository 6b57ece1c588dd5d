/*
 * Exercises variable lookup, expansion and command-line splitting through the Windows calls.
 * Expected folders come from the pal functions, so the tests assume no fixed paths for them.
 * Variable changes are process-wide state, which is why the fixture drops them after each test.
 */
#include <gtest/gtest.h>

#include "pal/base/machine.h"
#include <windows.h>
#include "tests/support/MachineRoot.h"

namespace {

class EnvironmentTest : public ottest::MachineRootTest {
 protected:
  void TearDown() override { pal::ResetEnvironment(); }
};

// Measures with a null buffer first, then expects the second call to report the same size. That
// size counts the terminator, which is cut off so that the result compares equal to plain strings.
WString Expand(LPCWSTR text) {
  DWORD needed = ExpandEnvironmentStringsW(text, nullptr, 0);
  WString out(needed, u'\0');
  EXPECT_EQ(ExpandEnvironmentStringsW(text, out.data(), needed), needed);
  out.resize(needed - 1);
  return out;
}

TEST_F(EnvironmentTest, ExpandsTheMachinesVariables) {
  const WString windows = pal::WindowsDirectory();
  EXPECT_EQ(Expand(W("%SystemRoot%\\System32")), windows + W("\\System32"));
  EXPECT_EQ(Expand(W("%WINDIR%")), windows);
  EXPECT_EQ(Expand(W("%TEMP%\\x")), pal::TempDirectory() + W("\\x"));
  EXPECT_EQ(Expand(W("%USERPROFILE%")), pal::UserProfileDirectory());
  EXPECT_EQ(Expand(W("%NoSuchVariable%\\a")), W("%NoSuchVariable%\\a"));
  // The first "%" pairs with the one before windir, making the name " sure ". That is unknown, so
  // its text is kept and the second "%" is free to open "%windir%".
  EXPECT_EQ(Expand(W("100% sure %windir%")), W("100% sure ") + windows);
  EXPECT_EQ(Expand(W("%%windir%")), W("%") + windows);
  EXPECT_EQ(Expand(W("50%")), W("50%"));

  // Too small: the size is answered and nothing is written.
  WCHAR small[4] = {u'x', 0};
  DWORD needed = ExpandEnvironmentStringsW(W("%windir%"), small, 4);
  EXPECT_EQ(needed, windows.size() + 1);
  EXPECT_EQ(small[0], u'x');
}

TEST_F(EnvironmentTest, ProcessVariables) {
  WCHAR buffer[64];
  // Start from a cleared last error, so that the code checked below must come from this lookup.
  SetLastError(0);
  EXPECT_EQ(GetEnvironmentVariableW(W("OT_TEST_VAR"), buffer, 64), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
  ASSERT_TRUE(SetEnvironmentVariableW(W("OT_TEST_VAR"), W("value")));
  EXPECT_EQ(GetEnvironmentVariableW(W("ot_test_var"), buffer, 64), 5u);
  EXPECT_EQ(WString(buffer), W("value"));
  EXPECT_EQ(GetEnvironmentVariableW(W("OT_TEST_VAR"), buffer, 5), 6u);
  EXPECT_EQ(Expand(W("[%OT_TEST_VAR%]")), W("[value]"));
  // The process may replace and remove machine variables too.
  ASSERT_TRUE(SetEnvironmentVariableW(W("TEMP"), W("D:\\tmp")));
  EXPECT_EQ(Expand(W("%TEMP%")), W("D:\\tmp"));
  // The machine still has a TEMP of its own; the recorded removal must hide it, which leaves the
  // reference as written.
  ASSERT_TRUE(SetEnvironmentVariableW(W("TEMP"), nullptr));
  EXPECT_EQ(Expand(W("%TEMP%")), W("%TEMP%"));
  EXPECT_FALSE(SetEnvironmentVariableW(W("A=B"), W("x")));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(EnvironmentTest, ExpansionForTheUser) {
  WCHAR out[MAX_PATH];
  // Without a token only the system's variables are known.
  ASSERT_TRUE(ExpandEnvironmentStringsForUserW(nullptr, W("%TMP%\\"), out, MAX_PATH));
  EXPECT_EQ(WString(out), pal::WindowsDirectory() + W("\\Temp\\"));
  // The user's profile is no system variable, so without a token the reference is unknown and
  // stays.
  ASSERT_TRUE(ExpandEnvironmentStringsForUserW(nullptr, W("%USERPROFILE%"), out, MAX_PATH));
  EXPECT_EQ(WString(out), W("%USERPROFILE%"));

  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_IMPERSONATE | TOKEN_DUPLICATE, &token));
  ASSERT_TRUE(ExpandEnvironmentStringsForUserW(token, W("%TMP%\\"), out, MAX_PATH));
  EXPECT_EQ(WString(out), pal::TempDirectory() + W("\\"));
  SetLastError(0);
  EXPECT_FALSE(ExpandEnvironmentStringsForUserW(token, W("%TMP%\\"), out, 3));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  CloseHandle(token);
}

TEST_F(EnvironmentTest, CommandLineSplitting) {
  struct Case {
    const char16_t* line;
    std::vector<WString> args;
  };
  // The lines carry C++ escapes on top of the quoting under test. The fifth case is p a\\"b c" d
  // once unescaped: its two backslashes halve to one and the quote opens a part that holds the
  // blank.
  const Case cases[] = {
      {u"app.exe a b", {W("app.exe"), W("a"), W("b")}},
      {u"\"C:\\Program Files\\app.exe\" x", {W("C:\\Program Files\\app.exe"), W("x")}},
      {u"C:\\dir\\app.exe \"a b\"  c", {W("C:\\dir\\app.exe"), W("a b"), W("c")}},
      // The program name takes backslashes literally.
      {u"\"C:\\dir\\\" x", {W("C:\\dir\\"), W("x")}},
      {u"p a\\\\\"b c\" d", {W("p"), W("a\\b c"), W("d")}},
      {u"p a\\\\\\\"b", {W("p"), W("a\\\"b")}},
      {u"p a\\b\\\\ c", {W("p"), W("a\\b\\\\"), W("c")}},
      {u"p \"a\"\"b\"", {W("p"), W("a\"b")}},
      {u"p \"\"", {W("p"), W("")}},
      {u"p   ", {W("p")}},
  };
  for (const auto& c : cases) {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(c.line, &count);
    ASSERT_NE(args, nullptr);
    ASSERT_EQ(count, static_cast<int>(c.args.size()));
    for (int i = 0; i < count; ++i) EXPECT_EQ(WString(args[i]), c.args[static_cast<size_t>(i)]);
    EXPECT_EQ(args[count], nullptr);
    // One call frees the pointer array and the strings together, since they share a block;
    // LocalFree answers null on success.
    EXPECT_EQ(LocalFree(args), nullptr);
  }
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(W(""), &count);
  ASSERT_NE(args, nullptr);
  EXPECT_EQ(count, 1);
  // The path depends on where the test program lies, so only its being non-empty is checked.
  EXPECT_GT(WcsLen(args[0]), 0u);
  LocalFree(args);
  EXPECT_EQ(CommandLineToArgvW(W("a"), nullptr), nullptr);
}

TEST_F(EnvironmentTest, CommandLineRoundTrip) {
  // The host's own command line splits back into its arguments.
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  ASSERT_NE(args, nullptr);
  EXPECT_GE(count, 1);
  LocalFree(args);
  // The host's line has to be read before this point: once a line is set, it is what both calls
  // return.
  pal::SetCommandLine(W("\"C:\\Windows\\splwow64.exe\" 8192"));
  EXPECT_EQ(WString(GetCommandLineW()), W("\"C:\\Windows\\splwow64.exe\" 8192"));
  EXPECT_EQ(std::string(GetCommandLineA()), "\"C:\\Windows\\splwow64.exe\" 8192");
}

}  // namespace
