// The engine's entry points: the job hooks with their frames, over job and
// page control (render/engine); those whose stages have not landed answer
// as their bodies do for a device context without a valid engine context.
// The context's life is render/engine's.

#include "render/plugin/EngineEntry.h"

#include <cstring>
#include <memory>

#include "render/base/PropertyStore.h"
#include "render/bridge/DeviceModelBridge.h"
#include "render/engine/JobControl.h"
#include "render/plugin/OemPDEV.h"
#include "render/plugin/PrivateEscapes.h"

namespace Otrender {
namespace {

template <class Result>
Result NoContext(Result answer) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return answer;
}

COemPDEVBase* PdevOfSurface(const SURFOBJ* surface) {
  if (surface == nullptr) return nullptr;
  const auto* device = reinterpret_cast<const DEVOBJ*>(surface->dhpdev);
  return device != nullptr ? static_cast<COemPDEVBase*>(device->pdevOEM) : nullptr;
}

}  // namespace

EnginePdev* EngineOfDevice(const DEVOBJ* device) {
  if (device == nullptr || device->pdevOEM == nullptr) return nullptr;
  return static_cast<const COemPDEVBase*>(device->pdevOEM)->Engine();
}

BOOL TxtDrawText(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
  return NoContext<BOOL>(FALSE);
}

IFIMETRICS* DrvQueryFont(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR* pid) {
  if (pid != nullptr) *pid = 0;
  return NoContext<IFIMETRICS*>(nullptr);
}

PVOID DrvQueryFontTree(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*) { return NoContext<PVOID>(nullptr); }

LONG DrvQueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
  return NoContext<LONG>(-1);  // FD_ERROR
}

BOOL DrvQueryAdvanceWidths(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG) { return NoContext<BOOL>(FALSE); }

ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return NoContext<ULONG>(0); }

namespace UNI {

BOOL OEMStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  COemPDEVBase* pdev = PdevOfSurface(pso);
  if (pdev != nullptr) {
    if (Otpf::IDeviceModelMgr* manager = pdev->GetDeviceModelMgr()) {
      manager->ApplyFinalSolutions();
      if (EnginePdev* context = pdev->Engine(); PdevIsValid(context)) PropLoadCache(context, TRUE);
    }
    if (dwJobId != 0) {
      pdev->SetDocumentInfo(std::make_unique<DocumentInfoUni>());
      char value[16] = {};
      if (DmGetFeatureValue(static_cast<COemPDEVUni*>(pdev), "DocEventCreateJobType", sizeof value, value) &&
          std::strcmp(value, "1") == 0)
        pdev->SetNoOutputJob(1);
      Otpf::CJobInfoRecord& record = pdev->GetDocumentInfo()->m_jobRecord;
      if (record.GetItemSize(1) == sizeof(DWORD)) record.SetItemBytes(1, &dwJobId, sizeof dwJobId);
      // Job data announced by escape come that way; otherwise the
      // user-interface plug-in left them in the job-information file (a
      // start without one finds nothing to read, which is no error).
      if (pdev->DocumentStartState() == 1) {
        pdev->SetDocumentStartState(2);
      } else {
        pdev->SetDocumentStartState(3);
        if (!pdev->NoOutputJob()) {
          CEscapeStreamData reader;
          reader.ProcessJobInfoFile(reinterpret_cast<DEVOBJ*>(pso->dhpdev), dwJobId, pso);
        }
      }
    }
  }
  TraceIn("DrvStartDoc");
  EnginePdev* context = EngineOfSurface(pso);
  TraceDumpDevmode(0x80000, W("<INPUT  DEVMODE>"), context);
  const BOOL result = JobDocumentStarted(context, pwszDocName, dwJobId);
  TraceOut("DrvStartDoc RetValue = %d", static_cast<LONG_PTR>(result));
  TraceTime("DrvStartDoc");
  return result;
}

BOOL OEMStartPage(SURFOBJ* pso) {
  COemPDEVBase* pdev = PdevOfSurface(pso);
  if (pdev != nullptr && pdev->NoOutputJob()) return TRUE;
  if (pdev != nullptr && pdev->GetDocumentInfo() != nullptr) pdev->GetDocumentInfo()->m_flags[3] = 1;
  return DrvStartPage(pso);
}

BOOL OEMSendPage(SURFOBJ* pso) {
  COemPDEVBase* pdev = PdevOfSurface(pso);
  if (pdev != nullptr && pdev->NoOutputJob()) return TRUE;
  return DrvSendPage(pso);
}

}  // namespace UNI

BOOL DrvStartPage(SURFOBJ* pso) {
  TraceIn("DrvStartPage");
  EnginePdev* context = EngineOfSurface(pso);
  TraceDumpDevmode(0x100000, W("<INPUT  DEVMODE>"), context);
  const BOOL result = JobPageStartRequested(context);
  TraceOut("DrvStartPage RetValue = %d", static_cast<LONG_PTR>(result));
  TraceTime("DrvStartPage");
  return result;
}

BOOL DrvSendPage(SURFOBJ* pso) {
  TraceIn("DrvSendPage");
  const BOOL result = JobPageSent(EngineOfSurface(pso));
  TraceOut("DrvSendPage RetValue = %d", static_cast<LONG_PTR>(result));
  TraceTime("DrvSendPage");
  return result;
}

BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl) {
  COemPDEVBase* pdev = PdevOfSurface(pso);
  if (pdev != nullptr && pdev->NoOutputJob()) fl |= ED_ABORTDOC;
  TraceIn("DrvEndDoc");
  const BOOL result = JobDocumentEnded(EngineOfSurface(pso), fl);
  TraceOut("DrvEndDoc RetValue = %d", static_cast<LONG_PTR>(result));
  TraceTime("DrvEndDoc");
  if (pdev != nullptr) pdev->SetDocumentInfo(nullptr);
  return result;
}


}  // namespace Otrender
