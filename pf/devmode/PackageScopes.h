#pragma once
// Scopes that keep their whole data area as one masked binary value, a
// package, instead of one value per feature. A package means something only
// with the layout that wrote it, so the scope also keeps the feature names of
// its layout (a keyword cache) and carries its values over by name when the
// description changes.
//
// Encrypted values never lie in a package: printer data is read by every
// user of the printer, and the mask hides nothing. Their slots are zeroed in
// the written package and the values kept scrambled as string values beside
// it, named by feature; a load fills the slots from them.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pf/devmode/DevicePortal.h"
#include "pf/devmode/Preservation.h"

namespace Otpf {

// What the package scopes share: the package with its secrets kept beside
// it, and the carrying over of an older layout's values.
class CPackageScope : public CPreservation {
 public:
  using CPreservation::CPreservation;

  bool IsPackageLoaded() const { return m_packageLoaded; }

 protected:
  // A secret's scrambled text beside a package, by feature name.
  using SecretReader = std::function<bool(const std::string& name, WString& scrambled)>;
  using SecretWriter = std::function<bool(const std::string& name, const WString& scrambled)>;

  // A copy of the attached area with each secret's slot zeroed; each secret
  // is handed to `write` scrambled. Empty when no area is attached.
  std::vector<BYTE> MakePackage(const SecretWriter& write);
  // After a package was read into the attached area: the secrets from
  // beside it.
  void FillSecrets(const SecretReader& read);
  // Entries over the old layout (scrambled names in layout order and a
  // cache value), then the texts of the old package by feature name
  // (scrambled for encrypted entries; those come from `read`). Nothing when
  // the names and records disagree or the package is not of the old size.
  void CollectOldValues(CDeviceDescription_PlugIn* description, const std::vector<std::string>& names,
                        const std::vector<BYTE>& layout, const std::vector<BYTE>& package,
                        const SecretReader& read, std::map<std::string, std::string>& carried);

  bool m_packageLoaded = false;
  // A package that could not be read is not asked for again by every
  // value read: only after the next load or invalidation.
  bool m_packageTried = false;
};

// The printer's driver settings (scope "PRINTERDATA"), with the
// job-accounting values.
class CPreservation_PrinterData_PS : public CPackageScope {
 public:
  using CPackageScope::CPackageScope;

  bool Open(CDeviceDescription_PlugIn* description, HANDLE printer, const char* keyword, const char* featureType,
            const char* featureProperty, bool writeCache) override;
  void WriteKeywordCache(HANDLE printer, const FeatureSlotDescriptor* descriptors, DWORD count) override;
  HRESULT GetFeatureText(BYTE* area, const char* name, std::string& text) override;
  HRESULT SetFeatureText(BYTE* area, const char* name, const char* text) override;
  void SaveValues(HANDLE printer, DWORD mode) override;
  void LoadValues(HANDLE printer, DWORD mode, DWORD eventKind) override;
  void ApplyCarriedValues() override;
  void InvalidateEntries() override;
  void SetEntriesState(DWORD state) override;
  bool StoreValue(DWORD mode, const std::string& name, const std::string& text) override;
  bool FetchValue(DWORD mode, const std::string& name, std::string& text) override;
  // Removes the values of the older forms (through a handle with full
  // access); false when there is none.
  bool DeleteStaleData() override;

  CDevicePortal& GetDevicePortal() { return m_portal; }

 private:
  // Reads the values of the layout that the stored keyword cache describes,
  // before the new layout replaces its cache value.
  void ReadOldValues(CDeviceDescription_PlugIn* description, std::vector<std::string>& names,
                     std::vector<BYTE>& layout, std::vector<BYTE>& package);
  // Reads the package once for the printer-data mode (see m_packageTried).
  void EnsurePackage();
  bool ReadPackage();
  bool WritePackage();
  bool IsPostScriptPdl();

  CDevicePortal m_portal;
  std::map<std::string, std::string> m_carried;
};

// The device options or the device communication settings (scope
// "EXTERNAL_PRINTERDATA"). The package is kept in printer data and copied
// into the user's key; an update time, written with the printer-data
// package and copied with the user's, tells whether the user's copy still
// matches printer data. Printer data is written only for the printer's own
// events (kinds 0, 7, 8 and 9). Without a package, values are fetched from
// string values of older drivers, by mode: 0 printer data, 6 the newer of
// the two copies, 8 the defaults.
class CPreservation_UserDriverSettings : public CPackageScope {
 public:
  explicit CPreservation_UserDriverSettings(bool deviceOptions, DWORD coreKind);

  bool Open(CDeviceDescription_PlugIn* description, HANDLE printer, const char* keyword, const char* featureType,
            const char* featureProperty, bool writeCache) override;
  void WriteKeywordCache(HANDLE printer, const FeatureSlotDescriptor* descriptors, DWORD count) override;
  HRESULT GetFeatureText(BYTE* area, const char* name, std::string& text) override;
  HRESULT SetFeatureText(BYTE* area, const char* name, const char* text) override;
  void SaveValues(HANDLE printer, DWORD mode) override;
  void LoadValues(HANDLE printer, DWORD mode, DWORD eventKind) override;
  void ApplyCarriedValues() override;
  void InvalidateEntries() override;
  // Values are kept only in the package.
  bool StoreValue(DWORD mode, const std::string& name, const std::string& text) override;
  bool FetchValue(DWORD mode, const std::string& name, std::string& text) override;
  // Removes the older-form values of printer data (through a handle with
  // full access); false when there is none.
  bool DeleteStaleData() override;

  // True when the user's copy is stamped for another description.
  bool ReadCacheId(HANDLE printer, DWORD stamp);

  bool IsDeviceOptions() const { return m_deviceOptions; }
  const WString& GetDeviceSubKey() const { return m_subKey; }
  bool IsUserCopyCurrent() const { return m_userCopyCurrent; }
  bool IsPrinterDataWritable() const { return m_printerDataWritable; }

  // Value names of the kind (defined with the code).
  struct Names;

 private:
  const Names& ValueNames() const;

  // The old layout's keyword cache and cache value, in printer data or in
  // the user's device subkey, in the current form or else the older one;
  // false when there is no keyword cache.
  bool ReadOldLayout(bool user, std::vector<std::string>& names, std::vector<BYTE>& layout, bool& olderForm);
  // The old package, unmasked; empty when there is none.
  std::vector<BYTE> ReadOldPackage(bool user, bool olderForm);
  // Values of the user's device subkey.
  void DeleteUserValues(const std::vector<LPCWSTR>& names);

  bool ReadPackage(bool user);
  bool WritePrinterDataPackage();
  bool WriteUserPackage();
  void WritePackage(DWORD mode);
  void WriteUpdateTime(DWORD mode);
  // True when the user's copy is not stamped for this description.
  bool ReadCacheIdDiffers(HANDLE printer);
  void EnsurePackage();
  bool MayWritePrinterData() const;

  // The printer-data value of a device option: its string in the device
  // subkey, else in "DriverSettings" (renumbered on some models), else the
  // default.
  bool FetchFromPrinterData(const std::string& name, WString& text);
  std::string RenumberTray(const std::string& name);

  bool m_deviceOptions;
  WString m_subKey;
  bool m_userCopyCurrent = false;
  bool m_printerDataWritable = true;
  std::map<std::string, std::string> m_carried;
  std::map<std::string, std::string> m_carriedUser;
  bool m_userCarryPending = false;
};

}  // namespace Otpf
