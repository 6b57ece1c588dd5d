/*
 * Moves option values between text and the bytes of one slot inside a data area that the caller
 * passes to each call. SetValueText and ReadValueText choose a typed call by the slot's data type:
 * the PickOne class goes through a table of option indexes and keywords, while the other class
 * parses and formats the value itself. The typed calls check type and element count, then end in
 * WriteRaw or ReadRaw, which apply the slot's offset and size. Option tables are shared by the
 * entries of a description through the attribute cache and filled under a lock on first use.
 * Nothing here touches the entry's state value, so whoever reads or writes a slot has to set it.
 */
#include "pf/devmode/FeatureOnDevmode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pf/common/CriticalSection2.h"
#include "pf/common/LittleEndian.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/AttributeCache.h"
#include "pf/description/DeviceDescription.h"

namespace Otpf {

// The match is on the whole name and case-sensitive, so "Char" gives null. The result points into
// the constant table and needs no release.
const FeatureDataTypeInfo* FindFeatureDataType(std::string_view name) {
  for (const FeatureDataTypeInfo& type : kFeatureDataTypes)
    if (name == type.name) return &type;
  return nullptr;
}

// Writes field by field with shifts, so the layout does not depend on the machine's byte order:
// node 0x12345678 becomes 78 56 34 12. `out` must have room for kBytes bytes.
void FeatureSlotDescriptor::ToBytes(BYTE* out) const {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<BYTE>(featureNode >> (8 * i));
  out[4] = static_cast<BYTE>(count);
  out[5] = static_cast<BYTE>(count >> 8);
  out[6] = static_cast<BYTE>(offset);
  out[7] = static_cast<BYTE>(offset >> 8);
  out[8] = defaultPos;
  out[9] = orderPos;
  out[10] = elementSize;
  out[11] = typeByte;
}

// The inverse of ToBytes; `in` must hold kBytes bytes.
FeatureSlotDescriptor FeatureSlotDescriptor::FromBytes(const BYTE* in) {
  FeatureSlotDescriptor d;
  d.featureNode = ReadLe32(in);
  d.count = ReadLe16(in + 4);
  d.offset = ReadLe16(in + 6);
  d.defaultPos = in[8];
  d.orderPos = in[9];
  d.elementSize = in[10];
  d.typeByte = in[11];
  return d;
}

// Base -----------------------------------------------------------------------------------------------

bool CFeatureOnDevmode::IsSignedType() const {
  // CHAR counts as a signed number here, which lets a PickOne slot of that type hold an index.
  // FLOAT, DOUBLE, BIT and STR are in neither this group nor the unsigned one, so the integer
  // calls refuse them.
  const BYTE type = GetDataType();
  return type == kDataChar || type == kDataShort || type == kDataLong;
}

bool CFeatureOnDevmode::IsUnsignedType() const {
  const BYTE type = GetDataType();
  return type == kDataBool || type == kDataByte || type == kDataWord || type == kDataDword;
}

// The area's length is not known here: the caller must pass one that reaches at least to the
// descriptor's End(). Bytes beyond the slot's size are dropped and the call still returns true, so
// callers that need a terminator must shorten the text first.
bool CFeatureOnDevmode::WriteRaw(BYTE* area, const void* bytes, DWORD length) {
  if (area == nullptr || bytes == nullptr || length == 0) return false;
  BYTE* slot = area + m_descriptor.offset;
  const DWORD size = m_descriptor.SlotSize();
  // Clearing the whole slot first keeps the tail of a longer earlier value from surviving behind a
  // shorter new one.
  std::memset(slot, 0, size);
  std::memcpy(slot, bytes, std::min(length, size));
  return true;
}

bool CFeatureOnDevmode::ReadRaw(const BYTE* area, void* buffer, DWORD length) {
  if (area == nullptr || buffer == nullptr || length == 0) return false;
  // The integer readers count on this fill: a one-byte slot read into four bytes leaves the upper
  // three zero.
  std::memset(buffer, 0, length);
  std::memcpy(buffer, area + m_descriptor.offset, std::min(length, m_descriptor.SlotSize()));
  return true;
}

// The value is laid out as four bytes, low byte first, and WriteRaw keeps as many as the slot
// holds. For -2 in a SHORT slot, FE FF FF FF is cut to FE FF. There is no range check, so a value
// too wide for the type loses its high bytes.
bool CFeatureOnDevmode::WriteSigned(BYTE* area, INT32 value) {
  if (m_descriptor.count != 1 || !IsSignedType()) return false;
  BYTE bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<BYTE>(static_cast<UINT32>(value) >> (8 * i));
  return WriteRaw(area, bytes, sizeof bytes);
}

bool CFeatureOnDevmode::ReadSigned(const BYTE* area, INT32* value) {
  if (value == nullptr || m_descriptor.count != 1 || !IsSignedType()) return false;
  BYTE bytes[4];
  if (!ReadRaw(area, bytes, sizeof bytes)) return false;
  // ReadRaw fills the missing high bytes with zeros, so the sign has to be restored from the
  // slot's own width: the CHAR byte FF is 255 as raw bytes but becomes -1 through INT8.
  switch (GetDataType()) {
    case kDataChar:
      *value = static_cast<INT8>(bytes[0]);
      break;
    case kDataShort:
      *value = static_cast<INT16>(ReadLe16(bytes));
      break;
    default:
      *value = static_cast<INT32>(ReadLe32(bytes));
      break;
  }
  return true;
}

// As in WriteSigned, the low bytes are kept: 300 (2C 01 00 00) written to a BYTE slot is stored as
// 2C, which is 44.
bool CFeatureOnDevmode::WriteUnsigned(BYTE* area, DWORD value) {
  if (m_descriptor.count != 1 || !IsUnsignedType()) return false;
  BYTE bytes[4];
  WriteLe32(bytes, value);
  return WriteRaw(area, bytes, sizeof bytes);
}

bool CFeatureOnDevmode::ReadUnsigned(const BYTE* area, DWORD* value) {
  if (value == nullptr || m_descriptor.count != 1 || !IsUnsignedType()) return false;
  BYTE bytes[4];
  // No switch on the type is needed as for signed values: the zero-filled high bytes already give
  // the right number for one-, two- and four-byte slots.
  if (!ReadRaw(area, bytes, sizeof bytes)) return false;
  *value = ReadLe32(bytes);
  return true;
}

bool CFeatureOnDevmode::WriteReal(BYTE* area, double value) {
  if (m_descriptor.count != 1) return false;
  if (GetDataType() == kDataFloat) {
    // The value must be narrowed before the copy, since the first four bytes of a double are not a
    // float. Precision is lost here: 0.1 comes back as about 0.1000000015.
    const float single = static_cast<float>(value);
    return WriteRaw(area, &single, sizeof single);
  }
  if (GetDataType() == kDataDouble) return WriteRaw(area, &value, sizeof value);
  return false;
}

bool CFeatureOnDevmode::ReadReal(const BYTE* area, double* value) {
  if (value == nullptr || m_descriptor.count != 1) return false;
  if (GetDataType() == kDataFloat) {
    float single = 0;
    if (!ReadRaw(area, &single, sizeof single)) return false;
    *value = single;
    return true;
  }
  if (GetDataType() == kDataDouble) return ReadRaw(area, value, sizeof *value);
  return false;
}

// `length` counts bytes, not characters. The text is copied as given, so a terminator reaches the
// slot only if `length` includes it and it fits.
bool CFeatureOnDevmode::WriteString(BYTE* area, const WCHAR* text, DWORD length) {
  if (GetDataType() != kDataStr) return false;
  return WriteRaw(area, text, length);
}

bool CFeatureOnDevmode::ReadString(const BYTE* area, WCHAR* text, DWORD length) {
  if (GetDataType() != kDataStr) return false;
  return ReadRaw(area, text, length);
}

// Callers that only look should test m_owned themselves, as GetDefaultText does, because this call
// creates the object.
CFeatureOnDevmode::OwnedTexts& CFeatureOnDevmode::Owned() {
  if (m_owned == nullptr) m_owned = std::make_unique<OwnedTexts>();
  return *m_owned;
}

// A text given here takes precedence over the description's in GetDefaultText. An empty text
// counts as given too, because the optional is tested and not the string.
void CFeatureOnDevmode::SetDefaultText(const std::string& text) { Owned().givenDefault = text; }

bool CFeatureOnDevmode::GetDefaultText(std::string& text) {
  if (m_owned != nullptr && m_owned->givenDefault) {
    text = *m_owned->givenDefault;
    return true;
  }
  // The description's text is found again at each call rather than kept.
  if (m_description == nullptr) return false;
  const DxdNodeRef feature{nullptr, m_descriptor.featureNode};
  const DWORD first = m_description->GetFirstChildIndex(&feature);
  // defaultPos is a distance from the feature's first child: with the first child at node 120 and
  // a defaultPos of 7, the text of node 127 is read.
  const char* value = m_description->GetValueAt(first + m_descriptor.defaultPos);
  if (value == nullptr) return false;
  text = value;
  return true;
}

// PickOne --------------------------------------------------------------------------------------------

namespace {

using PickOneOptionTable = std::vector<std::pair<INT32, const char*>>;

// The option tables of one description's PickOne features, each made when
// its feature is first read and shared by every entry of the feature. One
// kept object per description instead of one per feature; tables are added
// under its own lock and never change once made.
struct PickOneTables {
  CCriticalSection2 lock;
  std::unordered_map<DWORD, PickOneOptionTable> byFeature;
};

// Lookup and store must use the same key, so both take it from here.
const std::string& PickOneTablesName() {
  static const std::string name = "pickOne option tables";
  return name;
}

// Returns the description's kept tables, or makes an empty set and hands it to the cache.
// Options() then fills it one feature at a time.
std::shared_ptr<PickOneTables> TablesOf(CDeviceDescription_PlugIn* description) {
  CAttributeCache_Singleton& cache = CAttributeCache_Singleton::GetInstance();
  // Kept as const like every kept value; only this file adds to it, under its lock.
  auto tables = std::const_pointer_cast<PickOneTables>(
      std::static_pointer_cast<const PickOneTables>(cache.LookupKept(description, PickOneTablesName())));
  if (tables == nullptr) {
    tables = std::make_shared<PickOneTables>();
    cache.StoreKept(description, PickOneTablesName(), tables);
  }
  return tables;
}

// Index -> option keyword, by index: indexes run from 1, a "*Value:" entry
// sets the running index, and the first option of an index is kept.
void BuildOptionTable(CDeviceDescription_PlugIn* description, DWORD featureNode, PickOneOptionTable& table) {
  // For options A, B with "*Value:" 5, and C, the indexes are 1, 5 and 6. If B had "*Value:" 1, A
  // would keep index 1, B would be dropped and C would get 2. The table stores keyword pointers
  // and not copies, so it relies on the description's strings staying in place.
  const DxdNodeRef feature{nullptr, featureNode};
  std::vector<DxdNodeRef> options;
  if (description->FindNodes(&feature, "*Option:", options) == S_OK) {
    table.reserve(options.size());
    INT32 index = 1;
    for (const DxdNodeRef& option : options) {
      const char* keyword = description->GetNodeValue(&option);
      // An option without a keyword is skipped before the index moves on, so it uses up no number.
      if (keyword == nullptr) continue;
      const char* value = nullptr;
      DWORD size = 0;
      INT32 given = 0;
      // A "*Value:" that is absent or does not parse as a number leaves the running index as it
      // is.
      if (description->GetKeywordValue(&option, &value, &size, "*Value:", 0) == S_OK && value != nullptr &&
          ParseDecimalInt(value, &given)) {
        index = given;
      }
      table.emplace_back(index, keyword);
      // Incrementing past INT32_MAX would be signed overflow, so the options after that index are
      // left out.
      if (index == INT32_MAX) break;
      ++index;
    }
  }
  // The sort must be stable: options with equal indexes stay in description order, and unique then
  // keeps the first of them. FindKeyword's binary search needs this order as well.
  std::stable_sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  table.erase(std::unique(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              table.end());
}

}  // namespace

const CFeatureOnDevmode_pickOne::OptionTable& CFeatureOnDevmode_pickOne::Options() {
  static_assert(std::is_same_v<OptionTable, PickOneOptionTable>);
  static const OptionTable kNone;
  // Once an entry has its table, later calls take no lock and skip the cache.
  if (m_options != nullptr) return *m_options;
  if (m_description == nullptr) return kNone;
  const std::shared_ptr<PickOneTables> tables = TablesOf(m_description);
  // The lock is held while the table is built, so another thread asking for the same feature waits
  // and then finds it complete. It is declared after `tables`, so it is released before that
  // reference goes away.
  CCriticalSection2::CScope lock(tables->lock);
  // A feature is built only when its key is new. One without options keeps its empty table and is
  // not searched again. References to map elements survive later insertions, so tables already
  // handed out stay valid.
  const auto [it, added] = tables->byFeature.try_emplace(m_descriptor.featureNode);
  if (added) BuildOptionTable(m_description, m_descriptor.featureNode, it->second);
  // The table lives as long as the tables of its description.
  m_options = std::shared_ptr<const OptionTable>(tables, &it->second);
  return *m_options;
}

const char* CFeatureOnDevmode_pickOne::FindKeyword(const BYTE* area) {
  if (area == nullptr) return nullptr;
  INT32 index = 0;
  if (IsSignedType()) {
    if (!ReadSigned(area, &index)) return nullptr;
  } else if (IsUnsignedType()) {
    DWORD value = 0;
    if (!ReadUnsigned(area, &value)) return nullptr;
    // A DWORD above INT32_MAX turns negative here, which undoes the cast SetValueText makes for a
    // negative index: -1 is stored as FFFFFFFF and found again as -1.
    index = static_cast<INT32>(value);
  } else {
    return nullptr;
  }
  const OptionTable& options = Options();
  // lower_bound stops at the first index not below the wanted one, so equality must still be
  // checked: with indexes 1, 5 and 6, a slot holding 3 lands on 5 and gives null.
  const auto it = std::lower_bound(options.begin(), options.end(), index,
                                   [](const auto& option, INT32 wanted) { return option.first < wanted; });
  return it == options.end() || it->first != index ? nullptr : it->second;
}

// The keyword is handed out without a copy, as it is the description's own string and not one this
// entry has to keep.
bool CFeatureOnDevmode_pickOne::GetValueText(const BYTE* area, const char** text) {
  if (text == nullptr) return false;
  const char* keyword = FindKeyword(area);
  if (keyword == nullptr) return false;
  *text = keyword;
  return true;
}

bool CFeatureOnDevmode_pickOne::ReadValueText(const BYTE* area, std::string& text) {
  const char* keyword = FindKeyword(area);
  if (keyword == nullptr) return false;
  text = keyword;
  return true;
}

bool CFeatureOnDevmode_pickOne::SetValueText(BYTE* area, const char* text) {
  if (area == nullptr || text == nullptr) return false;
  // Keywords are compared exactly, and the table runs by index, so a keyword listed under two
  // indexes is stored as the lower one. An option dropped from the table for a repeated index is
  // not found, and the slot stays unchanged.
  for (const auto& [index, keyword] : Options()) {
    if (std::strcmp(keyword, text) != 0) continue;
    if (IsSignedType()) return WriteSigned(area, index);
    if (IsUnsignedType()) return WriteUnsigned(area, static_cast<DWORD>(index));
    return false;
  }
  return false;
}

// Any ------------------------------------------------------------------------------------------------

const char* CFeatureOnDevmode_any::Pooled(std::string text) {
  // A set never moves its elements, so earlier pointers stay valid as the pool grows, and a
  // repeated value reuses the text already there.
  return Owned().pool.insert(std::move(text)).first->c_str();
}

bool CFeatureOnDevmode_any::GetValueText(const BYTE* area, const char** text) {
  if (text == nullptr) return false;
  std::string value;
  if (!ReadValueText(area, value)) return false;
  if (IsArray()) {
    // Only the last text of a byte array is kept: it is long, and each read
    // of a changed value would otherwise add one.
    std::string& kept = Owned().arrayText;
    // This replaces the previous array text, so a pointer from an earlier call must not be used
    // after the next one. Pooled texts do not have this limit.
    kept = std::move(value);
    *text = kept.c_str();
  } else {
    *text = Pooled(std::move(value));
  }
  return true;
}

bool CFeatureOnDevmode_any::ReadValueText(const BYTE* area, std::string& text) {
  if (area == nullptr) return false;
  const DWORD count = m_descriptor.count;
  char number[64];
  switch (GetDataType()) {
    // In this class CHAR is text, not a number. The last element is forced to zero so that a full
    // slot still ends: four elements holding A, B, C, D read as "ABC".
    case kDataChar: {
      if (count == 0) return false;
      std::vector<char> bytes(count);
      if (!ReadRaw(area, bytes.data(), count)) return false;
      bytes[count - 1] = 0;
      text = bytes.data();
      return true;
    }
    case kDataShort:
    case kDataLong: {
      INT32 value = 0;
      if (!ReadSigned(area, &value)) return false;
      std::snprintf(number, sizeof number, "%ld", static_cast<long>(value));
      text = number;
      return true;
    }
    case kDataFloat:
    case kDataDouble: {
      double value = 0;
      if (!ReadReal(area, &value)) return false;
      // Six decimals are printed, so 1.5 becomes "1.500000" and smaller fractions are rounded
      // away.
      std::snprintf(number, sizeof number, "%lf", value);
      text = number;
      return true;
    }
    case kDataBool: {
      DWORD value = 0;
      text = ReadUnsigned(area, &value) && value != 0 ? "True" : "False";
      return true;
    }
    case kDataByte:
      // Only arrays become hex. A single BYTE falls through and is printed as a decimal number,
      // and a count of 0 is then refused by ReadUnsigned.
      if (count > 1) {
        // A BYTE slot holds exactly `count` bytes: no copy is needed.
        static_assert(kFeatureDataTypes[kDataByte].elementSize == 1);
        text = BytesToHex(area + m_descriptor.offset, count);
        return true;
      }
      [[fallthrough]];
    case kDataWord:
    case kDataDword: {
      DWORD value = 0;
      if (!ReadUnsigned(area, &value)) return false;
      std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(value));
      text = number;
      return true;
    }
    case kDataStr: {
      if (count == 0) return false;
      // The extra zero element ends the text even when all elements of the slot are in use.
      std::vector<WCHAR> chars(static_cast<size_t>(count) + 1, 0);
      if (!ReadString(area, chars.data(), count * 2)) return false;
      text = WideToUtf8(WString(chars.data()));
      return true;
    }
    default:
      return false;  // BIT holds no bytes
  }
}

bool CFeatureOnDevmode_any::SetValueText(BYTE* area, const char* text) {
  if (area == nullptr || text == nullptr) return false;
  const DWORD count = m_descriptor.count;
  switch (GetDataType()) {
    case kDataChar: {
      if (count == 0) return false;
      std::string cut(text);
      // One element is kept back for the terminator: with a count of 4, "ABCDE" is cut to "ABC"
      // and four bytes are written.
      CutToWholeCharacters(cut, count - 1u);
      return WriteRaw(area, cut.c_str(), std::min<DWORD>(static_cast<DWORD>(cut.size()) + 1, count));
    }
    case kDataShort:
    case kDataLong: {
      INT32 value = 0;
      return ParseDecimalInt(text, &value) && WriteSigned(area, value);
    }
    case kDataFloat:
    case kDataDouble: {
      double value = 0;
      // Text that does not start with a number is stored as 0 and not refused, unlike in the
      // integer cases.
      if (std::sscanf(text, "%lf", &value) != 1) value = 0;
      return WriteReal(area, value);
    }
    case kDataBool:
      // Only the exact text "False" stores 0; anything else, "false" included, stores 1.
      return WriteUnsigned(area, std::strcmp(text, "False") == 0 ? 0 : 1);
    case kDataByte:
      if (count > 1) {
        // The buffer starts as zeros and is written at full length, so positions the hex text does
        // not fill end up as 0 in the slot.
        std::vector<BYTE> bytes(count, 0);
        DWORD written = count;
        if (HexToBytes(text, bytes.data(), &written) != S_OK) return false;
        return WriteRaw(area, bytes.data(), count);
      }
      [[fallthrough]];
    case kDataWord:
    case kDataDword: {
      UINT32 value = 0;
      return ParseDecimalUInt(text, &value) && WriteUnsigned(area, value);
    }
    case kDataStr: {
      if (count == 0) return false;
      WString wide = Utf8ToWide(text);
      CutToWholeCharacters(wide, count - 1u);
      // The length is in bytes and includes the terminator: "A4" gives (2 + 1) * 2 = 6. The cut
      // above makes sure that this fits the slot.
      return WriteString(area, wide.c_str(), static_cast<DWORD>(wide.size() + 1) * 2);
    }
    default:
      return false;
  }
}

}  // namespace Otpf
