/*
 * Writes the banner, request, tab shift and fax parts of the job header. The steps turn options
 * into device words through small tables and take free text from the job record when there is one.
 * Fax jobs go furthest: after their option words, ready-made lines from the record are checked one
 * by one with IsAllowedFaxLine and appended.
 */
#include "pf/jcl/JclRequest.h"

#include <array>
#include <cstdio>

#include "pf/common/TextHelpers.h"
#include "pf/ddm/JobInfoRecord.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/ps/common/DebugLog.h"

namespace Otpf {

namespace {

constexpr std::array<JclOptionWord, 3> kBannerWords = {{
    {"Printer", "DEVICE"},
    {"StartPage", "START"},
    {"None", "OFF"},
}};

// One fax option sets two values at once: "Standard" and "Fine" share resolution 200 and differ
// only in the FARE word.
struct FaxResolutionWords {
  const char* option;
  const char* resolution;
  const char* fare;
};

constexpr std::array<FaxResolutionWords, 4> kFaxResolutions = {{
    {"Standard", "200", "NORMAL"},
    {"Fine", "200", "FINE"},
    {"Superfine400dpi", "400", "SUPERFINE"},
    {"Superfine600dpi", "600", "ULTRAFINE"},
}};

constexpr std::array<JclOptionWord, 3> kFaxReportWords = {{
    {"Always", "ON"},
    {"OnError", "ONERROR"},
    {"NoReport", "OFF"},
}};

constexpr std::array<JclOptionWord, 2> kFaxMarkerWords = {{
    {"On", "ON"},
    {"Off", "OFF"},
}};

// Leading blanks, a sign and decimal digits; 0 for anything else.
int ReadLeadingInt(const std::string& text) {
  // Text after the digits is ignored: " -5 mm" gives -5, while "- 5" gives 0 because no digit
  // follows the sign. A plus is taken off before ParseDecimalInt sees the number.
  size_t pos = text.find_first_not_of(" \t");
  if (pos == std::string::npos) return 0;
  const size_t start = pos;
  if (text[pos] == '-' || text[pos] == '+') ++pos;
  size_t end = pos;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  if (end == pos) return 0;
  std::string number = text.substr(start, end - start);
  if (number[0] == '+') number.erase(0, 1);
  INT32 value = 0;
  return ParseDecimalInt(number.c_str(), &value) ? value : 0;
}

}  // namespace

void EmitBanner::Write(std::string& out) {
  switch (GetJobKind()) {
    // These kinds get "OFF" whatever "BannerSheet" says.
    case kJclJobSecure:
    case kJclJobDelayed:
    case kJclJobMailBox: WriteJobAttribute(out, "BANR", "OFF"); return;
    case kJclJobFax:
    case kJclJobForm: return;
    default: break;
  }
  WriteOptionWord(out, "BannerSheet", "BANR", kBannerWords);
}

void EmitRequest::Write(std::string& out) {
  if (!m_record) return;
  WString request;
  if (ReadRecordText(kJobItemMailAddress, request) && !request.empty()) WriteJobAttributeWide(out, "JCRQ", request);
}

void EmitTabShift::Write(std::string& out) {
  const int kind = GetJobKind();
  if (kind == kJclJobFax || kind == kJclJobForm || !m_manager) return;
  std::string option;
  if (FAILED(m_manager->GetOptionString("TabMarginShift", option))) return;
  if (option == "NoShift") {
    WriteJobAttribute(out, "TABS", "OFF");
    return;
  }
  // Any option but "NoShift" sends the number, and a value that does not start with one goes out
  // as 0. The buffer has room for the longest case, -2147483648.
  std::string value;
  if (FAILED(m_manager->GetOptionString("TabMarginShiftValue", value))) return;
  char text[16];
  std::snprintf(text, sizeof(text), "%d", ReadLeadingInt(value));
  WriteJobAttribute(out, "TABS", text);
}

bool IsAllowedFaxLine(std::string_view line) {
  if (!line.starts_with("@PJL SET ") && !line.starts_with("@PJL COMMENT ")) return false;
  for (const char c : line) {
    // Where char is signed, a byte from 0x80 up would be negative and count as a control
    // character; the cast keeps such text allowed. Tabs and a carriage return inside the line are
    // refused.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

void EmitFax::Write(std::string& out) {
  if (GetJobKind() != kJclJobFax || !m_manager) return;
  std::string option;
  if (SUCCEEDED(m_manager->GetOptionString("FaxResolution", option))) {
    for (const FaxResolutionWords& row : kFaxResolutions) {
      if (option != row.option) continue;
      WriteSetVariable(out, "RESOLUTION", row.resolution, false);
      WriteJobAttribute(out, "FARE", row.fare);
      break;
    }
  }
  WriteOptionWord(out, "FaxPrintReport", "TRRE", kFaxReportWords);
  WriteOptionWord(out, "FaxSendMarker", "TXHE", kFaxMarkerWords);

  if (!m_record) return;
  const std::string_view lines = m_record->GetItemString(kJobItemFaxText);
  size_t dropped = 0;
  // Text after the last line feed is no whole line and is not written.
  for (size_t start = 0, end; (end = lines.find('\n', start)) != std::string_view::npos; start = end + 1) {
    std::string_view line = lines.substr(start, end - start);
    // A CR left from a CR LF ending would fail the control character check. From "@PJL SET
    // A=1\r\nfoo\nbar" the first line is written with m_terminator as its end, "foo" is counted as
    // dropped, and "bar" is neither.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!IsAllowedFaxLine(line)) {
      ++dropped;
      continue;
    }
    out.append(line).append(m_terminator);
  }
  // The lines may hold the fax numbers and names: only their count is logged.
  if (dropped != 0)
    Otps::Log(Otps::kLogWarn, "JclRequest", __LINE__, "EmitFax", "%zu fax line(s) left out of the header", dropped);
}

}  // namespace Otpf
