#pragma once
// The copies that the escape interface object keeps of settings with stores
// of their own (font substitution table, default and user watermark lists,
// security-marking blob), filled when the object opens and written back only
// when it saves, and the smaller services its requests use: the temporary
// document-property file, the capability refresh and the device-configuration
// query. The escape object owns one and attaches its manager and printer.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>
#include "pf/ddm/DeviceSettingServices.h"
#include "pf/ddm/Watermark.h"

namespace Otpf {

class IDataMgr;
class IDeviceModelMgr;

// ANSI TrueType face -> ANSI device font.
using EscapeFontList = std::map<std::string, std::string>;
// ANSI name -> record.
using EscapeWatermarkList = std::map<std::string, WatermarkRecord>;

// Where the store finds the objects of other subsystems; tests give doubles.
struct EscapeStoreSources {
  // The watermark stores of the manager's description.
  std::function<std::shared_ptr<CWaterMarkPreDef>(IDataMgr&)> predefined = &CWaterMarkPreDef::ForDescription;
  std::function<std::shared_ptr<CWaterMarkUserDef>(IDataMgr&)> user = &CWaterMarkUserDef::ForDescription;
  // Members left empty come from the registered services (GetDeviceSettingServices).
  DeviceSettingServices services;
};

// Copy of the watermark features kept across a walk over the lists.
class CWatermarkBackup {
 public:
  explicit CWatermarkBackup(IDeviceModelMgr& manager) : m_manager(manager) {}
  // The current record and "wmName"; false when the record cannot be read.
  bool Backup();
  // Writes them back; nothing when no backup was made.
  void Restore();
  bool IsSaved() const { return m_saved; }

 private:
  IDeviceModelMgr& m_manager;
  WatermarkRecord m_record{};
  std::string m_name;
  bool m_saved = false;
};

// The operations are virtual so that tests of the escape object can stand a
// double in for the stores.
class CDdmEscapeStore {
 public:
  // Request results shared with the escape object.
  static constexpr LONG kDone = 1;
  static constexpr LONG kFailure = -10;
  static constexpr LONG kNameNotInList = -22;
  static constexpr LONG kPrinterNotOpened = -26;
  static constexpr LONG kNoAddress = -28;
  // The query request: address at 0, community at this offset.
  static constexpr DWORD kCommunityOffset = 512;

  CDdmEscapeStore() = default;
  explicit CDdmEscapeStore(EscapeStoreSources sources) : m_sources(std::move(sources)) {}
  // Deletes the temporary document-property file when one was made.
  virtual ~CDdmEscapeStore();
  CDdmEscapeStore(const CDdmEscapeStore&) = delete;
  CDdmEscapeStore& operator=(const CDdmEscapeStore&) = delete;

  // The escape object's manager (not owned), printer and scope (0 the
  // user's settings, 1 the printer's defaults). Call before the loads.
  virtual void Attach(IDeviceModelMgr* manager, HANDLE printer, DWORD scope);

  // Opening.
  virtual bool LoadFontSubstitutionList();
  virtual bool LoadWatermarkLists();
  virtual bool LoadSecurityMarkingCopy();
  // Saving.
  virtual bool SaveFontSubstitutionList(HANDLE printer);
  virtual bool SaveUserWatermarks();
  virtual bool SaveSecurityMarkingCopy();
  // Refreshes DC_PAPERS, DC_BINS, DC_MAXEXTENT, DC_COLLATE, DC_DUPLEX and
  // DC_STAPLE into printer data (bit 0 of the flags) or the user's copy.
  virtual void RefreshDeviceCapsFor(HANDLE printer, bool postScript, DWORD requestFlags);

  // List requests: they change only the copies; 1, -22 or -10.
  virtual LONG SelectWatermark(const std::string& name);
  virtual LONG AddUserWatermark(const std::string& name);
  virtual LONG DeleteUserWatermark(const std::string& name);

  // UTF-8 path of the object's document-property file, made on first use
  // (empty when none could be made).
  virtual std::string GetTemporaryFilePath();

  // The query request's data (`size` bytes): the address zero-terminated
  // before kCommunityOffset, the community zero-terminated after it and
  // before the end. 1, -10, -26 or -27 to -34.
  virtual LONG QueryDeviceConfigurationRequest(const BYTE* data, DWORD size, bool postScript);

  // The copies, for the escape object's own requests.
  EscapeFontList& FontSubstitutions() { return m_fonts; }
  EscapeWatermarkList& DefaultWatermarks() { return m_defaultWatermarks; }
  EscapeWatermarkList& UserWatermarks() { return m_userWatermarks; }
  std::vector<BYTE>& SecurityMarkingCopy() { return m_securityMarking; }

 private:
  std::shared_ptr<CWaterMarkPreDef> Predefined(IDataMgr& dataMgr);
  std::shared_ptr<CWaterMarkUserDef> UserStore(IDataMgr& dataMgr);
  DeviceSettingServices Services() const;

  EscapeStoreSources m_sources;
  IDeviceModelMgr* m_manager = nullptr;
  HANDLE m_printer = nullptr;
  DWORD m_scope = 0;
  EscapeFontList m_fonts;
  EscapeWatermarkList m_defaultWatermarks;
  EscapeWatermarkList m_userWatermarks;
  std::vector<BYTE> m_securityMarking;
  WString m_temporaryFile;
};

}  // namespace Otpf
