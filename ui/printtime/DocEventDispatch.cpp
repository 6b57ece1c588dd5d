/*
 * Routes every document event of a printer core to the CDocEvent kept for that printer handle.
 * CREATEDCPRE makes and stores the object, later events look it up, and DELETEDC reaches the
 * object first and then destroys it. The lock covers table work but not Dispatch, so a handle's
 * object must not be deleted or replaced while another thread is still inside one of its events.
 * QUERYFILTER needs no object and is answered from fixed tables, and the outermost function turns
 * exceptions into an answer.
 */
#include "ui/printtime/DocEventDispatch.h"

#include <algorithm>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <synchapi.h>
#include <winddiui.h>
#include "pf/common/ProcessState.h"
#include "ui/printtime/DocEvent.h"
#include "ui/common/ModuleState.h"

namespace Otui {
namespace {

// The events each core wants, by event number (index 0 unused); ESCAPE
// only while the outside program's mutex of the core exists.
constexpr bool kPostScriptEvents[] = {false, true, false, false, true, true, true, false,
                                      false, false, true, false, false, true, true};
// The cores differ at the page: PostScript takes event 6, STARTPAGE, where its object sends the
// watermark, while Unidrv takes 7, ENDPAGE, where its object stamps. Entry 11, DELETEDC, is false
// in both tables, yet QueryFilter lists it regardless.
constexpr bool kUnidrvEvents[] = {false, true, false, false, true, true, false, true,
                                  true, false, true, false, false, true, true};
// QueryFilter indexes both tables up to QUERYFILTER's own number, so a shorter table would be read
// past its end.
static_assert(std::size(kPostScriptEvents) == DOCUMENTEVENT_QUERYFILTER + 1 &&
              std::size(kUnidrvEvents) == DOCUMENTEVENT_QUERYFILTER + 1);

const char* EscapeMutexName(LONG coreKind) {
  if (coreKind == kDocEventCorePostScript) return "Local\\Mutex for DDM IF";
  if (coreKind == kDocEventCoreUnidrv) return "Local\\Mutex for UniDrv DDM IF";
  return nullptr;
}

// Opening, not creating: a test that made the mutex would show the outside
// program a mutex of its own. The mutex is a gate, not a proof of who asks.
bool EscapeMutexExists(LONG coreKind) {
  const char* name = EscapeMutexName(coreKind);
  if (name == nullptr) return false;
  // A mutex that exists but refuses this access also gives null, and so counts as absent.
  HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name);
  if (mutex == nullptr) return false;
  CloseHandle(mutex);
  return true;
}

// The lock guards the map and the factory alike. The map owns the objects; the raw pointers handed
// out are good only until the handle's entry is erased.
struct DocEventTable {
  std::mutex lock;
  std::map<HANDLE, std::unique_ptr<CDocEvent>> objects;
  DocEventFactory factory = nullptr;
};

// The module's: it goes with the module's process-wide state.
Otpf::CProcessWide<DocEventTable> g_docEvents;

std::unique_ptr<CDocEvent> MakeDocEvent(HANDLE printer, LONG coreKind) {
  if (coreKind == kDocEventCorePostScript) return std::make_unique<CDocEventPS>(printer);
  if (coreKind == kDocEventCoreUnidrv) return std::make_unique<CDocEventPCLRZL>(printer);
  return nullptr;
}

// Called with the table's lock held.
bool EraseDocEvent(DocEventTable& table, HANDLE printer) {
  const auto it = table.objects.find(printer);
  if (it == table.objects.end() || !it->second) return false;
  // The entry leaves the map before the destructor runs. The lock is still held and is not
  // recursive, so a destructor must not call back into this table. ObjectDestroyed comes last, so
  // the module is still counted as in use during the destruction.
  std::unique_ptr<CDocEvent> object = std::move(it->second);
  table.objects.erase(it);
  object.reset();
  ObjectDestroyed();
  return true;
}

int QueryFilter(ULONG outputSize, PVOID output, LONG coreKind) {
  constexpr ULONG kHead = offsetof(DOCEVENT_FILTER, aDocEventCall);
  if (output == nullptr || outputSize < kHead) return DOCUMENTEVENT_UNSUPPORTED;
  auto* filter = static_cast<DOCEVENT_FILTER*>(output);
  const bool* wanted = coreKind == kDocEventCorePostScript ? kPostScriptEvents
                       : coreKind == kDocEventCoreUnidrv   ? kUnidrvEvents
                                                           : nullptr;
  // Either known core gets 8 events, or 9 while its mutex exists; an unknown kind gets just
  // CREATEDCPRE and DELETEDC.
  std::vector<DWORD> events;
  for (int event = DOCUMENTEVENT_FIRST; event <= DOCUMENTEVENT_QUERYFILTER; ++event) {
    const bool always = event == DOCUMENTEVENT_CREATEDCPRE || event == DOCUMENTEVENT_DELETEDC;
    const bool listed = event == DOCUMENTEVENT_ESCAPE ? EscapeMutexExists(coreKind)
                                                      : wanted != nullptr && wanted[event];
    if (always || listed) events.push_back(static_cast<DWORD>(event));
  }
  // No entry past what the core allocated, nor past its block.
  const size_t room = std::min<size_t>(filter->cElementsAllocated, (outputSize - kHead) / sizeof(DWORD));
  // With room for 4 of 8 events, the first 4 are written, cElementsReturned is 4 and
  // cElementsNeeded 8. The answer is still success; the core sees the shortage from the two
  // counts.
  const size_t written = std::min(room, events.size());
  for (size_t i = 0; i < written; ++i) filter->aDocEventCall[i] = events[i];
  filter->cElementsReturned = static_cast<UINT>(written);
  filter->cElementsNeeded = static_cast<UINT>(events.size());
  return DOCUMENTEVENT_SUCCESS;
}

CDocEvent* FindDocEvent(HANDLE printer) {
  DocEventTable& table = g_docEvents.Get();
  std::lock_guard guard(table.lock);
  const auto it = table.objects.find(printer);
  return it == table.objects.end() ? nullptr : it->second.get();
}

int DispatchEvent(HANDLE printer, HDC hdc, int event, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output,
                  IUnknown* coreHelper, LONG coreKind) {
  if (event == DOCUMENTEVENT_QUERYFILTER) return QueryFilter(outputSize, output, coreKind);
  CDocEvent* object = nullptr;
  if (event == DOCUMENTEVENT_CREATEDCPRE) {
    const auto* pre = static_cast<const DOCEVENT_CREATEDCPRE*>(input);
    // Information contexts get no object.
    if (pre != nullptr && inputSize >= sizeof(DOCEVENT_CREATEDCPRE) && pre->bIC) return DOCUMENTEVENT_SUCCESS;
    object = CreateDocEventForDC(printer, coreKind);
  } else {
    object = FindDocEvent(printer);
  }
  // No object means an unknown core kind, or a handle whose CREATEDCPRE made none, such as an
  // information context.
  if (object == nullptr) return DOCUMENTEVENT_UNSUPPORTED;
  const int result = object->Dispatch(event, hdc, inputSize, input, outputSize, output, coreHelper);
  if (event != DOCUMENTEVENT_DELETEDC) return result;
  DeleteDocEventForDC(printer);
  // The object's 0 becomes success because the deletion itself was handled; a failure of -1 is
  // passed on.
  return result == 0 ? DOCUMENTEVENT_SUCCESS : result;
}

}  // namespace

CDocEvent* CreateDocEventForDC(HANDLE printer, LONG coreKind) {
  DocEventTable& table = g_docEvents.Get();
  DocEventFactory factory = nullptr;
  {
    std::lock_guard guard(table.lock);
    factory = table.factory;
  }
  // Built outside the lock, so a constructor or a test's factory may take its time or use the
  // table's functions.
  std::unique_ptr<CDocEvent> object = factory != nullptr ? factory(printer, coreKind) : MakeDocEvent(printer, coreKind);
  if (!object) return nullptr;
  CDocEvent* made = object.get();
  std::lock_guard guard(table.lock);
  // An older object must go first: emplace does not replace an existing key, so it would drop the
  // new object and leave `made` dangling.
  EraseDocEvent(table, printer);
  table.objects.emplace(printer, std::move(object));
  // The module stays while the object lives.
  ObjectCreated();
  return made;
}

bool DeleteDocEventForDC(HANDLE printer) {
  DocEventTable& table = g_docEvents.Get();
  std::lock_guard guard(table.lock);
  return EraseDocEvent(table, printer);
}

size_t DocEventObjectCount() {
  DocEventTable& table = g_docEvents.Get();
  std::lock_guard guard(table.lock);
  return table.objects.size();
}

void SetDocEventFactory(DocEventFactory factory) {
  DocEventTable& table = g_docEvents.Get();
  std::lock_guard guard(table.lock);
  table.factory = factory;
}

int DispatchDocumentEvent(HANDLE printer, HDC hdc, int event, ULONG inputSize, PVOID input, ULONG outputSize,
                          PVOID output, IUnknown* coreHelper, LONG coreKind) {
  try {
    return DispatchEvent(printer, hdc, event, inputSize, input, outputSize, output, coreHelper, coreKind);
  } catch (const std::exception& error) {
    OutputDebugStringA(
        (std::string("otui: document event ") + std::to_string(event) + ": " + error.what() + "\n").c_str());
  } catch (...) {
    OutputDebugStringA("otui: document event failed\n");
  }
  // A failed query reports unsupported, every other event a failure.
  return event == DOCUMENTEVENT_QUERYFILTER ? DOCUMENTEVENT_UNSUPPORTED : DOCUMENTEVENT_FAILURE;
}

}  // namespace Otui
