// Printer data and the user's registry hold whatever another program (or an
// older driver) wrote there, with any type and length: the framework's
// readers must stay inside their buffers and keep the sizes they promise.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "pal/winspool/spoolerinstall.h"
#include <windows.h>
#include <winspool.h>
#include "pf/common/CurrentUserRegAccess.h"
#include "pf/common/PrinterData.h"
#include "tests/support/FuzzMachineRoot.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr const WCHAR* kKey = W("Fuzz");
constexpr const WCHAR* kValue = W("Value");
constexpr const WCHAR* kUserKey = W("Software\\Fuzz");

HANDLE g_printer = nullptr;

// Types a writer may have used, the odd ones included.
constexpr DWORD kTypes[] = {REG_NONE, REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ, REG_QWORD, 0x12345};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& root = ottest::UseFuzzMachineRoot("printerdata");
  std::atexit([] {
    if (g_printer != nullptr) ClosePrinter(g_printer);
  });
  g_printer = ottest::InstallFuzzPrinter(root, W("Fuzz Printer"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const DWORD type = kTypes[data[0] % std::size(kTypes)];
  const BYTE* bytes = data + 1;
  const auto length = static_cast<DWORD>(size - 1);
  const WString path = Otpf::PrinterDataKeyPath(kKey);
  if (SetPrinterDataExW(g_printer, path.c_str(), kValue, type, const_cast<BYTE*>(bytes), length) != ERROR_SUCCESS) {
    return 0;
  }
  WString text;
  if (Otpf::ReadPrinterDataString(g_printer, kKey, kValue, text)) Check(text.find(u'\0') == WString::npos);
  std::vector<WString> strings;
  Otpf::ReadPrinterDataMultiSz(g_printer, kKey, kValue, strings);
  DWORD dword = 0;
  Otpf::ReadPrinterDataDword(g_printer, kKey, kValue, dword);
  std::vector<BYTE> binary;
  Otpf::ReadPrinterDataBinary(g_printer, kKey, kValue, binary);
  for (DWORD capacity : {1u, 3u, 64u}) {
    // Exactly the capacity, so a write past it is caught.
    std::vector<BYTE> buffer(capacity);
    DWORD got = capacity;
    if (Otpf::ReadPrinterDataBinaryInto(g_printer, kKey, kValue, &got, buffer.data())) Check(got == capacity);
  }

  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kUserKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return 0;
  }
  RegSetValueExW(key, kValue, 0, type, bytes, length);
  RegCloseKey(key);
  Otpf::CCurrentUserRegAccess access(kUserKey);
  access.GetMultiString(kValue, strings);
  access.GetDword(kValue, dword);
  if (access.GetString(kValue, text)) Check(text.find(u'\0') == WString::npos);
  for (DWORD capacity : {1u, 7u, 64u}) {
    std::vector<BYTE> buffer(capacity);
    DWORD got = capacity;
    if (access.GetBinary(kValue, buffer.data(), got)) Check(got <= capacity);
  }
  std::map<WString, WString> values;
  access.EnumValues(values);
  return 0;
}
