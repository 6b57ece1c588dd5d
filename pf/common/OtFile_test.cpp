/*
 * Tests COtFile and the path helpers around it on files that pal::MapPath places on the host. Put
 * and Get reach those files through the standard streams, so what COtFile reads is set up, and
 * what it wrote is checked, without COtFile itself. The tests go from a missing file through byte
 * and block reads, writing and whole-file replacement to sizes at the 32-bit limit. CScriptedFile
 * plays a derived class and shows which virtual operations the base calls.
 */
#include "pf/common/OtFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "tests/support/MachineRoot.h"

namespace {

using Otpf::COtFile;

class OtFileTest : public ottest::MachineRootTest {
 protected:
  // The stream is a temporary, closed at the end of its statement, so the bytes are on the host
  // before COtFile opens the path. Missing parent folders are made first, since a stream creates
  // none.
  static void Put(const WString& path, const std::string& bytes) {
    const std::string host = pal::MapPath(path.c_str());
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static std::string Get(const WString& path) {
    // A missing file reads as an empty string here, so a test that expects some contents also
    // shows that the file exists.
    std::ifstream in(pal::MapPath(path.c_str()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_F(OtFileTest, MissingFileDoesNotOpen) {
  COtFile file;
  EXPECT_FALSE(file.Open(W("C:\\data\\missing.txt"), COtFile::modeRead));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.ReadByte(), -1);
  BYTE buffer[4];
  EXPECT_EQ(file.Read(buffer, 4), 0u);
  EXPECT_EQ(file.Write("x", 1), 0u);
  EXPECT_TRUE(file.IsEof());
  EXPECT_EQ(file.GetSize(), 0u);
}

TEST_F(OtFileTest, ReadsBytesUpToTheEnd) {
  // The length 3 is given because the literal holds a zero that would end a plain C string after
  // "a". 0xFF must come back as 255: taken as a signed char it would be -1, the answer for the
  // end.
  Put(W("C:\\data\\a.bin"), std::string("a\0\xFF", 3));
  COtFile file;
  ASSERT_TRUE(file.Open(W("C:\\data\\a.bin"), COtFile::modeRead));
  EXPECT_EQ(file.GetSize(), 3u);
  EXPECT_FALSE(file.IsEof());
  EXPECT_EQ(file.ReadByte(), 'a');
  EXPECT_EQ(file.ReadByte(), 0);  // a zero byte is no end
  EXPECT_FALSE(file.IsEof());
  EXPECT_EQ(file.ReadByte(), 0xFF);
  EXPECT_TRUE(file.IsEof());
  EXPECT_EQ(file.ReadByte(), -1);
  EXPECT_EQ(file.GetSize(), 3u);
}

TEST_F(OtFileTest, ReadsLargeFilesExactly) {
  // Spans several read blocks, mixing byte reads with large and small reads.
  std::string bytes(300000, '\0');
  // i * 7 alone repeats after 256 bytes; i / 251 shifts the pattern so that blocks differ. Byte 0
  // is 0, while byte 65536 is 261 & 0xFF = 5, so a block read twice would show.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  Put(W("C:\\data\\big.bin"), bytes);
  COtFile file;
  ASSERT_TRUE(file.Open(W("C:\\data\\big.bin"), COtFile::modeRead));
  EXPECT_EQ(file.GetSize(), bytes.size());
  std::string got;
  got.push_back(static_cast<char>(file.ReadByte()));
  std::vector<char> chunk(100000);
  // Starts at offset 1 and ends at 100001, so it crosses the 65536-byte block edge; the 17-byte
  // read then goes to 100018 and single bytes fetch the remaining 199982.
  got.append(chunk.data(), file.Read(chunk.data(), 100000));
  got.append(chunk.data(), file.Read(chunk.data(), 17));
  while (!file.IsEof()) got.push_back(static_cast<char>(file.ReadByte()));
  EXPECT_EQ(got, bytes);
  EXPECT_EQ(file.Read(chunk.data(), 10), 0u);
}

TEST_F(OtFileTest, WriteReplacesAndOpenClosesTheFormerFile) {
  Put(W("C:\\data\\w.txt"), "old contents");
  COtFile file;
  ASSERT_TRUE(file.Open(W("C:\\data\\w.txt"), COtFile::modeWrite));
  EXPECT_EQ(file.Write("new", 3), 3u);
  EXPECT_EQ(file.GetSize(), 3u);
  // Opening again closes the written file first, so its bytes are there.
  ASSERT_TRUE(file.Open(W("C:\\data\\w.txt"), COtFile::modeRead));
  EXPECT_EQ(file.GetSize(), 3u);
  char buffer[8] = {};
  EXPECT_EQ(file.Read(buffer, 8), 3u);
  EXPECT_EQ(std::string(buffer, 3), "new");
  // A failed open leaves no file, not the former one.
  EXPECT_FALSE(file.Open(W("C:\\data\\none.txt"), COtFile::modeRead));
  EXPECT_FALSE(file.IsOpen());
  file.Close();
  EXPECT_EQ(Get(W("C:\\data\\w.txt")), "new");
}

TEST_F(OtFileTest, AReplacingWriteIsWholeOrNothingAndKeepsTheTime) {
  Put(W("C:\\data\\r.bin"), "old contents");
  WIN32_FIND_DATAW before{};
  ASSERT_TRUE(Otpf::GetFileFindData(W("C:\\data\\r.bin"), &before));
  // Counts the folder's entries afresh at each call; an equal count before and after tells that no
  // temporary file stayed behind.
  const auto entries = [] {
    const std::string folder = pal::MapPath(W("C:\\data"));
    return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
  };
  const auto count = entries();
  // A write that fails half-way leaves the old file and no stage.
  EXPECT_FALSE(Otpf::WriteFileReplacing(W("C:\\data\\r.bin"), W("TST"), [](COtFile& file) {
    file.Write("partial", 7);
    return false;
  }));
  EXPECT_EQ(Get(W("C:\\data\\r.bin")), "old contents");
  EXPECT_EQ(entries(), count);
  ASSERT_TRUE(Otpf::WriteFileReplacing(W("C:\\data\\r.bin"), W("TST"),
                                       [](COtFile& file) { return file.Write("new", 3) == 3; }));
  EXPECT_EQ(Get(W("C:\\data\\r.bin")), "new");
  EXPECT_EQ(entries(), count);
  WIN32_FIND_DATAW after{};
  ASSERT_TRUE(Otpf::GetFileFindData(W("C:\\data\\r.bin"), &after));
  EXPECT_EQ(after.ftLastWriteTime.dwLowDateTime, before.ftLastWriteTime.dwLowDateTime);
  EXPECT_EQ(after.ftLastWriteTime.dwHighDateTime, before.ftLastWriteTime.dwHighDateTime);
  // A new file is made; a path without a folder is refused.
  EXPECT_TRUE(Otpf::WriteFileReplacing(W("C:\\data\\n.bin"), W("TST"),
                                       [](COtFile& file) { return file.Write("n", 1) == 1; }));
  EXPECT_EQ(Get(W("C:\\data\\n.bin")), "n");
  // The callback answers true, so the false result comes from the path alone.
  EXPECT_FALSE(Otpf::WriteFileReplacing(W("n.bin"), W("TST"), [](COtFile&) { return true; }));
}

TEST_F(OtFileTest, SizeAndFindDataByPath) {
  Put(W("C:\\data\\s.txt"), std::string(1234, 'x'));
  EXPECT_EQ(Otpf::GetFileSizeOfPath(W("C:\\data\\s.txt")), 1234u);
  // The same file in other letter case: the lookup must ignore case, as Windows does.
  EXPECT_EQ(Otpf::GetFileSizeOfPath(W("C:\\DATA\\S.TXT")), 1234u);
  EXPECT_EQ(Otpf::GetFileSizeOfPath(W("C:\\data\\none.txt")), 0u);
  WIN32_FIND_DATAW data{};
  ASSERT_TRUE(Otpf::GetFileFindData(W("C:\\data\\s.txt"), &data));
  EXPECT_EQ(data.nFileSizeLow, 1234u);
  EXPECT_EQ(WString(data.cFileName), W("s.txt"));
  EXPECT_FALSE(Otpf::GetFileFindData(W("C:\\data\\none.txt"), &data));
}

// Derived files (form files, in-memory sources) replace the reading
// operations; the byte reader goes through theirs.
class CScriptedFile : public COtFile {
 public:
  explicit CScriptedFile(std::string bytes) : m_bytes(std::move(bytes)) {}
  DWORD Read(void* buffer, DWORD count) override {
    // m_pos stays within the size, so the difference cannot wrap. Once both bytes of a 2-byte
    // script are taken the read gives 0, which ReadByte turns into -1.
    const DWORD take = std::min<DWORD>(count, static_cast<DWORD>(m_bytes.size() - m_pos));
    std::memcpy(buffer, m_bytes.data() + m_pos, take);
    m_pos += take;
    return take;
  }
  void Close() override {
    ++m_closes;
    COtFile::Close();
  }
  int m_closes = 0;

 private:
  std::string m_bytes;
  size_t m_pos = 0;
};

TEST_F(OtFileTest, ByteReadsAndReopeningGoThroughTheDerivedOperations) {
  // No file is open here: the bytes come from the overridden Read alone, so ReadByte must not stop
  // at a null handle.
  CScriptedFile scripted(std::string("z\0", 2));
  EXPECT_EQ(scripted.ReadByte(), 'z');
  EXPECT_EQ(scripted.ReadByte(), 0);
  EXPECT_EQ(scripted.ReadByte(), -1);

  Put(W("C:\\data\\r.txt"), "r");
  ASSERT_TRUE(scripted.Open(W("C:\\data\\r.txt"), COtFile::modeRead));
  EXPECT_EQ(scripted.m_closes, 0) << "nothing was open";
  ASSERT_TRUE(scripted.Open(W("C:\\data\\r.txt"), COtFile::modeRead));
  EXPECT_EQ(scripted.m_closes, 1) << "the open file is closed through the derived Close";
}

TEST_F(OtFileTest, AFileOpenForWritingIsAtItsEnd) {
  Put(W("C:\\data\\new.bin"), "previous contents");
  COtFile file;
  ASSERT_TRUE(file.Open(W("C:\\data\\new.bin"), COtFile::modeWrite));
  EXPECT_TRUE(file.IsEof());
  EXPECT_EQ(file.GetSize(), 0u);
  EXPECT_EQ(file.Write("abcd", 4), 4u);
  EXPECT_TRUE(file.IsEof());
  EXPECT_EQ(file.GetSize(), 4u);
  EXPECT_EQ(file.ReadByte(), -1) << "a file open for writing reads nothing";
  EXPECT_EQ(file.Write("ef", 2), 2u) << "and a failed read leaves the position";
  file.Close();
  EXPECT_EQ(Get(W("C:\\data\\new.bin")), "abcdef");
}

// A size past 32 bits is not passed off as its low bits (a sparse file
// costs no disk).
TEST_F(OtFileTest, ASizeThirtyTwoBitsCannotHoldIsRefused) {
  Put(W("C:\\data\\big.bin"), "");
  std::error_code error;
  // 4 GiB + 3 bytes, whose low 32 bits are 3: cut to a DWORD it would look like a 3-byte file.
  std::filesystem::resize_file(pal::MapPath(W("C:\\data\\big.bin")), 0x100000003ull, error);
  if (error) GTEST_SKIP() << "no sparse file here: " << error.message();
  COtFile file;
  ASSERT_TRUE(file.Open(W("C:\\data\\big.bin"), COtFile::modeRead));
  // Cleared so that the code checked below must come from GetSize and not from an earlier call.
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(file.GetSize(), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ARITHMETIC_OVERFLOW));
  Put(W("C:\\data\\edge.bin"), "");
  // 4 GiB - 1 is the largest size a DWORD can hold, so it must still be given as it is.
  std::filesystem::resize_file(pal::MapPath(W("C:\\data\\edge.bin")), 0xFFFFFFFFull, error);
  ASSERT_FALSE(error);
  COtFile edge;
  ASSERT_TRUE(edge.Open(W("C:\\data\\edge.bin"), COtFile::modeRead));
  EXPECT_EQ(edge.GetSize(), 0xFFFFFFFFu);
}

}  // namespace
