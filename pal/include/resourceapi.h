#pragma once
// Resources of modules: FindResourceW, LoadResource, LockResource,
// SizeofResource and LoadStringW.
//
// Resources live in resource modules: files written by the resource
// compiler (tools/otrc, format in pal/kernel32/resfile.h) and loaded with
// LoadLibraryExW as data files (LOAD_LIBRARY_AS_DATAFILE, or
// DONT_RESOLVE_DLL_REFERENCES on a file that is no shared library). The
// answers have the Win32 binary layouts: RT_STRING blocks of 16 counted
// UTF-16 strings, DLGTEMPLATEEX dialogs, RT_BITMAP as a DIB without its
// file header, RT_GROUP_ICON directories with their RT_ICON images.
// A shared library carries its resources in a note that the build writes
// (ot_add_module_resources), found when it is loaded as code or read as
// data. The program and libraries without the note have none: the look-ups
// fail with ERROR_RESOURCE_DATA_NOT_FOUND.

#include <winerror.h>
#include <wintypes.h>

// Predefined resource types.
#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_FONTDIR MAKEINTRESOURCEW(7)
#define RT_FONT MAKEINTRESOURCEW(8)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEW(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_HTML MAKEINTRESOURCEW(23)
#define RT_MANIFEST MAKEINTRESOURCEW(24)

// Primary and sublanguage ids (MAKELANGID) of the languages resources are
// written in.
constexpr WORD LANG_NEUTRAL = 0x00;
constexpr WORD LANG_INVARIANT = 0x7f;
constexpr WORD LANG_CHINESE = 0x04;
constexpr WORD LANG_GERMAN = 0x07;
constexpr WORD LANG_ENGLISH = 0x09;
constexpr WORD LANG_SPANISH = 0x0a;
constexpr WORD LANG_FRENCH = 0x0c;
constexpr WORD LANG_ITALIAN = 0x10;
constexpr WORD LANG_JAPANESE = 0x11;
constexpr WORD LANG_KOREAN = 0x12;
constexpr WORD SUBLANG_NEUTRAL = 0x00;
constexpr WORD SUBLANG_DEFAULT = 0x01;
constexpr WORD SUBLANG_SYS_DEFAULT = 0x02;
constexpr WORD SUBLANG_ENGLISH_US = 0x01;
constexpr WORD SUBLANG_ENGLISH_UK = 0x02;
constexpr WORD SUBLANG_GERMAN = 0x01;
constexpr WORD SUBLANG_FRENCH = 0x01;
constexpr WORD SUBLANG_JAPANESE_JAPAN = 0x01;

// Finds a resource by name and type (each MAKEINTRESOURCE(id), "#id" or a
// name, compared without regard to case) in the language of the user's
// interface, else a neutral one, else English (United States), else the
// first the module has. Null with ERROR_RESOURCE_DATA_NOT_FOUND,
// ERROR_RESOURCE_TYPE_NOT_FOUND or ERROR_RESOURCE_NAME_NOT_FOUND.
HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
// The same in one language; language 0 (neutral) chooses as FindResourceW
// does. ERROR_RESOURCE_LANG_NOT_FOUND when the resource exists in other
// languages only.
HRSRC FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage);
// The data of a found resource; it stays valid while the module is loaded.
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID LockResource(HGLOBAL hResData);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
// Obsolete; resources are freed with their module.
BOOL FreeResource(HGLOBAL hResData);

// Copies string uID (cut to cchBufferMax - 1 units and terminated) and
// answers its length; 0 when the module has no such string. With
// cchBufferMax 0, lpBuffer receives a read-only pointer to the string in
// the module (not terminated) and the answer is its length.
int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
