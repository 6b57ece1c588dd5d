#include "pf/jcl/FormFile.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace Otpf {
namespace {

constexpr std::string_view kPrinterLanguage = "@PL>";
constexpr std::string_view kEnterLanguage = "@PJL ENTER LANGUAGE=";
constexpr std::string_view kSummaryEnd = "@PJL COMMENT OTJOBINFO END";
constexpr std::string_view kExitSequence = "%-12345X";
constexpr BYTE kEscape = 0x1B;

bool Follows(const std::vector<BYTE>& bytes, size_t at, std::string_view text) {
  if (bytes.size() - at < text.size()) return false;
  return std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

}  // namespace

bool COtFormFile::OpenForm(LPCWSTR path, int mode, LPCWSTR extension) {
  m_path = path ? WString(path) : WString();
  const bool opened = path && Open(path, mode);
  if (opened) m_extension = extension ? WString(extension) : WString();
  return opened;
}

WString COtFormFile::GetFormName() const {
  const size_t slash = m_path.rfind(W('\\'));
  WString name = slash == WString::npos ? m_path : m_path.substr(slash + 1);
  if (!m_extension.empty() && name.size() >= 4) {
    const size_t at = name.rfind(m_extension);
    if (at != WString::npos && at == name.size() - 4) name.erase(at, m_extension.size());
  }
  return name;
}

bool COtFormFile::LocateBody() {
  m_bodyKind = kFormBodyNone;
  m_bodyStart = m_bodyEndMark = 0;
  m_fileSize = 0;
  if (!IsOpen() || !Seek(0)) return false;
  m_fileSize = GetSize();
  // An exit sequence right after the language line leaves nothing to send:
  // a form without a body is no form.
  if (!FindLanguageLine() || !FindBodyEnd() || GetSendEnd() <= m_bodyStart) {
    m_bodyKind = kFormBodyNone;
    return false;
  }
  return true;
}

// Reads the header a line at a time up to the language line.
bool COtFormFile::FindLanguageLine() {
  std::string line;
  line.reserve(kMaxLine);
  DWORD offset = 0;
  for (;;) {
    const int byte = ReadByte();
    if (byte < 0) return false;  // no language line
    ++offset;
    if (byte != '\n') {
      if (line.size() < kMaxLine) {
        line.push_back(static_cast<char>(byte));
        continue;
      }
      // A full line must end here: with the line feed, or CR LF.
      if (byte != '\r' || ReadByte() != '\n') return false;
      ++offset;
    }
    const std::string_view text(line);
    if (text.starts_with(kPrinterLanguage) || text.starts_with(kEnterLanguage)) {
      m_bodyKind = text.starts_with(kPrinterLanguage) ? kFormBodyPrinterLanguage : kFormBodyEnterLanguage;
      m_bodyStart = offset;
      return true;
    }
    line.clear();
  }
}

// Looks back from the end of the file for the last exit sequence, within
// the tail window and not before the body.
bool COtFormFile::FindBodyEnd() {
  if (m_fileSize <= m_bodyStart) return false;
  const DWORD tailStart = std::max(m_bodyStart, m_fileSize > kTailWindow ? m_fileSize - kTailWindow : 0);
  std::vector<BYTE> tail(m_fileSize - tailStart);
  if (!Seek(tailStart) || Read(tail.data(), static_cast<DWORD>(tail.size())) != tail.size()) return false;
  bool summary = false;
  for (size_t i = tail.size(); i-- > 0;) {
    const BYTE byte = tail[i];
    if (byte == 0) return false;
    if (byte == '\n' && Follows(tail, i + 1, kSummaryEnd)) summary = true;
    if (byte == kEscape && Follows(tail, i + 1, kExitSequence)) {
      m_bodyEndMark = tailStart + static_cast<DWORD>(i);
      if (summary) m_bodyKind = kFormBodyWithSummary;
      return true;
    }
  }
  return false;
}

}  // namespace Otpf
