#pragma once
// What the engine's stages read of the PDEV object of a device context: its
// engine context, printer, device description and device model manager, and
// the part of the job's document information the job steps use. The module's PDEV objects
// (render/plugin/OemPDEV.h) are one; the stages below the module name only
// this.

#include <windows.h>
#include "pf/ddm/DeviceModelMgrDdm.h"
#include "pf/ddm/JobInfoRecord.h"

namespace Otpf {
class CDeviceDescription_PlugIn;
}

namespace Otrender {

// The job's record as the user-interface plug-in sent it and the flags of
// the job's progress; the module's document information holds the rest.
struct JobDocument {
  // Flag bytes: the second is "job record loaded", the fourth "page started".
  BYTE m_flags[4] = {};
  bool PageStarted() const { return m_flags[3] != 0; }
  bool JobRecordLoaded() const { return m_flags[1] != 0; }

  // The job's record: the one the user-interface plug-in sent ("job record
  // loaded"), else the one the job header's bridge makes for the printer.
  Otpf::CJobInfoRecord m_jobRecord;

  // The two values of record 0x2007.
  DWORD m_jobValues[2] = {};
};

struct EnginePdev;

class PdevView {
 public:
  virtual ~PdevView() = default;
  // The engine context of the device context (render/base/EnginePdev.h);
  // null before the engine made one.
  virtual EnginePdev* Engine() const = 0;
  virtual HANDLE Printer() const = 0;
  virtual Otpf::CDeviceDescription_PlugIn* Description() const = 0;
  virtual Otpf::CDeviceModelMgrDdm* GetDeviceModelMgr() const = 0;
  // Null before the job's document information is made.
  virtual JobDocument* GetDocumentInfo() const = 0;
};

}  // namespace Otrender
