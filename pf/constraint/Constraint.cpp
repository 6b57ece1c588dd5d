/*
 * Turns one constraint statement into a trigger, an action code, targets and a text, and later
 * applies them to a selection. ParseBody has to run first: until then the trigger is null, so both
 * trigger tests answer false and no option states are collected. Targets given as DEFAULT, CURRENT
 * or DEFAULT_PAPERSIZE are fixed while parsing, against the view as it stands then. The CURRENT_
 * paper-size keywords and macros stay as text and are resolved anew on each RecordTargets call.
 */
#include "pf/constraint/Constraint.h"

#include <vector>

#include "pf/constraint/CstStateInfo.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/description/DXDAccess.h"
#include "pf/model/CstDMM.h"
#include "pf/model/CstSyntax.h"
#include "pf/model/MacroSwitchMap.h"
#include "pf/model/Target.h"

namespace Otpf {

namespace {

constexpr char kNormalKeyword[] = "NORMAL";
constexpr char kNoTarget[] = "NONE";
constexpr char kListKeyword[] = "LIST";

// Target options resolved when the constraint is read, and when it fires.
constexpr char kDefault[] = "DEFAULT";
constexpr char kCurrent[] = "CURRENT";
constexpr char kDefaultPaperSize[] = "DEFAULT_PAPERSIZE";
constexpr char kCurrentPaperSize[] = "CURRENT_PAPERSIZE";
constexpr char kCurrentOutputPaperSize[] = "CURRENT_OUTPUTPAPERSIZE";

// The items of a "LIST(a,b,...)" text: between the "(" after "LIST" and the
// following "," or ")" separators, empty ones skipped.
std::vector<std::string> ListItems(const std::string& text) {
  std::vector<std::string> items;
  const size_t open = text.find('(', text.find(kListKeyword));
  if (open == std::string::npos) return items;
  std::string item;
  for (size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] == ',' || text[i] == ')') {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item += text[i];
    }
  }
  // Takes a last item that no separator closes: "LIST(a,b" gives a and b, just as "LIST(a,b)"
  // does.
  if (!item.empty()) items.push_back(item);
  return items;
}

}  // namespace

CConstraint::CConstraint(CDXDAccess* access, CCstDMM* view) : m_view(view), m_access(access) {}

CConstraint::~CConstraint() = default;

void CConstraint::Parse(const DxdNodeRef& node) {
  std::string statement;
  if (m_access != nullptr && m_access->GetValue(&node, statement)) ParseBody(statement);
}

bool CConstraint::ParseBody(const std::string& statement) {
  std::vector<std::string> parts;
  if (!SplitStatement(statement, parts) || parts.size() < 3) return false;

  std::string expression;
  SplitTrigger(parts[0], m_feature, expression);
  // The feature is renamed before the trigger is built, so the trigger and the later comparisons
  // work on the real output paper size; the flag keeps the difference.
  if (m_feature == kOutputPaperSizeNotSame) {
    m_feature = kOutputPaperSize;
    m_notSameAsPaperSize = true;
  }
  if (!expression.empty()) {
    m_trigger = CTarget::Create(m_feature, expression, m_access, m_view);
    m_triggerKind = m_trigger->GetKind();
  }

  const std::string& action = parts[1];
  // NORMAL leaves the code at its initial 0.
  if (action != kNormalKeyword) {
    // The policy attribute is read only for the keyword that depends on it.
    m_code = Otpf::GetActionCode(action, action == kDimoutNotAllowKeyword && IsDimoutNotAllowPolicy(*m_view));
  }

  if (parts[2].find(kListKeyword) != std::string::npos) {
    for (const std::string& item : ListItems(parts[2])) ParseTarget(item);
  } else {
    ParseTarget(parts[2]);
  }
  if (parts.size() > 3) m_text = parts[3];
  m_parsed = true;
  return true;
}

void CConstraint::ParseTarget(const std::string& item) {
  if (item == kNoTarget) return;
  const size_t dot = item.find('.');
  // "Colour.Mono" splits at the first dot into Colour and Mono; without a dot the whole text is
  // the feature and the option is empty.
  FeatureOptionPair pair{item.substr(0, dot), dot == std::string::npos ? std::string() : item.substr(dot + 1)};
  bool resolved = true;
  if (pair.option == kDefault) {
    resolved = GetFactoryDefault(*m_view, pair.feature, pair.option);
  } else if (pair.option == kCurrent) {
    resolved = SUCCEEDED(m_view->GetActualOption(pair.feature, pair.option));
  } else if (pair.option == kDefaultPaperSize) {
    resolved = GetFactoryDefault(*m_view, kPaperSize, pair.option);
  }
  // A target whose default or current option cannot be read is dropped, so its keyword is not left
  // standing as an option.
  if (resolved) m_targets.push_back(std::move(pair));
}

bool CConstraint::IsTriggeredByValue(const std::string& feature, const std::string& text) {
  return feature == m_feature && m_triggerKind == TARGET_STRING && m_trigger != nullptr && m_trigger->MatchesText(text);
}

bool CConstraint::IsTriggeredBy(const std::string& feature, const std::string& option) {
  if (feature != m_feature || m_triggerKind == kTriggerStateOnly || m_trigger == nullptr) return false;
  // An output size that follows the paper size cannot differ from it, so this option does not set
  // off a not-same constraint even where the expression matches it.
  if (m_notSameAsPaperSize && option == kSameAsPaperSize) return false;
  return m_trigger->Matches(option);
}

void CConstraint::CollectOptionStates(CCstOptionsInfo& states) {
  if (m_trigger == nullptr) return;
  OptionList options;
  m_trigger->ApplyToList(options);
  for (const std::string& option : options) {
    if (m_notSameAsPaperSize && option == kSameAsPaperSize) continue;
    states.AddOption(option, m_code, m_text);
  }
}

void CConstraint::AddTriggerAsCause(CWhyCstInfo& why) {
  std::string option;
  if (FAILED(m_view->GetCurrentOption(m_feature, option))) option.clear();
  why.AddCause(m_feature, option, m_code);
}

void CConstraint::RecordTargets(CWhyCstInfo& why) {
  // MARKED is 5 and would outrank a code such as 4 in this comparison, so it is kept out; the
  // other codes can raise the record's code but not lower it.
  if (m_code != CST_MARKED && m_code > why.GetActionCode()) why.SetActionCode(m_code);
  why.SetText(m_text);
  for (const FeatureOptionPair& pair : m_targets) {
    std::string option = pair.option;
    if (option == kCurrentPaperSize || option == kCurrentOutputPaperSize) {
      // The feature is chosen from the keyword before the call overwrites the same string with the
      // option it reads.
      if (FAILED(m_view->GetCurrentOption(option == kCurrentPaperSize ? kPaperSize : kOutputPaperSize, option))) {
        continue;
      }
    } else if (!option.empty() && option.front() == '@') {
      const std::unique_ptr<CTarget> macro = CTarget::Create(pair.feature, option, m_access, m_view);
      auto* call = dynamic_cast<CTarget_Macro*>(macro.get());
      OptionList options;
      // The first option of the macro's result becomes the target; a failed or empty evaluation
      // leaves this target out and goes on with the next.
      if (call == nullptr || !call->Evaluate(options) || options.empty()) continue;
      option = options.front();
    }
    why.AddTarget(pair.feature, option, m_code);
  }
}

bool CConstraint::CollectSwitchValues(CWhyCstInfo& why) {
  CMacroSwitchMap* map = m_view->GetSwitchMap();
  if (map == nullptr || map->GetList().empty()) return false;
  for (const auto& [subject, value] : map->GetList()) why.AddSwitchValue(subject, value, m_code);
  return true;
}

}  // namespace Otpf
