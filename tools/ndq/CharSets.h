#pragma once
// The character sets a device may declare for its texts, by IANA MIBenum,
// and the conversions between a device's octets and the UTF-8 that ndq
// shows.

#include <iconv.h>

#include <cstdint>
#include <string>
#include <string_view>

// The IANA name of the character set (as iconv knows the registry's names
// and aliases); null for a number the table does not hold.
const char* iana_char_set_name(int32_t mibEnum);

// One iconv conversion; not valid when iconv has none between the two sets
// (or a name is null).
class CharSetConverter {
 public:
  CharSetConverter(const char* to, const char* from);
  ~CharSetConverter();
  CharSetConverter(const CharSetConverter&) = delete;
  CharSetConverter& operator=(const CharSetConverter&) = delete;

  bool valid() const { return m_cd != kNone; }
  // Converts `in` onto `out` up to the first octet sequence that does not
  // convert (or that ends the text half-way through a character) and
  // answers how many octets of `in` it took; when it took them all, the
  // conversion's final state is written too (a stateful set's shift back).
  size_t convert(std::string_view in, std::string& out);

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  iconv_t m_cd;
};

bool is_utf8(std::string_view text);

// The character set in which a text without one of its own (a device's
// sysName, a job's id) is shown: the device's standard set where iconv
// decodes it, else 0 (unknown: UTF-8 where the text is valid UTF-8).
int32_t untagged_char_set(int32_t standardSet);

// The device's octets of a text that ndq showed decoded from `charSet`
// (UTF-8 as given): the text encoded back into that set. A text that is not
// UTF-8, or one shown without a known set, is taken as the octets
// themselves. False, with the reason, when the text has a character the
// set cannot write.
bool device_octets(const std::string& shown, int32_t charSet, std::string* octets, std::string* why);
