// ot_modelpeer PRINTER KIND PRIVATE-FILE|- FEATURE...: opens the printer of
// the machine root named by OT_SYSROOT, makes the description model over its
// description and the private devmode read from the file ("-": none), loads
// the preserved values for the event kind and prints "FEATURE=option" for
// each feature (or "FEATURE!" when it cannot be read). Texts are UTF-8.
// Exit code 0, 1 when the printer or its description cannot be opened, 2 for
// a bad command line.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>
#include <winspool.h>
#include "pf/common/TextHelpers.h"
#include "pf/description/DXDSingleton.h"
#include "pf/devmode/DeviceModel_PlugIn.h"
#include "pf/manager/UiDeviceModel.h"

namespace {

int Run(int argc, char** argv) {
  UINT32 kind = 0;
  if (!Otpf::ParseDecimalUInt(argv[2], &kind)) return 2;
  std::vector<BYTE> privatePart;
  if (std::strcmp(argv[3], "-") != 0) {
    std::ifstream in(argv[3], std::ios::binary);
    if (!in) return 2;
    privatePart.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  WString printerName = Otpf::Utf8ToWide(argv[1]);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(printerName.data(), &printer, nullptr)) return 1;
  int exitCode = 1;
  Otpf::CDXDSingleton singleton;
  if (Otpf::CDeviceDescription_PlugIn* description = singleton.GetDescription(printer)) {
    Otpf::CDeviceModel_PlugIn model(description, privatePart.empty() ? nullptr : privatePart.data(), printer,
                                    Otpf::GetPrinterCoreKind(printer));
    model.LoadPreservedValues(printer, kind);
    for (int i = 4; i < argc; ++i) {
      const char* option = nullptr;
      if (SUCCEEDED(model.GetOption(argv[i], &option)) && option != nullptr) {
        std::printf("%s=%s\n", argv[i], option);
      } else {
        std::printf("%s!\n", argv[i]);
      }
    }
    exitCode = 0;
  }
  ClosePrinter(printer);
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
