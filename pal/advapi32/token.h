#pragma once
// Access tokens: the process token and, while a thread impersonates, the
// thread's token. The stand-in's tokens carry what the product asks of them:
// the user's integrity level (its mandatory label) and whether the token is
// elevated. The process runs at medium integrity unless a test or the front
// end sets another level.

#include <winerror.h>
#include <wintypes.h>

constexpr DWORD ERROR_NO_TOKEN = 1008;
constexpr DWORD ERROR_BAD_TOKEN_TYPE = 1349;

constexpr DWORD TOKEN_ASSIGN_PRIMARY = 0x0001;
constexpr DWORD TOKEN_DUPLICATE = 0x0002;
constexpr DWORD TOKEN_IMPERSONATE = 0x0004;
constexpr DWORD TOKEN_QUERY = 0x0008;
constexpr DWORD TOKEN_QUERY_SOURCE = 0x0010;
constexpr DWORD TOKEN_ADJUST_PRIVILEGES = 0x0020;
constexpr DWORD TOKEN_ADJUST_GROUPS = 0x0040;
constexpr DWORD TOKEN_ADJUST_DEFAULT = 0x0080;
constexpr DWORD TOKEN_ADJUST_SESSIONID = 0x0100;
constexpr DWORD TOKEN_READ = STANDARD_RIGHTS_READ | TOKEN_QUERY;
constexpr DWORD TOKEN_ALL_ACCESS = STANDARD_RIGHTS_REQUIRED | 0x01FF;

enum TOKEN_INFORMATION_CLASS {
  TokenUser = 1,
  TokenGroups,
  TokenPrivileges,
  TokenOwner,
  TokenPrimaryGroup,
  TokenDefaultDacl,
  TokenSource,
  TokenType,
  TokenImpersonationLevel,
  TokenStatistics,
  TokenRestrictedSids,
  TokenSessionId,
  TokenGroupsAndPrivileges,
  TokenSessionReference,
  TokenSandBoxInert,
  TokenAuditPolicy,
  TokenOrigin,
  TokenElevationType,
  TokenLinkedToken,
  TokenElevation,
  TokenHasRestrictions,
  TokenAccessInformation,
  TokenVirtualizationAllowed,
  TokenVirtualizationEnabled,
  TokenIntegrityLevel,
};
using PTOKEN_INFORMATION_CLASS = TOKEN_INFORMATION_CLASS*;

enum SECURITY_IMPERSONATION_LEVEL {
  SecurityAnonymous,
  SecurityIdentification,
  SecurityImpersonation,
  SecurityDelegation,
};

struct SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
};
struct SID {
  BYTE Revision;
  BYTE SubAuthorityCount;
  SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
  DWORD SubAuthority[1];
};
using PSID = void*;
using PUCHAR = UCHAR*;
constexpr BYTE SID_REVISION = 1;

struct SID_AND_ATTRIBUTES {
  PSID Sid;
  DWORD Attributes;
};
struct TOKEN_MANDATORY_LABEL {
  SID_AND_ATTRIBUTES Label;
};
using PTOKEN_MANDATORY_LABEL = TOKEN_MANDATORY_LABEL*;
struct TOKEN_ELEVATION {
  DWORD TokenIsElevated;
};
static_assert(sizeof(SID) == 12 && sizeof(TOKEN_MANDATORY_LABEL) == 16);

constexpr DWORD SE_GROUP_INTEGRITY = 0x00000020;
constexpr DWORD SE_GROUP_INTEGRITY_ENABLED = 0x00000040;

// The mandatory label authority's relative identifiers.
constexpr DWORD SECURITY_MANDATORY_UNTRUSTED_RID = 0x0000;
constexpr DWORD SECURITY_MANDATORY_LOW_RID = 0x1000;
constexpr DWORD SECURITY_MANDATORY_MEDIUM_RID = 0x2000;
constexpr DWORD SECURITY_MANDATORY_MEDIUM_PLUS_RID = 0x2100;
constexpr DWORD SECURITY_MANDATORY_HIGH_RID = 0x3000;
constexpr DWORD SECURITY_MANDATORY_SYSTEM_RID = 0x4000;
constexpr DWORD SECURITY_MANDATORY_PROTECTED_PROCESS_RID = 0x5000;

// Tokens are closed with CloseHandle. A handle other than the current process
// or thread pseudo handle fails with ERROR_INVALID_HANDLE.
BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle);
// FALSE with ERROR_NO_TOKEN while the thread does not impersonate.
BOOL OpenThreadToken(HANDLE ThreadHandle, DWORD DesiredAccess, BOOL OpenAsSelf, PHANDLE TokenHandle);
// Size probe: a null or short buffer fails with ERROR_INSUFFICIENT_BUFFER and
// *ReturnLength set to the size needed. Needs TOKEN_QUERY (ERROR_ACCESS_DENIED).
// The classes answered are TokenIntegrityLevel and TokenElevation; others fail
// with ERROR_INVALID_PARAMETER.
BOOL GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                         LPVOID TokenInformation, DWORD TokenInformationLength, PDWORD ReturnLength);
// The thread impersonates a copy of the process token until RevertToSelf.
BOOL ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL ImpersonationLevel);
BOOL RevertToSelf();

BOOL IsValidSid(PSID pSid);
PDWORD GetSidSubAuthority(PSID pSid, DWORD nSubAuthority);
PUCHAR GetSidSubAuthorityCount(PSID pSid);
DWORD GetLengthSid(PSID pSid);

namespace pal {

// The integrity level (a mandatory label RID) of the process's token, for
// tokens opened afterwards; SECURITY_MANDATORY_MEDIUM_RID at start.
void SetProcessIntegrityLevel(DWORD rid);
// Makes the calling thread impersonate a token at the given level (as
// ImpersonateSelf does, with another level); RevertToSelf ends it.
void ImpersonateIntegrityLevel(DWORD rid);
// Whether tokens opened afterwards are elevated (TokenElevation).
void SetProcessElevated(bool elevated);

}  // namespace pal
