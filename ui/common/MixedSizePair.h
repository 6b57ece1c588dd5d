#pragma once
// The paper pairs of mixed-size printing: a document printed on the two
// papers of a pair (A3 with A4, B4 with B5, Tabloid with Letter, 8KAI with
// 16KAI, 8KAI_GCO with 16KAI_GCO).

#include <string>

namespace Otpf {

class IDataMgr;

// The description's macros that list the small and the big papers of the
// pairs.
inline constexpr char kSmallPaperMacro[] = "@CM_PaperSize_Small";
inline constexpr char kBigPaperMacro[] = "@CM_PaperSize_Big";

// The paper paired with `paper` ("PaperSize" keywords, compared exactly);
// false, and `pair` empty, when it has none. `paper` and `pair` may be one
// string.
bool GetMixedSizePairPaper(const std::string& paper, std::string& pair);

// Whether `paper` is one of the papers the description's macro (evaluated
// over "PaperSize") lists.
bool IsPaperInMacro(IDataMgr* dataMgr, const std::string& macro, const std::string& paper);

// Whether the current "PaperSize" is one of the papers the description's
// macro (evaluated over "PaperSize") lists, such as "@CM_PaperSize_Small".
bool IsPaperInMacroList(IDataMgr* dataMgr, const std::string& macro);

// The current option of a setting the mixed-size controls read; empty when
// it cannot be read.
std::string MixSetting(IDataMgr* dataMgr, const char* feature);

}  // namespace Otpf
