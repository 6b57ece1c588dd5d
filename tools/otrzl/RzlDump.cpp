/*
 * Turns a job stream into readable text, one line for an item. Dump pulls items from an RzlReader
 * until it yields no more, and DumpLine formats each one as an offset followed by its text or its
 * operator code and operands. Palette, mask, image and glyph bytes appear as sizes, so the lines
 * stay short. The reader's error is asked for after the loop, because the end of the data and a
 * failure both end it.
 */
#include "tools/otrzl/RzlDump.h"

#include <cstdio>

namespace otrzl {

namespace {

std::string Printable(const std::string& text) {
  std::string out;
  // Unsigned, so that a byte such as 0xE9 compares as 233 and prints as \xE9; as a negative char
  // it would print with its sign extended.
  for (unsigned char c : text) {
    if (c == 0x1B) {
      out += "<ESC>";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Number(const Value& v) {
  char text[40];
  // The trailing f marks an operand that travelled as a float: 1.5 prints as 1.5f, an integer 3 as
  // 3. Doubles hold 32-bit integers exactly, so %.0f loses nothing.
  if (v.real) std::snprintf(text, sizeof text, "%gf", v.number);
  else std::snprintf(text, sizeof text, "%.0f", v.number);
  return text;
}

std::string Bytes(const char* what, size_t n) { return std::string(" [") + what + " " + std::to_string(n) + " bytes]"; }

std::string Glyph(const GlyphDefinition& g) {
  char text[160];
  if (g.bitmap) {
    std::snprintf(text, sizeof text, " bitmap %ux%u origin %g,%g rows of %u%s, %zu bytes", g.width, g.height, g.originX,
                  g.originY, g.bytesPerRow, g.compressed ? " coded" : "", g.rows.size());
  } else {
    // The points are stored as separate x and y values, hence the halving; types count one each.
    std::snprintf(text, sizeof text, " outline %s%s, %zu points, %zu types", g.floatPoints ? "float" : "int16",
                  g.addin ? " add-in" : "", g.points.size() / 2, g.types.size());
  }
  char header[32];
  std::snprintf(header, sizeof header, " def 0x%08X", g.header);
  return header + std::string(text);
}

}  // namespace

std::string DumpLine(const Item& item) {
  char offset[24];
  std::snprintf(offset, sizeof offset, "%08zx  ", item.offset);
  std::string line = offset;
  switch (item.kind) {
    case Item::Kind::Ticket: {
      // Its tabs indent the elements: two blanks each.
      size_t tabs = 0;
      while (tabs < item.text.size() && item.text[tabs] == '\t') ++tabs;
      // Printable gets the text without its leading tabs, which it would write as \x09.
      return line + "ticket  \"" + std::string(2 * tabs, ' ') + Printable(item.text.substr(tabs)) + "\"";
    }
    case Item::Kind::Pjl: return line + "pjl     \"" + Printable(item.text) + "\"";
    case Item::Kind::Banner: return line + "banner  \"" + Printable(item.text) + "\"";
    case Item::Kind::Trailer: return line + "trailer \"" + Printable(item.text) + "\"";
    case Item::Kind::Operator: break;
  }
  line += item.code;
  const std::string code = item.code;
  // Strings first where the stream has them first.
  const bool textFirst = code == "EP" || code == "EE" || code == "Eg";
  if (textFirst) line += " \"" + Printable(item.text) + "\"";
  for (const Value& v : item.values) line += " " + Number(v);
  if (code == "EH") line += " \"" + Printable(item.text) + "\"";
  if (!item.palette.empty()) line += Bytes("palette", item.palette.size());
  if (!item.mask.empty()) line += Bytes("mask", item.mask.size());
  if (!item.data.empty()) line += Bytes("data", item.data.size());
  if (code == "DH" || code == "DL" || code == "DE") line += Glyph(item.glyph);
  return line;
}

bool Dump(std::span<const uint8_t> bytes, std::ostream& out, std::string& error) {
  RzlReader reader(bytes);
  Item item;
  while (reader.Next(item)) out << DumpLine(item) << '\n';
  error = reader.Error();
  if (!error.empty()) out << "error " << error << '\n';
  return error.empty();
}

}  // namespace otrzl
