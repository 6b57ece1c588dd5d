/*
 * Parses Windows paths as plain text and validates, compares and matches file names, without
 * asking a file system. Resolve sorts its input into a drive, share or device path, splits it, and
 * lets Append work "." and ".." into a FullPath, which Format turns back into text. Comparison,
 * prefix test and wildcards share one folding, ToUpper on whole code points, so they agree on
 * which letters are the same. The only lasting state is the locale behind ToUpper, created when
 * first needed.
 */
#include "pal/base/path.h"

#include <locale.h>
#include <wctype.h>

#include "pal/base/utf.h"

namespace pal::path {

namespace {

bool IsLetter(WCHAR c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Needs no locale, which is enough for drive letters and the "UNC" marker.
WCHAR UpperAscii(WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - u'a' + u'A') : c; }

// Splits into components, "\" and "/" both separating.
std::vector<WString> Split(WStringView text) {
  // Every file call maps a path: each component is copied once.
  std::vector<WString> parts;
  size_t start = 0;
  // Runs one step past the last character, so the end of the text closes the final component as a
  // separator would. Empty runs are skipped: "a\\b" with a doubled separator gives just "a" and
  // "b".
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !IsSeparator(text[i])) continue;
    if (i > start) parts.emplace_back(text.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

// Win32 drops trailing dots and spaces of a name ("a." is "a"); a name made of
// nothing else (other than "." and "..") is left as it is.
void TrimName(WString& name) {
  size_t end = name.size();
  while (end > 0 && (name[end - 1] == u'.' || name[end - 1] == u' ')) --end;
  // For "..." the count reaches 0 and the name stays whole, so trimming cannot produce an empty
  // component.
  if (end > 0) name.resize(end);
}

// Works on top of what out.parts already holds, which is how a relative path climbs out of the
// current directory: [Users, me] followed by "..\x" becomes [Users, x]. A ".." with nothing left
// to remove is dropped. The strings in parts are moved from.
void Append(FullPath& out, std::vector<WString>&& parts, bool verbatim) {
  out.parts.reserve(out.parts.size() + parts.size());
  for (WString& part : parts) {
    if (part == u".") continue;
    if (part == u"..") {
      if (!out.parts.empty()) out.parts.pop_back();
      continue;
    }
    // A verbatim path keeps its trailing dots and spaces, although its "." and ".." components are
    // resolved above all the same.
    if (!verbatim) TrimName(part);
    out.parts.push_back(std::move(part));
  }
}

// "C:" + rest, rest being absolute when it starts with a separator.
bool IsDrivePrefix(WStringView text) { return text.size() >= 2 && IsLetter(text[0]) && text[1] == u':'; }

// Created once and kept for the whole process. If newlocale fails, the null result is kept too,
// and ToUpper falls back to Latin-1.
locale_t UnicodeLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

// Returns false, with out reset to its defaults, for an empty text or a share prefix that lacks
// its names. Only syntax is looked at: characters that Windows forbids in names pass through and
// are left to IsValidName.
bool Resolve(WStringView text, WStringView currentDirectory, FullPath& out) {
  out = FullPath{};
  if (text.empty()) return false;
  // Noted now because splitting loses it. It is kept only when components remain, so "C:\" does
  // not set the flag.
  const bool trailing = IsSeparator(text.back());

  // Win32 namespace prefixes: "\\?\" (taken as written) and "\\.\" (devices).
  if (text.size() >= 4 && IsSeparator(text[0]) && IsSeparator(text[1]) && (text[2] == u'?' || text[2] == u'.') &&
      IsSeparator(text[3])) {
    const bool verbatim = text[2] == u'?';
    WStringView rest = text.substr(4);
    // "\\?\C:x" has no separator after the colon and so ends up as a device path, not a
    // drive-relative one.
    if (IsDrivePrefix(rest) && (rest.size() == 2 || IsSeparator(rest[2]))) {
      out.form = Form::Drive;
      out.drive = UpperAscii(rest[0]);
      Append(out, Split(rest.substr(2)), verbatim);
    } else if (verbatim && rest.size() >= 4 && UpperAscii(rest[0]) == u'U' && UpperAscii(rest[1]) == u'N' &&
               UpperAscii(rest[2]) == u'C' && IsSeparator(rest[3])) {
      auto parts = Split(rest.substr(4));
      // This form needs both server and share, while the plain "\\server" form below also accepts
      // a server alone.
      if (parts.size() < 2) return false;
      out.form = Form::Unc;
      out.root = u"\\\\" + parts[0] + u"\\" + parts[1];
      parts.erase(parts.begin(), parts.begin() + 2);
      Append(out, std::move(parts), true);
    } else {
      out.form = Form::Device;
      out.root = WString(text.substr(0, 4));
      Append(out, Split(rest), true);
    }
    out.trailingSeparator = trailing && !out.parts.empty();
    return true;
  }

  // Has to be tested before the single leading separator further down, which would also match
  // "\\server" and put it on a drive.
  if (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1])) {
    auto parts = Split(text.substr(2));
    if (parts.empty()) return false;
    out.form = Form::Unc;
    // Server and share go into the root, not into parts, so "\\server\share\..\b" stays on the
    // share.
    out.root = u"\\\\" + parts[0] + (parts.size() > 1 ? u"\\" + parts[1] : WString());
    parts.erase(parts.begin(), parts.begin() + std::min<size_t>(2, parts.size()));
    Append(out, std::move(parts), false);
    out.trailingSeparator = trailing && !out.parts.empty();
    return true;
  }

  // The current directory matters only to a path that is not absolute.
  const bool absolute = IsDrivePrefix(text) && text.size() > 2 && IsSeparator(text[2]);
  FullPath current;
  // The inner call gets an empty current directory, so it cannot recurse again. A current
  // directory that is not a drive path is ignored, and a path without a drive letter then starts
  // at C:\.
  const bool haveCurrent = !absolute && !currentDirectory.empty() && IsDrivePrefix(currentDirectory) &&
                           Resolve(currentDirectory, WStringView(), current) && current.form == Form::Drive;
  if (IsDrivePrefix(text)) {
    out.drive = UpperAscii(text[0]);
    WStringView rest = text.substr(2);
    if (rest.empty() || !IsSeparator(rest[0])) {
      // Drive-relative: below the current directory when it is on that drive.
      if (haveCurrent && current.drive == out.drive) out.parts = current.parts;
    }
    Append(out, Split(rest), false);
  } else if (IsSeparator(text[0])) {
    out.drive = haveCurrent ? current.drive : u'C';
    Append(out, Split(text), false);
  } else {
    if (haveCurrent) {
      out.drive = current.drive;
      out.parts = current.parts;
    }
    Append(out, Split(text), false);
  }
  out.trailingSeparator = trailing && !out.parts.empty();
  return true;
}

WString Format(const FullPath& path) {
  WString text;
  // Both branches leave a backslash at the end of the root, so the loop only has to put separators
  // between components.
  switch (path.form) {
    case Form::Drive:
      text += path.drive;
      text += u":\\";
      break;
    case Form::Unc:
    case Form::Device:
      text = path.root;
      if (text.empty() || text.back() != u'\\') text += u'\\';
      break;
  }
  for (size_t i = 0; i < path.parts.size(); ++i) {
    if (i > 0) text += u'\\';
    text += path.parts[i];
  }
  if (path.trailingSeparator && !path.parts.empty()) text += u'\\';
  if (path.form != Form::Drive && path.parts.empty() && text.size() > 2 && path.form == Form::Unc)
    text.pop_back();  // "\\server\share" without a separator after it
  return text;
}

// Judges a single component, which is why both separators are refused too; a whole path would fail
// here.
bool IsValidName(WStringView name, bool allowWildcards) {
  if (name.empty()) return false;
  for (WCHAR c : name) {
    if (c < 0x20) return false;
    switch (c) {
      case u'<':
      case u'>':
      case u':':
      case u'"':
      case u'/':
      case u'\\':
      case u'|':
        return false;
      case u'?':
      case u'*':
        if (!allowWildcards) return false;
        break;
      default:
        break;
    }
  }
  return true;
}

bool HasWildcard(WStringView name) { return name.find_first_of(u"*?") != WStringView::npos; }

// Gives one code point for one, so folding never changes their number. In the fallback é (0xE9)
// becomes É (0xC9), while the division sign 0xF7 is no letter and 0xFF has its capital outside
// Latin-1, so both stay.
char32_t ToUpper(char32_t c) {
  if (c < 0x80) return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c;
  if (const locale_t locale = UnicodeLocale()) return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), locale));
  // Without the host's Unicode tables: Latin-1 letters at least.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  return c;
}

// DecodeUtf16 advances the index it is given, which is why the loop has no increments and a
// surrogate pair counts as one code point.
int CompareNoCase(WStringView a, WStringView b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t x = ToUpper(utf::DecodeUtf16(a, i));
    const char32_t y = ToUpper(utf::DecodeUtf16(b, j));
    if (x != y) return x < y ? -1 : 1;
  }
  // Equal up to here, so the longer name is the greater: "a" sorts before "ab".
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool EqualNoCase(WStringView a, WStringView b) { return CompareNoCase(a, b) == 0; }

bool StartsWithNoCase(WStringView text, WStringView prefix) {
  size_t i = 0;
  size_t j = 0;
  while (j < prefix.size()) {
    // The bound on text is tested before decoding, so a prefix longer than the text is refused
    // without reading past its end.
    if (i >= text.size() || ToUpper(utf::DecodeUtf16(text, i)) != ToUpper(utf::DecodeUtf16(prefix, j))) return false;
  }
  return true;
}

namespace {

// Iterative "*" / "?" matching over code points with one backtrack point, so a
// long name cannot make it explode.
bool MatchPlain(const std::u32string& pattern, const std::u32string& name) {
  size_t p = 0;
  size_t n = 0;
  size_t starP = std::u32string::npos;
  size_t starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == U'*') {
      // The star first matches nothing; its place is remembered so that it can take more later.
      starP = p++;
      starN = n;
    } else if (starP != std::u32string::npos) {
      // Returns to the last star and lets it take one more character. For "*b" on "abb" it takes
      // "a", then "ab", after which the final b matches. Earlier stars need no retry, so the work
      // stays within about pattern length times name length.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  return p == pattern.size();
}

// One element per code point lets "?" match a whole surrogate pair, not half of one.
std::u32string Folded(WStringView text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) out += ToUpper(utf::DecodeUtf16(text, i));
  return out;
}

}  // namespace

bool MatchesWildcard(WStringView pattern, WStringView name) {
  // Taken literally "*.*" would demand a dot, so names without an extension need this shortcut.
  if (pattern == u"*" || pattern == u"*.*") return true;
  const std::u32string p = Folded(pattern);
  const std::u32string n = Folded(name);
  // "report.*" fails on "report" here for want of a dot, and matches below once the last two
  // characters are cut off.
  if (MatchPlain(p, n)) return true;
  // "a.*" also names "a": the extension may be absent altogether.
  if (p.size() >= 2 && p.compare(p.size() - 2, 2, U".*") == 0) return MatchPlain(p.substr(0, p.size() - 2), n);
  return false;
}

}  // namespace pal::path
