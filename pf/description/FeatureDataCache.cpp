#include "pf/description/FeatureDataCache.h"

#include <cstring>
#include <vector>

#include "pf/common/PrinterData.h"

namespace Otpf {

namespace {

constexpr WCHAR kIdValue[] = W("FeatureDataCache_ID");
constexpr WCHAR kCheckValue[] = W("FeatureDataCache_ID_Check");

// What a stamp value holds: whether it exists, and the stamp in its first
// four bytes when it is long enough to hold one.
struct StampValue {
  bool present = false;
  bool valid = false;
  DWORD stamp = 0;

  // An absent value counts as stamp 0.
  bool Equals(DWORD other) const { return present ? valid && stamp == other : other == 0; }
};

StampValue ReadStored(HANDLE printer, LPCWSTR name);

// Through the thread's snapshot of the printer when there is one.
StampValue ReadStamp(HANDLE printer, LPCWSTR name) {
  CFeatureDataCacheIdSnapshot* snapshot = CFeatureDataCacheIdSnapshot::Current();
  if (snapshot == nullptr || snapshot->Printer() != printer) return ReadStored(printer, name);
  CFeatureDataCacheIdSnapshot::Stamp& kept = name == kIdValue ? snapshot->Id() : snapshot->Check();
  if (!kept.read) {
    const StampValue stored = ReadStored(printer, name);
    kept = CFeatureDataCacheIdSnapshot::Stamp{true, stored.present, stored.valid, stored.stamp};
  }
  StampValue value;
  value.present = kept.present;
  value.valid = kept.valid;
  value.stamp = kept.stamp;
  return value;
}

// An empty value reads as absent.
StampValue ReadStored(HANDLE printer, LPCWSTR name) {
  StampValue result;
  DWORD size = 0;
  const std::unique_ptr<BYTE[]> data = ReadPrinterDataAlloc(printer, name, &size);
  if (data == nullptr) return result;
  result.present = true;
  if (size >= sizeof(DWORD)) {
    std::memcpy(&result.stamp, data.get(), sizeof result.stamp);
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
  DWORD read = 0;
  std::unique_ptr<BYTE[]> data = ReadPrinterDataAlloc(printer, valueName, &read);
  if (data != nullptr && size != nullptr) *size = read;
  return data;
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
  return WritePrinterDataRaw(printer, valueName, value.data(), static_cast<DWORD>(value.size()));
}

}  // namespace Otpf
