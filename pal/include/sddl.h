#pragma once
// Security descriptors written as text (the security descriptor definition
// language). The stand-in reads the part of it that files honour: the
// access list ("D:", with "P", "AI" and "AR" flags) of allow entries whose
// rights are the file and generic codes or a number, for the owner ("OW",
// "CO"), everyone ("WD", "AU", "BU"), the system and administrators ("SY",
// "BA") or an account's SID. Owner and group parts ("O:", "G:") are read
// and ignored: a new file belongs to the user who made it.

#include <wintypes.h>

// Opaque here as on Windows: made by the security functions, read by the
// calls that take one.
using PSECURITY_DESCRIPTOR = void*;

constexpr DWORD SDDL_REVISION_1 = 1;
constexpr DWORD ERROR_UNKNOWN_REVISION = 1305;
constexpr DWORD ERROR_INVALID_SECURITY_DESCR = 1338;

// The descriptor is LocalAlloc'ed; the caller frees it with LocalFree.
BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW(LPCWSTR StringSecurityDescriptor, DWORD StringSDRevision,
                                                          PSECURITY_DESCRIPTOR* SecurityDescriptor,
                                                          PULONG SecurityDescriptorSize);
