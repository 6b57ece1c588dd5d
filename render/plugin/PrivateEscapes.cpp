// The private escapes and the job-information file. The escapes come from
// any application and the file from a folder its user can write: every
// length is checked against what was given, and the file's name and size
// are bounded before anything is read.

#include "render/plugin/PrivateEscapes.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <sddl.h>
#include <winspool.h>

#include "pf/common/CoreKind.h"
#include "pf/common/LittleEndian.h"
#include "pf/common/LocaleHelpers.h"
#include "pf/common/OwnerOnlyFile.h"
#include "pf/common/OtFile.h"
#include "pf/ddm/JobInfoFileName.h"
#include "pf/devmode/PreservationStores.h"
#include "pf/devmode/PrivateDevmode.h"
#include "render/base/TraceLog.h"
#include "render/engine/Escapes.h"
#include "render/output/rzl/OutStream.h"
#include "render/plugin/DocumentInfo.h"
#include "render/plugin/EngineEntry.h"
#include "render/plugin/OemPDEV.h"

namespace Otrender {
namespace {

using Otpf::kQueryDocStart;
using Otpf::kQuerySettings;
using Otpf::kQueryStarted;
constexpr ULONG kQueryDevmode = Otpf::kQueryDevmodeUnidrv;
constexpr ULONG kQueryDevmodeExtended = Otpf::kQueryDevmodePostScript;
// A job-information file holds one job-data block of a few kilobytes; a
// larger one is no such file.
constexpr DWORD kJobInfoFileMax = 16u << 20;

const ULONG kPrivateCodes[] = {kEscSettings, QMFESC_JOBDATA, QMFESC_QUERY, QMFESC_DOCSTART, QMFESC_JOBINFOFILE, 0};

using Otpf::ReadLe16;
using Otpf::ReadLe32;
using Otpf::WriteLe32;

DEVOBJ* DeviceOf(SURFOBJ* pso) { return pso != nullptr ? reinterpret_cast<DEVOBJ*>(pso->dhpdev) : nullptr; }

COemPDEVUni* PdevOf(SURFOBJ* pso) {
  DEVOBJ* device = DeviceOf(pso);
  return device != nullptr ? static_cast<COemPDEVUni*>(device->pdevOEM) : nullptr;
}

// A devmode answer without the secrets: the first `publicSize` bytes of the
// public devmode and the private devmode of `privateSize` bytes, each with
// the secrets' slots zeroed (the public part's driver bytes carry a private
// devmode of their own). False, with nothing written, when the layout that
// places the secrets cannot be had.
bool CopyWithoutSecrets(COemPDEVUni* pdev, const DEVMODEW* devmode, DWORD publicSize, const BYTE* privateDevmode,
                        DWORD privateSize, BYTE* answer) {
  Otpf::CPreservation_Devmode layout(Otpf::kCoreKindUnidrv);
  if (pdev->Description() == nullptr ||
      !layout.Open(pdev->Description(), pdev->Printer(), "OEMDM_MUST", nullptr, nullptr, false))
    return false;
  const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
  std::vector<BYTE> whole(bytes, bytes + devmode->dmSize + devmode->dmDriverExtra);
  if (BYTE* carried = Otpf::FindOemPrivateDevmode(reinterpret_cast<DEVMODEW*>(whole.data()), whole.size(),
                                                  Otpf::kCoreKindUnidrv))
    layout.ZeroSecrets(carried, Otpf::ReadPrivateDevmodeHead(carried).Size);
  std::memcpy(answer, whole.data(), publicSize);
  SecureZeroMemory(whole.data(), whole.size());
  std::memcpy(answer + publicSize, privateDevmode, privateSize);
  layout.ZeroSecrets(answer + publicSize, privateSize);
  return true;
}

// The user's temporary folder, ending in a backslash.
bool TemporaryFolder(WString& folder) {
  if (!Otpf::HasUserEnvironment(folder) || folder.empty()) return false;
  if (folder.back() != u'\\') folder += u'\\';
  return true;
}

}  // namespace

bool IsJobInfoFileName(const WCHAR* name, size_t length) {
  static constexpr WCHAR kExtension[] = u".fif";
  constexpr size_t kDigits = Otpf::CJobInfoFileName::kNameLength - 4;
  if (name == nullptr || length != Otpf::CJobInfoFileName::kNameLength) return false;
  for (size_t i = 0; i < kDigits; ++i) {
    const WCHAR c = name[i];
    if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'))) return false;
  }
  for (size_t i = 0; i < 4; ++i) {
    WCHAR c = name[kDigits + i];
    if (c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c - u'A' + u'a');
    if (c != kExtension[i]) return false;
  }
  return true;
}

bool CEscapeBase::IsCodeInList(ULONG code, const ULONG* list) {
  for (; list != nullptr && *list != 0; ++list)
    if (*list == code) return true;
  return false;
}

ULONG CEscapeBase::Dispatch(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (pso == nullptr || DeviceOf(pso) == nullptr) return 0;
  if (pvIn == nullptr) cjIn = 0;
  if (pvOut == nullptr) cjOut = 0;
  switch (iEsc) {
    case 8:  // QUERYESCSUPPORT
      return QueryEscSupport(cjIn, pvIn);
    case kEscSettings: return OnSettingsEscape(pso, cjIn, pvIn);
    case QMFESC_JOBDATA: return OnStreamEscape(pso, cjIn, pvIn, cjOut, pvOut);
    case QMFESC_QUERY: return OnQueryEscape(pso, cjIn, pvIn, cjOut, pvOut);
    case QMFESC_DOCSTART: return OnFlagEscape(pso, cjIn, pvIn);
    case QMFESC_JOBINFOFILE: return OnFileEscape(pso, cjIn, pvIn);
    case QMFESC_HEADERFOOTER: return OnHeaderFooterEscape();
    default: return 0;
  }
}

ULONG CEscapeBase::QueryEscSupport(ULONG cjIn, const void* in) {
  if (in == nullptr || cjIn < 4) return 0;
  return IsCodeInList(ReadLe32(in), kPrivateCodes) ? 1 : 0;
}

ULONG CEscapeBase::OnSettingsEscape(SURFOBJ* pso, ULONG cjIn, const void* in) {
  COemPDEVUni* pdev = PdevOf(pso);
  if (pdev == nullptr || in == nullptr || cjIn < 4 || ReadLe32(in) != kEscSettingsTag) return 1;
  if (DocumentInfoBase* info = pdev->GetDocumentInfo()) {
    try {
      if (info->m_jobRecord.ReadSerialized(static_cast<const BYTE*>(in) + 4, cjIn - 4)) info->m_flags[1] = 1;
    } catch (const std::bad_alloc&) {
      // The record stays as it was.
    }
  }
  return 1;
}

ULONG CEscapeBase::OnFlagEscape(SURFOBJ* pso, ULONG cjIn, const void* in) {
  COemPDEVUni* pdev = PdevOf(pso);
  if (pdev == nullptr || in == nullptr || cjIn < 8 || ReadLe32(in) != 1) return kEscFailed;
  pdev->SetDocumentStartState(1);
  return 1;
}

ULONG CEscapeBase::OnQueryEscape(SURFOBJ* pso, ULONG cjIn, const void* in, ULONG cjOut, void* out) {
  COemPDEVUni* pdev = PdevOf(pso);
  if (pdev == nullptr || in == nullptr || cjIn != 8) return kEscFailed;
  switch (ReadLe32(in)) {
    case kQueryDocStart:
      if (out == nullptr || cjOut != 8) return kEscFailed;
      std::memset(out, 0, 8);
      WriteLe32(out, pdev->DocumentStartState() == 1 ? 2 : 0);
      return 8;
    case kQueryStarted: {
      if (out == nullptr || cjOut != 8) return kEscFailed;
      const DWORD state = pdev->DocumentStartState();
      std::memset(out, 0, 8);
      WriteLe32(out, state == 2 || state == 3 ? 1 : 0);
      return 8;
    }
    case kQueryDevmode:
    case kQueryDevmodeExtended: {
      const bool basic = ReadLe32(in) == kQueryDevmode;
      const DEVOBJ* device = DeviceOf(pso);
      const DEVMODEW* devmode = device->pPublicDM;
      const BYTE* privateDevmode = pdev->GetPrivateDevmode();
      if (privateDevmode == nullptr) privateDevmode = static_cast<const BYTE*>(device->pOEMDM);
      if (devmode == nullptr || privateDevmode == nullptr) return kEscFailed;
      const BYTE* extra = reinterpret_cast<const BYTE*>(devmode) + devmode->dmSize;
      const DWORD extraSize = devmode->dmDriverExtra;
      DWORD more = 0;
      if (basic && extraSize > 10) more = ReadLe16(extra + 8);
      if (!basic && extraSize > 116) more = ReadLe16(extra + 114);
      // The driver's block cannot reach past the devmode it lies in.
      if (more > extraSize) more = extraSize;
      const DWORD privateSize = ReadLe32(privateDevmode);
      const DWORD known = pdev->PrivateDevmodeSize();
      if (known == 0 || privateSize > known) return kEscFailed;
      const DWORD size = devmode->dmSize + more + privateSize;
      if (out != nullptr && cjOut >= size) {
        // Any application may ask: the secrets go to the job alone.
        if (!CopyWithoutSecrets(pdev, devmode, devmode->dmSize + more, privateDevmode, privateSize,
                                static_cast<BYTE*>(out)))
          return kEscFailed;
      }
      return size;
    }
    case kQuerySettings: {
      DocumentInfoBase* info = pdev->GetDocumentInfo();
      if (info == nullptr) return kEscFailed;
      const std::vector<BYTE>& settings = info->m_settingsCopy;
      if (out != nullptr && cjOut >= settings.size() && !settings.empty())
        std::memcpy(out, settings.data(), settings.size());
      return static_cast<ULONG>(settings.size());
    }
    default:
      return kEscFailed;
  }
}

ULONG CEscapeBase::OnFileEscape(SURFOBJ* pso, ULONG cjIn, const void* in) {
  COemPDEVUni* pdev = PdevOf(pso);
  if (pdev == nullptr || !pdev->NoOutputJob() || in == nullptr || cjIn < sizeof(WCHAR)) return 1;
  // The name must end inside the input and be a job-information file's
  // name: nothing that reaches outside the temporary folder.
  const size_t units = cjIn / sizeof(WCHAR);
  WString name;
  for (size_t i = 0; i < units; ++i) {
    WCHAR c;
    std::memcpy(&c, static_cast<const BYTE*>(in) + i * sizeof(WCHAR), sizeof c);
    if (c == 0) break;
    name += c;
    if (i + 1 == units) return 1;
  }
  WString folder;
  if (!IsJobInfoFileName(name.data(), name.size()) || !TemporaryFolder(folder)) return 1;
  const WString path = folder + name;
  // Made new, never through a link or over another file; it holds the
  // user's job data, so its owner alone (and the system, which prints for
  // the user) may open it.
  const HANDLE file = Otpf::CreateOwnerOnlyFile(path.c_str(), GENERIC_WRITE);
  if (file != INVALID_HANDLE_VALUE) pdev->SetJobInfoStream(file);
  return 1;
}

ULONG CEscapeBase::OnStreamEscape(SURFOBJ* pso, ULONG cjIn, const void* in, ULONG cjOut, void* out) {
  COemPDEVUni* pdev = PdevOf(pso);
  if (pdev == nullptr) return 1;
  if (pdev->NoOutputJob() && pdev->JobInfoStream() != nullptr) {
    DWORD written = 0;
    const BOOL ok = cjIn == 0 || WriteFile(pdev->JobInfoStream(), in, cjIn, &written, nullptr);
    pdev->SetJobInfoStream(nullptr);
    return ok && written == cjIn ? 1 : kEscFailed;
  }
  DocumentInfoBase* info = pdev->GetDocumentInfo();
  if (info == nullptr) return 1;
  if (info->ParseJobData(pdev->GetDeviceModelMgr(), cjIn, static_cast<const BYTE*>(in), pso) !=
      static_cast<int>(cjIn))
    return kEscFailed;
  if (info->m_pendingPresent) {
    std::vector<BYTE> data = std::move(info->m_pendingData);
    info->m_pendingPresent = false;
    const ULONG answer =
        EscDispatch(pso, info->m_pendingCode, static_cast<ULONG>(data.size()), data.data(), cjOut, out);
    SecureZeroMemory(data.data(), data.size());
    if (answer == kEscFailed) return kEscFailed;
  }
  return 1;
}

namespace {

constexpr WCHAR kJobInfoFileRefused[] = W("Job information file refused: ");

// The spooler's record of the job says why its job-information file was
// refused, as a driver gives the queue a job's state: the status text of
// JOB_INFO_1, everything else as it was.
void ShowRefusalInJob(HANDLE printer, DWORD jobId, const WString& reason) {
  DWORD needed = 0;
  GetJobW(printer, jobId, 1, nullptr, 0, &needed);
  if (needed < sizeof(JOB_INFO_1W)) return;
  std::vector<BYTE> record(needed);
  if (!GetJobW(printer, jobId, 1, record.data(), needed, &needed)) return;
  auto* job = reinterpret_cast<JOB_INFO_1W*>(record.data());
  WString status = kJobInfoFileRefused + reason;
  job->pStatus = status.data();
  job->Position = JOB_POSITION_UNSPECIFIED;
  SetJobW(printer, jobId, 1, record.data(), 0);
}

}  // namespace

bool CEscapeStreamData::ProcessJobInfoFile(DEVOBJ* device, DWORD jobId, SURFOBJ* surface) {
  if (device == nullptr || device->pdevOEM == nullptr) return false;
  auto* pdev = static_cast<COemPDEVUni*>(device->pdevOEM);
  HANDLE printer = device->hPrinter != nullptr ? device->hPrinter : pdev->Printer();
  WString name;
  if (!GetJobInfoFileName(printer, jobId, name)) return false;
  DocumentInfoBase* info = pdev->GetDocumentInfo();
  const bool applied = ReadJobInfoFile(pdev->GetDeviceModelMgr(), info, name, surface) >= 0;
  if (info != nullptr && !info->m_jobInfoFileRefusal.empty())
    ShowRefusalInJob(printer, jobId, info->m_jobInfoFileRefusal);
  return applied;
}

bool CEscapeStreamData::GetJobInfoFileName(HANDLE printer, DWORD jobId, WString& name) {
  WString file;
  WString folder;
  if (FAILED(Otpf::GetJobInfoFileName(printer, jobId, file)) || !TemporaryFolder(folder)) return false;
  name = folder + file;
  return true;
}

namespace {

// A job-information file that is not applied leaves the job going on
// without its data: the trace log, the job's document information and (by
// the caller) the spooler's record of the job say why.
LONG RefuseJobInfoFile(DocumentInfoBase* info, const WCHAR* reason) {
  if (info != nullptr) info->m_jobInfoFileRefusal = reason;
  TraceWriteLine((WString(kJobInfoFileRefused) + reason).c_str());
  return -1;
}

}  // namespace

LONG CEscapeStreamData::ReadJobInfoFile(Otpf::IDeviceModelMgr* manager, DocumentInfoBase* info,
                                        const WString& name, SURFOBJ* surface) {
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  // Only a plain file is the job's: a folder or a link left under its name
  // is not read, nor removed.
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
    return RefuseJobInfoFile(info, W("not a plain file"));
  Otpf::COtFile file;
  if (!file.Open(name.c_str(), Otpf::COtFile::modeRead)) return RefuseJobInfoFile(info, W("it cannot be opened"));
  const DWORD size = file.GetSize();
  LONG result = static_cast<LONG>(size);
  if (size > kJobInfoFileMax) {
    result = RefuseJobInfoFile(info, W("larger than any job data"));
  } else {
    std::vector<BYTE> bytes;
    try {
      bytes.resize(size);
    } catch (const std::bad_alloc&) {
      result = RefuseJobInfoFile(info, W("no memory to read it"));
    }
    if (result >= 0) {
      const DWORD read = size != 0 ? file.Read(bytes.data(), size) : 0;
      if (read != size) {
        result = RefuseJobInfoFile(info, W("it could not be read whole"));
      } else if (info != nullptr &&
                 info->ParseJobData(manager, size, bytes.data(), surface) != static_cast<int>(size)) {
        // The answer stays the file's length: the records before a bad
        // one stay applied.
        RefuseJobInfoFile(info, W("its job data is malformed"));
      }
      if (!bytes.empty()) SecureZeroMemory(bytes.data(), bytes.size());
    }
  }
  file.Close();
  DeleteFileW(name.c_str());
  return result;
}

}  // namespace Otrender
