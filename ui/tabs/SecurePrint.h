#pragma once
// The secure-print and sample-print dialogs and their boxes: the user ID
// under which the job is kept at the device, the passcode that releases a
// secure job, and the document name it is found by (also the mailbox
// dialogs' box, and the text rule the form-folder box shares).

#include <string>

#include "ui/controls/EditBox.h"
#include "ui/display/DspDlg.h"
#include "ui/display/UICommand.h"

namespace Otpf {

// What the two dialogs share: the user ID they opened with decides the
// Cancel message; an empty user ID refuses OK under the device's own page
// language.
class CDlgRetrieveJob : public CDspDlg, public IJobTypeFallBack {
 public:
  CDlgRetrieveJob(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission,
                  const char* userIdBox, const char* jobType);

  INT_PTR OnInitDialog(CMsgInfo* msg) override;
  INT_PTR OnOK(CMsgInfo* msg) override;
  INT_PTR OnCancel(CMsgInfo* msg) override;

  // Set by the job-type command, which puts "JobType" back to normal
  // printing after a Cancel that leaves the user ID empty: only then does
  // Cancel announce that change.
  void SetJobTypeFallsBack(bool fallsBack) override { m_fallsBack = fallsBack; }
  const WString& GetOpeningUserID() const { return m_openingUserID; }

 private:
  WString m_openingUserID;
  const char* m_userIdBox;
  const char* m_jobType;
  bool m_fallsBack = false;
};

class CDlgSecurePrint : public CDlgRetrieveJob {
 public:
  CDlgSecurePrint(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission)
      : CDlgRetrieveJob(info, dataMgr, std::move(name), permission, "EDT_D002_SecurePrintUserID", "SecurePrint") {}
};

class CDlgSamplePrint : public CDlgRetrieveJob {
 public:
  CDlgSamplePrint(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission)
      : CDlgRetrieveJob(info, dataMgr, std::move(name), permission, "EDT_D003_SecurePrintUserID", "SamplePrint") {}
};

// The user ID: counted against its limit in the device's units, never made
// of blanks only; emptying it empties the passcode and disables its box.
class CEditBox_SecurePrintUserID : public CEditBoxMBCS_UserID {
 public:
  using CEditBoxMBCS_UserID::CEditBoxMBCS_UserID;
  LRESULT OnEditUpdate(CMsgInfo* msg) override;
  bool IsLengthValid(const WString& text) override;
};

// The passcode boxes: the billing-ID password of the accounting dialogs and
// the secure-print passcode. Leaving the box checks its limits; the
// dialog's check also asks for the minimum number of passcode digits.
class CEditBox_PasscodeBase : public CEditBoxSBCS {
 public:
  using CEditBoxSBCS::CEditBoxSBCS;
  bool Validate() override;
  void ShowValueError() override;
};

class CEditBox_SecurePrintPasscode : public CEditBox_PasscodeBase {
 public:
  using CEditBox_PasscodeBase::CEditBox_PasscodeBase;
  // Cut to the holder's maximum in bytes of the device's code page.
  LRESULT OnEditUpdate(CMsgInfo* msg) override;
};

// Cuts a text box's text to its limit as it is typed (the document-name
// rule).
LRESULT CommitCutText(CEditBoxMBCS& box, CMsgInfo* msg);

class CEditBoxMBCS_DocName : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
  LRESULT OnEditUpdate(CMsgInfo* msg) override { return CommitCutText(*this, msg); }
  void ShowValueError() override;
};

class CEditBox_FormFolder : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
  LRESULT OnEditUpdate(CMsgInfo* msg) override { return CommitCutText(*this, msg); }
};

}  // namespace Otpf
