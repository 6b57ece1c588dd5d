/*
 * Checks how device descriptions are loaded, cached and reused, with a sample driver installed
 * under a test machine root. A test opens a printer handle, asks a CDXDSingleton for the
 * description and compares a text dump, single values or the stamp. A new singleton plays the part
 * of a new process, since it remembers nothing and must go to the cache file or the sources, while
 * a singleton kept across requests shows what is held in memory. The first fixture works on the
 * cache files, the second on the driver's source files. Order matters in most tests: a first load
 * supplies the current stamp and the reference answer, and only then is a file changed and the
 * load repeated.
 */
#include "pf/description/DXDSingleton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "pal/base/machine.h"
#include "pf/common/OtFile.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DXDAccess.h"
#include "pf/description/DxdFileInfo.h"
#include "pf/description/DxdImage.h"
#include "pf/description/DxdTestSupport.h"
#include "pf/description/DxdTree.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace {

namespace fs = std::filesystem;
using Otpf::CDeviceDescription_PlugIn;
using Otpf::CDeviceDescription_PlugIn_bin;
using Otpf::CDXDAccess;
using Otpf::CDXDSingleton;
using Otpf::DxdImage;
using Otpf::DxdNodeRef;

// The whole description as text: every statement with its depth.
std::string Dump(CDeviceDescription_PlugIn* description) {
  // GetImage belongs to the binary description, so another kind yields a marker text instead.
  // Comparing that marker with a real dump fails the test rather than crashing it.
  auto* bin = dynamic_cast<CDeviceDescription_PlugIn_bin*>(description);
  if (bin == nullptr) return "<not a binary description>";
  const DxdImage& image = bin->GetImage();
  std::string out;
  // Nodes refer to each other by index, and 0 means no node. Siblings lie one after another until
  // a node whose keyword is 0 or the end of the table; children are a run of their own, starting
  // at firstChild. The lambda takes itself as a parameter because it cannot name itself in its own
  // body.
  auto walk = [&](auto& self, DWORD start, int depth) -> void {
    for (DWORD i = start; i != 0 && i < image.GetNodeCount() && image.m_nodes[i].keyword != 0; ++i) {
      out += std::string(2 * depth, ' ') + image.GetString(image.m_nodes[i].keyword) + " " +
             image.GetString(image.m_nodes[i].value) + "\n";
      if (image.m_nodes[i].firstChild != 0) self(self, image.m_nodes[i].firstChild, depth + 1);
    }
  };
  // The top-level run starts at index 1, as 0 is taken for "no node". A description of one
  // statement thus dumps as a single line without indent, such as "*ModelName: Doctored".
  walk(walk, 1, 0);
  return out;
}

std::string Value(CDeviceDescription_PlugIn* description, const char* feature, const char* keyword) {
  CDXDAccess access(description);
  DxdNodeRef node;
  std::string value = "<none>";
  if (access.FindNodeByValue(nullptr, "*Feature:", feature, &node)) access.GetKeywordValue(&node, keyword, 0, value);
  return value;
}

// Passes a null node where Value passes the feature's node, so the keyword is looked up outside
// any feature.
std::string Global(CDeviceDescription_PlugIn* description, const char* keyword) {
  std::string value = "<none>";
  CDXDAccess(description).GetKeywordValue(nullptr, keyword, 0, value);
  return value;
}

// DriverFile gives a Windows path for the code under test and the Win32 calls; Host turns such a
// path into one that std::filesystem and the standard streams can open. Handing an unmapped path
// to the standard library would miss the machine root.
WString DriverFile(const WString& name) { return pal::DriverDirectory() + W("\\") + name; }
std::string Host(const WString& path) { return pal::MapPath(path.c_str()); }

// The same file name is used in both cache folders, so the two candidates differ by directory
// only.
const WString kCache0 = W("OT MultiOffice 4500.dxdc");

class DXDSingletonTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override { ASSERT_EQ(ottest::InstallSamplePrinter(W("MF"), ottest::kSampleDriver), ERROR_SUCCESS); }

  // The place tried first is the driver folder; Cache1 is the fallback in the temporary folder.
  static WString Cache0() { return DriverFile(kCache0); }
  static WString Cache1() { return pal::TempDirectory() + W("\\") + kCache0; }

  // A fresh process's view: a singleton of its own.
  static std::string LoadDump(HANDLE printer, DWORD* stamp = nullptr) {
    // The description belongs to this local singleton and dies with it on return. Therefore the
    // stamp is copied out and the content returned as text, never as a pointer.
    CDXDSingleton singleton;
    CDeviceDescription_PlugIn* description = singleton.GetDescription(printer);
    if (stamp != nullptr) *stamp = description->GetStamp();
    return Dump(description);
  }

  // Writes a valid cache file of another content with the given stamp.
  static void WriteDoctoredCache(const WString& path, DWORD stamp) {
    // The image is built from a real one-line description, so it is well formed and its stamp
    // alone decides whether it is current. Its content differs from the sample's on purpose: a
    // dump saying "Doctored" can only have come from the cache file.
    dxdtest::WriteFile(W("C:\\doctor\\doctored.dxd"), "*ModelName: Doctored\n");
    Otpf::CDxdTree tree(W("C:\\doctor\\doctored.dxd"));
    DxdImage image(tree);
    // Stamp and magic must be set before Write, because they are part of the header that goes into
    // the file.
    image.m_header->stamp = stamp;
    std::memcpy(image.m_header->magic, "CDXD", 4);
    Otpf::COtFile file;
    ASSERT_TRUE(file.Open(path.c_str(), Otpf::COtFile::modeWrite));
    ASSERT_TRUE(image.Write(file));
  }

  static int GeneratedFiles() {
    int count = 0;
    // With an error code the iterator does not throw: a folder that cannot be opened counts as
    // holding no files.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Host(pal::TempDirectory()), ec)) {
      // rfind with start position 0 can match only at the beginning, so this is a prefix test:
      // "DXD1.tmp" counts, "a.DXD" does not.
      count += entry.path().filename().string().rfind("DXD", 0) == 0 ? 1 : 0;
    }
    return count;
  }
};

// Follows one description through both ways of loading: parsed from the sources by the first
// singleton, then read from the cache file by the second. Both singletons stay alive to the end,
// so the two descriptions can be compared side by side.
TEST_F(DXDSingletonTest, ParsesOnceWritesTheCacheAndAnswersTheSameFromIt) {
  const ottest::ScopedPrinter printer(W("MF"));
  CDXDSingleton first;
  CDeviceDescription_PlugIn* parsed = first.GetDescription(printer.Get());
  EXPECT_EQ(parsed->GetDirectory(), pal::DriverDirectory() + W("\\"));
  EXPECT_NE(parsed->GetStamp(), 0u);

  // The sources, their includes and the pre-configuration text are merged.
  EXPECT_EQ(Global(parsed, "*ModelName:"), "OT MultiOffice 4500");
  EXPECT_EQ(Global(parsed, "*RegSubKey:"), "OT Office\\MultiOffice 4500");
  EXPECT_EQ(Value(parsed, "Duplex", "*DefaultOption:"), "DuplexLongEdge");           // from the .cfg
  EXPECT_EQ(Value(parsed, "InstalledMemory", "*DefaultOption:"), "1024MB");          // .cfg over the model
  EXPECT_EQ(Value(parsed, "TrayComposition", "*DefaultOption:"), "2Tray");           // model over the base
  EXPECT_EQ(Value(parsed, "HolePunchingSettings", "*DefaultOption:"), "2_4_Holes");  // .cfg
  EXPECT_EQ(Value(parsed, "PaperSize", "*DMOrder:"), "001");
  EXPECT_EQ(GeneratedFiles(), 0);  // the generated source was deleted

  // The cache is the image with its magic and stamp.
  const DxdImage cache(Cache0());
  ASSERT_FALSE(cache.IsEmpty());
  EXPECT_EQ(std::string(cache.m_header->magic, 4), "CDXD");
  EXPECT_EQ(cache.m_header->stamp, parsed->GetStamp());

  // A new process answers every query alike from the cache.
  CDXDSingleton second;
  CDeviceDescription_PlugIn* cached = second.GetDescription(printer.Get());
  // Different pointers show that the second singleton made its own object; otherwise the
  // comparisons below would compare a description with itself.
  EXPECT_NE(cached, parsed);
  EXPECT_EQ(Dump(cached), Dump(parsed));
  EXPECT_EQ(cached->GetStamp(), parsed->GetStamp());
  EXPECT_EQ(cached->GetDirectory(), parsed->GetDirectory());

  CDXDAccess a(parsed);
  CDXDAccess b(cached);
  for (const char* feature : {"PaperSize", "InputBin", "JobType", "Duplex", "OutputColor", "StapleInMenu"}) {
    std::vector<std::string> optionsA;
    std::vector<std::string> optionsB;
    DxdNodeRef nodeA;
    DxdNodeRef nodeB;
    ASSERT_TRUE(a.FindNodeByValue(nullptr, "*Feature:", feature, &nodeA)) << feature;
    ASSERT_TRUE(b.FindNodeByValue(nullptr, "*Feature:", feature, &nodeB)) << feature;
    // Equal indexes mean that the node table came back in the same order, not just with the same
    // content.
    EXPECT_EQ(nodeA.index, nodeB.index);
    ASSERT_TRUE(a.GetValues(&nodeA, "*Option:", optionsA, false));
    ASSERT_TRUE(b.GetValues(&nodeB, "*Option:", optionsB, false));
    EXPECT_EQ(optionsA, optionsB) << feature;
    // Two empty lists would be equal as well, so the comparison above proves something only if
    // options were found.
    EXPECT_FALSE(optionsA.empty()) << feature;
  }
}

TEST_F(DXDSingletonTest, ACurrentCacheIsUsedWithoutTheSources) {
  const ottest::ScopedPrinter printer(W("MF"));
  DWORD stamp = 0;
  LoadDump(printer.Get(), &stamp);
  // The sources are unchanged, so the stamp from the first load is still current when it is put
  // into the doctored file.
  WriteDoctoredCache(Cache0(), stamp);
  EXPECT_EQ(LoadDump(printer.Get()), "*ModelName: Doctored\n");
}

TEST_F(DXDSingletonTest, AStaleCacheInTheDriverFolderGivesWayToACurrentOneInTheTemporaryFolder) {
  const ottest::ScopedPrinter printer(W("MF"));
  DWORD stamp = 0;
  const std::string original = LoadDump(printer.Get(), &stamp);
  // Any stamp other than the current one makes a cache stale; adding 1 is enough. The good file in
  // the temporary folder is reached only if the stale one in the driver folder does not end the
  // search.
  WriteDoctoredCache(Cache0(), stamp + 1);
  WriteDoctoredCache(Cache1(), stamp);
  EXPECT_EQ(LoadDump(printer.Get()), "*ModelName: Doctored\n");

  // Both stale: parsed again, and the cache in the driver folder rewritten.
  WriteDoctoredCache(Cache1(), stamp + 1);
  EXPECT_EQ(LoadDump(printer.Get()), original);
  EXPECT_EQ(DxdImage(Cache0()).m_header->stamp, stamp);
}

TEST_F(DXDSingletonTest, ACacheThatCannotBeWrittenInTheDriverFolderGoesToTheTemporaryFolder) {
  const ottest::ScopedPrinter printer(W("MF"));
  // A directory now has the cache file's name, so opening that path for writing fails whatever
  // rights the test runs with.
  fs::create_directories(Host(Cache0()));  // nothing can be written at that path
  DWORD stamp = 0;
  const std::string original = LoadDump(printer.Get(), &stamp);
  const DxdImage cache(Cache1());
  ASSERT_FALSE(cache.IsEmpty());
  EXPECT_EQ(cache.m_header->stamp, stamp);
  // Here a fresh singleton meets the directory in the first place again and must still give the
  // full answer.
  EXPECT_EQ(LoadDump(printer.Get()), original);
}

TEST_F(DXDSingletonTest, RewritingTheCacheKeepsItsLastWriteTime) {
  const ottest::ScopedPrinter printer(W("MF"));
  DWORD stamp = 0;
  LoadDump(printer.Get(), &stamp);
  WriteDoctoredCache(Cache0(), stamp + 1);
  // Whole seconds: the file time keeps 100 ns.
  const auto old = std::chrono::floor<std::chrono::seconds>(fs::last_write_time(Host(Cache0())) - std::chrono::hours(48));
  fs::last_write_time(Host(Cache0()), old);
  LoadDump(printer.Get());
  // The stamp shows that the file really was rewritten. Without this check an untouched file would
  // also satisfy the time comparison below.
  EXPECT_EQ(DxdImage(Cache0()).m_header->stamp, stamp);
  EXPECT_EQ(fs::last_write_time(Host(Cache0())), old);
}

TEST_F(DXDSingletonTest, ACorruptCacheIsRebuiltFromTheSourcesWithNothingLost) {
  const ottest::ScopedPrinter printer(W("MF"));
  DWORD stamp = 0;
  const std::string original = LoadDump(printer.Get(), &stamp);
  const std::string host = Host(Cache0());
  // Taken from the intact file, before any damage; the truncation cuts exactly one byte from it.
  const auto size = fs::file_size(host);

  struct Damage {
    const char* what;
    std::function<void()> apply;
  };
  const Damage damages[] = {
      {"truncated", [&] { fs::resize_file(host, size - 1); }},
      {"node count changed",
       [&] {
         std::fstream file(host, std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(20);
         file.put('\x7F');
       }},
      {"node table garbled",
       [&] {
         std::fstream file(host, std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(44 + 12 + 8);
         // Read as a little-endian DWORD these four bytes are 0x7FFFFFFF, far beyond the size of
         // the sample's image.
         file.write("\xFF\xFF\xFF\x7F", 4);
       }},
      {"empty", [&] { fs::resize_file(host, 0); }},
  };
  // The cases share one file and depend on the rebuild: each damages the cache that the turn
  // before has restored, so a failed rebuild also spoils the cases after it.
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    damage.apply();
    EXPECT_EQ(LoadDump(printer.Get()), original);
    const DxdImage rebuilt(Cache0());
    ASSERT_FALSE(rebuilt.IsEmpty());
    EXPECT_EQ(rebuilt.m_header->stamp, stamp);
  }
}

TEST_F(DXDSingletonTest, AnOversizedCacheIsRebuiltWithoutBeingRead) {
  const ottest::ScopedPrinter printer(W("MF"));
  DWORD stamp = 0;
  const std::string original = LoadDump(printer.Get(), &stamp);
  // A sparse file: large, but no disk or time spent on it.
  fs::resize_file(Host(Cache0()), 200u << 20);
  EXPECT_EQ(LoadDump(printer.Get()), original);
  // A size below 1 MiB shows that the rewritten file was cut to its new length, not just
  // overwritten at the front.
  EXPECT_LT(fs::file_size(Host(Cache0())), 1u << 20);
  EXPECT_EQ(DxdImage(Cache0()).m_header->stamp, stamp);
}

// Every one-byte change of the sample's cache is seen: the next process
// rebuilds the cache and answers as before (a change in a field no reader
// uses keeps the cache and changes no answer either).
TEST_F(DXDSingletonTest, NoChangedByteOfTheCacheChangesAnAnswer) {
  const ottest::ScopedPrinter printer(W("MF"));
  const std::string original = LoadDump(printer.Get());
  const std::string host = Host(Cache0());
  const std::string bytes = dxdtest::ReadFile(Cache0());
  // Besides ruling out an empty cache, this keeps the step below above zero: 1001 / 97 is 10. With
  // fewer than 97 bytes the step would be 0 and the loop would not end.
  ASSERT_GT(bytes.size(), 1000u);
  // Offsets at which a changed byte may stay in the file. The stamp's bytes 8 to 11 are listed
  // too, but the condition in the loop takes them out again.
  constexpr size_t kUnread[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 26, 27};
  std::vector<size_t> offsets;
  for (size_t at = 0; at < 64; ++at) offsets.push_back(at);
  // The first 64 bytes are tried one by one, the rest in about 97 samples to keep the number of
  // loads small. The last byte is added separately because the steps may pass over it.
  for (size_t at = 64; at < bytes.size(); at += bytes.size() / 97) offsets.push_back(at);
  offsets.push_back(bytes.size() - 1);
  for (const size_t at : offsets) {
    SCOPED_TRACE("byte " + std::to_string(at));
    std::string changed = bytes;
    // XOR with a nonzero value changes the byte whatever it was. Starting from the intact copy in
    // each turn keeps the changes from piling up.
    changed[at] = static_cast<char>(changed[at] ^ 0x5A);
    // The temporary stream is closed at the end of the statement, so the whole file is written
    // before the load reads it.
    std::ofstream(host, std::ios::binary | std::ios::trunc) << changed;
    EXPECT_EQ(LoadDump(printer.Get()), original);
    // The answer must hold at every offset, but the file must be restored only where the change is
    // noticed. Offset 26 needs just the right answer; offset 9 is listed as well but lies in the
    // stamp, so there the file is compared too.
    const bool unread = std::find(std::begin(kUnread), std::end(kUnread), at) != std::end(kUnread);
    // The stamp is read: a changed stamp is a stale cache.
    if (!unread || (at >= 8 && at < 12)) {
      // Comparing whole files also requires that writing the same description twice gives the same
      // bytes.
      EXPECT_EQ(dxdtest::ReadFile(Cache0()), bytes);
    }
  }
}

// Fixture for tests that edit the installed driver's files. SetUp installs the sample printer
// before each test; the helpers then change single files in the driver folder.
class DXDSingletonChangesTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(ottest::InstallSamplePrinter(W("MF"), ottest::kSampleDriver), ERROR_SUCCESS);
  }
  static void Append(const WString& name, const std::string& text) {
    std::ofstream(Host(DriverFile(name)), std::ios::app) << text;
  }
  // Replaces the first occurrence only and writes the whole file back. A text that is not found
  // fails the test, but the assertion leaves just this helper, so the caller runs on with the file
  // unchanged.
  static void Replace(const WString& name, const std::string& from, const std::string& to) {
    const std::string path = Host(DriverFile(name));
    std::string content = dxdtest::ReadFile(DriverFile(name));
    const size_t at = content.find(from);
    ASSERT_NE(at, std::string::npos);
    content.replace(at, from.size(), to);
    std::ofstream(path, std::ios::trunc) << content;
  }
};

TEST_F(DXDSingletonChangesTest, AChangedSourceIncludeOrPreConfigurationFileMakesTheCacheStale) {
  const ottest::ScopedPrinter printer(W("MF"));
  // Each call uses its own singleton, so an earlier answer in memory cannot hide a change. Stamp
  // and value are copied into the pair before the singleton frees the description.
  auto load = [&](const char* feature) {
    CDXDSingleton singleton;
    CDeviceDescription_PlugIn* description = singleton.GetDescription(printer.Get());
    return std::make_pair(description->GetStamp(), Value(description, feature, "*DefaultOption:"));
  };
  // The changes below add up, and each stamp is compared with the one just before it. This shows
  // that every single step made the cache stale, not only the first.
  const auto [stamp0, orientation0] = load("Orientation");
  EXPECT_EQ(orientation0, "Portrait");

  // An included file.
  Replace(W("otbase.dxdi"), "*DefaultOption: Portrait", "*DefaultOption: Landscape");
  const auto [stamp1, orientation1] = load("Orientation");
  EXPECT_NE(stamp1, stamp0);
  EXPECT_EQ(orientation1, "Landscape");

  // The pre-configuration file.
  Replace(W("otfamily.cfg"), "Duplex.default=duplex_long", "Duplex.default=duplex_short");
  const auto [stamp2, duplex2] = load("Duplex");
  EXPECT_NE(stamp2, stamp1);
  EXPECT_EQ(duplex2, "DuplexShortEdge");

  // A source of the file set.
  Append(W("otfonts.dxds"), "*Feature: Added\n{\n*DefaultOption: Yes\n*Option: Yes\n}\n");
  const auto [stamp3, added3] = load("Added");
  EXPECT_NE(stamp3, stamp2);
  EXPECT_EQ(added3, "Yes");
}

TEST_F(DXDSingletonChangesTest, EnforcedAndDisplayEntriesBecomeConstraintArrays) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("A3"), ottest::kSampleA3Driver), ERROR_SUCCESS);
  const ottest::ScopedPrinter printer(W("A3"));
  CDXDSingleton singleton;
  CDeviceDescription_PlugIn* description = singleton.GetDescription(printer.Get());
  CDXDAccess access(description);
  DxdNodeRef node;
  EXPECT_EQ(Value(description, "HardDisk", "*DefaultOption:"), "True");
  EXPECT_TRUE(access.FindNodeByValue(nullptr, "*ForcedConstraintsArray:", "PreConfig_HardDisk_enforced_True", &node));
  std::string constraint;
  ASSERT_TRUE(access.GetKeywordValue(&node, "*Constraint:", 0, constraint));
  // The enforced entry names feature and value: HardDisk with True gives the array name
  // PreConfig_HardDisk_enforced_True and a constraint built from the same two words.
  EXPECT_EQ(constraint, "LIST(HardDisk.!True,SILENTCHANGE,HardDisk.True)");
  // The dimout entry lands under *ConstraintsArray:, not under *ForcedConstraintsArray: like the
  // enforced one.
  EXPECT_TRUE(access.FindNodeByValue(nullptr, "*ConstraintsArray:", "PreConfig_HardDisk_dimout_True", &node));
  EXPECT_EQ(Value(description, "Finisher", "*DefaultOption:"), "CFinisherBooklet");
}

TEST_F(DXDSingletonChangesTest, AParseErrorKeepsNothingAndTheNextRequestLoadsAgain) {
  const ottest::ScopedPrinter printer(W("MF"));
  const std::string fonts = dxdtest::ReadFile(DriverFile(W("otfonts.dxds")));
  Append(W("otfonts.dxds"), "}\n");
  // One singleton and one handle serve both requests. Had the failure been remembered for the
  // handle, the second request could not succeed.
  CDXDSingleton singleton;
  try {
    singleton.GetDescription(printer.Get());
    ADD_FAILURE() << "loaded a broken description";
  } catch (const std::invalid_argument& error) {
    // Named by the file and the line of the stray brace, its last.
    const std::string lines = std::to_string(std::count(fonts.begin(), fonts.end(), '\n') + 1);
    EXPECT_EQ(std::string(error.what()), "otfonts.dxds:" + lines + ": too many close braces");
  }
  std::ofstream(Host(DriverFile(W("otfonts.dxds"))), std::ios::trunc) << fonts << "\n";
  CDeviceDescription_PlugIn* description = singleton.GetDescription(printer.Get());
  EXPECT_EQ(Global(description, "*ModelName:"), "OT MultiOffice 4500");
}

// A temporary folder that cannot take the pre-configuration text (as on a
// read-only machine root) costs its file, not the administrator's defaults:
// the text is read from memory, and the description cached with it.
TEST_F(DXDSingletonChangesTest, WithoutAUsableTemporaryFolderThePreConfigurationIsNotDropped) {
  const ottest::ScopedPrinter printer(W("MF"));
  const std::string temp = Host(pal::TempDirectory());
  // A plain file takes the place of the folder, so no file can be created below that path.
  // Removing the folder alone would not do, since it could simply be made again.
  fs::remove_all(temp);
  std::ofstream(temp) << "not a folder";
  CDXDSingleton singleton;
  EXPECT_EQ(Value(singleton.GetDescription(printer.Get()), "Duplex", "*DefaultOption:"), "DuplexLongEdge");
  EXPECT_TRUE(fs::exists(Host(DriverFile(kCache0))));
}

TEST_F(DXDSingletonChangesTest, AMissingSourceIsReportedByName) {
  const ottest::ScopedPrinter printer(W("MF"));
  fs::remove(Host(DriverFile(W("otpaper.dxdi"))));
  CDXDSingleton singleton;
  try {
    singleton.GetDescription(printer.Get());
    ADD_FAILURE() << "loaded without an included file";
  } catch (const std::invalid_argument& error) {
    // Only this part of the message is compared, so the text around the missing file's name may
    // change freely.
    EXPECT_NE(std::string(error.what()).find("otpaper.dxdi is not found"), std::string::npos) << error.what();
  }
}

TEST_F(DXDSingletonChangesTest, ADescriptionNestedTooDeepIsRefusedAndNoCacheIsWritten) {
  const ottest::ScopedPrinter printer(W("MF"));
  Append(W("otfonts.dxds"), dxdtest::NestedHierarchy(5000, "DEVPROP"));
  // The second run repeats the request with an empty singleton: had the first run left a cache
  // file behind, this one could load the refused description from it.
  for (int run = 0; run < 2; ++run) {
    CDXDSingleton singleton;
    try {
      singleton.GetDescription(printer.Get());
      ADD_FAILURE() << "loaded a description nested 5000 deep";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()), "the description nests its blocks deeper than 256 levels");
    }
    EXPECT_FALSE(fs::exists(Host(DriverFile(kCache0))));
    EXPECT_FALSE(fs::exists(Host(pal::TempDirectory() + W("\\") + kCache0)));
  }
  // As deep as allowed loads.
  std::string fonts = dxdtest::ReadFile(DriverFile(W("otfonts.dxds")));
  // Cuts from the start of the appended hierarchy to the end of the file, which leaves the
  // original source. The stream below then adds a hierarchy built with 255 in place of 5000.
  fonts.erase(fonts.find("*LayoutHierarchy: DEVPROP"));
  std::ofstream(Host(DriverFile(W("otfonts.dxds"))), std::ios::trunc)
      << fonts << dxdtest::NestedHierarchy(Otpf::kMaxDescriptionDepth - 1, "Deep");
  CDXDSingleton singleton;
  EXPECT_EQ(Global(singleton.GetDescription(printer.Get()), "*ModelName:"), "OT MultiOffice 4500");
}

TEST_F(DXDSingletonChangesTest, ARepeatedRequestReadsNoFile) {
  const ottest::ScopedPrinter printer(W("MF"));
  CDXDSingleton singleton;
  CDeviceDescription_PlugIn* first = singleton.GetDescription(printer.Get());
  // Were the files looked at again, the missing source would fail the load
  // and the changed one would give another stamp.
  fs::remove(Host(DriverFile(W("otpaper.dxdi"))));
  Append(W("otfonts.dxds"), "*% changed\n");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(singleton.GetDescription(printer.Get()), first);
  // Another handle on the printer is looked at once.
  const ottest::ScopedPrinter again(W("MF"));
  // The removal changed the driver folder, so this handle leads to a new look at the files, which
  // now fails. The handle asked first would still get its description.
  EXPECT_THROW(singleton.GetDescription(again.Get()), std::invalid_argument);
}

// A new handle on the printer looks at the files again only when a folder of
// theirs has changed since; every change to what a stamp is made of is such
// a change.
TEST_F(DXDSingletonChangesTest, ANewHandleLooksAtTheFilesAgainOnlyAfterAChange) {
  // Counts the looks at the files by overriding the virtual ComputeStamp. It passes on the real
  // result, so caching and stamps work as usual.
  class CCountingSingleton : public CDXDSingleton {
   public:
    DWORD ComputeStamp(const Otpf::CDxdFileInfo& files, const WString& preConfigPath) override {
      ++computed;
      return CDXDSingleton::ComputeStamp(files, preConfigPath);
    }
    int computed = 0;
  };
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  // The changes are not undone between cases, so later ones start from files that earlier ones
  // altered. That does no harm because each case takes its own first stamp.
  const Case cases[] = {
      {"a source written", [] { Append(W("otfonts.dxds"), "*% changed\n"); }},
      {"the pre-configuration file written", [] { Append(W("otfamily.cfg"), "\n"); }},
      {"an included file's attributes",
       [] { EXPECT_TRUE(SetFileAttributesW(DriverFile(W("otpaper.dxdi")).c_str(), FILE_ATTRIBUTE_READONLY)); }},
      {"an included file's last-write time",
       [] {
         // Opened with the right to change attributes only, so nothing is written to the content
         // and the time is the sole difference.
         const HANDLE file = CreateFileW(DriverFile(W("otbase.dxdi")).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                         OPEN_EXISTING, 0, nullptr);
         ASSERT_NE(file, INVALID_HANDLE_VALUE);
         // The low half comes first in a FILETIME, so the value is 0x01D0000012345678. The two
         // null pointers in the call below leave the creation and last-access times alone.
         const FILETIME time{0x12345678u, 0x01D00000u};
         EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
         CloseHandle(file);
       }},
      {"a source replaced by another file",
       [] {
         const std::string path = Host(DriverFile(W("otfonts.dxds")));
         // The new content is prepared under another name and then renamed over the source. The
         // old file is never written to, so the change is seen only if replacing a folder entry
         // counts.
         fs::copy_file(path, path + ".new");
         std::ofstream(path + ".new", std::ios::app) << "*% replaced\n";
         fs::rename(path + ".new", path);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new singleton for each case starts without kept stamps and with the counter at 0.
    CCountingSingleton singleton;
    // Opens a new handle on every call, which rules out an answer remembered by handle. What is
    // left to save the work is the stamp kept for the files.
    auto stamp = [&] {
      const ottest::ScopedPrinter printer(W("MF"));
      return singleton.GetDescription(printer.Get())->GetStamp();
    };
    // The first load may write the cache file beside the sources, which is
    // a change of their folder: the next handle looks again.
    const DWORD first = stamp();
    EXPECT_EQ(stamp(), first);
    // The two loads above may both have computed a stamp, so counting starts here, when the cache
    // file is in place and the folder is quiet.
    singleton.computed = 0;
    EXPECT_EQ(stamp(), first);
    EXPECT_EQ(stamp(), first);
    EXPECT_EQ(singleton.computed, 0);
    c.change();
    EXPECT_NE(stamp(), first);
    // Exactly one: the change must lead to a new look, and a single request must not look twice.
    EXPECT_EQ(singleton.computed, 1);
  }
}

TEST_F(DXDSingletonChangesTest, OneProcessKeepsOneDescriptionPerDriver) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("MF2"), ottest::kSampleDriver), ERROR_SUCCESS);
  ASSERT_EQ(ottest::InstallSamplePrinter(W("LP"), ottest::kSampleMonoDriver), ERROR_SUCCESS);
  const ottest::ScopedPrinter mf(W("MF"));
  const ottest::ScopedPrinter mf2(W("MF2"));
  const ottest::ScopedPrinter lp(W("LP"));
  CDXDSingleton* singleton = CDXDSingleton::GetInstance();
  EXPECT_EQ(singleton, CDXDSingleton::GetInstance());
  CDeviceDescription_PlugIn* a = singleton->GetDescription(mf.Get());
  CDeviceDescription_PlugIn* b = singleton->GetDescription(mf2.Get());
  CDeviceDescription_PlugIn* c = singleton->GetDescription(lp.Get());
  // MF and MF2 are two printers of one driver. Their directory, driver name and stamp agree, so
  // they share one object.
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(Global(a, "*ModelName:"), "OT MultiOffice 4500");
  EXPECT_EQ(Global(c, "*ModelName:"), "OT LaserOffice 3200");
  EXPECT_EQ(Value(c, "OutputColor", "*DefaultOption:"), "Gray");
  // Asking for another driver in between must not replace the description of the first.
  EXPECT_EQ(singleton->GetDescription(mf.Get()), a);

  WString key;
  Otpf::GetUserRegistryBaseKey(key, lp.Get());
  EXPECT_EQ(key, W("Software\\OT Office\\LaserOffice 3200"));
}

TEST_F(DXDSingletonChangesTest, WithoutRegSubKeyTheBaseKeyIsUndefined) {
  // Removes the whole statement with its line break. This has to happen before the handle's first
  // request, as a later one would get the description already held.
  Replace(W("otmf4500.dxd"), "*RegSubKey: \"OT Office\\MultiOffice 4500\"\n", "");
  const ottest::ScopedPrinter printer(W("MF"));
  WString key;
  Otpf::GetUserRegistryBaseKey(key, printer.Get());
  EXPECT_EQ(key, W("Software\\Undefined\\Print Driver Data"));
}

}  // namespace
