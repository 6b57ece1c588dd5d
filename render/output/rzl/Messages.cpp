/*
 * Looks up a message box's text and caption the same way, through the module, the built-in table
 * and last a general write-failure text, then shows the box and waits for the answer.
 */
#include "render/output/rzl/Messages.h"

#include <iterator>

namespace Otrender {
namespace {

struct BuiltIn {
  UINT id;
  const WCHAR* text;
};

// Used when the resource-string module is missing or lacks the string.
constexpr BuiltIn kBuiltIn[] = {
    {0, W("The print data could not be written.\n\nPress OK to try again or Cancel to stop printing.")},
    {4111, W("Save to File")},
    {4112, W("The folder for the saved file could not be created.\n\nPress OK to print without saving the file or "
             "Cancel to stop printing.")},
    {4115, W("Print to File")},
    {4116, W("The print data could not be written to the file.\nCheck that the disk has free space.\n\n"
             "Press OK to try again or Cancel to stop printing.")},
    {4123, W("Print work file")},
    // The work file's own text, kept when the module has none.
    {4124, W("印刷作業ファイルに書き込めませんでした。\n%cドライブに十分な空きがあるかどうか確認してください。\n\n[OK]を押すと再試行します。\n[キャンセル]を押すと印刷を中止します。")},
};

}  // namespace

WString LoadMessage(HMODULE module, UINT id, size_t maxChars) {
  WString text;
  // Id 0 never asks the module, so it gets the table's general text.
  if (module && id) {
    WCHAR buffer[256] = {};
    // The size includes the terminator, so at most 255 characters arrive; 0 means no string and
    // leaves the text empty for the table.
    const int n = LoadStringW(module, id, buffer, static_cast<int>(std::size(buffer)));
    if (n > 0) text.assign(buffer, static_cast<size_t>(n));
  }
  if (text.empty()) {
    for (const BuiltIn& entry : kBuiltIn)
      if (entry.id == id) text = entry.text;
    // An id without a row, such as 4113, ends here, so the general text must stay first in the
    // table.
    if (text.empty()) text = kBuiltIn[0].text;
  }
  // Built-in texts are cut too: a limit of 4 turns "Save to File" into "Save".
  if (text.size() > maxChars) text.resize(maxChars);
  return text;
}

int ShowMessage(HMODULE module, UINT textId, UINT captionId, size_t maxCaption, UINT styles) {
  const WString text = LoadMessage(module, textId, 255);
  const WString caption = LoadMessage(module, captionId, maxCaption);
  // Without an active window on this thread the owner is null; 0 comes back when the box cannot be
  // shown.
  return MessageBoxW(GetActiveWindow(), text.c_str(), caption.c_str(), styles);
}

}  // namespace Otrender
