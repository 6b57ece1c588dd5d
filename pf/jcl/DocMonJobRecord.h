#pragma once
// The record of one print job for the document-monitor client: two chained
// blocks (the job and its one destination) in the layout the client reads,
// the identifiers the client made for the job, and the calls that hand it
// over. Users construct it, Begin it with the job's record, Execute it when
// it holds a client, run the monitor (DocMonExec) when the client accepted
// it, and Reset it. Nothing is reported to the user: without a client the
// job simply goes on unmonitored.

#include <array>
#include <string_view>

#include <windows.h>
#include "pf/common/DocMon.h"

namespace Otpf {

class CJobInfoRecord;
class IDeviceModelMgr;

// The job kind the client is told, by the job type (job-information item 17).
enum DocMonJobKind : UINT32 {
  kDocMonJobNormal = 0,
  kDocMonJobFax = 1,
  kDocMonJobSecure = 3,
  kDocMonJobSample = 4,
  kDocMonJobDelayed = 5,
  kDocMonJobFaxDese = 6,  // a fax job whose text carries the "@DESE" attribute
  kDocMonJobForm = 8,
  kDocMonJobMailBox = 9,
};

struct DocMonJobKindRow {
  const char* jobType;
  UINT32 kind;
};
inline constexpr std::array<DocMonJobKindRow, 6> kDocMonJobKinds = {{
    {"SecurePrint", kDocMonJobSecure},
    {"SamplePrint", kDocMonJobSample},
    {"DelayedPrint", kDocMonJobDelayed},
    {"SaveToMailBox", kDocMonJobMailBox},
    {"Form", kDocMonJobForm},
    {"Fax", kDocMonJobFax},
}};

// The kind of a job type; a fax job is refined by its fax text afterwards.
UINT32 GetDocMonJobKind(std::string_view jobType);
// True when a line of the fax text (lines end at a line feed; the last may
// have none) begins with the "@DESE" job attribute.
bool HasDocMonDeseLine(std::string_view faxText);

class CDocMonJobRecord {
 public:
  static constexpr size_t kIdSize = 64;
  // Item 10 takes "client.job" only with its terminator in this many bytes.
  static constexpr size_t kDocMonNameBytes = 128;

  CDocMonJobRecord();
  ~CDocMonJobRecord();
  CDocMonJobRecord(const CDocMonJobRecord&) = delete;
  CDocMonJobRecord& operator=(const CDocMonJobRecord&) = delete;

  // Connects to the client, has it make the job's identifiers and fills the
  // blocks from the record and the manager's settings; writes "client.job"
  // back as item 10. False (and the record reset) without a client or
  // identifiers.
  bool Begin(CJobInfoRecord* record, IDeviceModelMgr* manager);
  // Completes the times, chains the blocks and hands them to the client.
  void Execute();
  // Releases the client and returns to the constructed state.
  void Reset();

  bool HasClient() const { return m_client != nullptr; }
  bool IsAccepted() const { return m_accepted; }
  DocMonHandle GetClient() const { return m_client; }
  const DocMonRecordHead& GetHead() const { return m_head; }
  const DocMonDestinationEntry& GetEntry() const { return m_entry; }
  const char* GetClientId() const { return m_clientId; }
  WORD GetDelayedTime() const { return m_delayedTime; }

 private:
  void Clear();

  DocMonHandle m_client = nullptr;
  DocMonRecordHead m_head;
  DocMonDestinationEntry m_entry;
  char m_clientId[kIdSize];
  bool m_accepted = false;
  WORD m_delayedTime = 0;  // hours in the high byte, minutes in the low
};

}  // namespace Otpf
