#pragma once
// The edit-settings dialog: the printer's saved settings in a list, the
// selected one's name and comment in two fields, buttons that move it up or
// down, delete it, export it to a file or import one, and the tree of its
// values beside the list. Every edit but a deletion is made on the dialog's
// working list and reaches the store only on OK; a deletion goes to the
// store at once. Each entry keeps where it came from: a stored setting is
// renamed, an imported one is created as a new setting.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "pf/constraint/CstHandler.h"
#include "ui/controls/Button.h"
#include "ui/display/DspInfo.h"
#include "ui/controls/EditBox.h"
#include "ui/controls/ListBox.h"
#include "ui/display/DspDlg.h"
#include "ui/settings/FavoriteEntry.h"

namespace Otpf {

class CFavoriteDataCache;
class CUICmd_Favorite;

class CDlgEditSetting : public CDspDlg {
 public:
  CDlgEditSetting(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission);
  ~CDlgEditSetting() override;
  INT_PTR OnOK(CMsgInfo* msg) override;
  INT_PTR OnDestroy(CMsgInfo* msg) override;
  // Writes the working list to the store; false (with the failure shown)
  // when a write was refused.
  virtual bool Commit();

  CFavoriteDataCache* GetDataCache() const { return m_cache.get(); }
  bool IsCommitted() const { return m_committed; }

 private:
  std::unique_ptr<CFavoriteDataCache> m_cache;
  bool m_committed = false;
};

// One step of writing the working list back.
struct FavoriteCommitStep {
  enum class Kind { Rename, Create, Comment, Order };
  Kind kind;
  WString name;      // Rename: the stored name; Create, Comment: the new key name
  WString keyName;   // Rename: the new name
  size_t entry = 0;  // the entry of the working list the step is for
};

// What OK writes, in order: the stored settings that were renamed, the
// imported ones created under their names, every entry's comment (built-in
// settings keep theirs), then the list order. `stored` is the store's list
// as it is now.
std::vector<FavoriteCommitStep> PlanFavoriteCommit(const std::vector<std::unique_ptr<CFavoriteEntry>>& entries,
                                                   const std::vector<WString>& stored,
                                                   const std::vector<bool>& builtIn);

// The first key name that two entries share; empty when none does.
WString FindSharedKeyName(const std::vector<std::unique_ptr<CFavoriteEntry>>& entries);

// The state of one of the dialog's features for the working list: 9 when a
// rule dims it, else 0. `limit` is the number of the user's own settings
// ("SelectFavoriteName"'s options); `builtIn` tells a built-in setting.
DWORD EditSettingFeatureState(const std::string& feature, const std::vector<std::unique_ptr<CFavoriteEntry>>& entries,
                              INT32 current, size_t limit, const std::vector<bool>& builtIn);

// A proposed file name for a setting's name: no blanks at either end, none
// of \ / : , ; * ? " < > |.
WString MakeFavoriteFileName(const WString& name);

class CCstHandler_EditSetting : public CCstHandler_Override {
 public:
  CCstHandler_EditSetting(ICstHandler* wrapped, IDataMgr* dataMgr, CFavoriteDataCache* cache)
      : CCstHandler_Override(wrapped), m_dataMgr(dataMgr), m_cache(cache) {}
  DWORD GetFeatureState(const std::string& feature) override;

 private:
  IDataMgr* m_dataMgr;
  CFavoriteDataCache* m_cache;
};

// The list's options are the key names of the working list, in its order.
class CDspInfo_SelectFavoriteList : public CDspInfo_Select {
 public:
  CDspInfo_SelectFavoriteList(IDataMgr* dataMgr, ICstHandler* model, CFavoriteDataCache* cache)
      : CDspInfo_Select(dataMgr, model), m_cache(cache) {}
  bool UpdateOptionStates() override;
  bool ReadValue() override;
  bool BuildOptionList(std::vector<CDspOption>& options) override;

 private:
  CFavoriteDataCache* m_cache;
};

class CListBox_FavoriteList : public CListBox {
 public:
  CListBox_FavoriteList(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, int,
                        CFavoriteDataCache* cache)
      : CListBox(info, dataMgr, parent, std::move(name)), m_cache(cache) {}
  bool Create(CToolTip* toolTip) override;
  void Refresh(int flags, bool forced) override;
  LRESULT OnSelChange(CMsgInfo* msg) override;
  void DrawStateIcon(const DRAWITEMSTRUCT& item) override { DrawItemIcon(item); }
  void DrawItemText(const DRAWITEMSTRUCT& item) override;
  virtual void DrawItemIcon(const DRAWITEMSTRUCT& item);

  CFavoriteDataCache* GetCache() const { return m_cache; }

 private:
  CFavoriteDataCache* m_cache;
  int m_itemHeight = 0;
};

// The value holders of the two fields.
class CDspInfo_FavoriteNameEdit : public CDspInfo_Text {
 public:
  CDspInfo_FavoriteNameEdit(IDataMgr* dataMgr, ICstHandler* model, CFavoriteDataCache* cache)
      : CDspInfo_Text(dataMgr, model), m_cache(cache) {}
  bool ReadValue() override;

 private:
  CFavoriteDataCache* m_cache;
};

class CDspInfo_FavoriteCommentEdit : public CDspInfo_Text {
 public:
  CDspInfo_FavoriteCommentEdit(IDataMgr* dataMgr, ICstHandler* model, CFavoriteDataCache* cache)
      : CDspInfo_Text(dataMgr, model), m_cache(cache) {}
  bool ReadValue() override;
  bool WriteValue() override;

 private:
  CFavoriteDataCache* m_cache;
};

// What the two fields share: the state rules of the dialog, the cut to the
// limit as the text changes, and the Alt+D check of the typed text.
class CEditBox_FavoriteField : public CEditBoxMBCS {
 public:
  CEditBox_FavoriteField(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, int,
                         CFavoriteDataCache* cache)
      : CEditBoxMBCS(info, dataMgr, parent, std::move(name)), m_cache(cache) {
    m_checksDeleteKey = true;
  }
  ~CEditBox_FavoriteField() override;
  LRESULT OnEditUpdate(CMsgInfo*) override { return CommitText(); }

  CFavoriteDataCache* GetCache() const { return m_cache; }

 protected:
  // Makes the holder with the dialog's state rules.
  template <class Holder>
  bool CreateHolder(CToolTip* toolTip);

  CFavoriteDataCache* m_cache;
  std::unique_ptr<CCstHandler_EditSetting> m_handler;
};

class CEditBox_SettingName : public CEditBox_FavoriteField {
 public:
  using CEditBox_FavoriteField::CEditBox_FavoriteField;
  bool Create(CToolTip* toolTip) override;
  bool Validate() override;
  LRESULT OnKillFocus(CMsgInfo* msg) override;
  bool IsLengthValid(const WString& text) override;

 private:
  // Another entry goes by the name.
  bool IsNameOfAnother(const WString& text);
  void ShowNameClash(const WString& text);
};

class CEditBox_CommentEdit : public CEditBox_FavoriteField {
 public:
  using CEditBox_FavoriteField::CEditBox_FavoriteField;
  bool Create(CToolTip* toolTip) override;
  LRESULT OnKillFocus(CMsgInfo* msg) override;
};

// The five buttons share their creation with the dialog's state rules.
class CButton_FavoriteAction : public CButton {
 public:
  CButton_FavoriteAction(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, int style,
                         std::string owner, CFavoriteDataCache* cache)
      : CButton(info, dataMgr, parent, std::move(name), style, std::move(owner)), m_cache(cache) {}
  ~CButton_FavoriteAction() override;
  bool Create(CToolTip* toolTip) override;

  CFavoriteDataCache* GetCache() const { return m_cache; }

 protected:
  CFavoriteDataCache* m_cache;
  std::unique_ptr<CCstHandler_EditSetting> m_handler;
};

class CButton_FavoriteUp : public CButton_FavoriteAction {
 public:
  using CButton_FavoriteAction::CButton_FavoriteAction;
  LRESULT OnCommand(CMsgInfo* msg) override;
  void ApplyState() override;

 protected:
  // Swaps the current entry with its neighbour `step` away.
  LRESULT Move(CMsgInfo* msg, int step);
};

class CButton_FavoriteDown : public CButton_FavoriteUp {
 public:
  using CButton_FavoriteUp::CButton_FavoriteUp;
  LRESULT OnCommand(CMsgInfo* msg) override { return Move(msg, 1); }
};

class CButton_FavoriteDelete : public CButton_FavoriteAction {
 public:
  using CButton_FavoriteAction::CButton_FavoriteAction;
  LRESULT OnCommand(CMsgInfo* msg) override;
};

class CButton_FavoriteFileRead : public CButton_FavoriteAction {
 public:
  using CButton_FavoriteAction::CButton_FavoriteAction;
  LRESULT OnCommand(CMsgInfo* msg) override;
  virtual bool Import(CMsgInfo* msg);
  // Tries the entry's values on the model and puts the model back; shows
  // what the customisation refuses or the resolution changes, and on OK
  // gives the entry the resolved values.
  virtual void CheckImportedEntry(CFavoriteEntry& entry);
};

class CButton_OpenFavoriteFileSave : public CButton_FavoriteAction {
 public:
  using CButton_FavoriteAction::CButton_FavoriteAction;
  LRESULT OnCommand(CMsgInfo* msg) override;
  virtual bool Export();
};

}  // namespace Otpf
