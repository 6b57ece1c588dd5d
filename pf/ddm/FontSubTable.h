#pragma once
// The printer data's form of the font substitution table ("FontSubTable"),
// as the user-interface plug-in writes it and the rendering plug-in and the
// front ends read it: per entry the TrueType face and the device face (the
// device font's "*XFMName:" name), each in UTF-16LE code units followed by
// one zero unit; after the last entry one more zero unit. No count, no
// padding.

#include <utility>
#include <vector>

#include <windows.h>

namespace Otpf {

using FontSubPairs = std::vector<std::pair<WString, WString>>;

// The value's bytes for the pairs in their order; "FontSubTableSize" is
// their count.
std::vector<BYTE> SerializeFontSubTable(const FontSubPairs& pairs);
// The pairs of a value, read up to the empty TrueType name or the value's
// end, never beyond: a last name without its zero unit ends at the value's
// end (a TrueType name so cut is dropped, a device name kept).
FontSubPairs ParseFontSubTable(const std::vector<BYTE>& bytes);

}  // namespace Otpf
