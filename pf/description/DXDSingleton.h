#pragma once
// The process-wide holder of device descriptions. The first request for a
// printer's description loads it: from the cache file when the cache is
// current, otherwise from the driver's description sources and its
// pre-configuration file. Later requests get the same object. Descriptions
// are kept by their files (directory, driver and source stamp), so a
// process serving printers of different drivers gets each driver's own
// description; every loaded description lives until the module is
// unloaded. The files are looked at once per printer handle: a later request
// with the handle reads no file. A new handle looks at them again only when
// one of their folders has changed since they were last looked at.
//
// Loading errors are std::invalid_argument with the parser's and the file
// set's messages; they pass out of GetDescription and nothing is kept.

#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>

#include <windows.h>
#include "pf/description/DeviceDescription.h"

namespace Otpf {

// How deep the blocks of a description may nest. Every walk over a loaded
// description, the layout and the front ends' listings included, may count
// on it: a deeper description is refused when it loads, with an error.
inline constexpr DWORD kMaxDescriptionDepth = 256;

class CDxdFileInfo;
class CWatchedStamps;
class DxdImage;

class CDXDSingleton {
 public:
  // The one instance of the process, made on the first call.
  static CDXDSingleton* GetInstance();

  // An instance of its own (tests); the process uses GetInstance.
  CDXDSingleton();
  virtual ~CDXDSingleton();
  CDXDSingleton(const CDXDSingleton&) = delete;
  CDXDSingleton& operator=(const CDXDSingleton&) = delete;

  // The description of the printer's driver, loaded on first use. Callers
  // do not free it.
  virtual CDeviceDescription_PlugIn* GetDescription(HANDLE printer);
  // The source stamp over the description files, the pre-configuration
  // file and the files they may include.
  virtual DWORD ComputeStamp(const CDxdFileInfo& files, const WString& preConfigPath);

  // Loads the description for the most recently asked printer.
  std::unique_ptr<CDeviceDescription_PlugIn> Load();
  // Writes the image as the cache file of the most recently asked printer,
  // in the description directory or else the user's temporary directory.
  // True when one was written completely.
  bool WriteCache(DxdImage& image, DWORD stamp);

 private:
  std::unique_ptr<CDeviceDescription_PlugIn> Load(const CDxdFileInfo& files, const WString& preConfig, DWORD stamp);

  // The description of the printer's files, loaded when none is held.
  CDeviceDescription_PlugIn* Find(HANDLE printer);
  // ComputeStamp, or the stamp it gave the same files last time when none
  // of their folders has changed since (as the system's change
  // notifications tell; without them every request looks at the files).
  DWORD CurrentStamp(const CDxdFileInfo& files, const WString& preConfigPath);

  // Directory, driver name and stamp of a loaded description.
  using Key = std::tuple<WString, WString, DWORD>;
  static constexpr size_t kMaxRememberedPrinters = 1024;

  HANDLE m_printer = nullptr;
  std::map<Key, std::unique_ptr<CDeviceDescription_PlugIn>> m_descriptions;
  // The description answered for each printer handle of this process.
  // Handles of the spooler are never reused within a process.
  std::unordered_map<HANDLE, CDeviceDescription_PlugIn*> m_byPrinter;
  // The stamps kept for CurrentStamp.
  std::unique_ptr<CWatchedStamps> m_stamps;
};

// The per-user registry base key of the printer's driver, relative to
// HKEY_CURRENT_USER: "Software\" followed by the description's
// "*RegSubKey:", or "Software\Undefined\Print Driver Data" without one.
void GetUserRegistryBaseKey(WString& key, HANDLE printer);

}  // namespace Otpf
