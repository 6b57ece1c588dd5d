/*
 * Builds special-pages elements in memory and a data manager that keeps a job's stored list as
 * plain bytes. The Make functions hand over ownership of an element, ready for a list's
 * PlaceElement. SpecialPagesDataMgr fills both itself and the fake model manager with texts,
 * options and numbers while it is constructed. After that a store replaces summary as a whole, and
 * a read returns it through the usual calls for the size and then the data.
 */
#pragma once
// For the special-pages tests: the row texts a sheet's resources give the
// table data manager, and elements made with a paper most tests share.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>
#include "ui/controls/ControlsTestSupport.h"
#include "ui/specialpages/SPElement.h"

namespace ottest {

// Display names and description strings of the special-pages rows.
inline void AddSpecialPageTexts(ControlsDataMgr& data) {
  // Assigns the whole map, so any names set earlier are lost; further names must be added after
  // this call, as the SpecialPagesDataMgr constructor does. The same goes for the description
  // strings below.
  data.displayNames = {
      {"InsertOptions.Before", W("Before")},
      {"CoverPrintingOptions.Blank", W("Blank")},
      {"CoverPrintingOptions.Both", W("Both sides")},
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
  // Being the first member, the size can be given alone: SpecialPagePaper{"A3"} keeps the other
  // defaults. Length and width do not follow it and stay 2970 by 2100.
  std::string size = "A4";
  std::string color = "White";
  std::string type = "Plain";
  std::string units = "Millimeter";
  LONG length = 2970;
  LONG width = 2100;
};

inline std::unique_ptr<Otpf::CSPElement> MakeCover(int kind, const std::string& coverOption,
                                                    const SpecialPagePaper& paper = {},
                                                    const std::string& printing = "Both",
                                                    const std::string& tray8 = "Off", int state = 0) {
  // kind says which cover this element is, while coverOption is the setting for the covers
  // together, so both elements of a pair are made with "Both". The printing default of "Both" is a
  // separate matter, the printed sides.
  return std::make_unique<Otpf::CSP_CoverElement>(coverOption, paper.size, paper.color, paper.type, printing, tray8,
                                                  paper.units, paper.length, paper.width, kind, state);
}

inline std::unique_ptr<Otpf::CSPElement> MakeInsert(int page, const SpecialPagePaper& paper = {}, int quantity = 1,
                                                     const std::string& tray8 = "Off", int state = 0) {
  // Page 0 stands for an insert before the first page; MakeInsert(3) gives "After" with page 3.
  return std::make_unique<Otpf::CSP_InsertElement>(page == 0 ? "Before" : "After", paper.size, paper.color,
                                                   paper.type, tray8, paper.units, quantity, page, paper.length,
                                                   paper.width, state);
}

inline std::unique_ptr<Otpf::CSPElement> MakeException(int first, int last, const SpecialPagePaper& paper = {},
                                                        const std::string& duplex = "None") {
  // The constructor takes just the paper. The pages must be set before the element goes into a
  // list, because PlaceElement sorts it by its first page at that moment.
  auto element = std::make_unique<Otpf::CSP_ExceptionElement>(paper.size, paper.color, paper.type, paper.units,
                                                               paper.length, paper.width);
  element->SetDuplexOption(duplex);
  element->SetFirstPage(first);
  element->SetLastPage(last);
  return element;
}

// A data manager that also keeps "SpecialPagesSummary" and answers the
// "*Value:" numbers of the special-pages options as the sample
// MultiOffice 6500 gives them.
class SpecialPagesDataMgr : public ControlsDataMgr {
 public:
  // The manager is written to right here, so it must already be constructed and not null.
  explicit SpecialPagesDataMgr(FakeDeviceModelMgr* manager) : ControlsDataMgr(manager) {
    AddSpecialPageTexts(*this);
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, int>>>> numbered = {
        {"CoverOptions", {{"None", 0}, {"FrontOnly", 1}, {"BackOnly", 2}, {"Both", 3}, {"BothDifferent", 4}}},
        {"SPPaperSize", {{"A3", 8}, {"A4", 9}, {"Letter", 1}}},
        {"SPPaperSize2nd", {{"A3", 8}, {"A4", 9}, {"Letter", 1}}},
        {"SPPaperColor", {{"Auto", 0}, {"White", 1}, {"Blue", 2}}},
        {"SPPaperColor2nd", {{"Auto", 0}, {"White", 1}, {"Blue", 2}}},
        {"SPPaperType", {{"Plain", 0}, {"Recycled", 1}, {"Thick1", 2}}},
        {"SPPaperType2nd", {{"Plain", 0}, {"Recycled", 1}, {"Thick1", 2}}},
        {"CoverPrintingOptions", {{"Blank", 0}, {"Front", 1}, {"Back", 2}, {"Both", 3}}},
        {"BackCoverPrintingOptions", {{"Blank", 0}, {"Front", 1}, {"Back", 2}, {"Both", 3}}},
        {"InsertOptions", {{"After", 0}, {"Before", 1}}},
        {"ExceptionDuplex", {{"None", 255}, {"OneSided", 0}, {"DuplexLongEdge", 1}}},
        {"SPTray8Inserter", {{"Off", 0}, {"On", 1}}},
        {"SPTray8Inserter2nd", {{"Off", 0}, {"On", 1}}},
        {"Units", {{"Millimeter", 1}, {"Inches", 2}}},
    };
    // Each number is kept as text under feature, option and "*Value:", so "SPPaperSize" with "A4"
    // answers "9". The option names are gathered on the way and registered with the feature.
    for (const auto& [feature, options] : numbered) {
      std::vector<std::string> names;
      for (const auto& [option, value] : options) {
        names.push_back(option);
        manager->optionAttributes[{feature, option, "*Value:"}] = {std::to_string(value)};
      }
      manager->AddFeature(feature, names);
    }
    // The first paper set: A4, white, plain, as most tests use it.
    manager->options["SPPaperSize"] = "A4";
    manager->options["SPPaperColor"] = "White";
    displayNames["SPPaperColor.Blue"] = W("Blue");
    displayNames["SPPaperType.Recycled"] = W("Recycled");
    displayNames["SPPaperSize.Letter"] = W("Letter");
    // The measures and the quantity match the defaults of SpecialPagePaper and MakeInsert.
    numbers["SPCustomPageLength"] = 2970;
    numbers["SPCustomPageWidth"] = 2100;
    numbers["SPCustomPageLength2nd"] = 2970;
    numbers["SPCustomPageWidth2nd"] = 2100;
    numbers["InsertQuantity"] = 1;
  }

  HRESULT GetBinaryValue(const char* feature, BYTE* buffer, DWORD* size) override {
    if (std::string(feature) != "SpecialPagesSummary" || size == nullptr) return E_FAIL;
    // A null buffer asks for the size and succeeds. A short one fails but still learns the size:
    // with 100 bytes stored and room for 40, size becomes 100 and nothing is copied.
    if (buffer == nullptr || *size < summary.size()) {
      *size = static_cast<DWORD>(summary.size());
      return buffer == nullptr ? S_OK : HRESULT_FROM_WIN32(ERROR_MORE_DATA);
    }
    std::copy(summary.begin(), summary.end(), buffer);
    *size = static_cast<DWORD>(summary.size());
    return S_OK;
  }
  HRESULT SetBinaryValue(const char* feature, const BYTE* data, DWORD size) override {
    if (std::string(feature) != "SpecialPagesSummary") return E_FAIL;
    summary.assign(data, data + size);
    return S_OK;
  }

  // Empty until the first store, which lets a test tell whether one took place.
  std::vector<BYTE> summary;
};

}  // namespace ottest
