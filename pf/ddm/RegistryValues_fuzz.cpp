// Values another process writes (the user's watermarks in his registry,
// the description cache's stamps in printer data, the document monitor's
// registration on the machine) may have any name, type and length: the
// readers keep inside what they read and take only what holds together.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <winspool.h>
#include "pf/common/DocMon.h"
#include "pf/common/PrinterData.h"
#include "pf/ddm/Watermark.h"
#include "pf/description/FeatureDataCache.h"
#include "tests/support/FuzzMachineRoot.h"
#include "tests/support/FuzzInput.h"
#include "tests/support/ModelDoubles.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Where the watermarks of a printer without a description of its own live.
constexpr const WCHAR* kWatermarks = W("Software\\Undefined\\Print Driver Data\\WaterMark");

// The values a watermark's key holds.
constexpr const WCHAR* kWatermarkValues[] = {
    W("Order"),        W("wmType"),     W("wmText"),     W("wmBitmap"),   W("wmTimeFormat"),
    W("wmLogfont"),    W("wmColor"),    W("wmAngle"),    W("wmDensity"),  W("wmScale"),
    W("wmPosition"),   W("wmHorizontal"), W("wmVertical"), W("wmRepeatOnWholePage"), W("wmBorder"),
};

// The description cache's printer data.
constexpr const WCHAR* kCacheValues[] = {W("FeatureDataCache_ID"), W("FeatureDataCache_ID_Check"),
                                         W("FeatureDataCache_Fuzz")};

constexpr DWORD kTypes[] = {REG_NONE, REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ, REG_QWORD, 0x12345};

HANDLE g_printer = nullptr;

// A watermark key's name: four hexadecimal digits a character when the
// first byte is even, any characters otherwise.
WString KeyName(const std::vector<BYTE>& bytes, bool hex) {
  static constexpr char kDigits[] = "0123456789abcdef";
  WString name;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto unit = static_cast<WCHAR>(bytes[i] | bytes[i + 1] << 8);
    if (hex) {
      for (int shift = 12; shift >= 0; shift -= 4) name.push_back(static_cast<WCHAR>(kDigits[(unit >> shift) & 0xF]));
    } else if (unit != 0 && unit != u'\\') {
      name.push_back(unit);
    }
  }
  return name;
}

void Clear() {
  RegDeleteTreeW(HKEY_CURRENT_USER, kWatermarks);
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, Otpf::kDocMonKey);
  const WString data = Otpf::PrinterDataKeyPath(nullptr);
  for (const WCHAR* name : kCacheValues) DeletePrinterDataExW(g_printer, data.c_str(), name);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& root = ottest::UseFuzzMachineRoot("registryvalues");
  std::atexit([] {
    if (g_printer != nullptr) ClosePrinter(g_printer);
  });
  g_printer = ottest::InstallFuzzPrinter(root, W("Fuzz Printer"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Clear();
  ottest::FuzzInput input(data, size);
  WString watermark;
  for (int records = 0; records < 40 && !input.Done(); ++records) {
    const uint8_t target = input.Byte();
    const DWORD type = kTypes[input.Byte() % std::size(kTypes)];
    const std::vector<BYTE> bytes = input.Bytes(input.Byte());
    BYTE* value = const_cast<BYTE*>(bytes.data());
    const auto length = static_cast<DWORD>(bytes.size());
    switch (target % 5) {
      case 0: {  // a watermark's key
        watermark = KeyName(bytes, type % 2 == 0);
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, (WString(kWatermarks) + W("\\") + watermark).c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS)
          RegCloseKey(key);
        break;
      }
      case 1: {  // one of its values
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, (WString(kWatermarks) + W("\\") + watermark).c_str(), 0, KEY_ALL_ACCESS,
                          &key) == ERROR_SUCCESS) {
          RegSetValueExW(key, kWatermarkValues[target / 5 % std::size(kWatermarkValues)], 0, type, value, length);
          RegCloseKey(key);
        }
        break;
      }
      case 2: {  // the description cache
        const WString key = Otpf::PrinterDataKeyPath(nullptr);
        SetPrinterDataExW(g_printer, key.c_str(), kCacheValues[target / 5 % std::size(kCacheValues)], type, value,
                          length);
        break;
      }
      default: {  // the document monitor's registration: its marker file, its module
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, Otpf::kDocMonKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) == ERROR_SUCCESS) {
          RegSetValueExA(key, target % 5 == 3 ? nullptr : "TdmApi", 0, type, value, length);
          RegCloseKey(key);
        }
        break;
      }
    }
  }

  ottest::FakeDeviceModelMgr manager;
  ottest::FakeDataMgr dataMgr(&manager);
  Otpf::CWaterMarkUserDef watermarks(dataMgr);
  std::vector<WString> names;
  if (SUCCEEDED(watermarks.GetNames(names))) {
    Check(names.size() <= watermarks.GetCount());
    for (const WString& name : names) {
      Check(!name.empty());
      watermarks.Load(dataMgr, name);
    }
  }

  for (DWORD stamp : {0u, 0x01020304u}) {
    Otpf::IsFeatureDataCacheIdCurrent(g_printer, stamp);
    DWORD read = 0;
    Otpf::ReadFeatureDataCache(g_printer, kCacheValues[2], &read, stamp);
  }
  Otpf::IsFeatureDataCacheChecked(g_printer);
  Otpf::IsDocMonRegistered();
  return 0;
}
