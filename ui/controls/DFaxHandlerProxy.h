#pragma once
// The maker's fax module, loaded from the plug-in's own folder under the
// name the description gives ("*DFaxDLL:"). The proxy resolves the module's
// five entry points and prepares what each call needs: the help file for
// the module's dialogs, a shared data folder whose path the module finds
// through the current user's registry, and the flag words built from the fax
// features. Without the module every call answers 0 and calls nothing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

namespace Otui {
class CSystemUIInfo;
}

namespace Otpf {

class IDataMgr;
class IDeviceModelMgr;

// The address record that "StartDocFaxEx" fills: the meaning of the values
// is the module's. The first string is a list of strings, each with its
// zero, ended by an empty one; the others are single strings. Any of them
// may be null.
struct FaxRecord {
  UINT32 value;
  BYTE flags[3];
  BYTE unused;
  WCHAR* strings[8];
};
static_assert(sizeof(FaxRecord) == 72);
static_assert(offsetof(FaxRecord, flags) == 4);
static_assert(offsetof(FaxRecord, strings) == 8);

// A fax record packed into one block with its strings, the pointers of the
// copy pointing inside the block.
struct FaxRecordHolder {
  std::unique_ptr<BYTE[]> block;
  DWORD length = 0;

  const FaxRecord* Record() const { return reinterpret_cast<const FaxRecord*>(block.get()); }
};

// The packed size of a record: 72 bytes, the list's strings with their
// zeros and 2 for its end, and each other string present with its zero.
DWORD ComputePackedFaxRecordSize(const FaxRecord& record);
// Packs into a block of `size` bytes; false when the strings do not fit.
bool PackFaxRecord(const FaxRecord& record, BYTE* block, DWORD size);
// The strings of the packed record's list, in order; false (and an empty
// list) when the holder has no block or the list is null.
bool MultiSzToList(const FaxRecordHolder& holder, std::vector<WString>& list);

class CDFaxHandlerProxy {
 public:
  // The module's bytes are 25,712; the module writes its answer as narrow
  // text into them.
  static constexpr DWORD kExchangeBufferSize = 25712;

  using SetHelpFaxProc = INT32 (*)(LPCWSTR helpFile);
  using PhonebookProc = INT32 (*)(HWND owner, LPCWSTR key);
  using StartDocFaxProc = INT32 (*)(INT32 zero, HWND owner, void* buffer, DWORD flags);
  using StartDocFaxExProc = INT32 (*)(INT32 zero, HWND owner, void* buffer, DWORD flags, HANDLE printer,
                                      FaxRecord* record);
  using FreeFaxMemoryProc = INT32 (*)(FaxRecord* record);

  struct ModuleRecord {
    HMODULE module = nullptr;
    DWORD loaded = 0;
    SetHelpFaxProc setHelpFax = nullptr;
    PhonebookProc uiPhonebook = nullptr;
    StartDocFaxProc startDocFax = nullptr;
    StartDocFaxExProc startDocFaxEx = nullptr;
    FreeFaxMemoryProc freeAllocatedMemory = nullptr;
  };

  CDFaxHandlerProxy(Otui::CSystemUIInfo* info, IDataMgr* dataMgr);
  virtual ~CDFaxHandlerProxy();
  CDFaxHandlerProxy(const CDFaxHandlerProxy&) = delete;
  CDFaxHandlerProxy& operator=(const CDFaxHandlerProxy&) = delete;

  // Hands the module the help file; the module's answer, 0 when it cannot
  // be asked.
  INT32 PrepareCall();
  // Creates the shared fax data folder and records it as the default value
  // of the key that description string 20835 names; the key, or empty.
  WString GetFaxDataFolder();
  INT32 CallStartDocFax(HWND owner, std::string& text, bool& cancelled);
  INT32 CallStartDocFaxEx(HWND owner, std::string& text, FaxRecordHolder& holder, bool& cancelled);

  DWORD GetStartDocFaxFlags();
  DWORD GetStartDocFaxExFlags();

  const ModuleRecord* GetModuleRecord() const { return m_module.get(); }
  bool IsLoaded() const { return m_module && m_module->loaded == 1; }

 private:
  bool LoadModule(ModuleRecord& record, IDeviceModelMgr* manager);
  // The module's answer in the buffer, read up to its end at most.
  static std::string ReadAnswer(const std::vector<BYTE>& buffer);
  static void PutKey(std::vector<BYTE>& buffer, const WString& key);

  Otui::CSystemUIInfo* m_info;
  IDataMgr* m_dataMgr;
  std::unique_ptr<ModuleRecord> m_module;
};

}  // namespace Otpf
