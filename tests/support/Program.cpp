#include "tests/support/Program.h"

#include "tests/support/MachineRoot.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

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

bool CopyMachineRoot(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  std::error_code failed;
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, failed);
  for (fs::recursive_directory_iterator it(from, failed), end; !failed && it != end; it.increment(failed)) {
    if (!it->is_regular_file(failed)) continue;
    const fs::path copied = fs::path(to) / fs::relative(it->path(), from);
    fs::last_write_time(copied, fs::last_write_time(it->path(), failed), failed);
  }
  return !failed;
}

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

namespace {

// Installing a printer is a program start and a copy of the driver's files,
// and the tests install the same printers into fresh roots again and again.
// The first install of each kind in this process runs into a root of its
// own, which is kept; every install of that kind into a root that holds no
// machine yet (a missing or empty folder, or one with only the test's own
// files beside it) copies the kept root. Within one ctest run (whose scratch
// folder OT_RUN_SCRATCH names, and which the run removes at its end) the
// test programs share the kept roots: the first program that needs a kind
// installs it under the run's folder, holding a lock the others wait on, and
// marks it done last; the others find it done and copy it. Only a printer of
// the sample family is copied this way: a package of the caller's may change
// between two installs. The environment is part of the kind, as it may
// steer the program; the kept root's path in what install printed is
// replaced by the new root's. An install that fails runs again where it was
// asked, so that what it leaves behind is the test's to see. A root prepared
// by several commands is kept the same way (in the process only), by the
// commands and the environment.
class InstalledRoots {
 public:
  ~InstalledRoots() {
    if (!m_folder.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(m_folder, ignored);
    }
  }

  static InstalledRoots& Get() {
    static InstalledRoots roots;
    return roots;
  }

  std::string Prepare(const std::vector<std::string>& steps, const std::string& root, const std::string& errFile) {
    namespace fs = std::filesystem;
    std::string kind = Environment();
    for (const std::string& step : steps) kind += '\n' + step;
    std::string keptRoot;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      const auto kept = m_prepared.find(kind);
      if (kept != m_prepared.end()) keptRoot = kept->second;
      else if (!EnsureFolder()) return "no folder for the prepared roots";
    }
    if (keptRoot.empty()) {
      // (The steps run without the lock: an install among them takes it.)
      std::string made;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        made = m_folder + "/prepared" + std::to_string(m_preparedCount++);
      }
      for (const std::string& step : steps) {
        const ProgramResult result = RunProgramOrInstall(step, made, errFile);
        if (result.status != 0) {
          std::error_code ignored;
          fs::remove_all(made, ignored);
          return step + ": exit " + std::to_string(result.status) + "\n" + result.out + result.err;
        }
      }
      std::lock_guard<std::mutex> lock(m_mutex);
      keptRoot = m_prepared.emplace(kind, made).first->second;
    }
    if (!HoldsNoneOf(root, keptRoot)) return root + " already holds a machine";
    std::error_code failed;
    fs::create_directories(root, failed);
    if (failed || !CopyMachineRoot(keptRoot, root)) {
      RemoveCopied(root, keptRoot);
      return "the prepared root could not be copied to " + root;
    }
    return {};
  }

  ProgramResult RunProgramOrInstall(const std::string& args, const std::string& root, const std::string& errFile) {
    std::error_code ignored;
    std::filesystem::create_directories(root, ignored);
    return args.rfind("install", 0) == 0 ? Install(args, root, errFile) : RunProgram(Command(args, root), errFile);
  }

  ProgramResult Install(const std::string& args, const std::string& root, const std::string& errFile) {
    namespace fs = std::filesystem;
    const bool copyable = args.rfind("install", 0) == 0 && args.find("--driver") == std::string::npos;
    if (!copyable) return RunProgram(Command(args, root), errFile);
    const std::string kind = args + '\n' + Environment();
    std::lock_guard<std::mutex> lock(m_mutex);
    auto kept = m_kept.find(kind);
    if (kept == m_kept.end()) {
      // A root with the stand-in's bookkeeping folder holds a machine, which
      // the install adds to: that is no install of a kind to keep.
      std::error_code failed;
      if (fs::exists(fs::path(root) / ".pal", failed) || failed || !EnsureFolder())
        return RunProgram(Command(args, root), errFile);
      Kept made;
      const Shared shared = InstallShared(kind, args, errFile, made);
      if (shared == Shared::Failed) return RunProgram(Command(args, root), errFile);
      if (shared == Shared::Unavailable) {
        made.root = m_folder + "/" + std::to_string(m_kept.size());
        made.result = RunProgram(Command(args, made.root), errFile);
        if (made.result.status != 0) {
          std::error_code ignored;
          fs::remove_all(made.root, ignored);
          return RunProgram(Command(args, root), errFile);
        }
      }
      kept = m_kept.emplace(kind, std::move(made)).first;
    }
    const Kept& from = kept->second;
    if (HoldsNoneOf(root, from.root)) {
      std::error_code failed;
      fs::create_directories(root, failed);
      if (!failed && CopyMachineRoot(from.root, root)) {
        ProgramResult result = from.result;
        result.out = Replaced(result.out, from.root, root);
        result.err = Replaced(result.err, from.root, root);
        std::ofstream(errFile, std::ios::binary) << result.err;
        return result;
      }
      // A copy cut short is cleared away; the install then runs.
      RemoveCopied(root, from.root);
    }
    return RunProgram(Command(args, root), errFile);
  }

 private:
  struct Kept {
    std::string root;
    ProgramResult result;
  };

  static std::string Command(const std::string& args, const std::string& root) {
    return BinaryDir() + "/bin/otprint " + args + " --root " + ShellQuote(root);
  }

  // Whether `root` is missing or a folder that holds nothing of the names at
  // the top of the kept root `kept` (a machine root installed before does).
  static bool HoldsNoneOf(const std::string& root, const std::string& kept) {
    namespace fs = std::filesystem;
    std::error_code failed;
    if (!fs::exists(root, failed)) return !failed;
    if (!fs::is_directory(root, failed) || failed) return false;
    for (fs::directory_iterator it(kept, failed), end; !failed && it != end; it.increment(failed))
      if (fs::exists(fs::path(root) / it->path().filename(), failed) || failed) return false;
    return !failed;
  }

  static void RemoveCopied(const std::string& root, const std::string& kept) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    for (fs::directory_iterator it(kept, ignored), end; !ignored && it != end; it.increment(ignored))
      fs::remove_all(fs::path(root) / it->path().filename(), ignored);
  }

  // The environment but OT_SYSROOT, which each test's own machine root sets:
  // otprint takes --root, which the command always passes, over it, and
  // with it in the kind no test could copy another's install.
  static std::string Environment() {
    std::vector<std::string> all;
    for (char** e = environ; *e != nullptr; ++e)
      if (std::string_view(*e).rfind("OT_SYSROOT=", 0) != 0) all.emplace_back(*e);
    std::sort(all.begin(), all.end());
    std::string joined;
    for (const std::string& e : all) joined += e + '\n';
    return joined;
  }

  static std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
    return text;
  }

  enum class Shared { Unavailable, Failed, Ready };

  // The run's kept install of the kind, made here when no program of the run
  // has made it yet. Unavailable outside a ctest run, or when the folder
  // cannot be used; Failed when the install failed (nothing is kept).
  Shared InstallShared(const std::string& kind, const std::string& args, const std::string& errFile, Kept& out) {
    namespace fs = std::filesystem;
    const char* run = std::getenv("OT_RUN_SCRATCH");
    if (run == nullptr || *run == '\0') return Shared::Unavailable;
    // FNV-1a names the kind's folder; the folder keeps the kind itself, so
    // two kinds of one name never share a root.
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : kind) hash = (hash ^ c) * 1099511628211ull;
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    const fs::path folder = fs::path(run) / "otprint-installs" / name;
    std::error_code failed;
    fs::create_directories(folder, failed);
    if (failed) return Shared::Unavailable;
    const int lock = ::open((folder / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) return Shared::Unavailable;
    int locked = 0;
    while ((locked = ::flock(lock, LOCK_EX)) != 0 && errno == EINTR) {
    }
    Shared outcome = Shared::Unavailable;
    out.root = (folder / "root").string();
    const auto write = [&](const char* file, const std::string& text) {
      std::ofstream stream(folder / file, std::ios::binary | std::ios::trunc);
      stream << text;
      stream.close();
      return !stream.fail();
    };
    if (locked != 0) {
      // No lock, no sharing.
    } else if (fs::exists(folder / "done", failed)) {
      if (ReadWholeFile((folder / "kind").string()) == kind) {
        out.result.status = 0;
        out.result.out = ReadWholeFile((folder / "out").string());
        out.result.err = ReadWholeFile((folder / "err").string());
        outcome = Shared::Ready;
      }
    } else if (!failed) {
      // A program that stopped halfway left no mark: its root goes.
      fs::remove_all(out.root, failed);
      out.result = RunProgram(Command(args, out.root), errFile);
      if (out.result.status != 0) {
        outcome = Shared::Failed;
      } else if (write("kind", kind) && write("out", out.result.out) && write("err", out.result.err) &&
                 write("done", "")) {
        outcome = Shared::Ready;
      }
      if (outcome != Shared::Ready) fs::remove_all(out.root, failed);
    }
    ::close(lock);
    return outcome;
  }

  bool EnsureFolder() {
    if (!m_folder.empty()) return true;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/otprint-installs.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    m_folder = pattern;
    return true;
  }

  std::mutex m_mutex;
  std::string m_folder;
  std::map<std::string, Kept> m_kept;
  std::map<std::string, std::string> m_prepared;  // the steps and environment: the kept root
  int m_preparedCount = 0;
};

}  // namespace

ProgramResult RunOtprint(const std::string& args, const std::string& root, const std::string& errFile) {
  return InstalledRoots::Get().Install(args, root, errFile);
}

std::string PrepareRoot(const std::vector<std::string>& steps, const std::string& root, const std::string& errFile) {
  return InstalledRoots::Get().Prepare(steps, root, errFile);
}

}  // namespace ottest
