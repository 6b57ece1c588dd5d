#pragma once
// The paper of the special pages: a read-only summary box per paper set
// (and one of the document's own paper, for comparison), the button beside
// it, and the paper menus they drop: the paper in the device's trays, the
// tray-8 inserter, the no-change entry and the sizes, colours and types.

#include <string>

#include "ui/controls/Button.h"
#include "ui/display/DspInfo.h"
#include "ui/controls/EditBox.h"
#include "ui/display/Menu.h"
#include "ui/display/MenuPaperInDevice.h"

namespace Otpf {

// The summary of a paper set that changes nothing (every no-change
// feature "On").
inline constexpr UINT kSPStringNoChangeSummary = kNoChangeEntryString;

class CEditBox_SPPaperSummary : public CEditBox_Summary {
 public:
  using CEditBox_Summary::CEditBox_Summary;
  LRESULT Update() override;
  // The summary texts, lines ended by CR LF.
  // The document's own paper: the output size when the document is fitted
  // to a new page, else the paper size; its colour and type.
  WString MakeJobSettingReferenceSummary();
  // A paper set of the special pages: its size, colour and type unless
  // their no-change feature is "On" (string 54210 when all are), or only
  // the inserter's name while the tray-8 inserter is on and shown outside
  // the add-exceptions dialog.
  WString MakeSPPaperSummary(bool second);
  // The text is the model's, never written back.
  LRESULT OnEditUpdate(CMsgInfo*) override { return 1; }
  LRESULT OnKillFocus(CMsgInfo*) override { return 1; }
  // The box's paper menu, while its select-paper button is enabled (or not
  // in the dialog); none for the reference boxes.
  void GetMenuName(std::string& name) override;

 private:
  WString FeatureName(const std::string& feature);
  void AppendSettingLine(WString& text, const std::string& feature);
  void AppendPaperTypeLine(WString& text, const std::string& feature);
};

class CButton_SPSelectPaper : public CButtonSummary {
 public:
  using CButtonSummary::CButtonSummary;
};

class CMenu_SPSelectPaper : public CMenu {
 public:
  using CMenu::CMenu;
};

// Switches the entry's tray-8 inserter on; a pick while it is on changes
// nothing.
class CMenuAction_SPTray8Inserter : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
  bool OnCommand(UINT commandId) override;
  WString GetText() override;
  UINT GetMenuState() override;

  using CMenuAction::OnCommand;
};

// "Keep each one's paper": shown only while several inserts or page ranges
// are edited; sets the three no-change features "On".
class CMenuAction_SPNoChange : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
  bool OnCommand(UINT commandId) override;
  void SetUp() override;
  WString GetText() override;
  UINT GetMenuState() override;
  virtual bool IsNoChangeSet();
  virtual void SetNoChange();

  using CMenuAction::OnCommand;
};

// The sizes, colours or types of a paper set. A pick ends the use of the
// tray-8 inserter for both sets, and with "Both" covers the other cover's
// set follows the one picked.
class CMenuItems_SPPaper : public CMenuItems {
 public:
  using CMenuItems::CMenuItems;
  void Build() override;
  bool OnCommand(UINT commandId) override;
  bool NeedsSeparatorAfter(UINT index) override;
  virtual void CreateInfo();
  virtual bool IsEditingSeveral();

  using CMenuItems::OnCommand;
};

}  // namespace Otpf
