#pragma once
// The device-configuration query: asks the printer, through the maker's
// device-configuration module that the description names ("*DriverADCDLL:"),
// which installable options it has and which paper each tray holds, and
// sets the device model's features to match. The module is loaded from the
// driver's own folder for every single call and freed after it, so all it
// knows of an open device must outlive its own unloading.

#include <map>
#include <set>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/ddm/DeviceSettingServices.h"

namespace Otpf {
class IDataMgr;
}

namespace Otui {

// The module's result codes as the query reads them: 0 success, 8 success
// with a reservation (the value is taken, but an open that ends with it
// asks nothing more), 1 what the query answers when the module or an entry
// point cannot be used; every other code is the module's own failure.
inline constexpr LONG kAdcSuccess = 0;
inline constexpr LONG kAdcReservation = 8;
inline constexpr LONG kAdcUnusable = 1;

inline bool IsAdcTaken(LONG code) { return code == kAdcSuccess || code == kAdcReservation; }

// The query's modes.
inline constexpr DWORD kAdcModeFull = 1;
inline constexpr DWORD kAdcModeAddress = 2;
inline constexpr DWORD kAdcModeQuick = 3;

// The module's text buffers (with their terminator) and tray records: the
// plain record of 552 bytes and the extended one of 564, read at fixed
// offsets.
inline constexpr size_t kAdcTextBytes = 256;
inline constexpr size_t kAdcTrayRecordBytes = 552;
inline constexpr size_t kAdcTrayRecordExBytes = 564;

// True for a host the web-page button may open: a name (letters, digits,
// "-" and ".") or an IPv4 or IPv6 address literal; no scheme, path, port,
// blank or control character.
bool IsBareHost(const std::string& host);

// A module bound by its full path: each call loads it, binds the entry
// point by name, calls it and frees it. A missing module or entry point
// answers kAdcUnusable (a null handle for the open).
class CADCModule {
 public:
  // The module's path; false (and no path) for an empty one.
  bool SetPath(const std::string& path);
  const std::string& GetPath() const { return m_path; }

  void* OpenDevice(const std::string& addResoModule, const std::string& deviceModule);
  LONG CloseDevice(void* handle);
  LONG SetAttribute(void* handle, const char* name, const void* value);
  LONG SelectDevice(void* handle, HWND parent, const std::string& port, const std::string& driver,
                    const std::string& model);
  LONG GetValueBoolean(void* handle, const char* key, WORD index, SHORT* value);
  LONG GetValueInteger(void* handle, const char* key, WORD index, LONG* value);
  // `value` holds kAdcTextBytes; whatever the module wrote, it is cut there
  // and terminated.
  LONG GetValueString(void* handle, const char* key, WORD index, char* value);
  LONG GetNumberOfInputTrayInfo(void* handle, LONG* count);
  LONG GetInputTrayInfo(void* handle, WORD index, BYTE* record);
  LONG GetNumberOfInputTrayInfoEx(void* handle, LONG* count);
  LONG GetInputTrayInfoEx(void* handle, WORD index, BYTE* record);

 private:
  template <class Result, class... Args>
  Result Call(const char* entry, Result unusable, Args... args);

  std::string m_path;
};

class CADCInfomationControl : public Otpf::CADCInfomationControl {
 public:
  // Feature name -> option name, in the order the names sort.
  using ResultMap = std::map<std::string, std::string>;

  CADCInfomationControl(HWND parent, Otpf::IDataMgr* dataMgr);
  ~CADCInfomationControl() override;
  CADCInfomationControl(const CADCInfomationControl&) = delete;
  CADCInfomationControl& operator=(const CADCInfomationControl&) = delete;

  // One query in the mode; the address found or used goes to `address`.
  // 0 success, 1 the module could not be used or its answers not applied,
  // otherwise the module's own code.
  LONG Execute(DWORD mode, std::string& address) override;
  // The full query, its outcome stored in the bidirectional switch, the
  // capability-changed flags and "ADCResult".
  void ProcessResult(std::string& address) override;
  // After the device was opened with `code`: reads its address (and in the
  // full query its community). True when the address is to be handed out.
  virtual bool SetAddress(LONG code);
  // Reads every answer and applies it; true when applied.
  virtual bool Query();
  // The quick query at the given address with the given community (ANSI);
  // the stored address is kept only when the query succeeds, the stored
  // community always comes back.
  LONG QueryForAddress(const std::string& address, const std::string& community) override;

  // The rules from the module's answers to option names.
  void MapInstallableOptions(const std::vector<std::string>& features);
  void MapDualColor();
  void MapDensity();
  bool MapTrayPapers(ResultMap& papers);
  std::string FindPaperSize(LONG feed, LONG crossFeed, LONG sizeCode);
  std::string FindPaperType(const std::string& text);
  std::string FindPaperColor(const std::string& text);
  const ResultMap& GetResults() const { return m_results; }

 protected:
  bool LoadSettings();
  LONG OpenSession();
  void CloseSession();
  bool ReadPrinterNames();
  bool ReadModulePath();
  void ClearCustomNames();

  // Answers of the module: "True", "False" or empty; an integer only for
  // codes 0 and 8.
  std::string GetBooleanText(const char* key, WORD index = 0);
  bool GetInteger(const char* key, LONG& value, WORD index = 0);
  bool GetText(const char* key, std::string& text, WORD index = 0);

  // The options a constraint hides (state HIDE); an option offered is one
  // of the feature's that is not hidden.
  std::set<std::string> HiddenOptions(const std::string& feature);
  bool IsOffered(const std::string& feature, const std::string& option);
  std::string FeatureDefault(const std::string& feature);
  std::string FindOptionByDeviceName(const std::string& feature, const std::string& name);
  void SetCustomName(const std::string& option, const std::string& name);

  void MapRule(const std::string& feature);
  void MapRomVersion();
  void MapInstalledMemory();
  void MapTrayComposition();
  void MapHcfTray();
  void MapOffsetCatchTray();
  void MapC3FinisherTopTray();
  void MapFinisher();
  void MapHolePunching();
  void MapMaxBooklet();
  void MapCreepSize(const std::string& feature, const char* key);
  void MapMailboxPermission(const std::string& feature);
  // Puts a decimal answer, refused (no entry) outside [minimum, maximum].
  void PutDecimal(const std::string& feature, LONG value, LONG minimum, LONG maximum);

  bool IsLockRefused();
  void ApplyFinalSolutions();
  bool ApplyMap(const ResultMap& map);

  Otpf::IDataMgr* m_dataMgr;
  void* m_device = nullptr;
  HWND m_parent;
  WORD m_langId = 0;
  WORD m_mode = 0;
  std::string m_deviceModule;
  std::string m_modelId;
  CADCModule m_module;
  std::string m_addResoModule;
  std::string m_driverName;
  std::string m_portName;
  std::string m_address;
  std::string m_community;  // a secret: wiped whenever it is replaced or dropped
  ResultMap m_results;
  LONG m_trayCountExResult = kAdcUnusable;
  LONG m_trayCountResult = kAdcUnusable;
  LONG m_trayCount = 0;
  bool m_trayPatternB = false;
};

}  // namespace Otui
