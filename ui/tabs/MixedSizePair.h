#pragma once
// The paper pairs of mixed-size printing: a document printed on the two
// papers of a pair (A3 with A4, B4 with B5, Tabloid with Letter, 8KAI with
// 16KAI, 8KAI_GCO with 16KAI_GCO).

#include <string>

namespace Otpf {

// The paper paired with `paper` ("PaperSize" keywords, compared exactly);
// false, and `pair` empty, when it has none. `paper` and `pair` may be one
// string.
bool GetMixedSizePairPaper(const std::string& paper, std::string& pair);

}  // namespace Otpf
