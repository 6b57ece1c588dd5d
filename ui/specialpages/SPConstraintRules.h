#pragma once
// The special-pages rule set: checks every cover, insert and exception page
// of the sheet's job list against the papers the device description says
// the finisher can punch, staple, fold, make into booklets, invert or send
// to each output, and records the outcome in the special-pages flags
// ("True" or "False"). What a raised flag leads to is the description's
// choice: its constraints name the flags like any other feature.
//
// A rule set lives for one evaluation: made with the sheet's data manager
// (the matrix lists are read then, as the settings of that moment make
// them), evaluated once, dropped.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/model/DataMgr.h"
#include "ui/specialpages/SPElement.h"

namespace Otpf {

class CSpecialPagesStore;

// One custom-size macro's "*Return:" text: widths and lengths in 0.001 mm
// and up to one condition on each; everything 0 or empty when the macro
// says nothing.
struct CustomSizeRange {
  INT32 minWidth = 0;
  INT32 minLength = 0;
  INT32 maxWidth = 0;
  INT32 maxLength = 0;
  INT32 widthLimit = 0;   // 0: no width condition
  INT32 lengthLimit = 0;  // 0: no length condition
  std::string widthOperator;
  std::string lengthOperator;
};

// ">=" value >= limit, "<" value < limit, ">" value > limit; true for any
// other operator.
bool CompareSizeLimit(const std::string& op, INT32 limit, int64_t value);

class CSPConstraintRules {
 public:
  // Reads the matrix lists through the data manager; `store` holds the
  // sheet's job list (list 0). Neither is owned.
  CSPConstraintRules(IDataMgr* dataMgr, CSpecialPagesStore* store);
  CSPConstraintRules(const CSPConstraintRules&) = delete;
  CSPConstraintRules& operator=(const CSPConstraintRules&) = delete;

  // Every flag "False", then the rules over each element of list 0 in list
  // order. Rules only ever raise a flag, so one element that the finisher
  // cannot take keeps its flag "True" whatever follows it.
  void Evaluate();
  void ResetFlags();

  // The list tests: false for a list the rule set does not hold; whole
  // values, byte for byte.
  bool IsNotInList(const std::string& list, const std::string& value) const;
  bool IsInList(const std::string& list, const std::string& value) const;
  const std::map<std::string, std::vector<std::string>>& GetMatrixLists() const { return m_lists; }

  // Shared tests; each raises the flag on a conflict.
  void FlagPaperSizeNotListed(const CSPElement* element, const std::string& flag, const std::string& list);
  void FlagPaperTypeNotListed(const CSPElement* element, const std::string& flag, const std::string& list);
  // Both lists held and the size in neither.
  void FlagPaperSizeNotListedForEitherFeed(const CSPElement* element, const std::string& flag, const std::string& lef,
                                           const std::string& sef);
  // A custom size against the macro's range, any other size against the list.
  void FlagPaperSizeNotAllowed(const CSPElement* element, const std::string& flag, const std::string& list,
                               const std::string& macro);
  void FlagPaperSizeNotAllowedForEitherFeed(const CSPElement* element, const std::string& flag,
                                            const std::string& lef, const std::string& sef, const std::string& macro);
  // The custom size against the macro's range: outside it, or meeting both
  // its conditions, raises the flag through the constraint handler. A size
  // that passes leaves the flag as it is.
  void CheckCustomSizeRange(const CSPElement* element, const std::string& flag, const std::string& macro);
  // The range of the custom-size macro as the current settings resolve it;
  // all zero when it does not resolve.
  CustomSizeRange ReadCustomSizeRange(const std::string& macro);
  // The range of a "*Return:" text: "(min width,min length,max width,max
  // length)" after the first "^", then conditions "^>=WIDTH(n)",
  // "^<LENGTH(n)" up to the last "-". Any text is read in steps bounded by
  // its length; numbers past 32 bits saturate.
  static CustomSizeRange ParseCustomSizeRange(const std::string& text);
  // One condition: its operator first, "WIDTH" or "LENGTH" and the number
  // in parentheses.
  static void ParseSizeCondition(const std::string& text, CustomSizeRange& range);
  static INT32 ParseConditionValue(const std::string& text);

  // Rules that Evaluate gives their flag and lists.
  void FlagInsertPaperSizeNotAllowedForEitherFeed(const CSPElement* element, const std::string& flag,
                                                  const std::string& lef, const std::string& sef,
                                                  const std::string& macro);
  void FlagInsertPaperSizeNotAllowed(const CSPElement* element, const std::string& flag, const std::string& list,
                                     const std::string& macro);
  void FlagInsertPaperSizeNotListed(const CSPElement* element, const std::string& flag, const std::string& list);
  void FlagInsertPaperTypeNotListed(const CSPElement* element, const std::string& flag, const std::string& list);
  void FlagExceptionPaperSizeNotListed(const CSPElement* element, const std::string& flag, const std::string& list);
  void FlagExceptionPaperSizeNotAllowed(const CSPElement* element, const std::string& flag, const std::string& list,
                                        const std::string& macro);
  void FlagExceptionPaperTypeNotListed(const CSPElement* element, const std::string& flag, const std::string& list);
  void FlagBlankCoverPaperSizeNotListed(const CSPElement* element, const std::string& flag, const std::string& list);
  void FlagCoverPaperTypeNotListed(const CSPElement* element, const std::string& flag, const std::string& list);
  void FlagTrayCoverPaperSizeNotListed(const CSPElement* element, const std::string& flag, const std::string& list);
  void FlagTrayCoverPaperSizeNotAllowed(const CSPElement* element, const std::string& flag, const std::string& list,
                                        const std::string& macro);
  void FlagCoverPaperSizeNotAllowedForEitherFeed(const CSPElement* element, const std::string& flag,
                                                 const std::string& lef, const std::string& sef,
                                                 const std::string& macro);
  // Not in the Z-fold half-sheet list, or else not in the output list.
  void FlagCoverZFoldPaperType(const CSPElement* element, const std::string& flag, const std::string& list);
  void FlagExceptionZFoldPaperType(const CSPElement* element, const std::string& flag, const std::string& list);
  void FlagInsertZFoldPaperType(const CSPElement* element, const std::string& flag, const std::string& list);
  void FlagPrintedCoverPaperTypeListed(const CSPElement* element, const std::string& flag, const std::string& list);
  void FlagPaperTypeEquals(const CSPElement* element, const std::string& flag, const std::string& type);
  void FlagPaperSizeCannotInvert(const CSPElement* element, const std::string& flag, const std::string& list);
  void FlagPaperTypeListed(const CSPElement* element, const std::string& flag, const std::string& list);
  void FlagPrePrintedPaperType(const CSPElement* element, const std::string& flag, const std::string& list);

  // The rules that carry their flags and lists themselves, by their first
  // flag (see kSPListRules and the rule bodies): one element each.
  void RunRule(const std::string& rule, const CSPElement* element);
  // The SP_CNST_7645 rule, once over the whole list.
  void Rule7645();

  // The flags a write could not reach in this evaluation (the description
  // lacks them), each once.
  const std::set<std::string>& GetMissingFlags() const { return m_missingFlags; }

 private:
  // The element's steps, in their order.
  void EvaluateElement(const CSPElement* element);
  bool IsFlagFalse(const std::string& flag);
  void RaiseFlag(const std::string& flag);
  void RaiseFlagThroughHandler(const std::string& flag);
  void WriteFlag(const std::string& flag, const std::string& value);
  void NoteMissingFlag(const std::string& flag);

  // The hand-written rules behind RunRule.
  void RulePunchBothFeeds(const CSPElement* element, const char* family);
  void RuleTray8Inserter(const CSPElement* element);
  void RuleCoverDuplex(const CSPElement* element);
  void RuleSmallBig(const CSPElement* element);
  void RuleCoverPrinting(const CSPElement* element, const std::string& flag);

  IDataMgr* m_dataMgr;
  CSpecialPagesStore* m_store;
  std::map<std::string, std::vector<std::string>> m_lists;
  std::set<std::string> m_missingFlags;
};

}  // namespace Otpf
