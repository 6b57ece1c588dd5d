/*
 * Builds the whole output in one string, as indented text or as JSON, and hands it over in
 * finish(). In JSON the outer brace is opened by the first section and closed by finish(), while
 * one flag, m_first, decides whether the next member needs a comma. Begin and end calls must
 * therefore be paired and in order, since nothing here checks the nesting. Device texts are
 * decoded through CharSetConverter for JSON only; failed sections collect in a string of their own
 * and are added at the end.
 */
#include "tools/ndq/Output.h"

#include <cstdio>
#include <string_view>

#include "tools/ndq/CharSets.h"

std::string json_quote(const char* text) {
  std::string out = "\"";
  for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          // An escape takes six characters and the closing zero, which fits in eight.
          char escape[8];
          std::snprintf(escape, sizeof(escape), "\\u%04x", c);
          out += escape;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

namespace {

// A JSON string of one ASCII byte, without its quotes.
void append_json_ascii(std::string& out, char c) {
  const char ascii[2] = {c, '\0'};
  const std::string quoted = json_quote(ascii);
  // Drops the quote at each end: a newline is quoted as four characters, of which the middle two
  // are kept.
  out.append(quoted, 1, quoted.size() - 2);
}

// Appends decoded UTF-8 as JSON: multi-byte characters as they are, ASCII
// by the quoting rules.
void append_json_utf8(std::string& out, std::string_view utf8) {
  // Each octet of a multi-byte UTF-8 character is 0x80 or above, so going octet by octet cannot
  // mistake part of one for ASCII.
  for (const char c : utf8) {
    if (static_cast<unsigned char>(c) < 0x80)
      append_json_ascii(out, c);
    else
      out += c;
  }
}

void append_octet_escape(std::string& out, unsigned char c) {
  char escape[8];
  std::snprintf(escape, sizeof(escape), "\\u%04x", c);
  out += escape;
}

// A JSON string of a device text decoded from its character set (an IANA
// MIBenum) through iconv; `lossy` is set when an octet could not be decoded
// (and was kept as \u00XX). Without a decoder for the set, ASCII stands
// and every other octet is kept.
std::string json_device_string(const char* text, int32_t charSet, bool* lossy) {
  *lossy = false;
  std::string out = "\"";
  const std::string_view input(text != nullptr ? text : "");
  CharSetConverter decoder("UTF-8", iana_char_set_name(charSet));
  if (!decoder.valid()) {
    for (const char c : input) {
      if (static_cast<unsigned char>(c) < 0x80) {
        append_json_ascii(out, c);
      } else {
        append_octet_escape(out, static_cast<unsigned char>(c));
        *lossy = true;
      }
    }
    return out + "\"";
  }
  size_t at = 0;
  std::string decoded;
  for (;;) {
    decoded.clear();
    at += decoder.convert(input.substr(at), decoded);
    append_json_utf8(out, decoded);
    if (at >= input.size()) break;
    // An octet that does not decode (or ends the text half-way through a
    // character) is kept; decoding goes on after it.
    append_octet_escape(out, static_cast<unsigned char>(input[at]));
    *lossy = true;
    // Stepping over the kept octet guarantees progress. If it was the last one, the next round
    // converts an empty rest and ends.
    ++at;
  }
  return out + "\"";
}

// Printable form of a device text for the terminal.
std::string printable(const char* text) {
  std::string out;
  for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    // Control octets, newline and escape among them, become "?", so a value stays on its own line.
    // Octets from 0x80 up pass unchanged.
    out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
  }
  return out;
}

}  // namespace

// The flag is set when a level opens and cleared when it closes, because the closed object or list
// is itself a member of the level outside it.
void Output::separator() {
  if (!m_first) m_out += ",";
  m_first = false;
}

void Output::key(const char* name) {
  separator();
  m_out += json_quote(name) + ":";
}

void Output::begin_object(const char* name) {
  if (m_json) {
    // The first section opens the document, whichever kind it is; finish() relies on that brace
    // being there.
    if (m_out.empty()) m_out = "{";
    key(name);
    m_out += "{";
    m_first = true;
  } else {
    m_out += std::string("[") + name + "]\n";
  }
}

void Output::end_object() {
  if (m_json) {
    m_out += "}";
    m_first = false;
  } else {
    m_out += "\n";
  }
}

void Output::begin_list(const char* name, int count) {
  if (m_json) {
    if (m_out.empty()) m_out = "{";
    key(name);
    m_out += "[";
    m_first = true;
  } else {
    m_out += std::string("[") + name + "] " + std::to_string(count) + "\n";
  }
  // Deepens the indentation of the fields in text form until end_list(). Records are numbered from
  // 0 in each list.
  m_inList = true;
  m_index = 0;
}

void Output::end_list() {
  if (m_json) {
    m_out += "]";
    m_first = false;
  } else {
    m_out += "\n";
  }
  m_inList = false;
}

void Output::begin_record() {
  if (m_json) {
    separator();
    m_out += "{";
    m_first = true;
  } else {
    m_out += "  #" + std::to_string(m_index) + "\n";
  }
  ++m_index;
}

void Output::end_record() {
  if (m_json) {
    m_out += "}";
    m_first = false;
  }
}

void Output::text(const char* name, const char* value) {
  if (m_json) {
    key(name);
    m_out += json_quote(value);
  } else {
    m_out += std::string(m_inList ? "    " : "  ") + name + ": " + printable(value) + "\n";
  }
}

void Output::device_text(const char* name, const char* value, int32_t charSet) {
  if (!m_json) {
    text(name, value);
    return;
  }
  bool lossy = false;
  const std::string decoded = json_device_string(value, charSet, &lossy);
  key(name);
  m_out += decoded;
  if (lossy) {
    std::string hex;
    // A null value never gets here: it is decoded as an empty text, which loses nothing.
    for (const char* p = value; *p != '\0'; ++p) {
      char pair[3];
      std::snprintf(pair, sizeof(pair), "%02x", static_cast<unsigned char>(*p));
      hex += pair;
    }
    key((std::string(name) + "Octets").c_str());
    m_out += json_quote(hex.c_str());
  }
}

void Output::untagged_text(const char* name, const char* value, int32_t standardSet) {
  constexpr int32_t kUtf8 = 106;
  int32_t charSet = untagged_char_set(standardSet);
  if (charSet == 0 && is_utf8(value != nullptr ? value : "")) charSet = kUtf8;
  device_text(name, value, charSet);
}

void Output::number(const char* name, int64_t value) {
  if (m_json) {
    key(name);
    m_out += std::to_string(value);
  } else {
    m_out += std::string(m_inList ? "    " : "  ") + name + ": " + std::to_string(value) + "\n";
  }
}

void Output::boolean(const char* name, bool value) {
  if (m_json) {
    key(name);
    m_out += value ? "true" : "false";
  } else {
    m_out += std::string(m_inList ? "    " : "  ") + name + ": " + (value ? "yes" : "no") + "\n";
  }
}

void Output::error(const char* what, int64_t code, const char* text) {
  if (!m_json) return;
  // Replaces the sections written so far. Only the inner object is closed here; the outer brace is
  // left for finish().
  m_out = "{\"error\":{\"operation\":" + json_quote(what) + ",\"code\":" + std::to_string(code) +
          ",\"text\":" + json_quote(text) + "}";
  m_first = false;
}

void Output::failed_section(const char* what, int64_t code, const char* text) {
  if (!m_json) return;
  // Kept apart from m_out, so a failure can be recorded even while a section or list is open.
  if (!m_errors.empty()) m_errors += ",";
  m_errors += "{\"operation\":" + json_quote(what) + ",\"code\":" + std::to_string(code) +
              ",\"text\":" + json_quote(text) + "}";
}

std::string Output::finish() {
  if (!m_json) return m_out;
  // With nothing written, the JSON document is an empty object.
  if (m_out.empty()) m_out = "{";
  if (!m_errors.empty()) {
    // Adds the comma only when a section came before. The list goes into m_out itself, so a second
    // call would add it again.
    separator();
    m_out += "\"errors\":[" + m_errors + "]";
  }
  return m_out + "}\n";
}
