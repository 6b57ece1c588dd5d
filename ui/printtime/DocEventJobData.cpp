// The job's data sent to the rendering plug-in at the start of a document:
// the job-information record, the settings kept outside the devmode, and
// the route they take (escape, the job-information file, or the auxiliary
// job that has the renderer write that file).

#include <cstdio>
#include <cstring>
#include <string>

#include <sddl.h>
#include <winspool.h>
#include "pf/common/LocaleHelpers.h"
#include "pf/common/OwnerOnlyFile.h"
#include "pf/common/PrinterInfo.h"
#include "pf/common/ProcessEnvironment.h"
#include "pf/common/TextHelpers.h"
#include "pf/ddm/JobDataEscapes.h"
#include "pf/ddm/JobInfoFileName.h"
#include "pf/description/DeviceDescription.h"
#include "pf/layout/ResourceHandler.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"
#include "ui/printtime/AuxiliaryJob.h"
#include "ui/printtime/DocEvent.h"
#include "ui/printtime/FaxCoverSheet.h"
#include "ui/printtime/PrintTimeData.h"
#include "ui/printtime/RenderSendData.h"

namespace Otui {
namespace {

// The text between a mailbox's name and its number.
constexpr UINT kMailboxJoinString = 26100;

const char* RouteName(JobDataRoute route) {
  switch (route) {
    case JobDataRoute::Escape: return "by escape";
    case JobDataRoute::File: return "through the job-information file";
    case JobDataRoute::AuxiliaryJob: return "through the auxiliary job";
    case JobDataRoute::Failed: return "nowhere: no route took it";
    default: return "nowhere";
  }
}

// Copies at most units - 1 characters and zeroes the rest, so the field is terminated and keeps
// nothing of a longer earlier text. With 4 units, "abcde" becomes "abc" and a zero. The text must
// not be null.
void CopyCredentialText(WCHAR* field, size_t units, const WCHAR* text) {
  size_t i = 0;
  for (; i + 1 < units && text[i] != 0; ++i) field[i] = text[i];
  for (; i < units; ++i) field[i] = 0;
}

}  // namespace

// The results of the three Add calls are ignored on purpose: each record is optional, and a -1
// from one of them means only that it has nothing to add. Whether the job may go on is decided by
// SendJobData alone.
int CDocEvent::SendRenderData() {
  CRenderSendData collector;
  AddJobInfoRecord(collector);
  AddExternalDataRecord(collector);
  AddFaxCoverSheet(collector);
  return SendJobData(collector);
}

int CDocEvent::AddJobInfoRecord(CRenderSendData& collector) {
  const DWORD size = m_jobInfo.GetSerializedSize();
  std::vector<BYTE> block(size, 0);
  const DWORD written = size != 0 ? m_jobInfo.Serialize(block.data(), size) : 0;
  if (written != 0) collector.AddRecord(kJobDataJobInfo, written, block.data());
  // The record can hold the user's password once BuildJobInfo has run, so the plain copy is wiped
  // before its memory is released.
  if (!block.empty()) SecureZeroMemory(block.data(), block.size());
  return 1;
}

bool CDocEvent::CollectExternalData(std::vector<BYTE>& block) {
  block.clear();
  if (!m_modelOpen) return false;
  std::list<std::string> names;
  if (FAILED(Otpf::GetFeatureNameList(*m_model, names))) return false;
  for (const std::string& name : names) {
    std::vector<std::string> dataType;
    // A feature without a data type is passed over. "OEMDM" features are taken as they are,
    // "EXTERNAL_PRINTERDATA" ones only when their property is "DEVICE_OPTIONS".
    if (FAILED(m_model->GetFeatureAttributeValues(name, "*OEMDataType:", dataType)) || dataType.empty()) continue;
    if (dataType.front() == "EXTERNAL_PRINTERDATA") {
      std::vector<std::string> property;
      if (FAILED(m_model->GetFeatureAttributeValues(name, "*FeatureProperty:", property)) || property.empty() ||
          property.front() != "DEVICE_OPTIONS")
        continue;
    } else if (dataType.front() != "OEMDM") {
      continue;
    }
    // A value kept scrambled is a secret: it never travels in the clear.
    std::vector<std::string> security;
    if (SUCCEEDED(m_model->GetFeatureAttributeValues(name, "*Security:", security)) && !security.empty() &&
        security.front() == "Encrypt")
      continue;
    std::string option;
    if (FAILED(m_model->GetOptionString(name, option))) continue;
    // A single feature "Duplex" with option "None" gives 6 + 1 + 4 + 1 bytes and the closing zero,
    // 13 in all.
    block.insert(block.end(), name.begin(), name.end());
    block.push_back(0);
    block.insert(block.end(), option.begin(), option.end());
    block.push_back(0);
  }
  // With no pair collected there is no record at all, rather than one holding just the closing
  // zero.
  if (block.empty()) return false;
  block.push_back(0);
  return true;
}

int CDocEvent::AddExternalDataRecord(CRenderSendData& collector) {
  std::vector<BYTE> block;
  if (!CollectExternalData(block)) return -1;
  collector.AddRecord(kJobDataExternal, static_cast<DWORD>(block.size()), block.data());
  return 1;
}

int CDocEvent::AddFaxCoverSheet(CRenderSendData& collector) {
  // The record the fax module filled at the document's start asks for a
  // cover with its first word.
  DWORD wanted = 0;
  // A block shorter than the word leaves `wanted` at 0, which means no cover page. The copy avoids
  // reading a DWORD through a byte pointer.
  if (m_faxJob.size() >= sizeof wanted) std::memcpy(&wanted, m_faxJob.data(), sizeof wanted);
  if (wanted == 0) return -1;
  FaxCoverData fax;
  if (!ReadFaxCoverData(m_faxJob.data(), m_faxJob.size(), fax)) {
    OutputDebugStringA("otui: the fax module's cover data does not hold together; no cover page\n");
    return -1;
  }
  CPrintTimeData data(m_modelOpen ? m_model.get() : nullptr, m_description);
  CFaxCoverSheetJobGenerator generator;
  Otpf::GrowBuffer* page = nullptr;
  const DEVMODEW* devmode =
      m_devmode.size() >= kPublicDevmodeSize ? reinterpret_cast<const DEVMODEW*>(m_devmode.data()) : nullptr;
  // The generator gets null for the print-time data when no model is open, and null for a devmode
  // copy shorter than the public part. If it leaves `page` null, no record is added and the result
  // is still 1.
  generator.Generate(page, m_modelOpen ? &data.Data() : nullptr, m_printer, fax, devmode);
  // The whole block: the rendering plug-in reads the page's length from it.
  if (page != nullptr)
    collector.AddRecord(kJobDataFaxCover, static_cast<DWORD>(Otpf::GrowBufferBlockSize(*page)),
                        reinterpret_cast<const BYTE*>(page));
  Otpf::GrowBuffer_Free(page);
  return 1;
}

int CDocEvent::SendJobData(CRenderSendData& collector) {
  DWORD size = 0;
  const BYTE* stream = nullptr;
  // Nothing collected is a success: the document simply starts without job data.
  if (collector.GetData(&size, &stream) == 0) {
    m_lastRoute = JobDataRoute::None;
    return 1;
  }
  // Where a rendering plug-in answered, the job must not print without its
  // data; the PostScript core has none to answer, and prints on.
  const bool mustArrive =
      m_rendererAnswered && (m_phase == kRendererStarted || m_phase == kRendererDeferred);
  JobDataRoute route = JobDataRoute::Escape;
  // Only a deferred renderer inside the 32-bit print host gets its data through the file, since it
  // has not begun the document. Writing the file directly is tried first, and the auxiliary job is
  // the fallback when the file may not be used or cannot be written. In every other case the
  // escape carries the stream.
  if (IsSplwow64() && m_phase == kRendererDeferred) {
    if (CanUseJobInfoFile() && WriteJobInfoFile(size, stream))
      route = JobDataRoute::File;
    else
      route = RunAuxiliaryJob(size, stream) == S_OK ? JobDataRoute::AuxiliaryJob : JobDataRoute::Failed;
  } else if (SendEscape(Otpf::QMFESC_JOBDATA, size, stream, 0, nullptr) <= 0 && mustArrive) {
    route = JobDataRoute::Failed;
  }
  m_lastRoute = route;
  ReportSend(collector, route);
  // A failed route stops the job only when a renderer had answered; otherwise the failure is just
  // recorded and reported.
  return route == JobDataRoute::Failed && mustArrive ? -1 : 1;
}

void CDocEvent::ReportSend(const CRenderSendData& collector, JobDataRoute route) {
  std::string line = "otui: job data";
  for (const CRenderSendData::RecordInfo& record : collector.Records()) {
    // The longest item takes 30 characters, with eight hex digits and ten decimal ones, so 48 is
    // enough.
    char item[48];
    std::snprintf(item, sizeof item, " 0x%04X (%u bytes)", static_cast<unsigned>(record.kind),
                  static_cast<unsigned>(record.length));
    line += item;
  }
  line += std::string(" sent ") + RouteName(route) + "\n";
  OutputDebugStringA(line.c_str());
}

HRESULT CDocEvent::RunAuxiliaryJob(DWORD size, const BYTE* stream) {
  AuxiliaryJobParams params{m_printer, m_coreKind, m_jobId,
                            m_devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(m_devmode.data())};
  // The qualification is needed: inside the class the plain name finds this member function, not
  // the free one.
  return Otui::RunAuxiliaryJob(params, size, stream);
}

void CDocEvent::BuildJobInfo(DWORD jobId) {
  Otpf::JobAccountBlock block{};
  // The flag goes into the account item before Build and the texts after it, from a block read
  // afresh. That way the credentials obtained at print time have the last word, whatever Build did
  // to the item. Both steps are skipped when no credentials were obtained or the item cannot be
  // read.
  if (m_credentialsObtained && m_jobInfo.GetBlockItem(block)) {
    block.flags |= Otpf::kAccountSuppliedAtPrint;
    m_jobInfo.SetItemBytes(Otpf::kJobItemAccount, &block, sizeof block);
  }
  // The destination depends on the job type, so item 17 has to be set before this point.
  SetDestinationItem();
  m_jobInfo.SetItemBytes(Otpf::kJobItemJobId, &jobId, sizeof jobId);
  m_jobInfo.Build(m_printer);
  if (m_credentialsObtained && m_jobInfo.GetBlockItem(block)) {
    CopyCredentialText(block.jobOwnerName, std::size(block.jobOwnerName), m_credentials.userId);
    CopyCredentialText(block.accountId, std::size(block.accountId), m_credentials.accountId);
    CopyCredentialText(block.jobOwnerPassword, std::size(block.jobOwnerPassword), m_credentials.password);
    CopyCredentialText(block.domainId, std::size(block.domainId), m_credentials.domain);
    // The billing fields are cleared, so no earlier billing ID goes along with the newly obtained
    // account.
    std::memset(block.billingId, 0, sizeof block.billingId);
    std::memset(block.billingIdPassword, 0, sizeof block.billingIdPassword);
    m_jobInfo.SetItemBytes(Otpf::kJobItemAccount, &block, sizeof block);
  }
  // The block held the password. A plain memset on a local that is about to go could be optimised
  // away.
  SecureZeroMemory(&block, sizeof block);
}

// Chooses the destination text by job type first and by core second. Without an open model the
// item keeps its old value; with one it is always set, to an empty text when nothing could be
// read.
void CDocEvent::SetDestinationItem() {
  if (!m_modelOpen) return;
  const std::string jobType = m_jobInfo.GetItemString(Otpf::kJobItemJobType);
  WString text;
  // Name, joining text and number are put together: "Mailbox", " no. " and "12" would give
  // "Mailbox no. 12". A part that cannot be read is left out and the others still go in.
  if (jobType == "SaveToMailBox") {
    WString name;
    if (Otpf::GetFeatureDisplayNameString(*m_model, "MailboxNumber", name)) text = Otpf::RemoveMnemonics(name);
    if (m_description != nullptr) {
      Otpf::CResourceHandler resources(m_description->GetDirectory());
      WString join;
      if (resources.LoadString(m_description, kMailboxJoinString, join)) text += join;
    }
    WString number;
    if (SUCCEEDED(Otpf::GetOptionWide(*m_model, "MailboxNumber", number))) text += number;
  } else if (jobType == "Form") {
    Otpf::GetOptionWide(*m_model, "FormName", text);
  } else if (m_coreKind == kDocEventCorePostScript) {
    Otpf::GetOptionDisplayNameString(*m_model, "OutputMethod", ReadOption("OutputMethod"), text);
  } else {
    // The tray setting only adds the output-method item; the destination is still the name of the
    // output bin.
    if (ReadOption("MailboxTray") == "True") SetMailboxTrayItem();
    Otpf::GetOptionDisplayNameString(*m_model, "OutputBin", ReadOption("OutputBin"), text);
  }
  m_jobInfo.SetItemWide(Otpf::kJobItemDestination, text.c_str());
}

void CDocEvent::SetMailboxTrayItem() {
  // Level 9 holds the user's own default settings for the printer, so the output method comes from
  // there and not from this job's devmode. Any failure leaves the item as it was.
  Otpf::CPrinterInfo info(m_model->GetPrinter(), 9);
  if (!info.Load()) return;
  const DEVMODEW* devmode = info.As<PRINTER_INFO_9W>()->pDevMode;
  if (devmode == nullptr) return;
  const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
  // The model is given a writable devmode with its length, so it works on a copy. The length is
  // the public part plus the driver extra: 220 and 1,000 make 1,220 bytes.
  std::vector<BYTE> copy(bytes, bytes + devmode->dmSize + devmode->dmDriverExtra);
  const char* option = nullptr;
  if (SUCCEEDED(m_model->GetOptionFromDevmode(reinterpret_cast<DEVMODEW*>(copy.data()),
                                              static_cast<DWORD>(copy.size()), "OutputMethod", &option)) &&
      option != nullptr)
    m_jobInfo.SetItemWide(Otpf::kJobItemOutputMethod, Otpf::Utf8ToWide(option).c_str());
}

bool CDocEvent::CanUseJobInfoFile() {
  // The limits below matter only for a deferred renderer.
  if (m_phase != kRendererDeferred) return true;
  Otpf::CPrinterInfo info(m_printer, 5);
  if (info.Load()) {
    const DWORD attributes = info.As<PRINTER_INFO_5W>()->Attributes;
    // Both bits must be set to rule the direct way out: a queue that is only shared, or only a
    // network one, may use the file. When the attributes cannot be read, the spooling setting
    // below decides.
    if (!((attributes & PRINTER_ATTRIBUTE_SHARED) && (attributes & PRINTER_ATTRIBUTE_NETWORK))) return true;
  }
  if (!Otpf::IsWindowsVersionOrGreater(6, 0)) return false;
  WString name(W("EMFDespoolingSetting"));
  DWORD type = 0;
  DWORD value = 0;
  DWORD needed = 0;
  // A missing value, or one of another size, permits the file; a stored value does so only when it
  // is 0.
  if (GetPrinterDataW(m_printer, name.data(), &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed) !=
          ERROR_SUCCESS ||
      needed != sizeof value)
    return true;
  return value == 0;
}

bool CDocEvent::WriteJobInfoFile(DWORD size, const BYTE* data) {
  WString name;
  WString folder;
  // Every false from here on sends the caller to the auxiliary job, so no failure in this function
  // loses the data by itself.
  if (FAILED(Otpf::GetJobInfoFileName(m_printer, m_jobId, name)) || !Otpf::HasUserEnvironment(folder) ||
      folder.empty())
    return false;
  if (folder.back() != u'\\') folder += u'\\';
  const WString path = folder + name;
  // A file of an earlier send for this job is replaced; a folder or a link
  // under its name is left alone, and the job goes another way.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    if (!DeleteFileW(path.c_str())) return false;
  }
  const HANDLE file = Otpf::CreateOwnerOnlyFile(path.c_str(), GENERIC_WRITE);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool whole = WriteFile(file, data, size, &written, nullptr) && written == size;
  const bool closed = CloseHandle(file) != FALSE;
  // A short write or a failed close counts as a failure, and the partial file is deleted so that
  // the renderer cannot take it for the job's data.
  if (!whole || !closed) {
    DeleteFileW(path.c_str());
    return false;
  }
  // Remembered only after a complete write, so RemoveUnreadJobInfoFile never deletes a file this
  // object did not finish.
  m_writtenFile = path;
  return true;
}

void CDocEvent::RemoveUnreadJobInfoFile() {
  if (m_writtenFile.empty()) return;
  // The path is looked at again because something else may stand under the name by now; a folder
  // or a link is left alone. A file already gone needs nothing.
  const DWORD attributes = GetFileAttributesW(m_writtenFile.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
    DeleteFileW(m_writtenFile.c_str());
  // Cleared even when the deletion failed, so a second call does nothing.
  m_writtenFile.clear();
}

}  // namespace Otui
