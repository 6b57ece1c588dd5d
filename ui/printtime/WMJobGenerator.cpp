// The PostScript core's watermark texts: which page and injection point
// draws it, and the PostScript that puts the painter's drawing code (device
// pixels, y growing downwards) on the sheet.

#include "ui/printtime/WMJobGenerator.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

#include "pf/common/PrinterInfo.h"
#include "pf/manager/DeviceModelMgrImpl.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/FinishingDecisions.h"
#include "pf/model/PaperInfo.h"
#include "ui/drawing/GrowBuffer.h"
#include "ui/drawing/WatermarkPainter.h"

namespace Otui {
namespace {

constexpr char kEol[] = "\r\n";
constexpr char kProcedure[] = "DrawWatermark";

// One line of whole numbers and words.
template <class... Args>
std::string Line(const char* format, Args... args) {
  char text[160];
  const int length = std::snprintf(text, sizeof text, format, args...);
  return (length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string()) + kEol;
}

// A number with `decimals` decimals and a point, whatever the locale says.
std::string Fixed(double value, int decimals) {
  char number[48];
  const auto [end, error] = std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, decimals);
  return error == std::errc() ? std::string(number, end) : std::string("0");
}

// The scale of device pixels to points.
std::string ScaleLine(INT32 resolution) {
  // 72 points to the inch: 600 dpi gives "0.12 -0.12 scale". The negative y factor makes y grow
  // downwards, as the painter's pixels do.
  const std::string text = Fixed(72.0f / static_cast<float>(resolution), 2);
  return text + " -" + text + " scale" + kEol;
}

// The options the wrapping tests, read once for a page.
struct PageOptions {
  // turned means the sheet lies across the page's orientation, prepared that
  // BuildWatermarkTransform writes its own pixel scale, and rotated that it turns by 90 degrees
  // instead of moving the origin to the top.
  bool nup, repeatOn, repeatOff, background, mixed, landscape, turned, prepared, rotated;
  bool imageRotation, mirroring;
  WORD count;
};

PageOptions ReadOptions(const WMJobParams& p) {
  PageOptions o{};
  // An option that cannot be read equals nothing, so a negated test, such as nup's, then counts as
  // true.
  const auto is = [&](const char* feature, const char* value) { return FeatureEquals(p, feature, value); };
  o.count = p.nupCount;
  o.nup = !is("MultipleUp", "None");
  o.repeatOn = is("wmRepeatOnWholePage", "On");
  o.repeatOff = is("wmRepeatOnWholePage", "Off");
  o.background = is("WatermarkOptions", "Background");
  o.mixed = is("EnableMixSizePrint", "True");
  o.landscape = p.landscape != 0;
  const bool across = is("MultipleUp", "2Up") || is("MultipleUp", "6Up");
  const bool square = is("MultipleUp", "4Up") || is("MultipleUp", "9Up") || is("MultipleUp", "16Up");
  o.turned = o.repeatOn && across;
  o.prepared = o.nup && (o.repeatOn || !o.background);
  // For example, 4Up turns for landscape pages whatever the repeat, while 2Up turns for portrait
  // pages with the repeat on and for landscape pages without it.
  o.rotated = (square && o.landscape) || (across && !o.landscape && o.repeatOn) ||
              (across && o.landscape && !o.repeatOn);
  o.imageRotation = !o.mixed && !is("ImageRotation", "Off") && (!o.background || (o.count != 1 && o.repeatOn)) &&
                    !((!o.landscape && is("ImageRotation", "Landscape")) || (o.landscape && is("ImageRotation", "Portrait")));
  o.mirroring = !o.mixed && !is("MirroringImage", "False") && !o.background;
  return o;
}

// The paper (width, height) and the imageable area in micrometres, across
// when the page's orientation and the sheet's differ.
SIZE PaperMicrons(const WMJobParams& p, const PageOptions& o) {
  // The sizes come in tenths of a millimetre: 2100 by 2970 becomes 210000 by 297000. Landscape and
  // turned cancel each other, so the sides are swapped only when exactly one holds.
  SIZE size{p.paperWidth * 100, p.paperLength * 100};
  if (o.landscape != o.turned) std::swap(size.cx, size.cy);
  return size;
}

RECT ImageableMicrons(const WMJobParams& p, const PageOptions& o) {
  const INT32* a = p.imageableArea;
  if (o.landscape != o.turned) return RECT{a[1], a[0], a[3], a[2]};
  return RECT{a[0], a[1], a[2], a[3]};
}

LONG Pixels(LONG microns, INT32 dpi) { return Otpf::MicronsToPixels(microns, dpi); }

RECT AreaPixels(const RECT& area, INT32 dpi) {
  return RECT{Pixels(area.left, dpi), Pixels(area.top, dpi), Pixels(area.right, dpi), Pixels(area.bottom, dpi)};
}

// rectclip takes the corner, then width and height, in the units of the current matrix; the pixel
// scale must therefore be in force before this line.
std::string RectClip(const RECT& area) {
  return Line("%ld %ld %ld %ld rectclip", static_cast<long>(area.left), static_cast<long>(area.top),
              static_cast<long>(area.right - area.left), static_cast<long>(area.bottom - area.top));
}

// The image turned by 180 degrees and the mirrored image, in that order.
std::string TurnAndMirror(const WMJobParams& p, const PageOptions& o) {
  const SIZE paper = PaperMicrons(p, o);
  const long width = Pixels(paper.cx, p.resolution), height = Pixels(paper.cy, p.resolution);
  std::string text;
  // Turning about the origin alone would move the page off the sheet. With the shift to the far
  // corner first, (0, 0) lands on (width, height) and the page covers itself again.
  if (o.imageRotation) text += Line("%ld %ld %s", width, height, "translate") + "180 rotate" + kEol;
  // Portrait pages flip left to right, x becoming width - x; landscape ones flip top to bottom, y
  // becoming height - y.
  if (o.mirroring) {
    if (!o.landscape) text += Line("%ld 0 %s", width, "translate") + Line("-1 1 %s", "scale");
    else text += Line("0 %ld %s", height, "translate") + Line("1 -1 %s", "scale");
  }
  return text;
}

std::string Code(const WMJobParams& p, const PageOptions& o) {
  if (!p.generator) return {};
  const SIZE paper = PaperMicrons(p, o);
  return p.generator->GenerateWatermarkCode(p.model, paper, ImageableMicrons(p, o), p.printer, p.devmode);
}

bool LoadRecord(const WMJobParams& p, Otpf::WatermarkRecord& record) {
  record = Otpf::WatermarkRecord{};
  return p.generator && p.model != nullptr && p.generator->LoadWatermark(p.model, record);
}

// The watermark itself: the procedure's call, or the code inline.
std::string Body(const WMJobParams& p, const PageOptions& o, INT32 type) {
  // The call depends on the same type, mixed and repeat conditions under which
  // EmitWatermarkProcedure defines the procedure; changing one without the other could call an
  // undefined name. Otherwise the code goes inline behind a line that PostScript skips, as %
  // starts a comment. Type 1 is always inline, and an unknown type draws nothing.
  if (type == 0 || type == 2) {
    if (!o.mixed && o.repeatOff) return std::string(kProcedure) + kEol;
    return std::string("%%") + kProcedure + kEol + Code(p, o) + kEol;
  }
  if (type == 1) return Code(p, o) + kEol;
  return {};
}

bool FirstPageOnly(const WMJobParams& p) { return FeatureEquals(p, "WatermarkFirstPageOnly", "On"); }

// A feature's option as the devmode holds it; false when unreadable or empty.
bool ReadFromDevmode(const WMJobParams& p, const char* feature, std::string& option) {
  if (p.model == nullptr || p.devmode == nullptr) return false;
  const char* value = nullptr;
  if (FAILED(p.model->GetOptionFromDevmode(p.devmode, DWORD{p.devmode->dmSize} + p.devmode->dmDriverExtra, feature,
                                           &value)) ||
      value == nullptr || *value == '\0')
    return false;
  option = value;
  return true;
}

// The output sheet's paper: the booklet's sheet, the paper the page is
// fitted to, or the document's own.
bool ReadOutputPaper(const WMJobParams& p, const std::string& document, std::string& paper) {
  if (FeatureEquals(p, "BookletLayout", "On")) return GetBookletSheetPaper(p, paper);
  if (!ReadFromDevmode(p, FeatureEquals(p, "FitToNewPage", "On") ? "OutputPaperSize" : "PaperSize", paper))
    return false;
  // The output paper that follows the paper size is that paper.
  if (paper == "SameAsPaperSize") paper = document;
  return true;
}

bool ReadPapers(const WMJobParams& p, std::string& document, std::string& output) {
  // Anything but one page per sheet fails here, and with it the zoom and the sheet comparison that
  // build on these names.
  if (p.nupCount != 1 || !ReadFromDevmode(p, "PaperSize", document)) return false;
  return ReadOutputPaper(p, document, output);
}

// The output sheet at the job's resolution: its zoom and imageable area.
struct OutputFrame {
  double zoom = 0;  // the reduction, 1 for the same size
  RECT area{};      // pixels
};

// False when the sheet cannot be placed: a zoom that cannot be determined
// or an output area that cannot be read would put garbage in the job, so
// the page keeps its usual block.
bool ReadOutputFrame(const WMJobParams& p, bool needsPaper, OutputFrame& frame) {
  const LONG zoom = GetOutputZoom(p);
  RECT microns{};
  // The checks come before any write, so frame is left as it was on failure. The paper size is
  // asked for only when the watermark is repeated, since only that path hands it to the generator.
  if (zoom <= 0 || p.resolution <= 0 || !GetOutputImageableMicrons(p, microns) || microns.right <= microns.left ||
      microns.bottom <= microns.top)
    return false;
  SIZE paper{};
  if (needsPaper && (!GetOutputPaperMicrons(p, paper) || paper.cx <= 0 || paper.cy <= 0)) return false;
  frame.zoom = zoom / 100.0;
  frame.area = AreaPixels(microns, p.resolution);
  return true;
}

// The output sheet's block where the page is printed on another sheet that
// can be placed, else the usual one.
std::string OnItsSheet(const WMJobParams& p, std::string (*usual)(const WMJobParams&)) {
  // The frame is read here only to learn whether it can be had: EmitOutputSheetWatermark reads it
  // again and returns nothing without it, which would lose the watermark instead of falling back
  // to the usual block.
  OutputFrame frame;
  if (UsesOtherOutputSheet(p) && ReadOutputFrame(p, FeatureEquals(p, "wmRepeatOnWholePage", "On"), frame))
    return EmitOutputSheetWatermark(p);
  return usual(p);
}

}  // namespace

bool CWMJobGenerator::LoadWatermark(Otpf::IDeviceModelMgr* model, Otpf::WatermarkRecord& record) {
  if (model == nullptr) return false;
  Otpf::CWatermarkInfo info(*model);
  return info.GetWatermark(record);
}

// The painter draws through CPrintDC into a sink, whose bytes are returned as PostScript. A
// missing printer, a model that is not a CDeviceModelMgr or a DC that cannot be made gives an
// empty string. Coordinates are pixels at m_gdiInfo's dpi, while the callers scale by the job's
// resolution, so both must match for the right size.
std::string CWMJobGenerator::GenerateWatermarkCode(Otpf::IDeviceModelMgr* model, SIZE paper, const RECT& area,
                                                   HANDLE printer, const DEVMODEW* devmode) {
  auto* manager = dynamic_cast<Otpf::CDeviceModelMgr*>(model);
  if (manager == nullptr || printer == nullptr) return {};
  const LONG width = Pixels(paper.cx, m_gdiInfo.m_dpiX), height = Pixels(paper.cy, m_gdiInfo.m_dpiY);
  const RECT pixels{Pixels(area.left, m_gdiInfo.m_dpiX), Pixels(area.top, m_gdiInfo.m_dpiY),
                    Pixels(area.right, m_gdiInfo.m_dpiX), Pixels(area.bottom, m_gdiInfo.m_dpiY)};
  Otpf::CPrinterInfo info(printer, 2);
  if (!info.Load()) return {};
  const PRINTER_INFO_2W* level2 = info.As<PRINTER_INFO_2W>();
  HDC printerDc = CreateDCW(W("WINSPOOL"), level2->pPrinterName, nullptr, level2->pDevMode);
  if (printerDc == nullptr) return {};
  HDC memoryDc = CreateCompatibleDC(printerDc);
  if (memoryDc == nullptr) {
    DeleteDC(printerDc);
    return {};
  }
  std::string code;
  {
    // The nested scopes matter: painter and graphics end before the sink is read, and the print DC
    // ends before the memory DC under it is deleted.
    Otpf::CPrintDC dc(memoryDc, manager, devmode);
    Otpf::CXSpooler sink;
    dc.m_sink = &sink;
    {
      Otpf::CGraphics graphics(dc);
      Otpf::CWatermarkPainter painter(graphics, memoryDc, width, height, pixels, RECT{0, 0, 0, 0});
      std::string options;
      if (SUCCEEDED(manager->GetOptionString("WatermarkOptions", options)) && options == "Transparency")
        painter.m_transparent = true;
      if (LoadWatermark(manager, painter.m_record)) {
        const INT32 type = painter.m_record.type;
        if (type == 0 || type == 2) painter.DrawTextWatermark();
        else painter.DrawBitmapWatermark();
      }
    }
    if (const Otpf::GrowBuffer* bytes = sink.GetBuffer())
      code.assign(reinterpret_cast<const char*>(bytes->data), bytes->length);
  }
  DeleteDC(memoryDc);
  DeleteDC(printerDc);
  return code;
}

// Reads the model alone, without FeatureEquals' fallback to the devmode. An unreadable or unlisted
// option counts as one page.
WORD GetNupCount(const WMJobParams& params) {
  std::string option;
  if (params.model == nullptr || FAILED(params.model->GetOptionString("MultipleUp", option))) return 1;
  static constexpr struct {
    const char* option;
    WORD count;
  } kCounts[] = {{"2Up", 2}, {"4Up", 4}, {"6Up", 6}, {"9Up", 9}, {"16Up", 16}};
  for (const auto& row : kCounts)
    if (option == row.option) return row.count;
  return 1;
}

bool FeatureEquals(const WMJobParams& params, const char* feature, const char* value) {
  if (params.model == nullptr) return false;
  std::string option;
  // The devmode is asked only when the model fails; a model that answers with an empty option is
  // not overruled. An option left empty matches no value, not even an empty one.
  if (FAILED(params.model->GetOptionString(feature, option)) && !ReadFromDevmode(params, feature, option))
    option.clear();
  return !option.empty() && option == value;
}

// PostScript applies the last operator to the coordinates first, so the order of the lines is
// fixed: reset, origin or rotation, pixel scale, clip, then turn and mirror within the page. Where
// prepared is false no scale is written, and the translation and clip rely on the matrix already
// in force.
std::string BuildWatermarkTransform(const WMJobParams& p) {
  const PageOptions o = ReadOptions(p);
  const RECT area = AreaPixels(ImageableMicrons(p, o), p.resolution);
  std::string text;
  if ((o.nup && o.repeatOff && o.background) || !o.nup || (o.nup && !o.repeatOff && o.mixed))
    text += Line("-%ld -%ld %s", static_cast<long>(area.left), static_cast<long>(area.top), "translate");
  // A watermark over the whole sheet must escape the matrix and clip of the small page it is
  // issued from.
  if (o.nup && o.repeatOn) text += std::string("initclip") + kEol + "initmatrix" + kEol;
  if (o.prepared && !o.rotated && !(o.mixed && o.landscape)) {
    // The side chosen is the sheet's height as it lies. The origin moves up by it because the
    // scale below flips y: 2970 / 10 / 25.4 * 72 + 0.5 is 842.39, cut to 842 points.
    const INT16 tenths = o.turned ? (o.landscape ? p.paperLength : p.paperWidth)
                                  : (o.landscape ? p.paperWidth : p.paperLength);
    const auto points = static_cast<long>(tenths / 10.0 / static_cast<double>(25.4f) * 72 + 0.5);
    text += Line("0 %ld %s ", points, "translate");
  }
  // No shift is needed here: turned by 90 degrees and flipped, pixel (x, y) falls on (y, x) times
  // the scale, inside the sheet.
  if (o.prepared && o.rotated) text += Line("90 %s ", "rotate");
  if (o.prepared) text += ScaleLine(p.resolution);
  if (!o.nup || o.repeatOn) text += RectClip(area);
  return text + TurnAndMirror(p, o);
}

std::string EmitWatermarkBlock(const WMJobParams& p) {
  Otpf::WatermarkRecord record{};
  if (!Otpf::HasWatermarkName(p.model) || !LoadRecord(p, record)) return {};
  const PageOptions o = ReadOptions(p);
  return std::string("gsave") + kEol + BuildWatermarkTransform(p) + Body(p, o, record.type) + "grestore" + kEol;
}

// Serves foreground pages printed one to a sheet. It resets matrix and clip itself and builds the
// pixel scale from the default coordinates, so it does not depend on what the page has set up.
std::string EmitSinglePageWatermark(const WMJobParams& p) {
  Otpf::WatermarkRecord record{};
  if (!Otpf::HasWatermarkName(p.model) || !LoadRecord(p, record) || !FeatureEquals(p, "MultipleUp", "None"))
    return {};
  const PageOptions o = ReadOptions(p);
  if (o.background) return {};
  std::string text = std::string("gsave") + kEol + "initclip" + kEol + "initmatrix" + kEol;
  if (!o.landscape) {
    const float height = static_cast<float>(PaperMicrons(p, o).cy);
    text += Line("0 %ld %s", static_cast<long>(height * 72.0f / 25.4f / 1000.0f + 0.5f), "translate");
  } else {
    text += std::string("90 rotate") + kEol;
  }
  text += ScaleLine(p.resolution);
  text += RectClip(AreaPixels(ImageableMicrons(p, o), p.resolution));
  text += TurnAndMirror(p, o);
  return text + Body(p, o, record.type) + "grestore" + kEol;
}

bool ReadImageableMicrons(Otpf::IDeviceModelMgr* model, const std::string& paper, RECT& area) {
  Otpf::ImageableEdges edges;
  if (!Otpf::ReadImageableEdges(model, paper, edges)) return false;
  // The edges as the description counts them from the lower left: the
  // lower one gives the top margin of the page drawn downwards.
  area = RECT{edges.left, edges.bottom, edges.right, edges.top};
  return true;
}

bool GetBookletSheetPaper(const WMJobParams& p, std::string& paper) {
  std::string booklet, document;
  if (p.nupCount != 1 || p.model == nullptr || FAILED(p.model->GetOptionString("BookletOutputPaperSize", booklet)) ||
      !ReadFromDevmode(p, "PaperSize", document))
    return false;
  return Otpf::GetSignaturePaperSize(p.model, document, booklet, paper);
}

// Papers are compared by name. Names that cannot be read count as the same sheet, so callers keep
// the page's own geometry.
bool UsesOtherOutputSheet(const WMJobParams& p) {
  std::string document, output;
  return ReadPapers(p, document, output) && document != output;
}

// The zoom is a percentage; 0 says the papers could not be read, which ReadOutputFrame refuses
// along with negative values.
LONG GetOutputZoom(const WMJobParams& p) {
  std::string document, output;
  if (!ReadPapers(p, document, output)) return 0;
  return Otpf::CPaperInfo::ComputeFitZoom(p.model, document, output);
}

bool GetOutputImageableMicrons(const WMJobParams& p, RECT& area) {
  if (!UsesOtherOutputSheet(p)) {
    area = ImageableMicrons(p, ReadOptions(p));
    return true;
  }
  std::string document, output;
  if (!ReadPapers(p, document, output) || !ReadImageableMicrons(p.model, output, area)) return false;
  if (p.landscape != 0) area = RECT{area.top, area.left, area.bottom, area.right};
  return true;
}

bool GetOutputPaperMicrons(const WMJobParams& p, SIZE& paper) {
  if (!UsesOtherOutputSheet(p)) {
    paper = PaperMicrons(p, ReadOptions(p));
    return true;
  }
  std::string document, output;
  if (!ReadPapers(p, document, output)) return false;
  const std::unique_ptr<Otpf::CPaperInfo> info = Otpf::CPaperInfo::Create(p.model, output);
  if (!info || info->GetPaperWidth() <= 0 || info->GetPaperHeight() <= 0) return false;
  paper = SIZE{info->GetPaperWidth(), info->GetPaperHeight()};
  if (p.landscape != 0) std::swap(paper.cx, paper.cy);
  return true;
}

std::string EmitOutputSheetWatermark(const WMJobParams& p) {
  Otpf::WatermarkRecord record{};
  if (!LoadRecord(p, record)) return {};
  const PageOptions o = ReadOptions(p);
  OutputFrame frame;
  if (!ReadOutputFrame(p, o.repeatOn, frame)) return {};
  // Coordinates below are the page's pixels, so lengths on the output sheet are divided by z to
  // express them at that scale.
  const double z = frame.zoom;
  const RECT& out = frame.area;
  const RECT page = AreaPixels(ImageableMicrons(p, o), p.resolution);
  const double wO = out.right - out.left, hO = out.bottom - out.top;
  // The output sheet's imageable area seen at the page's scale, centred on
  // the page's imageable area.
  const long x0 = -std::labs(static_cast<long>(wO * 0.5 / z - (page.right - page.left) * 0.5 + 0.5));
  const long y0 = -std::labs(static_cast<long>(hO * 0.5 / z - (page.bottom - page.top) * 0.5 + 0.5));
  const long w1 = static_cast<long>(wO / z + 0.5), h1 = static_cast<long>(hO / z + 0.5);
  std::string text = std::string("gsave") + kEol + Line("%ld %ld %ld %ld rectclip", x0, y0, w1, h1);
  if (o.repeatOn) {
    // Over the whole output sheet, in its own frame.
    text += Fixed(x0 - out.left / z, 0) + " " + Fixed(y0 - out.top / z, 0) + " translate" + kEol;
    // Together with the shift above, output pixels land on the clip: with z = 0.5, x0 = -1000 and
    // a left edge of 100, the origin is -1200 and pixel 100 falls on -1200 + 2 * 100 = -1000.
    text += Fixed(1 / z, 2) + " " + Fixed(1 / z, 2) + " scale" + kEol;
    SIZE paper{};
    RECT area{};
    // Code would measure the page's paper, so the generator is called directly with the output
    // sheet's size and area.
    if (p.generator && GetOutputPaperMicrons(p, paper) && GetOutputImageableMicrons(p, area))
      text += p.generator->GenerateWatermarkCode(p.model, paper, area, p.printer, p.devmode);
  } else {
    text += Line("%ld %ld %s", -static_cast<long>(out.left), -static_cast<long>(out.top), "translate");
    text += Line("%d %d %s ", 0, 0, "translate");
    text += (record.type == 0 || record.type == 2) ? Body(p, o, record.type) : Code(p, o);
  }
  return text + kEol + "grestore" + kEol;
}

std::string EmitBackgroundWatermark(const WMJobParams& p) {
  if (!Otpf::HasWatermarkName(p.model) || !FeatureEquals(p, "WatermarkOptions", "Background")) return {};
  if (FirstPageOnly(p) && p.pageCounter != 0) return {};
  // A count of 0 is taken as 1, which keeps the remainder below defined. With four pages per
  // sheet, pages 0, 4 and 8 pass.
  const WORD count = p.nupCount == 0 ? 1 : p.nupCount;
  // A whole-sheet background goes on the first page of each sheet.
  if (FeatureEquals(p, "wmRepeatOnWholePage", "On") && p.pageCounter % count != 0) return {};
  return OnItsSheet(p, EmitWatermarkBlock);
}

std::string EmitForegroundWatermark(const WMJobParams& p) {
  if (!Otpf::HasWatermarkName(p.model) || FeatureEquals(p, "WatermarkOptions", "Background")) return {};
  const bool repeatOn = FeatureEquals(p, "wmRepeatOnWholePage", "On");
  if (FirstPageOnly(p) && p.pageCounter != 0) {
    // With the sheet repeated, every page of the first sheet is stamped.
    if (p.nupCount == 1 || FeatureEquals(p, "wmRepeatOnWholePage", "Off") || (repeatOn && p.pageCounter >= p.nupCount))
      return {};
  }
  // EmitSinglePageWatermark emits nothing unless MultipleUp is None, so N-up jobs need the general
  // block; mixed sizes use it as well.
  if (p.nupCount != 1 || FeatureEquals(p, "EnableMixSizePrint", "True")) return OnItsSheet(p, EmitWatermarkBlock);
  return OnItsSheet(p, EmitSinglePageWatermark);
}

std::string EmitWatermarkProcedure(const WMJobParams& p) {
  Otpf::WatermarkRecord record{};
  if (!Otpf::HasWatermarkName(p.model) || p.pageCounter != 0 || !LoadRecord(p, record)) return {};
  const PageOptions o = ReadOptions(p);
  // These conditions match the ones under which Body writes the call. The drawing code is made
  // from the first page's parameters, and later pages run it as it is. currentglobal leaves the
  // former mode on the stack, where the closing setglobal picks it up.
  if (o.mixed || (record.type != 0 && record.type != 2) || !o.repeatOff) return {};
  // In global memory, the procedure outlives the pages' save and restore.
  return std::string(kEol) + "currentglobal true setglobal globaldict /" + kProcedure + " {" + kEol + "gsave" + kEol +
         Code(p, o) + "grestore} put setglobal" + kEol;
}

}  // namespace Otui
