#pragma once
// Change notifications of a folder: FindFirstChangeNotificationW,
// FindNextChangeNotification, FindCloseChangeNotification. The handle is
// signaled (WaitForSingleObject answers WAIT_OBJECT_0) once an entry of the
// folder has changed in a way the filter names, and stays so until
// FindNextChangeNotification. Only the folder's own entries are watched:
// bWatchSubtree fails with ERROR_NOT_SUPPORTED. INVALID_HANDLE_VALUE on
// failure.

#include <wintypes.h>

constexpr DWORD FILE_NOTIFY_CHANGE_FILE_NAME = 0x00000001u;
constexpr DWORD FILE_NOTIFY_CHANGE_DIR_NAME = 0x00000002u;
constexpr DWORD FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x00000004u;
constexpr DWORD FILE_NOTIFY_CHANGE_SIZE = 0x00000008u;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_WRITE = 0x00000010u;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_ACCESS = 0x00000020u;
constexpr DWORD FILE_NOTIFY_CHANGE_CREATION = 0x00000040u;
constexpr DWORD FILE_NOTIFY_CHANGE_SECURITY = 0x00000100u;

HANDLE FindFirstChangeNotificationW(LPCWSTR lpPathName, BOOL bWatchSubtree, DWORD dwNotifyFilter);
BOOL FindNextChangeNotification(HANDLE hChangeHandle);
BOOL FindCloseChangeNotification(HANDLE hChangeHandle);
