#pragma once
// The handler of the core driver's four devmode requests for one plug-in
// object: the size of the private devmode, the default one, the conversion
// of another version's and the merge. It keeps the default private devmode
// (in memory, in printer data as "Default OEM DevMode" and in the driver's
// ".dxdm" file) and applies the site's devmode-emulation rules.
//
// Devmodes come from applications and documents: every private devmode the
// handler reads is bounded by what its head claims and by the buffer it lies
// in, and it writes only inside the output buffer the core gives
// (OEMDMPARAM::cbBufSize bytes at pOEMDMOut). The handler takes no lock; it
// belongs to one plug-in object.

#include <memory>
#include <string>
#include <vector>

#include <prcomoem.h>
#include <printoem.h>
#include <windows.h>
#include <winspool.h>
#include "pf/common/CoreKind.h"
#include "pf/description/DeviceDescription.h"
#include "pf/devmode/DevmodeEmulation.h"
#include "pf/devmode/PrivateDevmode.h"

namespace Otpf {

class CDMLiteAccess;
class CPreservation_Devmode;
class IDeviceModelMgr;

inline constexpr DWORD kPlugInKindRender = 1;
inline constexpr DWORD kPlugInKindUi = 2;

// The most a default private devmode may hold to be kept by the handler.
inline constexpr DWORD kDefaultDevmodeCapacity = 65536;

// Value names of the stored default: read under the first, written under
// the second (printer-data names compare without regard to case).
inline constexpr WCHAR kStoredDefaultReadName[] = W("Default OEM DevMode");
inline constexpr WCHAR kStoredDefaultWriteName[] = W("Default OEM Devmode");

// What the emulation asks of the description model made over the output
// private devmode (with its scopes loaded for printer properties). The
// operations are those of the device model of the same names.
class CDevmodeSyncModel {
 public:
  virtual ~CDevmodeSyncModel() = default;
  virtual HRESULT EnumOptions(const char* feature, DxdValueArray* names, DWORD* count) = 0;
  virtual HRESULT GetOption(const char* feature, const char** option) = 0;
  virtual HRESULT SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) = 0;
  virtual HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                                      DWORD* size) = 0;
  virtual HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                                     const BYTE** data, DWORD* size) = 0;
};

// The core gives the default request its new devmode with room for the
// plug-in's part; a default is built over the devmode as the core made it,
// before that part: the public part and the core's own, up to the private
// part. False when the request's output does not have that shape.
bool CoreOnlyDevmode(const OEMDMPARAM* param, std::vector<BYTE>& devmode);

class CDevmodeHandler {
 public:
  // `plugInKind` is kPlugInKindRender or kPlugInKindUi; `coreKind` the core
  // the owner serves (kCoreKindNotGiven: the process-wide kind). Finds the
  // driver's ".cfg" file and names it to the debug log; the emulation rules
  // are read from it when a step first needs them.
  CDevmodeHandler(HANDLE printer, DWORD plugInKind, DWORD coreKind);
  // The same with the printer's driver record already read (null: none).
  CDevmodeHandler(HANDLE printer, DWORD plugInKind, DWORD coreKind, const DRIVER_INFO_3W* driver);
  virtual ~CDevmodeHandler();
  CDevmodeHandler(const CDevmodeHandler&) = delete;
  CDevmodeHandler& operator=(const CDevmodeHandler&) = delete;

  // The default's Size when there is one, else 32 + the devmode scope's
  // data size rounded up to a multiple of 4; 0 when neither can be had.
  virtual DWORD GetPrivateDevmodeSize();
  // The size of a private devmode of the description's own layout; 0 when
  // the layout cannot be read.
  DWORD GetLayoutPrivateDevmodeSize();
  // The default private devmode copied to the output: E_FAIL without one (or,
  // with `localeCheck`, for a fresh default whose locale paper no longer
  // holds for an administrator), E_OUTOFMEMORY for too small a buffer.
  virtual HRESULT GetDefaultDevmode(POEMDMPARAM param, bool localeCheck);
  // A new default built from the manager's feature defaults; kept in memory,
  // printer data and the ".dxdm" file.
  virtual HRESULT CreateDefaultDevmode(POEMDMPARAM param, IDeviceModelMgr* manager);
  virtual HRESULT ConvertDevmode(POEMDMPARAM param);
  // The merge: conversion, a fresh head, and under Unidrv the paper check.
  virtual HRESULT ValidateDevmode(POEMDMPARAM param);
  // The emulation rules applied to the merged output public devmode.
  virtual HRESULT SyncPublicFields(POEMDMPARAM param);
  // At printer initialisation: true when printer data holds a default of
  // this version, else printer data takes the file's default.
  virtual bool RefreshStoredDefault();
  // The printer data default, kept in memory when accepted; null otherwise.
  virtual const BYTE* ReadStoredDefault();

  // The ".dxdm" file's default, kept in memory when accepted; null otherwise.
  const BYTE* ReadDefaultFile();
  bool WriteStoredDefault(const BYTE* privateDevmode);
  // Replaces the ".dxdm" file whole, keeping its last-write time.
  bool WriteDefaultFile(const BYTE* privateDevmode);
  // Size, signature, version and their copies; false when `capacity` is
  // below the head.
  bool InitHeader(BYTE* privateDevmode, DWORD capacity);
  // FreshDefault, LetterLocale and, from the manager's "*ModelID:", ModelId.
  bool WriteModelInfo(BYTE* privateDevmode, DWORD capacity, IDeviceModelMgr* manager);
  // Copies what an older private devmode carries into the output: its bytes
  // from 24 up to its SizeCopy, at 24 (6.5.0.0 and later, same model) or at
  // 28 (from 6.0.0.0). Only bytes inside the input's `inputSize` and the
  // output's Size and `outputCapacity` are read or written.
  bool ConvertFromOldVersion(const BYTE* input, DWORD inputSize, BYTE* output, DWORD outputCapacity);
  bool FillDefaults(DEVMODEW* devmode, DWORD size, IDeviceModelMgr* manager);
  void CheckSettings(POEMDMPARAM param);
  // The spooler form of a 1-based paper index, its sides in tenths of a
  // millimetre, the shorter first.
  bool GetFormSizeTenthMm(DWORD paperIndex, DWORD* shorter, DWORD* longer);
  static bool IsLetterPaperLocale();
  bool IsLocaleChangedForAdmin(const BYTE* storedDefault);

  // Customised defaults and first-use settings. A fresh default gets, on its
  // first merge, the locale's paper, the pre-configured duplex, the page
  // language's font handling and the customised defaults; afterwards every
  // merge re-applies the locked ones.
  virtual HRESULT ApplyFirstUseSettings(DEVMODEW* devmode, BYTE* privateDevmode, IPrintCoreHelper* coreHelper);
  virtual bool ApplyDriverCustomization(DEVMODEW* devmode, BYTE* privateDevmode, IPrintCoreHelper* coreHelper);
  // PostScript core and a customised driver: the printer list's customised
  // defaults through the manager.
  virtual bool ApplyCustomizedDefaults(IDeviceModelMgr* manager);
  bool ApplyCustomizationRules(CDMLiteAccess* liteAccess, IPrintCoreHelper* coreHelper, bool firstUse);
  bool ApplyCustomizedDefaultToCore(CDMLiteAccess* liteAccess, const std::string& feature,
                                    IPrintCoreHelper* coreHelper, bool firstUse, bool postScriptList);
  bool MapResolutionToPrintQuality(CDMLiteAccess* liteAccess, bool firstUse);
  bool ApplyPaperTrayDefaults(DEVMODEW* devmode, CDMLiteAccess* liteAccess, IPrintCoreHelper* coreHelper,
                              bool firstUse);
  HRESULT MapDuplexFromPreConfig(DEVMODEW* devmode, IPrintCoreHelper* coreHelper);
  void MapPdlFontSettings(DEVMODEW* devmode, BYTE* privateDevmode);

  // The rules of the driver's ".cfg" file, read on the first call; null
  // without a file.
  const DevmodeEmulationConfig* GetEmulationConfig();
  DWORD GetCoreKind() const { return ResolveCoreKind(m_coreKind); }

 protected:
  // Creation points, replaced by tests. The description of the printer's
  // driver (kept by the process).
  virtual CDeviceDescription_PlugIn* BindDescription();
  // The light access over a devmode and the private devmode inside it.
  virtual std::unique_ptr<CDMLiteAccess> CreateLiteAccess(CDeviceDescription_PlugIn* description, DEVMODEW* devmode,
                                                          BYTE* privateDevmode);
  // The description model over the output private devmode, its scopes
  // loaded for printer properties; null when none can be made.
  virtual std::unique_ptr<CDevmodeSyncModel> CreateSyncModel(CDeviceDescription_PlugIn* description,
                                                             BYTE* privateDevmode, HANDLE printer);

 private:
  // Names the ".cfg" file (empty: none) to the debug log and keeps its path.
  void LoadConfig(const WString& config);
  bool OpenPreservation();
  // The light access pointed at the devmodes; made on first use.
  CDMLiteAccess* PointLiteAccess(DEVMODEW* devmode, BYTE* privateDevmode, IPrintCoreHelper* coreHelper);
  // Keeps `bytes` as the default copy when they form an accepted default.
  const BYTE* AcceptDefault(const BYTE* bytes, size_t count);
  DWORD InputBlockSize(const POEMDMPARAM param) const;
  HRESULT SyncDmeResolution(DEVMODEW* output);
  HRESULT SyncDmeColor(CDevmodeSyncModel& model, const DEVMODEW* input);
  HRESULT MapBypassPaperType(CDevmodeSyncModel& model, const DEVMODEW* output);

  HANDLE m_printer;
  CDeviceDescription_PlugIn* m_description = nullptr;
  std::unique_ptr<CPreservation_Devmode> m_preservation;
  std::vector<BYTE> m_defaultCopy;  // the accepted default's bytes as read
  bool m_hasDefault = false;
  DWORD m_plugInKind;
  DWORD m_coreKind;
  // Most requests never apply the emulation: its file is read on demand.
  WString m_configPath;
  bool m_emulationRead = false;
  DevmodeEmulationConfigPtr m_emulation;
  std::unique_ptr<CDMLiteAccess> m_liteAccess;
};

}  // namespace Otpf
