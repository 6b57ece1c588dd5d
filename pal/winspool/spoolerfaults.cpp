// A test setting of the machine root: failures the spooler answers once, as
// a full disk or a job deleted meanwhile would make them. The file
// "spoolerfaults.txt" in the machine root holds one line per pending
// failure: the call, the Win32 error and the printer's name (UTF-8),
// separated by single spaces (for a short write, "WritePrinterShort" and the
// byte count in place of the error). A failure is taken off when it fires.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "pal/base/hostfile.h"
#include "pal/base/machine.h"
#include "pal/base/stagedfile.h"
#include "pal/base/utf.h"
#include "pal/winspool/spooler_internal.h"
#include "pal/winspool/spoolerinstall.h"

namespace pal::spl {
namespace {

std::mutex g_faultLock;
// Failures set by this process so far.
std::atomic<uint64_t> g_faultsSet{0};

std::string FaultFile() {
  const std::string root = MachineRoot();
  return root.empty() ? std::string() : root + "/spoolerfaults.txt";
}

}  // namespace

bool TakeSpoolerFault(const WString& printerName, const char* call, DWORD& error) {
  const std::string path = FaultFile();
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;  // the usual case: no faults set
  std::lock_guard<std::mutex> guard(g_faultLock);
  std::ifstream in(path);
  std::vector<std::string> kept;
  bool found = false;
  const std::string printer = utf::ToUtf8(printerName);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string name;
    DWORD code = 0;
    fields >> name >> code;
    std::string rest;
    std::getline(fields, rest);
    if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
    if (!found && fields && name == call && rest == printer) {
      found = true;
      error = code;
      continue;
    }
    kept.push_back(line);
  }
  in.close();
  if (!found) return false;
  if (kept.empty()) {
    std::remove(path.c_str());
  } else {
    std::string text;
    for (const std::string& line : kept) text += line + '\n';
    DWORD failed = 0;
    ReplaceFileContents(path, text.data(), text.size(), failed, 0600);
  }
  return true;
}

bool WriteFaultsPossible(PrinterHandle& handle) {
  const uint64_t generation = g_faultsSet.load();
  if (handle.faultGeneration != generation) {
    handle.faultGeneration = generation;
    const std::string path = FaultFile();
    struct stat st {};
    handle.faultFileSeen = !path.empty() && ::stat(path.c_str(), &st) == 0;
  }
  return handle.faultFileSeen;
}

}  // namespace pal::spl

namespace pal {

BOOL SetSpoolerFault(LPCWSTR printerName, const char* call, DWORD error) {
  const std::string path = spl::FaultFile();
  if (!printerName || !call || path.empty()) return FALSE;
  std::lock_guard<std::mutex> guard(spl::g_faultLock);
  // Added to, never through a link at the name.
  const FileDescriptor out(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  const std::string line = std::string(call) + ' ' + std::to_string(error) + ' ' + utf::ToUtf8(printerName) + '\n';
  const bool written = out.Get() >= 0 && ::write(out.Get(), line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ++spl::g_faultsSet;
  return written ? TRUE : FALSE;
}

BOOL SetSpoolerShortWrite(LPCWSTR printerName, DWORD bytes) {
  return SetSpoolerFault(printerName, "WritePrinterShort", bytes);
}

}  // namespace pal
