#pragma once
// `otrzl render`: each physical page of a job as a picture, the way the
// printer would put it on paper, as far as the stream's format says.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace otrzl {

// One rendered sheet side: RGB, 3 bytes a pixel, rows top to bottom.
struct Page {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint8_t At(uint32_t x, uint32_t y, int channel) const { return rgb[(size_t{y} * width + x) * 3 + channel]; }
};

struct RenderOptions {
  int dpi = 100;
};

// Limits that keep a hostile stream from taking the machine.
constexpr uint64_t kMaxPagePixels = 40'000'000;
// An image may cover a whole A3 page at 600 dpi (7016 x 9921 pixels), as
// GDI's own blends over paper do.
constexpr uint64_t kMaxImagePixels = 72'000'000;
constexpr uint64_t kMaxGlyphMemory = 64u << 20;
constexpr size_t kMaxPathPoints = 4'000'000;

// Renders the stream; `page` is called with each page as its ED comes.
// False with the error (naming its offset where it has one) when the stream
// stops early; pages before it have been handed on. Warnings (a paper the
// reader does not know, drawing outside a page) go to `warnings`.
bool Render(std::span<const uint8_t> bytes, const RenderOptions& options,
            const std::function<bool(const Page&, int number, std::string& error)>& page, std::string& error,
            std::vector<std::string>& warnings);

// The file name of page `number`: the pattern's first "%d" replaced by the
// number; nothing else in the pattern is interpreted.
std::string PageFileName(const std::string& pattern, int number);

// The size in millimetres of a paper that a page begin (Ec) names by its
// code, one of the sample family's; false for another code.
bool PaperOfCode(uint8_t code, double& widthMm, double& heightMm);

// Writes a page as a PNG file; false with the reason.
bool WritePng(const Page& page, const std::string& path, std::string& error);

}  // namespace otrzl
