#pragma once
// What `otprint print` asks of a PDF document, answered by the module that
// binds poppler (libotprint_pdf, loaded the first time a PDF document is
// printed: see PrintPdf.cpp). Standard types only: the module builds
// against poppler without the Win32 stand-in's headers.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace otprint {

// One band of a page: `rows` rows from row `top` of a page of `pageWidth` x
// `pageHeight` pixels, opaque 32-bit pixels (B, G, R, A in memory) `stride`
// bytes a row, valid during the call only.
struct PdfBand {
  uint32_t top = 0;
  uint32_t rows = 0;
  uint32_t pageWidth = 0;
  uint32_t pageHeight = 0;
  const uint8_t* pixels = nullptr;
  size_t stride = 0;
};

class PdfReader {
 public:
  virtual ~PdfReader() = default;
  // False with the reason (which does not name the file): damaged,
  // encrypted or without pages.
  virtual bool Open(const std::string& path, std::string& error) = 0;
  virtual int Pages() const = 0;
  // The page (from 0) at `dpi`, lowered when its pixels would pass
  // `mostPixels`, drawn band by band from the top, at most `bandRows` rows
  // each; false with the reason, or when `draw` answers false.
  virtual bool RenderBands(int page, int dpi, uint64_t mostPixels, uint32_t bandRows,
                           const std::function<bool(const PdfBand&)>& draw, std::string& error) const = 0;
};

// The module's one entry: a new reader, owned by the caller.
using NewPdfReaderFunction = PdfReader* (*)();
inline constexpr char kNewPdfReaderName[] = "OtprintNewPdfReader";

}  // namespace otprint
