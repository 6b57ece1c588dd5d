// Dialogs: made from extended templates, run modally or not, with the
// dialog manager's keyboard handling and its item helpers.

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <span>
#include <tuple>
#include <vector>

#include "pal/base/path.h"
#include <libloaderapi.h>
#include <resourceapi.h>
#include <winbase.h>
#include "pal/user32/dlgtemplate.h"
#include "pal/user32/scripteduser.h"
#include "pal/user32/window_internal.h"

using pal::detail::DialogState;
using pal::detail::LockedFind;
using pal::detail::StyleOf;

namespace {

// Dialog base units follow from the template font as Windows computes them:
// vertical, the font's cell height (tmHeight); horizontal, the width of the
// 52 letters "A".."Z" "a".."z" divided by 26, plus one, halved. The cell
// height and the letters' width per em come from each typeface's published
// metrics (ascent plus descent, and the advance widths of the letters).
struct TypefaceMetrics {
  const char16_t* face;
  int cellPermille;     // tmHeight per em
  int lettersPermille;  // width of the 52 letters per em
};
constexpr std::array<TypefaceMetrics, 7> kTypefaces = {{
    {u"MS Shell Dlg", 1207, 29000},
    {u"MS Shell Dlg 2", 1207, 29000},
    {u"Tahoma", 1207, 29000},
    {u"Microsoft Sans Serif", 1132, 29500},
    {u"MS Sans Serif", 1132, 29500},
    {u"Segoe UI", 1330, 28600},
    {u"Arial", 1150, 28000},
}};

// The system font's base units, for templates without DS_SETFONT.
constexpr int kSystemBaseX = 8;
constexpr int kSystemBaseY = 16;

int DisplayDpiY() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// The template font of a DS_SETFONT dialog, which the dialog manager gives
// the dialog and each of its controls (WM_SETFONT). One font per face, size,
// style and display resolution serves every dialog of the process: a
// program shows a handful of them, and none is freed under a live window.
HFONT TemplateFont(const pal::dlg::DialogTemplate& dialog) {
  static std::mutex lock;
  static std::map<std::tuple<WString, WORD, WORD, BYTE, int>, HFONT> fonts;
  const int dpi = DisplayDpiY();
  std::lock_guard guard(lock);
  HFONT& font = fonts[{dialog.typeface, dialog.pointSize, dialog.weight, dialog.italic, dpi}];
  if (font == nullptr) {
    LOGFONTW description{};
    description.lfHeight = -MulDiv(dialog.pointSize, dpi, 72);
    description.lfWeight = dialog.weight;
    description.lfItalic = dialog.italic;
    description.lfCharSet = dialog.charset;
    const size_t length = std::min<size_t>(dialog.typeface.size(), LF_FACESIZE - 1);
    std::copy_n(dialog.typeface.begin(), length, description.lfFaceName);
    font = CreateFontIndirectW(&description);
  }
  return font;
}

void BaseUnitsOf(const pal::dlg::DialogTemplate& dialog, int& baseX, int& baseY) {
  baseX = kSystemBaseX;
  baseY = kSystemBaseY;
  if (!(dialog.style & DS_SETFONT) || dialog.pointSize == 0) return;
  const TypefaceMetrics* metrics = &kTypefaces[0];
  for (const auto& entry : kTypefaces)
    if (pal::path::EqualNoCase(entry.face, dialog.typeface)) metrics = &entry;
  // The font's em in pixels at the display's dots per inch, as CreateFont
  // makes it from lfHeight = -MulDiv(points, dpi, 72).
  const int em = MulDiv(dialog.pointSize, DisplayDpiY(), 72);
  baseY = MulDiv(em, metrics->cellPermille, 1000);
  const int letters = MulDiv(em, metrics->lettersPermille, 1000);
  baseX = (letters / 26 + 1) / 2;
}

LPCWSTR ItemClass(const pal::dlg::SzOrOrd& field) {
  if (!field.isOrdinal) return field.text.c_str();
  switch (field.ordinal) {
    case pal::dlg::kClassButton: return u"Button";
    case pal::dlg::kClassEdit: return u"Edit";
    case pal::dlg::kClassStatic: return u"Static";
    case pal::dlg::kClassListBox: return u"ListBox";
    case pal::dlg::kClassScrollBar: return u"ScrollBar";
    case pal::dlg::kClassComboBox: return u"ComboBox";
    default: return MAKEINTATOM(field.ordinal);
  }
}

DialogState* StateOf(HWND hwnd) {
  auto window = LockedFind(hwnd);
  if (!window) return nullptr;
  if (!window->dialog) window->dialog = std::make_unique<DialogState>();
  return window->dialog.get();
}

// Position and size are converted each on its own, as the dialog manager does.
RECT DialogUnitsToPixels(SHORT x, SHORT y, SHORT cx, SHORT cy, int baseX, int baseY) {
  const int left = MulDiv(x, baseX, 4);
  const int top = MulDiv(y, baseY, 8);
  return RECT{left, top, left + MulDiv(cx, baseX, 4), top + MulDiv(cy, baseY, 8)};
}

HWND CreateFromTemplate(HINSTANCE instance, const pal::dlg::DialogTemplate& dialog, HWND parent, DLGPROC proc,
                        LPARAM param, bool modal) {
  int baseX = 0;
  int baseY = 0;
  BaseUnitsOf(dialog, baseX, baseY);
  const RECT rect = DialogUnitsToPixels(dialog.x, dialog.y, dialog.cx, dialog.cy, baseX, baseY);
  LPCWSTR className = u"#32770";
  if (dialog.windowClass.isOrdinal)
    className = MAKEINTATOM(dialog.windowClass.ordinal);
  else if (!dialog.windowClass.text.empty())
    className = dialog.windowClass.text.c_str();
  DWORD style = dialog.style;
  if (modal) style &= ~WS_VISIBLE;
  HWND hwnd = CreateWindowExW(dialog.exStyle, className, dialog.title.c_str(), style & ~WS_VISIBLE, rect.left, rect.top,
                              rect.right - rect.left, rect.bottom - rect.top, parent, nullptr, instance, nullptr);
  if (!hwnd) return nullptr;
  DialogState* state = StateOf(hwnd);
  state->baseX = baseX;
  state->baseY = baseY;
  state->modal = modal;
  state->typeface = dialog.typeface;
  state->pointSize = dialog.pointSize;
  SetWindowLongPtrW(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  HFONT font = (dialog.style & DS_SETFONT) && dialog.pointSize != 0 ? TemplateFont(dialog) : nullptr;
  if (font != nullptr) {
    if (auto window = LockedFind(hwnd)) window->font = font;
  }

  for (const auto& item : dialog.items) {
    const RECT itemRect = DialogUnitsToPixels(item.x, item.y, item.cx, item.cy, baseX, baseY);
    const WString title = item.title.isOrdinal ? WString() : item.title.text;
    LPVOID data = item.creationData.empty() ? nullptr : const_cast<BYTE*>(item.creationData.data());
    HWND control = CreateWindowExW(item.exStyle | WS_EX_NOPARENTNOTIFY, ItemClass(item.windowClass), title.c_str(),
                                   item.style | WS_CHILD, itemRect.left, itemRect.top, itemRect.right - itemRect.left,
                                   itemRect.bottom - itemRect.top, hwnd,
                                   reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(item.id)), instance, data);
    if (control && font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (!control && !(dialog.style & 0x0010)) {  // DS_NOFAILCREATE
      DWORD error = GetLastError();
      DestroyWindow(hwnd);
      SetLastError(error ? error : ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE);
  LRESULT setFocus = SendMessageW(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!IsWindow(hwnd)) return nullptr;
  if (setFocus && first && IsWindow(first)) SetFocus(first);
  if (!modal && (dialog.style & WS_VISIBLE)) ShowWindow(hwnd, SW_SHOWNORMAL);
  return hwnd;
}

std::optional<pal::dlg::DialogTemplate> TemplateOf(LPCDLGTEMPLATEW lpTemplate) {
  return pal::dlg::ReadDialogTemplateInMemory(lpTemplate);
}

std::optional<pal::dlg::DialogTemplate> TemplateOf(HINSTANCE instance, LPCWSTR name) {
  return pal::dlg::LoadDialogTemplate(instance, name);
}

HWND RootOwner(HWND parent) {
  if (!parent) return nullptr;
  HWND root = GetAncestor(parent, GA_ROOT);
  return root ? root : parent;
}

INT_PTR RunModal(HINSTANCE instance, const pal::dlg::DialogTemplate& dialog, HWND parent, DLGPROC proc, LPARAM param) {
  HWND owner = RootOwner(parent);
  HWND hwnd = CreateFromTemplate(instance, dialog, owner, proc, param, true);
  if (!hwnd) return -1;
  const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  DialogState* state = StateOf(hwnd);
  if (state && !state->ended) ShowWindow(hwnd, SW_SHOWNORMAL);
  const bool finished = pal::RunModalLoop(hwnd, [hwnd] {
    DialogState* current = IsWindow(hwnd) ? StateOf(hwnd) : nullptr;
    return !current || current->ended;
  });
  INT_PTR result = -1;
  if (IsWindow(hwnd)) {
    state = StateOf(hwnd);
    if (finished && state->ended) result = state->result;
  }
  if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(hwnd)) DestroyWindow(hwnd);
  return result;
}

bool IsSpecialDialogResult(UINT msg) {
  switch (msg) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
      return true;
    default:
      return false;
  }
}

DWORD ExStyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)); }

// The dialog manager looks at the control's own styles, so a dialog that is
// not shown yet still has its tab order.
bool Usable(HWND hwnd) { return (StyleOf(hwnd) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE; }

// The dialog's controls in tab order; a child with WS_EX_CONTROLPARENT (a
// property-sheet page) gives its own controls in its place.
void TabOrder(HWND parent, std::vector<HWND>& out, int depth = 0) {
  if (depth > 16) return;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (ExStyleOf(child) & WS_EX_CONTROLPARENT) {
      if (Usable(child)) TabOrder(child, out, depth + 1);
      continue;
    }
    out.push_back(child);
  }
}

}  // namespace

HWND CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW lpTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM lParamInit) {
  auto dialog = TemplateOf(lpTemplate);
  if (!dialog) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateFromTemplate(hInstance, *dialog, hWndParent, lpDialogFunc, lParamInit, false);
}

HWND CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
  auto dialog = TemplateOf(hInstance, lpTemplateName);
  if (!dialog) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return CreateFromTemplate(hInstance, *dialog, hWndParent, lpDialogFunc, dwInitParam, false);
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  auto dialog = TemplateOf(hDialogTemplate);
  if (!dialog) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  return RunModal(hInstance, *dialog, hWndParent, lpDialogFunc, dwInitParam);
}

INT_PTR DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
  SetLastError(ERROR_SUCCESS);
  auto dialog = TemplateOf(hInstance, lpTemplateName);
  if (!dialog) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return -1;
  }
  return RunModal(hInstance, *dialog, hWndParent, lpDialogFunc, dwInitParam);
}

BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
  if (!IsWindow(hDlg)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  DialogState* state = StateOf(hDlg);
  state->ended = true;
  state->result = nResult;
  if (state->modal) {
    // The owner is enabled before the dialog goes, as Windows does.
    HWND owner = GetWindow(hDlg, GW_OWNER);
    if (owner) EnableWindow(owner, TRUE);
    ShowWindow(hDlg, SW_HIDE);
  }
  return TRUE;
}

LRESULT DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (Msg == WM_NCCREATE) StateOf(hDlg);
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hDlg, DWLP_DLGPROC));
  if (proc) {
    INT_PTR handled = proc(hDlg, Msg, wParam, lParam);
    if (!IsWindow(hDlg)) return handled;
    if (handled) return IsSpecialDialogResult(Msg) ? handled : GetWindowLongPtrW(hDlg, DWLP_MSGRESULT);
  }
  switch (Msg) {
    case WM_INITDIALOG:
      return 0;
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hDlg, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) return 0;
      PostMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case DM_GETDEFID: {
      DialogState* state = StateOf(hDlg);
      return state ? MAKELONG(state->defaultId, DC_HASDEFID) : 0;
    }
    case DM_SETDEFID: {
      if (DialogState* state = StateOf(hDlg)) state->defaultId = static_cast<WORD>(wParam);
      return TRUE;
    }
    case WM_NEXTDLGCTL: {
      HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                   : GetNextDlgTabItem(hDlg, GetFocus(), wParam ? TRUE : FALSE);
      if (target) {
        SetFocus(target);
        if (DialogState* state = StateOf(hDlg)) state->lastFocus = target;
        // An edit control that gets the focus by the keyboard selects its text.
        if (SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(target, EM_SETSEL, 0, -1);
      }
      return 0;
    }
    case WM_SETFOCUS: {
      DialogState* state = StateOf(hDlg);
      HWND target = state && state->lastFocus && IsChild(hDlg, state->lastFocus) ? state->lastFocus
                                                                                : GetNextDlgTabItem(hDlg, nullptr, FALSE);
      if (target) SetFocus(target);
      return 0;
    }
    case WM_ERASEBKGND:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return 0;
    default:
      return DefWindowProcW(hDlg, Msg, wParam, lParam);
  }
}

namespace {

// The character after a caption's first single '&' ("&&" is a literal
// ampersand), upper-cased for the Latin letters; 0 when it has none.
WCHAR MnemonicOf(HWND control) {
  WCHAR text[256] = {};
  const int length = GetWindowTextW(control, text, 256);
  for (int i = 0; i + 1 < length; ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] == u'&') {
      ++i;
      continue;
    }
    const WCHAR c = text[i + 1];
    return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c;
  }
  return 0;
}

bool IsClass(HWND window, const char16_t* name) {
  WCHAR own[32] = {};
  GetClassNameW(window, own, 32);
  for (size_t i = 0;; ++i) {
    const auto lower = [](WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c - u'A' + u'a') : c; };
    if (lower(own[i]) != lower(name[i])) return false;
    if (own[i] == 0) return true;
  }
}

// The controls of the dialog in the order the dialog manager walks them,
// the controls of the pages and other dialogs inside it in their place;
// hidden ones are left out.
void DialogControls(HWND parent, std::vector<HWND>& out) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    const bool container = IsClass(child, u"#32770") || (GetWindowLongPtrW(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    if (container)
      DialogControls(child, out);
    else
      out.push_back(child);
  }
}

// Whether the control's caption can mark a key: an enabled button or
// static whose text is not shown as it stands (SS_NOPREFIX).
bool CarriesMnemonic(HWND control) {
  if (!IsWindowEnabled(control)) return false;
  if (IsClass(control, u"Button")) return true;
  return IsClass(control, u"Static") && !(StyleOf(control) & SS_NOPREFIX);
}

// A label's mnemonic goes to the control after it: the next sibling that
// is not a label or group box, when that one can take the focus.
HWND LabelledControl(HWND label) {
  for (HWND next = GetWindow(label, GW_HWNDNEXT); next; next = GetWindow(next, GW_HWNDNEXT)) {
    if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_STATIC) continue;
    return IsWindowVisible(next) && IsWindowEnabled(next) ? next : nullptr;
  }
  return nullptr;
}

// Alt+key, or a plain key where the focus takes no characters: the first
// control after the focus (round the dialog) whose caption marks that key.
// A label moves the focus to the control it labels; a button gets the
// focus and is clicked, as a press of its key would click it.
bool RunMnemonic(HWND hDlg, WCHAR key) {
  if (key >= u'a' && key <= u'z') key = static_cast<WCHAR>(key - u'a' + u'A');
  if (key == 0 || key == u' ') return false;
  std::vector<HWND> controls;
  DialogControls(hDlg, controls);
  HWND focus = GetFocus();
  const auto at = std::find_if(controls.begin(), controls.end(), [&](HWND c) { return c == focus || IsChild(c, focus); });
  const size_t start = at == controls.end() ? 0 : static_cast<size_t>(at - controls.begin()) + 1;
  for (size_t n = 0; n < controls.size(); ++n) {
    HWND control = controls[(start + n) % controls.size()];
    if (!CarriesMnemonic(control) || MnemonicOf(control) != key) continue;
    const UINT code = static_cast<UINT>(SendMessageW(control, WM_GETDLGCODE, 0, 0));
    HWND owner = GetParent(control);
    if (code & DLGC_STATIC) {
      HWND target = LabelledControl(control);
      if (target) SendMessageW(owner, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
      return true;
    }
    SendMessageW(owner, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    // The focus did not get there (the control it left kept it): nothing
    // is pressed.
    if (GetFocus() == control) SendMessageW(control, BM_CLICK, 0, 0);
    return true;
  }
  return false;
}

}  // namespace

BOOL IsDialogMessageW(HWND hDlg, LPMSG lpMsg) {
  if (!hDlg || !lpMsg) return FALSE;
  if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd)) return FALSE;
  const UINT code = lpMsg->hwnd ? static_cast<UINT>(SendMessageW(lpMsg->hwnd, WM_GETDLGCODE, lpMsg->wParam,
                                                                  reinterpret_cast<LPARAM>(lpMsg)))
                                : 0;
  if (lpMsg->message == WM_KEYDOWN && !(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) {
    switch (lpMsg->wParam) {
      case VK_TAB:
        if (code & DLGC_WANTTAB) break;
        SendMessageW(hDlg, WM_NEXTDLGCTL, 0, 0);
        return TRUE;
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN: {
        if (code & DLGC_WANTARROWS) break;
        const BOOL previous = lpMsg->wParam == VK_LEFT || lpMsg->wParam == VK_UP;
        HWND next = GetNextDlgGroupItem(hDlg, GetFocus(), previous);
        if (next) {
          SetFocus(next);
          if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessageW(next, BM_CLICK, 0, 0);
        }
        return TRUE;
      }
      case VK_RETURN: {
        HWND focus = GetFocus();
        UINT focusCode = focus ? static_cast<UINT>(SendMessageW(focus, WM_GETDLGCODE, 0, 0)) : 0;
        int id = (focusCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) ? GetDlgCtrlID(focus)
                                                                          : LOWORD(SendMessageW(hDlg, DM_GETDEFID, 0, 0));
        HWND button = GetDlgItem(hDlg, id);
        if (button && !IsWindowEnabled(button)) return TRUE;
        SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return TRUE;
      }
      case VK_ESCAPE: {
        HWND button = GetDlgItem(hDlg, IDCANCEL);
        if (button && !IsWindowEnabled(button)) return TRUE;
        SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return TRUE;
      }
      default:
        break;
    }
  }
  if (lpMsg->message == WM_CHAR && !(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) {
    // Tab, Enter and Escape characters were taken with their keys.
    if (lpMsg->wParam == u'\t' || lpMsg->wParam == u'\r' || lpMsg->wParam == 0x1B) return TRUE;
    if (RunMnemonic(hDlg, static_cast<WCHAR>(lpMsg->wParam))) return TRUE;
  }
  if (lpMsg->message == WM_SYSCHAR && !(code & DLGC_WANTMESSAGE)) {
    if (RunMnemonic(hDlg, static_cast<WCHAR>(lpMsg->wParam))) return TRUE;
  }
  DispatchMessageW(lpMsg);
  return TRUE;
}

BOOL MapDialogRect(HWND hDlg, LPRECT lpRect) {
  if (!lpRect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto window = LockedFind(hDlg);
  if (!window || !window->dialog) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const int baseX = window->dialog->baseX;
  const int baseY = window->dialog->baseY;
  lpRect->left = MulDiv(lpRect->left, baseX, 4);
  lpRect->right = MulDiv(lpRect->right, baseX, 4);
  lpRect->top = MulDiv(lpRect->top, baseY, 8);
  lpRect->bottom = MulDiv(lpRect->bottom, baseY, 8);
  return TRUE;
}

LONG GetDialogBaseUnits() { return MAKELONG(kSystemBaseX, kSystemBaseY); }

LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item ? SendMessageW(item, Msg, wParam, lParam) : 0;
}

BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item ? SetWindowTextW(item, lpString) : FALSE;
}

UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  if (!item) {
    if (lpString && cchMax > 0) lpString[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(item, lpString, cchMax));
}

BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
  const std::string digits = bSigned ? std::to_string(static_cast<int>(uValue)) : std::to_string(uValue);
  return SetDlgItemTextW(hDlg, nIDDlgItem, WString(digits.begin(), digits.end()).c_str());
}

UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
  if (lpTranslated) *lpTranslated = FALSE;
  WCHAR buffer[64] = {};
  GetDlgItemTextW(hDlg, nIDDlgItem, buffer, 64);
  WStringView text(buffer);
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  bool negative = false;
  if (bSigned && !text.empty() && text.front() == u'-') {
    negative = true;
    text.remove_prefix(1);
  }
  if (text.empty()) return 0;
  uint64_t value = 0;
  for (WCHAR c : text) {
    if (c < u'0' || c > u'9') return 0;
    value = value * 10 + static_cast<uint64_t>(c - u'0');
    if (value > (bSigned ? 0x80000000ull : 0xFFFFFFFFull)) return 0;
  }
  if (bSigned && !negative && value > 0x7FFFFFFFull) return 0;
  if (lpTranslated) *lpTranslated = TRUE;
  return negative ? static_cast<UINT>(-static_cast<int64_t>(value)) : static_cast<UINT>(value);
}

BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  HWND button = GetDlgItem(hDlg, nIDButton);
  if (!button) return FALSE;
  SendMessageW(button, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  return static_cast<UINT>(SendDlgItemMessageW(hDlg, nIDButton, BM_GETCHECK, 0, 0));
}

BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
    SendDlgItemMessageW(hDlg, id, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  std::vector<HWND> order;
  TabOrder(hDlg, order);
  std::vector<HWND> stops;
  for (HWND control : order)
    if ((StyleOf(control) & WS_TABSTOP) && Usable(control)) stops.push_back(control);
  if (stops.empty()) return hCtl;
  if (bPrevious) std::reverse(stops.begin(), stops.end());
  auto it = hCtl ? std::find(stops.begin(), stops.end(), hCtl) : stops.end();
  if (it == stops.end()) {
    // A control that is no tab stop: take the next stop after it in the dialog's order.
    if (hCtl) {
      auto at = std::find(order.begin(), order.end(), hCtl);
      if (bPrevious) {
        for (auto back = std::make_reverse_iterator(at); back != order.rend(); ++back)
          if (std::find(stops.begin(), stops.end(), *back) != stops.end()) return *back;
      } else if (at != order.end()) {
        for (auto next = at + 1; next != order.end(); ++next)
          if (std::find(stops.begin(), stops.end(), *next) != stops.end()) return *next;
      }
    }
    return stops.front();
  }
  return ++it == stops.end() ? stops.front() : *it;
}

HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  if (!hCtl) return GetNextDlgTabItem(hDlg, nullptr, bPrevious);
  HWND parent = GetParent(hCtl);
  std::vector<HWND> siblings;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) siblings.push_back(child);
  auto at = std::find(siblings.begin(), siblings.end(), hCtl);
  if (at == siblings.end()) return hCtl;
  // The group runs from the last WS_GROUP at or before the control to the next one.
  auto begin = at;
  while (begin != siblings.begin() && !(StyleOf(*begin) & WS_GROUP)) --begin;
  auto end = at + 1;
  while (end != siblings.end() && !(StyleOf(*end) & WS_GROUP)) ++end;
  std::vector<HWND> group;
  for (auto it = begin; it != end; ++it)
    if (*it == hCtl || Usable(*it)) group.push_back(*it);
  if (bPrevious) std::reverse(group.begin(), group.end());
  auto self = std::find(group.begin(), group.end(), hCtl);
  return ++self == group.end() ? group.front() : *self;
}
