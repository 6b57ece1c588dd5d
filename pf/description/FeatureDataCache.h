#pragma once
// Stores of feature values kept in printer data ("PrinterDriverData") are
// tied to the description they were made for by its stamp: the value
// "FeatureDataCache_ID" holds that stamp and "FeatureDataCache_ID_Check" the
// stamp written beside it. A cache value is an 8-byte head (a 32-bit 0, a
// 16-bit 1, the head size 8, a 0 byte) followed by its data.

#include <memory>

#include <windows.h>
#include "pf/common/ThreadScope.h"

namespace Otpf {

// Base of the cache records of stored feature values.
class CFeatureDataCache {
 public:
  virtual ~CFeatureDataCache();
};

inline constexpr DWORD kFeatureDataCacheHeadSize = 8;

// True when "FeatureDataCache_ID" holds the stamp in its first four bytes,
// or is absent and the stamp is 0.
bool IsFeatureDataCacheIdCurrent(HANDLE printer, DWORD stamp);
// The named value as stored (head included) and its size, when the caches
// are current for the stamp; null otherwise.
std::unique_ptr<BYTE[]> ReadFeatureDataCache(HANDLE printer, LPCWSTR valueName, DWORD* size, DWORD stamp);
// True when the two stamp values are equal (an absent "FeatureDataCache_ID"
// counts as 0); without "FeatureDataCache_ID_Check", true only when
// "FeatureDataCache_ID" is 0 or absent.
bool IsFeatureDataCacheChecked(HANDLE printer);
// Writes the head and the data as one binary value.
bool WriteFeatureDataCache(HANDLE printer, LPCWSTR valueName, const BYTE* data, DWORD size);

// While one lives, the thread reads the printer's two stamp values once and
// answers every later question on them (the functions above) from that
// read: the scopes of one settings object are opened against one view of
// the stamps, not one spooler read each. The stamp values must not be
// written while one lives. The inner of two nested ones is the one used.
class CFeatureDataCacheIdSnapshot : public CThreadScope<CFeatureDataCacheIdSnapshot> {
 public:
  explicit CFeatureDataCacheIdSnapshot(HANDLE printer) : m_printer(printer) {}

  struct Stamp {
    bool read = false;
    bool present = false;
    bool valid = false;
    DWORD stamp = 0;
  };
  HANDLE Printer() const { return m_printer; }
  Stamp& Id() { return m_id; }
  Stamp& Check() { return m_check; }

 private:
  HANDLE m_printer;
  Stamp m_id;
  Stamp m_check;
};

}  // namespace Otpf
