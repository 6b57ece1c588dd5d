/*
 * Exercises the spooler's exported calls (printers, devmodes, drivers, printer data) against a
 * machine that is built for the test. The fixture writes a small driver package to disk and
 * installs one printer from it; the tests then open handles by name, call the API with them and
 * compare the results with what was installed. Variable-sized results are mostly read in two
 * steps: a first call without a buffer gives the size, a second fills a buffer of that size.
 * Structures in such a buffer point into it, so the buffer must outlive its use. Handles opened
 * through the fixture's helper are closed at teardown, and the printer-data tests add one
 * administering and one ordinary handle.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "pal/winspool/spoolerinstall.h"
#include <windows.h>
#include <winspool.h>
#include "tests/support/MachineRoot.h"

namespace {

namespace fs = std::filesystem;

constexpr const WCHAR* kBrindlePrinter = W("Brindle 5000 PCL");
constexpr const WCHAR* kDriver = W("Brindle Universal");
// Ends in a backslash so that a file name can be appended directly. The last folder is the driver
// version, the same 3 as kDriverVersion.
constexpr const WCHAR* kDriverDir = W("C:\\Windows\\System32\\spool\\drivers\\x64\\3\\");

// A file that can't be opened reads as an empty string, so a comparison with the expected contents
// fails instead of throwing.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file when it exists. The folder must be there already, since a stream that fails to
// open reports nothing here.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The bytes of a devmode with driver-private bytes after the public part.
std::vector<BYTE> MakeDevmode(const WString& name, SHORT paper, WORD extra) {
  // Zero-filled, so the fields not set below are 0 and the copied name is terminated. The name
  // must leave room for that zero among the 32 units of dmDeviceName.
  std::vector<BYTE> bytes(sizeof(DEVMODEW) + extra, 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
  std::copy(name.begin(), name.end(), dm->dmDeviceName);
  dm->dmSpecVersion = DM_SPECVERSION;
  // dmSize counts the public part alone and dmDriverExtra the bytes behind it; a reader adds the
  // two to get the whole length.
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmDriverExtra = extra;
  dm->dmFields = DM_PAPERSIZE;
  dm->dmPaperSize = paper;
  // Counts up from 1 so that a lost, shifted or zeroed private byte shows in a later memcmp: with
  // extra = 40 the bytes are 1 to 40.
  for (WORD i = 0; i < extra; ++i) bytes[sizeof(DEVMODEW) + i] = static_cast<BYTE>(i + 1);
  return bytes;
}

// Base fixture: a machine root with one installed printer, kBrindlePrinter, and a package folder
// from which tests can install more. m_package must be filled before MakeSetup is used, because
// the setup refers to its files.
class SpoolerTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    m_package = m_root.Path() + "/package";
    fs::create_directories(m_package);
    // The contents differ by name, so a file copied under the wrong name is noticed. MakeSetup
    // names four of these six; brindle.cfg and model.dxdt are left over and turn up as the
    // driver's dependent files.
    for (const char* name : {"otrender.dll", "otui.dll", "brindle.dxd", "brindle.cfg", "brindle.chm", "model.dxdt"})
      WriteFile(m_package + "/" + name, std::string("contents of ") + name);
    // A fatal failure here keeps the test body from running, so the tests can take the printer for
    // granted.
    ASSERT_EQ(pal::InstallPrinter(MakeSetup(kBrindlePrinter)), ERROR_SUCCESS);
  }

  // Closes what Open recorded. A test that closes such a handle itself must also take it out of
  // m_open, or it would be closed a second time here.
  void TearDown() override {
    for (HANDLE printer : m_open) ClosePrinter(printer);
  }

  // Gives a setup that installs as it is. Datatype, devmode and dependent files are left unset,
  // and the tests below expect RAW, an A4 devmode and the package's remaining files in their
  // place. Tests of refusals change one thing in the result, so the error can be tied to that
  // change.
  pal::PrinterSetup MakeSetup(const WString& name) {
    pal::PrinterSetup setup;
    setup.name = name;
    setup.portName = W("IP_10.0.0.5");
    setup.comment = W("second floor");
    setup.location = W("Room 2");
    setup.attributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI;
    setup.driver.name = kDriver;
    setup.driver.sourceFolder = m_package;
    setup.driver.driverFile = W("otrender.dll");
    setup.driver.dataFile = W("brindle.dxd");
    setup.driver.configFile = W("otui.dll");
    setup.driver.helpFile = W("brindle.chm");
    return setup;
  }

  // Without defaults the access argument is not passed on at all. A failed open is recorded as a
  // test failure but does not stop the test; the caller then gets null, and nothing is added to
  // m_open.
  HANDLE Open(const WCHAR* name, DWORD access, bool withDefaults = true) {
    // OpenPrinterW takes a non-const string, so it gets a copy that it may write to.
    WString printer = name;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE handle = nullptr;
    EXPECT_TRUE(OpenPrinterW(printer.data(), &handle, withDefaults ? &defaults : nullptr)) << GetLastError();
    if (handle) m_open.push_back(handle);
    return handle;
  }

  // GetPrinterW into a buffer of the size it asks for.
  std::vector<BYTE> GetPrinter(HANDLE printer, DWORD level) {
    // Also checks the size query itself: without a buffer the call must fail with
    // ERROR_INSUFFICIENT_BUFFER and still set the size, and exactly that size must then be enough.
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(printer, level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(GetPrinterW(printer, level, buffer.data(), needed, &needed)) << GetLastError();
    // The structure at the start holds addresses inside this vector's storage. Returning moves or
    // elides the vector and keeps them valid; a copy of it would still point into the first one.
    return buffer;
  }

  std::string m_package;
  std::vector<HANDLE> m_open;
};

// Every pointer of a result lies in the caller's buffer, after the structures.
void ExpectInside(const std::vector<BYTE>& buffer, size_t structBytes, const void* p) {
  // Null stands for a string or blob that the result does not have, which is allowed. For the
  // others the start address is checked, not where the data ends.
  if (!p) return;
  const auto* b = static_cast<const BYTE*>(p);
  EXPECT_GE(b, buffer.data() + structBytes);
  EXPECT_LT(b, buffer.data() + buffer.size());
}

TEST_F(SpoolerTest, InstallRefusesBadSetups) {
  EXPECT_EQ(pal::InstallPrinter(MakeSetup(kBrindlePrinter)), ERROR_PRINTER_ALREADY_EXISTS);
  // Names are compared without regard to case, so another spelling counts as the same printer.
  EXPECT_EQ(pal::InstallPrinter(MakeSetup(W("BRINDLE 5000 pcl"))), ERROR_PRINTER_ALREADY_EXISTS);
  // The name becomes a registry key below Printers, where a backslash would split it into two
  // levels. A comma separates the parts of the level 1 description, which reads
  // "name,driver,location".
  EXPECT_EQ(pal::InstallPrinter(MakeSetup(W("a\\b"))), ERROR_INVALID_PRINTER_NAME);
  EXPECT_EQ(pal::InstallPrinter(MakeSetup(W("a,b"))), ERROR_INVALID_PRINTER_NAME);
  auto missing = MakeSetup(W("Other"));
  missing.driver.dataFile = W("nothere.dxd");
  EXPECT_EQ(pal::InstallPrinter(missing), ERROR_FILE_NOT_FOUND);
  auto escaping = MakeSetup(W("Other"));
  // A dependent file must lie in the source folder; a path that climbs out of it is refused as a
  // bad parameter, not as a file that was not found.
  escaping.driver.dependentFiles = {W("..\\secret")};
  EXPECT_EQ(pal::InstallPrinter(escaping), ERROR_INVALID_PARAMETER);
  auto badDevmode = MakeSetup(W("Other"));
  // Twenty bytes do not even cover dmDeviceName, which takes 64, so the fields up to dmFields
  // cannot be there.
  badDevmode.devmode = std::vector<BYTE>(20, 0);
  EXPECT_EQ(pal::InstallPrinter(badDevmode), ERROR_INVALID_PARAMETER);
  HANDLE handle = nullptr;
  // The three refused setups above used this name. That it can't be opened shows that a failed
  // install leaves no printer record behind, and the handle variable must stay null.
  WString other = W("Other");
  EXPECT_FALSE(OpenPrinterW(other.data(), &handle, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  EXPECT_EQ(handle, nullptr);
}

TEST_F(SpoolerTest, OpenPrinterByNameWithoutRegardToCase) {
  HANDLE printer = Open(W("brindle 5000 pcl"), PRINTER_ACCESS_USE);
  ASSERT_NE(printer, nullptr);
  std::vector<BYTE> info = GetPrinter(printer, 4);
  const auto* p4 = reinterpret_cast<const PRINTER_INFO_4W*>(info.data());
  // The handle was opened in lower case, yet the result carries the name as it was installed.
  EXPECT_EQ(WString(p4->pPrinterName), kBrindlePrinter);
  EXPECT_EQ(p4->pServerName, nullptr);
  EXPECT_EQ(p4->Attributes, PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_ENABLE_BIDI);
  EXPECT_TRUE(ClosePrinter(printer));
  // The handle is closed already, and the calls below use its old value on purpose; teardown must
  // not see it again.
  m_open.clear();
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(printer, 4, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ClosePrinter(printer));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  WString name = kBrindlePrinter;
  EXPECT_FALSE(OpenPrinterW(name.data(), nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The datatype in PRINTER_DEFAULTS is checked when the printer is opened, not first when a
  // document starts.
  PRINTER_DEFAULTSW badType{const_cast<LPWSTR>(W("NOPE")), nullptr, 0};
  HANDLE handle = nullptr;
  EXPECT_FALSE(OpenPrinterW(name.data(), &handle, &badType));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATATYPE);
  // The ANSI form.
  char ansi[] = "BRINDLE 5000 PCL";
  ASSERT_TRUE(OpenPrinterA(ansi, &handle, nullptr));
  // This handle did not come through Open, so it is recorded by hand to be closed at teardown.
  m_open.push_back(handle);
}

TEST_F(SpoolerTest, GetPrinterLevelsAndTheBufferProtocol) {
  HANDLE printer = Open(kBrindlePrinter, PRINTER_ACCESS_USE);
  DWORD needed = 0;
  // The level is checked ahead of the buffer: with no buffer either, the error is about the level.
  EXPECT_FALSE(GetPrinterW(printer, 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);

  // A null buffer and a short one both give the needed size.
  ASSERT_FALSE(GetPrinterW(printer, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_GT(needed, sizeof(PRINTER_INFO_2W) + sizeof(DEVMODEW));
  // One byte short must fail and report the same size again. PackInto compares with the measured
  // size, which includes up to 7 bytes for aligning the buffer's end, so it refuses even where the
  // data might just fit.
  std::vector<BYTE> shortBuffer(needed - 1);
  DWORD again = 0;
  EXPECT_FALSE(GetPrinterW(printer, 2, shortBuffer.data(), needed - 1, &again));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(again, needed);
  // A size without a buffer is a different mistake from a short buffer. PackInto tests for it
  // before comparing sizes, so 100 being too small does not matter.
  EXPECT_FALSE(GetPrinterW(printer, 2, nullptr, 100, &again));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);

  // A larger buffer than needed: strings packed at its end.
  std::vector<BYTE> buffer(needed + 100, 0xCC);
  // The 0xCC filling makes fields that the call leaves alone non-null, so the null pServerName
  // below shows that the structure was written in full.
  ASSERT_TRUE(GetPrinterW(printer, 2, buffer.data(), static_cast<DWORD>(buffer.size()), &again));
  const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  EXPECT_EQ(WString(p2->pPrinterName), kBrindlePrinter);
  EXPECT_EQ(WString(p2->pPortName), W("IP_10.0.0.5"));
  EXPECT_EQ(WString(p2->pDriverName), kDriver);
  EXPECT_EQ(WString(p2->pComment), W("second floor"));
  EXPECT_EQ(WString(p2->pLocation), W("Room 2"));
  EXPECT_EQ(WString(p2->pPrintProcessor), W("winprint"));
  EXPECT_EQ(WString(p2->pDatatype), W("RAW"));
  EXPECT_EQ(p2->pServerName, nullptr);
  EXPECT_EQ(p2->cJobs, 0u);
  ASSERT_NE(p2->pDevMode, nullptr);
  // Packer rounds each item's address down to a multiple of 8, which lets the devmode be read in
  // place through a typed pointer.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p2->pDevMode) % 8, 0u);
  EXPECT_EQ(p2->pDevMode->dmSize, sizeof(DEVMODEW));
  EXPECT_EQ(WString(p2->pDevMode->dmDeviceName), kBrindlePrinter);
  EXPECT_EQ(p2->pDevMode->dmPaperSize, DMPAPER_A4);
  // Finds the lowest address in use. The items take at most needed - sizeof(PRINTER_INFO_2W) bytes
  // from the buffer's end, and the buffer is 100 bytes larger than needed, so the lowest item must
  // start at least 100 bytes after the structure.
  const BYTE* lowest = buffer.data() + buffer.size();
  for (const void* p : {static_cast<const void*>(p2->pPrinterName), static_cast<const void*>(p2->pShareName),
                        static_cast<const void*>(p2->pPortName), static_cast<const void*>(p2->pDriverName),
                        static_cast<const void*>(p2->pComment), static_cast<const void*>(p2->pLocation),
                        static_cast<const void*>(p2->pDevMode), static_cast<const void*>(p2->pParameters)}) {
    ExpectInside(buffer, sizeof(PRINTER_INFO_2W), p);
    lowest = std::min(lowest, static_cast<const BYTE*>(p));
  }
  // Packed downwards from the end: the untouched gap lies after the structure.
  EXPECT_GE(lowest, buffer.data() + sizeof(PRINTER_INFO_2W) + 100);

  std::vector<BYTE> l1 = GetPrinter(printer, 1);
  const auto* p1 = reinterpret_cast<const PRINTER_INFO_1W*>(l1.data());
  EXPECT_EQ(WString(p1->pName), kBrindlePrinter);
  // The description is put together from the printer's name, driver name and location, joined by
  // commas without spaces.
  EXPECT_EQ(WString(p1->pDescription), WString(kBrindlePrinter) + W(",") + kDriver + W(",Room 2"));
  std::vector<BYTE> l5 = GetPrinter(printer, 5);
  const auto* p5 = reinterpret_cast<const PRINTER_INFO_5W*>(l5.data());
  EXPECT_EQ(WString(p5->pPrinterName), kBrindlePrinter);
  EXPECT_EQ(WString(p5->pPortName), W("IP_10.0.0.5"));
  // No user default yet: level 9 has none, level 8 the printer's.
  std::vector<BYTE> l9 = GetPrinter(printer, 9);
  EXPECT_EQ(reinterpret_cast<const PRINTER_INFO_9W*>(l9.data())->pDevMode, nullptr);
  std::vector<BYTE> l8 = GetPrinter(printer, 8);
  ASSERT_NE(reinterpret_cast<const PRINTER_INFO_8W*>(l8.data())->pDevMode, nullptr);
}

TEST_F(SpoolerTest, ATestMarksAPrinterSharedOnTheNetworkForLevelsTwoAndFive) {
  // Leaves out the ENABLE_BIDI bit that the install set. Reading back exactly this value shows
  // that the attributes are replaced, not added to the old ones.
  constexpr DWORD kShared = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK;
  ASSERT_EQ(pal::SetPrinterAttributesForTest(W("brindle 5000 PCL"), kShared), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE printer = Open(kBrindlePrinter, PRINTER_ACCESS_USE);
  std::vector<BYTE> l2 = GetPrinter(printer, 2);
  EXPECT_EQ(reinterpret_cast<const PRINTER_INFO_2W*>(l2.data())->Attributes, kShared);
  std::vector<BYTE> l5 = GetPrinter(printer, 5);
  EXPECT_EQ(reinterpret_cast<const PRINTER_INFO_5W*>(l5.data())->Attributes, kShared);
  EXPECT_EQ(pal::SetPrinterAttributesForTest(W("No Such Printer"), kShared),
            static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
}

TEST_F(SpoolerTest, SetPrinterDevmodes) {
  HANDLE user = Open(kBrindlePrinter, PRINTER_ACCESS_USE);
  HANDLE admin = Open(kBrindlePrinter, PRINTER_ALL_ACCESS);
  // Letter differs from the A4 of the installed default, and the 40 private bytes show whether the
  // driver's part is stored along with the public one.
  std::vector<BYTE> global = MakeDevmode(kBrindlePrinter, DMPAPER_LETTER, 40);
  // Holds the address of the bytes in global, not a copy. The change to dmSize further down
  // therefore reaches SetPrinterW through this same structure.
  PRINTER_INFO_8W info8{reinterpret_cast<LPDEVMODEW>(global.data())};
  EXPECT_FALSE(SetPrinterW(user, 8, reinterpret_cast<LPBYTE>(&info8), 0));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(SetPrinterW(admin, 8, reinterpret_cast<LPBYTE>(&info8), 0)) << GetLastError();
  std::vector<BYTE> l8 = GetPrinter(user, 8);
  const DEVMODEW* dm8 = reinterpret_cast<const PRINTER_INFO_8W*>(l8.data())->pDevMode;
  ASSERT_NE(dm8, nullptr);
  // Must hold before the memcmp, which reads sizeof(DEVMODEW) + 40 bytes from the result.
  ASSERT_EQ(dm8->dmDriverExtra, 40);
  EXPECT_EQ(std::memcmp(dm8, global.data(), global.size()), 0);

  // The user's own default needs only the right to use the printer, and
  // level 2 then shows it.
  std::vector<BYTE> mine = MakeDevmode(kBrindlePrinter, DMPAPER_A3, 8);
  PRINTER_INFO_9W info9{reinterpret_cast<LPDEVMODEW>(mine.data())};
  ASSERT_TRUE(SetPrinterW(user, 9, reinterpret_cast<LPBYTE>(&info9), 0)) << GetLastError();
  std::vector<BYTE> l2 = GetPrinter(user, 2);
  EXPECT_EQ(reinterpret_cast<const PRINTER_INFO_2W*>(l2.data())->pDevMode->dmPaperSize, DMPAPER_A3);
  std::vector<BYTE> l9 = GetPrinter(user, 9);
  EXPECT_EQ(std::memcmp(reinterpret_cast<const PRINTER_INFO_9W*>(l9.data())->pDevMode, mine.data(), mine.size()), 0);
  // A null devmode takes it away again.
  PRINTER_INFO_9W none{nullptr};
  ASSERT_TRUE(SetPrinterW(user, 9, reinterpret_cast<LPBYTE>(&none), 0));
  // With the user's own default gone, level 2 falls back to the printer's global one: Letter as
  // set above, not the A4 from the install.
  l2 = GetPrinter(user, 2);
  EXPECT_EQ(reinterpret_cast<const PRINTER_INFO_2W*>(l2.data())->pDevMode->dmPaperSize, DMPAPER_LETTER);

  // Broken devmodes and levels are refused.
  auto* broken = reinterpret_cast<DEVMODEW*>(global.data());
  // Ten bytes end inside dmDeviceName, well before dmFields, so the devmode is refused although
  // its memory is large enough.
  broken->dmSize = 10;
  EXPECT_FALSE(SetPrinterW(admin, 8, reinterpret_cast<LPBYTE>(&info8), 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(SetPrinterW(admin, 2, reinterpret_cast<LPBYTE>(&info8), 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
}

TEST_F(SpoolerTest, EnumPrinters) {
  {
    // A machine without printers: nothing needed, nothing returned.
    ottest::ScopedMachineRoot empty;
    // Both start at 1 so that the zeros below prove they were written. With no printers the needed
    // size is 0, and a null buffer of size 0 is then large enough: the call succeeds instead of
    // asking for a buffer.
    DWORD needed = 1, returned = 1;
    EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &returned));
    EXPECT_EQ(needed, 0u);
    EXPECT_EQ(returned, 0u);
  }
  // The empty root's scope has ended, so this installs beside the fixture's printer again.
  ASSERT_EQ(pal::InstallPrinter(MakeSetup(W("Annex Printer"))), ERROR_SUCCESS);
  DWORD needed = 0, returned = 0;
  ASSERT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_GE(needed, 2 * sizeof(PRINTER_INFO_4W));
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), needed, &needed, &returned));
  ASSERT_EQ(returned, 2u);
  const auto* p4 = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  // Installed second but listed first: the order is by name, not by installation.
  EXPECT_EQ(WString(p4[0].pPrinterName), W("Annex Printer"));
  EXPECT_EQ(WString(p4[1].pPrinterName), kBrindlePrinter);
  ExpectInside(buffer, 2 * sizeof(PRINTER_INFO_4W), p4[0].pPrinterName);
  ExpectInside(buffer, 2 * sizeof(PRINTER_INFO_4W), p4[1].pPrinterName);
  for (DWORD level : {1u, 2u, 5u}) {
    ASSERT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, level, nullptr, 0, &needed, &returned));
    std::vector<BYTE> all(needed);
    EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, level, all.data(), needed, &needed, &returned));
    EXPECT_EQ(returned, 2u);
  }
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 3, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
}

TEST_F(SpoolerTest, DriverRecordsAndFiles) {
  HANDLE printer = Open(kBrindlePrinter, PRINTER_ACCESS_USE);
  DWORD needed = 0;
  // A null environment stands for the machine's own, "Windows x64".
  ASSERT_FALSE(GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed));
  const auto* d3 = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  EXPECT_EQ(d3->cVersion, 3u);
  EXPECT_EQ(WString(d3->pName), kDriver);
  EXPECT_EQ(WString(d3->pEnvironment), W("Windows x64"));
  EXPECT_EQ(WString(d3->pDriverPath), WString(kDriverDir) + W("otrender.dll"));
  EXPECT_EQ(WString(d3->pDataFile), WString(kDriverDir) + W("brindle.dxd"));
  EXPECT_EQ(WString(d3->pConfigFile), WString(kDriverDir) + W("otui.dll"));
  EXPECT_EQ(WString(d3->pHelpFile), WString(kDriverDir) + W("brindle.chm"));
  EXPECT_EQ(WString(d3->pDefaultDataType), W("RAW"));
  // Dependent files: the folder's other files by name, as full paths in a
  // multi-string; each was copied into the driver directory.
  std::vector<WString> dependents;
  // Walks the multi-string up to the empty text that ends it. The step runs after the body, so
  // back() is the text just read; its length plus one skips the text and its zero.
  for (const WCHAR* p = d3->pDependentFiles; *p; p += dependents.back().size() + 1) dependents.emplace_back(p);
  // Lists the package files that the setup does not name as driver, data, config or help file,
  // sorted by name.
  ASSERT_EQ(dependents, (std::vector<WString>{WString(kDriverDir) + W("brindle.cfg"),
                                              WString(kDriverDir) + W("model.dxdt")}));
  EXPECT_EQ(ReadFile(pal::MapPath(dependents[0].c_str())), "contents of brindle.cfg");
  EXPECT_EQ(ReadFile(pal::MapPath(d3->pDataFile)), "contents of brindle.dxd");

  std::vector<BYTE> l1(64);
  // 64 bytes are enough without asking. By Packer's sum the pointer takes 8, the alignment
  // allowance 7, and the name (17 + 1) * 2 = 36, rounded up to 40: together 55.
  ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 1, l1.data(), 64, &needed));
  EXPECT_EQ(WString(reinterpret_cast<const DRIVER_INFO_1W*>(l1.data())->pName), kDriver);
  ASSERT_FALSE(GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed));
  std::vector<BYTE> l2(needed);
  // The environment name is matched without regard to case.
  ASSERT_TRUE(GetPrinterDriverW(printer, const_cast<LPWSTR>(W("windows X64")), 2, l2.data(), needed, &needed));
  EXPECT_EQ(WString(reinterpret_cast<const DRIVER_INFO_2W*>(l2.data())->pDataFile), WString(kDriverDir) + W("brindle.dxd"));

  EXPECT_FALSE(GetPrinterDriverW(printer, nullptr, 4, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  // A known environment for which the driver has no files and a name that is no environment at all
  // give different errors.
  EXPECT_FALSE(GetPrinterDriverW(printer, const_cast<LPWSTR>(W("Windows NT x86")), 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PRINTER_DRIVER);
  EXPECT_FALSE(GetPrinterDriverW(printer, const_cast<LPWSTR>(W("Amiga")), 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ENVIRONMENT);

  // An explicit dependent-file list is kept in its order.
  auto setup = MakeSetup(W("Listed"));
  setup.driver.name = W("Listed Driver");
  // Deliberately out of alphabetical order: sorted, brindle.cfg would come first, so the first
  // entry is enough to tell.
  setup.driver.dependentFiles = {W("model.dxdt"), W("brindle.cfg"), W("brindle.dxd")};
  ASSERT_EQ(pal::InstallPrinter(setup), ERROR_SUCCESS);
  HANDLE listed = Open(W("Listed"), PRINTER_ACCESS_USE);
  ASSERT_FALSE(GetPrinterDriverW(listed, nullptr, 3, nullptr, 0, &needed));
  buffer.assign(needed, 0);
  ASSERT_TRUE(GetPrinterDriverW(listed, nullptr, 3, buffer.data(), needed, &needed));
  // The assign above may have moved the storage, and the old contents are gone in either case, so
  // the pointer is taken anew. The strings in dependents are copies and not affected.
  d3 = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  EXPECT_EQ(WString(d3->pDependentFiles), WString(kDriverDir) + W("model.dxdt"));
}

TEST_F(SpoolerTest, AModuleKeptInThisMachinesFormIsInstalledUnderIt) {
  // The build makes "plug.dll" as "libplug.so": the spooler reports the
  // Windows name and keeps the library beside the other files, where the
  // loader finds it by that name.
  WriteFile(m_package + "/libplug.so", "library");
  auto setup = MakeSetup(W("Plugged"));
  setup.driver.name = W("Plugged Driver");
  // Spelled in another case than the library on disk, so the search must ignore case as well as
  // turn the name into its lib*.so form.
  setup.driver.configFile = W("Plug.DLL");
  setup.driver.dependentFiles = {W("brindle.cfg")};
  ASSERT_EQ(pal::InstallPrinter(setup), ERROR_SUCCESS);
  HANDLE printer = Open(W("Plugged"), PRINTER_ACCESS_USE);
  DWORD needed = 0;
  ASSERT_FALSE(GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed));
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed));
  const auto* d2 = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  // The record keeps the spelling from the setup, while the file on disk keeps its own name, as
  // the next check shows.
  EXPECT_EQ(WString(d2->pConfigFile), WString(kDriverDir) + W("Plug.DLL"));
  const std::string folder = pal::MapPath(kDriverDir);
  EXPECT_EQ(ReadFile(folder + "/libplug.so"), "library");
  // A name that neither form provides is still missing.
  setup.name = W("Unplugged");
  setup.driver.name = W("Unplugged Driver");
  setup.driver.configFile = W("absent.dll");
  EXPECT_EQ(pal::InstallPrinter(setup), ERROR_FILE_NOT_FOUND);
}

TEST_F(SpoolerTest, DriverDirectory) {
  DWORD needed = 0;
  ASSERT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  const WString expected = W("C:\\Windows\\System32\\spool\\drivers\\x64");
  // The size is exact, without the alignment allowance that Packer adds for structures: 37
  // characters and the zero, two bytes each, make 76.
  EXPECT_EQ(needed, (expected.size() + 1) * 2);
  std::vector<WCHAR> path(needed / 2);
  ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(path.data()), needed, &needed));
  EXPECT_EQ(WString(path.data()), expected);
  EXPECT_TRUE(fs::is_directory(pal::MapPath(path.data())));
  EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
}

// Adds two handles to the same printer: one that may change its data and one that may just use it.
// Values are written through the first and mostly read through the second, so reading is shown to
// need no administering right. Both come from Open and are closed by the base fixture.
class PrinterDataTest : public SpoolerTest {
 protected:
  void SetUp() override {
    // Must come first: it installs the printer that the two handles open.
    SpoolerTest::SetUp();
    m_admin = Open(kBrindlePrinter, PRINTER_ALL_ACCESS);
    m_user = Open(kBrindlePrinter, 0, false);  // no defaults: PRINTER_ACCESS_USE
  }

  // Writes through the administering handle, with the size in bytes including a string's zero.
  // These calls return the error code itself, so callers compare the result and don't ask
  // GetLastError.
  DWORD Set(LPCWSTR key, LPCWSTR name, DWORD type, const void* data, DWORD size) {
    return SetPrinterDataExW(m_admin, key, name, type, static_cast<LPBYTE>(const_cast<void*>(data)), size);
  }

  HANDLE m_admin = nullptr;
  HANDLE m_user = nullptr;
};

TEST_F(PrinterDataTest, TypedValuesRoundTrip) {
  const WString text = W("Brindle Universal:6f1c2a3e-0d4b-4c1e-9a8f-1234567890ab");
  ASSERT_EQ(Set(W("PrinterDriverData"), W("PRNID"), REG_SZ, text.c_str(), DWORD((text.size() + 1) * 2)),
            ERROR_SUCCESS);
  // The size query: no buffer gives ERROR_MORE_DATA, the size and the type.
  DWORD type = 0, needed = 0;
  // The value is asked for as "prnid" although it was written as "PRNID": value names ignore case.
  ASSERT_EQ(GetPrinterDataExW(m_user, W("PrinterDriverData"), W("prnid"), &type, nullptr, 0, &needed),
            ERROR_MORE_DATA);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(needed, (text.size() + 1) * 2);
  std::vector<WCHAR> read(needed / 2);
  ASSERT_EQ(GetPrinterDataExW(m_user, W("PrinterDriverData"), W("PRNID"), &type, reinterpret_cast<LPBYTE>(read.data()),
                              needed, &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(WString(read.data()), text);

  // A multi-string whose second entry is empty: the stored bytes are kept as written.
  const WCHAR multi[] = W("a\0\0b\0");
  // The literal adds a zero of its own, so six units (a, 0, 0, b, 0, 0), 12 bytes, are stored.
  // Code that read the list text by text would stop at the empty second entry and lose the "b".
  ASSERT_EQ(Set(W("PrinterDriverData"), W("List"), REG_MULTI_SZ, multi, sizeof(multi)), ERROR_SUCCESS);
  std::vector<BYTE> multiBack(sizeof(multi));
  ASSERT_EQ(GetPrinterDataExW(m_user, W("PrinterDriverData"), W("List"), &type, multiBack.data(), sizeof(multi),
                              &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_MULTI_SZ);
  EXPECT_EQ(std::memcmp(multiBack.data(), multi, sizeof(multi)), 0);

  // DWORD and binary, in a nested subkey; binary read into a caller's buffer.
  const DWORD dword = 0xCAFE;
  // Neither Extra nor Inner exists yet; writing a value creates the keys on the way to it.
  ASSERT_EQ(Set(W("PrinterDriverData\\Extra\\Inner"), W("Count"), REG_DWORD, &dword, 4), ERROR_SUCCESS);
  const BYTE blob[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(Set(W("PrinterDriverData\\Extra\\Inner"), W("Blob"), REG_BINARY, blob, sizeof(blob)), ERROR_SUCCESS);
  DWORD number = 0;
  ASSERT_EQ(GetPrinterDataExW(m_user, W("PrinterDriverData\\Extra\\Inner"), W("Count"), &type,
                              reinterpret_cast<LPBYTE>(&number), 4, &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(number, dword);
  BYTE small[4] = {};
  // A buffer that is too small gives ERROR_MORE_DATA and the full size, 10, so the caller can try
  // again.
  EXPECT_EQ(GetPrinterDataExW(m_user, W("PrinterDriverData\\Extra\\Inner"), W("Blob"), &type, small, 4, &needed),
            ERROR_MORE_DATA);
  EXPECT_EQ(needed, 10u);
  BYTE large[16] = {};
  ASSERT_EQ(GetPrinterDataExW(m_user, W("PrinterDriverData\\Extra\\Inner"), W("Blob"), &type, large, 16, &needed),
            ERROR_SUCCESS);
  // Reports the size of the value, not the 16 bytes of the buffer.
  EXPECT_EQ(needed, 10u);
  EXPECT_EQ(std::memcmp(large, blob, 10), 0);
  // An empty value reads with success at size 0.
  ASSERT_EQ(Set(W("PrinterDriverData"), W("Empty"), REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  EXPECT_EQ(GetPrinterDataExW(m_user, W("PrinterDriverData"), W("Empty"), &type, nullptr, 0, &needed), ERROR_SUCCESS);
  EXPECT_EQ(needed, 0u);

  // Missing keys and values, and bad arguments.
  EXPECT_EQ(GetPrinterDataExW(m_user, W("PrinterDriverData"), W("None"), &type, nullptr, 0, &needed),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetPrinterDataExW(m_user, W("NoSuchKey"), W("PRNID"), &type, nullptr, 0, &needed), ERROR_FILE_NOT_FOUND);
  // An empty key name is refused for reading a value, whereas EnumPrinterKeyW below takes it for
  // the printer's own top level.
  EXPECT_EQ(GetPrinterDataExW(m_user, W(""), W("PRNID"), &type, nullptr, 0, &needed), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetPrinterDataExW(nullptr, W("PrinterDriverData"), W("PRNID"), &type, nullptr, 0, &needed),
            ERROR_INVALID_HANDLE);

  // The plain forms address "PrinterDriverData".
  read.assign(needed / 2 + 64, 0);
  // The 64 extra units are enough by themselves, whatever the failed calls above left in needed:
  // the text has 54 characters and a zero.
  ASSERT_EQ(GetPrinterDataW(m_user, const_cast<LPWSTR>(W("PRNID")), &type, reinterpret_cast<LPBYTE>(read.data()),
                            static_cast<DWORD>(read.size() * 2), &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(WString(read.data()), text);
  ASSERT_EQ(SetPrinterDataW(m_admin, const_cast<LPWSTR>(W("Plain")), REG_DWORD,
                            reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&dword)), 4),
            ERROR_SUCCESS);
  // Written with the plain call and read with the one that names its key, which shows that both
  // reach the same place.
  EXPECT_EQ(GetPrinterDataExW(m_user, W("PrinterDriverData"), W("Plain"), &type, reinterpret_cast<LPBYTE>(&number), 4,
                              &needed),
            ERROR_SUCCESS);
  ASSERT_EQ(DeletePrinterDataW(m_admin, const_cast<LPWSTR>(W("Plain"))), ERROR_SUCCESS);
  EXPECT_EQ(DeletePrinterDataW(m_admin, const_cast<LPWSTR>(W("Plain"))), ERROR_FILE_NOT_FOUND);
}

TEST_F(PrinterDataTest, WritingNeedsTheRightToAdminister) {
  const DWORD one = 1;
  EXPECT_EQ(SetPrinterDataExW(m_user, W("PrinterDriverData"), W("PRNID"), REG_DWORD,
                              reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&one)), 4),
            ERROR_ACCESS_DENIED);
  ASSERT_EQ(Set(W("PrinterDriverData"), W("Kept"), REG_DWORD, &one, 4), ERROR_SUCCESS);
  EXPECT_EQ(DeletePrinterDataExW(m_user, W("PrinterDriverData"), W("Kept")), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DeletePrinterKeyW(m_user, W("PrinterDriverData")), ERROR_ACCESS_DENIED);
  DWORD type = 0, needed = 0;
  // ERROR_MORE_DATA means that the value is still there, so the refused deletions of the value and
  // of its whole key changed nothing.
  EXPECT_EQ(GetPrinterDataExW(m_user, W("PrinterDriverData"), W("Kept"), &type, nullptr, 0, &needed), ERROR_MORE_DATA);
  // Neither a user's handle nor PRINTER_ACCESS_USE through PRINTER_DEFAULTS gets write access.
  HANDLE used = Open(kBrindlePrinter, PRINTER_ACCESS_USE);
  EXPECT_EQ(SetPrinterDataExW(used, W("PrinterDriverData"), W("x"), REG_DWORD,
                              reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&one)), 4),
            ERROR_ACCESS_DENIED);
  // The administer right alone is enough for writing; PRINTER_ALL_ACCESS is not required.
  HANDLE administer = Open(kBrindlePrinter, PRINTER_ACCESS_ADMINISTER);
  EXPECT_EQ(SetPrinterDataExW(administer, W("PrinterDriverData"), W("x"), REG_DWORD,
                              reinterpret_cast<LPBYTE>(const_cast<DWORD*>(&one)), 4),
            ERROR_SUCCESS);
}

TEST_F(PrinterDataTest, EnumerateValuesAndKeys) {
  const DWORD dword = 7;
  const BYTE blob[3] = {9, 8, 7};
  const WCHAR text[] = W("hello");
  ASSERT_EQ(Set(W("PrinterDriverData"), W("Number"), REG_DWORD, &dword, 4), ERROR_SUCCESS);
  ASSERT_EQ(Set(W("PrinterDriverData"), W("Bytes"), REG_BINARY, blob, 3), ERROR_SUCCESS);
  ASSERT_EQ(Set(W("PrinterDriverData"), W("Text"), REG_SZ, text, sizeof(text)), ERROR_SUCCESS);
  // Zeta is created before alpha, so the sorted list further down can't come from the order of
  // creation.
  ASSERT_EQ(Set(W("PrinterDriverData\\Zeta"), W("a"), REG_DWORD, &dword, 4), ERROR_SUCCESS);
  ASSERT_EQ(Set(W("PrinterDriverData\\alpha"), W("a"), REG_DWORD, &dword, 4), ERROR_SUCCESS);

  // The count starts at 99 to show that even the failing size query sets it to 0.
  DWORD needed = 0, count = 99;
  ASSERT_EQ(EnumPrinterDataExW(m_user, W("PrinterDriverData"), nullptr, 0, &needed, &count), ERROR_MORE_DATA);
  EXPECT_EQ(count, 0u);
  EXPECT_GE(needed, 3 * sizeof(PRINTER_ENUM_VALUESW));
  std::vector<BYTE> buffer(needed);
  ASSERT_EQ(EnumPrinterDataExW(m_user, W("PrinterDriverData"), buffer.data(), needed, &needed, &count), ERROR_SUCCESS);
  ASSERT_EQ(count, 3u);
  const auto* values = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(buffer.data());
  // Values come in the order in which they were written (Number, Bytes, Text), unlike the subkeys,
  // which are sorted.
  EXPECT_EQ(WString(values[0].pValueName), W("Number"));
  // Counted in bytes with the zero: (6 + 1) * 2 = 14.
  EXPECT_EQ(values[0].cbValueName, 14u);
  EXPECT_EQ(values[0].dwType, REG_DWORD);
  ASSERT_EQ(values[0].cbData, 4u);
  EXPECT_EQ(*reinterpret_cast<const DWORD*>(values[0].pData), dword);
  EXPECT_EQ(WString(values[1].pValueName), W("Bytes"));
  EXPECT_EQ(std::memcmp(values[1].pData, blob, 3), 0);
  EXPECT_EQ(WString(reinterpret_cast<const WCHAR*>(values[2].pData)), W("hello"));
  for (DWORD i = 0; i < count; ++i) {
    ExpectInside(buffer, 3 * sizeof(PRINTER_ENUM_VALUESW), values[i].pValueName);
    ExpectInside(buffer, 3 * sizeof(PRINTER_ENUM_VALUESW), values[i].pData);
  }
  EXPECT_EQ(EnumPrinterDataExW(m_user, W("NoSuchKey"), nullptr, 0, &needed, &count), ERROR_FILE_NOT_FOUND);

  // Subkeys as a multi-string, in order of their upper-cased names.
  ASSERT_EQ(EnumPrinterKeyW(m_user, W("PrinterDriverData"), nullptr, 0, &needed), ERROR_MORE_DATA);
  // The literal's own zero closes the list: 6 + 5 + 1 = 12 units, 24 bytes. By plain character
  // codes "Zeta" would come first, since capitals sort before small letters.
  const WCHAR expected[] = W("alpha\0Zeta\0");
  EXPECT_EQ(needed, sizeof(expected));
  std::vector<WCHAR> keys(needed / 2);
  ASSERT_EQ(EnumPrinterKeyW(m_user, W("PrinterDriverData"), keys.data(), needed, &needed), ERROR_SUCCESS);
  EXPECT_EQ(std::memcmp(keys.data(), expected, sizeof(expected)), 0);
  // The printer's own keys.
  ASSERT_EQ(EnumPrinterKeyW(m_user, W(""), nullptr, 0, &needed), ERROR_MORE_DATA);
  keys.assign(needed / 2, 0);
  ASSERT_EQ(EnumPrinterKeyW(m_user, W(""), keys.data(), needed, &needed), ERROR_SUCCESS);
  EXPECT_EQ(WString(keys.data()), W("PrinterDriverData"));

  // Deleting a subkey takes its values with it.
  ASSERT_EQ(DeletePrinterKeyW(m_admin, W("PrinterDriverData\\Zeta")), ERROR_SUCCESS);
  // Reuses the buffer from the listing of the top level. It holds at least the 19 units of
  // "PrinterDriverData" with its two zeros, and "alpha" with its two needs 7.
  ASSERT_EQ(EnumPrinterKeyW(m_user, W("PrinterDriverData"), keys.data(), static_cast<DWORD>(keys.size() * 2), &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(WString(keys.data()), W("alpha"));
  DWORD type = 0;
  EXPECT_EQ(GetPrinterDataExW(m_user, W("PrinterDriverData\\Zeta"), W("a"), &type, nullptr, 0, &needed),
            ERROR_FILE_NOT_FOUND);
}

// The data is kept in the same registry that the Reg* calls read, so a program may look there
// directly. The path is kPrintersKey, then the printer's name, then the data key.
TEST_F(PrinterDataTest, PrinterDataLivesInTheMachineRegistry) {
  const DWORD dword = 42;
  ASSERT_EQ(Set(W("PrinterDriverData"), W("Seen"), REG_DWORD, &dword, 4), ERROR_SUCCESS);
  const WString path =
      W("SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\") + WString(kBrindlePrinter) + W("\\PrinterDriverData");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD value = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(key, W("Seen"), nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, dword);
  RegCloseKey(key);
}

}  // namespace
