/*
 * Writes the trace lines of a method call to a log file and keeps the switch that says whether
 * tracing is on. The switch is set from the log level when the handler count reaches 1 and read
 * under the DevMode lock. CCallTrace does not consult it: each object obeys the flag it was
 * constructed with.
 */
#include "ui/shell/CallTrace.h"

#include <iomanip>
#include <ostream>

#include "pf/common/Log.h"
#include "ui/common/ModuleState.h"

namespace Otui {
namespace {

constexpr WCHAR kTraceFile[] = W("DDI_UM_TRACE_LOG.txt");

}  // namespace

CCallTrace::CCallTrace(bool on, const char* method) : m_on(on), m_method(method) {
  if (m_on) Entry(m_method);
}

void CCallTrace::Entry(const std::string& line) const {
  if (!m_on) return;
  Otpf::CLog log(kTraceFile, false);
  log << line << std::endl;
}

void CCallTrace::Exit(const std::string& line) const {
  if (!m_on) return;
  {
    // The inner block closes this log before the next one opens the same file.
    Otpf::CLog log(kTraceFile, true);
    log << line << std::endl;
  }
  Otpf::CLog log(kTraceFile, true);
  // Seconds to microseconds: 0.0025 is written as 2500.000000.
  const double microseconds = static_cast<double>(Otpf::CLog::GetElapsedSeconds()) * 1e6;
  log << m_method << " -> Calling Time is " << std::fixed << std::setprecision(6) << microseconds
      << " microseconds." << std::endl
      << std::endl;
}

void NoteDevmodeHandlerMade() {
  LONG& count = DevModeHandlerCount();
  // Later handlers leave the switch as the first one set it.
  if (++count != 1) return;
  {
    // The level is read by the first log of the process.
    Otpf::CLog probe;
  }
  DevModeTraceSwitch() = (Otpf::CLog::GetLevel() & Otpf::LOG_CALL_TRACE) != 0;
}

bool IsCallTraceOn() {
  std::lock_guard lock(DevModeLock());
  return DevModeTraceSwitch();
}

const char* DeviceCapabilityName(WORD index) {
  // A name's position is its index less 1, so the order must follow the DC_ values.
  static constexpr const char* kNames[] = {
      "DC_FIELDS",         "DC_PAPERS",          "DC_PAPERSIZE",     "DC_MINEXTENT",     "DC_MAXEXTENT",
      "DC_BINS",           "DC_DUPLEX",          "DC_SIZE",          "DC_EXTRA",         "DC_VERSION",
      "DC_DRIVER",         "DC_BINNAMES",        "DC_ENUMRESOLUTIONS", "DC_FILEDEPENDENCIES", "DC_TRUETYPE",
      "DC_PAPERNAMES",     "DC_ORIENTATION",     "DC_COPIES",        "DC_BINADJUST",     "DC_EMF_COMPLIANT",
      "DC_DATATYPE_PRODUCED", "DC_COLLATE",      "DC_MANUFACTURER",  "DC_MODEL",         "DC_PERSONALITY",
      "DC_PRINTRATE",      "DC_PRINTRATEUNIT",   "DC_PRINTERMEM",    "DC_MEDIAREADY",    "DC_STAPLE",
      "DC_PRINTRATEPPM",   "DC_COLORDEVICE",     "DC_NUP",           "DC_MEDIATYPENAMES", "DC_MEDIATYPES",
  };
  // Index 1 gives the first name and 35 the last; 0 and 36 give null.
  if (index < 1 || index > std::size(kNames)) return nullptr;
  return kNames[index - 1];
}

}  // namespace Otui
