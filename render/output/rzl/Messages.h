#pragma once
// The texts of page output's message boxes: from the resource-string module,
// or the built-in text when the module lacks the string.

#include <windows.h>

namespace Otrender {

// String `id` of the module, at most `maxChars` characters.
WString LoadMessage(HMODULE module, UINT id, size_t maxChars);

// A box with the active window as owner; its answer.
int ShowMessage(HMODULE module, UINT textId, UINT captionId, size_t maxCaption, UINT styles);

}  // namespace Otrender
