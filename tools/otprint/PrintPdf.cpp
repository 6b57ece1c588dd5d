#include "tools/otprint/PrintPdf.h"

#include <algorithm>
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

// A page of the document and the resolution it is drawn at: the one asked,
// or lower for a page too large for the bound.
struct PdfPageAt {
  std::unique_ptr<poppler::page> page;
  double resolution = 0;
};

bool PdfDocument::OpenPage(int index, int dpi, PdfPageAt& at, std::string& error) const {
  if (!m_impl->document || index < 0 || index >= Pages() || dpi <= 0) {
    error = "has no such page";
    return false;
  }
  at.page.reset(m_impl->document->create_page(index));
  if (!at.page) {
    error = "has a damaged page " + std::to_string(index + 1);
    return false;
  }
  // Points to pixels; a page too large for the bound is drawn coarser.
  const poppler::rectf box = at.page->page_rect(poppler::media_box);
  const double area = std::max(box.width(), 1.0) * std::max(box.height(), 1.0) / (72.0 * 72.0);
  at.resolution = dpi;
  if (area * at.resolution * at.resolution > static_cast<double>(kMostPixels))
    at.resolution = std::floor(std::sqrt(static_cast<double>(kMostPixels) / area));
  if (at.resolution < 1) {
    error = "has a page too large to print";
    return false;
  }
  return true;
}

namespace {

void SetUpRenderer(poppler::page_renderer& renderer) {
  renderer.set_paper_color(0xFFFFFFFF);
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
}

// The drawn page's size in whole pixels, as poppler sizes a whole page: its
// crop box at the resolution, turned with the page.
void PagePixels(const poppler::page& page, double resolution, uint32_t& width, uint32_t& height) {
  const poppler::rectf box = page.page_rect(poppler::crop_box);
  const bool turned =
      page.orientation() == poppler::page::landscape || page.orientation() == poppler::page::seascape;
  const double w = (turned ? box.height() : box.width()) * resolution / 72.0;
  const double h = (turned ? box.width() : box.height()) * resolution / 72.0;
  width = static_cast<uint32_t>(std::max(0.0, w + 0.5));
  height = static_cast<uint32_t>(std::max(0.0, h + 0.5));
}

}  // namespace

bool PdfDocument::RenderBands(int index, int dpi, uint32_t bandRows, const std::function<bool(const Band&)>& draw,
                              std::string& error) const {
  PdfPageAt at;
  if (!OpenPage(index, dpi, at, error)) return false;
  Band band;
  PagePixels(*at.page, at.resolution, band.pageWidth, band.pageHeight);
  if (band.pageWidth == 0 || band.pageHeight == 0 || bandRows == 0) {
    error = "has a page that cannot be drawn: " + std::to_string(index + 1);
    return false;
  }
  poppler::page_renderer renderer;
  SetUpRenderer(renderer);
  for (uint32_t top = 0; top < band.pageHeight; top += bandRows) {
    const uint32_t rows = std::min(bandRows, band.pageHeight - top);
    const poppler::image image =
        renderer.render_page(at.page.get(), at.resolution, at.resolution, 0, static_cast<int>(top),
                             static_cast<int>(band.pageWidth), static_cast<int>(rows));
    if (!image.is_valid() || static_cast<uint32_t>(image.width()) != band.pageWidth ||
        static_cast<uint32_t>(image.height()) != rows || image.format() != poppler::image::format_argb32 ||
        image.bytes_per_row() < static_cast<int>(band.pageWidth * 4)) {
      error = "has a page that cannot be drawn: " + std::to_string(index + 1);
      return false;
    }
    band.top = top;
    band.rows = rows;
    band.pixels = reinterpret_cast<const BYTE*>(image.const_data());
    band.stride = static_cast<size_t>(image.bytes_per_row());
    if (!draw(band)) return false;
  }
  return true;
}

bool PdfDocument::Render(int index, int dpi, PrintPicture& picture, std::string& error) const {
  PdfPageAt at;
  if (!OpenPage(index, dpi, at, error)) return false;
  poppler::page* page = at.page.get();
  const double resolution = at.resolution;
  poppler::page_renderer renderer;
  SetUpRenderer(renderer);
  const poppler::image image = renderer.render_page(page, resolution, resolution);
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
