#pragma once
// Shell execution. The stand-in starts no program: it records each call
// (pal/shell32/shellrecorder.h) and answers as Windows would for the file:
// a value above 32 when the file exists, else SE_ERR_FNF (2) with the last
// error ERROR_FILE_NOT_FOUND.

#include <wintypes.h>

constexpr INT_PTR SE_ERR_FNF = 2;
constexpr INT_PTR SE_ERR_PNF = 3;
constexpr INT_PTR SE_ERR_ACCESSDENIED = 5;

HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters, LPCWSTR lpDirectory,
                        INT nShowCmd);
