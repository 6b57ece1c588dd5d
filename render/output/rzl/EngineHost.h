#pragma once
// What page output asks of the machine around the job: the spooler, temporary
// files, the printer's registry key and resources, its port and the
// operating system's version.

#include <windows.h>

#include <string>

namespace Otrender {

// The operating system's version as the environment trace shows it.
struct SeqOsVersion {
  DWORD major = 0, minor = 0, build = 0, platformId = 0;
  std::string servicePack;
};

class EngineHost {
 public:
  virtual ~EngineHost() = default;

  // WritePrinter in pieces of at most 1,000,000 bytes: non-zero with the total
  // written; a failed piece, or a full piece written short, gives 0 with 0.
  virtual BOOL SpoolWrite(HANDLE printer, const BYTE* bytes, DWORD n, DWORD* written) = 0;
  // A new RAW job with one page on the printer, or null.
  virtual HANDLE SpoolOpenRawJob(HANDLE printer, LPCWSTR documentName) = 0;
  // A new empty temporary file named "OTP....tmp"; non-zero on success.
  virtual BOOL FileMakeTempName(WCHAR name[MAX_PATH]) = 0;
  // The printer's registry base key ("Software\...\", ending in a backslash); 0 on success.
  virtual int UtilGetRegistryBaseKey(WString& key) = 0;
  // The resource-string module, or null.
  virtual HMODULE UtilGetResourceModule() = 0;

  virtual HANDLE OwnPrinter() = 0;  // the device context's printer handle
  virtual LPCWSTR DocumentName() = 0;
  virtual LPCWSTR PortName() = 0;  // printer information level 5; null when it cannot be read
  virtual bool OsVersion(SeqOsVersion& version) = 0;
};

}  // namespace Otrender
