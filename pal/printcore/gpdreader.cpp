// The GPD subset that the sample family's Unidrv descriptions use: features
// and options with their names, resource ids and defaults, the paper
// geometry, the master units and the two kinds of constraints. A keyword
// outside the subset is refused with its line, so a description that needs
// more is noticed rather than half read.
//
//   *% comment
//   *MasterUnits: PAIR(1200, 1200)
//   *Feature: PaperSize
//   {
//       *rcNameID: =PAPER_SIZE_DISPLAY
//       *DefaultOption: A4
//       *Option: A4
//       {
//           *PageDimensions: PAIR(9921, 14031)
//           *Constraints: LIST(MediaType.TRANSPARENCY)
//       }
//   }
//   *InvalidCombination: LIST(PaperSize.A5, Duplex.VERTICAL)

#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>

#include "pal/base/hostfile.h"
#include "pal/printcore/coredescription.h"

namespace pal::printcore {
namespace {

// Opens the protected tables to the reader while it builds them. Callers get the base class, whose
// accessors are const.
class CGpdDescription : public CCoreDescription {
 public:
  CGpdDescription() : CCoreDescription(CoreKind::Unidrv) {}
  std::vector<CoreFeature>& MutableFeatures() { return m_features; }
  std::vector<CoreCombination>& MutableForbidden() { return m_forbidden; }
};

// The casts matter because std::isspace is undefined for negative char values. The result is a
// view into the same text. A carriage return counts as space, so lines ending in CR LF read like
// the others.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Dots, commas, parentheses and spaces are not allowed in a name, which lets Reference split at a
// dot and List at a comma without any quoting.
bool IsKeyword(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '%') return false;
  return true;
}

// A reference "Feature.Option" written in a constraint, resolved once the
// whole file has been read.
struct PendingReference {
  std::string feature;
  std::string option;
};
// Keeps the line of the constraint, since an unknown name is found after reading has moved on.
struct PendingCombination {
  size_t line = 0;
  std::vector<PendingReference> members;
};

enum class Level { Root, Feature, Option };

// Reads line by line as a small state machine: m_level tells which block is open, and
// m_expectBrace that the next line with content must be "{". Constraints and defaults are stored
// by name and turned into indexes after the last line, so they may name features and options
// defined further down. Read does not reset this state, so one reader serves one text.
class CGpdReader {
 public:
  // The error string is held by reference and must outlive the reader.
  CGpdReader(std::string name, std::string& error) : m_name(std::move(name)), m_error(error) {}

  std::unique_ptr<CCoreDescription> Read(std::string_view text) {
    auto description = std::make_unique<CGpdDescription>();
    // A borrowed pointer for the helper methods; the unique_ptr keeps ownership and frees the
    // description on each failing return.
    m_description = description.get();
    size_t lineNumber = 0;
    while (!text.empty()) {
      ++lineNumber;
      const size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      // A last line without a newline gives npos; it is still read whole, and the emptied text
      // then ends the loop.
      text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
      m_line = lineNumber;
      if (!ReadLine(Trim(line))) return nullptr;
    }
    // The brace flag catches a file that stops right after "*Feature: X", when the level is still
    // Root.
    if (m_expectBrace || m_level != Level::Root)
      return Fail(lineNumber, "the file ends inside a \"{\" block");
    if (!ResolveConstraints()) return nullptr;
    // An unwritten default stays at index 0, so that option has to exist. The pointer difference
    // is the feature's index, which finds its line in m_featureLines.
    for (CoreFeature& feature : m_description->MutableFeatures()) {
      if (feature.options.empty()) return Fail(m_featureLines[&feature - m_description->MutableFeatures().data()],
                                               "feature " + feature.keyword + " has no options");
    }
    if (!ResolveDefaults()) return nullptr;
    return description;
  }

 private:
  // Returns nullptr so that Read can report and return in one statement; the bool methods add ",
  // false" for the same purpose. The message has the form "name:12: text".
  std::nullptr_t Fail(size_t line, const std::string& message) {
    m_error = m_name + ":" + std::to_string(line) + ": " + message;
    return nullptr;
  }
  // For faults in the line being read. The false result travels up through ReadLine and makes Read
  // give up at the first fault.
  bool Error(const std::string& message) {
    Fail(m_line, message);
    return false;
  }

  bool ReadLine(std::string_view line) {
    // Tested before the brace check, so blank lines and comments may stand between a header and
    // its "{".
    if (line.empty() || line.substr(0, 2) == "*%") return true;
    if (line == "{") {
      if (!m_expectBrace) return Error("\"{\" without a *Feature: or *Option: before it");
      m_expectBrace = false;
      // Only *Feature: at the root and *Option: in a feature set m_expectBrace, so one step deeper
      // is right in both cases and an option cannot hold another block.
      m_level = m_level == Level::Root ? Level::Feature : Level::Option;
      return true;
    }
    if (m_expectBrace) return Error("\"{\" expected");
    if (line == "}") {
      if (m_level == Level::Root) return Error("\"}\" without an open block");
      m_level = m_level == Level::Option ? Level::Feature : Level::Root;
      return true;
    }
    if (line.front() != '*') return Error("a line must begin with a keyword (*Name:)");
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return Error("\":\" expected after the keyword");
    // The star and the colon stay part of the keyword: "*Option: A4" splits into "*Option:" and
    // "A4".
    const std::string keyword(line.substr(0, colon + 1));
    const std::string_view value = Trim(line.substr(colon + 1));
    switch (m_level) {
      case Level::Root:
        return RootKeyword(keyword, value);
      case Level::Feature:
        return FeatureKeyword(keyword, value);
      case Level::Option:
        return OptionKeyword(keyword, value);
    }
    return false;
  }

  bool RootKeyword(const std::string& keyword, std::string_view value) {
    // These values are checked for their quotes and then dropped.
    if (keyword == "*GPDSpecVersion:" || keyword == "*GPDFileVersion:" || keyword == "*GPDFileName:" ||
        keyword == "*ModelName:")
      return Text(value).has_value() || Error(keyword + " needs a quoted text");
    // Zero is refused because ToMicrons divides by these numbers. Lengths are converted as their
    // lines are read, so the units apply to the geometry below this line; anything above it was
    // converted with the previous values.
    if (keyword == "*MasterUnits:") {
      LONG x = 0, y = 0;
      if (!Pair(value, x, y) || x <= 0 || y <= 0) return Error("*MasterUnits: needs PAIR(x, y) of positive numbers");
      m_description->masterUnitsX = x;
      m_description->masterUnitsY = y;
      return true;
    }
    if (keyword == "*Feature:") {
      if (!IsKeyword(value)) return Error("*Feature: needs a name");
      if (m_description->FindFeature(value) >= 0) return Error("feature " + std::string(value) + " is defined twice");
      CoreFeature feature;
      feature.keyword = value;
      feature.displayName = value;
      // The features, m_featureLines and m_defaults grow together here, so one index serves all
      // three. The empty default entry stands for "none written".
      m_description->MutableFeatures().push_back(std::move(feature));
      m_featureLines.push_back(m_line);
      m_defaults.emplace_back();
      m_expectBrace = true;
      return true;
    }
    if (keyword == "*InvalidCombination:") {
      // At least two members are required, since a single one would forbid its option whatever
      // else is selected.
      PendingCombination combination{m_line, {}};
      if (!List(value, combination.members) || combination.members.size() < 2)
        return Error("*InvalidCombination: needs LIST(Feature.Option, Feature.Option, ...)");
      m_pending.push_back(std::move(combination));
      return true;
    }
    return Error("keyword " + keyword + " is not read at the top level");
  }

  bool FeatureKeyword(const std::string& keyword, std::string_view value) {
    // Features are appended, so the open block belongs to the last one.
    CoreFeature& feature = m_description->MutableFeatures().back();
    if (keyword == "*rcNameID:") return NameId(value, feature.nameId);
    if (keyword == "*Name:") return DisplayName(value, feature.displayName);
    if (keyword == "*DefaultOption:") {
      if (!IsKeyword(value)) return Error("*DefaultOption: needs an option name");
      // Stored by name because the options usually follow this line. A repeated *DefaultOption:
      // replaces the earlier one.
      m_defaults.back() = {std::string(value), m_line};
      return true;
    }
    if (keyword == "*FeatureType:") {
      if (value == "PRINTER_PROPERTY") {
        feature.groupName = "InstallableOptions";
        return true;
      }
      // Both are accepted without effect: the group name stays empty, which sets these features
      // apart from device options.
      if (value == "DOC_PROPERTY" || value == "JOB_PROPERTY") return true;
      return Error("*FeatureType: is DOC_PROPERTY, JOB_PROPERTY or PRINTER_PROPERTY");
    }
    if (keyword == "*Option:") {
      if (!IsKeyword(value)) return Error("*Option: needs a name");
      if (m_description->FindOption(m_description->Features().size() - 1, value) >= 0)
        return Error("option " + std::string(value) + " is defined twice");
      CoreOption option;
      option.keyword = value;
      option.displayName = value;
      feature.options.push_back(std::move(option));
      // Cleared for the new option, otherwise it would inherit the origin or area of the option
      // before it.
      m_origin = {};
      m_area = {};
      m_expectBrace = true;
      return true;
    }
    return Error("keyword " + keyword + " is not read in a feature");
  }

  bool OptionKeyword(const std::string& keyword, std::string_view value) {
    CoreFeature& feature = m_description->MutableFeatures().back();
    CoreOption& option = feature.options.back();
    if (keyword == "*rcNameID:") return NameId(value, option.nameId);
    if (keyword == "*Name:") return DisplayName(value, option.displayName);
    if (keyword == "*PageDimensions:" || keyword == "*PrintableArea:" || keyword == "*PrintableOrigin:") {
      LONG x = 0, y = 0;
      if (!Pair(value, x, y) || x < 0 || y < 0) return Error(keyword + " needs PAIR(x, y) of numbers");
      const LONG microX = ToMicrons(x, m_description->masterUnitsX);
      const LONG microY = ToMicrons(y, m_description->masterUnitsY);
      if (keyword == "*PageDimensions:") {
        option.hasDimension = true;
        option.width = microX;
        option.length = microY;
      } else {
        (keyword == "*PrintableArea:" ? m_area : m_origin) = {true, microX, microY};
        // Computed again after either keyword, so the two may come in any order. An area alone
        // starts at 0, 0, and an origin alone gives no area. At 1200 units per inch, origin 100
        // and area 9600 become left 2116 and right 2116 + 203200 = 205316.
        if (m_area.given) {
          option.hasArea = true;
          option.area = {m_origin.x, m_origin.y, m_origin.x + m_area.x, m_origin.y + m_area.y};
        }
      }
      return true;
    }
    // A resolution's dots per inch and a colour mode's colour: the public
    // devmode fields the core keeps in step with those options.
    if (keyword == "*DPI:") {
      LONG x = 0, y = 0;
      // The upper bound is the largest signed 16-bit value, the width of the resolution fields in
      // a DEVMODE.
      if (!Pair(value, x, y) || x <= 0 || y <= 0 || x > 0x7FFF || y > 0x7FFF)
        return Error("*DPI: needs PAIR(x, y) of positive numbers");
      option.dpiX = x;
      option.dpiY = y;
      return true;
    }
    if (keyword == "*Color?:") {
      if (value != "TRUE" && value != "FALSE") return Error("*Color?: is TRUE or FALSE");
      option.color = value == "TRUE" ? CoreOption::Colour::Yes : CoreOption::Colour::No;
      return true;
    }
    if (keyword == "*Constraints:") {
      std::vector<PendingReference> targets;
      if (!List(value, targets)) return Error("*Constraints: needs Feature.Option or LIST(Feature.Option, ...)");
      // Each target becomes its own pair with this option. Under PaperSize.A4,
      // LIST(MediaType.TRANSPARENCY, Duplex.VERTICAL) forbids A4 with either one, whereas
      // *InvalidCombination: forbids its members only when all are selected together.
      for (PendingReference& target : targets)
        m_pending.push_back({m_line, {{feature.keyword, option.keyword}, std::move(target)}});
      return true;
    }
    return Error("keyword " + keyword + " is not read in an option");
  }

  // The product is formed in 64 bits because 32 would overflow above 84546 units. The division
  // drops the fraction: 9921 units at 1200 per inch are 209994.5 and give 209994.
  static LONG ToMicrons(LONG units, LONG perInch) {
    return static_cast<LONG>(static_cast<int64_t>(units) * 25400 / perInch);
  }

  // The value is checked but stored as written, with its "=", so a reader of nameId can still tell
  // a symbolic name from a number. A lone "=" fails because IsKeyword refuses empty text.
  bool NameId(std::string_view value, std::string& out) {
    if (value.empty()) return Error("*rcNameID: needs a number or =NAME");
    if (value.front() == '=') {
      if (!IsKeyword(value.substr(1))) return Error("*rcNameID: needs a number or =NAME");
    } else {
      LONG id = 0;
      if (!Number(value, id) || id < 0) return Error("*rcNameID: needs a number or =NAME");
    }
    out = value;
    return true;
  }

  bool DisplayName(std::string_view value, std::string& out) {
    const std::optional<std::string> text = Text(value);
    if (!text) return Error("*Name: needs a quoted text");
    out = *text;
    return true;
  }

  static std::optional<std::string> Text(std::string_view value) {
    // The length test keeps a single quote mark from passing as both the opening and the closing
    // one. A pair of quotes with nothing between is accepted as empty text.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
    const std::string_view inner = value.substr(1, value.size() - 2);
    if (inner.find('"') != std::string_view::npos) return std::nullopt;
    return std::string(inner);
  }

  // The end comparison refuses trailing text such as "12in", and an out-of-range number fails
  // through ec. Since from_chars skips no leading space, the text is trimmed first. After a
  // failure the output may already hold a partial result, so callers must not use it.
  static bool Number(std::string_view text, LONG& out) {
    text = Trim(text);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
  }

  static bool Pair(std::string_view value, LONG& x, LONG& y) {
    // The prefix test comes first, so back() is not called on an empty value. Passing both tests
    // means at least six characters, which keeps the subtraction below from wrapping. A third
    // number is refused because "2, 3" is not a Number.
    if (value.substr(0, 5) != "PAIR(" || value.back() != ')') return false;
    const std::string_view inner = value.substr(5, value.size() - 6);
    const size_t comma = inner.find(',');
    return comma != std::string_view::npos && Number(inner.substr(0, comma), x) && Number(inner.substr(comma + 1), y);
  }

  static bool Reference(std::string_view text, PendingReference& out) {
    text = Trim(text);
    // Splits at the first dot; a second one lands in the option part, where IsKeyword refuses it,
    // so "A.B.C" fails.
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos || !IsKeyword(text.substr(0, dot)) || !IsKeyword(text.substr(dot + 1)))
      return false;
    out = {std::string(text.substr(0, dot)), std::string(text.substr(dot + 1))};
    return true;
  }

  // Accepts a bare reference as a list of one. "LIST()" and a trailing comma both fail, because
  // the empty piece is not a Reference. On failure the output may hold the members read so far.
  static bool List(std::string_view value, std::vector<PendingReference>& out) {
    if (value.substr(0, 5) != "LIST(") {
      PendingReference one;
      if (!Reference(value, one)) return false;
      out.push_back(std::move(one));
      return true;
    }
    if (value.back() != ')') return false;
    std::string_view inner = value.substr(5, value.size() - 6);
    while (true) {
      const size_t comma = inner.find(',');
      PendingReference one;
      if (!Reference(inner.substr(0, comma), one)) return false;
      out.push_back(std::move(one));
      if (comma == std::string_view::npos) return true;
      inner = inner.substr(comma + 1);
    }
  }

  // Runs after the whole text has been read, when the indexes are final. Messages carry the stored
  // line of the constraint rather than m_line, which by now is the last line.
  bool ResolveConstraints() {
    for (const PendingCombination& pending : m_pending) {
      CoreCombination combination;
      for (const PendingReference& reference : pending.members) {
        const long feature = m_description->FindFeature(reference.feature);
        if (feature < 0) return Fail(pending.line, "constraint names unknown feature " + reference.feature), false;
        const long option = m_description->FindOption(static_cast<size_t>(feature), reference.option);
        if (option < 0)
          return Fail(pending.line, "constraint names unknown option " + reference.feature + "." + reference.option),
                 false;
        combination.push_back({static_cast<size_t>(feature), static_cast<size_t>(option)});
      }
      m_description->MutableForbidden().push_back(std::move(combination));
    }
    return true;
  }

  // An empty name can only mean that no default was written, since *DefaultOption: refuses an
  // empty value.
  bool ResolveDefaults() {
    std::vector<CoreFeature>& features = m_description->MutableFeatures();
    for (size_t i = 0; i < features.size(); ++i) {
      const auto& [name, line] = m_defaults[i];
      if (name.empty()) continue;  // the first option
      const long option = m_description->FindOption(i, name);
      if (option < 0) return Fail(line, "default option " + name + " is not an option of " + features[i].keyword), false;
      features[i].defaultOption = static_cast<size_t>(option);
    }
    return true;
  }

  // The flag tells a written PAIR(0, 0) from a keyword that was not given.
  struct Given {
    bool given = false;
    LONG x = 0;
    LONG y = 0;
  };

  std::string m_name;
  std::string& m_error;
  CGpdDescription* m_description = nullptr;
  Level m_level = Level::Root;
  bool m_expectBrace = false;
  size_t m_line = 0;
  std::vector<size_t> m_featureLines;
  std::vector<std::pair<std::string, size_t>> m_defaults;
  std::vector<PendingCombination> m_pending;
  // Geometry of the option being read, in micrometres, kept until its rectangle can be formed.
  Given m_origin;
  Given m_area;
};

}  // namespace

// A fresh reader for each call, so no state carries over from an earlier text. The name is used
// just as the prefix of messages.
std::unique_ptr<CCoreDescription> ReadGpdText(std::string_view text, const std::string& name, std::string& error) {
  return CGpdReader(name, error).Read(text);
}

bool ReadCoreFileText(const std::string& hostPath, std::string& text, std::string& error) {
  if (!ReadHostFile(hostPath, text)) {
    error = hostPath + ": cannot be read";
    return false;
  }
  return true;
}

// The path doubles as the name, so syntax faults are reported as "path:line: text", while an
// unreadable file has no line to give.
std::unique_ptr<CCoreDescription> ReadGpdFile(const std::string& hostPath, std::string& error) {
  std::string text;
  if (!ReadCoreFileText(hostPath, text, error)) return nullptr;
  return ReadGpdText(text, hostPath, error);
}

}  // namespace pal::printcore
