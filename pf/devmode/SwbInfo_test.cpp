/*
 * Checks the blob against an installed sample printer, once for each store and then for the ways
 * from one store to the next. The tests write through one object and read back through another, or
 * look at the raw printer data and file text, so that a value merely left in memory cannot pass.
 * Several of them first save a known blob in the user's key and then expect exactly those bytes
 * when the document-property file cannot serve.
 */
#include "pf/devmode/SwbInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "pf/common/CurrentUserRegAccess.h"
#include "pf/common/LoadEvent.h"
#include "pf/common/PrinterData.h"
#include "pf/common/PrinterId.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/devmode/DocPropFile.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/PalPeer.h"
#include "tests/support/SamplePrinter.h"

namespace {

namespace fs = std::filesystem;
using Otpf::CSwbInfo;
using Bytes = std::vector<BYTE>;

// Gives each test the printer, a fake manager and a file path in the temporary folder. The file
// itself is not created here, and the manager does not name it until a test calls UseFile, so a
// test without that call runs without a document-property file.
class SwbInfoTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(ottest::InstallSamplePrinter(W("MF")), ERROR_SUCCESS);
    // Opened through a pointer because the printer must be installed before a handle to it can be
    // had.
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("MF"));
    WCHAR temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    // The path has to lie in the temporary folder, since IsUsableDocPropFilePath refuses places
    // outside it.
    m_file = WString(temp) + W("docprop.ini");
  }

  HANDLE Printer() const { return m_printer->Get(); }
  // Names the document-property file for the blob's manager.
  void UseFile(const WString& path) { m_manager.wideOptions["DocPropFileName"] = path; }
  // Reads the host's file directly and in binary, so a test sees the stored text itself and not
  // what the profile functions make of it.
  std::string FileText(const WString& path) const {
    std::ifstream in(pal::MapPath(path.c_str()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void WriteFileText(const WString& path, const std::string& text) const {
    std::ofstream(pal::MapPath(path.c_str()), std::ios::binary) << text;
  }

  std::unique_ptr<ottest::ScopedPrinter> m_printer;
  ottest::FakeDeviceModelMgr m_manager;
  WString m_file;
};

// Saves three bytes as the printing defaults and two others as the preferences. The different
// lengths and values show which store a later load has read.
TEST_F(SwbInfoTest, EachModeKeepsTheBlobInItsStore) {
  CSwbInfo blob(&m_manager);
  EXPECT_EQ(blob.SetData({1, 2, 3}), 3u);
  ASSERT_TRUE(blob.Save(Printer(), Otpf::kLoadPrintingDefaults));
  DWORD size = 0;
  ASSERT_TRUE(Otpf::ReadPrinterDataDword(Printer(), W("SWBInfo"), W("SWBInfoSize"), size));
  EXPECT_EQ(size, 3u);
  // SetData answers the count, here 2, so the assertion also proves that the blob is not empty.
  ASSERT_TRUE(blob.SetData({4, 5}));
  ASSERT_TRUE(blob.Save(Printer(), Otpf::kLoadPrintingPreferences));
  ASSERT_TRUE(Otpf::ReadPrinterUserDword(Printer(), W("SWBInfo"), W("SWBInfoSize"), size));
  EXPECT_EQ(size, 2u);

  CSwbInfo reader(&m_manager);
  ASSERT_TRUE(reader.Load(Printer(), Otpf::kLoadPrintingDefaults));
  EXPECT_EQ(reader.GetData(), (Bytes{1, 2, 3}));
  ASSERT_TRUE(reader.Load(Printer(), Otpf::kLoadPrintingPreferences));
  EXPECT_EQ(reader.GetData(), (Bytes{4, 5}));
  // Without a document-property file, the document properties and print
  // time read the user's copy.
  ASSERT_TRUE(reader.Load(Printer(), Otpf::kLoadPrintTime));
  EXPECT_EQ(reader.GetData(), (Bytes{4, 5}));
  // This event has no store: the load succeeds, yet the bytes of the previous load must be gone.
  EXPECT_TRUE(reader.Load(Printer(), Otpf::kLoadDeviceQuery));
  EXPECT_TRUE(reader.GetData().empty());
  EXPECT_FALSE(blob.Save(Printer(), Otpf::kLoadDocumentProperties)) << "the document properties need a file";
  EXPECT_TRUE(blob.Save(Printer(), Otpf::kLoadPrintTime)) << "print time never writes";

  // The printer's copy is seen by another process.
  EXPECT_EQ(ottest::RunPalPeer({"pd-get", "MF", "PrinterDriverData\\SWBInfo", "SWBInfo"}), "010203");
}

// Only the printer data is filled, so a load for the preferences has to come down to it and give
// 9, 8.
TEST_F(SwbInfoTest, TheUsersCopyFallsBackToThePrinters) {
  ASSERT_TRUE(Otpf::WritePrinterDataBinary(Printer(), W("SWBInfo"), W("SWBInfo"), {9, 8}));
  ASSERT_TRUE(Otpf::WritePrinterDataDword(Printer(), W("SWBInfo"), W("SWBInfoSize"), 2));
  CSwbInfo blob(&m_manager);
  ASSERT_TRUE(blob.Load(Printer(), Otpf::kLoadPrintingPreferences));
  EXPECT_EQ(blob.GetData(), (Bytes{9, 8}));
  WString path;
  ASSERT_TRUE(Otpf::GetPrinterUserKeyPath(Printer(), path));
  EXPECT_FALSE(Otpf::CCurrentUserRegAccess(path).KeyExists()) << "loading makes no key";

  // Only the size in printer data: the load fails and reads nothing.
  ASSERT_TRUE(Otpf::DeletePrinterDataValue(Printer(), W("SWBInfo"), W("SWBInfo")));
  EXPECT_FALSE(blob.Load(Printer(), Otpf::kLoadPrintingDefaults));
  EXPECT_TRUE(blob.GetData().empty());
}

// Follows the flag that guards the stores through its states: never set, set by SetData, lowered
// by a load that reads nothing, and set once more.
TEST_F(SwbInfoTest, ALoadThatReadsNothingNeverLetsASaveEraseTheStore) {
  CSwbInfo blob(&m_manager);
  EXPECT_TRUE(blob.Save(Printer(), Otpf::kLoadPrintingDefaults)) << "never set: nothing written";
  Bytes bytes;
  EXPECT_FALSE(Otpf::ReadPrinterDataBinary(Printer(), W("SWBInfo"), W("SWBInfo"), bytes));

  blob.SetData({7, 7, 7});
  ASSERT_TRUE(blob.Save(Printer(), Otpf::kLoadPrintingDefaults));
  CSwbInfo other(&m_manager);
  // Marks this object as set, so that the load below has a flag to lower. Without this step the
  // save after it would write nothing in any case and the test would prove little.
  other.SetData({1});
  // A store without a blob: the load reads nothing, and the save after it
  // leaves the stored blob alone.
  ASSERT_TRUE(Otpf::DeletePrinterDataValue(Printer(), W("SWBInfo"), W("SWBInfoSize")));
  // The count is gone but the bytes 7, 7, 7 are still stored, and half a blob is read as none.
  EXPECT_FALSE(other.Load(Printer(), Otpf::kLoadPrintingDefaults));
  EXPECT_TRUE(other.Save(Printer(), Otpf::kLoadPrintingDefaults));
  ASSERT_TRUE(Otpf::ReadPrinterDataBinary(Printer(), W("SWBInfo"), W("SWBInfo"), bytes));
  EXPECT_EQ(bytes, (Bytes{7, 7, 7}));
  // New bytes raise the flag again, so this save does replace the stored ones.
  other.SetData({2});
  EXPECT_TRUE(other.Save(Printer(), Otpf::kLoadPrintingDefaults));
  bytes.clear();
  ASSERT_TRUE(Otpf::ReadPrinterDataBinary(Printer(), W("SWBInfo"), W("SWBInfo"), bytes));
  EXPECT_EQ(bytes, (Bytes{2}));
}

// Pins the file's written form, which other readers of the same file depend on, and then reads it
// back under the print-time event, which shares the file with the document properties.
TEST_F(SwbInfoTest, TheDocumentPropertyFileHoldsHexNamesAndAChecksummedValue) {
  UseFile(m_file);
  CSwbInfo blob(&m_manager);
  blob.SetData({0x01, 0xab, 0x10});
  ASSERT_TRUE(blob.Save(Printer(), Otpf::kLoadDocumentProperties));
  const std::string sizeKey = Otpf::WideToUtf8(Otpf::WideToHex(W("SWBInfoSize")));
  const std::string dataKey = Otpf::WideToUtf8(Otpf::WideToHex(W("SWBInfo")));
  // Eleven characters in the name at four hex digits each make 44.
  EXPECT_EQ(sizeKey.size(), 44u);
  const std::string text = FileText(m_file);
  EXPECT_NE(text.find("[SWBInfo]"), std::string::npos) << text;
  EXPECT_NE(text.find(sizeKey + "=0033"), std::string::npos) << text;
  // Six digits and the checksum byte 0xbc (0x01 + 0xab + 0x10).
  EXPECT_NE(text.find(dataKey + "=01AB10BC"), std::string::npos) << text;

  CSwbInfo reader(&m_manager);
  ASSERT_TRUE(reader.Load(Printer(), Otpf::kLoadPrintTime));
  EXPECT_EQ(reader.GetData(), (Bytes{0x01, 0xab, 0x10}));
}

// Each content stops the file's reader at a different check, and each time the load must still
// succeed with the user's single byte 5.
TEST_F(SwbInfoTest, AFileThatCannotServeFallsBackToTheRegistry) {
  CSwbInfo user(&m_manager);
  user.SetData({5});
  ASSERT_TRUE(user.Save(Printer(), Otpf::kLoadPrintingPreferences));
  UseFile(m_file);
  CSwbInfo blob(&m_manager);

  const std::string sizeKey = Otpf::WideToUtf8(Otpf::WideToHex(W("SWBInfoSize")));
  const std::string dataKey = Otpf::WideToUtf8(Otpf::WideToHex(W("SWBInfo")));
  // Well-formed hex whose decoded text, 12a, is not a decimal number.
  const std::string badCount = Otpf::WideToUtf8(Otpf::WideToHex(W("12a")));
  // In order: an empty file, a file without the section, a count that does not parse, bytes whose
  // checksum should be 03 and not FF, and a count of 999. That last file is 107 bytes long, so a
  // count above 53 is refused before its bytes are read.
  for (const std::string& content :
       {std::string(), std::string("[Other]\r\nx=1\r\n"), "[SWBInfo]\r\n" + sizeKey + "=" + badCount + "\r\n",
        "[SWBInfo]\r\n" + sizeKey + "=0032\r\n" + dataKey + "=0102FF\r\n",  // wrong checksum
        "[SWBInfo]\r\n" + sizeKey + "=003900390039\r\n" + dataKey + "=0102FF\r\n"}) {
    WriteFileText(m_file, content);
    EXPECT_TRUE(blob.Load(Printer(), Otpf::kLoadDocumentProperties)) << content;
    EXPECT_EQ(blob.GetData(), (Bytes{5})) << content;
  }
}

// Tries paths that leave the temporary folder or name no usable file in it. A refused path must
// fail the save and send the load to the user's key.
TEST_F(SwbInfoTest, OnlyAFileInTheUsersTemporaryFolderIsUsed) {
  CSwbInfo user(&m_manager);
  user.SetData({5});
  ASSERT_TRUE(user.Save(Printer(), Otpf::kLoadPrintingPreferences));

  WCHAR tempBuffer[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, tempBuffer);
  const WString temp = tempBuffer;
  const std::string hostTemp = pal::MapPath(temp.c_str());
  fs::create_directories(hostTemp + "/sub");
  fs::create_directories(pal::MapPath(W("C:\\Shared")));
  std::ofstream(pal::MapPath(W("C:\\Shared\\outside.ini"))) << "[SWBInfo]\r\n";
  // One link stands for a folder and one for a file; both lie inside the temporary folder but lead
  // out of it.
  fs::create_symlink(pal::MapPath(W("C:\\Shared")), hostTemp + "/linked");
  fs::create_symlink(pal::MapPath(W("C:\\Shared\\outside.ini")), hostTemp + "/link.ini");

  // The file need not exist yet as long as its folder does, and a path with dots is accepted when
  // it resolves back into the temporary folder.
  EXPECT_TRUE(Otpf::IsUsableDocPropFilePath(temp + W("sub\\new.ini")));
  EXPECT_TRUE(Otpf::IsUsableDocPropFilePath(temp + W("sub\\..\\docprop.ini")));
  for (const WString& refused :
       {WString(W("C:\\Shared\\outside.ini")), temp + W("..\\escape.ini"), temp + W("link.ini"),
        temp + W("linked\\outside.ini"), temp + W("sub"), temp + W("missing\\x.ini"),
        WString(W("\\\\server\\share\\x.ini")), WString(W("\\\\?\\C:\\x.ini")), WString()}) {
    EXPECT_FALSE(Otpf::IsUsableDocPropFilePath(refused)) << Otpf::WideToUtf8(refused);
    UseFile(refused);
    CSwbInfo blob(&m_manager);
    // The blob must be set here: an unset one would make Save answer true before it looks at the
    // path.
    blob.SetData({1, 2});
    EXPECT_FALSE(blob.Save(Printer(), Otpf::kLoadDocumentProperties)) << Otpf::WideToUtf8(refused);
    EXPECT_TRUE(blob.Load(Printer(), Otpf::kLoadDocumentProperties));
    // The user's 5 in place of 1, 2 shows that the load replaced the bytes in memory.
    EXPECT_EQ(blob.GetData(), (Bytes{5}));
  }
  EXPECT_EQ(FileText(W("C:\\Shared\\outside.ini")), "[SWBInfo]\r\n") << "written through no link";
}

}  // namespace
