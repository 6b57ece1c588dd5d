// The engine's entry points: the job hooks with their frames, over job and
// page control (render/engine); those whose stages have not landed answer
// as their bodies do for a device context without a valid engine context.
// The context's life is render/engine's.

#include "render/plugin/EngineEntry.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "render/base/PropertyStore.h"
#include "render/bridge/DeviceModelBridge.h"
#include "render/engine/DeviceFonts.h"
#include "render/engine/EngineOutput.h"
#include "render/engine/JobControl.h"
#include "render/engine/TextOutput.h"
#include "render/plugin/ModuleState.h"
#include "render/plugin/OemPDEV.h"
#include "render/plugin/PrivateEscapes.h"

namespace Otrender {
namespace {

// Connects the driver's hooks to the engine: the text, font and job entry points find the engine
// context behind a surface or device handle, hand the work to render/engine and trace the result.
// The text and font hooks answer a missing context with their own failure value and
// ERROR_INVALID_PARAMETER. A job runs from OEMStartDoc, which settles the settings and creates the
// document information, through the page hooks to DrvEndDoc, which drops that information. The
// no-output mark on the PDEV object, which OEMStartDoc can set, makes the OEM page hooks succeed
// without the engine and turns the document's end into an abort.
template <class Result>
Result NoContext(Result answer) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return answer;
}

// Follows the surface's dhpdev to the device object and its pdevOEM, and answers null when a link
// is missing. The last cast is unchecked, so pdevOEM must hold a COemPDEVBase.
COemPDEVBase* PdevOfSurface(const SURFOBJ* surface) {
  if (surface == nullptr) return nullptr;
  const auto* device = reinterpret_cast<const DEVOBJ*>(surface->dhpdev);
  return device != nullptr ? static_cast<COemPDEVBase*>(device->pdevOEM) : nullptr;
}

// A number the device description gives for the text's gray mark; the
// default when it gives none.
int TextGrayKeyword(EnginePdev* context, const char* keyword, int fallback) {
  char value[32] = {};
  if (context->pdev == nullptr || !DmGetKeyword(context->pdev, keyword, sizeof value, value)) return fallback;
  char* end = nullptr;
  const long number = std::strtol(value, &end, 10);
  // Text after the digits is ignored, so "12 pt" gives 12. Text without a leading number, a
  // negative number or one above 65535, such as 70000, gives the fallback.
  return end != value && number >= 0 && number <= 0xFFFF ? static_cast<int>(number) : fallback;
}

}  // namespace

BOOL TxtDrawText(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                 BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  EnginePdev* context = EngineOfSurface(pso);
  EngineOutput* out = EngineOutput::Of(context);
  // A context whose start failed is refused here, before the substitution table is loaded or the
  // fonts are set up.
  if (out == nullptr || (context->stateFlags & kStateStartFailed) != 0) return NoContext<BOOL>(FALSE);
  // The substitution table is read once, on the context's first text.
  if (context->fontSubTable == nullptr) context->fontSubTable = FontSubLoadTable(context);
  TextFonts fonts;
  fonts.table = context->fonts;
  fonts.subTable = static_cast<const WCHAR*>(context->fontSubTable);
  // Two different things share a name here: the job's fontSubTable is a setting that picks the
  // face rules, while the context's is the loaded table.
  fonts.faceRules = out->Job().fontSubTable == 1 ? kFaceRules7 : kFaceRules15;
  // The value already in fonts is passed as the fallback, so the defaults of TextFonts stand when
  // the device description gives no usable number.
  fonts.graySegment = TextGrayKeyword(context, "*RMTextgraySegment:", fonts.graySegment);
  fonts.grayPointMin = TextGrayKeyword(context, "*RMTextgrayPointMin:", fonts.grayPointMin);
  fonts.grayPointMax = TextGrayKeyword(context, "*RMTextgrayPointMax:", fonts.grayPointMax);
  const int drawn = Otrender::TxtDrawText(*out, fonts, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque,
                                          pptlOrg, mix);
  // -1: no page to draw on (outside a document, or after a failure).
  if (drawn < 0) SetLastError(ERROR_INVALID_PARAMETER);
  // Only 1 counts as drawn. An answer of 0 is also FALSE to the caller, but without an error set
  // here.
  return drawn == 1;
}

namespace {

// The device handle is the DEVOBJ itself. An invalid context becomes null, so the hooks below need
// only the one test.
EnginePdev* EngineOfHandle(DHPDEV dhpdev) {
  EnginePdev* context = EngineOfDevice(reinterpret_cast<const DEVOBJ*>(dhpdev));
  return PdevIsValid(context) ? context : nullptr;
}

}  // namespace

IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG_PTR* pid) {
  TraceIn("DrvQueryFont");
  TraceIn(W("Font Face = %ld"), static_cast<long>(iFace));
  // The identifier is cleared before the look-up, so the caller gets 0 on failure too.
  if (pid != nullptr) *pid = 0;
  FontEntry* entry = FontGetEntry(EngineOfHandle(dhpdev), iFace);
  IFIMETRICS* ifi = entry != nullptr ? FontEntryIfi(entry) : NoContext<IFIMETRICS*>(nullptr);
  TraceOut("DrvQueryFont RetValue = %p", reinterpret_cast<LONG_PTR>(ifi));
  TraceTime("DrvQueryFont");
  return ifi;
}

PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
  TraceIn("DrvQueryFontTree");
  TraceIn(W("Font Face = %ld"), static_cast<long>(iFace));
  if (pid != nullptr) *pid = 0;
  EnginePdev* context = EngineOfHandle(dhpdev);
  FontEntry* entry = FontGetEntry(context, iFace);
  PVOID answer = nullptr;
  if (entry == nullptr) {
    answer = NoContext<PVOID>(nullptr);
  } else if (iMode == QFT_KERNPAIRS) {
    TraceIn(W("Mode = QFT_KERNPAIRS"));
    // kernOffset counts bytes from the start of the entry, so the answer points into the entry and
    // lasts no longer than it. An offset of 0 means no pairs: the answer is null, but no error is
    // set.
    if (entry->kernOffset != 0) answer = reinterpret_cast<BYTE*>(entry) + entry->kernOffset;
  } else if (iMode == QFT_GLYPHSET) {
    TraceIn(W("Mode = QFT_GLYPHSET"));
    // The lock covers only the fetching of the glyph set, not the caller's later use of it.
    // Nothing may return between enter and leave, or the lock would stay held.
    GlyphSetLockEnter();
    answer = FontGetGlyphSet(context, iFace);
    GlyphSetLockLeave();
  } else {
    TraceIn(W("Invalid iMode: %d"), static_cast<int>(iMode));
    answer = NoContext<PVOID>(nullptr);
  }
  TraceOut("DrvQueryFontTree RetValue = %p", reinterpret_cast<LONG_PTR>(answer));
  TraceTime("DrvQueryFontTree");
  return answer;
}

LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv, ULONG cjSize) {
  TraceIn("DrvQueryFontData");
  EnginePdev* context = EngineOfHandle(dhpdev);
  const LONG answer = context != nullptr ? FontQueryFontData(context, pfo, iMode, hg, pgd, pv, cjSize)
                                         : NoContext<LONG>(FD_ERROR);
  TraceOut("DrvQueryFontData RetValue = %ld", answer);
  TraceTime("DrvQueryFontData");
  return answer;
}

BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs) {
  TraceIn("DrvQueryAdvanceWidths");
  EnginePdev* context = EngineOfHandle(dhpdev);
  const BOOL answer = context != nullptr
                          ? FontQueryAdvanceWidths(context, pfo, iMode, phg, pvWidths, cGlyphs)
                          : NoContext<BOOL>(FALSE);
  TraceOut("DrvQueryAdvanceWidths RetValue = %d", answer);
  TraceTime("DrvQueryAdvanceWidths");
  return answer;
}

ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ*) {
  TraceIn("DrvGetGlyphMode");
  // The font plays no part: with a valid context, glyphs are always asked for as bitmaps.
  const ULONG answer = EngineOfHandle(dhpdev) != nullptr ? FO_GLYPHBITS : NoContext<ULONG>(0);
  TraceOut("DrvGetGlyphMode RetValue = %d", answer);
  TraceTime("DrvGetGlyphMode");
  return answer;
}

namespace UNI {

// Prepares the plug-in's side of the job before the engine starts the document, because the engine
// reads the settings and job record filled in here. The engine's answer alone is returned; the
// preparation steps do not stop the start.
BOOL OEMStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  COemPDEVBase* pdev = PdevOfSurface(pso);
  if (pdev != nullptr) {
    if (Otpf::IDeviceModelMgr* manager = pdev->GetDeviceModelMgr()) {
      manager->ApplyFinalSolutions();
      // The property cache is loaded after the final solutions are applied; loaded earlier, it
      // could hold values those solutions then change.
      if (EnginePdev* context = pdev->Engine(); PdevIsValid(context)) PropLoadCache(context, TRUE);
    }
    // With job number 0 the existing document information is kept, and neither the no-output test
    // nor the job-information file is reached.
    if (dwJobId != 0) {
      // Fresh information comes first, since the job record below and the file's records are
      // written into it.
      pdev->SetDocumentInfo(std::make_unique<DocumentInfoUni>());
      char value[16] = {};
      if (DmGetFeatureValue(static_cast<COemPDEVUni*>(pdev), "DocEventCreateJobType", sizeof value, value) &&
          std::strcmp(value, "1") == 0)
        pdev->SetNoOutputJob(1);
      Otpf::CJobInfoRecord& record = pdev->GetDocumentInfo()->m_jobRecord;
      // The job number is written only over an item that already has the size of a DWORD; an item
      // of another size is left alone.
      if (record.GetItemSize(1) == sizeof(DWORD)) record.SetItemBytes(1, &dwJobId, sizeof dwJobId);
      // Job data announced by escape come that way; otherwise the
      // user-interface plug-in left them in the job-information file (a
      // start without one finds nothing to read, which is no error).
      if (pdev->DocumentStartState() == 1) {
        pdev->SetDocumentStartState(2);
      } else {
        pdev->SetDocumentStartState(3);
        // A job without output does not read its job-information file, though its start state
        // still moves on to 3.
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
  // The flag is set before the engine is asked, so it stays set even if the page start fails.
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
  // The abort flag is added to the caller's flags, so a job without output ends as an aborted one
  // even when GDI reports a normal end.
  if (pdev != nullptr && pdev->NoOutputJob()) fl |= ED_ABORTDOC;
  TraceIn("DrvEndDoc");
  const BOOL result = JobDocumentEnded(EngineOfSurface(pso), fl);
  TraceOut("DrvEndDoc RetValue = %d", static_cast<LONG_PTR>(result));
  TraceTime("DrvEndDoc");
  // The document information goes only after the engine has ended the document, since it holds the
  // job record the engine reads. It is dropped whatever the result, and its destructor wipes the
  // kept settings and pending escape data.
  if (pdev != nullptr) pdev->SetDocumentInfo(nullptr);
  return result;
}


}  // namespace Otrender
