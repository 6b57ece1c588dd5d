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

#include <map>
#include <string>
#include <vector>

#include "pf/devmode/DevicePortal.h"
#include "pf/devmode/Preservation.h"

namespace Otpf {

// The printer's driver settings (scope "PRINTERDATA"), with the
// job-accounting values.
class CPreservation_PrinterData_PS : public CPreservation {
 public:
  using CPreservation::CPreservation;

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
  bool ReadPackage();
  bool WritePackage();
  bool IsPostScriptPdl();

  CDevicePortal m_portal;
  bool m_packageLoaded = false;
  std::map<std::string, std::string> m_carried;
};

}  // namespace Otpf
