// The module that binds poppler for `otprint print`: a PDF document's pages
// drawn band by band at a resolution (PdfReader.h). It is loaded only when
// a document is opened, so that the other commands never map poppler,
// cairo and the libraries they bring.

#include "tools/otprint/PdfReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <cairo.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>
#include <poppler/glib/poppler.h>

namespace otprint {
namespace {

// Poppler reports what it repairs on standard error; the command answers
// for the document itself.
void QuietPoppler(const std::string&, void*) {}

// A page of the document and the resolution it is drawn at: the one asked,
// or lower for a page too large for the bound.
struct PdfPageAt {
  std::unique_ptr<poppler::page> page;
  double resolution = 0;
};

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

// The document twice over the one library: its C++ face answers what the
// document is (encrypted, its pages' boxes and turns), and its drawing face
// draws the pages through cairo, which can replay a page's drawing band by
// band where the C++ face draws the whole page again for every band.
class PopplerReader final : public PdfReader {
 public:
  ~PopplerReader() override {
    if (m_drawn != nullptr) g_object_unref(m_drawn);
  }

  bool Open(const std::string& path, std::string& error) override;
  int Pages() const override { return m_document ? m_document->pages() : 0; }
  bool RenderBands(int page, int dpi, uint64_t mostPixels, uint32_t bandRows,
                   const std::function<bool(const PdfBand&)>& draw, std::string& error) const override;

 private:
  bool OpenPage(int page, int dpi, uint64_t mostPixels, PdfPageAt& at, std::string& error) const;

  std::unique_ptr<poppler::document> m_document;
  PopplerDocument* m_drawn = nullptr;
};

}  // namespace

bool PopplerReader::Open(const std::string& path, std::string& error) {
  poppler::set_debug_error_function(QuietPoppler, nullptr);
  m_document.reset(poppler::document::load_from_file(path));
  if (!m_document) {
    error = "is a damaged PDF document";
    return false;
  }
  if (m_document->is_encrypted() || m_document->is_locked()) {
    m_document.reset();
    error = "is an encrypted PDF document";
    return false;
  }
  if (m_document->pages() <= 0) {
    m_document.reset();
    error = "is a PDF document without pages";
    return false;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  GError* failure = nullptr;
  // The drawing face owns the descriptor from here, failed or not.
  m_drawn = fd >= 0 ? poppler_document_new_from_fd(fd, nullptr, &failure) : nullptr;
  if (failure != nullptr) g_error_free(failure);
  if (m_drawn == nullptr || poppler_document_get_n_pages(m_drawn) != m_document->pages()) {
    m_document.reset();
    error = "is a damaged PDF document";
    return false;
  }
  return true;
}

bool PopplerReader::OpenPage(int index, int dpi, uint64_t mostPixels, PdfPageAt& at, std::string& error) const {
  if (!m_document || index < 0 || index >= Pages() || dpi <= 0) {
    error = "has no such page";
    return false;
  }
  at.page.reset(m_document->create_page(index));
  if (!at.page) {
    error = "has a damaged page " + std::to_string(index + 1);
    return false;
  }
  // Points to pixels; a page too large for the bound is drawn coarser.
  const poppler::rectf box = at.page->page_rect(poppler::media_box);
  const double area = std::max(box.width(), 1.0) * std::max(box.height(), 1.0) / (72.0 * 72.0);
  at.resolution = dpi;
  if (area * at.resolution * at.resolution > static_cast<double>(mostPixels))
    at.resolution = std::floor(std::sqrt(static_cast<double>(mostPixels) / area));
  if (at.resolution < 1) {
    error = "has a page too large to print";
    return false;
  }
  return true;
}

bool PopplerReader::RenderBands(int index, int dpi, uint64_t mostPixels, uint32_t bandRows,
                                const std::function<bool(const PdfBand&)>& draw, std::string& error) const {
  PdfPageAt at;
  if (!OpenPage(index, dpi, mostPixels, at, error)) return false;
  PdfBand band;
  PagePixels(*at.page, at.resolution, band.pageWidth, band.pageHeight);
  const std::string cannot = "has a page that cannot be drawn: " + std::to_string(index + 1);
  const PageRef page(m_drawn != nullptr ? poppler_document_get_page(m_drawn, index) : nullptr);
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

}  // namespace otprint

extern "C" __attribute__((visibility("default"))) otprint::PdfReader* OtprintNewPdfReader() {
  return new (std::nothrow) otprint::PopplerReader();
}
