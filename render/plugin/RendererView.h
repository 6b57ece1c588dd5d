#pragma once
// What tests across the plug-ins may see of the renderer behind a device
// context, read only. The core keeps the plug-in's device as an untyped
// pointer; this is the one place outside the plug-in that knows what it
// points to, so a test never casts it or reaches into its members.

#include <windows.h>

namespace Otpf {
class CJobInfoRecord;
class IDeviceModelMgr;
}  // namespace Otpf

namespace Otrender {

class COemPDEVBase;
class DocumentInfoBase;

class RendererView {
 public:
  // `pdevOEM` as the core's device object holds it; null gives an empty view.
  explicit RendererView(void* pdevOEM);

  explicit operator bool() const { return m_device != nullptr; }
  // The job's document information; null before a document starts.
  const DocumentInfoBase* Document() const;
  // The job record, once the document has loaded it; null before.
  const Otpf::CJobInfoRecord* JobRecord() const;
  // What the engine was told of the form file; 0 without an engine.
  DWORD FormFileSwitch() const;
  // The device's settings as its device model answers them.
  Otpf::IDeviceModelMgr* DeviceModelMgr() const;

 private:
  COemPDEVBase* m_device;
};

}  // namespace Otrender
