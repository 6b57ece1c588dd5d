#include "tests/support/Program.h"

#include "tests/support/MachineRoot.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

extern char** environ;

namespace ottest {

ProgramResult RunProgram(const std::string& commandLine, const std::string& errFile) {
  ProgramResult result;
  const std::string command = commandLine + " 2>" + ShellQuote(errFile);
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, got);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errFile, std::ios::binary);
  result.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  return result;
}

namespace {

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

BackgroundProgram::BackgroundProgram(const std::string& program, const std::vector<std::string>& args,
                                     const std::string& outputBase, const std::vector<std::string>& env)
    : m_out(outputBase + ".out"), m_err(outputBase + ".err") {
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  environment.insert(environment.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
  posix_spawn_file_actions_destroy(&actions);
}

BackgroundProgram::~BackgroundProgram() {
  Kill();
  Wait();
}

int BackgroundProgram::Wait() {
  if (m_pid > 0 && !m_ended) {
    int status = 0;
    m_status = ::waitpid(m_pid, &status, 0) == m_pid ? ExitCodeOf(status) : -1;
    m_ended = true;
  }
  return m_pid > 0 ? m_status : -1;
}

bool BackgroundProgram::HasEnded() {
  if (m_pid <= 0 || m_ended) return true;
  int status = 0;
  const pid_t got = ::waitpid(m_pid, &status, WNOHANG);
  if (got == 0) return false;
  m_status = got == m_pid ? ExitCodeOf(status) : -1;
  m_ended = true;
  return true;
}

void BackgroundProgram::Kill() {
  if (m_pid > 0 && !m_ended) ::kill(m_pid, SIGKILL);
}

std::string BackgroundProgram::Out() const { return ReadWholeFile(m_out); }
std::string BackgroundProgram::Err() const { return ReadWholeFile(m_err); }

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

ProgramResult RunOtprint(const std::string& args, const std::string& root, const std::string& errFile) {
  return RunProgram(BinaryDir() + "/bin/otprint " + args + " --root " + ShellQuote(root), errFile);
}

}  // namespace ottest
