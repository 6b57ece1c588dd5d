// Text security descriptors and what a new file takes of them.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sddl.h>
#include <windows.h>

#include "pal/base/machine.h"
#include "tests/support/MachineRoot.h"

namespace {

class SecurityDescriptorTest : public ottest::MachineRootTest {
 protected:
  // Creates the file with the descriptor; its POSIX permission bits, or -1.
  static int CreatedMode(LPCWSTR text, DWORD disposition = CREATE_NEW) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1, &descriptor, nullptr))
      return -1;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const HANDLE file = CreateFileW(kName, GENERIC_WRITE, 0, &attributes, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    LocalFree(descriptor);
    if (file == INVALID_HANDLE_VALUE) return -1;
    CloseHandle(file);
    struct stat st {};
    if (::stat(pal::MapPath(kName).c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 0777);
  }
  static constexpr const char16_t* kName = u"C:\\Users\\secret.bin";
};

TEST_F(SecurityDescriptorTest, ANewFileTakesTheAccessItsListAllows) {
  const mode_t mask = ::umask(022);
  struct Case {
    const char16_t* text;
    int mode;
  };
  const Case cases[] = {
      {u"D:P(A;;FA;;;OW)", 0600},
      {u"D:P(A;;FA;;;OW)(A;;FA;;;SY)", 0600},
      {u"O:BAG:SYD:PAI(A;;FRFW;;;OW)", 0600},
      {u"D:(A;;GR;;;WD)(A;;GA;;;CO)", 0644},
      {u"D:(A;;FX;;;OW)", 0},
      {u"D:(A;;0x1;;;OW)", 0400},
      {u"D:P", 0},
      {u"D:(A;;FA;;;S-1-5-21-1-2-3-1001)", 0},
      {u"D:(A;;0x80000000;;;WD)", 0044},
      // Without an access list the host's default holds.
      {u"O:BA", 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    DeleteFileW(kName);
    // The owner's write bit carries the file's read-only attribute here: a
    // new file is never read-only.
    EXPECT_EQ(CreatedMode(c.text), c.mode | 0200);
  }
  ::umask(mask);
}

TEST_F(SecurityDescriptorTest, AnExistingFileKeepsItsAccess) {
  const mode_t mask = ::umask(022);
  ASSERT_EQ(CreatedMode(u"D:P(A;;FA;;;WD)(A;;FA;;;OW)"), 0666 & ~022);
  EXPECT_EQ(CreatedMode(u"D:P(A;;FA;;;OW)", CREATE_ALWAYS), 0666 & ~022);
  ::umask(mask);
}

TEST_F(SecurityDescriptorTest, TextsOutsideTheSubsetAreRefused) {
  const char16_t* texts[] = {
      u"D:P(D;;FA;;;WD)",       // deny entries
      u"D:P(A;;XX;;;OW)",       // unknown right
      u"D:P(A;;FA;;;ZZ)",       // unknown alias
      u"D:P(A;;FA;;OW)",        // a field missing
      u"D:P(A;;FA;;;OW",        // unclosed entry
      u"S:(AU;SA;FA;;;WD)",     // audit list
      u"D:Q(A;;FA;;;OW)",       // unknown flag
      u"D:P(A;;FA;;;OW)D:P",    // two access lists
  };
  for (const char16_t* text : texts) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_FALSE(ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1, &descriptor, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(descriptor, nullptr);
  }
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  EXPECT_FALSE(ConvertStringSecurityDescriptorToSecurityDescriptorW(u"D:P", 2, &descriptor, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_REVISION);
  // A block that is no descriptor creates nothing.
  DWORD junk[8] = {};
  SECURITY_ATTRIBUTES attributes{sizeof attributes, junk, FALSE};
  EXPECT_EQ(CreateFileW(kName, GENERIC_WRITE, 0, &attributes, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_SECURITY_DESCR);
  EXPECT_EQ(GetFileAttributesW(kName), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
