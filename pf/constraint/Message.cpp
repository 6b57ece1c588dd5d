/*
 * Collects a caption and paragraphs, expands the inserts of each paragraph separately, and shows
 * the joined text in a box. Caption and paragraphs must be set before showing, since the text is
 * built at that moment. The data manager is a raw pointer that is not deleted here; when it is
 * null, loading a caption fails and a paragraph loaded by id stays empty.
 */
#include "pf/constraint/Message.h"

#include <algorithm>

#include <shlwapi.h>
#include "pf/model/DataMgr.h"

namespace Otpf {

namespace {

// The shell exports its check-box box by ordinal only.
constexpr WORD kSHMessageBoxCheckWOrdinal = 191;
using SHMessageBoxCheckWFn = int (*)(HWND, LPCWSTR, LPCWSTR, UINT, int, LPCWSTR);

// The highest insert number ("%1" to "%99") the text names, read as the
// formatter reads it: "%" and up to two digits; any other "%x" pair is an
// escape and names none.
size_t HighestInsert(const WString& text) {
  size_t highest = 0;
  for (size_t pos = 0; pos + 1 < text.size(); ++pos) {
    if (text[pos] != u'%') continue;
    size_t end = pos + 1;
    size_t number = 0;
    while (end < text.size() && end < pos + 3 && text[end] >= u'0' && text[end] <= u'9')
      number = number * 10 + static_cast<size_t>(text[end++] - u'0');
    if (number > highest) highest = number;
    // Jumps to the last character consumed, and the loop then steps past it. In "%%1" the second
    // "%" is skipped, so the "1" is plain text; "%123" counts as insert 12 followed by "3".
    pos = end > pos + 1 ? end - 1 : pos + 1;
  }
  return highest;
}

WString SystemFolderModule(const WCHAR* fileName) {
  WCHAR folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  // Zero means failure, and a length of MAX_PATH or more means the folder did not fit; the empty
  // result makes the caller give up.
  if (length == 0 || length >= MAX_PATH) return {};
  return WString(folder, length) + W("\\") + fileName;
}

}  // namespace

WString FormatMessagePart(const MessagePart& part) {
  // Without arguments the text bypasses the formatter, so "%1" or "%%" in it stays exactly as
  // written.
  if (part.arguments.empty()) return part.text;
  // Every insert the text names reads a pointer of the array, so the array
  // reaches the highest one; inserts without an argument show empty.
  static const WCHAR kEmpty[] = W("");
  // The pointers refer to the strings in `part`, which must stay unchanged until the call returns.
  // One argument with a text naming "%3" gives three pointers, the last two to the empty text.
  std::vector<DWORD_PTR> pointers;
  pointers.reserve(std::max(part.arguments.size(), HighestInsert(part.text)));
  for (const WString& argument : part.arguments) pointers.push_back(reinterpret_cast<DWORD_PTR>(argument.c_str()));
  while (pointers.size() < HighestInsert(part.text)) pointers.push_back(reinterpret_cast<DWORD_PTR>(kEmpty));
  // With the allocate flag the formatter stores the address of its own buffer here, hence the
  // cast; the text is copied out before LocalFree releases it.
  LPWSTR buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                     part.text.c_str(), 0, 0, reinterpret_cast<LPWSTR>(&buffer), 0,
                     reinterpret_cast<va_list*>(pointers.data()));
  WString formatted;
  if (length != 0 && buffer != nullptr) formatted.assign(buffer, length);
  if (buffer != nullptr) LocalFree(buffer);
  return formatted;
}

CMessage::CMessage(IDataMgr* dataMgr, const WString& stringModules, HWND ownerWindow, UINT style)
    : m_dataMgr(dataMgr), m_stringModules(stringModules), m_ownerWindow(ownerWindow), m_style(style) {}

CMessage::~CMessage() = default;

void CMessage::SetCaption(const WString& caption) { m_caption = caption; }

bool CMessage::LoadCaption(UINT id) {
  return m_dataMgr != nullptr && m_dataMgr->LoadStringFromList(m_stringModules, id, m_caption);
}

void CMessage::AddText(const WString& text, const std::vector<WString>& arguments) {
  m_parts.push_back(MessagePart{text, arguments});
}

void CMessage::AddTextById(UINT id, const std::vector<WString>& arguments) {
  MessagePart part{{}, arguments};
  if (m_dataMgr != nullptr) m_dataMgr->LoadStringFromList(m_stringModules, id, part.text);
  m_parts.push_back(std::move(part));
}

WString CMessage::BuildText() const {
  WString text;
  for (const MessagePart& part : m_parts) text += FormatMessagePart(part);
  return text;
}

// The temporary text lives until the whole expression ends, so its pointer stays valid while the
// box is open.
int CMessage::Show() { return MessageBoxW(m_ownerWindow, BuildText().c_str(), m_caption.c_str(), m_style); }

int CMessage::ShowWithCheck(int defaultResult, const WString& valueName) {
  const WString text = BuildText() + W("\n");
  const WString path = SystemFolderModule(W("shlwapi.dll"));
  HMODULE shell = path.empty() ? nullptr : LoadLibraryW(path.c_str());
  if (shell == nullptr) return 0;
  int result = 0;
  const auto show =
      pal::ProcCast<SHMessageBoxCheckWFn>(GetProcAddress(shell, MAKEINTRESOURCEA(kSHMessageBoxCheckWOrdinal)));
  if (show != nullptr) result = show(m_ownerWindow, text.c_str(), m_caption.c_str(), m_style, defaultResult,
                                     valueName.c_str());
  // The function pointer is valid only while the library is loaded, so this follows the call. A
  // failed load or lookup gives 0, not `defaultResult`.
  FreeLibrary(shell);
  return result;
}

}  // namespace Otpf
