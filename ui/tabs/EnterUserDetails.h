#pragma once
// The pop-up that asks for the account details when a job is printed: the
// job owner's name, the domain, the account and billing IDs and their
// passwords. It may start from the defaults instead of the last entries,
// hides names and IDs behind asterisks as the account mode's settings say,
// and lets OK go only when the account the device asks for is given.

#include <memory>
#include <string>

#include "pf/constraint/CstHandler.h"
#include "ui/controls/Button.h"
#include "ui/tabs/Accounting.h"

namespace Otpf {

class CDlgEnterUserDetails : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  INT_PTR OnInitDialog(CMsgInfo* msg) override;
  INT_PTR OnOK(CMsgInfo* msg) override;
};

// Shows the box's text as asterisks when the account mode's member of the
// pair reads "True"; nothing when "AccountMode" cannot be read.
void MaskByAccountMode(HWND box, IDataMgr* dataMgr, const std::string& adminFeature, const std::string& userFeature);
// The pop-up's OK button from a typed job owner name or billing ID.
void UpdateOkForJobOwner(CEditBox& box);
void UpdateOkForBillingID(CEditBox& box);

class CEditBox_JobOwnerName_Popup : public CEditBox_JobOwnerName {
 public:
  using CEditBox_JobOwnerName::CEditBox_JobOwnerName;
  LRESULT Init() override;
  LRESULT OnEditUpdate(CMsgInfo* msg) override;
};

class CEditBox_DomainID_Popup : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
  LRESULT Init() override;
};

class CEditBox_AccountID_Popup : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
  LRESULT Init() override;
};

class CEditBox_BillingID_Popup : public CEditBox_BillingID {
 public:
  using CEditBox_BillingID::CEditBox_BillingID;
  LRESULT Init() override;
  LRESULT OnEditUpdate(CMsgInfo* msg) override;
};

// Dims the OK button while the name or ID the account asks for is empty.
class CCstHandler_EnterUserDetailsOk : public CCstHandler_Override {
 public:
  CCstHandler_EnterUserDetailsOk(ICstHandler* wrapped, IDataMgr* dataMgr)
      : CCstHandler_Override(wrapped), m_dataMgr(dataMgr) {}
  DWORD GetFeatureState(const std::string& feature) override;

 private:
  IDataMgr* m_dataMgr;
};

class CButton_EnterUserDetailsOk : public CButton {
 public:
  using CButton::CButton;
  ~CButton_EnterUserDetailsOk() override;
  bool Create(CToolTip* toolTip) override;

 private:
  std::unique_ptr<CCstHandler_EnterUserDetailsOk> m_handler;
};

}  // namespace Otpf
