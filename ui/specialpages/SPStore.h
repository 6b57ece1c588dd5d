#pragma once
// The special-pages lists of one sheet by key: key 0 is the job's list (the
// special-pages tab, its dialogs and rules, the sheet's reset), key 1 the
// list through which the saved-settings view shows a saved setting's
// special pages. The sheet's context holds the store, so two sheets in one
// process never see, undo or write each other's pages.

#include <map>
#include <memory>
#include <mutex>

#include "ui/specialpages/SP_ListViewDisplayInfo.h"

namespace Otui {
class CSystemUIInfo;
}

namespace Otpf {

inline constexpr int kSPJobListKey = 0;
inline constexpr int kSPSavedSettingsListKey = 1;

class CSpecialPagesStore {
 public:
  explicit CSpecialPagesStore(CSPConstraintMgr* constraintMgr = nullptr) : m_constraintMgr(constraintMgr) {}
  CSpecialPagesStore(const CSpecialPagesStore&) = delete;
  CSpecialPagesStore& operator=(const CSpecialPagesStore&) = delete;

  // The key's list, made empty on the first request; the store keeps it.
  CSP_ListViewDisplayInfo* FindOrCreate(int key);

 private:
  // Guards finding and making a list only; a list is used on the sheet's
  // thread.
  std::mutex m_lock;
  std::map<int, std::unique_ptr<CSP_ListViewDisplayInfo>> m_lists;
  CSPConstraintMgr* m_constraintMgr;
};

// The sheet's store, made on the first call for the sheet; null without a
// sheet.
CSpecialPagesStore* GetSpecialPagesStore(Otui::CSystemUIInfo* info);
// The key's list of the store; null without a store or key.
CSP_ListViewDisplayInfo* FindOrCreateSpecialPagesList(CSpecialPagesStore* store, const int* key);
// The sheet's job list (key 0); null without a sheet.
CSP_ListViewDisplayInfo* GetJobSpecialPagesList(Otui::CSystemUIInfo* info);

}  // namespace Otpf
