/*
 * Collects what the document-monitor client is told about one print job and hands it over in two
 * linked blocks. Begin connects to the client, takes the identifiers it makes and copies in the
 * job's texts and settings; Execute then adds the times and submits the blocks, so it has to
 * follow a successful Begin. The client handle decides the state: Reset releases it and blanks the
 * blocks, and Begin does the same first when the object is used again.
 */
#include "pf/jcl/DocMonJobRecord.h"

#include <cstring>
#include <string>

#include "pf/common/TextHelpers.h"
#include "pf/ddm/JobInfoRecord.h"
#include "pf/ddm/JobOwnerModule.h"
#include "pf/jcl/JclEmitter.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {
namespace {

constexpr std::string_view kDeseLine = "@PJL SET JOBATTR=\"@DESE";

// Fills a text field with at most its size in bytes, cut on a character
// boundary of the ANSI code page; a text that fills it has no terminator.
template <size_t N>
void FillField(char (&field)[N], std::string text) {
  std::memset(field, 0, N);
  text.push_back('\0');
  TruncateMbcsString(static_cast<int>(N), text.data());
  // The length is bounded by N because a text that fills the field has no terminator within it. A
  // three-byte text in an eight-byte field leaves five zero bytes.
  std::memcpy(field, text.data(), strnlen(text.data(), N));
}

// An item's text in the ANSI code page (the record may hold UTF-8).
std::string AnsiItem(const CJobInfoRecord& record, DWORD id) {
  const char* text = record.GetItemString(id);
  return record.IsUtf8() ? Utf8ToAnsi(text) : std::string(text);
}

}  // namespace

UINT32 GetDocMonJobKind(std::string_view jobType) {
  for (const DocMonJobKindRow& row : kDocMonJobKinds)
    if (jobType == row.jobType) return row.kind;
  return kDocMonJobNormal;
}

bool HasDocMonDeseLine(std::string_view faxText) {
  while (!faxText.empty()) {
    const size_t end = faxText.find('\n');
    const std::string_view line = faxText.substr(0, end);
    if (line.starts_with(kDeseLine)) return true;
    if (end == std::string_view::npos) break;
    // Drops the line and its line feed. A text that ends in a line feed leaves an empty view,
    // which ends the loop.
    faxText.remove_prefix(end + 1);
  }
  return false;
}

CDocMonJobRecord::CDocMonJobRecord() { Clear(); }

CDocMonJobRecord::~CDocMonJobRecord() { Reset(); }

// Forgets the handle without releasing it, so a live client must go through Reset.
void CDocMonJobRecord::Clear() {
  m_client = nullptr;
  std::memset(&m_head, 0, sizeof m_head);
  std::memset(&m_entry, 0, sizeof m_entry);
  m_head.size = sizeof(DocMonRecordHead);
  m_head.count = 1;
  m_head.kind = 3;
  m_head.value = 11;
  m_entry.size = sizeof(DocMonDestinationEntry);
  std::memset(m_clientId, 0, sizeof m_clientId);
  m_accepted = false;
  m_delayedTime = 0;
}

void CDocMonJobRecord::Reset() {
  if (m_client) DocMonUninitialize(m_client);
  Clear();
}

bool CDocMonJobRecord::Begin(CJobInfoRecord* record, IDeviceModelMgr* manager) {
  if (m_client) Reset();
  if (!record) return false;
  m_client = DocMonInitializeSimple(0);
  if (!m_client) return false;
  if (!DocMonCreateJobId(m_client, m_entry.textD) || !DocMonCreateClientId(m_client, m_clientId)) {
    Reset();
    return false;
  }
  // Both identifiers are measured with strlen below, so each must end within its 64 bytes.
  m_entry.textD[kIdSize - 1] = 0;
  m_clientId[kIdSize - 1] = 0;

  const std::string port = AnsiItem(*record, kJobItemPort);
  FillField(m_head.textA, port);
  FillField(m_entry.textC, port);
  FillField(m_head.textB, AnsiItem(*record, kJobItemPrinter));
  FillField(m_head.user, AnsiItem(*record, kJobItemUser));
  FillField(m_entry.textE, AnsiItem(*record, kJobItemDocument));
  FillField(m_entry.document, AnsiItem(*record, kJobItemDestination));

  const std::string_view jobType = record->GetItemString(kJobItemJobType);
  m_entry.type = GetDocMonJobKind(jobType);

  const size_t clientLength = std::strlen(m_clientId);
  const size_t jobLength = std::strlen(m_entry.textD);
  // Two identifiers of 63 characters, the longest possible here, need 63 + 1 + 63 + 1 = 128 bytes
  // and just fit. Two empty ones write nothing.
  if (clientLength + jobLength > 0 && clientLength + 1 + jobLength + 1 <= kDocMonNameBytes) {
    const std::string name = std::string(m_clientId) + "." + m_entry.textD;
    record->SetItemString(kJobItemDocMonName, name.c_str());
  }

  std::string staple;
  // Only an answer of "Off" gives 0; no manager, a failed query or another option gives 1.
  m_entry.staple = manager && SUCCEEDED(manager->GetOptionString("StapleInMenu", staple)) && staple == "Off" ? 0 : 1;
  INT32 delayed = 0;
  if (FAILED(GetOptionLeadingDigits(manager, "DelayedPrintTime", delayed))) delayed = 0;
  // For example 3373 is 0x0D2D, which Execute splits into hour 13 and minute 45.
  m_delayedTime = static_cast<WORD>(delayed);

  if (jobType == "Fax") {
    FillField(m_entry.textF, record->GetItemString(kJobItemFaxAnswer1));
    FillField(m_entry.textG, record->GetItemString(kJobItemFaxAnswer2));
    m_entry.type = HasDocMonDeseLine(record->GetItemString(kJobItemFaxText)) ? kDocMonJobFaxDese : kDocMonJobFax;
  }
  return true;
}

void CDocMonJobRecord::Execute() {
  const time_t now = GetJclTime();
  m_entry.value = static_cast<UINT32>(now);
  if (m_entry.type == kDocMonJobDelayed) {
    // The next time the clock shows the delayed hour and minute: a time that
    // has passed today is tomorrow's, by the calendar.
    struct tm when {};
    m_entry.delay = 0;
    if (GetNextLocalTimeAt(m_delayedTime >> 8, m_delayedTime & 0xFF, when)) {
      const time_t at = mktime(&when);
      // At 22:00 a delayed time of 06:30 gives 30600 seconds, if the clocks do not change that
      // night. The delay stays 0 when no time can be worked out.
      if (at != static_cast<time_t>(-1)) m_entry.delay = static_cast<INT32>(at - now);
    }
  }
  m_head.destinations = &m_entry;
  m_accepted = m_client && DocMonSetData(m_client, &m_head) != 0;
}

}  // namespace Otpf
