// ot_coremodelpeer MODEL PRINTER SETTING FEATURE,...: opens the printer of the
// machine root named by OT_SYSROOT, makes a fresh devmode (DocumentPropertiesW)
// and the model over it ("public", or "core" over the print core's helper
// bound to that devmode), loads the named saved setting SETTING and prints
// "FEATURE=option" per line ("FEATURE!" when it has no answer). Exit code 0,
// 1 when the printer or the model cannot be made, 2 for a bad command line.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <prcomoem.h>
#include <windows.h>
#include <winspool.h>
#include "pal/printcore/printcore.h"
#include "pf/common/TextHelpers.h"
#include "pf/model/DeviceModel_GpdPpd.h"
#include "pf/model/DeviceModel_public.h"

namespace {

int Run(const std::string& kind, const char* printerName, const char* setting, const std::string& features) {
  WString name = Otpf::Utf8ToWide(printerName);
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(name.data(), &printer, &defaults)) return 1;
  const LONG size = DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0);
  std::vector<BYTE> devmode(size > 0 ? static_cast<size_t>(size) : 0);
  if (size <= 0 || DocumentPropertiesW(nullptr, printer, nullptr, reinterpret_cast<DEVMODEW*>(devmode.data()),
                                       nullptr, DM_OUT_BUFFER) != IDOK) {
    ClosePrinter(printer);
    return 1;
  }
  std::unique_ptr<Otpf::CDeviceModel> model;
  IUnknown* helper = nullptr;
  if (kind == "public") {
    model = std::make_unique<CDeviceModel_public>(reinterpret_cast<DEVMODEW*>(devmode.data()));
  } else {
    IPrintCoreHelperPS* ps = nullptr;
    IPrintCoreHelperUni* uni = nullptr;
    if (SUCCEEDED(pal::printcore::CreateCoreHelper(printer, nullptr, IID_IPrintCoreHelperPS,
                                                   reinterpret_cast<void**>(&ps), nullptr))) {
      helper = ps;
      model = std::make_unique<Otpf::CDeviceModel_Ppd>(ps);
    } else if (SUCCEEDED(pal::printcore::CreateCoreHelper(printer, nullptr, IID_IPrintCoreHelperUni,
                                                          reinterpret_cast<void**>(&uni), nullptr))) {
      helper = uni;
      model = std::make_unique<Otpf::CDeviceModel_Gpd>(uni);
    }
  }
  int status = 1;
  if (model && SUCCEEDED(model->LoadNamedSetting(printer, Otpf::Utf8ToWide(setting)))) {
    status = 0;
    for (size_t at = 0; at <= features.size();) {
      const size_t comma = std::min(features.find(',', at), features.size());
      const std::string feature = features.substr(at, comma - at);
      const char* option = nullptr;
      if (model->GetOption(feature.c_str(), &option) == S_OK && option != nullptr)
        std::printf("%s=%s\n", feature.c_str(), option);
      else
        std::printf("%s!\n", feature.c_str());
      at = comma + 1;
    }
  }
  model.reset();
  if (helper != nullptr) helper->Release();
  ClosePrinter(printer);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || (std::string(argv[1]) != "public" && std::string(argv[1]) != "core")) {
    std::fprintf(stderr, "usage: ot_coremodelpeer public|core PRINTER SETTING FEATURE,...\n");
    return 2;
  }
  return Run(argv[1], argv[2], argv[3], argv[4]);
}
