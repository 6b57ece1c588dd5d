#include "tools/ndq/Output.h"

#include <iconv.h>

#include <cerrno>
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
  out.append(quoted, 1, quoted.size() - 2);
}

class IconvDecoder {
 public:
  explicit IconvDecoder(const char* from) : m_cd(from ? iconv_open("UTF-8", from) : kNone) {}
  ~IconvDecoder() {
    if (valid()) iconv_close(m_cd);
  }
  IconvDecoder(const IconvDecoder&) = delete;
  IconvDecoder& operator=(const IconvDecoder&) = delete;
  bool valid() const { return m_cd != kNone; }
  iconv_t get() const { return m_cd; }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  iconv_t m_cd;
};

// Appends decoded UTF-8 as JSON: multi-byte characters as they are, ASCII
// by the quoting rules.
void append_json_utf8(std::string& out, const char* utf8, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80)
      append_json_ascii(out, utf8[i]);
    else
      out += utf8[i];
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
  const IconvDecoder decoder(iana_char_set_name(charSet));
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
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  char buffer[256];
  auto drain = [&](bool flush) {
    char* outp = buffer;
    size_t outLeft = sizeof(buffer);
    const size_t result = flush ? iconv(decoder.get(), nullptr, nullptr, &outp, &outLeft)
                                : iconv(decoder.get(), &in, &inLeft, &outp, &outLeft);
    const int error = errno;
    append_json_utf8(out, buffer, static_cast<size_t>(outp - buffer));
    return result != static_cast<size_t>(-1) ? 0 : error;
  };
  while (inLeft > 0) {
    const int error = drain(false);
    if (error == 0 || error == E2BIG) continue;
    // An octet that does not decode (or ends the text half-way through a
    // character) is kept; decoding goes on after it.
    append_octet_escape(out, static_cast<unsigned char>(*in));
    *lossy = true;
    ++in;
    --inLeft;
  }
  drain(true);
  return out + "\"";
}

// Printable form of a device text for the terminal.
std::string printable(const char* text) {
  std::string out;
  for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
  }
  return out;
}

}  // namespace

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
    for (const char* p = value; *p != '\0'; ++p) {
      char pair[3];
      std::snprintf(pair, sizeof(pair), "%02x", static_cast<unsigned char>(*p));
      hex += pair;
    }
    key((std::string(name) + "Octets").c_str());
    m_out += json_quote(hex.c_str());
  }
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
  m_out = "{\"error\":{\"operation\":" + json_quote(what) + ",\"code\":" + std::to_string(code) +
          ",\"text\":" + json_quote(text) + "}";
  m_first = false;
}

void Output::failed_section(const char* what, int64_t code, const char* text) {
  if (!m_json) return;
  if (!m_errors.empty()) m_errors += ",";
  m_errors += "{\"operation\":" + json_quote(what) + ",\"code\":" + std::to_string(code) +
              ",\"text\":" + json_quote(text) + "}";
}

std::string Output::finish() {
  if (!m_json) return m_out;
  if (m_out.empty()) m_out = "{";
  if (!m_errors.empty()) {
    separator();
    m_out += "\"errors\":[" + m_errors + "]";
  }
  return m_out + "}\n";
}
