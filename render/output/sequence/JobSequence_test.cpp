#include "render/output/sequence/JobSequence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pal/base/machine.h"
#include "pf/common/DocMon.h"
#include "testdata/docmon/DocMonFake.h"
#include "tests/support/OutputEngineDouble.h"
#include "tests/support/MachineRoot.h"
#include <windows.h>

namespace {

using namespace Otrender;

HANDLE JobSequenceOpen(const WString& path, DWORD share) {
  return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

uintmax_t JobSequenceSize(const WString& path) {
  std::error_code error;
  return std::filesystem::file_size(pal::MapPath(path.c_str()), error);
}

// The security-marking route's file holds the whole job: deleted when it
// can be, else emptied before its name is left for the purge.
TEST(JobSequence, SecurityFileIsDeletedOrEmptied) {
  ottest::ScopedMachineRoot root;
  CreateDirectoryW(W("C:\\"), nullptr);
  const WString name = W("C:\\secure.tmp");
  for (bool held : {false, true}) {
    HANDLE file = JobSequenceOpen(name, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "PASSCODE=4711", 13, &written, nullptr));
    if (!held) CloseHandle(file);
    WString path = name;
    EXPECT_EQ(SeqReleaseSecurityFile(path), 0);
    EXPECT_TRUE(path.empty());
    if (held) {
      EXPECT_EQ(JobSequenceSize(name), 0u) << "the job's bytes stay on the disk";
      CloseHandle(file);
      DeleteFileW(name.c_str());
    } else {
      EXPECT_EQ(GetFileAttributesW(name.c_str()), INVALID_FILE_ATTRIBUTES);
    }
  }
  WString none;
  EXPECT_EQ(SeqReleaseSecurityFile(none), 0);
}

// The monitor runs once per job and its client is released with it; a
// client the monitor no longer knows is a failed release, and forgotten too.
TEST(JobSequence, DocMonitorRunsOnceAndReleasesItsClient) {
  ottest::ScopedMachineRoot root;
  ASSERT_TRUE(ottest::InstallDocMonFake("libTdmApi.so"));
  ottest::OutputEngineDouble engine;
  engine.job.docMonClient = Otpf::DocMonInitializeSimple(0);
  ASSERT_NE(engine.job.docMonClient, nullptr);
  EXPECT_EQ(SeqRunDocMonitor(engine), 0);
  EXPECT_EQ(engine.job.docMonClient, nullptr);
  EXPECT_EQ(Otpf::DocMonUseCount(), 0);
  EXPECT_EQ(SeqRunDocMonitor(engine), 0) << "a second run has no client";
  std::vector<std::string> calls = ottest::DocMonFakeCalls();
  std::erase_if(calls, [](const std::string& call) {
    return call.rfind("TdmExec", 0) != 0 && call.rfind("TdmUnInit", 0) != 0;
  });
  EXPECT_EQ(calls, (std::vector<std::string>{"TdmExecDocMon", "TdmUnInitializeDocMon"}));

  int stale = 0;
  engine.job.docMonClient = &stale;
  EXPECT_EQ(SeqRunDocMonitor(engine), -1);
  EXPECT_EQ(engine.job.docMonClient, nullptr);
}

}  // namespace
