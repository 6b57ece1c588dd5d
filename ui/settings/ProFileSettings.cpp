/*
 * Checks ICC profile files and clears failing ones from the job's options. CheckProfilePair is the
 * common test: the page runs it on activation and on apply, and the constraint handlers run it
 * while a setting changes; the browse button tests the picked path with CheckProfileFile before
 * storing it. The radio buttons and combo boxes each own a handler that wraps the manager's one
 * and is passed to their value holder, so a change goes through the normal constraints first and
 * the profile check second. Code 0 means no complaint throughout.
 */
#include "ui/settings/ProFileSettings.h"

#include <algorithm>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/ddm/CheckStringCode.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/DataQueries.h"
#include "ui/controls/CommFileDlg.h"
#include "ui/display/DspInfo.h"
#include "ui/display/DspBasic.h"

namespace Otpf {
namespace {

constexpr char kUseProfiles[] = "ICCFile";
constexpr char kFileOption[] = "FileName";
constexpr UINT kFirstFilterTextId = 20375;
constexpr UINT kSecondFilterTextId = 20376;
constexpr UINT kFirstFilterPatternId = 20377;
constexpr UINT kSecondFilterPatternId = 20378;
constexpr DWORD kBrowseFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;

std::string ReadProfileOption(IDataMgr& dataMgr, const std::string& feature) {
  std::string value;
  if (FAILED(dataMgr.GetOptionString(feature, value))) value.clear();
  return value;
}

WString ReadProfileWide(IDataMgr& dataMgr, const std::string& feature) {
  WString value;
  if (FAILED(GetOptionWide(dataMgr, feature, value))) value.clear();
  return value;
}

WString ProfileDescriptionString(IDataMgr& dataMgr, UINT id) {
  WString text;
  if (!dataMgr.LoadDescriptionString(id, text)) text.clear();
  return text;
}

// A filter's description with its first "%s" in place of the pattern.
WString ProfileFilterText(IDataMgr& dataMgr, UINT textId, const WString& pattern) {
  WString text = ProfileDescriptionString(dataMgr, textId);
  if (const size_t at = text.find(u"%s"); at != WString::npos) text.replace(at, 2, pattern);
  return text;
}

const ProfilePair* PairOfButton(const std::string& name) {
  if (name == "BTN_C002_Pro_BrowseMonitor") return &kMonitorProfile;
  if (name == "BTN_C002_InputImage") return &kInputImageProfile;
  return nullptr;
}

const ProfilePair* PairOfSelection(const std::string& feature) {
  // Taken by reference, so the returned pointer leads into kProfilePairs and stays valid after the
  // loop.
  for (const ProfilePair& pair : kProfilePairs)
    if (feature == pair.selection) return &pair;
  return nullptr;
}

}  // namespace

WString ProfileFileName(const WString& path) {
  const size_t slash = path.rfind(u'\\');
  return slash == WString::npos ? WString() : path.substr(slash + 1);
}

int CheckProfileFile(IDataMgr& dataMgr, const char* pathFeature, const WString& path) {
  IccProfileCheckRequest request;
  request.feature = pathFeature;
  request.path = path;
  request.manager = dataMgr.GetDeviceModelMgr();
  if (CheckIccProfileFile(request)) return 0;
  // A failed check that carries no code becomes kIccCannotOpen, since a returned 0 would read as a
  // pass.
  return request.result != 0 ? request.result : kIccCannotOpen;
}

// asFile skips the stored selection, which matters while "FileName" is being chosen and may not be
// stored yet. path is filled before the early returns, so a caller can still name the file after
// clearing the option.
int CheckProfilePair(IDataMgr& dataMgr, const ProfilePair& pair, bool asFile, WString& path) {
  path = ReadProfileWide(dataMgr, pair.path);
  if (!asFile && ReadProfileOption(dataMgr, pair.selection) != kFileOption) return 0;
  if (path.empty()) return 0;
  return CheckProfileFile(dataMgr, pair.path, path);
}

void ShowProfileError(IDataMgr& dataMgr, HWND owner, const WString& path, int code) {
  if (path.find(u'\\') == WString::npos) return;
  const WString name = ProfileFileName(path);
  UINT caption = 4093;
  UINT text = 4094;
  if (code == kIccCannotOpen) {
    caption = 4087;
    text = 4088;
  } else if (code == kIccBadPath) {
    caption = 4091;
    text = 4092;
  }
  WString modules;
  if (!dataMgr.GetResourceDlls("String", modules)) modules.clear();
  CCstMessage_10(&dataMgr, modules, owner, name, MB_OK | MB_ICONWARNING).ShowWithArgs(caption, text);
}

// The page
// -------------------------------------------------------------------------------------------------

bool CDlgProFileSettings::ClearUnusableProfiles() {
  // While profiles are not in use the stored files are left alone and count as usable, so
  // activation and apply go on.
  if (ReadProfileOption(*m_dataMgr, "ProFileSettings") != kUseProfiles) return true;
  bool usable = true;
  for (const ProfilePair& pair : kProfilePairs) {
    WString path;
    const int code = CheckProfilePair(*m_dataMgr, pair, false, path);
    if (code == 0) continue;
    usable = false;
    // Written before the message, which takes the file name from the copy in path because the
    // stored one is empty by then.
    SetOptionWide(*m_dataMgr, pair.path, WString());
    m_dataMgr->SetOptionString(pair.selection, pair.fallback);
    ShowProfileError(*m_dataMgr, m_window, path, code);
  }
  return usable;
}

INT_PTR CDlgProFileSettings::OnSetActive(CMsgInfo* msg) {
  ClearUnusableProfiles();
  return CDspPropPage::OnSetActive(msg);
}

INT_PTR CDlgProFileSettings::OnApply(CMsgInfo* msg) {
  if (!ClearUnusableProfiles()) {
    // The page shows what is left; the user chooses again.
    if (msg != nullptr) msg->PostUpdate();
    // PSNRET_INVALID as the notification's result makes Windows keep the property sheet open on
    // this page. A second apply can pass, because the failing paths have been cleared and empty
    // ones are not checked.
    if (m_window != nullptr) SetWindowLongPtrW(m_window, DWLP_MSGRESULT, PSNRET_INVALID);
    return 2;
  }
  return CDspPropPage::OnApply(msg);
}

// The checks of a change
// -----------------------------------------------------------------------------------

CCstHandler_ProFile::~CCstHandler_ProFile() = default;
CCstHandler_ProFile_RadioButtons::~CCstHandler_ProFile_RadioButtons() = default;
CCstHandler_ProFile_ComboBox::~CCstHandler_ProFile_ComboBox() = default;

// Turning profiles on concerns both pairs at once, so the pair is not looked at. Since
// "ProFileSettings" is no pair's selection, CheckProfilePair then goes by the stored selection: a
// pair set to "None" passes whatever path it holds.
bool CCstHandler_ProFile_RadioButtons::Concerns(const ProfilePair&, const std::string& feature,
                                                const std::string& option) {
  return feature == "ProFileSettings" && option == kUseProfiles;
}

bool CCstHandler_ProFile_ComboBox::Concerns(const ProfilePair& pair, const std::string& feature,
                                            const std::string& option) {
  return feature == pair.selection && option == kFileOption;
}

// The wrapped handler decides first, and its refusal is returned without a profile check. One
// failing pair is enough to set the action code for the whole change; FindSolutions goes through
// both pairs and clears each failing one.
bool CCstHandler_ProFile::CheckSelectionAndReset(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                                 const std::string& option, CWhyCstInfo& why) {
  if (!GetWrappedHandler()->CheckSelectionAndReset(callerValue, callerCode, feature, option, why)) return false;
  for (const ProfilePair& pair : kProfilePairs) {
    if (!Concerns(pair, feature, option)) continue;
    WString path;
    if (CheckProfilePair(*m_dataMgr, pair, feature == pair.selection, path) != 0) {
      // The solutions clear it without asking.
      why.SetActionCode(CST_SILENTCHANGE);
      break;
    }
  }
  return true;
}

bool CCstHandler_ProFile::FindSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                        const std::string& option, CFinalSolutionsInfo& solutions) {
  if (!CCstHandler_Override::FindSolutions(callerValue, callerCode, feature, option, solutions)) return false;
  for (const ProfilePair& pair : kProfilePairs) {
    if (!Concerns(pair, feature, option)) continue;
    WString path;
    const int code = CheckProfilePair(*m_dataMgr, pair, feature == pair.selection, path);
    if (code == 0) continue;
    // Empties the path at once, whereas the selection goes out as a solution: the feature's first
    // "DefaultOption" value, not pair.fallback. Without such a value the selection gets no
    // solution here.
    SetOptionWide(*m_dataMgr, pair.path, WString());
    ShowProfileError(*m_dataMgr, m_owner, path, code);
    std::vector<std::string> defaults;
    if (SUCCEEDED(m_dataMgr->GetFeatureAttributeValues(pair.selection, "DefaultOption", defaults)) && !defaults.empty())
      solutions.SetSolution(pair.selection, defaults.front());
  }
  return true;
}

// The controls
// ---------------------------------------------------------------------------------------------

namespace {

// Replaces the holder the base made with one that asks the control's check.
template <class Handler>
void BindWithCheck(CCtrlBase& ctrl, std::unique_ptr<Handler>& handler) {
  IDataMgr* dataMgr = ctrl.GetDataMgr();
  // The control's member owns the handler and the new holder gets only a plain pointer, so the
  // handler must not be replaced while that holder is in use.
  handler = std::make_unique<Handler>(dataMgr->GetConstraintHandler(), dataMgr, ctrl.GetParentWnd());
  std::string feature;
  if (!dataMgr->GetFeature(ctrl.GetName(), feature)) feature.clear();
  ctrl.SetInfo(CDspInfo::Create(dataMgr, feature, handler.get()));
}

}  // namespace

CRadioButtons_ProFileSettings::~CRadioButtons_ProFileSettings() = default;

bool CRadioButtons_ProFileSettings::Create(CToolTip* toolTip) {
  // A handler that is present means Create has already succeeded, so a second call changes
  // nothing. Binding follows the base's Create, whose holder it replaces.
  if (m_handler) return true;
  if (!CRadioButtons::Create(toolTip)) return false;
  BindWithCheck(*this, m_handler);
  return true;
}

CComboBox_ProFile::~CComboBox_ProFile() = default;

bool CComboBox_ProFile::Create(CToolTip* toolTip) {
  if (m_handler) return true;
  if (!CComboBox::Create(toolTip)) return false;
  BindWithCheck(*this, m_handler);
  return true;
}

WString CComboBox_ProFile::StoredFileName() const {
  if (!m_info) return {};
  const ProfilePair* pair = PairOfSelection(m_info->GetFeatureName());
  return pair != nullptr ? ProfileFileName(ReadProfileWide(*m_dataMgr, pair->path)) : WString();
}

WString CComboBox_ProFile::GetValueText() const {
  if (!m_info) return {};
  const UINT current = m_info->GetSelIndex();
  const std::string& option = m_info->GetOptionKey(current);
  if (option == kFileOption) return StoredFileName();
  WString text;
  if (!GetOptionDisplayNameString(*m_dataMgr, m_info->GetFeatureName(), option, text)) text.clear();
  return text;
}

// Bit 1 or 4 in flags, or forced, rebuilds the rows; other flags only set the selection again. The
// file name is no option of the holder, so a changed name may arrive without a flag; the shown row
// is compared with it and bit 1 added when they differ.
void CComboBox_ProFile::Refresh(int flags, bool forced) {
  if (!m_info || m_window == nullptr) {
    CCtrlBase::Refresh(flags, forced);
    return;
  }
  const WString name = StoredFileName();
  const UINT current = m_info->GetSelIndex();
  if (m_info->GetOptionKey(current) == kFileOption) {
    const auto selected = static_cast<int>(SendMessageW(m_window, CB_GETCURSEL, 0, 0));
    if (selected >= 0) {
      const auto length = static_cast<int>(SendMessageW(m_window, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0));
      // CB_GETLBTEXTLEN leaves out the terminating null that CB_GETLBTEXT writes, hence the extra
      // character, cut off again below. An error of -1 is taken as length 0.
      WString shown(static_cast<size_t>(std::max(length, 0)) + 1, u'\0');
      SendMessageW(m_window, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(shown.data()));
      shown.resize(static_cast<size_t>(std::max(length, 0)));
      if (shown != name) flags |= 1;
    }
  }
  if ((flags & (1 | 4)) != 0 || forced) {
    SendMessageW(m_window, CB_RESETCONTENT, 0, 0);
    int largest = 0;
    for (UINT option = 0; option < m_info->GetOptionCount(); ++option) {
      if (m_info->GetOptionState(option) == kCtrlStateHidden) continue;
      const WString text = ItemText(option);
      if (text.empty()) continue;
      SendMessageW(m_window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      largest = std::max(largest, MeasureText(text));
    }
    if (!name.empty()) {
      SendMessageW(m_window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
      // A long file name widens the drop-down list when the switch says so.
      largest = std::max(largest, MeasureText(name));
    }
    ComputeDroppedWidth(largest);
  }
  if (flags != 0 || forced) {
    // Rows and options differ when hidden options get no row: of three options with the middle one
    // hidden, the third is on row 1, not 2. A selection that is hidden or past the options gives
    // -1, which leaves the box without a selected row.
    const bool listed = current < m_info->GetOptionCount() && m_info->GetOptionState(current) != kCtrlStateHidden;
    const WPARAM position =
        listed ? static_cast<WPARAM>(m_info->CountVisibleOptions(current)) : static_cast<WPARAM>(-1);
    SendMessageW(m_window, CB_SETCURSEL, position, 0);
  }
  CCtrlBase::Refresh(flags, forced);
  UpdateToolTipText();
}

LRESULT CButton_BrowseProFile::OnCommand(CMsgInfo* msg) {
  Browse();
  if (msg != nullptr) msg->PostUpdate();
  return 1;
}

void CButton_BrowseProFile::Browse() {
  const ProfilePair* pair = PairOfButton(m_name);
  if (pair == nullptr) return;
  CCommOpenFileDlg dialog(m_window != nullptr ? m_window : m_dialog, m_dataMgr);
  dialog.SetFlags(kBrowseFlags);
  const WString firstPattern = ProfileDescriptionString(*m_dataMgr, kFirstFilterPatternId);
  const WString secondPattern = ProfileDescriptionString(*m_dataMgr, kSecondFilterPatternId);
  dialog.AddFilter(ProfileFilterText(*m_dataMgr, kFirstFilterTextId, firstPattern), firstPattern);
  dialog.AddFilter(ProfileFilterText(*m_dataMgr, kSecondFilterTextId, secondPattern), secondPattern);
  WCHAR system[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  // GetSystemDirectoryW returns 0 on failure and the needed size when the buffer is too small, so
  // both cases leave the start folder unset.
  if (length != 0 && length < MAX_PATH) dialog.SetFolder(WString(system, length) + W("\\Spool\\Drivers\\Color"));
  WString title;
  if (GetFeatureDisplayNameString(*m_dataMgr, "ProFileBrowseTitle", title)) dialog.SetTitle(title);
  for (;;) {
    WString folder;
    WString file;
    if (!dialog.Show(folder, file)) return;
    // A missing folder or name gives an empty path. If that fails the check, ShowProfileError
    // finds no backslash and stays silent, and the dialog simply opens again.
    const WString path = folder.empty() || file.empty() ? WString() : JoinFolderAndName(folder, file);
    const int code = CheckProfileFile(*m_dataMgr, pair->path, path);
    if (code == 0) {
      // The path goes in before the selection, so "FileName" is not newly selected while an older
      // path is still stored.
      SetOptionWide(*m_dataMgr, pair->path, path);
      m_dataMgr->SetOptionString(pair->selection, kFileOption);
      return;
    }
    ShowProfileError(*m_dataMgr, m_dialog, path, code);
  }
}

}  // namespace Otpf
