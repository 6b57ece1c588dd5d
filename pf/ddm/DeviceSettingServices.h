#pragma once
// What the escape interface needs of the print-time services of the
// user-interface plug-in: the font substitution table, the device-capability
// refresh and the device-configuration query. Those services live above the
// framework, so the framework sees them through these interfaces and gets
// its objects from factories that the hosting plug-in registers
// (SetDeviceSettingServices); while none is registered the operations that need
// one fail as they do when the object cannot be made.

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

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

// The cached DeviceCapabilities answers of a printer.
class CDevCaps_Handler {
 public:
  // Where a refresh writes: printer data or the user's copy.
  static constexpr DWORD kTargetPrinterData = 1;
  static constexpr DWORD kTargetUser = 2;

  virtual ~CDevCaps_Handler() = default;
  // Recomputes and stores the answers of the listed DC_ indexes, in order;
  // with `onlyIfChanged` only those whose change flag is set.
  virtual bool RefreshCaps(const WORD* indexes, DWORD count, DWORD target, bool onlyIfChanged) = 0;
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
};

struct DeviceSettingServices {
  // Made with `CFontSubstitute::Create`'s rules: the data manager's
  // "PluginType" chooses the kind; `Init` has run.
  std::function<std::unique_ptr<CFontSubstitute>(IDataMgr& dataMgr, HANDLE printer)> createFontSubstitute;
  std::function<std::unique_ptr<CDevCaps_Handler>(IDeviceModelMgr& manager, bool postScript, HANDLE printer)>
      createDevCapsHandler;
  std::function<std::unique_ptr<CADCInfomationControl>(HWND parent, IDataMgr& dataMgr)> createConfigurationQuery;
};

// Process-wide because the plug-in module that provides them is: one
// registration serves every printer the process talks to.
void SetDeviceSettingServices(const DeviceSettingServices& services);
DeviceSettingServices GetDeviceSettingServices();

}  // namespace Otpf
