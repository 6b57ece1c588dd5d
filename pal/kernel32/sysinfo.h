#pragma once
// Identity of the user and of the machine: GetUserName and GetComputerName,
// answered from settings of the machine root with the host's names as
// defaults.

#include <winerror.h>
#include <wintypes.h>

constexpr DWORD UNLEN = 256;
constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;

// The user's logon name. On success *pcbBuffer is the count of characters
// copied including the terminator; a buffer too small fails with
// ERROR_INSUFFICIENT_BUFFER and *pcbBuffer set to the size needed (with the
// terminator). The A form counts bytes of the ANSI code page.
BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer);
BOOL GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer);

// The computer's NetBIOS name: the first label of the host name, upper case,
// at most MAX_COMPUTERNAME_LENGTH characters. On success *nSize is the count
// of characters copied without the terminator; a buffer too small fails with
// ERROR_BUFFER_OVERFLOW and *nSize set to the size needed (with the
// terminator).
BOOL GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize);
BOOL GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize);

namespace pal {

// Settings of the machine root, for the front end and for tests. A null or
// empty name removes the setting, so the host's name answers again. FALSE
// with ERROR_INVALID_PARAMETER for a name Windows would refuse (a user name
// longer than UNLEN or with one of " / \ [ ] : ; | = , + * ? < > @; a host
// name that is not dot-separated labels of letters, digits and "-" of at most
// 63 characters each), or with the file error when the setting cannot be
// stored.
BOOL SetUserNameSetting(LPCWSTR name);
BOOL SetHostNameSetting(LPCWSTR name);
// Makes the current user a plain user (no administrator rights: opening a
// printer or the print server for administration is refused) or, with
// FALSE, an administrator again, as the user is by default.
BOOL SetPlainUserSetting(BOOL plain);

// False while the plain-user setting is on.
bool CurrentUserIsAdministrator();
// The user's logon name (GetUserNameW's answer).
WString CurrentUserName();
// The machine's host name as the network knows it (gethostname's answer):
// the setting, else the host's node name.
WString HostDnsName();
// The NetBIOS form of HostDnsName (GetComputerNameW's answer).
WString ComputerNetBiosName();

}  // namespace pal
