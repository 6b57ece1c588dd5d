/*
 * Reads printer, driver and form data from the spooler in two calls: one asks for the size, the
 * second fills a zeroed global block of that size. Strings in a block lie in the same block, so
 * one GlobalFree releases both and no name may be used afterwards. FormGetInfo fetches a form by
 * name or position, converts it and frees it itself.
 */
#include "render/base/PrinterReaders.h"

#include <cstring>

namespace Otrender {
namespace {

// A spooler block: asked for its size first; only ERROR_INSUFFICIENT_BUFFER
// lets the second call go ahead.
template <class Call>
BYTE* ReadSpoolerBlock(Call call) {
  DWORD needed = 0;
  // Cleared first, so an error left by an earlier call cannot pass for this query's answer.
  SetLastError(ERROR_SUCCESS);
  if (call(nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return nullptr;
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
  if (block == nullptr) return nullptr;
  // The data may have grown since the size query; the read then fails and is not tried again.
  if (!call(block, needed, &needed)) {
    GlobalFree(block);
    return nullptr;
  }
  return block;
}

// Integer division drops the remainder: 215900 gives 2159, and 297050 gives 2970.
SHORT Tenths(LONG thousandths) { return static_cast<SHORT>(thousandths / 100); }

}  // namespace

PRINTER_INFO_5W* PrnGetPrinterInfo5(HANDLE printer) {
  return reinterpret_cast<PRINTER_INFO_5W*>(ReadSpoolerBlock(
      [&](BYTE* block, DWORD size, DWORD* needed) { return GetPrinterW(printer, 5, block, size, needed); }));
}

BYTE* PrnGetDriverInfo(HANDLE printer, DWORD level) {
  return ReadSpoolerBlock([&](BYTE* block, DWORD size, DWORD* needed) {
    return GetPrinterDriverW(printer, nullptr, level, block, size, needed);
  });
}

// The outputs are cleared before the first spooler call. An empty form list counts as a spooler
// failure, so kFormOk means at least one form; a failed allocation shares kFormBadArgument with
// null arguments.
int PrnEnumForms(HANDLE printer, FORM_INFO_1W** forms, DWORD* needed, DWORD* count) {
  if (forms == nullptr || needed == nullptr || count == nullptr) return kFormBadArgument;
  *forms = nullptr;
  *count = 0;
  *needed = 0;
  SetLastError(ERROR_SUCCESS);
  if (EnumFormsW(printer, 1, nullptr, 0, needed, count) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || *needed == 0)
    return kFormSpoolerFailed;
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, *needed));
  if (block == nullptr) return kFormBadArgument;
  if (!EnumFormsW(printer, 1, block, *needed, needed, count) || *count == 0) {
    GlobalFree(block);
    *count = 0;
    return kFormSpoolerFailed;
  }
  *forms = reinterpret_cast<FORM_INFO_1W*>(block);
  return kFormOk;
}

int FormGetByName(HANDLE printer, LPCWSTR formName, FORM_INFO_1W** form) {
  if (form == nullptr || formName == nullptr) return kFormBadArgument;
  *form = nullptr;
  DWORD needed = 0;
  SetLastError(ERROR_SUCCESS);
  // The size query also settles whether the form exists: an invalid form name becomes
  // kFormNotFound, any other error kFormSpoolerFailed.
  if (GetFormW(printer, const_cast<WCHAR*>(formName), 1, nullptr, 0, &needed) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0)
    return GetLastError() == ERROR_INVALID_FORM_NAME ? kFormNotFound : kFormSpoolerFailed;
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
  if (block == nullptr) return kFormBadArgument;
  if (!GetFormW(printer, const_cast<WCHAR*>(formName), 1, block, needed, &needed)) {
    GlobalFree(block);
    return kFormSpoolerFailed;
  }
  *form = reinterpret_cast<FORM_INFO_1W*>(block);
  return kFormOk;
}

int FormGetByIndex(HANDLE printer, DWORD index, FORM_INFO_1W** form) {
  if (form == nullptr || index == 0) return kFormBadArgument;
  *form = nullptr;
  FORM_INFO_1W* forms = nullptr;
  DWORD needed = 0, count = 0;
  const int listed = PrnEnumForms(printer, &forms, &needed, &count);
  if (listed != kFormOk) return listed;
  // Positions start at 1: with three forms, 3 reads forms[2] and 4 is not found.
  if (index > count) {
    GlobalFree(forms);
    return kFormNotFound;
  }
  constexpr size_t kNameCharacters = 32;
  // The entry's name points into the listing freed below, so the copy carries its own name behind
  // the structure. At most 31 of the 32 characters are filled and the zeroed block ends the text.
  auto* copy = static_cast<FORM_INFO_1W*>(GlobalAlloc(GPTR, sizeof(FORM_INFO_1W) + kNameCharacters * sizeof(WCHAR)));
  if (copy == nullptr) {
    GlobalFree(forms);
    return kFormBadArgument;
  }
  *copy = forms[index - 1];
  auto* name = reinterpret_cast<WCHAR*>(copy + 1);
  if (forms[index - 1].pName != nullptr) {
    const size_t length = std::char_traits<WCHAR>::length(forms[index - 1].pName);
    std::memcpy(name, forms[index - 1].pName, (length < kNameCharacters - 1 ? length : kNameCharacters - 1) * sizeof(WCHAR));
  }
  // An entry without a name gets an empty text here, not null.
  copy->pName = name;
  GlobalFree(forms);
  *form = copy;
  return kFormOk;
}

int FormGetInfo(HANDLE printer, LPCWSTR formName, DWORD index, FormSizes* out) {
  if (out == nullptr || (formName == nullptr && index == 0)) return kFormBadArgument;
  FORM_INFO_1W* form = nullptr;
  const int result = formName != nullptr ? FormGetByName(printer, formName, &form) : FormGetByIndex(printer, index, &form);
  // A failed lookup leaves the caller's sizes untouched.
  if (result != kFormOk) return result;
  *out = FormSizes{};
  out->width = Tenths(form->Size.cx);
  out->height = Tenths(form->Size.cy);
  out->left = Tenths(form->ImageableArea.left);
  out->top = Tenths(form->ImageableArea.top);
  out->right = Tenths(form->ImageableArea.right);
  out->bottom = Tenths(form->ImageableArea.bottom);
  if (form->pName != nullptr) {
    const size_t length = std::char_traits<WCHAR>::length(form->pName);
    std::memcpy(out->name, form->pName, (length < 31 ? length : 31) * sizeof(WCHAR));
  }
  // Only now, because form->pName lies inside this block.
  GlobalFree(form);
  return kFormOk;
}

}  // namespace Otrender
