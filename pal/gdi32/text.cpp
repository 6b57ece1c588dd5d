// Text on a device context: the selected logical font realised as a device
// font of the printer's driver or as a TrueType face of the machine root's
// Fonts folder (FreeType), its metrics and extents, and ExtTextOutW handing
// the string to the device's DrvTextOut with the font and string objects a
// driver reads.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <winddi.h>
#include <windows.h>
#include <winspool.h>

#include "pal/base/hostfile.h"
#include "pal/base/machine.h"
#include "pal/gdi32/drawing_internal.h"

namespace {

using pal::gdi::DcState;
using pal::gdi::DeviceTarget;

constexpr MIX kTextMix = (R2_COPYPEN << 8) | R2_COPYPEN;
constexpr ULONG kMaxDeviceFonts = 1024;

std::u16string Fold(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 0x20);
  return text;
}

std::u16string Narrow16(const char* text) {
  std::u16string out;
  for (const char* c = text; c != nullptr && *c != 0; ++c) out.push_back(static_cast<unsigned char>(*c));
  return out;
}

// FreeType's library, one for the process; faces are used under its lock.
struct FreeType {
  std::mutex lock;
  FT_Library library = nullptr;
};
FreeType& Ft() {
  static auto* ft = [] {
    auto* state = new FreeType;
    if (FT_Init_FreeType(&state->library) != 0) state->library = nullptr;
    return state;
  }();
  return *ft;
}

// A TrueType face file of the Fonts folder.
struct FaceFile {
  std::string path;
  std::u16string family, style, full;
  std::u16string foldedFamily, foldedFull;  // as names are compared
  bool bold = false, italic = false;
};

// The host's fonts a machine root's Fonts folder starts with.
constexpr const char* kHostFontFolders[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation2"};

bool IsFontFile(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
  return ext == ".ttf" || ext == ".otf";
}

// Every face of the folder, each file opened once through FreeType.
std::vector<FaceFile> ReadFaces(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<std::string> paths;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (IsFontFile(entry.path())) paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());
  std::vector<FaceFile> faces;
  FreeType& ft = Ft();
  std::lock_guard guard(ft.lock);
  for (const std::string& path : paths) {
    FT_Face face = nullptr;
    if (ft.library == nullptr || FT_New_Face(ft.library, path.c_str(), 0, &face) != 0) continue;
    if (FT_IS_SCALABLE(face) && face->family_name != nullptr) {
      FaceFile file;
      file.path = path;
      file.family = Narrow16(face->family_name);
      file.style = Narrow16(face->style_name);
      file.full = file.family;
      if (!file.style.empty() && file.style != u"Regular" && file.style != u"Book") file.full += u" " + file.style;
      file.foldedFamily = Fold(file.family);
      file.foldedFull = Fold(file.full);
      file.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
      file.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
      faces.push_back(std::move(file));
    }
    FT_Done_Face(face);
  }
  return faces;
}

// The faces of the machine root's Fonts folder. Text calls realise fonts all
// the time, and opening every file of the folder for each of them cost most
// of a page of TrueType text; so the list is read again only when the folder
// is another one or has changed (a font added, removed or renamed). A list
// once read is never changed: callers share it, each keeping it while it
// uses it.
using Faces = std::shared_ptr<const std::vector<FaceFile>>;
Faces Catalogue() {
  namespace fs = std::filesystem;
  struct Listing {
    std::mutex lock;
    std::string folder;
    fs::file_time_type stamp;
    Faces faces;
  };
  static auto* listing = new Listing;
  const std::string folder = pal::MapPath(W("C:\\Windows\\Fonts"));
  std::error_code ec;
  fs::file_time_type stamp = fs::last_write_time(folder, ec);
  if (!ec) {
    std::lock_guard guard(listing->lock);
    if (listing->folder == folder && listing->stamp == stamp) return listing->faces;
  }
  pal::MakeFolders(folder, 0700);
  bool any = false;
  for (const auto& entry : fs::directory_iterator(folder, ec)) any = any || IsFontFile(entry.path());
  if (!any) {
    for (const char* host : kHostFontFolders)
      for (const auto& entry : fs::directory_iterator(host, ec))
        if (IsFontFile(entry.path())) fs::create_symlink(entry.path(), fs::path(folder) / entry.path().filename(), ec);
  }
  stamp = fs::last_write_time(folder, ec);
  const bool known = !ec;
  auto faces = std::make_shared<const std::vector<FaceFile>>(ReadFaces(folder));
  if (known) {
    std::lock_guard guard(listing->lock);
    listing->folder = folder;
    listing->stamp = stamp;
    listing->faces = faces;
  }
  return faces;
}

// Glyphs of a FreeType face at a pixel size, for the driver's FONTOBJ.
class FreeTypeGlyphs : public pal::GlyphSource {
 public:
  // `escapement`: the text's turn in tenths of a degree, counter-clockwise;
  // the glyphs handed to the driver turn with it.
  FreeTypeGlyphs(FT_Face face, LONG escapement) : m_face(face), m_escapement(escapement) {}
  bool Bits(HGLYPH glyph, POINTL& origin, SIZEL& size, std::vector<BYTE>& rows) override {
    std::lock_guard guard(Ft().lock);
    const Turned turned(*this);
    if (FT_Load_Glyph(m_face, static_cast<FT_UInt>(glyph), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;
    const FT_Bitmap& bitmap = m_face->glyph->bitmap;
    origin = POINTL{m_face->glyph->bitmap_left, -m_face->glyph->bitmap_top};
    size = SIZEL{static_cast<LONG>(bitmap.width), static_cast<LONG>(bitmap.rows)};
    const size_t rowBytes = (bitmap.width + 7) / 8;
    rows.assign(rowBytes * bitmap.rows, 0);
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const unsigned char* from = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        std::memcpy(rows.data() + row * rowBytes, from, rowBytes);
      } else {
        for (unsigned x = 0; x < bitmap.width; ++x)
          if (from[x] >= 128) rows[row * rowBytes + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
      }
    }
    return true;
  }
  bool Outline(HGLYPH glyph, PATHOBJ* path) override {
    // FreeType's 26.6 points, y up, as 28.4 device points, y down.
    struct ToPath : Pieces {
      PATHOBJ* path;
      explicit ToPath(PATHOBJ* p) : path(p) {}
      static POINTFIX Fix(double x, double y) {
        return POINTFIX{static_cast<FIX>(std::lround(x / 4)), static_cast<FIX>(std::lround(-y / 4))};
      }
      bool Move(double x, double y) override { return PATHOBJ_bMoveTo(path, Fix(x, y)); }
      bool Line(double x, double y) override {
        POINTFIX p = Fix(x, y);
        return PATHOBJ_bPolyLineTo(path, &p, 1);
      }
      bool Cubic(const double (&c)[6]) override {
        POINTFIX points[3] = {Fix(c[0], c[1]), Fix(c[2], c[3]), Fix(c[4], c[5])};
        return PATHOBJ_bPolyBezierTo(path, points, 3);
      }
      bool Close() override { return PATHOBJ_bCloseFigure(path); }
    } pieces(path);
    std::lock_guard guard(Ft().lock);
    const Turned turned(*this);
    return Decompose(glyph, pieces);
  }

  // The glyph's outline as closed figures of device pixels, its origin on
  // the baseline at (x, y).
  bool Figures(HGLYPH glyph, LONG x, LONG y, std::vector<pal::gdi::Figure>& figures) {
    struct ToFigures : Pieces {
      std::vector<pal::gdi::Figure>& out;
      double x, y;
      ToFigures(std::vector<pal::gdi::Figure>& o, double ox, double oy) : out(o), x(ox), y(oy) {}
      POINT At(double fx, double fy) const {
        return POINT{static_cast<LONG>(std::lround(x + fx / 64)), static_cast<LONG>(std::lround(y - fy / 64))};
      }
      bool Move(double fx, double fy) override {
        out.push_back(pal::gdi::Figure{{At(fx, fy)}, {false}, false});
        return true;
      }
      bool Line(double fx, double fy) override {
        out.back().points.push_back(At(fx, fy));
        out.back().bezier.push_back(false);
        return true;
      }
      bool Cubic(const double (&c)[6]) override {
        for (int i = 0; i < 3; ++i) {
          out.back().points.push_back(At(c[2 * i], c[2 * i + 1]));
          out.back().bezier.push_back(true);
        }
        return true;
      }
      bool Close() override {
        out.back().closed = true;
        return true;
      }
    } pieces(figures, x, y);
    std::lock_guard guard(Ft().lock);
    return Decompose(glyph, pieces);
  }

 private:
  // The face's transform turned by the escapement while one glyph loads
  // for the driver (under the FreeType lock); a path keeps the upright
  // glyph, which the context's own transform places.
  struct Turned {
    FT_Face face;
    explicit Turned(const FreeTypeGlyphs& glyphs) : face(glyphs.m_face) {
      if (glyphs.m_escapement % 3600 == 0) {
        face = nullptr;
        return;
      }
      const double angle = glyphs.m_escapement / 10.0 * 3.14159265358979 / 180.0;
      const auto c = static_cast<FT_Fixed>(std::lround(std::cos(angle) * 65536));
      const auto s = static_cast<FT_Fixed>(std::lround(std::sin(angle) * 65536));
      FT_Matrix matrix{c, -s, s, c};
      FT_Set_Transform(face, &matrix, nullptr);
    }
    ~Turned() {
      if (face != nullptr) FT_Set_Transform(face, nullptr, nullptr);
    }
    Turned(const Turned&) = delete;
    Turned& operator=(const Turned&) = delete;
  };

  // Where an outline's pieces go, in FreeType's units (26.6, y up).
  struct Pieces {
    virtual ~Pieces() = default;
    virtual bool Move(double x, double y) = 0;
    virtual bool Line(double x, double y) = 0;
    virtual bool Cubic(const double (&c)[6]) = 0;
    virtual bool Close() = 0;
  };

  // Walks the glyph's outline: each contour closed, quadratic pieces as the
  // cubic Beziers they equal.
  bool Decompose(HGLYPH glyph, Pieces& pieces) {
    if (FT_Load_Glyph(m_face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_BITMAP) != 0 ||
        m_face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
      return false;
    struct Walk {
      Pieces& pieces;
      bool open = false;
      FT_Vector last{};
    } walk{pieces};
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* user) {
      auto* w = static_cast<Walk*>(user);
      if (w->open && !w->pieces.Close()) return 1;
      w->open = true;
      w->last = *to;
      return w->pieces.Move(to->x, to->y) ? 0 : 1;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
      auto* w = static_cast<Walk*>(user);
      w->last = *to;
      return w->pieces.Line(to->x, to->y) ? 0 : 1;
    };
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
      auto* w = static_cast<Walk*>(user);
      const FT_Vector from = w->last;
      const double cubic[6] = {from.x + 2.0 / 3 * (c->x - from.x), from.y + 2.0 / 3 * (c->y - from.y),
                               to->x + 2.0 / 3 * (c->x - to->x),   to->y + 2.0 / 3 * (c->y - to->y),
                               double(to->x),                      double(to->y)};
      w->last = *to;
      return w->pieces.Cubic(cubic) ? 0 : 1;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
      auto* w = static_cast<Walk*>(user);
      const double cubic[6] = {double(c1->x), double(c1->y), double(c2->x), double(c2->y), double(to->x), double(to->y)};
      w->last = *to;
      return w->pieces.Cubic(cubic) ? 0 : 1;
    };
    if (FT_Outline_Decompose(&m_face->glyph->outline, &funcs, &walk) != 0) return false;
    return !walk.open || pieces.Close();
  }

  FT_Face m_face;
  LONG m_escapement;
};

// The logical font realised for a context. A screen context's TrueType
// realisation is kept for the process and shared by every context (on any
// thread) that asks for the same; what it fills in as it is used is guarded:
// the advances by FreeType's lock, the fallbacks by their own.
struct Realized {
  bool device = false;
  ULONG face = 0;
  const IFIMETRICS* deviceIfi = nullptr;
  const FD_GLYPHSET* glyphSet = nullptr;
  FT_Face ft = nullptr;
  std::vector<BYTE> ifi;  // a TrueType face's own IFIMETRICS and names
  std::unique_ptr<FreeTypeGlyphs> glyphs;
  // A TrueType face's advances in whole pixels by glyph, as loaded (under
  // the FreeType lock).
  mutable std::unordered_map<HGLYPH, LONG> advances;
  LONG em = 0;  // pixels per em
  LONG ascent = 0, descent = 0;
  LONG avgWidth = 0, maxWidth = 0;
  LOGFONTW logFont{};
  FONTOBJ* object = nullptr;
  DeviceTarget target;
  bool hasTarget = false;
  int dpi = 0;
  // Faces that draw what this one lacks, realised at its size, by file and
  // face index; each stays while this one does, so a pointer to it does.
  mutable std::mutex fallbackLock;
  mutable std::map<std::string, std::shared_ptr<Realized>> fallbacks;
  // A device font's TrueType faces of the printer's substitution table,
  // read once.
  mutable bool tableFacesRead = false;
  mutable std::vector<FaceFile> tableFaces;

  Realized() = default;
  Realized(const Realized&) = delete;
  Realized& operator=(const Realized&) = delete;
  ~Realized() {
    if (object != nullptr) pal::DeleteFontObj(object);
    if (ft != nullptr) {
      std::lock_guard guard(Ft().lock);
      FT_Done_Face(ft);
    }
  }
  const IFIMETRICS* Ifi() const {
    return device ? deviceIfi : reinterpret_cast<const IFIMETRICS*>(ifi.data());
  }
};

std::u16string IfiText(const IFIMETRICS* ifi, PTRDIFF offset) {
  if (ifi == nullptr || offset == 0) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + offset));
}

// The device fonts of a printer context's driver, numbered from 1.
std::vector<const IFIMETRICS*> DeviceFonts(const DeviceTarget& target) {
  std::vector<const IFIMETRICS*> fonts;
  auto query = reinterpret_cast<PFN_DrvQueryFont>(target.Function(INDEX_DrvQueryFont));
  if (query == nullptr || target.surface == nullptr) return fonts;
  for (ULONG i = 1; i <= kMaxDeviceFonts; ++i) {
    ULONG_PTR id = 0;
    const IFIMETRICS* ifi = query(target.surface->dhpdev, 0, i, &id);
    if (ifi == nullptr) break;
    fonts.push_back(ifi);
  }
  return fonts;
}

int DeviceLogPixelsY(HDC hdc) {
  const int dpi = GetDeviceCaps(hdc, LOGPIXELSY);
  return dpi > 0 ? dpi : 96;
}

// A TrueType face's IFIMETRICS with its names, as GDI describes a face.
std::vector<BYTE> TrueTypeIfi(FT_Face face, const FaceFile& file) {
  const size_t names = sizeof(IFIMETRICS);
  const size_t nameBytes = (file.family.size() + 1 + file.full.size() + 1) * sizeof(char16_t);
  std::vector<BYTE> bytes(names + nameBytes, 0);
  auto& ifi = *reinterpret_cast<IFIMETRICS*>(bytes.data());
  ifi.cjThis = static_cast<ULONG>(bytes.size());
  ifi.dpwszFamilyName = static_cast<PTRDIFF>(names);
  std::memcpy(bytes.data() + names, file.family.c_str(), (file.family.size() + 1) * sizeof(char16_t));
  ifi.dpwszFaceName = static_cast<PTRDIFF>(names + (file.family.size() + 1) * sizeof(char16_t));
  std::memcpy(bytes.data() + ifi.dpwszFaceName, file.full.c_str(), (file.full.size() + 1) * sizeof(char16_t));
  ifi.dpwszStyleName = ifi.dpwszUniqueName = ifi.dpwszFaceName;
  ifi.jWinCharSet = ANSI_CHARSET;
  const bool fixed = FT_IS_FIXED_WIDTH(face);
  ifi.jWinPitchAndFamily = static_cast<BYTE>((fixed ? FF_MODERN : FF_ROMAN) | (fixed ? FIXED_PITCH : VARIABLE_PITCH));
  ifi.usWinWeight = file.bold ? 700 : 400;
  ifi.flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_1BPP | FM_INFO_RETURNS_BITMAPS;
  ifi.fsSelection = static_cast<USHORT>((file.bold ? FM_SEL_BOLD : 0) | (file.italic ? FM_SEL_ITALIC : 0));
  ifi.fwdUnitsPerEm = static_cast<FWORD>(face->units_per_EM);
  ifi.fwdWinAscender = ifi.fwdMacAscender = ifi.fwdTypoAscender = static_cast<FWORD>(face->ascender);
  ifi.fwdWinDescender = static_cast<FWORD>(-face->descender);
  ifi.fwdMacDescender = ifi.fwdTypoDescender = static_cast<FWORD>(face->descender);
  ifi.fwdMaxCharInc = static_cast<FWORD>(face->max_advance_width);
  ifi.fwdUnderscoreSize = static_cast<FWORD>(face->underline_thickness);
  ifi.fwdUnderscorePosition = static_cast<FWORD>(face->underline_position);
  ifi.wcFirstChar = 0x20;
  ifi.wcLastChar = 0xFFFF;
  ifi.wcDefaultChar = u'?';
  ifi.wcBreakChar = u' ';
  ifi.rclFontBox = RECTL{static_cast<LONG>(face->bbox.xMin), static_cast<LONG>(face->bbox.yMax),
                         static_cast<LONG>(face->bbox.xMax), static_cast<LONG>(face->bbox.yMin)};
  return bytes;
}

LONG HeightToEm(LONG height, LONG cellUnits, LONG unitsPerEm) {
  if (height < 0) return -height;
  if (cellUnits <= 0) return height;
  return std::max<LONG>(1, static_cast<LONG>(std::lround(double(height) * unitsPerEm / cellUnits)));
}

// A font's notional-to-device transform: the scale, turned by an
// escapement in tenths of a degree (x along the baseline, y down).
XFORML TurnedScale(double scale, LONG escapement) {
  if (escapement % 3600 == 0) {
    const auto s = static_cast<FLOATL>(scale);
    return XFORML{s, 0, 0, s, 0, 0};
  }
  const double angle = escapement / 10.0 * 3.14159265358979 / 180.0;
  const auto c = static_cast<FLOATL>(scale * std::cos(angle)), s = static_cast<FLOATL>(scale * std::sin(angle));
  return XFORML{c, -s, s, c, 0, 0};
}

// The unique id of a TrueType face's realisation, named by its file, size
// and turn: one realisation is one font to a driver's glyph cache, the same
// again for the process's life, and never another's (device fonts take the
// ids below).
ULONG TrueTypeUniq(const std::string& realisation) {
  struct Ids {
    std::mutex lock;
    std::map<std::string, ULONG> ids;
  };
  static auto* known = new Ids;
  std::lock_guard guard(known->lock);
  return known->ids.emplace(realisation, 0x10000 + static_cast<ULONG>(known->ids.size())).first->second;
}

std::atomic<size_t> g_trueTypeRealized{0};

// A TrueType face of a file (its `index` in a collection) realised at the
// height for the driver's FONTOBJ; the glyphs it hands the driver turn with
// the logical font's escapement.
bool RealizeTrueType(const std::string& path, int index, const FaceFile& names, LONG height, int dpi, Realized& out) {
  g_trueTypeRealized.fetch_add(1, std::memory_order_relaxed);
  {
    std::lock_guard guard(Ft().lock);
    if (Ft().library == nullptr || FT_New_Face(Ft().library, path.c_str(), index, &out.ft) != 0) {
      out.ft = nullptr;
      SetLastError(ERROR_FILE_NOT_FOUND);
      return false;
    }
  }
  FT_Face face = out.ft;
  out.ifi = TrueTypeIfi(face, names);
  out.em = HeightToEm(height, face->ascender - face->descender, face->units_per_EM);
  {
    std::lock_guard guard(Ft().lock);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(out.em));
  }
  const double scale = double(out.em) / face->units_per_EM;
  out.ascent = static_cast<LONG>(std::lround(face->ascender * scale));
  out.descent = static_cast<LONG>(std::lround(-face->descender * scale));
  out.maxWidth = static_cast<LONG>(std::lround(face->max_advance_width * scale));
  out.glyphs = std::make_unique<FreeTypeGlyphs>(face, out.logFont.lfEscapement);
  FONTOBJ fields{};
  fields.iUniq = TrueTypeUniq(path + "#" + std::to_string(index) + "@" + std::to_string(out.em) + "/" +
                              std::to_string(out.logFont.lfEscapement));
  fields.flFontType = FO_TYPE_TRUETYPE;
  fields.cxMax = static_cast<ULONG>(out.maxWidth);
  fields.sizLogResPpi = SIZE{dpi, dpi};
  out.object = pal::CreateFontObj(fields, reinterpret_cast<const IFIMETRICS*>(out.ifi.data()),
                                  static_cast<ULONG>(out.ifi.size()), TurnedScale(scale, out.logFont.lfEscapement),
                                  out.glyphs.get());
  return out.object != nullptr;
}

// The face of the list a (folded) name names, by its full or family name,
// the style the logical font asks for preferred; null when none is so named.
const FaceFile* NamedFace(const std::vector<FaceFile>& faces, const std::u16string& name, const LOGFONTW& logFont) {
  const bool bold = logFont.lfWeight >= 600, italic = logFont.lfItalic != 0;
  const FaceFile* chosen = nullptr;
  int best = -1;
  for (const FaceFile& file : faces) {
    // The style asked for counts above the name's form.
    const int style = (file.bold == bold ? 4 : 0) + (file.italic == italic ? 2 : 0);
    int score = -1;
    if (file.foldedFull == name) score = 6 + style;
    else if (file.foldedFamily == name) score = 4 + style;
    if (score > best) best = score, chosen = &file;
  }
  return chosen;
}

// Screen contexts' TrueType realisations, kept for the process: a property
// sheet makes and deletes screen contexts all the time, and each would open
// and size its face again. Named by everything the realisation is made
// from: the logical font, the resolution and the face file chosen (a machine
// root's Fonts folder can choose another file for the same name, and a file
// made again in the same place is another file). The least recently used
// go first once there are more than a few, those no context still holds
// before the others.
struct KeptScreenFaces {
  static constexpr size_t kMost = 32;
  std::mutex lock;
  bool keep = true;
  std::list<std::pair<std::string, std::shared_ptr<Realized>>> used;  // the latest first
};
KeptScreenFaces& ScreenFaces() {
  static auto* kept = new KeptScreenFaces;
  return *kept;
}

// The name a screen realisation is kept by; empty when the file cannot be
// told apart from another (it is realised afresh then).
std::string ScreenFaceKey(const LOGFONTW& logFont, int dpi, const std::string& path, int index) {
  struct stat file {};
  if (stat(path.c_str(), &file) != 0) return {};
  const int64_t identity[] = {static_cast<int64_t>(file.st_dev), static_cast<int64_t>(file.st_ino),
                              static_cast<int64_t>(file.st_size), static_cast<int64_t>(file.st_mtim.tv_sec),
                              static_cast<int64_t>(file.st_mtim.tv_nsec), dpi, index};
  std::string key(reinterpret_cast<const char*>(&logFont), sizeof logFont);
  key.append(reinterpret_cast<const char*>(identity), sizeof identity);
  return key + path;
}

// A screen context's TrueType face: the kept one for the same font,
// resolution and file, else `made` realised and kept. FreeType's lock is
// never taken under the cache's: a face is realised, and one pushed out
// closed, outside it.
std::shared_ptr<Realized> ScreenFace(std::shared_ptr<Realized> made, const FaceFile& chosen, LONG height) {
  KeptScreenFaces& kept = ScreenFaces();
  const std::string key = ScreenFaceKey(made->logFont, made->dpi, chosen.path, 0);
  const auto find = [&]() -> std::shared_ptr<Realized> {
    if (!kept.keep) return nullptr;
    for (auto at = kept.used.begin(); at != kept.used.end(); ++at)
      if (at->first == key) {
        kept.used.splice(kept.used.begin(), kept.used, at);
        return at->second;
      }
    return nullptr;
  };
  if (!key.empty()) {
    std::lock_guard guard(kept.lock);
    if (auto found = find()) return found;
  }
  if (!RealizeTrueType(chosen.path, 0, chosen, height, made->dpi, *made)) return nullptr;
  if (key.empty()) return made;
  std::vector<std::shared_ptr<Realized>> dropped;  // closed once the lock is let go
  std::lock_guard guard(kept.lock);
  if (!kept.keep) return made;
  if (auto found = find()) {
    // Another thread realised the same meanwhile: every context shares theirs.
    dropped.push_back(std::move(made));
    return found;
  }
  kept.used.emplace_front(key, made);
  while (kept.used.size() > KeptScreenFaces::kMost) {
    auto last = std::prev(kept.used.end());
    for (auto at = last;; --at) {
      if (at->second.use_count() == 1) {
        last = at;
        break;
      }
      if (at == kept.used.begin()) break;
    }
    dropped.push_back(std::move(last->second));
    kept.used.erase(last);
  }
  return made;
}

std::shared_ptr<Realized> RealizeFontAfresh(HDC hdc, const DcState& state, int dpi) {
  const auto made = std::make_shared<Realized>();
  Realized& out = *made;
  if (state.font == nullptr ||
      GetObjectW(state.font, sizeof out.logFont, &out.logFont) != static_cast<int>(sizeof out.logFont))
    out.logFont = LOGFONTW{};
  out.hasTarget = pal::gdi::PrinterDcTarget(hdc, out.target);
  // A context without a device keeps nothing of one (its realisation may
  // be another context's too).
  if (!out.hasTarget) out.target = DeviceTarget{};
  out.dpi = dpi;
  const std::u16string wanted = Fold(reinterpret_cast<const char16_t*>(out.logFont.lfFaceName));
  const LONG defaultHeight = -MulDiv(12, dpi, 72);
  const LONG height = out.logFont.lfHeight != 0 ? out.logFont.lfHeight : defaultHeight;
  std::vector<const IFIMETRICS*> deviceFonts;
  if (out.hasTarget) deviceFonts = DeviceFonts(out.target);
  // A device font named by the logical font, or the first one when none is named.
  for (size_t i = 0; i < deviceFonts.size(); ++i) {
    const std::u16string face = Fold(IfiText(deviceFonts[i], deviceFonts[i]->dpwszFaceName));
    if (face == wanted || (wanted.empty() && i == 0)) {
      const IFIMETRICS* ifi = deviceFonts[i];
      out.device = true;
      out.face = static_cast<ULONG>(i + 1);
      out.deviceIfi = ifi;
      const LONG cell = ifi->fwdWinAscender + ifi->fwdWinDescender;
      out.em = HeightToEm(height, cell, ifi->fwdUnitsPerEm);
      const double scale = double(out.em) / ifi->fwdUnitsPerEm;
      out.ascent = static_cast<LONG>(std::lround(ifi->fwdWinAscender * scale));
      out.descent = static_cast<LONG>(std::lround(ifi->fwdWinDescender * scale));
      out.avgWidth = static_cast<LONG>(std::lround(ifi->fwdAveCharWidth * scale));
      out.maxWidth = static_cast<LONG>(std::lround(ifi->fwdMaxCharInc * scale));
      auto tree = reinterpret_cast<PFN_DrvQueryFontTree>(out.target.Function(INDEX_DrvQueryFontTree));
      ULONG_PTR id = 0;
      if (tree != nullptr)
        out.glyphSet = static_cast<const FD_GLYPHSET*>(tree(out.target.surface->dhpdev, 0, out.face, QFT_GLYPHSET, &id));
      FONTOBJ fields{};
      fields.iFace = out.face;
      fields.iUniq = 0x1000 + out.face;
      fields.flFontType = FO_TYPE_DEVICE;
      fields.cxMax = static_cast<ULONG>(out.maxWidth);
      fields.sizLogResPpi = SIZE{dpi, dpi};
      // The device draws the characters from this transform alone: it
      // carries the escapement, counter-clockwise on the page.
      out.object = pal::CreateFontObj(fields, ifi, ifi->cjThis, TurnedScale(scale, out.logFont.lfEscapement), nullptr);
      return out.object != nullptr ? made : nullptr;
    }
  }
  // A TrueType face: the named one (its full or family name), the style the
  // logical font asks for preferred; else a sans-serif face.
  const Faces catalogue = Catalogue();
  const std::vector<FaceFile>& faces = *catalogue;
  const FaceFile* chosen = nullptr;
  for (const char16_t* fallback : {u"", u"LIBERATION SANS", u"DEJAVU SANS"})
    if (chosen == nullptr) chosen = NamedFace(faces, *fallback == 0 ? wanted : std::u16string(fallback), out.logFont);
  if (chosen == nullptr && !faces.empty()) chosen = &faces.front();
  if (chosen == nullptr) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  if (!out.hasTarget) return ScreenFace(made, *chosen, height);
  return RealizeTrueType(chosen->path, 0, *chosen, height, dpi, out) ? made : nullptr;
}

// The context's font, realised once for its logical font, resolution and
// device and kept with the context: text that is measured word by word does
// not open the face again for every word. A new font, resolution or device
// (after a reset) realises it afresh, or takes the process's kept one on a
// screen context.
std::shared_ptr<Realized> RealizeFont(HDC hdc, const DcState& state) {
  LOGFONTW logFont{};
  if (state.font == nullptr || GetObjectW(state.font, sizeof logFont, &logFont) != static_cast<int>(sizeof logFont))
    logFont = LOGFONTW{};
  DeviceTarget target;
  const bool hasTarget = pal::gdi::PrinterDcTarget(hdc, target);
  const int dpi = DeviceLogPixelsY(hdc);
  if (auto kept = std::static_pointer_cast<Realized>(state.realizedFont)) {
    const bool sameDevice = kept->hasTarget == hasTarget &&
                            (!hasTarget || (kept->target.surface == target.surface && kept->target.keep == target.keep &&
                                            kept->target.functions == target.functions));
    if (sameDevice && kept->dpi == dpi && std::memcmp(&kept->logFont, &logFont, sizeof logFont) == 0) return kept;
  }
  std::shared_ptr<Realized> made = RealizeFontAfresh(hdc, state, dpi);
  if (!made) return nullptr;
  state.realizedFont = made;
  return made;
}

// The glyph handle of a character: the device glyph set's, or the face's
// index. A character a device font lacks has its default character's glyph.
HGLYPH GlyphOf(const Realized& font, char32_t c) {
  if (!font.device) {
    std::lock_guard guard(Ft().lock);
    return FT_Get_Char_Index(font.ft, c);
  }
  if (font.glyphSet == nullptr) return c;
  for (const char32_t wanted : {c, static_cast<char32_t>(font.deviceIfi->wcDefaultChar)})
    for (ULONG i = 0; i < font.glyphSet->cRuns; ++i) {
      const WCRUN& run = font.glyphSet->awcrun[i];
      if (wanted >= run.wcLow && wanted < run.wcLow + run.cGlyphs)
        return run.phg != nullptr ? run.phg[wanted - run.wcLow] : wanted;
    }
  return font.glyphSet->cRuns != 0 && font.glyphSet->awcrun[0].phg != nullptr ? font.glyphSet->awcrun[0].phg[0] : 0;
}

// Whether the font has a glyph of its own for the character.
bool Holds(const Realized& font, char32_t c) {
  if (!font.device) {
    std::lock_guard guard(Ft().lock);
    return FT_Get_Char_Index(font.ft, c) != 0;
  }
  if (font.glyphSet == nullptr) return c <= 0xFFFF;
  for (ULONG i = 0; i < font.glyphSet->cRuns; ++i) {
    const WCRUN& run = font.glyphSet->awcrun[i];
    if (c >= run.wcLow && c < run.wcLow + run.cGlyphs) return true;
  }
  return false;
}

// The advances of glyphs of the font in whole pixels.
bool GlyphAdvances(const Realized& font, std::vector<HGLYPH>& handles, std::vector<LONG>& advances) {
  const UINT count = static_cast<UINT>(handles.size());
  advances.assign(count, 0);
  if (count == 0) return true;
  if (font.device) {
    auto widths = reinterpret_cast<PFN_DrvQueryAdvanceWidths>(font.target.Function(INDEX_DrvQueryAdvanceWidths));
    std::vector<USHORT> fix(count, 0);
    if (widths != nullptr &&
        widths(font.target.surface->dhpdev, font.object, 0, handles.data(), fix.data(), count) != FALSE) {
      for (UINT i = 0; i < count; ++i) advances[i] = (fix[i] + 8) >> 4;
      return true;
    }
    for (UINT i = 0; i < count; ++i) advances[i] = font.avgWidth;
    return true;
  }
  std::lock_guard guard(Ft().lock);
  for (UINT i = 0; i < count; ++i) {
    // A glyph's advance is loaded (hinted) once per realised font.
    const auto known = font.advances.find(handles[i]);
    if (known != font.advances.end()) {
      advances[i] = known->second;
      continue;
    }
    if (FT_Load_Glyph(font.ft, static_cast<FT_UInt>(handles[i]), FT_LOAD_DEFAULT) != 0) return false;
    advances[i] = static_cast<LONG>((font.ft->glyph->advance.x + 32) >> 6);
    font.advances.emplace(handles[i], advances[i]);
  }
  return true;
}

// A face file that holds a character: the machine root's Fonts folder's
// first, else the machine's fonts as fontconfig knows them. The answers
// are kept for the process: the machine's fonts are the same for every
// context, and a text asks for the same few characters again and again.
struct FaceOfCharacter {
  bool found = false;
  std::string path;
  int index = 0;
  FaceFile names;
};

FaceOfCharacter FindFaceHolding(char32_t c) {
  struct Known {
    std::mutex lock;
    std::map<char32_t, FaceOfCharacter> faces;
  };
  static auto* known = new Known;
  {
    std::lock_guard guard(known->lock);
    const auto at = known->faces.find(c);
    if (at != known->faces.end()) return at->second;
  }
  FaceOfCharacter answer;
  // Plain faces only, the sans-serif faces a context falls back to first.
  std::vector<FaceFile> plain;
  const Faces catalogue = Catalogue();
  for (const FaceFile& file : *catalogue)
    if (!file.bold && !file.italic && file.full == file.family) plain.push_back(file);
  std::stable_partition(plain.begin(), plain.end(), [](const FaceFile& file) {
    return file.foldedFamily == u"LIBERATION SANS" || file.foldedFamily == u"DEJAVU SANS";
  });
  for (const FaceFile& file : plain) {
    std::lock_guard guard(Ft().lock);
    FT_Face face = nullptr;
    if (Ft().library == nullptr || FT_New_Face(Ft().library, file.path.c_str(), 0, &face) != 0) continue;
    const bool holds = FT_Get_Char_Index(face, c) != 0;
    FT_Done_Face(face);
    if (holds) {
      answer = FaceOfCharacter{true, file.path, 0, file};
      break;
    }
  }
  if (!answer.found) {
    // fontconfig keeps its configuration for the process once asked; it is
    // freed at the process's end, as the rest of what it kept.
    static const struct FontconfigSession {
      ~FontconfigSession() { FcFini(); }
    } session;
    // Outline faces only: a picture font's glyphs have no outline to send.
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    for (int i = 0; set != nullptr && i < set->nfont && !answer.found; ++i) {
      FcCharSet* has = nullptr;
      FcChar8* file = nullptr;
      FcChar8* family = nullptr;
      FcBool outline = FcFalse;
      int index = 0;
      if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, c) ||
          FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
          (FcPatternGetBool(set->fonts[i], FC_OUTLINE, 0, &outline) == FcResultMatch && !outline))
        continue;
      FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
      FaceFile names;
      names.path = reinterpret_cast<const char*>(file);
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
        names.family = names.full = Narrow16(reinterpret_cast<const char*>(family));
      answer = FaceOfCharacter{true, names.path, index, names};
    }
    if (set != nullptr) FcFontSetDestroy(set);
    FcCharSetDestroy(wanted);
    FcPatternDestroy(pattern);
  }
  std::lock_guard guard(known->lock);
  known->faces.emplace(c, answer);
  return answer;
}

// The TrueType faces of the Fonts folder that the printer's font
// substitution table pairs with a device font, in the table's order: the
// faces that print in its place, and so the first to draw what it lacks.
// The table is the printer data's: pairs of a TrueType face and a device
// face, each name ended by a zero unit, up to an empty name.
std::vector<FaceFile> SubstitutionTableFaces(const Realized& device) {
  std::vector<FaceFile> faces;
  HANDLE printer = device.target.printer;
  DWORD type = 0, size = 0;
  if (printer == nullptr || device.deviceIfi == nullptr ||
      GetPrinterDataW(printer, const_cast<LPWSTR>(W("FontSubTable")), &type, nullptr, 0, &size) != ERROR_MORE_DATA)
    return faces;
  std::vector<BYTE> bytes(size);
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(W("FontSubTable")), &type, bytes.data(), size, &size) !=
      ERROR_SUCCESS)
    return faces;
  std::vector<std::u16string> names;
  std::u16string name;
  for (size_t at = 0; at + 1 < std::min<size_t>(size, bytes.size()); at += 2) {
    const auto unit = static_cast<char16_t>(bytes[at] | bytes[at + 1] << 8);
    if (unit != 0) {
      name.push_back(unit);
      continue;
    }
    if (name.empty() && names.size() % 2 == 0) break;
    names.push_back(Fold(name));
    name.clear();
  }
  const std::u16string face = Fold(IfiText(device.deviceIfi, device.deviceIfi->dpwszFaceName));
  const std::u16string family = Fold(IfiText(device.deviceIfi, device.deviceIfi->dpwszFamilyName));
  const Faces catalogue = Catalogue();
  for (size_t i = 0; i + 1 < names.size(); i += 2) {
    if (names[i + 1] != face && names[i + 1] != family) continue;
    if (const FaceFile* file = NamedFace(*catalogue, names[i], device.logFont)) faces.push_back(*file);
  }
  return faces;
}

// A face of a file realised at the primary font's size and turn, kept with
// it; null when it cannot be. The primary may be shared by contexts on
// several threads: its fallbacks are looked up and made under its own lock,
// which comes before FreeType's.
const Realized* KeptFallback(const Realized& primary, const std::string& path, int index, const FaceFile& names) {
  const std::string key = path + "#" + std::to_string(index);
  std::lock_guard guard(primary.fallbackLock);
  const auto kept = primary.fallbacks.find(key);
  if (kept != primary.fallbacks.end()) return kept->second.get();
  auto made = std::make_shared<Realized>();
  made->logFont = primary.logFont;
  made->target = primary.target;
  made->hasTarget = primary.hasTarget;
  made->dpi = primary.dpi;
  if (!RealizeTrueType(path, index, names, -primary.em, primary.dpi, *made)) return nullptr;
  primary.fallbacks.emplace(key, made);
  return made.get();
}

// The face that draws what `primary` lacks: for a device font first the
// TrueType faces its printer's substitution table pairs with it, then any
// face of the machine that holds the character; null when none does, and
// the font's own missing-glyph shape stands for it.
const Realized* FallbackFor(const Realized& primary, char32_t c) {
  if (primary.device) {
    if (!primary.tableFacesRead) {
      primary.tableFaces = SubstitutionTableFaces(primary);
      primary.tableFacesRead = true;
    }
    for (const FaceFile& file : primary.tableFaces) {
      const Realized* substitute = KeptFallback(primary, file.path, 0, file);
      if (substitute != nullptr && Holds(*substitute, c)) return substitute;
    }
  }
  const FaceOfCharacter face = FindFaceHolding(c);
  return face.found ? KeptFallback(primary, face.path, face.index, face.names) : nullptr;
}

// One character of a text as it is drawn: a whole code point (a surrogate
// pair is one), the face whose glyph draws it, and its advance.
struct Shaped {
  const Realized* face = nullptr;
  HGLYPH glyph = 0;
  UINT start = 0;     // its first code unit in the text
  UINT units = 1;     // 1, or 2 for a surrogate pair
  LONG advance = 0;
};

// The text's characters with the faces that draw them: the font's own
// glyphs, a face holding what it lacks, else its missing-glyph shape.
// `dx` (per code unit) replaces the advances when given.
bool Shape(const Realized& font, const WCHAR* text, UINT count, const INT* dx, std::vector<Shaped>& out) {
  out.clear();
  for (UINT i = 0; i < count;) {
    Shaped one;
    one.start = i;
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      one.units = 2;
    }
    one.face = &font;
    // A control character is no character of any script: the font's own
    // missing glyph stands for it.
    if (c >= 0x20 && !Holds(font, c)) {
      const Realized* other = FallbackFor(font, c);
      if (other != nullptr) one.face = other;
    }
    one.glyph = GlyphOf(*one.face, c);
    out.push_back(one);
    i += one.units;
  }
  // Advances a face at a time, in the text's order within each.
  std::map<const Realized*, std::vector<size_t>> byFace;
  for (size_t k = 0; k < out.size(); ++k) byFace[out[k].face].push_back(k);
  for (const auto& [face, members] : byFace) {
    std::vector<HGLYPH> handles;
    for (size_t k : members) handles.push_back(out[k].glyph);
    std::vector<LONG> advances;
    if (!GlyphAdvances(*face, handles, advances)) return false;
    for (size_t j = 0; j < members.size(); ++j) out[members[j]].advance = advances[j];
  }
  if (dx != nullptr)
    for (Shaped& one : out) one.advance = dx[one.start] + (one.units == 2 ? dx[one.start + 1] : 0);
  return true;
}

// The advances of the characters in whole pixels, one a code unit (the
// second half of a surrogate pair advances nothing).
bool Advances(const Realized& font, const WCHAR* text, UINT count, std::vector<LONG>& advances) {
  advances.assign(count, 0);
  std::vector<Shaped> shaped;
  if (!Shape(font, text, count, nullptr, shaped)) return false;
  for (const Shaped& one : shaped) advances[one.start] = one.advance;
  return true;
}

}  // namespace

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  std::shared_ptr<DcState> state = pal::gdi::StateOf(hdc);
  if (!state) return CLR_INVALID;
  const COLORREF old = state->textColor;
  state->textColor = color;
  pal::gdi::Record(hdc, pal::GdiCall{"SetTextColor", {static_cast<LONG_PTR>(color)}, {}, {}});
  return old;
}

BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
  std::shared_ptr<DcState> state = pal::gdi::StateOf(hdc);
  if (!state || lptm == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::shared_ptr<Realized> realized = RealizeFont(hdc, *state);
  if (!realized) return FALSE;
  const Realized& font = *realized;
  const IFIMETRICS* ifi = font.Ifi();
  TEXTMETRICW tm{};
  tm.tmAscent = font.ascent;
  tm.tmDescent = font.descent;
  tm.tmHeight = font.ascent + font.descent;
  tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - font.em);
  tm.tmExternalLeading = std::max<LONG>(0, static_cast<LONG>(std::lround(
                                               double(ifi->fwdMacLineGap) * font.em / ifi->fwdUnitsPerEm)));
  if (!font.device) {
    std::vector<LONG> x;
    const WCHAR sample = u'x';
    Advances(font, &sample, 1, x);
    tm.tmAveCharWidth = x[0];
  } else {
    tm.tmAveCharWidth = font.avgWidth;
  }
  tm.tmMaxCharWidth = font.maxWidth;
  tm.tmWeight = ifi->usWinWeight;
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = DeviceLogPixelsY(hdc);
  tm.tmFirstChar = ifi->wcFirstChar;
  tm.tmLastChar = ifi->wcLastChar;
  tm.tmDefaultChar = ifi->wcDefaultChar;
  tm.tmBreakChar = ifi->wcBreakChar;
  tm.tmItalic = (ifi->fsSelection & FM_SEL_ITALIC) != 0 ? 1 : 0;
  tm.tmUnderlined = font.logFont.lfUnderline;
  tm.tmStruckOut = font.logFont.lfStrikeOut;
  // TEXTMETRIC's pitch bit is set for a variable pitch; the device bit for
  // a device font, the TrueType bit for a TrueType one.
  const bool variable = (ifi->jWinPitchAndFamily & 3) == VARIABLE_PITCH;
  tm.tmPitchAndFamily = static_cast<BYTE>((ifi->jWinPitchAndFamily & 0xF0) | (variable ? 0x01 : 0) |
                                          (font.device ? 0x08 : 0x04 | 0x02));
  tm.tmCharSet = ifi->jWinCharSet;
  *lptm = tm;
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
  std::shared_ptr<DcState> state = pal::gdi::StateOf(hdc);
  if (!state || psizl == nullptr || c < 0 || (c > 0 && lpString == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::shared_ptr<Realized> realized = RealizeFont(hdc, *state);
  if (!realized) return FALSE;
  const Realized& font = *realized;
  std::vector<LONG> advances;
  if (!Advances(font, lpString, static_cast<UINT>(c), advances)) return FALSE;
  LONG width = 0;
  for (LONG a : advances) width += a;
  *psizl = SIZE{width, font.ascent + font.descent};
  return TRUE;
}

namespace {

std::atomic<bool> g_textPathBoxes{false};

// Text inside a path bracket adds the outlines of its glyphs; with the
// test switch on, each character's cell as a box instead (its advance wide,
// the font's ascent and descent tall), in the metrics the text is measured in.
BOOL TextIntoPath(HDC hdc, DcState& state, int x, int y, LPCWSTR text, UINT count, const INT* dx) {
  std::vector<pal::gdi::Figure> figures;
  const std::shared_ptr<Realized> realized = RealizeFont(hdc, state);
  if (!realized) return FALSE;
  const Realized& font = *realized;
  std::vector<Shaped> shaped;
  if (!Shape(font, text, count, dx, shaped)) return FALSE;
  const bool boxes = g_textPathBoxes.load();
  LONG pen = x;
  const LONG baseline = y + font.ascent;
  for (const Shaped& one : shaped) {
    // A device font's glyphs have no outline here: its cell stands for it.
    if (boxes || one.face->device || one.face->glyphs == nullptr ||
        !one.face->glyphs->Figures(one.glyph, pen, baseline, figures)) {
      const LONG right = pen + std::max<LONG>(one.advance - 1, 1), bottom = baseline + font.descent - 1;
      const LONG top = baseline - font.ascent;
      figures.push_back(pal::gdi::Figure{{{pen, top}, {right, top}, {right, bottom}, {pen, bottom}},
                                         {false, false, false, false},
                                         true});
    }
    pen += one.advance;
  }
  state.position = POINT{pen, y};
  for (pal::gdi::Figure& figure : figures) state.figures.push_back(std::move(figure));
  return TRUE;
}

}  // namespace

namespace pal {

void SetTextPathBoxes(bool boxes) { g_textPathBoxes.store(boxes); }

void SetKeepScreenFonts(bool keep) {
  KeptScreenFaces& kept = ScreenFaces();
  std::list<std::pair<std::string, std::shared_ptr<Realized>>> dropped;  // closed once the lock is let go
  std::lock_guard guard(kept.lock);
  kept.keep = keep;
  if (!keep) dropped.swap(kept.used);
}

size_t TrueTypeFacesRealized() { return g_trueTypeRealized.load(); }

}  // namespace pal

UINT SetTextAlign(HDC hdc, UINT align) {
  std::shared_ptr<DcState> state = pal::gdi::StateOf(hdc);
  if (!state || (align & TA_UPDATECP) != 0) {
    SetLastError(state ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE);
    return static_cast<UINT>(GDI_ERROR);
  }
  return std::exchange(state->textAlign, align);
}

UINT GetTextAlign(HDC hdc) {
  std::shared_ptr<DcState> state = pal::gdi::StateOf(hdc);
  return state ? state->textAlign : static_cast<UINT>(GDI_ERROR);
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  if (c < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c, const INT* lpDx) {
  std::shared_ptr<DcState> state = pal::gdi::StateOf(hdc);
  if (!state || (c > 0 && lpString == nullptr) || c > 0x7FFF) {
    SetLastError(state ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (state->path == DcState::PathState::Open) return TextIntoPath(hdc, *state, x, y, lpString, c, lpDx);
  const std::shared_ptr<Realized> realized = RealizeFont(hdc, *state);
  if (!realized) return FALSE;
  const Realized& font = *realized;
  if (!font.hasTarget) {
    SetLastError(ERROR_NOT_SUPPORTED);  // display and memory contexts draw nothing in the stand-in
    return FALSE;
  }
  if (c == 0) return TRUE;
  std::vector<Shaped> shaped;
  if (!Shape(font, lpString, c, lpDx, shaped)) return FALSE;
  LONG total = 0;
  for (const Shaped& one : shaped) total += one.advance;
  // The aligned point's place on the text: along the baseline's direction
  // (the escapement, counter-clockwise) and across it, downwards.
  const UINT align = state->textAlign;
  const LONG along = (align & TA_CENTER) == TA_CENTER ? -total / 2 : (align & TA_RIGHT) != 0 ? -total : 0;
  const LONG across = (align & TA_BASELINE) == TA_BASELINE ? 0 : (align & TA_BOTTOM) != 0 ? -font.descent : font.ascent;
  const double angle = font.logFont.lfEscapement / 10.0 * 3.14159265358979 / 180.0;
  const double cosA = font.logFont.lfEscapement == 0 ? 1.0 : std::cos(angle);
  const double sinA = font.logFont.lfEscapement == 0 ? 0.0 : std::sin(angle);
  const auto place = [&](double u, double v) {
    return POINTL{x + static_cast<LONG>(std::lround(u * cosA + v * sinA)),
                  y + static_cast<LONG>(std::lround(-u * sinA + v * cosA))};
  };
  // The box around a stretch of the text's cell, turned with it.
  const LONG top = across - font.ascent, bottom = across + font.descent;
  const auto cellOf = [&](LONG from, LONG to) {
    RECTL box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const POINTL corner : {place(from, top), place(to, top), place(from, bottom), place(to, bottom)}) {
      box.left = std::min(box.left, corner.x);
      box.top = std::min(box.top, corner.y);
      box.right = std::max(box.right, corner.x);
      box.bottom = std::max(box.bottom, corner.y);
    }
    return box;
  };
  RECTL area = cellOf(along, along + total);
  if (lprect != nullptr && (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0)
    area = RECTL{std::min(area.left, lprect->left), std::min(area.top, lprect->top),
                 std::max(area.right, lprect->right), std::max(area.bottom, lprect->bottom)};
  pal::gdi::ClipFor clip(*state, area);
  if (clip.empty) return TRUE;
  BRUSHOBJ foreground{};
  foreground.iSolidColor = pal::gdi::DeviceColor(state->textColor, pal::gdi::DcDeviceIsBgr(hdc));
  BRUSHOBJ white{};
  white.iSolidColor = 0x00FFFFFF;
  RECTL opaque{};
  if (lprect != nullptr && (options & ETO_OPAQUE) != 0) opaque = RECTL{lprect->left, lprect->top, lprect->right, lprect->bottom};
  POINTL origin{0, 0};
  PFN fn = font.target.Hooked(HOOK_TEXTOUT, INDEX_DrvTextOut);
  if (fn == nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  // One string a face: the characters one face draws, in the text's order,
  // handed to the device with that face's font.
  const FLONG accel = font.logFont.lfEscapement == 0 ? SO_HORIZONTAL : 0;
  LONG pen = along;
  bool first = true;
  for (size_t k = 0; k < shaped.size();) {
    size_t end = k;
    while (end < shaped.size() && shaped[end].face == shaped[k].face) ++end;
    // The string's characters as the text holds them, a surrogate pair
    // whole beside its one glyph.
    std::vector<GLYPHPOS> glyphs;
    std::vector<WCHAR> characters;
    const LONG from = pen;
    for (size_t j = k; j < end; ++j) {
      glyphs.push_back(GLYPHPOS{shaped[j].glyph, nullptr, place(pen, across)});
      characters.insert(characters.end(), lpString + shaped[j].start, lpString + shaped[j].start + shaped[j].units);
      pen += shaped[j].advance;
    }
    const Realized& face = *shaped[k].face;
    const ULONG n = static_cast<ULONG>(glyphs.size());
    STROBJ* string = pal::CreateStrObj(glyphs, characters, accel, 0, cellOf(from, pen), true, n);
    const bool opaqueHere = first && (options & ETO_OPAQUE) != 0 && lprect != nullptr;
    const BOOL drawn = reinterpret_cast<PFN_DrvTextOut>(fn)(font.target.surface, string, face.object, clip.clip, nullptr,
                                                            opaqueHere ? &opaque : nullptr, &foreground, &white,
                                                            &origin, kTextMix);
    pal::DeleteStrObj(string);
    if (!drawn) return FALSE;
    first = false;
    k = end;
  }
  return TRUE;
}

namespace {

// The faces a context offers (the printer's device fonts first, then the
// Fonts folder's), each handed to the procedure as an ENUMLOGFONTEXW (whose
// start is an ENUMLOGFONTW) with a NEWTEXTMETRICW: every face whose family
// is `wanted` (all for an empty one), or, with `familiesOnly`, the first
// face of each family. The procedure's last answer; 0 for a bad context.
int EnumerateFaces(HDC hdc, const std::u16string& wanted, bool familiesOnly, FONTENUMPROCW lpProc, LPARAM lParam) {
  std::shared_ptr<DcState> state = pal::gdi::StateOf(hdc);
  if (!state || lpProc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::vector<std::u16string> familiesSeen;
  int answer = 1;
  auto report = [&](const std::u16string& family, const std::u16string& full, const std::u16string& style,
                    BYTE charSet, BYTE pitchFamily, LONG weight, bool italic, DWORD type) {
    const std::u16string folded = Fold(family);
    if (!wanted.empty() && folded != wanted) return true;
    if (familiesOnly) {
      if (std::find(familiesSeen.begin(), familiesSeen.end(), folded) != familiesSeen.end()) return true;
      familiesSeen.push_back(folded);
    }
    ENUMLOGFONTEXW font{};
    std::char_traits<char16_t>::copy(reinterpret_cast<char16_t*>(font.elfLogFont.lfFaceName), family.c_str(),
                                     std::min<size_t>(family.size(), 31));
    std::char_traits<char16_t>::copy(reinterpret_cast<char16_t*>(font.elfFullName), full.c_str(),
                                     std::min<size_t>(full.size(), 63));
    std::char_traits<char16_t>::copy(reinterpret_cast<char16_t*>(font.elfStyle), style.c_str(),
                                     std::min<size_t>(style.size(), 31));
    font.elfLogFont.lfCharSet = charSet;
    font.elfLogFont.lfPitchAndFamily = pitchFamily;
    font.elfLogFont.lfWeight = weight;
    font.elfLogFont.lfItalic = italic ? 1 : 0;
    NEWTEXTMETRICW metrics{};
    metrics.tmWeight = weight;
    metrics.tmCharSet = charSet;
    metrics.tmPitchAndFamily = pitchFamily;
    metrics.tmItalic = italic ? 1 : 0;
    metrics.ntmFlags = italic ? 0x1 : 0;  // NTM_ITALIC
    answer = lpProc(&font.elfLogFont, &metrics, type, lParam);
    return answer != 0;
  };
  DeviceTarget target;
  if (pal::gdi::PrinterDcTarget(hdc, target)) {
    for (const IFIMETRICS* ifi : DeviceFonts(target)) {
      const std::u16string face = IfiText(ifi, ifi->dpwszFaceName);
      if (!report(face, face, u"", ifi->jWinCharSet, ifi->jWinPitchAndFamily, ifi->usWinWeight,
                  (ifi->fsSelection & FM_SEL_ITALIC) != 0, DEVICE_FONTTYPE))
        return answer;
    }
  }
  const Faces catalogue = Catalogue();
  for (const FaceFile& file : *catalogue)
    if (!report(file.family, file.full, file.style, ANSI_CHARSET, FF_DONTCARE | VARIABLE_PITCH,
                file.bold ? FW_BOLD : FW_NORMAL, file.italic, TRUETYPE_FONTTYPE))
      return answer;
  return answer;
}

}  // namespace

int EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam, DWORD) {
  if (lpLogfont == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return EnumerateFaces(hdc, Fold(reinterpret_cast<const char16_t*>(lpLogfont->lfFaceName)), false, lpProc, lParam);
}

int EnumFontFamiliesW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam) {
  const std::u16string wanted = lpLogfont != nullptr ? Fold(reinterpret_cast<const char16_t*>(lpLogfont)) : u"";
  return EnumerateFaces(hdc, wanted, wanted.empty(), lpProc, lParam);
}
