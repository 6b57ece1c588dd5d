/*
 * Models the special pages of a print job and turns their option keywords into the texts of a list
 * row. The base class keeps the paper settings, kind and item state, and answers slots it has no
 * field for with empty text or -1; the derived classes add fields and override the slots they
 * fill. Row texts are built on each call from the fields and the data manager passed in, which no
 * element stores, so they follow the current names and feature states. The kinds share
 * GetMediaText for describing paper and HasSamePaper for comparing it.
 */
#include "ui/specialpages/SPElement.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "pf/common/TextHelpers.h"
#include "pf/model/DataQueries.h"

namespace Otpf {

namespace {

constexpr char kSPCustomSizeOption[] = "SpecifySize";
// The one feature state that keeps the inserter's name out of the paper text.
constexpr DWORD kSPStateHidden = 10;

// A failed lookup gives empty text, and clearing drops whatever the call may have left in the
// output. A missing string thus blanks its part of the row and the rest is still built. The data
// manager is used unchecked, so it must not be null.
WString SPDescriptionString(IDataMgr* dataMgr, UINT id) {
  WString text;
  if (!dataMgr->LoadDescriptionString(id, text)) text.clear();
  return text;
}

WString SPOptionName(IDataMgr* dataMgr, const std::string& feature, const std::string& option) {
  WString name;
  if (!GetOptionDisplayNameString(*dataMgr, feature, option, name)) name.clear();
  return name;
}

WString SPFeatureName(IDataMgr* dataMgr, const std::string& feature) {
  WString name;
  if (!GetFeatureDisplayNameString(*dataMgr, feature, name)) name.clear();
  return name;
}

WString SPDecimal(int value) { return Utf8ToWide(IntToString(value)); }

// Matches the word anywhere in the keyword and heeds case: "Custom01" matches, "custom01" does
// not.
bool SPContainsCustom(const std::string& keyword) { return keyword.find("Custom") != std::string::npos; }

// Hundredths of an inch from tenths of a millimetre, to the nearest.
LONG SPTenthMmToHundredthInch(LONG tenthMm) {
  // The first division keeps one digit more than needed; adding 5 and dividing by 10 then rounds
  // it away. 1000 tenths give 1000000 / 254 = 3937, plus 5 is 3942, and a tenth of that is 394, or
  // 3.94 inches. Rounding the magnitude and restoring the sign afterwards makes -2159 give -850,
  // the mirror of 2159.
  const LONG hundredths = (std::labs(tenthMm) * 1000 / 254 + 5) / 10;
  return tenthMm < 0 ? -hundredths : hundredths;
}

std::string SPFormatSizeValue(const char* format, double value) {
  char text[257];
  // snprintf reports an error as a negative count, and the buffer is then ignored. Output beyond
  // 256 characters would be cut at the buffer's end.
  const int written = std::snprintf(text, sizeof(text), format, value);
  return written > 0 ? std::string(text) : std::string();
}

// The inserter's name stands for the paper when the sheets come from the
// tray-8 inserter and the description shows that choice.
bool SPShowsInserter(IDataMgr* dataMgr, const std::string& tray8Inserter) {
  // The keyword is tested first, so the feature state is looked up only when the option is "On".
  return tray8Inserter == "On" && dataMgr->GetFeatureState("SPTray8Inserter") != kSPStateHidden;
}

}  // namespace

CSPElement::CSPElement(std::string paperSize, std::string paperColor, std::string paperType, std::string units,
                       LONG customLength, LONG customWidth, int kind, int itemState)
    : m_paperSize(std::move(paperSize)), m_paperColor(std::move(paperColor)), m_paperType(std::move(paperType)),
      m_units(std::move(units)), m_customLength(customLength), m_customWidth(customWidth), m_kind(kind),
      m_itemState(itemState) {}

CSPElement::~CSPElement() = default;

int CSPElement::GetKind() const { return m_kind; }
// Slots without a base field read as empty or -1, so code with a CSPElement pointer can ask any
// kind for any setting without a cast. A derived class that stores such a setting has to override
// the getter, or the value stays unseen through the base.
std::string CSPElement::GetCoverOption() const { return {}; }
std::string CSPElement::GetPaperSize() const { return m_paperSize; }
std::string CSPElement::GetPaperColor() const { return m_paperColor; }
std::string CSPElement::GetPaperType() const { return m_paperType; }
std::string CSPElement::GetPrintingOptions() const { return {}; }
std::string CSPElement::GetInsertOption() const { return {}; }
std::string CSPElement::GetDuplexOption() const { return {}; }
std::string CSPElement::GetTray8Inserter() const { return {}; }
LONG CSPElement::GetCustomLength() const { return m_customLength; }
LONG CSPElement::GetCustomWidth() const { return m_customWidth; }
std::string CSPElement::GetUnits() const { return m_units; }
int CSPElement::GetQuantity() const { return -1; }
int CSPElement::GetPageNumber() const { return -1; }
int CSPElement::GetFirstPage() const { return -1; }
int CSPElement::GetLastPage() const { return -1; }
WString CSPElement::GetPageText(IDataMgr*) const { return {}; }
WString CSPElement::GetTypeText(IDataMgr*) const { return {}; }
WString CSPElement::GetPaperText(IDataMgr*) const { return {}; }
int CSPElement::GetItemState() const { return m_itemState; }
void CSPElement::SetItemState(int state) { m_itemState = state; }
// Setting a slot the kind lacks is silently ignored; a caller that must know whether it took
// effect has to read the value back.
void CSPElement::SetFirstPage(int) {}
void CSPElement::SetLastPage(int) {}
void CSPElement::SetPageNumber(int) {}
void CSPElement::SetQuantity(int) {}
void CSPElement::SetPaperSize(const std::string& size) { m_paperSize = size; }
void CSPElement::SetPaperColor(const std::string& color) { m_paperColor = color; }
void CSPElement::SetPaperType(const std::string& type) { m_paperType = type; }
void CSPElement::SetDuplexOption(const std::string&) {}
void CSPElement::SetPrintingOptions(const std::string&) {}
void CSPElement::SetInsertOption(const std::string&) {}
void CSPElement::SetTray8Inserter(const std::string&) {}
void CSPElement::SetCustomLength(LONG length) { m_customLength = length; }
void CSPElement::SetCustomWidth(LONG width) { m_customWidth = width; }
// No derived class overrides this, so other units need a newly constructed element.
void CSPElement::SetUnits(const std::string&) {}
// A kind that does not override this counts as different from everything, even from itself.
bool CSPElement::IsDifferentFrom(const CSPElement*) const { return true; }

// Custom width and length count even when the size is a named one, so two elements on A4 with
// different stored dimensions do not have the same paper.
bool CSPElement::HasSamePaper(const CSPElement& other) const {
  return GetPaperSize() == other.GetPaperSize() && GetPaperColor() == other.GetPaperColor() &&
         GetPaperType() == other.GetPaperType() && GetUnits() == other.GetUnits() &&
         GetCustomLength() == other.GetCustomLength() && GetCustomWidth() == other.GetCustomWidth();
}

WString CSPElement::GetMediaText(IDataMgr* dataMgr) const {
  // Mind the argument order: the formatter takes width before length, while the constructors take
  // length before width. Both are LONG, so a swap would compile unnoticed.
  WString text = GetPaperSize() != kSPCustomSizeOption
                     ? SPOptionName(dataMgr, "SPPaperSize", GetPaperSize())
                     : FormatCustomSize(GetCustomWidth(), GetCustomLength(), GetUnits(), dataMgr);
  text += W(", ");
  // A custom colour or type gets a prefix ahead of its name, as in "Own colour: Sky". The
  // separators are added whatever the parts yield, so a size in unknown units leaves ", White,
  // Plain".
  if (SPContainsCustom(GetPaperColor())) text += SPDescriptionString(dataMgr, kSPStringCustomColor);
  text += SPOptionName(dataMgr, "SPPaperColor", GetPaperColor());
  text += W(", ");
  if (SPContainsCustom(GetPaperType())) text += SPDescriptionString(dataMgr, kSPStringCustomType);
  text += SPOptionName(dataMgr, "SPPaperType", GetPaperType());
  text += MakeTabNumberSuffix(dataMgr, GetPaperType());
  return text;
}

WString CSPElement::FormatCustomSize(LONG width, LONG length, const std::string& units, IDataMgr* dataMgr) {
  WString separator;
  // An unreadable or empty option falls back to a dot, so the digits on either side of the decimal
  // point do not run together.
  if (FAILED(GetOptionWide(*dataMgr, "DecimalComma", separator)) || separator.empty()) separator = W(".");
  const char* format = nullptr;
  const char* unitText = nullptr;
  // A double, so that the divisions below keep the fraction: 850 / 100 gives 8.5, not 8.
  double divisor = 1;
  // Sizes arrive in tenths of a millimetre. Millimetres need only the division by 10; inches are
  // first turned into whole hundredths, so 2794 becomes 1100 and prints as 11.00.
  if (units == "Millimeter") {
    format = "%.1f", unitText = "mm", divisor = 10;
  } else if (units == "Inches") {
    format = "%.2f", unitText = "Inches", divisor = 100;
    width = SPTenthMmToHundredthInch(width);
    length = SPTenthMmToHundredthInch(length);
  } else if (units == "Point") {
    format = "%.0f", unitText = "Points", divisor = 1;
    width = TenthMmToPoints(width);
    length = TenthMmToPoints(length);
  } else {
    return {};
  }
  WString widthText = Utf8ToWide(SPFormatSizeValue(format, width / divisor));
  // The width's point is replaced before the numbers are joined, because the rfind below reaches
  // only the last dot. With a comma, "210.0" becomes "210,0", and in "210,0 x 297.0 mm" the
  // remaining dot belongs to the length. The unit names hold no dot, so the search cannot hit
  // them.
  if (const size_t dot = widthText.find(u'.'); dot != WString::npos) widthText.replace(dot, 1, separator);
  WString result = widthText + W(" x ") + Utf8ToWide(SPFormatSizeValue(format, length / divisor)) + W(" ") +
                   Utf8ToWide(unitText);
  if (const size_t dot = result.rfind(u'.'); dot != WString::npos) result.replace(dot, 1, separator);
  return result;
}

WString CSPElement::MakeTabNumberSuffix(IDataMgr* dataMgr, const std::string& paperType) {
  // Whole keywords are compared, so "Tab5" or "tab1" gets no suffix. A further tab type has to be
  // listed here before its number shows.
  static constexpr std::string_view kTabTypes[] = {"Tab1", "Tab2", "Tab3", "Tab4", "Tab1Exception", "Tab2Exception"};
  bool tab = false;
  for (std::string_view type : kTabTypes) tab = tab || paperType == type;
  if (!tab) return {};
  LONG number = 0;
  // The number comes from the data manager, not from the element, so two tab elements described
  // under the same settings show the same one. A failed read shows as "(0)".
  if (FAILED(GetOptionInt(*dataMgr, "NumberInSequence", number))) number = 0;
  return SPFeatureName(dataMgr, "Parentheses_Left") + SPDecimal(number) + SPFeatureName(dataMgr, "Parentheses_Right");
}

// Covers.

CSP_CoverElement::CSP_CoverElement(std::string coverOption, std::string paperSize, std::string paperColor,
                                   std::string paperType, std::string printingOptions, std::string tray8Inserter,
                                   std::string units, LONG customLength, LONG customWidth, int kind, int itemState)
    : CSPElement(std::move(paperSize), std::move(paperColor), std::move(paperType), std::move(units), customLength,
                 customWidth, kind, itemState),
      m_coverOption(std::move(coverOption)), m_printingOptions(std::move(printingOptions)),
      m_tray8Inserter(std::move(tray8Inserter)) {}

std::string CSP_CoverElement::GetCoverOption() const { return m_coverOption; }
std::string CSP_CoverElement::GetPrintingOptions() const { return m_printingOptions; }
std::string CSP_CoverElement::GetTray8Inserter() const { return m_tray8Inserter; }
void CSP_CoverElement::SetPrintingOptions(const std::string& option) { m_printingOptions = option; }
void CSP_CoverElement::SetTray8Inserter(const std::string& option) { m_tray8Inserter = option; }
void CSP_CoverElement::SetCoverOption(const std::string& option) { m_coverOption = option; }

WString CSP_CoverElement::GetPageText(IDataMgr* dataMgr) const {
  // Any kind but the front cover reads as a back cover, so the constructor has to be given one of
  // the two cover kinds.
  return SPDescriptionString(dataMgr, GetKind() == kSPFrontCover ? kSPStringFrontCover : kSPStringBackCover);
}

WString CSP_CoverElement::GetTypeText(IDataMgr* dataMgr) const {
  return SPDescriptionString(dataMgr, kSPStringCoverType);
}

// A back cover is shown through the first paper set's features too.
WString CSP_CoverElement::GetPaperText(IDataMgr* dataMgr) const {
  WString text = SPOptionName(dataMgr, "CoverPrintingOptions", m_printingOptions) + W("; ");
  // The early return leaves size, colour and type out of the text, but the element keeps them and
  // IsDifferentFrom still compares them.
  if (SPShowsInserter(dataMgr, m_tray8Inserter)) return text + SPFeatureName(dataMgr, "SPTray8Inserter");
  return text + GetMediaText(dataMgr);
}

bool CSP_CoverElement::IsDifferentFrom(const CSPElement* other) const {
  // The null test has to come first, as the rest dereferences the pointer. The kind tells front
  // from back covers, which share this class; the other settings are read through base getters, so
  // no cast is needed.
  return other == nullptr || other->GetKind() != GetKind() || other->GetCoverOption() != m_coverOption ||
         other->GetPrintingOptions() != m_printingOptions || other->GetTray8Inserter() != m_tray8Inserter ||
         !HasSamePaper(*other);
}

// Copying the concrete class keeps the derived fields, which a copy made as the base would lose.
std::unique_ptr<CSPElement> CSP_CoverElement::Clone() const { return std::make_unique<CSP_CoverElement>(*this); }

// Inserts.

CSP_InsertElement::CSP_InsertElement(std::string insertOption, std::string paperSize, std::string paperColor,
                                     std::string paperType, std::string tray8Inserter, std::string units,
                                     int quantity, int pageNumber, LONG customLength, LONG customWidth,
                                     int itemState)
    : CSPElement(std::move(paperSize), std::move(paperColor), std::move(paperType), std::move(units), customLength,
                 customWidth, kSPInsert, itemState),
      m_insertOption(std::move(insertOption)), m_tray8Inserter(std::move(tray8Inserter)), m_quantity(quantity),
      m_pageNumber(pageNumber) {}

std::string CSP_InsertElement::GetInsertOption() const { return m_insertOption; }
std::string CSP_InsertElement::GetTray8Inserter() const { return m_tray8Inserter; }
int CSP_InsertElement::GetQuantity() const { return m_quantity; }
int CSP_InsertElement::GetPageNumber() const { return m_pageNumber; }
// Answers with the insert's page, so code that reads first pages handles inserts and ranges alike.
// SetFirstPage is not overridden: the page changes only through SetPageNumber.
int CSP_InsertElement::GetFirstPage() const { return m_pageNumber; }
void CSP_InsertElement::SetPageNumber(int page) { m_pageNumber = page; }
void CSP_InsertElement::SetQuantity(int quantity) { m_quantity = quantity; }
void CSP_InsertElement::SetInsertOption(const std::string& option) { m_insertOption = option; }
void CSP_InsertElement::SetTray8Inserter(const std::string& option) { m_tray8Inserter = option; }

WString CSP_InsertElement::GetPageText(IDataMgr* dataMgr) const {
  // Pages count from 1; 0 or less shows the name of the "Before" option. The number alone decides,
  // not m_insertOption, so code that moves an insert has to keep the two in step.
  return m_pageNumber >= 1 ? SPDecimal(m_pageNumber) : SPOptionName(dataMgr, "InsertOptions", "Before");
}

WString CSP_InsertElement::GetTypeText(IDataMgr* dataMgr) const {
  return SPDescriptionString(dataMgr, kSPStringInsertType);
}

WString CSP_InsertElement::GetPaperText(IDataMgr* dataMgr) const {
  WString text = SPDescriptionString(dataMgr, kSPStringInsertQuantity) + SPDecimal(m_quantity) + W("; ");
  if (SPShowsInserter(dataMgr, m_tray8Inserter)) return text + SPFeatureName(dataMgr, "SPTray8Inserter");
  return text + GetMediaText(dataMgr);
}

bool CSP_InsertElement::IsDifferentFrom(const CSPElement* other) const {
  return other == nullptr || other->GetKind() != GetKind() || other->GetInsertOption() != m_insertOption ||
         other->GetTray8Inserter() != m_tray8Inserter || other->GetQuantity() != m_quantity ||
         other->GetPageNumber() != m_pageNumber || !HasSamePaper(*other);
}

std::unique_ptr<CSPElement> CSP_InsertElement::Clone() const { return std::make_unique<CSP_InsertElement>(*this); }

// Exception ranges.

CSP_ExceptionElement::CSP_ExceptionElement(std::string paperSize, std::string paperColor, std::string paperType,
                                           std::string units, LONG customLength, LONG customWidth)
    : CSPElement(std::move(paperSize), std::move(paperColor), std::move(paperType), std::move(units), customLength,
                 customWidth, kSPException, 0) {}

std::string CSP_ExceptionElement::GetDuplexOption() const { return m_duplexOption; }
int CSP_ExceptionElement::GetFirstPage() const { return m_firstPage; }
int CSP_ExceptionElement::GetLastPage() const { return m_lastPage; }
// Pages are stored unchecked and start as 0, so a new range needs both ends set before its row is
// shown.
void CSP_ExceptionElement::SetFirstPage(int page) { m_firstPage = page; }
void CSP_ExceptionElement::SetLastPage(int page) { m_lastPage = page; }
void CSP_ExceptionElement::SetDuplexOption(const std::string& option) { m_duplexOption = option; }

WString CSP_ExceptionElement::GetPageText(IDataMgr*) const {
  WString text = SPDecimal(m_firstPage);
  // A last page equal to the first, or below it, is left out: 5 and 5 give "5", 5 and 9 give
  // "5-9".
  if (m_firstPage < m_lastPage) text += W("-") + SPDecimal(m_lastPage);
  return text;
}

WString CSP_ExceptionElement::GetTypeText(IDataMgr* dataMgr) const {
  return SPDescriptionString(dataMgr, kSPStringExceptionType);
}

// An exception that keeps the job's duplex setting says nothing of it.
WString CSP_ExceptionElement::GetPaperText(IDataMgr* dataMgr) const {
  WString text = GetMediaText(dataMgr);
  // Only the exact keyword "None" drops the duplex part; any other value is looked up and put in
  // front, as in "Long edge; A4, White, Plain".
  if (m_duplexOption != "None") text = SPOptionName(dataMgr, "ExceptionDuplex", m_duplexOption) + W("; ") + text;
  return text;
}

bool CSP_ExceptionElement::IsDifferentFrom(const CSPElement* other) const {
  return other == nullptr || other->GetKind() != GetKind() || other->GetDuplexOption() != m_duplexOption ||
         other->GetFirstPage() != m_firstPage || other->GetLastPage() != m_lastPage || !HasSamePaper(*other);
}

std::unique_ptr<CSPElement> CSP_ExceptionElement::Clone() const {
  return std::make_unique<CSP_ExceptionElement>(*this);
}

}  // namespace Otpf
