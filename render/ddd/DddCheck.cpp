/*
 * Checks that a device data file and its overlay can be read to the end, and words the first
 * damage found as a phrase to follow the file's name. Both headers are checked first through a
 * mapped view. Only then are the two files opened as stores, and the items and every record read
 * through them. The order matters: each step runs only when the one before it found nothing wrong.
 */
#include "render/ddd/DddCheck.h"

#include <cstring>

#include <memoryapi.h>

#include "pal/base/utf.h"
#include "render/ddd/DddRecord.h"
#include "render/ddd/DddStore.h"

namespace Otrender {

namespace {

// The overlay's path beside the ".ddd" path (same stem, "cdd").
WString OverlayPathOf(LPCWSTR dddPath) {
  // Everything after the last dot is replaced, so "model.ddd" gives "model.cdd"; a path without a
  // dot comes back unchanged.
  WString path(dddPath);
  const size_t dot = path.rfind(u'.');
  if (dot != WString::npos) path.replace(dot + 1, WString::npos, W("cdd"));
  return path;
}

std::string LeafNameOf(const WString& path) {
  // Accepts both kinds of slash; with neither, the whole path is the name.
  size_t slash = path.find_last_of(W("\\/"));
  slash = slash == WString::npos ? 0 : slash + 1;
  return pal::utf::ToUtf8(WStringView(path).substr(slash));
}

// One file's own header: readable, long enough, with a version.
bool CheckFileHeader(LPCWSTR path, std::string& damage) {
  const void* view = nullptr;
  DWORD size = 0;
  // A failed mapping does not say why, so the file is opened once more to tell an empty one from
  // one that cannot be read.
  if (!DddMapFile(path, &view, &size)) {
    // An empty file opens but has nothing to map.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool empty = file != INVALID_HANDLE_VALUE && GetFileSize(file, nullptr) == 0;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    damage = empty ? "is 0 bytes long, shorter than its " + std::to_string(kDddItemsOffset) + "-byte header"
                   : "cannot be opened or read";
    return false;
  }
  // Failures from here on set a flag instead of returning, so that the view is unmapped on every
  // path.
  bool sound = true;
  if (size < kDddItemsOffset) {
    damage = "is " + std::to_string(size) + " bytes long, shorter than its " + std::to_string(kDddItemsOffset) +
             "-byte header";
    sound = false;
  } else {
    DWORD version = 0;
    char text[kDddVersionSize] = {};
    std::memcpy(text, static_cast<const BYTE*>(view) + kDddVersionOffset, kDddVersionSize);
    if (!DddParseVersion(text, kDddVersionSize, &version)) {
      damage = "has no version in its header: it is not device data, or it was overwritten";
      sound = false;
    }
  }
  UnmapViewOfFile(view);
  return sound;
}

// Every item of the item area, the last one included, lies in the file.
bool CheckItemsOf(DddStore* store) {
  // Reaching the last item does not prove that its content is there, so its elements are stepped
  // over one by one below.
  const DddItemLayout* layout = DddSeekItem(store, kDddItemEnd - 1);
  if (layout == nullptr) return false;
  WORD count = layout->count;
  if (count == kDddFromFile && DddRead16(store, &count) != kDddOk) return false;
  for (WORD element = 0; element < count; ++element) {
    // Starts again from the layout for each element, because a size marked kDddFromFile stands in
    // the file before every element and is overwritten here.
    WORD size = layout->size;
    if (size == kDddFromFile && DddRead16(store, &size) != kDddOk) return false;
    if (DddSkip(store, size) != kDddOk) return false;
  }
  return true;
}

// Every record of every type reads whole.
bool CheckRecordsOf(DddStore* ddd, DddStore* cdd, std::string& damage) {
  for (WORD type : kDddDirectoryOrder) {
    WORD count = 0;
    if (DddCountRecords(ddd, type, &count) != kDddOk) {
      damage = "has a table of records of type " + std::to_string(type) + " that lies outside the file";
      return false;
    }
    for (WORD index = 1; index <= count; ++index) {
      DddRecord* record = nullptr;
      const WORD result = DddReadRecordByIndex(TRUE, ddd, cdd, type, index, &record);
      // Freed before the result is examined, so neither return below leaves a record behind.
      DddFreeRecord(&record, -1);
      // Kept apart from damage, since a lack of memory says nothing about the file.
      if (result == kDddNoMemory) {
        damage = "cannot be read: out of memory";
        return false;
      }
      if (result != kDddOk) {
        damage = "has record " + std::to_string(index) + " of " + std::to_string(count) + " of type " +
                 std::to_string(type) + " that cannot be read: the file ends inside it or it points outside";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool DddCheckDeviceData(LPCWSTR dddPath, std::string& damage) {
  damage.clear();
  if (dddPath == nullptr || dddPath[0] == 0) {
    damage = "is not named";
    return false;
  }
  if (!CheckFileHeader(dddPath, damage)) return false;
  const WString overlayPath = OverlayPathOf(dddPath);
  std::string overlayDamage;
  if (!CheckFileHeader(overlayPath.c_str(), overlayDamage)) {
    // Nests the overlay's phrase in the main file's: "has an overlay model.cdd that cannot be
    // opened or read".
    damage = "has an overlay " + LeafNameOf(overlayPath) + " that " + overlayDamage;
    return false;
  }
  DddStore ddd{};
  DddStore cdd{};
  const WORD opened = DddOpenDeviceData(dddPath, &ddd, &cdd);
  if (opened != kDddOk) {
    damage = opened == kDddNoMemory ? "cannot be read: out of memory" : "cannot be opened as device data";
    return false;
  }
  bool sound = true;
  // Items come first; records are not tried when the item area already runs past the end.
  if (!CheckItemsOf(&ddd)) {
    damage = "has items that run past the end of the file";
    sound = false;
  } else {
    sound = CheckRecordsOf(&ddd, &cdd, damage);
  }
  // Reached with either outcome, so both stores are closed once they have been opened.
  DddCloseStore(&cdd);
  DddCloseStore(&ddd);
  return sound;
}

}  // namespace Otrender
