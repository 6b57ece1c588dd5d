// A printer's "FontSubTable" value and the "FontSubTableSize" that says how
// large it is lie in printer data, which a program with the right to
// administer the printer writes as it likes: whatever the two hold, the
// rendering plug-in's loader gives a table or none, and every lookup in a
// loaded table stays inside it. The input is the size value (4 bytes,
// little-endian), then the table's bytes as they lie, any length.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <windows.h>
#include <winspool.h>
#include "render/base/EnginePdev.h"
#include "render/engine/FontSubstitution.h"
#include "tests/support/FontSubFuzzLookups.h"
#include "tests/support/FuzzMachineRoot.h"

namespace {

HANDLE g_printer = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string root = ottest::UseFuzzMachineRoot("FontSubTable");
  // A printer of any driver: only its printer data is read.
  g_printer = ottest::InstallFuzzPrinter(root, W("Fonts"));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Otrender;
  if (size < 4 || size > 65536) return 0;
  DWORD claimed = 0;
  for (int i = 0; i < 4; ++i) claimed |= DWORD{data[i]} << (8 * i);
  if (SetPrinterDataW(g_printer, const_cast<LPWSTR>(W("FontSubTableSize")), REG_DWORD,
                      reinterpret_cast<BYTE*>(&claimed), sizeof claimed) != ERROR_SUCCESS ||
      SetPrinterDataW(g_printer, const_cast<LPWSTR>(W("FontSubTable")), REG_BINARY, const_cast<uint8_t*>(data + 4),
                      static_cast<DWORD>(size - 4)) != ERROR_SUCCESS)
    std::abort();
  // A context without device data: no table of its own to fall back on.
  EnginePdev context{};
  context.printer = g_printer;
  HGLOBAL block = FontSubLoadTable(&context);
  if (block == nullptr) return 0;
  ottest::FuzzFontSubLookups(static_cast<const WCHAR*>(block));
  GlobalFree(block);
  return 0;
}
