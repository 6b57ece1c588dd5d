#pragma once
// Running the build's own programs from a benchmark: the build folder the
// benchmark runs from, and one child process with its output thrown away.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace otbench {

// The build folder: benchmarks run from its bench/ folder.
inline std::filesystem::path BuildDir() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

// What one child process took: CPU seconds (user and system) and its peak
// resident memory in MiB.
struct Usage {
  double cpuSeconds = 0;
  double peakMiB = 0;
};

// Runs the program with the arguments, its output thrown away; true when it
// exits with 0. `usage`, when given, receives what it took.
inline bool RunMeasured(const std::vector<std::string>& args, Usage* used) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  if (used != nullptr) {
    used->cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    used->peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The same with the CPU time alone, when given.
inline bool Run(const std::vector<std::string>& args, double* cpuSeconds = nullptr) {
  Usage usage;
  const bool ran = RunMeasured(args, &usage);
  if (cpuSeconds != nullptr) *cpuSeconds = usage.cpuSeconds;
  return ran;
}

}  // namespace otbench
