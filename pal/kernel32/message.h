#pragma once
// The system's message formatter.

#include <cstdarg>

#include <winerror.h>
#include <wintypes.h>

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;
constexpr DWORD FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x000000FF;

constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;

// Inserts %1 to %99, each optionally with a printf format between "!"
// ("%1!d!", "%2!04x!"; "!s!" when none is given); every insert argument is
// one pointer-sized value, as on Windows. Escapes: %0 ends the message, %n
// a line break (CR LF), %r a carriage return, %t a tab, %% %. %! and "% "
// the character itself. Line breaks written in the text are kept when the
// width field of dwFlags is 0 and become blanks with
// FORMAT_MESSAGE_MAX_WIDTH_MASK; other widths wrap lines at that width.
// Arguments is a va_list* or, with FORMAT_MESSAGE_ARGUMENT_ARRAY, an array of
// DWORD_PTR. With FORMAT_MESSAGE_ALLOCATE_BUFFER lpBuffer receives (as an
// LPWSTR*) a LocalAlloc block of at least nSize characters; otherwise a
// result longer than nSize - 1 fails with ERROR_INSUFFICIENT_BUFFER. Answers
// the characters stored without the terminator, or 0 with the last error.
// FORMAT_MESSAGE_FROM_SYSTEM knows the texts of the common error codes
// (ERROR_MR_MID_NOT_FOUND for others); message tables of modules are not
// kept (ERROR_RESOURCE_TYPE_NOT_FOUND).
DWORD FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPWSTR lpBuffer,
                     DWORD nSize, va_list* Arguments);
