#pragma once
// The printer's side of an RZL job: splits the bytes into the PJL header,
// the version banners, the operators with their operands and the trailer.
// Written from the stream's format alone; it shares nothing with the
// writer, so that a fault in one is not silently mirrored by the other.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace otrzl {

// One operand value as it travelled: whole numbers and floats are told apart
// so that a dump shows which form the writer chose.
struct Value {
  double number = 0;
  bool real = false;
};

// A glyph definition of DH, DL or DE, read into its parts.
struct GlyphDefinition {
  uint32_t header = 0;  // the header word as sent
  uint32_t length = 0;  // total length in bytes, the header word included
  bool bitmap = false;
  bool compressed = false;  // bitmap rows coded by the run-time compressor
  // Bitmap glyphs.
  float originX = 0, originY = 0;
  uint16_t width = 0, height = 0;
  uint8_t bytesPerRow = 0;
  std::vector<uint8_t> rows;  // the rows, or the coded data with its filler
  // Outline glyphs: points in device pixels, one 4-bit type each.
  bool floatPoints = false;
  bool addin = false;
  float addinValues[4] = {};
  std::vector<float> points;  // x, y pairs
  std::vector<uint8_t> types;
};

struct Item {
  // Ticket: a line of the XML job ticket that may stand before the PJL
  // header (a device that takes its special pages from a ticket).
  enum class Kind { Ticket, Pjl, Banner, Operator, Trailer };
  Kind kind = Kind::Operator;
  size_t offset = 0;
  size_t size = 0;  // bytes the item takes in the stream
  char code[3] = {};  // two letters for an operator
  std::vector<Value> values;  // operands in stream order, blocks left out
  std::vector<uint8_t> data;     // image, mask, pattern or brush bytes
  std::vector<uint8_t> mask;     // Cq's mask bytes
  std::vector<uint8_t> palette;  // AV's and Cq's palette bytes
  std::string text;           // a text line, or the bytes of EP, EE, EH and Eg
  GlyphDefinition glyph;      // DH, DL and DE
};

// Reads one item after another. An unknown or truncated operator stops the
// reader with an error that names its offset; what came before stands.
class RzlReader {
 public:
  explicit RzlReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

  // True with the next item; false at the end or on an error (Error() then
  // says which).
  bool Next(Item& item);
  const std::string& Error() const { return m_error; }
  size_t Offset() const { return m_at; }

 private:
  enum class Section { Start, Ticket, Banners, Operators, Trailer };

  bool ReadLine(Item& item, Item::Kind kind);
  bool ReadTicketLine(Item& item);
  bool ReadOperator(Item& item);
  bool ReadGlyph(Item& item, size_t start);
  bool ReadColourBlock(Item& item, uint32_t& dataBytes);
  bool Fail(size_t offset, const std::string& what);

  // Primitive reads; each fails (false) at the end of the stream.
  bool Byte(uint8_t& v);
  bool U16(uint16_t& v);
  bool U24(uint32_t& v);
  bool U32(uint32_t& v);
  bool F32(float& v);
  bool VarInt(int32_t& v);
  bool Block(size_t n, std::vector<uint8_t>& out);

  // The same, appending the value to the item's operands.
  bool PutByte(Item& item, uint8_t* out = nullptr);
  bool PutInt8(Item& item);
  bool PutU16(Item& item, uint16_t* out = nullptr);
  bool PutI16(Item& item);
  bool PutU32(Item& item, uint32_t* out = nullptr);
  bool PutF32(Item& item);
  bool PutVarInt(Item& item);
  bool PutI16s(Item& item, size_t n);
  bool PutF32s(Item& item, size_t n);
  bool PutColour(Item& item, uint8_t space, bool asFloats);

  std::span<const uint8_t> m_bytes;
  size_t m_at = 0;
  size_t m_opStart = 0;
  Section m_section = Section::Start;
  bool m_ticketRead = false;
  size_t m_ticketEnd = 0;  // just past the ticket's closing tag
  std::string m_error;
};

// Reads the whole stream; false with the error when it stops early.
bool ReadAll(std::span<const uint8_t> bytes, std::vector<Item>& items, std::string& error);

}  // namespace otrzl
