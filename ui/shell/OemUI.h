#pragma once
// The user-interface plug-in object: what the core driver's user interface
// talks to for the life of one plug-in instance. It owns one device-model
// manager and one data manager, wired on first need to the printer's device
// description, layouts, constraints and resources; the devmode requests,
// device capabilities, printer events and job attributes work through them.
// Every method copes with being the first one called; none throws.
//
// The kind of core the object serves (PostScript or Unidrv) is the object's
// own, learnt from the helper the core publishes, or from the printer's
// driver when a method needs it before any: one process may serve printers
// of both cores.

#include <memory>
#include <string>
#include <vector>

#include <prcomoem.h>
#include <winddiui.h>
#include <windows.h>
#include "pf/ddm/DeviceSettingServices.h"
#include "pf/manager/DataMgrImpl.h"
#include "pf/model/DeviceModelMgr.h"
#include "ui/printtime/DocEvent.h"

namespace Otpf {
class CDevmodeHandler;
class CDeviceDescription_PlugIn;
class CLayoutHandler;
class CCstHandler;
class CResourceHandler;
}  // namespace Otpf

namespace Otui {

class CPropSheet;

// GetInfo's answers.
inline constexpr DWORD kOemSignature = 0x4F545046;  // "OTPF"
inline constexpr char kOemVersionText[] = "6.9.4.1";

class IOemUI final : public IPrintOemUI2 {
 public:
  IOemUI();
  IOemUI(const IOemUI&) = delete;
  IOemUI& operator=(const IOemUI&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IPrintOemCommon
  HRESULT STDMETHODCALLTYPE GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize, PDWORD pcbNeeded) override;
  HRESULT STDMETHODCALLTYPE DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) override;
  // IPrintOemUI
  HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* pIUnknown) override;
  HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) override;
  HRESULT STDMETHODCALLTYPE DocumentPropertySheets(_PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam) override;
  HRESULT STDMETHODCALLTYPE DevicePropertySheets(_PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam) override;
  HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ poemuiobj, _DEVQUERYPRINT_INFO* pDQPInfo, PDEVMODEW pPublicDM,
                                            PVOID pOEMDM) override;
  HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ poemuiobj, HANDLE hPrinter, PWSTR pDeviceName,
                                               WORD wCapability, PVOID pOutput, PDEVMODEW pPublicDM, PVOID pOEMDM,
                                               DWORD dwOld, DWORD* dwResult) override;
  HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD dwLevel, PBYTE pDriverUpgradeInfo) override;
  HRESULT STDMETHODCALLTYPE PrinterEvent(PWSTR pPrinterName, INT iDriverEvent, DWORD dwFlags, LPARAM lParam) override;
  HRESULT STDMETHODCALLTYPE DriverEvent(DWORD dwDriverEvent, DWORD dwLevel, LPBYTE pDriverInfo,
                                        LPARAM lParam) override;
  HRESULT STDMETHODCALLTYPE QueryColorProfile(HANDLE hPrinter, POEMUIOBJ poemuiobj, PDEVMODEW pPublicDM, PVOID pOEMDM,
                                              ULONG ulQueryMode, VOID* pvProfileData, ULONG* pcbProfileData,
                                              FLONG* pflProfileData) override;
  HRESULT STDMETHODCALLTYPE FontInstallerDlgProc(HWND hWnd, UINT usMsg, WPARAM wParam, LPARAM lParam) override;
  HRESULT STDMETHODCALLTYPE UpdateExternalFonts(HANDLE hPrinter, HANDLE hHeap, PWSTR pwstrCartridges) override;
  // IPrintOemUI2
  HRESULT STDMETHODCALLTYPE QueryJobAttributes(HANDLE hPrinter, PDEVMODEW pDevmode, DWORD dwLevel,
                                               LPBYTE lpAttributeInfo) override;
  HRESULT STDMETHODCALLTYPE HideStandardUI(DWORD dwMode) override;
  HRESULT STDMETHODCALLTYPE DocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                          PVOID pvOut, PINT piResult) override;

  // What a test may look at.
  bool IsPostScript() const { return m_postScript; }
  bool HasCoreHelper() const { return m_coreHelper != nullptr; }
  bool HasCoreUI() const { return m_coreUI != nullptr; }
  // The object's device model manager, made on first need (null when none
  // can be made).
  Otpf::IDeviceModelMgr* Model();
  Otpf::CDataMgr& DataMgr() { return m_dataMgr; }
  // The sheet made by the first sheet call; null before.
  CPropSheet* Sheet() const { return m_sheet.get(); }
  // Why the last PrinterEvent failed; empty when it did not.
  const std::string& LastError() const { return m_lastError; }

 private:
  ~IOemUI();

  // First-time set-up, in this order wherever a method needs the model.
  void AttachDescription(HANDLE printer);
  HRESULT InitDeviceModel(BYTE* privateDevmode, std::string* why = nullptr);
  bool SetUpDataMgr();
  // Learns the core kind from the printer's driver while no helper told it.
  void LearnCoreKind(HANDLE printer);

  HRESULT AnswerDevMode(DWORD mode, POEMDMPARAM param, bool trace);
  HRESULT AnswerDefault(POEMDMPARAM param);
  void ApplyFirstUse(POEMDMPARAM param);
  void DumpDevmodes(const char* label, HANDLE printer, const DEVMODEW* publicDevmode, PVOID privateDevmode);

  HRESULT QueryDeviceCapability(HANDLE printer, WORD index, PVOID output, PDEVMODEW publicDevmode,
                                PVOID privateDevmode, DWORD* result);
  void RefreshDeviceCapsCache(HANDLE printer);
  HRESULT CanCollateInDevice(ATTRIBUTE_INFO_4* attributes);
  HRESULT InitializePrinter(HANDLE printer);
  void SetFontSubstitution(HANDLE printer);
  // Publishes to itself the helper the core would have published, when a
  // caller other than the core asks first.
  void EnsureCoreHelper(HANDLE printer);

  LONG volatile m_refs = 1;
  IUnknown* m_coreHelper = nullptr;  // IPrintCoreHelperPS or IPrintCoreHelperUni
  IPrintCoreUI2* m_coreUI = nullptr;
  std::unique_ptr<Otpf::IDeviceModelMgr> m_manager;
  // What the last merge told of the caller's paper, for a manager made later.
  bool m_callerInfoSet = false;
  WORD m_callerPaper = 0;
  DWORD m_callerPaperField = 0;
  std::unique_ptr<Otpf::CDevmodeHandler> m_devmodeHandler;
  HANDLE m_devmodePrinter = nullptr;  // the printer the handler was made for
  Otpf::CDeviceDescription_PlugIn* m_description = nullptr;  // the singleton's
  bool m_descriptionAttached = false;
  std::unique_ptr<Otpf::CLayoutHandler> m_layoutHandler;
  std::unique_ptr<Otpf::CCstHandler> m_constraintHandler;
  std::unique_ptr<Otpf::CResourceHandler> m_resourceHandler;
  Otpf::CDataMgr m_dataMgr;
  bool m_postScript = false;
  bool m_coreKnown = false;
  std::unique_ptr<Otpf::CDevCaps_Handler> m_capsHandler;
  // The private devmode the model was opened over by a printer-level method;
  // the model keeps pointing into it.
  std::vector<BYTE> m_modelDevmode;
  std::string m_lastError;
  std::unique_ptr<CPropSheet> m_sheet;
  // The sheet's devmodes as the core gave them, which the model points into.
  OEMUIPSPARAM* m_sheetBlock = nullptr;
  // Makes the sheet on the first sheet call; false when the model cannot
  // be opened over the core's block.
  bool MakeSheet(_PROPSHEETUI_INFO* info, bool device);
};

}  // namespace Otui
