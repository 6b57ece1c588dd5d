#include "tools/otprint/Header.h"

#include <string_view>

#include "pf/ddm/JobInfoRecord.h"
#include "pf/model/ModelQueries.h"
#include "render/bridge/DeviceModelBridge.h"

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
  // What the rendering plug-in's job-control bridge gives for this record:
  // the special-pages ticket when the device takes one, then the header. No
  // pages are rendered, so there is no booklet subset count to give.
  header.clear();
  if (!Otrender::AppendJobControl(&manager, &record, 1, nullptr, header)) {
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

}  // namespace otprint
