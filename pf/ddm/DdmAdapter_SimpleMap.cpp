/*
 * Serves items by looking the id up in the item table, which gives the feature name, kind and
 * size, and then reading or writing that feature through the manager. Pick-one numbers are
 * translated by the table, integers travel as decimal text and texts are converted between UTF-8
 * and wide characters. Font records take another path: they are the feature's binary value in the
 * manager, so no devmode is involved. GetValueInfo comes first in these paths and also covers a
 * missing table.
 */
#include "pf/ddm/DdmAdapter_SimpleMap.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/ddm/DdmFeature.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

// The kind and size handed to the base describe no single item; both are looked up for the id in
// question.
CDdmAdapter_SimpleMap::CDdmAdapter_SimpleMap(IDeviceModelMgr* manager, CDdmFeature* items)
    : CDdmAdapter(manager, kDdmKindPerId, 0), m_items(items) {}

// False for a null table as well as for an unknown id. SetValue and GetValue rely on this: they
// use m_items without a check of their own once this has succeeded.
bool CDdmAdapter_SimpleMap::GetValueInfo(WORD id, std::string& feature, LONG* kind, DWORD* bytes) {
  return m_items != nullptr && m_items->GetValueInfo(id, feature, kind, bytes);
}

void CDdmAdapter_SimpleMap::GetIds(std::vector<WORD>& ids) {
  // This kind asks the table for its ids without narrowing them to one kind, as passing kDdmText
  // would.
  if (m_items != nullptr) m_items->GetIds(ids, kDdmKindPerId);
}

bool CDdmAdapter_SimpleMap::GetValueList(WORD id, std::vector<LONG>& values) {
  return m_items != nullptr && m_items->GetValueList(id, values);
}

HRESULT CDdmAdapter_SimpleMap::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  std::string feature;
  LONG kind = -1;
  if (!GetValueInfo(id, feature, &kind, nullptr)) return E_FAIL;
  std::string option;
  if (kind == kDdmPickOne) {
    // A number that no option carries fails here, before anything is written.
    if (!m_items->NumberToOption(id, value, option)) return E_FAIL;
  } else if (kind == kDdmInteger) {
    // No range is applied at this point: -25 is stored as the text "-25" even when the item's
    // minimum is 1.
    option = IntToString(value);
  } else {
    return E_FAIL;
  }
  return Otpf::SetOptionInDevmode(*Manager(), devmode, size, feature.c_str(), option.c_str());
}

HRESULT CDdmAdapter_SimpleMap::GetValue(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  std::string feature;
  LONG kind = -1;
  DWORD bytes = 0;
  // A result is a 4-byte LONG, so an 8-byte item is refused here although SetValue accepts it.
  if (!GetValueInfo(id, feature, &kind, &bytes) || (kind != kDdmPickOne && kind != kDdmInteger) || bytes >= 5 ||
      value == nullptr) {
    return E_FAIL;
  }
  const char* option = nullptr;
  const HRESULT hr = Manager()->GetOptionFromDevmode(devmode, size, feature.c_str(), &option);
  if (FAILED(hr)) return hr;
  // Success without an option text leaves *value as the caller set it, so a caller should
  // initialise it.
  if (option == nullptr) return S_OK;
  if (kind == kDdmInteger) {
    INT32 number = 0;
    if (!ParseDecimalInt(option, &number)) return E_FAIL;
    *value = number;
    return S_OK;
  }
  return m_items->OptionToNumber(id, option, value) ? S_OK : E_FAIL;
}

// Caps the size at the record, so a write does not read past it: an item of 200 bytes gives 92,
// one of 40 gives 40. GetRecordW looks the item up itself because it needs the uncapped size.
bool CDdmAdapter_SimpleMap::RecordItem(WORD id, std::string& feature, DWORD* bytes) {
  LONG kind = -1;
  DWORD itemBytes = 0;
  if (!GetValueInfo(id, feature, &kind, &itemBytes) || kind != kDdmLogfont) return false;
  *bytes = std::min<DWORD>(itemBytes, sizeof(LOGFONTW));
  return true;
}

HRESULT CDdmAdapter_SimpleMap::SetRecordW(WORD id, LOGFONTW record) {
  std::string feature;
  DWORD bytes = 0;
  if (!RecordItem(id, feature, &bytes)) return E_FAIL;
  return Manager()->SetBinaryValue(feature.c_str(), reinterpret_cast<const BYTE*>(&record), bytes);
}

HRESULT CDdmAdapter_SimpleMap::SetRecordA(WORD id, LOGFONTA record) {
  LOGFONTW wide;
  LogfontAToW(record, wide);
  return SetRecordW(id, wide);
}

HRESULT CDdmAdapter_SimpleMap::GetRecordW(WORD id, LOGFONTW* record) {
  std::string feature;
  LONG kind = -1;
  DWORD itemBytes = 0;
  if (!GetValueInfo(id, feature, &kind, &itemBytes) || kind != kDdmLogfont || record == nullptr) return E_FAIL;
  // The whole value is read (a larger item would not fit the record), the
  // record takes its first bytes and the rest of it stays zero.
  std::vector<BYTE> buffer(std::max<size_t>(itemBytes, sizeof(LOGFONTW)), 0);
  // The manager is told the item's size, not the buffer's. For a 40-byte item it may fill 40 of
  // the 92 bytes, and the copy below still finds a full record.
  DWORD bytes = itemBytes;
  const HRESULT hr = Manager()->GetBinaryValue(feature.c_str(), buffer.data(), &bytes);
  if (SUCCEEDED(hr)) std::memcpy(record, buffer.data(), sizeof(LOGFONTW));
  return hr;
}

HRESULT CDdmAdapter_SimpleMap::GetRecordA(WORD id, LOGFONTA* record) {
  LOGFONTW wide;
  // Every failure becomes E_FAIL here, whereas GetRecordW hands on the manager's own code.
  if (record == nullptr || FAILED(GetRecordW(id, &wide))) return E_FAIL;
  LogfontWToA(wide, *record);
  return S_OK;
}

DWORD CDdmAdapter_SimpleMap::GetValueKind(WORD id, DWORD* storageClass) {
  std::string feature;
  LONG kind = -1;
  DWORD bytes = 0;
  if (!GetValueInfo(id, feature, &kind, &bytes)) return 0;
  DWORD stored = 0;
  DWORD answer = 0;
  switch (kind) {
    case kDdmPickOne:
    case kDdmInteger:
      stored = kDdmStoredNumber;
      answer = 4;
      break;
    case kDdmText:
      stored = kDdmStoredText;
      // Sizes of texts are in characters: 32 bytes answer 16.
      answer = bytes / 2;
      break;
    case kDdmLogfont:
      stored = kDdmStoredRecord;
      // The size of the narrow record, 60, even though the wide form that is stored takes 92
      // bytes.
      answer = kDdmLogfontSize;
      break;
    default:
      return 0;
  }
  if (storageClass != nullptr) *storageClass = stored;
  return answer;
}

HRESULT CDdmAdapter_SimpleMap::GetStringValueW(const DEVMODEW* devmode, DWORD size, WORD id, WString& text) {
  std::string feature;
  // The kind is not asked for, so this would also read a pick-one item's option name; refusing
  // items that are not texts is left to the caller.
  if (!GetValueInfo(id, feature, nullptr, nullptr)) return E_FAIL;
  const char* option = nullptr;
  const HRESULT hr = Manager()->GetOptionFromDevmode(devmode, size, feature.c_str(), &option);
  if (SUCCEEDED(hr)) text = Utf8ToWide(option != nullptr ? option : "");
  return hr;
}

HRESULT CDdmAdapter_SimpleMap::SetStringValueW(DEVMODEW* devmode, DWORD size, WORD id, const WString& text) {
  std::string feature;
  if (!GetValueInfo(id, feature, nullptr, nullptr)) return E_FAIL;
  return Otpf::SetOptionInDevmode(*Manager(), devmode, size, feature.c_str(), WideToUtf8(text).c_str());
}

}  // namespace Otpf
