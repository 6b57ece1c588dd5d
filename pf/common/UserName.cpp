/*
 * Asks Windows first for the length of the user name, then for the name itself, and answers false
 * when either does not come back or memory runs out.
 */
#include "pf/common/UserName.h"

#include <vector>

#include <windows.h>

namespace Otpf {

bool GetCurrentUserName(WString& name) {
  try {
    DWORD size = 0;
    GetUserNameW(nullptr, &size);
    if (size == 0) return false;
    std::vector<WCHAR> buffer(size + 1, 0);
    if (!GetUserNameW(buffer.data(), &size)) return false;
    buffer.back() = 0;
    name.assign(buffer.data());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace Otpf
