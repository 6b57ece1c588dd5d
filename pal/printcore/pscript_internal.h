#pragma once
// Internal to otpal: the pieces of the PostScript core's own device that
// its job is made of: the job's text on its way to the spooler, the ASCII85
// form of image data, and the texts a user-interface plug-in sends to be
// injected into the job.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <windows.h>

namespace pal::printcore {

// The escape by which a user-interface plug-in hands the core text for an
// injection point (QMFESC_HEADERFOOTER), and its block: continuation (i32:
// 0 starts a text, 1 goes on with it), version (u32), injection point
// (u16), the plug-in's page counter (u16), then the text, ended by a zero
// byte within the block.
inline constexpr ULONG kInjectionEscape = 0x464D516F;
inline constexpr ULONG kInjectionBlockSize = 65548;
inline constexpr size_t kInjectionHeadSize = 12;
inline constexpr DWORD kInjectionVersion = 0x10000;
// The injection points: end of the document setup, end of a page's setup,
// before showpage.
inline constexpr WORD kInjectDocumentSetup = 17;
inline constexpr WORD kInjectPageSetup = 102;
inline constexpr WORD kInjectShowPage = 105;
// The most text one point takes for one page (the document setup's for the
// document): the blocks come from any program that can open the printer.
inline constexpr size_t kMostInjectedBytes = size_t{16} << 20;

// The texts sent for the injection points, held until the job reaches them.
// A block is taken whole or not at all.
class CPsInjections {
 public:
  enum class Refusal { None, Size, Version, Point, Unended, Continuation, Late, TooMuch };
  // Checks a block and keeps its text for its point; `setupWritten` says
  // that the document setup has gone to the job, so that a text for it is
  // too late.
  Refusal Take(const void* block, size_t size, bool setupWritten);
  // The joined texts of a point, in the order sent, taken out (the point's
  // byte count for the page stays until EndPage).
  std::vector<std::string> Drain(WORD point);
  // A page went to the job: the counts of the page points start again and
  // no text of theirs goes on.
  void EndPage();
  // The document ended: everything held is dropped.
  void EndDocument();

 private:
  struct Point {
    WORD number = 0;
    std::vector<std::string> texts = {};
    size_t bytes = 0;    // taken since the page (or document) began
    bool open = false;   // the last text may go on
    WORD counter = 0;    // the plug-in's page counter of the open text
  };
  Point* Find(WORD number);

  Point m_points[3] = {{kInjectDocumentSetup}, {kInjectPageSetup}, {kInjectShowPage}};
};

// The most text a document holds back for later places in its job (a
// booklet's pages, which go out in folding order at its end).
inline constexpr size_t kMostHeldBytes = size_t{512} << 20;

// The job's text, gathered and written to the spooler's job on the printer
// handle in pieces. The first failed write is kept; nothing is written
// after it.
class CPsJobWriter {
 public:
  explicit CPsJobWriter(HANDLE printer) : m_printer(printer) {}

  void Put(std::string_view text);
  // Writes what is gathered; false with the spooler's error.
  bool Flush();
  // Drops what is gathered and forgets a failure: a new document.
  void Discard();
  // While `into` is set, what is put is appended to it instead and nothing
  // goes to the spooler (a page kept for a later place in the job); null
  // goes back to gathering for the spooler. What a document holds is
  // bounded: past the bound the writer fails with ERROR_NOT_ENOUGH_MEMORY.
  void Hold(std::string* into) { m_held = into; }
  void SetMostHeld(size_t bytes) { m_mostHeld = bytes; }
  bool Failed() const { return m_error != ERROR_SUCCESS; }
  DWORD Error() const { return m_error; }

 private:
  HANDLE m_printer;
  std::string m_buffer;
  std::string* m_held = nullptr;
  size_t m_heldBytes = 0;  // held since the last Discard
  size_t m_mostHeld = kMostHeldBytes;
  DWORD m_error = ERROR_SUCCESS;
};

// Pages per sheet: the core's "%PagePerSheet" option, a number of pages or
// "Booklet" (two pages a sheet side, in the order that folds into a
// booklet); anything else prints one page a sheet.
struct PsPagesPerSheet {
  int count = 1;
  bool booklet = false;
};
PsPagesPerSheet PsPagesPerSheetOf(std::string_view option);

// A PostScript matrix [a b c d e f]: x' = a x + c y + e, y' = b x + d y + f.
struct PsMatrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  void Apply(double x, double y, double& outX, double& outY) const {
    outX = a * x + c * y + e;
    outY = b * x + d * y + f;
  }
  std::string Text() const;  // "[a b c d e f]"
};

// Where a page goes on a sheet of `count` pages (2 to 16; a booklet
// places its pages as 2): the matrix from the page's default space (its
// paper upright, width by length in points, origin at the bottom left) to
// the sheet's default space, for the page in cell `cell`. The pages are as
// large as the cells allow, centred in them, and read left to right, top to
// bottom with the sheet seen as it is read: portrait pages on 2 and 6 a
// sheet, and landscape pages on 4, 9 and 16, lie across the sheet, which is
// read turned a quarter to the right; landscape pages are drawn turned in
// their default space (as on a sheet of their own), so that space is turned
// back for them.
PsMatrix PsCellMatrix(int count, bool landscape, double width, double length, int cell);

// The page numbers (from 1) on the sides of a booklet of `pages` pages,
// two a side (left, right as the folded sheet is read); 0 is a blank page.
// Four pages make a sheet: its front and its back.
std::vector<std::pair<int, int>> PsBookletSides(int pages);

// ASCII85 (the PostScript filter's encoding) of a stream of bytes, in lines
// of at most 75 characters; Finish adds the rest and the end mark "~>".
class CAscii85 {
 public:
  void Add(const BYTE* bytes, size_t count, std::string& out);
  void Finish(std::string& out);

 private:
  void Emit(char c, std::string& out);
  uint32_t m_tuple = 0;
  int m_count = 0;
  int m_column = 0;
};

// A number as the job writes it: at most four decimals, no trailing zeros.
std::string PsNumber(double value);
// A 28.4 device coordinate.
std::string PsFix(LONG fix);
// A text as a PostScript string, "(...)" with escapes; UTF-16 as UTF-8.
std::string PsString(std::u16string_view text, size_t mostBytes);

}  // namespace pal::printcore
