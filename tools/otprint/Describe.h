#pragma once
// What `otprint describe` shows of a loaded description: its features with
// their options, defaults and locks, as text or JSON.

#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "pf/description/DXDAccess.h"
#include "pf/description/DeviceDescription.h"
#include "pf/layout/ResourceHandler.h"
#include "pf/model/DeviceModelMgr.h"
#include "tools/otprint/DescribeLayout.h"

namespace otprint {

struct OptionInfo {
  std::string name;
  std::string displayName;
  std::string constraint;  // "not allowed", "DIMOUT" or "HIDE" for the current settings; empty when selectable
};

struct FeatureInfo {
  std::string name;
  std::string displayName;
  std::string inputType;  // "PickOne", "Integer", "Text" or "Action"
  std::string defaultOption;
  std::string minValue;  // integer features
  std::string maxValue;
  std::vector<OptionInfo> options;
  std::string lockedTo;  // the option a pre-configuration or customisation fixes; empty when none
  std::string lockedBy;  // "pre-configuration" or "customisation"
  bool greyedOut = false;  // shown but not to be changed (pre-configuration "display=dimout")
  bool hidden = false;     // not shown (pre-configuration "display=hide")
  // What the device model answers (set only when it serves the feature):
  bool modelled = false;
  std::string printerOption;         // the current option in the printer's default devmode
  std::string userOption;            // in the user's own devmode
  std::vector<std::string> allowed;  // the options its "@CM_" restriction allows with the user's settings
  std::string constraint;  // "not allowed", "DIMOUT" or "HIDE" for the current settings; empty when none
};

// The rendering plug-in as the print core sees it.
struct RenderPlugInShown {
  bool present = false;  // the driver names one
  std::string module;    // its DriverPath
  std::string signature;
  std::string version;
  DWORD devmodeSize = 0;  // its part of a devmode, in bytes
  std::string error;      // why it did not answer; empty when it did
};

// The page as a printer device context on the user's settings gives it
// (GetDeviceCaps of the context).
struct PageShown {
  bool present = false;  // the context answered
  std::string paper;     // the devmode's form name
  int dpiX = 0, dpiY = 0;
  int paperPixels[2] = {};      // width, length
  int printablePixels[2] = {};  // width, length
  int offsetPixels[2] = {};     // left, top
  int bitsPerPixel = 0;
};

struct DescriptionInfo {
  std::string printer;
  std::string driver;
  std::string model;
  std::string modelId;
  std::string directory;      // as the driver names it
  std::string hostDirectory;  // where the files are on this machine
  DWORD stamp = 0;
  std::vector<FeatureInfo> features;          // what a user chooses
  std::vector<FeatureInfo> internalFeatures;  // "RESDLL" and the plug-ins' switches ("pfsst_...")
  std::vector<LayoutSheet> layout;            // the tabs, dialogs and controls of both sheets
  bool current = false;                       // the device model's answers are filled in
  std::vector<FeatureInfo> coreFeatures;      // the core driver's own features, as the device model lists them
  bool constraintsShown = false;              // the constraint marks are filled in
  RenderPlugInShown renderPlugIn;
  PageShown page;
};

// Asks the print core for the printer's rendering plug-in (it loads the
// module as it would for a device context).
void AddRenderPlugIn(HANDLE printer, DescriptionInfo& info);
// Opens a printer device context on the user's settings of the printer and
// keeps the page it gives.
void AddPageGeometry(HANDLE printer, const WString& printerName, DescriptionInfo& info);

// The display name of a feature or option node as a person reads it: the
// string its "*rcNameID:" names in the string modules, else its "*Name:",
// without the accelerator marks a caption shows it with. A reference whose
// modules are missing is reported once per module in `problems`.
class CDisplayNames {
 public:
  CDisplayNames(Otpf::CDeviceDescription_PlugIn* description, std::vector<std::string>& problems);
  std::string Of(const Otpf::DxdNodeRef& node);
  // The string `id` of the module list, or empty; a missing module is named
  // in the problems (once), a missing string as such.
  WString String(const WString& modules, UINT32 id, const std::string& user);
  // Names the modules of the list that are missing (each once); true when
  // one is.
  bool ReportMissing(const WString& modules);

 private:
  Otpf::CDeviceDescription_PlugIn* m_description;
  Otpf::CDXDAccess m_access;
  Otpf::CResourceHandler m_resources;
  std::vector<std::string>& m_problems;
  std::vector<WString> m_reported;  // missing modules already named
};

// The features of the description, in description order, the internal ones
// apart; problems with their texts go to `problems`.
void CollectFeatures(Otpf::CDeviceDescription_PlugIn* description, DescriptionInfo& info,
                     std::vector<std::string>& problems);

// What the front end shows of a current value: a secret's ("*Security:
// Encrypt", a passcode) only as whether it is set.
inline constexpr char kSecretShown[] = "(set, not shown)";
bool IsSecretFeature(Otpf::IDeviceModelMgr& manager, const std::string& feature);

// Wide text as UTF-8.
std::string Narrow(const WString& text);
std::string ShownValue(Otpf::IDeviceModelMgr& manager, const std::string& feature, std::string value);

// Fills in the current options of every feature that the managers serve
// (the printer's default settings and the user's), the options each allows
// now (the user's manager's lists, restricted by its constraint macros) and
// the core's own features that the managers list besides the description's.
void AddCurrentOptions(Otpf::IDeviceModelMgr& printerDefault, Otpf::IDeviceModelMgr& user, DescriptionInfo& info);
// The same in two steps, one manager at a time, so that the printer's
// default settings can be closed before the user's are set up: first the
// printer's current options (the core's own features wait in
// `coreFeatures`), then the user's step, which decides what is served.
void AddPrinterDefaultOptions(Otpf::IDeviceModelMgr& printerDefault, DescriptionInfo& info);
void AddUserOptions(Otpf::IDeviceModelMgr& user, DescriptionInfo& info);
// Drops the current options and the constraint marks again, as when the
// settings cannot be read.
void ClearCurrentSettings(DescriptionInfo& info);

// Display columns of UTF-8 text in a terminal: East Asian wide and full-width
// characters take two, combining marks none.
size_t DisplayWidth(const std::string& text);

void WriteText(std::ostream& out, const DescriptionInfo& info);
void WriteJson(std::ostream& out, const DescriptionInfo& info);

// A stream buffer over a C stream that passes the text on in blocks of its
// fixed buffer: a long listing is neither kept whole nor written a piece at
// a time (standard output is synchronised with C's, so every small write
// would be a call of its own). Whatever is left goes out on sync and at the
// end.
class CFileOutputBuffer : public std::streambuf {
 public:
  explicit CFileOutputBuffer(FILE* file) : m_file(file) { setp(m_buffer, m_buffer + sizeof m_buffer); }
  ~CFileOutputBuffer() override { sync(); }
  CFileOutputBuffer(const CFileOutputBuffer&) = delete;
  CFileOutputBuffer& operator=(const CFileOutputBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool Pass();  // the buffered text to the file; false when it fails

  FILE* m_file;
  char m_buffer[16384];
};

}  // namespace otprint
