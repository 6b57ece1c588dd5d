#pragma once
// Runs one of the build's command-line programs as a user would, through the
// shell, and collects what it printed and how it ended.

#include <string>

namespace ottest {

struct ProgramResult {
  int status = -1;  // the exit code; -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs the shell command line; its standard error goes through the file
// `errFile` (a host path the caller owns).
ProgramResult RunProgram(const std::string& commandLine, const std::string& errFile);

// A host path quoted for the shell.
std::string ShellQuote(const std::string& text);

}  // namespace ottest
