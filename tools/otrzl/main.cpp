// otrzl: reads an RZL job as the printer would.
//
//   otrzl dump JOB
//   otrzl render JOB -o PATTERN [--dpi N]
//
// dump: the XML job ticket that may open the job (one line of it a line),
// the PJL header and banner lines as text, then one operator a line
// with its offset and operands (image data and glyph bodies summarised), and
// the trailer as text. render: each physical page as a PNG file. An unknown
// or truncated operator is reported with its offset and the exit status is
// 1; pages before it have been written.

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/otrzl/RzlDump.h"
#include "tools/otrzl/RzlRender.h"

namespace {

constexpr char kUsage[] =
    "usage: otrzl dump JOB\n"
    "       otrzl render JOB -o PATTERN [--dpi N]\n";

// Printed straight after the usage text, hence the leading empty line. It is streamed and never
// used as a format string, so the %d in it needs no escaping.
constexpr char kHelp[] =
    "\n"
    "render writes page N to PATTERN with its first \"%d\" replaced by N (nothing\n"
    "else in PATTERN is interpreted); --dpi is 10 to 1200, 100 by default.\n"
    "\n"
    "dump shows an XML job ticket ahead of the PJL header (a device that takes\n"
    "its special pages from one) a line of it a line, indented by its tabs;\n"
    "render passes over it.\n"
    "\n"
    "Where the stream leaves the device open, the reader takes these choices:\n"
    "- The paper is Ec's custom size, else the sample family's paper code, else\n"
    "  A4 with a warning, lying as it is fed. AA names the way the placed pages\n"
    "  read and does not turn the paper.\n"
    "- Aa maps drawing units to points of the sheet, y growing downwards from\n"
    "  its top left corner; before a page's first Aa it is the identity.\n"
    "- Gray counts ink (0 is white); colour bytes come blue, green, red.\n"
    "  A hatch (AN) draws lines one pixel wide every 8 pixels of the rendered\n"
    "  page in its colour; a one-bit pattern (AO) repeats from its origin in\n"
    "  drawing units, its clear bits in its colour. The rest takes the last\n"
    "  AQ background of the target, or stays as it was when AQ made it\n"
    "  transparent. Bitmap brushes keep the colour in force. Lines take the\n"
    "  pen's colour, text boxes and frames the brush's, solid.\n"
    "- Dash style 6 cuts lines into its on and off lengths (drawing units)\n"
    "  from its offset, anew for each subpath; other styles are solid. Caps\n"
    "  and joins shape lines wider than two pixels; a miter longer than the\n"
    "  limit (AG, 10 until set) becomes a bevel.\n"
    "- Rectangles and ellipses are filled with the brush unless the paint mode\n"
    "  (AK) says stroke; a path is painted by BD with the paint mode in force.\n"
    "- An image's matrix carries image pixels per drawing unit: pixel (u, v)\n"
    "  lies at the header's position plus the matrix's inverse applied to\n"
    "  (u, v); rows are whole bytes without padding. With an image\n"
    "  flag other than 2 the colour block is read when the next byte is no\n"
    "  operator letter. A mask bit set keeps the pixel.\n"
    "- Method 8 data is the run-length band code, or PNG data when it starts\n"
    "  with PNG's signature; method 4 is baseline JPEG, whose gray is the\n"
    "  coder's inverted ink. Colour PNG and JPEG data hold red first (the\n"
    "  raster path turns its blue-first bands round as it codes them), as\n"
    "  their decoders give it. Data of methods 6 and 7 and coded glyph bitmaps\n"
    "  are the outside compression module's: their frame is drawn in the\n"
    "  brush, with a warning.\n"
    "- A mask (Cp) paints its set bits with the brush for polarity 1, its clear\n"
    "  bits for polarity 0.\n"
    "- A bitmap glyph's top left corner lies at the placement plus its origin,\n"
    "  one glyph pixel a drawing unit; outline points are drawing units from\n"
    "  the placement, filled with the brush by the winding rule.\n"
    "- Device-font runs are drawn as boxes, one a glyph, an advance wide.\n";

// Binary mode keeps line-end translation from changing the bytes and with them the offsets that
// errors report. An empty file is a success with no bytes, not a failure.
bool ReadJob(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Returns 2 for arguments it cannot use, 1 when the job cannot be read or rendered, else 0. The
// job and the options may come in any order, and a repeated option replaces the earlier value.
int RenderCommand(const std::vector<std::string>& args) {
  std::string job, pattern;
  otrzl::RenderOptions options;
  // The first argument is the word "render" itself, so parsing starts after it.
  for (size_t i = 1; i < args.size(); ++i) {
    // An option counts only with a value behind it. As the last word it is treated like any other,
    // so "render JOB -o" ends in the usage text because -o looks like a second job.
    if (args[i] == "-o" && i + 1 < args.size()) {
      pattern = args[++i];
    } else if (args[i] == "--dpi" && i + 1 < args.size()) {
      char* end = nullptr;
      const long dpi = std::strtol(args[++i].c_str(), &end, 10);
      // The end pointer refuses trailing characters, as in "100x". An empty value parses as 0 and
      // a number too big for a long as the largest or smallest long, so the range check catches
      // both. After it the cast to int cannot lose anything.
      if (*end != 0 || dpi < 10 || dpi > 1200) {
        std::cerr << "otrzl: --dpi takes 10 to 1200\n";
        return 2;
      }
      options.dpi = static_cast<int>(dpi);
    } else if (job.empty()) {
      job = args[i];
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (job.empty() || pattern.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  std::vector<uint8_t> bytes;
  if (!ReadJob(job, bytes)) {
    std::cerr << "otrzl: cannot read " << job << "\n";
    return 1;
  }
  std::string error;
  std::vector<std::string> warnings;
  int pages = 0;
  // The renderer hands each finished page to this callback, which names the file and writes it. A
  // failed write returns false with its reason in why. The name is printed only after the write
  // worked, so standard output lists only files that were written in full.
  const bool ok = otrzl::Render(
      bytes, options,
      [&](const otrzl::Page& page, int number, std::string& why) {
        const std::string name = otrzl::PageFileName(pattern, number);
        if (!otrzl::WritePng(page, name, why)) return false;
        ++pages;
        std::cout << name << "\n";
        return true;
      },
      error, warnings);
  // Warnings are shown whether or not the rendering worked, and they do not change the exit
  // status.
  for (const std::string& w : warnings) std::cerr << "otrzl: warning: " << w << "\n";
  if (!ok) {
    std::cerr << "otrzl: " << job << ": " << error << "\n";
    return 1;
  }
  // A job without pages is reported but is no error: the status stays 0.
  if (pages == 0) std::cerr << "otrzl: " << job << ": no page\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  // Help that was asked for goes to standard output with status 0; the usage text after a mistake
  // goes to standard error with status 2.
  if (args[0] == "--help" || args[0] == "-h") {
    std::cout << kUsage << kHelp;
    return 0;
  }
  // Takes exactly one job. With any other number of arguments the command falls through to the
  // usage text at the end.
  if (args[0] == "dump" && args.size() == 2) {
    std::vector<uint8_t> bytes;
    if (!ReadJob(args[1], bytes)) {
      std::cerr << "otrzl: cannot read " << args[1] << "\n";
      return 1;
    }
    std::string error;
    // The listing and the error go to different streams, so a dump redirected to a file does not
    // get the message mixed in.
    const bool ok = otrzl::Dump(bytes, std::cout, error);
    if (!ok) std::cerr << "otrzl: " << args[1] << ": " << error << "\n";
    return ok ? 0 : 1;
  }
  // The whole list is passed on, command word included; RenderCommand skips that word itself.
  if (args[0] == "render") return RenderCommand(args);
  std::cerr << kUsage;
  return 2;
}
