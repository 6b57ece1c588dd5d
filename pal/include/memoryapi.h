#pragma once
// File mappings: read-only views of a whole file (PAGE_READONLY with
// FILE_MAP_READ and zero sizes and offsets); other protections, offsets or
// sizes fail with ERROR_INVALID_PARAMETER, an empty file with
// ERROR_FILE_INVALID. (Windows's <windows.h> brings these in; here the few
// users include this header themselves.)

#include <wintypes.h>

constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD FILE_MAP_READ = 0x0004;
HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                          DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName);
LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                     DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap);
BOOL UnmapViewOfFile(LPCVOID lpBaseAddress);
