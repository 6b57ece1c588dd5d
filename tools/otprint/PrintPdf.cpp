#include "tools/otprint/PrintPdf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

#include <cairo.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>
#include <poppler/glib/poppler.h>

namespace otprint {
namespace {

// The same bound as a picture file's: 40 Mi pixels, 160 MiB at 32 bits.

// Poppler reports what it repairs on standard error; the command answers
// for the document itself.
void QuietPoppler(const std::string&, void*) {}

}  // namespace

// The document twice over the one library: its C++ face answers what the
// document is (encrypted, its pages' boxes and turns), and its drawing face
// draws the pages through cairo, which can replay a page's drawing band by
// band where the C++ face draws the whole page again for every band.
struct PdfDocument::Impl {
  std::unique_ptr<poppler::document> document;
  PopplerDocument* drawn = nullptr;
  ~Impl() {
    if (drawn != nullptr) g_object_unref(drawn);
  }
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
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  GError* failure = nullptr;
  // The drawing face owns the descriptor from here, failed or not.
  m_impl->drawn = fd >= 0 ? poppler_document_new_from_fd(fd, nullptr, &failure) : nullptr;
  if (failure != nullptr) g_error_free(failure);
  if (m_impl->drawn == nullptr || poppler_document_get_n_pages(m_impl->drawn) != m_impl->document->pages()) {
    m_impl->document.reset();
    error = "is a damaged PDF document";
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

template <typename T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
void UnrefPage(PopplerPage* page) { g_object_unref(page); }
using PageRef = std::unique_ptr<PopplerPage, Freer<PopplerPage, UnrefPage>>;
using SurfaceRef = std::unique_ptr<cairo_surface_t, Freer<cairo_surface_t, cairo_surface_destroy>>;
using CairoRef = std::unique_ptr<cairo_t, Freer<cairo_t, cairo_destroy>>;

}  // namespace

bool PdfDocument::RenderBands(int index, int dpi, uint32_t bandRows, const std::function<bool(const Band&)>& draw,
                              std::string& error) const {
  PdfPageAt at;
  if (!OpenPage(index, dpi, at, error)) return false;
  Band band;
  PagePixels(*at.page, at.resolution, band.pageWidth, band.pageHeight);
  const std::string cannot = "has a page that cannot be drawn: " + std::to_string(index + 1);
  const PageRef page(m_impl->drawn != nullptr ? poppler_document_get_page(m_impl->drawn, index) : nullptr);
  if (!page || band.pageWidth == 0 || band.pageHeight == 0 || bandRows == 0) {
    error = cannot;
    return false;
  }
  // The page's content is read once, into a list of drawing steps at the
  // device's pixels (pictures decoded once, at their own size or, when
  // larger, reduced to the size they are drawn at); each band replays only
  // the steps that touch it, so a band costs its own pixels and no page is
  // ever held whole. Drawn as on screen, every annotation shows, as before
  // through the C++ face.
  const cairo_rectangle_t extents{0, 0, static_cast<double>(band.pageWidth), static_cast<double>(band.pageHeight)};
  const SurfaceRef steps(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents));
  {
    const CairoRef cr(cairo_create(steps.get()));
    cairo_scale(cr.get(), at.resolution / 72.0, at.resolution / 72.0);
    poppler_page_render(page.get(), cr.get());
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
      error = cannot;
      return false;
    }
  }
  const uint32_t rowsEach = std::min(bandRows, band.pageHeight);
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(band.pageWidth));
  if (stride <= 0) {
    error = cannot;
    return false;
  }
  std::vector<unsigned char> pixels(static_cast<size_t>(stride) * rowsEach);
  for (uint32_t top = 0; top < band.pageHeight; top += bandRows) {
    const uint32_t rows = std::min(bandRows, band.pageHeight - top);
    const SurfaceRef target(cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32,
                                                                static_cast<int>(band.pageWidth),
                                                                static_cast<int>(rows), stride));
    {
      // White paper under the page: every pixel comes out opaque.
      const CairoRef cr(cairo_create(target.get()));
      cairo_set_source_rgb(cr.get(), 1, 1, 1);
      cairo_paint(cr.get());
      cairo_set_source_surface(cr.get(), steps.get(), 0, -static_cast<double>(top));
      cairo_paint(cr.get());
      if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
        error = cannot;
        return false;
      }
    }
    cairo_surface_flush(target.get());
    band.top = top;
    band.rows = rows;
    band.pixels = pixels.data();
    band.stride = static_cast<size_t>(stride);
    if (!draw(band)) return false;
  }
  return true;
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
