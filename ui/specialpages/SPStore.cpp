/*
 * Makes special-pages stores and lists on demand: the sheet's context owns its store, the store
 * owns its lists, and callers get plain pointers that live as long as those owners.
 */
#include "ui/specialpages/SPStore.h"

#include "ui/common/SystemUIInfo.h"
#include "ui/specialpages/SPConstraintMgr.h"

namespace Otpf {

CSP_ListViewDisplayInfo* CSpecialPagesStore::FindOrCreate(int key) {
  const std::lock_guard<std::mutex> hold(m_lock);
  // operator[] adds a null entry for a new key, filled by the next line; an entry is never
  // replaced, so pointers handed out stay valid.
  std::unique_ptr<CSP_ListViewDisplayInfo>& list = m_lists[key];
  if (!list) list = std::make_unique<CSP_ListViewDisplayInfo>(m_constraintMgr);
  return list.get();
}

CSpecialPagesStore* GetSpecialPagesStore(Otui::CSystemUIInfo* info) {
  if (info == nullptr) return nullptr;
  if (!info->spStore) info->spStore = std::make_unique<CSpecialPagesStore>(CSPConstraintMgr::GetInstance(info));
  return info->spStore.get();
}

CSP_ListViewDisplayInfo* FindOrCreateSpecialPagesList(CSpecialPagesStore* store, const int* key) {
  if (store == nullptr || key == nullptr) return nullptr;
  return store->FindOrCreate(*key);
}

CSP_ListViewDisplayInfo* GetJobSpecialPagesList(Otui::CSystemUIInfo* info) {
  const int key = kSPJobListKey;
  return FindOrCreateSpecialPagesList(GetSpecialPagesStore(info), &key);
}

}  // namespace Otpf
