#pragma once
// A second process of the machine root: testdata/palpeer run with the test's
// environment (so the same OT_SYSROOT), its standard output on a pipe.

#include <sys/types.h>

#include <string>
#include <vector>

namespace ottest {

// The peer program in the build tree.
std::string PalPeerPath();

class PalPeer {
 public:
  explicit PalPeer(const std::vector<std::string>& args);
  // Any helper program of the tests, with the same environment.
  PalPeer(const std::string& program, const std::vector<std::string>& args);
  ~PalPeer();
  PalPeer(const PalPeer&) = delete;
  PalPeer& operator=(const PalPeer&) = delete;

  // Waits for the peer: its exit code (-1 when it did not run) and its output.
  int Wait(std::string* output = nullptr);

 private:
  pid_t m_pid = -1;
  int m_out = -1;
};

// Runs the peer to its end, expects the exit code and answers its output
// without trailing line ends.
std::string RunPalPeer(const std::vector<std::string>& args, int expectedExit = 0);

// Runs another helper program of the tests to its end: its exit code (-1 when
// it did not run or did not exit normally) and its whole output.
int RunPeerProgram(const std::string& program, const std::vector<std::string>& args, std::string* output);

}  // namespace ottest
