#pragma once
// The save and load dialogs of the PostScript core: the current settings are
// stored under a name ("SettingName") in the printer's saved settings, or a
// saved setting is taken back into the sheet, both through the data
// manager's preservation of the saved-setting kind. The name combo lists the
// saved settings and one trailing entry for none; the Delete button removes
// the setting the combo names. The dialog owns the list of names and the
// name limits; its controls borrow them.

#include <windows.h>

#include <memory>
#include <string>

#include "pf/constraint/CstHandler.h"
#include "pf/description/PrinterUserKey.h"
#include "ui/controls/Button.h"
#include "ui/controls/EditComboBox.h"
#include "ui/display/DspDlg.h"

namespace Otpf {

// The messages of a store that refused a write (caption, text with the
// setting's name).
inline constexpr UINT kSaveFailedCaption = 38590;
inline constexpr UINT kSaveFailedText = 38591;
inline constexpr UINT kDeleteFailedText = 38592;

// The name limits of the dialogs: "*MaxLength:" and "*MinLength:" of
// "SettingName", and the largest number of saved settings, one fewer than
// the options of "SettingNameSelect". A missing limit counts as 0.
class CFavoriteUIInfo {
 public:
  CFavoriteUIInfo(IDataMgr* dataMgr, int ctrlId);
  virtual ~CFavoriteUIInfo() = default;

  virtual int GetCtrlId() const { return m_ctrlId; }
  virtual int GetMaxLength() const { return m_maxLength; }
  virtual int GetMinLength() const { return m_minLength; }
  virtual int GetMaxCount() const { return m_maxCount; }
  // The name combo refills its list while this is set: after construction
  // and after every deletion.
  virtual bool IsListStale() const { return m_listStale; }
  virtual void SetListStale(bool stale) { m_listStale = stale; }

 private:
  int m_ctrlId;
  int m_maxLength = 0;
  int m_minLength = 0;
  int m_maxCount = 0;
  bool m_listStale = true;
};

// The user data of both dialogs.
class CDspFavoriteInfo {
 public:
  CDspFavoriteInfo(IDataMgr* dataMgr, int ctrlId, HANDLE printer);
  virtual ~CDspFavoriteInfo() = default;

  CFavoriteRegInfo* GetRegInfo() const { return m_regInfo.get(); }
  CFavoriteUIInfo* GetUIInfo() const { return m_uiInfo.get(); }

 private:
  std::unique_ptr<CFavoriteRegInfo> m_regInfo;
  std::unique_ptr<CFavoriteUIInfo> m_uiInfo;
};

// Shared by the two dialogs: the user data made for the name combo of the
// layout, and deleted with the dialog.
class CDlgFavoriteBase : public CDspDlg {
 public:
  CDlgFavoriteBase(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission,
                   const char* comboName);
  ~CDlgFavoriteBase() override;
  virtual void DeleteFavoriteInfo();
  CDspFavoriteInfo* GetFavoriteInfo() const { return m_favorites.get(); }

 protected:
  // A refusal leaves the dialog open with the focus in the name combo.
  void FocusNameCombo();
  HANDLE Printer();

 private:
  std::unique_ptr<CDspFavoriteInfo> m_favorites;
};

class CDlgSaveSetting : public CDlgFavoriteBase {
 public:
  CDlgSaveSetting(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission)
      : CDlgFavoriteBase(info, dataMgr, std::move(name), permission, "CMB_D018_SaveSettingName") {}
  INT_PTR OnOK(CMsgInfo* msg) override;
};

class CDlgLoadSetting : public CDlgFavoriteBase {
 public:
  CDlgLoadSetting(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission)
      : CDlgFavoriteBase(info, dataMgr, std::move(name), permission, "CMB_D019_LoadSettingName") {}
  INT_PTR OnOK(CMsgInfo* msg) override;
  // Document features that the driver's customisation locks go back to
  // their customised defaults; true when one did.
  virtual bool ResetLockedFeatures();
};

// The length message of a refused name: 119 in UTF-8 mode, else 24.
void ShowNameLengthMessage(IDataMgr* dataMgr, HWND owner, const std::string& feature);

// The name check of the saved-settings dialogs: the base rules of the
// name combo and, with `refuseBlank`, no name of white space only.
bool IsSettingNameAcceptable(CEditComboBox_Favorite& combo, const WString& text, bool refuseBlank);

// The save dialog's name combo.
class CEditComboBox_Favorite_PS : public CEditComboBox_Favorite {
 public:
  CEditComboBox_Favorite_PS(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name,
                            CDspFavoriteInfo* favorites);

  bool Validate() override;
  bool ValidateOnApply() override;
  LRESULT Init() override;
  int CheckChanges() override;
  void UpdateValueDisplay() override;
  void Refresh(int flags, bool forced) override;
  LRESULT OnSelChange(CMsgInfo* msg) override;
  void DrawItemText(const DRAWITEMSTRUCT& item) override;
  LRESULT OnEditChange(CMsgInfo* msg) override;
  LRESULT OnKillFocus(CMsgInfo* msg) override;
  int GetMaxLength() override;
  int GetMinLength() override;

  // "SettingName" becomes the name of entry `index`, or empty past the names.
  virtual void SelectSettingByIndex(UINT index);
  virtual void UpdateSaveButton();

  UINT GetNameCount() const { return m_nameCount; }
  CDspFavoriteInfo* GetFavoriteInfo() const { return m_favorites; }

 protected:
  // The trailing entry's text: the display text of the feature's first option.
  WString TrailingText();
  // Selects entry `index` in the control's feature, with the dialog's messages.
  void SelectEntry(int index);
  // The entry of that exact name; the trailing entry when none.
  int EntryOf(const WString& name);
  void RefillList();
  WString CurrentSettingName();

  CFavoriteRegInfo* RegInfo() const { return m_favorites != nullptr ? m_favorites->GetRegInfo() : nullptr; }
  CFavoriteUIInfo* UIInfo() const { return m_favorites != nullptr ? m_favorites->GetUIInfo() : nullptr; }

  // The dialog's user data: its parts are read when used.
  CDspFavoriteInfo* m_favorites;
  UINT m_nameCount = 0;
};

// The load dialog's list: it opens on the setting "SettingName" names.
class CComboBox_Favorite_PS : public CEditComboBox_Favorite_PS {
 public:
  using CEditComboBox_Favorite_PS::CEditComboBox_Favorite_PS;
  LRESULT Init() override;
};

// Dims the Delete button while "SettingName" names no saved setting.
class CCstHandler_DeleteSetting : public CCstHandler_Override {
 public:
  CCstHandler_DeleteSetting(ICstHandler* wrapped, CFavoriteRegInfo* regInfo, IDataMgr* dataMgr)
      : CCstHandler_Override(wrapped), m_regInfo(regInfo), m_dataMgr(dataMgr) {}
  DWORD GetFeatureState(const std::string& feature) override;

 private:
  CFavoriteRegInfo* m_regInfo;
  IDataMgr* m_dataMgr;
};

class CButton_DeleteSetting : public CButton {
 public:
  CButton_DeleteSetting(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, int style,
                        std::string owner, CDspFavoriteInfo* favorites);
  ~CButton_DeleteSetting() override;
  bool Create(CToolTip* toolTip) override;
  LRESULT OnCommand(CMsgInfo* msg) override;

  CDspFavoriteInfo* GetFavoriteInfo() const { return m_favorites; }

 private:
  CFavoriteRegInfo* RegInfo() const { return m_favorites != nullptr ? m_favorites->GetRegInfo() : nullptr; }
  CFavoriteUIInfo* UIInfo() const { return m_favorites != nullptr ? m_favorites->GetUIInfo() : nullptr; }

  std::unique_ptr<CCstHandler_DeleteSetting> m_handler;
  CDspFavoriteInfo* m_favorites;
};

// The save dialog's OK: enabled only by the name combo.
class CButton_FavoriteOk_PS : public CButton {
 public:
  CButton_FavoriteOk_PS(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, int style,
                        std::string owner, CDspFavoriteInfo*)
      : CButton(info, dataMgr, parent, std::move(name), style, std::move(owner)) {}
  LRESULT Init() override;
  void Refresh(int flags, bool forced) override;
};

}  // namespace Otpf
