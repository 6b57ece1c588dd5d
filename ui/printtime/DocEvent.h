#pragma once
// The document-event object of one printing device context: made at
// CREATEDCPRE for the printer handle the core passes, handed every event of
// that handle, deleted at DELETEDC. It keeps a copy of the job's devmode and
// a device model bound to it, the job-information record, and where the
// rendering plug-in of the device context stands; it talks to that plug-in
// only through private escapes on the job's device context, and at the start
// of each document sends it the job's data: by escape, or, inside the 32-bit
// print host, through the job-information file or a one-page auxiliary job.
//
// One object is used by one thread at a time (the thread that owns its device
// context); it takes no lock.

#include <memory>
#include <string>
#include <vector>

#include <unknwn.h>
#include <windows.h>
#include "pf/ddm/JobInfoRecord.h"
#include "pf/jcl/PrintTimeServices.h"
#include "ui/printtime/WMJobGenerator.h"

namespace Otpf {
class CDdmEscapeInterface;
class CDeviceDescription_PlugIn;
class IDeviceModelMgr;
}  // namespace Otpf

namespace Otui {

class CRenderSendData;
class HeaderFooterContext;
struct PageStampInfo;

// The core kinds the plug-in object passes with every event.
inline constexpr LONG kDocEventCorePostScript = 1;
inline constexpr LONG kDocEventCoreUnidrv = 3;

// The public devmode's size: a renderer's answer or a devmode shorter than
// this is no devmode.
inline constexpr DWORD kPublicDevmodeSize = 220;

// Where the rendering plug-in of the device context stands.
enum RendererPhase : BYTE {
  kRendererNone = 0,
  kRendererAnnounced = 1,  // a document was started here
  kRendererStarted = 2,    // the renderer has begun the document
  kRendererDeferred = 3,   // it has not (it reads the job's data from the file)
};

// User ID, password, account ID and domain obtained for a job at print time.
using AccountCredentials = Otpf::AccountCredentials;

class CPrintTimeData;

// How the job's data went to the rendering plug-in, for the trace.
enum class JobDataRoute { None, Escape, File, AuxiliaryJob, Failed };

class CDocEvent {
 public:
  CDocEvent(HANDLE printer, LONG coreKind);
  virtual ~CDocEvent();
  CDocEvent(const CDocEvent&) = delete;
  CDocEvent& operator=(const CDocEvent&) = delete;

  // The event's answer: 1 success, 0 unsupported, -1 failure.
  virtual int Dispatch(int event, HDC hdc, ULONG inSize, PVOID in, ULONG outSize, PVOID out, IUnknown* coreHelper);

  virtual int OnCreateDCPre(ULONG inSize, PVOID in, ULONG outSize, PVOID out);
  virtual int OnCreateDCPost(ULONG, PVOID, ULONG, PVOID) { return 1; }
  virtual int OnResetDCPre(ULONG, PVOID, ULONG, PVOID) { return 0; }
  virtual int OnResetDCPost(ULONG inSize, PVOID in, ULONG outSize, PVOID out);
  virtual int OnStartDocPre(ULONG inSize, PVOID in, ULONG outSize, PVOID out);
  virtual int OnStartDocPost(ULONG inSize, PVOID in, ULONG outSize, PVOID out);
  virtual int OnStartPage(ULONG, PVOID, ULONG, PVOID) { return 0; }
  virtual int OnEndPage(ULONG inSize, PVOID in, ULONG outSize, PVOID out);
  virtual int OnEscape(ULONG inSize, PVOID in, ULONG outSize, PVOID out);
  virtual int OnAbortDoc(ULONG inSize, PVOID in, ULONG outSize, PVOID out);
  virtual int OnEndDocPre(ULONG, PVOID, ULONG, PVOID) { return 0; }
  virtual int OnEndDocPost(ULONG, PVOID, ULONG, PVOID) { return 0; }
  virtual int OnDeleteDC(ULONG inSize, PVOID in, ULONG outSize, PVOID out);

  // The plug-in's block inside the devmode copy (null without one); its
  // offset word read from the core's part of `devmode`.
  virtual BYTE* LocatePrivateDevmode() = 0;
  virtual DWORD GetPrivateDevmodeOffset(const DEVMODEW* devmode) = 0;
  // 1, or -1 when the job's data could not reach a rendering plug-in that
  // takes it.
  virtual int SendRenderData();
  // 3 Unidrv, 4 PostScript: also the query command that fetches the devmode.
  virtual DWORD GetCoreKind() = 0;
  virtual int AddExternalDataRecord(CRenderSendData& collector);
  virtual int AddJobInfoRecord(CRenderSendData& collector);
  // The "OEMDM" features and the external printer data's device options:
  // name, zero, option, zero; one more zero after the last pair.
  virtual bool CollectExternalData(std::vector<BYTE>& block);
  // -1: no cover page is asked for.
  virtual int AddFaxCoverSheet(CRenderSendData& collector);
  virtual int SendJobData(CRenderSendData& collector);
  // The prompts at document start: the fax destination, the secure-print
  // input, the account details (the user-details dialog or the outside
  // credential component). 1, or -1 when the job must not start (a cancel
  // leaves ERROR_PRINT_CANCELLED as the thread's last error).
  virtual int RunPrintTimePrompts();
  // The settings a job type needs are complete: 1, else a message and -1.
  virtual int ValidatePrintTimeSettings();
  // After the job exists: a form job to a shared network printer is refused
  // or has its form file disabled.
  virtual bool CheckFormJob();
  // Hands the job to the document monitor where the device and the
  // settings ask for it.
  virtual void StartDocumentMonitor();
  virtual bool IsDocumentMonitorAllowed();
  virtual bool IsFormJobToSharedPrinter();
  // Opens the accounting web page for the job's user (an http or https
  // address only); true when it was opened.
  virtual bool OpenAccountingWebPage();
  // The feature's text converts to the device's code page within its
  // limits.
  virtual bool CheckDeviceText(const char* feature);
  // Item 17: the job type the device can take, else "NormalPrint".
  virtual void SetJobTypeItem();
  // The job type the pre-configuration enforces, the locked one, or the
  // one chosen where the device can take it; false when it cannot be read.
  bool DetermineJobType(std::string& jobType);
  bool CheckSecurePrintInput(CPrintTimeData& data);
  // Item 22 from the one-time fax file, which is deleted once read whole;
  // false when there is no usable file.
  bool ReadOneTimeFaxFile();
  bool RunFaxDialog(CPrintTimeData& data, bool& cancelled);
  bool JobTypeFixed() const { return m_jobTypeFixed; }
  bool CredentialsObtained() const { return m_credentialsObtained; }

  // The escape on the job's device context (ExtEscape); a test or the
  // fuzz target answers in the renderer's place.
  virtual int SendEscape(ULONG code, ULONG inSize, const void* in, ULONG outSize, void* out);
  // The auxiliary job that carries the stream into the job-information
  // file: 0 or E_FAIL.
  virtual HRESULT RunAuxiliaryJob(DWORD size, const BYTE* stream);

  int SetUpDeviceModel();
  // Copies the devmode (public part and driver extra, at most `available`
  // bytes readable at `devmode`) and locates the plug-in's block in the
  // copy; `keepPrivatePart` keeps this object's own private bytes when the
  // old copy had a block and the driver extras are equal. The size taken,
  // 0 when refused (the old copy kept).
  DWORD TakeDevmode(const DEVMODEW* devmode, size_t available, bool keepPrivatePart);
  void FetchRendererDevmode(bool keepPrivatePart);
  void FetchRendererJobData();
  bool IsSplwow64();

  void BuildJobInfo(DWORD jobId);
  void SetDestinationItem();
  void SetMailboxTrayItem();
  bool WriteJobInfoFile(DWORD size, const BYTE* data);
  bool CanUseJobInfoFile();
  // Deletes the job-information file this object wrote when the renderer
  // has not read it.
  void RemoveUnreadJobInfoFile();

  // What a test or the trace looks at.
  HANDLE Printer() const { return m_printer; }
  HDC DeviceContext() const { return m_hdc; }
  LONG CoreKindOfCaller() const { return m_coreKind; }
  const std::vector<BYTE>& DevmodeCopy() const { return m_devmode; }
  const BYTE* PrivateBlock() const { return m_privateBlock; }
  RendererPhase Phase() const { return m_phase; }
  DWORD JobId() const { return m_jobId; }
  Otpf::CJobInfoRecord& JobInfo() { return m_jobInfo; }
  Otpf::IDeviceModelMgr* Model() { return m_model.get(); }
  JobDataRoute LastRoute() const { return m_lastRoute; }
  const WString& WrittenJobInfoFile() const { return m_writtenFile; }

 protected:
  // A feature's current option; empty when it cannot be read.
  std::string ReadOption(const char* feature);
  // "DocEventCreateJobType": false when it cannot be read.
  bool ReadCreateJobType(LONG& value);
  // Tells the debug output which records went which way (kinds and
  // sizes, never their bytes).
  void ReportSend(const CRenderSendData& collector, JobDataRoute route);

  BYTE* m_privateBlock = nullptr;
  std::vector<BYTE> m_devmode;
  std::vector<BYTE> m_retiredDevmode;  // the copy the model read before the last take
  HANDLE m_printer;
  HDC m_hdc = nullptr;
  Otpf::CDeviceDescription_PlugIn* m_description = nullptr;
  std::unique_ptr<Otpf::IDeviceModelMgr> m_model;
  IUnknown* m_coreHelper = nullptr;
  bool m_postDone = false;
  bool m_modelReady = false;
  bool m_refreshPending = false;
  bool m_jobTypeFixed = false;
  RendererPhase m_phase = kRendererNone;
  BYTE m_splwow64 = 0;  // 0 not known yet, 1 not the print host, 2 the print host
  LONG m_coreKind;
  Otpf::CJobInfoRecord m_jobInfo;
  AccountCredentials m_credentials{};
  bool m_credentialsObtained = false;
  std::vector<BYTE> m_faxJob;
  DWORD m_faxJobValue = 0;
  DWORD m_jobId = 0;
  bool m_modelSetUp = false;
  bool m_jobDataFetched = false;
  bool m_modelOpen = false;
  bool m_rendererAnswered = false;  // a rendering plug-in answered the document-start query
  bool m_documentEnded = false;
  std::unique_ptr<Otpf::CDdmEscapeInterface> m_escape;
  JobDataRoute m_lastRoute = JobDataRoute::None;
  WString m_writtenFile;  // the job-information file written and not yet known read
};

// The Unidrv core's object: the plug-in's offset word at dmSize + 8.
// At the end of each page, and once more at the document's end, it asks
// the renderer what the page needs and stamps the job's watermark on it.
class CDocEventPCLRZL : public CDocEvent {
 public:
  explicit CDocEventPCLRZL(HANDLE printer);
  BYTE* LocatePrivateDevmode() override;
  DWORD GetPrivateDevmodeOffset(const DEVMODEW* devmode) override;
  DWORD GetCoreKind() override { return 3; }
  ~CDocEventPCLRZL() override;
  int OnStartDocPre(ULONG inSize, PVOID in, ULONG outSize, PVOID out) override;
  int OnStartDocPost(ULONG inSize, PVOID in, ULONG outSize, PVOID out) override;
  int OnResetDCPost(ULONG inSize, PVOID in, ULONG outSize, PVOID out) override;
  int OnEndPage(ULONG inSize, PVOID in, ULONG outSize, PVOID out) override;
  int OnEndDocPre(ULONG inSize, PVOID in, ULONG outSize, PVOID out) override;
  // The job's data with the header/footer record (0x2004), the marking
  // records (0x2005 to 0x2007), the renderer's status (0x2008) and its
  // job-owner data (0x2009); -1 when the marking comparison refuses.
  int SendRenderData() override;
  // True when stamps cannot be made where this document prints: the 32-bit
  // print host before the renderer takes the document, with stamps asked
  // for, on a marking device whose marking module is not there.
  bool RefusesPrintTimeStamps();
  // Made on first need; tests read it.
  HeaderFooterContext& HeaderFooter();
  const std::vector<BYTE>& RendererMarkingData() const { return m_markingData; }
  const std::vector<BYTE>& RendererJobOwnerData() const { return m_jobOwnerData; }

  // The stamps the renderer asks for on the current page (`endOfDocument`
  // 1: on an extra page at the document's end); the last stamping's
  // result, 1 when nothing was stamped, -1 without a device context.
  int StampPage(INT32 endOfDocument);

 protected:
  // The page's StartPage and EndPage around an extra page; tests count them.
  virtual int StartExtraPage();
  virtual int EndExtraPageCall();
  // The watermark drawn on the current page (stamp mode already on).
  virtual bool PaintWatermark(const PageStampInfo& info);

 private:
  bool BeginExtraPage();
  bool EndExtraPage();
  int WatermarkStamp(const PageStampInfo& info);
  // Tells the user the document cannot print (message 111).
  void ShowCannotPrint();
  bool m_stamping = false;  // the extra page's own page events stamp nothing
  // The marking records; -1 when the comparison refuses.
  int AddMarkingRecords(CRenderSendData& collector);
  // The renderer's data by its two-step escape (the size, then the bytes).
  bool FetchSizedData(ULONG code, std::vector<BYTE>& data);
  const DEVMODEW* DevmodeOfCopy() const;

  std::unique_ptr<HeaderFooterContext> m_headerFooter;
  BYTE m_rendererStatus[12] = {};
  std::vector<BYTE> m_markingData;
  std::vector<BYTE> m_jobOwnerData;
};

// The injection points of the PostScript core.
inline constexpr WORD kInjectDocumentSetup = 17;
inline constexpr WORD kInjectPageSetup = 102;
inline constexpr WORD kInjectBeforeShowpage = 105;

// The PostScript core's object: the plug-in's offset word at dmSize + 114.
// At each page's start it sends the watermark's PostScript for the
// document setup (the procedure, once a document), the page setup and the
// page's end.
class CDocEventPS : public CDocEvent {
 public:
  explicit CDocEventPS(HANDLE printer) : CDocEvent(printer, kDocEventCorePostScript) {}
  BYTE* LocatePrivateDevmode() override;
  DWORD GetPrivateDevmodeOffset(const DEVMODEW* devmode) override;
  DWORD GetCoreKind() override { return 4; }
  int OnStartDocPre(ULONG inSize, PVOID in, ULONG outSize, PVOID out) override;
  int OnStartPage(ULONG inSize, PVOID in, ULONG outSize, PVOID out) override;

  // The text in blocks of at most 65,535 bytes (continuation, version,
  // point, page counter, bytes); an empty text goes as one empty block.
  void SendInjectionText(WORD point, const std::string& text, WORD pageCounter);
  WORD PageCounter() const { return m_pageCounter; }

 protected:
  // The three texts of a page (tests give their own).
  virtual std::string EmitBackgroundWatermark(const WMJobParams& params);
  virtual std::string EmitWatermarkProcedure(const WMJobParams& params);
  virtual std::string EmitForegroundWatermark(const WMJobParams& params);

 private:
  void StampPostScriptPage();
  // Pages started in the current document; it wraps.
  WORD m_pageCounter = 0;
  std::vector<BYTE> m_escapeBlock;
};

}  // namespace Otui
