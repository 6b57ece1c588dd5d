/*
 * Converts between the special-pages value and a list of entries. Both directions use one table of
 * record sizes, and the field offsets of the two record functions mirror each other, so a layout
 * change must be made in both. Encoding first sums the sizes, which also refuses unknown types,
 * and only then writes. Decoding walks from record to record by the stored length byte until the
 * end marker, and every failure empties the list.
 */
#include "pf/ddm/SpecialPages.h"

#include <algorithm>
#include <new>

#include "pf/common/LittleEndian.h"

namespace Otpf {

namespace {

// Offset of the first record, just past the 4-byte head word.
constexpr size_t kFirstRecord = 4;


// Writes byte by byte, low byte first, because words fall on odd offsets: 0x1234 becomes 34 12.
void WriteWord(BYTE* p, WORD value) {
  p[0] = static_cast<BYTE>(value & 0xFF);
  p[1] = static_cast<BYTE>(value >> 8);
}

// 0 means the type is no record's; the end marker gets it too, so callers must test for 0 before
// using the size.
BYTE RecordSize(BYTE type) {
  switch (type) {
    case kSpecialPageFrontCover:
    case kSpecialPageBackCover: return kSpecialCoverSize;
    case kSpecialPageInsert: return kSpecialInsertSize;
    case kSpecialPageException: return kSpecialExceptionSize;
    default: return 0;
  }
}

// Reads as many bytes as RecordSize gives for the type, so the caller must have checked that they
// are there.
SpecialPageEntry DecodeRecord(const BYTE* r) {
  SpecialPageEntry e;
  e.type = r[0];
  switch (r[0]) {
    case kSpecialPageFrontCover:
    case kSpecialPageBackCover:
      e.options = r[2];
      e.paperSize = ReadLe16(r + 3);
      e.paperColor = r[5];
      e.paperType = r[6];
      e.printingOptions = r[7];
      e.tray = r[8];
      e.units = r[9];
      e.customLength = ReadLe16(r + 10);
      e.customWidth = ReadLe16(r + 12);
      break;
    case kSpecialPageInsert:
      e.options = r[2];
      e.paperSize = ReadLe16(r + 3);
      e.paperColor = r[5];
      e.paperType = r[6];
      e.tray = r[7];
      e.units = r[8];
      e.value1 = ReadLe16(r + 9);
      e.value2 = ReadLe16(r + 11);
      e.customLength = ReadLe16(r + 13);
      e.customWidth = ReadLe16(r + 15);
      break;
    default:  // exception pages
      e.paperSize = ReadLe16(r + 2);
      e.paperColor = r[4];
      e.paperType = r[5];
      e.duplex = r[6];
      // The tray of other records comes from a single byte, at most 0xFF, so 0x100 can't be
      // mistaken for a stored one.
      e.tray = kSpecialPageNoTray;
      e.units = r[7];
      e.value1 = ReadLe16(r + 8);
      e.value2 = ReadLe16(r + 10);
      e.customLength = ReadLe16(r + 12);
      e.customWidth = ReadLe16(r + 14);
      break;
  }
  return e;
}

// Writes one record of the entry's type at `r` (RecordSize bytes).
void EncodeRecord(const SpecialPageEntry& e, BYTE* r) {
  r[0] = e.type;
  r[1] = RecordSize(e.type);
  switch (e.type) {
    case kSpecialPageFrontCover:
    case kSpecialPageBackCover:
      r[2] = e.options;
      WriteWord(r + 3, e.paperSize);
      r[5] = e.paperColor;
      r[6] = e.paperType;
      r[7] = e.printingOptions;
      r[8] = static_cast<BYTE>(e.tray);
      r[9] = e.units;
      WriteWord(r + 10, e.customLength);
      WriteWord(r + 12, e.customWidth);
      break;
    case kSpecialPageInsert:
      r[2] = e.options;
      WriteWord(r + 3, e.paperSize);
      r[5] = e.paperColor;
      r[6] = e.paperType;
      r[7] = static_cast<BYTE>(e.tray);
      r[8] = e.units;
      WriteWord(r + 9, e.value1);
      WriteWord(r + 11, e.value2);
      WriteWord(r + 13, e.customLength);
      WriteWord(r + 15, e.customWidth);
      break;
    default:  // exception pages
      WriteWord(r + 2, e.paperSize);
      r[4] = e.paperColor;
      r[5] = e.paperType;
      r[6] = e.duplex;
      r[7] = e.units;
      WriteWord(r + 8, e.value1);
      WriteWord(r + 10, e.value2);
      WriteWord(r + 12, e.customLength);
      WriteWord(r + 14, e.customWidth);
      break;
  }
}

}  // namespace

// Starts with the head word and the end marker, so an empty list needs 5 bytes and 0 is free to
// mean a refused type.
size_t SpecialPagesRecordsSize(const std::vector<SpecialPageEntry>& entries) {
  size_t needed = kFirstRecord + 1;
  for (const SpecialPageEntry& e : entries) {
    const BYTE size = RecordSize(e.type);
    if (size == 0) return 0;
    needed += size;
  }
  return needed;
}

// All checks come before the first write, so a refused call leaves the buffer as it was.
bool EncodeSpecialPagesRecords(const std::vector<SpecialPageEntry>& entries, BYTE* value, size_t size) {
  const size_t needed = SpecialPagesRecordsSize(entries);
  if (value == nullptr || needed == 0 || needed > size) return false;
  std::fill(value, value + size, BYTE{0});
  const auto count = static_cast<DWORD>(entries.size());
  // Low byte first: 502 records (0x1F6) give F6 01 00 00.
  for (size_t i = 0; i < kFirstRecord; ++i) value[i] = static_cast<BYTE>(count >> (8 * i));
  size_t pos = kFirstRecord;
  for (const SpecialPageEntry& e : entries) {
    EncodeRecord(e, value + pos);
    pos += RecordSize(e.type);
  }
  value[pos] = kSpecialPageEnd;
  return true;
}

// The head word is skipped unread; the count answered is that of the records walked.
size_t DecodeSpecialPagesRecords(SpecialPageEntryList& list, const BYTE* value, size_t length) {
  list.entries.clear();
  list.cursor = 0;
  const auto fail = [&list] {
    list.entries.clear();
    list.cursor = 0;
    return size_t{0};
  };
  if (!value) return fail();
  size_t count = 0;
  size_t inserts = 0;
  size_t exceptions = 0;
  size_t pos = kFirstRecord;
  try {
    while (true) {
      if (pos >= length) return fail();  // no end marker
      const BYTE type = value[pos];
      if (type == kSpecialPageEnd) {
        list.entries.push_back(SpecialPageEntry{});
        list.cursor = 0;
        return count;
      }
      const BYTE size = RecordSize(type);
      // Checked before the length byte is read: with the whole record inside the value, pos + 1 is
      // too.
      if (size == 0 || pos + size > length) return fail();
      // A length byte below the record's fields would not advance the walk.
      const BYTE recordLength = value[pos + 1];
      if (recordLength < size) return fail();
      // No sheet offers more inserts or exception pages than these: a value
      // that holds more was not made by one.
      if ((type == kSpecialPageInsert && ++inserts > kSpecialPagesMaxInserts) ||
          (type == kSpecialPageException && ++exceptions > kSpecialPagesMaxExceptions))
        return fail();
      list.entries.push_back(DecodeRecord(value + pos));
      ++count;
      // Steps by the stored length, not the type's size, so bytes after the known fields are
      // skipped.
      pos += recordLength;
      if (pos > length) return fail();
    }
  } catch (const std::bad_alloc&) {
    return fail();
  }
}

}  // namespace Otpf
