#include "ui/shell/Services.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ui/display/DisplayServices.h"
#include "ui/specialpages/SPConstraintMgr.h"
#include "ui/specialpages/SPConstraintRules.h"
#include "ui/specialpages/SPStore.h"
#include "ui/specialpages/SPTabControls.h"
#include "ui/tabs/JobTypeInput.h"
#include "ui/tabs/Poster.h"
#include "ui/tabs/PrintMargins.h"

namespace Otui {
namespace {

// The sheet's reset empties the sheet's job list, loading it first from the
// settings; the record to store when it held entries.
bool ResetJobSpecialPages(Otpf::IDataMgr& dataMgr, CSystemUIInfo* info, std::vector<BYTE>& record) {
  Otpf::CSP_ListViewDisplayInfo* list = Otpf::GetJobSpecialPagesList(info);
  if (list == nullptr || !list->DeleteAll(&dataMgr)) return false;
  const int deleteAll = Otpf::kSPOperationDeleteAll;
  list->SetLastOperation(&deleteAll);
  unsigned size = 0;
  const BYTE* bytes = list->WriteRecords(&size);
  if (bytes == nullptr) return false;
  record.assign(bytes, bytes + size);
  return true;
}

// An edit of several inserts or exceptions keeps each one's pages: the
// dialog's defaults leave the page lists alone.
void ExcludeSpecialPagesFeatures(Otpf::IDataMgr&, CSystemUIInfo* info, std::vector<std::string>& features) {
  Otpf::CSP_ListViewDisplayInfo* list = Otpf::GetJobSpecialPagesList(info);
  if (list == nullptr || !list->IsEditingSeveral()) return;
  std::erase(features, "InsertPages");
  std::erase(features, "ExceptionPages");
}

// Leaving the special-pages tab recomputes the flags the description's
// constraints act on from the sheet's job list.
void EvaluateSpecialPages(Otpf::IDataMgr& dataMgr, CSystemUIInfo* info) {
  Otpf::CSpecialPagesStore* store = Otpf::GetSpecialPagesStore(info);
  if (store == nullptr) return;
  Otpf::CSPConstraintRules rules(&dataMgr, store);
  rules.Evaluate();
}

// Showing the special-pages tab recomputes what the add dialogs restrict
// and reads the sheet's job list again from the settings.
void RefreshSpecialPages(Otpf::IDataMgr& dataMgr, CSystemUIInfo* info) {
  if (info == nullptr) return;
  if (Otpf::CSPConstraintMgr* manager = Otpf::CSPConstraintMgr::GetInstance(info)) manager->Update(&dataMgr);
  if (Otpf::CSP_ListViewDisplayInfo* list = Otpf::GetJobSpecialPagesList(info)) list->LoadFromSummary(&dataMgr);
}

}  // namespace

void RegisterDisplayServices() {
  Otpf::DisplayServices services = Otpf::GetDisplayServices();
  services.resetJobSpecialPages = ResetJobSpecialPages;
  services.excludeSpecialPagesFeatures = ExcludeSpecialPagesFeatures;
  services.refreshSpecialPages = RefreshSpecialPages;
  services.evaluateSpecialPages = EvaluateSpecialPages;
  services.checkSpecialPagesConflicts = [](Otpf::IDataMgr& dataMgr, HWND window) {
    return Otpf::CheckSpecialPagesConflicts(&dataMgr, window);
  };
  services.checkJobTypeInput = Otpf::CheckJobTypeInput;
  services.checkPoster = Otpf::CheckPosterSettings;
  Otpf::RegisterMarginsReader(services);
  Otpf::SetDisplayServices(services);
}

}  // namespace Otui
