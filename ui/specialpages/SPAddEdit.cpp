// Adding and editing special pages: the add dialogs leave their choices in
// the special-pages features, and these operations turn them into the
// list's elements, keeping the order rules (covers at the ends, inserts
// and exception ranges by page, exceptions never overlapping) and the
// record list's limits.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/model/DataQueries.h"
#include "ui/specialpages/PageRanges.h"
#include "ui/specialpages/SP_ListViewDisplayInfo.h"

namespace Otpf {

namespace {

// Reads the dialog's choices as option strings from the IDataMgr and applies them to m_elements,
// the ordered list of covers, inserts and exceptions. An operation builds the new element first
// and refuses it while the list is still untouched, or else keeps clones to put back if a later
// check fails. Success leaves the earlier list in m_undo and sets m_changed. Exceptions go through
// four steps whose order matters: TakeExceptions pulls them out of the list,
// CoalesceExceptionRanges joins those of one paper, SubtractExceptionRanges cuts the other papers
// around them, and PlaceExceptions puts the result back by page.
constexpr char kCoverOptionsFeature[] = "CoverOptions";
constexpr char kSwitchOff[] = "Off";
// Without a "*MaxValue:" a page list ends where a record's pages end.
constexpr LONG kLargestPage = kSPLargestRecordNumber;
// Coalescing refused: the list mixes kinds or papers.
constexpr int kSPMixedRanges = 2;

std::string ReadOption(IDataMgr* dataMgr, const char* feature) {
  std::string option;
  // A failed read counts as an empty option, so callers compare strings without a separate error
  // path; an unreadable switch, for instance, does not equal "Off" and leaves its setting alone.
  if (FAILED(dataMgr->GetOptionString(feature, option))) option.clear();
  return option;
}

LONG ReadNumber(IDataMgr* dataMgr, const char* feature) {
  LONG value = 0;
  if (FAILED(GetOptionInt(*dataMgr, feature, value))) value = 0;
  return value;
}

// The first "DefaultOption" of each cover printing option, as every add
// and edit of inserts and exceptions leaves them.
void ResetCoverPrintingOptions(IDataMgr* dataMgr) {
  for (const char* feature : {"CoverPrintingOptions", "BackCoverPrintingOptions"}) {
    std::vector<std::string> values;
    // Only S_OK with at least one value resets the feature; otherwise it keeps its present option.
    if (dataMgr->GetFeatureAttributeValues(feature, "DefaultOption", values) == S_OK && !values.empty())
      dataMgr->SetOptionString(feature, values.front());
  }
}

// The largest page of a page list's feature; negative refuses the list.
LONG ReadLargestPage(IDataMgr* dataMgr, const char* feature) {
  std::vector<std::string> values;
  INT32 largest = 0;
  // A missing, empty or unparsable limit falls back to kLargestPage, while a number that parses is
  // returned as it is, negative ones included, which the callers test for.
  if (dataMgr->GetFeatureAttributeValues(feature, "*MaxValue:", values) != S_OK || values.empty() ||
      !ParseDecimalInt(values.front().c_str(), &largest))
    return kLargestPage;
  return largest;
}

// The page list's ranges with open ends made pages: an open start is page
// 1, an open end `largest`. False for a range that runs backwards.
bool ReadPageRanges(IDataMgr* dataMgr, const char* feature, LONG largest, std::vector<PageRange>& ranges) {
  std::vector<PageRange> read;
  ParsePageRanges(ReadOption(dataMgr, feature), read);
  // With a largest page of 20, "7-" becomes 7-20; with a largest page of 5 it becomes 7-5 and the
  // whole list is refused. Ranges read before the bad one are already in `ranges` by then, so a
  // caller must not use them after false.
  for (PageRange range : read) {
    if (range.first == kOpenFirstPage) range.first = 1;
    if (range.last == kOpenLastPage) range.last = largest;
    if (range.first > range.last) return false;
    ranges.push_back(range);
  }
  return true;
}

// The paper an insert or exception dialog leaves in the first set.
struct SPPaper {
  std::string size;
  std::string color;
  std::string type;
  std::string tray8;
  std::string units;
  LONG length = 0;
  LONG width = 0;

  static SPPaper Read(IDataMgr* dataMgr) {
    SPPaper paper;
    paper.size = ReadOption(dataMgr, "SPPaperSize");
    paper.color = ReadOption(dataMgr, "SPPaperColor");
    paper.type = ReadOption(dataMgr, "SPPaperType");
    paper.tray8 = ReadOption(dataMgr, "SPTray8Inserter");
    paper.units = ReadOption(dataMgr, "Units");
    paper.length = ReadNumber(dataMgr, "SPCustomPageLength");
    paper.width = ReadNumber(dataMgr, "SPCustomPageWidth");
    return paper;
  }
};

// The edit switches: "Off" sets that setting on every selected element.
struct SPEditSwitches {
  bool size = false;
  bool color = false;
  bool type = false;
  bool duplex = false;

  static SPEditSwitches Read(IDataMgr* dataMgr) {
    SPEditSwitches set;
    // The options are named for "no change", so their "Off" means that the setting is to be
    // changed.
    set.size = ReadOption(dataMgr, "SPPaperSizeNoChange") == kSwitchOff;
    set.color = ReadOption(dataMgr, "SPPaperColorNoChange") == kSwitchOff;
    set.type = ReadOption(dataMgr, "SPPaperTypeNoChange") == kSwitchOff;
    set.duplex = ReadOption(dataMgr, "ExceptionDuplexNoChange") == kSwitchOff;
    return set;
  }
};

bool IsFrontCover(const CSPElement& element) { return element.GetKind() == kSPFrontCover; }
bool IsBackCover(const CSPElement& element) { return element.GetKind() == kSPBackCover; }
bool IsBeforeInsert(const CSPElement& element) {
  // Page 0 marks an insert that stands before the first page; inserts after a page carry that
  // page's number.
  return element.GetKind() == kSPInsert && element.GetPageNumber() == 0;
}

CSP_ListViewDisplayInfo::ElementList CloneAll(const CSP_ListViewDisplayInfo::ElementList& elements) {
  CSP_ListViewDisplayInfo::ElementList copy;
  for (const auto& element : elements) copy.push_back(element->Clone());
  return copy;
}

// Moves the exceptions out of `from` into `same` when their paper text is
// `paper`, else into `other` (when given), keeping their order.
void TakeExceptions(IDataMgr* dataMgr, CSP_ListViewDisplayInfo::ElementList& from, const WString& paper,
                    CSP_ListViewDisplayInfo::ElementList& same, CSP_ListViewDisplayInfo::ElementList* other) {
  for (auto at = from.begin(); at != from.end();) {
    // Splicing moves the node that `at` points to into another list, so the successor in `from`
    // has to be fetched beforehand.
    const auto next = std::next(at);
    if ((*at)->GetKind() == kSPException) {
      if ((*at)->GetPaperText(dataMgr) == paper)
        same.splice(same.end(), from, at);
      else if (other != nullptr)
        other->splice(other->end(), from, at);
    }
    at = next;
  }
}

}  // namespace

// The comparison is strict, as a sort needs, and two ranges that start on the same page count as
// equal.
bool IsFirstPageLower(const CSPElement* a, const CSPElement* b) { return a->GetFirstPage() < b->GetFirstPage(); }

void CSP_ListViewDisplayInfo::RestoreElements(ElementList& kept) {
  m_elements = std::move(kept);
  // A moved-from list has no promised content, so it is emptied explicitly.
  kept.clear();
}

// Covers -----------------------------------------------------------------------------------------------------

std::unique_ptr<CSPElement> CSP_ListViewDisplayInfo::MakeCover(IDataMgr* dataMgr, int kind) {
  // The front cover takes its paper from the first set of features and the back cover from the
  // "2nd" set; the cover option and the units are shared by both.
  const bool front = kind == kSPFrontCover;
  return std::make_unique<CSP_CoverElement>(
      ReadOption(dataMgr, kCoverOptionsFeature), ReadOption(dataMgr, front ? "SPPaperSize" : "SPPaperSize2nd"),
      ReadOption(dataMgr, front ? "SPPaperColor" : "SPPaperColor2nd"),
      ReadOption(dataMgr, front ? "SPPaperType" : "SPPaperType2nd"),
      ReadOption(dataMgr, front ? "CoverPrintingOptions" : "BackCoverPrintingOptions"),
      ReadOption(dataMgr, front ? "SPTray8Inserter" : "SPTray8Inserter2nd"), ReadOption(dataMgr, "Units"),
      ReadNumber(dataMgr, front ? "SPCustomPageLength" : "SPCustomPageLength2nd"),
      ReadNumber(dataMgr, front ? "SPCustomPageWidth" : "SPCustomPageWidth2nd"), kind, 0);
}

int CSP_ListViewDisplayInfo::ApplyCoverOptions(IDataMgr* dataMgr) {
  if (dataMgr == nullptr) return kSPResultChanged;
  const std::string covers = ReadOption(dataMgr, kCoverOptionsFeature);
  int result = kSPResultChanged;
  // Whatever is not "None", "FrontOnly" or "BackOnly" goes to ApplyBothCovers, which checks the
  // option again and leaves the list alone unless it is "Both" or "BothDifferent".
  if (covers == "None")
    RemoveCovers();
  else if (covers == "FrontOnly")
    result = ApplyFrontCover(dataMgr);
  else if (covers == "BackOnly")
    result = ApplyBackCover(dataMgr);
  else
    result = ApplyBothCovers(dataMgr);
  // Covers already as asked are no failure of the dialog; a cover the
  // record list cannot say is.
  return result == kSPResultRefused ? kSPResultRefused : kSPResultChanged;
}

bool CSP_ListViewDisplayInfo::RemoveCovers() {
  // Covers are looked for only at the two ends of the list. Without one there, the method returns
  // before the snapshot, so the previous undo state survives.
  if (m_elements.empty() || (!IsFrontCover(*m_elements.front()) && !IsBackCover(*m_elements.back()))) return false;
  SaveUndoSnapshot();
  if (IsFrontCover(*m_elements.front())) m_elements.pop_front();
  // The list may have held nothing but the front cover, so it is tested for empty again before
  // back() is used.
  if (!m_elements.empty() && IsBackCover(*m_elements.back())) m_elements.pop_back();
  m_changed = true;
  return true;
}

int CSP_ListViewDisplayInfo::ApplyFrontCover(IDataMgr* dataMgr) { return ApplyOneCover(dataMgr, kSPFrontCover); }

int CSP_ListViewDisplayInfo::ApplyBackCover(IDataMgr* dataMgr) { return ApplyOneCover(dataMgr, kSPBackCover); }

// One cover in place of whatever covers there are; the front cover also
// takes the place of the inserts before the first page when it comes to a
// list without covers.
int CSP_ListViewDisplayInfo::ApplyOneCover(IDataMgr* dataMgr, int kind) {
  const bool isFront = kind == kSPFrontCover;
  if (dataMgr == nullptr || ReadOption(dataMgr, kCoverOptionsFeature) != (isFront ? "FrontOnly" : "BackOnly"))
    return kSPResultUnchanged;
  EnsureValueMaps(dataMgr);
  std::unique_ptr<CSPElement> cover = MakeCover(dataMgr, kind);
  // Refusing before the snapshot leaves both the list and the undo state as they were.
  if (!IsWritable(*cover)) return kSPResultRefused;
  const bool front = !m_elements.empty() && IsFrontCover(*m_elements.front());
  const bool back = !m_elements.empty() && IsBackCover(*m_elements.back());
  // `own` is set only when the list has exactly the cover that is asked for. If the other cover is
  // there too, it has to go, so the operation is a change even when the wanted cover is already
  // identical.
  const CSPElement* own = nullptr;
  if (isFront && front && !back) own = m_elements.front().get();
  if (!isFront && back && !front) own = m_elements.back().get();
  if (own != nullptr && !cover->IsDifferentFrom(own)) return kSPResultUnchanged;
  SaveUndoSnapshot();
  if (front) m_elements.pop_front();
  if (back) m_elements.pop_back();
  if (isFront) {
    // This must run before the new cover is pushed to the front, because the removal stops at the
    // first element that is not a before-insert.
    if (!front && !back) RemoveLeadingBeforeInserts();
    m_elements.push_front(std::move(cover));
  } else {
    m_elements.push_back(std::move(cover));
  }
  m_changed = true;
  return kSPResultChanged;
}

int CSP_ListViewDisplayInfo::ApplyBothCovers(IDataMgr* dataMgr) {
  if (dataMgr == nullptr) return kSPResultUnchanged;
  const std::string covers = ReadOption(dataMgr, kCoverOptionsFeature);
  if (covers != "Both" && covers != "BothDifferent") return kSPResultUnchanged;
  EnsureValueMaps(dataMgr);
  std::unique_ptr<CSPElement> frontCover = MakeCover(dataMgr, kSPFrontCover);
  std::unique_ptr<CSPElement> backCover = MakeCover(dataMgr, kSPBackCover);
  // Both covers are checked before either is placed, so a refusal cannot leave the list with just
  // one of them.
  if (!IsWritable(*frontCover) || !IsWritable(*backCover)) return kSPResultRefused;
  const bool front = !m_elements.empty() && IsFrontCover(*m_elements.front());
  const bool back = !m_elements.empty() && IsBackCover(*m_elements.back());
  if (front && back && !frontCover->IsDifferentFrom(m_elements.front().get()) &&
      !backCover->IsDifferentFrom(m_elements.back().get()))
    return kSPResultUnchanged;
  SaveUndoSnapshot();
  if (front) m_elements.pop_front();
  // The inserts before the first page give way only when a front cover newly arrives; replacing an
  // existing front cover leaves what follows it in place.
  if (!front) RemoveLeadingBeforeInserts();
  if (back) m_elements.pop_back();
  m_elements.push_front(std::move(frontCover));
  m_elements.push_back(std::move(backCover));
  m_changed = true;
  return kSPResultChanged;
}

void CSP_ListViewDisplayInfo::RemoveLeadingBeforeInserts() {
  while (!m_elements.empty() && IsBeforeInsert(*m_elements.front())) m_elements.pop_front();
}

// Takes no snapshot and does not set m_changed, so both are up to the caller. A front cover that
// was added as part of a pair has another cover option and stays.
bool CSP_ListViewDisplayInfo::RemoveFrontOnlyCover() {
  if (m_elements.empty() || !IsFrontCover(*m_elements.front()) || m_elements.front()->GetCoverOption() != "FrontOnly")
    return false;
  m_elements.pop_front();
  return true;
}

// Inserts ----------------------------------------------------------------------------------------------------

void CSP_ListViewDisplayInfo::AddInsertAfter(LONG quantity, LONG page, const std::string& size,
                                             const std::string& color, const std::string& type,
                                             const std::string& tray8, const std::string& units, LONG length,
                                             LONG width) {
  // Finds the first element that belongs behind the new insert. For page 5 it passes inserts up to
  // page 5 and exceptions starting at or before page 5, and stops at an insert for page 6, an
  // exception starting at 6, or the back cover. Several inserts at one page therefore keep the
  // order in which they were added. PlaceExceptions follows the same rule, with an exception
  // standing before the inserts of its first page.
  auto at = m_elements.begin();
  for (; at != m_elements.end(); ++at) {
    const CSPElement& element = **at;
    if ((element.GetKind() == kSPInsert && element.GetPageNumber() > page) ||
        (element.GetKind() == kSPException && element.GetFirstPage() > page) || IsBackCover(element))
      break;
  }
  m_elements.insert(at, std::make_unique<CSP_InsertElement>("After", size, color, type, tray8, units, quantity, page,
                                                            length, width, 0));
}

void CSP_ListViewDisplayInfo::AddInsertBefore(LONG quantity, const std::string& size, const std::string& color,
                                              const std::string& type, const std::string& tray8,
                                              const std::string& units, LONG length, LONG width) {
  // Before-inserts and a front cover compete for the head of the list; with the cover there,
  // nothing is added.
  if (!m_elements.empty() && IsFrontCover(*m_elements.front())) return;
  auto at = m_elements.begin();
  while (at != m_elements.end() && IsBeforeInsert(**at)) ++at;
  m_elements.insert(at, std::make_unique<CSP_InsertElement>("Before", size, color, type, tray8, units, quantity, 0,
                                                            length, width, 0));
}

bool CSP_ListViewDisplayInfo::InsertPagesDiffer(IDataMgr* dataMgr, const CSPElement* insert) {
  if (dataMgr == nullptr || insert == nullptr) return true;
  std::vector<PageRange> ranges;
  ParsePageRanges(ReadOption(dataMgr, "InsertPages"), ranges);
  // Only a single one-page range can match the insert's own page. A list such as "3,5" or "3-5"
  // counts as different and sends EditInserts down the path that adds anew.
  if (ranges.size() != 1 || ranges.front().first != ranges.front().last) return true;
  return insert->GetPageNumber() != ranges.front().first;
}

int CSP_ListViewDisplayInfo::AddInserts(IDataMgr* dataMgr) {
  if (dataMgr == nullptr) return kSPResultRefused;
  ResetCoverPrintingOptions(dataMgr);
  return AddInsertsChecked(dataMgr);
}

// Does the work of AddInserts without resetting the cover printing options, so that EditInserts,
// which has already reset them, can pass it to AddAgainInPlaceOf. Every refusal comes before the
// snapshot.
int CSP_ListViewDisplayInfo::AddInsertsChecked(IDataMgr* dataMgr) {
  EnsureValueMaps(dataMgr);
  const SPPaper paper = SPPaper::Read(dataMgr);
  const LONG quantity = ReadNumber(dataMgr, "InsertQuantity");
  const bool before = ReadOption(dataMgr, "InsertOptions") == "Before";
  // Every insert of this add is this one at another page.
  const CSP_InsertElement sample(before ? "Before" : "After", paper.size, paper.color, paper.type, paper.tray8,
                                 paper.units, quantity, 0, paper.length, paper.width, 0);
  // The sample stands at page 0, so this covers paper and quantity only; the page numbers are
  // checked range by range below.
  if (!IsWritable(sample)) return kSPResultRefused;
  if (before) {
    SaveUndoSnapshot();
    AddInsertBefore(quantity, paper.size, paper.color, paper.type, paper.tray8, paper.units, paper.length,
                    paper.width);
    m_changed = true;
    return kSPResultChanged;
  }
  const LONG largest = ReadLargestPage(dataMgr, "InsertPages");
  if (largest < 0) return kSPResultRefused;
  std::vector<PageRange> ranges;
  if (!ReadPageRanges(dataMgr, "InsertPages", largest, ranges)) return kSPResultRefused;
  // Counted in 64 bits: an open end or a page list from saved settings can
  // name more pages than 32 bits count.
  int64_t total = static_cast<int64_t>(CountOfKind(kSPInsert));
  for (const PageRange& range : ranges) {
    // The bounds are tested before the range is counted, and the total is compared after each
    // range, so the sum stays small. With 10 inserts in the list, "3-6" adds 6 - 3 + 1 = 4 and
    // makes 14.
    if (range.first < 0 || range.last > kSPLargestRecordNumber) return kSPResultRefused;
    total += int64_t{range.last} - range.first + 1;
    if (total > static_cast<int64_t>(kSPMaxInserts)) return kSPResultRefused;
  }
  // From here on nothing can refuse the add, so the snapshot does not need to be taken back.
  SaveUndoSnapshot();
  for (const PageRange& range : ranges)
    for (LONG page = std::max<LONG>(range.first, 1); page <= range.last; ++page)
      AddInsertAfter(quantity, page, paper.size, paper.color, paper.type, paper.tray8, paper.units, paper.length,
                     paper.width);
  // Page 0 in a range stands for an insert before the first page, which the loop above skips by
  // starting at 1. "0-3" gives inserts after pages 1, 2 and 3 and asks for one before-insert.
  for (const PageRange& range : ranges)
    if (range.first == 0)
      AddInsertBefore(quantity, paper.size, paper.color, paper.type, paper.tray8, paper.units, paper.length,
                      paper.width);
  m_changed = true;
  return kSPResultChanged;
}

// Replaces one element by removing it and running a complete add. `selected` must point into
// m_elements and is invalid afterwards. Since the element is gone before `add` runs, it does not
// count towards the limits and the new ranges do not collide with it.
int CSP_ListViewDisplayInfo::AddAgainInPlaceOf(ElementList::iterator selected,
                                               int (CSP_ListViewDisplayInfo::*add)(IDataMgr*), IDataMgr* dataMgr) {
  // The copy has to be made before the erase, as it serves both as the list to go back to and as
  // the undo state.
  ElementList kept = CloneAll(m_elements);
  m_elements.erase(selected);
  const int result = (this->*add)(dataMgr);
  if (result != kSPResultChanged) {
    RestoreElements(kept);
    return result;
  }
  // The snapshot taken by `add` already lacks the erased element; it is overwritten so that undo
  // brings that element back too.
  m_undo = std::move(kept);
  m_changed = true;
  return kSPResultChanged;
}

int CSP_ListViewDisplayInfo::EditInserts(IDataMgr* dataMgr) {
  if (dataMgr == nullptr) return kSPResultWrongSelection;
  EnsureValueMaps(dataMgr);
  const SPPaper paper = SPPaper::Read(dataMgr);
  const LONG quantity = ReadNumber(dataMgr, "InsertQuantity");
  const SPEditSwitches set = SPEditSwitches::Read(dataMgr);
  ResetCoverPrintingOptions(dataMgr);
  int count = 0;
  if (GetSelectionKind(&count) != kSPInsert) return kSPResultWrongSelection;
  if (count == 1) {
    auto selected = m_elements.begin();
    while (selected != m_elements.end() && !(*selected)->IsSelected()) ++selected;
    if (selected == m_elements.end()) return kSPResultNoSelection;
    // A changed page means a new place in the list, and perhaps several inserts, so the old one is
    // removed and added again instead of being altered where it stands.
    if (InsertPagesDiffer(dataMgr, selected->get())) {
      return AddAgainInPlaceOf(selected, &CSP_ListViewDisplayInfo::AddInsertsChecked, dataMgr);
    }
  }
  // Several inserts, or one whose page stays: their paper and quantity
  // change, their place does not.
  ElementList kept = CloneAll(m_elements);
  for (const auto& element : m_elements) {
    if (!element->IsSelected() || element->GetKind() != kSPInsert) continue;
    if (set.size) element->SetPaperSize(paper.size);
    if (set.color) element->SetPaperColor(paper.color);
    if (set.type) element->SetPaperType(paper.type);
    // The switches govern size, color and type only; quantity, tray and custom measures are
    // written to every selected insert.
    element->SetQuantity(quantity);
    element->SetTray8Inserter(paper.tray8);
    element->SetCustomLength(paper.length);
    element->SetCustomWidth(paper.width);
    // Inserts earlier in the loop may already have been altered, so a refusal puts the whole list
    // back from the copies.
    if (!IsWritable(*element)) {
      RestoreElements(kept);
      return kSPResultRefused;
    }
  }
  m_undo = std::move(kept);
  m_changed = true;
  return kSPResultChanged;
}

// Exceptions -------------------------------------------------------------------------------------------------

int CSP_ListViewDisplayInfo::AddExceptions(IDataMgr* dataMgr) {
  if (dataMgr == nullptr) return kSPResultRefused;
  ResetCoverPrintingOptions(dataMgr);
  return AddExceptionsChecked(dataMgr);
}

// Merges the new ranges with the exceptions already there. If the list has paper A on 1-10 and
// paper B is added on 4-6, the outcome is A 1-3, B 4-6, A 7-10; if 1-10 was B as well, it stays
// one range.
int CSP_ListViewDisplayInfo::AddExceptionsChecked(IDataMgr* dataMgr) {
  EnsureValueMaps(dataMgr);
  const SPPaper paper = SPPaper::Read(dataMgr);
  CSP_ExceptionElement sample(paper.size, paper.color, paper.type, paper.units, paper.length, paper.width);
  sample.SetDuplexOption(ReadOption(dataMgr, "ExceptionDuplex"));
  const LONG largest = ReadLargestPage(dataMgr, "ExceptionPages");
  std::vector<PageRange> ranges;
  if (largest < 0 || !IsWritable(sample) || !ReadPageRanges(dataMgr, "ExceptionPages", largest, ranges))
    return kSPResultRefused;
  for (const PageRange& range : ranges)
    if (range.first < 0 || range.last > kSPLargestRecordNumber) return kSPResultRefused;

  // The snapshot replaces m_undo before it is known whether the result fits, so the older undo
  // state is set aside for the refusal below.
  ElementList keptUndo = CloneAll(m_undo);
  SaveUndoSnapshot();
  ElementList added;
  ElementList other;
  // This empties m_elements of exceptions, which PlaceExceptions relies on. Those of the sample's
  // paper join the new ranges and the rest wait in `other` to be cut.
  TakeExceptions(dataMgr, m_elements, sample.GetPaperText(dataMgr), added, &other);
  for (const PageRange& range : ranges) {
    std::unique_ptr<CSPElement> element = sample.Clone();
    element->SetFirstPage(range.first);
    element->SetLastPage(range.last);
    added.push_back(std::move(element));
  }
  CoalesceExceptionRanges(dataMgr, added);
  SubtractExceptionRanges(other, added);
  // The count is known only now: joining lowers it, and a cut through the middle of a range raises
  // it by one. After the subtraction `added` holds the exceptions of every paper.
  if (added.size() > kSPMaxExceptions) {
    m_elements = std::move(m_undo);
    m_undo = std::move(keptUndo);
    return kSPResultTooManyExceptions;
  }
  PlaceExceptions(added);
  m_changed = true;
  return kSPResultChanged;
}

int CSP_ListViewDisplayInfo::EditExceptions(IDataMgr* dataMgr) {
  if (dataMgr == nullptr) return kSPResultWrongSelection;
  EnsureValueMaps(dataMgr);
  const SPPaper paper = SPPaper::Read(dataMgr);
  const std::string duplex = ReadOption(dataMgr, "ExceptionDuplex");
  const SPEditSwitches set = SPEditSwitches::Read(dataMgr);
  ResetCoverPrintingOptions(dataMgr);
  int count = 0;
  if (GetSelectionKind(&count) != kSPException) return kSPResultWrongSelection;
  // A single exception is rebuilt from the dialog's features, pages included, so the edit switches
  // play no part in it.
  if (count == 1) {
    SaveUndoSnapshot();
    auto selected = m_elements.begin();
    while (selected != m_elements.end() && !(*selected)->IsSelected()) ++selected;
    if (selected == m_elements.end()) return kSPResultNoSelection;
    return AddAgainInPlaceOf(selected, &CSP_ListViewDisplayInfo::AddExceptionsChecked, dataMgr);
  }

  // Several: each keeps its pages and takes the paper; ranges of one paper
  // join, and the edited pages win over other papers.
  ElementList keptUndo = CloneAll(m_undo);
  SaveUndoSnapshot();
  // Elements are altered and moved out of the list while the edit runs, so a refusal takes the
  // list back from the snapshot and then gives m_undo its former content.
  const auto refuse = [&](int result) {
    m_elements = std::move(m_undo);
    m_undo = std::move(keptUndo);
    return result;
  };
  ElementList edited;
  for (auto at = m_elements.begin(); at != m_elements.end();) {
    const auto next = std::next(at);
    CSPElement& element = **at;
    if (element.IsSelected() && element.GetKind() == kSPException) {
      if (set.size) element.SetPaperSize(paper.size);
      if (set.color) element.SetPaperColor(paper.color);
      if (set.type) element.SetPaperType(paper.type);
      if (set.duplex) element.SetDuplexOption(duplex);
      element.SetCustomLength(paper.length);
      element.SetCustomWidth(paper.width);
      if (!IsWritable(element)) return refuse(kSPResultRefused);
      edited.splice(edited.end(), m_elements, at);
    }
    at = next;
  }
  if (edited.empty()) return refuse(kSPResultNoSelection);
  ElementList same;
  ElementList other;
  TakeExceptions(dataMgr, m_elements, edited.front()->GetPaperText(dataMgr), same, &other);
  // Handles one edited exception per round. `same` collects the exceptions of its paper, including
  // results of earlier rounds that are fetched back out of `other`, and then wins over the
  // remaining papers. Each round ends with every exception handled so far in `other`, in page
  // order, ready for the next subtraction.
  while (!edited.empty()) {
    const WString paperText = edited.front()->GetPaperText(dataMgr);
    TakeExceptions(dataMgr, other, paperText, same, nullptr);
    same.splice(same.end(), edited, edited.begin());
    CoalesceExceptionRanges(dataMgr, same);
    SubtractExceptionRanges(other, same);
    other.splice(other.end(), same);
  }
  // Splitting other papers' ranges can need more records than the list
  // holds.
  if (other.size() > kSPMaxExceptions) return refuse(kSPResultTooManyExceptions);
  PlaceExceptions(other);
  m_changed = true;
  return kSPResultChanged;
}

// Expects exceptions of one paper text, in whatever order, and leaves them sorted by first page
// with overlapping and adjoining ranges joined. A mixed list is returned unaltered with
// kSPMixedRanges.
int CSP_ListViewDisplayInfo::CoalesceExceptionRanges(IDataMgr* dataMgr, ElementList& list) {
  if (list.empty()) return kSPResultChanged;
  const WString paper = list.front()->GetPaperText(dataMgr);
  for (const auto& element : list)
    if (element->GetKind() != kSPException || element->GetPaperText(dataMgr) != paper) return kSPMixedRanges;
  list.sort([](const auto& a, const auto& b) { return IsFirstPageLower(a.get(), b.get()); });
  auto kept = list.begin();
  for (auto at = std::next(kept); at != list.end();) {
    CSPElement& p = **kept;
    const CSPElement& e = **at;
    // A new range starts only behind a gap. After 1-5, the range 7-9 stays separate because 5 + 1
    // < 7, while 6-9 adjoins and makes 1-9. The sum is widened so that the highest page number
    // cannot overflow.
    if (p.GetLastPage() < e.GetLastPage() && int64_t{p.GetLastPage()} + 1 < e.GetFirstPage()) {
      kept = at++;
    } else {
      // A range that lies inside the kept one, such as 3-5 in 1-10, is dropped without shortening
      // it.
      if (p.GetLastPage() < e.GetLastPage()) p.SetLastPage(e.GetLastPage());
      at = list.erase(at);
    }
  }
  return kSPResultChanged;
}

// Removes the pages of `ranges` from `other` and merges what remains into `ranges`, leaving
// `other` empty. Both lists must be in ascending page order without overlaps of their own, because
// the cursor only moves forward: a range of `ranges` that ends before the current element cannot
// touch a later one.
void CSP_ListViewDisplayInfo::SubtractExceptionRanges(ElementList& other, ElementList& ranges) {
  auto cursor = ranges.begin();
  while (!other.empty()) {
    auto q = other.begin();
    auto p = cursor;
    while (true) {
      if (p == ranges.end()) {
        // Nothing in `ranges` is left to compare with, so the element goes to the end, which is
        // its place in page order.
        ranges.splice(ranges.end(), other, q);
        break;
      }
      CSPElement& qe = **q;
      const CSPElement& pe = **p;
      const int qFirst = qe.GetFirstPage(), qLast = qe.GetLastPage();
      const int pFirst = pe.GetFirstPage(), pLast = pe.GetLastPage();
      if (pFirst <= qFirst && qLast <= pLast) {  // inside P: its pages are P's
        other.erase(q);
        // The cursor stays on P because the next element may touch it too: with P 1-10, both 2-3
        // and 5-6 disappear.
        cursor = p;
        break;
      }
      if (qFirst < pFirst && pLast < qLast) {  // around P: cut in two
        // The clone is made before the element is shortened, so it still has the original last
        // page. With Q 1-10 and P 4-6, Q becomes 1-3 and goes in front of P, and the rest, 7-10,
        // goes on to the next range.
        std::unique_ptr<CSPElement> rest = qe.Clone();
        rest->SetFirstPage(pLast + 1);
        qe.SetLastPage(pFirst - 1);
        const auto restAt = other.insert(std::next(q), std::move(rest));
        ranges.splice(p, other, q);
        cursor = std::next(p);
        p = cursor;
        q = restAt;
        continue;
      }
      if (qFirst < pFirst && pFirst <= qLast) {  // ends inside P
        // Q 2-5 against P 4-8 keeps 2-3 and is finished; its later pages belong to P.
        qe.SetLastPage(pFirst - 1);
        ranges.splice(p, other, q);
        cursor = p;
        break;
      }
      if (pLast < qFirst) {  // P lies before
        cursor = std::next(p);
        p = cursor;
        continue;
      }
      if (qLast < pFirst) {  // Q lies before P
        ranges.splice(p, other, q);
        cursor = p;
        break;
      }
      // Starts inside P and ends behind it.
      qe.SetFirstPage(pLast + 1);
      // Q 5-9 against P 4-6 is now 7-9. It stays in `other` and is compared with the next range,
      // which may cut it again.
      cursor = std::next(p);
      p = cursor;
    }
  }
}

// Expects the exceptions in ascending page order and m_elements without any, since the cursor does
// not go back and compares only with inserts and the back cover.
void CSP_ListViewDisplayInfo::PlaceExceptions(ElementList& exceptions) {
  if (m_elements.empty()) {
    m_elements.splice(m_elements.end(), exceptions);
    return;
  }
  auto cursor = m_elements.begin();
  while (!exceptions.empty()) {
    // An exception starting at page 5 goes behind an insert for page 4 and before one for page 5,
    // and does not pass the back cover.
    const int first = exceptions.front()->GetFirstPage();
    while (cursor != m_elements.end() && !IsBackCover(**cursor) &&
           !((*cursor)->GetKind() == kSPInsert && (*cursor)->GetPageNumber() >= first))
      ++cursor;
    m_elements.splice(cursor, exceptions, exceptions.begin());
  }
}

std::string CSP_ListViewDisplayInfo::GetExceptionPagesText(const CSPElement* element) {
  if (element == nullptr || element->GetKind() != kSPException) return {};
  std::string text = std::to_string(element->GetFirstPage());
  // A single page is written once, as "5", and a longer range as "5-8".
  if (element->GetLastPage() != element->GetFirstPage()) text += "-" + std::to_string(element->GetLastPage());
  return text;
}

}  // namespace Otpf
