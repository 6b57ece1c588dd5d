/*
 * Opens token objects that record an integrity level, an elevation flag and granted rights, and
 * answers queries about them. Process-wide atomics hold the level and elevation, while a
 * thread-local optional holds the level a thread impersonates. Opening a token copies these values
 * into a new object behind a handle, so later changes do not reach tokens already open.
 * GetTokenInformation then looks the object up, checks its rights and writes the answer into the
 * caller's buffer, where the SID helpers can read it.
 */
#include "pal/advapi32/token.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <optional>

#include "pal/base/handle.h"
#include <winbase.h>

namespace {

using pal::detail::KernelObject;

// Has no setters, so its values stay as they were at opening.
class TokenObject : public KernelObject {
 public:
  TokenObject(DWORD access, DWORD integrityRid, bool elevated, bool impersonation)
      : KernelObject(Type::Other),
        m_access(access),
        m_integrityRid(integrityRid),
        m_elevated(elevated),
        m_impersonation(impersonation) {}

  DWORD Access() const { return m_access; }
  DWORD IntegrityRid() const { return m_integrityRid; }
  bool Elevated() const { return m_elevated; }
  bool Impersonation() const { return m_impersonation; }

 private:
  // Holds the rights after MapTokenAccess, so checks need not consider generic bits.
  DWORD m_access;
  DWORD m_integrityRid;
  bool m_elevated;
  bool m_impersonation;
};

std::atomic<DWORD> g_processIntegrity{SECURITY_MANDATORY_MEDIUM_RID};
std::atomic<bool> g_processElevated{false};
// Empty means the thread is not impersonating; OpenThreadToken reports that as ERROR_NO_TOKEN.
thread_local std::optional<DWORD> t_impersonatedIntegrity;

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

// Generic rights map onto the token's own rights.
DWORD MapTokenAccess(DWORD access) {
  // Generic bits are tested first and stripped last. GENERIC_READ, for example, brings in
  // TOKEN_QUERY through TOKEN_READ, which GetTokenInformation later demands.
  if (access & GENERIC_READ) access |= TOKEN_READ;
  if (access & GENERIC_ALL) access |= TOKEN_ALL_ACCESS;
  if (access & MAXIMUM_ALLOWED) access |= TOKEN_ALL_ACCESS;
  return access & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
}

// Elevation comes from the process for thread tokens too; only the level differs. On failure
// *tokenHandle is not written.
BOOL OpenToken(DWORD access, DWORD rid, bool impersonation, PHANDLE tokenHandle) {
  auto token = std::make_shared<TokenObject>(MapTokenAccess(access), rid, g_processElevated.load(), impersonation);
  HANDLE handle = pal::detail::InsertHandle(std::move(token));
  if (!handle) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  *tokenHandle = handle;
  return TRUE;
}

// The mandatory label as GetTokenInformation lays it out: the label record,
// then the SID it points to (one sub-authority, the RID).
constexpr DWORD kLabelSize = sizeof(TOKEN_MANDATORY_LABEL) + sizeof(SID);

}  // namespace

BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle) {
  if (!TokenHandle) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  if (ProcessHandle != kCurrentProcess) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Uses the process level even while the calling thread impersonates another one.
  return OpenToken(DesiredAccess, g_processIntegrity.load(), false, TokenHandle);
}

BOOL OpenThreadToken(HANDLE ThreadHandle, DWORD DesiredAccess, BOOL OpenAsSelf, PHANDLE TokenHandle) {
  (void)OpenAsSelf;
  if (!TokenHandle) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  if (ThreadHandle != kCurrentThread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!t_impersonatedIntegrity) {
    SetLastError(ERROR_NO_TOKEN);
    return FALSE;
  }
  return OpenToken(DesiredAccess, *t_impersonatedIntegrity, true, TokenHandle);
}

BOOL GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                         LPVOID TokenInformation, DWORD TokenInformationLength, PDWORD ReturnLength) {
  // The cast gives null for a handle to another kind of object. The shared pointer keeps the token
  // alive for the whole call, even if its handle is closed meanwhile.
  auto token = std::dynamic_pointer_cast<TokenObject>(pal::detail::LookupHandle(TokenHandle));
  if (!token) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!(token->Access() & TOKEN_QUERY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!ReturnLength) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  DWORD needed = 0;
  // The label needs 16 + 12 = 28 bytes: the record and a SID with one sub-authority.
  switch (TokenInformationClass) {
    case TokenIntegrityLevel: needed = kLabelSize; break;
    case TokenElevation: needed = sizeof(TOKEN_ELEVATION); break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  *ReturnLength = needed;
  if (!TokenInformation || TokenInformationLength < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (TokenInformationClass == TokenElevation) {
    TOKEN_ELEVATION elevation{token->Elevated() ? 1u : 0u};
    std::memcpy(TokenInformation, &elevation, sizeof(elevation));
    return TRUE;
  }
  auto* bytes = static_cast<BYTE*>(TokenInformation);
  SID sid{};
  sid.Revision = SID_REVISION;
  sid.SubAuthorityCount = 1;
  sid.IdentifierAuthority = SID_IDENTIFIER_AUTHORITY{{0, 0, 0, 0, 0, 16}};  // mandatory label authority
  sid.SubAuthority[0] = token->IntegrityRid();
  std::memcpy(bytes + sizeof(TOKEN_MANDATORY_LABEL), &sid, sizeof(sid));
  TOKEN_MANDATORY_LABEL label{};
  // The pointer must lead into the caller's buffer, as the local sid ends with this call. A caller
  // that copies the buffer elsewhere still has a pointer into the first one.
  label.Label.Sid = bytes + sizeof(TOKEN_MANDATORY_LABEL);
  label.Label.Attributes = SE_GROUP_INTEGRITY | SE_GROUP_INTEGRITY_ENABLED;
  std::memcpy(bytes, &label, sizeof(label));
  return TRUE;
}

BOOL ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL ImpersonationLevel) {
  if (ImpersonationLevel < SecurityAnonymous || ImpersonationLevel > SecurityDelegation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Takes a snapshot: a later SetProcessIntegrityLevel does not alter this thread's level.
  t_impersonatedIntegrity = g_processIntegrity.load();
  return TRUE;
}

// Also succeeds when the thread is not impersonating. Thread tokens already open remain usable.
BOOL RevertToSelf() {
  t_impersonatedIntegrity.reset();
  return TRUE;
}

BOOL IsValidSid(PSID pSid) {
  if (!pSid) return FALSE;
  const auto* sid = static_cast<const SID*>(pSid);
  return sid->Revision == SID_REVISION && sid->SubAuthorityCount <= 15 ? TRUE : FALSE;
}

// As on Windows, these check nothing: the caller vouches for the SID.
PDWORD GetSidSubAuthority(PSID pSid, DWORD nSubAuthority) {
  SetLastError(ERROR_SUCCESS);
  // SubAuthority is declared with one element, so later ones are reached by byte offset: index 2
  // lies at 8 + 4 * 2 = 16.
  return reinterpret_cast<PDWORD>(static_cast<BYTE*>(pSid) + offsetof(SID, SubAuthority) + sizeof(DWORD) * nSubAuthority);
}

PUCHAR GetSidSubAuthorityCount(PSID pSid) {
  SetLastError(ERROR_SUCCESS);
  return &static_cast<SID*>(pSid)->SubAuthorityCount;
}

DWORD GetLengthSid(PSID pSid) {
  if (!IsValidSid(pSid)) return 0;
  // Eight bytes precede the sub-authorities (1 + 1 + 6), so a SID with one takes 12.
  return 8 + 4 * static_cast<const SID*>(pSid)->SubAuthorityCount;
}

namespace pal {

void SetProcessIntegrityLevel(DWORD rid) { g_processIntegrity = rid; }

void ImpersonateIntegrityLevel(DWORD rid) { t_impersonatedIntegrity = rid; }

// Independent of the integrity level: setting one does not change the other.
void SetProcessElevated(bool elevated) { g_processElevated = elevated; }

}  // namespace pal
