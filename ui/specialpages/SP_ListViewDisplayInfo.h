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
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/ddm/SpecialPages.h"
#include "pf/model/DataMgr.h"
#include "ui/specialpages/SPElement.h"

namespace Otpf {

class CSPConstraintMgr;

// Option numbers ("*Value:") to option keywords, for the record list.
using SPByteValueMap = std::map<BYTE, std::string>;
using SPShortValueMap = std::map<WORD, std::string>;

// One map per group of special-pages features; the second feature of a
// group (the back cover's) adds to the first's map.
struct SPValueMaps {
  SPByteValueMap coverOptions;
  SPShortValueMap paperSize;
  SPByteValueMap paperColor;
  SPByteValueMap paperType;
  SPByteValueMap printingOptions;
  SPByteValueMap insertOptions;
  SPByteValueMap exceptionDuplex;
  SPByteValueMap tray8Inserter;
  SPByteValueMap units;
};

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
inline constexpr size_t kSPMaxInserts = kSpecialPagesMaxInserts;
inline constexpr size_t kSPMaxExceptions = kSpecialPagesMaxExceptions;
// A record holds pages, quantities and sizes in 16 bits.
inline constexpr LONG kSPLargestRecordNumber = 65535;

// Results of the add and edit operations.
inline constexpr int kSPResultChanged = 0;
inline constexpr int kSPResultRefused = 1;  // a page list, a limit or an unwritable value
inline constexpr int kSPResultTooManyExceptions = 3;
inline constexpr int kSPResultWrongSelection = 5;
inline constexpr int kSPResultNoSelection = 6;
inline constexpr int kSPResultUnchanged = 7;  // the covers asked for are there

// True when a's first page is lower than b's: the order of exceptions.
bool IsFirstPageLower(const CSPElement* a, const CSPElement* b);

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

  // Adding and editing: each reads the dialog's features, keeps the order
  // rules, saves the undo before it changes the list and sets the changed
  // flag; the kSPResult codes. Storing the records is the caller's.
  // The covers "CoverOptions" asks for (kSPResultRefused when a cover's
  // paper cannot be written).
  virtual int ApplyCoverOptions(IDataMgr* dataMgr);
  // Takes a "FrontOnly" front cover away, without an undo.
  virtual bool RemoveFrontOnlyCover();
  virtual int AddInserts(IDataMgr* dataMgr);
  virtual int EditInserts(IDataMgr* dataMgr);
  virtual int AddExceptions(IDataMgr* dataMgr);
  virtual int EditExceptions(IDataMgr* dataMgr);
  // True unless "InsertPages" names exactly the insert's own page.
  virtual bool InsertPagesDiffer(IDataMgr* dataMgr, const CSPElement* insert);
  // "5" or "5-9" for an exception, empty for any other element.
  virtual std::string GetExceptionPagesText(const CSPElement* element);

  // The record list: the list's own 8,283 bytes, filled from the elements;
  // null (and *size 0) when the elements cannot be written, which leaves
  // the bytes as they were.
  virtual const BYTE* WriteRecords(unsigned* size);
  // Reads "SpecialPagesSummary" and loads it; true.
  virtual bool LoadFromSummary(IDataMgr* dataMgr);
  // Rebuilds the elements from a stored value when its bytes differ from the
  // held ones (then true); the same bytes again keep elements, undo and
  // selection. At most kSpecialPagesValueSize bytes are taken; a longer
  // value, like any malformed one, loads as an empty list.
  virtual bool LoadRecords(IDataMgr* dataMgr, const BYTE* buffer, size_t size);
  // Each takes the next decoded record and appends its element; false when
  // none is left or it is not of the operation's kind.
  virtual bool ReadCoverRecord();
  virtual bool ReadInsertRecord();
  virtual bool ReadExceptionRecord();
  // Each fills one record for an element; false when the element is not of
  // the operation's kind.
  virtual bool WriteCoverRecord(SpecialPageEntry* record, const CSPElement* element);
  virtual bool WriteInsertRecord(SpecialPageEntry* record, const CSPElement* element);
  virtual bool WriteExceptionRecord(SpecialPageEntry* record, const CSPElement* element);

  // Value maps.
  void LoadValueMaps(IDataMgr* dataMgr);
  static void LoadByteValueMap(IDataMgr* dataMgr, const std::string& feature, SPByteValueMap& map);
  static void LoadShortValueMap(IDataMgr* dataMgr, const std::string& feature, SPShortValueMap& map);
  // The smallest number of the keyword; 0 (and *found false) when none.
  static BYTE FindByteValue(const SPByteValueMap& map, const std::string& keyword, bool* found = nullptr);
  static WORD FindShortValue(const SPShortValueMap& map, const std::string& keyword, bool* found = nullptr);
  // The keyword of the number; empty when none.
  static std::string GetByteValueOption(const SPByteValueMap& map, BYTE value);
  static std::string GetShortValueOption(const SPShortValueMap& map, WORD value);
  const SPValueMaps& GetValueMaps() const { return m_maps; }

  // Whether the record list can say what the element says: every option
  // keyword has its number and every number fits 16 bits.
  bool IsWritable(const CSPElement& element) const;

  // Cover operations behind ApplyCoverOptions.
  bool RemoveCovers();
  int ApplyFrontCover(IDataMgr* dataMgr);
  int ApplyBackCover(IDataMgr* dataMgr);
  int ApplyBothCovers(IDataMgr* dataMgr);
  // Deletes the inserts before the first page that head the list.
  void RemoveLeadingBeforeInserts();
  void AddInsertAfter(LONG quantity, LONG page, const std::string& size, const std::string& color,
                      const std::string& type, const std::string& tray8, const std::string& units, LONG length,
                      LONG width);
  void AddInsertBefore(LONG quantity, const std::string& size, const std::string& color, const std::string& type,
                       const std::string& tray8, const std::string& units, LONG length, LONG width);
  // Exceptions of one paper: sorted, overlapping and adjacent ranges
  // joined; 2 (unchanged) when the list mixes kinds or papers, else 0.
  int CoalesceExceptionRanges(IDataMgr* dataMgr, ElementList& list);
  // Cuts the ranges of `other` around those of `ranges` and moves them all
  // into `ranges`, in page order.
  void SubtractExceptionRanges(ElementList& other, ElementList& ranges);
  // Puts the exceptions (in page order) into the list at their places.
  void PlaceExceptions(ElementList& exceptions);
  bool HasRecordBuffer() const { return m_recordsLoaded; }
  int GetDecodedRecordCount() const { return m_decodedCount; }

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
  void EnsureValueMaps(IDataMgr* dataMgr);
  std::unique_ptr<CSPElement> MakeCover(IDataMgr* dataMgr, int kind);
  int ApplyOneCover(IDataMgr* dataMgr, int kind);
  int AddInsertsChecked(IDataMgr* dataMgr);
  int AddExceptionsChecked(IDataMgr* dataMgr);
  void RestoreElements(ElementList& kept);
  // Takes the selected element out and adds it again from the dialog's
  // values with `add`; a refusal puts the list back as it was.
  int AddAgainInPlaceOf(ElementList::iterator selected, int (CSP_ListViewDisplayInfo::*add)(IDataMgr*),
                        IDataMgr* dataMgr);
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
  // The record list last loaded or written, always whole.
  std::vector<BYTE> m_records;
  bool m_recordsLoaded = false;
  bool m_recordsOversize = false;
  size_t m_recordsLength = 0;  // the bytes of the value loaded or written
  SpecialPageEntryList m_decoded;
  int m_decodedCount = 0;
  SPValueMaps m_maps;
  bool m_mapsLoaded = false;
};

}  // namespace Otpf
