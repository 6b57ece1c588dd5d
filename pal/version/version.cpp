// File version information: the version resource of a module file, loaded as
// a data file so that no code of it runs, and the walk over its blocks.

#include <winver.h>

#include <cstring>
#include <optional>
#include <span>

#include <windows.h>
#include "pal/base/path.h"

namespace {

constexpr WORD kVersionId = 1;  // VS_VERSION_INFO

// One node of the resource: length, value length, type (1 text, 0 binary),
// key, value and children, each on a 4-byte boundary from the block's start.
struct VersionNode {
  size_t start = 0;
  size_t end = 0;
  WStringView key;
  size_t valueStart = 0;
  size_t valueBytes = 0;
  WORD valueLength = 0;
  size_t childrenStart = 0;
};

size_t Align4(size_t offset) { return (offset + 3) & ~size_t{3}; }

WORD WordAt(std::span<const BYTE> block, size_t offset) {
  return static_cast<WORD>(block[offset] | (block[offset + 1] << 8));
}

// The node at `start`, inside `limit`; nothing when it does not fit.
std::optional<VersionNode> ReadNode(std::span<const BYTE> block, size_t start, size_t limit) {
  if (start % 2 != 0 || limit > block.size() || start + 6 > limit) return std::nullopt;
  VersionNode node;
  node.start = start;
  const WORD length = WordAt(block, start);
  if (length < 6 || start + length > limit) return std::nullopt;
  node.end = start + length;
  node.valueLength = WordAt(block, start + 2);
  const bool text = WordAt(block, start + 4) == 1;
  size_t keyEnd = start + 6;
  while (keyEnd + 2 <= node.end && WordAt(block, keyEnd) != 0) keyEnd += 2;
  if (keyEnd + 2 > node.end) return std::nullopt;
  node.key = WStringView(reinterpret_cast<const WCHAR*>(block.data() + start + 6), (keyEnd - start - 6) / 2);
  node.valueStart = Align4(keyEnd + 2);
  node.valueBytes = text ? size_t{node.valueLength} * 2 : node.valueLength;
  if (node.valueStart + node.valueBytes > node.end) {
    // A node without a value may end right after its key.
    if (node.valueBytes != 0) return std::nullopt;
    node.valueStart = node.end;
  }
  node.childrenStart = Align4(node.valueStart + node.valueBytes);
  return node;
}

std::optional<VersionNode> FindChild(std::span<const BYTE> block, const VersionNode& parent, WStringView key) {
  size_t at = parent.childrenStart;
  while (at < parent.end) {
    const std::optional<VersionNode> child = ReadNode(block, at, parent.end);
    if (!child) return std::nullopt;
    if (pal::path::EqualNoCase(child->key, key)) return child;
    at = Align4(child->end);
  }
  return std::nullopt;
}

// The version resource of a file, copied out; empty (last error set) when the
// file cannot be read as a module or holds none.
std::vector<BYTE> ReadVersionResource(LPCWSTR fileName) {
  if (fileName == nullptr || *fileName == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return {};
  }
  HMODULE module = LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return {};
  std::vector<BYTE> bytes;
  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(kVersionId), RT_VERSION)) {
    const DWORD size = SizeofResource(module, found);
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    if (data != nullptr && size >= 6) bytes.assign(data, data + size);
  }
  const DWORD error = bytes.empty() ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_SUCCESS;
  FreeLibrary(module);
  if (bytes.empty()) SetLastError(error);
  return bytes;
}

}  // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle) {
  if (lpdwHandle != nullptr) *lpdwHandle = 0;
  return static_cast<DWORD>(ReadVersionResource(lptstrFilename).size());
}

BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData) {
  (void)dwHandle;  // ignored, as on Windows
  if (lpData == nullptr || dwLen == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Not even the length word fits: VerQueryValueW could not be bounded.
  if (dwLen < 2) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const std::vector<BYTE> bytes = ReadVersionResource(lptstrFilename);
  if (bytes.empty()) return FALSE;
  // A short buffer gets the first part. The copy's length word is what
  // bounds VerQueryValueW's walk, so it never says more than was copied,
  // whether the buffer was short or the resource claims more than it holds.
  const size_t copied = std::min<size_t>(bytes.size(), dwLen);
  std::memcpy(lpData, bytes.data(), copied);
  auto* head = static_cast<BYTE*>(lpData);
  if (size_t{WordAt(std::span<const BYTE>(head, 2), 0)} > copied) {
    head[0] = static_cast<BYTE>(copied & 0xFF);
    head[1] = static_cast<BYTE>((copied >> 8) & 0xFF);
  }
  return TRUE;
}

BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) {
  if (pBlock == nullptr || lpSubBlock == nullptr || lplpBuffer == nullptr) return FALSE;
  const auto* bytes = static_cast<const BYTE*>(pBlock);
  const std::span<const BYTE> head(bytes, 2);
  const std::span<const BYTE> block(bytes, WordAt(head, 0));
  std::optional<VersionNode> node = ReadNode(block, 0, block.size());
  if (!node) return FALSE;
  WStringView path(lpSubBlock);
  while (!path.empty()) {
    if (path.front() == u'\\') {
      path.remove_prefix(1);
      continue;
    }
    const size_t cut = std::min(path.find(u'\\'), path.size());
    node = FindChild(block, *node, path.substr(0, cut));
    if (!node) return FALSE;
    path.remove_prefix(cut);
  }
  if (node->valueBytes == 0) return FALSE;
  *lplpBuffer = const_cast<BYTE*>(bytes + node->valueStart);
  if (puLen != nullptr) *puLen = node->valueLength;
  return TRUE;
}
