/*
 * Spools a form file as a new job with its own header and trailer. Execute opens the file, and
 * RunFormJob checks it, opens the printer, obtains credentials, fills m_record, starts the
 * document and then writes header, body and trailer. The record is shared by these steps: the
 * document monitor gets it before the header is made from it, so that order matters. A failure
 * returns early and leaves the clean-up to destructors, which abort the spooler job, close the
 * printer and wipe the credentials.
 */
#include "pf/jcl/RegisterForm.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <objbase.h>
#include <winspool.h>
#include "pf/common/DocMon.h"
#include "pf/jcl/DocMonJobRecord.h"
#include "pf/jcl/JclEmitter.h"
#include "pf/jcl/JclMaker.h"
#include "pf/model/DataMgr.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/Feature_ComputedDefaults.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {
namespace {

constexpr char kFormJobType[] = "Form";

// The printer information at a level, in a buffer of the size it needs.
std::vector<BYTE> ReadPrinterInfo(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  if (!printer) return {};
  // The first call has no buffer and is expected to fail; it serves to learn the size. An empty
  // result tells the callers that the information could not be read.
  GetPrinterW(printer, level, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, level, buffer.data(), needed, &needed)) return {};
  return buffer;
}

bool WriteWhole(HANDLE printer, const void* bytes, DWORD size) {
  DWORD written = 0;
  // A short write counts as a failure, since the printer would get a job with a gap.
  return WritePrinter(printer, const_cast<void*>(bytes), size, &written) && written == size;
}

// A wide text into a fixed field, cut to leave its terminator.
template <size_t N>
void CopyField(WCHAR (&field)[N], const WCHAR* text) {
  // A field of 33 characters takes at most 32 of the text. The fill below also clears what a
  // longer earlier value left behind the new one.
  size_t length = 0;
  while (length < N - 1 && text[length] != 0) ++length;
  std::fill(field, field + N, WCHAR(0));
  std::copy(text, text + length, field);
}

// Whether the document-monitor client can be used: a connection opened and
// closed at once.
bool CanInitializeDocMon() {
  DocMonHandle probe = DocMonInitializeSimple(0);
  if (!probe) return false;
  // The probe's connection must be closed here, or it would stay counted as in use after the job.
  DocMonUninitialize(probe);
  return true;
}

}  // namespace

CFormPrinter::~CFormPrinter() {
  if (!m_printer) return;
  // The abort needs the open handle, so it comes before the close.
  if (m_started) AbortPrinter(m_printer);
  ClosePrinter(m_printer);
}

CUICmd_RegisterForm::CUICmd_RegisterForm(IDataMgr* dataManager, HWND owner, LPCWSTR formPath)
    : m_dataManager(dataManager), m_owner(owner), m_formPath(formPath ? formPath : W("")) {
  SecureZeroMemory(&m_credentials, sizeof m_credentials);
}

CUICmd_RegisterForm::~CUICmd_RegisterForm() { WipeCredentials(); }

void CUICmd_RegisterForm::WipeCredentials() {
  SecureZeroMemory(&m_credentials, sizeof m_credentials);
  // Cleared together with the data, so that wiped credentials cannot be taken for obtained ones.
  m_credentialsObtained = false;
}

INT64 CUICmd_RegisterForm::Execute() {
  IDeviceModelMgr* manager = m_dataManager ? m_dataManager->GetDeviceModelMgr() : nullptr;
  // The browse filter's display name is "*" and the extension.
  WString filter;
  // A display name "*.prn" gives the extension ".prn"; without a name it stays empty.
  WString extension;
  if (manager && Otpf::GetFeatureDisplayNameString(*manager, "FormBrowseFilter", filter) && !filter.empty())
    extension = filter.substr(1);
  COtFormFile form;
  form.OpenForm(m_formPath.c_str(), COtFile::modeRead, extension.c_str());  // a failure shows in LocateBody
  return RunFormJob(form) == 0 ? 1 : 0;
}

int CUICmd_RegisterForm::RunFormJob(COtFormFile& form) {
  // Declared before the first return, so that every way out of the job wipes the credentials.
  struct CWipe {
    CUICmd_RegisterForm& command;
    ~CWipe() { command.WipeCredentials(); }
  } wipe{*this};
  IDeviceModelMgr* manager = m_dataManager ? m_dataManager->GetDeviceModelMgr() : nullptr;
  if (!manager) return -1;
  // The file is checked before anything is spooled or reported.
  if (!form.LocateBody()) return -1;

  CFormPrinter printer;
  // The names in the structure point into this buffer, so it has to outlive their use below.
  const std::vector<BYTE> info2 = ReadPrinterInfo(manager->GetPrinter(), 2);
  if (info2.empty()) return -1;
  const auto* details = reinterpret_cast<const PRINTER_INFO_2W*>(info2.data());
  if (!details->pPrinterName || !OpenPrinterW(details->pPrinterName, &printer.m_printer, nullptr)) {
    // Keeps the destructor from closing a handle that was not opened.
    printer.m_printer = nullptr;
    return -1;
  }
  // Set before the document starts, so that a failure in any later step aborts whatever the
  // spooler already holds.
  printer.m_started = true;

  // Asked before StartDocPrinterW, so a cancelled prompt leaves no job in the queue.
  if (!ObtainCredentials(manager)) return -1;
  const WString documentName = form.GetFormName();
  FillJobRecord(manager, documentName);

  DOC_INFO_1W document{};
  // The document structure wants a writable pointer, hence a copy that lives until the function
  // ends.
  WString name = documentName;
  document.pDocName = name.data();
  if (StartDocPrinterW(printer.m_printer, 1, reinterpret_cast<LPBYTE>(&document)) == 0) return -1;
  if (!StartPagePrinter(printer.m_printer)) return -1;

  std::unique_ptr<CDocMonJobRecord> docmon;
  std::string monitor;
  // The connection is tried last, after the device and the setting have both allowed the monitor.
  if (IsDescriptionKeyTrue(manager, "CapSupport_DOCMON") &&
      SUCCEEDED(manager->GetOptionString("UseDocumentMonitor", monitor)) && monitor != "Off" &&
      CanInitializeDocMon()) {
    docmon = std::make_unique<CDocMonJobRecord>();
    if (docmon->Begin(&m_record, manager)) docmon->Execute();
  }

  CJclMaker maker(manager, &m_record);
  std::string header;
  const CWipeOnExit wipeHeader(header);  // may carry account passwords
  if (!maker.WriteJobHeader(header) || header.empty() ||
      !WriteWhole(printer.m_printer, header.data(), static_cast<DWORD>(header.size())))
    return -1;

  if (!form.Seek(form.GetBodyStart())) return -1;
  BYTE piece[kCopyPiece];
  // A body of 1300 bytes goes out in pieces of 512, 512 and 276. The count is unsigned, so the end
  // to send must not lie before the body's start.
  for (DWORD left = form.GetSendEnd() - form.GetBodyStart(); left > 0;) {
    const DWORD size = std::min(left, kCopyPiece);
    if (form.Read(piece, size) != size || !WriteWhole(printer.m_printer, piece, size)) return -1;
    left -= size;
  }

  // A file with a summary is sent with its own ending, so a second trailer would be one too many.
  if (form.GetBodyKind() != kFormBodyWithSummary) {
    std::string trailer;
    if (!maker.WriteJobTrailer(trailer) || trailer.empty() ||
        !WriteWhole(printer.m_printer, trailer.data(), static_cast<DWORD>(trailer.size())))
      return -1;
  }

  // A job that cannot be ended is aborted, not left half-finished.
  if (!EndPagePrinter(printer.m_printer) || !EndDocPrinter(printer.m_printer)) return -1;
  // Closed and cleared by hand, because the destructor would otherwise abort and close again.
  ClosePrinter(printer.m_printer);
  printer.m_printer = nullptr;
  printer.m_started = false;
  // The monitor runs after the job has ended, and only when its client accepted the job's data.
  if (docmon) {
    if (docmon->IsAccepted()) DocMonExec(docmon->GetClient());
    docmon->Reset();
  }
  return 0;
}

// True means that the job may go on, not that credentials exist; m_credentialsObtained tells that.
// False stops the job before anything is spooled.
bool CUICmd_RegisterForm::ObtainCredentials(IDeviceModelMgr* manager) {
  std::string system;
  if (FAILED(manager->GetOptionString("AccountingSystem", system))) return true;
  IPrintTimeServices& services = GetPrintTimeServices();
  if (system == "UseTool") {
    if (!IsHelperComServerAvailable()) return true;
    // The matching CoUninitialize happens inside the query, so adding one here would end COM once
    // too often.
    if (FAILED(CoInitialize(nullptr))) return false;
    CredentialRequest request;
    request.scramblePassword = true;  // the account block keeps the password scrambled
    request.credentials = &m_credentials;
    bool cancelled = false;
    m_credentialsObtained = services.QueryCredentialProvider(request, m_owner, &cancelled);
    return m_credentialsObtained;
  }
  if (system == "Standard" && services.IsAccountPopupRequired(manager, kFormJobType))
    return services.ShowEnterUserDetailsDialog(m_dataManager, m_owner) != kUserDetailsCancelled;
  return true;
}

void CUICmd_RegisterForm::FillJobRecord(IDeviceModelMgr* manager, const WString& documentName) {
  m_record.SetDeviceModelMgr(manager);
  m_record.SetUtf8(IsPjlUtf8OfModel(manager));
  m_record.Init();
  // Only the printer and port depend on the printer's information; the form
  // job is a form job whether it reads or not.
  const std::vector<BYTE> info5 = ReadPrinterInfo(m_dataManager->GetPrinter(), 5);
  if (!info5.empty()) {
    const auto* details = reinterpret_cast<const PRINTER_INFO_5W*>(info5.data());
    if (details->pPortName) m_record.SetItemWide(kJobItemPort, details->pPortName);
    if (details->pPrinterName) m_record.SetItemWide(kJobItemPrinter, details->pPrinterName);
  }
  m_record.SetItemWide(kJobItemDestination, documentName.c_str());
  m_record.SetItemWide(kJobItemDocument, documentName.c_str());
  m_record.SetSecurePrintItems();
  m_record.ConvertJobOwnerName();
  m_record.SetItemString(kJobItemJobType, kFormJobType);
  // The item is stored as raw bytes, so its width must stay that of a WORD.
  const WORD oneUp = 1;
  m_record.SetItemBytes(kJobItemNup, &oneUp, sizeof oneUp);

  if (!m_credentialsObtained || !m_record.IsItemPresent(kJobItemAccount)) return;
  // The block is changed in a copy and written back whole, which keeps the fields that are not
  // touched here.
  CAccountBlockCopy copy;
  if (!copy.Load(&m_record)) return;
  JobAccountBlock& block = copy.block;
  block.flags |= kAccountSuppliedAtPrint;
  CopyField(block.jobOwnerName, m_credentials.userId);
  CopyField(block.accountId, m_credentials.accountId);
  CopyField(block.domainId, m_credentials.domain);
  CopyField(block.jobOwnerPassword, m_credentials.password);
  // The component supplies no billing data, so the values already in the block are emptied rather
  // than sent beside another user's name.
  CopyField(block.billingId, W(""));
  CopyField(block.billingIdPassword, W(""));
  m_record.SetItemBytes(kJobItemAccount, &block, sizeof block);
}

}  // namespace Otpf
