// Property sheets: a dialog with a tab control, OK, Cancel and Apply Now,
// whose pages are dialogs made from their templates when first shown.

#include <algorithm>
#include <utility>
#include <cstring>
#include <span>
#include <vector>

#include <libloaderapi.h>
#include <resourceapi.h>
#include <winbase.h>
#include "pal/comctl32/comctl32_internal.h"
#include "pal/user32/dlgtemplate.h"
#include "pal/user32/scripteduser.h"

// A page as CreatePropertySheetPageW keeps it: a copy of the caller's block
// (all dwSize bytes, so data that follows the documented fields comes along)
// with its texts copied too.
struct _PSP {
  // Page() points into this buffer and the pointer is handed to callbacks and to the page's
  // dialog, so the buffer must not be resized once the handle exists.
  std::vector<BYTE> block;
  WString title;
  // Backs pszTemplate in the copied block when the template is named by a string.
  WString templateName;
  PROPSHEETPAGEW* Page() { return reinterpret_cast<PROPSHEETPAGEW*>(block.data()); }
};

namespace {

constexpr int kIdHelp = 9;

// One tab of the sheet. hwnd stays null until the page is first activated. Once failed is set, by
// a refusing callback or by a dialog that could not be created, CreatePage does not try again.
struct SheetPage {
  HPROPSHEETPAGE page = nullptr;
  pal::dlg::DialogTemplate dialog;
  WString title;
  HWND hwnd = nullptr;
  bool changed = false;
  bool failed = false;  // its creation callback refused it
};

// Lives on PropertySheetW's stack for as long as the sheet is open; SheetProc reaches it through
// DWLP_USER. The order of pages matches the order of the tabs, so one index serves both.
struct Sheet {
  HWND hwnd = nullptr;
  HWND tab = nullptr;
  DWORD flags = 0;
  std::vector<SheetPage> pages;
  int current = -1;
  // Ends the modal loop in PropertySheetW. The window is destroyed there and not by the button
  // handlers.
  bool ended = false;
  // Stays set once an apply has succeeded, so Apply followed by Cancel still makes PropertySheetW
  // return 1.
  bool applied = false;
  INT_PTR restart = 0;  // ID_PSRESTARTWINDOWS or ID_PSREBOOTSYSTEM once asked
  RECT area{};          // where pages go, in the sheet's client coordinates
  std::vector<HPROPSHEETPAGE> owned;  // every page handle, released with the sheet
};

std::optional<pal::dlg::DialogTemplate> PageTemplate(PROPSHEETPAGEW& page) {
  if (page.dwFlags & PSP_DLGINDIRECT) return pal::dlg::ReadDialogTemplateInMemory(page.pResource);
  return pal::dlg::LoadDialogTemplate(page.hInstance, page.pszTemplate);
}

// Sends synchronously, so the block can live on the stack. The result is what the page's dialog
// procedure left in DWLP_MSGRESULT, given that it returned TRUE.
LRESULT NotifyPage(Sheet& sheet, HWND page, UINT code, LPARAM lParam = 0) {
  PSHNOTIFY block{};
  block.hdr.hwndFrom = sheet.hwnd;
  block.hdr.idFrom = 0;
  block.hdr.code = code;
  block.lParam = lParam;
  return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&block));
}

HWND ButtonOf(const Sheet& sheet, int id) { return GetDlgItem(sheet.hwnd, id); }

// Apply is enabled while at least one page is marked changed. A sheet made with PSH_NOAPPLYNOW has
// no such button, and then there is nothing to do.
void UpdateApply(Sheet& sheet) {
  HWND apply = ButtonOf(sheet, ID_APPLY_NOW);
  if (!apply) return;
  const bool any = std::any_of(sheet.pages.begin(), sheet.pages.end(), [](const SheetPage& p) { return p.changed; });
  EnableWindow(apply, any ? TRUE : FALSE);
}

// Makes the page's dialog: a child of the sheet, placed in the tab's display area.
bool CreatePage(Sheet& sheet, SheetPage& page) {
  if (page.hwnd) return true;
  if (page.failed) return false;
  PROPSHEETPAGEW* block = page.page->Page();
  // A callback that returns 0 for PSPCB_CREATE refuses the page, and no dialog is made for it.
  if ((block->dwFlags & PSP_USECALLBACK) && block->pfnCallback && !block->pfnCallback(nullptr, PSPCB_CREATE, block)) {
    page.failed = true;
    return false;
  }
  pal::dlg::DialogTemplate dialog = page.dialog;
  // The popup and frame bits go because the page becomes a child inside the tab. WS_VISIBLE goes
  // too: Activate shows the page only after it has accepted PSN_SETACTIVE. DS_CONTROL lets the
  // keyboard move between the page's controls and the sheet's.
  dialog.style = (dialog.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | WS_DISABLED | WS_THICKFRAME |
                                   DS_MODALFRAME)) |
                 WS_CHILD | DS_CONTROL;
  dialog.exStyle |= WS_EX_CONTROLPARENT;
  dialog.x = 0;
  dialog.y = 0;
  const std::vector<BYTE> bytes = pal::dlg::WriteDialogTemplateEx(dialog);
  // The page gets its own copied block as the lParam of WM_INITDIALOG. page.hwnd is set only after
  // this returns, so IndexOf cannot find the page by window during that message.
  HWND hwnd = CreateDialogIndirectParamW(block->hInstance, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), sheet.hwnd,
                                         block->pfnDlgProc, reinterpret_cast<LPARAM>(block));
  if (!hwnd) {
    page.failed = true;
    return false;
  }
  page.hwnd = hwnd;
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  // Only moves the page; it keeps the size from its template. sheet.area must be set before the
  // first activation, which PropertySheetW sees to.
  SetWindowPos(hwnd, nullptr, sheet.area.left, sheet.area.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  return true;
}

// Shows the page (made on its first activation) after it accepts with
// PSN_SETACTIVE; a page that answers -1 passes the activation on to the next.
bool Activate(Sheet& sheet, int index) {
  const int count = static_cast<int>(sheet.pages.size());
  // Tries each page at most once and wraps round: with three pages and index 2, the order is 2, 0,
  // 1. A continue still runs the step that moves index on. If none accepts, current and the
  // visible page stay as they were.
  for (int tries = 0; tries < count; ++tries, index = (index + 1) % count) {
    SheetPage& page = sheet.pages[static_cast<size_t>(index)];
    if (!CreatePage(sheet, page)) continue;
    const LRESULT answer = NotifyPage(sheet, page.hwnd, PSN_SETACTIVE);
    if (answer == -1) continue;
    // The old page is hidden only once a new one has accepted. Activating the page that is already
    // current must not hide it.
    if (sheet.current >= 0 && sheet.current != index) {
      HWND previous = sheet.pages[static_cast<size_t>(sheet.current)].hwnd;
      if (previous) ShowWindow(previous, SW_HIDE);
    }
    sheet.current = index;
    // The accepted page may not be the one asked for, so the tab is set to match it.
    SendMessageW(sheet.tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    ShowWindow(page.hwnd, SW_SHOW);
    return true;
  }
  return false;
}

HWND CurrentPage(const Sheet& sheet) {
  return sheet.current >= 0 ? sheet.pages[static_cast<size_t>(sheet.current)].hwnd : nullptr;
}

// PSN_KILLACTIVE: TRUE from the page keeps it current.
bool LeaveCurrent(Sheet& sheet) {
  // Without a current page there is no one to ask, so leaving is allowed.
  HWND page = CurrentPage(sheet);
  return !page || NotifyPage(sheet, page, PSN_KILLACTIVE) == FALSE;
}

// PSN_APPLY to every page made so far, in order; a page that refuses stops
// it (PSNRET_INVALID also makes that page current).
bool ApplyAll(Sheet& sheet, bool closing) {
  for (size_t i = 0; i < sheet.pages.size(); ++i) {
    SheetPage& page = sheet.pages[i];
    // A page that was never shown has no window and is not asked to apply.
    if (!page.hwnd) continue;
    const LRESULT answer = NotifyPage(sheet, page.hwnd, PSN_APPLY, closing ? TRUE : FALSE);
    if (answer == PSNRET_INVALID) {
      // The refusing page is brought to the front so the user can correct it, unless it is already
      // there.
      if (static_cast<int>(i) != sheet.current) Activate(sheet, static_cast<int>(i));
      return false;
    }
    if (answer == PSNRET_INVALID_NOCHANGEPAGE) return false;
  }
  // Marks are cleared only when all the pages asked have accepted. If page 0 accepts and page 1
  // refuses, both marks stay and Apply remains enabled.
  for (auto& page : sheet.pages) page.changed = false;
  sheet.applied = true;
  UpdateApply(sheet);
  return true;
}

// The current page must agree to be left before any page is asked to apply. Any refusal leaves
// ended false, so the sheet stays open.
void PressOk(Sheet& sheet) {
  if (!LeaveCurrent(sheet)) return;
  if (ApplyAll(sheet, true)) sheet.ended = true;
}

void PressApply(Sheet& sheet) {
  if (!LeaveCurrent(sheet)) return;
  // The current page is made current again after the changes are applied.
  if (ApplyAll(sheet, false) && CurrentPage(sheet)) NotifyPage(sheet, CurrentPage(sheet), PSN_SETACTIVE);
}

void PressCancel(Sheet& sheet) {
  HWND current = CurrentPage(sheet);
  // A nonzero answer to PSN_QUERYCANCEL keeps the sheet open. Only the current page is asked,
  // while PSN_RESET then goes to every page that has a window.
  if (current && NotifyPage(sheet, current, PSN_QUERYCANCEL)) return;
  for (auto& page : sheet.pages)
    if (page.hwnd) NotifyPage(sheet, page.hwnd, PSN_RESET, FALSE);
  sheet.ended = true;
}

// Pages not yet made have a null hwnd, so a null argument must give -1 and not match the first of
// them.
int IndexOf(const Sheet& sheet, HWND page) {
  for (size_t i = 0; i < sheet.pages.size(); ++i)
    if (sheet.pages[i].hwnd == page && page) return static_cast<int>(i);
  return -1;
}

int IndexOf(const Sheet& sheet, HPROPSHEETPAGE page) {
  for (size_t i = 0; i < sheet.pages.size(); ++i)
    if (sheet.pages[i].page == page) return static_cast<int>(i);
  return -1;
}

// A dialog procedure's return value only says whether it handled the message; the sender gets its
// result from DWLP_MSGRESULT. Every PSM_ reply therefore goes through here.
INT_PTR Answer(HWND hwnd, LRESULT value) {
  SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, value);
  return TRUE;
}

bool AddSheetPage(Sheet& sheet, HPROPSHEETPAGE handle);

INT_PTR CALLBACK SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    // Keeps the Sheet pointer for later messages. The sheet's hwnd and tab are not filled in yet;
    // PropertySheetW sets them after the dialog has been created.
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    return FALSE;
  }
  auto* sheet = reinterpret_cast<Sheet*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  // Null before WM_INITDIALOG and again once PropertySheetW clears it ahead of destruction;
  // messages at those times get default handling.
  if (!sheet) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: PressOk(*sheet); return TRUE;
        case IDCANCEL: PressCancel(*sheet); return TRUE;
        case ID_APPLY_NOW: PressApply(*sheet); return TRUE;
        default: return FALSE;
      }
    case WM_NOTIFY: {
      auto header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header || header->hwndFrom != sheet->tab) return FALSE;
      // The senses are opposite: LeaveCurrent returns true when the page may go, while TRUE as the
      // answer to TCN_SELCHANGING blocks the change.
      if (header->code == TCN_SELCHANGING) return Answer(hwnd, LeaveCurrent(*sheet) ? FALSE : TRUE);
      if (header->code == TCN_SELCHANGE) {
        const int chosen = static_cast<int>(SendMessageW(sheet->tab, TCM_GETCURSEL, 0, 0));
        // The tab control has already moved its selection, so if no page accepts, the selection is
        // put back on the page still shown.
        if (!Activate(*sheet, chosen)) SendMessageW(sheet->tab, TCM_SETCURSEL, static_cast<WPARAM>(sheet->current), 0);
        return TRUE;
      }
      return FALSE;
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED: {
      const int index = IndexOf(*sheet, reinterpret_cast<HWND>(wParam));
      // A window that is not one of the pages changes no mark.
      if (index >= 0) sheet->pages[static_cast<size_t>(index)].changed = msg == PSM_CHANGED;
      UpdateApply(*sheet);
      return Answer(hwnd, 0);
    }
    case PSM_GETCURRENTPAGEHWND:
      return Answer(hwnd, reinterpret_cast<LRESULT>(CurrentPage(*sheet)));
    case PSM_GETTABCONTROL:
      return Answer(hwnd, reinterpret_cast<LRESULT>(sheet->tab));
    case PSM_SETCURSEL: {
      // A page handle in lParam takes precedence over the index in wParam. An unknown handle gives
      // -1 and is refused below.
      int index = lParam ? IndexOf(*sheet, reinterpret_cast<HPROPSHEETPAGE>(lParam)) : static_cast<int>(wParam);
      if (index < 0 || index >= static_cast<int>(sheet->pages.size())) return Answer(hwnd, FALSE);
      // Selecting the current page succeeds without sending it any notification.
      if (index == sheet->current) return Answer(hwnd, TRUE);
      if (!LeaveCurrent(*sheet)) return Answer(hwnd, FALSE);
      return Answer(hwnd, Activate(*sheet, index) ? TRUE : FALSE);
    }
    case PSM_PRESSBUTTON: {
      // Queued, so a page may ask for it from inside its own notification.
      int id = 0;
      switch (static_cast<int>(wParam)) {
        case PSBTN_OK: id = IDOK; break;
        case PSBTN_CANCEL: id = IDCANCEL; break;
        case PSBTN_APPLYNOW: id = ID_APPLY_NOW; break;
        case PSBTN_HELP: id = kIdHelp; break;
        default: return Answer(hwnd, FALSE);
      }
      HWND button = ButtonOf(*sheet, id);
      // A button that is absent or disabled cannot be pressed, so PSBTN_APPLYNOW is refused while
      // no page is marked changed.
      if (!button || !IsWindowEnabled(button)) return Answer(hwnd, FALSE);
      PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
      return Answer(hwnd, TRUE);
    }
    case PSM_APPLY:
      return Answer(hwnd, LeaveCurrent(*sheet) && ApplyAll(*sheet, false) ? TRUE : FALSE);
    case PSM_QUERYSIBLINGS:
      for (const auto& page : sheet->pages) {
        if (!page.hwnd) continue;
        LRESULT answer = SendMessageW(page.hwnd, PSM_QUERYSIBLINGS, wParam, lParam);
        // The first nonzero answer stops the round and becomes the result; later pages are not
        // asked.
        if (answer) return Answer(hwnd, answer);
      }
      return Answer(hwnd, 0);
    case PSM_CANCELTOCLOSE:
      EnableWindow(ButtonOf(*sheet, IDCANCEL), FALSE);
      SetWindowTextW(ButtonOf(*sheet, IDOK), W("Close"));
      return Answer(hwnd, 0);
    case PSM_RESTARTWINDOWS:
      // ID_PSREBOOTSYSTEM is the larger value, so the maximum keeps an earlier reboot request from
      // being lowered to a restart.
      sheet->restart = std::max<INT_PTR>(sheet->restart, ID_PSRESTARTWINDOWS);
      return Answer(hwnd, 0);
    case PSM_REBOOTSYSTEM:
      sheet->restart = ID_PSREBOOTSYSTEM;
      return Answer(hwnd, 0);
    case PSM_ISDIALOGMESSAGE:
      return Answer(hwnd, IsDialogMessageW(hwnd, reinterpret_cast<LPMSG>(lParam)));
    case PSM_SETTITLEW:
      SetWindowTextW(hwnd, pal::comctl::TextOrResource(nullptr, reinterpret_cast<LPCWSTR>(lParam)).c_str());
      return Answer(hwnd, 0);
    case PSM_HWNDTOINDEX:
      return Answer(hwnd, IndexOf(*sheet, reinterpret_cast<HWND>(wParam)));
    case PSM_INDEXTOHWND:
      // The answer is 0 for an index out of range and also for a page that has not been made yet.
      return Answer(hwnd, wParam < sheet->pages.size() ? reinterpret_cast<LRESULT>(sheet->pages[wParam].hwnd) : 0);
    case PSM_PAGETOINDEX:
      return Answer(hwnd, IndexOf(*sheet, reinterpret_cast<HPROPSHEETPAGE>(lParam)));
    case PSM_INDEXTOPAGE:
      return Answer(hwnd, wParam < sheet->pages.size() ? reinterpret_cast<LRESULT>(sheet->pages[wParam].page) : 0);
    case PSM_ADDPAGE: {
      auto handle = reinterpret_cast<HPROPSHEETPAGE>(lParam);
      if (!AddSheetPage(*sheet, handle)) return Answer(hwnd, FALSE);
      // The sheet takes the handle only once the page has been added; after a FALSE answer the
      // caller still owns it.
      sheet->owned.push_back(handle);
      return Answer(hwnd, TRUE);
    }
    case PSM_REMOVEPAGE: {
      int index = lParam ? IndexOf(*sheet, reinterpret_cast<HPROPSHEETPAGE>(lParam)) : static_cast<int>(wParam);
      if (index < 0 || index >= static_cast<int>(sheet->pages.size())) return Answer(hwnd, 0);
      if (index == sheet->current) {
        const int count = static_cast<int>(sheet->pages.size());
        // The next page takes over, or the previous one when the last is removed: with three
        // pages, removing 0 tries 1 and removing 2 tries 1. This runs while the old page is still
        // in the list, so indexes keep their meaning.
        if (count > 1) Activate(*sheet, index + 1 < count ? index + 1 : index - 1);
      }
      // Moved out first, because its window and handle are still needed after the entry has been
      // erased.
      SheetPage removed = std::move(sheet->pages[static_cast<size_t>(index)]);
      sheet->pages.erase(sheet->pages.begin() + index);
      SendMessageW(sheet->tab, TCM_DELETEITEM, static_cast<WPARAM>(index), 0);
      if (sheet->current > index) --sheet->current;
      if (sheet->current == index) sheet->current = -1;
      // The window goes before the handle, since its dialog procedure was given a pointer into the
      // block that the handle owns.
      if (removed.hwnd) DestroyWindow(removed.hwnd);
      // Taken off the owned list so that the final cleanup does not release the handle a second
      // time.
      std::erase(sheet->owned, removed.page);
      DestroyPropertySheetPage(removed.page);
      SendMessageW(sheet->tab, TCM_SETCURSEL, static_cast<WPARAM>(sheet->current), 0);
      return Answer(hwnd, 0);
    }
    default:
      return FALSE;
  }
}

// Used both before the sheet's window exists and for PSM_ADDPAGE while it is open. It fails for a
// null handle or a template that cannot be read, and then leaves the sheet unchanged.
bool AddSheetPage(Sheet& sheet, HPROPSHEETPAGE handle) {
  if (!handle) return false;
  PROPSHEETPAGEW* block = handle->Page();
  auto dialog = PageTemplate(*block);
  if (!dialog) return false;
  SheetPage page;
  page.page = handle;
  page.title = (block->dwFlags & PSP_USETITLE) ? handle->title : dialog->title;
  page.dialog = std::move(*dialog);
  // Before the window exists there is no tab control, and PropertySheetW inserts those tabs later.
  // For a page added afterwards, the old page count is the index of the new tab, which keeps tabs
  // and pages in step.
  if (sheet.tab) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = page.title.data();
    SendMessageW(sheet.tab, TCM_INSERTITEMW, sheet.pages.size(), reinterpret_cast<LPARAM>(&item));
  }
  sheet.pages.push_back(std::move(page));
  return true;
}

// The sheet's own template: the tab control round the largest page, and
// the buttons below it, in the pages' font.
std::vector<BYTE> SheetTemplate(const Sheet& sheet, const WString& caption) {
  pal::dlg::DialogTemplate dialog;
  dialog.style = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  dialog.exStyle = WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME;
  dialog.title = caption;
  dialog.pointSize = 8;
  dialog.typeface = u"MS Shell Dlg";
  SHORT width = 0;
  SHORT height = 0;
  for (const auto& page : sheet.pages) {
    width = std::max(width, page.dialog.cx);
    height = std::max(height, page.dialog.cy);
    // If pages differ in font, the last one that sets a font decides.
    if (page.dialog.style & DS_SETFONT) {
      dialog.pointSize = page.dialog.pointSize;
      dialog.typeface = page.dialog.typeface;
    }
  }
  // Sizes are in dialog units. A largest page of 200 by 100 gives a tab of 208 by 122 and a sheet
  // of 216 by 154.
  const SHORT tabWidth = static_cast<SHORT>(width + 8);
  const SHORT tabHeight = static_cast<SHORT>(height + 22);
  dialog.cx = static_cast<SHORT>(tabWidth + 8);
  dialog.cy = static_cast<SHORT>(tabHeight + 4 + 7 + 14 + 7);
  auto add = [&](DWORD id, WStringView className, WStringView title, DWORD style, SHORT x, SHORT y, SHORT cx, SHORT cy) {
    pal::dlg::DialogItem item;
    item.id = id;
    item.style = WS_CHILD | WS_VISIBLE | style;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.windowClass = pal::dlg::SzOrOrd::Text(WString(className));
    item.title = pal::dlg::SzOrOrd::Text(WString(title));
    dialog.items.push_back(std::move(item));
  };
  add(IDC_TABCONTROL, WC_TABCONTROLW, u"", WS_TABSTOP | WS_GROUP, 4, 4, tabWidth, tabHeight);
  // With the tab 122 high the buttons start at 133 and end at 147, which leaves 7 below them in a
  // sheet 154 high.
  const SHORT buttonsY = static_cast<SHORT>(4 + tabHeight + 7);
  std::vector<std::tuple<DWORD, WStringView, DWORD>> buttons{{IDOK, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP},
                                                             {IDCANCEL, u"Cancel", BS_PUSHBUTTON | WS_TABSTOP}};
  if (!(sheet.flags & PSH_NOAPPLYNOW))
    buttons.emplace_back(ID_APPLY_NOW, u"&Apply", BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED);
  if (sheet.flags & PSH_HASHELP) buttons.emplace_back(kIdHelp, u"Help", BS_PUSHBUTTON | WS_TABSTOP);
  // Lines the buttons up on the right, 50 wide with a gap of 4. In a sheet 216 wide, three buttons
  // start at 54, 108 and 162, and the last ends at 212.
  SHORT x = static_cast<SHORT>(dialog.cx - 4 - static_cast<SHORT>(buttons.size()) * 54 + 4);
  for (const auto& [id, text, style] : buttons) {
    add(id, u"Button", text, style, x, buttonsY, 50, 14);
    x = static_cast<SHORT>(x + 54);
  }
  return pal::dlg::WriteDialogTemplateEx(dialog);
}

WString SheetCaption(const PROPSHEETHEADERW& header) {
  WString caption = pal::comctl::TextOrResource(header.hInstance, header.pszCaption);
  if (header.dwFlags & PSH_PROPTITLE) caption += u" Properties";
  return caption;
}

}  // namespace

HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW constPropSheetPagePointer) {
  const PROPSHEETPAGEW* source = constPropSheetPagePointer;
  if (!source || source->dwSize < PROPSHEETPAGEW_V1_SIZE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* page = new _PSP();
  page->block.assign(reinterpret_cast<const BYTE*>(source), reinterpret_cast<const BYTE*>(source) + source->dwSize);
  // Callers may pass the shorter block of an older structure version. Zeros fill the fields it
  // lacks, so the whole structure can be read; a longer block keeps its extra bytes.
  if (page->block.size() < sizeof(PROPSHEETPAGEW)) page->block.resize(sizeof(PROPSHEETPAGEW), 0);
  PROPSHEETPAGEW* copy = page->Page();
  // Only a template named by a string needs copying. A resource number is no pointer, and with
  // PSP_DLGINDIRECT the field holds a template in memory, which stays the caller's and must
  // outlast the page's use of it.
  if (!(copy->dwFlags & PSP_DLGINDIRECT) && copy->pszTemplate && !IS_INTRESOURCE(copy->pszTemplate)) {
    page->templateName = copy->pszTemplate;
    copy->pszTemplate = page->templateName.c_str();
  }
  if (copy->dwFlags & PSP_USETITLE) page->title = pal::comctl::TextOrResource(copy->hInstance, copy->pszTitle);
  if ((copy->dwFlags & PSP_USEREFPARENT) && copy->pcRefParent) ++*copy->pcRefParent;
  // The callback receives the copy, not the caller's block, and the same pointer comes back with
  // PSPCB_CREATE and PSPCB_RELEASE.
  if ((copy->dwFlags & PSP_USECALLBACK) && copy->pfnCallback) copy->pfnCallback(nullptr, PSPCB_ADDREF, copy);
  return page;
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE hPSPage) {
  if (!hPSPage) return FALSE;
  PROPSHEETPAGEW* copy = hPSPage->Page();
  // Undoes CreatePropertySheetPageW in reverse: the release callback, then the parent's count,
  // then the memory. The callback must run before the delete because it is given the block.
  if ((copy->dwFlags & PSP_USECALLBACK) && copy->pfnCallback) copy->pfnCallback(nullptr, PSPCB_RELEASE, copy);
  if ((copy->dwFlags & PSP_USEREFPARENT) && copy->pcRefParent) --*copy->pcRefParent;
  delete hPSPage;
  return TRUE;
}

INT_PTR PropertySheetW(LPCPROPSHEETHEADERW lppsph) {
  if (!lppsph || lppsph->dwSize < PROPSHEETHEADERW_V1_SIZE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  const PROPSHEETHEADERW& header = *lppsph;
  // Modeless sheets and wizards are not part of the stand-in.
  if (header.dwFlags & (PSH_MODELESS | PSH_WIZARD)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
  }
  Sheet sheet;
  sheet.flags = header.dwFlags;
  // The sheet owns its pages from here on, the ones handed in by handle too.
  std::vector<HPROPSHEETPAGE>& handles = sheet.owned;
  for (UINT i = 0; i < header.nPages; ++i) {
    if (header.dwFlags & PSH_PROPSHEETPAGE) {
      // The blocks follow each other at their own dwSize.
      const BYTE* at = reinterpret_cast<const BYTE*>(header.ppsp);
      // Blocks can differ in size, so the walk restarts at the first one and adds the sizes of
      // those before it: block 2 lies at the sizes of blocks 0 and 1 together.
      for (UINT k = 0; k < i && at; ++k) at += reinterpret_cast<const PROPSHEETPAGEW*>(at)->dwSize;
      // A page that could not be made goes in as null; AddSheetPage then refuses it and the whole
      // sheet fails.
      handles.push_back(at ? CreatePropertySheetPageW(reinterpret_cast<const PROPSHEETPAGEW*>(at)) : nullptr);
    } else {
      handles.push_back(header.phpage ? header.phpage[i] : nullptr);
    }
  }
  auto cleanup = [&] {
    // The list is emptied before any release callback runs, so no handle can be released twice
    // from it.
    for (HPROPSHEETPAGE handle : std::exchange(handles, {}))
      if (handle) DestroyPropertySheetPage(handle);
  };
  for (HPROPSHEETPAGE handle : std::vector<HPROPSHEETPAGE>(handles)) {
    // One unusable page fails the whole call, and every page is released, including those the
    // caller made.
    if (!AddSheetPage(sheet, handle)) {
      cleanup();
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
  }
  if (sheet.pages.empty()) {
    cleanup();
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }

  // The bytes must stay alive and writable until the dialog is created, because the PSCB_PRECREATE
  // callback gets a pointer to them and may change the template in place.
  std::vector<BYTE> bytes = SheetTemplate(sheet, SheetCaption(header));
  if ((header.dwFlags & PSH_USECALLBACK) && header.pfnCallback)
    header.pfnCallback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(bytes.data()));
  // The caller may pass a child window; its top-level window is the one that must own the sheet
  // and be disabled.
  HWND owner = header.hwndParent ? GetAncestor(header.hwndParent, GA_ROOT) : nullptr;
  HWND hwnd = CreateDialogIndirectParamW(header.hInstance, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), owner,
                                         SheetProc, reinterpret_cast<LPARAM>(&sheet));
  if (!hwnd) {
    cleanup();
    return -1;
  }
  sheet.hwnd = hwnd;
  sheet.tab = GetDlgItem(hwnd, IDC_TABCONTROL);
  for (size_t i = 0; i < sheet.pages.size(); ++i) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = sheet.pages[i].title.data();
    SendMessageW(sheet.tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  RECT tabRect{};
  GetWindowRect(sheet.tab, &tabRect);
  POINT origin{tabRect.left, tabRect.top};
  ScreenToClient(hwnd, &origin);
  // Starts from the tab's size at 0,0, lets TCM_ADJUSTRECT shrink that to the display area, then
  // shifts it by the tab's place in the sheet. If the display area began at 2,24 and the tab at
  // 6,6, pages would go at 8,30.
  sheet.area = RECT{0, 0, tabRect.right - tabRect.left, tabRect.bottom - tabRect.top};
  SendMessageW(sheet.tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&sheet.area));
  OffsetRect(&sheet.area, origin.x, origin.y);
  if ((header.dwFlags & PSH_USECALLBACK) && header.pfnCallback) header.pfnCallback(hwnd, PSCB_INITIALIZED, 0);

  int start = 0;
  if (header.dwFlags & PSH_USEPSTARTPAGE) {
    const WString wanted = pal::comctl::TextOrResource(header.hInstance, header.pStartPage);
    // If several titles match, the last one wins. Without a match, or with nStartPage out of
    // range, the sheet opens on page 0.
    for (size_t i = 0; i < sheet.pages.size(); ++i)
      if (sheet.pages[i].title == wanted) start = static_cast<int>(i);
  } else if (header.nStartPage < sheet.pages.size()) {
    start = static_cast<int>(header.nStartPage);
  }
  INT_PTR result = -1;
  // Remembered so that an owner already disabled by someone else is not enabled at the end.
  const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (Activate(sheet, start)) {
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    const bool finished = pal::RunModalLoop(hwnd, [&sheet] { return sheet.ended; });
    // A restart or reboot request outranks the rest; otherwise the result is 1 if anything was
    // applied and 0 if not. It stays -1 when no page could be activated or the loop stopped
    // without the sheet being ended.
    if (finished && sheet.ended) result = sheet.restart ? sheet.restart : (sheet.applied ? 1 : 0);
    // The owner is enabled before the sheet is destroyed, so that Windows can hand activation back
    // to it. It may have been destroyed during the loop, hence the IsWindow test.
    if (ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, TRUE);
  }
  // The page windows go with the sheet; then each page's release callback.
  SetWindowLongPtrW(hwnd, DWLP_USER, 0);
  // With DWLP_USER cleared, SheetProc ignores whatever arrives during destruction. The handles are
  // released only afterwards, because the page dialogs may still read their blocks until their
  // windows are gone.
  DestroyWindow(hwnd);
  cleanup();
  return result;
}
