/*
 * Splits a job stream held in memory into items: ticket lines, PJL lines, banner lines, operators
 * and trailer lines. Next looks at the current section and the byte at m_at, the shared read
 * position, and hands over one item a call, moving to the next section when the data shows it.
 * Operators carry no overall length, so ReadOperator must know the operand layout of a code to
 * find where the next one starts. Small readers fetch big-endian values, and the Put methods also
 * append them to the item. The first message kept in m_error stops the reading for good.
 */
#include "tools/otrzl/RzlRead.h"

#include <cstring>
#include <cstdio>
#include <string_view>

namespace otrzl {

namespace {

// It opens the universal exit before the PJL header and, where an operator would start, marks the
// end of the operators.
constexpr uint8_t kEscape = 0x1B;
// The XML job ticket: its declaration, and the root's closing tag that ends it.
constexpr char kTicketStart[] = "<?xml";
constexpr char kTicketEnd[] = "</tpif>";

// Colour bytes per colour space of the state and brush operators.
int ColourBytes(uint8_t space) {
  // The 0 for other spaces is what PutColour takes as unknown.
  if (space == 3) return 1;
  if (space == 4) return 3;
  return 0;
}

// A text shorter than the prefix compares unequal, so no length check is needed first.
bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Rounds up to a multiple of four: 9 gives 12, and 12 stays 12.
size_t RoundUp4(size_t n) { return (n + 3) & ~size_t{3}; }

}  // namespace

// The result is false so that a caller can record the reason and leave in one statement. Next
// tests m_error before anything else, so no item follows a recorded failure.
bool RzlReader::Fail(size_t offset, const std::string& what) {
  char where[32];
  std::snprintf(where, sizeof where, "at offset 0x%zx: ", offset);
  m_error = where + what;
  return false;
}

bool RzlReader::Byte(uint8_t& v) {
  if (m_at >= m_bytes.size()) return false;
  v = m_bytes[m_at++];
  return true;
}

bool RzlReader::U16(uint16_t& v) {
  // Every advance of m_at is checked against the end first, so this subtraction cannot wrap.
  // Comparing what is left with the size needed also avoids the overflow that adding a large
  // length to m_at could cause.
  if (m_bytes.size() - m_at < 2) return false;
  v = static_cast<uint16_t>(m_bytes[m_at] << 8 | m_bytes[m_at + 1]);
  m_at += 2;
  return true;
}

bool RzlReader::U24(uint32_t& v) {
  if (m_bytes.size() - m_at < 3) return false;
  v = uint32_t{m_bytes[m_at]} << 16 | uint32_t{m_bytes[m_at + 1]} << 8 | m_bytes[m_at + 2];
  m_at += 3;
  return true;
}

bool RzlReader::U32(uint32_t& v) {
  if (m_bytes.size() - m_at < 4) return false;
  // The bytes are widened before the shift, as a byte of 0x80 or more shifted by 24 would not fit
  // a signed int.
  v = uint32_t{m_bytes[m_at]} << 24 | uint32_t{m_bytes[m_at + 1]} << 16 | uint32_t{m_bytes[m_at + 2]} << 8 |
      m_bytes[m_at + 3];
  m_at += 4;
  return true;
}

bool RzlReader::F32(float& v) {
  uint32_t bits = 0;
  if (!U32(bits)) return false;
  // Reinterprets the bits without breaking the aliasing rules: 3F 80 00 00 becomes 1.0.
  std::memcpy(&v, &bits, sizeof v);
  return true;
}

// Sign and magnitude: 6 bits in the first byte, 7 in each further one, 0x80
// on every byte but the last, the sign (0x40) on the first only.
bool RzlReader::VarInt(int32_t& v) {
  uint8_t b = 0;
  if (!Byte(b)) return false;
  const bool negative = (b & 0x40) != 0;
  // For example 81 05 gives 1, then 1 << 7 | 5 = 133; with the sign bit set, C1 05 gives -133.
  uint64_t magnitude = b & 0x3F;
  int count = 1;
  while (b & 0x80) {
    // Five bytes hold up to 6 + 4 * 7 = 34 bits, which is why the magnitude is kept in 64 bits and
    // checked against the int32_t range afterwards.
    if (++count > 5) return false;
    if (!Byte(b)) return false;
    magnitude = magnitude << 7 | (b & 0x7F);
  }
  if (magnitude > 0x7FFFFFFF) return false;
  v = negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
  return true;
}

bool RzlReader::Block(size_t n, std::vector<uint8_t>& out) {
  // The test comes before the copy, so a count from the stream larger than the data left fails
  // without allocating memory for it. A count of 0 succeeds with an empty block.
  if (m_bytes.size() - m_at < n) return false;
  out.assign(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at),
             m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at + n));
  m_at += n;
  return true;
}

// The operand goes into the item's values and, when `out` is given, to the caller too, which needs
// it to decide what follows: a flag, a mode or a count. The false in the pushed value marks it as
// an integer.
bool RzlReader::PutByte(Item& item, uint8_t* out) {
  uint8_t v = 0;
  if (!Byte(v)) return false;
  item.values.push_back({static_cast<double>(v), false});
  if (out) *out = v;
  return true;
}

bool RzlReader::PutInt8(Item& item) {
  uint8_t v = 0;
  if (!Byte(v)) return false;
  // The detour through int8_t gives the sign: 0xFF becomes -1, not 255.
  item.values.push_back({static_cast<double>(static_cast<int8_t>(v)), false});
  return true;
}

bool RzlReader::PutU16(Item& item, uint16_t* out) {
  uint16_t v = 0;
  if (!U16(v)) return false;
  item.values.push_back({static_cast<double>(v), false});
  if (out) *out = v;
  return true;
}

bool RzlReader::PutI16(Item& item) {
  uint16_t v = 0;
  if (!U16(v)) return false;
  item.values.push_back({static_cast<double>(static_cast<int16_t>(v)), false});
  return true;
}

bool RzlReader::PutU32(Item& item, uint32_t* out) {
  uint32_t v = 0;
  if (!U32(v)) return false;
  item.values.push_back({static_cast<double>(v), false});
  if (out) *out = v;
  return true;
}

bool RzlReader::PutF32(Item& item) {
  float v = 0;
  if (!F32(v)) return false;
  item.values.push_back({static_cast<double>(v), true});
  return true;
}

bool RzlReader::PutVarInt(Item& item) {
  int32_t v = 0;
  if (!VarInt(v)) return false;
  item.values.push_back({static_cast<double>(v), false});
  return true;
}

bool RzlReader::PutI16s(Item& item, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!PutI16(item)) return false;
  return true;
}

bool RzlReader::PutF32s(Item& item, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!PutF32(item)) return false;
  return true;
}

// Colour bytes of AM, AN, AO and AQ, or their float components in An and Ao.
bool RzlReader::PutColour(Item& item, uint8_t space, bool asFloats) {
  const int n = ColourBytes(space);
  // Without a known number of components the end of the operator cannot be found, so an unknown
  // space is an error, not something to skip.
  if (n == 0) return Fail(m_opStart, "colour space " + std::to_string(space) + " in " + item.code);
  for (int i = 0; i < n; ++i)
    if (!(asFloats ? PutF32(item) : PutByte(item))) return false;
  return true;
}

// Takes the bytes up to and including the line feed, or up to the end of the data when there is
// none. The text loses the line feed and a carriage return before it, while item.size counts both,
// so offset plus size is where the next item starts.
bool RzlReader::ReadLine(Item& item, Item::Kind kind) {
  item.kind = kind;
  item.offset = m_at;
  const size_t start = m_at;
  while (m_at < m_bytes.size() && m_bytes[m_at] != '\n') ++m_at;
  size_t end = m_at;
  if (m_at < m_bytes.size()) ++m_at;  // the line feed
  if (end > start && m_bytes[end - 1] == '\r') --end;
  item.text.assign(reinterpret_cast<const char*>(m_bytes.data()) + start, end - start);
  item.size = m_at - start;
  return true;
}

// A line of the ticket: up to its line feed, or to the end of the root's
// closing tag, which the PJL header follows directly.
bool RzlReader::ReadTicketLine(Item& item) {
  item.kind = Item::Kind::Ticket;
  item.offset = m_at;
  const char* at = reinterpret_cast<const char*>(m_bytes.data()) + m_at;
  // The view stops at the end of the closing tag, so a line feed beyond it cannot pull the PJL
  // header into the ticket. It is not empty here, because its last byte is the tag's closing
  // bracket, not a line feed.
  const std::string_view rest(at, m_ticketEnd - m_at);
  const size_t feed = rest.find('\n');
  size_t taken = rest.size();
  size_t length = rest.size();
  if (feed != std::string_view::npos) {
    taken = feed + 1;
    // For "<a>\r\n" the line feed is at 4: five bytes are taken and the text keeps three.
    length = feed > 0 && rest[feed - 1] == '\r' ? feed - 1 : feed;
  } else {
    // No line feed is left before the end of the ticket, so this is its last line. Start then
    // looks for the PJL header, and m_ticketRead keeps it from accepting a second ticket.
    m_section = Section::Start;
  }
  item.text.assign(rest.substr(0, length));
  item.size = taken;
  m_at += taken;
  return true;
}

// Clears the item first, so a caller may pass the same one again and again. False means either the
// end of the data or a failure, and Error tells them apart when a reason was recorded. Falling
// through from one section to the next consumes nothing, so the byte at m_at is still there to be
// looked at.
bool RzlReader::Next(Item& item) {
  item = Item{};
  if (!m_error.empty() || m_at >= m_bytes.size()) return false;
  switch (m_section) {
    case Section::Ticket:
      return ReadTicketLine(item);
    case Section::Start:
      // The ticket comes first, once, and the PJL header after it.
      if (!m_ticketRead && m_bytes.size() - m_at >= std::strlen(kTicketStart) &&
          std::memcmp(m_bytes.data() + m_at, kTicketStart, std::strlen(kTicketStart)) == 0) {
        m_ticketRead = true;
        const std::string_view rest(reinterpret_cast<const char*>(m_bytes.data()) + m_at, m_bytes.size() - m_at);
        const size_t close = rest.find(kTicketEnd);
        if (close == std::string_view::npos)
          return Fail(m_at, std::string("the job ticket has no end (") + kTicketEnd + ")");
        // An offset into the whole stream, just past the closing tag.
        m_ticketEnd = m_at + close + std::strlen(kTicketEnd);
        m_section = Section::Ticket;
        return ReadTicketLine(item);
      }
      if (m_bytes[m_at] == kEscape || m_bytes[m_at] == '@') {
        ReadLine(item, Item::Kind::Pjl);
        // The universal exit may stand before the first command.
        std::string command = item.text;
        // Drops what precedes the first '@', so that a command behind the exit sequence is
        // compared from its own start. An exit with no '@' on its line leaves an empty command,
        // which matches nothing.
        if (!command.empty() && command[0] == static_cast<char>(kEscape)) {
          const size_t at = command.find('@');
          command = at == std::string::npos ? std::string() : command.substr(at);
        }
        // When the data ends before a language is entered, the line is still handed over; the
        // recorded error shows at the next call, which returns false. DumpLine's output therefore
        // has this last line before the error.
        if (StartsWith(command, "@PJL ENTER LANGUAGE")) m_section = Section::Banners;
        else if (m_at >= m_bytes.size()) Fail(item.offset, "the PJL header does not enter a language");
        return true;
      }
      // A stream may also start with banners or operators and no PJL header at all.
      m_section = Section::Banners;
      [[fallthrough]];
    case Section::Banners:
      if (m_bytes[m_at] == '%') {
        ReadLine(item, Item::Kind::Banner);
        // ReadLine took at least the '%', so there is a byte before m_at to look at. As above, the
        // line is returned first and the failure ends the next call.
        if (m_bytes[m_at - 1] != '\n') Fail(item.offset, "banner line without its line feed");
        return true;
      }
      m_section = Section::Operators;
      [[fallthrough]];
    case Section::Operators:
      // Checked where an operator would start, so an escape byte inside operands or image data
      // does not end the section.
      if (m_bytes[m_at] == kEscape) {
        m_section = Section::Trailer;
        return ReadLine(item, Item::Kind::Trailer);
      }
      return ReadOperator(item);
    case Section::Trailer:
      return ReadLine(item, Item::Kind::Trailer);
  }
  return false;
}

// With an image flag other than 2 the colour block travels only for a
// compressed image, and the stream does not say so before it: the block is
// there when the next byte is no operator's first letter (the colour-space
// codes are all below 'A').
bool RzlReader::ReadColourBlock(Item& item, uint32_t& dataBytes) {
  uint8_t space = 0;
  if (!PutByte(item, &space)) return false;
  // These spaces bring a palette, whose byte count is the last field before it.
  if (space >= 8 && space <= 11) {
    uint16_t paletteBytes = 0;
    if (!PutByte(item) || !PutU16(item) || !PutU16(item, &paletteBytes)) return false;
    if (!Block(paletteBytes, item.palette)) return false;
  }
  // The last field is the size of the image data. It goes back to the caller instead of being used
  // here, because the mask bytes come between this block and that data.
  return PutByte(item) && PutByte(item) && PutByte(item) && PutU32(item, &dataBytes);
}

bool RzlReader::ReadGlyph(Item& item, size_t start) {
  GlyphDefinition& g = item.glyph;
  if (!U32(g.header)) return false;
  // The low 18 bits are the length of the whole definition, the four header bytes included; hence
  // the body is length - 4. The minimum of 8 leaves the four bytes that hold an outline's two
  // counts. `start` is the operator's offset, used for the messages.
  g.length = g.header & 0x3FFFF;
  if (g.length < 8) return Fail(start, "glyph definition of " + std::to_string(g.length) + " bytes");
  std::vector<uint8_t> body;
  if (!Block(g.length - 4, body)) return false;
  // These two do not check their offsets: the body's size has to be compared with the fields
  // before they are used.
  auto u16 = [&](size_t at) { return static_cast<uint16_t>(body[at] << 8 | body[at + 1]); };
  auto f32 = [&](size_t at) {
    const uint32_t bits = uint32_t{body[at]} << 24 | uint32_t{body[at + 1]} << 16 | uint32_t{body[at + 2]} << 8 |
                          body[at + 3];
    float v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  };
  g.bitmap = (g.header & 0x00400000) != 0;
  if (g.bitmap) {
    g.compressed = (g.header & 0x02000000) != 0;
    // Two floats, two 16-bit sizes, the bytes per row and one byte that is not read make 14.
    if (body.size() < 14) return Fail(start, "bitmap glyph shorter than its fields");
    g.originX = f32(0);
    g.originY = f32(4);
    g.height = u16(8);
    g.width = u16(10);
    g.bytesPerRow = body[12];
    const size_t rows = size_t{g.bytesPerRow} * g.height;
    if (!g.compressed && rows > body.size() - 14) return Fail(start, "bitmap glyph rows beyond its length");
    // Compressed rows have no size of their own, so they take the rest of the body, padding
    // included. Plain rows end after bytesPerRow * height bytes, and what follows them is dropped.
    g.rows.assign(body.begin() + 14, g.compressed ? body.end() : body.begin() + 14 + static_cast<std::ptrdiff_t>(rows));
    return true;
  }
  g.floatPoints = (g.header & 0x00200000) != 0;
  const size_t pointCount = u16(0);
  const size_t typeCount = u16(2);
  const size_t pointBytes = pointCount * (g.floatPoints ? 8 : 4);
  const size_t typeBytes = (typeCount + 1) / 2;
  // Nothing in the header is read to tell the two outline forms apart; the length decides. With
  // three int16 points (12 bytes) and three types (2 bytes), 8 + 14 rounds up to 24 for the plain
  // form and 26 + 14 gives 40 for the add-in one. The sums differ by 18, so rounding cannot make
  // them equal. The match also ties both counts to the body's size before the loops index it.
  if (g.length == RoundUp4(8 + pointBytes + typeBytes)) g.addin = false;
  else if (g.length == RoundUp4(26 + pointBytes + typeBytes)) g.addin = true;
  else return Fail(start, "outline glyph length does not match its point and type counts");
  size_t at = 4;
  if (g.addin) {
    for (float& v : g.addinValues) {
      v = f32(at);
      at += 4;
    }
  }
  for (size_t i = 0; i < pointCount * 2; ++i) {
    if (g.floatPoints) {
      g.points.push_back(f32(at));
      at += 4;
    } else {
      // Fixed point with six fraction bits: 0x0060 is 96, or 1.5.
      g.points.push_back(static_cast<float>(static_cast<int16_t>(u16(at))) / 64.0f);
      at += 2;
    }
  }
  // Two bytes stand between the points and the types in the add-in form.
  if (g.addin) at += 2;
  // Two types share a byte, the high half first: 0x12 holds 1 and then 2. With an odd count the
  // last low half is left unread.
  for (size_t i = 0; i < typeCount; ++i) g.types.push_back(i % 2 == 0 ? body[at + i / 2] >> 4 : body[at + i / 2] & 0x0F);
  return true;
}

// Reads the two code letters and then the operands that belong to them. `ok` carries a reader's
// failure down to the end of the method, and the && chains read left to right, so their order is
// the order of the fields in the stream. An unknown code ends the reading, since its length cannot
// be known.
bool RzlReader::ReadOperator(Item& item) {
  item.kind = Item::Kind::Operator;
  item.offset = m_opStart = m_at;
  uint8_t first = 0, second = 0;
  if (!Byte(first) || !Byte(second)) return Fail(m_opStart, "truncated operator");
  item.code[0] = static_cast<char>(first);
  item.code[1] = static_cast<char>(second);
  const std::string code(item.code, 2);
  auto unknown = [&] {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%02X %02X", first, second);
    return Fail(m_opStart, std::string("unknown operator ") + hex);
  };
  bool ok = true;
  // Both letters in one number, so that a single switch covers the codes and the compiler rejects
  // a code listed twice.
  const uint16_t word = static_cast<uint16_t>(first << 8 | second);
  switch (word) {
    // Graphics state.
    case 'A' << 8 | 'A': ok = PutI16s(item, 6); break;
    case 'A' << 8 | 'a': ok = PutF32s(item, 6); break;
    case 'A' << 8 | 'B': ok = PutI16s(item, 4); break;
    case 'A' << 8 | 'b': ok = PutF32s(item, 4); break;
    case 'A' << 8 | 'C':
    case 'A' << 8 | 'R': break;
    case 'A' << 8 | 'D': ok = PutI16(item); break;
    case 'A' << 8 | 'd': ok = PutF32(item); break;
    case 'A' << 8 | 'E':
    case 'A' << 8 | 'F':
    case 'A' << 8 | 'I':
    case 'A' << 8 | 'J':
    case 'A' << 8 | 'K': ok = PutByte(item); break;
    case 'A' << 8 | 'G': ok = PutInt8(item); break;
    case 'A' << 8 | 'g': ok = PutF32(item); break;
    case 'A' << 8 | 'H': {
      uint8_t style = 0, n = 0;
      ok = PutByte(item, &style);
      // Style 6 alone brings further fields: a number, a count and that many numbers. AH with
      // another style ends after its one byte, whereas Ah has its count in every case.
      if (ok && style == 6) ok = PutI16(item) && PutByte(item, &n) && PutI16s(item, n);
      break;
    }
    case 'A' << 8 | 'h': {
      uint8_t n = 0;
      ok = PutByte(item) && PutF32(item) && PutByte(item, &n) && PutF32s(item, n);
      break;
    }
    case 'A' << 8 | 'L': ok = PutByte(item) && PutU32(item); break;
    case 'A' << 8 | 'M': {
      uint8_t space = 0;
      ok = PutByte(item) && PutByte(item, &space);
      if (ok && !PutColour(item, space, false)) return false;
      break;
    }
    case 'A' << 8 | 'N':
    case 'A' << 8 | 'n':
    case 'A' << 8 | 'O':
    case 'A' << 8 | 'o': {
      // Lower-case second letters here mean float operands in place of 16-bit integers, and float
      // colour components too.
      const bool floats = second >= 'a';
      uint8_t space = 0;
      ok = (floats ? PutF32s(item, 2) : PutI16s(item, 2)) && PutByte(item) && PutByte(item, &space);
      if (ok && !PutColour(item, space, floats)) return false;
      if (ok && (second == 'N' || second == 'n')) {
        ok = PutByte(item);
      } else if (ok) {
        uint16_t width = 0, height = 0;
        // The data is one bit a pixel with rows filled up to whole bytes: 10 by 3 pixels take 2 *
        // 3 = 6 bytes.
        ok = PutByte(item) && PutU16(item, &width) && PutU16(item, &height) &&
             Block(size_t{(width + 7u) / 8u} * height, item.data);
      }
      break;
    }
    case 'A' << 8 | 'P': {
      uint32_t n = 0;
      ok = PutI16s(item, 2) && PutByte(item) && PutByte(item) && PutByte(item) && PutU16(item) && PutU16(item) &&
           PutByte(item) && PutU32(item, &n) && Block(n, item.data);
      break;
    }
    case 'A' << 8 | 'Q': {
      uint8_t space = 0;
      ok = PutByte(item) && PutByte(item) && PutByte(item, &space);
      if (ok && !PutColour(item, space, false)) return false;
      break;
    }
    case 'A' << 8 | 'V': {
      uint16_t n = 0;
      ok = PutByte(item) && PutByte(item) && PutU16(item) && PutU16(item, &n) && Block(n, item.palette);
      break;
    }
    // Paths.
    case 'B' << 8 | 'A':
    case 'B' << 8 | 'C':
    case 'B' << 8 | 'D': break;
    case 'B' << 8 | 'B': ok = PutI16s(item, 2); break;
    case 'B' << 8 | 'b': ok = PutF32s(item, 2); break;
    case 'B' << 8 | 'P':
    case 'B' << 8 | 'p':
    case 'B' << 8 | 'U':
    case 'B' << 8 | 'u':
    case 'B' << 8 | '0': {
      uint16_t n = 0;
      ok = PutU16(item, &n);
      // The count is in points of two values, or for BU and Bu in groups of three points: a count
      // of 2 means 4 values in BP and 12 in BU.
      const size_t values = size_t{n} * 2 * (second == 'U' || second == 'u' ? 3 : 1);
      // B0 needs its own branch: '0' sorts below 'a', so the test by letter case would read it as
      // fixed 16-bit values.
      if (ok && second == '0') {
        for (size_t i = 0; ok && i < values; ++i) ok = PutVarInt(item);
      } else if (ok) {
        ok = second >= 'a' ? PutF32s(item, values) : PutI16s(item, values);
      }
      break;
    }
    // Shapes and images.
    case 'C' << 8 | 'G': ok = PutI16s(item, 4); break;
    case 'C' << 8 | 'g': ok = PutF32s(item, 4); break;
    case 'C' << 8 | 'c': ok = PutF32s(item, 6); break;
    case 'C' << 8 | 'p': {
      uint32_t n = 0;
      ok = PutF32s(item, 2) && PutU16(item) && PutU16(item) && PutByte(item) && PutF32s(item, 6) &&
           PutU32(item, &n) && Block(n, item.data);
      break;
    }
    case 'C' << 8 | 'q': {
      uint8_t maskFlag = 0, imageFlag = 0;
      uint32_t maskBytes = 0, dataBytes = 0;
      ok = PutF32s(item, 8) && PutU16(item) && PutU16(item) && PutByte(item, &maskFlag);
      // The mask's size comes here, but its bytes travel after the colour block, so the count is
      // kept until then.
      if (ok && maskFlag == 2) ok = PutByte(item) && PutU32(item, &maskBytes);
      ok = ok && PutByte(item, &imageFlag);
      if (ok) {
        const bool blockFollows =
            imageFlag == 2 || (m_at < m_bytes.size() && m_bytes[m_at] < 'A' && m_bytes[m_at] != kEscape);
        if (blockFollows) ok = ReadColourBlock(item, dataBytes);
      }
      if (ok && maskFlag == 2) ok = Block(maskBytes, item.mask);
      // Without image data the count describes nothing that travels.
      if (ok && imageFlag == 2) ok = Block(dataBytes, item.data);
      break;
    }
    // Text and glyphs.
    case 'D' << 8 | 'A': ok = PutU16(item); break;
    case 'D' << 8 | 'b': ok = PutF32s(item, 6); break;
    case 'D' << 8 | 'C':
    case 'D' << 8 | 'c':
    case 'D' << 8 | 'D':
    case 'D' << 8 | 'd': {
      const bool floats = second >= 'a';
      uint8_t mode = 0;
      ok = (floats ? PutF32s(item, 2) : PutI16s(item, 2)) && PutByte(item, &mode);
      if (ok && mode == 1) {
        ok = floats ? PutF32(item) : PutI16(item);
      } else if (ok && mode == 2) {
        uint16_t k = 0;
        // The number of values comes from k, which is separate from the number of glyph ids below.
        ok = PutU16(item, &k) && (floats ? PutF32s(item, k) : PutI16s(item, k));
      } else if (ok) {
        return Fail(m_opStart, "text run mode " + std::to_string(mode) + " in " + code);
      }
      uint16_t idBytes = 0;
      ok = ok && PutU16(item, &idBytes);
      // Ids are two bytes each, so an odd count would end in the middle of one.
      if (ok && idBytes % 2 != 0) return Fail(m_opStart, "odd glyph id byte count in " + code);
      for (size_t i = 0; ok && i < idBytes / 2u; ++i) ok = PutU16(item);
      break;
    }
    case 'D' << 8 | 'E': {
      uint8_t flags = 0;
      ok = PutI16s(item, 2) && PutByte(item, &flags);
      // Each of the two low flag bits adds one number, in bit order, before the final 16-bit
      // field.
      if (ok && (flags & 1)) ok = PutI16(item);
      if (ok && (flags & 2)) ok = PutI16(item);
      ok = ok && PutU16(item);
      // The text engine follows the position with the glyph to draw there,
      // defined as a download's is. Its header word's first byte holds only
      // flag bits, below every operator letter, so a byte there that could
      // start an operator or the trailer means no glyph follows.
      if (ok && m_at < m_bytes.size() && m_bytes[m_at] < 0x40 && m_bytes[m_at] != kEscape)
        ok = ReadGlyph(item, m_opStart);
      break;
    }
    case 'D' << 8 | 'F': {
      uint8_t flags = 0;
      uint16_t count = 0;
      ok = PutI16s(item, 2) && PutByte(item) && PutByte(item, &flags) && PutU16(item, &count);
      // With both flags set the count covers both lists together: 10 means 5 and 5. With a single
      // flag the one list has all 10.
      const size_t n = (flags & 3) == 3 ? count / 2u : count;
      if (ok && (flags & 1)) ok = PutI16s(item, n);
      if (ok && (flags & 2)) ok = PutI16s(item, n);
      ok = ok && PutU16(item);
      break;
    }
    case 'D' << 8 | 'H': ok = PutU32(item) && ReadGlyph(item, m_opStart); break;
    case 'D' << 8 | 'L': ok = PutU16(item) && ReadGlyph(item, m_opStart); break;
    case 'D' << 8 | 'I': ok = PutI16s(item, 2) && PutU32(item); break;
    case 'D' << 8 | 'i': ok = PutF32s(item, 2) && PutU32(item); break;
    case 'D' << 8 | 'M': ok = PutI16s(item, 2) && PutU16(item); break;
    case 'D' << 8 | 'm': ok = PutF32s(item, 2) && PutU16(item); break;
    // Job, page and document structure.
    case 'E' << 8 | 'A': ok = PutByte(item); break;
    case 'E' << 8 | 'B':
    case 'E' << 8 | 'D':
    case 'E' << 8 | 'F': break;
    case 'E' << 8 | 'c': {
      uint8_t paper = 0;
      ok = PutByte(item) && PutByte(item) && PutByte(item, &paper);
      // Paper code 'Q' is followed by two floats; the other codes end here.
      if (ok && paper == 'Q') ok = PutF32s(item, 2);
      break;
    }
    case 'E' << 8 | 'E':
    case 'E' << 8 | 'H':
    case 'E' << 8 | 'P':
    case 'E' << 8 | 'g': {
      uint16_t n = 0;
      // EP has a one-byte text length, the others a 16-bit one, and EH puts a 16-bit operand
      // before it. The length goes into no operand, as the text itself shows it.
      if (second == 'P') {
        uint8_t b = 0;
        ok = Byte(b);
        n = b;
      } else {
        if (second == 'H') ok = PutU16(item);
        ok = ok && U16(n);
      }
      std::vector<uint8_t> bytes;
      ok = ok && Block(n, bytes);
      if (ok) item.text.assign(bytes.begin(), bytes.end());
      if (ok && second == 'g') {
        uint8_t kind = 0, paperCode = 0;
        ok = PutF32s(item, 6) && PutByte(item, &kind);
        // Kind 2 adds a paper code, and as in Ec the code 'Q' adds two floats.
        if (ok && kind == 2) ok = PutByte(item, &paperCode);
        if (ok && kind == 2 && paperCode == 'Q') ok = PutF32s(item, 2);
      }
      break;
    }
    case 'E' << 8 | 'J': ok = PutByte(item) && PutByte(item); break;
    // Device and sheet control.
    case 'F' << 8 | 'A': ok = PutByte(item) && PutU16(item); break;
    case 'F' << 8 | 'B':
    case 'F' << 8 | 'C': break;
    case 'F' << 8 | 'E':
    case 'F' << 8 | 'F':
    case 'F' << 8 | 'I': ok = PutByte(item); break;
    case 'F' << 8 | 'H': ok = PutByte(item) && PutByte(item); break;
    default: return unknown();
  }
  // A reader that ran out of bytes leaves no message, so the general one is set here; a more exact
  // reason already recorded, such as a bad glyph length, is kept.
  if (!ok) return m_error.empty() ? Fail(m_opStart, "truncated " + code) : false;
  item.size = m_at - m_opStart;
  return true;
}

// Appends to `items` without clearing it, and the items read before a failure stay there. Moving
// from `item` is fine because Next assigns it afresh before filling it.
bool ReadAll(std::span<const uint8_t> bytes, std::vector<Item>& items, std::string& error) {
  RzlReader reader(bytes);
  Item item;
  while (reader.Next(item)) items.push_back(std::move(item));
  error = reader.Error();
  return error.empty();
}

}  // namespace otrzl
