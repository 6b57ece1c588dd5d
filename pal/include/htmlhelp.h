#pragma once
// HTML Help. The stand-in's "hhctrl.ocx" (a built-in module exporting
// HtmlHelpW) shows no window: it records each call (pal/hhctrl/helprecorder.h)
// and answers a window handle for the display commands.

#include <wintypes.h>

constexpr UINT HH_DISPLAY_TOPIC = 0x0000;
constexpr UINT HH_HELP_FINDER = 0x0000;
constexpr UINT HH_DISPLAY_TOC = 0x0001;
constexpr UINT HH_DISPLAY_INDEX = 0x0002;
constexpr UINT HH_DISPLAY_SEARCH = 0x0003;
constexpr UINT HH_HELP_CONTEXT = 0x000F;
constexpr UINT HH_TP_HELP_CONTEXTMENU = 0x0010;
constexpr UINT HH_TP_HELP_WM_HELP = 0x0011;
constexpr UINT HH_CLOSE_ALL = 0x0012;
// The help window of "file.chm>type" when one is open, else null.
constexpr UINT HH_GET_WIN_HANDLE = 0x0020;

HWND HtmlHelpW(HWND hwndCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData);
