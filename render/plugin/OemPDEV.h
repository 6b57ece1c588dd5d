#pragma once
// The PDEV object of one device context: it ties the context's printer,
// devmodes and device description to a device model manager with the
// device-data adapters, keeps the private devmode the context was enabled
// with, and owns the job's document information and (through the engine)
// the engine context. The core hands it back in every call as the device
// object's pdevOEM.

#include <memory>
#include <string>

#include <prcomoem.h>
#include <windows.h>
#include "pf/ddm/DeviceModelMgrDdm.h"
#include "render/bridge/PdevView.h"
#include "render/plugin/DocumentInfo.h"
#include "render/plugin/EngineEntry.h"

namespace Otpf {
class CDeviceDescription_PlugIn;
}

namespace Otrender {

// COemUni3's cache of the last GetPDEVAdjustment answer, in device pixels.
struct AdjustmentCache {
  DWORD valid = 0;
  LONG printableWidth = 0;
  LONG printableHeight = 0;
  LONG paperWidth = 0;
  LONG paperHeight = 0;
};

class COemPDEVBase : public PdevView {
 public:
  explicit COemPDEVBase(HANDLE printer) : m_printer(printer) {}
  // Deletes the document information and the private devmode copy; the
  // engine context is freed by DisablePDEV, not here.
  virtual ~COemPDEVBase();
  COemPDEVBase(const COemPDEVBase&) = delete;
  COemPDEVBase& operator=(const COemPDEVBase&) = delete;

  virtual const BYTE* GetPrivateDevmode() const { return m_privateDevmode.get(); }
  DocumentInfoBase* GetDocumentInfo() const override { return m_documentInfo.get(); }
  // Called on the new object of a reset: takes the old one's job (document
  // information, constraint handler, job flags). False when the manager
  // cannot be reopened.
  virtual bool TakeOverJob(COemPDEVBase* old);
  // Keeps a copy of the printer's private devmode size. Refused (false, the
  // old copy kept) for a null devmode or one without the plug-in's
  // signature and a size word of at least the printer's size.
  virtual bool SetPrivateDevmode(const BYTE* devmode);
  Otpf::CDeviceModelMgrDdm* GetDeviceModelMgr() const override = 0;
  virtual bool MoveConstraintHandler(COemPDEVBase* other) = 0;
  // Same signature, version, printer size and bytes as the kept copy.
  virtual bool IsSamePrivateDevmode(const BYTE* devmode) const;

  HANDLE Printer() const override { return m_printer; }
  // The printer's private devmode size (0 when it cannot be had).
  DWORD PrivateDevmodeSize() const;
  Otpf::CDeviceDescription_PlugIn* Description() const override { return m_description; }
  void SetDescription(Otpf::CDeviceDescription_PlugIn* description) { m_description = description; }
  EnginePdev* Engine() const override { return m_engine; }
  void SetEngine(EnginePdev* engine) { m_engine = engine; }
  void SetDocumentInfo(std::unique_ptr<DocumentInfoBase> info) { m_documentInfo = std::move(info); }
  DWORD DocumentStartState() const { return m_documentStartState; }
  void SetDocumentStartState(DWORD state) { m_documentStartState = state; }
  DWORD NoOutputJob() const { return m_noOutputJob; }
  void SetNoOutputJob(DWORD flag) { m_noOutputJob = flag; }
  // The job-information file a no-output job writes its job data into,
  // open from its file escape to its job-data escape; closing it releases it.
  HANDLE JobInfoStream() const { return m_jobInfoStream; }
  void SetJobInfoStream(HANDLE file);

 protected:
  std::unique_ptr<DocumentInfoBase> m_documentInfo;
  DWORD m_documentStartState = 0;
  DWORD m_noOutputJob = 0;
  HANDLE m_printer;
  std::unique_ptr<BYTE[]> m_privateDevmode;
  Otpf::CDeviceDescription_PlugIn* m_description = nullptr;
  EnginePdev* m_engine = nullptr;
  mutable DWORD m_privateSize = 0;  // the printer's, read once
  HANDLE m_jobInfoStream = nullptr;
};

class COemPDEVUni : public COemPDEVBase {
 public:
  explicit COemPDEVUni(HANDLE printer) : COemPDEVBase(printer) {}
  ~COemPDEVUni() override;

  Otpf::CDeviceModelMgrDdm* GetDeviceModelMgr() const override { return m_manager.get(); }
  // Moves the other object's constraint handler to this object's manager
  // and binds it there. A handler of another kind stays where it is
  // (false); it has one owner at any time.
  bool MoveConstraintHandler(COemPDEVBase* other) override;

  void SetDeviceModelMgr(std::unique_ptr<Otpf::CDeviceModelMgrDdm> manager) { m_manager = std::move(manager); }
  const std::string& OutputColor() const { return m_outputColor; }
  void SetOutputColor(std::string value) { m_outputColor = std::move(value); }

 private:
  std::unique_ptr<Otpf::CDeviceModelMgrDdm> m_manager;
  std::string m_outputColor;
};

// EnablePDEV's body: a PDEV object bound to the context (null for a null
// device object, no memory, or a manager that cannot be made), with the
// engine's context, which may be null.
COemPDEVUni* OEMEnablePDEV(PDEVOBJ pdevobj, PWSTR printerName, ULONG patternCount, HSURF* patterns,
                           ULONG gdiInfoSize, GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo,
                           DRVENABLEDATA* enableData, IPrintCoreHelperUni* coreHelper, AdjustmentCache* cache);
// GetPDEVAdjustment's body: GetSurfaceSize through a PDEV object made for
// this call, which fills the cache on success.
int OEMGetPDEVAdjustment(PDEVOBJ pdevobj, HANDLE engine, HANDLE printer, IPrintCoreHelperUni* coreHelper,
                         LONG* printableWidth, LONG* printableHeight, SIZEL* paper, AdjustmentCache* cache);
// Keeps the OutputColor value when "ApplicationSpecifyDmColor" is "On".
void ApplyApplicationSpecifyDmColor(COemPDEVUni* pdev);
// The public devmode to the debug log, as its level's bits 1 and 2 ask.
void LogDevmodeState(std::ostream& log, const DEVMODEW* devmode);

}  // namespace Otrender
