// The Unidrv core's stamps: at each page's end the renderer says what the
// page needs, and the watermark is drawn on it in the renderer's stamp
// mode; at the document's end a watermark may ask for an extra page.

#include <algorithm>

#include <windows.h>
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/ddm/JobDataEscapes.h"
#include "pf/ddm/SwbHandler.h"
#include "pf/devmode/SwbInfo.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/FinishingDecisions.h"
#include "pf/model/ModelQueries.h"
#include "ui/printtime/DocEvent.h"
#include "ui/printtime/HeaderFooter.h"
#include "ui/printtime/PageStamp.h"
#include "ui/printtime/PrintTimeData.h"
#include "ui/printtime/RenderSendData.h"

namespace Otui {

namespace {

// The job-data records of this core.
constexpr DWORD kRecordHeaderFooter = 0x2004;
constexpr DWORD kRecordMarking = 0x2005;
constexpr DWORD kRecordRendererMarking = 0x2006;
// Its data is two INT32 values: 1 for an enabled handler, then the value CompareSwbInfo gave.
constexpr DWORD kRecordMarkingCheck = 0x2007;
constexpr DWORD kRecordRendererStatus = 0x2008;
constexpr DWORD kRecordJobOwner = 0x2009;

// More is no marking or job-owner data of a renderer.
constexpr DWORD kMostRendererData = 1u << 20;

}  // namespace

CDocEventPCLRZL::CDocEventPCLRZL(HANDLE printer) : CDocEvent(printer, kDocEventCoreUnidrv) {}

CDocEventPCLRZL::~CDocEventPCLRZL() = default;

// The pointer leads into m_devmode and is valid only until that copy is replaced; it is null while
// the copy is too short for a public devmode.
const DEVMODEW* CDocEventPCLRZL::DevmodeOfCopy() const {
  return m_devmode.size() >= kPublicDevmodeSize ? reinterpret_cast<const DEVMODEW*>(m_devmode.data()) : nullptr;
}

HeaderFooterContext& CDocEventPCLRZL::HeaderFooter() {
  // The first call builds the context and each later one refreshes it, so it follows a model or
  // devmode that changed in between. The callback holds this object's address, which is sound
  // because the object owns the context.
  if (!m_headerFooter)
    m_headerFooter = std::make_unique<HeaderFooterContext>(
        m_modelOpen ? m_model.get() : nullptr, m_description, DevmodeOfCopy(), m_printer,
        [this](ULONG code, ULONG inSize, const void* in, ULONG outSize, void* out) {
          return SendEscape(code, inSize, in, outSize, out);
        });
  else
    m_headerFooter->Refresh(m_modelOpen ? m_model.get() : nullptr, m_description, DevmodeOfCopy(), m_printer);
  return *m_headerFooter;
}

int CDocEventPCLRZL::OnStartDocPre(ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  const int result = CDocEvent::OnStartDocPre(inSize, in, outSize, out);
  WString name;
  // The block holds the address of a DOCINFOW pointer, so its size is checked against a pointer's.
  // A missing block, pointer or name gives an empty name, which is set too.
  if (in != nullptr && inSize >= sizeof(const DOCINFOW*)) {
    const DOCINFOW* info = *static_cast<const DOCINFOW* const*>(in);
    if (info != nullptr && info->lpszDocName != nullptr) name = info->lpszDocName;
  }
  HeaderFooter().SetDocumentName(name);
  // Each document carries its own marking and job-owner data.
  m_markingData.clear();
  m_jobOwnerData.clear();
  // Kept for SendRenderData, which passes these bytes on in the job data.
  SendEscape(Otpf::RZLESC_GETPESC_STATUS, 0, nullptr, sizeof m_rendererStatus, m_rendererStatus);
  return result;
}

// Asks twice with the same escape: input 0 for the size, input 1 for the bytes. A size of 0 or
// above 1 MiB is refused before anything is allocated, and data stays as it was on failure.
bool CDocEventPCLRZL::FetchSizedData(ULONG code, std::vector<BYTE>& data) {
  const INT16 askSize = 0, askData = 1;
  DWORD size = 0;
  if (SendEscape(code, sizeof askSize, &askSize, sizeof size, &size) <= 0 || size == 0 || size > kMostRendererData)
    return false;
  std::vector<BYTE> bytes(size, 0);
  if (SendEscape(code, sizeof askData, &askData, size, bytes.data()) <= 0) return false;
  // The bytes go in front of what data already holds, so it equals the answer only if it was empty
  // before; OnStartDocPre empties both vectors.
  data.insert(data.begin(), bytes.begin(), bytes.end());
  return true;
}

int CDocEventPCLRZL::OnStartDocPost(ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  // Both are fetched ahead of the base class's part because the job data carries them. A failed
  // fetch adds nothing here.
  FetchSizedData(Otpf::RZLESC_GET_SWBDATA, m_markingData);
  FetchSizedData(Otpf::RZLESC_GET_JOBOWNERINFO, m_jobOwnerData);
  const int result = CDocEvent::OnStartDocPost(inSize, in, outSize, out);
  if (result == -1) return -1;
  if (RefusesPrintTimeStamps()) {
    ShowCannotPrint();
    return -1;
  }
  return result;
}

void CDocEventPCLRZL::ShowCannotPrint() {
  // The message is built on a pointer into this object, which therefore has to live until Show
  // returns.
  CPrintTimeData data(m_modelOpen ? m_model.get() : nullptr, m_description);
  Otpf::CCstMessage_111(&data.Data(), data.Modules(), data.Owner()).Show();
}

int CDocEventPCLRZL::OnResetDCPost(ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  const int result = CDocEvent::OnResetDCPost(inSize, in, outSize, out);
  // Once the job's data is out, a device context reset sends the header and footer record again by
  // its own escape; an answer below 1 fails the event.
  if (m_postDone && m_headerFooter) {
    HeaderFooterRecord& record = m_headerFooter->Record();
    if (SendEscape(Otpf::RZLESC_SETHEADERFOOTER, sizeof record, &record, 0, nullptr) < 1) return -1;
  }
  return result;
}

// True only in splwow64, outside the deferred phase, with a header, footer or watermark chosen,
// the RZL kind of output, and marking on while its handler is not enabled.
bool CDocEventPCLRZL::RefusesPrintTimeStamps() {
  if (!IsSplwow64() || m_phase == kRendererDeferred || !m_modelOpen) return false;
  Otpf::IDeviceModelMgr* model = m_model.get();
  if (!Otpf::IsHeaderFooterEnabled(model) && !Otpf::HasWatermarkName(model)) return false;
  if (ReadOption("PDLKind") != "RZL") return false;
  std::string marking;
  if (SUCCEEDED(model->GetOptionString("Sealwright", marking)) && marking == "On") {
    Otpf::CSwbHandler handler(m_printer, model);
    // Stamps drawn here would pass the marking by: the document is not
    // printed unmarked.
    return !handler.IsEnabled();
  }
  // More than a query: on this path, where marking is not on, the option is explicitly written as
  // Off in the model.
  Otpf::SetOptionString(*model, "Sealwright", "Off");
  return false;
}

// Answers 1 to go on, with or without records added, and -1 to cancel the job. Without a model, or
// with marking off and no renderer data, nothing is added.
int CDocEventPCLRZL::AddMarkingRecords(CRenderSendData& collector) {
  Otpf::IDeviceModelMgr* model = m_modelOpen ? m_model.get() : nullptr;
  std::string marking;
  const bool markingOn = model != nullptr && SUCCEEDED(model->GetOptionString("Sealwright", marking)) && marking == "On";
  if (model == nullptr || (!markingOn && m_markingData.empty())) return 1;
  std::vector<BYTE> data;
  if (model != nullptr && model->GetSwbInfo() != nullptr) data = model->GetSwbInfo()->GetData();
  // The model's own data comes first and the renderer's stands in when there is none; in that case
  // the comparison below gets the same bytes twice.
  if (data.empty()) data = m_markingData;
  Otpf::CSwbHandler handler(m_printer, model);
  INT32 pair[2] = {0, 0};
  if (handler.IsEnabled()) {
    int value = 0;
    if (!handler.CompareSwbInfo(data, m_markingData, &value)) {
      SetLastError(ERROR_PRINT_CANCELLED);
      return -1;
    }
    pair[0] = 1;
    pair[1] = value;
  } else if (markingOn) {
    // The marking cannot be delivered: the document is not printed
    // unmarked, and the user is told why it does not print.
    ShowCannotPrint();
    // Set after the message has been shown, because window calls made in between could change the
    // thread's last error.
    SetLastError(ERROR_PRINT_CANCELLED);
    return -1;
  }
  // The flag is still 0 when the handler is disabled and marking is off, so renderer data alone
  // adds no record.
  if (!data.empty() && pair[0] != 0) {
    collector.AddRecord(kRecordMarking, static_cast<DWORD>(data.size()), data.data());
    if (!m_markingData.empty())
      collector.AddRecord(kRecordRendererMarking, static_cast<DWORD>(m_markingData.size()), m_markingData.data());
    collector.AddRecord(kRecordMarkingCheck, sizeof pair, reinterpret_cast<const BYTE*>(pair));
  }
  return 1;
}

int CDocEventPCLRZL::SendRenderData() {
  CRenderSendData collector;
  AddJobInfoRecord(collector);
  AddExternalDataRecord(collector);
  AddFaxCoverSheet(collector);
  // The context is refreshed and given the job's number before it is filled, so the record taken
  // from it below is current.
  HeaderFooterContext& headerFooter = HeaderFooter();
  headerFooter.SetJobId(m_jobId);
  headerFooter.FillForSending();
  const HeaderFooterRecord& record = headerFooter.Record();
  collector.AddRecord(kRecordHeaderFooter, sizeof record, reinterpret_cast<const BYTE*>(&record));
  // A refusal leaves before SendJobData, so none of the records collected so far goes out.
  if (AddMarkingRecords(collector) == -1) return -1;
  collector.AddRecord(kRecordRendererStatus, sizeof m_rendererStatus, m_rendererStatus);
  if (!m_jobOwnerData.empty())
    collector.AddRecord(kRecordJobOwner, static_cast<DWORD>(m_jobOwnerData.size()), m_jobOwnerData.data());
  return SendJobData(collector);
}

int CDocEventPCLRZL::OnEndPage(ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  CDocEvent::OnEndPage(inSize, in, outSize, out);
  // The extra page's own end is no page of the document.
  if (m_stamping) return 1;
  FetchRendererJobData();
  return StampPage(0);
}

int CDocEventPCLRZL::OnEndDocPre(ULONG, PVOID, ULONG, PVOID) {
  if (!m_modelReady || m_stamping) return 1;
  return StampPage(1);
}

// This call and EndExtraPageCall stand apart from the escapes around them, so a subclass can
// replace the GDI calls alone.
int CDocEventPCLRZL::StartExtraPage() { return StartPage(m_hdc); }

int CDocEventPCLRZL::EndExtraPageCall() { return EndPage(m_hdc); }

// The renderer is switched after StartPage, and EndExtraPage switches it back after EndPage. The
// result is that of the escape alone.
bool CDocEventPCLRZL::BeginExtraPage() {
  StartExtraPage();
  const INT32 on = 1;
  return SendEscape(Otpf::RZLESC_GETSETCALLSTARTPAGE, sizeof on, &on, 0, nullptr) > 0;
}

bool CDocEventPCLRZL::EndExtraPage() {
  EndExtraPageCall();
  const INT32 off = 0;
  return SendEscape(Otpf::RZLESC_GETSETCALLSTARTPAGE, sizeof off, &off, 0, nullptr) > 0;
}

bool CDocEventPCLRZL::PaintWatermark(const PageStampInfo& info) {
  const StampTarget target{m_model.get(), m_devmode.size() >= kPublicDevmodeSize
                                              ? reinterpret_cast<const DEVMODEW*>(m_devmode.data())
                                              : nullptr,
                           m_hdc};
  return StampWatermarkOnPage(target, info);
}

// Stamp mode is switched off even when switching it on or painting failed, so the renderer is not
// left in it. Only all three steps succeeding give 1.
int CDocEventPCLRZL::WatermarkStamp(const PageStampInfo& info) {
  INT32 on = 1, state = 0;
  const bool switched = SendEscape(Otpf::RZLESC_GETSETSTAMPMODE, sizeof on, &on, sizeof state, &state) > 0;
  const bool painted = switched && PaintWatermark(info);
  INT32 off = 0;
  const bool back = SendEscape(Otpf::RZLESC_GETSETSTAMPMODE, sizeof off, &off, sizeof state, &state) > 0;
  return switched && painted && back ? 1 : -1;
}

// endOfDocument is 0 at a page's end and 1 at the document's end, and it goes to the renderer with
// the question. No device context gives -1; a renderer that does not answer gives 1, and nothing
// is stamped.
int CDocEventPCLRZL::StampPage(INT32 endOfDocument) {
  if (m_hdc == nullptr) return -1;
  PageStampInfo info{};
  if (SendEscape(Otpf::RZLESC_GETPAGEINFO, sizeof endOfDocument, &endOfDocument, sizeof info, &info) <= 0) return 1;
  int result = 1;
  bool extraPage = false;
  // While this is set, OnEndPage and OnEndDocPre return early, so the end of the extra page does
  // not start another stamping. Each return below clears it first.
  m_stamping = true;
  if (Otpf::HasWatermarkName(m_modelOpen ? m_model.get() : nullptr)) {
    if (info.pageWatermark != 0) result = WatermarkStamp(info);
    if (info.endOfDocumentWatermark != 0) {
      // At a page's end this watermark goes on the page at hand; only at the document's end is a
      // page opened for it.
      if (endOfDocument != 0) {
        extraPage = true;
        // StartPage has been called by then even if the escape failed, so the page is ended before
        // leaving.
        if (!BeginExtraPage()) {
          EndExtraPage();
          m_stamping = false;
          return result;
        }
      }
      result = WatermarkStamp(info);
    }
  }
  if (info.headerFooter != 0) {
    // A page already opened for the watermark is used again: with both asked for at the document's
    // end, there is one StartPage, two stamps and one EndPage.
    if (endOfDocument != 0 && !extraPage) {
      extraPage = true;
      if (!BeginExtraPage()) {
        EndExtraPage();
        m_stamping = false;
        return result;
      }
    }
    result = HeaderFooterStamp(HeaderFooter(), m_hdc, info, endOfDocument);
  }
  if (extraPage) EndExtraPage();
  m_stamping = false;
  return result;
}

}  // namespace Otui
