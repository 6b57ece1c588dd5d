#pragma once

// The optional debug log: a narrow text stream into one log file of the
// process, silent unless the "Log" value of the "Log" section of the
// driver's ".cfg" file switches a level on. "DEBUG_LOG.txt" lives in
// "DEBUG_LOG" in the calling user's temporary folder, every other log in
// "DEBUG_LOG\WIN2000" there; no folder or file of the log is ever opened
// through a link or another reparse point.
//
// Log objects are short-lived: each one attaches to the process's log file
// while it lives. The file is shared by all live log objects and closed when
// the last one goes, so every object's lines reach the file, and it is
// complete on disk after each traced call. The process-wide state is guarded
// by a critical section, so logs may be made on any thread.

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <wingdi.h>
#include <windows.h>

namespace Otpf {

// The public devmode's dmFields bits as the settings dumps label them, in
// bit order; bit 0x8000000 has no row.
struct DevmodeFieldLabel {
  DWORD bit;
  const char* label;
};
inline constexpr std::array<DevmodeFieldLabel, 29> kDevmodeFieldLabels = {{
    {0x1, "dmOrientation"},       {0x2, "dmPaperSize"},       {0x4, "dmPaperLength"},
    {0x8, "dmPaperWidth"},        {0x10, "dmScale"},          {0x20, "dmPosition"},
    {0x40, "dmNup"},              {0x80, "dmDisplayOrientation"}, {0x100, "dmCopies"},
    {0x200, "dmDefaultSource"},   {0x400, "dmPrintQuality"},  {0x800, "dmColor"},
    {0x1000, "dmDuplex"},         {0x2000, "dmYResolution"},  {0x4000, "dmTTOption"},
    {0x8000, "dmCollate"},        {0x10000, "dmFormName"},    {0x20000, "dmLogPixels"},
    {0x40000, "dmBitsPerPel"},    {0x80000, "dmPelsWidth"},   {0x100000, "dmPelsheight"},
    {0x200000, "dmDisplayFlags"}, {0x400000, "dmDisplayFrequen"}, {0x800000, "dmICMMetHod"},
    {0x1000000, "dmICMintent"},   {0x2000000, "dmMediaType"}, {0x4000000, "dmDitherType"},
    {0x10000000, "dmPanningHeight"}, {0x20000000, "dmDisplayFixedOutPut"},
}};


// Level bits that the user-interface plug-in tests.
constexpr DWORD LOG_PUBLIC_DEVMODE = 0x1;
constexpr DWORD LOG_DEVMODE_FIELDS = 0x2;
constexpr DWORD LOG_PRIVATE_DEVMODE = 0x4;
constexpr DWORD LOG_MERGE_DEVMODES = 0x1000000;
constexpr DWORD LOG_CONVERT_DEVMODES = 0x2000000;
constexpr DWORD LOG_DOCUMENT_SHEETS = 0x4000000;
constexpr DWORD LOG_CALL_TRACE = 0x10000000;

class CLog : public std::ostream {
 public:
  // The plain log on "DEBUG_LOG.txt".
  CLog();
  // A traced log on the named file: "IN <<" (out false) or "OUT>>" (out
  // true) is written first, without a line end, and the timing marks set.
  CLog(const WString& file, bool out);
  ~CLog() override;
  CLog(const CLog&) = delete;
  CLog& operator=(const CLog&) = delete;

  // Reads the level once per process and, when it is not 0, attaches the
  // stream to the log file at GetDebugLogPath(file) + file (or to the log
  // file that is already open).
  void OpenFile(const WString& file);

  // The process-wide level (0 until the first log of the process read it).
  static DWORD GetLevel();
  // Offers a printer's ".cfg" path to read the level from. The log is the
  // process's (one file, one level) while a process may serve several
  // printers, so the first path offered is the one kept: true when `path`
  // is it, false when another printer's configuration was offered first.
  static bool OfferConfigPath(const WString& path);
  // Seconds from the first IN mark to the last OUT mark; 0 without marks or
  // frequency. Clears both marks.
  static float GetElapsedSeconds();

  // The root of the Windows drive, such as "C:\".
  static WString GetSystemDriveRoot();
  // The log folder of a file name with a trailing "\", in the user's
  // temporary folder, created when missing; empty when it can be neither
  // found nor created, or a level of it is a link (nothing is logged then).
  static WString GetDebugLogPath(const WString& file);

  // Devmode dumps: value lines of the field name padded to 25 characters,
  // "=  " and the value, each flushed.
  static void WritePublicDevmode(std::ostream& log, const DEVMODEW* devmode);
  static void WriteDevmodeFields(std::ostream& log, const DEVMODEW* devmode);
  // The private-devmode dump over two queries: the "DefaultOption" attribute
  // of a feature, and a feature's current option.
  using FeatureQuery = std::function<bool(const char* feature, std::string& text)>;
  static void WritePrivateDevmode(std::ostream& log, const FeatureQuery& defaultOption,
                                  const FeatureQuery& currentOption);
  // The same through a device model (its GetFeatureAttribute and GetOption)
  // or a device model manager (its GetFeatureAttributeValues and
  // GetOptionString).
  template <class Model>
  static void WritePrivateDevmodeOfModel(std::ostream& log, Model& model);
  template <class Mgr>
  static void WritePrivateDevmodeOfModelMgr(std::ostream& log, Mgr& manager);

  // Forgets the process-wide state (level, paths, marks); closes the file.
  // For tests, which run several "processes" in one.
  static void ResetProcessState();

 private:
  bool m_attached = false;
};

template <class Model>
void CLog::WritePrivateDevmodeOfModel(std::ostream& log, Model& model) {
  WritePrivateDevmode(
      log,
      [&model](const char* feature, std::string& text) {
        DWORD type = 0;
        PVOID data = nullptr;
        DWORD size = 0;
        if (FAILED(model.GetFeatureAttribute(feature, "DefaultOption", &type, &data, &size)) || !data) return false;
        text.assign(static_cast<const char*>(data), strnlen(static_cast<const char*>(data), size));
        return true;
      },
      [&model](const char* feature, std::string& text) {
        const char* option = nullptr;
        if (FAILED(model.GetOption(feature, &option)) || !option) return false;
        text = option;
        return true;
      });
}

template <class Mgr>
void CLog::WritePrivateDevmodeOfModelMgr(std::ostream& log, Mgr& manager) {
  WritePrivateDevmode(
      log,
      [&manager](const char* feature, std::string& text) {
        std::vector<std::string> values;
        if (FAILED(manager.GetFeatureAttributeValues(feature, "DefaultOption", values)) || values.empty())
          return false;
        text = values.front();
        return true;
      },
      [&manager](const char* feature, std::string& text) {
        return SUCCEEDED(manager.GetOptionString(feature, text));
      });
}

}  // namespace Otpf
