#include "ui/tabs/AddressDialogs.h"

#include <algorithm>

#include "pf/constraint/CstMessageCatalogue.h"

namespace Otpf {
namespace {

bool IsControlOrQuote(WCHAR c) { return c < 0x20 || c == 0x7F || c == u'"'; }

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

}  // namespace

bool IsPlainEmailAddress(const WString& address) {
  return std::none_of(address.begin(), address.end(), IsControlOrQuote);
}

bool IsWebAddress(const WString& address) {
  WString lower(address.size(), 0);
  std::transform(address.begin(), address.end(), lower.begin(),
                 [](WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c; });
  size_t host = 0;
  for (const WCHAR* scheme : {u"http://", u"https://"}) {
    const WString prefix = scheme;
    if (lower.compare(0, prefix.size(), prefix) == 0) host = prefix.size();
  }
  if (host == 0 || host >= address.size() || address[host] == u'/') return false;
  return std::none_of(address.begin(), address.end(), [](WCHAR c) {
    return IsControlOrQuote(c) || c == u' ' || c == u'\'' || c == u'<' || c == u'>' || c == u'`' || c == u'\\';
  });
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
  return !IsPlainEmailAddress(text) &&
         ShowAddressRefusal(m_dataMgr, StringModules(), m_dialog, GetFeatureName(), kEmailCaptionId, kEmailTextId);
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
  return !text.empty() && !IsWebAddress(text) &&
         ShowAddressRefusal(m_dataMgr, StringModules(), m_dialog, GetFeatureName(), kWebAddressCaptionId,
                            kWebAddressTextId);
}

}  // namespace Otpf
