#pragma once
// What ndq prints: sections holding either one record (an object) or a list
// of records, written as indented text or as one JSON document.

#include <cstdint>
#include <string>

class Output {
 public:
  explicit Output(bool json) : m_json(json) {}

  void begin_object(const char* name);
  void end_object();
  void begin_list(const char* name, int count);
  void end_list();
  void begin_record();
  void end_record();

  void text(const char* key, const char* value);
  // A text as the device wrote it: octets in its character set (an IANA
  // MIBenum: 106 UTF-8, 17 Shift_JIS, 2252 windows-1252, ...). JSON carries
  // it decoded; octets that do not decode (and all but ASCII of a set that
  // has no decoder here) are kept as \u00XX, and a sibling member
  // "<key>Octets" then holds the raw octets in hex, so nothing is lost.
  void device_text(const char* key, const char* value, int32_t charSet);
  // A device text that carries no character set of its own (sysName, a
  // job's id): decoded in the device's standard set; where that is unknown
  // here (0, or a set without a decoder), as UTF-8 when it is valid UTF-8,
  // else with its octets kept as above.
  void untagged_text(const char* key, const char* value, int32_t standardSet);
  void number(const char* key, int64_t value);
  void boolean(const char* key, bool value);

  // A command that failed as a whole: the document is this error alone.
  void error(const char* what, int64_t code, const char* text);
  // A section that failed; the others are still shown, and JSON lists the
  // failures in an "errors" member.
  void failed_section(const char* what, int64_t code, const char* text);

  // The whole document; JSON ends with a newline.
  std::string finish();

 private:
  void key(const char* name);
  void separator();

  bool m_json;
  std::string m_out;
  std::string m_errors;  // JSON records of failed sections
  bool m_first = true;     // no member written yet at this level (JSON)
  bool m_inList = false;   // records of a list (text numbering)
  int m_index = 0;
};

// JSON string literal of a byte text (bytes above 0x7F as \u00XX).
std::string json_quote(const char* text);
