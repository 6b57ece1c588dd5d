#pragma once
// The management library's one configuration point: the SNMPv3 user and
// pass phrases used when a caller gives none, and the read and write
// communities used when a caller sets none. These are credentials, so they
// are a machine setting rather than constants in the code; the values that
// apply when the setting is absent are the library's documented defaults.
//
// The setting is the key kNDQSettingsKey under HKEY_LOCAL_MACHINE, with the
// REG_SZ values "UsmUserName", "UsmAuthPassPhrase",
// "UsmPrivPassPhrase", "ReadCommunity" and "WriteCommunity". It is read each
// time a holder or request object takes its defaults, so a change applies to
// the next request. None of these values is ever written to a log.

#include <cstddef>

struct NDQDefaultCredentials {
  char userName[64];
  char authPassPhrase[64];
  char privPassPhrase[64];
  char readCommunity[256];
  char writeCommunity[256];
};

inline constexpr char kNDQSettingsKey[] = "SOFTWARE\\Orvane Tesselin\\Management";

// Fills every field: the machine's value when one is set (cut to the field),
// else the built-in default.
void ndq_get_default_credentials(NDQDefaultCredentials* out);

// Copies `text` into a field of `width` bytes: at most width - 1 characters,
// always terminated, the rest of the field zero. A null text gives an empty
// field. Answers false when the text had to be cut.
bool ndq_copy_text(char* field, size_t width, const char* text);

template <size_t N>
inline bool ndq_copy_text(char (&field)[N], const char* text) {
  return ndq_copy_text(field, N, text);
}
