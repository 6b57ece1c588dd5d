#pragma once
// Typed records of a device-data file: each record type is a list of field
// readers (a constexpr table, with the format level from which a field is
// present), read into a record whose fields keep their file order. Texts,
// lists, blocks and font data become memory the record owns; table rows and
// raw typed values point into the store's copy and live as long as it is
// open. Result codes as in DddStore.h.

#include <windows.h>

#include "render/ddd/DddStore.h"

namespace Otrender {

// A typed value: numbers of value types 1 and 10 are held in `number` (size
// 4), texts (type 6) in `text` (owned), other types point at `raw`.
struct DddTypedValue {
  BYTE type;
  WORD size;  // 0: no value
  DWORD number;
  WCHAR* text;
  const BYTE* raw;
  BYTE owned;
};

// One element of a list: up to four numbers in file order, a text, a typed
// value. A keyed list's key is numbers[0].
struct DddElement {
  DWORD numbers[4];
  WCHAR* text;
  DddTypedValue value;
};

// How a field is held.
enum class DddFieldKind : BYTE { None, Number, Text, Block, List, Value, Texts, Values, Rows };

struct DddField {
  DddFieldKind kind;
  DWORD number;
  WCHAR* text;  // Text
  BYTE* data;   // Block (owned) or Rows (in the store's copy)
  DWORD dataSize;
  DddElement* elements;  // List, Texts, Values (owned)
  WORD count;
  DddTypedValue value;  // Value
};

inline constexpr int kDddMaxFields = 12;

struct DddPair {
  WORD first[2];
  WORD second[2];
};

struct DddRecord {
  WORD id;
  WORD type;
  WORD location;  // 2: from the ".ddd" file, else from the ".cdd" file
  DddStore* store;
  WORD fieldCount;
  DddField fields[kDddMaxFields];
  // The size pairs of the type-17 records a paper entry names (A, B, C and
  // D) or an entry with a size pair names (in pairs[0]).
  DddPair pairs[4];
  BYTE pairCount;
};

// Field positions of the records the engine reads.
inline constexpr int kDddFeatureName = 0;
inline constexpr int kDddFeatureOptions = 4;
inline constexpr int kDddOptionName = 0;
inline constexpr int kDddOptionValueFull = 6;
inline constexpr int kDddOptionValueShort = 3;
inline constexpr int kDddPaperName = 0;
inline constexpr int kDddFontFaceName = 0;
inline constexpr int kDddFontData = 4;
inline constexpr int kDddPairB = 2;  // pairs[] holds A, C, B, D in file order

// Types 1 to 25, 522 and 523; null for others or without memory.
DddRecord* DddAllocRecord(DddStore* store, WORD type);
WORD DddReadTypedRecord(BOOL load, DddStore* store, DddStore* ddd, DddStore* cdd, WORD type, DddRecord** record);
WORD DddFindRecord(BOOL load, DddStore* ddd, DddStore* cdd, WORD type, WORD id, DddRecord** record);
WORD DddReadRecordByIndex(BOOL load, DddStore* ddd, DddStore* cdd, WORD type, WORD index, DddRecord** record);
// type -1: the record's own type. The pointer is cleared whatever happens.
WORD DddFreeRecord(DddRecord** record, int type);
// The header record (type 1): title, version text, device name and file
// name as texts, then the version word and the format level.
WORD DddReadFileHeader(DddStore* store, DddRecord** record);
inline constexpr int kDddHeaderTitle = 0;
inline constexpr int kDddHeaderDevice = 1;
inline constexpr int kDddHeaderFileName = 2;
inline constexpr int kDddHeaderVersion = 3;
inline constexpr int kDddHeaderLevel = 4;

WORD DddGetPaperRecords(const DddRecord* record, const WORD** first, const WORD** second);

// The record behind a property id. For a record of type 1 *record is a new
// wide text (the file's device name, freed with GlobalFree), else a
// DddRecord. `value` is a DWORD: the number for the 0x80xx ids and the
// value to match for feature ids (its 4 bytes as the option's type reads
// them).
WORD DddGetValue(BOOL load, DddStore* ddd, DddStore* cdd, WORD id, const void* value, WORD* type, void** record);
// The option of a feature entry whose value equals `value` of `valueSize`
// bytes (a DWORD for number types, a WORD for 2 and 3, a wide text for 6,
// ending at a zero character or at the size, a float for 7, a byte for 8).
// The option's type comes from the file: a value too short for it matches
// nothing.
WORD DddFindOptionByValue(BOOL load, DddStore* ddd, DddStore* cdd, const DddRecord* feature, const void* value,
                          DWORD valueSize, WORD* type, DddRecord** option);

// The typed value of an option entry (as read by load 0 or 1).
const DddTypedValue* DddOptionValue(const DddRecord* option);

}  // namespace Otrender
