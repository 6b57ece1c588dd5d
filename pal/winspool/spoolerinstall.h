#pragma once
// Stand-in only (no Windows counterpart): installing a printer with its
// driver into the machine root, and finding the files that print jobs left in
// the spool folder. Used by tests and the front end.

#include <string>
#include <vector>

#include <wintypes.h>

namespace pal {

// A printer driver as an installation folder on the host provides it. The
// file names are plain names of files in sourceFolder; they are copied into
// the machine's driver directory (C:\Windows\System32\spool\DRIVERS\x64\3),
// where the spooler reports them with their full Windows paths.
struct PrinterDriverSetup {
  WString name;              // the driver name
  std::string sourceFolder;  // host folder holding the files
  WString driverFile;        // DRIVER_INFO_2W::pDriverPath (required)
  WString dataFile;          // pDataFile (required)
  WString configFile;        // pConfigFile (required)
  WString helpFile;          // pHelpFile (optional)
  // pDependentFiles, in this order. When empty, every other regular file of
  // sourceFolder is taken, in order of name.
  std::vector<WString> dependentFiles;
  WString monitorName;
  WString defaultDataType = W("RAW");
};

struct PrinterSetup {
  WString name;  // no "\" or ","
  WString portName = W("FILE:");
  WString shareName;
  WString comment;
  WString location;
  DWORD attributes = 0x00000040;  // PRINTER_ATTRIBUTE_LOCAL
  // The printer's default devmode (public part and driver extra). Empty: a
  // plain public devmode (A4, portrait, one copy) named after the printer.
  std::vector<BYTE> devmode;
  // Whether the driver's user-interface plug-in gets the spooler's events
  // after the install (see InstallPrinter). Stand-in only: a test that needs
  // the printer as it is before its initialisation turns them off.
  bool sendPrinterEvents = true;
  PrinterDriverSetup driver;
};

// Installs the driver (replacing an installed driver of the same name and
// its files) and the printer, with an empty "PrinterDriverData" key. All or
// nothing: the files are staged complete beside the installed ones and
// replace them (each in one rename, an unchanged file not at all) only after
// the records are committed, so a reader sees an old or a new file whole and
// a failed or killed install leaves the installed printers as they were; the
// next install removes what a killed one left. Answers
// ERROR_SUCCESS, ERROR_PRINTER_ALREADY_EXISTS, ERROR_INVALID_PRINTER_NAME,
// ERROR_INVALID_PARAMETER (missing names, bad devmode), ERROR_FILE_NOT_FOUND
// (a named file missing in the folder), a file-system error (ERROR_DISK_FULL)
// or the machine database's error (ERROR_BUSY, ERROR_REGISTRY_CORRUPT, ...).
//
// Then, as the spooler does, the driver's user-interface plug-in gets
// PRINTER_EVENT_INITIALIZE for the new printer, and a driver that replaced
// an installed one UpgradePrinter for each of its other printers. The
// printer stays installed when the initialisation fails; the reason is in
// `initializationError` (empty when it worked).
DWORD InstallPrinter(const PrinterSetup& setup);
DWORD InstallPrinter(const PrinterSetup& setup, std::string* initializationError);

// Whether a file a driver setup names is in its host folder, as the install
// looks for it: under its own name, or for a module "x.dll" as the shared
// library "libx.so" (names compared without regard to case).
bool DriverFileExists(const std::string& sourceFolder, const WString& name);
// The host path of that file as the install finds it; empty when missing.
std::string DriverFileHostPath(const std::string& sourceFolder, const WString& name);

// Host path of the spool folder (C:\Windows\System32\spool\PRINTERS).
std::string SpoolFolderPath();

// Host path of a job's file in the spool folder, while the job is known to the
// spooler; empty otherwise.
std::string JobFilePath(DWORD jobId);

// A test setting of the machine root: the next call of the kind
// ("StartDocPrinter", "StartPagePrinter", "WritePrinter", "EndPagePrinter" or
// "EndDocPrinter") on the printer fails with the Win32 error, as a full disk
// (ERROR_DISK_FULL) or a job deleted
// meanwhile (ERROR_PRINT_CANCELLED) makes it; the job stays as it was.
// Settings add up; each fires once.
BOOL SetSpoolerFault(LPCWSTR printerName, const char* call, DWORD error);

// A test setting of the machine root: the next WritePrinter on the printer
// takes at most `bytes` of the bytes it is given, reports that count and
// succeeds. Settings add up; each fires once.
BOOL SetSpoolerShortWrite(LPCWSTR printerName, DWORD bytes);

// A test setting of the machine root: the printer's attributes as
// GetPrinterW reports them at levels 2 and 5 (PRINTER_ATTRIBUTE_SHARED and
// PRINTER_ATTRIBUTE_NETWORK for a shared printer on the network, which the
// spooler cannot yet be told otherwise). ERROR_INVALID_PRINTER_NAME when
// there is no such printer.
DWORD SetPrinterAttributesForTest(LPCWSTR printerName, DWORD attributes);

// The WritePrinter calls that reached the document open on the handle (or
// its last one): how a caller cut its bytes into pieces.
DWORD SpoolerWriteCount(HANDLE printer);

}  // namespace pal
