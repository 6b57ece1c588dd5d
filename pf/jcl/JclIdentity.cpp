#include "pf/jcl/JclIdentity.h"

#include "pf/common/LocaleHelpers.h"
#include "pf/common/UserName.h"
#include "pf/ddm/CheckStringCode.h"
#include "pf/ddm/JobInfoRecord.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

namespace {

constexpr char kUnknownHost[] = "UnknownHost";

// Wide buffers of the record's texts, in bytes: the names of the account
// prompt and the document name fit 260 characters and the terminator, the
// computer name 15.
constexpr DWORD kNameBytes = 522;
constexpr DWORD kHostBytes = 32;

// The buffer has one zero element more than the call is told about, so the text ends even if the
// item fills all its bytes. On failure the text is left empty.
bool ReadItemWide(const CJobInfoRecord* record, DWORD id, DWORD bytes, WString& text) {
  text.clear();
  if (!record || !record->IsItemPresent(id)) return false;
  std::vector<WCHAR> buffer(bytes / sizeof(WCHAR) + 1, 0);
  if (!record->GetItemWide(id, buffer.data(), bytes)) return false;
  text = buffer.data();
  return true;
}

// An account-prompt item (32 or 33) when item 26 gives it, at most 522 bytes
// long; empty otherwise.
bool ReadPromptItem(const CJobInfoRecord* record, DWORD id, WString& text) {
  // An item over the limit is refused, not cut. The last element of the buffer lies beyond the
  // size passed on and stays zero as a terminator.
  text.clear();
  if (!record || record->GetItemSize(id) > kNameBytes) return false;
  WCHAR buffer[kNameBytes / sizeof(WCHAR) + 1] = {};
  if (!record->TestBlockFlag(id, buffer, kNameBytes)) return false;
  text = buffer;
  return !text.empty();
}

}  // namespace

// JCID -------------------------------------------------------------------------------------

void EmitJcid::Write(std::string& out) {
  // The job id is tried whenever the monitor path wrote no line, also when it had an id but
  // WriteClientId failed.
  if (!JcidFromDocumentMonitor(out)) JcidFromJobId(out);
}

bool EmitJcid::JcidFromDocumentMonitor(std::string& out) {
  std::string use;
  // Only the exact word "Off" turns the monitor off; another readable option counts as in use.
  if (!m_manager || FAILED(m_manager->GetOptionString("UseDocumentMonitor", use)) || use == "Off") return false;
  WString id;
  return ReadRecordText(kJobItemDocMonName, id) && !id.empty() && WriteClientId(out, id);
}

bool EmitJcid::JcidFromJobId(std::string& out) {
  WString id;
  if (!ReadOptionText("JobID", id) || id.empty()) return false;
  return WriteClientId(out, id);
}

bool EmitJcid::WriteClientId(std::string& out, const WString& id) { return WriteJobAttributeWide(out, "JCID", id); }

// Job owner, LUNA, CNAM ----------------------------------------------------------------------

void EmitJobOwner::Write(std::string& out) {
  WString text;
  if (!ReadRecordText(kJobItemHostString, text) || text.empty()) return;
  std::string bytes;
  const CWipeOnExit wipe(bytes);
  if (ToCodeSet(text, bytes, JclUnmappable::kLeaveOut, "job owner")) WriteJobAttributeText(out, bytes);
}

void EmitUserName::Write(std::string& out) {
  WString login;
  // A prompt login settles the step: when it cannot stand in a line, "UnknownUser" is written and
  // the record's user name is not tried.
  if (ReadPromptItem(m_record, kJobItemEscapeLoginName, login)) {
    WriteJobAttributeWide(out, "LUNA", IsPjlSafeText(login) ? login : WString(u"UnknownUser"),
                          JclUnmappable::kLeaveOut);
    return;
  }
  WString user;
  if (!ReadRecordText(kJobItemUser, user) || user.empty()) return;
  if (IsBlankText(user) || !IsPjlSafeText(user)) {
    WriteJobAttribute(out, "LUNA", kUnknownUser);
    return;
  }
  WriteJobAttributeWide(out, "LUNA", user, JclUnmappable::kLeaveOut);
}

void EmitHostName::Write(std::string& out) {
  WString host;
  // The result is not checked: a missing name leaves the host empty and goes through the same
  // checks below.
  ReadItemWide(m_record, kJobItemHost, kHostBytes, host);
  WORD maximum = 0;
  // Without a readable limit there is no CNAM line at all, not even the unknown host.
  if (!ReadMaxLength("PJLInfo", "CNAM", maximum)) return;
  // Must come before CheckText, which looks the host name up under the same key.
  SetTextMaxLength(kJclTextHostName, maximum);
  WORD reason = 0;
  if (!CheckText(kJclTextHostName, host, reason) || !IsPjlSafeText(host) ||
      !CCheckStringCode(m_manager, "PJLInfo", "CNAM").ToDeviceCodePage(host, false)) {
    WriteJobAttribute(out, "CNAM", kUnknownHost);
    return;
  }
  WriteJobAttributeWide(out, "CNAM", host);
}

// JOBNAME, ACNA --------------------------------------------------------------------------------

bool CJclDocumentNameEmitter::IsPrinterNotSameAsMf() const {
  // A printer that does not follow the multifunction devices still takes its limits from
  // "PJLInfo"; what differs for it is that ReadAutomaticName drops an overlong name.
  return IsOption("pfsst_DeviceType", "Printer") && !IsOption("pfsst_PJLDocNameSameAsMF_Ponly", "True");
}

const char* CJclDocumentNameEmitter::DocumentNameFeature() const {
  return IsOption("pfsst_DeviceType", "Printer") && IsOption("pfsst_PJLDocNameSameAsMF_Ponly", "True")
             ? "MFPJLInfo_Ponly"
             : "PJLInfo";
}

// A true result with an empty name means the name was refused, so callers test both.
bool CJclDocumentNameEmitter::ReadAutomaticName(const char* token, WORD key, WString& name) {
  name.clear();
  WORD maximum = 0;
  if (!ReadMaxLength(DocumentNameFeature(), token, maximum)) return false;
  if (!SetTextMaxLength(key, maximum)) return false;
  ReadItemWide(m_record, kJobItemDocument, kNameBytes, name);
  size_t length = name.size();
  // Without UTF-8 the limit is compared with bytes in the device's code page, not characters: ten
  // characters of two bytes each count as 20 and exceed a maximum of 16. A name that needs the
  // default character is dropped, as it would arrive changed.
  if (!m_pjlUtf8 && !name.empty()) {
    std::string bytes;
    bool usedDefault = false;
    UINT codePage = GetDeviceCodePage(m_manager);
    if (codePage == 0) codePage = GetACP();
    if (!ToCodePage(name, codePage, bytes, usedDefault) || usedDefault) name.clear();
    length = bytes.size();
  }
  if (name.empty()) return true;
  // An ANSI printer that does not follow the multifunction devices drops a
  // long name rather than cutting it.
  if (!m_pjlUtf8 && IsPrinterNotSameAsMf() && length > maximum) {
    name.clear();
    return true;
  }
  // A line break inside the name would end the PJL line early, so the ACNA name is dropped whole.
  if (key == kJclTextAccountDocument && name.find_first_of(u"\r\n") != WString::npos) {
    name.clear();
    return true;
  }
  WORD reason = 0;
  if (!CheckText(key, name, reason)) name.clear();
  return true;
}

// Other feature sets pass without a check.
bool CJclDocumentNameEmitter::PassesFeatureSetLimits(const char* token, const WString& name) const {
  return !IsOption("pfsst_FeatureSet", "OT") ||
         CCheckStringCode(m_manager, DocumentNameFeature(), token).ToDeviceCodePage(name, false);
}

void EmitJobName::Write(std::string& out) {
  const int kind = GetJobKind();
  if (kind != kJclJobSecure && kind != kJclJobSample && kind != kJclJobDelayed && kind != kJclJobMailBox) return;
  WString name;
  // A manual name is checked against "PJLInfo" under every feature set, while the automatic one
  // uses the feature DocumentNameFeature picks and meets the code page check only under "OT".
  if (IsOption("RetrieveDocType", "Manual")) {
    if (!m_manager || FAILED(Otpf::GetOptionWide(*m_manager, "RetrieveDocName", name)) || name.empty()) return;
    if (!CCheckStringCode(m_manager, "PJLInfo", "JOBNAME").ToDeviceCodePage(name, false)) return;
  } else {
    if (!ReadAutomaticName("JOBNAME", kJclTextJobName, name) || name.empty()) return;
    if (!PassesFeatureSetLimits("JOBNAME", name)) return;
  }
  WriteJobName(out, name);
}

void EmitAccountDocName::Write(std::string& out) {
  WString name;
  // The prompt's document name is written without reading the length limit or the feature set's
  // own limits.
  if (ReadPromptItem(m_record, kJobItemEscapeDocument, name)) {
    WriteJobAttributeWide(out, "ACNA", name);
    return;
  }
  if (!ReadAutomaticName("ACNA", kJclTextAccountDocument, name) || name.empty()) return;
  if (!PassesFeatureSetLimits("ACNA", name)) return;
  WriteJobAttributeWide(out, "ACNA", name);
}

}  // namespace Otpf
