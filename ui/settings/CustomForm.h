#pragma once
// The custom form dialog: the user names a paper size of their own, sizes
// it, keeps it for themself or shares it with every user of the printer,
// overwrites or deletes it later, and closes the dialog with one of the
// stored forms, or with the size just entered, as the document's paper.
// Every control shows a feature of the description; the dialog's logic
// reads and writes those features by name, and the stores behind them are
// the process's forms front.

#include <memory>
#include <string>

#include <windows.h>
#include "pf/model/DataMgr.h"
#include "pf/model/Form.h"
#include "pf/model/PaperFormRecord.h"
#include "ui/controls/Button.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/EditBox.h"
#include "ui/controls/StaticText.h"
#include "ui/display/DisplayServices.h"
#include "ui/display/DspDlg.h"
#include "ui/settings/CustomFormChecks.h"
#include "ui/settings/CustomFormSize.h"

namespace Otpf {

// The name of a new form (string 20504).
WString NewFormName(IDataMgr& dataMgr);

// One stored form into the dialog's features, as the list shows it chosen.
void ApplyFormToDialog(IDataMgr& dataMgr, const PaperFormRecord& record);
// A blank new form; "AddCustomForm" keeps its value.
void ResetToNewForm(IDataMgr& dataMgr);
// False, after message 87 and with the two swapped, when the width exceeds
// the length; false without a message when either cannot be read.
bool CheckFormOrientation(IDataMgr& dataMgr, HWND owner);
// The record the dialog's entries describe, for the store of "ShareCustomForm".
PaperFormRecord ReadFormFromDialog(IDataMgr& dataMgr);
// Where the print margins of the entry that names the form (else the
// general ones) leave no room on it: the width box's or the length box's
// id, or 0 when they fit.
int FindMarginsConflict(IDataMgr& dataMgr, CMargins& margins, const PaperFormRecord& record);

class CDlgCustomForm : public CDspDlg {
 public:
  CDlgCustomForm(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission);
  CForm* GetForms() const { return m_forms; }

  INT_PTR OnInitDialog(CMsgInfo* msg) override;
  INT_PTR OnOK(CMsgInfo* msg) override;
  virtual void InitNewForm();

 private:
  // False when the dialog stays open; the saved paper size is then back.
  bool SelectListForm(const std::string& key, const std::string& saved, bool restore);
  bool SelectEnteredSize(const std::string& saved, bool restore);
  void RestorePaperSize(const std::string& saved, bool restore);

  CForm* m_forms = nullptr;
};

// The form's name; every keystroke goes to the model.
// A refused name (empty, beginning with a blank or "\", or outside the
// length limits) is said when the box is left, and the last accepted name
// comes back.
class CEditBox_CustomFormName : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
  LRESULT OnCommand(CMsgInfo* msg) override;
  LRESULT OnEditUpdate(CMsgInfo* msg) override;
  bool IsLengthValid(const WString& text) override;
  void ShowValueError() override;
};

class CButton_SaveCustomForm : public CButton, public CFormsKeeper {
 public:
  CButton_SaveCustomForm(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, int style,
                         std::string owner)
      : CButton(info, dataMgr, parent, std::move(name), style, std::move(owner)), CFormsKeeper(dataMgr) {}
  void ApplyState() override;
  LRESULT OnCommand(CMsgInfo* msg) override;

  // The dialog's entries as a form record; always true.
  virtual bool ReadFormFromDialog(PaperFormRecord& record);
  // Asks, checks the margins and changes the stored form; false when
  // nothing was saved.
  virtual bool OverwriteForm(PaperFormRecord& record);
  // True (after message 51) when the margins do not fit the form.
  virtual bool CheckMargins(const PaperFormRecord& record);

 private:
  // The store's refusal, said to the user; the list is read again.
  void ShowStoreFailure(const PaperFormRecord& record);
};

class CButton_DeleteCustomForm : public CButton, public CFormsKeeper {
 public:
  CButton_DeleteCustomForm(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, int style,
                           std::string owner)
      : CButton(info, dataMgr, parent, std::move(name), style, std::move(owner)), CFormsKeeper(dataMgr) {}
  ~CButton_DeleteCustomForm() override;
  bool Create(CToolTip* toolTip) override;
  LRESULT OnCommand(CMsgInfo* msg) override;

 private:
  std::unique_ptr<CCstHandler_DeleteCustomForm> m_handler;
};

class CCheckBox_AddCustomForm : public CCheckBox, public CFormsKeeper {
 public:
  CCheckBox_AddCustomForm(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name)
      : CCheckBox(info, dataMgr, dialog, std::move(name)), CFormsKeeper(dataMgr) {}
  ~CCheckBox_AddCustomForm() override;
  bool Create(CToolTip* toolTip) override;
  LRESULT OnCommand(CMsgInfo* msg) override;

 private:
  std::unique_ptr<CCstHandler_AddCustomForm> m_handler;
};

class CCheckBox_ShareCustomForm : public CCheckBox, public CFormsKeeper {
 public:
  CCheckBox_ShareCustomForm(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name)
      : CCheckBox(info, dataMgr, dialog, std::move(name)), CFormsKeeper(dataMgr) {}
  ~CCheckBox_ShareCustomForm() override;
  bool Create(CToolTip* toolTip) override;
  LRESULT OnCommand(CMsgInfo* msg) override;
  LRESULT Update() override;

 private:
  std::unique_ptr<CCstHandler_ShareCustomForm> m_handler;
};

class CComboBox_PaperType_CustomForm : public CComboBox {
 public:
  using CComboBox::CComboBox;
  LRESULT OnSelChange(CMsgInfo* msg) override;
};

class CStaticText_FormSizeInfo : public CStaticText, public CFormsKeeper {
 public:
  CStaticText_FormSizeInfo(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name,
                           std::string owner)
      : CStaticText(info, dataMgr, dialog, std::move(name), std::move(owner)), CFormsKeeper(dataMgr) {}
  LRESULT Update() override;
};

// Hidden in a device-properties sheet, where the dialog edits forms only.
class CButton_CustomFormOK : public CButton {
 public:
  using CButton::CButton;
  bool Create(CToolTip* toolTip) override;
};

// "Close" (string 4008) in a device-properties sheet.
class CButton_CustomFormCancel : public CButton {
 public:
  using CButton::CButton;
  WString MakeDisplayText() override;
};

}  // namespace Otpf
