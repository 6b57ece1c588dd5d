// The Unidrv core's stamps as the document events make them: what is
// asked of the renderer, in which order, and what the job's data carries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pf/ddm/JobDataEscapes.h"
#include "tests/support/ModelDoubles.h"
#include "ui/printtime/DocEvent.h"
#include "ui/printtime/HeaderFooter.h"
#include "ui/printtime/PageStamp.h"

namespace {

// A Unidrv object over a model of the test's, whose renderer, pages and
// painting the test plays.
class CStampingDocEvent : public Otui::CDocEventPCLRZL {
 public:
  // The object takes ownership of the model, so the tests create it with new and do not delete it.
  explicit CStampingDocEvent(ottest::FakeDeviceModelMgr* model) : CDocEventPCLRZL(nullptr) {
    m_model.reset(model);
    m_modelOpen = true;
    m_modelReady = true;
    // StampPage answers -1 for a null device context, so any other value will do here; StartPage,
    // EndPage and the watermark's painting are overridden below.
    m_hdc = reinterpret_cast<HDC>(0x7001);
  }
  int SendEscape(ULONG code, ULONG inSize, const void* in, ULONG outSize, void* out) override {
    std::string entry = "esc " + std::to_string(code);
    // Only four-byte inputs are logged with their value, such as the switches 0 and 1. The
    // two-byte questions of FetchSizedData show their code alone.
    if (inSize == 4) {
      INT32 value = 0;
      std::memcpy(&value, in, 4);
      entry += " {" + std::to_string(value) + "}";
    }
    calls.push_back(entry);
    if (code == Otpf::RZLESC_GETPAGEINFO && outSize == sizeof(Otui::PageStampInfo)) {
      std::memcpy(out, &page, sizeof page);
      return 1;
    }
    if (code == Otpf::RZLESC_GETHEADERFOOTER) return -1;  // the record comes from the job
    if (code == Otpf::RZLESC_GET_JOBID) return -1;
    return 1;
  }
  int StartExtraPage() override {
    calls.push_back("StartPage");
    return 1;
  }
  int EndExtraPageCall() override {
    calls.push_back("EndPage");
    return 1;
  }
  // Logged rather than drawn, so its place between the two stamp mode switches can be checked.
  bool PaintWatermark(const Otui::PageStampInfo&) override {
    calls.push_back("watermark");
    return true;
  }
  // All zero at first: the renderer asks for nothing until a test sets a field.
  Otui::PageStampInfo page{};
  std::vector<std::string> calls;
};

// Builds the entry that SendEscape above logs for a four-byte input, so the two formats have to
// stay alike.
std::string Esc(ULONG code, int value) { return "esc " + std::to_string(code) + " {" + std::to_string(value) + "}"; }

TEST(DocEventStamp, EndOfDocumentStampsOnOneExtraPage) {
  auto* model = new ottest::FakeDeviceModelMgr;
  model->wideOptions["wmName"] = u"Confidential";
  CStampingDocEvent object(model);
  // Both stamps are asked for at once; each alone would open an extra page, and together they have
  // to share one.
  object.page.endOfDocumentWatermark = 1;
  object.page.headerFooter = 1;
  object.OnEndDocPre(0, nullptr, 0, nullptr);
  // The renderer hears of the extra page only after StartPage, stamp mode encloses the watermark
  // alone, and the final 0 comes after EndPage. The header and footer reuse the open page, so
  // there is no second StartPage.
  const std::vector<std::string> expected = {
      Esc(Otpf::RZLESC_GETPAGEINFO, 1),
      "StartPage",
      Esc(Otpf::RZLESC_GETSETCALLSTARTPAGE, 1),
      Esc(Otpf::RZLESC_GETSETSTAMPMODE, 1),
      "watermark",
      Esc(Otpf::RZLESC_GETSETSTAMPMODE, 0),
      "esc " + std::to_string(Otpf::RZLESC_GETHEADERFOOTER),
      "esc " + std::to_string(Otpf::RZLESC_GET_JOBID),
      Esc(Otpf::RZLESC_GETSETHEADERMODE, 0),
      "EndPage",
      Esc(Otpf::RZLESC_GETSETCALLSTARTPAGE, 0),
  };
  EXPECT_EQ(object.calls, expected);
}

// A watermark needs both the renderer's request and a chosen name; each row but the first lacks
// one of them.
TEST(DocEventStamp, PagesStampOnlyWhatTheRendererAsks) {
  struct Row {
    const char* name;
    bool watermarkChosen;
    INT32 pageWatermark;
    bool painted;
  };
  const Row rows[] = {
      {"asked and chosen", true, 1, true},
      {"asked, none chosen", false, 1, false},
      {"chosen, not asked", true, 0, false},
  };
  for (const Row& row : rows) {
    auto* model = new ottest::FakeDeviceModelMgr;
    if (row.watermarkChosen) model->wideOptions["wmName"] = u"Draft";
    CStampingDocEvent object(model);
    object.page.pageWatermark = row.pageWatermark;
    // Having nothing to paint is no failure: the answer is 1 in all three rows.
    EXPECT_EQ(object.StampPage(0), 1) << row.name;
    const bool painted = std::find(object.calls.begin(), object.calls.end(), "watermark") != object.calls.end();
    EXPECT_EQ(painted, row.painted) << row.name;
    // The argument 0 means a page's end, where the stamps go on the current page and no other is
    // started.
    EXPECT_EQ(std::find(object.calls.begin(), object.calls.end(), "StartPage"), object.calls.end()) << row.name;
  }
}

// The start of a document carries the address of the application's
// DOCINFOW pointer, as StartDocW hands it to the document events; its name
// is what the header and footer print.
TEST(DocEventStamp, TheDocumentNameComesFromTheStartDocBlock) {
  // Kept in a variable because the first row holds a pointer into it.
  const WString report = W("Quarterly report");
  struct Row {
    const char* name;
    bool info;         // a DOCINFOW at all
    LPCWSTR document;  // its name
    WString printed;
  };
  const Row rows[] = {
      {"named", true, report.c_str(), report},
      {"unnamed", true, nullptr, WString()},
      {"no document information", false, nullptr, WString()},
  };
  for (const Row& row : rows) {
    auto* model = new ottest::FakeDeviceModelMgr;
    // On in each row, so the rows differ only in what the start block carries.
    model->options["HFDocNameToPrint"] = "On";
    CStampingDocEvent object(model);
    DOCINFOW info{};
    info.cbSize = sizeof info;
    info.lpszDocName = row.document;
    // In the last row the block is there and has the right size, but the pointer in it is null.
    // That tries the check on the DOCINFOW pointer, not the one on the block.
    const DOCINFOW* address = row.info ? &info : nullptr;
    object.Dispatch(DOCUMENTEVENT_STARTDOC, nullptr, sizeof address, &address, 0, nullptr, nullptr);
    // The context was made when the document started; this call only refreshes it, and the name
    // has to survive that.
    Otui::HeaderFooterContext& context = object.HeaderFooter();
    context.FillForSending();
    EXPECT_EQ(WString(context.Record().documentName), row.printed) << row.name;
  }
}

}  // namespace

namespace {

// Answers devmode questions from the options map, so a test sets the paper by name and needs no
// real private devmode. The pointer given out is valid until that option changes.
class DevmodeModel : public ottest::FakeDeviceModelMgr {
 public:
  HRESULT GetOptionFromDevmode(const DEVMODEW*, DWORD, const char* feature, const char** option) override {
    const auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
};

// A PostScript object whose texts the test gives and whose blocks it keeps.
class CInjectingDocEvent : public Otui::CDocEventPS {
 public:
  explicit CInjectingDocEvent(DevmodeModel* model) : CDocEventPS(nullptr) {
    m_model.reset(model);
    m_modelOpen = true;
    m_modelReady = true;
    // A zeroed devmode is long enough for the size check in StampPostScriptPage but names no paper
    // dimensions, which sends it to the paper's own size.
    m_devmode.assign(sizeof(DEVMODEW), 0);
    reinterpret_cast<DEVMODEW*>(m_devmode.data())->dmSize = sizeof(DEVMODEW);
  }
  struct Block {
    INT32 continuation;
    WORD point, counter;
    std::string text;
  };
  int SendEscape(ULONG code, ULONG inSize, const void* in, ULONG, void*) override {
    if (code != Otpf::QMFESC_HEADERFOOTER) return 1;
    // 12 bytes of header, 65535 of text and one final zero, whatever the length of the piece
    // inside.
    EXPECT_EQ(inSize, 65548u);
    const auto* bytes = static_cast<const BYTE*>(in);
    Block block{};
    std::memcpy(&block.continuation, bytes, 4);
    DWORD version = 0;
    std::memcpy(&version, bytes + 4, 4);
    EXPECT_EQ(version, 0x10000u);
    std::memcpy(&block.point, bytes + 8, 2);
    std::memcpy(&block.counter, bytes + 10, 2);
    // The block carries no text length, so the text is read up to its first zero, or to 65535
    // bytes in a full block.
    block.text.assign(reinterpret_cast<const char*>(bytes + 12), strnlen(reinterpret_cast<const char*>(bytes + 12), 65535));
    blocks.push_back(block);
    return 1;
  }
  std::string EmitBackgroundWatermark(const Otui::WMJobParams& params) override {
    paper = {params.paperWidth, params.paperLength};
    area.assign(std::begin(params.imageableArea), std::end(params.imageableArea));
    return "bg";
  }
  std::pair<INT16, INT16> paper{};
  std::vector<INT32> area;
  std::string EmitWatermarkProcedure(const Otui::WMJobParams&) override { return "proc"; }
  // An empty text still makes one block, which is why the showpage point turns up on each page
  // below.
  std::string EmitForegroundWatermark(const Otui::WMJobParams&) override { return ""; }
  std::vector<Block> blocks;
};

TEST(DocEventPostScript, LongTextsGoInBlocks) {
  CInjectingDocEvent object(new DevmodeModel);
  struct Row {
    size_t length;
    std::vector<size_t> pieces;
  };
  // The lengths lie on the edges: a full block, one byte more, nothing, and exactly two blocks.
  // The last must not bring an empty third.
  const Row rows[] = {{65535, {65535}}, {65536, {65535, 1}}, {0, {0}}, {2 * 65535, {65535, 65535}}};
  for (const Row& row : rows) {
    object.blocks.clear();
    object.SendInjectionText(Otui::kInjectPageSetup, std::string(row.length, 'x'), 3);
    ASSERT_EQ(object.blocks.size(), row.pieces.size()) << row.length;
    for (size_t i = 0; i < row.pieces.size(); ++i) {
      EXPECT_EQ(object.blocks[i].text.size(), row.pieces[i]) << row.length;
      EXPECT_EQ(object.blocks[i].continuation, i == 0 ? 0 : 1);
      EXPECT_EQ(object.blocks[i].point, Otui::kInjectPageSetup);
      EXPECT_EQ(object.blocks[i].counter, 3);
    }
  }
}

TEST(DocEventPostScript, TheProcedureGoesOnEachDocumentsFirstPage) {
  auto* model = new DevmodeModel;
  model->wideOptions["wmName"] = u"Draft";
  model->options["PaperSize"] = "A4";
  // As a PPD measures them, up from the lower left corner: top, bottom,
  // right, left.
  model->optionAttributes[{"PaperSize", "A4", "ImageableArea"}] = {"293000", "4000", "206000", "4000"};
  model->optionAttributes[{"PaperSize", "A4", "PaperDimension"}] = {"210000", "297000"};
  CInjectingDocEvent object(model);
  std::vector<std::vector<WORD>> points;
  for (int document = 0; document < 2; ++document) {
    // Starting a document sets the page counter back to 0, so the second document gets the
    // procedure again.
    object.OnStartDocPre(0, nullptr, 0, nullptr);
    for (int page = 0; page < 2; ++page) {
      object.blocks.clear();
      object.OnStartPage(0, nullptr, 0, nullptr);
      std::vector<WORD> sent;
      for (const auto& block : object.blocks) sent.push_back(block.point);
      points.push_back(sent);
    }
  }
  // 102 is the page setup, 17 the document setup and 105 the point before showpage, in the order
  // StampPostScriptPage sends them.
  const std::vector<WORD> first = {102, 17, 105}, later = {102, 105};
  EXPECT_EQ(points, (std::vector<std::vector<WORD>>{first, later, first, later}));
  // A devmode without the paper's size: the paper's own, in tenths of a
  // millimetre; the area from the sheet's top left.
  EXPECT_EQ(object.paper, (std::pair<INT16, INT16>{2100, 2970}));
  // The top edge, 293000 up from the bottom of a 297000 sheet, becomes 4000 from the top, and the
  // bottom edge at 4000 becomes 293000.
  EXPECT_EQ(object.area, (std::vector<INT32>{4000, 4000, 206000, 293000}));
}

}  // namespace
