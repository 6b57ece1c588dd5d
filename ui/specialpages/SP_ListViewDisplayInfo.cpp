/*
 * Keeps a job's covers, inserts and page exceptions as one ordered list and carries out the
 * deletes, moves and undo on it. Deletes and moves first put the old list into m_undo, and Undo
 * brings it back once. These operations raise the changed flag, but of them Undo alone records
 * itself as the last operation; for the others the code must be set through SetLastOperation, or
 * Undo does nothing. The Can methods answer beforehand whether an operation applies, and the
 * operations mostly do not ask them again.
 */
#include "ui/specialpages/SP_ListViewDisplayInfo.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <tuple>
#include <utility>

#include "pf/model/DataQueries.h"
#include "ui/specialpages/SPConstraintMgr.h"

namespace Otpf {

namespace {

// Add dialogs whose disabled state refuses bringing back their kind.
constexpr DWORD kSPStateDisabled = 9;

bool IsCoverKind(int kind) { return kind == kSPFrontCover || kind == kSPBackCover; }

// Where the order rules place an element: by group (front cover, inserts
// before the first page, the pages, back cover), then by page, and at one
// page the exception before the inserts.
std::tuple<int, int, int> SPOrderKey(const CSPElement& element) {
  // An insert before the first page gives {1, 0, 0}, a range from page 4 {2, 4, 0} and an insert
  // at page 4 {2, 4, 1}. An unknown kind lands behind the pages but ahead of the back cover.
  switch (element.GetKind()) {
    case kSPFrontCover:
      return {0, 0, 0};
    case kSPBackCover:
      return {3, 0, 0};
    case kSPInsert:
      return element.GetPageNumber() <= 0 ? std::tuple{1, 0, 0} : std::tuple{2, element.GetPageNumber(), 1};
    case kSPException:
      return {2, element.GetFirstPage(), 0};
    default:
      return {2, INT_MAX, 2};
  }
}

}  // namespace

CSP_ListViewDisplayInfo::CSP_ListViewDisplayInfo(CSPConstraintMgr* constraintMgr)
    : m_constraintMgr(constraintMgr), m_records(kSpecialPagesValueSize, 0) {}

CSP_ListViewDisplayInfo::~CSP_ListViewDisplayInfo() = default;

int CSP_ListViewDisplayInfo::GetLastOperation() const { return m_lastOperation; }

void CSP_ListViewDisplayInfo::SetLastOperation(const int* code) {
  if (code != nullptr) m_lastOperation = *code;
}

int CSP_ListViewDisplayInfo::GetPendingOperation() const { return m_pendingOperation; }

void CSP_ListViewDisplayInfo::SetPendingOperation(const int* code) {
  if (code != nullptr) m_pendingOperation = *code;
}

bool CSP_ListViewDisplayInfo::IsChanged() { return m_changed; }
bool CSP_ListViewDisplayInfo::GetChangedFlag() { return m_changed; }
void CSP_ListViewDisplayInfo::SetChanged(bool changed) { m_changed = changed; }

bool CSP_ListViewDisplayInfo::HasNoSelection() const {
  for (const auto& element : m_elements)
    if (element->IsSelected()) return false;
  return true;
}

size_t CSP_ListViewDisplayInfo::CountOfKind(int kind) const {
  size_t count = 0;
  for (const auto& element : m_elements)
    if (element->GetKind() == kind) ++count;
  return count;
}

bool CSP_ListViewDisplayInfo::CanDelete() { return !HasNoSelection(); }
bool CSP_ListViewDisplayInfo::CanDeleteAll() { return !m_elements.empty(); }
bool CSP_ListViewDisplayInfo::CanAddInserts() { return CountOfKind(kSPInsert) < kSPMaxInserts; }
bool CSP_ListViewDisplayInfo::CanAddExceptions() { return CountOfKind(kSPException) < kSPMaxExceptions; }

bool CSP_ListViewDisplayInfo::CanEdit() {
  int count = 0;
  return GetSelectionKind(&count) != kSPSelectionMixed && count != 0;
}

// The first selected element sets the kind; 0 means none seen yet. Covers count as one kind, so
// front and back together give kSPFrontCover and a count of 2. No selection also answers mixed,
// and the count of 0 tells it apart.
int CSP_ListViewDisplayInfo::GetSelectionKind(int* count) {
  int selected = 0;
  int kind = 0;
  bool mixed = false;
  for (const auto& element : m_elements) {
    if (!element->IsSelected()) continue;
    ++selected;
    const int own = element->GetKind();
    if (kind == 0)
      kind = own;
    else if (IsCoverKind(kind) ? !IsCoverKind(own) : own != kind)
      mixed = true;
  }
  if (count != nullptr) *count = selected;
  return selected == 0 || mixed ? kSPSelectionMixed : kind;
}

bool CSP_ListViewDisplayInfo::IsEditingSeveral() {
  int count = 0;
  const int kind = GetSelectionKind(&count);
  return m_pendingOperation == kSPOperationEdit && (kind == kSPInsert || kind == kSPException) && count > 1;
}

// A number that cannot be read counts as 0. The new value is kept at once, so a second call with
// the same number returns false.
bool CSP_ListViewDisplayInfo::UpdateNumberInSequence(IDataMgr* dataMgr) {
  LONG number = 0;
  if (dataMgr == nullptr || FAILED(GetOptionInt(*dataMgr, "NumberInSequence", number))) number = 0;
  const bool changed = number != m_numberInSequence;
  m_numberInSequence = number;
  return changed;
}

// Takes clones, so later edits, moves and selections in the list do not reach the snapshot.
void CSP_ListViewDisplayInfo::SaveUndoSnapshot() {
  m_undo.clear();
  for (const auto& element : m_elements) m_undo.push_back(element->Clone());
}

void CSP_ListViewDisplayInfo::ClearUndoList() { m_undo.clear(); }
void CSP_ListViewDisplayInfo::ClearElements() { m_elements.clear(); }

// The value maps, the decoded records and the number in sequence stay; the
// next load rebuilds whatever it reads.
void CSP_ListViewDisplayInfo::Reset() {
  std::fill(m_records.begin(), m_records.end(), BYTE{0});
  m_recordsLoaded = false;
  m_recordsOversize = false;
  m_recordsLength = 0;
  m_elements.clear();
  m_undo.clear();
  m_lastOperation = kSPOperationNone;
  m_pendingOperation = kSPOperationNone;
  m_changed = false;
}

// Stops before the first larger key, so an element with an equal key goes behind those already
// there. It takes no snapshot and leaves the changed flag alone.
CSPElement* CSP_ListViewDisplayInfo::PlaceElement(std::unique_ptr<CSPElement> element) {
  if (!element) return nullptr;
  const auto key = SPOrderKey(*element);
  auto at = m_elements.begin();
  while (at != m_elements.end() && !(key < SPOrderKey(**at))) ++at;
  return m_elements.insert(at, std::move(element))->get();
}

bool CSP_ListViewDisplayInfo::DeleteSelected(IDataMgr* dataMgr) {
  const bool removed = RemoveSelectedElements();
  SyncCoverOptions(dataMgr);
  // The new selection may have landed on one cover of a pair, so this runs after the removal.
  SyncCoverSelection();
  return removed;
}

// The walk counts the rows as the list view showed them: after the focused
// row, the next row that stays takes the selection.
bool CSP_ListViewDisplayInfo::RemoveSelectedElements() {
  if (m_elements.empty() || HasNoSelection()) return false;
  SaveUndoSnapshot();
  bool selectedNew = false;
  int row = 0;
  auto at = m_elements.begin();
  while (at != m_elements.end()) {
    if ((*at)->IsSelected())
      at = m_elements.erase(at);
    else
      ++at;
    // Take A, B, C, D with B and C selected and the focus on row 1. B goes, C is selected too, so
    // the focused row becomes 2; then C goes and D takes the selection.
    if (!selectedNew && row == m_focusedRow && at != m_elements.end()) {
      if ((*at)->IsSelected()) {
        ++m_focusedRow;
      } else {
        (*at)->SetItemState(kSPItemSelected);
        selectedNew = true;
        // Steps over the newly selected element; the next pass would otherwise erase it as a
        // selected one.
        ++at;
        ++row;
      }
    }
    ++row;
  }
  // No element stayed behind the focused row, so the last remaining one is selected.
  if (!selectedNew && !m_elements.empty()) m_elements.back()->SetItemState(kSPItemSelected);
  m_changed = true;
  return true;
}

bool CSP_ListViewDisplayInfo::DeleteAll(IDataMgr* dataMgr) {
  // The job's list must be in memory first, or there would be nothing to keep for the undo.
  if (!m_recordsLoaded) LoadFromSummary(dataMgr);
  const bool removed = RemoveAllElements();
  SyncCoverOptions(dataMgr);
  return removed;
}

// The elements themselves go to the undo, not copies.
bool CSP_ListViewDisplayInfo::RemoveAllElements() {
  // Leaves an earlier snapshot in place when there is nothing to delete.
  if (m_elements.empty()) return false;
  m_undo = std::move(m_elements);
  // A moved-from list has unspecified content, so it is emptied explicitly.
  m_elements.clear();
  m_changed = true;
  return true;
}

bool CSP_ListViewDisplayInfo::Undo(IDataMgr* dataMgr) {
  if (m_lastOperation == kSPOperationNone || m_lastOperation == kSPOperationUndoDone) return false;
  if (m_lastOperation == kSPOperationAddCovers || m_lastOperation == kSPOperationAddInserts ||
      m_lastOperation == kSPOperationAddExceptions) {
    // After an add, the row before the first added one is selected: the
    // snapshot's partner of the last current element that had one.
    for (const auto& element : m_undo) element->SetItemState(0);
    if (!m_undo.empty()) {
      // With inserts at pages 2 and 5 saved and one added at 3, page 2 has a partner and 3 has
      // none, so page 2 is selected. If the very first element has none, the snapshot's front
      // stays chosen.
      CSPElement* select = m_undo.front().get();
      CSPElement* partnerBefore = nullptr;
      for (const auto& current : m_elements) {
        CSPElement* partner = nullptr;
        for (const auto& saved : m_undo)
          if (!saved->IsDifferentFrom(current.get())) {
            partner = saved.get();
            break;
          }
        if (partner == nullptr) {
          if (partnerBefore != nullptr) select = partnerBefore;
          break;
        }
        partnerBefore = partner;
      }
      select->SetItemState(kSPItemSelected);
    }
  }
  m_elements = std::move(m_undo);
  m_undo.clear();
  SyncCoverSelection();
  m_changed = true;
  SyncCoverOptions(dataMgr);
  // One level only: a second undo would bring back an empty snapshot.
  m_lastOperation = kSPOperationUndoDone;
  return true;
}

bool CSP_ListViewDisplayInfo::MoveUp() {
  SaveUndoSnapshot();
  for (auto at = m_elements.begin(); at != m_elements.end();) {
    // Taken before the splice changes the neighbours. With A, B, C and the last two selected, B
    // passes A and then C passes A, giving B, C, A.
    const auto next = std::next(at);
    if ((*at)->IsSelected() && at != m_elements.begin()) m_elements.splice(std::prev(at), m_elements, at);
    at = next;
  }
  m_changed = true;
  return true;
}

bool CSP_ListViewDisplayInfo::MoveDown() {
  SaveUndoSnapshot();
  // Walks from the end so that selected neighbours keep their order: A, B, C with A and B selected
  // becomes A, C, B and then C, A, B.
  for (auto at = m_elements.end(); at != m_elements.begin();) {
    --at;
    const auto following = std::next(at);
    if ((*at)->IsSelected() && following != m_elements.end()) {
      // Behind the element that followed: put that one in front instead.
      m_elements.splice(at, m_elements, following);
    }
  }
  m_changed = true;
  return true;
}

bool CSP_ListViewDisplayInfo::IsMoveRangeSamePage(IDataMgr* dataMgr, ElementList::iterator from,
                                                  ElementList::iterator to, const WString& pageText) {
  // Both ends are checked, and the walk ends only at to, so to must not lie before from.
  for (auto at = from;; ++at) {
    if ((*at)->GetKind() != kSPInsert || (*at)->GetPageText(dataMgr) != pageText) return false;
    if (at == to) return true;
  }
}

bool CSP_ListViewDisplayInfo::CanMoveUp(IDataMgr* dataMgr) {
  // An unselected front guarantees an element before the first selected one, and having a
  // selection guarantees that both searches below stop.
  if (m_elements.empty() || HasNoSelection() || m_elements.front()->IsSelected()) return false;
  auto first = m_elements.begin();
  while (!(*first)->IsSelected()) ++first;
  auto last = std::prev(m_elements.end());
  while (!(*last)->IsSelected()) --last;
  // The range includes the element to be passed and any unselected ones in between, so an insert
  // on page 3 cannot move above one on page 2.
  return IsMoveRangeSamePage(dataMgr, std::prev(first), last, (*first)->GetPageText(dataMgr));
}

bool CSP_ListViewDisplayInfo::CanMoveDown(IDataMgr* dataMgr) {
  if (m_elements.empty() || HasNoSelection() || m_elements.back()->IsSelected()) return false;
  auto first = m_elements.begin();
  while (!(*first)->IsSelected()) ++first;
  auto last = std::prev(m_elements.end());
  while (!(*last)->IsSelected()) --last;
  return IsMoveRangeSamePage(dataMgr, first, std::next(last), (*first)->GetPageText(dataMgr));
}

bool CSP_ListViewDisplayInfo::CanUndo(IDataMgr* dataMgr) {
  return m_lastOperation != kSPOperationNone && m_lastOperation != kSPOperationUndoDone && !IsUndoBlocked(dataMgr);
}

bool CSP_ListViewDisplayInfo::IsUndoBlocked(IDataMgr* dataMgr) {
  if (dataMgr == nullptr) return false;
  const bool coversDisabled = dataMgr->GetFeatureState("OpenAddCovers") == kSPStateDisabled;
  const bool insertsDisabled = dataMgr->GetFeatureState("OpenAddInserts") == kSPStateDisabled;
  const bool exceptionsDisabled = dataMgr->GetFeatureState("OpenAddExceptions") == kSPStateDisabled;
  // Undo restores the whole snapshot, so one refused element blocks it all.
  for (const auto& element : m_undo) {
    const int kind = element->GetKind();
    if ((IsCoverKind(kind) && coversDisabled) || (kind == kSPInsert && insertsDisabled) ||
        (kind == kSPException && exceptionsDisabled))
      return true;
    if (m_constraintMgr != nullptr && m_constraintMgr->IsElementRestricted(dataMgr, element.get())) return true;
  }
  return false;
}

void CSP_ListViewDisplayInfo::SyncCoverSelection() {
  if (m_elements.empty()) return;
  CSPElement* front = m_elements.front().get();
  CSPElement* back = m_elements.back().get();
  // The order rules put a front cover first and a back cover last, so looking at the two ends is
  // enough. Selection is added below, never cleared.
  if (back->GetKind() != kSPBackCover || back->GetCoverOption() != "Both" || front->GetKind() != kSPFrontCover)
    return;
  if (back->IsSelected())
    front->SetItemState(kSPItemSelected);
  else if (front->IsSelected())
    back->SetItemState(kSPItemSelected);
}

void CSP_ListViewDisplayInfo::SyncCoverOptions(IDataMgr* dataMgr) {
  if (dataMgr == nullptr) return;
  // The front cover's option comes first, then the back cover's; a list without covers stores
  // "None".
  std::string option = "None";
  if (!m_elements.empty() && m_elements.front()->GetKind() == kSPFrontCover)
    option = m_elements.front()->GetCoverOption();
  else if (!m_elements.empty() && m_elements.back()->GetKind() == kSPBackCover)
    option = m_elements.back()->GetCoverOption();
  dataMgr->SetOptionString("CoverOptions", option);
}

}  // namespace Otpf
