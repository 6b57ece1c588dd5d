/*
 * Builds message texts as FormatMessageW does. The text comes from the caller's string or from a
 * fixed table of system messages, is expanded in one pass over its "%" sequences, is wrapped if a
 * width is given, and is then copied to the caller's buffer or to a block from LocalAlloc. Inserts
 * are checked before they are formatted, because their printf form comes from the message text and
 * decides how an argument is read. Failures travel back as an empty optional or 0, with the reason
 * in the last error.
 */
#include "pal/kernel32/message.h"

#include <algorithm>
#include <array>
#include <optional>

#include <winbase.h>
#include "pal/base/wstring.h"

namespace {

// Rows are found by a linear search on the id, so their order is free. The table's type states its
// length: too many rows do not compile, and too few would leave rows with id 0 and a null text.
struct SystemMessage {
  DWORD id;
  const char16_t* text;
};

// The texts Windows gives for the error codes the product meets.
constexpr std::array<SystemMessage, 35> kSystemMessages = {{
    {ERROR_SUCCESS, u"The operation completed successfully.\r\n"},
    {ERROR_INVALID_FUNCTION, u"Incorrect function.\r\n"},
    {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified.\r\n"},
    {ERROR_TOO_MANY_OPEN_FILES, u"The system cannot open the file.\r\n"},
    {ERROR_ACCESS_DENIED, u"Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, u"The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, u"Not enough memory resources are available to process this command.\r\n"},
    {ERROR_INVALID_DATA, u"The data is invalid.\r\n"},
    {ERROR_OUTOFMEMORY, u"Not enough memory resources are available to complete this operation.\r\n"},
    {ERROR_SHARING_VIOLATION,
     u"The process cannot access the file because it is being used by another process.\r\n"},
    {ERROR_NOT_SUPPORTED, u"The request is not supported.\r\n"},
    {ERROR_FILE_EXISTS, u"The file exists.\r\n"},
    {ERROR_INVALID_PARAMETER, u"The parameter is incorrect.\r\n"},
    {ERROR_DISK_FULL, u"There is not enough space on the disk.\r\n"},
    {ERROR_CALL_NOT_IMPLEMENTED, u"This function is not supported on this system.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small.\r\n"},
    {ERROR_INVALID_NAME, u"The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {ERROR_MOD_NOT_FOUND, u"The specified module could not be found.\r\n"},
    {ERROR_PROC_NOT_FOUND, u"The specified procedure could not be found.\r\n"},
    {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists.\r\n"},
    {ERROR_ENVVAR_NOT_FOUND, u"The system could not find the environment option that was entered.\r\n"},
    {ERROR_MORE_DATA, u"More data is available.\r\n"},
    {ERROR_NO_MORE_ITEMS, u"No more data is available.\r\n"},
    {ERROR_NOT_FOUND, u"Element not found.\r\n"},
    {ERROR_CANCELLED, u"The operation was canceled by the user.\r\n"},
    {ERROR_INVALID_WINDOW_HANDLE, u"Invalid window handle.\r\n"},
    {ERROR_INVALID_PRINTER_NAME, u"The printer name is invalid.\r\n"},
    {ERROR_WRITE_PROTECT, u"The media is write protected.\r\n"},
    {ERROR_BUSY, u"The requested resource is in use.\r\n"},
    {ERROR_CANNOT_MAKE, u"The directory or file cannot be created.\r\n"},
    {ERROR_GEN_FAILURE, u"A device attached to the system is not functioning.\r\n"},
    {ERROR_PRINTER_ALREADY_EXISTS, u"The printer already exists.\r\n"},
    {ERROR_REGISTRY_CORRUPT,
     u"The registry is corrupted. The structure of one of the files containing registry data is corrupted, or "
     u"the system's memory image of the file is corrupted, or the file could not be recovered because the "
     u"alternate copy or log was absent or corrupted.\r\n"},
    {ERROR_REGISTRY_IO_FAILED,
     u"An I/O operation initiated by the registry failed unrecoverably. The registry could not read in, or write "
     u"out, or flush, one of the files that contain the system's image of the registry.\r\n"},
}};

// One insert argument: the i-th pointer-sized value (from 1).
class InsertArguments {
 public:
  // Callers set one of the two and pass null for the other. Neither is owned, so both must outlive
  // this object.
  InsertArguments(va_list* list, const DWORD_PTR* array) : m_list(list), m_array(array) {}

  // The index must be at least 1, since 0 would read before the array. Expand checks this before
  // it calls.
  DWORD_PTR At(int index) const {
    if (m_array) return m_array[index - 1];
    // A va_list can only be walked: walk a copy up to the argument.
    va_list copy;
    // Walking a fresh copy leaves the caller's list at its start, so inserts may come in any order
    // and repeat, as in "%2 %1 %2". For index 3 the loop reads three values and keeps the third.
    va_copy(copy, *m_list);
    DWORD_PTR value = 0;
    for (int i = 0; i < index; ++i) value = va_arg(copy, DWORD_PTR);
    va_end(copy);
    return value;
  }

 private:
  va_list* m_list;
  const DWORD_PTR* m_array;
};

// Formats one insert with its printf conversion (without the "%").
WString FormatInsert(const WString& printfForm, DWORD_PTR value) {
  // A plain insert ("%1", the most common by far) is its text as it stands.
  if (printfForm == u"s") {
    // The text is copied without going through FormatW, and a null pointer becomes "(null)"
    // instead of being read.
    const auto* text = reinterpret_cast<const WCHAR*>(value);
    return text ? WString(text) : WString(u"(null)");
  }
  // The form has passed IsSupportedPrintfForm, so its last character is the conversion.
  WCHAR conversion = printfForm.empty() ? u's' : printfForm.back();
  WString format = u"%" + printfForm;
  bool wide64 = printfForm.find(u"I64") != WString::npos || printfForm.find(u"ll") != WString::npos;
  // Each case casts the value to the type its conversion reads, because a variadic call does not
  // convert arguments to suit the format.
  switch (conversion) {
    case u's':
    case u'S':
      // "hs" and "S" take narrow text; the other string forms take wide text.
      if (printfForm.find(u'h') != WString::npos || conversion == u'S')
        return FormatW(format.c_str(), reinterpret_cast<const char*>(value));
      return FormatW(format.c_str(), reinterpret_cast<const WCHAR*>(value));
    case u'c':
    case u'C':
      return FormatW(format.c_str(), static_cast<int>(value));
    case u'p':
      return FormatW(format.c_str(), reinterpret_cast<void*>(value));
    default:
      // With "I64u" or "llu" all 64 bits are printed. Without such a length the value is cut to
      // its low 32 bits, so 0x100000005 prints as 5 with "u".
      if (wide64) return FormatW(format.c_str(), static_cast<ULONGLONG>(value));
      return FormatW(format.c_str(), static_cast<DWORD>(value));
  }
}

bool IsDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

// The printf conversions an insert may name: flags, a width and precision of
// at most four digits, a length and one integer, character, string or
// pointer conversion. "*" (which would take further arguments) and floating
// conversions (which would read an insert as a double) are refused, so an
// insert reads exactly its own argument.
bool IsSupportedPrintfForm(WStringView form) {
  // The position moves through the parts in printf order: flags, width, precision, length,
  // conversion. "-08.3lx" is consumed as "-0", "8", ".3", "l" and "x".
  size_t i = 0;
  // Succeeds on no digits at all, since width and precision may be left out. Five digits fail,
  // which caps both at 9999 and so limits the output one insert can ask for.
  auto digits = [&] {
    const size_t start = i;
    while (i < form.size() && IsDigit(form[i])) ++i;
    return i - start <= 4;
  };
  while (i < form.size() && WStringView(u"-+ #0").find(form[i]) != WStringView::npos) ++i;
  if (!digits()) return false;
  if (i < form.size() && form[i] == u'.') {
    ++i;
    if (!digits()) return false;
  }
  // Longer prefixes stand before the shorter ones they begin with. If "I" were tried before "I64",
  // "I64d" would leave "64d" behind and be refused.
  for (WStringView length : {WStringView(u"I64"), WStringView(u"I32"), WStringView(u"ll"), WStringView(u"hh"),
                             WStringView(u"h"), WStringView(u"l"), WStringView(u"w"), WStringView(u"I")}) {
    if (form.substr(i, length.size()) == length) {
      i += length.size();
      break;
    }
  }
  // Exactly one character must be left and it must be a listed conversion. This refuses "*d",
  // "5.2f", an empty form and anything with trailing text.
  return i + 1 == form.size() && WStringView(u"diouxXcCsSp").find(form[i]) != WStringView::npos;
}

// Expands the message text. nullopt (with the last error) on a bad insert.
std::optional<WString> Expand(WStringView text, DWORD flags, const InsertArguments* args) {
  // 0 keeps the text's line breaks, the full mask turns them into blanks without wrapping, and a
  // value in between also wraps at that column.
  const DWORD width = flags & FORMAT_MESSAGE_MAX_WIDTH_MASK;
  const bool ignoreInserts = (flags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
  WString out;
  size_t pos = 0;
  while (pos < text.size()) {
    WCHAR c = text[pos];
    if ((c == u'\r' || c == u'\n') && width != 0) {
      // Line breaks of the text give way to the width rule.
      if (c == u'\r' && pos + 1 < text.size() && text[pos + 1] == u'\n') ++pos;
      // "\r\n" counts as one break and gives one blank.
      out.push_back(u' ');
      ++pos;
      continue;
    }
    if (c != u'%') {
      out.push_back(c);
      ++pos;
      continue;
    }
    // A lone "%" at the very end has nothing to escape and stays as it is.
    if (pos + 1 >= text.size()) {
      out.push_back(c);
      ++pos;
      continue;
    }
    WCHAR next = text[pos + 1];
    // "%0" ends the message and drops whatever follows. It is tested before the digit branches,
    // which would take the 0 for an insert number.
    if (next == u'0') return out;
    // Inserts are copied unexpanded together with their "!form!", so "%1!08x!" comes out
    // unchanged, and a form that is never closed takes the rest of the text. Escapes such as "%n"
    // are still expanded.
    if (ignoreInserts && IsDigit(next)) {
      size_t end = pos + 1;
      while (end < text.size() && IsDigit(text[end])) ++end;
      if (end < text.size() && text[end] == u'!') {
        size_t close = text.find(u'!', end + 1);
        end = close == WStringView::npos ? text.size() : close + 1;
      }
      out.append(text.substr(pos, end - pos));
      pos = end;
      continue;
    }
    if (IsDigit(next)) {
      size_t end = pos + 1;
      // At most two digits belong to the number: "%123" is insert 12 followed by a literal "3".
      int index = 0;
      while (end < text.size() && IsDigit(text[end]) && end < pos + 3) index = index * 10 + (text[end++] - u'0');
      WString printfForm = u"s";
      // A "!" right after the number opens a printf form, so "%1!" without a second "!" fails. A
      // literal one is written "%1%!".
      if (end < text.size() && text[end] == u'!') {
        size_t close = text.find(u'!', end + 1);
        if (close == WStringView::npos) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return std::nullopt;
        }
        printfForm.assign(text.substr(end + 1, close - end - 1));
        end = close + 1;
        // The form becomes part of a format string, and an unchecked one could make FormatW read
        // arguments that were not passed.
        if (!IsSupportedPrintfForm(printfForm)) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return std::nullopt;
        }
      }
      // A text with inserts needs arguments; without them the whole call fails rather than leaving
      // a gap.
      if (!args || index < 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
      }
      // The result goes straight to the output and is not scanned again, so a "%" inside an
      // argument stays literal.
      out += FormatInsert(printfForm, args->At(index));
      pos = end;
      continue;
    }
    switch (next) {
      // Written to the output directly, so this break survives even when a width removes the
      // text's own.
      case u'n': out += u"\r\n"; break;
      case u'r': out.push_back(u'\r'); break;
      case u't': out.push_back(u'\t'); break;
      default: out.push_back(next); break;  // "%%", "%.", "%!", "% " and the like
    }
    pos += 2;
  }
  if (width != 0 && width != FORMAT_MESSAGE_MAX_WIDTH_MASK) {
    // Wrap at the last blank before the width.
    WString wrapped;
    // With width 10, "one two three" reaches the limit at index 10. The last blank is at 7, so
    // "one two" is written, the blank becomes a line break, and the next line starts at 8. A run
    // without a blank is not split.
    size_t lineStart = 0;
    size_t i = 0;
    size_t lastBlank = WString::npos;
    while (i < out.size()) {
      // A break already in the output starts a new line, and the blank remembered from the old one
      // no longer applies.
      if (out[i] == u'\n') {
        wrapped.append(out, lineStart, i - lineStart + 1);
        lineStart = i + 1;
        lastBlank = WString::npos;
      } else if (i - lineStart >= width && lastBlank != WString::npos) {
        wrapped.append(out, lineStart, lastBlank - lineStart);
        wrapped += u"\r\n";
        lineStart = lastBlank + 1;
        lastBlank = WString::npos;
      } else if (out[i] == u' ') {
        lastBlank = i;
      }
      ++i;
    }
    wrapped.append(out, lineStart, WString::npos);
    out = std::move(wrapped);
  }
  return out;
}

}  // namespace

// Answers the length without the terminator, or 0 on failure. The language is ignored, as there is
// one set of texts.
DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPWSTR lpBuffer,
                     DWORD nSize, va_list* Arguments) {
  (void)dwLanguageId;
  if (!lpBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WString source;
  // The caller's string takes precedence over the other sources, and the message id is then not
  // used.
  if (dwFlags & FORMAT_MESSAGE_FROM_STRING) {
    if (!lpSource) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    source = static_cast<LPCWSTR>(lpSource);
  } else {
    bool found = false;
    if (dwFlags & FORMAT_MESSAGE_FROM_HMODULE) {
      // No module of the stand-in carries a message table.
      SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    }
    // Searched even when a module was asked for too, so the module's error decides only if the
    // system table is not requested.
    if (dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) {
      auto it = std::find_if(kSystemMessages.begin(), kSystemMessages.end(),
                             [dwMessageId](const SystemMessage& m) { return m.id == dwMessageId; });
      if (it != kSystemMessages.end()) {
        source = it->text;
        found = true;
      } else {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
      }
    } else if (!(dwFlags & FORMAT_MESSAGE_FROM_HMODULE)) {
      SetLastError(ERROR_INVALID_PARAMETER);
    }
    if (!found) return 0;
  }

  std::optional<InsertArguments> args;
  if (Arguments) {
    // With this flag the parameter is really a pointer to an array of pointer-sized values,
    // despite its declared type.
    if (dwFlags & FORMAT_MESSAGE_ARGUMENT_ARRAY)
      args.emplace(nullptr, reinterpret_cast<const DWORD_PTR*>(Arguments));
    else
      args.emplace(Arguments, nullptr);
  }
  std::optional<WString> text = Expand(source, dwFlags, args ? &*args : nullptr);
  if (!text) return 0;

  const size_t length = text->size();
  if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // nSize is a minimum here. "Access is denied.\r\n" has 19 characters, so 20 are allocated for
    // nSize 0 and 64 for nSize 64.
    size_t chars = std::max<size_t>(length + 1, nSize);
    // A fixed block, because its handle is the pointer the caller reads from. The caller owns it
    // and releases it with LocalFree.
    auto* block = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, chars * sizeof(WCHAR)));
    if (!block) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    std::copy(text->begin(), text->end(), block);
    block[length] = 0;
    *reinterpret_cast<LPWSTR*>(lpBuffer) = block;
    return static_cast<DWORD>(length);
  }
  // The terminator must fit as well; otherwise nothing is written to the buffer.
  if (length + 1 > nSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(text->begin(), text->end(), lpBuffer);
  lpBuffer[length] = 0;
  return static_cast<DWORD>(length);
}
