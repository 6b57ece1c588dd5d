#pragma once
// The two small dialogs that take one address: the e-mail address that a
// job's confirmation goes to, and the web address that the browser opens
// after printing. Each OK button is enabled as soon as its field holds
// text, while the model keeps it dimmed until an address is stored.

#include <string>

#include "pf/common/TextHelpers.h"
#include "ui/controls/Button.h"
#include "ui/controls/EditBox.h"
#include "ui/tabs/CstHandlerRules.h"

namespace Otpf {

// The e-mail dialog's Cancel button: the field takes no check when the
// focus goes there, and the sheet's apply sends the focus there.
inline constexpr int kEmailCancelCtrlId = 3604;

// The address boxes' checks, for their boxes and for whatever else sets
// their features: true when `text` is no address the feature's box takes,
// after the box's message (owned by `owner`) says why.
bool RefuseAddress(IDataMgr& dataMgr, HWND owner, const std::string& feature, const WString& text);

class CCstHandler_EmailAddressOk : public CCstHandler_NeedsText {
 public:
  CCstHandler_EmailAddressOk(ICstHandler* wrapped, IDataMgr* dataMgr)
      : CCstHandler_NeedsText(wrapped, dataMgr, "EMailAddress") {}
};

class CEditBox_EmailAddress : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
  bool ValidateOnApply() override;
  LRESULT OnEditUpdate(CMsgInfo* msg) override;
  bool IsCancelPending() override;
  bool CheckCharacters(const WString& text) override;

 protected:
  bool ShowRuleRefusal(const WString& text) override;
};

class CButton_EmailAddressOk : public CCtrlWithHandler<CButton, CCstHandler_EmailAddressOk, EOwnHandlerForm::InPlaceOfBase> {
 public:
  using CCtrlWithHandler::CCtrlWithHandler;
};

class CCstHandler_URLOk : public CCstHandler_NeedsText {
 public:
  CCstHandler_URLOk(ICstHandler* wrapped, IDataMgr* dataMgr) : CCstHandler_NeedsText(wrapped, dataMgr, "SpecifyURL") {}
};

// The address the browser opens after printing: only a web address (or
// none) is taken, as the browser is started with it.
class CEditBox_URL : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
  LRESULT OnEditUpdate(CMsgInfo* msg) override;
  bool CheckCharacters(const WString& text) override;

 protected:
  bool ShowRuleRefusal(const WString& text) override;
};

class CButton_URLOk : public CCtrlWithHandler<CButton, CCstHandler_URLOk, EOwnHandlerForm::InPlaceOfBase> {
 public:
  using CCtrlWithHandler::CCtrlWithHandler;
};

}  // namespace Otpf
