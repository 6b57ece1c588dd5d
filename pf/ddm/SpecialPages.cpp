#include "pf/ddm/SpecialPages.h"

#include <new>

namespace Otpf {

namespace {

constexpr size_t kFirstRecord = 4;

WORD ReadWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

BYTE RecordSize(BYTE type) {
  switch (type) {
    case kSpecialPageFrontCover:
    case kSpecialPageBackCover: return kSpecialCoverSize;
    case kSpecialPageInsert: return kSpecialInsertSize;
    case kSpecialPageException: return kSpecialExceptionSize;
    default: return 0;
  }
}

SpecialPageEntry DecodeRecord(const BYTE* r) {
  SpecialPageEntry e;
  e.type = r[0];
  switch (r[0]) {
    case kSpecialPageFrontCover:
    case kSpecialPageBackCover:
      e.options = r[2];
      e.paperSize = ReadWord(r + 3);
      e.paperColor = r[5];
      e.paperType = r[6];
      e.printingOptions = r[7];
      e.tray = r[8];
      e.units = r[9];
      e.customLength = ReadWord(r + 10);
      e.customWidth = ReadWord(r + 12);
      break;
    case kSpecialPageInsert:
      e.options = r[2];
      e.paperSize = ReadWord(r + 3);
      e.paperColor = r[5];
      e.paperType = r[6];
      e.tray = r[7];
      e.units = r[8];
      e.value1 = ReadWord(r + 9);
      e.value2 = ReadWord(r + 11);
      e.customLength = ReadWord(r + 13);
      e.customWidth = ReadWord(r + 15);
      break;
    default:  // exception pages
      e.paperSize = ReadWord(r + 2);
      e.paperColor = r[4];
      e.paperType = r[5];
      e.duplex = r[6];
      e.tray = kSpecialPageNoTray;
      e.units = r[7];
      e.value1 = ReadWord(r + 8);
      e.value2 = ReadWord(r + 10);
      e.customLength = ReadWord(r + 12);
      e.customWidth = ReadWord(r + 14);
      break;
  }
  return e;
}

}  // namespace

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
      if (size == 0 || pos + size > length) return fail();
      // A length byte below the record's fields would not advance the walk.
      const BYTE recordLength = value[pos + 1];
      if (recordLength < size) return fail();
      list.entries.push_back(DecodeRecord(value + pos));
      ++count;
      pos += recordLength;
      if (pos > length) return fail();
    }
  } catch (const std::bad_alloc&) {
    return fail();
  }
}

}  // namespace Otpf
