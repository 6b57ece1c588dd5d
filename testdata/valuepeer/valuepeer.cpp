// ot_valuepeer PRINTER SCOPE MODE [NAME=VALUE...] FEATURE...: opens the
// printer of the machine root named by OT_SYSROOT, loads the scope through
// the framework with the load mode, the scope properties NAME=VALUE set
// first, and prints "FEATURE=value" for each feature (or "FEATURE!" when it
// cannot be read). Texts are UTF-8. Scopes: devmode, nondev, docprop,
// prnprop, popup, temp. Exit code 0, 1 when the scope cannot be opened, 2 for
// a bad command line.
//
// ot_valuepeer PRINTER settings KIND [NAME=VALUE...] FEATURE...: the same
// through the driver settings of the printer (all nine scopes over a private
// devmode of their own): the features NAME are set to VALUE first (the
// situation values "SettingName", "DocPropFileName", ...), then the
// settings load with the event kind.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <winspool.h>
#include "pf/common/TextHelpers.h"
#include "pf/description/DXDSingleton.h"
#include "pf/devmode/PreservationStores.h"
#include "pf/devmode/PrinterDriverSettings.h"
#include "pf/devmode/PrivateDevmode.h"

namespace {

struct Scope {
  const char* name;
  const char* keyword;
  const char* featureType;
  std::unique_ptr<Otpf::CPreservation> (*make)();
};

template <class T>
std::unique_ptr<Otpf::CPreservation> Make() {
  return std::make_unique<T>(Otpf::kCoreKindUnidrv);
}

const Scope kScopes[] = {
    {"devmode", "OEMDM_MUST", nullptr, Make<Otpf::CPreservation_Devmode>},
    {"nondev", "OEMDM", nullptr, Make<Otpf::CPreservation_NonDev>},
    {"docprop", "EXTERNAL", "DOC_PROPERTY", Make<Otpf::CPreservation_UserInfo_DocProp>},
    {"prnprop", "EXTERNAL", "PRINTER_PROPERTY", Make<Otpf::CPreservation_UserInfo_UserOnly>},
    {"popup", "EXTERNAL", "POPUP", Make<Otpf::CPreservation_UserInfo_UserOnly>},
    {"temp", "TEMPORARY", nullptr, Make<Otpf::CPreservation_Temp>},
};

void Print(const std::string& feature, bool read, const std::string& text) {
  if (read) {
    std::printf("%s=%s\n", feature.c_str(), text.c_str());
  } else {
    std::printf("%s!\n", feature.c_str());
  }
}

// The arguments after the mode: NAME=VALUE pairs handed to `set`, the rest
// feature names. False when `set` refuses one.
template <class Set>
bool SplitArguments(int argc, char** argv, std::vector<std::string>& features, Set set) {
  for (int i = 4; i < argc; ++i) {
    const char* equals = std::strchr(argv[i], '=');
    if (equals == nullptr) {
      features.emplace_back(argv[i]);
    } else if (!set(std::string(argv[i], static_cast<size_t>(equals - argv[i])), equals + 1)) {
      return false;
    }
  }
  return true;
}

int RunSettings(HANDLE printer, Otpf::CDeviceDescription_PlugIn* description, int argc, char** argv) {
  Otpf::CPrinterDriverSettings settings(description, printer, nullptr, Otpf::kCoreKindUnidrv);
  std::vector<BYTE> privateDevmode(Otpf::kPrivateDevmodeHeadSize +
                                   settings.GetScope(Otpf::kScopeDevmode)->GetDataSize());
  settings.AttachPrivateDevmode(privateDevmode.data());
  std::vector<std::string> features;
  if (!SplitArguments(argc, argv, features, [&](const std::string& name, const char* value) {
        return settings.SetFeatureTextInDevmode(nullptr, 0, name.c_str(), value) == S_OK;
      })) {
    return 1;
  }
  settings.LoadScopes(printer, static_cast<DWORD>(std::atoi(argv[3])));
  for (const std::string& feature : features) {
    std::string text;
    Print(feature, settings.GetFeatureTextFromDevmode(nullptr, 0, feature.c_str(), text) == S_OK, text);
  }
  return 0;
}

int RunScope(const Scope& scope, HANDLE printer, Otpf::CDeviceDescription_PlugIn* description, int argc,
             char** argv) {
  std::unique_ptr<Otpf::CPreservation> preservation = scope.make();
  if (!preservation->Open(description, printer, scope.keyword, scope.featureType, nullptr, false)) return 1;
  std::vector<BYTE> area(preservation->GetDataSize() + 1);
  preservation->AttachBuffer(area.data(), static_cast<DWORD>(area.size()));
  std::vector<std::string> features;
  SplitArguments(argc, argv, features, [&](const std::string& name, const char* value) {
    preservation->SetProperty(Otpf::Utf8ToWide(name), Otpf::Utf8ToWide(value));
    return true;
  });
  preservation->LoadValues(printer, static_cast<DWORD>(std::atoi(argv[3])), 10);
  for (const std::string& feature : features) {
    std::string text;
    Print(feature, SUCCEEDED(preservation->GetFeatureText(nullptr, feature.c_str(), text)), text);
  }
  return 0;
}

int Run(int argc, char** argv) {
  const bool settings = std::strcmp(argv[2], "settings") == 0;
  const Scope* scope = nullptr;
  for (const Scope& s : kScopes)
    if (std::strcmp(argv[2], s.name) == 0) scope = &s;
  if (scope == nullptr && !settings) return 2;
  WString printerName = Otpf::Utf8ToWide(argv[1]);
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(printerName.data(), &printer, &defaults)) return 1;
  Otpf::CDeviceDescription_PlugIn* description = Otpf::CDXDSingleton::GetInstance()->GetDescription(printer);
  int result = 1;
  if (description != nullptr) {
    result = settings ? RunSettings(printer, description, argc, argv) : RunScope(*scope, printer, description, argc, argv);
  }
  ClosePrinter(printer);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: ot_valuepeer PRINTER SCOPE MODE [NAME=VALUE...] FEATURE...\n");
    return 2;
  }
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
