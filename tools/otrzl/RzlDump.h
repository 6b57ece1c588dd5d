#pragma once
// `otrzl dump`: one line a job item, as a person reads the stream.

#include <cstdint>
#include <ostream>
#include <span>
#include <string>

#include "tools/otrzl/RzlRead.h"

namespace otrzl {

// The item as one line: offset, then the PJL or banner text, or the operator
// with its operands; blocks and glyph bodies summarised by their sizes.
std::string DumpLine(const Item& item);

// Dumps the whole stream; false (after the lines read so far and an error
// line) when the stream has an unknown or truncated operator.
bool Dump(std::span<const uint8_t> bytes, std::ostream& out, std::string& error);

}  // namespace otrzl
