// The PostScript core's own device for a PPD driver: GDI hands its drawing
// calls to the core, which writes them as a DSC-conforming PostScript
// document into the spooler's job. The page is the PPD's paper with its
// imageable area at the resolution of the context's devmode; device pixels
// count from the imageable area's top left corner, y down, as GDI's do.
//
// The document: header comments and the core's procedures (prolog), the
// document setup with the PPD's code for the paper and the resolution and
// the texts sent for injection point 17, then per page its setup (the
// matrix from device pixels to points), the point-102 texts, the page's
// marks, the point-105 texts and showpage, then the trailer. With several
// pages a sheet (the core's "%PagePerSheet") each page is reduced into its
// cell of the sheet; a booklet's pages are held until the document ends and
// go two a side in folding order. Pictures are images of 8 bits per
// component in ASCII85, grey on a device that is not colour; solid
// rectangles and paths are filled and stroked; text is filled glyph
// outlines. What the device does not draw fails the call with
// ERROR_NOT_SUPPORTED.

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <winspool.h>
#include "pal/gdi32/surfacebits.h"
#include "pal/printcore/core_internal.h"
#include "pal/printcore/pscript_internal.h"

namespace pal::printcore {
namespace {

constexpr FLONG kPsDeviceHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_COPYBITS | HOOK_FILLPATH | HOOK_STROKEPATH |
                                 HOOK_STROKEANDFILLPATH | HOOK_TEXTOUT;
constexpr MIX kPsCopyPen = (R2_COPYPEN << 8) | R2_COPYPEN;
constexpr ROP4 kPsSourceCopy = 0xCCCC;
constexpr ROP4 kPsPatternCopy = 0xF0F0;
constexpr ROP4 kPsBlackness = 0x0000;
constexpr ROP4 kPsWhiteness = 0xFFFF;
constexpr ROP4 kPsLeaveAlone = 0xAAAA;
constexpr ULONG kPsPatternBrush = 0xFFFFFFFF;
constexpr LONG kPsFallbackDpi = 300;
// A text's own underline and strike-out rectangles GDI may add.
constexpr int kPsMostExtraRects = 16;

// The core's procedures: short names for the operators the marks use, and
// a glyph drawn at a position (its outline, kept as a procedure in 28.4
// units, added to the current path).
constexpr char kPsProlog[] =
    "%%BeginProlog\n"
    "%%BeginResource: procset OTcore 1.0 0\n"
    "/OTcore 40 dict def\n"
    "OTcore begin\n"
    "/m /moveto load def /l /lineto load def /c /curveto load def /h /closepath load def\n"
    "/f /fill load def /ef /eofill load def /s /stroke load def /rf /rectfill load def\n"
    "/g /setgray load def /rgb /setrgbcolor load def /gs /gsave load def /gr /grestore load def\n"
    "/OTg {matrix currentmatrix 4 1 roll 3 1 roll translate 0.0625 dup scale load exec setmatrix} bind def\n"
    "end\n"
    "%%EndResource\n"
    "%%EndProlog\n";

BOOL PsFail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// What one devmode makes of the device.
struct PsSettings {
  std::vector<BYTE> devmode;
  PageGeometry page;
  double paperWidth = 0;  // the paper as it stands in the printer, points
  double paperLength = 0;
  LONG dpiX = 0;  // along the paper's width and its length
  LONG dpiY = 0;
  bool color = false;
  std::string paperFeature;  // "*PageSize A4", and the code selecting it
  std::string paperCode;
  std::string resolutionFeature;
  std::string resolutionCode;
  PsPagesPerSheet perSheet;
  GDIINFO gdi{};
  DEVINFO devinfo{};
  HSURF surface = nullptr;
  SURFOBJ* surfaceObject = nullptr;

  PsSettings() = default;
  PsSettings(const PsSettings&) = delete;
  PsSettings& operator=(const PsSettings&) = delete;
  ~PsSettings() {
    if (surface != nullptr) EngDeleteSurface(surface);
  }
  const DEVMODEW& Devmode() const { return *reinterpret_cast<const DEVMODEW*>(devmode.data()); }
  // From device pixels to the default user space of the paper. A page
  // placed in a cell of a sheet is placed upright there by its cell
  // whichever way it turns on a sheet of its own.
  std::string Matrix(bool ownSheet = true) const {
    const double sx = 72.0 / dpiX;
    const double sy = 72.0 / dpiY;
    const double offX = gdi.ptlPhysOffset.x;
    const double offY = gdi.ptlPhysOffset.y;
    // Rotated landscape: the device's x runs down the paper's length from
    // its top edge, its y across the width from the right edge.
    if (page.turned && page.clockwise && ownSheet)
      return "[0 " + PsNumber(-sy) + " " + PsNumber(-sx) + " 0 " + PsNumber(paperWidth - sx * offY) + " " +
             PsNumber(paperLength - sy * offX) + "] concat\n";
    // Landscape: the device's x runs up the paper's length from its bottom
    // edge, its y along the width from the left edge.
    if (page.turned)
      return "[0 " + PsNumber(sy) + " " + PsNumber(sx) + " 0 " + PsNumber(sx * offY) + " " + PsNumber(sy * offX) +
             "] concat\n";
    return "[" + PsNumber(sx) + " 0 0 " + PsNumber(-sy) + " " + PsNumber(sx * offX) + " " +
           PsNumber(paperLength - sy * offY) + "] concat\n";
  }
};

const DRVENABLEDATA& PsFunctions();

// The device colours of a blit's source pixels: a table or identity as they
// come, a translation function through a small cache (it is asked per
// pixel otherwise).
class CPsColors {
 public:
  explicit CPsColors(XLATEOBJ* xlate) : m_xlate(xlate) {
    if (xlate == nullptr || (xlate->flXlate & XO_TRIVIAL) != 0) {
      m_xlate = nullptr;
    } else if ((xlate->flXlate & XO_TABLE) != 0) {
      m_table = XLATEOBJ_piVector(xlate);
      m_tableSize = xlate->cEntries;
    }
    m_keys.fill(0xFFFFFFFF);
  }
  ULONG Of(ULONG raw) {
    if (m_xlate == nullptr) return raw;
    if (m_table != nullptr) return raw < m_tableSize ? m_table[raw] : 0;
    const size_t slot = (raw ^ (raw >> 12)) % m_keys.size();
    if (m_keys[slot] != raw) {
      m_keys[slot] = raw;
      m_values[slot] = XLATEOBJ_iXlate(m_xlate, raw);
    }
    return m_values[slot];
  }

 private:
  XLATEOBJ* m_xlate;
  const ULONG* m_table = nullptr;
  ULONG m_tableSize = 0;
  std::array<ULONG, 4096> m_keys{};
  std::array<ULONG, 4096> m_values{};
};

// A device colour's grey level: the luminance weights of the PostScript
// language's own conversion.
BYTE PsGray(ULONG color) {
  const ULONG r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  return static_cast<BYTE>((30 * r + 59 * g + 11 * b + 50) / 100);
}

// A path's figures in device pixels (or, `raw`, in its own 28.4 units).
std::string PsPathText(PATHOBJ* path, bool raw) {
  std::string text;
  auto number = [raw](FIX value) { return raw ? std::to_string(value) : PsFix(value); };
  auto point = [&](const POINTFIX& p) { text += number(p.x) + " " + number(p.y) + " "; };
  PATHOBJ_vEnumStart(path);
  PATHDATA data{};
  bool more = true;
  while (more) {
    more = PATHOBJ_bEnum(path, &data) != FALSE;
    ULONG i = 0;
    if ((data.flags & PD_BEGINSUBPATH) != 0 && data.count > 0) {
      point(data.pptfx[0]);
      text += "m\n";
      i = 1;
    }
    if ((data.flags & PD_BEZIERS) != 0) {
      for (; i + 2 < data.count; i += 3) {
        for (ULONG k = 0; k < 3; ++k) point(data.pptfx[i + k]);
        text += "c\n";
      }
    } else {
      for (; i < data.count; ++i) {
        point(data.pptfx[i]);
        text += "l\n";
      }
    }
    if ((data.flags & PD_CLOSEFIGURE) != 0) text += "h\n";
  }
  return text;
}

class CPostScriptDevice final : public CCoreDevice {
 public:
  CPostScriptDevice(std::shared_ptr<CPrintCore> core, HANDLE printer)
      : m_core(std::move(core)), m_printer(printer), m_writer(printer) {
    m_devobj.dwSize = sizeof(DEVOBJ);
    m_devobj.pdevOEM = this;
    m_devobj.hPrinter = printer;
  }

  bool Enable(const DEVMODEW* devmode, std::string& error) {
    m_settings = MakeSettings(devmode, error);
    return m_settings != nullptr;
  }

  CoreDeviceInfo Describe() const override {
    CoreDeviceInfo info;
    info.surface = m_settings->surfaceObject;
    info.hooks = kPsDeviceHooks;
    info.functions = &PsFunctions();
    info.device = const_cast<DEVOBJ*>(&m_devobj);
    info.devmode = &m_settings->Devmode();
    info.devmodeSize = m_settings->devmode.size();
    info.gdi = m_settings->gdi;
    return info;
  }

  bool Reset(const DEVMODEW* devmode, std::string& error) override {
    std::unique_ptr<PsSettings> fresh = MakeSettings(devmode, error);
    if (!fresh) return false;
    m_settings = std::move(fresh);
    return true;
  }

  bool Escape(ULONG escape, ULONG inputSize, PVOID input, ULONG, PVOID, ULONG& answer) override {
    answer = 0;  // no other escape is answered, as on a core without a rendering plug-in
    if (escape != kInjectionEscape) return true;
    if (m_injections.Take(input, inputSize, m_setupWritten) != CPsInjections::Refusal::None) {
      SetLastError(ERROR_INVALID_PARAMETER);
      answer = static_cast<ULONG>(-1);
      return true;
    }
    // A page's setup that has already gone gets its text where the page
    // now stands.
    if (m_inPage) {
      std::vector<std::string> texts = m_injections.Drain(kInjectPageSetup);
      if (!texts.empty()) {
        m_writer.Put("end\n");
        PutInjected(texts);
        m_writer.Put("OTcore begin\n");
      }
    }
    answer = 1;
    return true;
  }

  BOOL StartDoc(LPCWSTR name) {
    m_writer.Discard();
    m_injections.EndDocument();
    m_inDocument = true;
    m_inPage = false;
    m_setupWritten = false;
    m_pages = 0;
    m_cell = 0;
    m_bookletPages.clear();
    const PsSettings& settings = *m_settings;
    // Pages a sheet are the document's: a reset between pages keeps them.
    m_layout = settings.perSheet;
    std::string head = "%!PS-Adobe-3.0\n";
    head += "%%Title: " + PsString(name != nullptr ? std::u16string_view(name) : std::u16string_view(), 200) + "\n";
    head += "%%Creator: (otpal PostScript core)\n";
    head += "%%LanguageLevel: " + std::to_string(std::max<DWORD>(LanguageLevel(), 2)) + "\n";
    head += "%%BoundingBox: 0 0 " + PsNumber(std::ceil(settings.paperWidth)) + " " +
            PsNumber(std::ceil(settings.paperLength)) + "\n";
    head += std::string("%%Orientation: ") + (settings.page.turned ? "Landscape" : "Portrait") + "\n";
    head += "%%Pages: (atend)\n%%EndComments\n";
    m_writer.Put(head);
    m_writer.Put(kPsProlog);
    return Written();
  }

  // A page of its own sheet; or the next cell of a sheet of several pages,
  // whose page-setup and marks stand in the page's frame in the cell and
  // whose showpage texts in the page's default space there; or a booklet
  // page, kept with the same frames until the document's end, when the
  // pages go to their sides in the booklet's order.
  BOOL StartPage() {
    if (!m_inDocument || m_inPage) return PsFail(ERROR_INVALID_PARAMETER);
    if (!m_setupWritten) WriteSetup();
    const PsSettings& settings = *m_settings;
    const PsPagesPerSheet& perSheet = m_layout;
    // A sheet begun on another paper or with pages of the other orientation
    // (ResetDC between pages) is done.
    if (m_cell > 0 && (settings.paperCode != m_sheetPaper || settings.page.turned != m_sheetTurned)) EndSheet();
    std::string head;
    if (perSheet.booklet) {
      m_bookletPages.push_back({std::string(), settings.page.turned});
      m_writer.Hold(&m_bookletPages.back().text);
    } else if (perSheet.count == 1 || m_cell == 0) {
      head = SheetHead(settings);
      m_sheetPaper = settings.paperCode;
      m_sheetTurned = settings.page.turned;
    }
    if (perSheet.count == 1 && !perSheet.booklet) {
      head += "/OTpage save def\n" + settings.Matrix() + "%%EndPageSetup\n";
    } else {
      if (!perSheet.booklet)
        head += "gsave\n" + CellText(perSheet.count, settings.page.turned, m_cell);
      head += "gsave\n" + settings.Matrix(false);
    }
    m_writer.Put(head);
    PutInjected(m_injections.Drain(kInjectPageSetup));
    m_writer.Put("OTcore begin\n");
    m_inPage = true;
    m_glyphs.clear();
    m_definitions.clear();
    return Written();
  }

  BOOL SendPage() {
    if (!m_inPage) return PsFail(ERROR_INVALID_PARAMETER);
    const PsPagesPerSheet& perSheet = m_layout;
    const bool several = perSheet.count > 1 && !perSheet.booklet;
    m_writer.Put(several ? "end\ngrestore\n" : "end\n");
    PutInjected(m_injections.Drain(kInjectShowPage));
    if (perSheet.booklet) {
      m_writer.Put("grestore\n");
      m_writer.Hold(nullptr);
    } else if (several) {
      m_writer.Put("grestore\n");
      if (++m_cell == perSheet.count) EndSheet();
    } else {
      m_writer.Put("showpage\nOTpage restore\n%%PageTrailer\n");
    }
    m_injections.EndPage();
    m_inPage = false;
    m_glyphs.clear();
    return m_writer.Flush() ? TRUE : PsFail(m_writer.Error());
  }

  BOOL EndDoc(FLONG flags) {
    if (!m_inDocument) return PsFail(ERROR_INVALID_PARAMETER);
    BOOL done = TRUE;
    if ((flags & ED_ABORTDOC) != 0) {
      m_writer.Discard();
    } else {
      if (m_inPage) SendPage();
      if (!m_setupWritten) WriteSetup();
      if (m_cell > 0) EndSheet();
      PutBooklet();
      m_writer.Put("%%Trailer\n%%Pages: " + std::to_string(m_pages) + "\n%%EOF\n");
      done = m_writer.Flush() ? TRUE : PsFail(m_writer.Error());
    }
    m_injections.EndDocument();
    m_inDocument = false;
    m_inPage = false;
    m_setupWritten = false;
    m_cell = 0;
    m_bookletPages.clear();
    return done;
  }

  // A blit: a source copied as an image, or a rectangle filled with the
  // brush (or black or white).
  BOOL Blit(SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, const RECTL& dest, const RECTL& src, BRUSHOBJ* brush,
            ROP4 rop) {
    if (!CanMark()) return FALSE;
    if (rop == kPsLeaveAlone) return TRUE;
    if (dest.right <= dest.left || dest.bottom <= dest.top) return TRUE;
    bool saved = false;
    if (source != nullptr) {
      if (rop != kPsSourceCopy) return PsFail(ERROR_NOT_SUPPORTED);
      if (source->pvScan0 == nullptr || src.left < 0 || src.top < 0 || src.right > source->sizlBitmap.cx ||
          src.bottom > source->sizlBitmap.cy || src.right <= src.left || src.bottom <= src.top)
        return PsFail(ERROR_INVALID_PARAMETER);
      if (!BeginClip(clip, saved)) return PsFail(ERROR_NOT_SUPPORTED);
      PutImage(source, xlate, src, dest, saved);
      return Written();
    }
    std::string color;
    if (rop == kPsBlackness) color = ColorOf(0x000000);
    else if (rop == kPsWhiteness) color = ColorOf(0xFFFFFF);
    else if (rop == kPsPatternCopy && brush != nullptr && brush->iSolidColor != kPsPatternBrush)
      color = ColorOf(brush->iSolidColor);
    else
      return PsFail(ERROR_NOT_SUPPORTED);
    if (!BeginClip(clip, saved)) return PsFail(ERROR_NOT_SUPPORTED);
    m_writer.Put(color + Rect(dest) + "rf\n");
    EndClip(saved);
    return Written();
  }

  // A path filled with one brush and stroked with another (either may be
  // missing).
  BOOL Path(PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* fill, FLONG fillMode, BRUSHOBJ* stroke, const LINEATTRS* line,
            MIX mix) {
    if (!CanMark()) return FALSE;
    if (path == nullptr) return PsFail(ERROR_INVALID_PARAMETER);
    if (mix != kPsCopyPen || (fill != nullptr && fill->iSolidColor == kPsPatternBrush) ||
        (stroke != nullptr && (stroke->iSolidColor == kPsPatternBrush || line == nullptr ||
                               (line->fl & (LA_STYLED | LA_ALTERNATE)) != 0 || line->pstyle != nullptr)))
      return PsFail(ERROR_NOT_SUPPORTED);
    bool saved = false;
    if (!BeginClip(clip, saved)) return PsFail(ERROR_NOT_SUPPORTED);
    std::string text = PsPathText(path, false);
    const char* fillOperator = (fillMode & FP_WINDINGMODE) != 0 ? "f\n" : "ef\n";
    if (fill != nullptr && stroke != nullptr) text += "gs " + ColorOf(fill->iSolidColor) + fillOperator + "gr\n";
    else if (fill != nullptr) text += ColorOf(fill->iSolidColor) + fillOperator;
    if (stroke != nullptr) {
      static constexpr int kJoins[] = {1, 2, 0};  // round, bevel, miter
      static constexpr int kCaps[] = {1, 2, 0};   // round, square, butt
      const bool geometric = (line->fl & LA_GEOMETRIC) != 0;
      const double width = geometric ? line->elWidth.e : 1.0;
      text += ColorOf(stroke->iSolidColor) + PsNumber(width) + " setlinewidth ";
      text += std::to_string(geometric && line->iJoin < 3 ? kJoins[line->iJoin] : 0) + " setlinejoin ";
      text += std::to_string(geometric && line->iEndCap < 3 ? kCaps[line->iEndCap] : 0) + " setlinecap ";
      if (geometric && line->iJoin == JOIN_MITER && line->eMiterLimit >= 1)
        text += PsNumber(line->eMiterLimit) + " setmiterlimit ";
      text += "s\n";
    }
    m_writer.Put(text);
    EndClip(saved);
    return Written();
  }

  // Text: the opaque rectangle, then the glyphs' outlines filled with the
  // foreground, then the rectangles GDI adds (underline, strike-out).
  BOOL Text(STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque, BRUSHOBJ* foreground,
            BRUSHOBJ* background, MIX mix) {
    if (!CanMark()) return FALSE;
    if (string == nullptr || font == nullptr || foreground == nullptr) return PsFail(ERROR_INVALID_PARAMETER);
    if (mix != kPsCopyPen || foreground->iSolidColor == kPsPatternBrush ||
        (opaque != nullptr && (background == nullptr || background->iSolidColor == kPsPatternBrush)))
      return PsFail(ERROR_NOT_SUPPORTED);
    // Every glyph's outline first: a font without outlines draws nothing.
    std::string glyphs;
    STROBJ_vEnumStart(string);
    bool more = true;
    while (more) {
      ULONG count = 0;
      GLYPHPOS* positions = nullptr;
      more = STROBJ_bEnum(string, &count, &positions) != FALSE;
      for (ULONG i = 0; i < count && positions != nullptr; ++i) {
        std::string name;
        if (!GlyphName(font, positions[i].hg, name)) return PsFail(ERROR_NOT_SUPPORTED);
        if (!name.empty())
          glyphs += std::to_string(positions[i].ptl.x) + " " + std::to_string(positions[i].ptl.y) + " /" + name +
                    " OTg\n";
      }
    }
    bool saved = false;
    if (!BeginClip(clip, saved)) return PsFail(ERROR_NOT_SUPPORTED);
    std::string text;
    if (opaque != nullptr) text += ColorOf(background->iSolidColor) + Rect(*opaque) + "rf\n";
    text += m_definitions;
    m_definitions.clear();
    if (!glyphs.empty()) text += ColorOf(foreground->iSolidColor) + "newpath\n" + glyphs + "f\n";
    for (int i = 0; extra != nullptr && i < kPsMostExtraRects; ++i) {
      const RECTL& r = extra[i];
      if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) break;
      if (r.right > r.left && r.bottom > r.top) text += ColorOf(foreground->iSolidColor) + Rect(r) + "rf\n";
    }
    m_writer.Put(text);
    EndClip(saved);
    return Written();
  }

 private:
  std::unique_ptr<PsSettings> MakeSettings(const DEVMODEW* input, std::string& error) {
    auto settings = std::make_unique<PsSettings>();
    if (!m_core->MakeDevmode(input, settings->devmode) || settings->devmode.size() < sizeof(DEVMODEW)) {
      error = "the device context's devmode cannot be made";
      return nullptr;
    }
    const DEVMODEW& devmode = settings->Devmode();
    const size_t size = settings->devmode.size();
    const CCoreDescription& description = *m_core->Description();
    settings->page = PageOf(*m_core, devmode, size);
    const PageGeometry& page = settings->page;
    settings->paperWidth = (page.turned ? page.length : page.width) * 72.0 / 25400.0;
    settings->paperLength = (page.turned ? page.width : page.length) * 72.0 / 25400.0;
    CoreState state;
    m_core->ReadState(&devmode, size, state, nullptr);
    const std::vector<CoreFeature>& features = m_core->Features();
    if (const long paper = m_core->PaperFeature(); paper >= 0) {
      const CoreFeature& feature = features[static_cast<size_t>(paper)];
      const CoreOption& option = feature.options[state.selection[static_cast<size_t>(paper)]];
      settings->paperFeature = "*" + feature.keyword + " " + option.keyword;
      settings->paperCode = option.invocation;
      if (option.keyword == "CustomPageSize") {
        settings->paperFeature = "*CustomPageSize True";
        settings->paperCode = CustomSizeParameters(description, state.customSize) + option.invocation;
      }
    }
    // The resolution: the PPD's option chosen in the devmode, else its
    // default, else the devmode's own.
    const DEVMODEW& dm = devmode;
    LONG dpiX = description.defaultDpiX, dpiY = description.defaultDpiY;
    if (const long resolution = description.FindFeature("Resolution"); resolution >= 0) {
      const CoreFeature& feature = features[static_cast<size_t>(resolution)];
      const CoreOption& option = feature.options[state.selection[static_cast<size_t>(resolution)]];
      if (option.dpiX > 0) {
        dpiX = option.dpiX;
        dpiY = option.dpiY;
        settings->resolutionFeature = "*Resolution " + option.keyword;
        settings->resolutionCode = option.invocation;
      }
    }
    if (dpiX <= 0) {
      dpiX = dm.dmPrintQuality > 0 ? dm.dmPrintQuality : kPsFallbackDpi;
      dpiY = dm.dmYResolution > 0 ? dm.dmYResolution : dpiX;
    }
    settings->dpiX = dpiX;
    settings->dpiY = dpiY;
    if (const long perSheet = description.FindFeature("%PagePerSheet"); perSheet >= 0) {
      const CoreFeature& feature = features[static_cast<size_t>(perSheet)];
      settings->perSheet = PsPagesPerSheetOf(feature.options[state.selection[static_cast<size_t>(perSheet)]].keyword);
    }
    settings->color = description.colorDevice && dm.dmColor == DMCOLOR_COLOR;
    FillGdiInfo(page, dpiX, dpiY, settings->color, settings->gdi, settings->devinfo);
    settings->surface =
        EngCreateDeviceSurface(reinterpret_cast<DHSURF>(&m_devobj), settings->gdi.szlPhysSize, BMF_24BPP);
    if (settings->surface == nullptr ||
        !EngAssociateSurface(settings->surface, reinterpret_cast<HDEV>(const_cast<DRVENABLEDATA*>(&PsFunctions())),
                             kPsDeviceHooks)) {
      error = "the device surface cannot be made";
      return nullptr;
    }
    settings->surfaceObject = EngLockSurface(settings->surface);
    settings->surfaceObject->dhpdev = reinterpret_cast<DHPDEV>(&m_devobj);
    m_devobj.pPublicDM = reinterpret_cast<PDEVMODEW>(settings->devmode.data());
    return settings;
  }

  // The custom page size's parameters in the order the PPD gives them.
  static std::string CustomSizeParameters(const CCoreDescription& description, const CustomPageSize& size) {
    const DWORD values[CUSTOMPARAM_MAX] = {size.width, size.height, size.widthOffset, size.heightOffset,
                                           size.feedDirection};
    std::array<size_t, CUSTOMPARAM_MAX> order{};
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&description](size_t a, size_t b) {
      return description.customParams[a].dwOrder < description.customParams[b].dwOrder;
    });
    std::string text;
    for (size_t i : order) text += std::to_string(values[i]) + " ";
    return text + "\n";
  }

  DWORD LanguageLevel() const { return m_core->Description()->languageLevel; }

  // A sheet's comments and setup, up to its save (a page of its own sheet
  // goes on with its frame).
  std::string SheetHead(const PsSettings& settings) {
    ++m_pages;
    std::string head = "%%Page: " + std::to_string(m_pages) + " " + std::to_string(m_pages) + "\n";
    if (settings.page.turned != m_setupTurned)
      head += std::string("%%PageOrientation: ") + (settings.page.turned ? "Landscape" : "Portrait") + "\n";
    head += "%%BeginPageSetup\n";
    // A paper changed since the document setup (ResetDC between pages).
    if (settings.paperCode != m_setupPaper) head += Feature(settings.paperFeature, settings.paperCode);
    if (m_layout.count > 1 || m_layout.booklet) head += "/OTpage save def\n%%EndPageSetup\n";
    return head;
  }

  // A page's cell on the sheet, clipped to the page's paper.
  std::string CellText(int count, bool landscape, int cell) const {
    const PsSettings& settings = *m_settings;
    const double width = settings.paperWidth, length = settings.paperLength;
    return PsCellMatrix(count, landscape, width, length, cell).Text() + " concat\n0 0 " + PsNumber(width) + " " +
           PsNumber(length) + " rectclip\n";
  }

  void EndSheet() {
    m_writer.Put("showpage\nOTpage restore\n%%PageTrailer\n");
    m_cell = 0;
  }

  // The booklet's sides, each with its two pages in their cells.
  void PutBooklet() {
    if (m_bookletPages.empty()) return;
    const std::vector<std::pair<int, int>> sides = PsBookletSides(static_cast<int>(m_bookletPages.size()));
    for (const auto& [left, right] : sides) {
      m_writer.Put(SheetHead(*m_settings));
      int cell = 0;
      for (int number : {left, right}) {
        if (number > 0) {
          BookletPage& page = m_bookletPages[static_cast<size_t>(number - 1)];
          m_writer.Put("gsave\n" + CellText(2, page.landscape, cell));
          m_writer.Put(page.text);
          m_writer.Put("grestore\n");
          std::string().swap(page.text);
        }
        ++cell;
      }
      EndSheet();
      if (!m_writer.Flush()) break;
    }
    m_bookletPages.clear();
  }

  static std::string Feature(const std::string& feature, const std::string& code) {
    if (feature.empty()) return {};
    // A feature the interpreter refuses leaves the job printing.
    return "[{\n%%BeginFeature: " + feature + "\n" + code + (code.empty() || code.back() == '\n' ? "" : "\n") +
           "%%EndFeature\n} stopped cleartomark\n";
  }

  void WriteSetup() {
    const PsSettings& settings = *m_settings;
    m_writer.Put("%%BeginSetup\n" + Feature(settings.paperFeature, settings.paperCode) +
                 Feature(settings.resolutionFeature, settings.resolutionCode));
    PutInjected(m_injections.Drain(kInjectDocumentSetup));
    m_writer.Put("%%EndSetup\n");
    m_setupWritten = true;
    m_setupPaper = settings.paperCode;
    m_setupTurned = settings.page.turned;
  }

  // Texts placed as sent, each on lines of its own.
  void PutInjected(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
      if (text.empty()) continue;
      m_writer.Put(text);
      if (text.back() != '\n' && text.back() != '\r') m_writer.Put("\n");
    }
  }

  bool CanMark() {
    if (!m_inPage) return PsFail(ERROR_INVALID_PARAMETER);
    if (m_writer.Failed()) return PsFail(m_writer.Error());
    return true;
  }
  BOOL Written() { return m_writer.Failed() ? PsFail(m_writer.Error()) : TRUE; }

  bool BeginClip(CLIPOBJ* clip, bool& saved) {
    saved = false;
    if (clip == nullptr || clip->iDComplexity == DC_TRIVIAL) return true;
    if (clip->iDComplexity != DC_RECT) return false;
    m_writer.Put("gs " + Rect(clip->rclBounds) + "rectclip\n");
    saved = true;
    return true;
  }
  void EndClip(bool saved) {
    if (saved) m_writer.Put("gr\n");
  }

  static std::string Rect(const RECTL& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + " " +
           std::to_string(r.bottom - r.top) + " ";
  }

  std::string ColorOf(ULONG color) const {
    if (!m_settings->color) return PsNumber(PsGray(color) / 255.0) + " g ";
    return PsNumber((color & 0xFF) / 255.0) + " " + PsNumber(((color >> 8) & 0xFF) / 255.0) + " " +
           PsNumber(((color >> 16) & 0xFF) / 255.0) + " rgb ";
  }

  // The source rectangle as an image filling the destination, row by row.
  void PutImage(SURFOBJ* source, XLATEOBJ* xlate, const RECTL& src, const RECTL& dest, bool saved) {
    const LONG width = src.right - src.left;
    const LONG height = src.bottom - src.top;
    const bool color = m_settings->color;
    std::string head = saved ? "" : "gs ";
    head += std::to_string(dest.left) + " " + std::to_string(dest.top) + " translate " +
            std::to_string(dest.right - dest.left) + " " + std::to_string(dest.bottom - dest.top) + " scale\n";
    head += color ? "/DeviceRGB setcolorspace\n" : "/DeviceGray setcolorspace\n";
    head += "<</ImageType 1/Width " + std::to_string(width) + "/Height " + std::to_string(height) +
            "/BitsPerComponent 8/Decode[" + (color ? "0 1 0 1 0 1" : "0 1") + "]/ImageMatrix[" +
            std::to_string(width) + " 0 0 " + std::to_string(height) +
            " 0 0]/DataSource currentfile/ASCII85Decode filter>>image\n";
    m_writer.Put(head);
    CPsColors colors(xlate);
    const bool dropAlpha = source->iBitmapFormat == BMF_32BPP;
    std::vector<BYTE> row(static_cast<size_t>(width) * (color ? 3 : 1));
    CAscii85 encoder;
    std::string text;
    for (LONG y = src.top; y < src.bottom && !m_writer.Failed(); ++y) {
      BYTE* out = row.data();
      for (LONG x = src.left; x < src.right; ++x) {
        ULONG raw = pal::ReadSurfacePixel(source, x, y);
        if (dropAlpha) raw &= 0x00FFFFFF;
        const ULONG value = colors.Of(raw);
        if (color) {
          *out++ = static_cast<BYTE>(value & 0xFF);
          *out++ = static_cast<BYTE>((value >> 8) & 0xFF);
          *out++ = static_cast<BYTE>((value >> 16) & 0xFF);
        } else {
          *out++ = PsGray(value);
        }
      }
      encoder.Add(row.data(), row.size(), text);
      m_writer.Put(text);
      text.clear();
    }
    encoder.Finish(text);
    m_writer.Put(text);
    m_writer.Put("gr\n");
  }

  // The procedure of a glyph's outline on this page, defined on first use;
  // an empty name for a glyph without ink (a space). False when the font
  // gives no outline.
  bool GlyphName(FONTOBJ* font, HGLYPH glyph, std::string& name) {
    GLYPHDATA* data = nullptr;
    HGLYPH handle = glyph;
    if (FONTOBJ_cGetGlyphs(font, FO_PATHOBJ, 1, &handle, reinterpret_cast<PVOID*>(&data)) != 1 || data == nullptr ||
        data->gdf.ppo == nullptr)
      return false;
    std::string outline = PsPathText(data->gdf.ppo, true);
    if (outline.empty()) {
      name.clear();
      return true;
    }
    // Glyphs are known by their outline: a font's own numbers can repeat
    // between faces and sizes.
    const auto [at, added] = m_glyphs.emplace(std::move(outline), m_glyphs.size());
    name = "G" + std::to_string(at->second);
    if (added) m_definitions += "/" + name + " {\n" + at->first + "} bind def\n";
    return true;
  }

  DEVOBJ m_devobj{};
  std::shared_ptr<CPrintCore> m_core;
  HANDLE m_printer;
  std::unique_ptr<PsSettings> m_settings;
  CPsJobWriter m_writer;
  CPsInjections m_injections;
  bool m_inDocument = false;
  bool m_inPage = false;
  bool m_setupWritten = false;
  std::string m_setupPaper;
  bool m_setupTurned = false;
  int m_pages = 0;  // sheets begun
  PsPagesPerSheet m_layout;  // the document's
  // The sheet of several pages being filled: its next cell, its paper's
  // code and its pages' orientation.
  int m_cell = 0;
  std::string m_sheetPaper;
  bool m_sheetTurned = false;
  // A booklet's pages as drawn, kept until the document's end.
  struct BookletPage {
    std::string text;
    bool landscape = false;
  };
  std::vector<BookletPage> m_bookletPages;
  std::map<std::string, size_t> m_glyphs;  // outline -> procedure number, this page
  std::string m_definitions;               // glyph procedures not yet written
};

CPostScriptDevice* PsDeviceOf(SURFOBJ* surface) {
  if (surface == nullptr || surface->dhpdev == nullptr) return nullptr;
  return static_cast<CPostScriptDevice*>(reinterpret_cast<DEVOBJ*>(surface->dhpdev)->pdevOEM);
}

BOOL PsDrvStartDoc(SURFOBJ* surface, LPWSTR name, DWORD) {
  CPostScriptDevice* device = PsDeviceOf(surface);
  return device != nullptr ? device->StartDoc(name) : PsFail(ERROR_INVALID_PARAMETER);
}
BOOL PsDrvStartPage(SURFOBJ* surface) {
  CPostScriptDevice* device = PsDeviceOf(surface);
  return device != nullptr ? device->StartPage() : PsFail(ERROR_INVALID_PARAMETER);
}
BOOL PsDrvSendPage(SURFOBJ* surface) {
  CPostScriptDevice* device = PsDeviceOf(surface);
  return device != nullptr ? device->SendPage() : PsFail(ERROR_INVALID_PARAMETER);
}
BOOL PsDrvEndDoc(SURFOBJ* surface, FLONG flags) {
  CPostScriptDevice* device = PsDeviceOf(surface);
  return device != nullptr ? device->EndDoc(flags) : PsFail(ERROR_INVALID_PARAMETER);
}
BOOL PsDrvBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dest,
                 POINTL* at, POINTL*, BRUSHOBJ* brush, POINTL*, ROP4 rop) {
  CPostScriptDevice* device = PsDeviceOf(target);
  if (device == nullptr || dest == nullptr || (source != nullptr && at == nullptr))
    return PsFail(ERROR_INVALID_PARAMETER);
  if (mask != nullptr) return PsFail(ERROR_NOT_SUPPORTED);
  RECTL src{};
  if (source != nullptr)
    src = RECTL{at->x, at->y, at->x + dest->right - dest->left, at->y + dest->bottom - dest->top};
  return device->Blit(source, clip, xlate, *dest, src, brush, rop);
}
BOOL PsDrvCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dest, POINTL* at) {
  return PsDrvBitBlt(target, source, nullptr, clip, xlate, dest, at, nullptr, nullptr, nullptr, kPsSourceCopy);
}
BOOL PsDrvStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                     COLORADJUSTMENT*, POINTL*, RECTL* dest, RECTL* src, POINTL*, ULONG) {
  CPostScriptDevice* device = PsDeviceOf(target);
  if (device == nullptr || source == nullptr || dest == nullptr) return PsFail(ERROR_INVALID_PARAMETER);
  if (mask != nullptr || dest->right < dest->left || dest->bottom < dest->top) return PsFail(ERROR_NOT_SUPPORTED);
  const RECTL whole{0, 0, source->sizlBitmap.cx, source->sizlBitmap.cy};
  return device->Blit(source, clip, xlate, *dest, src != nullptr ? *src : whole, nullptr, kPsSourceCopy);
}
BOOL PsDrvFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL*, MIX mix, FLONG mode) {
  CPostScriptDevice* device = PsDeviceOf(surface);
  if (device == nullptr || brush == nullptr) return PsFail(ERROR_INVALID_PARAMETER);
  return device->Path(path, clip, brush, mode, nullptr, nullptr, mix);
}
BOOL PsDrvStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ*, BRUSHOBJ* brush, POINTL*,
                     LINEATTRS* line, MIX mix) {
  CPostScriptDevice* device = PsDeviceOf(surface);
  if (device == nullptr || brush == nullptr) return PsFail(ERROR_INVALID_PARAMETER);
  return device->Path(path, clip, nullptr, 0, brush, line, mix);
}
BOOL PsDrvStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ*, BRUSHOBJ* stroke,
                            LINEATTRS* line, BRUSHOBJ* fill, POINTL*, MIX mix, FLONG mode) {
  CPostScriptDevice* device = PsDeviceOf(surface);
  if (device == nullptr || stroke == nullptr || fill == nullptr) return PsFail(ERROR_INVALID_PARAMETER);
  return device->Path(path, clip, fill, mode, stroke, line, mix);
}
BOOL PsDrvTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                  BRUSHOBJ* foreground, BRUSHOBJ* background, POINTL*, MIX mix) {
  CPostScriptDevice* device = PsDeviceOf(surface);
  if (device == nullptr) return PsFail(ERROR_INVALID_PARAMETER);
  return device->Text(string, font, clip, extra, opaque, foreground, background, mix);
}
ULONG PsDrvEscape(SURFOBJ* surface, ULONG escape, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output) {
  CPostScriptDevice* device = PsDeviceOf(surface);
  ULONG answer = 0;
  if (device != nullptr) device->Escape(escape, inputSize, input, outputSize, output, answer);
  return answer;
}

template <class Fn>
DRVFN PsEntry(ULONG index, Fn* fn) {
  return DRVFN{index, reinterpret_cast<PFN>(fn)};
}

// The device's functions; process-wide, as a driver's table is: every
// surface the core makes names it.
const DRVENABLEDATA& PsFunctions() {
  static DRVFN functions[] = {
      PsEntry(INDEX_DrvStartDoc, PsDrvStartDoc),
      PsEntry(INDEX_DrvStartPage, PsDrvStartPage),
      PsEntry(INDEX_DrvSendPage, PsDrvSendPage),
      PsEntry(INDEX_DrvEndDoc, PsDrvEndDoc),
      PsEntry(INDEX_DrvBitBlt, PsDrvBitBlt),
      PsEntry(INDEX_DrvCopyBits, PsDrvCopyBits),
      PsEntry(INDEX_DrvStretchBlt, PsDrvStretchBlt),
      PsEntry(INDEX_DrvFillPath, PsDrvFillPath),
      PsEntry(INDEX_DrvStrokePath, PsDrvStrokePath),
      PsEntry(INDEX_DrvStrokeAndFillPath, PsDrvStrokeAndFillPath),
      PsEntry(INDEX_DrvTextOut, PsDrvTextOut),
      PsEntry(INDEX_DrvEscape, PsDrvEscape),
  };
  static const DRVENABLEDATA table{DDI_DRIVER_VERSION_NT5, static_cast<ULONG>(std::size(functions)), functions};
  return table;
}

}  // namespace

CoreDevicePtr EnablePostScriptDevice(HANDLE printer, const DEVMODEW* devmode, std::string& error) {
  std::string why;
  std::shared_ptr<CPrintCore> core = CPrintCore::Open(printer, why);
  if (!core || core->Kind() != CoreKind::PostScript) return nullptr;
  if (core->Description() == nullptr) {
    error = "the PostScript core's PPD cannot be read: " + core->LoadError();
    return nullptr;
  }
  auto device = std::make_unique<CPostScriptDevice>(std::move(core), printer);
  if (!device->Enable(devmode, error)) return nullptr;
  return CoreDevicePtr(device.release());
}

}  // namespace pal::printcore
