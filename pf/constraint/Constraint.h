#pragma once
// One "*Constraint:" statement of a constraint array: its trigger (a
// feature, optionally with an expression), its action code, its targets and
// its text. It answers whether a selection or a value sets it off, which
// options of its feature it constrains, and records its trigger as a cause
// and its targets into a why record. Options are read through the what-if
// view, so hypothetical settings count.

#include <list>
#include <memory>
#include <string>

#include <windows.h>
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/description/DeviceDescription.h"

namespace Otpf {

class CCstDMM;
class CCstOptionsInfo;
class CDXDAccess;
class CTarget;
class CWhyCstInfo;

// The trigger kind of a constraint whose trigger names a feature only (a
// state of that feature).
inline constexpr DWORD kTriggerStateOnly = 0;

class CConstraint {
 public:
  CConstraint(CDXDAccess* access, CCstDMM* view);
  virtual ~CConstraint();
  CConstraint(const CConstraint&) = delete;
  CConstraint& operator=(const CConstraint&) = delete;

  virtual DWORD GetActionCode() const { return m_code; }
  // 0 without a trigger expression, else the kind of the trigger target.
  virtual DWORD GetTriggerKind() const { return m_triggerKind; }
  virtual const std::string& GetFeature() const { return m_feature; }
  // A text-length trigger ("$") tested against the feature's text (UTF-8).
  virtual bool IsTriggeredByValue(const std::string& feature, const std::string& text);
  virtual bool IsTriggeredBy(const std::string& feature, const std::string& option);
  // Adds each option of the trigger with the constraint's code and text.
  virtual void CollectOptionStates(CCstOptionsInfo& states);
  // The trigger feature's current option (empty when it cannot be read).
  virtual void AddTriggerAsCause(CWhyCstInfo& why);
  // Raises the why record's code (MARKED never does), sets its text and
  // adds the targets, resolving the ones that depend on the settings.
  virtual void RecordTargets(CWhyCstInfo& why);
  // The switch values of the view's switch map; false when there are none.
  virtual bool CollectSwitchValues(CWhyCstInfo& why);
  // Reads the statement of the node. A statement of fewer than three parts
  // leaves the constraint unparsed, and its array leaves it out.
  virtual void Parse(const DxdNodeRef& node);

  // Reads a statement text; false (the constraint left unparsed) when it
  // has fewer than three parts.
  bool ParseBody(const std::string& statement);
  bool IsParsed() const { return m_parsed; }
  const std::list<FeatureOptionPair>& GetTargets() const { return m_targets; }
  const std::string& GetText() const { return m_text; }
  bool IsNotSameAsPaperSize() const { return m_notSameAsPaperSize; }

 private:
  void ParseTarget(const std::string& item);

  CCstDMM* m_view;
  CDXDAccess* m_access;
  DWORD m_code = 0;
  DWORD m_triggerKind = kTriggerStateOnly;
  std::string m_feature;
  std::unique_ptr<CTarget> m_trigger;
  std::list<FeatureOptionPair> m_targets;
  std::string m_text;
  bool m_notSameAsPaperSize = false;
  bool m_parsed = false;
};

}  // namespace Otpf
