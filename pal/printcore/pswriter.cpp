// The PostScript core's job text: gathered and handed to the spooler in
// pieces, with the number, string and ASCII85 forms its operators take.

#include <algorithm>
#include <cstdio>

#include <winspool.h>
#include "pal/base/utf.h"
#include "pal/printcore/pscript_internal.h"

namespace pal::printcore {
namespace {

// What the writer gathers before it hands a piece to the spooler.
constexpr size_t kWriterPiece = size_t{256} << 10;
constexpr int kAscii85Line = 75;

}  // namespace

void CPsJobWriter::Put(std::string_view text) {
  if (Failed()) return;
  if (m_held != nullptr) {
    // The bound covers the text of successive holds together, since m_heldBytes goes back to zero
    // in Discard. With a bound of 10 and 10 bytes held, one more byte is refused whole and the
    // string stays as it was. Subtracting, rather than adding the sizes, keeps a huge text from
    // wrapping the sum.
    if (text.size() > m_mostHeld - m_heldBytes) {
      m_error = ERROR_NOT_ENOUGH_MEMORY;
      return;
    }
    m_heldBytes += text.size();
    m_held->append(text);
    return;
  }
  m_buffer.append(text);
  if (m_buffer.size() >= kWriterPiece) Flush();
}

bool CPsJobWriter::Flush() {
  if (Failed()) return false;
  if (m_held != nullptr) return true;
  size_t at = 0;
  while (at < m_buffer.size()) {
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(m_buffer.size() - at, kWriterPiece));
    DWORD written = 0;
    // The spooler may take less than the piece offered, so the loop moves on by what was written.
    // A success with nothing written counts as a failure, or the loop would not end.
    if (!WritePrinter(m_printer, m_buffer.data() + at, piece, &written) || written == 0) {
      m_error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
      m_buffer.clear();
      return false;
    }
    at += written;
  }
  m_buffer.clear();
  return true;
}

void CPsJobWriter::Discard() {
  m_buffer.clear();
  m_held = nullptr;
  m_heldBytes = 0;
  m_error = ERROR_SUCCESS;
}

void CAscii85::Emit(char c, std::string& out) {
  out.push_back(c);
  if (++m_column == kAscii85Line) {
    out.push_back('\n');
    m_column = 0;
  }
}

void CAscii85::Add(const BYTE* bytes, size_t count, std::string& out) {
  for (size_t i = 0; i < count; ++i) {
    // The first byte ends up highest. A partial group stays in m_tuple and m_count between calls,
    // so rows need not end on four bytes.
    m_tuple = m_tuple << 8 | bytes[i];
    if (++m_count < 4) continue;
    if (m_tuple == 0) {
      Emit('z', out);
    } else {
      char digits[5];
      uint32_t value = m_tuple;
      for (int d = 4; d >= 0; --d) {
        // Digits come out last first: "Man " is 0x4D616E20, whose base-85 digits 24, 73, 80, 78,
        // 61 give "9jqo^".
        digits[d] = static_cast<char>('!' + value % 85);
        value /= 85;
      }
      for (char c : digits) Emit(c, out);
    }
    m_tuple = 0;
    m_count = 0;
  }
}

void CAscii85::Finish(std::string& out) {
  if (m_count > 0) {
    // A last group of n bytes, padded with zeros, gives its first n + 1 digits.
    uint32_t value = m_tuple << (8 * (4 - m_count));
    char digits[5];
    for (int d = 4; d >= 0; --d) {
      digits[d] = static_cast<char>('!' + value % 85);
      value /= 85;
    }
    // One byte "M" becomes 0x4D000000 and gives two digits, "9`".
    for (int d = 0; d <= m_count; ++d) Emit(digits[d], out);
  }
  out += "~>\n";
  m_tuple = 0;
  m_count = 0;
  m_column = 0;
}

std::string PsNumber(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.4f", value);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  // The point stops the stripping of zeros, so "780.0000" keeps the zero of 780.
  if (out.back() == '.') out.pop_back();
  return out == "-0" ? "0" : out;
}

std::string PsFix(LONG fix) { return PsNumber(fix / 16.0); }

std::string PsString(std::u16string_view text, size_t mostBytes) {
  const std::string bytes = pal::utf::ToUtf8(text);
  std::string out = "(";
  for (size_t i = 0; i < bytes.size() && i < mostBytes; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '(' || c == ')' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      char octal[8];
      // Three digits are written even for small values, so a digit that follows in the text is not
      // read into the escape.
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    }
  }
  return out + ")";
}

}  // namespace pal::printcore
