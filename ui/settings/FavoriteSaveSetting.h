#pragma once
// The save dialog of the Unidrv core: a name combo that lists the user's own
// saved settings and takes a new name, and a comment field. OK checks the
// name (no built-in setting's name, no new one past the limit of
// "SelectFavoriteName") and writes the current settings under it through the
// saved-settings command, over an existing setting of that name without a
// question. The dialog stays open, with nothing reported as saved, when the
// store refuses a write.

#include <windows.h>

#include <string>

#include "ui/display/DspInfo.h"
#include "ui/controls/EditBox.h"
#include "ui/controls/EditComboBox.h"
#include "ui/display/DspDlg.h"

namespace Otpf {

class CUICmd_Favorite;

class CDlgFavoriteSaveSetting : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  INT_PTR OnOK(CMsgInfo* msg) override;
  INT_PTR OnDestroy(CMsgInfo* msg) override;
  // Writes the setting named by "FavoriteNameSelect"; false (with the
  // failure shown) when the store refused a write.
  virtual bool Commit();

  bool IsCommitted() const { return m_committed; }

 private:
  bool m_committed = false;
};

// The options are the names of the user's saved settings in their order;
// the text is the name typed or chosen.
class CDspInfo_SaveSettings_EditComboBox : public CDspInfo_SelectText {
 public:
  using CDspInfo_SelectText::CDspInfo_SelectText;
  bool SetFeature(const std::string& feature) override;
  // Rebuilds the options only when the stored names differ from them.
  bool UpdateOptionStates() override;
  bool BuildOptionList(std::vector<CDspOption>& options) override;
};

class CEditComboBox_Favoriate_PCLRZL : public CEditComboBox_Favorite {
 public:
  using CEditComboBox_Favorite::CEditComboBox_Favorite;

  bool Create(CToolTip* toolTip) override;
  bool Validate() override;
  bool ValidateOnApply() override { return true; }
  LRESULT Init() override;
  void UpdateValueDisplay() override;
  LRESULT OnSelChange(CMsgInfo* msg) override;
  LRESULT OnEditChange(CMsgInfo* msg) override;
  LRESULT OnKillFocus(CMsgInfo* msg) override;
  int GetMaxLength() override { return m_info ? m_info->GetMaxLength() : 0; }
  int GetMinLength() override { return m_info ? m_info->GetMinLength() : 0; }

  const WString& GetLastAccepted() const { return m_lastAccepted; }

 private:
  void FocusEdit();

  WString m_stringModules;
  WString m_lastAccepted;
};

// The comment of the saved setting: it opens with the comment of the one
// last selected on the sheet.
class CEditBox_CommentSave : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
  LRESULT Init() override;
  LRESULT OnEditUpdate(CMsgInfo* msg) override;
};

// Stores the sheet's current values as the saved setting `name`: its old
// values go first (a new one is made), then the comment and every value
// that differs from its feature's default. False when a write failed.
bool StoreCurrentSettings(IDataMgr* dataMgr, CUICmd_Favorite& favorites, const WString& name, const WString& comment);

}  // namespace Otpf
