/*
 * Checks how a printer's dependent files become sources, cache paths and a stamp, and how cached
 * feature data is tied to a stamp stored with the printer. Each test installs printer "P" with its
 * own file list, opens it and queries a fresh CDxdFileInfo or the feature data functions; one test
 * passes a null handle instead. The later tests write the stored stamps directly as printer data,
 * so their steps build on each other and depend on their order.
 */
#include "pf/description/DxdFileInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pal/base/machine.h"
#include "pal/winspool/spoolerinstall.h"
#include "pf/description/DXDSingleton.h"
#include "pf/description/FeatureDataCache.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace {

using Otpf::CDxdFileInfo;

// Gives the tests a printer whose driver package is made on the spot, and the installed path to
// expect for a file of it.
class DxdFileInfoTest : public ottest::MachineRootTest {
 protected:
  // Installs printer "P" on a driver whose dependent files are the given
  // (empty) files, in that order.
  void Install(const std::vector<std::string>& files, const WString& driver = W("Test Driver")) {
    const std::string folder = m_root.Path() + "/pkg";
    std::filesystem::create_directories(folder);
    pal::PrinterSetup setup;
    setup.name = WString(W("P"));
    setup.driver.name = driver;
    setup.driver.sourceFolder = folder;
    // One dummy file serves as driver, data and configuration file, so that the list under test
    // holds nothing but the given names.
    const WString main = W("main.bin");
    setup.driver.driverFile = main;
    setup.driver.dataFile = main;
    setup.driver.configFile = main;
    std::ofstream(folder + "/main.bin") << "x";
    for (const std::string& file : files) {
      // Each file holds its own name as content. The widening below copies char by char, which is
      // right for the plain ASCII names used here.
      std::ofstream(folder + "/" + file) << file;
      setup.driver.dependentFiles.push_back(WString(file.begin(), file.end()));
    }
    // ASSERT_EQ returns from the enclosing function, which must therefore return void.
    ASSERT_EQ(pal::InstallPrinter(setup), ERROR_SUCCESS);
  }

  static WString InDriverFolder(const char* name) {
    const std::string text(name);
    return pal::DriverDirectory() + W("\\") + WString(text.begin(), text.end());
  }
};

TEST_F(DxdFileInfoTest, SourcesAreTakenInThreePasses) {
  // The order is mixed on purpose: a.dxds comes first but belongs to the last pass, E.DXDT checks
  // that case is ignored, and old.dxd.bak that only the end of the name counts.
  Install({"a.dxds", "b.dxd", "inc.dxdi", "c.dxdt", "d.dxdb", "E.DXDT", "site.cfg", "old.dxd.bak"});
  const ottest::ScopedPrinter printer(W("P"));
  const CDxdFileInfo files(printer.Get());
  ASSERT_EQ(files.GetCount(), 5u);
  EXPECT_EQ(files.GetFileName(0), InDriverFolder("b.dxd"));
  EXPECT_EQ(files.GetFileName(1), InDriverFolder("d.dxdb"));
  EXPECT_EQ(files.GetFileName(2), InDriverFolder("c.dxdt"));
  EXPECT_EQ(files.GetFileName(3), InDriverFolder("E.DXDT"));
  EXPECT_EQ(files.GetFileName(4), InDriverFolder("a.dxds"));
  // Index 5 equals the count, the first one out of range.
  EXPECT_EQ(files.GetFileName(5), WString());
  EXPECT_EQ(files.GetDirectory(), pal::DriverDirectory() + W("\\"));
  EXPECT_EQ(files.FindDependentFile(W(".cfg")), InDriverFolder("site.cfg"));
  // What a source may include: every other file the driver does not write.
  EXPECT_EQ(files.GetOtherFiles(),
            (std::vector<WString>{InDriverFolder("inc.dxdi"), InDriverFolder("site.cfg"),
                                  InDriverFolder("old.dxd.bak")}));
}

TEST_F(DxdFileInfoTest, CacheLocationsAreTheDescriptionFolderAndTheUsersTemporaryFolder) {
  Install({"main.dxd"});
  const ottest::ScopedPrinter printer(W("P"));
  const CDxdFileInfo files(printer.Get());
  // No dependent file ends in .dxdc here, so the name comes from the driver name.
  EXPECT_EQ(files.GetCacheFileName(), W("Test Driver.dxdc"));
  EXPECT_EQ(files.GetCachePath(0), InDriverFolder("Test Driver.dxdc"));
  EXPECT_EQ(files.GetCachePath(1), pal::TempDirectory() + W("\\Test Driver.dxdc"));
  // No other place, ever.
  EXPECT_EQ(files.GetCachePath(2), WString());
}

TEST_F(DxdFileInfoTest, ADependentCacheFileNamesTheCache) {
  Install({"main.dxd", "model.dxdc", "defaults.dxdm"});
  const ottest::ScopedPrinter printer(W("P"));
  const CDxdFileInfo files(printer.Get());
  EXPECT_EQ(files.GetCacheFileName(), W("model.dxdc"));
  EXPECT_TRUE(files.GetOtherFiles().empty());  // the driver writes both itself
}

TEST_F(DxdFileInfoTest, APrinterWithoutDriverInformationHasNoFiles) {
  // A null handle yields no driver information; the constructor must return an empty object and
  // not throw.
  const CDxdFileInfo files(nullptr);
  EXPECT_EQ(files.GetCount(), 0u);
  EXPECT_TRUE(files.GetDirectory().empty());
  // Without a description directory there is no location 0 (never a
  // relative path).
  EXPECT_EQ(files.GetCachePath(0), WString());
  Otpf::CDXDSingleton singleton;
  EXPECT_EQ(singleton.ComputeStamp(files, WString()), 0u);
}

TEST_F(DxdFileInfoTest, TheStampFollowsNameAttributesTimeAndSizeOfEveryFile) {
  Install({"main.dxd", "inc.dxdi", "site.cfg"});
  const ottest::ScopedPrinter printer(W("P"));
  Otpf::CDXDSingleton singleton;
  // The file list is read again for each stamp, while the singleton stays the same, so a changed
  // result comes from the files and not from a new singleton.
  auto stamp = [&] {
    const CDxdFileInfo files(printer.Get());
    return singleton.ComputeStamp(files, files.FindDependentFile(W(".cfg")));
  };
  const DWORD first = stamp();
  EXPECT_NE(first, 0u);
  // Without a change the stamp must repeat, or the inequalities below would prove nothing.
  EXPECT_EQ(stamp(), first);

  // An included file changes the stamp like a source does.
  for (const char* name : {"inc.dxdi", "site.cfg", "main.dxd"}) {
    const DWORD before = stamp();
    // Appending makes the file four bytes longer, so the stamp can change even if the file time is
    // too coarse to differ.
    std::ofstream(pal::MapPath(InDriverFolder(name).c_str()), std::ios::app) << "more";
    EXPECT_NE(stamp(), before) << name;
  }
  const DWORD before = stamp();
  // Only the attributes change here. This comes after the loop because the loop still has to write
  // to main.dxd.
  ASSERT_TRUE(SetFileAttributesW(InDriverFolder("main.dxd").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_NE(stamp(), before);
}

TEST_F(DxdFileInfoTest, FeatureDataCachesAreTiedToTheStamp) {
  Install({"main.dxd"});
  const ottest::ScopedPrinter printer(W("P"));
  const HANDLE h = printer.Get();
  const WCHAR key[] = W("PrinterDriverData");
  // Stores a stamp as four raw bytes under the same key that the functions under test read.
  auto setStamp = [&](LPCWSTR name, DWORD value) {
    ASSERT_EQ(SetPrinterDataExW(h, key, name, REG_BINARY, reinterpret_cast<LPBYTE>(&value), sizeof value),
              ERROR_SUCCESS);
  };

  // Nothing stored: current only for stamp 0.
  EXPECT_TRUE(Otpf::IsFeatureDataCacheIdCurrent(h, 0));
  EXPECT_FALSE(Otpf::IsFeatureDataCacheIdCurrent(h, 7));
  EXPECT_TRUE(Otpf::IsFeatureDataCacheChecked(h));

  const BYTE data[] = {1, 2, 3};
  ASSERT_TRUE(Otpf::WriteFeatureDataCache(h, W("FeatureDataCache_Devmode"), data, sizeof data));
  DWORD size = 0;
  auto read = Otpf::ReadFeatureDataCache(h, W("FeatureDataCache_Devmode"), &size, 0);
  ASSERT_NE(read, nullptr);
  // The three data bytes come back behind eight leading bytes: 8 + 3 = 11.
  ASSERT_EQ(size, 11u);
  const BYTE expected[] = {0, 0, 0, 0, 1, 0, 8, 0, 1, 2, 3};
  EXPECT_EQ(std::memcmp(read.get(), expected, sizeof expected), 0);

  // The block written before stays as it is; only the stored stamp moves to 7. Reading it with 0
  // now fails and with 7 succeeds, so the stored stamp decides.
  setStamp(W("FeatureDataCache_ID"), 7);
  EXPECT_TRUE(Otpf::IsFeatureDataCacheIdCurrent(h, 7));
  EXPECT_EQ(Otpf::ReadFeatureDataCache(h, W("FeatureDataCache_Devmode"), &size, 0), nullptr);
  EXPECT_NE(Otpf::ReadFeatureDataCache(h, W("FeatureDataCache_Devmode"), &size, 7), nullptr);
  EXPECT_EQ(Otpf::ReadFeatureDataCache(h, W("Missing"), &size, 7), nullptr);
  EXPECT_FALSE(Otpf::IsFeatureDataCacheChecked(h));  // no check value beside a non-zero stamp

  // The check value must equal the stamp: 8 beside 7 fails, 7 beside 7 passes.
  setStamp(W("FeatureDataCache_ID_Check"), 8);
  EXPECT_FALSE(Otpf::IsFeatureDataCacheChecked(h));
  setStamp(W("FeatureDataCache_ID_Check"), 7);
  EXPECT_TRUE(Otpf::IsFeatureDataCacheChecked(h));
}

// A snapshot answers the stamps of its printer from its first read, and
// only while it lives and only on its thread; another handle is read anew.
TEST_F(DxdFileInfoTest, AStampSnapshotAnswersFromItsFirstRead) {
  Install({"main.dxd"});
  const ottest::ScopedPrinter printer(W("P"));
  // A second handle to the same printer, used to change the stored stamp behind the snapshot's
  // back.
  const ottest::ScopedPrinter other(W("P"));
  const HANDLE h = printer.Get();
  auto setStamp = [](HANDLE p, LPCWSTR name, DWORD value) {
    ASSERT_EQ(SetPrinterDataExW(p, W("PrinterDriverData"), name, REG_BINARY, reinterpret_cast<LPBYTE>(&value),
                                sizeof value),
              ERROR_SUCCESS);
  };
  setStamp(h, W("FeatureDataCache_ID"), 7);
  setStamp(h, W("FeatureDataCache_ID_Check"), 7);
  {
    const Otpf::CFeatureDataCacheIdSnapshot snapshot(h);
    EXPECT_TRUE(Otpf::IsFeatureDataCacheIdCurrent(h, 7));
    EXPECT_TRUE(Otpf::IsFeatureDataCacheChecked(h));
    // The store now holds 9 with check value 7. The snapshot still answers 7 and 7 for h, while a
    // read through the other handle sees 9.
    setStamp(other.Get(), W("FeatureDataCache_ID"), 9);
    EXPECT_TRUE(Otpf::IsFeatureDataCacheIdCurrent(h, 7));
    EXPECT_TRUE(Otpf::IsFeatureDataCacheChecked(h));
    EXPECT_TRUE(Otpf::IsFeatureDataCacheIdCurrent(other.Get(), 9));
    bool seenByAnotherThread = false;
    // The same handle is used, so the thread is the only difference. The join comes before the
    // flag is read, which keeps the access free of a race.
    std::thread([&] { seenByAnotherThread = Otpf::IsFeatureDataCacheIdCurrent(h, 9); }).join();
    EXPECT_TRUE(seenByAnotherThread);
    {
      // A nested snapshot reads for itself; the outer one answers again after it.
      const Otpf::CFeatureDataCacheIdSnapshot inner(h);
      EXPECT_TRUE(Otpf::IsFeatureDataCacheIdCurrent(h, 9));
    }
    EXPECT_TRUE(Otpf::IsFeatureDataCacheIdCurrent(h, 7));
  }
  // With the snapshot gone, h is read anew: the stamp is 9, and the check value, still 7, no
  // longer matches it.
  EXPECT_TRUE(Otpf::IsFeatureDataCacheIdCurrent(h, 9));
  EXPECT_FALSE(Otpf::IsFeatureDataCacheChecked(h));
}

}  // namespace
