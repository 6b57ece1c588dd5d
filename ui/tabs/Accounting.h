#pragma once
// The accounting dialog: how jobs are accounted (the accounting system,
// how the job owner is named, the job owner's name and password, the
// domain, the account and billing IDs and the billing password), with the
// checks its boxes and its OK make, and a Defaults button that a user
// without the administrator's right may use on the user-mode settings.
// Account features come in pairs: "AccountMode" "Administrator" picks the
// "_Admin" member, anything else the "_User" member.

#include <memory>
#include <string>

#include "pf/constraint/CstHandler.h"
#include "ui/controls/Button.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/EditBox.h"
#include "ui/display/DspDlg.h"
#include "ui/tabs/SecurePrint.h"

namespace Otpf {

class CDlgAccounting : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  INT_PTR OnOK(CMsgInfo* msg) override;
};

// The accounting tool's server, asked for by class and interface id.
bool IsAccountingToolAvailable(IDataMgr* dataMgr);

// Hides "UseTool" while the accounting tool cannot be used.
class CCstHandler_AccountingSystem : public CCstHandler_Override {
 public:
  CCstHandler_AccountingSystem(ICstHandler* wrapped, bool toolAvailable)
      : CCstHandler_Override(wrapped), m_toolAvailable(toolAvailable) {}
  bool CollectOptionStates(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                           CCstOptionsInfo& states) override;

 private:
  bool m_toolAvailable;
};

class CComboBox_AccountingSystem : public CComboBox {
 public:
  using CComboBox::CComboBox;
  ~CComboBox_AccountingSystem() override;
  bool Create(CToolTip* toolTip) override;

 private:
  std::unique_ptr<CCstHandler_AccountingSystem> m_handler;
};

// A change of the way the job owner is named goes through without a
// question and empties the job owner's password of the current mode.
class CCstHandler_SpecifyJobOwnerName_ComboBox : public CCstHandler_Override {
 public:
  CCstHandler_SpecifyJobOwnerName_ComboBox(ICstHandler* wrapped, IDataMgr* dataMgr)
      : CCstHandler_Override(wrapped), m_dataMgr(dataMgr) {}
  bool CheckSelectionAndReset(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                              const std::string& option, CWhyCstInfo& why) override;
  bool FindSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;

 private:
  IDataMgr* m_dataMgr;
};

class CComboBox_SpecifyJobOwnerName : public CComboBox {
 public:
  using CComboBox::CComboBox;
  ~CComboBox_SpecifyJobOwnerName() override;
  bool Create(CToolTip* toolTip) override;

 private:
  std::unique_ptr<CCstHandler_SpecifyJobOwnerName_ComboBox> m_handler;
};

// Names and IDs: any characters the device takes, never blanks only; their
// length is held by the input limit and the cut as they are typed.
bool IsAccountNameValid(CEditBox& box, const WString& text);

class CEditBox_JobOwnerName : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
  LRESULT OnEditUpdate(CMsgInfo*) override { return CommitText(); }
  bool IsLengthValid(const WString& text) override { return IsAccountNameValid(*this, text); }
};

// The accounting dialog's job owner box: bound to "JobOwnerName_LoginName"
// it shows the login name, read-only.
class CEditBox_JobOwnerName_Init : public CEditBox_JobOwnerName {
 public:
  using CEditBox_JobOwnerName::CEditBox_JobOwnerName;
  bool Validate() override;
  LRESULT Update() override;
  void UpdateValueDisplay() override;

  const WString& GetLoginName() const { return m_loginName; }

 private:
  WString m_loginName;
};

// The login name cut to `limit`: UTF-16 units without splitting a pair
// when the job language takes UTF-8, else whole characters of the ANSI code
// page within that many bytes.
WString CutLoginName(const WString& name, int limit, bool utf8);

class CEditBox_JobOwnerNamePassword : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
  // An empty password always passes.
  bool IsLengthValid(const WString& text) override;
};

class CEditBox_BillingID : public CEditBoxMBCS_UserID {
 public:
  using CEditBoxMBCS_UserID::CEditBoxMBCS_UserID;
  LRESULT OnEditUpdate(CMsgInfo* msg) override;
  bool IsLengthValid(const WString& text) override { return IsAccountNameValid(*this, text); }
};

class CEditBox_BillingIDPassword : public CEditBox_PasscodeBase {
 public:
  using CEditBox_PasscodeBase::CEditBox_PasscodeBase;
};

// Without the administrator's right, in user mode, the button stays usable
// and resets the user-mode settings only.
class CButton_DefaultAccounting : public CButton {
 public:
  using CButton::CButton;
  int AdjustStateForDataType(int state) override;
  INT64 RunDefault() override;

 private:
  bool UserModeOnly();
};

}  // namespace Otpf
