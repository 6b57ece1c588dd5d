#pragma once
// The document-properties hand-off files of a printer's document sheet: a
// temporary file per sheet that keeps its settings, recorded in the user's
// registry ("TempFile" below the description's base key) with the window
// that owns it, and removed once its owner is gone and the file about five
// days old.

#include <map>

#include <windows.h>

namespace Otui {

// One recorded file: its owner's top-level window and that window's
// instance handle when the file was made.
struct DocPropFileEntry {
  HWND window = nullptr;
  ULONG_PTR instance = 0;
};

class CDocPropFile {
 public:
  explicit CDocPropFile(HANDLE printer);
  virtual ~CDocPropFile() = default;

  // A new empty file in the temporary folder, recorded for the owner's
  // top-level window; empty when none could be made and recorded.
  virtual WString CreateTempFile(HWND owner);
  // Deletes the files whose owner is gone (or whose window handle now
  // belongs to another program) and that are old enough, with their
  // records. A record that names no hand-off file of the temporary folder is
  // dropped, its file untouched.
  virtual void RemoveStaleFiles();

  // Whether `path` is a file this user recorded, in the temporary folder,
  // of the hand-off name form.
  bool IsRegistered(const WString& path);

  const WString& KeyPath() const { return m_key; }

 private:
  bool RegisterFile(const WString& path, HWND owner);
  bool UnregisterFile(const WString& path);
  bool LoadEntries(std::map<WString, DocPropFileEntry>& entries);

  WString m_key;
};

// The hand-off name: "ot", one to four hexadecimal digits, ".TMP" (any case).
bool IsDocPropFileName(const WString& fileName);

// A last-write time whose high word lies more than this many steps behind
// the clock's (each 2^32 units of 100 ns) is old enough: about five days.
inline constexpr DWORD kStaleHighWordSteps = 1000;

}  // namespace Otui
