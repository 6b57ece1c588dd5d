#include "tools/ndq/Output.h"

#include <cstdio>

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

// The length of the well-formed UTF-8 sequence at `p` (0 when it is not one).
size_t utf8_sequence(const unsigned char* p) {
  const unsigned char c = p[0];
  size_t length = 0;
  uint32_t code = 0;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
    code = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    code = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    code = c & 0x07;
  } else {
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (p[i] & 0x3F);
  }
  // Overlong forms, surrogates and code points beyond Unicode.
  if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
      (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return length;
}

// A JSON string of a device text decoded from its character set; `lossy`
// is set when an octet could not be decoded (and was kept as \u00XX).
std::string json_device_string(const char* text, int32_t charSet, bool* lossy) {
  constexpr int32_t kUtf8 = 106;
  constexpr int32_t kLatin1 = 4;
  *lossy = false;
  std::string out = "\"";
  const auto* p = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
  while (*p != '\0') {
    const unsigned char c = *p;
    if (c < 0x80) {
      const char ascii[2] = {static_cast<char>(c), '\0'};
      const std::string quoted = json_quote(ascii);
      out += quoted.substr(1, quoted.size() - 2);
      ++p;
      continue;
    }
    const size_t length = charSet == kUtf8 ? utf8_sequence(p) : 0;
    if (length > 1) {
      out.append(reinterpret_cast<const char*>(p), length);
      p += length;
      continue;
    }
    if (charSet == kLatin1) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      char escape[8];
      std::snprintf(escape, sizeof(escape), "\\u%04x", c);
      out += escape;
      *lossy = true;
    }
    ++p;
  }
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
