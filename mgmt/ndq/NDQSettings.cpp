/*
 * Fills a credentials block from the machine's registry key, with a built-in text for each value
 * the key does not supply. One table drives the work: every row names a registry value, its
 * fallback, and the place and width of its field in the block. Both sources are written through
 * ndq_copy_text, so a field ends up terminated and zero-padded either way.
 */
#include "mgmt/ndq/NDQSettings.h"

#include <cstring>

#include <windows.h>

namespace {

struct CredentialValue {
  const char* valueName;
  const char* builtIn;
  size_t offset;
  // Must equal the size of the field at `offset`, since the copy clears this many bytes.
  size_t width;
};

constexpr CredentialValue kCredentialValues[] = {
    {"UsmUserName", "Kporters", offsetof(NDQDefaultCredentials, userName), 64},
    {"UsmAuthPassPhrase", "k7PlonGav2wiTsob9meQ", offsetof(NDQDefaultCredentials, authPassPhrase), 64},
    {"UsmPrivPassPhrase", "ZewK6yxcUjw1lqgQwb8f", offsetof(NDQDefaultCredentials, privPassPhrase), 64},
    {"ReadCommunity", "vellum", offsetof(NDQDefaultCredentials, readCommunity), 256},
    {"WriteCommunity", "quarnel", offsetof(NDQDefaultCredentials, writeCommunity), 256},
};

// The machine's text for one value; false when it is absent, of another type,
// empty or unreadable (the built-in default then applies).
bool read_setting(HKEY key, const char* name, char* field, size_t width) {
  char buffer[512] = {};
  DWORD type = 0;
  // One byte is held back, so text stored without a terminator still ends in the buffer's zero. A
  // value of more than 511 bytes fails the query and gives the default.
  DWORD size = sizeof(buffer) - 1;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) != ERROR_SUCCESS)
    return false;
  if (type != REG_SZ || buffer[0] == '\0') return false;
  ndq_copy_text(field, width, buffer);
  return true;
}

}  // namespace

bool ndq_copy_text(char* field, size_t width, const char* text) {
  if (field == nullptr || width == 0) return false;
  std::memset(field, 0, width);
  if (text == nullptr) return true;
  // Reads at most `width` bytes: "abcdefgh" in a field of 8 gives length 8, does not fit, and 7
  // characters are copied.
  const size_t length = strnlen(text, width);
  const bool fits = length < width;
  std::memcpy(field, text, fits ? length : width - 1);
  return fits;
}

void ndq_get_default_credentials(NDQDefaultCredentials* out) {
  if (out == nullptr) return;
  std::memset(out, 0, sizeof(*out));
  HKEY key = nullptr;
  const bool opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kNDQSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
  auto* base = reinterpret_cast<char*>(out);
  for (const CredentialValue& value : kCredentialValues) {
    char* field = base + value.offset;
    if (!opened || !read_setting(key, value.valueName, field, value.width))
      ndq_copy_text(field, value.width, value.builtIn);
  }
  if (opened) RegCloseKey(key);
}
