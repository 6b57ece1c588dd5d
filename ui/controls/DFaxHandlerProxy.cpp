#include "ui/controls/DFaxHandlerProxy.h"

#include <algorithm>
#include <cstring>

#include <shlobj.h>
#include "pf/common/CurrentUserRegAccess.h"
#include "pf/common/TextHelpers.h"
#include "pf/constraint/SettingQueries.h"
#include "pf/model/DataMgr.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"
#include "pf/model/SharedFolders.h"
#include "ui/display/DspDlg.h"
#include "ui/common/ModuleState.h"
#include "ui/common/SystemUIInfo.h"

namespace Otpf {
namespace {

constexpr UINT kFaxFolderStringId = 26107;
constexpr UINT kFaxKeyStringId = 20835;
constexpr DWORD kFaxPathLength = MAX_PATH;

// A flag of the fax call set when a feature reads the given option.
struct FaxFlagRule {
  DWORD bit;
  const char* feature;
  const char* option;
};
constexpr FaxFlagRule kFaxFlagRules[] = {
    {0x10, "PDLKind", "PS"},
    {0x2, "PhonebookExpansion", "True"},
    {0x10000, "ReentryFaxAddress", "On"},
    {0x20000, "RestrictMultiaddressSend", "On"},
    {0x40000, "AddressSpecifyingMethod", "Speeddial"},
    {0x80000, "AddressSpecifyingMethod", "Addressbook"},
};
constexpr DWORD kFaxFlagsAlways = 0x20 | 0x100000;
constexpr DWORD kFaxFlagPjlUtf8 = 0x200000;
constexpr DWORD kFaxExFlag = 0x4;
constexpr DWORD kFaxExLetterFlag = 0x8;

// Units of a zero-terminated wide string, without its zero.
size_t FaxStringLength(const WCHAR* text) {
  size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

// Units of a list of strings up to and with its ending empty string.
size_t FaxListLength(const WCHAR* list) {
  size_t at = 0;
  while (list[at] != 0) at += FaxStringLength(list + at) + 1;
  return at + 1;
}

// The module's name must be a bare file name: the module is looked for in
// the plug-in's folder and nowhere else.
bool IsBareModuleName(const WString& name) {
  if (name.empty() || name == W(".") || name == W("..")) return false;
  return name.find_first_of(W("\\/:")) == WString::npos;
}

template <class Proc>
Proc ResolveFaxEntry(HMODULE module, const char* name) {
  return pal::ProcCast<Proc>(GetProcAddress(module, name));
}

}  // namespace

// Packing -----------------------------------------------------------------------------------------

DWORD ComputePackedFaxRecordSize(const FaxRecord& record) {
  size_t size = sizeof(FaxRecord);
  if (record.strings[0] != nullptr) size += FaxListLength(record.strings[0]) * sizeof(WCHAR);
  for (size_t i = 1; i < std::size(record.strings); ++i)
    if (record.strings[i] != nullptr) size += (FaxStringLength(record.strings[i]) + 1) * sizeof(WCHAR);
  return static_cast<DWORD>(size);
}

bool PackFaxRecord(const FaxRecord& record, BYTE* block, DWORD size) {
  if (block == nullptr || size < sizeof(FaxRecord)) return false;
  FaxRecord copy = record;
  size_t at = sizeof(FaxRecord);
  for (size_t i = 0; i < std::size(record.strings); ++i) {
    if (record.strings[i] == nullptr) continue;
    const size_t units = i == 0 ? FaxListLength(record.strings[i]) : FaxStringLength(record.strings[i]) + 1;
    const size_t bytes = units * sizeof(WCHAR);
    if (bytes > size - at) return false;
    std::memcpy(block + at, record.strings[i], bytes);
    copy.strings[i] = reinterpret_cast<WCHAR*>(block + at);
    at += bytes;
  }
  std::memcpy(block, &copy, sizeof(FaxRecord));
  return true;
}

bool MultiSzToList(const FaxRecordHolder& holder, std::vector<WString>& list) {
  list.clear();
  if (!holder.block || holder.length < sizeof(FaxRecord) || holder.Record()->strings[0] == nullptr) return false;
  for (const WCHAR* at = holder.Record()->strings[0]; *at != 0;) {
    const size_t length = FaxStringLength(at);
    list.emplace_back(at, length);
    at += length + 1;
  }
  return true;
}

// Proxy -------------------------------------------------------------------------------------------

CDFaxHandlerProxy::CDFaxHandlerProxy(Otui::CSystemUIInfo* info, IDataMgr* dataMgr)
    : m_info(info), m_dataMgr(dataMgr), m_module(std::make_unique<ModuleRecord>()) {
  LoadModule(*m_module, m_dataMgr != nullptr ? m_dataMgr->GetDeviceModelMgr() : nullptr);
}

CDFaxHandlerProxy::~CDFaxHandlerProxy() {
  if (m_module && m_module->module != nullptr) FreeLibrary(m_module->module);
}

bool CDFaxHandlerProxy::LoadModule(ModuleRecord& record, IDeviceModelMgr* manager) {
  record.loaded = 0;
  WCHAR path[kFaxPathLength] = {};
  const DWORD length = GetModuleFileNameW(Otui::ModuleHandle(), path, kFaxPathLength);
  if (length == 0 || length >= kFaxPathLength) return false;
  std::string attribute;
  if (manager == nullptr || FAILED(Otpf::GetGlobalAttributeString(*manager, "*DFaxDLL:", attribute))) return false;
  const WString name = Utf8ToWide(attribute);
  if (!IsBareModuleName(name)) return false;
  WString full(path, length);
  const size_t slash = full.rfind(u'\\');
  full.resize(slash == WString::npos ? 0 : slash + 1);
  full += name;
  // The name does not fit the path buffer with its zero: nothing is loaded
  // rather than a cut name.
  if (full.size() >= kFaxPathLength) return false;
  {
    CModuleActCtxScope context;
    record.module = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  if (record.module == nullptr) return false;
  record.setHelpFax = ResolveFaxEntry<SetHelpFaxProc>(record.module, "SetHelpFax");
  record.uiPhonebook = ResolveFaxEntry<PhonebookProc>(record.module, "uiPhonebook");
  record.startDocFax = ResolveFaxEntry<StartDocFaxProc>(record.module, "StartDocFax");
  record.startDocFaxEx = ResolveFaxEntry<StartDocFaxExProc>(record.module, "StartDocFaxEx");
  record.freeAllocatedMemory = ResolveFaxEntry<FreeFaxMemoryProc>(record.module, "FreeAllocatedMemory_Fax");
  record.loaded = 1;
  return true;
}

INT32 CDFaxHandlerProxy::PrepareCall() {
  if (!m_module || m_info == nullptr) return 0;
  WString help;
  if (!m_info->GetHelpFileName(help) || help.empty()) return 0;
  if (m_module->setHelpFax == nullptr) return 0;
  const WString copy = help;
  return m_module->setHelpFax(copy.c_str());
}

WString CDFaxHandlerProxy::GetFaxDataFolder() {
  if (m_dataMgr == nullptr) return {};
  IDeviceModelMgr* manager = m_dataMgr->GetDeviceModelMgr();
  DescriptionResourceRef resources;
  CreateDescriptionResourceHandler(resources, manager != nullptr ? manager->GetDescriptionAccess() : nullptr,
                                   kFaxFolderStringId);
  WString folder;
  BuildSharedDataFolderPath(resources, folder);
  if (folder.empty()) return {};
  const int made = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS) return {};
  WString key;
  if (!m_dataMgr->LoadDescriptionString(kFaxKeyStringId, key) || key.empty()) return {};
  CCurrentUserRegAccess access(key);
  if (!access.SetString(nullptr, folder)) return {};
  return key;
}

DWORD CDFaxHandlerProxy::GetStartDocFaxFlags() {
  DWORD flags = kFaxFlagsAlways;
  if (m_dataMgr == nullptr) return flags;
  if (IsPjlUtf8(m_dataMgr)) flags |= kFaxFlagPjlUtf8;
  for (const FaxFlagRule& rule : kFaxFlagRules)
    if (IsCurrentOption(m_dataMgr, rule.feature, rule.option)) flags |= rule.bit;
  return flags;
}

DWORD CDFaxHandlerProxy::GetStartDocFaxExFlags() {
  DWORD flags = GetStartDocFaxFlags() | kFaxExFlag;
  std::vector<std::string> defaults;
  if (m_dataMgr != nullptr && SUCCEEDED(m_dataMgr->GetFeatureAttributeValues("PaperSize", "DefaultOption", defaults)) &&
      !defaults.empty() && defaults.front() == "Letter")
    flags |= kFaxExLetterFlag;
  return flags;
}

void CDFaxHandlerProxy::PutKey(std::vector<BYTE>& buffer, const WString& key) {
  const size_t units = std::min(key.size(), buffer.size() / sizeof(WCHAR) - 1);
  std::memcpy(buffer.data(), key.data(), units * sizeof(WCHAR));
}

std::string CDFaxHandlerProxy::ReadAnswer(const std::vector<BYTE>& buffer) {
  // The module's text ends at its zero, or at the buffer's last byte, which
  // stands in for a zero the module left out.
  const size_t limit = buffer.empty() ? 0 : buffer.size() - 1;
  const auto end = std::find(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(limit), BYTE{0});
  return std::string(buffer.begin(), end);
}

INT32 CDFaxHandlerProxy::CallStartDocFax(HWND owner, std::string& text, bool& cancelled) {
  if (!m_module || PrepareCall() == 0) return 0;
  std::vector<BYTE> buffer(kExchangeBufferSize, 0);
  PutKey(buffer, GetFaxDataFolder());
  if (m_module->startDocFax == nullptr) return 0;
  const INT32 result = m_module->startDocFax(0, owner, buffer.data(), GetStartDocFaxFlags());
  if (result == 0) cancelled = true;
  if (result == 1) text = ReadAnswer(buffer);
  return result;
}

INT32 CDFaxHandlerProxy::CallStartDocFaxEx(HWND owner, std::string& text, FaxRecordHolder& holder, bool& cancelled) {
  if (!m_module || PrepareCall() == 0) return 0;
  std::vector<BYTE> buffer(kExchangeBufferSize, 0);
  auto record = std::make_unique<FaxRecord>();
  std::memset(record.get(), 0, sizeof(FaxRecord));
  const WString key = GetFaxDataFolder();
  if (key.empty()) return 0;
  PutKey(buffer, key);
  if (m_module->startDocFaxEx == nullptr) return 0;
  const HANDLE printer = m_info != nullptr ? m_info->printer : nullptr;
  const INT32 result =
      m_module->startDocFaxEx(0, owner, buffer.data(), GetStartDocFaxExFlags(), printer, record.get());
  if (result == 0) cancelled = true;
  if (result == 1) {
    holder.block.reset();
    holder.length = 0;
    const DWORD size = ComputePackedFaxRecordSize(*record);
    if (size != 0) {
      auto block = std::make_unique<BYTE[]>(size);
      if (PackFaxRecord(*record, block.get(), size)) {
        holder.block = std::move(block);
        holder.length = size;
      }
    }
    text = ReadAnswer(buffer);
  }
  // What the module put into the record is its own to release, whatever it
  // answered; a record it left untouched after a failure needs nothing.
  static const FaxRecord kUntouched{};
  const bool touched = std::memcmp(record.get(), &kUntouched, sizeof(FaxRecord)) != 0;
  if (m_module->freeAllocatedMemory != nullptr && (result == 1 || touched)) m_module->freeAllocatedMemory(record.get());
  return result;
}

}  // namespace Otpf
