#pragma once
// Files the driver makes for one user (job data, stored documents): made
// new, never over a file that exists nor through a link, and only their
// owner and the system, which prints for the user, may open them.

#include <windows.h>
#include <sddl.h>

namespace Otpf {

inline constexpr WCHAR kOwnerOnlyFileAccess[] = W("D:P(A;;FA;;;OW)(A;;FA;;;SY)");

// The new file opened with `access`, or INVALID_HANDLE_VALUE (the last
// error says why).
inline HANDLE CreateOwnerOnlyFile(LPCWSTR path, DWORD access) {
  PSECURITY_DESCRIPTOR ownerOnly = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kOwnerOnlyFileAccess, SDDL_REVISION_1, &ownerOnly,
                                                            nullptr))
    return INVALID_HANDLE_VALUE;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, ownerOnly, FALSE};
  const HANDLE file = CreateFileW(path, access, 0, &attributes, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  const DWORD error = GetLastError();
  LocalFree(ownerOnly);
  SetLastError(error);
  return file;
}

}  // namespace Otpf
