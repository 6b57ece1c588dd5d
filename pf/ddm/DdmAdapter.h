#pragma once
// Device-data items: settings addressed by a 16-bit id, for the components
// that do not read the device description. An adapter serves a fixed set of
// ids and maps each item's value onto features of the device model manager
// it was made for. The operations keep their order; subclasses override
// what they offer, the rest answers E_FAIL (or false).

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

namespace Otpf {

class IDeviceModelMgr;

// Value kinds of an item: the "*InputType:" words of the description.
inline constexpr LONG kDdmPickOne = 0;
inline constexpr LONG kDdmInteger = 1;
inline constexpr LONG kDdmText = 2;
inline constexpr LONG kDdmLogfont = 3;
// The adapter answers kind and size per id itself.
inline constexpr LONG kDdmKindPerId = 4;

// Storage classes that GetValueKind reports beside the size.
inline constexpr DWORD kDdmStoredNumber = 0;
inline constexpr DWORD kDdmStoredText = 1;
inline constexpr DWORD kDdmStoredRecord = 2;

// The size an adapter reports for a font record: the narrow form's.
inline constexpr DWORD kDdmLogfontSize = sizeof(LOGFONTA);

// Record conversions through the ANSI code page. The target is zero-filled,
// the 28 bytes before the face name are copied and the face name is
// converted; a face name that does not fit is cut to 31 characters (never
// in the middle of a double-byte character or a surrogate pair).
void LogfontAToW(const LOGFONTA& narrow, LOGFONTW& wide);
void LogfontWToA(const LOGFONTW& wide, LOGFONTA& narrow);

class CDdmAdapter {
 public:
  // Kinds 0 and 1 keep size 4, kind 2 a capacity of bytes / 2 characters,
  // kind 3 the record size; kind 4 sets neither, any other kind size 0.
  CDdmAdapter(IDeviceModelMgr* manager, LONG kind, DWORD bytes);
  virtual ~CDdmAdapter();
  CDdmAdapter(const CDdmAdapter&) = delete;
  CDdmAdapter& operator=(const CDdmAdapter&) = delete;

  // "devmode, size" is the devmode image an operation reads or writes; a
  // null devmode means the manager's current settings.
  virtual bool HandlesId(WORD id);
  virtual HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value);
  virtual HRESULT GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value);
  // The text item as ANSI text of `length` characters; refused when longer
  // than the item's capacity.
  virtual HRESULT SetStringValueA(DEVMODEW* devmode, DWORD size, WORD id, const char* text, DWORD length);
  // The text item's value, kept by the adapter: the pointer stays valid
  // until the adapter is destroyed.
  virtual HRESULT GetStringValueCached(const DEVMODEW* devmode, DWORD size, WORD id, const WCHAR** text);
  // A `length` below the item's capacity is a size query: the capacity is
  // written back and E_FAIL answered.
  virtual HRESULT GetStringValueA(const DEVMODEW* devmode, DWORD size, WORD id, char* buffer, DWORD* length);
  virtual HRESULT SetRecordW(WORD id, LOGFONTW record);
  virtual HRESULT SetRecordA(WORD id, LOGFONTA record);
  virtual HRESULT GetRecordW(WORD id, LOGFONTW* record);
  virtual HRESULT GetRecordA(WORD id, LOGFONTA* record);
  // Appends the ids the adapter serves.
  virtual void GetIds(std::vector<WORD>& ids) = 0;
  // The item's size (a text's in characters); its storage class when
  // `storageClass` is given.
  virtual DWORD GetValueKind(WORD id, DWORD* storageClass);
  virtual bool GetValueList(WORD id, std::vector<LONG>& values);
  virtual HRESULT GetStringValueW(const DEVMODEW* devmode, DWORD size, WORD id, WString& text);
  virtual HRESULT SetStringValueW(DEVMODEW* devmode, DWORD size, WORD id, const WString& text);
  // The feature behind the item (empty when none), its value kind and its
  // size in bytes.
  virtual bool GetValueInfo(WORD id, std::string& feature, LONG* kind, DWORD* bytes);
  // True when the option is in the feature's full option list.
  virtual bool IsOptionAvailable(const std::string& feature, const std::string& option);

 protected:
  IDeviceModelMgr* Manager() const { return m_manager; }
  // A feature's option in the devmode image; E_FAIL when it cannot be read
  // or has no text.
  HRESULT ReadOption(const DEVMODEW* devmode, DWORD size, const char* feature, std::string& option);
  HRESULT WriteOption(DEVMODEW* devmode, DWORD size, const char* feature, const char* option);
  // Another item of the same devmode image, through the manager.
  HRESULT ReadItem(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value);
  HRESULT WriteItem(DEVMODEW* devmode, DWORD size, WORD id, LONG value);
  LONG Kind() const { return m_kind; }
  DWORD Size() const { return m_size; }

 private:
  // GetValueInfo for a text item: its capacity in characters.
  bool TextCapacity(WORD id, DWORD* characters);

  IDeviceModelMgr* m_manager;
  LONG m_kind;
  DWORD m_size = 0;
  LONG m_storageClass = 0;
  std::set<WString> m_texts;  // only grows: callers keep pointers into it
};

// Adapters of one item: the id, and E_FAIL for any other.
class CDdmSingleItemAdapter : public CDdmAdapter {
 public:
  CDdmSingleItemAdapter(IDeviceModelMgr* manager, LONG kind, DWORD bytes, WORD id)
      : CDdmAdapter(manager, kind, bytes), m_id(id) {}
  void GetIds(std::vector<WORD>& ids) override { ids.push_back(m_id); }

 protected:
  WORD Id() const { return m_id; }

 private:
  WORD m_id;
};

// The devmode item of the output paper size.
inline constexpr WORD kOutputPaperSizeItem = 0x106;

// Adds values to the end of a value list.
inline void Append(std::vector<LONG>& values, std::initializer_list<LONG> list) {
  values.insert(values.end(), list.begin(), list.end());
}

}  // namespace Otpf
