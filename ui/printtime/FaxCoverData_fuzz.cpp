// The fax cover data is the block an outside fax module filled and its
// proxy packed: whatever the module wrote, reading it stays inside the
// block, and the texts read lay out on the cover page without a fault.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "ui/printtime/FaxCoverSheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly the block's size, so a read past it is caught.
  const auto block = std::make_unique<BYTE[]>(size == 0 ? 1 : size);
  if (size != 0) std::memcpy(block.get(), data, size);
  Otui::FaxCoverData fax;
  if (!Otui::ReadFaxCoverData(size == 0 ? nullptr : block.get(), size, fax)) return 0;
  Otui::FaxCoverDrawRecord record;
  record.fax = &fax;
  // A line as tall as its text is long in hundreds, at least one pixel.
  Otui::DrawCoverPageText(record, [](const WString& text, const RECT& box, UINT, bool) {
    return box.bottom < box.top ? 0 : 1 + static_cast<int>(text.size() / 100);
  });
  return 0;
}
