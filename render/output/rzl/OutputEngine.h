#pragma once
// The engine context as page output sees it: the fields of the job it reads
// and writes, and the services of the render engine foundation it calls.
// The engine implements it; tests use a small double.

#include <windows.h>

#include <cstdint>

namespace Otrender {

struct OutStream;

// The page's distinct colours (the colour-content check fills it).
struct ColorCensus {
  int32_t active = 0;
  uint16_t count = 0;
  uint16_t limit = 0;
  int32_t mode = 0;
  uint32_t colors[16] = {};

  // Not counting, nothing found: every slot 0xFFFFFF.
  void Reset();
};

class OutputEngine {
 public:
  virtual ~OutputEngine() = default;

  // Properties: the value as a 32-bit number, 0xFFFFFFFF when unavailable.
  virtual uint32_t PropGet(uint16_t id, uint32_t type, uint32_t size) = 0;
  // A string property (type 6), or null when it cannot be read.
  virtual const WCHAR* PropGetString(uint16_t id) = 0;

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

  // The job's fields.
  virtual OutStream* Stream() = 0;
  virtual HANDLE OwnPrinter() = 0;  // the device context's printer handle
  virtual LPCWSTR DocumentName() = 0;
  virtual bool JobBegun() = 0;  // the page state's job-begun flag
  virtual void ClearPageStoreState() = 0;
  virtual ColorCensus& Census() = 0;
  virtual uint32_t JobPdlVersion() = 0;  // the job settings' PDL version
  virtual uint16_t DefaultScreen() = 0;  // the device's default screen value, 0 when none
};

}  // namespace Otrender
