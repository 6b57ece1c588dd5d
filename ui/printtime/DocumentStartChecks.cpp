// The checks and hand-overs once the spooler has the job: form jobs to a
// shared network printer, the device texts, the document monitor and the
// accounting web page.

#include <cctype>
#include <cstring>
#include <iterator>
#include <string>

#include <shellapi.h>
#include <winspool.h>
#include "pf/common/DocMon.h"
#include "pf/common/PrinterInfo.h"
#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/ddm/CheckStringCode.h"
#include "pf/jcl/DocMonJobRecord.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"
#include "ui/printtime/DocEvent.h"
#include "ui/printtime/PrintTimeData.h"

namespace Otui {
namespace {

// The escape that has the renderer send a form job without its form file.
constexpr ULONG kDisableFormFileEscape = 20523;

// Copies a fixed-size field up to its first zero, or whole when it has none, so the read never
// runs past the given units.
WString WideText(const WCHAR* text, size_t units) {
  size_t n = 0;
  while (n < units && text[n] != 0) ++n;
  return WString(text, n);
}

}  // namespace

// Both attributes must be set, and the phase must be kRendererDeferred. Printer information that
// cannot be loaded counts as not shared, which lets CheckFormJob pass the job.
bool CDocEvent::IsFormJobToSharedPrinter() {
  if (std::strcmp(m_jobInfo.GetItemString(Otpf::kJobItemJobType), "Form") != 0 || m_phase != kRendererDeferred)
    return false;
  Otpf::CPrinterInfo info(m_printer, 5);
  if (!info.Load()) return false;
  const DWORD attributes = info.As<PRINTER_INFO_5W>()->Attributes;
  return (attributes & PRINTER_ATTRIBUTE_SHARED) && (attributes & PRINTER_ATTRIBUTE_NETWORK);
}

// True lets the job go on. Jobs that are not form jobs to a shared printer pass at once; for the
// others a closed model or an unreadable PDLKind refuses, PCL is refused with a message, and any
// other language needs the user's consent and then a successful escape.
bool CDocEvent::CheckFormJob() {
  if (!IsFormJobToSharedPrinter()) return true;
  CPrintTimeData data(m_model.get(), m_description);
  std::string language;
  if (!m_modelOpen || FAILED(data.Data().GetOptionString("PDLKind", language))) return false;
  if (language == "PCL") {
    Otpf::CCstMessage_104(&data.Data(), data.Modules(), data.Owner()).Show();
    return false;
  }
  if (!Otpf::IsConsentAnswer(Otpf::CCstMessage_44(&data.Data(), data.Modules(), data.Owner()).Show())) return false;
  const DWORD disable[1] = {1};
  // Zero and negative results both count as failure, so the job is refused even after consent.
  return SendEscape(kDisableFormFileEscape, sizeof disable, disable, 0, nullptr) > 0;
}

// False has two forms: silent when the model is closed or the option cannot be read, and with a
// message box when the text does not convert to the device's code page.
bool CDocEvent::CheckDeviceText(const char* feature) {
  WString text;
  if (!m_modelOpen || FAILED(Otpf::GetOptionWide(*m_model, feature, text))) return false;
  if (Otpf::CCheckStringCode(m_model.get(), feature).ToDeviceCodePage(text, false)) return true;
  // Said, not only refused: the user learns which setting to mend.
  const std::string line = std::string("otui: the text of \"") + feature + "\" does not fit the device\n";
  OutputDebugStringA(line.c_str());
  CPrintTimeData data(m_model.get(), m_description);
  // The setting as the sheets show it; its own name when it has none.
  WString name;
  if (Otpf::GetFeatureDisplayNameString(*m_model, feature, name) && !name.empty())
    name = Otpf::RemoveMnemonics(name);
  else
    name = Otpf::Utf8ToWide(feature);
  MessageBoxW(data.Owner(), (W("The text of the setting \"") + name + W("\" cannot be printed by this device.")).c_str(),
              name.c_str(), MB_OK | MB_ICONEXCLAMATION);
  return false;
}

// Only the pair of PCL and a form job is barred; a form job in another language, or another job in
// PCL, is allowed.
bool CDocEvent::IsDocumentMonitorAllowed() {
  return !(ReadOption("PDLKind") == "PCL" &&
           std::strcmp(m_jobInfo.GetItemString(Otpf::kJobItemJobType), "Form") == 0);
}

void CDocEvent::StartDocumentMonitor() {
  if (!m_modelOpen || !Otpf::IsDescriptionKeyTrue(m_model.get(), "CapSupport_DOCMON")) return;
  // Opened and closed again just to learn whether the monitor can be reached; afterwards the
  // handle is only compared with null.
  Otpf::DocMonHandle probe = Otpf::DocMonInitializeSimple(0);
  Otpf::DocMonUninitialize(probe);
  if (probe == nullptr) return;
  if (!IsDocumentMonitorAllowed() || ReadOption("UseDocumentMonitor") != "On") return;
  Otpf::CDocMonJobRecord record;
  // The order matters: Begin fills the record from the job and model, Execute runs only with a
  // client, and the monitor starts only if the record was accepted. Reset follows in either case,
  // after DocMonExec has used the record's client.
  if (record.Begin(&m_jobInfo, m_model.get()) && record.HasClient()) {
    record.Execute();
    if (record.IsAccepted()) Otpf::DocMonExec(record.GetClient());
  }
  record.Reset();
}

// True only when the shell has opened the page. The user's name is appended as the otid parameter,
// so user ann adds ?otid=ann.
bool CDocEvent::OpenAccountingWebPage() {
  if (m_postDone || !m_modelOpen) return false;
  const std::string system = ReadOption("AccountingSystem");
  const std::string selection = ReadOption("AccountIDSelection");
  std::string address;
  if (system.empty() || system == "None" || selection.empty() || selection == "BillingID" ||
      FAILED(m_model->GetOptionString("SpecifyURL", address)))
    return false;
  // Only a web address is handed to the shell: a setting that named a
  // program or a file would have it started.
  if (!Otpf::IsWebAddress(Otpf::Utf8ToWide(address))) {
    OutputDebugStringA("otui: the accounting page's address is no http or https address: not opened\n");
    return false;
  }
  address += "?otid=";
  WString user;
  Otpf::JobAccountBlock block{};
  if (m_jobInfo.GetBlockItem(block)) {
    // The popup name wins when its flag is set, even if the other flags are too. With no flag set,
    // or no block, the name stays empty and the job's user item is used below.
    if (block.flags & Otpf::kAccountPopupOn)
      user = WideText(block.popupJobOwnerName, std::size(block.popupJobOwnerName));
    else if (block.flags & (Otpf::kAccountSuppliedAtPrint | Otpf::kAccountOwnerEntered))
      user = WideText(block.jobOwnerName, std::size(block.jobOwnerName));
  }
  // The names have been copied out by now, so the account data can be wiped; SecureZeroMemory is
  // not optimised away as a plain memset could be.
  SecureZeroMemory(&block, sizeof block);
  if (user.empty()) user = Otpf::Utf8ToWide(m_jobInfo.GetItemString(Otpf::kJobItemUser));
  if (user.empty() || user == W("UnknownUser")) return false;
  address += Otpf::UrlEncodeForm(Otpf::WideToUtf8(user));
  const WString wide = Otpf::Utf8ToWide(address);
  const HINSTANCE opened = ShellExecuteW(nullptr, W("open"), wide.c_str(), W(""), W(""), SW_SHOW);
  // ShellExecuteW reports success as a value above 32; lower ones are error codes, not handles.
  return reinterpret_cast<INT_PTR>(opened) > 32;
}

}  // namespace Otui
