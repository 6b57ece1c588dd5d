// The PostScript core's watermark texts: which page and injection point
// draws it, and the PostScript that puts the painter's drawing code (device
// pixels, y growing downwards) on the sheet.

#include "ui/printtime/WMJobGenerator.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

#include "pf/common/PrinterInfo.h"
#include "pf/description/FinishingDecisions.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/DeviceModelMgrImpl.h"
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

// The scale of device pixels to points, two decimals with a point whatever
// the process's locale says.
std::string ScaleLine(INT32 resolution) {
  const float s = 72.0f / static_cast<float>(resolution);
  char number[32];
  const auto [end, error] = std::to_chars(number, number + sizeof number, s, std::chars_format::fixed, 2);
  const std::string text = error == std::errc() ? std::string(number, end) : std::string("0.00");
  return text + " -" + text + " scale" + kEol;
}

// The options the wrapping tests, read once for a page.
struct PageOptions {
  bool nup, repeatOn, repeatOff, background, mixed, landscape, turned, prepared, rotated;
  bool imageRotation, mirroring;
  WORD count;
};

PageOptions ReadOptions(const WMJobParams& p) {
  PageOptions o{};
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
  SIZE size{p.paperWidth * 100, p.paperLength * 100};
  if (o.landscape != o.turned) std::swap(size.cx, size.cy);
  return size;
}

RECT ImageableMicrons(const WMJobParams& p, const PageOptions& o) {
  const INT32* a = p.imageableArea;
  if (o.landscape != o.turned) return RECT{a[1], a[0], a[3], a[2]};
  return RECT{a[0], a[1], a[2], a[3]};
}

// Micrometres as pixels at `dpi`.
LONG Pixels(LONG microns, INT32 dpi) {
  const auto product = static_cast<uint32_t>(microns) * static_cast<uint32_t>(dpi);
  return static_cast<LONG>(static_cast<float>(product) / 1000.0f / 25.4f + 0.5f);
}

RECT AreaPixels(const RECT& area, INT32 dpi) {
  return RECT{Pixels(area.left, dpi), Pixels(area.top, dpi), Pixels(area.right, dpi), Pixels(area.bottom, dpi)};
}

std::string RectClip(const RECT& area) {
  return Line("%ld %ld %ld %ld rectclip", static_cast<long>(area.left), static_cast<long>(area.top),
              static_cast<long>(area.right - area.left), static_cast<long>(area.bottom - area.top));
}

// The image turned by 180 degrees and the mirrored image, in that order.
std::string TurnAndMirror(const WMJobParams& p, const PageOptions& o) {
  const SIZE paper = PaperMicrons(p, o);
  const long width = Pixels(paper.cx, p.resolution), height = Pixels(paper.cy, p.resolution);
  std::string text;
  if (o.imageRotation) text += Line("%ld %ld %s", width, height, "translate") + "180 rotate" + kEol;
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
  if (type == 0 || type == 2) {
    if (!o.mixed && o.repeatOff) return std::string(kProcedure) + kEol;
    return std::string("%%") + kProcedure + kEol + Code(p, o) + kEol;
  }
  if (type == 1) return Code(p, o) + kEol;
  return {};
}

bool FirstPageOnly(const WMJobParams& p) { return FeatureEquals(p, "WatermarkFirstPageOnly", "On"); }

}  // namespace

bool CWMJobGenerator::LoadWatermark(Otpf::IDeviceModelMgr* model, Otpf::WatermarkRecord& record) {
  if (model == nullptr) return false;
  Otpf::CWatermarkInfo info(*model);
  return info.GetWatermark(record);
}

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
  if (FAILED(params.model->GetOptionString(feature, option))) {
    option.clear();
    const char* fromDevmode = nullptr;
    if (params.devmode != nullptr &&
        SUCCEEDED(params.model->GetOptionFromDevmode(
            params.devmode, DWORD{params.devmode->dmSize} + params.devmode->dmDriverExtra, feature, &fromDevmode)) &&
        fromDevmode != nullptr)
      option = fromDevmode;
  }
  return !option.empty() && option == value;
}

std::string BuildWatermarkTransform(const WMJobParams& p) {
  const PageOptions o = ReadOptions(p);
  const RECT area = AreaPixels(ImageableMicrons(p, o), p.resolution);
  std::string text;
  if ((o.nup && o.repeatOff && o.background) || !o.nup || (o.nup && !o.repeatOff && o.mixed))
    text += Line("-%ld -%ld %s", static_cast<long>(area.left), static_cast<long>(area.top), "translate");
  if (o.nup && o.repeatOn) text += std::string("initclip") + kEol + "initmatrix" + kEol;
  if (o.prepared && !o.rotated && !(o.mixed && o.landscape)) {
    const INT16 tenths = o.turned ? (o.landscape ? p.paperLength : p.paperWidth)
                                  : (o.landscape ? p.paperWidth : p.paperLength);
    const auto points = static_cast<long>(tenths / 10.0 / static_cast<double>(25.4f) * 72 + 0.5);
    text += Line("0 %ld %s ", points, "translate");
  }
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

std::string EmitBackgroundWatermark(const WMJobParams& p) {
  if (!Otpf::HasWatermarkName(p.model) || !FeatureEquals(p, "WatermarkOptions", "Background")) return {};
  if (FirstPageOnly(p) && p.pageCounter != 0) return {};
  const WORD count = p.nupCount == 0 ? 1 : p.nupCount;
  // A whole-sheet background goes on the first page of each sheet.
  if (FeatureEquals(p, "wmRepeatOnWholePage", "On") && p.pageCounter % count != 0) return {};
  return EmitWatermarkBlock(p);
}

std::string EmitForegroundWatermark(const WMJobParams& p) {
  if (!Otpf::HasWatermarkName(p.model) || FeatureEquals(p, "WatermarkOptions", "Background")) return {};
  const bool repeatOn = FeatureEquals(p, "wmRepeatOnWholePage", "On");
  if (FirstPageOnly(p) && p.pageCounter != 0) {
    // With the sheet repeated, every page of the first sheet is stamped.
    if (p.nupCount == 1 || FeatureEquals(p, "wmRepeatOnWholePage", "Off") || (repeatOn && p.pageCounter >= p.nupCount))
      return {};
  }
  if (p.nupCount != 1 || FeatureEquals(p, "EnableMixSizePrint", "True")) return EmitWatermarkBlock(p);
  return EmitSinglePageWatermark(p);
}

std::string EmitWatermarkProcedure(const WMJobParams& p) {
  Otpf::WatermarkRecord record{};
  if (!Otpf::HasWatermarkName(p.model) || p.pageCounter != 0 || !LoadRecord(p, record)) return {};
  const PageOptions o = ReadOptions(p);
  if (o.mixed || (record.type != 0 && record.type != 2) || !o.repeatOff) return {};
  // In global memory, the procedure outlives the pages' save and restore.
  return std::string(kEol) + "currentglobal true setglobal globaldict /" + kProcedure + " {" + kEol + "gsave" + kEol +
         Code(p, o) + "grestore} put setglobal" + kEol;
}

}  // namespace Otui
