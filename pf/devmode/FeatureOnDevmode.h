#pragma once
// One feature's slot in a flat data area (the private devmode's data area or
// a scope's own block): typed reads and writes of its bytes and the
// conversion between them and the option text the framework works with. The
// slot is described by a 12-byte descriptor that the preservation scope
// builds from the description; the same bytes are kept in the feature data
// caches of printer data and read by the print-time reader, so their layout
// is fixed. The object never owns the data area: every call is given it.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <windows.h>

namespace Otpf {

class CDeviceDescription_PlugIn;

// Type codes of "*DataType:" (low six bits of the type byte).
enum FeatureDataType : BYTE {
  kDataChar = 0,
  kDataShort = 1,
  kDataLong = 2,
  kDataFloat = 3,
  kDataDouble = 4,
  kDataBool = 5,
  kDataBit = 6,
  kDataByte = 7,
  kDataWord = 8,
  kDataDword = 9,
  kDataStr = 10,
};

inline constexpr BYTE kSlotTypeMask = 0x3F;
inline constexpr BYTE kSlotEncrypted = 0x40;  // "*Security: Encrypt"
inline constexpr BYTE kSlotPickOne = 0x80;    // "*InputType: PickOne"

struct FeatureDataTypeInfo {
  const char* name;
  BYTE code;
  BYTE elementSize;
};

// Indexed by type code.
inline constexpr FeatureDataTypeInfo kFeatureDataTypes[] = {
    {"CHAR", kDataChar, 1},   {"SHORT", kDataShort, 2}, {"LONG", kDataLong, 4},   {"FLOAT", kDataFloat, 4},
    {"DOUBLE", kDataDouble, 8}, {"BOOL", kDataBool, 1}, {"BIT", kDataBit, 0},     {"BYTE", kDataByte, 1},
    {"WORD", kDataWord, 2},   {"DWORD", kDataDword, 4}, {"STR", kDataStr, 2},
};
inline constexpr BYTE kFeatureDataTypeCount = sizeof kFeatureDataTypes / sizeof kFeatureDataTypes[0];
static_assert(kFeatureDataTypeCount == kDataStr + 1);
static_assert([] {
  for (BYTE i = 0; i < kFeatureDataTypeCount; ++i)
    if (kFeatureDataTypes[i].code != i) return false;
  return true;
}());

// The entry of an exact type name; null for any other.
const FeatureDataTypeInfo* FindFeatureDataType(std::string_view name);

// The slot descriptor, as it lies in memory, in cache values and in the
// print-time reader: little-endian fields, no gaps.
struct FeatureSlotDescriptor {
  DWORD featureNode = 0;  // node number of the "*Feature:" entry
  WORD count = 0;         // element count
  WORD offset = 0;        // byte offset in the data area
  BYTE defaultPos = 0;    // default entry's node number - feature's first child (low 8 bits)
  BYTE orderPos = 0;      // the same for "*DMOrder:"; 0 for none
  BYTE elementSize = 0;
  BYTE typeByte = 0;      // type code | kSlotEncrypted | kSlotPickOne

  static constexpr size_t kBytes = 12;

  BYTE DataType() const { return typeByte & kSlotTypeMask; }
  DWORD SlotSize() const { return static_cast<DWORD>(count) * elementSize; }
  DWORD End() const { return offset + SlotSize(); }

  void ToBytes(BYTE* out) const;
  static FeatureSlotDescriptor FromBytes(const BYTE* in);
};
static_assert(sizeof(FeatureSlotDescriptor) == FeatureSlotDescriptor::kBytes);
static_assert(offsetof(FeatureSlotDescriptor, count) == 4);
static_assert(offsetof(FeatureSlotDescriptor, offset) == 6);
static_assert(offsetof(FeatureSlotDescriptor, defaultPos) == 8);
static_assert(offsetof(FeatureSlotDescriptor, orderPos) == 9);
static_assert(offsetof(FeatureSlotDescriptor, elementSize) == 10);
static_assert(offsetof(FeatureSlotDescriptor, typeByte) == 11);

// Entry states.
enum FeatureValueState : DWORD {
  kValueFromDefault = 0,
  kValueLoaded = 1,
  kValueSet = 2,
  kValueUnread = 3,
};

class CFeatureOnDevmode {
 public:
  CFeatureOnDevmode(const FeatureSlotDescriptor& descriptor, CDeviceDescription_PlugIn* description)
      : m_descriptor(descriptor), m_description(description) {}
  virtual ~CFeatureOnDevmode() = default;
  CFeatureOnDevmode(const CFeatureOnDevmode&) = delete;
  CFeatureOnDevmode& operator=(const CFeatureOnDevmode&) = delete;

  virtual bool IsPickOne() const = 0;
  // The option text of the slot, stored as the slot's type asks.
  virtual bool SetValueText(BYTE* area, const char* text) = 0;
  // The slot's value as text; the text belongs to the object.
  virtual bool GetValueText(const BYTE* area, const char** text) = 0;
  // The same text into the caller's string, which keeps it: nothing is
  // kept by the object. `text` is left as it was on failure.
  virtual bool ReadValueText(const BYTE* area, std::string& text) = 0;
  // STR slots; `length` in bytes.
  virtual bool WriteString(BYTE* area, const WCHAR* text, DWORD length);
  virtual bool WriteReal(BYTE* area, double value);
  virtual bool WriteUnsigned(BYTE* area, DWORD value);
  virtual bool WriteSigned(BYTE* area, INT32 value);
  // Zero-fills the slot and copies as much of the bytes as it holds.
  virtual bool WriteRaw(BYTE* area, const void* bytes, DWORD length);
  virtual bool ReadString(const BYTE* area, WCHAR* text, DWORD length);
  virtual bool ReadReal(const BYTE* area, double* value);
  virtual bool ReadUnsigned(const BYTE* area, DWORD* value);
  virtual bool ReadSigned(const BYTE* area, INT32* value);
  // Zero-fills `length` bytes of the buffer and copies as much of the slot.
  virtual bool ReadRaw(const BYTE* area, void* buffer, DWORD length);
  virtual void SetDefaultText(const std::string& text);
  // The feature's description default (taken from the description on first
  // use); false when the description has no text there.
  virtual bool GetDefaultText(std::string& text);
  virtual bool IsEncrypted() const = 0;
  virtual bool IsArray() const = 0;
  virtual void SetState(DWORD state) { m_state = state; }
  virtual DWORD GetState() const { return m_state; }
  virtual bool IsValid() const { return m_state != kValueUnread; }
  virtual void Invalidate() { m_state = kValueUnread; }
  virtual DWORD GetCount() const { return m_descriptor.count; }
  virtual DWORD GetSize() const { return m_descriptor.SlotSize(); }
  virtual DWORD GetOffset() const { return m_descriptor.offset; }
  virtual BYTE GetDataType() const { return m_descriptor.DataType(); }

  const FeatureSlotDescriptor& GetDescriptor() const { return m_descriptor; }

 protected:
  bool IsSignedType() const;
  bool IsUnsignedType() const;

  // Texts the entry keeps for its callers, made on first need: a scope holds
  // one entry per feature and most never need them, so the entry stays small.
  struct OwnedTexts {
    std::optional<std::string> givenDefault;
    std::set<std::string> pool;  // texts handed out stay valid while the entry lives
    std::string arrayText;
  };
  OwnedTexts& Owned();

  FeatureSlotDescriptor m_descriptor;
  DWORD m_state = kValueUnread;
  CDeviceDescription_PlugIn* m_description;
  std::unique_ptr<OwnedTexts> m_owned;
};

// A PickOne feature: the slot holds the option's index.
class CFeatureOnDevmode_pickOne : public CFeatureOnDevmode {
 public:
  using CFeatureOnDevmode::CFeatureOnDevmode;

  bool IsPickOne() const override { return true; }
  bool SetValueText(BYTE* area, const char* text) override;
  bool GetValueText(const BYTE* area, const char** text) override;
  bool ReadValueText(const BYTE* area, std::string& text) override;
  bool IsEncrypted() const override { return false; }
  bool IsArray() const override { return false; }

 private:
  // Index -> option keyword (in the description's pool), by index: indexes
  // run from 1, a "*Value:" entry sets the running index, and the first
  // option keeps an index given twice. Built once per description and
  // feature, and shared by every entry of the feature.
  using OptionTable = std::vector<std::pair<INT32, const char*>>;
  const OptionTable& Options();
  // The option keyword of the slot's index; null when there is none.
  const char* FindKeyword(const BYTE* area);

  std::shared_ptr<const OptionTable> m_options;
};

// Any other feature: the slot holds the value itself.
class CFeatureOnDevmode_any : public CFeatureOnDevmode {
 public:
  using CFeatureOnDevmode::CFeatureOnDevmode;

  bool IsPickOne() const override { return false; }
  bool SetValueText(BYTE* area, const char* text) override;
  bool GetValueText(const BYTE* area, const char** text) override;
  bool ReadValueText(const BYTE* area, std::string& text) override;
  bool IsEncrypted() const override { return (m_descriptor.typeByte & kSlotEncrypted) != 0; }
  bool IsArray() const override { return GetDataType() == kDataByte && m_descriptor.count > 1; }

 private:
  const char* Pooled(std::string text);
};

}  // namespace Otpf
