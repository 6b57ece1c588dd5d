#pragma once
// PostScript jobs as a PostScript interpreter renders them: the test
// checker runs Ghostscript on a job file and reads back each page.

#include <cstdint>
#include <string>
#include <vector>

namespace ottest {

// One rendered page: RGB, 3 bytes a pixel, rows top to bottom.
struct RenderedPage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
  // The share of pixels in the rectangle (fractions of the page) darker
  // than mid grey.
  double InkShare(double left, double top, double right, double bottom) const;
};

// Renders the job file at `dpi` into `folder` (which must exist); false
// with the interpreter's messages when it reports an error or cannot run.
bool RenderPostScript(const std::string& jobPath, int dpi, const std::string& folder,
                      std::vector<RenderedPage>& pages, std::string& error);

}  // namespace ottest
