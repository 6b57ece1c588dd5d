#include "tools/common/ErrorText.h"

#include "pal/base/utf.h"
#include <windows.h>

namespace ottools {

std::string Win32ErrorText(DWORD error) {
  WCHAR text[512] = {};
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                512, nullptr);
  while (length > 0 && (text[length - 1] == u'\r' || text[length - 1] == u'\n' || text[length - 1] == u'.')) --length;
  std::string out = "error " + std::to_string(error);
  if (length > 0) out += ": " + pal::utf::ToUtf8(WStringView(text, length));
  return out;
}

}  // namespace ottools
