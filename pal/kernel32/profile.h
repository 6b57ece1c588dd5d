#pragma once
// Initialisation (INI) files. A file name with a full Windows path names that
// file in the machine root; any other name is taken in the Windows directory.
// Files are read in the encoding they carry: UTF-16LE (or BE) with a byte
// order mark, UTF-8 with one, otherwise the machine's ANSI code page; a write
// keeps the file's encoding, and a new file is ANSI. Section and key names
// compare without regard to case.

#include <winerror.h>
#include <wintypes.h>

// Copies the value of lpKeyName in section lpAppName (surrounding blanks and
// one pair of matching quotes removed), or lpDefault (its trailing blanks
// removed; "" when null) when there is none. A null lpAppName lists the
// section names, a null lpKeyName the key names of the section, each
// zero-terminated and the list ended by a second zero (a section without keys
// answers lpDefault, when one is given). Returns the characters
// copied without the final zero. A value that does not fit is cut to
// nSize - 1 characters (and nSize - 1 returned); a list that does not fit is
// cut and ended by two zeros (and nSize - 2 returned); both set
// ERROR_MORE_DATA. When the default was used the last error is
// ERROR_FILE_NOT_FOUND.
DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                               DWORD nSize, LPCWSTR lpFileName);

// The section names, as GetPrivateProfileStringW with a null lpAppName.
DWORD GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName);

// The "key=value" lines of a section, each zero-terminated, ended by a second
// zero; cut to nSize - 2 as the lists above. The A form counts bytes of the
// ANSI code page.
DWORD GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
DWORD GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);

// The value read as an integer (decimal, or hexadecimal, octal or binary
// after "0x", "0o" or "0b", with an optional sign, a negative number wrapping
// as UINT; reading stops at the first other character); nDefault when the key
// is missing or empty.
UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);

// Sets a key, creating the file, the section and the key as needed; a null
// lpString deletes the key, a null lpKeyName the whole section. Every write
// reads, changes and replaces the whole file under a lock that all processes
// of the machine root share, so writers of one file lose no key.
BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName);

// A block of bytes stored as hexadecimal digits followed by a checksum byte
// (the low byte of their sum). Reading fails when the key is missing, or the
// stored data has another size or a wrong checksum. A null lpStruct deletes
// the key.
BOOL GetPrivateProfileStructW(LPCWSTR lpszSection, LPCWSTR lpszKey, LPVOID lpStruct, UINT uSizeStruct,
                              LPCWSTR szFile);
BOOL WritePrivateProfileStructW(LPCWSTR lpszSection, LPCWSTR lpszKey, LPVOID lpStruct, UINT uSizeStruct,
                                LPCWSTR szFile);
