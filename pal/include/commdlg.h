#pragma once
// The classic common file dialogs. The person at the dialog is the thread's
// scripted user (pal/user32/scripteduser.h), who picks a queued file or
// cancels; the stand-in checks the choice as the dialog's flags ask.

#include <wingdi.h>
#include <wintypes.h>
#include <winuser.h>

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;  // pairs of description and pattern, each ending in a null, then a null
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;  // in: the proposed name; out: the full path
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;  // out: the name with its extension
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
using LPOPENFILENAMEW = OPENFILENAMEW*;
static_assert(sizeof(OPENFILENAMEW) == 152);
static_assert(offsetof(OPENFILENAMEW, Flags) == 96);
static_assert(offsetof(OPENFILENAMEW, lpstrDefExt) == 104);

constexpr DWORD OFN_READONLY = 0x1;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
constexpr DWORD OFN_HIDEREADONLY = 0x4;
constexpr DWORD OFN_NOCHANGEDIR = 0x8;
constexpr DWORD OFN_SHOWHELP = 0x10;
constexpr DWORD OFN_ENABLEHOOK = 0x20;
constexpr DWORD OFN_NOVALIDATE = 0x100;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x200;
constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x400;
constexpr DWORD OFN_PATHMUSTEXIST = 0x800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;
constexpr DWORD OFN_CREATEPROMPT = 0x2000;
constexpr DWORD OFN_SHAREAWARE = 0x4000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x8000;
constexpr DWORD OFN_NOTESTFILECREATE = 0x10000;
constexpr DWORD OFN_NONETWORKBUTTON = 0x20000;
constexpr DWORD OFN_EXPLORER = 0x80000;
constexpr DWORD OFN_NODEREFERENCELINKS = 0x100000;
constexpr DWORD OFN_LONGNAMES = 0x200000;
constexpr DWORD OFN_ENABLESIZING = 0x800000;
constexpr DWORD OFN_DONTADDTORECENT = 0x2000000;
constexpr DWORD OFN_FORCESHOWHIDDEN = 0x10000000;

// The explorer dialog's notices to a hook (WM_NOTIFY): CDN_INITDONE once
// the dialog is laid out. The hook's own window is a child of the explorer
// dialog, whose OK button is IDOK.
constexpr UINT CDN_FIRST = 0u - 601u;
constexpr UINT CDN_INITDONE = CDN_FIRST - 0x0000;

struct OFNOTIFYW {
  NMHDR hdr;
  LPOPENFILENAMEW lpOFN;
  LPWSTR pszFile;
};

// Extended errors (CommDlgExtendedError).
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// TRUE with the chosen path in lpstrFile (and its name in lpstrFileTitle).
// FALSE when the person cancelled (extended error 0) or the block is wrong:
// CDERR_STRUCTSIZE for a size other than 152, CDERR_INITIALIZATION without
// a file buffer, FNERR_BUFFERTOOSMALL when the path does not fit (the first
// two bytes of lpstrFile then hold the characters needed). Without
// OFN_NOCHANGEDIR the current directory becomes the chosen file's folder.
BOOL GetOpenFileNameW(LPOPENFILENAMEW lpofn);
BOOL GetSaveFileNameW(LPOPENFILENAMEW lpofn);
// The calling thread's error of its last classic dialog; 0 after a success
// or a cancel.
DWORD CommDlgExtendedError();

// The colour dialog. The person picks the colour queued for the thread's
// scripted user (ScriptedUser::ChooseColor) or cancels.
using LPCCHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct CHOOSECOLORW {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;  // in with CC_RGBINIT: the colour shown first; out: the one chosen
  COLORREF* lpCustColors;  // 16 custom colours
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
};
using LPCHOOSECOLORW = CHOOSECOLORW*;
static_assert(sizeof(CHOOSECOLORW) == 72);

constexpr DWORD CC_RGBINIT = 0x1;
constexpr DWORD CC_FULLOPEN = 0x2;
constexpr DWORD CC_PREVENTFULLOPEN = 0x4;
constexpr DWORD CC_SHOWHELP = 0x8;
constexpr DWORD CC_ENABLEHOOK = 0x10;
constexpr DWORD CC_SOLIDCOLOR = 0x80;
constexpr DWORD CC_ANYCOLOR = 0x100;

// The font dialog. The person picks the face, size and style queued for the
// thread's scripted user (ScriptedUser::ChooseFont) or cancels.
using LPCFHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct CHOOSEFONTW {
  DWORD lStructSize;
  HWND hwndOwner;
  HDC hDC;
  LOGFONTW* lpLogFont;  // in with CF_INITTOLOGFONTSTRUCT: the font shown first; out: the one chosen
  INT iPointSize;       // out: tenths of a point
  DWORD Flags;
  COLORREF rgbColors;
  LPARAM lCustData;
  LPCFHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  HINSTANCE hInstance;
  LPWSTR lpszStyle;
  WORD nFontType;
  WORD ___MISSING_ALIGNMENT__;
  INT nSizeMin;  // points, with CF_LIMITSIZE
  INT nSizeMax;
};
using LPCHOOSEFONTW = CHOOSEFONTW*;
static_assert(sizeof(CHOOSEFONTW) == 104);
static_assert(offsetof(CHOOSEFONTW, nSizeMin) == 92);

constexpr DWORD CF_SCREENFONTS = 0x1;
constexpr DWORD CF_PRINTERFONTS = 0x2;
constexpr DWORD CF_BOTH = 0x3;
constexpr DWORD CF_SHOWHELP = 0x4;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x40;
constexpr DWORD CF_EFFECTS = 0x100;
constexpr DWORD CF_LIMITSIZE = 0x2000;
constexpr DWORD CF_TTONLY = 0x40000;
constexpr DWORD CF_NOVERTFONTS = 0x1000000;

constexpr DWORD CFERR_NOFONTS = 0x2001;
constexpr DWORD CFERR_MAXLESSTHANMIN = 0x2002;

// TRUE with the colour in rgbResult; FALSE when the person cancelled
// (extended error 0) or the block is wrong (CDERR_STRUCTSIZE for a size
// other than 72).
BOOL ChooseColorW(LPCHOOSECOLORW lpcc);
// TRUE with the face, style and a height for the dialog's device context
// (the screen's 96 pixels per inch, negative: a character height) in
// *lpLogFont and the size in iPointSize; FALSE when the person cancelled or
// the block is wrong: CDERR_STRUCTSIZE for a size other than 104,
// CDERR_INITIALIZATION without a font record, CFERR_MAXLESSTHANMIN for
// CF_LIMITSIZE with nSizeMax below nSizeMin. A size outside the limits is
// refused and the next queued pick taken.
BOOL ChooseFontW(LPCHOOSEFONTW lpcf);
