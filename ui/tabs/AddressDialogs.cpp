#include "ui/tabs/AddressDialogs.h"

#include <algorithm>

#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {
namespace {

// The messages of an address the box refuses for what it is, not for its
// length.
constexpr UINT kEmailCaptionId = 4178;
constexpr UINT kEmailTextId = 4179;
constexpr UINT kWebAddressCaptionId = 4176;
constexpr UINT kWebAddressTextId = 4177;

bool ShowAddressRefusal(IDataMgr* dataMgr, const WString& modules, HWND dialog, const std::string& feature,
                        UINT captionId, UINT textId) {
  CCstMessage_90(dataMgr, modules, dialog, feature).ShowWithArgs(captionId, textId);
  return true;
}

// The address boxes' own checks by the feature each keeps: a web address
// (or none) for the browser, an e-mail address without quotes for the job
// header.
struct AddressRule {
  const char* feature;
  bool (*takes)(const WString& text);
  UINT captionId;
  UINT textId;
};
constexpr AddressRule kAddressRules[] = {
    {"SpecifyURL", [](const WString& text) { return text.empty() || IsWebAddress(text); }, kWebAddressCaptionId,
     kWebAddressTextId},
    {"EMailAddress", IsPlainEmailAddress, kEmailCaptionId, kEmailTextId},
};

}  // namespace

bool RefuseAddress(IDataMgr& dataMgr, HWND owner, const std::string& feature, const WString& text) {
  for (const AddressRule& rule : kAddressRules) {
    if (feature != rule.feature || rule.takes(text)) continue;
    return ShowAddressRefusal(&dataMgr, StringModulesOf(&dataMgr), owner, feature, rule.captionId, rule.textId);
  }
  return false;
}

// E-mail address ------------------------------------------------------------------------------------

bool CEditBox_EmailAddress::ValidateOnApply() {
  SetFocus(GetDlgItem(m_dialog, kEmailCancelCtrlId));
  return true;
}

LRESULT CEditBox_EmailAddress::OnEditUpdate(CMsgInfo* msg) {
  const LRESULT result = CEditBoxSBCS::OnEditUpdate(msg);
  EnableWhenFilled(m_dataMgr, m_dialog, "BTN_D027_OK", GetEditText());
  return result;
}

bool CEditBox_EmailAddress::IsCancelPending() {
  HWND focus = m_focusTarget != nullptr ? m_focusTarget : GetFocus();
  if (focus != nullptr && focus == GetDlgItem(m_dialog, kEmailCancelCtrlId)) return true;
  return CEditBoxSBCS::IsCancelPending();
}

// The address may reach the job header: a quote or a line break there
// would end its field and start the device's next command.
bool CEditBox_EmailAddress::CheckCharacters(const WString& text) {
  return IsPlainEmailAddress(text) && CEditBoxSBCS::CheckCharacters(text);
}

bool CEditBox_EmailAddress::ShowRuleRefusal(const WString& text) {
  return RefuseAddress(*m_dataMgr, m_dialog, GetFeatureName(), text);
}

// Web address ---------------------------------------------------------------------------------------

LRESULT CEditBox_URL::OnEditUpdate(CMsgInfo* msg) {
  const LRESULT result = CEditBoxSBCS::OnEditUpdate(msg);
  EnableWhenFilled(m_dataMgr, m_dialog, "BTN_D075_OK", GetEditText());
  return result;
}

bool CEditBox_URL::CheckCharacters(const WString& text) {
  return (text.empty() || IsWebAddress(text)) && CEditBoxSBCS::CheckCharacters(text);
}

bool CEditBox_URL::ShowRuleRefusal(const WString& text) {
  return RefuseAddress(*m_dataMgr, m_dialog, GetFeatureName(), text);
}

}  // namespace Otpf
