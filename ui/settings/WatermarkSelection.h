#pragma once
// Picking the watermark of a job outside the watermark editor: the value
// holder that offers the sheet's watermark list as options ("no watermark"
// first), the watermark menu with its new, edit and delete commands, and the
// summary box of the layout tab that shows the current watermark and drops
// the menu down.

#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/model/DataMgr.h"
#include "ui/display/DspInfo.h"
#include "ui/controls/EditBox.h"
#include "ui/display/Menu.h"
#include "ui/display/WaterMarkList.h"

namespace Otpf {

// The preview's colour back to its default, and its paper size and
// orientation to the job's.
void ResetWatermarkPreviewSettings(IDataMgr& dataMgr);

// The sheet's list; a list of the caller's own (kept in `own`) without a
// sheet.
CWaterMarkList& SheetWaterMarkList(Otui::CSystemUIInfo* info, IDataMgr* dataMgr,
                                   std::unique_ptr<CWaterMarkList>& own);

// Every door to the watermark editor (the Watermark/Form tab's buttons, the
// watermark menu, the Advanced tree's rows) tells it first whether it makes
// a new watermark or edits the current one. A new one only while the user's
// list has room: otherwise message 29 says how many it holds, over `owner`,
// and the answer is false (the editor is not to open).
bool StartNewWatermark(IDataMgr& dataMgr, CWaterMarkList& list, HWND owner);
void StartWatermarkEdit(IDataMgr& dataMgr);

// Option 0 is the default option of the holder's feature (no watermark),
// options 1 to n the list's names; all with empty keys and state 0. The
// value is "wmName", read afresh at every refresh.
class CDspInfo_WaterMarkList : public CDspInfo_Select {
 public:
  CDspInfo_WaterMarkList(IDataMgr* dataMgr, ICstHandler* model, CWaterMarkList& list);

  bool SetFeature(const std::string& feature) override;
  // Rebuilt when the list's names are no longer the options'.
  bool UpdateOptionStates() override;
  // A "wmName" the list does not hold (the empty one too) is cleared: no
  // watermark, the features and the preview back to their defaults.
  bool ReadValue() override;
  bool WriteValue() override { return false; }
  bool SetNumber(CCstMessageCreator*, int) override { return false; }
  // Makes the chosen watermark current and the slot feature "None".
  bool SelectByCtrlIndex(CCstMessageCreator* creator, int visibleIndex) override;
  virtual void BuildOptions();

 private:
  CWaterMarkList& m_list;
  const std::string m_nameFeature = "wmName";
};

// One item per watermark of the list, the current one checked.
class CMenuItems_Watermark : public CMenuItems {
 public:
  CMenuItems_Watermark(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name,
                       WORD firstCommandId);
  void SetUp() override;
  bool OnCommand(UINT commandId) override;
  // Watermark names as they are: a name is no keyed text.
  WString GetItemText(UINT index) override;

  using CMenuItems::OnCommand;

 private:
  std::unique_ptr<CWaterMarkList> m_ownList;
  CWaterMarkList& m_list;
};

// Opens the editor for a new watermark while the list has room, else says
// how many of his own the user may keep.
class CMenuAction_NewWM : public CMenuAction {
 public:
  CMenuAction_NewWM(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name,
                    WORD firstCommandId);
  bool OnCommand(UINT commandId) override;
  UINT GetMenuState() override;

  using CMenuAction::OnCommand;

 private:
  std::unique_ptr<CWaterMarkList> m_ownList;
  CWaterMarkList& m_list;
};

class CMenuAction_EditWM : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
  bool OnCommand(UINT commandId) override;

  using CMenuAction::OnCommand;
};

// Deletes the current watermark, the user's own only, after asking.
class CMenuAction_DelWM : public CMenuAction {
 public:
  CMenuAction_DelWM(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name,
                    WORD firstCommandId);
  bool OnCommand(UINT commandId) override;
  UINT GetMenuState() override;

  using CMenuAction::OnCommand;

 private:
  std::unique_ptr<CWaterMarkList> m_ownList;
  CWaterMarkList& m_list;
};

// The current watermark's name, or the no-watermark text; read-only, its
// text is never written back to the feature.
class CEditBox_WatermarkSummary : public CEditBox_Summary {
 public:
  using CEditBox_Summary::CEditBox_Summary;

  LRESULT Update() override;
  void UpdateStateDisplay() override;
  LRESULT OnEditUpdate(CMsgInfo*) override { return 1; }
  LRESULT OnKillFocus(CMsgInfo*) override { return 1; }
  // "MN_SelectWatermark", none while the layout's watermark button is
  // disabled.
  void GetMenuName(std::string& name) override;

 private:
  WString SummaryText();
};

}  // namespace Otpf
