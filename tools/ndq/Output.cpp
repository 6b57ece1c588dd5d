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

std::string Output::finish() {
  if (!m_json) return m_out;
  if (m_out.empty()) m_out = "{";
  return m_out + "}\n";
}
