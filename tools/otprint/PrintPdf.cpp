#include "tools/otprint/PrintPdf.h"

#include <cstring>
#include <fstream>
#include <mutex>

#include <dlfcn.h>

namespace otprint {
namespace {

// Poppler and cairo bring some forty libraries with them. Bound into the
// program, every command (most of which never meet a PDF document) would
// map and relocate them at each start, and under the sanitisers scan their
// data at each exit; so they live in a module that the first document
// opened loads, once, and that stays loaded.
NewPdfReaderFunction ReaderEntry(std::string& error) {
  static std::once_flag once;
  static NewPdfReaderFunction entry = nullptr;
  static std::string failure;
  std::call_once(once, [] {
    void* module = dlopen(OT_PDF_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* why = dlerror();
      failure = why != nullptr ? why : "the module cannot be loaded";
      return;
    }
    entry = reinterpret_cast<NewPdfReaderFunction>(dlsym(module, kNewPdfReaderName));
    if (entry == nullptr) failure = std::string(OT_PDF_MODULE) + " has no " + kNewPdfReaderName;
  });
  if (entry == nullptr) error = "cannot be read: PDF documents cannot be printed here (" + failure + ")";
  return entry;
}

}  // namespace

PdfDocument::PdfDocument() = default;
PdfDocument::~PdfDocument() = default;

bool IsPdfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[5] = {};
  return in.read(head, 5) && std::memcmp(head, "%PDF-", 5) == 0;
}

bool PdfDocument::Open(const std::string& path, std::string& error) {
  m_reader.reset();
  if (!CheckPrintFileSize(path, error)) return false;
  const NewPdfReaderFunction entry = ReaderEntry(error);
  if (entry == nullptr) return false;
  std::unique_ptr<PdfReader> reader(entry());
  if (!reader) {
    error = "cannot be read: out of memory";
    return false;
  }
  if (!reader->Open(path, error)) return false;
  m_reader = std::move(reader);
  return true;
}

int PdfDocument::Pages() const { return m_reader ? m_reader->Pages() : 0; }

bool PdfDocument::RenderBands(int index, int dpi, uint32_t bandRows, const std::function<bool(const Band&)>& draw,
                              std::string& error) const {
  if (!m_reader) {
    error = "has no such page";
    return false;
  }
  return m_reader->RenderBands(index, dpi, kMostPixels, bandRows, draw, error);
}

bool PdfDocument::Render(int index, int dpi, PrintPicture& picture, std::string& error) const {
  // The whole page as one band.
  bool drawn = false;
  const bool rendered = RenderBands(
      index, dpi, UINT32_MAX,
      [&](const Band& band) {
        picture.width = band.pageWidth;
        picture.height = band.pageHeight;
        picture.transparent = false;
        picture.pixels.resize(size_t{picture.width} * picture.height * 4);
        for (uint32_t y = 0; y < band.rows; ++y)
          std::memcpy(picture.pixels.data() + size_t{y} * picture.width * 4, band.pixels + y * band.stride,
                      size_t{picture.width} * 4);
        drawn = true;
        return true;
      },
      error);
  return rendered && drawn;
}

}  // namespace otprint
