#pragma once
// The watermark and form page: the list of watermarks the user can print
// with New, Edit, Delete and the page's defaults, the registration of a form
// file on the device by a print job, and the security-marking settings.

#include <memory>
#include <string>

#include <windows.h>
#include "pf/constraint/CstMessage.h"
#include "pf/ddm/SwbHandler.h"
#include "ui/controls/Button.h"
#include "ui/controls/CommFileDlg.h"
#include "ui/controls/ListBox.h"
#include "ui/display/WaterMarkList.h"

namespace Otpf {

// The watermarks of the sheet's list, the current one ("wmName") selected.
// A double click edits the selected one. A watermark and the emphasis of
// red text exclude each other: when both are chosen the page asks which
// stays, once, after the refresh that found them (the question's own
// message loop may run further refreshes, which must not ask again).
class CListBox_WaterMark : public CListBox {
 public:
  CListBox_WaterMark(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name);
  ~CListBox_WaterMark() override;

  bool Create(CToolTip* toolTip) override;
  LRESULT OnCommand(CMsgInfo* msg) override;
  void Refresh(int flags, bool forced) override;

  // Clicks the page's Edit button when it is enabled; 0 when the layout
  // names no such button.
  virtual LRESULT OpenEditDialog();
  // Asks the question now when both are chosen; true when the answer
  // cleared the watermark.
  virtual bool CheckEmphasisConflict();
  // True when a watermark and the emphasis are both chosen.
  bool HasEmphasisConflict();
  bool IsQuestionPending() const { return m_questionPending || m_asking; }

 private:
  class CQuestionHook : public CSubClassBase {
   public:
    explicit CQuestionHook(CListBox_WaterMark& owner) : m_owner(owner) {}
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

   private:
    CListBox_WaterMark& m_owner;
  };

  void AskPendingQuestion();

  std::unique_ptr<CWaterMarkList> m_ownList;
  CWaterMarkList& m_list;
  CQuestionHook m_hook{*this};
  bool m_questionPending = false;
  bool m_asking = false;
};

// Opens the watermark editor for a new watermark while the list has room.
class CButton_NewWM : public CButton {
 public:
  CButton_NewWM(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, int style,
                std::string owner);
  LRESULT OnCommand(CMsgInfo* msg) override;
  // The sheet's list, or the button's own without a sheet.
  CWaterMarkList& GetWaterMarkList() { return m_list; }

 private:
  std::unique_ptr<CWaterMarkList> m_ownList;
  CWaterMarkList& m_list;
};

class CButton_EditWM : public CButton {
 public:
  using CButton::CButton;
  LRESULT OnCommand(CMsgInfo* msg) override;
};

// Deletes the current watermark after asking; disabled for a predefined one.
class CButton_DelWM : public CButton {
 public:
  CButton_DelWM(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, int style,
                std::string owner);
  void SetState(int state, HWND window) override;
  LRESULT OnCommand(CMsgInfo* msg) override;
  CWaterMarkList& GetWaterMarkList() { return m_list; }

 private:
  std::unique_ptr<CWaterMarkList> m_ownList;
  CWaterMarkList& m_list;
};

// The page's defaults, and the watermark editor's with them.
class CButton_DefaultT014 : public CButton {
 public:
  using CButton::CButton;
  INT64 RunDefault() override;
};

// The form-file dialog of the registration: its OK button reads the
// description's string 23083 when it has one.
class CCommOpenFileDlg_SubmitForm : public CCommOpenFileDlg {
 public:
  using CCommOpenFileDlg::CCommOpenFileDlg;
  void FillOpenFileName(OpenFileNameBuffers& buffers) override;
  bool ConfigureItemDialog(IFileOpenDialog* dialog) override;

  IDataMgr* GetDataMgr() const { return m_dataMgr; }
  // String 23083; empty when the description has none.
  WString OkLabel() const;
};

UINT_PTR CALLBACK SubmitFormHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// "Completed": the form was sent; OK takes its name as the overlay name.
class CCstMessage_Completed : public CCstMessage {
 public:
  using CCstMessage::CCstMessage;
  virtual int ShowWithArgs(const WString& fileName);
};

// The form's name: the file name without its extension (everything before
// the last "."), the whole name when it has none.
WString FormNameOfFile(const WString& fileName);

// Adds the form-file filter: string 20413 with the pattern of
// "FormBrowseFilter" in its "%s" as the description, and that pattern.
// Without a pattern there is no filter.
void AddFormFilter(IDataMgr* dataMgr, CCommOpenFileDlg& dialog);

// Picks a form file and registers it on the device by a print job.
class CButton_OpenRegisterForm : public CButton {
 public:
  using CButton::CButton;
  LRESULT OnCommand(CMsgInfo* msg) override;
  bool BrowseFormFile(WString& path, WString& name);
};

// Shown only where the security-marking module is present and enabled.
class CButton_OpenSealwrightSettings : public CButton {
 public:
  CButton_OpenSealwrightSettings(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name,
                                 int style, std::string owner);
  ~CButton_OpenSealwrightSettings() override;
  void SetState(int state, HWND window) override;
  LRESULT OnCommand(CMsgInfo* msg) override;
  CSwbHandler* GetSecurityMarkingHandler() const { return m_handler.get(); }

 private:
  std::unique_ptr<CSwbHandler> m_handler;
};

}  // namespace Otpf
