/*
 * Builds the error messages the front ends print. The two lower functions share the location of
 * the machine root's database: one explains a Win32 code that has already come back, the other
 * tests the permissions on disk and needs no code.
 */
#include "tools/common/ErrorText.h"

#include <unistd.h>

#include <cerrno>

#include "pal/base/machine.h"
#include "pal/base/utf.h"
#include <windows.h>

namespace ottools {

std::string Win32ErrorText(DWORD error) {
  WCHAR text[512] = {};
  // Inserts are ignored because no arguments are passed for them. Text that doesn't fit the buffer
  // gives length 0, leaving just the number. The loop below trims the ending, so code 5 reads
  // "error 5: Access is denied".
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                512, nullptr);
  while (length > 0 && (text[length - 1] == u'\r' || text[length - 1] == u'\n' || text[length - 1] == u'.')) --length;
  std::string out = "error " + std::to_string(error);
  if (length > 0) out += ": " + pal::utf::ToUtf8(WStringView(text, length));
  return out;
}

std::string StoreErrorText(DWORD error) {
  const char* what = nullptr;
  switch (error) {
    case ERROR_REGISTRY_CORRUPT: what = "is corrupt"; break;
    case ERROR_BUSY: what = "is locked by another process"; break;
    case ERROR_WRITE_PROTECT: what = "is read-only"; break;
    case ERROR_REGISTRY_IO_FAILED: what = "cannot be read or written"; break;
    default: return {};
  }
  return "the machine root's database " + pal::MachineDatabasePath() + " " + what + " (" + Win32ErrorText(error) +
         ")";
}

std::string UnwritableRootText() {
  const std::string root = pal::MachineRoot();
  if (root.empty()) return {};
  const std::string database = pal::MachineDatabasePath();
  const std::string folder = database.substr(0, database.find_last_of('/'));
  for (const std::string& path : {root, folder, database}) {
    // errno is read only after access has failed. A path that doesn't exist yet is no obstacle and
    // is passed over.
    if (::access(path.c_str(), W_OK) == 0 || errno == ENOENT) continue;
    const char* what = errno == EROFS ? " is read-only" : " cannot be written by you";
    return (path == root ? "the machine root " : path == folder ? "the machine root's folder " : "the machine root's database ") +
           path + what;
  }
  return {};
}

}  // namespace ottools
