#pragma once
// The maker's outside modules that job records use: the job-owner string
// module, which turns user and host data into the job-control texts of the
// job owner and the host address, and the printer resource module. Both are
// bound at run time; a missing module or entry point makes its text absent.

#include <string>

#include <windows.h>

namespace Otpf {

class CDeviceDescription_PlugIn;
class IDeviceModelMgr;

// Entry points of the job-owner string module. The 16-bit size holds the
// output's capacity in bytes; the 16-bit result is the module's own.
using PFN_DHGetTJCLStringOfJobOwnerFromInputW = BOOL (*)(WORD kind, LPCWSTR name, WORD form, void* reserved,
                                                          LPSTR output, WORD* size, WORD* result);
using PFN_DHGetTJCLStringOfJobOwnerStringFromUserHostName = BOOL (*)(WORD kind, WORD form, void* reserved,
                                                                      LPSTR output, WORD* size, WORD* result);
using PFN_DHGetTJCLStringOfHostAddress = BOOL (*)(LPSTR output, WORD* size, WORD* result);

// The job-owner string module of one job: named by the description's
// "*DHDLL:" (a plain file name in the plug-in's folder), loaded on demand
// and freed with the binding.
class JobOwnerStringModule {
 public:
  explicit JobOwnerStringModule(IDeviceModelMgr* manager) : m_manager(manager) {}
  ~JobOwnerStringModule() { Free(); }
  JobOwnerStringModule(const JobOwnerStringModule&) = delete;
  JobOwnerStringModule& operator=(const JobOwnerStringModule&) = delete;

  // True when the module is loaded (at once when it already was). A name
  // with a folder, a drive or ".." is not loaded.
  bool Load();
  void Free();
  bool IsLoaded() const { return m_module != nullptr; }

  // The job-owner text for the way "SpecifyJobOwnerName_Admin" (else
  // "..._User") names the owner: "LoginName" asks the module for the login
  // name, "EnterName" passes the name the user entered ("JobOwnerName_User").
  // True when the module's entry point answered nonzero; the output is always
  // terminated within `capacity` and empty for any other option.
  bool GetJobOwnerString(char* output, size_t capacity);

  FARPROC m_pfnIsValidJobOwnerStringCodeAndLengthW = nullptr;
  PFN_DHGetTJCLStringOfJobOwnerFromInputW m_pfnFromInputW = nullptr;
  PFN_DHGetTJCLStringOfJobOwnerStringFromUserHostName m_pfnFromUserHostName = nullptr;
  PFN_DHGetTJCLStringOfHostAddress m_pfnHostAddress = nullptr;
  FARPROC m_pfnNup = nullptr;

 private:
  IDeviceModelMgr* m_manager;
  HMODULE m_module = nullptr;
};

// Cuts the ANSI text in place to at most `maximum` bytes without splitting a
// double-byte character of the ANSI code page. 1, or 0 for a null text.
int TruncateMbcsString(int maximum, char* text);

// Loads, once per process, the printer resource module: the file named by
// string 2 of the description's default string modules, with ".fpl", in
// the description's folder. True when the module and its "OupmFunction"
// are held. A failed load is written to the debug log.
bool LoadPrinterResourceModule(CDeviceDescription_PlugIn* description);
HMODULE GetPrinterResourceModule();
FARPROC GetPrinterResourceEntry();
// Frees the module (the plug-in's detach from the process).
void FreePrinterResourceModule();

}  // namespace Otpf
