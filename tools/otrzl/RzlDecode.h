#pragma once
// The compressed image data the device decodes: the run-length band code
// (method 8), its PNG reading for direct images, and baseline JPEG
// (method 4). Written from the format alone.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace otrzl {

// A band of `height` lines of `width` pixels, `bytesPerPixel` 1 or 3, from
// its run-length code; the pixels come as the band held them (colour bytes
// in their stream order). False with the reason for data that does not
// decode to exactly that band.
bool DecodeRunLength(std::span<const uint8_t> code, uint32_t width, uint32_t height, int bytesPerPixel,
                     std::vector<uint8_t>& pixels, std::string& error);

// Whether the data starts as a PNG file does.
bool IsPngData(std::span<const uint8_t> data);

// A picture decoded into 8-bit components, rows top to bottom.
struct DecodedPicture {
  uint32_t width = 0, height = 0;
  int components = 0;  // 1 gray, 3 colour, 4 colour and alpha
  std::vector<uint8_t> pixels;
};

// PNG data as 8-bit RGB (with `alpha`, RGBA: 4 components, not
// premultiplied); at most `maxPixels` pixels.
bool DecodePng(std::span<const uint8_t> data, uint64_t maxPixels, DecodedPicture& out, std::string& error,
               bool alpha = false);
// A PNG file decoded a row at a time into 8-bit RGBA (not premultiplied),
// the same pixels DecodePng gives with `alpha` (a file gamma converted to
// sRGB's; chromaticities and profiles left as DecodePng leaves them), read
// from the file as its rows are asked for: a picture that is interlaced or
// has 16-bit samples is not read so.
class PngRows {
 public:
  PngRows();
  ~PngRows();
  PngRows(const PngRows&) = delete;
  PngRows& operator=(const PngRows&) = delete;

  // Reads the header from `file` at its start, which must stay open while
  // the reader reads; at most `maxPixels`. 1 when the rows can be read; 0
  // when the picture cannot be read row by row (decode it whole); -1 with
  // the reason for data that is no PNG or too large.
  int Start(std::FILE* file, uint64_t maxPixels, std::string& error);
  uint32_t Width() const;
  uint32_t Height() const;
  // The next `rows` rows, `stride` bytes apart from `to`; `read` says how
  // many (fewer after the last). False with the reason; after a failure
  // every read fails.
  bool Read(uint8_t* to, size_t stride, uint32_t rows, uint32_t& read, std::string& error);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

// Baseline JPEG data, gray or three components as coded; at most `maxPixels`.
// With `strict`, data that the decoder only warns about (cut short, damaged
// entropy code) fails too, with the warning as the reason.
bool DecodeJpeg(std::span<const uint8_t> data, uint64_t maxPixels, DecodedPicture& out, std::string& error,
                bool strict = false);

// A baseline JPEG file decoded a few rows at a time as it is read, for a
// picture too large to hold whole: 24-bit pixels, B, G, R in memory as a DIB keeps them, gray
// spread to the three colours. Data the decoder only warns about fails, as with
// DecodeJpeg's `strict`; after a failure every read fails.
class JpegRows {
 public:
  JpegRows();
  ~JpegRows();
  JpegRows(const JpegRows&) = delete;
  JpegRows& operator=(const JpegRows&) = delete;

  // Reads the header from `file` at its start, which must stay open while
  // the reader reads, and starts decoding; at most `maxPixels`. False with
  // the reason.
  bool Start(std::FILE* file, uint64_t maxPixels, std::string& error);
  uint32_t Width() const;
  uint32_t Height() const;
  // The next `rows` rows, `stride` bytes apart from `to`; `read` says how
  // many (fewer after the last). False with the reason.
  bool Read(uint8_t* to, size_t stride, uint32_t rows, uint32_t& read, std::string& error);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace otrzl
