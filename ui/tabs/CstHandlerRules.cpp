/*
 * Both handlers ask the wrapped handler first and then let one setting of the model decide whether
 * its answer stands. The option rule replaces the answer on an exact match; the text rule turns
 * even a hidden state into a dimmed one while the text is empty. EnableWhenFilled applies the same
 * emptiness test directly to a window.
 */
#include "ui/tabs/CstHandlerRules.h"

#include "pf/model/CstActionCode.h"
#include "pf/model/DataQueries.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {

DWORD CCstHandler_OptionRule::GetFeatureState(const std::string& feature) {
  const DWORD state = CCstHandler_Override::GetFeatureState(feature);
  std::string current;
  if (m_dataMgr != nullptr && SUCCEEDED(m_dataMgr->GetOptionString(m_feature, current)) && current == m_option)
    return m_state;
  return state;
}

DWORD CCstHandler_NeedsText::GetFeatureState(const std::string& feature) {
  const DWORD state = CCstHandler_Override::GetFeatureState(feature);
  WString text;
  if (m_dataMgr == nullptr || FAILED(GetOptionWide(*m_dataMgr, m_feature, text))) text.clear();
  return text.empty() ? static_cast<DWORD>(CST_DIMOUT) : state;
}

void EnableWhenFilled(IDataMgr* dataMgr, HWND dialog, const char* button, const WString& text) {
  if (HWND window = LayoutItemWindow(dataMgr, dialog, button, "Resource")) EnableWindow(window, text.empty() ? FALSE : TRUE);
}

}  // namespace Otpf
