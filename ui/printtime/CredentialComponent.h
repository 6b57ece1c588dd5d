#pragma once
// The outside credential component: a COM class of the accounting tool
// that shows its own dialog for the fields it is told to show and answers
// what the user typed. Two generations exist; the first is tried first.
// Texts are narrow; lists are zero-ended strings closed by an empty one.

#include <objbase.h>

namespace Otui {

// The first generation: user ID, password, account ID and domain.
// {8970D370-46AA-4BA5-807D-625599B5D5FF} / {5DC6B71B-245B-4CDE-B71C-FB79DC7AD14F}
inline constexpr CLSID kCredentialClassFirst = {
    0x8970D370, 0x46AA, 0x4BA5, {0x80, 0x7D, 0x62, 0x55, 0x99, 0xB5, 0xD5, 0xFF}};
inline constexpr IID kCredentialInterfaceFirst = {
    0x5DC6B71B, 0x245B, 0x4CDE, {0xB7, 0x1C, 0xFB, 0x79, 0xDC, 0x7A, 0xD1, 0x4F}};
// The second generation: user ID, password and account ID.
// {F2A5AEC9-686E-4C95-BD6D-DD58DD40E3A7} / {F8CEAD2F-BF3E-4DA0-A961-297414CFCA4C}
inline constexpr CLSID kCredentialClassSecond = {
    0xF2A5AEC9, 0x686E, 0x4C95, {0xBD, 0x6D, 0xDD, 0x58, 0xDD, 0x40, 0xE3, 0xA7}};
inline constexpr IID kCredentialInterfaceSecond = {
    0xF8CEAD2F, 0xBF3E, 0x4DA0, {0xA9, 0x61, 0x29, 0x74, 0x14, 0xCF, 0xCA, 0x4C}};

// `Show` answers.
inline constexpr LONG kCredentialConfirmed = 0;
inline constexpr LONG kCredentialCancelled = 1;
// The answer buffer's bytes.
inline constexpr DWORD kCredentialAnswerBytes = 1024;

// Both generations' methods after IUnknown's, in this order.
struct ICredentialComponent : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetParameter(LONG value) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved() = 0;
  // 0 when the field is taken.
  virtual HRESULT STDMETHODCALLTYPE DefineField(LPCSTR name, LPCSTR attributes) = 0;
  // The answer: "NAME=VALUE" strings, closed by an empty one.
  virtual LONG STDMETHODCALLTYPE Show(HWND owner, LPCSTR fields, LPSTR answer, DWORD answerBytes) = 0;
};

}  // namespace Otui
