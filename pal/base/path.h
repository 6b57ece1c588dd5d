#pragma once
// Windows path syntax, without touching any file system: parsing and
// normalising a path as GetFullPathNameW does, file-name rules, name
// comparison without regard to case, and FindFirstFile's wildcards.

#include <vector>

#include <wintypes.h>

namespace pal::path {

enum class Form {
  Drive,   // C:\a\b
  Unc,     // \\server\share\a
  Device,  // \\.\pipe\x, \\?\GLOBALROOT\...: never a file of the machine
};

// A full path: its root and the components below it, with "." and ".."
// resolved ("..": never above the root, as Windows keeps it there).
struct FullPath {
  Form form = Form::Drive;
  WCHAR drive = u'C';  // upper case
  WString root;        // "\\server\share" (Unc) or the device prefix (Device)
  std::vector<WString> parts;
  bool trailingSeparator = false;
};

bool IsSeparator(WCHAR c);

// Resolves `text` against `currentDirectory` (a full path such as
// "C:\Users\x"): "C:\a", "\a" (on the current drive), "C:a" (drive-relative:
// below the current directory when it is on drive C, else from C:\), "a",
// "\\?\C:\a", "\\.\C:\a", "\\server\share\a", "\\?\UNC\server\share\a"; "\"
// and "/" both separate. Trailing dots and spaces of each component are
// dropped as Win32 drops them (not for "\\?\" paths). Returns false for an
// empty text.
bool Resolve(WStringView text, WStringView currentDirectory, FullPath& out);

// The text of a full path: "C:\" for a drive root, "C:\a\b", a trailing "\"
// kept when the input had one.
WString Format(const FullPath& path);

// True for a component that Windows accepts as a file name: no control
// character and none of < > : " / \ | ? * (the wildcards * and ? are let
// through when allowed).
bool IsValidName(WStringView name, bool allowWildcards);
bool HasWildcard(WStringView name);

// Upper-case form of one code point, as Windows compares file names.
char32_t ToUpper(char32_t c);
bool EqualNoCase(WStringView a, WStringView b);
bool StartsWithNoCase(WStringView text, WStringView prefix);
// Ordinal comparison of the upper-case forms (<0, 0, >0): the order in which
// an NTFS folder lists its names.
int CompareNoCase(WStringView a, WStringView b);

// FindFirstFile's patterns, without regard to case: "*" matches any run of
// characters, "?" exactly one; "*.*" matches every name, and a pattern ending
// in ".*" also matches the name without that extension ("a.*" matches "a").
bool MatchesWildcard(WStringView pattern, WStringView name);

}  // namespace pal::path
