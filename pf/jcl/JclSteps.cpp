/*
 * Writes the exit sequence, job mode, language, end of job, code set and job comments of a print
 * job header. Each Write works on the caller's string and picks its text by the PDL kind, job
 * kind, flags and manager held by the emitter base. The code-set and comment steps leave the
 * string unchanged when they do not apply or when their data is missing or refused.
 */
#include "pf/jcl/JclSteps.h"

#include <cstdio>

#include "pf/model/ModelQueries.h"
#include "pf/ddm/CheckStringCode.h"
#include "pf/ddm/JobInfoRecord.h"

namespace Otpf {

namespace {

// The document name fits 260 characters and the terminator; a longer one
// counts as empty.
constexpr DWORD kDocumentNameChars = 261;

}  // namespace

void EmitUel::Write(std::string& out) { out.append("\x1B%-12345X"); }

void EmitJobMode::Write(std::string& out) {
  WriteCommand(out, GetJobKind() == kJclJobFax ? "JOB MODE=DIRECTFAX" : "JOB MODE=PRINTER");
}

void EmitEnterLanguage::Write(std::string& out) {
  switch (m_pdlKind) {
    case kJclPdlPostScript: WriteCommand(out, "ENTER LANGUAGE=POSTSCRIPT"); break;
    case kJclPdlPclXl: WriteCommand(out, "ENTER LANGUAGE=PCLXL"); break;
    case kJclPdlRzl: WriteCommand(out, "ENTER LANGUAGE=RZL"); break;
    default: out.append(m_terminator); break;
  }
}

void EmitEoj::Write(std::string& out) { WriteCommand(out, "EOJ"); }

void EmitCodeSet::Write(std::string& out) {
  const char* name = nullptr;
  if (m_pjlUtf8) {
    name = "UTF8";
  } else {
    UINT codePage = GetDeviceCodePage(m_manager);
    // A device code page of 0 gives no page to name, so the system's ANSI page stands in.
    if (codePage == 0) codePage = GetACP();
    name = JclCodeSetName(codePage);
  }
  if (name) WriteSetVariable(out, "STRINGCODESET", name, false);
}

void EmitDateTime::Write(std::string& out) {
  if (m_pdlKind != kJclPdlPclXl || GetJobKind() == kJclJobForm) return;
  struct tm local {};
  if (!GetJclLocalTime(local)) return;
  char text[48];
  // struct tm counts months from 0 and years from 1900, so 0 and 125 print as 01 and 2025.
  std::snprintf(text, sizeof(text), "DATE=%02d/%02d/%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  WriteComment(out, text);
  std::snprintf(text, sizeof(text), "TIME=%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  WriteComment(out, text);
}

void EmitDocumentName::Write(std::string& out) {
  if (m_pdlKind != kJclPdlPclXl || GetJobKind() == kJclJobForm) return;
  WString name;
  if (m_record && m_record->IsItemPresent(kJobItemDocument)) {
    WCHAR buffer[kDocumentNameChars] = {};
    if (m_record->GetItemWide(kJobItemDocument, buffer, sizeof(buffer))) name = buffer;
  }
  WORD reason = 0;
  // The name passes the text rule, then the device's limits, and only then becomes bytes; a
  // refusal at any point writes no line at all.
  if (!CheckText(kJclTextDocumentName, name, reason)) return;
  if (!CCheckStringCode(m_manager, "PJLInfo", "ACNA").ToDeviceCodePage(name, false)) return;
  std::string bytes;
  if (!ToCodeSet(name, bytes)) return;
  WriteLine(out, "COMMENT DNAME=", bytes, "");
}

}  // namespace Otpf
