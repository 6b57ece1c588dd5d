#pragma once
// otddc's dump: the header, the string modules and every record of a
// device-data file and its overlay, texts decoded.

#include <ostream>
#include <string>

#include <windows.h>

namespace ottools {

// False with the reason when the pair cannot be opened or a record cannot
// be read (what could be read is written all the same).
bool DumpDeviceData(LPCWSTR path, std::ostream& out, std::string& error);

}  // namespace ottools
