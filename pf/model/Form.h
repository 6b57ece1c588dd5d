#pragma once
// Paper forms from two stores behind a front that each device model manager
// owns (CManagerForms), bound to that manager's printer and description:
// - common forms: the spooler's forms database, shared by every user and
//   printer; the driver changes its custom forms there when the user may;
// - local forms: the current user's custom forms under the driver's base key
//   ("CustomForms", one subkey per form named by the WideToHex form of its
//   name, holding "FormLength", "FormWidth" and "FormPaperType").
// The description's "*MaxCommonForm:" and "*MaxLocalForm:" bound how many
// forms each store shows. Every operation of a front runs under one
// process-wide, re-entrant lock, as the fronts of a process share the
// spooler's forms and the user's keys; the stores take none.

#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/common/CurrentUserRegAccess.h"
#include "pf/common/LocaleHelpers.h"
#include "pf/model/FormDBAccess.h"
#include "pf/model/PaperFormRecord.h"

namespace Otpf {

class IDataMgr;
class IDeviceModelMgr;

class CAbstractForm {
 public:
  CAbstractForm(HANDLE printer, DWORD kind, DWORD limit, WString decimalComma);
  virtual ~CAbstractForm() = default;

  virtual bool AddForm(PaperFormRecord& record) = 0;
  virtual bool UpdateForm(PaperFormRecord& record) = 0;
  virtual bool DeleteForm(PaperFormRecord& record) = 0;
  // The first shown form with exactly that name, copied out.
  virtual bool FindByName(const WString& name, PaperFormRecord& record);
  virtual bool FindByKey(const std::string& key, PaperFormRecord& record);
  // Appends the list that GetFormList names.
  virtual bool GetForms(std::vector<PaperFormRecord>& forms, bool other);
  virtual bool OwnsForm(const PaperFormRecord& record);
  virtual bool Reload() = 0;
  virtual bool IsFormNameUsed(const WString& name, DWORD kind, DWORD& flags) = 0;
  virtual bool CanModifyForm(const PaperFormRecord& record, DWORD accessLevel) = 0;
  virtual void SetPrinter(HANDLE printer);
  virtual void SetDecimalComma(const WString& text);
  // The shown forms (the base has no other list).
  virtual std::vector<PaperFormRecord>& GetFormList(bool other);
  virtual void SetFormList(const std::vector<PaperFormRecord>& forms);
  virtual std::string MakeFormKey(DWORD number) = 0;
  virtual DWORD GetLimit();
  virtual const WString& GetDecimalComma();
  // How many stored forms the last reload passed over because it could not
  // read them (a key name the registry does not allow, a name no form may
  // have, a missing size).
  DWORD GetUnreadableCount() const { return m_unreadable; }

 protected:
  // Makes the records' display texts (name and size in the user's units)
  // for one reload.
  CPaperSizeTexts DisplayTexts();

  std::vector<PaperFormRecord> m_forms;
  HANDLE m_printer;
  WString m_decimalComma;
  DWORD m_kind;
  DWORD m_limit;
  DWORD m_unreadable = 0;
};

class CFormCommon : public CAbstractForm {
 public:
  // Loads the driver's form names from the printer's string module.
  CFormCommon(HANDLE printer, DWORD limit, WString decimalComma);

  bool AddForm(PaperFormRecord& record) override;
  bool UpdateForm(PaperFormRecord& record) override;
  bool DeleteForm(PaperFormRecord& record) override;
  bool Reload() override;
  // Asks the spooler afresh; names compare without regard to case.
  bool IsFormNameUsed(const WString& name, DWORD kind, DWORD& flags) override;
  bool CanModifyForm(const PaperFormRecord& record, DWORD accessLevel) override;
  void SetPrinter(HANDLE printer) override;
  // The forms not shown when `other` is set, else the shown ones.
  std::vector<PaperFormRecord>& GetFormList(bool other) override;
  std::string MakeFormKey(DWORD number) override;

  // String ids of the printer forms that the driver treats as its own.
  static constexpr UINT kFirstDriverFormId = 20110;
  static constexpr UINT kDriverFormCount = 20;

 private:
  // The spooler's forms, in its order; false when it has none or fails.
  bool FetchForms(std::vector<PaperFormRecord>& forms);
  bool IsDriverForm(const WString& name) const;

  std::vector<PaperFormRecord> m_otherForms;
  std::unique_ptr<CFormDBAccess> m_database;
  std::vector<WString> m_driverFormNames;
};

class CFormLocal : public CAbstractForm {
 public:
  CFormLocal(HANDLE printer, DWORD limit, WString decimalComma);

  // Adding and changing are one write of the three values.
  bool AddForm(PaperFormRecord& record) override;
  bool UpdateForm(PaperFormRecord& record) override;
  bool DeleteForm(PaperFormRecord& record) override;
  bool Reload() override;
  // Only among the shown local forms, exactly.
  bool IsFormNameUsed(const WString& name, DWORD kind, DWORD& flags) override;
  bool CanModifyForm(const PaperFormRecord& record, DWORD accessLevel) override;
  std::string MakeFormKey(DWORD number) override;

  // A REG_DWORD value of a key under HKEY_CURRENT_USER.
  static bool WriteFormDword(const WString& keyPath, LPCWSTR valueName, DWORD value);
  static bool ReadFormDword(const WString& keyPath, LPCWSTR valueName, DWORD& value);

 private:
  WString m_keyPath;  // base key\CustomForms
  std::unique_ptr<CCurrentUserRegAccess> m_registry;
};

class CForm {
 public:
  // The manager's own front, bound to it (IDeviceModelMgr::GetForms); null
  // without a manager or for one that keeps no forms.
  static CForm* Of(IDeviceModelMgr* manager);
  // For tests: the next front that is asked probes the access level again.
  static void ForgetAccessLevel();

  CForm() = default;
  virtual ~CForm();

  // A name that no store keeps whole (see HexKeyNameProblem) is refused
  // with ERROR_INVALID_FORM_NAME.
  virtual bool AddForm(PaperFormRecord& record);
  virtual bool UpdateForm(PaperFormRecord& record);
  virtual bool DeleteForm(PaperFormRecord& record);
  virtual bool Reload();
  virtual bool FindFormByName(const WString& name, DWORD kind, PaperFormRecord& record);
  virtual bool FindFormByKey(const std::string& key, PaperFormRecord& record);
  // Flag value 2: the common forms (the other ones when `other` is set);
  // then flag value 1: the local forms.
  virtual bool EnumForms(std::vector<PaperFormRecord>& forms, DWORD flags, bool other);
  virtual bool IsFormNameUsed(const WString& name, DWORD kind, DWORD& flags);
  virtual bool CanModifyForm(const PaperFormRecord& record, DWORD accessLevel);
  // 1: only local forms may change; 2: common forms may be added but not
  // changed; 3: common forms may be changed. Probed once per process: the
  // rights are the process user's on the machine's one forms database,
  // whichever printer asks, and the probe writes a form there.
  virtual DWORD CanAccessFormDatabase();
  virtual size_t CountLocalForms();
  virtual size_t CountCommonForms();
  // The user's forms that the last reload could not read and passed over.
  virtual DWORD CountUnreadableLocalForms();
  virtual DWORD GetMaxLocalForms(IDataMgr* dataMgr);
  virtual DWORD GetMaxCommonForms(IDataMgr* dataMgr);
  // Takes the manager's printer (opened anew, for administration when the
  // user may) and decimal-comma text; makes and loads the stores once.
  virtual void Init(IDeviceModelMgr* manager);

  static constexpr DWORD kEnumLocal = 1;
  static constexpr DWORD kEnumCommon = 2;

 private:
  CAbstractForm* StoreOf(DWORD kind);

  std::vector<std::unique_ptr<CAbstractForm>> m_stores;
  HANDLE m_printer = nullptr;  // owned
  HANDLE m_managerPrinter = nullptr;  // the handle m_printer was opened for
};

// The forms front of one manager: made at its first use with the limits of
// the manager's description, bound again at every use (the manager's printer
// and decimal comma may change), gone with the manager. A copy of a manager
// starts without one.
class CManagerForms {
 public:
  CManagerForms() = default;
  CManagerForms(const CManagerForms&) {}
  CManagerForms& operator=(const CManagerForms&) { return *this; }

  CForm* Get(IDeviceModelMgr* manager);

 private:
  std::unique_ptr<CForm> m_front;
};

}  // namespace Otpf
