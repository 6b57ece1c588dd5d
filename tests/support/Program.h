#pragma once
// Runs one of the build's command-line programs as a user would, through the
// shell, and collects what it printed and how it ended.

#include <string>
#include <vector>

#include <sys/types.h>

namespace ottest {

struct ProgramResult {
  int status = -1;  // the exit code; -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs the shell command line; its standard error goes through the file
// `errFile` (a host path the caller owns).
ProgramResult RunProgram(const std::string& commandLine, const std::string& errFile);
// The build's otprint with the arguments (already quoted for the shell) on
// the machine root `root`.
ProgramResult RunOtprint(const std::string& args, const std::string& root, const std::string& errFile);

// Makes `root` (missing, or a folder holding no machine yet) a machine root
// that the otprint commands `steps` (each one's arguments, as RunOtprint
// takes them, the first usually an install) have prepared. The steps run
// once per process into a root that is kept, and every later root of the
// same steps is a copy of it: the tests of a program that start from the
// same settings pay for them once. The environment is part of the steps, as
// for an install. Empty when the root is ready; else which step failed and
// what it said (a failed preparation is not kept).
std::string PrepareRoot(const std::vector<std::string>& steps, const std::string& root, const std::string& errFile);

// A program started without waiting for it (no shell between), its
// standard output and error in the files `outputBase`.out and .err; `env`
// is added to this process's environment. Killed if still running at its
// end.
class BackgroundProgram {
 public:
  BackgroundProgram(const std::string& program, const std::vector<std::string>& args, const std::string& outputBase,
                    const std::vector<std::string>& env = {});
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  // The exit code; -1 when it did not run or was killed.
  int Wait();
  // True once it ended (the exit code is then Wait's); never waits.
  bool HasEnded();
  void Kill();
  std::string Out() const;
  std::string Err() const;

 private:
  pid_t m_pid = -1;
  bool m_ended = false;
  int m_status = -1;
  std::string m_out;
  std::string m_err;
};

// Copies the machine root `from` into `to` as `cp -a` does: the files' times
// come along, as the driver stamps its description files by them. False
// when the copy could not be made whole.
bool CopyMachineRoot(const std::string& from, const std::string& to);

// A host path quoted for the shell.
std::string ShellQuote(const std::string& text);

}  // namespace ottest
