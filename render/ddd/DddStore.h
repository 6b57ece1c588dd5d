#pragma once
// The printer model's device-data file (".ddd") and its overlay (".cdd"),
// each copied whole into memory: the header, the item area, the type
// directory with its record tables, and texts that are stored inverted or
// refer to strings of the driver's string modules.
//
// The files come from outside the program: every read is checked against
// the size of the copy, and a count, length or offset that points past it
// fails the read with 1.
//
// Result codes: 0 success; 1 bad argument, closed store, wrong type or
// format error; 2 not found; 4 out of memory. Texts handed out are
// zero-filled global memory that the caller frees with GlobalFree.

#include <windows.h>

namespace Otrender {

inline constexpr WORD kDddOk = 0;
inline constexpr WORD kDddBad = 1;
inline constexpr WORD kDddNotFound = 2;
inline constexpr WORD kDddNoMemory = 4;

// The store type of a device-data file.
inline constexpr WORD kDddStoreDeviceData = 2;
// A record table row whose location is this lies in the ".ddd" file; any
// other value puts it in the ".cdd" file.
inline constexpr BYTE kDddLocationBase = 2;

// Offsets of the file header.
inline constexpr DWORD kDddTitleOffset = 0;
inline constexpr DWORD kDddTitleSize = 64;
inline constexpr DWORD kDddVersionOffset = 64;
inline constexpr DWORD kDddVersionSize = 24;
inline constexpr DWORD kDddLevelOffset = 92;
inline constexpr DWORD kDddDeviceOffset = 96;
inline constexpr DWORD kDddDeviceSize = 64;
inline constexpr DWORD kDddItemsOffset = 224;
// The type directory follows the items and six unread bytes.
inline constexpr DWORD kDddDirectoryGap = 6;
inline constexpr DWORD kDddDirectoryRowSize = 7;
inline constexpr DWORD kDddTableRowSize = 7;
// Record types in the order of the directory's 23 rows.
inline constexpr WORD kDddDirectoryOrder[] = {3, 4, 5, 6, 17, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23, 24, 25};
inline constexpr DWORD kDddDirectoryRows = sizeof(kDddDirectoryOrder) / sizeof(kDddDirectoryOrder[0]);
// The item that names the string modules.
inline constexpr WORD kDddItemStringModules = 35;
inline constexpr WORD kDddItemEnd = 42;

inline constexpr int kDddScratchSlots = 4;
inline constexpr WORD kDddScratchMinimum = 1024;

struct DddScratch {
  WORD capacity;
  BYTE* buffer;
  DWORD busy;
};

// Shared by a base store and its overlay; owned by the base.
struct DddCache {
  DddScratch scratch[kDddScratchSlots];
  HMODULE stringModule;  // module number 1, loaded on first reference
  DWORD referencesUsable;
};

struct DddStore {
  const void* openMarker;
  BYTE open;
  BYTE* copy;
  DWORD size;
  DWORD position;
  WORD storeType;
  DWORD version;
  DWORD level;
  DddStore* base;  // the ".ddd" store of an overlay; null for a base store
  DddCache* cache;
  DWORD cacheOwner;
  WCHAR* fileName;  // the file-name part of the ".cdd" path
};

// One row of the built-in item layout: 0 means "from the file" (a 16-bit
// count in front of the item, or a 16-bit size in front of each element).
struct DddItemLayout {
  WORD count;
  WORD size;
};
inline constexpr WORD kDddFromFile = 0;
inline constexpr DddItemLayout kDddItemLayout[kDddItemEnd] = {
    {1, 4}, {1, 2}, {1, 4}, {0, 2}, {1, 2}, {1, 1}, {1, 4}, {1, 1}, {1, 4}, {1, 4}, {1, 2},
    {1, 4}, {1, 4}, {1, 0}, {0, 1}, {1, 4}, {1, 2}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0},
    {1, 0}, {1, 1}, {1, 2}, {1, 2}, {1, 4}, {0, 2}, {0, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0},
    {1, 0}, {0, 2}, {0, 0}, {0, 0}, {1, 0}, {1, 0}, {0, 4}, {1, 2}, {1, 2}};

// Opening and closing.
WORD DddOpenDeviceData(LPCWSTR path, DddStore* store, DddStore* overlay);
WORD DddOpenStore(LPCWSTR path, DddStore* store, DddStore* base);
WORD DddCloseStore(DddStore* store);
// 1 with the whole file mapped read-only at *view (its size in *size), to be
// unmapped with UnmapViewOfFile; 0 when the file cannot be opened or mapped.
int DddMapFile(LPCWSTR path, const void** view, DWORD* size);
WORD DddLoadHeaderInfo(DddStore* store);
// The format level of the last device-data file opened in the process.
DWORD DddProcessFormatLevel();

// "Ver:1.2.345" as (major * 256 + minor) * 65536 + build; 0 when the text
// (at most `length` bytes, stopping at a zero) does not parse or a number
// is beyond its limit.
int DddParseVersion(const char* text, DWORD length, DWORD* version);

// Primitive reads at the position; each advances it. 1 when the store is
// closed or the read would pass the end of the copy.
WORD DddReadBytes(DddStore* store, void* out, DWORD count);
WORD DddSkip(DddStore* store, DWORD count);
WORD DddRead8(DddStore* store, BYTE* out);
WORD DddRead16(DddStore* store, WORD* out);
WORD DddRead32(DddStore* store, DWORD* out);
WORD DddSeek(DddStore* store, DWORD position);
// The text of a text field whose byte length the caller read: a new wide
// text and its byte length with the terminator (2 x characters + 2).
// Length 0 gives no text (null) and result 0.
WORD DddReadText(DddStore* store, WORD length, WCHAR** text, DWORD* bytes);
// A scratch buffer of the shared block of at least `bytes`, or null; given
// back with DddGiveScratch.
BYTE* DddTakeScratch(DddStore* store, WORD bytes);
void DddGiveScratch(DddStore* store, BYTE* buffer);

// Items.
const DddItemLayout* DddSeekItem(DddStore* store, WORD key);
WORD DddReadItem(DddStore* store, WORD key, WORD size, WORD index, void* out);
DWORD DddGetItemValue(DddStore* store, WORD key, WORD size, WORD index);
WORD DddGetItemText(DddStore* store, WORD key, WORD index, WCHAR** text);
WCHAR* DddGetString(DddStore* store, WORD key, WORD index);

// Locating a record: mode 1 by index (from 1), mode 0 by id, in the record
// table of the ".ddd" file; positions the store that holds the record at
// it and answers that store and the row's location.
inline constexpr int kDddLocateById = 0;
inline constexpr int kDddLocateByIndex = 1;
WORD DddLocateRecord(int mode, DddStore* store, DddStore* overlay, WORD type, DWORD key, BYTE* location,
                     DddStore** holder);
// The number of rows of a type's record table (0 when it has none).
WORD DddCountRecords(DddStore* store, WORD type, WORD* count);

}  // namespace Otrender
