#pragma once
// The character sets a device may declare for its texts, by IANA MIBenum.

#include <cstdint>

// The IANA name of the character set (as iconv knows the registry's names
// and aliases); null for a number the table does not hold.
const char* iana_char_set_name(int32_t mibEnum);
