#pragma once
// Whether the installed driver is a build customised for a site: the
// description says so ("*PDCTID:", the id of the customisation tool, or
// "*CustomizedDriver:" True), and the answer is kept in the printer's data
// ("CustomizedDriver") for code that has no description at hand. On a
// customised driver a user may not choose an option that would break a
// feature's customised lock.

#include <string>

#include <windows.h>

namespace Otpf {

class CDMLiteAccess;
class IDataMgr;
class IDeviceModelMgr;

class CDriverCustomizeInfo {
 public:
  // Customisation kinds, as kept in printer data.
  static constexpr DWORD kNotCustomized = 0;
  static constexpr DWORD kCustomizedByTool = 1;  // the description names a customisation-tool id
  static constexpr DWORD kCustomizedBuild = 2;

  // Reads the description through the manager or, without one, the light
  // access; with neither, the printer data. None of them is owned.
  CDriverCustomizeInfo(IDeviceModelMgr* manager, CDMLiteAccess* liteAccess, HANDLE printer);
  virtual ~CDriverCustomizeInfo();
  CDriverCustomizeInfo(const CDriverCustomizeInfo&) = delete;
  CDriverCustomizeInfo& operator=(const CDriverCustomizeInfo&) = delete;

  // True when the kind is not kNotCustomized; loads on first use. `known`
  // (may be null) tells whether the kind could be obtained.
  bool IsCustomized(bool* known = nullptr);
  // Writes the kind to the printer data value "CustomizedDriver" (loading
  // it first); false when it cannot be obtained or written.
  bool Save();
  // Obtains the kind; false, and the object still unloaded, only when the
  // printer data had to be read and could not be. A failed load is retried
  // on the next question.
  bool Load();
  // A top-level text of the description through the manager or the light
  // access; E_FAIL with neither.
  HRESULT GetDescriptionValue(const std::string& keyword, std::string& text);

  DWORD GetKind() const { return m_kind; }

 private:
  IDeviceModelMgr* m_manager;
  CDMLiteAccess* m_liteAccess;
  HANDLE m_printer;
  bool m_loaded = false;
  DWORD m_kind = kNotCustomized;
};

// Whether the user may choose the option: always on a driver that is not
// customised (or whose customisation cannot be obtained) and for the
// current option; otherwise not when the choice, the constraints it runs
// into, or the changes that would resolve them move a locked feature off its
// customised default.
bool IsOptionAllowedByCustomization(IDataMgr* dataMgr, const std::string& feature, const std::string& option);

}  // namespace Otpf
