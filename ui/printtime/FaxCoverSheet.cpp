// The fax cover page: its layout in screen pixels, its texts as filled
// outlines on the job's back end, and the page frame of the job's language.
// The cover data comes from the fax module, an outside module: its strings
// are read from the packed record one after another, each within the block.

#include "ui/printtime/FaxCoverSheet.h"

#include <charconv>
#include <cstring>
#include <system_error>

#include <wingdi.h>
#include <winuser.h>
#include "pf/common/PrinterInfo.h"
#include "pf/manager/DeviceModelMgrImpl.h"
#include "pf/model/DataMgr.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/PaperInfo.h"

namespace Otui {
namespace {

// Builds a fax cover page in two halves. ReadFaxCoverData turns the module's packed block into a
// FaxCoverData, and Generate turns that into one finished page in the job's language.
// DrawCoverPageText decides only where each text goes and hands it to a drawer callback, so the
// same layout runs with DrawTextPath or with any other drawer. The height the drawer returns moves
// the next text down. Generate keeps the frame bytes and the drawn bytes in separate buffers and
// joins them in page order, so the result holds either a whole page or nothing.
constexpr char kEol[] = "\r\n";

// The bytes go in without a terminating null, since the length comes from the string.
bool Append(Otpf::GrowBuffer*& page, const std::string& text) {
  return Otpf::GrowBuffer_Append(page, text.data(), text.size());
}

// Micrometres as whole points, rounded.
int Points(LONG microns) { return static_cast<int>(microns / 1000.0 / 25.4 * 72 + 0.5); }

// Two decimals with a point, whatever the locale says.
std::string TwoDecimals(double value) {
  // to_chars writes no terminator, so the string is built from the end it returns; a value too
  // long for the array becomes 0.00.
  char number[48];
  const auto [end, error] = std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 2);
  return error == std::errc() ? std::string(number, end) : std::string("0.00");
}

// The packed record's strings in field order, each read where the last
// ended; false when one runs past the block.
class CRecordReader {
 public:
  // Strings start at 72, after 8 leading bytes and eight 8-byte fields. The block must be at least
  // that long, or the unsigned subtraction in Read would wrap; ReadFaxCoverData checks this before
  // it makes a reader.
  CRecordReader(const BYTE* block, size_t size) : m_block(block), m_size(size), m_at(72) {}
  bool Read(WString& text) {
    text.clear();
    for (;;) {
      // A lone trailing byte counts as running out: with size 73 and position 72 one byte is left,
      // which is less than a WCHAR. The text may then hold the part read so far, and the caller
      // drops it.
      if (m_size - m_at < sizeof(WCHAR)) return false;
      WCHAR unit = 0;
      // Copied rather than read through a WCHAR pointer, because the block comes as bytes with no
      // promise of alignment.
      std::memcpy(&unit, m_block + m_at, sizeof unit);
      m_at += sizeof unit;
      if (unit == 0) return true;
      text.push_back(unit);
    }
  }

 private:
  const BYTE* m_block;
  size_t m_size;
  size_t m_at;
};

// The field's value is a pointer from the packing side, so it is only compared with zero and not
// followed. Field 3, for example, is read at 8 + 8 * 3 = 32.
bool Present(const BYTE* block, size_t field) {
  UINT64 pointer = 0;
  std::memcpy(&pointer, block + 8 + 8 * field, sizeof pointer);
  return pointer != 0;
}

// A missing data manager, module list or string all give an empty text, so a title or label that
// cannot be loaded does not stop the layout by itself.
WString LoadCoverString(Otpf::IDataMgr* data, UINT id) {
  WString list, text;
  if (data == nullptr || !data->GetResourceDlls("String", list) || !data->LoadStringFromList(list, id, text))
    text.clear();
  return text;
}

LOGFONTW CoverFont(const Otpf::GDIInfo& screen, bool bold) {
  LOGFONTW font{};
  // A negative height asks GDI for the character height without internal leading. Twelve points at
  // 96 dpi give -16.
  font.lfHeight = -MulDiv(12, screen.m_dpiX, 72);
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  const char16_t face[] = u"MS Shell Dlg";
  // The copy takes the terminating null along; 13 units fit the 32 of lfFaceName.
  std::memcpy(font.lfFaceName, face, sizeof face);
  return font;
}

// The height of one line of the cover font on the screen.
LONG LineHeight(const Otpf::GDIInfo& screen) {
  HDC dc = GetDC(nullptr);
  if (dc == nullptr) return 0;
  const LOGFONTW logFont = CoverFont(screen, false);
  HFONT font = CreateFontIndirectW(&logFont);
  HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
  RECT box{0, 0, 0, 0};
  // DT_CALCRECT measures without drawing, and the return value is the line's height.
  const int height = DrawTextW(dc, u" ", 1, &box, DT_CALCRECT);
  // The font has to leave the context before it is deleted, as GDI does not delete a selected
  // object.
  if (old != nullptr) SelectObject(dc, old);
  if (font != nullptr) DeleteObject(font);
  ReleaseDC(nullptr, dc);
  return height;
}

}  // namespace

bool CDFaxCoverSheetInjection_PS::BeginPage(const std::string&, SIZE paper, SIZE resolution,
                                           Otpf::GrowBuffer*& page) {
  // Both values are divisors below, so zero must be refused here.
  if (resolution.cx <= 0 || resolution.cy <= 0) return false;
  // The origin moves to the top of the paper, y is flipped, then device dots are scaled to points.
  // At 600 dpi on A4 the scale is 0.12, so a point 600 dots down lands at 842 - 72 = 770 points
  // from the bottom. The order matters: each operator works in the coordinates the earlier ones
  // left.
  const std::string text = std::string("%%DFax Cover Sheet") + kEol + "save" + kEol + "<</PageSize [" +
                           std::to_string(Points(paper.cx)) + " " + std::to_string(Points(paper.cy)) +
                           "]>>setpagedevice" + kEol + "0 " + std::to_string(Points(paper.cy)) + " translate" + kEol +
                           TwoDecimals(1) + " " + TwoDecimals(-1) + " scale" + kEol +
                           TwoDecimals(72.0 / resolution.cx) + " " + TwoDecimals(72.0 / resolution.cy) + " scale" +
                           kEol;
  return Append(page, text);
}

bool CDFaxCoverSheetInjection_PS::EndPage(Otpf::GrowBuffer*& page) {
  // showpage comes first, because restore brings back the state from before the page size was set,
  // matching the save in BeginPage.
  return Append(page, std::string("showpage") + kEol + "restore" + kEol);
}

bool CDFaxCoverSheetInjection_PCL::BeginPage(const std::string& paperName, SIZE, SIZE, Otpf::GrowBuffer*& page) {
  static constexpr BYTE kPortrait[] = {0xC0, 0x00, 0xF8, 0x28};
  // These bytes are already in the buffer when an unknown paper is refused below, so after false
  // the caller must discard the page, as Generate does.
  if (!Otpf::GrowBuffer_Append(page, kPortrait, sizeof kPortrait)) return false;
  // Letter keeps the 0; only A4 changes it.
  BYTE mediaSize = 0;
  if (paperName == "A4") mediaSize = 0x02;
  else if (paperName != "Letter") return false;  // a page of no named size cannot begin
  const BYTE start[] = {0xC0, mediaSize, 0xF8, 0x25, 0xC0, 0x01, 0xF8, 0x26, 0x43, 0x61};
  return Otpf::GrowBuffer_Append(page, start, sizeof start);
}

bool CDFaxCoverSheetInjection_PCL::EndPage(Otpf::GrowBuffer*& page) {
  static constexpr BYTE kEnd[] = {0x60, 0x44};
  return Otpf::GrowBuffer_Append(page, kEnd, sizeof kEnd);
}

bool ReadFaxCoverData(const BYTE* block, size_t size, FaxCoverData& data) {
  // Cleared before any check, so a refused block leaves no values from an earlier read in the
  // caller's data.
  data = FaxCoverData{};
  if (block == nullptr || size < 72) return false;
  data.paperKind = block[4];
  data.recipientKind = block[5];
  data.senderShown = block[6];
  CRecordReader reader(block, size);
  // The list ends with an empty name inside the block.
  for (bool list = Present(block, 0); list;) {
    WString name;
    if (!reader.Read(name)) {
      data = FaxCoverData{};
      return false;
    }
    // The empty name is consumed but not stored, which leaves the reader at the first string after
    // the list.
    list = !name.empty();
    if (list) data.recipients.push_back(std::move(name));
  }
  // Slot 0 stays empty because field 0 is the list read above; the index then equals the field
  // number. An absent field takes no bytes in the block, so the reader must not be advanced for
  // it.
  WString strings[8];
  for (size_t field = 1; field < 8; ++field)
    if (Present(block, field) && !reader.Read(strings[field])) {
      data = FaxCoverData{};
      return false;
    }
  data.recipient = std::move(strings[1]);
  data.message = std::move(strings[2]);
  // Field n sits at 8 + 8 * n, so these are the strings at 32, 40, 64, 56 and 48. The last two
  // land in senders[3] and senders[4], where the layout adds their labels.
  constexpr size_t kPrintOrder[5] = {3, 4, 7, 6, 5};
  for (size_t i = 0; i < 5; ++i) data.senders[i] = std::move(strings[kPrintOrder[i]]);
  return true;
}

bool DrawCoverPageText(FaxCoverDrawRecord& record, const CoverTextDrawer& draw) {
  if (record.fax == nullptr || !draw) return false;
  const FaxCoverData& fax = *record.fax;
  const Otpf::GDIInfo screen = record.screen ? *record.screen : Otpf::GDIInfo();
  const LONG a = LineHeight(screen);
  // Half an inch to seven and a half inches: 48 to 720 at 96 dpi. Multiplying before dividing
  // keeps the half inch in whole numbers.
  const LONG left = screen.m_dpiX / 2, right = screen.m_dpiX * 15 / 2;
  LONG top = screen.m_dpiY * 3 / 2;
  // One title or line; false when it draws nothing.
  const auto line = [&](const WString& text, LONG bottom, UINT format, bool bold) {
    const int drawn = draw(text, RECT{left, top, right, bottom}, format, bold);
    if (drawn <= 0) return false;
    // Moves by the height the drawer reports, not by the box, so a wrapped text pushes what
    // follows down by its real height.
    top += drawn;
    return true;
  };
  bool drawn = true;

  // The title is left out too when the sender is to be shown but all five strings are empty.
  bool anySender = false;
  for (const WString& sender : fax.senders) anySender = anySender || !sender.empty();
  if (fax.senderShown != 0 && anySender) {
    drawn = line(LoadCoverString(record.data, kFaxTitleSender), top + a, 0, true);
    for (size_t i = 0; drawn && i < 3; ++i)
      if (!fax.senders[i].empty()) drawn = line(fax.senders[i], top + a, 0, false);
    if (drawn && !fax.senders[3].empty())
      drawn = line(LoadCoverString(record.data, kFaxLabelSender4) + fax.senders[3], top + a, 0, false);
    if (drawn && !fax.senders[4].empty())
      drawn = line(LoadCoverString(record.data, kFaxLabelSender5) + fax.senders[4], top + a, 0, false);
    // Half a line of space before the next block.
    top += a / 2;
  }

  // The kind chooses which field counts, and the other is ignored even when filled. Any other kind
  // leaves the block out.
  const bool oneRecipient = fax.recipientKind == 2 && !fax.recipient.empty();
  const bool recipientList = fax.recipientKind == 1 && !fax.recipients.empty();
  if (drawn && (oneRecipient || recipientList)) {
    drawn = line(LoadCoverString(record.data, kFaxTitleRecipient), top + a, 0, true);
    // The box is one line high, but a long name may wrap beyond it, hence DT_NOCLIP.
    if (drawn && oneRecipient) drawn = line(fax.recipient, top + a, DT_WORDBREAK | DT_NOCLIP, false);
    if (drawn && recipientList) {
      WString names;
      for (const WString& name : fax.recipients) names += (names.empty() ? u"" : u" ") + name;
      drawn = line(names, top + 25 * a, DT_WORDBREAK, false);
    }
    top += a / 2;
  }

  if (drawn && !fax.message.empty()) {
    drawn = line(LoadCoverString(record.data, kFaxTitleMessage), top + a, 0, true);
    if (drawn) {
      // Fifteen lines at most, cut to 11.2 inches on A4 and 10.5 on Letter: 1075 and 1008 pixels
      // at 96 dpi. Other paper kinds keep the fifteen lines.
      LONG bottom = top + 15 * a;
      // The message stays above the foot of the paper.
      if (fax.paperKind == 0) bottom = std::min<LONG>(bottom, screen.m_dpiY * 112 / 10);
      else if (fax.paperKind == 1) bottom = std::min<LONG>(bottom, screen.m_dpiY * 105 / 10);
      drawn = line(fax.message, bottom, DT_WORDBREAK, false);
    }
  }
  return drawn;
}

int DrawTextPath(FaxCoverDrawRecord& record, const WString& text, const RECT& box, UINT format, bool bold) {
  if (record.graphics == nullptr || record.dc == nullptr) return 0;
  Otpf::CGraphics& graphics = *record.graphics;
  const Otpf::GDIInfo screen = record.screen ? *record.screen : Otpf::GDIInfo();
  if (screen.m_dpiX <= 0 || screen.m_dpiY <= 0) return 0;
  // Every text starts from the identity; otherwise the scale would multiply with that of the text
  // before. From 96 dpi to a 600 dpi device it is 6.25.
  graphics.m_transform = XFORM{1, 0, 0, 1, 0, 0};
  graphics.Scale(static_cast<float>(graphics.m_resX) / static_cast<float>(screen.m_dpiX),
                 static_cast<float>(graphics.m_resY) / static_cast<float>(screen.m_dpiY));
  const LOGFONTW logFont = CoverFont(screen, bold);
  HFONT font = CreateFontIndirectW(&logFont);
  if (font == nullptr) return 0;
  HGDIOBJ old = SelectObject(record.dc, font);
  // With an opaque background GDI would put the text's background box in the path as well as the
  // glyphs.
  SetBkMode(record.dc, TRANSPARENT);
  SetTextColor(record.dc, RGB(0, 0, 0));
  // DrawTextW takes a rectangle it may change, so it works on a copy.
  RECT area = box;
  int height = 0;
  // Between BeginPath and EndPath the text is recorded as outlines instead of being painted. If
  // the path cannot begin, the height stays 0 and the layout stops; if only the later steps fail,
  // the height still counts and the layout goes on.
  if (BeginPath(record.dc)) {
    height = DrawTextW(record.dc, text.c_str(), static_cast<int>(text.size()), &area, format);
    if (EndPath(record.dc)) {
      Otpf::CPath path(graphics);
      if (path.ReadGdiPath()) graphics.FillPath(Otpf::CSolidBrush(RGB(0, 0, 0)), path);
    }
  }
  SelectObject(record.dc, old);
  DeleteObject(font);
  return height;
}

bool DrawFaxCoverPage(FaxCoverDrawRecord& record) {
  return DrawCoverPageText(record, [&record](const WString& text, const RECT& box, UINT format, bool bold) {
    return DrawTextPath(record, text, box, format, bold);
  });
}

// An unknown kind has no name, and both GetPageGeometry and Generate refuse an empty one.
std::string CFaxCoverSheetJobGenerator::GetPaperName(const FaxCoverData& fax) {
  if (fax.paperKind == 0) return "A4";
  if (fax.paperKind == 1) return "Letter";
  return {};
}

bool CFaxCoverSheetJobGenerator::GetPageGeometry(Otpf::IDeviceModelMgr* manager, const FaxCoverData& fax,
                                                 SIZE& paper, RECT& printable) {
  const std::string name = GetPaperName(fax);
  std::vector<std::string> area, dimension;
  if (manager == nullptr || name.empty() ||
      FAILED(manager->GetOptionAttributeValues("PaperSize", name, "ImageableArea", area)) || area.size() < 4 ||
      FAILED(manager->GetOptionAttributeValues("PaperSize", name, "PaperDimension", dimension)) ||
      dimension.size() < 2)
    return false;
  // Text without a leading number becomes 0 and is not reported as a failure.
  const auto number = [](const std::string& text) { return static_cast<LONG>(std::strtol(text.c_str(), nullptr, 10)); };
  // The attribute lists bottom, top, right, left, which is why the indices run out of order.
  printable = RECT{number(area[3]), number(area[1]), number(area[2]), number(area[0])};
  paper = SIZE{number(dimension[0]), number(dimension[1])};
  return true;
}

Otpf::GrowBuffer*& CFaxCoverSheetJobGenerator::Generate(Otpf::GrowBuffer*& result, Otpf::IDataMgr* data,
                                                        HANDLE printer, const FaxCoverData& fax,
                                                        const DEVMODEW* devmode) {
  // Created before the checks, so each early return below leaves the caller an empty buffer to
  // free.
  if (!Otpf::GrowBuffer_Create(result)) return result;
  auto* manager = dynamic_cast<Otpf::CDeviceModelMgr*>(data != nullptr ? data->GetDeviceModelMgr() : nullptr);
  if (manager == nullptr || printer == nullptr || devmode == nullptr) return result;
  // The page's language first: nothing is made for one without a frame.
  std::string language;
  std::unique_ptr<IDFaxCoverSheetInjection> injection;
  if (SUCCEEDED(data->GetOptionString("PDLKind", language))) {
    if (language == "PS") injection = std::make_unique<CDFaxCoverSheetInjection_PS>();
    else if (language == "PCL") injection = std::make_unique<CDFaxCoverSheetInjection_PCL>();
  }
  const std::string paperName = GetPaperName(fax);
  SIZE paper{};
  RECT printable{};
  if (!injection || paperName.empty() || !GetPageGeometry(manager, fax, paper, printable)) {
    OutputDebugStringA(injection ? "otui: the fax goes without a cover page: its paper has no size here\n"
                                 : "otui: the fax goes without a cover page: the printer's language has none\n");
    return result;
  }
  Otpf::CPrinterInfo info(printer, 2);
  if (!info.Load()) return result;
  const PRINTER_INFO_2W* level2 = info.As<PRINTER_INFO_2W>();
  HDC printerDc = CreateDCW(W("WINSPOOL"), level2->pPrinterName, nullptr, level2->pDevMode);
  if (printerDc == nullptr) return result;
  // The memory context takes its properties from the printer's at creation, so the printer's
  // context can go at once.
  HDC memoryDc = CreateCompatibleDC(printerDc);
  DeleteDC(printerDc);
  if (memoryDc == nullptr) return result;

  Otpf::GrowBuffer* page = nullptr;
  {
    Otpf::CPrintDC dc(memoryDc, manager, devmode);
    Otpf::CXSpooler sink;
    // Collects what the graphics emit, apart from the page buffer that already holds the prologue.
    dc.m_sink = &sink;
    Otpf::CGraphics graphics(dc);
    bool made = Otpf::GrowBuffer_Create(page) &&
                injection->BeginPage(paperName, paper, SIZE{graphics.m_resX, graphics.m_resY}, page);
    if (made) {
      FaxCoverDrawRecord record;
      record.graphics = &graphics;
      record.dc = memoryDc;
      record.screen = std::make_unique<Otpf::GDIInfo>(m_screen);
      const auto x = [&](LONG v) { return Otpf::MicronsToPixels(v, m_screen.m_dpiX); };
      const auto y = [&](LONG v) { return Otpf::MicronsToPixels(v, m_screen.m_dpiY); };
      record.paper = SIZE{x(paper.cx), y(paper.cy)};
      record.printable = RECT{x(printable.left), y(printable.top), x(printable.right - printable.left),
                              y(printable.bottom - printable.top)};
      record.fax = &fax;
      record.data = data;
      // The page goes whether or not each text could be drawn.
      DrawFaxCoverPage(record);
    }
    DeleteDC(memoryDc);
    // No buffer means nothing was emitted; the page is then just its prologue and end.
    const Otpf::GrowBuffer* drawn = sink.GetBuffer();
    made = made && (drawn == nullptr || Otpf::GrowBuffer_Append(page, drawn->data, drawn->length)) &&
           injection->EndPage(page);
    // Only a page with all its parts reaches the result, so a failed step leaves it at length 0.
    if (made) Otpf::GrowBuffer_Append(result, page->data, page->length);
  }
  Otpf::GrowBuffer_Free(page);
  return result;
}

}  // namespace Otui
