/*
 * Declares the structures, flags, codes and messages through which a program and a property sheet
 * talk to each other. A caller fills a PROPSHEETHEADERW that refers to its pages, as
 * PROPSHEETPAGEW structures or as handles from CreatePropertySheetPageW, and passes it to
 * PropertySheetW. While the sheet runs, it notifies a page under a PSN_ code; the page answers
 * with a PSNRET_ value or steers the sheet with PSM_ messages, some of them wrapped as PropSheet_
 * macros.
 */
#pragma once
// Property sheets (comctl32). PropertySheetW runs modal sheets only: it
// answers 1 when the user's changes were applied (OK, or Apply Now before
// the sheet closed), 0 when nothing was applied, -1 on an error. Pages are
// made from their dialog templates when first shown; each page hears
// PSN_SETACTIVE, PSN_KILLACTIVE, PSN_APPLY, PSN_RESET and PSN_QUERYCANCEL
// as WM_NOTIFY in the order Windows sends them.

#include <winuser.h>

struct _PSP;
using HPROPSHEETPAGE = _PSP*;

struct PROPSHEETPAGEW;
using LPFNPSPCALLBACKW = UINT(CALLBACK*)(HWND hwnd, UINT uMsg, PROPSHEETPAGEW* ppsp);

struct PROPSHEETPAGEW {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  // PSP_DLGINDIRECT in dwFlags selects the live member: when set, pResource points to a template
  // in memory; when clear, pszTemplate names a resource in hInstance. Both share the same bytes,
  // so a mismatched flag makes one be read as the other.
  union {
    LPCWSTR pszTemplate;
    LPCDLGTEMPLATEW pResource;
  };
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszTitle;
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKW pfnCallback;
  UINT* pcRefParent;
  LPCWSTR pszHeaderTitle;
  LPCWSTR pszHeaderSubTitle;
  HANDLE hActCtx;
  union {
    HBITMAP hbmHeader;
    LPCWSTR pszbmHeader;
  };
};
using LPPROPSHEETPAGEW = PROPSHEETPAGEW*;
using LPCPROPSHEETPAGEW = const PROPSHEETPAGEW*;
// Each size is the offset where a later group of fields begins, so dwSize tells which fields the
// caller's structure has: pcRefParent ends at 72, the two header titles at 88, hActCtx at 96, and
// the last union brings the full size to 104.
constexpr DWORD PROPSHEETPAGEW_V1_SIZE = 72;
constexpr DWORD PROPSHEETPAGEW_V2_SIZE = 88;
constexpr DWORD PROPSHEETPAGEW_V3_SIZE = 96;
static_assert(sizeof(PROPSHEETPAGEW) == 104);

using PFNPROPSHEETCALLBACK = int(CALLBACK*)(HWND, UINT, LPARAM);

struct PROPSHEETHEADERW {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszCaption;
  UINT nPages;
  union {
    UINT nStartPage;
    LPCWSTR pStartPage;
  };
  // PSH_PROPSHEETPAGE in dwFlags selects ppsp, an array of nPages structures; without it phpage is
  // an array of nPages handles.
  union {
    LPCPROPSHEETPAGEW ppsp;
    HPROPSHEETPAGE* phpage;
  };
  PFNPROPSHEETCALLBACK pfnCallback;
  union {
    HBITMAP hbmWatermark;
    LPCWSTR pszbmWatermark;
  };
  HPALETTE hplWatermark;
  union {
    HBITMAP hbmHeader;
    LPCWSTR pszbmHeader;
  };
};
using LPPROPSHEETHEADERW = PROPSHEETHEADERW*;
using LPCPROPSHEETHEADERW = const PROPSHEETHEADERW*;
// The first version stops after pfnCallback, at 72 bytes; the watermark, palette and header fields
// add three pointers to reach 96.
constexpr DWORD PROPSHEETHEADERW_V1_SIZE = 72;
static_assert(sizeof(PROPSHEETHEADERW) == 96);

// The NMHDR comes first, so the pointer that arrives with WM_NOTIFY can be cast to LPPSHNOTIFY
// once hdr.code is known to be a PSN_ code.
struct PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;
};
using LPPSHNOTIFY = PSHNOTIFY*;

constexpr DWORD PSP_DEFAULT = 0x00000000;
constexpr DWORD PSP_DLGINDIRECT = 0x00000001;
constexpr DWORD PSP_USEHICON = 0x00000002;
constexpr DWORD PSP_USEICONID = 0x00000004;
constexpr DWORD PSP_USETITLE = 0x00000008;
constexpr DWORD PSP_RTLREADING = 0x00000010;
constexpr DWORD PSP_HASHELP = 0x00000020;
constexpr DWORD PSP_USEREFPARENT = 0x00000040;
constexpr DWORD PSP_USECALLBACK = 0x00000080;
constexpr DWORD PSP_PREMATURE = 0x00000400;
constexpr DWORD PSP_USEFUSIONCONTEXT = 0x00004000;

constexpr UINT PSPCB_ADDREF = 0;
constexpr UINT PSPCB_RELEASE = 1;
constexpr UINT PSPCB_CREATE = 2;

constexpr DWORD PSH_DEFAULT = 0x00000000;
constexpr DWORD PSH_PROPTITLE = 0x00000001;
constexpr DWORD PSH_USEHICON = 0x00000002;
constexpr DWORD PSH_USEICONID = 0x00000004;
constexpr DWORD PSH_PROPSHEETPAGE = 0x00000008;
constexpr DWORD PSH_WIZARDHASFINISH = 0x00000010;
constexpr DWORD PSH_WIZARD = 0x00000020;
constexpr DWORD PSH_USEPSTARTPAGE = 0x00000040;
constexpr DWORD PSH_NOAPPLYNOW = 0x00000080;
constexpr DWORD PSH_USECALLBACK = 0x00000100;
constexpr DWORD PSH_HASHELP = 0x00000200;
constexpr DWORD PSH_MODELESS = 0x00000400;
constexpr DWORD PSH_NOCONTEXTHELP = 0x02000000;

constexpr UINT PSCB_INITIALIZED = 1;
constexpr UINT PSCB_PRECREATE = 2;

// Unsigned subtraction wraps, which gives codes at the top of the UINT range: PSN_FIRST is
// 4294967096 and PSN_APPLY, two lower, is 4294967094. Compare them as UINT, not as negative
// numbers.
constexpr UINT PSN_FIRST = 0u - 200u;
constexpr UINT PSN_SETACTIVE = PSN_FIRST - 0;
constexpr UINT PSN_KILLACTIVE = PSN_FIRST - 1;
constexpr UINT PSN_APPLY = PSN_FIRST - 2;
constexpr UINT PSN_RESET = PSN_FIRST - 3;
constexpr UINT PSN_HELP = PSN_FIRST - 5;
constexpr UINT PSN_QUERYCANCEL = PSN_FIRST - 9;

// A dialog procedure hands these back through DWLP_MSGRESULT and returns TRUE; its plain return
// value only says that the message was handled.
constexpr LRESULT PSNRET_NOERROR = 0;
constexpr LRESULT PSNRET_INVALID = 1;
constexpr LRESULT PSNRET_INVALID_NOCHANGEPAGE = 2;
constexpr LRESULT PSNRET_MESSAGEHANDLED = 3;

// Numbers from WM_USER up are private to a window class, so these messages have their meaning only
// when sent to the sheet's window, not to a page.
constexpr UINT PSM_SETCURSEL = WM_USER + 101;
constexpr UINT PSM_REMOVEPAGE = WM_USER + 102;
constexpr UINT PSM_ADDPAGE = WM_USER + 103;
constexpr UINT PSM_CHANGED = WM_USER + 104;
constexpr UINT PSM_RESTARTWINDOWS = WM_USER + 105;
constexpr UINT PSM_REBOOTSYSTEM = WM_USER + 106;
constexpr UINT PSM_CANCELTOCLOSE = WM_USER + 107;
constexpr UINT PSM_QUERYSIBLINGS = WM_USER + 108;
constexpr UINT PSM_UNCHANGED = WM_USER + 109;
constexpr UINT PSM_APPLY = WM_USER + 110;
constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;
constexpr UINT PSM_GETTABCONTROL = WM_USER + 116;
constexpr UINT PSM_ISDIALOGMESSAGE = WM_USER + 117;
constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;
constexpr UINT PSM_SETTITLEW = WM_USER + 120;
constexpr UINT PSM_HWNDTOINDEX = WM_USER + 129;
constexpr UINT PSM_INDEXTOHWND = WM_USER + 130;
constexpr UINT PSM_PAGETOINDEX = WM_USER + 131;
constexpr UINT PSM_INDEXTOPAGE = WM_USER + 132;
constexpr UINT PSM_GETRESULT = WM_USER + 135;

constexpr int PSBTN_BACK = 0;
constexpr int PSBTN_NEXT = 1;
constexpr int PSBTN_FINISH = 2;
constexpr int PSBTN_OK = 3;
constexpr int PSBTN_APPLYNOW = 4;
constexpr int PSBTN_CANCEL = 5;
constexpr int PSBTN_HELP = 6;

constexpr int ID_PSRESTARTWINDOWS = 2;
constexpr int ID_PSREBOOTSYSTEM = 3;
// The sheet's own controls.
constexpr int ID_APPLY_NOW = 0x3021;
constexpr int IDC_TABCONTROL = 0x3020;

#define PropSheet_Changed(hDlg, hwnd) SendMessageW(hDlg, PSM_CHANGED, reinterpret_cast<WPARAM>(hwnd), 0)
#define PropSheet_UnChanged(hDlg, hwnd) SendMessageW(hDlg, PSM_UNCHANGED, reinterpret_cast<WPARAM>(hwnd), 0)
#define PropSheet_GetCurrentPageHwnd(hDlg) reinterpret_cast<HWND>(SendMessageW(hDlg, PSM_GETCURRENTPAGEHWND, 0, 0))
// The cast takes a page handle or nullptr; a plain 0 does not compile. In Win32 a non-null hpage
// takes precedence over index.
#define PropSheet_SetCurSel(hDlg, hpage, index) \
  SendMessageW(hDlg, PSM_SETCURSEL, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(hpage))
#define PropSheet_PressButton(hDlg, iButton) SendMessageW(hDlg, PSM_PRESSBUTTON, static_cast<WPARAM>(iButton), 0)
#define PropSheet_GetTabControl(hDlg) reinterpret_cast<HWND>(SendMessageW(hDlg, PSM_GETTABCONTROL, 0, 0))
#define PropSheet_QuerySiblings(hDlg, wp, lp) SendMessageW(hDlg, PSM_QUERYSIBLINGS, wp, lp)

HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW constPropSheetPagePointer);
// For pages that were never handed to a sheet; a sheet destroys its own pages when it closes.
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE hPSPage);
INT_PTR PropertySheetW(LPCPROPSHEETHEADERW lppsph);

using LPFNADDPROPSHEETPAGE = BOOL(CALLBACK*)(HPROPSHEETPAGE, LPARAM);
