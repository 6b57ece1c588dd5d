// `otprint watermark show`: a printer's watermark drawn by the painter as
// the preview shows it, or as the page-description bytes a job gets.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pal/base/utf.h"
#include "pal/gdi32/raster.h"
#include "pf/model/DataQueries.h"
#include "pf/model/NullDeviceModelMgr.h"
#include "pf/model/PaperGeometry.h"
#include "tools/otprint/SheetPictures.h"
#include "tools/otprint/Watermarks.h"
#include "ui/display/WaterMarkList.h"
#include "ui/drawing/WatermarkPainter.h"

namespace otprint {
namespace {

// The painter lays out its page at this resolution for each format; for PNG it is also the
// picture's own, so a Letter sheet comes out 816 by 1056 pixels.
constexpr int kLayoutDpi = 96;
// Stands in when the DEVMODE is absent or its dmPrintQuality is zero or one of the negative DMRES_
// values, which name a quality and give no dots per inch.
constexpr int kDefaultPrinterDpi = 600;

// The printer's model, except that the page language is the one asked for.
class CLanguageOf : public Otpf::CNullDeviceModelMgr {
 public:
  explicit CLanguageOf(std::string pdl) : m_pdl(std::move(pdl)) {}
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    if (feature != "PDLKind") return Otpf::CNullDeviceModelMgr::GetOptionString(feature, option);
    option = m_pdl;
    return S_OK;
  }

 private:
  std::string m_pdl;
};

struct PageGeometry {
  INT32 width = 0, height = 0;  // micrometres
  RECT imageable{};             // micrometres from the top-left corner
};

// The current paper, portrait, and its imageable area; the whole sheet
// when the description gives no area that lies on it.
bool ReadPage(Otpf::IDeviceModelMgr& manager, PageGeometry& page) {
  Otpf::PaperSides sides;
  // The sides come in tenths of a millimetre, hence the factor of 100 below: Letter's short side
  // of 2159 becomes 215900 micrometres.
  if (!Otpf::GetPaperDimension(&manager, "PaperSize", sides) || sides.shortSide <= 0) return false;
  page.width = sides.shortSide * 100;
  page.height = sides.longSide * 100;
  page.imageable = RECT{0, 0, page.width, page.height};
  std::string option;
  std::vector<std::string> values;
  if (SUCCEEDED(manager.GetOptionString("PaperSize", option)) &&
      SUCCEEDED(manager.GetOptionAttributeValues("PaperSize", option, "ImageableArea", values)) && values.size() >= 4) {
    const auto v = [&](size_t i) { return static_cast<LONG>(std::strtol(values[i].c_str(), nullptr, 10)); };
    // The values are used in the order bottom, top, right, left, so the indices here are not in
    // sequence. Text that is no number reads as 0.
    const RECT area{v(3), v(1), v(2), v(0)};
    // An empty, inverted or overhanging area is dropped and the whole sheet set above stays. That
    // is no failure: only an unreadable paper size makes the method return false.
    if (area.left >= 0 && area.top >= 0 && area.left < area.right && area.top < area.bottom &&
        area.right <= page.width && area.bottom <= page.height)
      page.imageable = area;
  }
  return true;
}

// Rounds to the nearest dot for lengths of zero or more: 25400 micrometres make an inch, and 12700
// is half of that. A4's 210000 at 96 dpi gives 20172700 / 25400 = 794, where plain truncation
// would give 793. The product is taken in 64 bits so that a long sheet cannot overflow it.
LONG ToDots(LONG micrometres, int dpi) { return static_cast<LONG>((int64_t{micrometres} * dpi + 12700) / 25400); }

bool Paint(Otpf::CWatermarkPainter& painter) {
  // The record must be in the painter before this call, since its type picks the drawing: 0 and 2
  // go to text, 1 and any other value to the bitmap.
  const INT32 type = painter.m_record.type;
  return type == 0 || type == 2 ? painter.DrawTextWatermark() : painter.DrawBitmapWatermark();
}

}  // namespace

// The match is exact, case included; on false the caller's format keeps its value.
bool ParseWatermarkFormat(const std::string& word, WatermarkFormat& format) {
  if (word == "png") format = WatermarkFormat::Png;
  else if (word == "ps") format = WatermarkFormat::PostScript;
  else if (word == "pclxl") format = WatermarkFormat::PclXl;
  else return false;
  return true;
}

bool DrawWatermark(Otpf::IDataMgr& dataMgr, const WString& name, WatermarkFormat format, std::vector<BYTE>& out,
                   std::string& error) {
  Otpf::IDeviceModelMgr* manager = dataMgr.GetDeviceModelMgr();
  if (manager == nullptr) {
    error = "the printer's settings cannot be read";
    return false;
  }
  const std::string quoted = "\"" + pal::utf::ToUtf8(WStringView(name)) + "\"";
  if (!name.empty()) {
    // Chosen in this run's settings only: nothing is saved.
    Otpf::CWaterMarkList list(dataMgr);
    if (!list.IsPredefined(name) && !list.IsUserDefined(name)) {
      error = "there is no watermark " + quoted;
      return false;
    }
    // GetWatermark below is given no name and reads through the manager, so the selection has to
    // come first for the named watermark to be the one drawn.
    if (FAILED(list.Select(dataMgr, name))) {
      error = "the watermark " + quoted + " cannot be read";
      return false;
    }
  } else {
    WString current;
    // The name only shows that something is selected; what gets drawn comes from the record read
    // below.
    if (FAILED(GetOptionWide(dataMgr, "wmName", current)) || current.empty()) {
      error = "no watermark is selected: name one, or select one first";
      return false;
    }
  }
  Otpf::CWatermarkInfo info(*manager);
  Otpf::WatermarkRecord record{};
  PageGeometry page;
  if (!info.GetWatermark(record)) {
    error = "the watermark's settings cannot be read";
    return false;
  }
  if (!ReadPage(*manager, page)) {
    error = "the printer's paper size cannot be read";
    return false;
  }
  // Created after the last early return, so that the single DeleteDC at the end covers each path
  // from here on.
  HDC dc = CreateCompatibleDC(nullptr);
  const DEVMODEW* current = dataMgr.GetPublicDevmode();
  // Worked on as a copy, so the default quality set next does not reach the data manager's own
  // DEVMODE.
  DEVMODEW devmode = current != nullptr ? *current : DEVMODEW{};
  if (devmode.dmPrintQuality <= 0) devmode.dmPrintQuality = kDefaultPrinterDpi;
  const int dpi = format == WatermarkFormat::Png ? kLayoutDpi : devmode.dmPrintQuality;
  const LONG width = ToDots(page.width, kLayoutDpi), height = ToDots(page.height, kLayoutDpi);
  const RECT area{ToDots(page.imageable.left, kLayoutDpi), ToDots(page.imageable.top, kLayoutDpi),
                  ToDots(page.imageable.right, kLayoutDpi), ToDots(page.imageable.bottom, kLayoutDpi)};
  bool drawn = false;
  if (format == WatermarkFormat::Png) {
    HBITMAP bitmap = CreateBitmap(width, height, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // A bitmap created without bits has undefined contents, so the paper has to be painted white
    // first.
    PatBlt(dc, 0, 0, width, height, WHITENESS);
    {
      Otpf::CPaintDC paint(dc, manager);
      Otpf::CGraphics graphics(paint);
      Otpf::CWatermarkPainter painter(graphics, dc, width, height, area, RECT{0, 0, 0, 0});
      painter.m_record = record;
      drawn = Paint(painter);
    }
    // The inner block has already destroyed the painter and its graphics. The bitmap must leave
    // the DC before its pixels are read and before DeleteObject, which fails on a bitmap still
    // selected.
    SelectObject(dc, old);
    pal::Raster raster;
    if (drawn && pal::BitmapRaster(bitmap, raster)) out = PngBytes(raster);
    // A picture that could not be read back or encoded leaves out empty if it came in empty, and
    // counts as not drawn.
    drawn = drawn && !out.empty();
    DeleteObject(bitmap);
  } else {
    // The print DC asks this manager for PDLKind, so the format requested decides the language,
    // whatever the printer's own is.
    CLanguageOf language(format == WatermarkFormat::PostScript ? "PS" : "PCL");
    Otpf::CPrintDC printer(dc, &language, &devmode);
    Otpf::CXSpooler sink;
    printer.m_sink = &sink;
    {
      Otpf::CGraphics graphics(printer);
      Otpf::CWatermarkPainter painter(graphics, dc, width, height, area, RECT{0, 0, 0, 0});
      painter.m_record = record;
      drawn = Paint(painter);
    }
    const Otpf::GrowBuffer* bytes = sink.GetBuffer();
    std::string text;
    if (format == WatermarkFormat::PostScript) {
      // A page of the paper's size whose units are the printer's dots, y down.
      const LONG wide = ToDots(page.width, 72), high = ToDots(page.height, 72);
      char prolog[512];
      // The origin moves to the top edge and y is flipped, with 72/dpi points to a dot. At 600 dpi
      // on Letter, dot (5100, 6600) lands at x = 5100 * 0.12 = 612 and y = 792 - 792 = 0, the
      // bottom right corner. Doubled percent signs print as one.
      std::snprintf(prolog, sizeof prolog,
                    "%%!PS-Adobe-3.0\r\n%%%%BoundingBox: 0 0 %ld %ld\r\n%%%%Pages: 1\r\n%%%%EndComments\r\n"
                    "%%%%Page: 1 1\r\n<< /PageSize [%ld %ld] >> setpagedevice\r\n"
                    "0 %ld translate 72 %d div 72 %d div neg scale\r\n",
                    static_cast<long>(wide), static_cast<long>(high), static_cast<long>(wide),
                    static_cast<long>(high), static_cast<long>(high), dpi, dpi);
      text = prolog;
    }
    // Appended by length, because PCL XL is binary and may contain zero bytes.
    if (bytes != nullptr) text.append(reinterpret_cast<const char*>(bytes->data), bytes->length);
    if (format == WatermarkFormat::PostScript) text += "showpage\r\n%%EOF\r\n";
    out.assign(text.begin(), text.end());
  }
  DeleteDC(dc);
  // For PostScript and PCL XL, out has been filled by now even if the painter failed, so callers
  // must go by the return value.
  if (!drawn) {
    error = "the watermark " + (name.empty() ? std::string("selected") : quoted) + " cannot be drawn" +
            (format == WatermarkFormat::PclXl && record.type == 1 ? " as PCL XL, which draws no bitmaps" : "");
    return false;
  }
  return true;
}

}  // namespace otprint
