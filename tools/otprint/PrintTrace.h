#pragma once
// `otprint print --verbose`: the document events of the job's device
// context as the core raises them, in order (marked when the driver's
// plug-in did not ask for one), and after each what the plug-in reported
// doing in it: at STARTDOCPOST the job-data records it sent (kind and size)
// and their route. Events of another context the plug-in opens meanwhile
// are marked with what it is: an auxiliary job once a document starts on
// it, else a printer context of the driver's own (the watermark code's,
// which draws for the job without a document). An escape that the plug-in
// did not ask to see is left out: every escape raises one.

#include <cstddef>
#include <ostream>
#include <set>

#include <windows.h>

namespace otprint {

class CDocumentEventTrace {
 public:
  // Traces the contexts made while it lives onto `out`.
  explicit CDocumentEventTrace(std::ostream& out);
  ~CDocumentEventTrace();
  CDocumentEventTrace(const CDocumentEventTrace&) = delete;
  CDocumentEventTrace& operator=(const CDocumentEventTrace&) = delete;

 private:
  void OnEvent(HDC hdc, int event, bool sent, int answer);

  std::ostream& m_out;
  HDC m_job = nullptr;  // the first context's handle, once known
  bool m_jobCreated = false;
  std::set<HDC> m_documents;  // the other contexts a document started on
  size_t m_debugLines = 0;
};

// The print core's name of a document event ("STARTDOCPOST").
const char* DocumentEventText(int event);

}  // namespace otprint
