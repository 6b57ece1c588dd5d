#pragma once
// Where the values of the scopes live, by load and save mode:
//
//   class                              scope                      stores   fetches
//   CPreservation_Devmode              "OEMDM_MUST"               2        2
//   CPreservation_NonDev               "OEMDM"                    0 1 2 4  0 1 2 4 8
//   CPreservation_UserInfo_DocProp     "EXTERNAL"+DOC_PROPERTY    0 1      0 1 8
//   CPreservation_UserInfo_UserOnly    "EXTERNAL"+PRINTER_PROPERTY,
//                                      "EXTERNAL"+POPUP           0 1      1 8
//   CPreservation_Temp                 "TEMPORARY"                -        7
//
// Mode 0 is printer data, 1 the user's per-printer key, 2 the saved setting
// named by "SettingName", 4 the document-property file named by
// "DocPropFileName", 7 and 8 the description defaults. Every other mode
// stores and fetches nothing.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "pf/devmode/Preservation.h"

namespace Otpf {

// The devmode's own values live in its data area; the scope copies them
// into saved settings only.
//
// The devmode goes with every job and document and into the spooler's
// stores, so the slot of a "*Security: Encrypt" feature holds its value
// scrambled, as every store keeps such values; the scope's text reads and
// writes see the plain value. A value whose scrambled text does not fit its
// slot is refused. The scope's data areas always follow a private devmode
// head (the block holds the head and the whole data area), whose mark says
// whether the slots are scrambled yet (see OEM_PRIVATE_DEVMODE_HEAD).
class CPreservation_Devmode : public CPreservation {
 public:
  using CPreservation::CPreservation;

  bool StoreValue(DWORD mode, const std::string& name, const std::string& text) override;
  bool FetchValue(DWORD mode, const std::string& name, std::string& text) override;
  HRESULT GetFeatureText(BYTE* area, const char* name, std::string& text) override;
  HRESULT WriteEntryText(BYTE* area, CFeatureOnDevmode* entry, const char* text) override;

  // Each takes a private devmode block (head and data area) of `size`
  // bytes and touches only the slots that lie inside it; nothing while the
  // scope is not open.
  //
  // A block of an older build keeps its secrets plain: they are scrambled
  // in place and the block marked. A value too long to scramble into its
  // slot is dropped (left empty) rather than kept in clear. Nothing for a
  // marked block.
  void SecureSecrets(BYTE* privateDevmode, DWORD size);
  // Every secret's slot zeroed: for copies that leave the driver.
  void ZeroSecrets(BYTE* privateDevmode, DWORD size);
  // The block is secured; then each secret whose slot is all zero takes the
  // slot of `earlier`, a secured block of the same layout and size.
  void KeepSecrets(BYTE* privateDevmode, const BYTE* earlier, DWORD size);

  // The secrets are held aside from the devmode, which any application may
  // be handed (the spooler's stored devmodes, DocumentPropertiesW): a save
  // into printer data (mode 0) or the user's key (mode 1) keeps each secret
  // given or changed since the last one there, scrambled, with the user
  // information, and zeroes its slot in the attached area. A secret whose
  // slot is empty and that was not emptied here reads the value held aside:
  // in the user's key, else printer data (`SetAsideMode` 1, the default), or
  // printer data alone (0). False when a secret could not be kept (its slot
  // then stays as it was).
  bool HoldSecretsAside(DWORD mode);
  void SetAsideMode(DWORD mode) { m_asideMode = mode; }
  // By "*DMOrder:" text as unsigned bytes, stably; no entry sorts as "".
  void SortEntries(std::vector<FeatureSlotDescriptor>& descriptors) override;

 private:
  // The secrets' entries whose slots lie inside a block of `size` bytes.
  std::vector<CFeatureOnDevmode*> SecretsInside(DWORD size) const;
  // The scrambled text held aside for a secret.
  bool ReadAside(const std::string& name, std::string& scrambled);

  DWORD m_asideMode = kLoadModeUser;
  // Secrets written here since the last save that holds them aside.
  std::set<std::string> m_changedSecrets;
};

class CPreservation_NonDev : public CPreservation {
 public:
  using CPreservation::CPreservation;

  bool Open(CDeviceDescription_PlugIn* description, HANDLE printer, const char* keyword, const char* featureType,
            const char* featureProperty, bool writeCache) override;
  void LoadValues(HANDLE printer, DWORD mode, DWORD eventKind) override;
  bool StoreValue(DWORD mode, const std::string& name, const std::string& text) override;
  bool FetchValue(DWORD mode, const std::string& name, std::string& text) override;
  // With "PrinterPreference" "True" the user's "NonDev" values; otherwise,
  // and for a name missing there, printer data.
  bool ReadUserString(const WString& subKey, const WString& name, WString& text) override;
  // "SpecialPagesSummary" is kept as the binary "SpecialPagesSummary_Ex".
  bool ReadPrinterDataString(const WString& subKey, const WString& name, WString& text) override;
  bool WritePrinterDataString(const WString& subKey, const WString& name, const WString& text) override;
  virtual bool LoadNonDev();

 private:
  // A new description: the special-pages string becomes its binary value.
  void MoveSpecialPagesSummary();

  std::map<WString, WString> m_userValues;
};

class CPreservation_UserInfo_DocProp : public CPreservation {
 public:
  using CPreservation::CPreservation;

  bool StoreValue(DWORD mode, const std::string& name, const std::string& text) override;
  bool FetchValue(DWORD mode, const std::string& name, std::string& text) override;
};

class CPreservation_UserInfo_UserOnly : public CPreservation {
 public:
  using CPreservation::CPreservation;

  bool StoreValue(DWORD mode, const std::string& name, const std::string& text) override;
  bool FetchValue(DWORD mode, const std::string& name, std::string& text) override;
};

// Values that start from the description defaults and live only in the
// scope's own block.
class CPreservation_Temp : public CPreservation {
 public:
  using CPreservation::CPreservation;

  bool StoreValue(DWORD mode, const std::string& name, const std::string& text) override;
  bool FetchValue(DWORD mode, const std::string& name, std::string& text) override;
};

// Models whose "MailNotify" was once kept among the "NonDev" values.
bool IsMailNotifyNonDevModel(WORD modelId);

}  // namespace Otpf
