#pragma once
// The colour-profile page: whether the job uses ICC profiles of the user's
// own, one for the monitor and one for input images. Every file the user
// picks, and every stored file when the page opens, applies or the choice
// changes, is checked; a file that fails is forgotten, its selection put
// back, and the user told why in a message naming the file.

#include <memory>
#include <string>

#include <windows.h>
#include "pf/constraint/CstHandler.h"
#include "pf/model/DataMgr.h"
#include "ui/controls/Button.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/RadioButtons.h"
#include "ui/display/DspDlg.h"

namespace Otpf {

// A selection feature and the feature of its file's path.
struct ProfilePair {
  const char* selection;
  const char* path;
  const char* fallback;  // the selection a failing file leaves on activation
};
inline constexpr ProfilePair kMonitorProfile{"ProfileMonitor", "MonitorICCSetting", "None"};
inline constexpr ProfilePair kInputImageProfile{"ProfileInputImage", "InputImageICCSetting", "Monitor"};
inline constexpr ProfilePair kProfilePairs[] = {kMonitorProfile, kInputImageProfile};

// The pair's file checked as a selection of "FileName" (`asFile`) or as the
// selection is: 0 when it passes (another selection, an empty path, a usable
// profile), else the check's result code; `path` gets the stored path.
int CheckProfilePair(IDataMgr& dataMgr, const ProfilePair& pair, bool asFile, WString& path);
// The file's check alone: 0 when usable, else its code.
int CheckProfileFile(IDataMgr& dataMgr, const char* pathFeature, const WString& path);
// Message 10 naming the file (the part after the last backslash); a path
// without a backslash shows nothing.
void ShowProfileError(IDataMgr& dataMgr, HWND owner, const WString& path, int code);
// The file name of a stored path; empty without a backslash.
WString ProfileFileName(const WString& path);

class CDlgProFileSettings : public CDspPropPage {
 public:
  using CDspPropPage::CDspPropPage;
  INT_PTR OnSetActive(CMsgInfo* msg) override;
  // A file replaced since it was chosen is checked again before it is used.
  INT_PTR OnApply(CMsgInfo* msg) override;

 private:
  // Clears every failing stored file with its message; true when none failed.
  bool ClearUnusableProfiles();
};

// The checks of a change to "ICCFile" (radio buttons) or to "FileName" (a
// combo box): a failing file is cleared, said, and its selection goes back
// to its default.
class CCstHandler_ProFile : public CCstHandler_Override {
 public:
  CCstHandler_ProFile(ICstHandler* wrapped, IDataMgr* dataMgr, HWND owner)
      : CCstHandler_Override(wrapped), m_dataMgr(dataMgr), m_owner(owner) {}
  ~CCstHandler_ProFile() override;
  bool CheckSelectionAndReset(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                              const std::string& option, CWhyCstInfo& why) override;
  bool FindSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;

 protected:
  // Whether the change sets off the check of the pair.
  virtual bool Concerns(const ProfilePair& pair, const std::string& feature, const std::string& option) = 0;

 private:
  IDataMgr* m_dataMgr;
  HWND m_owner;
};

class CCstHandler_ProFile_RadioButtons : public CCstHandler_ProFile {
 public:
  using CCstHandler_ProFile::CCstHandler_ProFile;
  ~CCstHandler_ProFile_RadioButtons() override;

 protected:
  bool Concerns(const ProfilePair& pair, const std::string& feature, const std::string& option) override;
};

class CCstHandler_ProFile_ComboBox : public CCstHandler_ProFile {
 public:
  using CCstHandler_ProFile::CCstHandler_ProFile;
  ~CCstHandler_ProFile_ComboBox() override;

 protected:
  bool Concerns(const ProfilePair& pair, const std::string& feature, const std::string& option) override;
};

class CRadioButtons_ProFileSettings : public CRadioButtons {
 public:
  using CRadioButtons::CRadioButtons;
  ~CRadioButtons_ProFileSettings() override;
  bool Create(CToolTip* toolTip) override;

 private:
  std::unique_ptr<CCstHandler_ProFile_RadioButtons> m_handler;
};

// A selection whose "FileName" shows the stored file's name as its last row.
class CComboBox_ProFile : public CComboBox {
 public:
  using CComboBox::CComboBox;
  ~CComboBox_ProFile() override;
  bool Create(CToolTip* toolTip) override;
  void Refresh(int flags, bool forced) override;
  WString GetValueText() const override;

 private:
  WString StoredFileName() const;
  std::unique_ptr<CCstHandler_ProFile_ComboBox> m_handler;
};

class CButton_BrowseProFile : public CButton {
 public:
  using CButton::CButton;
  LRESULT OnCommand(CMsgInfo* msg) override;
  // Until the user cancels or picks a usable profile.
  virtual void Browse();
};

}  // namespace Otpf
