// A printer's "FontSubTable" value and the "FontSubTableSize" that says how
// large it is lie in printer data, which a program with the right to
// administer the printer writes as it likes: whatever the two hold, the
// rendering plug-in's loader gives a table or none, and every lookup in a
// loaded table stays inside it. The input is the size value (4 bytes,
// little-endian), then the table's bytes as they lie, any length.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <windows.h>
#include <winspool.h>
#include "pal/winspool/spoolerinstall.h"
#include "render/base/EnginePdev.h"
#include "render/engine/FontSubstitution.h"
#include "tests/support/FuzzMachineRoot.h"

namespace {

HANDLE g_printer = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string root = ottest::UseFuzzMachineRoot("FontSubTable");
  // A printer of any driver: only its printer data is read.
  const std::string package = root + "/package";
  std::filesystem::create_directories(package);
  for (const char* name : {"drv.dll", "ui.dll", "data.dxd"}) std::ofstream(package + "/" + name) << name;
  pal::PrinterSetup setup;
  setup.name = W("Fonts");
  setup.sendPrinterEvents = false;
  setup.driver.name = W("Any Driver");
  setup.driver.sourceFolder = package;
  setup.driver.driverFile = W("drv.dll");
  setup.driver.configFile = W("ui.dll");
  setup.driver.dataFile = W("data.dxd");
  if (pal::InstallPrinter(setup) != ERROR_SUCCESS) std::abort();
  WString name = W("Fonts");
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(name.data(), &g_printer, &defaults)) std::abort();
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
  const auto* table = static_cast<const WCHAR*>(block);
  for (const WCHAR* face : {W("Arial"), W(""), W("Times New Roman"), W("A")}) FontSubLookup(table, face);
  IFIMETRICS ifi{};
  ifi.usWinWeight = 400;
  FontNameRecord font{};
  font.face[0] = u'A';
  const FontNameRecord* fonts[] = {&font};
  DWORD index = 0;
  for (const int rules : {kFaceRules15, kFaceRules7})
    FontSubSelectDeviceFont(table, rules, FontSubQuery{W("Arial"), &ifi, 0}, 1, fonts, &index);
  GlobalFree(block);
  return 0;
}
