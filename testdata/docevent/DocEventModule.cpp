// The test printer's configuration module until the user-interface plug-in
// serves document events: it answers the print core's DrvDocumentEvent as
// the plug-in's dispatcher does for the escape interface. Its filter lists
// ESCAPE only while the outside program's mutex of the core kind exists; one
// document-event object per printer handle, from CREATEDCPRE to DELETEDC,
// hands escapes to the escape interface object, which it makes on the first
// escape and deletes with itself.

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <prcomoem.h>
#include <synchapi.h>
#include <windows.h>
#include <winddiui.h>
#include "pal/printcore/printcore.h"
#include "pf/ddm/DdmEscapeInterface.h"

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

DocEventTable& Table() {
  static DocEventTable* table = new DocEventTable;  // events may come while static objects end
  return *table;
}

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

DOCEVENT_EXPORT int DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                     PVOID pvOut) {
  (void)hdc;
  switch (iEsc) {
    case DOCUMENTEVENT_QUERYFILTER: return QueryFilter(hPrinter, cbOut, pvOut);
    case DOCUMENTEVENT_CREATEDCPRE: {
      if (pvIn == nullptr || cbIn < sizeof(DOCEVENT_CREATEDCPRE)) return DOCUMENTEVENT_UNSUPPORTED;
      const auto* pre = static_cast<const DOCEVENT_CREATEDCPRE*>(pvIn);
      if (pre->bIC) return DOCUMENTEVENT_SUCCESS;  // information contexts get no object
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
