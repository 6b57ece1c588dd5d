#include "pf/devmode/DocPropFile.h"

#include <vector>

namespace Otpf {

namespace {

// The current user's temporary folder, with its trailing separator.
WString TempFolder() {
  WCHAR buffer[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  if (length == 0 || length > MAX_PATH) return {};
  WString folder(buffer, length);
  if (folder.back() != u'\\') folder += u'\\';
  return folder;
}

WString FullPath(const WString& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return {};
  std::vector<WCHAR> buffer(needed + 1, 0);
  const DWORD length = GetFullPathNameW(path.c_str(), needed + 1, buffer.data(), nullptr);
  if (length == 0 || length > needed) return {};
  return WString(buffer.data(), length);
}

}  // namespace

bool IsUsableDocPropFilePath(const WString& path) {
  try {
    // UNC and device paths ("\\server\share", "\\?\", "\\.\") are never local.
    if (path.empty()) return false;
    const auto separator = [](WCHAR c) { return c == u'\\' || c == u'/'; };
    if (path.size() >= 2 && separator(path[0]) && separator(path[1])) return false;
    const WString folder = TempFolder();
    const WString full = FullPath(path);
    if (folder.empty() || full.size() <= folder.size()) return false;
    if (lstrcmpiW(full.substr(0, folder.size()).c_str(), folder.c_str()) != 0) return false;
    // Every step below the temporary folder: an existing folder that is no
    // link, then the file itself, which is no link and no folder.
    for (size_t at = full.find(u'\\', folder.size()); at != WString::npos; at = full.find(u'\\', at + 1)) {
      const DWORD attributes = GetFileAttributesW(full.substr(0, at).c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
          (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return false;
      }
    }
    if (full.back() == u'\\') return false;
    const DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND;
    return !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace Otpf
