#pragma once
// The spooler's information on a printer's driver: its name (level 1) and
// its files (level 3), from which the installed driver's own files are found
// by extension (the pre-configuration ".cfg", the help ".chm", ...).

#include <memory>

#include <windows.h>
#include <winspool.h>

namespace Otpf {

// The result of GetPrinterDriverW at one level, owned by the object; null
// when nothing could be loaded.
class CDriverInfo {
 public:
  CDriverInfo() = default;
  virtual ~CDriverInfo();
  CDriverInfo(const CDriverInfo&) = delete;
  CDriverInfo& operator=(const CDriverInfo&) = delete;

  // Replaces the held buffer with the printer's driver information at
  // `level`; a spooler failure leaves the buffer null.
  void Load(HANDLE printer, DWORD level);

 protected:
  std::unique_ptr<BYTE[]> m_buffer;
};

// Level 1: the driver name.
class CDriverInfo1 : public CDriverInfo {
 public:
  explicit CDriverInfo1(HANDLE printer);
  ~CDriverInfo1() override;
  // The loaded information; null when loading failed.
  virtual const DRIVER_INFO_1W* GetInfo() const;
};

// Level 3: among others the dependent files.
class CDriverInfo3 : public CDriverInfo {
 public:
  explicit CDriverInfo3(HANDLE printer);
  ~CDriverInfo3() override;
  // The loaded information; null when loading failed.
  virtual const DRIVER_INFO_3W* GetInfo() const;
};

// The printer's driver name; empty when it cannot be read.
WString GetPrinterDriverName(HANDLE printer);

// The first dependent file of the printer's driver, in the spooler's order,
// whose name ends in `extension` (with its dot: ".cfg"); empty when none.
WString FindDependentFile(HANDLE printer, const WString& extension);
// The same in a driver record already read (null: none).
WString FindDependentFileIn(const DRIVER_INFO_3W* driver, const WString& extension);

// True when the text from the last "." of the name equals the extension
// (with its dot), folding only "A" to "Z" to lower case; a name without "."
// never matches.
bool HasFileExtension(const WString& fileName, const WString& extension);

}  // namespace Otpf
