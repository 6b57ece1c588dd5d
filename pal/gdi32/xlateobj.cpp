// Translation objects: how a blit's source colours map onto the device's
// palette. GDI owns them; a driver only reads them through XLATEOBJ_*.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include <winddi.h>

namespace {

struct EngineXlate {
  // AsXlate casts a driver's pointer straight back to the record, so a field placed ahead of this
  // one would break each lookup.
  XLATEOBJ obj{};  // first, so the object's address is the record's
  std::vector<ULONG> table;
  pal::XlateFunction fn = nullptr;
  void* context = nullptr;
  std::vector<ULONG> source;
  std::vector<ULONG> destination;
  std::atomic<ULONG> calls{0};
};

// The set holds addresses only and doesn't own the records; DeleteXlateObj frees them.
struct XlateRegistry {
  std::mutex lock;
  std::set<const XLATEOBJ*> live;
  // Moved (under the lock) whenever an object is made or deleted.
  std::atomic<uint64_t> changes{0};
};

XlateRegistry& Registry() {
  static XlateRegistry registry;
  return registry;
}

// A driver translates a band pixel by pixel through one object: the object
// found live last by this thread is taken again without the lock while no
// object was made or deleted since.
EngineXlate* AsXlate(XLATEOBJ* pxlo) {
  if (pxlo == nullptr) return nullptr;
  thread_local const XLATEOBJ* lastLive = nullptr;
  thread_local uint64_t lastChanges = 0;
  XlateRegistry& registry = Registry();
  // If this thread stored count 5 and another thread then deletes an object, the count is 6 and
  // the lookup goes back to the set. A new object at a reused address moves the count too.
  if (pxlo == lastLive && registry.changes.load(std::memory_order_acquire) == lastChanges)
    return reinterpret_cast<EngineXlate*>(pxlo);
  std::lock_guard guard(registry.lock);
  // The pointer is only compared here, not read, so a foreign or already deleted object gives null
  // without its memory being touched.
  if (registry.live.count(pxlo) == 0) return nullptr;
  lastLive = pxlo;
  // Relaxed is enough because the count is moved only under the lock held here, so it matches the
  // set just searched.
  lastChanges = registry.changes.load(std::memory_order_relaxed);
  return reinterpret_cast<EngineXlate*>(pxlo);
}

XLATEOBJ* Register(EngineXlate* xlate) {
  static std::atomic<ULONG> uniq{1};
  // Table and callback objects draw from one counter, so a driver that keeps a translation by
  // iUniq can tell them apart.
  xlate->obj.iUniq = uniq++;
  XlateRegistry& registry = Registry();
  std::lock_guard guard(registry.lock);
  registry.live.insert(&xlate->obj);
  registry.changes.fetch_add(1, std::memory_order_release);
  return &xlate->obj;
}

}  // namespace

ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  EngineXlate* xlate = AsXlate(pxlo);
  if (xlate == nullptr) return 0xFFFFFFFF;
  ++xlate->calls;
  if (xlate->fn != nullptr) return xlate->fn(iColor, xlate->context);
  // With three entries, index 2 is looked up and index 3 gives 0xFFFFFFFF. Objects with neither a
  // callback nor XO_TABLE return the colour unchanged.
  if ((pxlo->flXlate & XO_TABLE) != 0) return iColor < xlate->table.size() ? xlate->table[iColor] : 0xFFFFFFFF;
  return iColor;
}

ULONG* XLATEOBJ_piVector(XLATEOBJ* pxlo) {
  EngineXlate* xlate = AsXlate(pxlo);
  if (xlate == nullptr || (pxlo->flXlate & XO_TABLE) == 0 || xlate->table.empty()) return nullptr;
  return xlate->table.data();
}

ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
  EngineXlate* xlate = AsXlate(pxlo);
  if (xlate == nullptr) return 0;
  const std::vector<ULONG>* palette = nullptr;
  if (iPal == XO_SRCPALETTE || iPal == XO_SRCBITFIELDS) palette = &xlate->source;
  else if (iPal == XO_DESTPALETTE || iPal == XO_DESTDCPALETTE || iPal == XO_DESTBITFIELDS) palette = &xlate->destination;
  if (palette == nullptr) return 0;
  // A null buffer asks for the size, and cPal is then ignored.
  if (pPal == nullptr) return static_cast<ULONG>(palette->size());
  const ULONG count = std::min<ULONG>(cPal, static_cast<ULONG>(palette->size()));
  std::copy_n(palette->begin(), count, pPal);
  return count;
}

namespace pal {

XLATEOBJ* CreateXlateObj(FLONG flXlate, const ULONG* pulTable, ULONG cEntries) {
  auto* xlate = new EngineXlate;
  xlate->obj.flXlate = flXlate;
  if (pulTable != nullptr) xlate->table.assign(pulTable, pulTable + cEntries);
  xlate->obj.cEntries = static_cast<ULONG>(xlate->table.size());
  // The table isn't resized after this, so the pointer handed to drivers holds until the object is
  // deleted.
  xlate->obj.pulXlate = xlate->table.empty() ? nullptr : xlate->table.data();
  return Register(xlate);
}

XLATEOBJ* CreateXlateObjFn(FLONG flXlate, XlateFunction fn, void* context) {
  auto* xlate = new EngineXlate;
  // Without the flag, XLATEOBJ_piVector returns null and a driver has to ask colour by colour,
  // which reaches the callback.
  xlate->obj.flXlate = flXlate & ~XO_TABLE;
  xlate->fn = fn;
  xlate->context = context;
  return Register(xlate);
}

VOID SetXlatePalettes(XLATEOBJ* pxlo, USHORT iSrcType, const ULONG* pSrc, ULONG cSrc, USHORT iDstType,
                      const ULONG* pDst, ULONG cDst) {
  EngineXlate* xlate = AsXlate(pxlo);
  if (xlate == nullptr) return;
  pxlo->iSrcType = iSrcType;
  pxlo->iDstType = iDstType;
  // A null pointer makes an empty range whatever the count, which clears the palette.
  xlate->source.assign(pSrc, pSrc == nullptr ? pSrc : pSrc + cSrc);
  xlate->destination.assign(pDst, pDst == nullptr ? pDst : pDst + cDst);
}

ULONG XlateCallCount(XLATEOBJ* pxlo) {
  EngineXlate* xlate = AsXlate(pxlo);
  return xlate == nullptr ? 0 : xlate->calls.load();
}

VOID DeleteXlateObj(XLATEOBJ* pxlo) {
  if (AsXlate(pxlo) == nullptr) return;
  {
    XlateRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    // The address leaves the set before the memory is freed, so a later lookup can't find a dead
    // record.
    registry.live.erase(pxlo);
    registry.changes.fetch_add(1, std::memory_order_release);
  }
  delete reinterpret_cast<EngineXlate*>(pxlo);
}

}  // namespace pal
