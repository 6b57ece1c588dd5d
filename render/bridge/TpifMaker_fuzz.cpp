// A special-pages value and a model's mappings, both from the input, give
// no ticket text, or one "tpif" root whose elements are balanced and all of
// the ticket's vocabulary.
//
// Input: byte 0 chooses the booklet flag and which mapping features exist,
// bytes 1 to 8 the codes the mappings answer, the rest is the value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "render/bridge/TpifMaker.h"
#include "tests/support/ModelDoubles.h"

namespace {

// One flag byte and eight code bytes. An input of exactly nine bytes leaves an empty value, which
// must give no ticket.
constexpr size_t kHead = 9;

// Aborts so that the fuzzer sees a crash; unlike assert, it also works in builds that define
// NDEBUG.
void Require(bool condition) {
  if (!condition) std::abort();
}

// The mapping of one base feature and its special-pages twin: two options
// whose "*Value:" codes come from the input.
void AddValueMapping(ottest::FakeDeviceModelMgr& model, const char* base, const char* special, uint8_t first,
                     uint8_t second) {
  model.AddFeature(base, {"One", "Two"});
  int index = 0;
  for (const char* option : {"One", "Two"}) {
    // If the input makes both codes equal, the map keeps only option "Two", which is loaded last.
    model.optionAttributes[{special, option, "*Value:"}] = {std::to_string(index == 0 ? first : second)};
    model.optionAttributes[{base, option, "*TPIFSyntax:"}] = {"keyword"};
    model.optionAttributes[{base, option, "*TPIFValue:"}] = {index == 0 ? "one" : "two"};
    ++index;
  }
}

// Options get consecutive codes from firstCode on. The sum is wider than a byte, so 255 is
// followed by 256, not 0.
void AddNames(ottest::FakeDeviceModelMgr& model, const char* feature, std::vector<std::string> options,
              uint8_t firstCode) {
  model.AddFeature(feature, options);
  for (size_t i = 0; i < options.size(); ++i)
    model.optionAttributes[{feature, options[i], "*Value:"}] = {std::to_string(firstCode + i)};
}

// Follows the tags with a stack of open names and ignores the text between them. This works
// because no value the model supplies contains an opening angle bracket, so each one found starts
// a tag.
void CheckTicket(const std::string& text) {
  static const std::set<std::string_view> kNames = {
      "tpif",         "job-template-attributes", "cover-front",  "cover-back",          "insert-sheet",
      "page-overrides", "value",                 "cover-type",   "insert-after-page-number",
      "insert-count", "input-documents",         "pages",        "lower-bound",         "upper-bound",
      "sides",        "media-col",               "media-type",   "media-color",         "media-size",
      "x-dimension",  "y-dimension"};
  constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  Require(text.compare(0, kDeclaration.size(), kDeclaration) == 0);
  std::vector<std::string> open;
  bool rootClosed = false;
  size_t pos = kDeclaration.size();
  while ((pos = text.find('<', pos)) != std::string::npos) {
    // Fails on a second root or on any tag after the first root has closed.
    Require(!rootClosed);
    const size_t end = text.find('>', pos);
    Require(end != std::string::npos);
    std::string_view tag(text.data() + pos + 1, end - pos - 1);
    const bool closing = !tag.empty() && tag[0] == '/';
    if (closing) tag.remove_prefix(1);
    // The name ends at the first blank, which cuts off attributes; without a blank the whole tag
    // is the name.
    const std::string name(tag.substr(0, tag.find(' ')));
    Require(kNames.count(name) != 0);
    if (closing) {
      Require(!open.empty() && open.back() == name);
      open.pop_back();
      rootClosed = open.empty();
    } else {
      // Compares two conditions at once: the outermost element must be "tpif", and "tpif" must not
      // appear further in.
      Require(open.empty() == (name == "tpif"));
      open.push_back(name);
    }
    pos = end + 1;
  }
  // Also catches a text that has only the declaration or that ends with elements open.
  Require(rootClosed);
  // Seven is the length of the root's end tag; not even a line break may follow it.
  Require(text.compare(text.size() - 7, 7, "</tpif>") == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHead) return 0;
  const uint8_t flags = data[0];
  const uint8_t* codes = data + 1;
  ottest::FakeDeviceModelMgr model;
  if (flags & 0x01) model.AddFeature("BookletLayout", {"On"});
  // Some code bytes serve two features: the first also numbers the paper sizes, the second the
  // inserter options and the third the insert positions.
  if (flags & 0x02) AddValueMapping(model, "CoverPrintingOptions", "CoverPrintingOptions", codes[0], codes[1]);
  if (flags & 0x04) AddValueMapping(model, "PaperType", "SPPaperType", codes[2], codes[3]);
  if (flags & 0x08) AddValueMapping(model, "PaperColor", "SPPaperColor", codes[4], codes[5]);
  if (flags & 0x10) AddValueMapping(model, "Duplex", "Duplex", codes[6], codes[7]);
  if (flags & 0x20) {
    // The three sizes reach different branches of the size writer: custom dimensions, a complete
    // pair, and a pair that breaks off after its comma.
    AddNames(model, "SPPaperSize", {"SpecifySize", "A4", "Odd"}, codes[0]);
    model.optionAttributes[{"SPPaperSize", "A4", "*TPIFSyntax:"}] = {"integer"};
    model.optionAttributes[{"SPPaperSize", "A4", "*TPIFValue:"}] = {"(21000,29700)"};
    model.optionAttributes[{"SPPaperSize", "Odd", "*TPIFSyntax:"}] = {"integer"};
    model.optionAttributes[{"SPPaperSize", "Odd", "*TPIFValue:"}] = {"(1,"};
  }
  if (flags & 0x40) AddNames(model, "SPTray8Inserter", {"Off", "On"}, codes[1]);
  if (flags & 0x80) AddNames(model, "InsertOptions", {"After", "Before"}, codes[2]);

  std::unique_ptr<Otrender::TpifTicket> holder;
  std::string text;
  const bool built = Otrender::TpifBuildBookletTicket(holder, &model, text, size - kHead, data + kHead);
  // The text starts empty and is only assigned on success, so a result that disagrees with it is
  // an error.
  Require(built == !text.empty());
  if (built) CheckTicket(text);
  return 0;
}
