#pragma once
// Form registration: the user picks a one-page print file that the driver
// made; the command strips the file's own header, wraps its page
// description in a fresh job header and trailer and spools the result as a
// raw job named after the form, with accounting credentials where the
// printer asks for them, and reports the job to the document-monitor client
// where there is one.

#include <windows.h>
#include "pf/common/UICommand.h"
#include "pf/ddm/JobInfoRecord.h"
#include "pf/jcl/FormFile.h"
#include "pf/jcl/PrintTimeServices.h"

namespace Otpf {

class IDataMgr;
class IDeviceModelMgr;

// The spooler side of the form job: the printer opened for it and whether
// a job may be running on it. Going out of scope with the printer still
// open aborts that job and closes the printer.
class CFormPrinter {
 public:
  CFormPrinter() = default;
  virtual ~CFormPrinter();
  CFormPrinter(const CFormPrinter&) = delete;
  CFormPrinter& operator=(const CFormPrinter&) = delete;

  HANDLE m_printer = nullptr;
  bool m_started = false;
};

class CUICmd_RegisterForm : public CUICommand {
 public:
  // The piece size of the body's copy.
  static constexpr DWORD kCopyPiece = 512;

  CUICmd_RegisterForm(IDataMgr* dataManager, HWND owner, LPCWSTR formPath);
  ~CUICmd_RegisterForm() override;

  // 1 when the form job was spooled, 0 otherwise; nothing is shown here.
  INT64 Execute() override;

  // The job's record as the header read it, and the credentials the command
  // holds (empty again once a job has ended), for diagnostics and tests.
  const CJobInfoRecord& GetJobRecord() const { return m_record; }
  const AccountCredentials& GetCredentials() const { return m_credentials; }

 private:
  // 0, or -1 on any failure (the spooler job is then aborted).
  int RunFormJob(COtFormFile& form);
  bool ObtainCredentials(IDeviceModelMgr* manager);
  void FillJobRecord(IDeviceModelMgr* manager, const WString& documentName);
  void WipeCredentials();

  IDataMgr* m_dataManager;
  HWND m_owner;
  WString m_formPath;
  bool m_credentialsObtained = false;
  CJobInfoRecord m_record;
  AccountCredentials m_credentials;
};

}  // namespace Otpf
