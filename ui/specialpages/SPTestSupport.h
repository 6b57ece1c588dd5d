#pragma once
// For the special-pages tests: the row texts a sheet's resources give the
// table data manager, and elements made with a paper most tests share.

#include <memory>
#include <string>

#include <windows.h>
#include "ui/controls/ControlsTestSupport.h"
#include "ui/specialpages/SPElement.h"

namespace ottest {

// Display names and description strings of the special-pages rows.
inline void AddSpecialPageTexts(ControlsDataMgr& data) {
  data.displayNames = {
      {"InsertOptions.Before", W("Before")},
      {"CoverPrintingOptions.NoPrint", W("Blank")},
      {"CoverPrintingOptions.PrintBoth", W("Both sides")},
      {"SPTray8Inserter", W("Inserter")},
      {"SPPaperSize.A4", W("A4")},
      {"SPPaperSize.A3", W("A3")},
      {"SPPaperColor.White", W("White")},
      {"SPPaperColor.Custom01", W("Sky")},
      {"SPPaperType.Plain", W("Plain")},
      {"SPPaperType.Tab2", W("Tab 2")},
      {"SPPaperType.Custom03", W("Card")},
      {"ExceptionDuplex.DuplexLongEdge", W("Long edge")},
      {"Parentheses_Left", W("(")},
      {"Parentheses_Right", W(")")},
  };
  data.descriptionStrings = {
      {Otpf::kSPStringFrontCover, W("Front cover")},   {Otpf::kSPStringBackCover, W("Back cover")},
      {Otpf::kSPStringCoverType, W("Cover")},          {Otpf::kSPStringInsertQuantity, W("Sheets: ")},
      {Otpf::kSPStringInsertType, W("Insert")},        {Otpf::kSPStringExceptionType, W("Page range")},
      {Otpf::kSPStringCustomColor, W("Own colour: ")}, {Otpf::kSPStringCustomType, W("Own type: ")},
  };
}

// Covers, inserts and ranges on A4, white, plain paper unless a test says.
struct SpecialPagePaper {
  std::string size = "A4";
  std::string color = "White";
  std::string type = "Plain";
  std::string units = "Millimeter";
  LONG length = 2970;
  LONG width = 2100;
};

inline std::unique_ptr<Otpf::CSPElement> MakeCover(int kind, const std::string& coverOption,
                                                    const SpecialPagePaper& paper = {},
                                                    const std::string& printing = "PrintBoth",
                                                    const std::string& tray8 = "Off", int state = 0) {
  return std::make_unique<Otpf::CSP_CoverElement>(coverOption, paper.size, paper.color, paper.type, printing, tray8,
                                                  paper.units, paper.length, paper.width, kind, state);
}

inline std::unique_ptr<Otpf::CSPElement> MakeInsert(int page, const SpecialPagePaper& paper = {}, int quantity = 1,
                                                     const std::string& tray8 = "Off", int state = 0) {
  return std::make_unique<Otpf::CSP_InsertElement>(page == 0 ? "Before" : "After", paper.size, paper.color,
                                                   paper.type, tray8, paper.units, quantity, page, paper.length,
                                                   paper.width, state);
}

inline std::unique_ptr<Otpf::CSPElement> MakeException(int first, int last, const SpecialPagePaper& paper = {},
                                                        const std::string& duplex = "None") {
  auto element = std::make_unique<Otpf::CSP_ExceptionElement>(paper.size, paper.color, paper.type, paper.units,
                                                               paper.length, paper.width);
  element->SetDuplexOption(duplex);
  element->SetFirstPage(first);
  element->SetLastPage(last);
  return element;
}

}  // namespace ottest
