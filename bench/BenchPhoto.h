#pragma once
// Pictures as a camera makes them, for the document benchmarks: smooth
// light and shapes under sensor noise, so that a coder finds in them what it
// finds in a real photo (the noise is what a smooth test picture lacks), as
// a JPEG and as a PNG with the gamma and chromaticity chunks that image
// editors write; and a small picture with an alpha channel.

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace otbench {

// Top-down 8-bit RGB (or RGBA) pixels.
struct Pixels {
  uint32_t width = 0;
  uint32_t height = 0;
  int channels = 3;
  std::vector<uint8_t> data;
};

// A photo-like picture: a sky-to-ground gradient, soft discs of colour and
// per-pixel noise of a camera sensor (the same on every run).
inline Pixels NoisyPhoto(uint32_t width, uint32_t height) {
  Pixels p{width, height, 3, std::vector<uint8_t>(size_t{width} * height * 3)};
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto noise = [&state] {
    // Two uniform draws summed: a rough bell of about +-14 levels.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const int a = static_cast<int>((state >> 33) & 15), b = static_cast<int>((state >> 45) & 15);
    return a + b - 15;
  };
  struct Disc {
    double x, y, r;
    int red, green, blue;
  };
  const Disc discs[] = {{0.30, 0.55, 0.18, 200, 60, 40}, {0.70, 0.40, 0.22, 40, 150, 70},
                        {0.55, 0.80, 0.15, 230, 200, 50}, {0.20, 0.25, 0.10, 90, 60, 180}};
  for (uint32_t y = 0; y < height; ++y) {
    const double fy = static_cast<double>(y) / height;
    for (uint32_t x = 0; x < width; ++x) {
      const double fx = static_cast<double>(x) / width;
      double r = 90 + 120 * (1 - fy), g = 140 + 80 * (1 - fy) - 40 * fx, b = 230 - 150 * fy;
      for (const Disc& d : discs) {
        const double dx = fx - d.x, dy = (fy - d.y) * height / width;
        const double w = std::exp(-(dx * dx + dy * dy) / (d.r * d.r));
        r += (d.red - r) * w;
        g += (d.green - g) * w;
        b += (d.blue - b) * w;
      }
      uint8_t* to = p.data.data() + (size_t{y} * width + x) * 3;
      const double values[3] = {r, g, b};
      for (int c = 0; c < 3; ++c) to[c] = static_cast<uint8_t>(std::clamp(values[c] + noise(), 0.0, 255.0));
    }
  }
  return p;
}

// A small picture with an alpha channel: a coloured disc fading out to
// transparent corners.
inline Pixels AlphaPicture(uint32_t width, uint32_t height) {
  Pixels p{width, height, 4, std::vector<uint8_t>(size_t{width} * height * 4)};
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const double dx = (x + 0.5) / width - 0.5, dy = (y + 0.5) / height - 0.5;
      const double d = std::sqrt(dx * dx + dy * dy) * 2;
      uint8_t* to = p.data.data() + (size_t{y} * width + x) * 4;
      to[0] = static_cast<uint8_t>(40 + 200 * x / width);
      to[1] = static_cast<uint8_t>(160 - 100 * y / height);
      to[2] = 200;
      to[3] = static_cast<uint8_t>(std::clamp((1.0 - d) * 2 * 255, 0.0, 255.0));
    }
  return p;
}

inline bool WriteJpeg(const Pixels& p, const std::string& path, int quality = 90) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr || p.channels != 3) return false;
  jpeg_compress_struct c{};
  jpeg_error_mgr errors{};
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, out);
  c.image_width = p.width;
  c.image_height = p.height;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  for (uint32_t y = 0; y < p.height; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(p.data.data() + size_t{y} * p.width * 3);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return std::fclose(out) == 0;
}

// As an image editor saves it: gamma 1/2.2 and sRGB's chromaticities.
inline bool WritePng(const Pixels& p, const std::string& path) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return false;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, p.width, p.height, 8, p.channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_gAMA(png, info, 1 / 2.2);
  png_set_cHRM(png, info, 0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06);
  png_write_info(png, info);
  const size_t row = size_t{p.width} * static_cast<size_t>(p.channels);
  for (uint32_t y = 0; y < p.height; ++y) png_write_row(png, p.data.data() + y * row);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(out) == 0;
}

}  // namespace otbench
