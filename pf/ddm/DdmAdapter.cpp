/*
 * Supplies the shared half of every adapter: the two font-record conversions, the failing defaults
 * a subclass overrides, and narrow-text access built on the wide calls. SetStringValueA and
 * GetStringValueA check the item's capacity through TextCapacity, convert, and leave the storage
 * to the virtual SetStringValueW and GetStringValueW, so a text adapter only has to override the
 * wide pair. The protected Read and Write helpers go through the manager given at construction and
 * answer E_FAIL when it is null.
 */
#include "pf/ddm/DdmAdapter.h"

#include <algorithm>
#include <cstring>
#include <list>

#include "pf/common/TextHelpers.h"
#include "pf/ddm/JobOwnerModule.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

namespace {

// The fields before the face name are copied as raw bytes between the two record forms, which is
// right only while the name starts at the same offset in both.
constexpr size_t kLogfontHead = offsetof(LOGFONTW, lfFaceName);
static_assert(kLogfontHead == offsetof(LOGFONTA, lfFaceName));

}  // namespace

void LogfontAToW(const LOGFONTA& narrow, LOGFONTW& wide) {
  std::memset(&wide, 0, sizeof wide);
  std::memcpy(&wide, &narrow, kLogfontHead);
  // A name that fills all 32 bytes has no terminator, so the length is bounded here.
  const std::string face(narrow.lfFaceName, strnlen(narrow.lfFaceName, LF_FACESIZE));
  WString converted = AnsiToWide(face);
  size_t length = std::min<size_t>(converted.size(), LF_FACESIZE - 1);
  // Never keep the first half of a surrogate pair alone.
  if (length > 0 && length < converted.size() && converted[length - 1] >= 0xD800 && converted[length - 1] <= 0xDBFF) {
    // With the cut at 31 units and a high surrogate at index 30, only 30 units are copied; the
    // zero fill supplies the terminator.
    --length;
  }
  std::copy_n(converted.begin(), length, wide.lfFaceName);
}

void LogfontWToA(const LOGFONTW& wide, LOGFONTA& narrow) {
  std::memset(&narrow, 0, sizeof narrow);
  std::memcpy(&narrow, &wide, kLogfontHead);
  const WCHAR* end = std::find(wide.lfFaceName, wide.lfFaceName + LF_FACESIZE, WCHAR{0});
  std::string converted = WideToAnsi(WString(wide.lfFaceName, end));
  // The cut is made inside the buffer and cannot change the string's size(), so the copy below
  // goes by the terminator. It moves at most 31 bytes, and the zeroed last byte ends the name.
  TruncateMbcsString(LF_FACESIZE - 1, converted.data());
  std::strncpy(narrow.lfFaceName, converted.c_str(), LF_FACESIZE - 1);
}

CDdmAdapter::CDdmAdapter(IDeviceModelMgr* manager, LONG kind, DWORD bytes) : m_manager(manager), m_kind(kind) {
  switch (kind) {
    case kDdmPickOne:
    case kDdmInteger:
      m_size = 4;
      m_storageClass = static_cast<LONG>(kDdmStoredNumber);
      break;
    case kDdmText:
      // Text sizes are held in characters: 64 bytes give 32 here, and GetValueInfo turns them back
      // into 64.
      m_size = bytes / 2;
      m_storageClass = static_cast<LONG>(kDdmStoredText);
      break;
    case kDdmLogfont:
      m_size = kDdmLogfontSize;
      m_storageClass = static_cast<LONG>(kDdmStoredRecord);
      break;
    case kDdmKindPerId:
      break;
    default:
      m_size = 0;
      break;
  }
}

CDdmAdapter::~CDdmAdapter() = default;

bool CDdmAdapter::HandlesId(WORD id) {
  std::vector<WORD> ids;
  GetIds(ids);
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

HRESULT CDdmAdapter::SetValue(DEVMODEW*, DWORD, WORD, LONG) { return E_FAIL; }
HRESULT CDdmAdapter::GetValue(const DEVMODEW*, DWORD, WORD, LONG*) { return E_FAIL; }

bool CDdmAdapter::TextCapacity(WORD id, DWORD* characters) {
  std::string feature;
  // Starts as no valid kind, so an override of GetValueInfo that answers true without setting it
  // is not taken for text.
  LONG kind = -1;
  DWORD bytes = 0;
  if (!GetValueInfo(id, feature, &kind, &bytes) || kind != kDdmText) return false;
  *characters = bytes / 2;
  return true;
}

HRESULT CDdmAdapter::SetStringValueA(DEVMODEW* devmode, DWORD size, WORD id, const char* text, DWORD length) {
  DWORD capacity = 0;
  if (!TextCapacity(id, &capacity) || length > capacity || text == nullptr) return E_FAIL;
  return SetStringValueW(devmode, size, id, AnsiToWide(std::string(text, strnlen(text, length))));
}

HRESULT CDdmAdapter::GetStringValueCached(const DEVMODEW* devmode, DWORD size, WORD id, const WCHAR** text) {
  DWORD capacity = 0;
  if (!TextCapacity(id, &capacity) || text == nullptr) return E_FAIL;
  WString value;
  const HRESULT hr = GetStringValueW(devmode, size, id, value);
  if (FAILED(hr)) return hr;
  try {
    *text = m_texts.insert(std::move(value)).first->c_str();
  } catch (const std::bad_alloc&) {
    return E_FAIL;
  }
  return hr;
}

HRESULT CDdmAdapter::GetStringValueA(const DEVMODEW* devmode, DWORD size, WORD id, char* buffer, DWORD* length) {
  DWORD capacity = 0;
  if (!TextCapacity(id, &capacity) || length == nullptr) return E_FAIL;
  // Tested before the buffer, so a caller may pass a null buffer with length 0 to learn the
  // capacity.
  if (*length < capacity) {
    *length = capacity;
    return E_FAIL;
  }
  if (buffer == nullptr || *length == 0) return E_FAIL;
  WString value;
  const HRESULT hr = GetStringValueW(devmode, size, id, value);
  if (FAILED(hr)) return hr;
  std::string narrow = WideToAnsi(value);
  // One byte is kept for the terminator: a length of 32 leaves room for 31 bytes. The upper bound
  // keeps the cast to int below in range.
  const size_t room = std::min<size_t>(*length - 1, INT32_MAX);
  if (narrow.size() > room) TruncateMbcsString(static_cast<int>(room), narrow.data());
  // Measured again because the cut leaves narrow.size() at its old value.
  const size_t copied = strnlen(narrow.c_str(), room);
  std::memcpy(buffer, narrow.c_str(), copied);
  buffer[copied] = '\0';
  // A value whose first character does not fit the room, such as a double-byte one in a single
  // byte, is a failure and not an empty text.
  if (copied == 0 && !value.empty()) return E_FAIL;
  return hr;
}

HRESULT CDdmAdapter::SetRecordW(WORD, LOGFONTW) { return E_FAIL; }
HRESULT CDdmAdapter::SetRecordA(WORD, LOGFONTA) { return E_FAIL; }
HRESULT CDdmAdapter::GetRecordW(WORD, LOGFONTW*) { return E_FAIL; }
HRESULT CDdmAdapter::GetRecordA(WORD, LOGFONTA*) { return E_FAIL; }

DWORD CDdmAdapter::GetValueKind(WORD, DWORD* storageClass) {
  if (storageClass != nullptr) *storageClass = static_cast<DWORD>(m_storageClass);
  return m_size;
}

bool CDdmAdapter::GetValueList(WORD, std::vector<LONG>&) { return false; }
HRESULT CDdmAdapter::GetStringValueW(const DEVMODEW*, DWORD, WORD, WString&) { return E_FAIL; }
HRESULT CDdmAdapter::SetStringValueW(DEVMODEW*, DWORD, WORD, const WString&) { return E_FAIL; }

bool CDdmAdapter::GetValueInfo(WORD, std::string& feature, LONG* kind, DWORD* bytes) {
  feature.clear();
  if (kind != nullptr) *kind = m_kind;
  // An odd byte count given to the constructor comes back rounded down: 65 is reported as 64.
  if (bytes != nullptr) *bytes = m_kind == kDdmText ? m_size * 2 : m_size;
  return true;
}

HRESULT CDdmAdapter::ReadOption(const DEVMODEW* devmode, DWORD size, const char* feature, std::string& option) {
  const char* text = nullptr;
  if (m_manager == nullptr || FAILED(m_manager->GetOptionFromDevmode(devmode, size, feature, &text)) ||
      text == nullptr) {
    return E_FAIL;
  }
  option = text;
  return S_OK;
}

HRESULT CDdmAdapter::WriteOption(DEVMODEW* devmode, DWORD size, const char* feature, const char* option) {
  return m_manager != nullptr ? Otpf::SetOptionInDevmode(*m_manager, devmode, size, feature, option) : E_FAIL;
}

HRESULT CDdmAdapter::ReadItem(const DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  // Goes by id through the manager's items and not to this adapter, so an adapter can build on an
  // item that another one serves.
  return m_manager != nullptr ? m_manager->GetDeviceDataItems().GetDdmValue(devmode, size, id, value) : E_FAIL;
}

HRESULT CDdmAdapter::WriteItem(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  return m_manager != nullptr ? m_manager->GetDeviceDataItems().SetDdmValue(devmode, size, id, value) : E_FAIL;
}

bool CDdmAdapter::IsOptionAvailable(const std::string& feature, const std::string& option) {
  if (m_manager == nullptr) return false;
  std::list<std::string> options;
  if (FAILED(Otpf::GetOptionNameList(*m_manager, feature, options, 0))) return false;
  return std::find(options.begin(), options.end(), option) != options.end();
}

}  // namespace Otpf
