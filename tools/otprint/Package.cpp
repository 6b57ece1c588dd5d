/*
 * Reads a driver package's package.ini into a Package and turns one of its drivers into the
 * printer setup that pal takes. ReadPackage parses the whole file into a map of sections first,
 * then follows the driver list in the [package] section to each driver's own section.
 * MakePrinterSetup fills in file names the package left out, while MissingPlugIns reports on those
 * same gaps, so it looks at the PackageDriver as read and not at the finished setup.
 */
#include "tools/otprint/Package.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

#include "pal/base/utf.h"

namespace otprint {

namespace {

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Folds byte by byte; taking unsigned char keeps UTF-8 bytes above 127 from reaching tolower as
// negative values.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

WString Wide(const std::string& text) { return pal::utf::ToUtf16(std::string_view(text)); }

// Empty items are dropped: "a, ,b," gives "a" and "b". A name that itself contains a comma cannot
// be listed.
std::vector<WString> SplitList(const std::string& text) {
  std::vector<WString> items;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const std::string item = Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!item.empty()) items.push_back(Wide(item));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

// Sections (names folded to lower case) of key=value lines; ";" and "#"
// begin comment lines.
using IniFile = std::map<std::string, std::map<std::string, std::string>>;

bool ReadIni(const std::filesystem::path& path, IniFile& ini) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  std::string section;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = Lower(Trim(line.substr(1, line.size() - 2)));
      // Creates the section even if no key follows, so ReadPackage can tell a missing section from
      // one without a data file.
      ini[section];
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    // Splits at the first "=", so "a=b=c" gives "b=c" for "a". emplace keeps the first value of a
    // repeated key, and sections of the same name merge.
    ini[section].emplace(Lower(Trim(line.substr(0, equals))), Trim(line.substr(equals + 1)));
  }
  return true;
}

// A missing key and an empty value both come back as an empty string; keys must be passed in lower
// case, as ReadIni stores them.
std::string Value(const std::map<std::string, std::string>& section, const char* key) {
  const auto it = section.find(key);
  return it == section.end() ? std::string() : it->second;
}

// Folds only A to Z; other letters must match exactly.
bool SameName(const WString& a, const WString& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
           auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
           return fold(x) == fold(y);
         });
}

}  // namespace

// The pointer goes into `drivers` and is valid only until that vector changes; null if no name
// matches.
const PackageDriver* Package::FindDriver(const WString& name) const {
  for (const PackageDriver& driver : drivers) {
    if (SameName(driver.name, name)) return &driver;
  }
  return nullptr;
}

// An unreadable file leaves `package` untouched, but a later failure leaves it reset and perhaps
// partly filled, so use it only on true.
bool ReadPackage(const std::string& folder, Package& package, std::string& error) {
  IniFile ini;
  const std::filesystem::path path = std::filesystem::path(folder) / "package.ini";
  if (!ReadIni(path, ini)) {
    error = path.string() + ": cannot be read";
    return false;
  }
  package = Package{};
  package.folder = folder;
  const auto& head = ini["package"];
  package.defaultDriver = Wide(Value(head, "defaultdriver"));
  for (const WString& name : SplitList(Value(head, "drivers"))) {
    const std::string utf8 = pal::utf::ToUtf8(WStringView(name));
    const auto section = ini.find(Lower(utf8));
    if (section == ini.end()) {
      error = path.string() + ": driver \"" + utf8 + "\" has no section";
      return false;
    }
    PackageDriver driver;
    driver.name = name;
    driver.driverPath = Wide(Value(section->second, "driverpath"));
    driver.configFile = Wide(Value(section->second, "configfile"));
    driver.dataFile = Wide(Value(section->second, "datafile"));
    driver.helpFile = Wide(Value(section->second, "helpfile"));
    driver.dependentFiles = SplitList(Value(section->second, "dependentfiles"));
    if (driver.dataFile.empty()) {
      error = path.string() + ": driver \"" + utf8 + "\" names no data file";
      return false;
    }
    package.drivers.push_back(std::move(driver));
  }
  if (package.drivers.empty()) {
    error = path.string() + ": names no driver";
    return false;
  }
  // The first listed driver is the default if none is named. A named default is not checked
  // against the list.
  if (package.defaultDriver.empty()) package.defaultDriver = package.drivers.front().name;
  return true;
}

pal::PrinterSetup MakePrinterSetup(const Package& package, const PackageDriver& driver, const WString& printerName) {
  pal::PrinterSetup setup;
  setup.name = printerName;
  setup.driver.name = driver.name;
  setup.driver.sourceFolder = package.folder;
  setup.driver.dataFile = driver.dataFile;
  // Without a DriverPath or ConfigFile the data file's name stands in, which ReadPackage has made
  // sure is not empty.
  setup.driver.driverFile = driver.driverPath.empty() ? driver.dataFile : driver.driverPath;
  setup.driver.configFile = driver.configFile.empty() ? driver.dataFile : driver.configFile;
  setup.driver.helpFile = driver.helpFile;
  setup.driver.dependentFiles = driver.dependentFiles;
  return setup;
}

std::string SampleFamilyFolder() { return OT_SAMPLES_DIR; }

std::vector<std::string> MissingPlugIns(const PackageDriver& driver) {
  const auto endsWith = [](const WString& name, const char* suffix) {
    const std::string lower = Lower(pal::utf::ToUtf8(WStringView(name)));
    const std::string end = suffix;
    // The size check comes first because the unsigned subtraction would wrap for a name shorter
    // than the suffix.
    return lower.size() >= end.size() && lower.compare(lower.size() - end.size(), end.size(), end) == 0;
  };
  bool unidrv = false;
  // The first .gpd or .ppd file decides: "a.ppd, b.gpd" does not count as Unidrv.
  for (const WString& file : driver.dependentFiles) {
    if (endsWith(file, ".gpd") || endsWith(file, ".ppd")) {
      unidrv = endsWith(file, ".gpd");
      break;
    }
  }
  std::vector<std::string> missing;
  if (driver.configFile.empty())
    missing.push_back("no settings of the driver and no property pages of its own (the driver names no ConfigFile, "
                      "the user-interface plug-in)");
  if (driver.driverPath.empty() && unidrv)
    missing.push_back("no rendering plug-in (the driver names no DriverPath, and the Unidrv core does not render "
                      "the device's page language itself)");
  return missing;
}

}  // namespace otprint
