#pragma once
// The spooler's forms database through one printer handle (borrowed, never
// closed here). Each operation passes its arguments to the spooler's level-1
// form call and answers its result; the reason of a failure stays in the
// thread's last error.

#include <vector>

#include <windows.h>
#include <winspool.h>

namespace Otpf {

class CFormDBAccess {
 public:
  explicit CFormDBAccess(HANDLE printer) : m_printer(printer) {}

  virtual BOOL AddForm(FORM_INFO_1W* form);
  virtual BOOL DeleteForm(LPWSTR name);
  virtual BOOL EnumForms(BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned);
  virtual BOOL SetForm(LPWSTR name, FORM_INFO_1W* form);
  virtual BOOL GetForm(LPWSTR name, BYTE* buffer, DWORD size, DWORD* needed);
  virtual void SetPrinter(HANDLE printer);

  virtual ~CFormDBAccess() = default;

  // Every form as level-1 records: `buffer` holds `*count` FORM_INFO_1W in
  // the spooler's order. False when the spooler fails or lists none.
  bool EnumFormInfos(std::vector<BYTE>& buffer, DWORD* count);

 private:
  HANDLE m_printer;
};

}  // namespace Otpf
