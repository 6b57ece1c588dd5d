#pragma once
// The font substitution table: which device font prints in place of each
// TrueType font. Under Unidrv the plug-in keeps it in the printer's data
// ("FontSubTable" and "FontSubTableSize", which the rendering plug-in
// reads), by the device fonts' "*XFMName:" names; in memory and on the
// sheet by their display names. Under the PostScript core the core keeps
// its own table, which this only edits.

#include <list>
#include <map>
#include <memory>
#include <vector>

#include <windows.h>
#include "pf/ddm/DeviceSettingServices.h"

namespace Otpf {
class IDataMgr;
}

namespace Otui {

class CFontSubstitute : public Otpf::CFontSubstitute {
 public:
  // The PostScript kind when "PluginType" is exactly "PScript", else the
  // Unidrv kind; Init has run. Null when it cannot be made.
  static std::unique_ptr<Otpf::CFontSubstitute> Create(Otpf::IDataMgr& dataMgr, HANDLE printer);

  CFontSubstitute(Otpf::IDataMgr& dataMgr, HANDLE printer);
  ~CFontSubstitute() override;
  CFontSubstitute(const CFontSubstitute&) = delete;
  CFontSubstitute& operator=(const CFontSubstitute&) = delete;

  HRESULT GetDeviceFontChoices(std::list<WString>&) override { return S_OK; }
  HRESULT GetTrueTypeFonts(std::list<WString>& names) override;
  HRESULT GetSubstitution(const WString&, WString&) override { return S_OK; }
  HRESULT SetSubstitution(const WString&, const WString&) override { return S_OK; }
  void SaveTable() override {}
  void LoadTable() override {}
  void SetDefaultTable() override {}
  void GetTable(Otpf::FontSubstitutionTable&) override {}
  void SetTable(Otpf::FontSubstitutionTable& table) override { table.clear(); }
  void AddTrueTypeFont(const WString& name) override { m_trueTypeFonts.push_back(name); }
  void Init() override;

 protected:
  // The display name of "DontSubstiture", the choice of no substitution.
  bool GetNoSubstituteName(WString& name);
  static void SortUnique(std::vector<WString>& names);

  Otpf::IDataMgr& m_dataMgr;
  HANDLE m_printer;
  HDC m_screen = nullptr;
  std::vector<WString> m_trueTypeFonts;
};

class CFontSubstituteUni : public CFontSubstitute {
 public:
  using CFontSubstitute::CFontSubstitute;
  HRESULT GetDeviceFontChoices(std::list<WString>& names) override;
  HRESULT GetSubstitution(const WString& trueType, WString& device) override;
  HRESULT SetSubstitution(const WString& trueType, const WString& device) override;
  void SaveTable() override;
  void LoadTable() override;
  void SetDefaultTable() override;
  void GetTable(Otpf::FontSubstitutionTable& table) override;
  void SetTable(Otpf::FontSubstitutionTable& table) override;
  // The installed TrueType faces (each family's faces by full name).
  void Init() override;

  // Display name -> "*XFMName:" name (or the reverse with `byXfmName`), for
  // the device fonts that have both.
  HRESULT BuildFontNameMap(std::map<WString, WString>& map, bool byXfmName);

 private:
  Otpf::FontSubstitutionTable m_table;
};

class CFontSubstitutePS : public CFontSubstitute {
 public:
  CFontSubstitutePS(Otpf::IDataMgr& dataMgr, HANDLE printer);
  ~CFontSubstitutePS() override;
  HRESULT GetDeviceFontChoices(std::list<WString>& names) override;
  HRESULT GetSubstitution(const WString& trueType, WString& device) override;
  HRESULT SetSubstitution(const WString& trueType, const WString& device) override;
  void SaveTable() override;
  // The TrueType families of the screen and the printer's device fonts.
  void Init() override;
  void AddDeviceFont(const WString& name) { m_deviceFonts.push_back(name); }

 private:
  HDC m_info = nullptr;
  std::vector<WString> m_deviceFonts;
};

}  // namespace Otui
