#pragma once
// Targets: expressions of the constraint language turned into objects that
// answer whether an option (a number, a text length, a paper size) satisfies
// the expression and which options of a feature the expression stands for.
// Triggers, macro cases and results, and macro calls are all targets. They
// read settings only through the what-if view, anew at every question; what
// they parse from the description is kept for their own life, as the
// description does not change under them.

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/description/DeviceDescription.h"
#include "pf/model/CstSyntax.h"

namespace Otpf {

class CCstDMM;
class CDXDAccess;
class IDeviceModelMgr;

using OptionList = std::list<std::string>;

enum CstTargetKind : DWORD {
  TARGET_OPTION = 1,        // options, a combined expression or a macro call
  TARGET_PRE_OPTION = 2,    // "&": the option before the change
  TARGET_STRING = 3,        // "$": text length
  TARGET_VALUE = 4,         // "#": number
  TARGET_PAIR_VALUE = 5,    // "^": paper dimensions
  TARGET_PASSIVE_OPTION = 6 // ":": options of a passive trigger
};

// Targets nested inside targets (terms, macro cases and results) deeper than
// this are not made: the term does not match and adds nothing.
inline constexpr int kMaxTargetNesting = 48;

class CTarget {
 public:
  // Decides the class from the text and parses it. Never fails.
  static std::unique_ptr<CTarget> Create(const std::string& feature, const std::string& text, CDXDAccess* access,
                                         CCstDMM* view);

  virtual ~CTarget();
  CTarget(const CTarget&) = delete;
  CTarget& operator=(const CTarget&) = delete;

  // Combines the target's options with the list by its operator.
  virtual void ApplyToList(OptionList& list);
  virtual bool MatchesText(const std::string& text);
  virtual bool Matches(const std::string& option) = 0;
  virtual bool GetSwitchValue(std::string& subject, std::string& value);
  // For "OutputPaperSize": a list that holds the current paper size also
  // holds "SameAsPaperSize".
  virtual void ResolveSameAsPaperSize(OptionList& list);
  virtual void Parse();
  virtual void ParseOperator();
  virtual void ParseTypePrefix();
  virtual void ParseNegation();
  // The options the target stands for; with negation every option of the
  // feature that ExpandOptions does not yield.
  virtual void GetOptions(OptionList& list);
  virtual bool ExpandOptions(OptionList& list) = 0;

  DWORD GetKind() const { return m_kind; }
  const std::string& GetText() const { return m_text; }
  const std::string& GetFeature() const { return m_feature; }
  DWORD GetOperator() const { return m_operator; }
  bool IsNegated() const { return m_negated; }
  // The type mark that parsing removed (0 when none).
  char GetTypeMark() const { return m_typeMark; }

 protected:
  CTarget(DWORD kind, const std::string& feature, const std::string& text, CDXDAccess* access, CCstDMM* view,
          int depth);

  // A target nested in this one (a term, a macro case or result); null when
  // the nesting is too deep.
  std::unique_ptr<CTarget> CreateNested(const std::string& feature, const std::string& text, bool single) const;
  static std::unique_ptr<CTarget> CreateAt(const std::string& feature, const std::string& text, CDXDAccess* access,
                                           CCstDMM* view, int depth, bool single);

  std::string m_text;
  DWORD m_kind;
  std::string m_feature;
  CDXDAccess* m_access;
  CCstDMM* m_view;
  DWORD m_operator = CST_OP_ADD;
  bool m_negated = false;
  char m_typeMark = 0;
  int m_depth;
};

// Options (kinds 1 and 6): a keyword, a list keyword or LIST(a,b,...).
class CTarget_Option : public CTarget {
 public:
  bool Matches(const std::string& option) override;
  bool ExpandOptions(OptionList& list) override;
  virtual void ResolveKeyword(const std::string& keyword, OptionList& list);
  // The "PaperSize" options of the form type ("FormPaperType").
  virtual void ExpandPaperSizeOptions(UINT32 formType, OptionList& list);

 protected:
  friend class CTarget;
  using CTarget::CTarget;
};

// "&": tests the feature's real option, the one before the change.
class CTarget_PreOption : public CTarget_Option {
 public:
  bool Matches(const std::string& option) override;

 protected:
  friend class CTarget;
  using CTarget_Option::CTarget_Option;
};

// "$": the length of a text value.
class CTarget_String : public CTarget {
 public:
  enum Comparison : DWORD { GREATER = 1, GREATER_EQUAL = 2, LESS = 3, LESS_EQUAL = 4, NONE = 5 };

  bool MatchesText(const std::string& text) override;
  bool Matches(const std::string&) override { return false; }
  bool ExpandOptions(OptionList&) override { return true; }
  virtual void ParseComparison();
  virtual bool ParseBound();

 protected:
  friend class CTarget;
  using CTarget::CTarget;

 private:
  DWORD m_comparison = NONE;
  INT32 m_bound = 0;
  bool m_boundValid = false;
};

// "#": a number against a bound or a range.
class CTarget_Value : public CTarget {
 public:
  enum Comparison : DWORD { GREATER = 0, GREATER_EQUAL = 1, LESS = 2, LESS_EQUAL = 3, RANGE = 4, NONE = 5 };

  bool Matches(const std::string& option) override;
  bool ExpandOptions(OptionList&) override { return true; }
  virtual void ParseComparison();
  virtual bool ParseBound();
  virtual bool ParseRange(double& minimum, double& maximum);

 protected:
  friend class CTarget;
  using CTarget::CTarget;

 private:
  double m_first = 0;
  double m_second = 0;
  DWORD m_comparison = NONE;
  bool m_parsed = false;
  bool m_valid = false;
};

// "^": paper dimensions against width, length, range or ratio bounds.
class CTarget_PairValue : public CTarget {
 public:
  static constexpr DWORD kNotParsed = 17;

  bool Matches(const std::string& option) override;
  bool ExpandOptions(OptionList& list) override;
  virtual void ParseComparison();
  virtual DWORD ParseCondition();
  virtual bool ParseValue(const std::string& text, double& bound);
  virtual bool ParseValuePair(double& width, double& length);
  virtual bool ParseRangeValues(double& width, double& length, double& maxWidth, double& maxLength);

 protected:
  friend class CTarget;
  using CTarget::CTarget;

 private:
  // The feature whose "PaperDimension" the target reads.
  std::string DimensionFeature() const;
  // Replaces the LONGEDGE and SHORTEDGE references of an expression-form
  // bound by numbers; false when one cannot be resolved.
  bool ResolveEdges(std::string& text) const;
  // The bound texts between the first "(" and the last ")", split at the
  // commas at depth zero.
  bool SplitBounds(std::vector<std::string>& bounds) const;

  double m_width = 0;
  double m_length = 0;
  double m_maxWidth = 0;
  double m_maxLength = 0;
  double m_ratio = 0;
  DWORD m_condition = kNotParsed;
  bool m_expressionForm = false;
  bool m_parsed = false;
  bool m_valid = false;  // the bounds read
};

// A macro call: "@" and the name of a "*ConstraintMacro:" (or "*Macro:").
class CTarget_Macro : public CTarget {
 public:
  bool Matches(const std::string& option) override;
  bool ExpandOptions(OptionList& list) override;
  bool GetSwitchValue(std::string& subject, std::string& value) override;
  // The macro's result combined with the list.
  virtual bool Evaluate(OptionList& list);
  virtual bool FindDefinition(DxdNodeRef& node);
  // The "*Return:" node that the settings lead to from the node.
  virtual bool EvaluateSwitch(const DxdNodeRef& node, DxdNodeRef& result);
  // The first "*Case:" of the switch whose options hold the subject's value.
  virtual bool EvaluateCase(const DxdNodeRef& switchNode, DxdNodeRef& caseNode);
  virtual bool EvaluateSwitchSubject(const DxdNodeRef& switchNode, std::string& subject, std::string& value);

 protected:
  friend class CTarget;
  using CTarget::CTarget;

 private:
  // The target made from a case or result node's value, kept per node.
  CTarget* NodeTarget(const DxdNodeRef& node, const std::string& feature);
  bool EvaluateSwitchAt(const DxdNodeRef& node, DxdNodeRef& result, int nesting);
  // Runs `use` on the target of the macro's result; false when the macro
  // is undefined, has no result or is being evaluated already.
  template <class Use>
  bool WithResult(Use use);

  std::map<DWORD, std::unique_ptr<CTarget>> m_nodeTargets;
};

// Terms joined by "+", "-" or "*" at depth zero.
class CTarget_Logic : public CTarget {
 public:
  bool Matches(const std::string& option) override;
  bool ExpandOptions(OptionList& list) override;
  bool GetSwitchValue(std::string& subject, std::string& value) override;
  void ParseNegation() override;
  virtual void SplitTerms(std::vector<std::unique_ptr<CTarget>>& terms);

 protected:
  friend class CTarget;
  using CTarget::CTarget;

 private:
  const std::vector<std::unique_ptr<CTarget>>& Terms();

  std::vector<std::unique_ptr<CTarget>> m_terms;
  bool m_split = false;
};

// Evaluates a macro call ("@CM_...") for the manager's current settings
// without a constraint handler: true with the macro's options combined into
// the list; false (the list unchanged) when the expression is no macro call
// or the macro does not resolve.
bool EvaluateConstraintMacro(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager,
                             const std::string& expression, const std::string& feature, OptionList& list);

}  // namespace Otpf
