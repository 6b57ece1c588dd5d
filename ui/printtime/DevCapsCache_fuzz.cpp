// The capability cache's entries are printer data and user registry values
// that another process (or an older driver) wrote with any type and length:
// a stored answer is used only when it has exactly the size asked for, and
// the reads stay inside the caller's output.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <winspool.h>
#include "pf/common/CurrentUserRegAccess.h"
#include "pf/common/PrinterData.h"
#include "pf/description/PrinterUserKey.h"
#include "tests/support/FuzzInput.h"
#include "tests/support/FuzzMachineRoot.h"
#include "ui/printtime/DevCapsCache.h"

namespace {

constexpr DWORD kTypes[] = {REG_NONE, REG_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ, REG_QWORD, 0x12345};
constexpr const WCHAR* kValues[] = {W("Data"), W("Result"), W("UpdateTime"), W("FormDBTime")};
constexpr const WCHAR* kEntries[] = {W("PAPERS"), W("PAPERS_LONGTIME")};

HANDLE g_printer = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& root = ottest::UseFuzzMachineRoot("devcapscache");
  std::atexit([] {
    if (g_printer != nullptr) ClosePrinter(g_printer);
  });
  g_printer = ottest::InstallFuzzPrinter(root, W("Fuzz Printer"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Otui::CDevCapsCache cache(g_printer, false);
  WString userKey;
  const bool user = Otpf::GetPrinterUserKeyPath(g_printer, userKey);
  if (user) Otpf::CCurrentUserRegAccess(userKey).SetDword(W("Present"), 1);  // the key the cache only reads
  const WString dataKey = Otpf::PrinterDataKeyPath(nullptr);
  for (const WCHAR* entry : kEntries) {
    const WString path = dataKey + W("\\") + cache.GetPrinterEntryPath(entry);
    for (const WCHAR* value : kValues) DeletePrinterDataExW(g_printer, path.c_str(), value);
    if (user) RegDeleteTreeW(HKEY_CURRENT_USER, cache.GetUserEntryPath(userKey, entry).c_str());
  }

  ottest::FuzzInput input(data, size);
  for (int records = 0; records < 24 && !input.Done(); ++records) {
    const uint8_t target = input.Byte();
    const DWORD type = kTypes[input.Byte() % std::size(kTypes)];
    std::vector<BYTE> bytes = input.Bytes(input.Byte());
    const WCHAR* entry = kEntries[target & 1];
    const WCHAR* value = kValues[(target >> 1) % std::size(kValues)];
    if ((target & 0x80) == 0) {
      const WString path = dataKey + W("\\") + cache.GetPrinterEntryPath(entry);
      SetPrinterDataExW(g_printer, (target & 0x40) != 0 ? dataKey.c_str() : path.c_str(), value, type, bytes.data(),
                        static_cast<DWORD>(bytes.size()));
    } else if (user) {
      HKEY key = nullptr;
      if (RegCreateKeyExW(HKEY_CURRENT_USER, cache.GetUserEntryPath(userKey, entry).c_str(), 0, nullptr, 0,
                          KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        RegSetValueExW(key, value, 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
        RegCloseKey(key);
      }
    }
  }

  // The answer's size is what its result says, below the output's 4096
  // bytes, so that a write past the output is caught.
  const Otui::CapsDataSize sizeOf = [](DWORD count) { return count % 4096; };
  for (const WCHAR* entry : kEntries) {
    LONG result = 0;
    auto output = std::make_unique<BYTE[]>(4096);
    cache.LoadFromPrinterData(entry, output.get(), sizeOf, result);
    cache.LoadFromUser(entry, output.get(), sizeOf, result);
    cache.IsRecent(entry);
    if (user) {
      cache.IsValid(userKey, entry, true);
      cache.LoadValidFromUser(userKey, entry, false, output.get(), sizeOf, result);
    }
  }
  cache.IsFormDBUnchanged();
  return 0;
}
