// otprint describe: the printer's description as loaded (features, options,
// sheets and current settings), or the device-data items and fonts it serves.

#include <unistd.h>
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "pf/common/PrinterData.h"
#include "pf/common/PrinterInfo.h"
#include "pf/ddm/FontSubTable.h"
#include "pf/description/DXDAccess.h"
#include "tools/otprint/CommandSupport.h"
#include "tools/otprint/Commands.h"
#include "tools/otprint/Describe.h"
#include "tools/otprint/DescribeConstraints.h"
#include "tools/otprint/DescribeItems.h"
#include "tools/otprint/DescribeLayout.h"
#include "tools/otprint/DeviceData.h"
#include "tools/otprint/Settings.h"

namespace otprint {

namespace {

WString DriverNameOf(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 1, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 1, buffer.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const DRIVER_INFO_1W*>(buffer.data());
  return info->pName != nullptr ? WString(info->pName) : WString();
}

// The device-data items of the printer's default settings.
int DescribeItems(const Arguments& args, HANDLE printer, const WString& printerName) {
  otprint::CSettingsSession session(printer, otprint::SettingsScope::Printer, otprint::ItemManagerFactory());
  std::string error;
  if (!session.Open(error)) {
    std::cerr << "otprint: the items of \"" << Narrow(printerName) << "\" cannot be read: " << error << "\n";
    return kExitFailed;
  }
  const std::vector<otprint::ItemInfo> items = otprint::CollectItems(session.Manager());
  if (ReportDamage()) return kExitFailed;
  if (args.json) {
    std::cout << "{\n  \"printer\": " << otprint::JsonString(Narrow(printerName)) << ",\n";
    otprint::WriteItemsJson(std::cout, items, 2);
    std::cout << "\n}\n";
  } else {
    std::cout << "Printer      " << Narrow(printerName) << "\n\n";
    otprint::WriteItemsText(std::cout, items);
  }
  return kExitOk;
}

struct FontListing {
  std::set<std::string> lines;
  // TrueType face -> the device face that prints it, from the printer's
  // font substitution table.
  std::map<WString, WString> substitutes;
};

int ListFontFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  auto* listing = reinterpret_cast<FontListing*>(param);
  const WString face(font->lfFaceName);
  std::string line = std::string(type == DEVICE_FONTTYPE ? "0device font: " : "1TrueType face: ") + Narrow(face);
  if (type != DEVICE_FONTTYPE) {
    const auto it = listing->substitutes.find(face);
    if (it != listing->substitutes.end()) line += " (printed as device font " + Narrow(it->second) + ")";
  }
  listing->lines.insert(line);
  return 1;
}

// The printer's resident fonts and the installed TrueType faces, one a line,
// each face with the device font that the substitution table prints it in.
int DescribeFonts(HANDLE printer, const WString& printerName) {
  HDC hdc = CreateDCW(nullptr, printerName.c_str(), nullptr, nullptr);
  if (hdc == nullptr) {
    std::cerr << "otprint: no device context on \"" << Narrow(printerName) << "\"\n";
    return kExitFailed;
  }
  FontListing listing;
  std::vector<BYTE> table;
  if (Otpf::ReadPrinterDataBinary(printer, nullptr, W("FontSubTable"), table))
    for (auto& [trueType, device] : Otpf::ParseFontSubTable(table)) listing.substitutes.emplace(trueType, device);
  LOGFONTW all{};
  EnumFontFamiliesExW(hdc, &all, &ListFontFamily, reinterpret_cast<LPARAM>(&listing), 0);
  DeleteDC(hdc);
  for (const std::string& line : listing.lines) std::cout << line.substr(1) << "\n";
  return kExitOk;
}

}  // namespace

int DescribeCommand(const Arguments& args) {
  if (!UseRoot(args, false) || !CheckWritableRoot(false)) return kExitFailed;
  Otpf::COwnedPrinter printer;
  WString printerName;
  if (!OpenChosenPrinter(args, 0, printer, printerName)) return kExitFailed;

  Otpf::CDeviceDescription_PlugIn* description = LoadDescription(printer.Get(), printerName);
  if (description == nullptr) return kExitFailed;

  if (args.items) return DescribeItems(args, printer.Get(), printerName);
  if (args.fonts) return DescribeFonts(printer.Get(), printerName);

  otprint::DescriptionInfo info;
  info.printer = Narrow(printerName);
  info.driver = Narrow(DriverNameOf(printer.Get()));
  Otpf::CDXDAccess access(description);
  access.GetKeywordValue(nullptr, "*ModelName:", 0, info.model);
  access.GetKeywordValue(nullptr, "*ModelID:", 0, info.modelId);
  info.directory = Narrow(description->GetDirectory());
  info.hostDirectory = pal::MapPath(description->GetDirectory().c_str());
  info.stamp = description->GetStamp();
  otprint::AddRenderPlugIn(printer.Get(), info);
  otprint::AddPageGeometry(printer.Get(), printerName, info);
  std::vector<std::string> problems;
  if (const std::string damage = otprint::PrinterDeviceDataDamage(printer.Get()); !damage.empty())
    problems.push_back(damage + ": the printer cannot print, and its page is the core's, not the driver's");
  otprint::CollectFeatures(description, info, problems);
  // The current settings as the two sheets would show them, one session at
  // a time: the printer's default settings are read whole and closed before
  // the user's are set up. The layout is collected after both, in the memory
  // they leave; its problems are said before theirs.
  std::vector<std::string> settingsProblems;
  // (A build without a device model manager shows the description alone.)
  if (Otpf::MakeUiDeviceModelMgr() != nullptr) {
    std::string why;
    bool read = false;
    bool constraints = false;
    {
      otprint::CSettingsSession printerDefault(printer.Get(), otprint::SettingsScope::Printer);
      if (printerDefault.Open(why)) {
        otprint::AddPrinterDefaultOptions(printerDefault.Manager(), info);
        // The constraint marks of the printing defaults.
        constraints = otprint::AddConstraintStates(description, printerDefault.Manager(), info);
        read = true;
      }
    }
    if (read) {
      otprint::CSettingsSession user(printer.Get(), otprint::SettingsScope::User);
      read = user.Open(why);
      if (read) otprint::AddUserOptions(user.Manager(), info);
    }
    if (!read) {
      otprint::ClearCurrentSettings(info);
      settingsProblems.push_back("the current options cannot be read: " + why);
    } else if (!constraints) {
      settingsProblems.push_back("the constraint states are not shown: no constraint handler");
    }
  }
  info.layout = otprint::CollectLayout(description, problems, &info);
  problems.insert(problems.end(), settingsProblems.begin(), settingsProblems.end());
  // The feature list and the layout read the same modules: a problem that
  // both meet is said once.
  std::vector<std::string> said;
  for (const std::string& problem : problems) {
    if (std::find(said.begin(), said.end(), problem) != said.end()) continue;
    said.push_back(problem);
    std::cerr << "otprint: warning: " << problem << "\n";
  }
  if (ReportDamage()) return kExitFailed;
  otprint::CFileOutputBuffer output(stdout);
  std::ostream listing(&output);
  if (args.json) {
    otprint::WriteJson(listing, info);
  } else {
    otprint::WriteText(listing, info);
  }
  listing.flush();
  return kExitOk;
}

}  // namespace otprint
