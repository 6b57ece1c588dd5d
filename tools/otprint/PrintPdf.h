#pragma once
// PDF documents for `otprint print`: each page rendered by poppler at the
// printer's resolution (lowered for a page whose picture would be too
// large) and printed as a picture. Encrypted and damaged documents are
// refused.

#include <memory>
#include <string>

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

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace otprint
