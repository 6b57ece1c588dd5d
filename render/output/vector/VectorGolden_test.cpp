// Vector output against its goldens: each .case in testdata/rzl/ops is a
// script of drawing calls beside the bytes they must give (.bin), the paths,
// clips and brushes built through the stand-in's engine objects.
//
// Case lines ("#" starts a comment; numbers decimal or 0x hex; pixels may
// be fractional):
//   property ID VALUE        a property (467 and 20 for the dash unit)
//   page                     a page start: the clip state is unknown
//   path rect L T R B        a closed rectangle
//   path lines X Y X Y ...   a figure from its first point, left open
//   path beziers N           a move and N Bezier points along a line
//   path ellipse L T R B     a path flagged as an ellipse of those bounds
//   clip none|trivial|rect L T R B|path L T R B
//   pen cosmetic W | pen geometric W JOIN CAP MITER
//   style V...               the pen's style array (none: solid)
//   styleflags alternate|startgap   styleState S
//   xform M11 M12 M21 M22 DX DY     the geometric pen's transform
//   brush solid COLOR | brush hatch STYLE BACK LINES |
//   brush pattern1 W H C0 C1 ROW... | brush pattern8 W H C0 C1 C2 | PIXELS...
//   brush none
//   mix MIX | fillmode MODE | origin X Y | screen N | matrix A B C D TX TY
//   stroke | fill | strokefill       expect 1 drawn (a leading "!" expects 0)
//   alpha A                  the constant-alpha set-up with 0xCACA
//   gray on|off              the colour conversion makes gray

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "render/output/rzl/RzlWriter.h"
#include "render/output/vector/Brush.h"
#include "render/output/vector/PathOutput.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/GoldenFiles.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/OutputEngineDouble.h"
#include "tests/support/VectorDrawing.h"

namespace {

using namespace Otrender;
namespace fs = std::filesystem;

constexpr const WCHAR* kVectorCapture = W("C:\\vector.bin");

// The page is always started: only the drawing's bytes are captured.
class VectorEngine : public ottest::OutputEngineDouble {
 public:
  int JobEnsurePageStarted() override { return 0; }
};

double VectorNumber(const std::string& word) {
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
    return static_cast<double>(std::strtoull(word.c_str(), nullptr, 16));
  return std::strtod(word.c_str(), nullptr);
}

std::vector<double> VectorNumbers(std::istringstream& in) {
  std::vector<double> values;
  for (std::string word; in >> word;) {
    if (word == "|") continue;
    values.push_back(VectorNumber(word));
  }
  return values;
}

class VectorScript {
 public:
  VectorScript() { m_engine.properties[20] = 600; }
  ~VectorScript() {
    if (m_xform) pal::DeleteXformObj(m_xform);
  }

  // False with the reason for a line it cannot run or whose result differs.
  bool Run(const std::string& text, std::string& error) {
    const bool mustFail = !text.empty() && text[0] == '!';
    std::istringstream in(mustFail ? text.substr(1) : text);
    std::string word;
    in >> word;
    int rc = 1;
    if (word == "property") {
      const auto v = VectorNumbers(in);
      m_engine.properties[static_cast<uint16_t>(v.at(0))] = static_cast<uint32_t>(v.at(1));
    } else if (word == "page") {
      ClipCacheReset(m_engine.clipCache);
    } else if (word == "path") {
      std::string kind;
      in >> kind;
      const auto v = VectorNumbers(in);
      m_path = std::make_unique<ottest::PathBuilder>();
      if (kind == "rect") m_path->Rect(v.at(0), v.at(1), v.at(2), v.at(3));
      else if (kind == "ellipse") m_path->Ellipse(v.at(0), v.at(1), v.at(2), v.at(3));
      else if (kind == "lines") m_path->Move(v.at(0), v.at(1)).Lines(std::vector<double>(v.begin() + 2, v.end()));
      else if (kind == "beziers") {
        std::vector<double> points;
        for (int i = 1; i <= static_cast<int>(v.at(0)); ++i) points.insert(points.end(), {i * 0.0625, 1.0});
        m_path->Move(0, 0).Beziers(points);
      } else return Fail(error, "unknown path " + kind);
    } else if (word == "clip") {
      std::string kind;
      in >> kind;
      const auto v = VectorNumbers(in);
      m_complex.reset();
      m_clip = CLIPOBJ{};
      m_useClip = kind != "none";
      if (kind == "rect") {
        m_clip.iDComplexity = DC_RECT;
        m_clip.rclBounds = RECTL{static_cast<LONG>(v.at(0)), static_cast<LONG>(v.at(1)), static_cast<LONG>(v.at(2)),
                                 static_cast<LONG>(v.at(3))};
      } else if (kind == "path") {
        m_complex = std::make_unique<ottest::ComplexClip>(v.at(0), v.at(1), v.at(2), v.at(3));
      } else if (kind != "trivial" && kind != "none") {
        return Fail(error, "unknown clip " + kind);
      }
    } else if (word == "pen") {
      std::string kind;
      in >> kind;
      const auto v = VectorNumbers(in);
      m_line = LINEATTRS{};
      m_style.clear();
      if (kind == "geometric") {
        m_line.fl = LA_GEOMETRIC;
        m_line.elWidth.e = static_cast<float>(v.at(0));
        m_line.iJoin = static_cast<ULONG>(v.at(1));
        m_line.iEndCap = static_cast<ULONG>(v.at(2));
        m_line.eMiterLimit = static_cast<float>(v.at(3));
      } else {
        m_line.elWidth.l = static_cast<LONG>(v.at(0));
      }
    } else if (word == "style") {
      m_style.clear();
      for (double value : VectorNumbers(in)) {
        FLOAT_LONG entry{};
        if (m_line.fl & LA_GEOMETRIC) entry.e = static_cast<float>(value);
        else entry.l = static_cast<LONG>(value);
        m_style.push_back(entry);
      }
    } else if (word == "styleflags") {
      for (std::string flag; in >> flag;) m_line.fl |= flag == "alternate" ? LA_ALTERNATE : LA_STARTGAP;
    } else if (word == "styleState") {
      const double value = VectorNumbers(in).at(0);
      if (m_line.fl & LA_GEOMETRIC) m_line.elStyleState.e = static_cast<float>(value);
      else m_line.elStyleState.l = static_cast<LONG>(value);
    } else if (word == "xform") {
      const auto v = VectorNumbers(in);
      if (m_xform) pal::DeleteXformObj(m_xform);
      m_xform = pal::CreateXformObj(XFORML{static_cast<float>(v.at(0)), static_cast<float>(v.at(1)),
                                           static_cast<float>(v.at(2)), static_cast<float>(v.at(3)),
                                           static_cast<float>(v.at(4)), static_cast<float>(v.at(5))});
    } else if (word == "brush") {
      std::string kind;
      in >> kind;
      const auto v = VectorNumbers(in);
      if (kind == "none") m_brush = nullptr;
      else if (kind == "solid") {
        m_solid = BRUSHOBJ{static_cast<ULONG>(v.at(0)), nullptr, 0};
        m_brush = &m_solid;
      } else if (kind == "hatch") {
        m_brush = m_device.Hatch(static_cast<ULONG>(v.at(0)), static_cast<ULONG>(v.at(1)), static_cast<ULONG>(v.at(2)));
      } else if (kind == "pattern1" || kind == "pattern8") {
        const bool oneBit = kind == "pattern1";
        const auto width = static_cast<LONG>(v.at(0)), height = static_cast<LONG>(v.at(1));
        const size_t colors = oneBit ? 2 : 3;
        std::vector<ULONG> table;
        for (size_t i = 0; i < colors; ++i) table.push_back(static_cast<ULONG>(v.at(2 + i)));
        std::vector<BYTE> rows;
        for (size_t i = 2 + colors; i < v.size(); ++i) rows.push_back(static_cast<BYTE>(v[i]));
        const size_t rowBytes = oneBit ? (static_cast<size_t>(width) + 7) / 8 : static_cast<size_t>(width);
        m_brush = m_device.Pattern(oneBit ? BMF_1BPP : BMF_8BPP, width, height, rows, rowBytes, table);
      } else return Fail(error, "unknown brush " + kind);
    } else if (word == "mix") m_mix = static_cast<MIX>(VectorNumbers(in).at(0));
    else if (word == "fillmode") m_fillMode = static_cast<FLONG>(VectorNumbers(in).at(0));
    else if (word == "origin") {
      const auto v = VectorNumbers(in);
      m_origin = POINTL{static_cast<LONG>(v.at(0)), static_cast<LONG>(v.at(1))};
    } else if (word == "screen") {
      rc = RzlSetScreen(m_engine.writer.get(), static_cast<uint16_t>(VectorNumbers(in).at(0))) == 0 ? 1 : 0;
    } else if (word == "matrix") {
      const auto v = VectorNumbers(in);
      const float m[6] = {float(v.at(0)), float(v.at(1)), float(v.at(2)), float(v.at(3)), float(v.at(4)), float(v.at(5))};
      rc = m_engine.PageSetPageMatrix(m) == 0 ? 1 : 0;
    } else if (word == "gray") {
      std::string on;
      in >> on;
      m_engine.colorConversion = on == "on" ? 2 : 1;
    } else if (word == "stroke" || word == "fill" || word == "strokefill") {
      if (!m_path) return Fail(error, "no path");
      const uint8_t mode = word == "stroke" ? kPaintStroke : word == "fill" ? kPaintFill : kPaintStrokeFill;
      m_line.cstyle = static_cast<ULONG>(m_style.size());
      m_line.pstyle = m_style.empty() ? nullptr : m_style.data();
      CLIPOBJ* clip = m_complex ? m_complex->get() : m_useClip ? &m_clip : nullptr;
      rc = PathStrokeFill(&m_engine, m_path->get(), clip, m_xform, m_brush, &m_line, m_brush, &m_origin, m_mix,
                          m_fillMode, mode);
    } else if (word == "alpha") {
      const BLENDOBJ blend{{AC_SRC_OVER, 0, static_cast<BYTE>(VectorNumbers(in).at(0)), 0}};
      uint16_t rop = 0xCACA;
      rc = BltSetupAlphaRop(&m_engine, &blend, rop);
    } else {
      return Fail(error, "unknown call " + word);
    }
    if (rc != (mustFail ? 0 : 1)) return Fail(error, "gave " + std::to_string(rc));
    return true;
  }

  std::string Bytes() { return m_output.Bytes(); }

 private:
  static bool Fail(std::string& error, const std::string& why) {
    error = why;
    return false;
  }

  VectorEngine m_engine;
  ottest::CapturedOutput m_output{m_engine, kVectorCapture};
  ottest::BrushDevice m_device;
  std::unique_ptr<ottest::PathBuilder> m_path;
  std::unique_ptr<ottest::ComplexClip> m_complex;
  CLIPOBJ m_clip{};
  bool m_useClip = false;
  LINEATTRS m_line{};
  std::vector<FLOAT_LONG> m_style;
  XFORMOBJ* m_xform = nullptr;
  BRUSHOBJ m_solid{0, nullptr, 0};
  BRUSHOBJ* m_brush = &m_solid;
  MIX m_mix = 0x0D0D;
  FLONG m_fillMode = FP_ALTERNATEMODE;
  POINTL m_origin{0, 0};
};

std::string VectorHex(const std::string& bytes) {
  std::ostringstream out;
  for (size_t i = 0; i < bytes.size(); ++i)
    out << (i % 32 ? " " : i ? "\n" : "") << std::hex << std::uppercase << std::setw(2) << std::setfill('0')
        << (static_cast<unsigned>(bytes[i]) & 0xFF);
  return out.str();
}

TEST(VectorGoldens, EveryCaseGivesItsBytes) {
  const fs::path folder = fs::path(ottest::SourceDir()) / "testdata" / "rzl" / "ops";
  const size_t pathsBefore = pal::LivePathCount();
  ottest::CheckGoldenFiles(
      folder, ".bin",
      [](const fs::path& file, std::string& bytes) {
        ottest::ScopedMachineRoot root;
        VectorScript script;
        std::ifstream in(file);
        int number = 0;
        for (std::string line; std::getline(in, line);) {
          ++number;
          if (line.empty() || line[0] == '#') continue;
          std::string error;
          if (!script.Run(line, error)) {
            ADD_FAILURE() << "line " << number << " (" << line << "): " << error;
            return false;
          }
        }
        bytes = script.Bytes();
        return true;
      },
      VectorHex);
  EXPECT_EQ(pal::LivePathCount(), pathsBefore) << "every clip path handed out is deleted";
}

}  // namespace
