#pragma once
// Names of the features that several parts of the framework look up by
// name.

namespace Otpf {

inline constexpr char kPaperSize[] = "PaperSize";
inline constexpr char kOutputPaperSize[] = "OutputPaperSize";
inline constexpr char kSameAsPaperSize[] = "SameAsPaperSize";
inline constexpr char kFitToNewPage[] = "FitToNewPage";
// The attribute that holds a feature's or option's name as the user sees it.
inline constexpr char kDisplayName[] = "DisplayName";

}  // namespace Otpf
