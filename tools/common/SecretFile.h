#pragma once
// A secret (a password, an SNMP community) given as "@FILE": the first line
// of FILE, which must be a regular file of the user's that nobody else may
// read or write. The secret then never shows on a command line, where every
// local account reads it in the process list.

#include <string>

namespace ottools {

// Reads the first line (without its line end) of the secret file; false with
// the reason, which names the file, when it is no regular file or is not the
// user's alone.
bool ReadSecretFile(const std::string& path, std::string& line, std::string& error);

}  // namespace ottools
