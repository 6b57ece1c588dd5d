/*
 * Starts a helper program with its standard output on a pipe and turns its end into an exit code.
 * The constructor spawns the child, Wait drains the pipe and then collects the child, and the free
 * functions join both steps.
 */
#include "tests/support/PalPeer.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/MachineRoot.h"

extern char** environ;

namespace ottest {

std::string PalPeerPath() { return BinaryDir() + "/testdata/bin/ot_palpeer"; }

PalPeer::PalPeer(const std::vector<std::string>& args) : PalPeer(PalPeerPath(), args) {}

PalPeer::PalPeer(const std::string& program, const std::vector<std::string>& args) {
  int fds[2];
  // Both members stay -1, so Wait answers -1 with empty text.
  if (::pipe(fds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy onto standard output must precede the closing of the pipe's own descriptors.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
  // The parent's write end is closed next; otherwise Wait would never see the end of the output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  m_out = fds[0];
}

PalPeer::~PalPeer() {
  if (m_out >= 0) ::close(m_out);
}

// Reads before waiting, since a child facing a full pipe would never exit.
int PalPeer::Wait(std::string* output) {
  std::string text;
  char buffer[256];
  ssize_t n;
  while (m_out >= 0 && (n = ::read(m_out, buffer, sizeof(buffer))) > 0) text.append(buffer, static_cast<size_t>(n));
  if (output) *output = text;
  if (m_pid <= 0) return -1;
  int status = 0;
  // Death by a signal also gives -1.
  if (::waitpid(m_pid, &status, 0) != m_pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string RunPalPeer(const std::vector<std::string>& args, int expectedExit) {
  PalPeer peer(args);
  std::string output;
  EXPECT_EQ(peer.Wait(&output), expectedExit) << output;
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

int RunPeerProgram(const std::string& program, const std::vector<std::string>& args, std::string* output) {
  return PalPeer(program, args).Wait(output);
}

}  // namespace ottest
