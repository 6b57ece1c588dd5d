// The test printer's configuration module until the user-interface plug-in
// serves document events: it answers the print core's DrvDocumentEvent as
// the plug-in's dispatcher does for the escape interface. Its filter lists
// ESCAPE only while the outside program's mutex of the core kind exists; one
// document-event object per printer handle, from CREATEDCPRE to DELETEDC,
// hands escapes to the escape interface object, which it makes on the first
// escape and deletes with itself.
//
// As the plug-in does, it registers the print-time services the escape
// interface asks; until those exist, small doubles stand in for them: a font
// substitution table kept in printer data (so that a later process reads
// what an earlier one saved), a capability refresh that does nothing, and a
// device-configuration query that contacts nothing and answers failure N for
// the community "failN" (1 to 8), success otherwise.
//
// Being the driver's ConfigFile, it stands for the user-interface plug-in
// too: the print core's COM entry points go on to the plug-in module
// "otui.dll" installed beside it, which makes the devmodes' plug-in part.

#include <algorithm>
#include <cstring>
#include <list>
#include <map>
#include <string>
#include <memory>
#include <mutex>
#include <vector>

#include <objbase.h>
#include <prcomoem.h>
#include <synchapi.h>
#include <windows.h>
#include <winddiui.h>
#include "pal/printcore/printcore.h"
#include <winspool.h>
#include "pf/common/ProcessState.h"
#include "pf/ddm/DdmEscapeInterface.h"
#include "pf/ddm/DeviceSettingServices.h"

#define DOCEVENT_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kPsCore = 1;
constexpr int kUniCore = 3;

// The events each core kind wants besides the escape, by event number
// (index 0 unused); creation and deletion always.
constexpr bool kPsFilter[] = {false, true, false, false, true, true, true, false,
                              false, false, true, false, false, true, true};
constexpr bool kUniFilter[] = {false, true, false, false, true, true, false, true,
                               true, false, true, false, false, true, true};
static_assert(std::size(kPsFilter) == DOCUMENTEVENT_QUERYFILTER + 1 &&
              std::size(kUniFilter) == DOCUMENTEVENT_QUERYFILTER + 1);

const char* MutexName(int kind) {
  return kind == kPsCore ? "Local\\Mutex for DDM IF" : "Local\\Mutex for UniDrv DDM IF";
}

// True when the outside program's mutex exists: a create that finds it. The
// handle is closed at once, so a mutex this test made goes away again.
bool MutexExists(int kind) {
  HANDLE mutex = CreateMutexA(nullptr, TRUE, MutexName(kind));
  const bool existed = mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
  if (mutex != nullptr) CloseHandle(mutex);
  return existed;
}

// The core helper of a printer, as the core hands it to the plug-in, and
// its kind; null when the printer has no core description.
IUnknown* MakeCoreHelper(HANDLE printer, const DEVMODEW* devmode, int& kind) {
  void* helper = nullptr;
  if (pal::printcore::CreateCoreHelper(printer, devmode, IID_IPrintCoreHelperUni, &helper, nullptr) == S_OK) {
    kind = kUniCore;
    return static_cast<IUnknown*>(static_cast<IPrintCoreHelperUni*>(helper));
  }
  if (pal::printcore::CreateCoreHelper(printer, devmode, IID_IPrintCoreHelperPS, &helper, nullptr) == S_OK) {
    kind = kPsCore;
    return static_cast<IUnknown*>(static_cast<IPrintCoreHelperPS*>(helper));
  }
  return nullptr;
}

// The font substitution table in printer data: pairs of zero-terminated
// UTF-16 names.
constexpr WCHAR kFontTableValue[] = W("FontSubTable");

class CPrinterDataFontTable : public Otpf::CFontSubstitute {
 public:
  explicit CPrinterDataFontTable(HANDLE printer) : m_printer(printer) {}
  HRESULT GetDeviceFontChoices(std::list<WString>&) override { return S_OK; }
  HRESULT GetTrueTypeFonts(std::list<WString>&) override { return S_OK; }
  HRESULT GetSubstitution(const WString& trueType, WString& device) override {
    const auto it = m_table.find(trueType);
    if (it == m_table.end()) return E_FAIL;
    device = it->second;
    return S_OK;
  }
  HRESULT SetSubstitution(const WString& trueType, const WString& device) override {
    m_table[trueType] = device;
    return S_OK;
  }
  void SaveTable() override {
    std::vector<WCHAR> units;
    for (const auto& [trueType, device] : m_table) {
      units.insert(units.end(), trueType.begin(), trueType.end());
      units.push_back(0);
      units.insert(units.end(), device.begin(), device.end());
      units.push_back(0);
    }
    WString name(kFontTableValue);
    SetPrinterDataW(m_printer, name.data(), REG_BINARY, reinterpret_cast<LPBYTE>(units.data()),
                    static_cast<DWORD>(units.size() * sizeof(WCHAR)));
  }
  // Entries already held stay.
  void LoadTable() override {
    WString name(kFontTableValue);
    DWORD type = 0;
    DWORD needed = 0;
    if (GetPrinterDataW(m_printer, name.data(), &type, nullptr, 0, &needed) != ERROR_MORE_DATA || needed == 0) return;
    std::vector<WCHAR> units((needed + 1) / sizeof(WCHAR) + 1, 0);
    if (GetPrinterDataW(m_printer, name.data(), &type, reinterpret_cast<LPBYTE>(units.data()), needed, &needed) !=
        ERROR_SUCCESS)
      return;
    units.resize(needed / sizeof(WCHAR));
    size_t at = 0;
    auto next = [&](WString& text) {
      const auto end = std::find(units.begin() + static_cast<std::ptrdiff_t>(at), units.end(), u'\0');
      if (end == units.end()) return false;
      text.assign(units.begin() + static_cast<std::ptrdiff_t>(at), end);
      at = static_cast<size_t>(end - units.begin()) + 1;
      return true;
    };
    WString trueType;
    WString device;
    while (next(trueType) && next(device)) m_table.emplace(trueType, device);
  }
  void SetDefaultTable() override { m_table.clear(); }
  void GetTable(Otpf::FontSubstitutionTable& table) override { table = m_table; }
  void SetTable(Otpf::FontSubstitutionTable& table) override {
    m_table = table;
    table.clear();
  }
  void AddTrueTypeFont(const WString&) override {}
  void Init() override {}

 private:
  HANDLE m_printer;
  Otpf::FontSubstitutionTable m_table;
};

class CNoCapsRefresh : public Otpf::CDevCaps_Handler {
 public:
  bool GetDeviceCaps(bool, WORD, PVOID, LONG*) override { return false; }
  bool RefreshCaps(const WORD*, DWORD, DWORD, bool) override { return true; }
  Otpf::CDevCaps* FindOrCreateCaps(WORD) override { return nullptr; }
};

class CCommunityQuery : public Otpf::CADCInfomationControl {
 public:
  LONG QueryForAddress(const std::string&, const std::string& community) override {
    if (community.size() == 5 && community.compare(0, 4, "fail") == 0 && community[4] >= '1' && community[4] <= '8')
      return community[4] - '0';
    return 0;
  }
  // No sheet of this module asks for the full query.
  void ProcessResult(std::string&) override {}
};

void RegisterServices() {
  static std::once_flag once;
  std::call_once(once, [] {
    Otpf::DeviceSettingServices services;
    services.createFontSubstitute = [](Otpf::IDataMgr&, HANDLE printer) -> std::unique_ptr<Otpf::CFontSubstitute> {
      return std::make_unique<CPrinterDataFontTable>(printer);
    };
    services.createDevCapsHandler = [](Otpf::IDeviceModelMgr&, bool, HANDLE,
                                       bool) -> std::unique_ptr<Otpf::CDevCaps_Handler> {
      return std::make_unique<CNoCapsRefresh>();
    };
    services.createConfigurationQuery = [](HWND, Otpf::IDataMgr&) -> std::unique_ptr<Otpf::CADCInfomationControl> {
      return std::make_unique<CCommunityQuery>();
    };
    Otpf::SetDeviceSettingServices(services);
  });
}

class CDocEvent {
 public:
  CDocEvent(HANDLE printer, const DEVMODEW* devmode) : m_printer(printer) {
    m_helper = MakeCoreHelper(printer, devmode, m_kind);
  }
  ~CDocEvent() {
    m_escape.reset();
    if (m_helper != nullptr) m_helper->Release();
  }
  CDocEvent(const CDocEvent&) = delete;
  CDocEvent& operator=(const CDocEvent&) = delete;

  bool Usable() const { return m_helper != nullptr; }

  int OnEscape(const DOCEVENT_ESCAPE& escape) {
    if (escape.cjInput < 0 || (escape.cjInput > 0 && escape.pvInData == nullptr)) return 0;
    const auto size = static_cast<DWORD>(escape.cjInput);
    const auto code = static_cast<ULONG>(escape.iEscape);
    if (m_escape) return m_escape->Dispatch(m_helper, code, escape.pvInData, size, m_kind == kPsCore) ? 1 : 0;
    m_escape.reset(Otpf::CDdmEscapeInterface::Create(m_printer, m_helper, code, escape.pvInData, size));
    return m_escape ? 1 : 0;
  }

 private:
  HANDLE m_printer;
  IUnknown* m_helper = nullptr;
  int m_kind = kUniCore;
  std::unique_ptr<Otpf::CDdmEscapeInterface> m_escape;
};

struct DocEventTable {
  std::mutex lock;
  std::map<HANDLE, std::unique_ptr<CDocEvent>> objects;
};

// Events may come while static objects end, so the table outlives them; the
// module's detach hands it back with the framework's process-wide state.
Otpf::CProcessWide<DocEventTable> g_table;

DocEventTable& Table() { return g_table.Get(); }

CDocEvent* Find(HANDLE printer) {
  DocEventTable& table = Table();
  std::lock_guard guard(table.lock);
  const auto it = table.objects.find(printer);
  return it == table.objects.end() ? nullptr : it->second.get();
}

int QueryFilter(HANDLE printer, ULONG outSize, void* out) {
  if (out == nullptr || outSize < sizeof(DOCEVENT_FILTER)) return DOCUMENTEVENT_FAILURE;
  auto* filter = static_cast<DOCEVENT_FILTER*>(out);
  int kind = kUniCore;
  IUnknown* helper = MakeCoreHelper(printer, nullptr, kind);
  if (helper != nullptr) helper->Release();
  const bool* wanted = kind == kPsCore ? kPsFilter : kUniFilter;
  std::vector<DWORD> events;
  for (int event = DOCUMENTEVENT_FIRST; event <= DOCUMENTEVENT_QUERYFILTER; ++event)
    if (wanted[event] || (event == DOCUMENTEVENT_ESCAPE && MutexExists(kind))) events.push_back(event);
  const size_t room = (outSize - offsetof(DOCEVENT_FILTER, aDocEventCall)) / sizeof(DWORD);
  if (filter->cElementsAllocated < events.size() || room < events.size()) {
    filter->cElementsNeeded = static_cast<UINT>(events.size());
    filter->cElementsReturned = 0;
    return DOCUMENTEVENT_SUCCESS;
  }
  std::copy(events.begin(), events.end(), filter->aDocEventCall);
  filter->cElementsReturned = static_cast<UINT>(events.size());
  return DOCUMENTEVENT_SUCCESS;
}

}  // namespace

namespace {

// The plug-in module, loaded on the first COM call and kept to this
// module's detach.
HMODULE g_plugIn = nullptr;
std::mutex g_plugInLock;

FARPROC PlugInEntry(const char* name) {
  std::lock_guard guard(g_plugInLock);
  if (g_plugIn == nullptr) g_plugIn = LoadLibraryW(W("otui.dll"));
  return g_plugIn != nullptr ? GetProcAddress(g_plugIn, name) : nullptr;
}

}  // namespace

// FreeLibrary unmaps the module: what it keeps for the process goes first,
// or every load would leave another set behind.
DOCEVENT_EXPORT BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) {
    Otpf::ReleaseProcessState();
    if (g_plugIn != nullptr) FreeLibrary(g_plugIn);
    g_plugIn = nullptr;
  }
  return TRUE;
}

DOCEVENT_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  const auto entry = pal::ProcCast<LPFNGETCLASSOBJECT>(PlugInEntry("DllGetClassObject"));
  if (entry == nullptr) {
    if (out != nullptr) *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  return entry(clsid, iid, out);
}

DOCEVENT_EXPORT HRESULT DllCanUnloadNow() {
  using CanUnload = HRESULT (*)();
  const auto entry = pal::ProcCast<CanUnload>(PlugInEntry("DllCanUnloadNow"));
  return entry != nullptr ? entry() : S_OK;
}

DOCEVENT_EXPORT int DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                     PVOID pvOut) {
  (void)hdc;
  switch (iEsc) {
    case DOCUMENTEVENT_QUERYFILTER: return QueryFilter(hPrinter, cbOut, pvOut);
    case DOCUMENTEVENT_CREATEDCPRE: {
      if (pvIn == nullptr || cbIn < sizeof(DOCEVENT_CREATEDCPRE)) return DOCUMENTEVENT_UNSUPPORTED;
      const auto* pre = static_cast<const DOCEVENT_CREATEDCPRE*>(pvIn);
      if (pre->bIC) return DOCUMENTEVENT_SUCCESS;  // information contexts get no object
      RegisterServices();
      auto object = std::make_unique<CDocEvent>(hPrinter, pre->pdm);
      if (!object->Usable()) return DOCUMENTEVENT_UNSUPPORTED;
      DocEventTable& table = Table();
      std::lock_guard guard(table.lock);
      table.objects[hPrinter] = std::move(object);
      return DOCUMENTEVENT_SUCCESS;
    }
    case DOCUMENTEVENT_ESCAPE: {
      CDocEvent* object = Find(hPrinter);
      if (object == nullptr || pvIn == nullptr || cbIn < sizeof(DOCEVENT_ESCAPE)) return DOCUMENTEVENT_UNSUPPORTED;
      return object->OnEscape(*static_cast<const DOCEVENT_ESCAPE*>(pvIn));
    }
    case DOCUMENTEVENT_DELETEDC: {
      std::unique_ptr<CDocEvent> object;
      {
        DocEventTable& table = Table();
        std::lock_guard guard(table.lock);
        const auto it = table.objects.find(hPrinter);
        if (it == table.objects.end()) return DOCUMENTEVENT_UNSUPPORTED;
        object = std::move(it->second);
        table.objects.erase(it);
      }
      return DOCUMENTEVENT_SUCCESS;  // the object and its escape interface object end here
    }
    default: return DOCUMENTEVENT_UNSUPPORTED;
  }
}
