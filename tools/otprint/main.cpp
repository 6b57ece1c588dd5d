// otprint: the command-line front end of the driver package.
//
//   otprint install [--driver DIR] [--model DRIVER] [--name PRINTER] [--root DIR]
//   otprint describe [--printer PRINTER] [--json] [--root DIR]
//
// The machine root is --root DIR, else OT_SYSROOT.

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "pal/base/utf.h"
#include <windows.h>
#include <winspool.h>
#include "pf/description/DXDAccess.h"
#include "pf/description/DXDSingleton.h"
#include "tools/common/ErrorText.h"
#include "tools/otprint/Describe.h"
#include "tools/otprint/Package.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "usage: otprint install [--driver DIR] [--model DRIVER] [--name PRINTER] [--root DIR]\n"
    "       otprint describe [--printer PRINTER] [--json] [--root DIR]\n"
    "\n"
    "install   sets up the machine root with a printer on a driver of the package in DIR\n"
    "          (default: the sample family; the package's default driver; the printer\n"
    "          named after the driver)\n"
    "describe  loads the printer's device description and lists its features with their\n"
    "          options and defaults, and the tabs, dialogs and controls of its two property\n"
    "          sheets (default: the first printer installed)\n"
    "\n"
    "The machine root is --root DIR, else the folder that OT_SYSROOT names.\n";

struct Arguments {
  std::string command;
  std::map<std::string, std::string> values;  // "--driver" -> DIR
  bool json = false;
};

// A name from the command line; false when it is not UTF-8 (it would name
// another printer than the one meant).
bool WideName(const std::string& text, const char* what, WString& name) {
  bool invalid = false;
  name = pal::utf::ToUtf16(std::string_view(text), &invalid);
  if (invalid) std::cerr << "otprint: the " << what << " given is not valid UTF-8\n";
  return !invalid;
}
std::string Narrow(const WString& text) { return pal::utf::ToUtf8(WStringView(text)); }

bool ParseArguments(int argc, char** argv, Arguments& args) {
  if (argc < 2) return false;
  args.command = argv[1];
  const std::map<std::string, std::vector<std::string>> options = {
      {"install", {"--driver", "--model", "--name", "--root"}},
      {"describe", {"--printer", "--root"}},
  };
  const auto known = options.find(args.command);
  if (known == options.end()) return false;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (args.command == "describe" && arg == "--json") {
      args.json = true;
      continue;
    }
    bool takesValue = false;
    for (const std::string& option : known->second) takesValue = takesValue || option == arg;
    if (!takesValue || i + 1 >= argc) return false;
    args.values[arg] = argv[++i];
  }
  return true;
}

std::string Value(const Arguments& args, const char* name) {
  const auto it = args.values.find(name);
  return it == args.values.end() ? std::string() : it->second;
}

// Selects the machine root before the stand-in is first used.
bool UseRoot(const Arguments& args) {
  std::string root = Value(args, "--root");
  if (!root.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    root = std::filesystem::absolute(root, ec).string();
    setenv("OT_SYSROOT", root.c_str(), 1);
  }
  if (pal::MachineRoot().empty()) {
    std::cerr << "otprint: no usable machine root; pass --root DIR or set OT_SYSROOT\n";
    return false;
  }
  return true;
}

// What a failure of the machine root's database means for the user, with its
// path; empty for other errors.
std::string StoreErrorText(DWORD error) {
  const char* what = nullptr;
  switch (error) {
    case ERROR_REGISTRY_CORRUPT: what = "is corrupt"; break;
    case ERROR_BUSY: what = "is locked by another process"; break;
    case ERROR_WRITE_PROTECT: what = "is read-only"; break;
    case ERROR_REGISTRY_IO_FAILED: what = "cannot be read or written"; break;
    default: return {};
  }
  return "the machine root's database " + pal::MachineDatabasePath() + " " + what;
}

std::string ErrorText(DWORD error) {
  std::string text;
  switch (error) {
    case ERROR_PRINTER_ALREADY_EXISTS: text = "a printer of that name is installed already"; break;
    case ERROR_INVALID_PRINTER_NAME: text = "the printer name is not valid"; break;
    case ERROR_FILE_NOT_FOUND: text = "a file that the package names is missing in the driver folder"; break;
    case ERROR_PATH_NOT_FOUND: text = "the driver folder does not exist"; break;
    case ERROR_INVALID_PARAMETER: text = "the package names a file that cannot be installed"; break;
    default: text = StoreErrorText(error); break;
  }
  return text.empty() ? ottools::Win32ErrorText(error) : text + " (" + ottools::Win32ErrorText(error) + ")";
}

void NoticeDatabaseWait(const std::string& path) {
  std::cerr << "otprint: waiting for the machine root's database " << path << ", locked by another process\n";
}

int Install(const Arguments& args) {
  std::string folder = Value(args, "--driver");
  if (folder.empty()) folder = otprint::SampleFamilyFolder();
  otprint::Package package;
  std::string error;
  if (!otprint::ReadPackage(folder, package, error)) {
    std::cerr << "otprint: " << error << "\n";
    return kExitFailed;
  }
  const std::string model = Value(args, "--model");
  WString driverName = package.defaultDriver;
  if (!model.empty() && !WideName(model, "driver name", driverName)) return kExitFailed;
  const otprint::PackageDriver* driver = package.FindDriver(driverName);
  if (driver == nullptr) {
    std::cerr << "otprint: the package has no driver \"" << Narrow(driverName) << "\"\n";
    return kExitFailed;
  }
  const std::string name = Value(args, "--name");
  WString printerName = driver->name;
  if (!name.empty() && !WideName(name, "printer name", printerName)) return kExitFailed;
  if (!UseRoot(args)) return kExitFailed;

  const DWORD result = pal::InstallPrinter(otprint::MakePrinterSetup(package, *driver, printerName));
  if (result != ERROR_SUCCESS) {
    std::cerr << "otprint: cannot install \"" << Narrow(printerName) << "\": " << ErrorText(result) << "\n";
    return kExitFailed;
  }
  std::cout << "Installed printer \"" << Narrow(printerName) << "\" on driver \"" << Narrow(driver->name)
            << "\" in " << pal::MachineRoot() << "\n";
  return kExitOk;
}

// The first printer installed (empty when there is none); false with the
// last error when the printers cannot be listed.
bool FirstPrinter(WString& name) {
  name.clear();
  DWORD needed = 0;
  DWORD returned = 0;
  if (EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &returned)) return true;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  std::vector<BYTE> buffer(needed);
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), needed, &needed, &returned)) return false;
  if (returned > 0) name = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data())->pPrinterName;
  return true;
}

WString DriverNameOf(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 1, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 1, buffer.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const DRIVER_INFO_1W*>(buffer.data());
  return info->pName != nullptr ? WString(info->pName) : WString();
}

class CPrinterHandle {
 public:
  ~CPrinterHandle() {
    if (m_handle != nullptr) ClosePrinter(m_handle);
  }
  HANDLE* Address() { return &m_handle; }
  HANDLE Get() const { return m_handle; }

 private:
  HANDLE m_handle = nullptr;
};

int Describe(const Arguments& args) {
  if (!UseRoot(args)) return kExitFailed;
  const std::string name = Value(args, "--printer");
  WString printerName;
  if (!name.empty()) {
    if (!WideName(name, "printer name", printerName)) return kExitFailed;
  } else if (!FirstPrinter(printerName)) {
    std::cerr << "otprint: cannot list the printers: " << ErrorText(GetLastError()) << "\n";
    return kExitFailed;
  }
  if (printerName.empty()) {
    std::cerr << "otprint: no printer is installed in " << pal::MachineRoot() << "; run otprint install first\n";
    return kExitFailed;
  }
  CPrinterHandle printer;
  if (!OpenPrinterW(printerName.data(), printer.Address(), nullptr)) {
    const DWORD error = GetLastError();
    std::cerr << "otprint: cannot open printer \"" << Narrow(printerName) << "\": "
              << (error == ERROR_INVALID_PRINTER_NAME ? "no such printer (" + ottools::Win32ErrorText(error) + ")"
                                                      : ErrorText(error))
              << "\n";
    return kExitFailed;
  }

  Otpf::CDeviceDescription_PlugIn* description = nullptr;
  try {
    description = Otpf::CDXDSingleton::GetInstance()->GetDescription(printer.Get());
  } catch (const std::invalid_argument& error) {
    std::cerr << "otprint: the description of \"" << Narrow(printerName) << "\" does not load: " << error.what()
              << "\n";
    return kExitFailed;
  }

  otprint::DescriptionInfo info;
  info.printer = Narrow(printerName);
  info.driver = Narrow(DriverNameOf(printer.Get()));
  Otpf::CDXDAccess access(description);
  access.GetKeywordValue(nullptr, "*ModelName:", 0, info.model);
  access.GetKeywordValue(nullptr, "*ModelID:", 0, info.modelId);
  info.directory = Narrow(description->GetDirectory());
  info.stamp = description->GetStamp();
  info.features = otprint::CollectFeatures(description);
  std::vector<std::string> problems;
  info.layout = otprint::CollectLayout(description, problems);
  for (const std::string& problem : problems) std::cerr << "otprint: layout: " << problem << "\n";
  if (args.json) {
    otprint::WriteJson(std::cout, info);
  } else {
    otprint::WriteText(std::cout, info);
  }
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (!ParseArguments(argc, argv, args)) {
    std::cerr << kUsage;
    return kExitUsage;
  }
  pal::SetDatabaseWaitNotice(NoticeDatabaseWait);
  try {
    return args.command == "install" ? Install(args) : Describe(args);
  } catch (const std::exception& error) {
    std::cerr << "otprint: " << error.what() << "\n";
    return kExitFailed;
  }
}
