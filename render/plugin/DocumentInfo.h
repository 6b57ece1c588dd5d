#pragma once
// The document information of one job: what the user-interface plug-in sent
// for it (by private escape or job-information file) and the job's progress
// flags. Owned by the job's PDEV object and handed to the new one when the
// core resets the device context. Its operations (reading the job data,
// applying settings) come with the private escapes.

#include <vector>

#include <windows.h>
#include "pf/ddm/JobInfoRecord.h"

namespace Otrender {

class DocumentInfoBase {
 public:
  DocumentInfoBase() = default;
  virtual ~DocumentInfoBase() = default;
  DocumentInfoBase(const DocumentInfoBase&) = delete;
  DocumentInfoBase& operator=(const DocumentInfoBase&) = delete;

  // Flag bytes: the second is "job record loaded", the fourth "page started".
  BYTE m_flags[4] = {};
  bool PageStarted() const { return m_flags[3] != 0; }
  bool JobRecordLoaded() const { return m_flags[1] != 0; }

  // The settings received for the job: feature and option texts in pairs,
  // each zero-terminated.
  std::vector<BYTE> m_settingsCopy;

  // The job's record: the one the user-interface plug-in sent ("job record
  // loaded"), else the one the job header's bridge makes for the printer.
  Otpf::CJobInfoRecord m_jobRecord;
};

class DocumentInfoUni : public DocumentInfoBase {};

}  // namespace Otrender
