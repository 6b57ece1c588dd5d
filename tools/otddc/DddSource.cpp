/*
 * Translates a line-based text description into records handed to a DddWriter. Each line is split
 * into tokens and read through a Cursor, and SourceParser picks its meaning from its state: inside
 * a font layout, inside a raw record, or at the top level. Bodies grow in a DddBytes; a font
 * layout is first gathered in a FontLayout and laid out as bytes at its "end". The level has to be
 * set before the first record, because body layouts depend on it. Problems are thrown from
 * wherever they are found, and ParseDddSource turns them into a message with the line number.
 */
#include "tools/otddc/DddSource.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace ottools {
namespace {

using Otrender::DddBytes;

// The quoted flag keeps a text apart from a bare word, so a font face called "layout" in quotes is
// never taken for the keyword.
struct Token {
  std::string text;
  bool quoted = false;
};

// A # starts a comment only where a token could begin: a#b is one word, and a # within quotes is
// text. Bare words end at white space, while a quoted text ends at its quote, so "a"b gives two
// tokens.
std::vector<Token> SplitLine(const std::string& line) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token token{"", true};
      ++i;
      for (;;) {
        if (i >= line.size()) throw std::runtime_error("a text without its closing quote");
        if (line[i] == '"') break;
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        token.text.push_back(line[i++]);
      }
      ++i;
      tokens.push_back(token);
    } else {
      Token token;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') token.text.push_back(line[i++]);
      tokens.push_back(token);
    }
  }
  return tokens;
}

// The tokens of one statement, read from the left.
class Cursor {
 public:
  explicit Cursor(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}
  bool AtEnd() const { return m_next >= m_tokens.size(); }
  // Looks without consuming, so optional parts can be tested before they are read.
  bool Peek(const char* word) const {
    return !AtEnd() && !m_tokens[m_next].quoted && m_tokens[m_next].text == word;
  }
  std::string Word() {
    if (AtEnd() || m_tokens[m_next].quoted) throw std::runtime_error("a word is missing");
    return m_tokens[m_next++].text;
  }
  std::string Text() {
    if (AtEnd() || !m_tokens[m_next].quoted) throw std::runtime_error("a quoted text is missing");
    return m_tokens[m_next++].text;
  }
  // A leading minus is refused before parsing, which also rules out -0. The limit is inclusive and
  // compared in 64 bits, so 0xFFFFFFFF works as a limit.
  uint32_t Number(uint32_t limit) {
    const std::string word = Word();
    if (!word.empty() && word[0] == '-') throw std::runtime_error("\"" + word + "\" is no number");
    const long long value = Parse(word);
    if (value > static_cast<long long>(limit)) throw std::runtime_error(word + " is too large");
    return static_cast<uint32_t>(value);
  }
  int32_t Signed(int32_t low, int32_t high) {
    const std::string word = Word();
    const long long value = Parse(word);
    if (value < low || value > high) throw std::runtime_error(word + " is out of range");
    return static_cast<int32_t>(value);
  }
  // "WORD N": the number after the word when the next token is that word.
  bool Keyword(const char* word, uint32_t limit, uint32_t& value) {
    // When the word is not next, value keeps what it had; callers rely on this for their defaults.
    if (!Peek(word)) return false;
    Word();
    value = Number(limit);
    return true;
  }
  // Called once a statement has been read, so that leftover tokens are an error and not silently
  // dropped.
  void Done() const {
    if (!AtEnd()) throw std::runtime_error("\"" + m_tokens[m_next].text + "\" is not expected here");
  }

 private:
  // A whole word as a number in C's notation, within 32 bits either way.
  static long long Parse(const std::string& word) {
    size_t used = 0;
    long long value = 0;
    try {
      // Base 0 picks the notation from the prefix: 0x1F is 31, 010 is 8 and 10 is ten. The used
      // count shows whether the whole word was read; 12ab stops after 2 of 4 characters and is
      // refused.
      value = std::stoll(word, &used, 0);
    } catch (const std::exception&) {
      // Zero never equals the length of a non-empty word, so a failed conversion falls into the
      // same error as a partly read one.
      used = 0;
    }
    if (used != word.size() || word.empty()) throw std::runtime_error("\"" + word + "\" is no number");
    // The range covers unsigned and signed 32-bit values together; Number and Signed narrow it to
    // what the field takes.
    if (value > 0xFFFFFFFFLL || value < -0x80000000LL) throw std::runtime_error(word + " is too large");
    return value;
  }

  std::vector<Token> m_tokens;
  size_t m_next = 0;
};

// Turns digit pairs into bytes in reading order, so 0aff gives 0A FF. An odd number of digits is
// refused before anything is converted.
std::vector<uint8_t> Hex(const std::string& text) {
  if (text.size() % 2 != 0) throw std::runtime_error("hexadecimal bytes come in pairs of digits");
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    const std::string pair = text.substr(i, 2);
    size_t used = 0;
    unsigned long value = 0;
    try {
      value = std::stoul(pair, &used, 16);
    } catch (const std::exception&) {
      used = 0;
    }
    // Both characters must have been used; in 1g only the first is a digit, so the pair is
    // refused.
    if (used != 2) throw std::runtime_error("\"" + pair + "\" is no hexadecimal byte");
    bytes.push_back(static_cast<uint8_t>(value));
  }
  return bytes;
}

// A name or text field: "TEXT", ref M S "FILLER", or - (no text).
void TextField(Cursor& cursor, DddBytes& out) {
  // The absent text is written as a 16-bit zero, so the field still takes its place in the record.
  if (cursor.Peek("-")) {
    cursor.Word();
    out.U16(0);
  } else if (cursor.Peek("ref")) {
    cursor.Word();
    const uint16_t module = static_cast<uint16_t>(cursor.Number(0xFFFF));
    const uint16_t id = static_cast<uint16_t>(cursor.Number(0xFFFF));
    // Module and string numbers count from 1, which leaves 0 unusable in either place. The filler
    // text after them is required, as Text throws when it is missing.
    if (module == 0 || id == 0) throw std::runtime_error("a reference names a module and a string from 1");
    out.Reference(module, id, cursor.Text());
  } else {
    const std::string text = cursor.Text();
    // The limit counts bytes of the source text, not characters.
    if (text.size() > 60000) throw std::runtime_error("the text is too long");
    out.Text(text);
  }
}

// A typed value; false when the word is none.
bool ValueField(const std::string& word, Cursor& cursor, DddBytes& out) {
  // The caller has already consumed the word. When it matches nothing, neither cursor nor output
  // is touched, so the caller can raise its own error.
  if (word == "bool") {
    out.BoolValue(cursor.Number(1) != 0);
  } else if (word == "number") {
    out.NumberValue(cursor.Number(0xFFFFFFFF));
  } else if (word == "string") {
    out.TextValue(cursor.Text());
  } else if (word == "word") {
    const uint32_t value = cursor.Number(0xFFFF);
    // The low byte goes first: 0x1234 is stored as 34 12.
    out.RawValue(3, {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
  } else if (word == "byte") {
    out.RawValue(8, {static_cast<uint8_t>(cursor.Number(0xFF))});
  } else if (word == "novalue") {
    out.NoValue(static_cast<uint8_t>(cursor.Number(0xFF)));
  } else {
    return false;
  }
  return true;
}

// Writes one field of a raw record. Fields go out in the order of their lines with nothing added
// between them, so the source alone decides the record's layout. Words that are no field kind are
// tried as typed values last.
void Field(const std::string& word, Cursor& cursor, DddBytes& out) {
  if (word == "u8") {
    out.U8(cursor.Number(0xFF));
  } else if (word == "u16") {
    out.U16(cursor.Number(0xFFFF));
  } else if (word == "u32") {
    out.U32(cursor.Number(0xFFFFFFFF));
  } else if (word == "text") {
    TextField(cursor, out);
  } else if (word == "block") {
    const std::vector<uint8_t> bytes = Hex(cursor.Word());
    // A block is held to 65535 bytes; "data" has a 32-bit length in front and needs no such check.
    if (bytes.size() > 0xFFFF) throw std::runtime_error("the block is too long");
    out.Block(bytes);
  } else if (word == "data") {
    const std::vector<uint8_t> bytes = Hex(cursor.Word());
    out.U32(static_cast<uint32_t>(bytes.size())).Raw(bytes);
  } else if (word == "texts") {
    std::vector<std::vector<uint8_t>> texts;
    while (!cursor.AtEnd()) texts.push_back(DddBytes::Stored(cursor.Text()));
    // The count comes first, then the lengths together, then the contents, hence two passes. Texts
    // with stored sizes 3 and 5 give 2, 3, 5 and then 8 bytes.
    out.U16(static_cast<uint32_t>(texts.size()));
    for (const auto& text : texts) out.U16(static_cast<uint32_t>(text.size()));
    for (const auto& text : texts) out.Raw(text);
  } else if (word == "skip") {
    out.U16(0);
  } else if (word == "list515") {
    std::vector<uint16_t> values;
    while (!cursor.AtEnd()) values.push_back(static_cast<uint16_t>(cursor.Number(0xFFFF)));
    out.List515(values);
  } else if (word == "list") {
    // Takes no values: the list written is an empty one.
    out.List({});
  } else if (!ValueField(word, cursor, out)) {
    throw std::runtime_error("\"" + word + "\" is no field");
  }
}

// The optional "cdd" closes a statement. Callers take it after the other parts, so anything behind
// it fails in Done.
bool TakeOverlayWord(Cursor& cursor) {
  if (!cursor.Peek("cdd")) return false;
  cursor.Word();
  return true;
}

// The font data of a resident font as the engine's font table reads it:
// fixed fields at their offsets, then the face name, the 52-byte metrics
// block, the widths, the kerning pairs and the id text, each located by an
// offset counted from byte 6 of the data.
struct FontLayout {
  std::string fontId;
  uint32_t aspectY = 0, aspectX = 0;
  uint32_t ascender = 0, valueB = 0, valueC = 0;
  uint32_t attribute = 0, underline = 0, strikeOut = 0;
  uint32_t weight = 0, charset = 0, pitchFamily = 0;
  uint32_t averageWidth = 0, maximumWidth = 0;
  uint32_t first = 0, last = 0, defaultChar = 0, breakChar = 0;
  // Signed values by metric name; a name given twice keeps the later value, and one not given
  // stays 0 in the block.
  std::map<std::string, int32_t> metrics;
  std::vector<uint16_t> widths;
  struct Kern {
    uint8_t first, second;
    int16_t amount;
  };
  std::vector<Kern> kerning;
  std::vector<std::string> trueTypeFaces;  // the TrueType faces it stands for
};

// The 2-byte values of the metrics block, by name.
constexpr std::pair<const char*, size_t> kFontMetricOffsets[] = {
    {"lowest", 8},        {"capheight", 14},   {"xheight", 16},    {"strikebase", 18},
    {"italic", 22},       {"superoffset", 24}, {"suboffset", 26},  {"supersize", 28},
    {"subsize", 30},      {"underlinesize", 34}, {"strikesize", 46},
};
// Fixed part of the font data; the variable sections are appended behind it, so the first one
// starts at byte 87.
constexpr size_t kFontHeaderSize = 87;
constexpr size_t kFontMetricsSize = 52;
constexpr size_t kFontOffsetBase = 6;

// Takes one line of a font layout. The statements may come in any order, since checks that span
// several of them wait for FontDataBytes. Repeating a statement replaces its values, except that
// widths, kern and truetype add to their lists, which lets long lists run over several lines.
void FontLayoutLine(const std::string& word, Cursor& cursor, FontLayout& font) {
  if (word == "id") {
    font.fontId = cursor.Text();
    if (font.fontId.empty() || font.fontId.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      throw std::runtime_error("a font id is hexadecimal digits");
  } else if (word == "aspect") {
    font.aspectY = cursor.Number(0xFFFF);
    font.aspectX = cursor.Number(0xFFFF);
  } else if (word == "heights") {
    font.ascender = cursor.Number(0xFFFF);
    font.valueB = cursor.Number(0xFFFF);
    font.valueC = cursor.Number(0xFFFF);
  } else if (word == "style") {
    font.attribute = cursor.Number(0xFF);
    font.underline = cursor.Number(1);
    font.strikeOut = cursor.Number(1);
  } else if (word == "weight") {
    // weight N charset N pitchfamily N, on one line.
    font.weight = cursor.Number(1000);
    // Both attributes are optional and may come in either order after the weight.
    while (!cursor.AtEnd()) {
      const std::string name = cursor.Word();
      if (name == "charset") font.charset = cursor.Number(0xFF);
      else if (name == "pitchfamily") font.pitchFamily = cursor.Number(0xFF);
      else throw std::runtime_error("\"" + name + "\" is no font attribute");
    }
  } else if (word == "avgwidth") {
    font.averageWidth = cursor.Number(0xFFFF);
    if (cursor.Word() != "maxwidth") throw std::runtime_error("maxwidth follows avgwidth");
    font.maximumWidth = cursor.Number(0xFFFF);
  } else if (word == "codes") {
    font.first = cursor.Number(0xFF);
    font.last = cursor.Number(0xFF);
    if (font.last < font.first) throw std::runtime_error("the last code comes before the first");
    if (cursor.Word() != "default") throw std::runtime_error("default follows the codes");
    // The default and break characters are offsets from the first code, as the limit shows: with
    // codes 32 to 255 they run from 0 to 223, and character 63 is written as 31.
    font.defaultChar = cursor.Number(font.last - font.first);
    if (cursor.Word() != "break") throw std::runtime_error("break follows the default character");
    font.breakChar = cursor.Number(font.last - font.first);
  } else if (word == "metric") {
    while (!cursor.AtEnd()) {
      const std::string name = cursor.Word();
      // Names are checked here because FontDataBytes only looks up the names in the table and
      // would pass over an unknown one without a word.
      const bool known = std::any_of(std::begin(kFontMetricOffsets), std::end(kFontMetricOffsets),
                                     [&](const auto& entry) { return name == entry.first; });
      if (!known) throw std::runtime_error("\"" + name + "\" is no font metric");
      font.metrics[name] = cursor.Signed(-32768, 32767);
    }
  } else if (word == "widths") {
    while (!cursor.AtEnd()) font.widths.push_back(static_cast<uint16_t>(cursor.Number(0xFFFF)));
  } else if (word == "kern") {
    const auto first = static_cast<uint8_t>(cursor.Number(0xFF));
    const auto second = static_cast<uint8_t>(cursor.Number(0xFF));
    font.kerning.push_back({first, second, static_cast<int16_t>(cursor.Signed(-32768, 32767))});
  } else if (word == "truetype") {
    while (!cursor.AtEnd()) font.trueTypeFaces.push_back(cursor.Text());
  } else {
    throw std::runtime_error("\"" + word + "\" is no font statement");
  }
}

// Builds the font data from a finished layout: a zeroed header with fields set at fixed offsets,
// then face name, metrics, widths, kerning and id appended in that order. It throws before
// building anything when the id is missing or the widths do not fit the codes.
std::vector<uint8_t> FontDataBytes(const std::string& face, const FontLayout& font) {
  if (font.fontId.empty()) throw std::runtime_error("the font has no id");
  // Widths may be left out, but if given there is one for each code with both ends counted: codes
  // 32 to 126 need 95.
  if (!font.widths.empty() && font.widths.size() != font.last - font.first + 1)
    throw std::runtime_error("the font has " + std::to_string(font.widths.size()) + " widths for " +
                             std::to_string(font.last - font.first + 1) + " codes");
  std::vector<uint8_t> data(kFontHeaderSize, 0);
  // Writes the low byte first, one byte at a time, because several fields sit at odd offsets such
  // as 23 and 31.
  auto put16 = [&data](size_t at, uint32_t value) {
    data[at] = static_cast<uint8_t>(value);
    data[at + 1] = static_cast<uint8_t>(value >> 8);
  };
  auto put32 = [&](size_t at, uint32_t value) {
    put16(at, value & 0xFFFF);
    put16(at + 2, value >> 16);
  };
  // Appends bytes and points the header's offset field at them.
  auto place = [&](size_t field, const std::vector<uint8_t>& bytes) {
    // The offset must be taken before the insert, while size() is still the section's start. The
    // face name begins at byte 87, so its field at 45 receives 87 - 6 = 81.
    put32(field, static_cast<uint32_t>(data.size() - kFontOffsetBase));
    data.insert(data.end(), bytes.begin(), bytes.end());
  };
  put16(10, font.aspectY);
  put16(12, font.aspectX);
  put16(14, font.ascender);
  put16(16, font.valueB);
  put16(18, font.valueC);
  data[20] = static_cast<uint8_t>(font.attribute);
  data[21] = static_cast<uint8_t>(font.underline);
  data[22] = static_cast<uint8_t>(font.strikeOut);
  put16(23, font.weight);
  data[25] = static_cast<uint8_t>(font.charset);
  data[30] = static_cast<uint8_t>(font.pitchFamily);
  put16(31, font.averageWidth);
  put16(33, font.maximumWidth);
  data[35] = static_cast<uint8_t>(font.first);
  data[36] = static_cast<uint8_t>(font.last);
  data[37] = static_cast<uint8_t>(font.defaultChar);
  data[38] = static_cast<uint8_t>(font.breakChar);

  std::vector<uint8_t> name(face.begin(), face.end());
  // The terminating zero marks the end of the name, as no length is stored for it here.
  name.push_back(0);
  place(45, name);
  // The block is placed even if no metric was named; it then holds 52 zero bytes.
  std::vector<uint8_t> metrics(kFontMetricsSize, 0);
  for (const auto& [metric, at] : kFontMetricOffsets) {
    const auto it = font.metrics.find(metric);
    if (it == font.metrics.end()) continue;
    metrics[at] = static_cast<uint8_t>(it->second);
    // The value is made unsigned before the shift so that negative numbers keep their two's
    // complement bytes: -200 is stored as 38 FF.
    metrics[at + 1] = static_cast<uint8_t>(static_cast<uint32_t>(it->second) >> 8);
  }
  place(59, metrics);
  // Without widths nothing is appended and the offset field at 63 stays 0; kerning does the same
  // with its field at 71.
  if (!font.widths.empty()) {
    std::vector<uint8_t> widths;
    for (uint16_t width : font.widths) widths.insert(widths.end(), {uint8_t(width), uint8_t(width >> 8)});
    place(63, widths);
  }
  if (!font.kerning.empty()) {
    // A 16-bit pair count leads, then four bytes per pair. The single pair 65, 86, -80 becomes 01
    // 00 41 56 B0 FF.
    std::vector<uint8_t> kerning{uint8_t(font.kerning.size()), uint8_t(font.kerning.size() >> 8)};
    for (const FontLayout::Kern& pair : font.kerning) {
      const auto amount = static_cast<uint16_t>(pair.amount);
      kerning.insert(kerning.end(), {pair.first, pair.second, uint8_t(amount), uint8_t(amount >> 8)});
    }
    place(71, kerning);
  }
  // The id is stored as its digit characters, not as the number they spell.
  std::vector<uint8_t> id(font.fontId.begin(), font.fontId.end());
  id.push_back(0);
  place(79, id);
  return data;
}

// Keeps the state between lines. At most one of m_font and m_record is set, since either can only
// be opened at the top level, and the one that is set receives the lines up to its "end".
class SourceParser {
 public:
  explicit SourceParser(Otrender::DddWriter& writer) : m_writer(writer) { m_writer.StringModules({}); }

  void Line(const std::string& line) {
    Cursor cursor(SplitLine(line));
    if (cursor.AtEnd()) return;
    const std::string word = cursor.Word();
    // An open block is served before the top-level words, so "level" or "record" inside one is
    // read as a statement of that block and refused.
    if (m_font != nullptr) {
      if (word == "end") {
        cursor.Done();
        EndFont();
      } else {
        FontLayoutLine(word, cursor, *m_font);
        cursor.Done();
      }
      return;
    }
    if (m_record != nullptr) {
      if (word == "end") {
        cursor.Done();
        // The record reaches the writer only at its "end", with the type, id and overlay flag
        // remembered from its opening line.
        m_writer.Add(m_recordType, m_recordId, *m_record, m_recordOverlay);
        m_record.reset();
      } else {
        Field(word, cursor, *m_record);
        cursor.Done();
      }
      return;
    }
    if (word == "title") {
      m_writer.title = Fixed(cursor.Text());
    } else if (word == "version") {
      m_writer.version = cursor.Text();
      if (m_writer.version.size() > 24) throw std::runtime_error("the version text is longer than 24 bytes");
    } else if (word == "level") {
      // Bodies are built from the level in force at that moment. Changing it later would leave
      // earlier records with the tail fields of another level.
      if (m_sawRecord) throw std::runtime_error("the level comes before the records");
      m_writer.level = cursor.Number(0xFFFFFFFF);
    } else if (word == "device") {
      m_writer.device = Fixed(cursor.Text());
    } else if (word == "module") {
      m_writer.items[35].push_back(DddBytes::Stored(cursor.Text()));
    } else if (word == "record") {
      // Number only guards the upper end of the types; Begin refuses those below 3.
      const uint16_t type = static_cast<uint16_t>(cursor.Number(25));
      const uint16_t id = static_cast<uint16_t>(cursor.Number(0xFFFF));
      m_recordOverlay = TakeOverlayWord(cursor);
      Begin(type, id);
    } else {
      Shortcut(word, cursor);
    }
    // Serves the one-line statements and also the opening lines of record and font blocks.
    cursor.Done();
  }

  // To be called after the last line, as only then can an open block be told from one still being
  // read.
  void Finish() const {
    if (m_record != nullptr || m_font != nullptr) throw std::runtime_error("a record without its end");
  }

 private:
  // Longer texts are refused and not cut; exactly 63 bytes still pass.
  static std::string Fixed(const std::string& text) {
    if (text.size() > 63) throw std::runtime_error("the text is longer than 63 bytes");
    return text;
  }

  // Opens a raw record with an empty body. The level is locked from here on, before any field has
  // been read.
  void Begin(uint16_t type, uint16_t id) {
    if (type < 3 || type > 25) throw std::runtime_error("record types run from 3 to 25");
    m_sawRecord = true;
    m_recordType = type;
    m_recordId = id;
    m_record = std::make_unique<DddBytes>();
  }

  // Handles the one-line statements by filling body with the fields of that record type, with
  // zeros or empty lists where the source gives no value. The shared end adds the record and takes
  // the optional "cdd". Only a font with "layout" leaves early, as its body is not known yet.
  void Shortcut(const std::string& word, Cursor& cursor) {
    DddBytes body;
    uint16_t type = 0;
    uint16_t id = 0;
    const uint32_t level = m_writer.level;
    if (word == "sizes") {
      type = 17;
      id = static_cast<uint16_t>(cursor.Number(0xFFFF));
      for (int i = 0; i < 4; ++i) body.U16(cursor.Number(0xFFFF));
    } else if (word == "paper") {
      type = 10;
      id = static_cast<uint16_t>(cursor.Number(0xFFFF));
      TextField(cursor, body);
      // The sizes stand in the order A, C, B on the line and are written in that same order.
      const uint32_t a = cursor.Number(0xFFFF), c = cursor.Number(0xFFFF), b = cursor.Number(0xFFFF);
      uint32_t d = 0;
      // D is optional: a next token that is none of the three keywords has to be its number.
      if (!cursor.AtEnd() && !cursor.Peek("cdd") && !cursor.Peek("code") && !cursor.Peek("duplex"))
        d = cursor.Number(0xFFFF);
      // No code: the device takes the paper by its size; both sides print.
      uint32_t code = 0;
      uint32_t duplex = 1;
      // The conditions do the reading, so the body is empty. Code and duplex may come in either
      // order, and a repeated one overrides the earlier.
      while (cursor.Keyword("code", 0xFF, code) || cursor.Keyword("duplex", 0xFF, duplex)) {
      }
      if (duplex == 2 && d == 0) throw std::runtime_error("duplex 2 needs the two-sided sizes D");
      body.U8(code).U16(a).U16(c).U16(b).U16(0).U16(0);
      // Higher levels only append fields. Level 512 adds duplex and D, and level 1280 adds one
      // more word, so D given at a lower level is checked but not written.
      if (level >= 512) body.U8(duplex).U16(d);
      if (level >= 1280) body.U16(0);
    } else if (word == "tray" || word == "papertype") {
      // Trays (type 5) and paper types (type 6): a media code, the papers
      // taken with their feed codes, and whether both sides print.
      type = word == "tray" ? 5 : 6;
      id = static_cast<uint16_t>(cursor.Number(0xFFFF));
      TextField(cursor, body);
      uint32_t media = 0;
      uint32_t duplex = 1;
      std::vector<uint16_t> papers;
      std::vector<uint16_t> feeds;
      // Clauses may come in any order and be repeated; a second "papers" adds to the first list.
      // The loop ends at the first token that opens no clause, normally "cdd" or the end of the
      // line.
      for (;;) {
        if (cursor.Keyword("media", 0xFFFF, media) || cursor.Keyword("duplex", 0xFF, duplex)) continue;
        if (!cursor.Peek("papers") && !cursor.Peek("feeds")) break;
        std::vector<uint16_t>& list = cursor.Word() == "papers" ? papers : feeds;
        // A list has no count of its own, so it runs until a clause word, "cdd" or the end of the
        // line.
        while (!cursor.AtEnd() && !cursor.Peek("media") && !cursor.Peek("duplex") && !cursor.Peek("papers") &&
               !cursor.Peek("feeds") && !cursor.Peek("cdd"))
          list.push_back(static_cast<uint16_t>(cursor.Number(0xFFFF)));
      }
      // Fewer feed codes than papers are accepted: papers 1 2 3 with feeds 7 passes, papers 1 with
      // feeds 7 8 does not.
      if (feeds.size() > papers.size()) throw std::runtime_error("more feed codes than papers");
      body.U16(0).U16(media).List515(papers).List515(feeds);
      if (level >= 512) body.U8(duplex);
      if (level >= 1024) body.U16(0);
    } else if (word == "feature") {
      type = static_cast<uint16_t>(cursor.Number(0xFFFF));
      if (type != 3 && type != 4) throw std::runtime_error("features are of type 3 or 4");
      id = static_cast<uint16_t>(cursor.Number(0xFFFF));
      TextField(cursor, body);
      std::vector<uint16_t> options;
      while (!cursor.AtEnd() && !cursor.Peek("cdd")) options.push_back(static_cast<uint16_t>(cursor.Number(0xFFFF)));
      // The option ids fill the first of three lists; the other two are written empty to keep the
      // later fields in place.
      body.U8(0).U16(0).U16(0).List515(options).List515({}).List515({}).U16(0);
      if (level >= 1024) body.U16(0);
    } else if (word == "option") {
      type = static_cast<uint16_t>(cursor.Number(0xFFFF));
      if (type != 13 && type != 14) throw std::runtime_error("options are of type 13 or 14");
      id = static_cast<uint16_t>(cursor.Number(0xFFFF));
      TextField(cursor, body);
      body.U16(0).U16(0).U16(0).List515({}).List515({});
      // The value sits between the lists and the closing word, so it must be read at this point;
      // "bool 1" or "string" with a text are examples.
      if (!ValueField(cursor.Word(), cursor, body)) throw std::runtime_error("an option needs a value");
      body.U16(0);
    } else if (word == "font") {
      type = 11;
      id = static_cast<uint16_t>(cursor.Number(0xFFFF));
      const std::string face = cursor.Text();
      const std::string family = cursor.Text();
      if (cursor.Peek("layout")) {
        cursor.Word();
        // Set here although nothing is added yet: EndFont builds the record from the level later,
        // so the level must not change in between.
        m_sawRecord = true;
        m_font = std::make_unique<FontLayout>();
        m_fontId = id;
        m_fontFace = face;
        m_fontFamily = family;
        // The overlay word belongs to the opening line and is kept until EndFont needs it.
        m_fontOverlay = TakeOverlayWord(cursor);
        return;
      }
      // Stays empty when the line has no "data"; the record then carries a data length of 0.
      std::vector<uint8_t> data;
      if (cursor.Peek("data")) {
        cursor.Word();
        data = Hex(cursor.Word());
      }
      body = FontRecord(face, family, data);
    } else {
      throw std::runtime_error("\"" + word + "\" is no statement");
    }
    m_sawRecord = true;
    // The overlay word is read last, after the branch has taken its own tokens.
    m_writer.Add(type, id, body, TakeOverlayWord(cursor));
  }

  DddBytes FontRecord(const std::string& face, const std::string& family, const std::vector<uint8_t>& data,
                      const std::vector<std::string>& trueTypeFaces = {}) const {
    DddBytes body;
    body.Text(face).Text(family);
    // The TrueType faces: their count, their lengths, then the texts.
    body.U16(static_cast<uint32_t>(trueTypeFaces.size()));
    // Each length is one more than the name's bytes, so a 5-byte name counts 6. It has to agree
    // with the size of what Stored returns below, or the names would be split in the wrong places.
    for (const std::string& name : trueTypeFaces) body.U16(static_cast<uint32_t>(name.size() + 1));
    for (const std::string& name : trueTypeFaces) body.Raw(DddBytes::Stored(name));
    body.U16(0).U16(0);
    body.U32(static_cast<uint32_t>(data.size())).Raw(data).U16(0);
    // The extra closing word exists from level 1024 on, for one-line fonts and layouts alike.
    if (m_writer.level >= 1024) body.U16(0);
    return body;
  }

  // Turns the gathered layout into a record. The face goes in twice, as a text of the record and
  // inside the font data. If FontDataBytes throws, nothing is added, and the error carries the
  // line number of the "end".
  void EndFont() {
    const DddBytes body =
        FontRecord(m_fontFace, m_fontFamily, FontDataBytes(m_fontFace, *m_font), m_font->trueTypeFaces);
    m_writer.Add(11, m_fontId, body, m_fontOverlay);
    m_font.reset();
  }

  Otrender::DddWriter& m_writer;
  std::unique_ptr<FontLayout> m_font;
  uint16_t m_fontId = 0;
  std::string m_fontFace;
  std::string m_fontFamily;
  bool m_fontOverlay = false;
  std::unique_ptr<DddBytes> m_record;
  uint16_t m_recordType = 0;
  uint16_t m_recordId = 0;
  bool m_recordOverlay = false;
  bool m_sawRecord = false;
};

}  // namespace

// Stops at the first problem. Records completed before it have already been added, so after false
// the writer holds only part of the source. Empty input succeeds and adds no record.
bool ParseDddSource(std::istream& in, Otrender::DddWriter& writer, std::string& error) {
  SourceParser parser(writer);
  std::string line;
  int number = 0;
  try {
    while (std::getline(in, line)) {
      ++number;
      parser.Line(line);
    }
    parser.Finish();
  } catch (const std::exception& failure) {
    // The number is that of the last line read, counted from 1; a block left open is therefore
    // reported at the end of the input.
    error = std::to_string(number) + ": " + failure.what();
    return false;
  }
  return true;
}

}  // namespace ottools
