#pragma once
// What the framework and the user-interface plug-in need of the print-time
// services: the font substitution table, the device-capability answers and
// their cache, the document-event dispatcher and the device-configuration
// query. Those services live above the
// framework, so the framework sees them through these interfaces and gets
// its objects from factories that the hosting plug-in registers
// (SetDeviceSettingServices); while none is registered the operations that need
// one fail as they do when the object cannot be made.

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

#include <unknwn.h>
#include <windows.h>

namespace Otpf {

class IDataMgr;
class IDeviceModelMgr;

// TrueType face -> device font display name, ascending code-unit order.
using FontSubstitutionTable = std::map<WString, WString>;

// The font substitution table of a printer (the core's own under the
// PostScript core, printer data under Unidrv). Slot order as the table
// object defines it.
class CFontSubstitute {
 public:
  virtual ~CFontSubstitute() = default;
  virtual HRESULT GetDeviceFontChoices(std::list<WString>& names) = 0;
  virtual HRESULT GetTrueTypeFonts(std::list<WString>& names) = 0;
  virtual HRESULT GetSubstitution(const WString& trueType, WString& device) = 0;
  virtual HRESULT SetSubstitution(const WString& trueType, const WString& device) = 0;
  virtual void SaveTable() = 0;
  virtual void LoadTable() = 0;
  virtual void SetDefaultTable() = 0;
  // Empties `table` and copies the table into it.
  virtual void GetTable(FontSubstitutionTable& table) = 0;
  // Replaces the table by `table`, then empties `table`.
  virtual void SetTable(FontSubstitutionTable& table) = 0;
  virtual void AddTrueTypeFont(const WString& name) = 0;
  virtual void Init() = 0;
};

// What DeviceCapabilities hands the core when the plug-in's output replaces
// the core's own answer whole.
inline constexpr HRESULT kDevCapsReplacesCoreAnswer = 0x0004DC01;

// The answer object of one capability index (or of a few that share one
// list, as the three paper answers do).
class CDevCaps {
 public:
  virtual ~CDevCaps() = default;
  // S_OK, or kDevCapsReplacesCoreAnswer.
  virtual HRESULT GetResultCode() = 0;
};

// The DeviceCapabilities answers of a printer with their per-user cache.
class CDevCaps_Handler {
 public:
  // Where a refresh writes: printer data or the user's copy.
  static constexpr DWORD kTargetPrinterData = 1;
  static constexpr DWORD kTargetUser = 2;

  virtual ~CDevCaps_Handler() = default;
  // The answer of a DC_ index into `output` (null: the count only), with
  // DeviceCapabilities' return value in `result`. Without `modelLoaded` only
  // the cache answers; with it the answer is computed from the loaded device
  // model and stored in the cache. False when not answered.
  virtual bool GetDeviceCaps(bool modelLoaded, WORD index, PVOID output, LONG* result) = 0;
  // Recomputes and stores the answers of the listed DC_ indexes, in order;
  // with `onlyIfChanged` only those whose change flag is set.
  virtual bool RefreshCaps(const WORD* indexes, DWORD count, DWORD target, bool onlyIfChanged) = 0;
  // The answer object of the index, made on first need; null when the
  // handler serves none for its core.
  virtual CDevCaps* FindOrCreateCaps(WORD index) = 0;
};

// One query of the device's installable options through the maker's
// device-configuration module. Answers 0 on success, the module's or the
// query's failure code otherwise.
class CADCInfomationControl {
 public:
  virtual ~CADCInfomationControl() = default;
  // A quick query at the given address with the given SNMP community
  // (ANSI); the answers are applied to the data manager's model.
  virtual LONG QueryForAddress(const std::string& address, const std::string& community) = 0;
  // A query in the mode (3: by the printer's address), the result text
  // kept; 1 when it cannot run.
  virtual LONG Execute(DWORD /*mode*/, std::string& /*result*/) { return 1; }
  // The full query that a person asks for, then its outcome stored: the
  // bidirectional switch of the feature set "On" or "Off", on success the
  // four capability-changed flags "On", and the result text in "ADCResult".
  // `address` gets the device's address when one was found.
  virtual void ProcessResult(std::string& address) = 0;
};

struct DeviceSettingServices {
  // Made with `CFontSubstitute::Create`'s rules: the data manager's
  // "PluginType" chooses the kind; `Init` has run.
  std::function<std::unique_ptr<CFontSubstitute>(IDataMgr& dataMgr, HANDLE printer)> createFontSubstitute;
  // With `stamping` the handler's writes to printer data carry a new
  // "UpdateTime", which makes every user's copy of them stale.
  std::function<std::unique_ptr<CDevCaps_Handler>(IDeviceModelMgr& manager, bool postScript, HANDLE printer,
                                                  bool stamping)>
      createDevCapsHandler;
  std::function<std::unique_ptr<CADCInfomationControl>(HWND parent, IDataMgr& dataMgr)> createConfigurationQuery;
  // The handler that rebuilds the printer's cache from its default devmode
  // and clears the capability-changed flags.
  std::function<std::unique_ptr<CDevCaps_Handler>(IDeviceModelMgr& manager, bool postScript, HANDLE printer)>
      createDevCapsHandlerForDevice;
  // True when a capability-changed flag is on or the forms changed since the
  // cache was written.
  std::function<bool(HANDLE printer, IDeviceModelMgr& manager)> isDevCapsRefreshNeeded;
  // The hand-off files of an application's document sheet (the user's
  // "TempFile" key of the description): makes and registers a new file for
  // the owner window, answering its full path; and tells whether a path is
  // one this user registered, in the temporary folder, of the file name form.
  std::function<bool(HANDLE printer, HWND owner, WString& path)> createDocPropFile;
  std::function<bool(HANDLE printer, const WString& path)> isRegisteredDocPropFile;
  // Deletes the registered hand-off files whose owner window is gone and
  // that are old enough, with their registrations.
  std::function<void(HANDLE printer)> removeStaleDocPropFiles;
  // The document-event result for the core (core kind 1 PostScript, 3
  // Unidrv); `coreHelper` is the plug-in's kept helper, not owned.
  std::function<int(HANDLE printer, HDC hdc, int escape, ULONG inputSize, PVOID input, ULONG outputSize,
                    PVOID output, IUnknown* coreHelper, LONG coreKind)>
      dispatchDocumentEvent;
};

// Process-wide because the plug-in module that provides them is: one
// registration serves every printer the process talks to.
void SetDeviceSettingServices(const DeviceSettingServices& services);
DeviceSettingServices GetDeviceSettingServices();

}  // namespace Otpf
