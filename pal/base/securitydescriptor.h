#pragma once
// The stand-in's security descriptor, as the advapi32 functions make it and
// the calls that create files read it: a tag, whether it carries an access
// list, and the access each class of POSIX user is allowed by it.

#include <sys/types.h>

#include <wintypes.h>

namespace pal::detail {

struct SecurityDescriptorImage {
  static constexpr DWORD kTag = 0x31445350;  // "PSD1"
  DWORD tag = kTag;
  BOOL hasAccessList = FALSE;
  mode_t ownerBits = 0;  // read and write as the owner's rw- bits
  mode_t everyoneBits = 0;  // the same bits for group and others
};

// The mode a new file takes from the descriptor: `fallback` without an
// access list. ERROR_SUCCESS, or ERROR_INVALID_SECURITY_DESCR for a block
// that is not a descriptor.
DWORD FileModeFromDescriptor(const void* descriptor, mode_t fallback, mode_t& mode);

}  // namespace pal::detail
