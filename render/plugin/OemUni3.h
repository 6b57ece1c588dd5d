#pragma once
// The rendering plug-in object that the Unidrv core makes through the
// module's class factory: it answers the core's questions about the plug-in
// (signature, version, devmode part), hands it the hooked drawing calls,
// and makes, resets and frees the PDEV object of each device context.

#include <map>
#include <memory>
#include <mutex>

#include <objbase.h>
#include <prcomoem.h>
#include <windows.h>
#include "pf/common/PrinterInfo.h"
#include "render/plugin/OemPDEV.h"

namespace Otpf {
class CDevmodeHandler;
class CDeviceDescription_PlugIn;
}  // namespace Otpf

namespace Otrender {

inline constexpr DWORD kPlugInSignature = 0x4F545046;  // "OTPF"
inline constexpr DWORD kPlugInVersion = 0x69040001;    // "6.9.4.1"
inline constexpr DWORD kDriverVersion = 0x10000;

class COemUni3 final : public IPrintOemUni3 {
 public:
  COemUni3();
  COemUni3(const COemUni3&) = delete;
  COemUni3& operator=(const COemUni3&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* pIUnknown) override;
  HRESULT STDMETHODCALLTYPE GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) override;
  HRESULT STDMETHODCALLTYPE DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) override;
  HRESULT STDMETHODCALLTYPE EnableDriver(DWORD DriverVersion, DWORD cbSize, PDRVENABLEDATA pded) override;
  HRESULT STDMETHODCALLTYPE DisableDriver() override;
  HRESULT STDMETHODCALLTYPE EnablePDEV(PDEVOBJ pdevobj, PWSTR pPrinterName, ULONG cPatterns, HSURF* phsurfPatterns,
                                       ULONG cjGdiInfo, GDIINFO* pGdiInfo, ULONG cjDevInfo, DEVINFO* pDevInfo,
                                       DRVENABLEDATA* pded, PDEVOEM* pDevOem) override;
  HRESULT STDMETHODCALLTYPE DisablePDEV(PDEVOBJ pdevobj) override;
  HRESULT STDMETHODCALLTYPE ResetPDEV(PDEVOBJ pdevobjOld, PDEVOBJ pdevobjNew) override;
  HRESULT STDMETHODCALLTYPE GetImplementedMethod(PSTR pMethodName) override;
  HRESULT STDMETHODCALLTYPE DriverDMS(PVOID pDevObj, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) override;
  HRESULT STDMETHODCALLTYPE CommandCallback(PDEVOBJ pdevobj, DWORD dwCallbackID, DWORD dwCount, PDWORD pdwParams,
                                            INT* piResult) override;
  HRESULT STDMETHODCALLTYPE ImageProcessing(PDEVOBJ, PBYTE, BITMAPINFOHEADER*, PBYTE, DWORD, IPPARAMS*,
                                            PBYTE*) override;
  HRESULT STDMETHODCALLTYPE FilterGraphics(PDEVOBJ pdevobj, PBYTE pBuf, DWORD dwLen) override;
  HRESULT STDMETHODCALLTYPE Compression(PDEVOBJ, PBYTE, PBYTE, DWORD, DWORD, INT*) override;
  HRESULT STDMETHODCALLTYPE HalftonePattern(PDEVOBJ, PBYTE, DWORD, DWORD, DWORD, DWORD, PBYTE, DWORD) override;
  HRESULT STDMETHODCALLTYPE MemoryUsage(PDEVOBJ, OEMMEMORYUSAGE*) override;
  HRESULT STDMETHODCALLTYPE TTYGetInfo(PDEVOBJ, DWORD, PVOID, DWORD, DWORD*) override;
  HRESULT STDMETHODCALLTYPE DownloadFontHeader(PDEVOBJ, UNIFONTOBJ*, DWORD*) override;
  HRESULT STDMETHODCALLTYPE DownloadCharGlyph(PDEVOBJ, UNIFONTOBJ*, HGLYPH, PDWORD, DWORD*) override;
  HRESULT STDMETHODCALLTYPE TTDownloadMethod(PDEVOBJ, UNIFONTOBJ*, DWORD*) override;
  HRESULT STDMETHODCALLTYPE OutputCharStr(PDEVOBJ, UNIFONTOBJ*, DWORD, DWORD, PVOID) override;
  HRESULT STDMETHODCALLTYPE SendFontCmd(PDEVOBJ, UNIFONTOBJ*, FINVOCATION*) override;
  HRESULT STDMETHODCALLTYPE TextOutAsBitmap(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*,
                                            BRUSHOBJ*, POINTL*, MIX) override;
  HRESULT STDMETHODCALLTYPE WritePrinter(PDEVOBJ, PVOID, DWORD, PDWORD) override;
  HRESULT STDMETHODCALLTYPE GetPDEVAdjustment(PDEVOBJ pdevobj, DWORD dwPDEVAdjustType, PVOID pBuf, DWORD cbBuffer,
                                              BOOL* pbAdjustmentDone) override;

  // How many printers the devmode requests have made a handler for.
  size_t DevmodeHandlerCount() const;

 private:
  ~COemUni3();

  // One printer's devmode handler and description, kept under the
  // printer's name: the handler holds a printer handle of its own, so it
  // outlives the device context whose call made it.
  struct PrinterEntry {
    Otpf::COwnedPrinter printer;
    std::unique_ptr<Otpf::CDevmodeHandler> handler;
    Otpf::CDeviceDescription_PlugIn* description = nullptr;
    // The handler serves one call at a time; a default it builds may ask
    // the core, which may ask again on the same thread.
    std::recursive_mutex busy;
  };
  // The entry of the request's printer, made on first use; null when it
  // cannot be made.
  PrinterEntry* EntryFor(HANDLE printer);
  HRESULT AnswerDefault(PrinterEntry& entry, POEMDMPARAM param);
  // ResetPDEV's work once both device objects have a PDEV object.
  HRESULT TakeOver(PDEVOBJ pdevobjOld, PDEVOBJ pdevobjNew);

  LONG volatile m_refs = 1;
  IPrintOemDriverUni* m_driverServices = nullptr;
  IPrintCoreHelperUni* m_coreHelper = nullptr;
  AdjustmentCache m_adjustment;
  mutable std::mutex m_printersLock;
  std::map<WString, std::unique_ptr<PrinterEntry>> m_printers;
};

}  // namespace Otrender
