#pragma once
// The special pages of one sheet in their order, behind the special-pages
// list view: the elements with their selection (the item states), a
// one-level undo, the codes of the last and of the pending user operation,
// and a changed flag the list view reads to redraw its rows.
//
// Order: the front cover first, the back cover last; inserts before the
// first page behind the front cover, in the order they were added; then
// exception ranges and inserts after a page, by page: an exception starting
// at page p stands before the inserts after page p, and inserts after one
// page keep the order they were added in until the user moves them.

#include <list>
#include <memory>

#include <windows.h>
#include "pf/model/DataMgr.h"
#include "ui/specialpages/SPElement.h"

namespace Otpf {

class CSPConstraintMgr;

// Operation codes: the last completed and the pending user operation.
inline constexpr int kSPOperationNone = 0;
inline constexpr int kSPOperationAddCovers = 1;
inline constexpr int kSPOperationAddInserts = 2;
inline constexpr int kSPOperationAddExceptions = 3;
inline constexpr int kSPOperationEdit = 4;
inline constexpr int kSPOperationDelete = 5;
inline constexpr int kSPOperationDeleteAll = 6;
inline constexpr int kSPOperationUndoDone = 7;
inline constexpr int kSPOperationMove = 8;

// Kind of a selection that mixes covers with other kinds, or inserts with
// exceptions, and of no selection.
inline constexpr int kSPSelectionMixed = 5;

// The record list holds at most this many inserts and this many exceptions.
inline constexpr size_t kSPMaxInserts = 250;
inline constexpr size_t kSPMaxExceptions = 250;

class CSP_ListViewDisplayInfo {
 public:
  using ElementList = std::list<std::unique_ptr<CSPElement>>;

  // `constraintMgr` is the sheet's (not owned; null restricts nothing).
  explicit CSP_ListViewDisplayInfo(CSPConstraintMgr* constraintMgr = nullptr);
  virtual ~CSP_ListViewDisplayInfo();
  CSP_ListViewDisplayInfo(const CSP_ListViewDisplayInfo&) = delete;
  CSP_ListViewDisplayInfo& operator=(const CSP_ListViewDisplayInfo&) = delete;

  virtual int GetLastOperation() const;
  virtual void SetLastOperation(const int* code);
  virtual int GetPendingOperation() const;
  virtual void SetPendingOperation(const int* code);
  // Deletes the selected elements; the row after the focused one, else the
  // last row, carries the selection then.
  virtual bool DeleteSelected(IDataMgr* dataMgr);
  // Empties the list, keeping every element for the undo.
  virtual bool DeleteAll(IDataMgr* dataMgr);
  // Brings back the list as it was before the last change; one level only.
  virtual bool Undo(IDataMgr* dataMgr);
  // Moves the selected elements one row up (down) as a block; only when
  // CanMoveUp (CanMoveDown) allows.
  virtual bool MoveUp();
  virtual bool MoveDown();
  virtual bool CanEdit();
  // Moving only reorders inserts at the same page.
  virtual bool CanMoveUp(IDataMgr* dataMgr);
  virtual bool CanMoveDown(IDataMgr* dataMgr);
  virtual bool CanUndo(IDataMgr* dataMgr);
  virtual bool CanDelete();
  virtual bool CanDeleteAll();
  virtual bool CanAddInserts();
  virtual bool CanAddExceptions();
  // The number of selected elements and their kind: the first selected
  // element's (a front and a back cover count as one kind),
  // kSPSelectionMixed for none or a mixed selection.
  virtual int GetSelectionKind(int* count);
  // A "Both" pair of covers is selected together.
  virtual void SyncCoverSelection();
  virtual bool IsChanged();
  // Reads "NumberInSequence"; true when it differs from the value read
  // before.
  virtual bool UpdateNumberInSequence(IDataMgr* dataMgr);
  virtual void SetChanged(bool changed);
  virtual bool GetChangedFlag();
  // Empty list and undo, codes and changed flag 0.
  virtual void Reset();
  virtual bool RemoveSelectedElements();
  virtual bool RemoveAllElements();
  // "CoverOptions" follows the covers in the list.
  virtual void SyncCoverOptions(IDataMgr* dataMgr);
  // True when an element the undo would bring back cannot be added now: its
  // add dialog is disabled or it uses an option the sheet's constraints
  // restrict.
  virtual bool IsUndoBlocked(IDataMgr* dataMgr);

  // The state before the next change, kept for the undo.
  void SaveUndoSnapshot();
  void ClearUndoList();
  void ClearElements();
  bool HasNoSelection() const;
  // An edit of several inserts or several exceptions is open.
  bool IsEditingSeveral();

  // Puts the element where the order rules place it: behind every element
  // that comes before it or at its place, so later inserts at a page follow
  // the earlier ones.
  CSPElement* PlaceElement(std::unique_ptr<CSPElement> element);

  const ElementList& GetElements() const { return m_elements; }
  ElementList& GetElements() { return m_elements; }
  const ElementList& GetUndoList() const { return m_undo; }
  // The list view writes its focused row on every refresh; -1 for none.
  int GetFocusedRow() const { return m_focusedRow; }
  void SetFocusedRow(int row) { m_focusedRow = row; }
  LONG GetNumberInSequence() const { return m_numberInSequence; }
  CSPConstraintMgr* GetConstraintMgr() const { return m_constraintMgr; }
  void SetConstraintMgr(CSPConstraintMgr* constraintMgr) { m_constraintMgr = constraintMgr; }

 private:
  size_t CountOfKind(int kind) const;
  bool IsMoveRangeSamePage(IDataMgr* dataMgr, ElementList::iterator from, ElementList::iterator to,
                           const WString& pageText);

  int m_lastOperation = kSPOperationNone;
  int m_pendingOperation = kSPOperationNone;
  bool m_changed = false;
  ElementList m_elements;
  ElementList m_undo;
  LONG m_numberInSequence = 1;
  int m_focusedRow = -1;
  CSPConstraintMgr* m_constraintMgr;
};

}  // namespace Otpf
