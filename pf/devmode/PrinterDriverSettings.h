#pragma once
// The value store of one printer's description features: the nine storage
// scopes, each with its data area (the private devmode's data area for the
// devmode scope, a block of its own for the others). A value read or
// written by feature name reaches whichever scope holds the feature; an
// event kind (the situation in which settings are saved or loaded) becomes
// one save or load mode per scope, so settings chosen in the sheets survive
// in the devmode, printer data, the user's key, saved settings and files.
//
// Event kinds: 0 printer properties, 1 printing defaults, 2 the user's
// printing preferences, 3 an application's document properties, 4 work
// without a sheet, 5 the saved setting named by "SettingName", 6 the
// document-property file of an escape, 7 printer initialisation, 8 driver
// upgrade, 9 the device-configuration query, 10 no event yet.
//
// One object per device model, used by one thread at a time.

#include <array>
#include <memory>
#include <string>

#include <windows.h>
#include "pf/common/CoreKind.h"
#include "pf/common/LoadEvent.h"
#include "pf/devmode/Preservation.h"

namespace Otpf {

class CDeviceDescription_PlugIn;

inline constexpr DWORD kScopeCount = 9;
inline constexpr DWORD kScopeDevmode = 0;
inline constexpr DWORD kScopePrinterData = 1;
inline constexpr DWORD kScopeDocProperty = 2;
inline constexpr DWORD kScopePrinterProperty = 3;
inline constexpr DWORD kScopePopup = 4;
inline constexpr DWORD kScopeNonDevmode = 5;
inline constexpr DWORD kScopeTemporary = 6;
inline constexpr DWORD kScopeDeviceOptions = 7;
inline constexpr DWORD kScopeDeviceCommunication = 8;

// How a scope is chosen from the description: its "*OEMDataType:" keyword
// and the "*Featuretype:" or "*FeatureProperty:" filter.
struct PreservationScopeInfo {
  const char* keyword;
  const char* featureType;
  const char* featureProperty;
};

inline constexpr std::array<PreservationScopeInfo, kScopeCount> kPreservationScopes{{
    {"OEMDM_MUST", nullptr, nullptr},
    {"PRINTERDATA", nullptr, nullptr},
    {"EXTERNAL", "DOC_PROPERTY", nullptr},
    {"EXTERNAL", "PRINTER_PROPERTY", nullptr},
    {"EXTERNAL", "POPUP", nullptr},
    {"OEMDM", nullptr, nullptr},
    {"TEMPORARY", nullptr, nullptr},
    {"EXTERNAL_PRINTERDATA", nullptr, "DEVICE_OPTIONS"},
    {"EXTERNAL_PRINTERDATA", nullptr, "DEVICE_COMMUNICATION"},
}};

// The mode of each scope (columns) per event kind (rows); the last row
// serves every kind that has no row of its own.
using ScopeModeRow = std::array<BYTE, kScopeCount>;

inline constexpr std::array<ScopeModeRow, kLoadEventCount> kSaveModes{{
    {7, 0, 7, 1, 7, 7, 7, 6, 6},  // 0 printer properties
    {7, 7, 0, 7, 7, 0, 7, 6, 6},  // 1 printing defaults
    {7, 7, 1, 7, 7, 1, 7, 6, 6},  // 2 the user's preferences
    {7, 7, 1, 7, 7, 4, 7, 6, 6},  // 3 document properties
    {7, 7, 7, 7, 1, 7, 7, 6, 6},  // 4 without a sheet
    {2, 7, 7, 7, 7, 2, 7, 7, 7},  // 5 saved setting
    {7, 7, 7, 7, 7, 4, 7, 7, 7},  // 6 document-property file
    {7, 0, 0, 0, 0, 0, 7, 0, 0},  // 7 printer initialisation
    {7, 0, 0, 0, 0, 0, 7, 0, 0},  // 8 driver upgrade
    {7, 7, 7, 7, 7, 7, 7, 0, 0},  // 9 device-configuration query
    {7, 7, 7, 7, 7, 7, 7, 7, 7},  // any other kind
}};

inline constexpr std::array<ScopeModeRow, 10> kLoadModes{{
    {7, 0, 1, 1, 1, 7, 7, 6, 6},  // 0 printer properties
    {7, 0, 0, 1, 1, 0, 7, 6, 6},  // 1 printing defaults
    {7, 0, 1, 1, 1, 1, 7, 6, 6},  // 2 the user's preferences
    {7, 0, 1, 1, 1, 4, 7, 6, 6},  // 3 document properties
    {7, 0, 1, 1, 1, 4, 7, 6, 6},  // 4 without a sheet
    {2, 7, 7, 7, 7, 2, 7, 7, 7},  // 5 saved setting
    {9, 9, 9, 9, 9, 4, 9, 9, 9},  // 6 document-property file
    {7, 8, 8, 8, 8, 8, 7, 8, 8},  // 7 printer initialisation
    {7, 0, 0, 0, 0, 0, 7, 0, 0},  // 8 driver upgrade
    {7, 7, 7, 7, 7, 7, 7, 7, 7},  // any other kind
}};

static_assert(kSaveModes.back() == ScopeModeRow{7, 7, 7, 7, 7, 7, 7, 7, 7});
static_assert(kLoadModes.back() == ScopeModeRow{7, 7, 7, 7, 7, 7, 7, 7, 7});
// The devmode's own values never leave it except into a saved setting.
static_assert(kSaveModes[5][kScopeDevmode] == kLoadModeSavedSetting &&
              kLoadModes[5][kScopeDevmode] == kLoadModeSavedSetting);

// The modes of an event kind; kinds without a row of their own take the
// last row.
inline constexpr const ScopeModeRow& SaveModesOf(DWORD kind) {
  return kSaveModes[kind < kSaveModes.size() - 1 ? kind : kSaveModes.size() - 1];
}
inline constexpr const ScopeModeRow& LoadModesOf(DWORD kind) {
  return kLoadModes[kind < kLoadModes.size() - 1 ? kind : kLoadModes.size() - 1];
}

// One data area: the bytes, their size and whether this record owns them.
class CPreservingMemory {
 public:
  CPreservingMemory() = default;
  virtual ~CPreservingMemory() { Release(); }
  CPreservingMemory(const CPreservingMemory&) = delete;
  CPreservingMemory& operator=(const CPreservingMemory&) = delete;

  // Frees owned bytes; afterwards the record points nowhere.
  virtual void Release();
  // Zero-filled bytes of its own (none for size 0).
  void Allocate(DWORD size);
  // Bytes of the caller's, never freed here.
  void Borrow(BYTE* data, DWORD size);

  BYTE* Get() const { return m_data; }
  DWORD Size() const { return m_size; }
  bool IsOwned() const { return m_owned; }

 private:
  BYTE* m_data = nullptr;
  DWORD m_size = 0;
  bool m_owned = false;
};

class CPrinterDriverSettings {
 public:
  // Makes the nine scopes; with a description opens them, keeps the feature
  // data cache stamp current and carries values of an older description
  // over; then attaches the private devmode (its 32-byte head, then the data
  // area). The core kind chooses the core's keyword map and where the core
  // keeps the plug-in's private devmode; kCoreKindNotGiven takes the
  // process-wide kind.
  CPrinterDriverSettings(CDeviceDescription_PlugIn* description, HANDLE printer, BYTE* privateDevmode,
                         DWORD coreKind);
  virtual ~CPrinterDriverSettings();
  CPrinterDriverSettings(const CPrinterDriverSettings&) = delete;
  CPrinterDriverSettings& operator=(const CPrinterDriverSettings&) = delete;

  // Binds the devmode scope to the data area 32 bytes after the start of the
  // private devmode; null changes nothing. The caller keeps the bytes alive
  // (at least the devmode scope's data size after the head). A private
  // devmode whose secrets lie plain (an older build's) is scrambled here and
  // in GetPrivateDataArea, before any value is read.
  virtual void AttachPrivateDevmode(BYTE* privateDevmode);

  // The feature's value text (UTF-8) from the first scope, 0 to 8, that
  // holds it. With a devmode (a full DEVMODE of `devmodeSize` bytes) the
  // devmode scope reads the data area inside it, skipped when the devmode
  // carries no usable private devmode; with none, the attached one. The
  // other scopes read their own blocks. E_FAIL when no scope answers.
  virtual HRESULT GetFeatureTextFromDevmode(DEVMODEW* devmode, DWORD devmodeSize, const char* feature,
                                            std::string& text);
  // The same for writing: the first scope that takes the text ends the walk.
  virtual HRESULT SetFeatureTextInDevmode(DEVMODEW* devmode, DWORD devmodeSize, const char* feature,
                                          const char* text);

  // Byte values kept as two hexadecimal digits per byte. Get: E_OUTOFMEMORY
  // with the needed count in *size when the buffer is short, E_FAIL on a bad
  // digit pair or when no scope holds the feature. Set: lower-case digits.
  virtual HRESULT GetFeatureTextW(const char* feature, BYTE* buffer, DWORD* size);
  virtual HRESULT SetFeatureTextW(const char* feature, const BYTE* data, DWORD size);
  HRESULT GetBinaryValue(const char* feature, BYTE* buffer, DWORD* size) {
    return GetFeatureTextW(feature, buffer, size);
  }
  HRESULT SetBinaryValue(const char* feature, const BYTE* data, DWORD size) {
    return SetFeatureTextW(feature, data, size);
  }

  // Every scope saves (or loads) with the mode that the event kind gives it.
  // Loading only selects the stores: each value is fetched on first read.
  // Failures of single stores are absorbed; the answer is always true.
  virtual bool SaveScopes(HANDLE printer, DWORD eventKind);
  virtual bool LoadScopes(HANDLE printer, DWORD eventKind);

  // The state of the feature in the scope (kValueUnread ... kValueSet);
  // kValueUnread for a scope index above 8.
  virtual DWORD GetFeatureState(DWORD scopeIndex, const char* feature);

  // Where a scope reads and writes for a given devmode: for none or a scope
  // other than the devmode scope, true with no area (its own block). For the
  // devmode scope, the private devmode's data area when the whole area lies
  // inside dmSize + dmDriverExtra and inside the private devmode's Size;
  // false otherwise.
  virtual bool GetPrivateDataArea(DEVMODEW* devmode, DWORD devmodeSize, DWORD scopeIndex, BYTE** area);

  // The index of the scope that holds the feature; kScopeCount when none.
  DWORD FindScopeOf(const char* feature) const;
  CPreservation* GetScope(DWORD index) const { return index < kScopeCount ? m_scopes[index].get() : nullptr; }
  const CPreservingMemory& GetBlock(DWORD index) const { return m_blocks[index]; }
  DWORD GetCoreKind() const { return ResolveCoreKind(m_coreKind); }

 private:
  void InitCacheStamp(CDeviceDescription_PlugIn* description, HANDLE printer);
  // "SettingName" from the temporary scope onto the devmode and non-devmode
  // scopes, then the devmode's situation values onto the non-devmode scope.
  void PassSituation(bool withPreference);
  void SecureSecrets(BYTE* privateDevmode, DWORD size);

  DWORD m_coreKind;
  std::array<std::unique_ptr<CPreservation>, kScopeCount> m_scopes;
  std::array<CPreservingMemory, kScopeCount> m_blocks;
};

}  // namespace Otpf
