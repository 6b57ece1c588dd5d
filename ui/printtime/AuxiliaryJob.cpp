/*
 * Sends a data stream through a separate print job on the same printer, opened with a marked copy
 * of the caller's devmode. RunAuxiliaryJob marks the copy, opens the context, starts document and
 * page, raises the job's priority and then issues two escapes, the file name before the stream.
 * The context class owns the device context, so a return on failure undoes just what had been
 * started.
 */
#include "ui/printtime/AuxiliaryJob.h"

#include <cstring>
#include <memory>
#include <vector>

#include <wingdi.h>
#include <winspool.h>
#include "pf/common/CoreKind.h"
#include "pf/common/JobInfo.h"
#include "pf/common/PrinterInfo.h"
#include "pf/ddm/JobDataEscapes.h"
#include "pf/ddm/JobInfoFileName.h"
#include "pf/description/DXDSingleton.h"
#include "pf/devmode/DMLiteAccess.h"
#include "pf/devmode/PrivateDevmode.h"

namespace Otui {
namespace {

// The document and its page on the auxiliary context; what was started is
// ended when it goes, and the context deleted.
class CAuxiliaryContext {
 public:
  explicit CAuxiliaryContext(HDC hdc) : m_hdc(hdc) {}
  // Serves the paths that return before Finish: a document still open is aborted, not ended. After
  // Finish the handle is null and nothing is released twice.
  ~CAuxiliaryContext() {
    if (m_hdc == nullptr) return;
    if (m_inPage) EndPage(m_hdc);
    if (m_inDocument) AbortDoc(m_hdc);
    DeleteDC(m_hdc);
  }
  // Two copies would both delete the same device context.
  CAuxiliaryContext(const CAuxiliaryContext&) = delete;
  CAuxiliaryContext& operator=(const CAuxiliaryContext&) = delete;

  HDC Get() const { return m_hdc; }
  bool Start(const WString& documentName, DWORD& jobId) {
    DOCINFOW info{sizeof(DOCINFOW), documentName.c_str(), nullptr, W("emf"), 0};
    const int job = StartDocW(m_hdc, &info);
    if (job < 1) return false;
    // Each flag is set as soon as its call succeeds, so when StartPage fails the destructor still
    // aborts the document.
    m_inDocument = true;
    jobId = static_cast<DWORD>(job);
    if (StartPage(m_hdc) < 1) return false;
    m_inPage = true;
    return true;
  }
  // False when ending the page, the document or the context fails.
  bool Finish() {
    bool ok = EndPage(m_hdc) >= 1;
    m_inPage = false;
    // The call stands left of && so that it runs even after an earlier failure; the other way
    // round, a failed EndPage would leave the document open.
    ok = EndDoc(m_hdc) >= 1 && ok;
    m_inDocument = false;
    ok = DeleteDC(m_hdc) != FALSE && ok;
    m_hdc = nullptr;
    return ok;
  }

 private:
  HDC m_hdc;
  bool m_inDocument = false;
  bool m_inPage = false;
};

// Marks the devmode copy as the document events' own job.
bool MarkAuxiliaryJob(HANDLE printer, LONG coreKind, std::vector<BYTE>& copy) {
  const DWORD layout = coreKind == 1 ? Otpf::kCoreKindPostScript : Otpf::kCoreKindUnidrv;
  auto* devmode = reinterpret_cast<DEVMODEW*>(copy.data());
  // The block is used together with the devmode inside the vector, so the vector must not be
  // resized before the option is written.
  BYTE* block = Otpf::FindOemPrivateDevmode(devmode, copy.size(), layout);
  if (block == nullptr) return false;
  Otpf::CDeviceDescription_PlugIn* description = nullptr;
  try {
    description = Otpf::CDXDSingleton::GetInstance()->GetDescription(printer);
  } catch (const std::exception&) {
    return false;
  }
  if (description == nullptr) return false;
  Otpf::CDMLiteAccess access(printer, description, devmode, block, nullptr, layout);
  access.LoadFeatureLayouts(false);
  return access.SetIntValue("DocEventCreateJobType", 1) == S_OK;
}

// The new job first in the queue, ahead of the application's own.
void HurryJob(HANDLE printer, DWORD jobId) {
  Otpf::CJobInfo job(printer, jobId, 1);
  // A job that cannot be read keeps its priority; the caller goes on either way.
  if (!job.Load()) return;
  JOB_INFO_1W info = *job.As<JOB_INFO_1W>();
  // 99 is the spooler's highest priority, and the unspecified position leaves the queue position
  // to the spooler.
  info.Priority = 99;
  info.Position = JOB_POSITION_UNSPECIFIED;
  SetJobW(printer, jobId, 1, reinterpret_cast<LPBYTE>(&info), 0);
}

}  // namespace

std::vector<BYTE> JobInfoFileNameInput(const WString& name) {
  // The zero fill supplies the terminator: "ab" gives three units, the last of them zero.
  std::vector<BYTE> input((name.size() + 1) * sizeof(WCHAR), 0);
  std::memcpy(input.data(), name.data(), name.size() * sizeof(WCHAR));
  return input;
}

HRESULT RunAuxiliaryJob(const AuxiliaryJobParams& params, DWORD size, const BYTE* stream) {
  if (stream == nullptr || size == 0 || params.devmode == nullptr) return E_FAIL;
  const auto* bytes = reinterpret_cast<const BYTE*>(params.devmode);
  // Takes the public part and the driver's private data behind it; the caller's devmode stays
  // unchanged.
  std::vector<BYTE> copy(bytes, bytes + params.devmode->dmSize + params.devmode->dmDriverExtra);
  if (!MarkAuxiliaryJob(params.printer, params.coreKind, copy)) return E_FAIL;

  Otpf::CPrinterInfo printerInfo(params.printer, 4);
  if (!printerInfo.Load() || printerInfo.As<PRINTER_INFO_4W>()->pPrinterName == nullptr) return E_FAIL;
  const WString printerName(printerInfo.As<PRINTER_INFO_4W>()->pPrinterName);

  CAuxiliaryContext context(
      CreateDCW(W("WINSPOOL"), printerName.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(copy.data())));
  if (context.Get() == nullptr) return E_FAIL;
  DWORD auxiliaryJob = 0;
  if (!context.Start(printerName, auxiliaryJob)) return E_FAIL;
  HurryJob(params.printer, auxiliaryJob);

  HRESULT result = E_FAIL;
  WString name;
  if (SUCCEEDED(Otpf::GetJobInfoFileName(params.printer, params.jobId, name))) {
    const std::vector<BYTE> input = JobInfoFileNameInput(name);
    // The stream is sent only when the name was taken.
    if (ExtEscape(context.Get(), static_cast<int>(Otpf::QMFESC_JOBINFOFILE), static_cast<int>(input.size()),
                  reinterpret_cast<LPCSTR>(input.data()), 0, nullptr) >= 1 &&
        ExtEscape(context.Get(), static_cast<int>(Otpf::QMFESC_JOBDATA), static_cast<int>(size),
                  reinterpret_cast<LPCSTR>(stream), 0, nullptr) >= 1)
      result = S_OK;
  }
  // Runs after a failed escape too, and its own failure overrides a success.
  if (!context.Finish()) return E_FAIL;
  return result;
}

}  // namespace Otui
