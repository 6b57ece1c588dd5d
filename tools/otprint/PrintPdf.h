#pragma once
// PDF documents for `otprint print`: each page rendered by poppler at the
// printer's resolution (lowered for a page whose picture would be too
// large) and printed as a picture. Encrypted and damaged documents are
// refused. Poppler is bound by a module of its own, loaded by the first
// document opened.

#include <functional>
#include <memory>
#include <string>

#include "tools/otprint/PdfReader.h"
#include "tools/otprint/Print.h"

namespace otprint {

bool IsPdfFile(const std::string& path);

class PdfDocument {
 public:
  PdfDocument();
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // False with the reason (which does not name the file): unreadable,
  // damaged, encrypted or without pages.
  bool Open(const std::string& path, std::string& error);
  int Pages() const;
  // The page (from 0) as a picture at `dpi`, or lower when its pixels would
  // pass the bound; false with the reason.
  bool Render(int page, int dpi, PrintPicture& picture, std::string& error) const;

  // One band of a page (see PdfReader.h).
  using Band = PdfBand;
  // The page at `dpi` (lowered as Render lowers it) drawn band by band, at
  // most `bandRows` rows each, from the top: no picture of the whole page
  // is made. False with the reason, or when `draw` answers false.
  bool RenderBands(int page, int dpi, uint32_t bandRows, const std::function<bool(const Band&)>& draw,
                   std::string& error) const;

 private:
  std::unique_ptr<PdfReader> m_reader;
};

}  // namespace otprint
