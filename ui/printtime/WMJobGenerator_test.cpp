// The PostScript core's watermark texts: which page and injection point
// carries the watermark, and the PostScript that places it on the sheet.

#include "ui/printtime/WMJobGenerator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ModelDoubles.h"

namespace {

using Otui::WMJobParams;

// The drawing code and the record come from the test.
class CScriptedGenerator : public Otui::CWMJobGenerator {
 public:
  // In these tests 0 stands for a text and 1 for a bitmap; the type decides whether the drawing
  // code may go into the shared procedure.
  explicit CScriptedGenerator(INT32 type) : m_type(type) {}
  bool LoadWatermark(Otpf::IDeviceModelMgr*, Otpf::WatermarkRecord& record) override {
    record.type = m_type;
    return true;
  }
  std::string GenerateWatermarkCode(Otpf::IDeviceModelMgr*, SIZE paper, const RECT& area, HANDLE,
                                    const DEVMODEW*) override {
    // Echoes the paper's width and the area's right edge in micrometres, so that an expected text
    // shows which sheet the code was asked for: "CODE 210000 206000" means the A4 document.
    return "CODE " + std::to_string(paper.cx) + " " + std::to_string(area.right) + "\r\n";
  }

 private:
  INT32 m_type;
};

// One-up A4 portrait at 600 dpi, a foreground text watermark, not repeated,
// neither turned nor mirrored; the imageable area 4 mm in from each edge.
class WatermarkPostScript : public ::testing::Test {
 protected:
  WatermarkPostScript() {
    m_model.wideOptions["wmName"] = u"Confidential";
    m_model.options = {{"MultipleUp", "None"},         {"wmRepeatOnWholePage", "Off"}, {"WatermarkOptions", "Foreground"},
                       {"EnableMixSizePrint", "False"}, {"ImageRotation", "Off"},       {"MirroringImage", "False"},
                       {"WatermarkFirstPageOnly", "Off"}};
  }
  // The page count per sheet is read during this call, so a test must change "MultipleUp" before
  // it asks for the parameters. The other options are looked up later, through the model pointer.
  WMJobParams Params(WORD page = 0, INT32 type = 0) {
    WMJobParams params;
    params.generator = std::make_unique<CScriptedGenerator>(type);
    params.model = &m_model;
    params.nupCount = Otui::GetNupCount(params);
    params.resolution = 600;
    params.landscape = m_landscape;
    params.paperLength = 2970;
    params.paperWidth = 2100;
    // At 600 dpi 4000 micrometres are 94.5 pixels, written as 94, and the area's 202000 by 289000
    // micrometres are 4771.7 by 6826.8 pixels: hence "94 94 4772 6827 rectclip".
    const INT32 area[4] = {4000, 4000, 206000, 293000};
    std::copy(std::begin(area), std::end(area), params.imageableArea);
    params.pageCounter = page;
    return params;
  }
  ottest::FakeDeviceModelMgr m_model;
  BYTE m_landscape = 0;
};

TEST_F(WatermarkPostScript, AOneUpPageCallsTheProcedureItsDocumentDefinesOnce) {
  // globaldict accepts composite values from global memory alone, so the procedure must be built
  // while global allocation is on. currentglobal leaves the former mode on the stack for the
  // closing setglobal.
  EXPECT_EQ(Otui::EmitWatermarkProcedure(Params()),
            "\r\ncurrentglobal true setglobal globaldict /DrawWatermark {\r\ngsave\r\nCODE 210000 206000\r\n"
            "grestore} put setglobal\r\n");
  EXPECT_EQ(Otui::EmitWatermarkProcedure(Params(1)), "");
  for (WORD page : {0, 1, 49}) {
    // PostScript's default origin is the lower left corner. "0 842 translate" moves it to the top
    // edge (297 mm are 841.9 points), the negative scale makes y count downwards, and 0.12 is 72
    // points over 600 pixels.
    EXPECT_EQ(Otui::EmitForegroundWatermark(Params(page)),
              "gsave\r\ninitclip\r\ninitmatrix\r\n0 842 translate\r\n0.12 -0.12 scale\r\n94 94 4772 6827 rectclip\r\n"
              "DrawWatermark\r\ngrestore\r\n");
    EXPECT_EQ(Otui::EmitBackgroundWatermark(Params(page)), "");
  }
  // Without a chosen watermark there is nothing to say.
  m_model.wideOptions["wmName"] = u"";
  EXPECT_EQ(Otui::EmitWatermarkProcedure(Params()), "");
  EXPECT_EQ(Otui::EmitForegroundWatermark(Params()), "");
}

TEST_F(WatermarkPostScript, ABackgroundGoesAtThePageSetupFromTheImageableCorner) {
  m_model.options["WatermarkOptions"] = "Background";
  // At the page setup the origin already lies at the imageable area's corner: "-94 -94 translate"
  // goes back to the sheet's corner, from which the clip is measured. There is no initmatrix here.
  EXPECT_EQ(Otui::EmitBackgroundWatermark(Params()),
            "gsave\r\n-94 -94 translate\r\n94 94 4772 6827 rectclip\r\nDrawWatermark\r\ngrestore\r\n");
  EXPECT_EQ(Otui::EmitForegroundWatermark(Params()), "");
  // The first page only.
  m_model.options["WatermarkFirstPageOnly"] = "On";
  EXPECT_NE(Otui::EmitBackgroundWatermark(Params(0)), "");
  EXPECT_EQ(Otui::EmitBackgroundWatermark(Params(1)), "");
}

TEST_F(WatermarkPostScript, SheetsOfSeveralPagesTurnAndRepeatAsTheirPagesLie) {
  struct Row {
    const char* name;
    const char* nup;
    const char* repeat;
    BYTE landscape;
    const char* transform;
  };
  // A 2-up sheet lies across its pages: the portrait row is turned by 90 degrees and its clip's
  // sides change places, 6827 by 4772, while the landscape row stands upright. The 4-up sheets lie
  // as their pages do, and without repetition they expect neither a reset nor a clip.
  const Row rows[] = {
      {"4-up portrait", "4Up", "Off", 0, "0 842 translate \r\n0.12 -0.12 scale\r\n"},
      {"4-up landscape", "4Up", "Off", 1, "90 rotate \r\n0.12 -0.12 scale\r\n"},
      {"2-up portrait over the sheet", "2Up", "On", 0,
       "initclip\r\ninitmatrix\r\n90 rotate \r\n0.12 -0.12 scale\r\n94 94 6827 4772 rectclip\r\n"},
      {"2-up landscape over the sheet", "2Up", "On", 1,
       "initclip\r\ninitmatrix\r\n0 842 translate \r\n0.12 -0.12 scale\r\n94 94 4772 6827 rectclip\r\n"},
  };
  for (const Row& row : rows) {
    m_model.options["MultipleUp"] = row.nup;
    m_model.options["wmRepeatOnWholePage"] = row.repeat;
    m_landscape = row.landscape;
    EXPECT_EQ(Otui::BuildWatermarkTransform(Params()), row.transform) << row.name;
  }
}

TEST_F(WatermarkPostScript, WhichPagesOfASheetCarryTheWatermark) {
  m_model.options["MultipleUp"] = "4Up";
  m_model.options["wmRepeatOnWholePage"] = "On";
  m_model.options["WatermarkOptions"] = "Background";
  std::vector<int> stamped;
  for (WORD page = 0; page < 10; ++page)
    if (!Otui::EmitBackgroundWatermark(Params(page)).empty()) stamped.push_back(page);
  // A background repeated over the sheet is drawn with the sheet's first page, where the counter
  // divides by 4. Drawn with a later page it would cover the pages already on the sheet.
  EXPECT_EQ(stamped, (std::vector<int>{0, 4, 8}));
  // A foreground on the first sheet only: its four pages, then none.
  m_model.options["WatermarkOptions"] = "Foreground";
  m_model.options["WatermarkFirstPageOnly"] = "On";
  stamped.clear();
  for (WORD page = 0; page < 10; ++page)
    if (!Otui::EmitForegroundWatermark(Params(page)).empty()) stamped.push_back(page);
  // On n-up sheets "first page only" means the first sheet: counters 0 to 3 belong to it, and page
  // 4 begins the next.
  EXPECT_EQ(stamped, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(WatermarkPostScript, MixedSizesAndBitmapsCarryTheirCodeOnEveryPage) {
  m_model.options["EnableMixSizePrint"] = "True";
  // A procedure defined once holds the layout of one paper, so with mixed sizes none is defined
  // and page 3 brings its own code. Although a foreground, it is then placed from the imageable
  // corner.
  EXPECT_EQ(Otui::EmitWatermarkProcedure(Params()), "");
  EXPECT_EQ(Otui::EmitForegroundWatermark(Params(3)),
            "gsave\r\n-94 -94 translate\r\n94 94 4772 6827 rectclip\r\n%%DrawWatermark\r\nCODE 210000 206000\r\n\r\n"
            "grestore\r\n");
  m_model.options["EnableMixSizePrint"] = "False";
  EXPECT_EQ(Otui::EmitWatermarkProcedure(Params(0, 1)), "");
  // A bitmap keeps the foreground's usual frame; its code stands where the procedure would be
  // called.
  EXPECT_EQ(Otui::EmitForegroundWatermark(Params(0, 1)),
            "gsave\r\ninitclip\r\ninitmatrix\r\n0 842 translate\r\n0.12 -0.12 scale\r\n94 94 4772 6827 rectclip\r\n"
            "CODE 210000 206000\r\n\r\ngrestore\r\n");
}

TEST_F(WatermarkPostScript, TurnedAndMirroredImagesTurnTheWatermarkWithThem) {
  m_model.options["ImageRotation"] = "On";
  m_model.options["MirroringImage"] = "True";
  // The half turn first moves the origin to the opposite corner, 4961 by 7016 pixels for 210 by
  // 297 mm. The mirroring then works in the turned frame, moving by the width before x changes its
  // sign. The operators act on the frame left by those before them, so their order matters.
  EXPECT_EQ(Otui::EmitSinglePageWatermark(Params()),
            "gsave\r\ninitclip\r\ninitmatrix\r\n0 842 translate\r\n0.12 -0.12 scale\r\n94 94 4772 6827 rectclip\r\n"
            "4961 7016 translate\r\n180 rotate\r\n4961 0 translate\r\n-1 1 scale\r\nDrawWatermark\r\ngrestore\r\n");
  // A portrait page keeps its image when only landscape ones are turned.
  m_model.options["ImageRotation"] = "Landscape";
  m_model.options["MirroringImage"] = "False";
  EXPECT_EQ(Otui::BuildWatermarkTransform(Params()), "-94 -94 translate\r\n94 94 4772 6827 rectclip\r\n");
}

TEST_F(WatermarkPostScript, OptionsAreComparedExactlyAndNUpCountsItsPages) {
  // The parameters point at the fixture's model, so the option added further down is visible
  // through this same object.
  const WMJobParams params = Params();
  EXPECT_TRUE(Otui::FeatureEquals(params, "MultipleUp", "None"));
  EXPECT_FALSE(Otui::FeatureEquals(params, "MultipleUp", "none"));
  EXPECT_FALSE(Otui::FeatureEquals(params, "NoSuchFeature", ""));
  m_model.options["Empty"] = "";
  EXPECT_FALSE(Otui::FeatureEquals(params, "Empty", ""));
  for (const auto& [option, count] : std::vector<std::pair<const char*, WORD>>{
           {"None", 1}, {"2Up", 2}, {"4Up", 4}, {"6Up", 6}, {"9Up", 9}, {"16Up", 16}, {"8Up", 1}}) {
    m_model.options["MultipleUp"] = option;
    // "8Up" is not among the recognised layouts and counts as one page.
    EXPECT_EQ(Otui::GetNupCount(Params()), count) << option;
  }
}

// A model that answers the devmode's options from its current ones, with
// A4 and A5 papers whose whole sheets print: 1 pixel is 100 micrometres at
// 254 dpi.
class COutputSheetModel : public ottest::FakeDeviceModelMgr {
 public:
  COutputSheetModel() {
    wideOptions["wmName"] = u"Confidential";
    options = {{"MultipleUp", "None"},         {"wmRepeatOnWholePage", "Off"}, {"WatermarkOptions", "Foreground"},
               {"EnableMixSizePrint", "False"}, {"ImageRotation", "Off"},       {"MirroringImage", "False"},
               {"PDLKind", "PS"},               {"PaperSize", "A4"},            {"FitToNewPage", "On"},
               {"OutputPaperSize", "A5"},       {"BookletLayout", "Off"}};
    Paper("A4", 400000, 600000);
    Paper("A5", 200000, 300000);
  }
  // Listed as the description lists them: top, bottom, right, left.
  void Paper(const std::string& name, LONG width, LONG height) {
    optionAttributes[{"PaperSize", name, "PaperDimension"}] = {std::to_string(width), std::to_string(height)};
    optionAttributes[{"PaperSize", name, "ImageableArea"}] = {std::to_string(height), "0", std::to_string(width), "0"};
  }
  // The pointer handed out leads into the option map and holds until that entry is changed or
  // erased. A feature missing from the map fails, which the booklet test uses to take an option
  // away.
  HRESULT GetOptionFromDevmode(const DEVMODEW*, DWORD, const char* feature, const char** option) override {
    const auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
};

class OutputSheet : public ::testing::Test {
 protected:
  WMJobParams Params(INT32 type = 0) {
    WMJobParams params;
    params.generator = std::make_unique<CScriptedGenerator>(type);
    params.model = &m_model;
    params.nupCount = Otui::GetNupCount(params);
    params.resolution = 254;
    params.devmode = &m_devmode;
    params.paperLength = 6000;
    params.paperWidth = 4000;
    const INT32 area[4] = {0, 0, 400000, 600000};
    std::copy(std::begin(area), std::end(area), params.imageableArea);
    params.printer = reinterpret_cast<HANDLE>(1);
    return params;
  }
  COutputSheetModel m_model;
  DEVMODEW m_devmode{};
};

TEST_F(OutputSheet, APageFittedToASmallerPaperIsClippedToItsSheetSeenAtThePagesScale) {
  ASSERT_TRUE(Otui::UsesOtherOutputSheet(Params()));
  EXPECT_EQ(Otui::GetOutputZoom(Params()), 50);
  // At 254 dpi the A5 sheet is 2000 by 3000 pixels. Seen from a page reduced to 50 percent that is
  // 4000 by 6000, exactly the page, so both translations are 0.
  EXPECT_EQ(Otui::EmitForegroundWatermark(Params()),
            "gsave\r\n0 0 4000 6000 rectclip\r\n0 0 translate\r\n0 0 translate \r\nDrawWatermark\r\n\r\ngrestore\r\n");
  // Repeated over the whole sheet: in the output sheet's own frame.
  m_model.options["wmRepeatOnWholePage"] = "On";
  m_model.options["WatermarkOptions"] = "Background";
  // Now the generator is given the output sheet, 200000 wide, and the scale of 2.00, which is 100
  // over 50, cancels the page's reduction.
  EXPECT_EQ(Otui::EmitBackgroundWatermark(Params()),
            "gsave\r\n0 0 4000 6000 rectclip\r\n0 0 translate\r\n2.00 2.00 scale\r\nCODE 200000 200000\r\n\r\n"
            "grestore\r\n");
  // A bitmap belongs to the document page.
  m_model.options["wmRepeatOnWholePage"] = "Off";
  // The argument is the watermark's type here, not a page counter as in the other fixture.
  EXPECT_EQ(Otui::EmitBackgroundWatermark(Params(1)),
            "gsave\r\n0 0 4000 6000 rectclip\r\n0 0 translate\r\n0 0 translate \r\nCODE 400000 400000\r\n\r\n"
            "grestore\r\n");
}

TEST_F(OutputSheet, AReductionCentresTheSheetOnThePage) {
  // 40 percent: the A5 sheet is larger than the page at the page's scale.
  m_model.Paper("A4", 500000, 750000);
  m_model.Paper("A5", 200000, 300000);
  WMJobParams params = Params();
  // The zoom comes from the model's papers, 200000 over 500000, and not from these two values,
  // which would give 50 percent. They supply the page's own 4000 by 6000 pixels.
  params.paperWidth = 4000;
  params.paperLength = 6000;
  ASSERT_EQ(Otui::GetOutputZoom(params), 40);
  // 2000 by 3000 pixels at 40 percent are 5000 by 7500 in the page's scale. That is 1000 and 1500
  // more than the page, and half of it on either side gives -500 and -750.
  EXPECT_EQ(Otui::EmitOutputSheetWatermark(params),
            "gsave\r\n-500 -750 5000 7500 rectclip\r\n0 0 translate\r\n0 0 translate \r\nDrawWatermark\r\n\r\n"
            "grestore\r\n");
}

TEST_F(OutputSheet, ThePageKeepsItsUsualBlockWhereNoOtherSheetCanBePlaced) {
  // 600 mm are 1700.8 points, rounded to 1701, and 72 over 254 is 0.283, written with two
  // decimals.
  const std::string usual =
      "gsave\r\ninitclip\r\ninitmatrix\r\n0 1701 translate\r\n0.28 -0.28 scale\r\n0 0 4000 6000 rectclip\r\n"
      "DrawWatermark\r\ngrestore\r\n";
  struct Row {
    const char* name;
    std::function<void(COutputSheetModel&)> change;
  };
  const Row rows[] = {
      {"the output paper is the paper", [](COutputSheetModel& m) { m.options["OutputPaperSize"] = "A4"; }},
      {"it follows the paper", [](COutputSheetModel& m) { m.options["OutputPaperSize"] = "SameAsPaperSize"; }},
      {"not fitted", [](COutputSheetModel& m) { m.options["FitToNewPage"] = "Off"; }},
      {"several pages a sheet", [](COutputSheetModel& m) { m.options["MultipleUp"] = "2Up"; }},
      {"no zoom", [](COutputSheetModel& m) { m.Paper("A5", 0, 0); }},
      {"an output area that cannot be read",
       [](COutputSheetModel& m) { m.optionAttributes.erase({"PaperSize", "A5", "ImageableArea"}); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Assigning to the member undoes the previous row's change. The row's own change has to come
    // before Params, which reads the page count.
    m_model = COutputSheetModel();
    row.change(m_model);
    const WMJobParams params = Params();
    // An n-up sheet has a different text from the usual one, so this row checks the decision
    // alone.
    if (params.nupCount != 1) {
      EXPECT_FALSE(Otui::UsesOtherOutputSheet(params));
      continue;
    }
    EXPECT_EQ(Otui::EmitForegroundWatermark(params), usual);
  }
}

TEST_F(OutputSheet, ABookletsSheetIsItsSignaturePaper) {
  // With fitting off, the booklet is the one remaining reason for another sheet.
  m_model.options["FitToNewPage"] = "Off";
  m_model.options["BookletLayout"] = "On";
  m_model.options["BookletOutputPaperSize"] = "A5";
  std::string paper;
  ASSERT_TRUE(Otui::GetBookletSheetPaper(Params(), paper));
  EXPECT_EQ(paper, "A5");
  EXPECT_TRUE(Otui::UsesOtherOutputSheet(Params()));
  m_model.options.erase("BookletOutputPaperSize");
  EXPECT_FALSE(Otui::GetBookletSheetPaper(Params(), paper));
  EXPECT_FALSE(Otui::UsesOtherOutputSheet(Params()));
}

}  // namespace
