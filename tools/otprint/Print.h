#pragma once
// `otprint print`: prints image files as one job on a printer device
// context, as an application does: each PNG or JPEG a page, scaled to the
// printable area and centred, a picture with transparent pixels drawn with
// GdiAlphaBlend (premultiplied), any other with StretchDIBits; a large
// picture in strips as it is decoded.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

namespace otprint {

// The most pixels a picture or a rendered page may have.
inline constexpr uint64_t kMostPixels = uint64_t{40} << 20;

// A picture ready to draw: top-down rows of 32-bit pixels (B, G, R, A),
// premultiplied; `transparent` when any pixel is not opaque.
struct PrintPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  bool transparent = false;
  std::vector<BYTE> pixels;
};

// A PNG or JPEG file read a strip of rows at a time, top down, in the
// form a DIB takes: decoded as its rows are asked for, so a photo is never
// held whole; a PNG that is interlaced, has 16-bit samples or a colour
// space to convert from is decoded whole and handed out from that copy.
class PictureStrips {
 public:
  PictureStrips();
  ~PictureStrips();
  PictureStrips(const PictureStrips&) = delete;
  PictureStrips& operator=(const PictureStrips&) = delete;

  // Opens the file and reads its header; false with the reason (which does
  // not name the file): unreadable, neither format, damaged, too large.
  bool Open(const std::string& path, std::string& error);
  uint32_t Width() const { return m_width; }
  uint32_t Height() const { return m_height; }
  // The next `rows` rows into `to`, which has room for Width() * 4 bytes a
  // row; `read` says how many (fewer at the end). Rows whose pixels are all
  // opaque come as 24-bit pixels (B, G, R), each row padded to four bytes;
  // others as 32-bit pixels (B, G, R, A), premultiplied: `bits` says which.
  // False with the reason, for data damaged or cut short.
  bool Read(BYTE* to, uint32_t rows, uint32_t& read, int& bits, std::string& error);

 private:
  struct Decoders;
  std::unique_ptr<Decoders> m_decoders;
  uint32_t m_width = 0;
  uint32_t m_height = 0;
  uint32_t m_next = 0;  // the next row to read
};

// A picture is decoded and drawn in strips of about this many bytes.
inline constexpr uint64_t kPictureStripBytes = uint64_t{1} << 20;

// The source row a picture `rows` high shows on device row `deviceRow` of a
// place `placeRows` high: the row under the device row's centre, where one
// image of the whole picture stretched over the place shows it.
uint32_t PictureSourceRow(uint32_t deviceRow, uint32_t placeRows, uint32_t rows);

// A picture file as a page: fitted to the area (FitPicture) and drawn in
// strips of about `stripBytes` as it is decoded. A strip holds device rows,
// each its source row (PictureSourceRow), so the strips' rows land where
// one image of the whole picture puts them; a strip of rows with
// transparent pixels is blended over the page, any other copied. False
// with the reason, the job to be aborted.
bool PrintPicturePage(HDC hdc, const std::string& file, int areaWidth, int areaHeight, std::string& error,
                      uint64_t stripBytes = kPictureStripBytes);

struct PrintOutcome {
  DWORD jobId = 0;
  int pages = 0;
  std::string jobFile;  // the spooler's file of the finished job
};

// A PDF page is rendered in bands of this many rows, and drawn in strips of
// at most as many device rows and about this many bytes: each strip is an
// image of the job, so the fewer the smaller the job.
inline constexpr uint32_t kPdfBandRows = 512;
inline constexpr uint64_t kPdfStripBytes = uint64_t{4} << 20;

// A PDF document's pages, each rendered at the printer's resolution in
// bands of `bandRows` rows and drawn fitted to the area (FitPicture) as
// each band is rendered, in strips of device rows, each its source row
// (PictureSourceRow): every row lands where one image of the whole page
// would put it. False with the reason, the job to be aborted.
bool PrintPdfPages(HDC hdc, const std::string& file, int areaWidth, int areaHeight, PrintOutcome& outcome,
                   std::string& error, uint32_t bandRows = kPdfBandRows);

// How text files print: the face (empty: the device's default font) and
// the size in points (0: the font's own).
struct TextOptions {
  WString face;
  int points = 0;
};

// Prints the files as one job named after the first on a device context
// of the printer with the devmode (public part and driver extra): a ".txt"
// file as UTF-8 text (lines wrapped at the printable width, tabs every
// eight columns, a form feed starts a page), any other as a picture. A file
// that cannot be printed aborts the job: false with a reason naming it;
// text that is not UTF-8 is refused before the job starts.
bool PrintFiles(const WString& printerName, const std::vector<BYTE>& devmode, const std::vector<std::string>& files,
                PrintOutcome& outcome, std::string& error, const TextOptions& text = {});

// The UTF-8 text of a file as UTF-16; false with the byte offset of the
// first byte that is no part of a UTF-8 character.
bool DecodeUtf8Text(const std::string& bytes, std::u16string& text, size_t& badOffset);

// The lines of a page of text: each paragraph wrapped where `fits` says
// the next word (or, for a word wider than a line, the next character) no
// longer fits; tabs expanded to eight columns. A form feed ends a page.
std::vector<std::vector<std::u16string>> LayoutText(const std::u16string& text, int linesPerPage,
                                                    const std::function<bool(const std::u16string&)>& fits);

// Where the picture lands in a printable area: scaled to fit, centred.
RECT FitPicture(uint32_t width, uint32_t height, int areaWidth, int areaHeight);

// A file to print exists and is at most 256 MiB; false with the reason.
bool CheckPrintFileSize(const std::string& path, std::string& error);

}  // namespace otprint
