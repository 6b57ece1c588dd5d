#include "tools/otprint/Header.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "pf/ddm/JobInfoRecord.h"
#include "pf/jcl/JclMaker.h"
#include "pf/model/ModelQueries.h"

namespace otprint {
namespace {

constexpr std::string_view kMask = "********";

// The line prefixes whose value is a password or its scrambled form; the
// value runs to the closing quote, or to the end of the line.
constexpr std::string_view kSecretPrefixes[] = {
    "@PJL SET HOLDENCRYPTKEY=\"",
    "@PJL SET BOXENCRYPTKEY=\"",
    "@PJL SET JOBATTR=\"@JOEP=",
    "@PJL SET JOBATTR=\"@ACEP=",
};

std::string MaskLine(std::string_view line) {
  for (const std::string_view prefix : kSecretPrefixes) {
    if (line.substr(0, prefix.size()) != prefix) continue;
    std::string_view rest = line.substr(prefix.size());
    // What follows the value: its closing quote and the terminator.
    size_t end = rest.rfind('"');
    if (end == std::string_view::npos) end = rest.find_first_of("\r\n");
    if (end == std::string_view::npos) end = rest.size();
    if (end == 0) return std::string(line);
    std::string masked(prefix);
    masked.append(kMask).append(rest.substr(end));
    return masked;
  }
  return std::string(line);
}

}  // namespace

bool BuildJobHeader(HANDLE printer, Otpf::IDeviceModelMgr& manager, std::string& header, std::string& error) {
  // As at the start of a job: the constraints' final solutions in memory.
  manager.ApplyFinalSolutions();
  Otpf::CJobInfoRecord record;
  if (!record.IsUsable()) {
    error = "no memory for the job record";
    return false;
  }
  record.SetDeviceModelMgr(&manager);
  record.SetUtf8(Otpf::IsPjlUtf8OfModel(&manager));
  record.Build(printer);
  record.SetItemString(Otpf::kJobItemDocument, kHeaderDocumentName);
  // No pages are rendered, so there is no booklet subset count to give.
  Otpf::CJclMaker maker(&manager, &record, nullptr);
  header.clear();
  if (!maker.WriteJobHeader(header)) {
    error = "no memory for the header";
    return false;
  }
  return true;
}

std::string MaskHeaderSecrets(const std::string& header) {
  std::string out;
  out.reserve(header.size());
  size_t start = 0;
  while (start < header.size()) {
    size_t end = header.find('\n', start);
    end = end == std::string::npos ? header.size() : end + 1;
    out += MaskLine(std::string_view(header).substr(start, end - start));
    start = end;
  }
  return out;
}

bool WriteOwnerOnlyFile(const std::string& path, const std::string& bytes, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // A file that was there keeps its old mode on open: narrow it first.
  bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    ok = written > 0;
    if (ok) done += static_cast<size_t>(written);
  }
  const int saved = errno;
  if (::close(fd) != 0) ok = false;
  if (!ok) error = "cannot write " + path + ": " + std::strerror(saved != 0 ? saved : errno);
  return ok;
}

}  // namespace otprint
