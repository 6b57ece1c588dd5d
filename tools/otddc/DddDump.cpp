/*
 * Opens a device-data file together with its overlay and writes both out as plain text, one line
 * per item. Header values come first, then the string modules, then the records type by type in
 * directory order. DumpDeviceData drives the reading, while RoleOf, FieldText and ValueText turn
 * types, fields and typed values into words. A record that cannot be read becomes an "unreadable"
 * line and the loop goes on; only the final result and error text tell the caller about it.
 */
#include "tools/otddc/DddDump.h"

#include <cstdio>
#include <sstream>

#include "pal/base/utf.h"
#include "render/ddd/DddRecord.h"

namespace ottools {
namespace {

using namespace Otrender;

// What a record type is to the engine; types without a role are listed by
// number.
struct TypeRole {
  WORD type;
  const char* role;
};
constexpr TypeRole kTypeRoles[] = {
    {3, "feature"}, {4, "feature"}, {5, "tray"}, {6, "paper type"}, {10, "paper"}, {11, "font"},
    {12, "image"},  {13, "option"}, {14, "option"},    {17, "sizes"},     {18, "data"},  {20, "table"},
    {21, "keyed values"}, {24, "keyed values"},
};

const char* RoleOf(WORD type) {
  for (const TypeRole& role : kTypeRoles)
    if (role.type == type) return role.role;
  return "record";
}

std::string Quoted(const WCHAR* text) {
  if (text == nullptr) return "-";
  return "\"" + pal::utf::ToUtf8(text) + "\"";
}

std::string ValueText(const DddTypedValue& value) {
  // Size is tested before type, so a bool without bytes prints "no value (type 1)" and not "bool
  // 0".
  if (value.size == 0) return "no value (type " + std::to_string(value.type) + ")";
  switch (value.type) {
    case 1:
      return value.number ? "bool 1" : "bool 0";
    case 6:
      return "string " + Quoted(value.text);
    case 10:
      return "number " + std::to_string(value.number);
    default: {
      std::string text = "type " + std::to_string(value.type) + " bytes";
      // Room for one byte's text: a space, two digits and the terminator.
      char hex[4];
      // At most the first 16 bytes are shown, so a large value cannot flood its line.
      for (WORD i = 0; i < value.size && i < 16; ++i) {
        std::snprintf(hex, sizeof hex, " %02x", value.raw[i]);
        text += hex;
      }
      return text;
    }
  }
}

std::string FieldText(const DddField& field) {
  std::ostringstream out;
  switch (field.kind) {
    case DddFieldKind::Number:
      out << field.number;
      break;
    case DddFieldKind::Text:
      out << Quoted(field.text);
      break;
    case DddFieldKind::Block:
    case DddFieldKind::Rows:
      out << field.dataSize << " bytes";
      break;
    case DddFieldKind::Value:
      out << ValueText(field.value);
      break;
    case DddFieldKind::List:
    case DddFieldKind::Texts:
    case DddFieldKind::Values: {
      out << "[";
      // Elements of the plain List kind carry either a text or numbers; a null text pointer
      // selects the first number.
      for (WORD i = 0; i < field.count; ++i) {
        const DddElement& element = field.elements[i];
        if (i > 0) out << ", ";
        if (field.kind == DddFieldKind::Texts) out << Quoted(element.text);
        else if (field.kind == DddFieldKind::Values) out << ValueText(element.value);
        else if (element.text != nullptr) out << Quoted(element.text);
        else out << element.numbers[0];
      }
      out << "]";
      break;
    }
    case DddFieldKind::None:
      out << "-";
      break;
  }
  return out.str();
}

}  // namespace

bool DumpDeviceData(LPCWSTR path, std::ostream& out, std::string& error) {
  DddStore ddd{};
  DddStore cdd{};
  const WORD opened = DddOpenDeviceData(path, &ddd, &cdd);
  if (opened != kDddOk) {
    error = opened == kDddNoMemory ? "out of memory" : "not a device-data file with its .cdd overlay beside it";
    return false;
  }
  DddRecord* header = nullptr;
  if (DddReadFileHeader(&ddd, &header) == kDddOk) {
    out << "title " << Quoted(header->fields[kDddHeaderTitle].text) << "\n";
    out << "device " << Quoted(header->fields[kDddHeaderDevice].text) << "\n";
    // Major and minor take 8 bits each and the last part 16, so 0x01020003 prints as 1.2.3.
    const DWORD version = header->fields[kDddHeaderVersion].number;
    out << "version " << (version >> 24) << "." << ((version >> 16) & 0xFF) << "." << (version & 0xFFFF) << "\n";
    out << "level " << header->fields[kDddHeaderLevel].number << "\n";
    DddFreeRecord(&header, -1);
  }
  // No count is asked for: indexes start at 0 and the first null ends the list. The printed number
  // is one higher, and each returned string is freed here.
  for (WORD index = 0;; ++index) {
    WCHAR* name = DddGetString(&ddd, kDddItemStringModules, index);
    if (name == nullptr) break;
    out << "module " << (index + 1) << " " << Quoted(name) << "\n";
    GlobalFree(name);
  }
  bool complete = true;
  for (WORD type : kDddDirectoryOrder) {
    WORD count = 0;
    if (DddCountRecords(&ddd, type, &count) != kDddOk) continue;
    // Record indexes start at 1 and include count, unlike the module indexes above.
    for (WORD index = 1; index <= count; ++index) {
      DddRecord* record = nullptr;
      const WORD result = DddReadRecordByIndex(TRUE, &ddd, &cdd, type, index, &record);
      if (result != kDddOk) {
        out << RoleOf(type) << " " << type << " #" << index << ": unreadable (" << result << ")\n";
        complete = false;
        continue;
      }
      // The id printed is the record's own, not its index; " cdd" marks a record that was not
      // found in the base file.
      out << RoleOf(type) << " " << type << " " << record->id << (record->location == kDddLocationBase ? "" : " cdd")
          << ":";
      for (WORD i = 0; i < record->fieldCount; ++i) out << " " << FieldText(record->fields[i]);
      for (BYTE i = 0; i < record->pairCount; ++i)
        out << " sizes " << record->pairs[i].first[0] << "x" << record->pairs[i].first[1] << "/"
            << record->pairs[i].second[0] << "x" << record->pairs[i].second[1];
      out << "\n";
      DddFreeRecord(&record, -1);
    }
  }
  // Reached after partial failures too, as a bad record only clears the flag.
  DddCloseStore(&cdd);
  DddCloseStore(&ddd);
  if (!complete) error = "some records could not be read";
  return complete;
}

}  // namespace ottools
