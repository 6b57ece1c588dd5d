#pragma once
// Light access to one printer's stored feature values: reads and changes
// them straight on the devmode and the printer data, without a device model
// manager, for print-time code and for the customisation checks when no
// manager exists. Each feature's place comes from the layout tables that
// the persistence layer keeps in printer data, or from the description when
// those are missing or stale. Description values are read without resource
// resolution. Devmodes and tables are outside input: every place is checked
// against the description and the devmode's bounds before it is used.

#include <string>
#include <vector>

#include <windows.h>
#include "pf/common/CoreKind.h"
#include "pf/description/DeviceDescription.h"
#include "pf/devmode/FeatureOnDevmode.h"
#include "pf/model/CustomizeInfo.h"

struct IPrintCoreHelper;

namespace Otpf {

// Where one feature's value lies. The order text is the feature's
// "*DMOrder:" (empty when read from a layout table). Both texts are the
// description's own, valid while it is.
struct FeatureLayoutEntry {
  const char* order = "";
  const char* name = "";
  DxdNodeRef key;
  UINT32 size = 0;
  UINT32 offset = 0;
  // How the value store keeps the value (its type, whether it is an option
  // index); an element size of 0 when not known.
  FeatureSlotDescriptor slot{};
  // The package of printer data that holds the value, when the entry came
  // from that package's fresh layout table; -1 for none.
  int package = -1;
};

class CDMLiteAccess : public IFeatureKeywordSource {
 public:
  // `featureArea` is the plug-in's private devmode inside `devmode` (values
  // lie 32 bytes after it). The core kind chooses the keyword map of core
  // features; without one the process-wide kind is used. Nothing is owned.
  CDMLiteAccess(HANDLE printer, CDeviceDescription_PlugIn* description, DEVMODEW* devmode, BYTE* featureArea,
                IPrintCoreHelper* coreHelper, DWORD coreKind);
  virtual ~CDMLiteAccess();
  CDMLiteAccess(const CDMLiteAccess&) = delete;
  CDMLiteAccess& operator=(const CDMLiteAccess&) = delete;

  // Builds the layouts of the private devmode, the printer data (with
  // `withUserData` the user's device settings too) and the public devmode.
  // Always true.
  virtual bool LoadFeatureLayouts(bool withUserData);
  // A locked feature's customised default or a public field, as a number.
  virtual HRESULT GetIntValue(const std::string& feature, INT32& value);
  // The feature's current option from the first place that holds it.
  virtual HRESULT GetOptionText(const std::string& feature, std::string& option);
  // S_FALSE, nothing changed, when customisation locks the feature to
  // another value. Writes public fields, core features and the private
  // devmode.
  virtual HRESULT SetIntValue(const std::string& feature, INT32 value);
  // Public fields and core features only.
  virtual HRESULT SetOptionText(const std::string& feature, const std::string& option);
  virtual HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& options);
  // Appends the feature's attribute value read from the description
  // ("*DefaultOption:", "*CustomizeFlag:", "*CustomizedDefault:" and the
  // keyword maps); on a customised driver "*DefaultOption:" answers the
  // customised default where the feature has one.
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override;
  // The keyword maps and "*DdmMap:" of an option; E_FAIL for any other.
  virtual HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                           const std::string& attribute, std::vector<std::string>& values);
  // The first value of the keyword at the description's top level.
  virtual HRESULT GetGlobalAttributeText(const std::string& keyword, std::string& text);
  virtual DEVMODEW* GetDevmode();
  // Whether the driver is a customised build; asked once per object.
  virtual bool IsCustomized();
  virtual HRESULT ReadFeatureAttribute(const std::string& feature, const std::string& attribute,
                                       std::vector<std::string>& values);

  // Points the access at another devmode and its private part; the layouts
  // stay.
  void SetDevmodes(DEVMODEW* devmode, BYTE* featureArea) {
    m_devmode = devmode;
    m_featureArea = featureArea;
  }
  // The core helper that core features are read and written through.
  void SetCoreHelper(IPrintCoreHelper* coreHelper) { m_coreHelper = coreHelper; }

  const std::vector<FeatureLayoutEntry>& GetDevmodeLayout() const { return m_devmodeLayout; }
  const std::vector<FeatureLayoutEntry>& GetPrinterDataLayout() const { return m_printerDataLayout; }
  const std::vector<FeatureLayoutEntry>& GetPublicLayout() const { return m_publicLayout; }

 protected:
  // For doubles that answer everything themselves.
  CDMLiteAccess() = default;

  DEVMODEW* m_devmode = nullptr;
  BYTE* m_featureArea = nullptr;

 private:
  // False when the table is missing, stale or any of its entries fails its
  // check: such a table is not used at all.
  bool ReadLayoutTable(int table, std::vector<FeatureLayoutEntry>& layout);
  // The value of a printer-data entry from its package, unmasked; false
  // when the entry has none or the package is missing or of another size
  // than its layout.
  bool ReadPackageOption(const FeatureLayoutEntry& entry, std::string& option);
  // The value at the entry's slot in `area`, as the value store reads it.
  bool ReadSlotText(const FeatureLayoutEntry& entry, const BYTE* area, std::string& option);
  void AddDescriptionLayouts(bool tablesFresh, bool withUserData);
  static const FeatureLayoutEntry* FindEntry(const std::vector<FeatureLayoutEntry>& layout,
                                             const std::string& feature);
  // The bytes of a devmode entry inside the private devmode; null when they
  // do not lie inside its Size and the devmode's driver extra.
  BYTE* ValueBytes(const FeatureLayoutEntry& entry);
  HRESULT GetLockedValue(const std::string& feature, std::string& value, bool& handled);
  bool IsValueAllowed(const std::string& feature, const std::string& value);
  HRESULT ReadPublicOption(const std::string& feature, std::string& option, bool& answered);
  HRESULT WritePublicOption(const std::string& feature, const std::string& option);
  HRESULT ReadDevmodeOption(const FeatureLayoutEntry& entry, std::string& option);
  HRESULT ReadMappedCoreOption(const std::string& feature, std::string& option);
  HRESULT WriteMappedCoreOption(const std::string& feature, const std::string& option);
  const char* CoreMapKeyword() const;
  DWORD DevmodeBytes() const;

  CDeviceDescription_PlugIn* m_description = nullptr;
  HANDLE m_printer = nullptr;
  IPrintCoreHelper* m_coreHelper = nullptr;
  DWORD m_coreKind = kCoreKindNotGiven;
  std::vector<FeatureLayoutEntry> m_devmodeLayout;
  std::vector<FeatureLayoutEntry> m_printerDataLayout;
  std::vector<FeatureLayoutEntry> m_publicLayout;
  BYTE m_customized = 0;
  BYTE m_customizedKnown = 0;
  // Per layout table: the data size its layout gives, and its package once
  // read (unmasked; empty when missing or of another size).
  struct Package {
    DWORD dataSize = 0;
    bool read = false;
    std::vector<BYTE> bytes;
  };
  Package m_packages[4];
};

}  // namespace Otpf
