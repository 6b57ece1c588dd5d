// The library's start-up and shutdown, seen from a program that loads and
// unloads it through the stand-in loader (testdata/mgmtload), each run in a
// fresh process: the shipped library, and the probe module that lists the
// steps.

#include "mgmt/common/PmcModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/MachineRoot.h"

namespace {

// The expected load order, compared element by element, so a step that is added, renamed or moved
// in the library must change here at the same place. The unload lists in the tests below walk the
// same steps backwards and have to change with it.
const std::vector<std::string> kLoadSteps = {
    "network helper lock created",
    "network helper deletion registered",
    "codec family TransStream registered",
    "socket binding lock created",
    "socket module release registered",
    "local network information lock created",
    "IP-helper binding lock created",
    "IP-helper module release registered",
    "log category holder socket made",
    "log category holder snmp made",
};

// RunLoader starts the load program in a process of its own, so that its exit status also covers
// the unload and the end of the process. WithPrefix then picks out the lines of one phase.
class PmcModuleTest : public ottest::MachineRootTest {
 protected:
  // The lines the load program printed; its exit status in `status`.
  static std::vector<std::string> RunLoader(const char* arguments, int* status) {
    // The error output is folded into the pipe, so a message from a failed load appears among the
    // lines that the assertions print.
    const std::string command = ottest::BinaryDir() + "/testdata/mgmtload/otmgmtload " + arguments + " 2>&1";
    std::vector<std::string> lines;
    FILE* pipe = ::popen(command.c_str(), "r");
    // The status is left untouched here; callers start it at -1, so a program that could not be
    // started fails their check for 0.
    if (pipe == nullptr) return lines;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
      // A line of more than 511 characters would arrive in pieces and be stored as several
      // entries.
      std::string text(line);
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      lines.push_back(text);
    }
    *status = ::pclose(pipe);
    return lines;
  }

  // The prefix is matched at position 0 and nowhere else, so "load: " does not pick up lines that
  // begin with "unload: ". The prefix is cut from what is returned.
  static std::vector<std::string> WithPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& line : lines)
      if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
    return found;
  }
};

TEST_F(PmcModuleTest, ThisProcessLoadedTheStepsInOrder) {
  std::vector<std::string> steps;
  for (int i = 0; i < pmc_module_load_step_count(); ++i) steps.emplace_back(pmc_module_load_step(i));
  EXPECT_EQ(steps, kLoadSteps);
  // Both ends are probed: an index below 0 and one far past the ten steps must give null.
  EXPECT_EQ(pmc_module_load_step(-1), nullptr);
  EXPECT_EQ(pmc_module_load_step(100), nullptr);
}

TEST_F(PmcModuleTest, LoadThenUnloadFreesNoModuleAndEndsEveryLock) {
  int status = -1;
  const auto lines = RunLoader("--probe", &status);
  // This has to stop the test: when the program could not be started there are no lines, and
  // lines.back() below needs at least one.
  ASSERT_EQ(status, 0) << ::testing::PrintToString(lines);
  EXPECT_EQ(WithPrefix(lines, "load: "), kLoadSteps);
  // Nothing was used between load and unload, so the helper and the two modules report that there
  // was nothing to free, while the locks end all the same.
  EXPECT_EQ(WithPrefix(lines, "unload: "), (std::vector<std::string>{
                                                "log category holder snmp ended",
                                                "log category holder socket ended",
                                                "no IP-helper module to free",
                                                "IP-helper binding lock deleted",
                                                "local network information lock deleted",
                                                "no socket module to free",
                                                "socket binding lock deleted",
                                                "codec family reset and codec registry torn down",
                                                "no network helper to delete",
                                                "network helper lock deleted",
                                            }));
  EXPECT_EQ(lines.back(), "unmapped") << "FreeLibrary really unloaded the library";
}

TEST_F(PmcModuleTest, UnloadFreesWhatUseLoaded) {
  int status = -1;
  const auto lines = RunLoader("--probe --use", &status);
  ASSERT_EQ(status, 0) << ::testing::PrintToString(lines);
  // With --use the order is the same as without it, but the three "no ..." lines turn into reports
  // of real work.
  const auto unload = WithPrefix(lines, "unload: ");
  EXPECT_EQ(unload, (std::vector<std::string>{
                        "log category holder snmp ended",
                        "log category holder socket ended",
                        "IP-helper module freed",
                        "IP-helper binding lock deleted",
                        "local network information lock deleted",
                        "socket module freed",
                        "socket binding lock deleted",
                        "codec family reset and codec registry torn down",
                        "network helper deleted",
                        "network helper lock deleted",
                    }));
  EXPECT_EQ(lines.back(), "unmapped");
}

// The shipped library, as a program uses it: loaded, used on this thread and
// on another that outlives the unload, unloaded, and the process ends
// cleanly (an optimised build once crashed at exit here).
TEST_F(PmcModuleTest, TheShippedLibraryUnloadsAndTheProcessEndsCleanly) {
  for (const char* arguments : {"", "--use", "--use --thread", "--thread"}) {
    int status = -1;
    // Each argument set is run even when an earlier one failed, which is why the checks below do
    // not stop the test.
    const auto lines = RunLoader(arguments, &status);
    EXPECT_EQ(status, 0) << arguments << ": " << ::testing::PrintToString(lines);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "unmapped"), lines.end())
        << arguments << ": " << ::testing::PrintToString(lines);
  }
}

// The shared library exports the API and nothing of what lies behind it.
TEST_F(PmcModuleTest, TheSharedLibraryExportsOnlyTheApi) {
  // The -D option reads the dynamic symbol table, which is what other programs can link to, and
  // --defined-only leaves out the symbols the library imports.
  const std::string command = "nm -D --defined-only " + ottest::BinaryDir() + "/lib/libotmgmt.so 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> exported;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    // "ADDRESS TYPE NAME"
    char type = 0;
    char name[400] = {};
    // The address is skipped with %*s and not counted, so a full line yields 2. The width 399
    // leaves room for the terminator in the 400 characters of the name.
    if (std::sscanf(line, "%*s %c %399s", &type, name) == 2) exported.emplace_back(name);
  }
  ASSERT_EQ(::pclose(pipe), 0) << "nm could not read the library";
  int api = 0;
  for (const auto& name : exported) {
    if (name.rfind("NDQ", 0) == 0)
      ++api;
    else
      ADD_FAILURE() << "exported: " << name;
  }
  // An exact count also catches a function that has dropped out of the exports, which the loop
  // above would not notice.
  EXPECT_EQ(api, 38) << "the exported functions of the API";
}

}  // namespace
