#pragma once
// A whole check of a printer model's device data (the ".ddd" file and its
// ".cdd" overlay beside it), for the places that must say what is wrong
// with a damaged file instead of failing later without a cause: installing
// a package, starting a job, describing a printer.

#include <string>

#include <windows.h>

namespace Otrender {

// True when both files open and every item, record table and record of
// every type reads within the files. False with `damage` saying in words
// what is wrong (a phrase that follows the file's name, e.g. "is 112 bytes
// long, shorter than its 224-byte header").
bool DddCheckDeviceData(LPCWSTR dddPath, std::string& damage);

}  // namespace Otrender
