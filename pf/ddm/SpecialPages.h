#pragma once
// The special-pages value of the settings ("SpecialPagesSummary"): the
// covers, inserts and exception pages a user set up, as one binary value
// that both plug-ins decode the same way. After a 4-byte word come records
// {type, length, fields} (little-endian, unaligned) and a 0 byte ending them.

#include <cstddef>
#include <vector>

#include <windows.h>

namespace Otpf {

enum SpecialPageType : BYTE {
  kSpecialPageEnd = 0,
  kSpecialPageFrontCover = 1,
  kSpecialPageBackCover = 2,
  kSpecialPageInsert = 3,
  kSpecialPageException = 4,
};

// The most inserts and exception pages a list holds.
inline constexpr size_t kSpecialPagesMaxInserts = 250;
inline constexpr size_t kSpecialPagesMaxExceptions = 250;

// Record sizes by type (type and length bytes included).
constexpr BYTE kSpecialCoverSize = 14;
constexpr BYTE kSpecialInsertSize = 17;
constexpr BYTE kSpecialExceptionSize = 16;
// The size of a whole value as the special-pages list writes it.
constexpr size_t kSpecialPagesValueSize = 8283;
// Exception pages carry no tray: a code that matches no option.
constexpr WORD kSpecialPageNoTray = 0x100;

// One decoded record. Codes are the "*Value:" numbers of the options of the
// named features; fields a type does not carry are left 0.
struct SpecialPageEntry {
  BYTE type = kSpecialPageEnd;
  BYTE options = 0;          // "CoverOptions" or "InsertOptions"
  WORD paperSize = 0;        // "SPPaperSize"
  BYTE paperColor = 0;       // "SPPaperColor"
  BYTE paperType = 0;        // "SPPaperType"
  BYTE printingOptions = 0;  // "CoverPrintingOptions" / "BackCoverPrintingOptions"
  BYTE duplex = 0;           // "ExceptionDuplex"
  WORD tray = 0;             // "SPTray8Inserter"
  BYTE units = 0;            // "Units"
  WORD customLength = 0;
  WORD customWidth = 0;
  WORD value1 = 0;  // insert: quantity; exception: first page
  WORD value2 = 0;  // insert: page number; exception: last page
};

// The decoded entries and the read cursor (the next entry a reader takes).
struct SpecialPageEntryList {
  std::vector<SpecialPageEntry> entries;
  size_t cursor = 0;

  void Release() {
    entries.clear();
    entries.shrink_to_fit();
    cursor = 0;
  }
  // The entry under the cursor, moving past it; null at the end.
  const SpecialPageEntry* Next() { return cursor < entries.size() ? &entries[cursor++] : nullptr; }
};

// Empties the list and fills it from the value: the records before the end
// marker, then an end entry. Answers the number of records; a malformed
// value (unknown type, a record cut short or shorter than its type's
// fields, no end marker) leaves the list empty and answers 0.
size_t DecodeSpecialPagesRecords(SpecialPageEntryList& list, const BYTE* value, size_t length);

// The bytes a list of records needs: the 4-byte word, each record at its
// type's size, the end marker. 0 when an entry's type is not a record's.
size_t SpecialPagesRecordsSize(const std::vector<SpecialPageEntry>& entries);

// Writes the entries (end entries are not records and are refused) as a
// whole value: zeros over all `size` bytes, the number of records in the
// 4-byte word, the records in order, the end marker. The tray of an
// exception page is not written. False, with nothing written, when the
// records and the end marker do not fit in `size` bytes or an entry's type
// is not a record's.
bool EncodeSpecialPagesRecords(const std::vector<SpecialPageEntry>& entries, BYTE* value, size_t size);

}  // namespace Otpf
