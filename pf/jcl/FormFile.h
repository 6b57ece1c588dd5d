#pragma once
// A form file: a one-page print file that the driver made earlier, which a
// form-registration job sends again between a fresh job header and trailer.
// Locating its body finds where the file's own header ends (its language
// line) and where its page description ends (the last universal exit
// language sequence), or that the file carries its own job summary and
// trailer, in which case the body runs to its end.

#include <windows.h>
#include "pf/common/OtFile.h"

namespace Otpf {

enum FormBodyKind : int {
  kFormBodyNone = 0,
  kFormBodyPrinterLanguage = 1,  // the header ended with "@PL>"
  kFormBodyEnterLanguage = 2,    // with "@PJL ENTER LANGUAGE="
  kFormBodyWithSummary = 3,      // the file ends with its own job summary
};

class COtFormFile : public COtFile {
 public:
  // The longest line the header may hold (a line feed, or CR LF, follows it),
  // and how far from the end the exit sequence is looked for.
  static constexpr DWORD kMaxLine = 2048;
  static constexpr DWORD kTailWindow = 2048;

  COtFormFile() = default;
  ~COtFormFile() override = default;

  // Keeps the path and opens the file (mode 0 reads); the extension is kept
  // when it opened.
  virtual bool OpenForm(LPCWSTR path, int mode, LPCWSTR extension);
  // The file name without its folder, and without the extension where the
  // extension's last occurrence begins 4 characters before the end.
  WString GetFormName() const;
  // Fills the body kind, start, end mark and the file size; false when the
  // file does not have the shape of a print file of the driver or its body
  // is empty. A located body has GetBodyStart() < GetSendEnd() <= size.
  bool LocateBody();

  int GetBodyKind() const { return m_bodyKind; }
  DWORD GetFileSize() const { return m_fileSize; }
  DWORD GetBodyStart() const { return m_bodyStart; }
  DWORD GetBodyEnd() const { return m_bodyEndMark; }
  // Where the bytes to send end: the end mark, or the file's end for kind 3.
  DWORD GetSendEnd() const { return m_bodyKind == kFormBodyWithSummary ? m_fileSize : m_bodyEndMark; }
  const WString& GetPath() const { return m_path; }
  const WString& GetExtension() const { return m_extension; }

 private:
  bool FindLanguageLine();
  bool FindBodyEnd();

  WString m_path;
  int m_bodyKind = kFormBodyNone;
  DWORD m_fileSize = 0;
  DWORD m_bodyStart = 0;
  DWORD m_bodyEndMark = 0;
  WString m_extension;
};

}  // namespace Otpf
