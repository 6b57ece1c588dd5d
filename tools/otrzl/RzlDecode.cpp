#include "tools/otrzl/RzlDecode.h"

// libjpeg's header wants the standard types declared first.
#include <cstdio>
#include <csetjmp>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <memory>

namespace otrzl {

namespace {

// Bits most significant first, each byte from bit 7 down.
class CodeBits {
 public:
  explicit CodeBits(std::span<const uint8_t> data) : m_data(data) {}
  bool Bit(uint32_t& bit) {
    if (m_at >= m_data.size() * 8) return false;
    bit = (m_data[m_at / 8] >> (7 - m_at % 8)) & 1u;
    ++m_at;
    return true;
  }
  bool Bits(int n, uint32_t& value) {
    value = 0;
    for (int i = 0; i < n; ++i) {
      uint32_t bit = 0;
      if (!Bit(bit)) return false;
      value = value << 1 | bit;
    }
    return true;
  }

 private:
  std::span<const uint8_t> m_data;
  size_t m_at = 0;
};

constexpr int kEscapeCommand = 6;
constexpr uint32_t kLongestPiece = 17057;

// Commands: "0" and "10" trade places between the two modes; "110" is
// reference 2, "111" and two more bits references 3 to 5 and the escape.
bool ReadCommand(CodeBits& in, int mode, int& command) {
  uint32_t bit = 0;
  if (!in.Bit(bit)) return false;
  if (bit == 0) {
    command = mode == 0 ? 1 : 0;
    return true;
  }
  if (!in.Bit(bit)) return false;
  if (bit == 0) {
    command = mode == 0 ? 0 : 1;
    return true;
  }
  if (!in.Bit(bit)) return false;
  if (bit == 0) {
    command = 2;
    return true;
  }
  uint32_t two = 0;
  if (!in.Bits(2, two)) return false;
  command = 3 + static_cast<int>(two);
  return true;
}

// Run lengths 1 to 17057: a prefix, then the distance from its base.
bool ReadRunLength(CodeBits& in, uint32_t& length) {
  struct Range {
    uint32_t base;
    int extra;
  };
  // The six-bit prefixes 111000 to 111111.
  constexpr Range kLong[8] = {{26, 3}, {34, 3}, {42, 3}, {50, 4}, {66, 5}, {98, 6}, {162, 9}, {674, 14}};
  uint32_t prefix = 0, bit = 0, extra = 0;
  if (!in.Bits(2, prefix)) return false;
  Range range{1, 0};
  if (prefix == 1) {
    if (!in.Bit(bit)) return false;
    range = {2 + bit, 0};
  } else if (prefix == 2) {
    if (!in.Bit(bit)) return false;
    range = bit == 0 ? Range{4, 1} : Range{6, 2};
  } else if (prefix == 3) {
    if (!in.Bit(bit)) return false;
    if (bit == 0) {
      range = {10, 4};
    } else {
      uint32_t index = 0;
      if (!in.Bits(3, index)) return false;
      range = kLong[index];
    }
  }
  if (!in.Bits(range.extra, extra)) return false;
  length = range.base + extra;
  return true;
}

// A colour byte's difference from the pixel before, -128 to 143.
bool ReadDifference(CodeBits& in, int& difference) {
  struct Range {
    int base;
    int extra;
  };
  constexpr Range kSigned[5] = {{2, 1}, {4, 2}, {8, 3}, {16, 5}, {0, 0}};
  uint32_t code = 0;
  if (!in.Bits(3, code)) return false;
  if (code <= 2) {
    constexpr int kSmall[3] = {0, 1, -1};
    difference = kSmall[code];
    return true;
  }
  Range range = kSigned[code - 3];
  if (code == 7) {
    uint32_t bit = 0;
    if (!in.Bit(bit)) return false;
    range = bit == 0 ? Range{48, 5} : Range{80, 6};
  }
  uint32_t sign = 0, extra = 0;
  if (!in.Bit(sign) || !in.Bits(range.extra, extra)) return false;
  difference = range.base + static_cast<int>(extra);
  if (sign) difference = -difference;
  return true;
}

}  // namespace

bool DecodeRunLength(std::span<const uint8_t> code, uint32_t width, uint32_t height, int bytesPerPixel,
                     std::vector<uint8_t>& pixels, std::string& error) {
  if (bytesPerPixel != 1 && bytesPerPixel != 3) {
    error = "run-length code for " + std::to_string(bytesPerPixel * 8) + "-bit pixels";
    return false;
  }
  const uint64_t total = uint64_t{width} * height;
  if (total * bytesPerPixel > (uint64_t{1} << 30)) {
    error = "run-length band beyond the reader's limit";
    return false;
  }
  const size_t bpp = static_cast<size_t>(bytesPerPixel);
  // Outside the band's lines every position reads as the fill pixel.
  const uint8_t fill = bytesPerPixel == 1 ? 0x00 : 0xFF;
  const std::array<uint8_t, 3> fillPixel{fill, fill, fill};
  pixels.assign(static_cast<size_t>(total) * bpp, fill);
  auto at = [&](int64_t line, int64_t x) -> const uint8_t* {
    if (line < 0 || x < 0 || x >= int64_t{width}) return fillPixel.data();
    return &pixels[(static_cast<size_t>(line) * width + static_cast<size_t>(x)) * bpp];
  };
  // The reference kinds: the pixel before, the line above at x - 1, x and
  // x + 1, and x - 8 of this line (8-bit) or x + 2 of the line above.
  auto reference = [&](int kind, int64_t line, int64_t x) -> const uint8_t* {
    switch (kind) {
      case 0: return at(line, x - 1);
      case 1: return at(line - 1, x - 1);
      case 2: return at(line - 1, x);
      case 3: return at(line - 1, x + 1);
      default: return bytesPerPixel == 1 ? at(line, x - 8) : at(line - 1, x + 2);
    }
  };
  std::array<int, 5> order{0, 2, 1, 3, 4};
  int mode = 0;
  int continuation = 0;
  uint64_t done = 0;
  CodeBits in(code);
  for (;;) {
    int command = 0;
    if (!ReadCommand(in, mode, command)) {
      error = "run-length code ends before its band's end code";
      return false;
    }
    if (command == kEscapeCommand) {
      uint32_t bit = 0, rest = 0;
      if (!in.Bit(bit)) {
        error = "run-length code ends in an escape";
        return false;
      }
      if (bit == 0) {
        mode ^= 1;
        continue;
      }
      if (!in.Bits(2, rest) || rest != 3) {
        error = "run-length code holds an unknown escape";
        return false;
      }
      if (done != total) {
        error = "run-length band ends after " + std::to_string(done) + " of its " + std::to_string(total) + " pixels";
        return false;
      }
      return true;
    }
    if (command == 0) {
      if (done >= total) {
        error = "run-length code holds pixels beyond its band";
        return false;
      }
      const int64_t line = static_cast<int64_t>(done / width), x = static_cast<int64_t>(done % width);
      const uint8_t* before = at(line, x - 1);
      uint8_t* pixel = &pixels[static_cast<size_t>(done) * bpp];
      for (size_t i = 0; i < bpp; ++i) {
        int difference = 0;
        if (!ReadDifference(in, difference)) {
          error = "run-length code ends in a literal pixel";
          return false;
        }
        pixel[i] = static_cast<uint8_t>(before[i] + difference);
      }
      continuation = 0;
      ++done;
      continue;
    }
    const int number = command + continuation;
    uint32_t length = 0;
    if (number > 5) {
      error = "run-length code names reference " + std::to_string(number);
      return false;
    }
    if (!ReadRunLength(in, length)) {
      error = "run-length code ends in a run";
      return false;
    }
    if (done + length > total) {
      error = "run-length code runs beyond its band";
      return false;
    }
    const int kind = order[static_cast<size_t>(number - 1)];
    for (uint32_t i = 0; i < length; ++i, ++done) {
      const int64_t line = static_cast<int64_t>(done / width), x = static_cast<int64_t>(done % width);
      std::memcpy(&pixels[static_cast<size_t>(done) * bpp], reference(kind, line, x), bpp);
    }
    // The reference used moves to the front.
    for (int k = number - 1; k > 0; --k) order[static_cast<size_t>(k)] = order[static_cast<size_t>(k - 1)];
    order[0] = kind;
    continuation = length % kLongestPiece != 0 ? 1 : 0;
  }
}

bool IsPngData(std::span<const uint8_t> data) {
  constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return data.size() >= 8 && std::memcmp(data.data(), kSignature, 8) == 0;
}

bool DecodePng(std::span<const uint8_t> data, uint64_t maxPixels, DecodedPicture& out, std::string& error,
               bool alpha) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) {
    error = std::string("PNG data: ") + image.message;
    return false;
  }
  if (uint64_t{image.width} * image.height > maxPixels) {
    png_image_free(&image);
    error = "PNG image beyond the reader's limit";
    return false;
  }
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  out.width = image.width;
  out.height = image.height;
  out.components = alpha ? 4 : 3;
  out.pixels.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    error = std::string("PNG data: ") + image.message;
    return false;
  }
  return true;
}

namespace {

// libpng's reads and failures: the file read as the rows are decoded, the
// failure's words kept for the caller; its error exit jumps back to the call.
struct PngSource {
  std::FILE* file = nullptr;
  char message[200] = {};
};

void PngReadFromFile(png_structp png, png_bytep to, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (std::fread(to, 1, length, source->file) != length) png_error(png, "data cut short");
}

[[noreturn]] void PngFailure(png_structp png, png_const_charp message) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof source->message, "%s", message);
  png_longjmp(png, 1);
}

void PngQuiet(png_structp, png_const_charp) {}

// Kept apart from the C++ objects of the caller, which the jump must not
// skip: reads the header and, when the picture can be read row by row with
// the same colours DecodePng gives (not interlaced, at most 8 bits a
// sample), sets the reader up for RGBA rows and answers 1; 0 when it
// cannot; -1 for data that is no PNG.
int PngStart(png_structp png, png_infop info, uint64_t maxPixels) {
  if (setjmp(png_jmpbuf(png)) != 0) return -1;
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (uint64_t{width} * height > maxPixels) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "image beyond the reader's limit");
    return -1;
  }
  // DecodePng takes sixteen-bit samples as linear light unless the file
  // says otherwise; such a picture (and an interlaced one, whose rows are
  // done only with its last pass) is decoded whole.
  if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE || png_get_bit_depth(png, info) > 8) return 0;
  // As DecodePng gives 8-bit samples: in sRGB's gamma, converted from the
  // file's gamma where it names one, alpha as stored. Chromaticities and
  // profiles change nothing there, nor here.
  png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  return png_get_rowbytes(png, info) == size_t{width} * 4 ? 1 : 0;
}

// The next rows; after the last, the rest of the data is read and checked.
bool PngLines(png_structp png, uint8_t* to, size_t stride, uint32_t rows, bool last) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  for (uint32_t y = 0; y < rows; ++y) png_read_row(png, to + size_t{y} * stride, nullptr);
  if (last) png_read_end(png, nullptr);
  return true;
}

}  // namespace

struct PngRows::State {
  PngSource source;
  png_structp png = nullptr;
  png_infop info = nullptr;
  uint32_t width = 0, height = 0, next = 0;
  bool failed = false;
};

PngRows::PngRows() : m_state(std::make_unique<State>()) {}

PngRows::~PngRows() {
  if (m_state->png != nullptr) png_destroy_read_struct(&m_state->png, &m_state->info, nullptr);
}

int PngRows::Start(std::FILE* file, uint64_t maxPixels, std::string& error) {
  State& s = *m_state;
  s.source.file = file;
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s.source, PngFailure, PngQuiet);
  s.info = s.png != nullptr ? png_create_info_struct(s.png) : nullptr;
  if (s.info == nullptr) {
    error = "PNG data: no memory for the reader";
    s.failed = true;
    return -1;
  }
  png_set_read_fn(s.png, &s.source, PngReadFromFile);
  const int started = PngStart(s.png, s.info, maxPixels);
  if (started < 0) error = std::string("PNG data: ") + s.source.message;
  s.failed = started != 1;
  if (started == 1) {
    s.width = png_get_image_width(s.png, s.info);
    s.height = png_get_image_height(s.png, s.info);
  }
  return started;
}

uint32_t PngRows::Width() const { return m_state->width; }
uint32_t PngRows::Height() const { return m_state->height; }

bool PngRows::Read(uint8_t* to, size_t stride, uint32_t rows, uint32_t& read, std::string& error) {
  State& s = *m_state;
  read = s.failed ? 0 : std::min(rows, s.height - s.next);
  if (s.failed || !PngLines(s.png, to, stride, read, read > 0 && s.next + read == s.height)) {
    s.failed = true;
    read = 0;
    error = std::string("PNG data: ") + (s.source.message[0] != 0 ? s.source.message : "the reader failed before");
    return false;
  }
  s.next += read;
  return true;
}

namespace {

// libjpeg expects its error exit not to return: it jumps back to the call.
struct JpegTrap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegErrorExit(j_common_ptr info) {
  JpegTrap* trap = reinterpret_cast<JpegTrap*>(info->err);
  (*info->err->format_message)(info, trap->message);
  std::longjmp(trap->jump, 1);
}

void JpegQuiet(j_common_ptr) {}

// Kept apart from the C++ objects of the caller, which the jump must not
// skip: reads the header and starts decoding into `space` (JCS_UNKNOWN:
// gray or RGB, as coded).
bool JpegStart(jpeg_decompress_struct& info, JpegTrap& trap, std::span<const uint8_t> data, std::FILE* file,
               uint64_t maxPixels, J_COLOR_SPACE space) {
  if (setjmp(trap.jump) != 0) return false;
  // From the file as it is decoded, where there is one.
  if (file != nullptr)
    jpeg_stdio_src(&info, file);
  else
    jpeg_mem_src(&info, const_cast<unsigned char*>(data.data()), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&info, TRUE);
  if (info.num_components != 1 && info.num_components != 3) {
    std::snprintf(trap.message, sizeof trap.message, "%d components", info.num_components);
    return false;
  }
  info.out_color_space = space != JCS_UNKNOWN ? space : info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  if (uint64_t{info.image_width} * info.image_height > maxPixels) {
    std::snprintf(trap.message, sizeof trap.message, "image beyond the reader's limit");
    return false;
  }
  jpeg_start_decompress(&info);
  return true;
}

// The next `rows` rows (fewer at the end), `stride` bytes apart; the
// decoder is finished after its last row.
bool JpegLines(jpeg_decompress_struct& info, JpegTrap& trap, uint8_t* to, size_t stride, uint32_t rows,
               uint32_t& read) {
  read = 0;
  if (setjmp(trap.jump) != 0) return false;
  while (read < rows && info.output_scanline < info.output_height) {
    JSAMPROW line = to + size_t{read} * stride;
    if (jpeg_read_scanlines(&info, &line, 1) != 1) break;
    ++read;
  }
  if (info.output_scanline >= info.output_height) jpeg_finish_decompress(&info);
  return true;
}

void JpegSetUp(jpeg_decompress_struct& info, JpegTrap& trap) {
  info.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = JpegErrorExit;
  trap.manager.output_message = JpegQuiet;
  jpeg_create_decompress(&info);
}

// With `strict`, a warning of the decoder fails the data too.
bool JpegStrictly(jpeg_decompress_struct& info, JpegTrap& trap, bool ok, bool strict, std::string& error) {
  if (ok && strict && trap.manager.num_warnings > 0) {
    (*trap.manager.format_message)(reinterpret_cast<j_common_ptr>(&info), trap.message);
    ok = false;
  }
  if (!ok) error = std::string("JPEG data: ") + trap.message;
  return ok;
}

}  // namespace

bool DecodeJpeg(std::span<const uint8_t> data, uint64_t maxPixels, DecodedPicture& out, std::string& error,
                bool strict) {
  jpeg_decompress_struct info;
  JpegTrap trap{};
  JpegSetUp(info, trap);
  bool ok = JpegStart(info, trap, data, nullptr, maxPixels, JCS_UNKNOWN);
  if (ok) {
    out.width = info.output_width;
    out.height = info.output_height;
    out.components = info.output_components;
    const size_t row = size_t{out.width} * static_cast<size_t>(out.components);
    out.pixels.assign(row * out.height, 0);
    uint32_t read = 0;
    ok = JpegLines(info, trap, out.pixels.data(), row, out.height, read);
  }
  ok = JpegStrictly(info, trap, ok, strict, error);
  jpeg_destroy_decompress(&info);
  return ok;
}

struct JpegRows::State {
  jpeg_decompress_struct info;
  JpegTrap trap{};
  bool failed = false;
};

JpegRows::JpegRows() : m_state(std::make_unique<State>()) { JpegSetUp(m_state->info, m_state->trap); }

JpegRows::~JpegRows() { jpeg_destroy_decompress(&m_state->info); }

bool JpegRows::Start(std::FILE* file, uint64_t maxPixels, std::string& error) {
  State& s = *m_state;
  s.failed =
      !JpegStrictly(s.info, s.trap, JpegStart(s.info, s.trap, {}, file, maxPixels, JCS_EXT_BGR), true, error);
  return !s.failed;
}

uint32_t JpegRows::Width() const { return m_state->failed ? 0 : m_state->info.output_width; }
uint32_t JpegRows::Height() const { return m_state->failed ? 0 : m_state->info.output_height; }

bool JpegRows::Read(uint8_t* to, size_t stride, uint32_t rows, uint32_t& read, std::string& error) {
  State& s = *m_state;
  read = 0;
  if (s.failed) {
    error = "JPEG data: the decoder failed before";
    return false;
  }
  s.failed = !JpegStrictly(s.info, s.trap, JpegLines(s.info, s.trap, to, stride, rows, read), true, error);
  return !s.failed;
}

}  // namespace otrzl
