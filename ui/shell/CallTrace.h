#pragma once
// The call trace of the plug-in's traced methods ("DDI_UM_TRACE_LOG.txt"),
// written only while the DevMode trace switch is on: an entry line with the
// method, entry lines with what it was asked, the exit line with the answer
// and the timing line.

#include <string>

#include <windows.h>

namespace Otui {

class CCallTrace {
 public:
  // Nothing is written when `on` is false.
  CCallTrace(bool on, const char* method);
  CCallTrace(const CCallTrace&) = delete;
  CCallTrace& operator=(const CCallTrace&) = delete;

  bool On() const { return m_on; }
  void Entry(const std::string& line) const;
  // The exit line, then "<method> -> Calling Time is <t> microseconds." and
  // an empty line.
  void Exit(const std::string& line) const;

 private:
  bool m_on;
  std::string m_method;
};

// Reads the trace switch when the first devmode handler of the process is
// made: on while bit 28 of the debug level is set. Under the DevMode lock.
void NoteDevmodeHandlerMade();
bool IsCallTraceOn();

// The standard name of a DC_ index ("DC_FIELDS" .. "DC_MEDIATYPES"); null
// outside 1 to 35.
const char* DeviceCapabilityName(WORD index);

}  // namespace Otui
