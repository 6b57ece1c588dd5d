#include "tools/otprint/Print.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>

#include <wingdi.h>
#include "pal/base/utf.h"
#include "pal/winspool/spoolerinstall.h"
#include "tools/common/ErrorText.h"
#include "tools/common/OutputFile.h"
#include "tools/otprint/PrintPdf.h"
#include "tools/otrzl/RzlDecode.h"

namespace otprint {

namespace {

// A file larger than this is refused before it is read: a PNG that is not
// read by rows is decoded whole, a text file held as UTF-16.
constexpr std::uintmax_t kMostFileBytes = std::uintmax_t{256} << 20;

std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The whole of an open file, in one piece of its size.
bool ReadWholeFile(std::FILE* file, std::vector<uint8_t>& data) {
  if (std::fseek(file, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(file);
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) return false;
  data.resize(static_cast<size_t>(size));
  return std::fread(data.data(), 1, data.size(), file) == data.size();
}

bool IsJpegData(const std::vector<uint8_t>& data) {
  return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

// Why the spooler or the printer's driver failed a step of the job: the
// cause in words, then the system's error.
std::string JobFailureText(DWORD error) {
  const char* cause = nullptr;
  switch (error) {
    case ERROR_PRINT_CANCELLED: cause = "the printer's driver cancelled the job"; break;
    case ERROR_ACCESS_DENIED: cause = "you have no right to print on this printer"; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: cause = "the disk of the spool folder is full"; break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: cause = "there is not enough memory"; break;
    case ERROR_INVALID_HANDLE: cause = "the printer's device context is gone"; break;
    case ERROR_INVALID_PRINTER_STATE: cause = "the printer takes no jobs now"; break;
    case ERROR_PRINTER_DELETED: cause = "the printer was deleted"; break;
    case ERROR_SUCCESS: return "the printer's driver failed without saying why";
    default: cause = "the printer's driver failed"; break;
  }
  return std::string(cause) + " (" + ottools::Win32ErrorText(error) + ")";
}

// The device context and its job; an open job is aborted and the context
// deleted when it goes.
class CPrintJob {
 public:
  ~CPrintJob() {
    if (m_started) AbortDoc(m_hdc);
    if (m_hdc != nullptr) DeleteDC(m_hdc);
  }
  bool Open(const WString& printerName, const std::vector<BYTE>& devmode, std::string& error) {
    m_hdc = CreateDCW(nullptr, printerName.c_str(), nullptr,
                      devmode.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(devmode.data()));
    if (m_hdc == nullptr) {
      error = "no device context on the printer: " + JobFailureText(GetLastError());
      return false;
    }
    return true;
  }
  bool Start(const std::string& documentName, DWORD& jobId, std::string& error) {
    const WString name = pal::utf::ToUtf16(std::string_view(documentName));
    DOCINFOW info{sizeof(DOCINFOW), name.c_str(), nullptr, nullptr, 0};
    const int job = StartDocW(m_hdc, &info);
    if (job <= 0) {
      error = "the job cannot be started: " + JobFailureText(GetLastError());
      return false;
    }
    m_started = true;
    jobId = static_cast<DWORD>(job);
    return true;
  }
  bool End(std::string& error) {
    m_started = false;
    if (EndDoc(m_hdc) <= 0) {
      error = "the job cannot be finished: " + JobFailureText(GetLastError()) + "; nothing was printed";
      return false;
    }
    return true;
  }
  HDC Hdc() const { return m_hdc; }

 private:
  HDC m_hdc = nullptr;
  bool m_started = false;
};

}  // namespace

struct PictureStrips::Decoders {
  // The file is read as its rows are decoded: no copy of it is held.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{nullptr, std::fclose};
  otrzl::JpegRows jpeg;
  bool isJpeg = false;
  otrzl::PngRows pngRows;
  bool pngByRows = false;
  otrzl::DecodedPicture png;  // a PNG decoded whole: RGBA, not premultiplied
};

PictureStrips::PictureStrips() : m_decoders(std::make_unique<Decoders>()) {}
PictureStrips::~PictureStrips() = default;

bool PictureStrips::Open(const std::string& path, std::string& error) {
  if (!CheckPrintFileSize(path, error)) return false;
  Decoders& d = *m_decoders;
  d.file.reset(std::fopen(path.c_str(), "rb"));
  // Its first bytes tell the format.
  std::vector<uint8_t> head(8);
  head.resize(d.file ? std::fread(head.data(), 1, head.size(), d.file.get()) : 0);
  if (!d.file || std::ferror(d.file.get()) || std::fseek(d.file.get(), 0, SEEK_SET) != 0) {
    error = "cannot be read";
    return false;
  }
  std::string why;
  bool ok = false;
  if (otrzl::IsPngData(head)) {
    const int rows = d.pngRows.Start(d.file.get(), kMostPixels, why);
    d.pngByRows = rows == 1;
    if (d.pngByRows) {
      ok = true;
      m_width = d.pngRows.Width();
      m_height = d.pngRows.Height();
    } else if (rows == 0) {
      // Interlaced or of 16-bit samples: decoded whole from the whole file.
      std::vector<uint8_t> data;
      ok = ReadWholeFile(d.file.get(), data) && otrzl::DecodePng(data, kMostPixels, d.png, why, true);
      if (why.empty() && !ok) why = "the file cannot be read";
      d.file.reset();
      m_width = d.png.width;
      m_height = d.png.height;
    }
  } else if (IsJpegData(head)) {
    d.isJpeg = true;
    ok = d.jpeg.Start(d.file.get(), kMostPixels, why);
    m_width = d.jpeg.Width();
    m_height = d.jpeg.Height();
  } else {
    error = "is neither a PNG nor a JPEG image";
    return false;
  }
  if (!ok || m_width == 0 || m_height == 0) {
    error = "cannot be decoded: " + (why.empty() ? std::string("an empty picture") : why);
    return false;
  }
  return true;
}

bool PictureStrips::Read(BYTE* to, uint32_t rows, uint32_t& read, int& bits, std::string& error) {
  Decoders& d = *m_decoders;
  read = std::min(rows, m_height - m_next);
  const size_t stride24 = (size_t{m_width} * 3 + 3) & ~size_t{3};
  bits = 24;
  if (d.isJpeg) {
    uint32_t decoded = 0;
    std::string why;
    if (!d.jpeg.Read(to, stride24, read, decoded, why) || decoded != read) {
      error = "cannot be decoded: " + (why.empty() ? std::string("JPEG data ends early") : why);
      return false;
    }
    m_next += read;
    return true;
  }
  // RGBA rows, Width() * 4 bytes apart, converted where they lie.
  const size_t count = size_t{read} * m_width;
  if (d.pngByRows) {
    uint32_t decoded = 0;
    std::string why;
    if (!d.pngRows.Read(to, size_t{m_width} * 4, read, decoded, why) || decoded != read) {
      error = "cannot be decoded: " + (why.empty() ? std::string("PNG data ends early") : why);
      return false;
    }
  } else {
    std::copy_n(d.png.pixels.data() + size_t{m_next} * m_width * 4, count * 4, to);
  }
  m_next += read;
  const BYTE* from = to;
  bool opaque = true;
  for (size_t i = 0; i < count && opaque; ++i) opaque = from[i * 4 + 3] == 255;
  if (opaque) {
    // Each 24-bit row starts no later than its RGBA row: a row at a time,
    // left to right, overwrites only what was read.
    for (uint32_t y = 0; y < read; ++y) {
      BYTE* out = to + y * stride24;
      for (uint32_t x = 0; x < m_width; ++x, from += 4, out += 3) {
        const BYTE red = from[0], green = from[1], blue = from[2];
        out[0] = blue;
        out[1] = green;
        out[2] = red;
      }
    }
    return true;
  }
  bits = 32;
  for (size_t i = 0; i < count; ++i, to += 4) {
    const uint32_t red = to[0], green = to[1], blue = to[2], alpha = to[3];
    // Premultiplied, as GdiAlphaBlend takes it.
    to[0] = static_cast<BYTE>((blue * alpha + 127) / 255);
    to[1] = static_cast<BYTE>((green * alpha + 127) / 255);
    to[2] = static_cast<BYTE>((red * alpha + 127) / 255);
  }
  return true;
}

RECT FitPicture(uint32_t width, uint32_t height, int areaWidth, int areaHeight) {
  // The larger scale that keeps the whole picture inside the area.
  const bool byWidth = uint64_t{width} * static_cast<uint64_t>(areaHeight) >=
                       uint64_t{height} * static_cast<uint64_t>(areaWidth);
  const int w = byWidth ? areaWidth
                        : std::max(1, static_cast<int>(uint64_t{width} * static_cast<uint64_t>(areaHeight) / height));
  const int h = byWidth ? std::max(1, static_cast<int>(uint64_t{height} * static_cast<uint64_t>(areaWidth) / width))
                        : areaHeight;
  const int left = (areaWidth - w) / 2;
  const int top = (areaHeight - h) / 2;
  return RECT{left, top, left + w, top + h};
}

bool DecodeUtf8Text(const std::string& bytes, std::u16string& text, size_t& badOffset) {
  text.clear();
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    uint32_t code = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
    bool ok = extra >= 0 && i + static_cast<size_t>(extra) < bytes.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto next = static_cast<uint8_t>(bytes[i + static_cast<size_t>(k)]);
      ok = (next & 0xC0) == 0x80;
      code = code << 6 | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are no UTF-8.
    static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    ok = ok && code >= kLeast[extra] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    if (!ok) {
      badOffset = i;
      return false;
    }
    if (code >= 0x10000) {
      text.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      text.push_back(static_cast<char16_t>(code));
    }
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

std::vector<std::vector<std::u16string>> LayoutText(const std::u16string& text, int linesPerPage,
                                                    const std::function<bool(const std::u16string&)>& fits) {
  std::vector<std::vector<std::u16string>> pages(1);
  auto emit = [&](const std::u16string& line) {
    if (static_cast<int>(pages.back().size()) >= std::max(linesPerPage, 1)) pages.emplace_back();
    pages.back().push_back(line);
  };
  // Whether the line with the first `n` characters of `word` after it
  // fits. A wider text never fits where a narrower one does not, so a long
  // word is tried in growing pieces: what is measured stays within twice
  // what the line can hold, however long the word.
  auto fitsWith = [&](const std::u16string& line, std::u16string_view word, size_t n) {
    for (size_t piece = 64; piece < n; piece *= 2)
      if (!fits(line + std::u16string(word.substr(0, piece)))) return false;
    return fits(line + std::u16string(word.substr(0, n)));
  };
  // A paragraph wrapped greedily at spaces; a word longer than a line is
  // broken between characters.
  auto wrap = [&](std::u16string_view paragraph) {
    std::u16string line;
    size_t at = 0;
    if (paragraph.empty()) emit(line);
    while (at < paragraph.size()) {
      size_t end = paragraph.find(u' ', at);
      end = end == std::u16string_view::npos ? paragraph.size() : end + 1;
      const std::u16string_view word = paragraph.substr(at, end - at);
      if (fitsWith(line, word, word.size())) {
        line += word;
        at = end;
        continue;
      }
      if (!line.empty()) {
        emit(line);
        line.clear();
        continue;
      }
      // The word alone is too wide: as many characters as fit, at least
      // one, found by doubling and then halving.
      size_t fitting = 1, tooMany = 2;
      while (tooMany < word.size() && fitsWith(line, word, tooMany)) fitting = tooMany, tooMany *= 2;
      tooMany = std::min(tooMany, word.size());
      while (tooMany - fitting > 1) {
        const size_t middle = fitting + (tooMany - fitting) / 2;
        (fits(std::u16string(word.substr(0, middle))) ? fitting : tooMany) = middle;
      }
      emit(std::u16string(word.substr(0, fitting)));
      at += fitting;
    }
    if (!line.empty()) emit(line);
  };
  std::u16string paragraph;
  for (size_t i = 0; i <= text.size(); ++i) {
    const char16_t c = i < text.size() ? text[i] : u'\n';
    if (c == u'\r') continue;
    if (c == u'\t') {
      paragraph.append(8 - paragraph.size() % 8, u' ');
    } else if (c == u'\n' || c == u'\f') {
      if ((c == u'\n' && i < text.size()) || !paragraph.empty()) wrap(paragraph);
      paragraph.clear();
      if (c == u'\f' && i + 1 < text.size()) pages.emplace_back();
    } else {
      paragraph.push_back(c);
    }
  }
  return pages;
}

namespace {

bool IsTextFile(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".txt" || ext == ".text";
}

bool ReadTextFile(const std::string& path, std::u16string& text, std::string& error) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  std::ifstream in(path, std::ios::binary);
  if (ec || !in) {
    error = path + " cannot be read";
    return false;
  }
  if (size > kMostFileBytes) {
    error = path + " is too large to print";
    return false;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t bad = 0;
  if (!DecodeUtf8Text(bytes, text, bad)) {
    error = path + " is not UTF-8 text: byte offset " + std::to_string(bad) + " starts no UTF-8 character";
    return false;
  }
  return true;
}

// Why a drawing call failed: the words, and the system's error when the
// call left one.
std::string Because(const std::string& what) {
  const DWORD error = GetLastError();
  return error == ERROR_SUCCESS ? what : what + " (" + ottools::Win32ErrorText(error) + ")";
}

// Prints one text as pages in the selected font (`fontName` says which).
bool PrintText(HDC hdc, const std::u16string& text, const std::string& fontName, int areaWidth, int areaHeight,
               int& pages, std::string& why) {
  TEXTMETRICW metrics{};
  SetLastError(ERROR_SUCCESS);
  if (!GetTextMetricsW(hdc, &metrics)) {
    why = Because("has no font to print in: " + fontName + " cannot be used");
    return false;
  }
  const int lineHeight = std::max<LONG>(1, metrics.tmHeight + metrics.tmExternalLeading);
  auto fits = [&](const std::u16string& line) {
    SIZE size{};
    const auto* chars = reinterpret_cast<LPCWSTR>(line.c_str());
    return GetTextExtentPoint32W(hdc, chars, static_cast<int>(line.size()), &size) && size.cx <= areaWidth;
  };
  int pageNumber = 0;
  for (const auto& page : LayoutText(text, areaHeight / lineHeight, fits)) {
    ++pageNumber;
    const std::string where = "page " + std::to_string(pageNumber) + " of the text";
    SetLastError(ERROR_SUCCESS);
    if (StartPage(hdc) <= 0) {
      why = Because("the printer's driver could not start " + where);
      return false;
    }
    int y = 0;
    int lineNumber = 0;
    for (const std::u16string& line : page) {
      ++lineNumber;
      // Trailing spaces draw nothing.
      size_t n = line.find_last_not_of(u' ');
      n = n == std::u16string::npos ? 0 : n + 1;
      SetLastError(ERROR_SUCCESS);
      if (n != 0 && !ExtTextOutW(hdc, 0, y, 0, nullptr, reinterpret_cast<LPCWSTR>(line.c_str()),
                                 static_cast<UINT>(n), nullptr)) {
        why = Because("the printer's driver could not draw line " + std::to_string(lineNumber) + " of " + where +
                      " in " + fontName);
        return false;
      }
      y += lineHeight;
    }
    SetLastError(ERROR_SUCCESS);
    if (EndPage(hdc) <= 0) {
      why = Because("the printer's driver could not finish " + where);
      return false;
    }
    ++pages;
  }
  return true;
}

}  // namespace

bool PrintFiles(const WString& printerName, const std::vector<BYTE>& devmode, const std::vector<std::string>& files,
                PrintOutcome& outcome, std::string& error, const TextOptions& textOptions) {
  outcome = PrintOutcome{};
  if (files.empty()) {
    error = "no file to print";
    return false;
  }
  // Each file is a regular one, and text is read and checked, before the
  // job starts: a FIFO or a file that is not UTF-8 leaves no job behind.
  for (const std::string& file : files) {
    error = ottools::InputRefusal(file);
    if (!error.empty()) return false;
  }
  std::vector<std::u16string> texts(files.size());
  for (size_t i = 0; i < files.size(); ++i)
    if (IsTextFile(files[i]) && !ReadTextFile(files[i], texts[i], error)) return false;
  CPrintJob job;
  if (!job.Open(printerName, devmode, error)) return false;
  const int areaWidth = GetDeviceCaps(job.Hdc(), HORZRES);
  const int areaHeight = GetDeviceCaps(job.Hdc(), VERTRES);
  if (areaWidth <= 0 || areaHeight <= 0) {
    error = "the printer's driver reports no printable area";
    return false;
  }
  if (!job.Start(BaseName(files.front()), outcome.jobId, error)) return false;
  HFONT font = nullptr;
  const std::unique_ptr<void, void (*)(void*)> fontOwner(&font, [](void* slot) {
    if (HFONT f = *static_cast<HFONT*>(slot)) DeleteObject(f);
  });
  for (size_t index = 0; index < files.size(); ++index) {
    const std::string& file = files[index];
    if (IsPdfFile(file)) {
      if (!PrintPdfPages(job.Hdc(), file, areaWidth, areaHeight, outcome, error)) return false;
      continue;
    }
    if (IsTextFile(file)) {
      if (font == nullptr) {
        LOGFONTW logical{};
        const size_t n = std::min<size_t>(textOptions.face.size(), 31);
        std::copy(textOptions.face.begin(), textOptions.face.begin() + static_cast<ptrdiff_t>(n), logical.lfFaceName);
        logical.lfHeight = textOptions.points > 0 ? -MulDiv(textOptions.points, GetDeviceCaps(job.Hdc(), LOGPIXELSY), 72) : 0;
        logical.lfWeight = FW_NORMAL;
        font = CreateFontIndirectW(&logical);
        SelectObject(job.Hdc(), font);
      }
      std::string why;
      const std::string fontName = textOptions.face.empty()
                                       ? std::string("the printer's default font")
                                       : "the font \"" + pal::utf::ToUtf8(WStringView(textOptions.face)) + "\"";
      if (!PrintText(job.Hdc(), texts[index], fontName, areaWidth, areaHeight, outcome.pages, why)) {
        error = file + " cannot be printed: " + why + "; the job was aborted";
        return false;
      }
      continue;
    }
    if (!PrintPicturePage(job.Hdc(), file, areaWidth, areaHeight, error)) return false;
    ++outcome.pages;
  }
  if (!job.End(error)) return false;
  outcome.jobFile = pal::JobFilePath(outcome.jobId);
  return true;
}

namespace {

// The strip of device rows being filled: its rows lie `Stride()` bytes
// apart in the section, each the device row's source row, all of one form
// (24-bit, or premultiplied 32-bit to blend).
struct DeviceStrip {
  BYTE* bits = nullptr;
  uint32_t width = 0;
  uint32_t capacity = 0;  // rows
  uint32_t filled = 0;
  int pixelBits = 0;
  int top = 0;  // the device row of its first row
  size_t Stride() const { return pixelBits == 32 ? size_t{width} * 4 : (size_t{width} * 3 + 3) & ~size_t{3}; }
  size_t RowBytes(int form) const { return form == 32 ? size_t{width} * 4 : size_t{width} * 3; }
  BYTE* Row(uint32_t index) const { return bits + index * Stride(); }
};

// Copies a strip of 24-bit rows to its device rows of the place, one device
// row each, and empties it.
bool CopyStrip(HDC hdc, const RECT& place, DeviceStrip& strip) {
  const int rows = static_cast<int>(strip.filled);
  BITMAPINFO opaque{};
  opaque.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), static_cast<LONG>(strip.width), -rows, 1, 24, BI_RGB,
                                      0, 0, 0, 0, 0};
  SetLastError(ERROR_SUCCESS);
  const bool drawn = StretchDIBits(hdc, place.left, strip.top, place.right - place.left, rows, 0, 0,
                                   static_cast<int>(strip.width), rows, strip.bits, &opaque, DIB_RGB_COLORS,
                                   SRCCOPY) != 0;
  strip.top += rows;
  strip.filled = 0;
  return drawn;
}

}  // namespace

uint32_t PictureSourceRow(uint32_t deviceRow, uint32_t placeRows, uint32_t rows) {
  return static_cast<uint32_t>((uint64_t{deviceRow} * 2 + 1) * rows / (uint64_t{placeRows} * 2));
}

bool PrintPicturePage(HDC hdc, const std::string& file, int areaWidth, int areaHeight, std::string& error,
                      uint64_t stripBytes) {
  PictureStrips strips;
  std::string why;
  if (!strips.Open(file, why)) {
    error = file + " " + why + "; the job was aborted";
    return false;
  }
  const uint32_t width = strips.Width();
  const uint32_t height = strips.Height();
  const RECT place = FitPicture(width, height, areaWidth, areaHeight);
  const uint32_t placeRows = static_cast<uint32_t>(place.bottom - place.top);
  const int placeWidth = place.right - place.left;
  // Each strip holds device rows: a strip's image is as high as its place,
  // so it lands on exactly the rows the whole picture would, showing the
  // source rows the whole picture would show there.
  const size_t rowRoom = size_t{width} * 4;
  const uint32_t stripRows = static_cast<uint32_t>(std::clamp<uint64_t>(stripBytes / rowRoom, 1, placeRows));
  // The strip's pixels live in a section, which a blend takes as its source.
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), static_cast<LONG>(width),
                                    -static_cast<LONG>(stripRows), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC memory = CreateCompatibleDC(hdc);
  VOID* sectionBits = nullptr;
  HBITMAP section =
      memory != nullptr ? CreateDIBSection(memory, &info, DIB_RGB_COLORS, &sectionBits, nullptr, 0) : nullptr;
  HGDIOBJ previous = section != nullptr ? SelectObject(memory, section) : nullptr;
  DeviceStrip strip{static_cast<BYTE*>(sectionBits), width, stripRows, 0, 0, place.top};
  std::vector<BYTE> passed(rowRoom);  // a source row no device row shows
  bool drawn = section != nullptr;
  bool decoded = true;
  // Draws the rows filled so far where they belong, one device row each.
  auto flush = [&] {
    if (strip.filled == 0) return true;
    const int rows = static_cast<int>(strip.filled);
    SetLastError(ERROR_SUCCESS);
    if (strip.pixelBits != 32) return drawn = CopyStrip(hdc, place, strip);
    drawn = GdiAlphaBlend(hdc, place.left, strip.top, placeWidth, rows, memory, 0, 0, static_cast<int>(width), rows,
                          BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}) != FALSE;
    strip.top += rows;
    strip.filled = 0;
    return drawn;
  };
  // Reads the next source row to `to` (room for a 32-bit row).
  auto readRow = [&](BYTE* to, int& form) {
    uint32_t read = 0;
    decoded = strips.Read(to, 1, read, form, why) && read == 1;
    if (decoded) return true;
    if (why.empty()) why = "cannot be decoded: the picture ends early";
    return false;
  };
  SetLastError(ERROR_SUCCESS);
  drawn = drawn && StartPage(hdc) > 0;
  uint32_t next = 0;            // the next source row to read
  const BYTE* shown = nullptr;  // the last device row's pixels
  int shownBits = 0;
  for (uint32_t y = 0; drawn && decoded && y < placeRows; ++y) {
    const uint32_t source = PictureSourceRow(y, placeRows, height);
    int form = 0;
    while (decoded && next < source) {
      readRow(passed.data(), form);
      ++next;
    }
    if (!decoded) break;
    if (strip.filled == strip.capacity && !flush()) break;
    if (next > source) {
      // The row above shows the same source row: its pixels again.
      strip.pixelBits = shownBits;
      BYTE* to = strip.Row(strip.filled);
      if (to != shown) std::memmove(to, shown, strip.RowBytes(shownBits));
      shown = to;
      ++strip.filled;
      continue;
    }
    // Read where the strip's next row goes; a row of the other form ends
    // the strip and starts the next one.
    BYTE* to = strip.filled == 0 ? strip.bits : strip.Row(strip.filled);
    if (!readRow(to, form)) break;
    ++next;
    if (strip.filled != 0 && form != strip.pixelBits) {
      if (!flush()) break;
      std::memmove(strip.bits, to, strip.RowBytes(form));
      to = strip.bits;
    }
    strip.pixelBits = form;
    shown = to;
    shownBits = form;
    ++strip.filled;
  }
  if (drawn && decoded) flush();
  // The rows below the last one shown are decoded too: damage there fails
  // the page as anywhere else.
  for (int form = 0; drawn && decoded && next < height; ++next) readRow(passed.data(), form);
  if (drawn && decoded) SetLastError(ERROR_SUCCESS);
  drawn = drawn && decoded && EndPage(hdc) > 0;
  const DWORD failure = GetLastError();
  if (previous != nullptr) SelectObject(memory, previous);
  if (memory != nullptr) DeleteDC(memory);
  if (section != nullptr) DeleteObject(section);
  if (!decoded) {
    error = file + " " + why + "; the job was aborted";
    return false;
  }
  if (!drawn) {
    error = file + " cannot be printed: " + JobFailureText(failure) + "; the job was aborted";
    return false;
  }
  return true;
}

bool PrintPdfPages(HDC hdc, const std::string& file, int areaWidth, int areaHeight, PrintOutcome& outcome,
                   std::string& error, uint32_t bandRows) {
  PdfDocument document;
  std::string why;
  if (!document.Open(file, why)) {
    error = file + " " + why + "; the job was aborted";
    return false;
  }
  const int dpi = std::max(GetDeviceCaps(hdc, LOGPIXELSX), GetDeviceCaps(hdc, LOGPIXELSY));
  DeviceStrip strip;
  std::vector<BYTE> stripBits;  // kept for the next page
  for (int page = 0; page < document.Pages(); ++page) {
    const std::string cannot = file + " page " + std::to_string(page + 1) + " cannot be printed: ";
    SetLastError(ERROR_SUCCESS);
    if (StartPage(hdc) <= 0) {
      error = cannot + JobFailureText(GetLastError()) + "; the job was aborted";
      return false;
    }
    // Each band is drawn as it is rendered, no picture of the whole page
    // held: the device rows whose source rows it holds, each its source row
    // (PictureSourceRow) as 24-bit pixels, go into a strip of device rows
    // (at most a band's rows, about 4 MiB), drawn one device row to a row
    // when full, so the rows land where one
    // image of the whole page stretched over its place puts them.
    bool drawn = true;
    RECT place{};
    uint32_t deviceRow = 0;  // the next row of the place to fill
    const bool rendered = document.RenderBands(
        page, dpi, bandRows,
        [&](const PdfDocument::Band& band) {
          place = FitPicture(band.pageWidth, band.pageHeight, areaWidth, areaHeight);
          const auto placeRows = static_cast<uint32_t>(place.bottom - place.top);
          if (band.top == 0) {
            strip = DeviceStrip{nullptr, band.pageWidth, 0, 0, 24, place.top};
            strip.capacity = static_cast<uint32_t>(
                std::clamp<uint64_t>(std::min<uint64_t>(bandRows, kPdfStripBytes / strip.Stride()), 1, placeRows));
            if (stripBits.size() < strip.Stride() * strip.capacity) stripBits.resize(strip.Stride() * strip.capacity);
            strip.bits = stripBits.data();
          }
          const uint32_t bandEnd = band.top + band.rows;
          for (; drawn && deviceRow < placeRows; ++deviceRow) {
            const uint32_t source = PictureSourceRow(deviceRow, placeRows, band.pageHeight);
            if (source >= bandEnd) break;
            if (strip.filled == strip.capacity) drawn = CopyStrip(hdc, place, strip);
            const BYTE* from = band.pixels + (source - band.top) * band.stride;
            BYTE* to = strip.Row(strip.filled++);
            for (uint32_t x = 0; x < band.pageWidth; ++x, from += 4, to += 3) std::memcpy(to, from, 3);
          }
          return drawn;
        },
        why);
    if (rendered && drawn && strip.filled != 0) drawn = CopyStrip(hdc, place, strip);
    if (!rendered && drawn) {
      error = file + " " + why + "; the job was aborted";
      return false;
    }
    if (drawn) SetLastError(ERROR_SUCCESS);
    if (!drawn || EndPage(hdc) <= 0) {
      error = cannot + JobFailureText(GetLastError()) + "; the job was aborted";
      return false;
    }
    ++outcome.pages;
  }
  return true;
}

bool CheckPrintFileSize(const std::string& path, std::string& error) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) {
    error = "cannot be read: " + ec.message();
    return false;
  }
  if (size > kMostFileBytes) {
    error = "is larger than 256 MiB";
    return false;
  }
  return true;
}

}  // namespace otprint
