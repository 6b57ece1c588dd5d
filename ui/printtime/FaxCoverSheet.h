#pragma once
// The fax cover page: the fax module's cover data (recipients, message,
// sender) laid out in screen pixels, drawn as filled glyph outlines through
// the drawing layer on the job's back end, and wrapped as a PostScript or
// PCL XL page. The page travels to the rendering plug-in whole, as the
// grow buffer's block, with the job's data.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include "ui/drawing/Graphics.h"
#include "ui/drawing/GrowBuffer.h"

namespace Otpf {
class IDataMgr;
class IDeviceModelMgr;
}  // namespace Otpf

namespace Otui {

// The page's prologue and end in the job's language.
class IDFaxCoverSheetInjection {
 public:
  virtual ~IDFaxCoverSheetInjection() = default;
  // `paper` (width, height) in micrometres, `resolution` the drawing
  // surface's dots per inch; false when the buffer cannot take the bytes.
  virtual bool BeginPage(const std::string& paperName, SIZE paper, SIZE resolution, Otpf::GrowBuffer*& page) = 0;
  virtual bool EndPage(Otpf::GrowBuffer*& page) = 0;
};

// A saved page whose y-down device units land on the PostScript page.
class CDFaxCoverSheetInjection_PS : public IDFaxCoverSheetInjection {
 public:
  bool BeginPage(const std::string& paperName, SIZE paper, SIZE resolution, Otpf::GrowBuffer*& page) override;
  bool EndPage(Otpf::GrowBuffer*& page) override;
};

// A portrait PCL XL page on A4 or Letter from the first source.
class CDFaxCoverSheetInjection_PCL : public IDFaxCoverSheetInjection {
 public:
  bool BeginPage(const std::string& paperName, SIZE paper, SIZE resolution, Otpf::GrowBuffer*& page) override;
  bool EndPage(Otpf::GrowBuffer*& page) override;
};

// What the fax module gave for the cover: read from the packed record
// within its bounds.
struct FaxCoverData {
  BYTE paperKind = 0;      // 0 A4, 1 Letter
  BYTE recipientKind = 0;  // 1 a list, 2 one recipient, 0 none
  BYTE senderShown = 0;
  std::vector<WString> recipients;
  WString recipient;
  WString message;
  // In the order they are printed: the strings at 32, 40 and 64, then the
  // one at 56 and the one at 48, which have their labels.
  WString senders[5];
};
// False when the block is no packed record: shorter than the record, or a
// string the block does not end.
bool ReadFaxCoverData(const BYTE* block, size_t size, FaxCoverData& data);

// What the cover page is drawn with.
struct FaxCoverDrawRecord {
  Otpf::CGraphics* graphics = nullptr;
  HDC dc = nullptr;  // the memory context text becomes paths on
  SIZE paper{};      // screen pixels
  RECT printable{};  // left, top, width, height in screen pixels
  std::unique_ptr<Otpf::GDIInfo> screen;
  const FaxCoverData* fax = nullptr;
  Otpf::IDataMgr* data = nullptr;
};

// The resource strings of the cover page: the titles of the sender,
// recipient and message blocks and the labels of two sender strings.
inline constexpr UINT kFaxTitleSender = 22547;
inline constexpr UINT kFaxTitleRecipient = 22548;
inline constexpr UINT kFaxTitleMessage = 22549;
inline constexpr UINT kFaxLabelSender4 = 22550;
inline constexpr UINT kFaxLabelSender5 = 22551;

// Draws one text in `box` (screen pixels) with DrawTextW's `format`; the
// height drawn, 0 for nothing.
using CoverTextDrawer = std::function<int(const WString& text, const RECT& box, UINT format, bool bold)>;

// The cover texts, laid out from 1.5 inches down: sender, recipients,
// message; true when every block drawn was drawn whole.
bool DrawCoverPageText(FaxCoverDrawRecord& record, const CoverTextDrawer& draw);
// The text as filled outlines on the record's graphics, scaled from screen
// pixels to the device; DrawTextW's height.
int DrawTextPath(FaxCoverDrawRecord& record, const WString& text, const RECT& box, UINT format, bool bold);
// The cover page's texts drawn with DrawTextPath.
bool DrawFaxCoverPage(FaxCoverDrawRecord& record);

class CFaxCoverSheetJobGenerator {
 public:
  CFaxCoverSheetJobGenerator() = default;
  virtual ~CFaxCoverSheetJobGenerator() = default;
  CFaxCoverSheetJobGenerator(const CFaxCoverSheetJobGenerator&) = delete;
  CFaxCoverSheetJobGenerator& operator=(const CFaxCoverSheetJobGenerator&) = delete;

  // A new buffer in `result` holding the cover page: the injection's
  // prologue, the drawn texts, its end. Empty (length 0) without a model,
  // printer or devmode, for a language with no injection, and for a paper
  // the page cannot name.
  Otpf::GrowBuffer*& Generate(Otpf::GrowBuffer*& result, Otpf::IDataMgr* data, HANDLE printer,
                              const FaxCoverData& fax, const DEVMODEW* devmode);
  // The paper (width, height) and its printable area (left, top, right,
  // bottom) in micrometres; false when the description cannot give them.
  static bool GetPageGeometry(Otpf::IDeviceModelMgr* manager, const FaxCoverData& fax, SIZE& paper,
                              RECT& printable);
  // "A4", "Letter" or empty.
  static std::string GetPaperName(const FaxCoverData& fax);

  Otpf::GDIInfo m_screen;
};

}  // namespace Otui
