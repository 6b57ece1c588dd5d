#pragma once
// The commands that controls, buttons, tree tabs and menus run to open a
// dialog or a nested sheet. Each runs the display between a backup of every
// setting and its restore on Cancel, so a dialog ended with Cancel leaves
// the sheet as it found it, also where the dialog's constraints changed
// other settings. The variants repair what a Cancel may leave inconsistent:
// a job type without its required input, a custom paper size, a
// notification or a web-browser switch without its address.
//
// A command is built on its caller's stack for one Execute; the caller owns
// the display and deletes it afterwards.

#include <memory>
#include <string>

#include <windows.h>
#include "pf/common/UICommand.h"
#include "pf/model/DataMgr.h"

namespace Otpf {

class CDspDlg;
class CDspPropSheet;

// A snapshot of every feature's option, given back without constraint
// actions. The snapshot lives until the backup goes or its owner discards it.
class CUICmd_SettingsBackup : public CUICommand {
 public:
  explicit CUICmd_SettingsBackup(IDataMgr* dataMgr) : m_dataMgr(dataMgr) {}
  // Takes the snapshot; 1.
  INT64 Execute() override;
  // Sets every feature whose option differs from the snapshot back; 1.
  virtual INT64 Restore();
  void DiscardSnapshot() { m_snapshot.reset(); }
  const OptionSnapshot* GetSnapshot() const { return m_snapshot.get(); }

 private:
  IDataMgr* m_dataMgr;
  std::unique_ptr<OptionSnapshot> m_snapshot;
};

// A modal dialog: IDOK, IDCANCEL (the settings restored), or 0 without a
// display.
class CUICmd_OpenDlg : public CUICommand {
 public:
  CUICmd_OpenDlg(CDspDlg* dialog, IDataMgr* dataMgr) : m_pDlg(dialog), m_backup(dataMgr), m_dataMgr(dataMgr) {}
  INT64 Execute() override;

 protected:
  // Backup, the dialog, the restore on Cancel; the display's result, 0
  // without one. No trace lines.
  INT64 OpenWithBackup();
  // Asks the constraint engine what switching `feature` to `option` brings
  // along and sets every pair of the answer, without messages, when
  // `textFeature` reads as an empty text.
  void SwitchOffWithoutText(const char* textFeature, const char* feature, const char* option);

  CDspDlg* m_pDlg;
  CUICmd_SettingsBackup m_backup;
  IDataMgr* m_dataMgr;
};

// A nested property sheet, opened on the child page that the third value of
// the feature's "*Action:" names.
class CUICmd_OpenPropSheet : public CUICommand {
 public:
  CUICmd_OpenPropSheet(CDspPropSheet* sheet, IDataMgr* dataMgr, std::string feature)
      : m_pDlg(sheet), m_backup(dataMgr), m_dataMgr(dataMgr), m_feature(std::move(feature)) {}
  INT64 Execute() override;

 private:
  CDspPropSheet* m_pDlg;
  CUICmd_SettingsBackup m_backup;
  IDataMgr* m_dataMgr;
  std::string m_feature;
};

// A job-type dialog: told by the command below that a Cancel puts
// "JobType" back to normal printing, so that its Cancel announces it.
class IJobTypeFallBack {
 public:
  virtual void SetJobTypeFallsBack(bool fallsBack) = 0;

 protected:
  ~IJobTypeFallBack() = default;
};

// After Cancel, a job type whose required input was left empty falls back
// to normal printing.
class CUICmd_OpenDlg_JobType : public CUICmd_OpenDlg {
 public:
  CUICmd_OpenDlg_JobType(CDspDlg* dialog, IDataMgr* dataMgr, const std::string& dialogName)
      : CUICmd_OpenDlg(dialog, dataMgr), m_dialogName(dialogName) {}
  INT64 Execute() override;

 private:
  const std::string& m_dialogName;
};

// After Cancel, the restored paper size is applied again through the
// constraint engine, so that the settings tied to it follow.
class CUICmd_OpenDlg_CustomPaperSize : public CUICmd_OpenDlg {
 public:
  CUICmd_OpenDlg_CustomPaperSize(CDspDlg* dialog, IDataMgr* dataMgr, HWND window)
      : CUICmd_OpenDlg(dialog, dataMgr), m_window(window) {}
  INT64 Execute() override;

 private:
  HWND m_window;
};

// After Cancel without an address, e-mail notification goes off.
class CUICmd_OpenDlg_EmailJobConfirmation : public CUICmd_OpenDlg {
 public:
  using CUICmd_OpenDlg::CUICmd_OpenDlg;
  INT64 Execute() override;
};

// After Cancel without an address, the web browser is not launched.
class CUICmd_OpenDlg_SpecifyURL : public CUICmd_OpenDlg {
 public:
  using CUICmd_OpenDlg::CUICmd_OpenDlg;
  INT64 Execute() override;
};

// Which command opens a dialog, by who asks. Each runs the command on the
// display and answers its result.
//
// A control's dialog: the job-type dialogs, the custom-size dialogs (their
// constraint messages owned by `controlWindow`), else the plain command.
INT64 RunControlDialogCommand(CDspDlg* dialog, IDataMgr* dataMgr, const std::string& name, HWND controlWindow);
// A button's dialog: 0, nothing opened, when the button's feature has no
// "*Action:"; with three values a nested sheet starting on the page the
// third names; else the plain command. A display that is no sheet opens as
// a dialog.
INT64 RunButtonDialogCommand(CDspDlg* dialog, IDataMgr* dataMgr, const std::string& feature);
// A tree tab's dialog by name: the e-mail and web-address dialogs, else the
// plain command.
INT64 RunTreeTabDialogCommand(CDspDlg* dialog, IDataMgr* dataMgr, const std::string& name);

}  // namespace Otpf
