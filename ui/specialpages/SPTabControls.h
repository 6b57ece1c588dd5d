#pragma once
// The controls of the special-pages tab and of the special-pages dialog:
// the list of the job's covers, inserts and page ranges, the buttons that
// edit, delete, reorder and undo them or open the add dialogs, the pictures
// that open the add dialogs too, and the dialog itself.
//
// None of them keeps a copy of the pages: each asks the sheet's job list
// (key 0 of the sheet's special-pages store) afresh, and every change made
// here is stored at once as "SpecialPagesSummary".

#include <string>

#include "pf/constraint/WhyCstInfo.h"
#include "ui/controls/BitmapCtrl.h"
#include "ui/controls/Button.h"
#include "ui/controls/ListView.h"
#include "ui/display/DspDlg.h"
#include "ui/specialpages/SP_ListViewDisplayInfo.h"

namespace Otpf {

// Description strings of the list: the column headers (the first also
// heads a row's tip) and the move buttons' disabled pictures.
inline constexpr UINT kSPStringPageColumn = 54432;
inline constexpr UINT kSPStringTypeColumn = 54433;
inline constexpr UINT kSPStringPaperColumn = 54434;
inline constexpr UINT kSPBitmapUpDisabled = 54448;
inline constexpr UINT kSPBitmapDownDisabled = 54449;
// The texts of the question before deleting, and of the message when the
// list could not be stored.
inline constexpr UINT kSPStringDeleteCaption = 4057;
inline constexpr UINT kSPStringDeleteText = 4058;
inline constexpr UINT kSPStringDeleteAllCaption = 4059;
inline constexpr UINT kSPStringDeleteAllText = 4060;
inline constexpr UINT kSPStringNotStoredCaption = 37190;
inline constexpr UINT kSPStringNotStoredText = 37191;

// Makes the dialog of the layout name and runs it with a backup of every
// setting (Cancel restores them): 1 for OK, 2 for Cancel, 0 when the name
// is empty or makes no dialog.
int OpenDialogByName(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, const std::string& name);

// Stores the list's record list as "SpecialPagesSummary". When that fails,
// tells the user (owned by `owner`) and loads the list again from the value
// stored, so that the list shows what the job will get; false then.
bool StoreSpecialPagesSummary(IDataMgr* dataMgr, CSP_ListViewDisplayInfo* list, HWND owner);

// What the special-pages flags refuse among the current settings. The
// description's constraints act on a flag only when an option is chosen, so
// a setting made before a special page raised a flag (punching chosen
// before a cover on paper the punch unit does not take) would go on
// unchallenged. The page that raised the flags checks the settings once
// more before it lets the user leave.

// The first current setting that the description refuses because of a
// raised special-pages flag: its feature and option, with the refusal's
// causes. False when no flag is raised or nothing is refused.
bool FindSpecialPagesConflict(IDataMgr* dataMgr, std::string& feature, std::string& option,
                              CWhyCstInfo::EntryList& causes);

// Tells the user of the first such setting as a refused choice is told
// (owned by `owner`); true when there is none and the page may be left.
bool CheckSpecialPagesConflicts(IDataMgr* dataMgr, HWND owner);

// The three-column list of the special pages.
class CListView_SP_Summary : public CListView {
 public:
  CListView_SP_Summary(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name, int style);
  ~CListView_SP_Summary() override;

  LRESULT Update() override;
  // The rows carry tips of their own.
  LRESULT GetToolTipText(CMsgInfo*) override { return 1; }
  LRESULT OnClick(CMsgInfo* msg) override;
  LRESULT OnDblClick(CMsgInfo* msg) override;
  LRESULT OnKeyDown(CMsgInfo* msg) override;

  virtual LRESULT ListViewWndProc(CMsgInfo* msg);
  virtual void SubclassListView();
  virtual LRESULT CallPreviousWndProc(CMsgInfo* msg);

  // The tip of a row: the page header, then the row's three texts.
  WString GetRowTipText(int row);
  const WString& GetTipText() const { return m_tipText; }

 private:
  CSP_ListViewDisplayInfo* List() const;
  void AddColumns();
  int RowCount() const;
  void SetRowTexts(int row, const CSPElement& element, bool insert);
  void SetRowSelected(int row, const CSPElement& element);
  void RebuildRows();
  void RefreshRows();
  void RefreshTabPaperTexts();
  LRESULT OnGetTipText(CMsgInfo* msg);
  void ReleaseListViewSubclass();

  WNDPROC m_previousProc = nullptr;
  WString m_tipText;
  bool m_keyboardSelection = false;
  int m_rememberedState = 0;
};

// Runs the dialog that edits the selection, by the selection's kind: the
// covers, inserts or exceptions dialog; nothing for no or a mixed
// selection. The list's last operation becomes "edit" on OK when
// `onlyWhenChanged` is false or the list changed; 0 when nothing opened.
int EditSpecialPagesSelection(CCtrlBase& control, bool onlyWhenChanged);

class CButton_SP_Edit : public CButton_DOT {
 public:
  using CButton_DOT::CButton_DOT;
  void ApplyState() override;
  LRESULT OnCommand(CMsgInfo* msg) override;
  LRESULT OpenDialog(const std::string& name) override;
};

class CButton_SP_Delete : public CButton {
 public:
  using CButton::CButton;
  void ApplyState() override;
  LRESULT OnCommand(CMsgInfo* msg) override;
};

class CButton_SP_DeleteAll : public CButton {
 public:
  using CButton::CButton;
  void ApplyState() override;
  LRESULT OnCommand(CMsgInfo* msg) override;
};

class CButton_SP_Undo : public CButton {
 public:
  using CButton::CButton;
  void ApplyState() override;
  LRESULT OnCommand(CMsgInfo* msg) override;
};

// The add buttons open only their own dialog.
class CButton_SP_AddCovers : public CButton {
 public:
  using CButton::CButton;
  LRESULT OpenDialog(const std::string& name) override;
};

class CButton_SP_AddInserts : public CButton {
 public:
  using CButton::CButton;
  void ApplyState() override;
  LRESULT OpenDialog(const std::string& name) override;
};

class CButton_SP_AddExceptions : public CButton {
 public:
  using CButton::CButton;
  void ApplyState() override;
  LRESULT OpenDialog(const std::string& name) override;
};

// Takes the focus once after an undo, so that the user sees where it went.
class CButton_SP_Help : public CButton {
 public:
  using CButton::CButton;
  void ApplyState() override;

 private:
  bool m_focusTaken = false;
};

// Moves the selected inserts one row up (direction 0) or down (1) among the
// inserts of their page; shows a picture instead of a text.
class CButton_SP_Move : public CButton {
 public:
  CButton_SP_Move(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, int style,
                  std::string owner, int direction);
  ~CButton_SP_Move() override;

  void ApplyState() override;
  LRESULT Update() override;
  LRESULT OnCommand(CMsgInfo* msg) override;
  bool UseToolTip() override { return true; }
  void SetText() override;
  void SubclassButton() override;
  LRESULT ButtonWndProc(CMsgInfo* msg) override;

  virtual LRESULT CallPreviousWndProc(CMsgInfo* msg);
  virtual void PaintPicture();
  virtual void RedrawButton();
  virtual bool NeedsRedraw(int changes, bool reread);
  virtual RECT GetRectInParent();
  virtual bool CanMove();
  virtual bool Move();

  int GetDirection() const { return m_direction; }
  // The picture the last state showed; 0 before any.
  UINT GetPictureId() const { return m_pictureId; }

 private:
  void DrawTransparentBitmap(HMODULE module, UINT id);

  int m_direction;
  UINT m_pictureId = 0;
};

// The pictures that open the add dialogs, as their buttons do.
class CActionBitmap_Covers : public CActionBitmap {
 public:
  using CActionBitmap::CActionBitmap;
  LRESULT OpenDialog(const std::string& name) override { return OpenAddDialog(name); }
  virtual LRESULT OpenAddDialog(const std::string& name);
};

class CActionBitmap_Inserts : public CActionBitmap {
 public:
  using CActionBitmap::CActionBitmap;
  LRESULT OpenDialog(const std::string& name) override { return OpenAddDialog(name); }
  virtual LRESULT OpenAddDialog(const std::string& name);
  LRESULT OnSetCursor(CMsgInfo* msg) override;
  bool OnAction(CMsgInfo* msg) override;
};

class CActionBitmap_Exceptions : public CActionBitmap {
 public:
  using CActionBitmap::CActionBitmap;
  LRESULT OpenDialog(const std::string& name) override { return OpenAddDialog(name); }
  virtual LRESULT OpenAddDialog(const std::string& name);
  LRESULT OnSetCursor(CMsgInfo* msg) override;
  bool OnAction(CMsgInfo* msg) override;
};

// The special-pages dialog: loads the job list when it opens and checks the
// pages against the finishing on OK.
class CDlgSpecialPage : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  INT_PTR OnInitDialog(CMsgInfo* msg) override;
  INT_PTR OnOK(CMsgInfo* msg) override;
};

}  // namespace Otpf
