/*
 * Works out which special-pages options are dimmed or hidden and tests list elements against them.
 * Update asks the data manager for the option states of five features while the three add-dialog
 * flags are held at "True", then writes the flags back. IsElementRestricted reads just the
 * resulting lists, so its answers are as old as the last Update. The sheet's context owns the
 * manager, which GetInstance makes on first use.
 */
#include "ui/specialpages/SPConstraintMgr.h"

#include <algorithm>
#include <memory>

#include "pf/constraint/CstStateInfo.h"
#include "pf/model/CstActionCode.h"
#include "ui/common/SystemUIInfo.h"
#include "ui/specialpages/SPElement.h"

namespace Otpf {

namespace {

// The add dialogs hold these "True" while they are open; the description's
// constraints may test them.
constexpr const char* kAddDialogOpenFlags[] = {"IsOpenAddCoversDialog", "IsOpenAddInsertsDialog",
                                               "IsOpenAddExceptionsDialog"};

bool IsRestrictedOption(const std::vector<std::string>& list, const std::string& option) {
  return std::find(list.begin(), list.end(), option) != list.end();
}

}  // namespace

CSPConstraintMgr::CSPConstraintMgr() = default;
CSPConstraintMgr::~CSPConstraintMgr() = default;

CSPConstraintMgr* CSPConstraintMgr::GetInstance(Otui::CSystemUIInfo* info) {
  if (info == nullptr) return nullptr;
  if (!info->spConstraints) info->spConstraints = std::make_unique<CSPConstraintMgr>();
  return info->spConstraints.get();
}

void CSPConstraintMgr::Update(IDataMgr* dataMgr) {
  m_coverOptions.clear();
  m_printingOptions.clear();
  m_duplexOptions.clear();
  m_paperSizes.clear();
  m_paperTypes.clear();
  // Without a data manager the lists stay empty and nothing counts as restricted.
  if (dataMgr == nullptr) return;
  std::string saved[std::size(kAddDialogOpenFlags)];
  for (size_t i = 0; i < std::size(kAddDialogOpenFlags); ++i) {
    // Clearing drops whatever a failed read may have left, so the flag is later written back
    // empty.
    if (FAILED(dataMgr->GetOptionString(kAddDialogOpenFlags[i], saved[i]))) saved[i].clear();
    dataMgr->SetOptionString(kAddDialogOpenFlags[i], "True");
  }
  // These calls have to stay between raising and restoring the flags, or the constraints that test
  // the flags would not act.
  UpdateCoverLists(dataMgr);
  UpdateInsertLists(dataMgr);
  UpdateExceptionLists(dataMgr);
  UpdatePaperLists(dataMgr);
  for (size_t i = 0; i < std::size(kAddDialogOpenFlags); ++i)
    dataMgr->SetOptionString(kAddDialogOpenFlags[i], saved[i]);
}

void CSPConstraintMgr::UpdateCoverLists(IDataMgr* dataMgr) {
  CollectRestrictedOptions(dataMgr, "CoverOptions", m_coverOptions);
  CollectRestrictedOptions(dataMgr, "CoverPrintingOptions", m_printingOptions);
}

// Inserts are restricted only through their paper.
void CSPConstraintMgr::UpdateInsertLists(IDataMgr*) {}

void CSPConstraintMgr::UpdateExceptionLists(IDataMgr* dataMgr) {
  CollectRestrictedOptions(dataMgr, "ExceptionDuplex", m_duplexOptions);
}

void CSPConstraintMgr::UpdatePaperLists(IDataMgr* dataMgr) {
  CollectRestrictedOptions(dataMgr, "SPPaperSize", m_paperSizes);
  CollectRestrictedOptions(dataMgr, "SPPaperType", m_paperTypes);
}

void CSPConstraintMgr::CollectRestrictedOptions(IDataMgr* dataMgr, const std::string& feature,
                                                std::vector<std::string>& list) {
  CCstOptionsInfo states;
  dataMgr->CollectOptionStates(0, 0, feature, states);
  // Appends without looking for duplicates; Update's clearing keeps repeated runs from piling up.
  for (const CstOptionEntry& entry : states.GetList())
    if (entry.code == CST_HIDE || entry.code == CST_DIMOUT) list.push_back(entry.option);
}

// The paper colour and the tray-8 inserter are never restricted, and a back
// cover meets the same lists as a front cover.
bool CSPConstraintMgr::IsElementRestricted(IDataMgr*, const CSPElement* element) const {
  if (element == nullptr) return false;
  const int kind = element->GetKind();
  // Relies on the kind values running from front cover to exception without foreign kinds between
  // them.
  if (kind < kSPFrontCover || kind > kSPException) return false;
  if ((kind == kSPFrontCover || kind == kSPBackCover) &&
      (IsRestrictedOption(m_coverOptions, element->GetCoverOption()) ||
       IsRestrictedOption(m_printingOptions, element->GetPrintingOptions())))
    return true;
  if (kind == kSPException && IsRestrictedOption(m_duplexOptions, element->GetDuplexOption())) return true;
  // Reached by covers and ranges that passed their own tests, and the only test for inserts.
  return IsRestrictedOption(m_paperSizes, element->GetPaperSize()) ||
         IsRestrictedOption(m_paperTypes, element->GetPaperType());
}

}  // namespace Otpf
