// Resource files come from disk: whatever the bytes, opening one and
// reading each resource (dialog templates included) stays in bounds.
#include <cstddef>
#include <cstdint>

#include "pal/user32/dlgtemplate.h"
#include "pal/kernel32/resfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto view = pal::res::ResFileView::Open(std::span(data, size));
  if (!view) return 0;
  for (size_t i = 0; i < view->Count(); ++i) {
    const auto entry = view->Entry(i);
    const auto type = view->TypeOf(entry);
    (void)view->NameOf(entry);
    (void)view->IndexOf(view->EntryAddress(i));
    const auto bytes = view->DataOf(entry);
    if (type.IsId() && type.id == 5) (void)pal::dlg::ReadDialogTemplateEx(bytes);
  }
  return 0;
}
