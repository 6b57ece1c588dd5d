/*
 * Runs a dialog or property page whose controls come from the device description.
 * DispatchToDisplay binds the window to its display at WM_INITDIALOG and hands messages to
 * OnMessage, wrapped in a CMsgInfo. CreateControls walks the layout and fills m_controls, the list
 * that the handlers, refresh, validation and cancel work through. AttachWnd has to come before
 * CreateControls, because the controls are given the window and its tool tip, and InitControls
 * comes after both.
 */
#include "ui/display/DspBasic.h"

#include <algorithm>
#include <list>
#include <stdexcept>
#include <utility>

#include <htmlhelp.h>
#include "ui/display/CtrCreator.h"

namespace Otpf {

// `initial` counts only for WM_INITDIALOG; later messages find their display through the pointer
// that AttachWnd stored in the window. Messages that reach a dialog before WM_INITDIALOG, such as
// WM_SETFONT, find no pointer yet and return 0, which leaves them to the dialog manager.
INT_PTR DispatchToDisplay(CDspBasic* initial, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CDspBasic* display = initial;
  if (message == WM_INITDIALOG) {
    if (display == nullptr) return 0;
    display->AttachWnd(window);
  } else {
    display = reinterpret_cast<CDspBasic*>(GetWindowLongPtrW(window, DWLP_USER));
  }
  if (display == nullptr) return 0;
  CMsgInfo msg(message, wParam, lParam, window);
  // A C++ exception must not unwind through the system code that called the dialog procedure, so a
  // failing handler ends as "not handled".
  try {
    return display->OnMessage(&msg);
  } catch (const std::exception&) {
    return 0;
  }
}

// Several controls may ask for a refresh while handling one message; the flag turns that into one
// kMsgUpdate. It is posted and not sent, so the refresh runs after the current handler has
// returned.
void CMsgInfo::PostUpdate() {
  if (m_updatePosted || m_window == nullptr) return;
  PostMessageW(m_window, kMsgUpdate, 0, 0);
  m_updatePosted = true;
}

HWND CMsgInfo::GetTargetWnd() const {
  switch (m_message) {
    case WM_NOTIFY: {
      // Only a tool tip names a window in idFrom (TTF_IDISHWND).
      const auto* header = reinterpret_cast<const NMHDR*>(m_lParam);
      return header != nullptr && header->code == TTN_GETDISPINFOW ? reinterpret_cast<HWND>(header->idFrom) : nullptr;
    }
    case WM_HELP: {
      const auto* help = reinterpret_cast<const HELPINFO*>(m_lParam);
      return help != nullptr ? reinterpret_cast<HWND>(help->hItemHandle) : nullptr;
    }
    case WM_CONTEXTMENU: {
      // The window the user right-clicked; on the dialog itself, the shown
      // child under the cursor.
      const auto window = reinterpret_cast<HWND>(m_wParam);
      if (window != m_window || m_window == nullptr) return window;
      // Screen coordinates are signed: on a monitor left of the primary, x = -10 arrives as the
      // word 65526, and the cast to SHORT restores -10.
      POINT point{static_cast<SHORT>(LOWORD(m_lParam)), static_cast<SHORT>(HIWORD(m_lParam))};
      ScreenToClient(m_window, &point);
      const HWND child = ChildWindowFromPointEx(m_window, point, CWP_SKIPINVISIBLE);
      return child != nullptr ? child : m_window;
    }
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORSTATIC:
      // The sender's handle is in lParam. It is null for a command from a menu or accelerator, so
      // FindCtrl can then match by id only.
      return reinterpret_cast<HWND>(m_lParam);
    default:
      return nullptr;
  }
}

// Returns 0 for messages that carry no control id; FindCtrl takes 0 as "no id" and never matches
// on it.
UINT CMsgInfo::GetCtrlId() const {
  switch (m_message) {
    case WM_DRAWITEM:
      return static_cast<UINT>(m_wParam);
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(m_lParam);
      return header != nullptr ? static_cast<UINT>(header->idFrom) : 0;
    }
    case WM_COMMAND:
      return LOWORD(m_wParam);
    default:
      return 0;
  }
}

// A description may leave out any of these entries, so each lookup is allowed to fail and the
// display is still built, with no help topic or title if need be.
CDspBasic::CDspBasic(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission)
    : CDspBase(info, dataMgr, std::move(name), permission) {
  WString modules;
  UINT32 id = 0;
  if (GetLayoutResource(m_name, "Resource", modules, id)) m_resourceId = id;
  try {
    m_helpTopic = m_dataMgr->GetLayoutAttrID("*HelpTopic:", m_name);
  } catch (const std::exception&) {
    m_helpTopic.clear();
  }
  // The title's string: "*rcNameID:", or the "*Title:" that the family's
  // tabs and dialogs carry.
  for (const char* kind : {"Name", "Title"}) {
    modules.clear();
    id = 0;
    if (GetLayoutResource(m_name, kind, modules, id) && id != 0 && m_dataMgr->LoadStringFromList(modules, id, m_title) &&
        !m_title.empty())
      break;
  }
}

bool CDspBasic::GetLayoutResource(const std::string& name, const char* kind, WString& modules, UINT32& id) {
  try {
    return m_dataMgr->GetResource(name, kind, modules, id);
  } catch (const std::exception&) {
    return false;
  }
}

// The controls go first, while the other members are still alive, because AddCtrl gave them a
// pointer to m_toolTip.
CDspBasic::~CDspBasic() { m_controls.clear(); }

const std::string& CDspBasic::SetInitialFocusName(const std::string& name) {
  m_initialFocus = name;
  return m_initialFocus;
}

// Takes ownership. A control whose Create fails is destroyed on return and never joins m_controls,
// so no handler will see it. Without a tool tip window the control is created with a null tool
// tip.
void CDspBasic::AddCtrl(std::unique_ptr<CCtrlBase> control) {
  if (!control) return;
  const bool tip = control->UseToolTip() && m_toolTip.GetWnd() != nullptr;
  if (!control->Create(tip ? &m_toolTip : nullptr)) return;
  m_controls.push_back(std::move(control));
}

void CDspBasic::AttachWnd(HWND window) {
  m_window = window;
  // The window holds a plain pointer and does not own the display, so the display must live as
  // long as messages can arrive.
  SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(this));
  m_toolTip.Create(window, 256);
}

void CDspBasic::CreateControls() {
  std::list<std::string> names;
  try {
    m_dataMgr->EnumLayout(m_name, names, false);
  } catch (const std::exception&) {
    return;
  }
  // The layout lists a page's direct items; the controls that a group
  // holds are items of the group, and they are on the page too. Groups nest
  // only as deep as the description writes them; the walk stops at a bound.
  constexpr size_t kMaxControls = 4096;
  // The list serves as a queue: push_back on a std::list keeps iterators valid, so the loop also
  // reaches the names it appends. A page with G and B, where G holds C, yields G, B, C.
  for (auto it = names.begin(); it != names.end() && names.size() < kMaxControls; ++it) {
    std::list<std::string> children;
    try {
      if (!m_dataMgr->EnumLayout(*it, children, false)) continue;
    } catch (const std::exception&) {
      continue;
    }
    // A name already listed is not added again, so each control is made once and groups that refer
    // to each other cannot keep the walk going.
    for (const std::string& child : children)
      if (std::find(names.begin(), names.end(), child) == names.end()) names.push_back(child);
  }
  // A registered factory replaces CCtrCreator for the whole page; the two are never mixed.
  if (const DisplayServices services = GetDisplayServices(); services.createControl) {
    for (const std::string& name : names)
      AddCtrl(services.createControl(m_info, m_dataMgr, name, m_window, m_name, m_userData));
    return;
  }
  CCtrCreator creator(m_info, m_dataMgr);
  for (const std::string& name : names) AddCtrl(creator.CreateCtrl(name, m_window, m_name, m_userData));
}

INT_PTR CDspBasic::OnMessage(CMsgInfo* msg) {
  switch (msg->GetMessage()) {
    case WM_DESTROY: return OnDestroy(msg);
    case WM_DRAWITEM: return OnDrawItem(msg);
    case WM_NOTIFY: return OnNotify(msg);
    case WM_HELP: return OnHelp(msg);
    case WM_CONTEXTMENU: return OnContextMenu(msg);
    // The controls' result is dropped for WM_COMMAND and WM_HSCROLL, and the dialog procedure
    // returns 0 for both.
    case WM_COMMAND: OnCommand(msg); return 0;
    case WM_HSCROLL: OnHScroll(msg); return 0;
    case WM_CTLCOLORSTATIC: return OnCtlColorStatic(msg);
    // A palette change is treated as a full refresh, the same as a posted update.
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
    case kMsgUpdate: return OnUpdate(msg);
    case kMsgHotKeys: SaveHotKeyTable(); return 0;
    default: return 0;
  }
}

INT_PTR CDspBasic::OnNotify(CMsgInfo* msg) {
  const auto* header = reinterpret_cast<const NMHDR*>(msg->GetLParam());
  if (header == nullptr) return 0;
  switch (header->code) {
    case NM_CLICK: return OnClick(msg);
    case NM_DBLCLK: return OnDblClick(msg);
    case LVN_ITEMCHANGED: return OnItemChanged(msg);
    case LVN_KEYDOWN: return OnKeyDown(msg);
    case TTN_GETDISPINFOW: return OnGetToolTipText(msg);
    case UDN_DELTAPOS: return OnDeltaPos(msg);
    case DTN_DATETIMECHANGE: return OnDateTimeChange(msg);
    default: return 0;
  }
}

INT_PTR CDspBasic::OnUpdate(CMsgInfo*) {
  // The feature states are recomputed before any control updates, so that no control shows a stale
  // state. Every control is updated, and their result bits are merged with OR.
  m_dataMgr->UpdateFeatureStates();
  INT_PTR bits = 0;
  for (const auto& control : m_controls) bits |= static_cast<INT_PTR>(control->Update());
  return bits;
}

// Joins the texts in the order of m_controls and overwrites the whole "HotKeyTable" option.
void CDspBasic::SaveHotKeyTable() {
  std::string table;
  for (const auto& control : m_controls) {
    table += control->GetHotKeyText();
  }
  m_dataMgr->SetOptionString("HotKeyTable", table);
}

// The handlers from here on differ only in the control method they pass to Forward. A new event
// needs its case in OnMessage or OnNotify as well as a handler here.
INT_PTR CDspBasic::OnDrawItem(CMsgInfo* msg) {
  return Forward(msg, [msg](CCtrlBase& c) { return c.OnDrawItem(msg); });
}
INT_PTR CDspBasic::OnCommand(CMsgInfo* msg) { return Forward(msg, [msg](CCtrlBase& c) { return c.OnCommand(msg); }); }
INT_PTR CDspBasic::OnHScroll(CMsgInfo* msg) { return Forward(msg, [msg](CCtrlBase& c) { return c.OnHScroll(msg); }); }
INT_PTR CDspBasic::OnDateTimeChange(CMsgInfo* msg) {
  return Forward(msg, [msg](CCtrlBase& c) { return c.OnDateTimeChange(msg); });
}
INT_PTR CDspBasic::OnDeltaPos(CMsgInfo* msg) { return Forward(msg, [msg](CCtrlBase& c) { return c.OnDeltaPos(msg); }); }
INT_PTR CDspBasic::OnClick(CMsgInfo* msg) { return Forward(msg, [msg](CCtrlBase& c) { return c.OnClick(msg); }); }
INT_PTR CDspBasic::OnDblClick(CMsgInfo* msg) { return Forward(msg, [msg](CCtrlBase& c) { return c.OnDblClick(msg); }); }
INT_PTR CDspBasic::OnItemChanged(CMsgInfo* msg) {
  return Forward(msg, [msg](CCtrlBase& c) { return c.OnItemChanged(msg); });
}
INT_PTR CDspBasic::OnKeyDown(CMsgInfo* msg) { return Forward(msg, [msg](CCtrlBase& c) { return c.OnKeyDown(msg); }); }
INT_PTR CDspBasic::OnGetToolTipText(CMsgInfo* msg) {
  return Forward(msg, [msg](CCtrlBase& c) { return c.GetToolTipText(msg); });
}
INT_PTR CDspBasic::OnCtlColorStatic(CMsgInfo* msg) {
  return Forward(msg, [msg](CCtrlBase& c) { return c.OnCtlColorStatic(msg); });
}

// The result follows the rule for WM_INITDIALOG: 1 lets the dialog manager set the default focus,
// 0 says that the focus was set here. An initial focus name without a resource falls back to 1.
INT_PTR CDspBasic::InitControls(CMsgInfo*) {
  for (const auto& control : m_controls) control->Init();
  if (m_initialFocus.empty()) return 1;
  WString modules;
  UINT32 id = 0;
  if (!GetLayoutResource(m_initialFocus, "Resource", modules, id)) return 1;
  SetFocus(GetDlgItem(m_window, static_cast<int>(id)));
  return 0;
}

INT_PTR CDspBasic::OnDestroy(CMsgInfo*) {
  WString help;
  if (m_info == nullptr || !m_info->GetHelpFileName(help)) return 0;
  // HTML Help names a window as "file>window". Help is closed only if this file's main window is
  // open, because HH_CLOSE_ALL closes every help window the program has opened.
  const WString mainWindow = help + W(">main");
  if (HtmlHelpW(GetDesktopWindow(), mainWindow.c_str(), HH_GET_WIN_HANDLE, 0) != nullptr)
    HtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL, 0);
  return 0;
}

INT_PTR CDspBasic::OnContextMenu(CMsgInfo* msg) {
  CCtrlBase* control = FindCtrl(msg);
  // A click on a control's title counts as a click on the control, but only if no control matches
  // directly.
  if (control == nullptr) control = FindCtrlByTitle(msg);
  return control != nullptr ? static_cast<INT_PTR>(control->OnContextMenu(msg)) : 0;
}

INT_PTR CDspBasic::OnHelp(CMsgInfo* msg) {
  CCtrlBase* control = FindCtrl(msg);
  if (control == nullptr) control = FindCtrlByTitle(msg);
  return control != nullptr ? static_cast<INT_PTR>(control->OnHelp(msg)) : 0;
}

bool CDspBasic::IsInputValid(CMsgInfo*) {
  std::string current;
  m_dataMgr->GetOptionString("CurrentDisplay", current);
  // Controls that defer their validation are checked only while this display is the current one.
  // The first control that fails ends the check, so those after it are not asked.
  const bool isCurrent = current == m_name;
  for (const auto& control : m_controls)
    if ((isCurrent || !control->DefersValidation()) && !control->Validate()) return false;
  return true;
}

bool CDspBasic::Cancel(CMsgInfo*) {
  for (const auto& control : m_controls) control->Cancel();
  return true;
}

// A null window and an id of 0 mean that the message carries none, so neither can match. If
// several controls match, the one created first wins.
CCtrlBase* CDspBasic::FindCtrl(CMsgInfo* msg) {
  const UINT id = msg->GetCtrlId();
  const HWND window = msg->GetTargetWnd();
  for (const auto& control : m_controls)
    if ((window != nullptr && control->IsCtrlWnd(window)) || (id != 0 && control->IsCtrlId(static_cast<int>(id))))
      return control.get();
  return nullptr;
}

CCtrlBase* CDspBasic::FindCtrlByTitle(CMsgInfo* msg) {
  const HWND window = msg->GetTargetWnd();
  for (const auto& control : m_controls)
    if (control->IsTitleWnd(window)) return control.get();
  return nullptr;
}

// Puts "Units" back to the first value of its "DefaultOption". Nothing is written when the default
// is missing, the option cannot be read, or the two already agree.
void CDspBasic::ApplyUnits() {
  std::vector<std::string> defaults;
  std::string units;
  if (FAILED(m_dataMgr->GetFeatureAttributeValues("Units", "DefaultOption", defaults)) || defaults.empty()) return;
  if (FAILED(m_dataMgr->GetOptionString("Units", units))) return;
  if (units != defaults.front()) m_dataMgr->SetOptionString("Units", defaults.front());
}

}  // namespace Otpf
