// The document-event object's events, its devmode and device model, and its
// exchange with the rendering plug-in. Every block here comes from the core,
// an application or the renderer: sizes are checked before anything is read,
// and a devmode that does not hold together is refused, the old copy kept.

#include "ui/printtime/DocEvent.h"

#include <cstring>
#include <exception>
#include <iterator>
#include <new>

#include <winddiui.h>
#include <wingdi.h>
#include "pf/common/CoreKind.h"
#include "pf/common/LittleEndian.h"
#include "pf/common/LoadEvent.h"
#include "pf/common/LocaleHelpers.h"
#include "pf/constraint/SettingQueries.h"
#include "pf/ddm/DdmEscapeInterface.h"
#include "pf/ddm/DeviceSettingServices.h"
#include "pf/ddm/JobDataEscapes.h"
#include "pf/description/DXDSingleton.h"
#include "pf/devmode/PrivateDevmode.h"
#include "pf/devmode/SwbInfo.h"
#include "pf/manager/UiDeviceModel.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otui {
namespace {

DWORD EventWord(const void* at) {
  const BYTE* b = static_cast<const BYTE*>(at);
  return DWORD{b[0]} | DWORD{b[1]} << 8 | DWORD{b[2]} << 16 | DWORD{b[3]} << 24;
}

WORD DevmodeWord(const BYTE* at) { return Otpf::ReadLe16(at); }

// A devmode answer or a settings block of the renderer larger than this is
// no such answer: a devmode is at most two 16-bit sizes long.
constexpr int kMostRendererAnswer = 0x20000;
constexpr int kMostSettingsAnswer = 16 << 20;

// The plug-in's block of a devmode copy for the core's layout.
BYTE* FindPlugInBlock(std::vector<BYTE>& copy, DWORD layout) {
  if (copy.empty()) return nullptr;
  return Otpf::FindOemPrivateDevmode(reinterpret_cast<DEVMODEW*>(copy.data()), copy.size(), layout);
}

DWORD OffsetWord(const DEVMODEW* devmode, const Otpf::CoreOffsetField& field) {
  if (devmode == nullptr || devmode->dmDriverExtra < field.minimumExtra) return 0;
  return DevmodeWord(reinterpret_cast<const BYTE*>(devmode) + devmode->dmSize + field.at);
}

}  // namespace

CDocEvent::CDocEvent(HANDLE printer, LONG coreKind)
    : m_printer(printer), m_model(Otpf::MakeUiDeviceModelMgr()), m_coreKind(coreKind) {}

CDocEvent::~CDocEvent() {
  m_escape.reset();
  if (!m_faxJob.empty()) SecureZeroMemory(m_faxJob.data(), m_faxJob.size());
  SecureZeroMemory(&m_credentials, sizeof m_credentials);
  // The model reads the devmode copy until it goes.
  m_model.reset();
}

int CDocEvent::Dispatch(int event, HDC hdc, ULONG inSize, PVOID in, ULONG outSize, PVOID out,
                        IUnknown* coreHelper) {
  m_hdc = hdc;
  if (coreHelper != m_coreHelper) {
    m_coreHelper = coreHelper;
    SetUpDeviceModel();
  }
  switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE: return OnCreateDCPre(inSize, in, outSize, out);
    case DOCUMENTEVENT_CREATEDCPOST: return OnCreateDCPost(inSize, in, outSize, out);
    case DOCUMENTEVENT_RESETDCPRE: return OnResetDCPre(inSize, in, outSize, out);
    case DOCUMENTEVENT_RESETDCPOST: return OnResetDCPost(inSize, in, outSize, out);
    case DOCUMENTEVENT_STARTDOC: return OnStartDocPre(inSize, in, outSize, out);
    case DOCUMENTEVENT_STARTPAGE: return OnStartPage(inSize, in, outSize, out);
    case DOCUMENTEVENT_ENDPAGE: return OnEndPage(inSize, in, outSize, out);
    case DOCUMENTEVENT_ENDDOC:
      // The renderer has had the document: its job-information file is
      // its own from here.
      m_documentEnded = true;
      return OnEndDocPre(inSize, in, outSize, out);
    case DOCUMENTEVENT_ABORTDOC: return OnAbortDoc(inSize, in, outSize, out);
    case DOCUMENTEVENT_DELETEDC: return OnDeleteDC(inSize, in, outSize, out);
    case DOCUMENTEVENT_ESCAPE: return OnEscape(inSize, in, outSize, out);
    case DOCUMENTEVENT_ENDDOCPOST: return OnEndDocPost(inSize, in, outSize, out);
    case DOCUMENTEVENT_STARTDOCPOST: return OnStartDocPost(inSize, in, outSize, out);
    default: return 0;
  }
}

int CDocEvent::SendEscape(ULONG code, ULONG inSize, const void* in, ULONG outSize, void* out) {
  if (m_hdc == nullptr) return 0;
  return ExtEscape(m_hdc, static_cast<int>(code), static_cast<int>(inSize), static_cast<LPCSTR>(in),
                   static_cast<int>(outSize), static_cast<LPSTR>(out));
}

int CDocEvent::SetUpDeviceModel() {
  if (!m_model) return -1;
  if (!m_modelSetUp) {
    if (m_description == nullptr) {
      try {
        m_description = Otpf::CDXDSingleton::GetInstance()->GetDescription(m_printer);
      } catch (const std::exception& error) {
        OutputDebugStringA((std::string("otui: no description for the job: ") + error.what() + "\n").c_str());
        m_description = nullptr;
      }
    }
    m_model->SetDescriptionAccess(m_description);
    m_model->SetPrinter(m_printer);
  }
  if (m_coreHelper != nullptr) {
    if (m_coreKind == kDocEventCorePostScript)
      m_model->SetPsCoreHelper(static_cast<IPrintCoreHelperPS*>(m_coreHelper));
    else if (m_coreKind == kDocEventCoreUnidrv)
      m_model->SetUniCoreHelper(static_cast<IPrintCoreHelperUni*>(m_coreHelper));
  }
  if (!m_devmode.empty()) m_model->SetPublicDevmode(reinterpret_cast<DEVMODEW*>(m_devmode.data()));
  if (m_privateBlock != nullptr) m_model->SetPrivateDevmode(m_privateBlock);
  int result = 1;
  if (!m_devmode.empty() && m_privateBlock != nullptr) {
    HRESULT opened = E_FAIL;
    if (m_description != nullptr) {
      try {
        std::string why;
        opened = m_model->Open(1, &why);
        if (FAILED(opened) && !why.empty())
          OutputDebugStringA(("otui: the job's model does not open: " + why + "\n").c_str());
      } catch (const std::exception& error) {
        OutputDebugStringA((std::string("otui: the job's model does not open: ") + error.what() + "\n").c_str());
        opened = E_FAIL;
      }
    }
    m_modelOpen = SUCCEEDED(opened);
    if (m_modelOpen) {
      if (!m_model->GetSaveFlag()) m_model->LoadPreservedValues(m_printer, Otpf::kLoadPrintTime, true, 0);
      if (Otpf::CSwbInfo* marking = m_model->GetSwbInfo()) marking->Load(m_printer, Otpf::kLoadPrintTime);
      // The model reads the new copy now: the one it read before may go.
      m_retiredDevmode.clear();
    } else {
      result = -1;
    }
  }
  m_modelSetUp = true;
  return result;
}

DWORD CDocEvent::TakeDevmode(const DEVMODEW* devmode, size_t available, bool keepPrivatePart) {
  if (devmode == nullptr || available < kPublicDevmodeSize) return 0;
  const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
  const DWORD publicSize = DevmodeWord(bytes + offsetof(DEVMODEW, dmSize));
  const DWORD extra = DevmodeWord(bytes + offsetof(DEVMODEW, dmDriverExtra));
  const size_t size = size_t{publicSize} + extra;
  if (publicSize < kPublicDevmodeSize || size > available) return 0;
  std::vector<BYTE> copy;
  try {
    copy.assign(bytes, bytes + size);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (!m_devmode.empty()) {
    const DWORD oldPublic = DevmodeWord(m_devmode.data() + offsetof(DEVMODEW, dmSize));
    const DWORD oldExtra = DevmodeWord(m_devmode.data() + offsetof(DEVMODEW, dmDriverExtra));
    if (m_privateBlock != nullptr && keepPrivatePart && oldExtra == extra &&
        size_t{oldPublic} + oldExtra <= m_devmode.size())
      std::memcpy(copy.data() + publicSize, m_devmode.data() + oldPublic, extra);
  }
  // The block is found in the new copy, kept bytes or not, before it
  // replaces the old one: a copy whose block nobody located would leave the
  // model unopened (a core that answers no devmode query never gives
  // another). A devmode that claims a plug-in part it does not hold is
  // refused.
  std::vector<BYTE> previous = std::move(m_devmode);
  BYTE* previousBlock = m_privateBlock;
  m_devmode = std::move(copy);
  BYTE* block = nullptr;
  const DWORD offset = GetPrivateDevmodeOffset(reinterpret_cast<const DEVMODEW*>(m_devmode.data()));
  if (extra >= offset) {
    // An offset at the end says the devmode has no plug-in part.
    if (extra > offset) block = LocatePrivateDevmode();
    if (extra > offset && block == nullptr) {
      m_devmode = std::move(previous);  // the buffer moves back whole: the old block stays valid
      m_privateBlock = previousBlock;
      return 0;
    }
  } else {
    // An offset past the driver's part points nowhere.
    m_devmode = std::move(previous);
    m_privateBlock = previousBlock;
    return 0;
  }
  m_privateBlock = block;
  // The model reads the copy it was last set up with until it is set up
  // again: that one stays; a copy it never saw may go.
  if (m_retiredDevmode.empty()) m_retiredDevmode = std::move(previous);
  return static_cast<DWORD>(size);
}

void CDocEvent::FetchRendererDevmode(bool keepPrivatePart) {
  const DWORD query[2] = {GetCoreKind(), 0};
  const int size = SendEscape(Otpf::QMFESC_QUERY, sizeof query, query, 0, nullptr);
  if (size < static_cast<int>(kPublicDevmodeSize) || size > kMostRendererAnswer) return;
  std::vector<BYTE> answer(static_cast<size_t>(size), 0);
  if (SendEscape(Otpf::QMFESC_QUERY, sizeof query, query, static_cast<ULONG>(size), answer.data()) == size)
    TakeDevmode(reinterpret_cast<const DEVMODEW*>(answer.data()), answer.size(), keepPrivatePart);
  SecureZeroMemory(answer.data(), answer.size());
}

void CDocEvent::FetchRendererJobData() {
  if (!m_modelReady) {
    FetchRendererDevmode(false);
    SetUpDeviceModel();
    m_modelReady = true;
  }
  if (m_jobDataFetched) return;
  const DWORD query[2] = {Otpf::kQuerySettings, 0};
  const int size = SendEscape(Otpf::QMFESC_QUERY, sizeof query, query, 0, nullptr);
  if (size < 1 || size > kMostSettingsAnswer) return;
  std::vector<BYTE> pairs(static_cast<size_t>(size), 0);
  const int answered = SendEscape(Otpf::QMFESC_QUERY, sizeof query, query, static_cast<ULONG>(size), pairs.data());
  if (answered > 0 && answered <= size && m_modelOpen)
    Otpf::SetValuesFromPairList(m_model.get(), static_cast<DWORD>(answered), pairs.data());
  m_jobDataFetched = true;
}

bool CDocEvent::IsSplwow64() {
  if (m_splwow64 == 0) m_splwow64 = Otpf::IsSplwow64Process() ? 2 : 1;
  return m_splwow64 == 2;
}

std::string CDocEvent::ReadOption(const char* feature) {
  std::string option;
  if (!m_modelOpen || FAILED(m_model->GetOptionString(feature, option))) option.clear();
  return option;
}

bool CDocEvent::ReadCreateJobType(LONG& value) {
  value = 0;
  if (!m_modelOpen) return false;
  return SUCCEEDED(Otpf::GetOptionInt(*m_model, "DocEventCreateJobType", value));
}

int CDocEvent::OnCreateDCPre(ULONG inSize, PVOID in, ULONG, PVOID) {
  if (in == nullptr || inSize < sizeof(DOCEVENT_CREATEDCPRE)) return 1;
  const auto* pre = static_cast<const DOCEVENT_CREATEDCPRE*>(in);
  // The core's devmode: its own sizes say how long it is.
  if (pre->pdm != nullptr && pre->pdm->dmDriverExtra != 0)
    TakeDevmode(pre->pdm, size_t{pre->pdm->dmSize} + pre->pdm->dmDriverExtra, true);
  return 1;
}

int CDocEvent::OnStartDocPre(ULONG, PVOID, ULONG, PVOID) {
  m_postDone = false;
  m_jobDataFetched = false;
  m_modelReady = true;
  m_refreshPending = false;
  // A document that never ended left its job-information file unread.
  if (!m_documentEnded) RemoveUnreadJobInfoFile();
  m_writtenFile.clear();
  m_documentEnded = false;
  const Otpf::DeviceSettingServices services = Otpf::GetDeviceSettingServices();
  if (services.removeStaleDocPropFiles) services.removeStaleDocPropFiles(m_printer);

  const DWORD announce[2] = {1, 0};
  SendEscape(Otpf::QMFESC_DOCSTART, sizeof announce, announce, 0, nullptr);
  m_phase = kRendererAnnounced;
  FetchRendererDevmode(false);
  int result = SetUpDeviceModel();
  m_jobInfo.SetDeviceModelMgr(m_modelOpen ? m_model.get() : nullptr);
  m_jobInfo.SetUtf8(ReadOption("pfsst_PJLUTF8") == "On");

  LONG createJobType = 0;
  ReadCreateJobType(createJobType);
  if (createJobType == 0) {
    SetJobTypeItem();
    result = RunPrintTimePrompts();
    if (result == 1) result = ValidatePrintTimeSettings();
  }
  return result;
}

int CDocEvent::OnStartDocPost(ULONG inSize, PVOID in, ULONG, PVOID) {
  const DWORD query[2] = {Otpf::kQueryDocStart, 0};
  DWORD answer[2] = {0, 0};
  const int answered = SendEscape(Otpf::QMFESC_QUERY, sizeof query, query, sizeof answer, answer);
  m_rendererAnswered = answered > 0;
  m_phase = answer[0] == 2 ? kRendererDeferred : kRendererStarted;
  if (in != nullptr && inSize >= sizeof(DWORD)) m_jobId = EventWord(in);

  LONG createJobType = 0;
  ReadCreateJobType(createJobType);
  if (createJobType == 0) {
    if (!CheckFormJob()) return -1;
    BuildJobInfo(m_jobId);
    StartDocumentMonitor();
    if (SendRenderData() == -1) return -1;
    if (ReadOption("LaunchWebBrowser") == "On") OpenAccountingWebPage();
  }
  m_postDone = true;
  if (ReadOption("pfsst_RQ4520") == "On" && (!CheckDeviceText("PLNKName") || !CheckDeviceText("VRTMName")))
    return -1;
  return 1;
}

int CDocEvent::OnResetDCPost(ULONG, PVOID, ULONG, PVOID) {
  if (m_modelReady) {
    m_refreshPending = true;
  } else {
    const DWORD query[2] = {Otpf::kQueryStarted, 0};
    DWORD answer[2] = {0, 0};
    SendEscape(Otpf::QMFESC_QUERY, sizeof query, query, sizeof answer, answer);
    if (answer[0] == 1) {
      m_modelReady = true;
      m_phase = kRendererDeferred;
      FetchRendererDevmode(false);
    } else {
      FetchRendererDevmode(true);
    }
    SetUpDeviceModel();
  }
  if (!m_postDone) return 1;
  int result = 1;
  if (m_phase == kRendererDeferred && !IsSplwow64()) {
    LONG createJobType = 0;
    if (!ReadCreateJobType(createJobType))
      result = -1;
    else if (createJobType == 0 && SendRenderData() == -1)
      return -1;
  }
  if (ReadOption("PDLKind") != "PCL" && IsFormJobToSharedPrinter()) {
    constexpr ULONG kDisableFormFile = 0x502B;
    const DWORD disable[1] = {1};
    if (SendEscape(kDisableFormFile, sizeof disable, disable, 0, nullptr) <= 0) result = -1;
  }
  return result;
}

int CDocEvent::OnEndPage(ULONG, PVOID, ULONG, PVOID) {
  if (m_refreshPending) {
    FetchRendererDevmode(false);
    SetUpDeviceModel();
    m_refreshPending = false;
  }
  return 1;
}

int CDocEvent::OnEscape(ULONG inSize, PVOID in, ULONG, PVOID) {
  if (in == nullptr || inSize < sizeof(DOCEVENT_ESCAPE)) return 0;
  const auto* escape = static_cast<const DOCEVENT_ESCAPE*>(in);
  if (escape->cjInput < 0 || (escape->cjInput > 0 && escape->pvInData == nullptr)) return 0;
  const auto size = static_cast<DWORD>(escape->cjInput);
  const auto code = static_cast<ULONG>(escape->iEscape);
  if (m_escape)
    return m_escape->Dispatch(m_coreHelper, code, escape->pvInData, size, m_coreKind == kDocEventCorePostScript)
               ? 1
               : 0;
  m_escape.reset(Otpf::CDdmEscapeInterface::Create(m_printer, m_coreHelper, code, escape->pvInData, size));
  return m_escape ? 1 : 0;
}

int CDocEvent::OnAbortDoc(ULONG, PVOID, ULONG, PVOID) {
  RemoveUnreadJobInfoFile();
  return 0;
}

int CDocEvent::OnDeleteDC(ULONG, PVOID, ULONG, PVOID) {
  if (!m_documentEnded) RemoveUnreadJobInfoFile();
  m_writtenFile.clear();
  return 0;
}

BYTE* CDocEventPCLRZL::LocatePrivateDevmode() { return FindPlugInBlock(m_devmode, Otpf::kCoreKindUnidrv); }

DWORD CDocEventPCLRZL::GetPrivateDevmodeOffset(const DEVMODEW* devmode) {
  return OffsetWord(devmode, Otpf::kUnidrvOffsetField);
}

BYTE* CDocEventPS::LocatePrivateDevmode() { return FindPlugInBlock(m_devmode, Otpf::kCoreKindPostScript); }

DWORD CDocEventPS::GetPrivateDevmodeOffset(const DEVMODEW* devmode) {
  return OffsetWord(devmode, Otpf::kPostScriptOffsetField);
}

}  // namespace Otui
