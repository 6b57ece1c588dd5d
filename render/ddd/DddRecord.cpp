/*
 * Turns the binary records of a device data store into DddRecord objects with typed fields, driven
 * by tables instead of one parser per type. A lookup by id or index locates the record in one of
 * the two stores, and DddReadTypedRecord then walks the type's rules from that store's current
 * position, each reader moving the position on for the next. Types 5, 6 and 10 afterwards pull in
 * the numbers of the type-17 records they name. Records and what they own come from GlobalAlloc
 * and go back through DddFreeRecord, but some fields point straight into the store's copy, so a
 * record must not outlive its store.
 */
#include "render/ddd/DddRecord.h"

#include <cstring>

namespace Otrender {
namespace {

// Field readers. Skips (Skip4, SkipCounted) make no field; every other
// reader makes one, so the positions of later fields do not depend on
// whether data was loaded.
enum class Op : BYTE {
  U8,
  U16,
  U32,
  Text,
  Block,        // 16-bit length and raw bytes
  List,         // 4-byte byte length, 16-bit count, elements of a kind
  Value,        // typed value
  Elem517,      // one element of kind 517, inline
  Elem518,      // one element of kind 518, inline
  Skip4,        // 4 bytes not read
  SkipCounted,  // 16-bit k and k bytes not read
  FontData,     // 4-byte L and L bytes, read only when loading
  ImageData,    // 4-byte L and L bytes less a 14-byte header, only when loading
  Texts,        // 16-bit count c, c 16-bit lengths, c texts
  Values,       // 16-bit count and that many typed values
  KeyedList,    // 16-bit count and pairs {16-bit key, typed value}
  Rows,         // 16-bit row count r and r rows of the size in field 2
  U16Or32,      // 16-bit, or 32-bit when the field before it is 1
  OptionLists,  // loading: 16-bit, list of 515, list of 515; else all skipped
};

// A field whose level is above the file's takes no bytes and makes no field.
struct FieldRule {
  Op op;
  WORD kind;  // element kind of a list
  DWORD level;  // the field is present from this format level on
};

struct TypeRule {
  WORD type;
  DWORD level;  // the type is refused below this level
  // The number of rules, not of fields made: type 13 has 6 rules but makes 8 fields when loading
  // and 5 when not, because of OptionLists.
  BYTE count;
  FieldRule fields[kDddMaxFields];
};

constexpr FieldRule F(Op op, DWORD level = 0) { return FieldRule{op, 0, level}; }
constexpr FieldRule L(WORD kind) { return FieldRule{Op::List, kind, 0}; }

// Fields with a level stand at the end of their row in rising order, so an older file only has
// fewer fields and no index shifts. Type 10 has 7 fields below level 512, 9 from 512 and 10 from
// 1280. The count must agree with the rules listed, since the reading loop runs to it.
constexpr TypeRule kTypeRules[] = {
    {3, 0, 9, {F(Op::Text), F(Op::U8), F(Op::U16), F(Op::U16), L(515), L(515), L(515), F(Op::U16), F(Op::Text, 1024)}},
    {4, 0, 9, {F(Op::Text), F(Op::U8), F(Op::U16), F(Op::U16), L(515), L(515), L(515), F(Op::U16), F(Op::Text, 1024)}},
    {5, 0, 7, {F(Op::Text), F(Op::U16), F(Op::U16), L(515), L(515), F(Op::U8, 512), F(Op::Text, 1024)}},
    {6, 0, 7, {F(Op::Text), F(Op::U16), F(Op::U16), L(515), L(515), F(Op::U8, 512), F(Op::Text, 1024)}},
    {7, 0, 5, {F(Op::Elem517), F(Op::U16), F(Op::Text), L(521), L(517)}},
    {8, 0, 5, {F(Op::Elem517), F(Op::U16), F(Op::Text), L(521), L(517)}},
    {9, 0, 2, {L(521), F(Op::Elem518)}},
    {10, 0, 10, {F(Op::Text), F(Op::U8), F(Op::U16), F(Op::U16), F(Op::U16), F(Op::U16), F(Op::U16), F(Op::U8, 512),
                 F(Op::U16, 512), F(Op::U16, 1280)}},
    {11, 0, 8, {F(Op::Text), F(Op::Text), F(Op::Texts), F(Op::Texts), F(Op::SkipCounted), F(Op::FontData), F(Op::U16),
                F(Op::Values, 1024)}},
    {12, 0, 5, {F(Op::U8), F(Op::U16), F(Op::U16), F(Op::SkipCounted), F(Op::ImageData)}},
    {13, 0, 6, {F(Op::Text), F(Op::U16), F(Op::U16), F(Op::OptionLists), F(Op::Value), F(Op::U16)}},
    {14, 0, 6, {F(Op::Text), F(Op::U16), F(Op::U16), F(Op::OptionLists), F(Op::Value), F(Op::U16)}},
    {15, 0, 5, {F(Op::U16), L(521), F(Op::Text), F(Op::Text), F(Op::U16, 1280)}},
    {16, 0, 4, {L(521), F(Op::U8), F(Op::U8), F(Op::Block)}},
    {17, 0, 4, {F(Op::U16), F(Op::U16), F(Op::U16), F(Op::U16)}},
    {18, 0, 1, {F(Op::Block)}},
    {19, 512, 3, {F(Op::Text), F(Op::U8), F(Op::Text, 1024)}},
    {20, 0, 5, {F(Op::U16), F(Op::U8), F(Op::U16), F(Op::Skip4), F(Op::Rows)}},
    {21, 0, 3, {F(Op::Text), F(Op::Skip4), F(Op::KeyedList)}},
    {22, 0, 9, {F(Op::U16), F(Op::U16), F(Op::U8), F(Op::U16Or32), F(Op::U8), F(Op::U16), F(Op::U16), L(520), L(527)}},
    {23, 0, 2, {L(521), L(526)}},
    {24, 0, 3, {F(Op::Text), F(Op::Skip4), F(Op::KeyedList)}},
    {25, 8192, 2, {F(Op::Text), F(Op::Text)}},
};

const TypeRule* FindTypeRule(WORD type) {
  for (const TypeRule& rule : kTypeRules)
    if (rule.type == type) return &rule;
  return nullptr;
}

// The parts of a list element of each kind, in file order.
enum class Part : BYTE { End, U8, U16, Text, Value };
struct ElementRule {
  WORD kind;
  Part parts[5];
};
constexpr ElementRule kElementRules[] = {
    {515, {Part::U16}},
    {517, {Part::U16, Part::U8, Part::U16, Part::Value}},
    {518, {Part::U16, Part::U16, Part::U16}},
    {519, {Part::U16, Part::U16}},
    {520, {Part::Text}},
    {521, {Part::U16, Part::U8, Part::U16, Part::Value, Part::U8}},
    {526, {Part::U16, Part::U16, Part::U16}},
    {527, {Part::Value}},
};

const ElementRule* FindElementRule(WORD kind) {
  for (const ElementRule& rule : kElementRules)
    if (rule.kind == kind) return &rule;
  return nullptr;
}

// Only a text made by ReadValue is owned. The raw pointer leads into the store's copy and is left
// alone.
void FreeValue(DddTypedValue& value) {
  if (value.owned && value.text != nullptr) GlobalFree(value.text);
  value.text = nullptr;
  value.owned = 0;
}

void FreeElements(DddField& field) {
  if (field.elements == nullptr) return;
  // The count can be relied on because AllocElements sets it only once the array exists. Rows also
  // uses the count but has no elements, so it returns above.
  for (WORD i = 0; i < field.count; ++i) {
    if (field.elements[i].text != nullptr) GlobalFree(field.elements[i].text);
    FreeValue(field.elements[i].value);
  }
  GlobalFree(field.elements);
  field.elements = nullptr;
}

void FreeField(DddField& field) {
  if (field.text != nullptr) GlobalFree(field.text);
  field.text = nullptr;
  // Rows keeps a pointer into the store's copy in the same member, which must not go to
  // GlobalFree. Only Block data was allocated.
  if (field.kind == DddFieldKind::Block && field.data != nullptr) GlobalFree(field.data);
  field.data = nullptr;
  FreeElements(field);
  FreeValue(field.value);
}

WORD ReadTextField(DddStore* store, WCHAR** text) {
  WORD length = 0;
  if (DddRead16(store, &length) != kDddOk) return kDddBad;
  return DddReadText(store, length, text, nullptr);
}

// A stored value is an 8-bit type, a 16-bit size and then the data, so it takes at least 3 bytes.
// With size 0 there is no data, and number, text and raw stay as they were zeroed.
WORD ReadValue(DddStore* store, DddTypedValue* value) {
  if (DddRead8(store, &value->type) != kDddOk || DddRead16(store, &value->size) != kDddOk) return kDddBad;
  if (value->size == 0) return kDddOk;
  switch (value->type) {
    case 1: {
      BYTE flag = 0;
      if (DddRead8(store, &flag) != kDddOk) return kDddBad;
      value->number = flag != 0 ? 1 : 0;
      // Types 1 and 10 are held as a 32-bit number whatever size the file gave, so the size is
      // changed to match. The file's size does not steer the reading: type 1 takes one byte and
      // type 10 takes four.
      value->size = 4;
      return kDddOk;
    }
    case 6: {
      DWORD bytes = 0;
      const WORD result = DddReadText(store, value->size, &value->text, &bytes);
      if (result != kDddOk) return result;
      // Marked only after the text was read, so that FreeValue releases it.
      value->owned = 1;
      return kDddOk;
    }
    case 10:
      if (DddRead32(store, &value->number) != kDddOk) return kDddBad;
      value->size = 4;
      return kDddOk;
    default:
      // Other types are kept as a pointer to their bytes in the store. NumberFrom and ValueEquals
      // interpret them later.
      value->raw = store->copy + store->position;
      return DddSkip(store, value->size);
  }
}

// Numbers go into the element in the order they occur, whatever their width, while a text or value
// has its own member. Kind 521 gives numbers[0] to numbers[3], with the value read between the
// third and the fourth.
WORD ReadElement(DddStore* store, const ElementRule& rule, DddElement* element) {
  int number = 0;
  for (Part part : rule.parts) {
    WORD result = kDddOk;
    switch (part) {
      case Part::End:
        return kDddOk;
      case Part::U8: {
        BYTE byte = 0;
        result = DddRead8(store, &byte);
        element->numbers[number++] = byte;
        break;
      }
      case Part::U16: {
        WORD word = 0;
        result = DddRead16(store, &word);
        element->numbers[number++] = word;
        break;
      }
      case Part::Text:
        result = ReadTextField(store, &element->text);
        break;
      case Part::Value:
        result = ReadValue(store, &element->value);
        break;
    }
    if (result != kDddOk) return result;
  }
  return kDddOk;
}

// Element arrays are allocated for a count the bytes left could hold, so a
// damaged count fails before it allocates.
WORD AllocElements(DddStore* store, DddField* field, WORD count, DWORD minimumBytes) {
  field->count = 0;
  if (count == 0) return kDddOk;
  // With 10 bytes left, 4 values of at least 3 bytes need 12 and are refused. The product cannot
  // overflow: the largest count times 3 is 196605.
  if (DWORD{count} * minimumBytes > store->size - store->position) return kDddBad;
  field->elements = static_cast<DddElement*>(GlobalAlloc(GPTR, sizeof(DddElement) * count));
  if (field->elements == nullptr) return kDddNoMemory;
  field->count = count;
  return kDddOk;
}

WORD ReadList(DddStore* store, WORD kind, DddField* field) {
  field->kind = DddFieldKind::List;
  const ElementRule* rule = FindElementRule(kind);
  DWORD byteLength = 0;
  WORD count = 0;
  if (rule == nullptr || DddRead32(store, &byteLength) != kDddOk) return kDddBad;
  // The byte length is only held against the bytes left; the count decides how much is read.
  // SkipList goes by the byte length alone, so both end at the same place only when it covers the
  // count too: three elements of kind 515 take 2 + 6 = 8 bytes.
  if (byteLength > store->size - store->position || DddRead16(store, &count) != kDddOk) return kDddBad;
  const WORD result = AllocElements(store, field, count, 1);
  for (WORD i = 0; result == kDddOk && i < field->count; ++i) {
    const WORD read = ReadElement(store, *rule, &field->elements[i]);
    if (read != kDddOk) return read;
  }
  return result;
}

WORD SkipList(DddStore* store) {
  DWORD byteLength = 0;
  if (DddRead32(store, &byteLength) != kDddOk) return kDddBad;
  return DddSkip(store, byteLength);
}

WORD ReadNumber(DddStore* store, int width, DddField* field) {
  field->kind = DddFieldKind::Number;
  if (width == 1) {
    BYTE byte = 0;
    if (DddRead8(store, &byte) != kDddOk) return kDddBad;
    field->number = byte;
    return kDddOk;
  }
  if (width == 2) {
    WORD word = 0;
    if (DddRead16(store, &word) != kDddOk) return kDddBad;
    field->number = word;
    return kDddOk;
  }
  return DddRead32(store, &field->number);
}

// A 32-bit length and that many bytes into owned memory, less `skip`
// leading bytes.
WORD ReadData(DddStore* store, DWORD skip, DddField* field) {
  field->kind = DddFieldKind::Block;
  DWORD length = 0;
  // A length below the skipped part would wrap around in the subtraction further down. For an
  // image with length 1014, 14 bytes are skipped and 1000 are kept; with length 14 the field stays
  // empty and that is no error.
  if (DddRead32(store, &length) != kDddOk || length < skip) return kDddBad;
  if (length > store->size - store->position) return kDddBad;
  DddSkip(store, skip);
  length -= skip;
  if (length == 0) return kDddOk;
  field->data = static_cast<BYTE*>(GlobalAlloc(GPTR, length));
  if (field->data == nullptr) return kDddNoMemory;
  field->dataSize = length;
  return DddReadBytes(store, field->data, length);
}

// Fills the next free slot of the record. The caller counts the field when `made` is true, also
// after a failure; a reader that makes several fields counts all but its last one itself.
WORD ReadField(BOOL load, DddStore* store, DddRecord* record, const FieldRule& rule, bool* made) {
  *made = true;
  DddField* field = &record->fields[record->fieldCount];
  switch (rule.op) {
    case Op::U8:
      return ReadNumber(store, 1, field);
    case Op::U16:
      return ReadNumber(store, 2, field);
    case Op::U32:
      return ReadNumber(store, 4, field);
    case Op::U16Or32:
      // In type 22 the field before is an 8-bit number: 1 means four bytes follow, anything else
      // means two.
      return ReadNumber(store, record->fieldCount > 0 && record->fields[record->fieldCount - 1].number == 1 ? 4 : 2,
                        field);
    case Op::Text:
      field->kind = DddFieldKind::Text;
      return ReadTextField(store, &field->text);
    case Op::Block: {
      field->kind = DddFieldKind::Block;
      WORD length = 0;
      if (DddRead16(store, &length) != kDddOk) return kDddBad;
      if (length == 0) return kDddOk;
      if (length > store->size - store->position) return kDddBad;
      field->data = static_cast<BYTE*>(GlobalAlloc(GPTR, length));
      if (field->data == nullptr) return kDddNoMemory;
      field->dataSize = length;
      return DddReadBytes(store, field->data, length);
    }
    case Op::List:
      return ReadList(store, rule.kind, field);
    case Op::Value:
      field->kind = DddFieldKind::Value;
      return ReadValue(store, &field->value);
    case Op::Elem517:
    case Op::Elem518: {
      field->kind = DddFieldKind::List;
      // A single inline element is stored as a list of one, so it is read and freed like any other
      // list. Both kinds are in the element table, so the rule is found.
      const WORD result = AllocElements(store, field, 1, 1);
      if (result != kDddOk) return result;
      return ReadElement(store, *FindElementRule(rule.op == Op::Elem517 ? 517 : 518), field->elements);
    }
    case Op::Skip4:
      *made = false;
      return DddSkip(store, 4);
    case Op::SkipCounted: {
      *made = false;
      WORD length = 0;
      if (DddRead16(store, &length) != kDddOk) return kDddBad;
      return DddSkip(store, length);
    }
    case Op::FontData: {
      if (load) return ReadData(store, 0, field);
      // Without loading the field still exists, empty, so the fields after it keep their index.
      // The bytes are skipped because a 16-bit number follows them.
      field->kind = DddFieldKind::Block;
      DWORD length = 0;
      if (DddRead32(store, &length) != kDddOk) return kDddBad;
      return DddSkip(store, length);
    }
    case Op::ImageData: {
      field->kind = DddFieldKind::Block;
      // The position is left in front of the image. Nothing else is read from the record after it,
      // since this is the last rule of type 12.
      if (!load) return kDddOk;
      constexpr DWORD kBitmapFileHeader = 14;
      const DWORD kind = record->fields[0].number;
      if (kind != 1 && kind != 2) return kDddBad;
      return ReadData(store, kBitmapFileHeader, field);
    }
    case Op::Texts: {
      field->kind = DddFieldKind::Texts;
      WORD count = 0;
      if (DddRead16(store, &count) != kDddOk) return kDddBad;
      // Every text has at least its 16-bit length, which is the least a count can take up.
      WORD result = AllocElements(store, field, count, 2);
      if (result != kDddOk) return result;
      for (WORD i = 0; i < count; ++i) {
        WORD length = 0;
        if (DddRead16(store, &length) != kDddOk) return kDddBad;
        // All lengths stand before the first text, so each is kept in its element until the second
        // loop reads the texts.
        field->elements[i].numbers[0] = length;
      }
      for (WORD i = 0; i < count; ++i) {
        result = DddReadText(store, static_cast<WORD>(field->elements[i].numbers[0]), &field->elements[i].text, nullptr);
        if (result != kDddOk) return result;
      }
      return kDddOk;
    }
    case Op::Values:
    case Op::KeyedList: {
      field->kind = rule.op == Op::Values ? DddFieldKind::Values : DddFieldKind::List;
      WORD count = 0;
      if (DddRead16(store, &count) != kDddOk) return kDddBad;
      // Three bytes is the least one typed value takes. A keyed pair takes two more, so for it
      // this is only a lower bound, and the reads themselves catch the rest.
      WORD result = AllocElements(store, field, count, 3);
      for (WORD i = 0; result == kDddOk && i < field->count; ++i) {
        DddElement& element = field->elements[i];
        if (rule.op == Op::KeyedList) {
          WORD key = 0;
          if (DddRead16(store, &key) != kDddOk) return kDddBad;
          element.numbers[0] = key;
        }
        result = ReadValue(store, &element.value);
      }
      return result;
    }
    case Op::Rows: {
      field->kind = DddFieldKind::Rows;
      WORD rows = 0;
      if (DddRead16(store, &rows) != kDddOk) return kDddBad;
      // Field 2 of type 20 is its second 16-bit number; the four skipped bytes after it make no
      // field. The product fits in 32 bits even for 65535 rows of 65535 bytes, which is
      // 4294836225.
      const DWORD width = record->fields[2].number;
      const DWORD bytes = width * rows;
      if (bytes > store->size - store->position) return kDddBad;
      field->count = rows;
      field->dataSize = bytes;
      // Not copied: the rows are valid only as long as the store's copy is.
      field->data = bytes == 0 ? nullptr : store->copy + store->position;
      return DddSkip(store, bytes);
    }
    case Op::OptionLists: {
      if (!load) {
        *made = false;
        // Makes no field at all, so the value that follows moves from index 6 to index 3.
        // DddOptionValue allows for this.
        if (DddSkip(store, 2) != kDddOk || SkipList(store) != kDddOk) return kDddBad;
        return SkipList(store);
      }
      // Three fields: the number and the two lists.
      WORD result = ReadNumber(store, 2, field);
      if (result != kDddOk) return result;
      ++record->fieldCount;
      result = ReadList(store, 515, &record->fields[record->fieldCount]);
      // Counted before the result is looked at. The last list is left for the caller to count.
      ++record->fieldCount;
      if (result != kDddOk) return result;
      return ReadList(store, 515, &record->fields[record->fieldCount]);
    }
  }
  return kDddBad;
}

// The four numbers of a type-17 record by id.
WORD ReadPair(DddStore* ddd, DddStore* cdd, WORD id, DddPair* pair) {
  DddRecord* sizes = nullptr;
  const WORD result = DddFindRecord(FALSE, ddd, cdd, 17, id, &sizes);
  if (result != kDddOk) return result;
  pair->first[0] = static_cast<WORD>(sizes->fields[0].number);
  pair->first[1] = static_cast<WORD>(sizes->fields[1].number);
  pair->second[0] = static_cast<WORD>(sizes->fields[2].number);
  pair->second[1] = static_cast<WORD>(sizes->fields[3].number);
  // The numbers are copied out, so the type-17 record is not kept.
  DddFreeRecord(&sizes, -1);
  return kDddOk;
}

// Runs after all fields are read, because the lookup works on the same stores and may move their
// positions. The lookup comes back here for type 17, which has no pairs, so it goes no deeper. A
// named record that cannot be read fails the whole record.
WORD ReadPairs(DddStore* ddd, DddStore* cdd, DddRecord* record) {
  if (record->type == 10) {
    // A, C and B always; D only when it names one.
    const int ids[] = {2, 3, 4, 8};
    for (int field : ids) {
      // Below level 512 type 10 has only 7 fields, so there is no field 8 to look at.
      if (field >= record->fieldCount) break;
      const WORD id = static_cast<WORD>(record->fields[field].number);
      if (field == 8 && id == 0) break;
      const WORD result = ReadPair(ddd, cdd, id, &record->pairs[record->pairCount]);
      if (result != kDddOk) return result;
      ++record->pairCount;
    }
  } else if (record->type == 5 || record->type == 6) {
    const WORD id = static_cast<WORD>(record->fields[1].number);
    // Here 0 means that no record is named, and pairCount stays 0.
    if (id != 0) {
      const WORD result = ReadPair(ddd, cdd, id, &record->pairs[0]);
      if (result != kDddOk) return result;
      record->pairCount = 1;
    }
  }
  return kDddOk;
}

WORD LocateAndRead(int mode, BOOL load, DddStore* ddd, DddStore* cdd, WORD type, DWORD key, DddRecord** record) {
  if (record == nullptr) return kDddBad;
  *record = nullptr;
  BYTE location = 0;
  DddStore* holder = nullptr;
  WORD result = DddLocateRecord(mode, ddd, cdd, type, key, &location, &holder);
  if (result != kDddOk) return result;
  // The record is read from where the holder's position stands, so nothing may move it between
  // locating and reading. Both stores are passed along for the type-17 lookups, which may end in
  // the other file.
  result = DddReadTypedRecord(load, holder, ddd, cdd, type, record);
  if (result == kDddOk) (*record)->location = location;
  return result;
}

// Gives the value as a number of at most `width` bytes. Raw bytes are little-endian: 34 12 gives
// 0x1234, and a value shorter than the width leaves the upper bytes 0. An empty value or a text
// gives false.
bool NumberFrom(const DddTypedValue& value, int width, DWORD* out) {
  *out = 0;
  if (value.size == 0) return false;
  if (value.type == 1 || value.type == 10) {
    *out = value.number;
    return true;
  }
  if (value.raw == nullptr) return false;
  const int bytes = value.size < width ? value.size : width;
  for (int i = 0; i < bytes; ++i) *out |= DWORD{value.raw[i]} << (8 * i);
  return true;
}

// The stored value's type decides how the wanted value is read, and the
// type comes from the file: the wanted value is read only inside its
// `wantedSize` bytes, and a text only up to its end or theirs.
bool ValueEquals(const DddTypedValue& value, const void* wanted, DWORD wantedSize) {
  DWORD number = 0;
  switch (value.type) {
    case 1:
    case 4:
    case 5:
    case 10: {
      DWORD expected = 0;
      if (wantedSize < sizeof(expected)) return false;
      // Copied rather than read through a cast pointer, since the caller's buffer need not be
      // aligned.
      std::memcpy(&expected, wanted, sizeof(expected));
      return NumberFrom(value, 4, &number) && number == expected;
    }
    case 2:
    case 3: {
      WORD expected = 0;
      if (wantedSize < sizeof(expected)) return false;
      std::memcpy(&expected, wanted, sizeof(expected));
      return NumberFrom(value, 2, &number) && number == expected;
    }
    case 6: {
      if (value.text == nullptr) return false;
      const auto* expected = static_cast<const BYTE*>(wanted);
      const DWORD characters = wantedSize / sizeof(WCHAR);
      for (DWORD i = 0;; ++i) {
        WCHAR c = 0;
        // Past the wanted bytes the character counts as 0, so a wanted text needs no terminator.
        // Two characters without one equal a stored text of just those two. The loop stops at the
        // stored terminator at the latest, by a match or a difference.
        if (i < characters) std::memcpy(&c, expected + i * sizeof(WCHAR), sizeof c);
        if (value.text[i] != c) return false;
        if (c == 0) return true;
      }
    }
    case 7: {
      // Type 7 is compared as a float, by value and not by bytes: 0 equals -0, and a NaN equals
      // nothing.
      if (value.size < 4 || value.raw == nullptr || wantedSize < sizeof(float)) return false;
      float stored = 0, expected = 0;
      std::memcpy(&stored, value.raw, sizeof(stored));
      std::memcpy(&expected, wanted, sizeof(expected));
      return stored == expected;
    }
    case 8: {
      BYTE expected = 0;
      if (wantedSize < 1) return false;
      std::memcpy(&expected, wanted, 1);
      return NumberFrom(value, 1, &number) && number == expected;
    }
    default:
      return false;
  }
}

}  // namespace

DddRecord* DddAllocRecord(DddStore* store, WORD type) {
  if (!((type >= 1 && type <= 25) || type == 522 || type == 523)) return nullptr;
  // GPTR gives zeroed memory. Freeing depends on it: every slot not reached holds null pointers,
  // so a record can be released after a failure at any field.
  auto* record = static_cast<DddRecord*>(GlobalAlloc(GPTR, sizeof(DddRecord)));
  if (record == nullptr) return nullptr;
  record->type = type;
  record->store = store;
  return record;
}

// Takes the caller's pointer and clears it. A type of -1 accepts any record; otherwise the type
// must be the record's own.
WORD DddFreeRecord(DddRecord** record, int type) {
  if (record == nullptr) return kDddBad;
  DddRecord* owned = *record;
  *record = nullptr;
  if (owned == nullptr || (type != -1 && type != owned->type)) return kDddBad;
  // Goes over all slots and not just fieldCount, so a field that failed halfway is released too.
  for (DddField& field : owned->fields) FreeField(field);
  GlobalFree(owned);
  return kDddOk;
}

WORD DddReadTypedRecord(BOOL load, DddStore* store, DddStore* ddd, DddStore* cdd, WORD type, DddRecord** record) {
  if (record == nullptr) return kDddBad;
  *record = nullptr;
  // Types 1, 2, 522 and 523 can be allocated but have no rule here, so they are refused. Type 1 is
  // built by DddReadFileHeader.
  const TypeRule* rule = FindTypeRule(type);
  if (rule == nullptr || store == nullptr || store->open != 1) return kDddBad;
  // The level that decides is the one of the file that holds the record.
  const DWORD level = store->level;
  if (level < rule->level) return kDddBad;
  DddRecord* read = DddAllocRecord(store, type);
  if (read == nullptr) return kDddNoMemory;
  WORD id = 0;
  // A record starts with four bytes that are not used here and its 16-bit id. The rules describe
  // what comes after them.
  WORD result = DddSkip(store, 4);
  if (result == kDddOk) result = DddRead16(store, &id);
  read->id = id;
  for (BYTE i = 0; result == kDddOk && i < rule->count; ++i) {
    if (level < rule->fields[i].level) continue;
    bool made = false;
    result = ReadField(load, store, read, rule->fields[i], &made);
    if (made) ++read->fieldCount;
  }
  if (result == kDddOk) result = ReadPairs(ddd, cdd, read);
  if (result != kDddOk) {
    DddFreeRecord(&read, -1);
    return result;
  }
  *record = read;
  return kDddOk;
}

WORD DddFindRecord(BOOL load, DddStore* ddd, DddStore* cdd, WORD type, WORD id, DddRecord** record) {
  return LocateAndRead(kDddLocateById, load, ddd, cdd, type, id, record);
}

WORD DddReadRecordByIndex(BOOL load, DddStore* ddd, DddStore* cdd, WORD type, WORD index, DddRecord** record) {
  return LocateAndRead(kDddLocateByIndex, load, ddd, cdd, type, index, record);
}

// Builds a type-1 record from fixed offsets instead of rules. Its five fields are the two header
// texts, the store's file name, the version and the level.
WORD DddReadFileHeader(DddStore* store, DddRecord** record) {
  if (record == nullptr) return kDddBad;
  *record = nullptr;
  // The size is checked once, before the header is read at its fixed offsets.
  if (store == nullptr || store->open != 1 || store->size < kDddItemsOffset) return kDddBad;
  DddRecord* header = DddAllocRecord(store, 1);
  if (header == nullptr) return kDddNoMemory;
  struct TextAt {
    DWORD offset;
    DWORD size;
  };
  constexpr TextAt kTexts[] = {{kDddTitleOffset, kDddTitleSize}, {kDddDeviceOffset, kDddDeviceSize}};
  WORD result = kDddOk;
  for (const TextAt& at : kTexts) {
    // One byte longer than the title and zeroed, so a text that fills its whole place is still
    // terminated. No text in the table may be larger than the title.
    char narrow[kDddTitleSize + 1] = {};
    std::memcpy(narrow, store->copy + at.offset, at.size);
    const int needed = MultiByteToWideChar(CP_ACP, 0, narrow, -1, nullptr, 0);
    DddField& field = header->fields[header->fieldCount++];
    field.kind = DddFieldKind::Text;
    // One character more than needed, so a text that cannot be converted becomes an empty one and
    // not null.
    field.text = static_cast<WCHAR*>(GlobalAlloc(GPTR, (static_cast<size_t>(needed > 0 ? needed : 0) + 1) * sizeof(WCHAR)));
    if (field.text == nullptr) {
      result = kDddNoMemory;
      break;
    }
    if (needed > 0) MultiByteToWideChar(CP_ACP, 0, narrow, -1, field.text, needed);
  }
  DddField& name = header->fields[header->fieldCount++];
  name.kind = DddFieldKind::Text;
  if (result == kDddOk && store->fileName != nullptr) {
    const size_t length = std::char_traits<WCHAR>::length(store->fileName);
    name.text = static_cast<WCHAR*>(GlobalAlloc(GPTR, (length + 1) * sizeof(WCHAR)));
    if (name.text == nullptr) result = kDddNoMemory;
    else std::memcpy(name.text, store->fileName, length * sizeof(WCHAR));
  }
  char version[kDddVersionSize] = {};
  std::memcpy(version, store->copy + kDddVersionOffset, kDddVersionSize);
  DddField& word = header->fields[header->fieldCount++];
  word.kind = DddFieldKind::Number;
  if (result == kDddOk && !DddParseVersion(version, kDddVersionSize, &word.number)) result = kDddBad;
  const BYTE* level = store->copy + kDddLevelOffset;
  DddField& levelField = header->fields[header->fieldCount++];
  levelField.kind = DddFieldKind::Number;
  // The level is big-endian, unlike the raw values in records: bytes 00 00 04 00 give 1024.
  levelField.number = (DWORD{level[0]} << 24) | (DWORD{level[1]} << 16) | (DWORD{level[2]} << 8) | level[3];
  store->position = kDddDeviceOffset + kDddDeviceSize;
  if (result != kDddOk) {
    DddFreeRecord(&header, -1);
    return result;
  }
  *record = header;
  return kDddOk;
}

WORD DddGetPaperRecords(const DddRecord* record, const WORD** first, const WORD** second) {
  if (first != nullptr) *first = nullptr;
  if (second != nullptr) *second = nullptr;
  // Both results point into the record and are valid until it is freed. The count is tested
  // because the pairs are filled in order.
  if (record == nullptr || first == nullptr || second == nullptr || record->type != 10 || record->pairCount <= kDddPairB)
    return kDddBad;
  *first = record->pairs[kDddPairB].first;
  *second = record->pairs[kDddPairB].second;
  return kDddOk;
}

const DddTypedValue* DddOptionValue(const DddRecord* option) {
  if (option == nullptr || (option->type != 13 && option->type != 14)) return nullptr;
  // Loading keeps three more fields ahead of the value.
  const int position = option->fieldCount == 8 ? kDddOptionValueFull : kDddOptionValueShort;
  return &option->fields[position].value;
}

// Tries the feature's options in list order and hands the first equal one to the caller, who must
// free it. The list holds record indexes, not ids.
WORD DddFindOptionByValue(BOOL load, DddStore* ddd, DddStore* cdd, const DddRecord* feature, const void* value,
                          DWORD valueSize, WORD* type, DddRecord** option) {
  if (option == nullptr) return kDddBad;
  *option = nullptr;
  if (feature == nullptr || value == nullptr || (feature->type != 3 && feature->type != 4) ||
      feature->fieldCount <= kDddFeatureOptions)
    return kDddBad;
  const WORD optionType = feature->type == 3 ? 13 : 14;
  const DddField& list = feature->fields[kDddFeatureOptions];
  for (WORD k = 0; k < list.count; ++k) {
    DddRecord* candidate = nullptr;
    const WORD result =
        DddReadRecordByIndex(load, ddd, cdd, optionType, static_cast<WORD>(list.elements[k].numbers[0]), &candidate);
    // Running out of memory ends the search, while an option that cannot be read is passed over
    // like one that does not match.
    if (result == kDddNoMemory) return result;
    if (result != kDddOk) continue;
    const DddTypedValue* stored = DddOptionValue(candidate);
    if (stored != nullptr && ValueEquals(*stored, value, valueSize)) {
      if (type != nullptr) *type = optionType;
      *option = candidate;
      return kDddOk;
    }
    DddFreeRecord(&candidate, -1);
  }
  return kDddNotFound;
}

// What comes back depends on the type: for type 1 a text from GlobalAlloc, otherwise a DddRecord.
// The caller must look at `type` to know how to release it.
WORD DddGetValue(BOOL load, DddStore* ddd, DddStore* cdd, WORD id, const void* value, WORD* type, void** record) {
  if (record == nullptr) return kDddBad;
  *record = nullptr;
  DWORD number = 0;
  // Four bytes are read whatever the id is, so a value that is given must have at least that many.
  if (value != nullptr) std::memcpy(&number, value, sizeof(number));
  struct Route {
    WORD low;
    WORD high;
    WORD type;
    int recordId;  // -1: the property id; -2: the number at value
  };
  // First match wins; ids that no row names read feature type 4.
  constexpr Route kRoutes[] = {
      {4129, 4129, 4, -1},   {4363, 4365, 4, -1},   {4097, 4371, 3, -1},   {1, 1, 1, 0},
      {259, 259, 1, 0},      {0, 273, 4, -1},       {274, 277, 4, 274},    {278, 281, 4, 278},
      {282, 285, 4, 282},    {0x8001, 0x8001, 10, -2}, {0x8002, 0x8002, 5, -2}, {0x8003, 0x8003, 6, -2},
      {0x800B, 0x800B, 19, -2},
  };
  WORD recordType = 4;
  WORD recordId = id;
  // Order matters: 4129 also lies within 4097 to 4371, but its own row comes first and gives type
  // 4. Id 259 likewise gives the header and not a feature.
  for (const Route& route : kRoutes) {
    if (id < route.low || id > route.high) continue;
    recordType = route.type;
    // Id 275 reads record 274, and 0x8001 with the number 7 at `value` reads record 7 of type 10.
    // Without a value that number is 0.
    recordId = route.recordId == -1 ? id : route.recordId == -2 ? static_cast<WORD>(number) : static_cast<WORD>(route.recordId);
    break;
  }
  if (type != nullptr) *type = recordType;
  if (recordType == 1) {
    DddRecord* header = nullptr;
    const WORD result = DddReadFileHeader(ddd, &header);
    if (result != kDddOk) return result;
    *record = header->fields[kDddHeaderDevice].text;
    // The text now belongs to the caller, so it is taken out of the header before the header is
    // freed.
    header->fields[kDddHeaderDevice].text = nullptr;
    DddFreeRecord(&header, -1);
    return kDddOk;
  }
  const bool feature = recordType == 3 || recordType == 4;
  if (feature && value != nullptr) {
    DddRecord* entry = nullptr;
    WORD result = DddFindRecord(TRUE, ddd, cdd, recordType, recordId, &entry);
    if (result != kDddOk) return result;
    DddRecord* option = nullptr;
    // On a match `type` changes from the feature's to the option's, 13 or 14. Without one it keeps
    // the feature's type and the record is null. Only four bytes of the value are compared, also
    // against a stored text.
    result = DddFindOptionByValue(load, ddd, cdd, entry, value, sizeof(DWORD), type, &option);
    DddFreeRecord(&entry, -1);
    *record = option;
    return result;
  }
  DddRecord* found = nullptr;
  const WORD result = DddFindRecord(load, ddd, cdd, recordType, recordId, &found);
  *record = found;
  return result;
}

}  // namespace Otrender
