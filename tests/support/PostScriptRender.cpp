/*
 * Turns a PostScript job into in-memory pages and measures how dark parts of them are.
 * RenderPostScript has Ghostscript write one PPM file per page into the caller's folder, then
 * loads the files in page order through ReadPpm and deletes each one once read. InkShare works on
 * the pixels of a loaded page alone.
 */
#include "tests/support/PostScriptRender.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/Program.h"

namespace ottest {
namespace {

// A binary PPM file (P6, 8 bits), comments allowed in its header.
bool ReadPpm(const std::string& path, RenderedPage& page) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  in >> magic;
  if (magic != "P6") return false;
  int values[3] = {0, 0, 0};
  for (int& value : values) {
    in >> std::ws;
    while (in.peek() == '#') {
      std::string comment;
      std::getline(in, comment);
      in >> std::ws;
    }
    in >> value;
  }
  // Exactly one whitespace byte separates the 255 from the pixels; skipping more would swallow
  // pixel bytes such as 10 or 32.
  in.get();
  if (!in || values[0] <= 0 || values[1] <= 0 || values[2] != 255) return false;
  page.width = values[0];
  page.height = values[1];
  page.rgb.assign(static_cast<size_t>(page.width) * page.height * 3, 0);
  in.read(reinterpret_cast<char*>(page.rgb.data()), static_cast<std::streamsize>(page.rgb.size()));
  return static_cast<size_t>(in.gcount()) == page.rgb.size();
}

}  // namespace

double RenderedPage::InkShare(double left, double top, double right, double bottom) const {
  // Right and bottom are exclusive and clamped to the page; left and top must not be negative. At
  // width 200, 0.25 to 0.5 covers columns 50 to 99.
  const int x0 = static_cast<int>(left * width), x1 = std::min(width, static_cast<int>(right * width));
  const int y0 = static_cast<int>(top * height), y1 = std::min(height, static_cast<int>(bottom * height));
  size_t inked = 0, all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++all) {
      const uint8_t* p = At(x, y);
      // The mean is an integer: 127, 127, 129 gives 127 and counts as ink.
      if ((p[0] + p[1] + p[2]) / 3 < 128) ++inked;
    }
  return all == 0 ? 0.0 : static_cast<double>(inked) / static_cast<double>(all);
}

bool RenderPostScript(const std::string& jobPath, int dpi, const std::string& folder,
                      std::vector<RenderedPage>& pages, std::string& error) {
  namespace fs = std::filesystem;
  pages.clear();
  const std::string pattern = folder + "/rendered-%03d.ppm";
  const ProgramResult result =
      RunProgram("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r" + std::to_string(dpi) +
                     " -sOutputFile=" + ShellQuote(pattern) + " " + ShellQuote(jobPath),
                 folder + "/gs-errors.txt");
  // A PostScript error ends the run with an exit code and names itself.
  if (result.status != 0 || result.out.find("Error") != std::string::npos ||
      result.err.find("Error") != std::string::npos) {
    error = "Ghostscript (status " + std::to_string(result.status) + "): " + result.out + result.err;
    return false;
  }
  // Numbering starts at 1 and the first gap ends it, so a job without pages succeeds with an empty
  // list.
  for (int number = 1;; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "/rendered-%03d.ppm", number);
    if (!fs::exists(folder + name)) break;
    RenderedPage page;
    if (!ReadPpm(folder + name, page)) {
      error = std::string("page file ") + name + " cannot be read";
      return false;
    }
    // Left in place, this page could be taken for one of a later, shorter job in the same folder.
    fs::remove(folder + name);
    pages.push_back(std::move(page));
  }
  return true;
}

}  // namespace ottest
