#include "pf/description/FeatureDataCache.h"

#include <cstring>
#include <optional>
#include <vector>

#include "pal/winspool.h"

namespace Otpf {

namespace {

constexpr WCHAR kKey[] = W("PrinterDriverData");
constexpr WCHAR kIdValue[] = W("FeatureDataCache_ID");
constexpr WCHAR kCheckValue[] = W("FeatureDataCache_ID_Check");

// The bytes of a value directly under the driver data key; nothing when it
// is absent or cannot be read.
std::optional<std::vector<BYTE>> ReadValue(HANDLE printer, LPCWSTR name) {
  DWORD type = 0;
  DWORD needed = 0;
  const DWORD query = GetPrinterDataExW(printer, kKey, name, &type, nullptr, 0, &needed);
  if (query != ERROR_SUCCESS && query != ERROR_MORE_DATA) return std::nullopt;
  std::vector<BYTE> data(needed);
  if (needed != 0 &&
      GetPrinterDataExW(printer, kKey, name, &type, data.data(), needed, &needed) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  data.resize(needed);
  return data;
}

// What a stamp value holds: whether it exists, and the stamp in its first
// four bytes when it is long enough to hold one.
struct StampValue {
  bool present = false;
  bool valid = false;
  DWORD stamp = 0;

  // An absent value counts as stamp 0.
  bool Equals(DWORD other) const { return present ? valid && stamp == other : other == 0; }
};

StampValue ReadStamp(HANDLE printer, LPCWSTR name) {
  StampValue result;
  const auto data = ReadValue(printer, name);
  if (!data) return result;
  result.present = true;
  if (data->size() >= sizeof(DWORD)) {
    std::memcpy(&result.stamp, data->data(), sizeof result.stamp);
    result.valid = true;
  }
  return result;
}

}  // namespace

CFeatureDataCache::~CFeatureDataCache() = default;

bool IsFeatureDataCacheIdCurrent(HANDLE printer, DWORD stamp) {
  return ReadStamp(printer, kIdValue).Equals(stamp);
}

std::unique_ptr<BYTE[]> ReadFeatureDataCache(HANDLE printer, LPCWSTR valueName, DWORD* size, DWORD stamp) {
  if (valueName == nullptr || !IsFeatureDataCacheIdCurrent(printer, stamp)) return nullptr;
  const auto data = ReadValue(printer, valueName);
  if (!data) return nullptr;
  auto copy = std::make_unique<BYTE[]>(data->size() + 1);
  if (!data->empty()) std::memcpy(copy.get(), data->data(), data->size());
  if (size != nullptr) *size = static_cast<DWORD>(data->size());
  return copy;
}

bool IsFeatureDataCacheChecked(HANDLE printer) {
  const StampValue id = ReadStamp(printer, kIdValue);
  const StampValue check = ReadStamp(printer, kCheckValue);
  if (!check.present) return id.Equals(0);
  // A value too short to hold a stamp matches nothing.
  return check.valid && (!id.present || id.valid) && check.stamp == (id.present ? id.stamp : 0);
}

bool WriteFeatureDataCache(HANDLE printer, LPCWSTR valueName, const BYTE* data, DWORD size) {
  if (valueName == nullptr || (data == nullptr && size != 0)) return false;
  std::vector<BYTE> value(kFeatureDataCacheHeadSize + size, 0);
  value[4] = 1;  // format version, 16-bit
  value[6] = static_cast<BYTE>(kFeatureDataCacheHeadSize);
  if (size != 0) std::memcpy(value.data() + kFeatureDataCacheHeadSize, data, size);
  return SetPrinterDataExW(printer, kKey, valueName, REG_BINARY, value.data(), static_cast<DWORD>(value.size())) ==
         ERROR_SUCCESS;
}

}  // namespace Otpf
