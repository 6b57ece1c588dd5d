// Installing a printer and its driver into the machine root, as a printer
// driver package's setup does on Windows.

#include "pal/winspool/spoolerinstall.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "pal/base/hostfile.h"
#include "pal/base/machine.h"
#include "pal/base/regstore.h"
#include "pal/winspool/spooler_internal.h"
#include "pal/base/stagedfile.h"
#include "pal/base/utf.h"
#include <winreg.h>
#include <winddiui.h>
#include <winspool.h>
#include "pal/printcore/printcore.h"

namespace pal {

namespace {

namespace fs = std::filesystem;
using spl::DriverRec;

// A plain file name: nothing that could reach outside the driver folder.
bool IsPlainName(const WString& name) {
  // The name is later appended to a folder as the last part of a path, where "." and ".." would
  // mean a folder and not a file.
  if (name.empty() || name == W(".") || name == W("..")) return false;
  // Both kinds of slash are refused because the name is used in Windows paths and in host paths
  // alike.
  return std::none_of(name.begin(), name.end(), [](WCHAR c) { return c == u'\\' || c == u'/' || c == u':' || c < 0x20; });
}

// Accepts 1 to 259 characters. A backslash separates the parts of a registry path and begins a
// server name, and a comma separates the fields where Windows writes printer, driver and port in
// one string.
bool IsValidPrinterName(const WString& name) {
  return !name.empty() && name.size() < MAX_PATH &&
         std::none_of(name.begin(), name.end(), [](WCHAR c) { return c == u'\\' || c == u',' || c < 0x20; });
}

// Builds the settings a printer starts with when its setup brings none. The structure is zeroed
// first, so both fixed-length names end in a terminator and dmDriverExtra is 0: the result is the
// public part alone, with no private driver data behind it.
std::vector<BYTE> DefaultDevmode(const WString& printerName) {
  DEVMODEW dm{};
  // Leaves the last place for the terminator: CCHDEVICENAME is 32, so a printer name of 40
  // characters is cut to its first 31.
  const size_t n = std::min<size_t>(printerName.size(), CCHDEVICENAME - 1);
  std::copy_n(printerName.begin(), n, dm.dmDeviceName);
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof(DEVMODEW);
  // Readers of a DEVMODE honour only the members flagged here, so a member set or dropped below
  // needs its flag changed as well.
  dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR |
                DM_DUPLEX | DM_YRESOLUTION | DM_COLLATE | DM_FORMNAME;
  dm.dmOrientation = DMORIENT_PORTRAIT;
  dm.dmPaperSize = DMPAPER_A4;
  dm.dmCopies = 1;
  dm.dmDefaultSource = DMBIN_FORMSOURCE;
  dm.dmPrintQuality = 600;
  dm.dmColor = DMCOLOR_COLOR;
  dm.dmDuplex = DMDUP_SIMPLEX;
  // With DM_YRESOLUTION set, dmPrintQuality is the horizontal resolution, so the pair means 600 by
  // 600 dots per inch.
  dm.dmYResolution = 600;
  dm.dmCollate = DMCOLLATE_TRUE;
  // Has to name the same paper as dmPaperSize above.
  const WString form = W("A4");
  std::copy(form.begin(), form.end(), dm.dmFormName);
  const auto* bytes = reinterpret_cast<const BYTE*>(&dm);
  return std::vector<BYTE>(bytes, bytes + sizeof(dm));
}

// The host file name under which a driver file is kept: the name itself, or
// for a module "x.dll" that the folder holds only in this machine's form
// "libx.so", that form (the loader maps the one name to the other).
std::string HostFileName(const fs::path& folder, const WString& name) {
  const std::string plain = utf::ToUtf8(WStringView(name));
  std::error_code ec;
  if (fs::is_regular_file(folder / plain, ec)) return plain;
  constexpr std::string_view kDll = ".dll";
  // Strictly longer, so that a file called just ".dll" is not turned into "lib.so".
  if (plain.size() > kDll.size()) {
    std::string suffix = plain.substr(plain.size() - kDll.size());
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
    if (suffix == kDll) {
      // For "Foo.DLL" this asks for "libFoo.so"; if the folder has only "libfoo.so", the loop
      // below finds it and answers the spelling on disk.
      const std::string library = "lib" + plain.substr(0, plain.size() - kDll.size()) + ".so";
      if (fs::is_regular_file(folder / library, ec)) return library;
      // Windows names ignore case.
      for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string file = entry.path().filename().string();
        if (::strcasecmp(file.c_str(), library.c_str()) == 0 && entry.is_regular_file(ec)) return file;
      }
    }
  }
  // Answered even when no such file exists, so callers have to test the result for a regular file
  // themselves.
  return plain;
}

// Stages the named files in the driver directory (each complete and on disk,
// not yet visible under its name) and answers their Windows paths in the
// record, or an error. A file whose installed copy is the same is left as it
// is, so that installing another printer on an installed driver touches no
// file that printers already read.
DWORD StageDriverFiles(const PrinterDriverSetup& driver, std::vector<WString>& dependents, DriverRec& rec,
                       std::vector<std::unique_ptr<StagedFile>>& staged) {
  std::error_code ec;
  const fs::path source(driver.sourceFolder);
  if (driver.sourceFolder.empty() || !fs::is_directory(source, ec)) return ERROR_PATH_NOT_FOUND;

  // A driver needs all three of these; the help file is optional and is added further down.
  const std::vector<WString> main = {driver.driverFile, driver.dataFile, driver.configFile};
  if (std::any_of(main.begin(), main.end(), [](const WString& n) { return n.empty(); })) return ERROR_INVALID_PARAMETER;

  dependents = driver.dependentFiles;
  // Without a list from the caller, every other regular file directly in the source folder counts
  // as a dependent file. Names are compared folded, so a main file spelled in another case is not
  // listed again.
  if (dependents.empty()) {
    auto isMain = [&](const WString& name) {
      const std::string fold = FoldName(name);
      return FoldName(driver.driverFile) == fold || FoldName(driver.dataFile) == fold ||
             FoldName(driver.configFile) == fold || (!driver.helpFile.empty() && FoldName(driver.helpFile) == fold);
    };
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(source, ec))
      if (entry.is_regular_file(ec)) names.push_back(entry.path().filename().string());
    if (ec) return ERROR_PATH_NOT_FOUND;
    // Directory order is unspecified; sorting gives the same dependent list in the driver record
    // for the same folder.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const WString wide = utf::ToUtf16(std::string_view(name));
      if (!isMain(wide)) dependents.push_back(wide);
    }
  }

  std::vector<WString> all = main;
  if (!driver.helpFile.empty()) all.push_back(driver.helpFile);
  all.insert(all.end(), dependents.begin(), dependents.end());
  // Every name is checked before the driver directory is touched, so a bad or missing file fails
  // the installation with nothing staged.
  for (const WString& name : all) {
    if (!IsPlainName(name)) return ERROR_INVALID_PARAMETER;
    if (!fs::is_regular_file(source / HostFileName(source, name), ec)) return ERROR_FILE_NOT_FOUND;
  }

  const WString folder = DriverDirectory();
  const std::string hostFolder = MapPath(folder.c_str());
  if (hostFolder.empty()) return ERROR_PATH_NOT_FOUND;
  MakeFolders(hostFolder, 0700);
  RemoveAbandonedStagingFiles(hostFolder);
  std::vector<std::string> seen;
  for (const WString& name : all) {
    // The copy keeps the name it has on the host. If "x.dll" is present as "libx.so", the target
    // is "libx.so" too.
    const std::string hostName = HostFileName(source, name);
    const std::string hostTarget =
        MapPath((folder + W("\\") + utf::ToUtf16(std::string_view(hostName))).c_str());
    if (hostTarget.empty()) return ERROR_INVALID_PARAMETER;
    // A file named twice is staged once.
    if (std::find(seen.begin(), seen.end(), hostTarget) != seen.end()) continue;
    // Compared by target and not by given name: "x.dll" and a dependent "libx.so" can both lead to
    // the same host file.
    seen.push_back(hostTarget);
    const std::string hostSource = (source / hostName).string();
    if (SameFileContents(hostSource, hostTarget)) continue;
    auto file = std::make_unique<StagedFile>(hostTarget);
    // If the staged file reports a failure without a code, ERROR_CANNOT_MAKE stands in, as a 0
    // would read as success to the caller.
    if (!file->CopyFrom(hostSource) || !file->Finish()) return file->Error() ? file->Error() : ERROR_CANNOT_MAKE;
    staged.push_back(std::move(file));
  }

  // The record gets the names as the setup gave them, so "x.dll" stays "x.dll" here even when the
  // host file is "libx.so". An absent help file stays an empty string and does not become the bare
  // folder.
  auto pathOf = [&](const WString& name) { return name.empty() ? WString() : folder + W("\\") + name; };
  rec.name = driver.name;
  rec.environment = spl::kEnvironment;
  rec.version = spl::kDriverVersion;
  rec.driverPath = pathOf(driver.driverFile);
  rec.dataFile = pathOf(driver.dataFile);
  rec.configFile = pathOf(driver.configFile);
  rec.helpFile = pathOf(driver.helpFile);
  rec.dependentFiles.clear();
  for (const WString& name : dependents) rec.dependentFiles.push_back(pathOf(name));
  rec.monitorName = driver.monitorName;
  rec.defaultDataType = driver.defaultDataType;
  return ERROR_SUCCESS;
}

// Lays the texts out as a Windows multi-string: each with its terminator, then one more. "a.ppd"
// and "b.dll" give 6 + 6 + 1 = 13 units, 26 bytes; an empty list gives the final terminator alone.
std::vector<BYTE> MultiStringBytes(const std::vector<WString>& texts) {
  WString multi;
  for (const WString& text : texts) {
    multi += text;
    multi += u'\0';
  }
  multi += u'\0';
  const auto* bytes = reinterpret_cast<const BYTE*>(multi.data());
  return std::vector<BYTE>(bytes, bytes + multi.size() * sizeof(WCHAR));
}

}  // namespace

bool DriverFileExists(const std::string& sourceFolder, const WString& name) {
  return !DriverFileHostPath(sourceFolder, name).empty();
}

// Finds a driver file by the same name rules as the staging does and answers its host path, or an
// empty string if it is not there. The regular-file test is needed because HostFileName falls back
// to the plain name when it finds nothing.
std::string DriverFileHostPath(const std::string& sourceFolder, const WString& name) {
  std::error_code ec;
  const fs::path folder(sourceFolder);
  const fs::path path = folder / HostFileName(folder, name);
  return fs::is_regular_file(path, ec) ? path.string() : std::string();
}

namespace {

// The other printers of the driver, which a reinstalled driver upgrades.
std::vector<WString> PrintersOfDriver(const WString& driver, const WString& except) {
  std::vector<WString> names;
  DWORD needed = 0;
  DWORD count = 0;
  // The first call has no buffer and only asks for the size; needed staying 0 means there are no
  // printers to look at.
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
  if (needed == 0) return names;
  std::vector<BYTE> buffer(needed);
  // This can fail if the printers changed since the size was asked; the answer is then an empty
  // list and not an error.
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count)) return names;
  const auto* printers = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    if (printers[i].pPrinterName == nullptr || printers[i].pDriverName == nullptr) continue;
    // Copied, because the pointers in the records lead into buffer, which ends with this function.
    const WString name = printers[i].pPrinterName;
    if (FoldName(printers[i].pDriverName) == FoldName(driver) && FoldName(name) != FoldName(except))
      names.push_back(name);
  }
  return names;
}

DWORD InstallRecords(const PrinterSetup& setup, bool& driverReplaced);

}  // namespace

DWORD InstallPrinter(const PrinterSetup& setup) { return InstallPrinter(setup, nullptr); }

// Records the printer first and lets the driver act on it afterwards. Events go out only once
// InstallRecords has succeeded, so the printer is already committed by then. A failing
// initialisation does not undo the installation or change the result: it is told only through
// initializationError, which is emptied at the start so that no old text remains.
DWORD InstallPrinter(const PrinterSetup& setup, std::string* initializationError) {
  if (initializationError != nullptr) initializationError->clear();
  bool driverReplaced = false;
  const DWORD result = InstallRecords(setup, driverReplaced);
  if (result != ERROR_SUCCESS || !setup.sendPrinterEvents) return result;
  std::string why;
  if (FAILED(pal::printcore::SendPrinterEvent(setup.name.c_str(), PRINTER_EVENT_INITIALIZE, &why)) &&
      initializationError != nullptr)
    *initializationError = why.empty() ? "the driver's initialisation failed" : why;
  // The printer just installed has had its initialise event, so only the driver's other printers
  // are upgraded. What the upgrade returns does not affect the result.
  if (driverReplaced)
    for (const WString& other : PrintersOfDriver(setup.driver.name, setup.name))
      pal::printcore::UpgradeUiPrinter(other.c_str());
  return ERROR_SUCCESS;
}

namespace {

// Works in an order that keeps slow file copying out of the write transaction: check the setup,
// stage the files, write driver, printer and registry key in one transaction, commit, then put the
// files under their final names. Exceptions are turned into Win32 codes here and do not reach
// InstallPrinter.
DWORD InstallRecords(const PrinterSetup& setup, bool& driverReplaced) {
  try {
    if (!IsValidPrinterName(setup.name)) return ERROR_INVALID_PRINTER_NAME;
    if (setup.driver.name.empty() || setup.portName.empty()) return ERROR_INVALID_PARAMETER;
    std::vector<BYTE> devmode = DefaultDevmode(setup.name);
    if (!setup.devmode.empty()) {
      // Settings from the caller replace the default as a whole; an empty copy means they were not
      // accepted.
      devmode = spl::CopyDevmode(reinterpret_cast<const DEVMODEW*>(setup.devmode.data()), setup.devmode.size());
      if (devmode.empty()) return ERROR_INVALID_PARAMETER;
    }
    auto db = SysDb::Current();
    {
      DbTxn txn(*db, DbTxn::Read);
      // An early answer before any file is copied. It is asked again inside the write transaction,
      // since another installation may add the name while the files are being staged.
      if (spl::FindPrinter(*db, setup.name)) return ERROR_PRINTER_ALREADY_EXISTS;
    }
    std::vector<WString> dependents;
    DriverRec driver;
    std::vector<std::unique_ptr<StagedFile>> staged;
    if (const DWORD rc = StageDriverFiles(setup.driver, dependents, driver, staged); rc != ERROR_SUCCESS) return rc;

    DbTxn txn(*db, DbTxn::Write);
    if (spl::FindPrinter(*db, setup.name)) return ERROR_PRINTER_ALREADY_EXISTS;
    {
      // Has to run before the insert below, after which the driver would be found in any case. It
      // is true for any driver already recorded, even if all its files turn out to be the same.
      DbStmt known(*db, "SELECT 1 FROM spl_driver WHERE fold = ?1");
      known.BindFold(1, driver.name);
      driverReplaced = known.Step();
    }
    {
      DbStmt st(*db,
                "INSERT OR REPLACE INTO spl_driver(fold, name, environment, version, driver_path, data_file, "
                "config_file, help_file, dependent_files, monitor, datatype) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
      const std::vector<BYTE> multi = MultiStringBytes(driver.dependentFiles);
      st.BindFold(1, driver.name).Bind(2, WStringView(driver.name)).Bind(3, WStringView(driver.environment));
      st.Bind(4, driver.version).Bind(5, WStringView(driver.driverPath)).Bind(6, WStringView(driver.dataFile));
      st.Bind(7, WStringView(driver.configFile)).Bind(8, WStringView(driver.helpFile));
      st.BindBlob(9, multi.data(), multi.size()).Bind(10, WStringView(driver.monitorName));
      st.Bind(11, WStringView(driver.defaultDataType)).Run();
    }
    {
      // A plain INSERT, unlike the driver's: a driver may be installed over itself, but a printer
      // of the same name must not be replaced.
      DbStmt st(*db,
                "INSERT INTO spl_printer(fold, name, share, port, driver, comment, location, sepfile, processor, "
                "datatype, parameters, attributes, priority, default_priority, start_time, until_time, status, "
                "devmode) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, x'', ?8, ?9, x'', ?10, 1, 0, 0, 0, 0, ?11)");
      st.BindFold(1, setup.name).Bind(2, WStringView(setup.name)).Bind(3, WStringView(setup.shareName));
      st.Bind(4, WStringView(setup.portName)).Bind(5, WStringView(setup.driver.name));
      st.Bind(6, WStringView(setup.comment)).Bind(7, WStringView(setup.location));
      st.Bind(8, WStringView(spl::kPrintProcessor));
      // The fallback to RAW is for the printer's row only; the driver's row keeps its data type
      // empty if the setup gave none.
      st.Bind(9, WStringView(setup.driver.defaultDataType.empty() ? WString(W("RAW")) : setup.driver.defaultDataType));
      st.Bind(10, setup.attributes).BindBlob(11, devmode.data(), devmode.size()).Run();
    }
    // A fresh printer key: nothing left from an earlier printer of this name.
    const int64_t oldKey = spl::PrinterKey(*db, setup.name, false);
    if (oldKey) reg::DeleteKey(*db, oldKey);
    const int64_t key = spl::PrinterKey(*db, setup.name, true);
    // Made at once, so that enumerating the driver data of a new printer finds an empty key and
    // not a missing one.
    reg::CreatePath(*db, key, {WString(spl::kDriverDataKey)}, {}, nullptr);
    txn.Commit();
    // Only now do the new files replace the old ones, each in one step.
    DWORD result = ERROR_SUCCESS;
    // The rows are already committed here. A file that fails does not stop the others, and the
    // first error is the one returned.
    for (const auto& file : staged) {
      if (!file->Commit() && result == ERROR_SUCCESS) result = file->Error();
    }
    // Writes the folder's changed entries to disk. With no file staged, nothing in the folder was
    // replaced and this is skipped.
    if (!staged.empty()) SyncFolder(MapPath(DriverDirectory().c_str()));
    return result;
  } catch (const DbError& e) {
    // A database error carries its own Win32 code, so it is caught ahead of the general handlers,
    // which can only answer ERROR_GEN_FAILURE.
    return e.Win32Code();
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (const std::exception& error) {
    OutputCaughtException("winspool: a driver's installation", error);
    return ERROR_GEN_FAILURE;
  } catch (...) {
    return ERROR_GEN_FAILURE;
  }
}

}  // namespace

// Replaces the printer's whole attribute value; bits to be kept must be passed in again.
DWORD SetPrinterAttributesForTest(LPCWSTR printerName, DWORD attributes) {
  if (printerName == nullptr) return ERROR_INVALID_PARAMETER;
  try {
    auto db = SysDb::Current();
    DbTxn txn(*db, DbTxn::Write);
    DbStmt st(*db, "UPDATE spl_printer SET attributes = ?2 WHERE fold = ?1");
    st.BindFold(1, WStringView(printerName)).Bind(2, attributes).Run();
    // No row changed means no printer has this folded name; the call then returns without
    // committing.
    if (db->Changes() == 0) return ERROR_INVALID_PRINTER_NAME;
    txn.Commit();
    return ERROR_SUCCESS;
  } catch (const DbError& e) {
    return e.Win32Code();
  }
}

}  // namespace pal
