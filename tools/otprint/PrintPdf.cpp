#include "tools/otprint/PrintPdf.h"

#include <cmath>
#include <cstring>
#include <fstream>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

namespace otprint {
namespace {

// The same bound as a picture file's: 40 Mi pixels, 160 MiB at 32 bits.

// Poppler reports what it repairs on standard error; the command answers
// for the document itself.
void QuietPoppler(const std::string&, void*) {}

}  // namespace

struct PdfDocument::Impl {
  std::unique_ptr<poppler::document> document;
};

PdfDocument::PdfDocument() : m_impl(std::make_unique<Impl>()) {}
PdfDocument::~PdfDocument() = default;

bool IsPdfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[5] = {};
  return in.read(head, 5) && std::memcmp(head, "%PDF-", 5) == 0;
}

bool PdfDocument::Open(const std::string& path, std::string& error) {
  if (!CheckPrintFileSize(path, error)) return false;
  poppler::set_debug_error_function(QuietPoppler, nullptr);
  m_impl->document.reset(poppler::document::load_from_file(path));
  if (!m_impl->document) {
    error = "is a damaged PDF document";
    return false;
  }
  if (m_impl->document->is_encrypted() || m_impl->document->is_locked()) {
    m_impl->document.reset();
    error = "is an encrypted PDF document";
    return false;
  }
  if (m_impl->document->pages() <= 0) {
    m_impl->document.reset();
    error = "is a PDF document without pages";
    return false;
  }
  return true;
}

int PdfDocument::Pages() const { return m_impl->document ? m_impl->document->pages() : 0; }

bool PdfDocument::Render(int index, int dpi, PrintPicture& picture, std::string& error) const {
  if (!m_impl->document || index < 0 || index >= Pages() || dpi <= 0) {
    error = "has no such page";
    return false;
  }
  std::unique_ptr<poppler::page> page(m_impl->document->create_page(index));
  if (!page) {
    error = "has a damaged page " + std::to_string(index + 1);
    return false;
  }
  // Points to pixels; a page too large for the bound is drawn coarser.
  const poppler::rectf box = page->page_rect(poppler::media_box);
  const double area = std::max(box.width(), 1.0) * std::max(box.height(), 1.0) / (72.0 * 72.0);
  double resolution = dpi;
  if (area * resolution * resolution > static_cast<double>(kMostPixels))
    resolution = std::floor(std::sqrt(static_cast<double>(kMostPixels) / area));
  if (resolution < 1) {
    error = "has a page too large to print";
    return false;
  }
  poppler::page_renderer renderer;
  renderer.set_paper_color(0xFFFFFFFF);
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  const poppler::image image = renderer.render_page(page.get(), resolution, resolution);
  if (!image.is_valid() || image.width() <= 0 || image.height() <= 0 ||
      image.format() != poppler::image::format_argb32) {
    error = "has a page that cannot be drawn: " + std::to_string(index + 1);
    return false;
  }
  picture.width = static_cast<uint32_t>(image.width());
  picture.height = static_cast<uint32_t>(image.height());
  picture.transparent = false;
  picture.pixels.assign(size_t{picture.width} * picture.height * 4, 0);
  // ARGB words in the machine's order: B, G, R, A in memory, as the picture
  // keeps them; drawn over white paper, every pixel is opaque.
  for (uint32_t y = 0; y < picture.height; ++y) {
    const char* row = image.const_data() + static_cast<size_t>(y) * static_cast<size_t>(image.bytes_per_row());
    BYTE* to = picture.pixels.data() + size_t{y} * picture.width * 4;
    std::memcpy(to, row, size_t{picture.width} * 4);
    for (uint32_t x = 0; x < picture.width; ++x) to[x * 4 + 3] = 255;
  }
  return true;
}

}  // namespace otprint
