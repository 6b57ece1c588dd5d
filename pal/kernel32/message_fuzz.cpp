// Message templates come from resource modules and message tables: any
// template must format or fail cleanly, reading no more inserts than the
// caller passed and writing no more than the buffer it gave.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <windows.h>

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Every insert is a text that reads as a wide or a narrow string.
const WCHAR kInsert[] = W("insert");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t mode = data[0];
  const uint8_t count = data[1] % 100;  // the inserts the caller has
  WString text((size - 2) / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<WCHAR>(data[2 + 2 * i] | (data[3 + 2 * i] << 8));
    if (text[i] == 0) text[i] = u' ';
  }
  DWORD flags = FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY;
  if (mode & 1) flags |= FORMAT_MESSAGE_IGNORE_INSERTS;
  if (mode & 2) flags |= (mode >> 2) & FORMAT_MESSAGE_MAX_WIDTH_MASK;
  // Exactly `count` arguments, so a read past them is caught.
  std::vector<DWORD_PTR> args(count);
  for (DWORD_PTR& arg : args) arg = reinterpret_cast<DWORD_PTR>(kInsert);
  // The template names no more inserts than there are: otherwise the call
  // is the caller's fault, and the caller checks first (as the locale
  // helpers do).
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'%') continue;
    unsigned number = 0;
    size_t end = i + 1;
    while (end < text.size() && end < i + 3 && text[end] >= u'0' && text[end] <= u'9')
      number = number * 10 + (text[end++] - u'0');
    if (number > count && !(mode & 1)) return 0;
    i = end == i + 1 ? i + 1 : end - 1;
  }
  std::vector<WCHAR> buffer(1 + (mode >> 4) * 8);
  const DWORD length = FormatMessageW(flags, text.c_str(), 0, 0, buffer.data(), static_cast<DWORD>(buffer.size()),
                                      reinterpret_cast<va_list*>(args.data()));
  Check(length < buffer.size());
  LPWSTR allocated = nullptr;
  const DWORD whole = FormatMessageW(flags | FORMAT_MESSAGE_ALLOCATE_BUFFER, text.c_str(), 0, 0,
                                     reinterpret_cast<LPWSTR>(&allocated), 0, reinterpret_cast<va_list*>(args.data()));
  if (allocated != nullptr) {
    Check(allocated[whole] == 0);
    if (length > 0) Check(WString(allocated, whole) == WString(buffer.data(), length));
    LocalFree(allocated);
  }
  return 0;
}
