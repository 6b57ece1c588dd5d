#pragma once
// The saved-settings list of the Paper/Output, basic and tray tabs: every
// saved setting of the printer by name, in the stored order, each with its
// icon; the shown name marked as changed while the current settings differ
// from what the selected one stores; its comment as the tool tip. Choosing
// an entry applies it: each stored value the driver customisation allows,
// then the conflicts resolved, and the user told when the resolution
// changed values the saved setting stores (one of the user's own may then
// take the changes).
//
// The companions of the list on the Paper/Output tab (its picture, title and
// the Save and Edit buttons) move with the tab's layout offset and hide
// when their feature is not available.

#include <string>

#include <windows.h>
#include "pf/model/DataMgr.h"
#include "ui/controls/BitmapCtrl.h"
#include "ui/controls/Button.h"
#include "ui/controls/ComboBox.h"
#include "ui/display/DspInfo.h"
#include "ui/controls/StaticText.h"
#include "ui/display/UICommandFavorite.h"
#include "ui/settings/FavoriteEntry.h"
#include "ui/settings/FavoriteFeatures.h"

namespace Otpf {

// One saved setting of the registry, read and trimmed for the messages of
// the header and footer check.
class CFavoriteFromReg : public IFavoriteInterfaceForCstMsg {
 public:
  CFavoriteFromReg(WString name, IDataMgr* dataMgr) : m_name(std::move(name)), m_dataMgr(dataMgr) {}
  // The stored value; an empty value and false when the setting stores none.
  bool GetValue(const std::string& feature, WString& value) override;
  void EraseValue(const std::string& feature) override { RemoveValue(feature); }
  virtual void RemoveValue(const std::string& feature);
  FavoriteValueReader Reader();

 private:
  WString m_name;
  IDataMgr* m_dataMgr;
};

// The options are the saved settings (empty keys, the names as texts); the
// selection is the name "FavoriteCurrentSelName" holds, else the default
// entry of "FavoriteDefaultList" (whose name is then written back).
class CDspInfo_SelectFavoriteName : public CDspInfo_Select {
 public:
  using CDspInfo_Select::CDspInfo_Select;
  ~CDspInfo_SelectFavoriteName() override = default;
  bool SetFeature(const std::string& feature) override;
  // Rebuilds the options when the stored list differs from them.
  bool UpdateOptionStates() override;
  bool ReadValue() override;
  virtual void BuildList();
};

class CComboBox_SelectFavoriteName : public CComboBox {
 public:
  CComboBox_SelectFavoriteName(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name)
      : CComboBox(info, dataMgr, parent, std::move(name)), m_favorites(dataMgr) {}
  ~CComboBox_SelectFavoriteName() override = default;

  bool Create(CToolTip* toolTip) override;
  LRESULT Update() override;
  LRESULT GetToolTipText(CMsgInfo*) override { return 0; }
  bool UseToolTip() override { return true; }
  LRESULT OnSelChange(CMsgInfo* msg) override;
  void DrawItemImage(DRAWITEMSTRUCT& item) override;
  void DrawItemText(const DRAWITEMSTRUCT& item) override;
  void UpdateToolTipText() override;
  virtual void AttachCommentToolTip();
  virtual void DrawSettingIcon(DRAWITEMSTRUCT& item, HICON icon);

  // The attribute of "FavoriteDefaultList" and its options that names an
  // entry's icon.
  void SetIconAttribute(std::string attribute) { m_iconAttribute = std::move(attribute); }
  const std::string& GetIconAttribute() const { return m_iconAttribute; }
  // The entry's icon, or null (no icon attribute of two values, no module).
  HICON LoadSettingIcon(const DRAWITEMSTRUCT& item);
  // Writes "IsFavoriteChanged".
  void RefreshChangedFlag();
  // Cuts a name to the limit of "FavoriteCurrentSelName": characters under
  // UTF-8 PJL, else bytes of the system code page, a character never split.
  // A limit that is not given cuts nothing.
  void FitToNameLimit(WString& text);
  // Applies the saved setting; nothing for a name that is not stored.
  void ApplySetting(const WString& name);
  // The text the item shows: the name, in the selection field with the
  // changed prefix while the settings differ.
  WString ItemDisplayText(const DRAWITEMSTRUCT& item);

 private:
  // The selected saved setting's comment into m_comment (empty without one).
  void ReadSelectedComment();

  std::string m_iconAttribute = "*Bitmap:";
  WString m_comment;
  CUICmd_Favorite m_favorites;
};

// Larger rows with the icons of "*Bitmap2:" at their own size.
class CComboBox_SelectFavoriteName_Tamsel : public CComboBox_SelectFavoriteName {
 public:
  using CComboBox_SelectFavoriteName::CComboBox_SelectFavoriteName;
  ~CComboBox_SelectFavoriteName_Tamsel() override = default;
  void AdvanceIconSpace(DRAWITEMSTRUCT& item) override;
  void SetTextOrigin(RECT& rect, HDC hdc) override;
  int GetItemHeight(HDC hdc) override;
  int GetTextIndent() override;
  void DrawSettingIcon(DRAWITEMSTRUCT& item, HICON icon) override;
};

// The companions' shared creation: moved by the layout offset, then the
// common creation while available, else hidden.
bool CreateFavoriteCompanion(CCtrlBase& control, CToolTip* toolTip);

class CBitmapCtrl_Favorites : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
  bool Create(CToolTip* toolTip) override { return CreateFavoriteCompanion(*this, toolTip); }
};

class CStaticText_Favorites : public CStaticTextTitle {
 public:
  using CStaticTextTitle::CStaticTextTitle;
  bool Create(CToolTip* toolTip) override { return CreateFavoriteCompanion(*this, toolTip); }
};

class CButton_OpenSaveSetting : public CButton {
 public:
  using CButton::CButton;
  bool Create(CToolTip* toolTip) override { return CreateFavoriteCompanion(*this, toolTip); }
};

class CButton_OpenEditSetting : public CButton {
 public:
  using CButton::CButton;
  bool Create(CToolTip* toolTip) override { return CreateFavoriteCompanion(*this, toolTip); }
};

}  // namespace Otpf
