/*
 * Forwards each form operation to the matching winspool call on the handle in m_printer, so the
 * last SetPrinter decides which printer later calls reach.
 */
#include "pf/model/FormDBAccess.h"

namespace Otpf {

BOOL CFormDBAccess::AddForm(FORM_INFO_1W* form) { return AddFormW(m_printer, 1, reinterpret_cast<LPBYTE>(form)); }

BOOL CFormDBAccess::DeleteForm(LPWSTR name) { return DeleteFormW(m_printer, name); }

BOOL CFormDBAccess::EnumForms(BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) {
  return EnumFormsW(m_printer, 1, buffer, size, needed, returned);
}

BOOL CFormDBAccess::SetForm(LPWSTR name, FORM_INFO_1W* form) {
  return SetFormW(m_printer, name, 1, reinterpret_cast<LPBYTE>(form));
}

BOOL CFormDBAccess::GetForm(LPWSTR name, BYTE* buffer, DWORD size, DWORD* needed) {
  return GetFormW(m_printer, name, 1, buffer, size, needed);
}

void CFormDBAccess::SetPrinter(HANDLE printer) { m_printer = printer; }

bool CFormDBAccess::EnumFormInfos(std::vector<BYTE>& buffer, DWORD* count) {
  DWORD needed = 0;
  *count = 0;
  // This sizing call is expected to fail; what matters is the byte count left in needed, where
  // zero covers an empty list and a real failure alike.
  EnumForms(nullptr, 0, &needed, count);
  if (needed == 0) return false;
  buffer.assign(needed, 0);
  return EnumForms(buffer.data(), needed, &needed, count) != FALSE;
}

}  // namespace Otpf
