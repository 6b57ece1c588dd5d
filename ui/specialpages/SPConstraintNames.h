/*
 * Compile-time tables of names, with no functions of their own. The family counts add up to the
 * size of the flag table, so a count and the names it covers have to change together. The flag
 * names stand in blocks, and where a block starts follows from the counts before it. The matrix
 * lists pair a macro with the feature it is evaluated for, while the custom-size macros stand
 * apart because they answer with a size range and not with a list of options.
 */
#pragma once
// The names the special-pages rules work with: the flags they write (each a
// feature of the description with the options "True" and "False", on which
// the description's own constraints act) and the constraint macros whose
// option lists say which papers the finisher can take.

#include <array>
#include <cstddef>

namespace Otpf {

// The flags by family, in this order: punch (15 families of the four punch
// kinds), fold (6 of the four fold types), output (6 of the six output
// methods), Z-fold output (3 of seven), the named flags and the numbered ones.
inline constexpr size_t kSPPunchFlagCount = 60;
// 6 * 4 = 24. After the 60 punch names the fold block takes positions 60 to 83, family by family,
// with the types in the order Z_FOLD, THREE_FOLD, TWO_FOLD, TWO_FOLD_MULTI. SP_CNST_6693_TWO_FOLD,
// third family and third type, is at 60 + 2 * 4 + 2 = 70.
inline constexpr size_t kSPFoldFlagCount = 24;
// 6 * 6 = 36, at positions 84 to 119. Within a family the order is FACEUP, TOP, LARGESTACK,
// HCSTACK, FACEDOWN, MAILBIN, so SP_CNST_6689_HCSTACK, third family and fourth method, is at 84 +
// 2 * 6 + 3 = 99.
inline constexpr size_t kSPOutputFlagCount = 36;
// 3 * 7 = 21, at positions 120 to 140. NONE is added in front and the other methods are not in the
// output block's order: HCSTACK is fourth there and sixth here. An offset for a method in one
// block therefore does not fit the other. SP_CNST_7183_FACEUP is at 120 + 1 * 7 + 3 = 130.
inline constexpr size_t kSPZFoldFlagCount = 21;
// Positions 141 to 152. These names follow no family-by-kind pattern, so a position cannot be
// computed from the parts of a name. Some share a beginning with a numbered flag, as
// SP_CNST_6624_6644_6681_THIN_PAPER does with SP_CNST_6624, so compare whole names and not
// prefixes.
inline constexpr size_t kSPNamedFlagCount = 12;
// Positions 153 to 249, in rising order but with gaps, so the number in a name is no index. As
// this is the last block, a name added at its end, with this count raised by one, moves no other
// flag.
inline constexpr size_t kSPNumberedFlagCount = 97;
// 60 + 24 + 36 + 21 + 12 + 97 = 250. A new family raises its block's count by a whole set of
// kinds, for example 4 for a punch family, and shifts the start of every block behind it.
inline constexpr size_t kSPFlagCount = kSPPunchFlagCount + kSPFoldFlagCount + kSPOutputFlagCount + kSPZFoldFlagCount +
                                       kSPNamedFlagCount + kSPNumberedFlagCount;

// The size comes from kSPFlagCount and is not deduced from the names. One name too many does not
// compile, but one too few does, and leaves a null pointer at the end for any loop that takes the
// entries as text. A forgotten comma has the same effect: adjacent literals join into one wrong
// name, and the later names move up by one. The outer braces belong to std::array and the inner
// ones to the array inside it.
inline constexpr std::array<const char*, kSPFlagCount> kSPConstraintFlags = {{
    // punch
    "SP_CNST_6626_2HOLES", "SP_CNST_6626_3HOLES", "SP_CNST_6626_4HOLES",
    "SP_CNST_6626_COIL", "SP_CNST_6697_2HOLES", "SP_CNST_6697_3HOLES",
    "SP_CNST_6697_4HOLES", "SP_CNST_6697_COIL", "SP_CNST_6700_2HOLES",
    "SP_CNST_6700_3HOLES", "SP_CNST_6700_4HOLES", "SP_CNST_6700_COIL",
    "SP_CNST_7108_2HOLES", "SP_CNST_7108_3HOLES", "SP_CNST_7108_4HOLES",
    "SP_CNST_7108_COIL", "SP_CNST_7109_2HOLES", "SP_CNST_7109_3HOLES",
    "SP_CNST_7109_4HOLES", "SP_CNST_7109_COIL", "SP_CNST_6646_2HOLES",
    "SP_CNST_6646_3HOLES", "SP_CNST_6646_4HOLES", "SP_CNST_6646_COIL",
    "SP_CNST_6648_2HOLES", "SP_CNST_6648_3HOLES", "SP_CNST_6648_4HOLES",
    "SP_CNST_6648_COIL", "SP_CNST_6651_2HOLES", "SP_CNST_6651_3HOLES",
    "SP_CNST_6651_4HOLES", "SP_CNST_6651_COIL", "SP_CNST_7110_2HOLES",
    "SP_CNST_7110_3HOLES", "SP_CNST_7110_4HOLES", "SP_CNST_7110_COIL",
    "SP_CNST_7111_2HOLES", "SP_CNST_7111_3HOLES", "SP_CNST_7111_4HOLES",
    "SP_CNST_7111_COIL", "SP_CNST_6683_2HOLES", "SP_CNST_6683_3HOLES",
    "SP_CNST_6683_4HOLES", "SP_CNST_6683_COIL", "SP_CNST_6685_2HOLES",
    "SP_CNST_6685_3HOLES", "SP_CNST_6685_4HOLES", "SP_CNST_6685_COIL",
    "SP_CNST_6688_2HOLES", "SP_CNST_6688_3HOLES", "SP_CNST_6688_4HOLES",
    "SP_CNST_6688_COIL", "SP_CNST_7112_2HOLES", "SP_CNST_7112_3HOLES",
    "SP_CNST_7112_4HOLES", "SP_CNST_7112_COIL", "SP_CNST_7113_2HOLES",
    "SP_CNST_7113_3HOLES", "SP_CNST_7113_4HOLES", "SP_CNST_7113_COIL",
    // fold
    "SP_CNST_6657_Z_FOLD", "SP_CNST_6657_THREE_FOLD", "SP_CNST_6657_TWO_FOLD",
    "SP_CNST_6657_TWO_FOLD_MULTI", "SP_CNST_6659_Z_FOLD", "SP_CNST_6659_THREE_FOLD",
    "SP_CNST_6659_TWO_FOLD", "SP_CNST_6659_TWO_FOLD_MULTI", "SP_CNST_6693_Z_FOLD",
    "SP_CNST_6693_THREE_FOLD", "SP_CNST_6693_TWO_FOLD", "SP_CNST_6693_TWO_FOLD_MULTI",
    "SP_CNST_6695_Z_FOLD", "SP_CNST_6695_THREE_FOLD", "SP_CNST_6695_TWO_FOLD",
    "SP_CNST_6695_TWO_FOLD_MULTI", "SP_CNST_6729_Z_FOLD", "SP_CNST_6729_THREE_FOLD",
    "SP_CNST_6729_TWO_FOLD", "SP_CNST_6729_TWO_FOLD_MULTI", "SP_CNST_6731_Z_FOLD",
    "SP_CNST_6731_THREE_FOLD", "SP_CNST_6731_TWO_FOLD", "SP_CNST_6731_TWO_FOLD_MULTI",
    // output
    "SP_CNST_6652_FACEUP", "SP_CNST_6652_TOP", "SP_CNST_6652_LARGESTACK",
    "SP_CNST_6652_HCSTACK", "SP_CNST_6652_FACEDOWN", "SP_CNST_6652_MAILBIN",
    "SP_CNST_6654_FACEUP", "SP_CNST_6654_TOP", "SP_CNST_6654_LARGESTACK",
    "SP_CNST_6654_HCSTACK", "SP_CNST_6654_FACEDOWN", "SP_CNST_6654_MAILBIN",
    "SP_CNST_6689_FACEUP", "SP_CNST_6689_TOP", "SP_CNST_6689_LARGESTACK",
    "SP_CNST_6689_HCSTACK", "SP_CNST_6689_FACEDOWN", "SP_CNST_6689_MAILBIN",
    "SP_CNST_6691_FACEUP", "SP_CNST_6691_TOP", "SP_CNST_6691_LARGESTACK",
    "SP_CNST_6691_HCSTACK", "SP_CNST_6691_FACEDOWN", "SP_CNST_6691_MAILBIN",
    "SP_CNST_6724_FACEUP", "SP_CNST_6724_TOP", "SP_CNST_6724_LARGESTACK",
    "SP_CNST_6724_HCSTACK", "SP_CNST_6724_FACEDOWN", "SP_CNST_6724_MAILBIN",
    "SP_CNST_6726_FACEUP", "SP_CNST_6726_TOP", "SP_CNST_6726_LARGESTACK",
    "SP_CNST_6726_HCSTACK", "SP_CNST_6726_FACEDOWN", "SP_CNST_6726_MAILBIN",
    // zfold
    "SP_CNST_7181_NONE", "SP_CNST_7181_TOP", "SP_CNST_7181_LARGESTACK",
    "SP_CNST_7181_FACEUP", "SP_CNST_7181_FACEDOWN", "SP_CNST_7181_HCSTACK",
    "SP_CNST_7181_MAILBIN", "SP_CNST_7183_NONE", "SP_CNST_7183_TOP",
    "SP_CNST_7183_LARGESTACK", "SP_CNST_7183_FACEUP", "SP_CNST_7183_FACEDOWN",
    "SP_CNST_7183_HCSTACK", "SP_CNST_7183_MAILBIN", "SP_CNST_7185_NONE",
    "SP_CNST_7185_TOP", "SP_CNST_7185_LARGESTACK", "SP_CNST_7185_FACEUP",
    "SP_CNST_7185_FACEDOWN", "SP_CNST_7185_HCSTACK", "SP_CNST_7185_MAILBIN",
    // named
    "SP_CNST_6618_COVER", "SP_CNST_6618_OPTION",
    "SP_CNST_6618_PAPERTYPE", "SP_CNST_7965_7966_7967_7968_INDEX1_2",
    "SP_CNST_7965_7966_7967_7968_OHPSHEET", "SP_CNST_7965_7966_7967_7968_EXCEPTTHICKTYPE",
    "SP_CNST_6624_6644_6681_THIN_PAPER", "SP_CNST_PaperSize_CannotInvert",
    "SP_CNST_PaperType_CannotInvert", "SP_CNST_PaperType_PrePrinted",
    "SP_CNST_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto", "SP_CNST_SC16251",
    // numbered
    "SP_CNST_6548", "SP_CNST_6551", "SP_CNST_6553", "SP_CNST_6558", "SP_CNST_6566", "SP_CNST_6569",
    "SP_CNST_6574", "SP_CNST_6577", "SP_CNST_6580", "SP_CNST_6586", "SP_CNST_6589", "SP_CNST_6595",
    "SP_CNST_6598", "SP_CNST_6601", "SP_CNST_6604", "SP_CNST_6614", "SP_CNST_6615", "SP_CNST_6616",
    "SP_CNST_6621", "SP_CNST_6623", "SP_CNST_6624", "SP_CNST_6627", "SP_CNST_6628", "SP_CNST_6629",
    "SP_CNST_6630", "SP_CNST_6631", "SP_CNST_6632", "SP_CNST_6633", "SP_CNST_6634", "SP_CNST_6644",
    "SP_CNST_6661", "SP_CNST_6662", "SP_CNST_6663", "SP_CNST_6664", "SP_CNST_6665", "SP_CNST_6666",
    "SP_CNST_6667", "SP_CNST_6668", "SP_CNST_6669", "SP_CNST_6670", "SP_CNST_6681", "SP_CNST_6701",
    "SP_CNST_6702", "SP_CNST_6703", "SP_CNST_6704", "SP_CNST_6705", "SP_CNST_6706", "SP_CNST_6707",
    "SP_CNST_6708", "SP_CNST_6709", "SP_CNST_6710", "SP_CNST_6721", "SP_CNST_6851", "SP_CNST_6852",
    "SP_CNST_6868", "SP_CNST_6972", "SP_CNST_7017", "SP_CNST_7019", "SP_CNST_7031", "SP_CNST_7068",
    "SP_CNST_7070", "SP_CNST_7072", "SP_CNST_7074", "SP_CNST_7076", "SP_CNST_7078", "SP_CNST_7079",
    "SP_CNST_7081", "SP_CNST_7083", "SP_CNST_7085", "SP_CNST_7087", "SP_CNST_7090", "SP_CNST_7091",
    "SP_CNST_7092", "SP_CNST_7093", "SP_CNST_7094", "SP_CNST_7095", "SP_CNST_7096", "SP_CNST_7097",
    "SP_CNST_7098", "SP_CNST_7099", "SP_CNST_7100", "SP_CNST_7101", "SP_CNST_7102", "SP_CNST_7103",
    "SP_CNST_7104", "SP_CNST_7105", "SP_CNST_7106", "SP_CNST_7107", "SP_CNST_7645", "SP_CNST_7915",
    "SP_CNST_8904", "SP_CNST_8905", "SP_CNST_8906", "SP_CNST_8975", "SP_CNST_8980", "SP_CNST_9008",
    "SP_CNST_9040",
}};

// A matrix list: the macro and the feature its options are evaluated for.
struct SPMatrixList {
  // The macro's full name, with the leading "@". The entries are read by position, and similar
  // groups are not ordered alike: the paper sizes by output method begin with Top, the paper types
  // with FaceUp, and Staple2 has SEF before LEF while Staple1 has LEF first. Moving or inserting
  // an entry therefore has to be matched where the lists are read.
  const char* macro;
  // Either "PaperSize" or "PaperType". It is stored and not derived from the macro's name, because
  // the name can mislead: the three @CM_SPPaperSize_CanSelectBy_SPPaperType macros begin with a
  // size but are evaluated for "PaperType".
  const char* feature;
};

// The matrix lists in the order the rule set reads them.
inline constexpr std::array<SPMatrixList, 52> kSPMatrixLists = {{
    {"@CM_PaperType_CanSelectWhen_Punch", "PaperType"},
    {"@CM_PaperType_CanSelectWhen_CoilPunch", "PaperType"},
    {"@CM_PaperSize_CanSelectWhen_LEF_PunchHole2", "PaperSize"},
    {"@CM_PaperSize_CanSelectWhen_LEF_PunchHole3", "PaperSize"},
    {"@CM_PaperSize_CanSelectWhen_LEF_PunchHole4", "PaperSize"},
    {"@CM_PaperSize_CanSelectWhen_LEF_PunchHole_Coil", "PaperSize"},
    {"@CM_PaperSize_CanSelectWhen_SEF_PunchHole2", "PaperSize"},
    {"@CM_PaperSize_CanSelectWhen_SEF_PunchHole3", "PaperSize"},
    {"@CM_PaperSize_CanSelectWhen_SEF_PunchHole4", "PaperSize"},
    {"@CM_PaperSize_CanSelectWhen_SEF_PunchHole_Coil", "PaperSize"},
    {"@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2", "PaperSize"},
    {"@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2", "PaperSize"},
    {"@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple4", "PaperSize"},
    {"@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple4", "PaperSize"},
    {"@CM_PaperType_CanSelectWhen_Staple", "PaperType"},
    {"@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple1", "PaperSize"},
    {"@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple1", "PaperSize"},
    {"@CM_PaperSize_CanSelectWhen_FoldingType_CTriFold", "PaperSize"},
    {"@CM_PaperSize_CanSelectWhen_FoldingType_BiFold", "PaperSize"},
    {"@CM_PaperType_CanSelectWhen_FoldingType_CTriFold", "PaperType"},
    {"@CM_PaperType_CanSelectWhen_FoldingType_BiFold", "PaperType"},
    {"@CM_PaperType_CanSelectWhen_FoldingType_FoldAndStaple", "PaperType"},
    {"@CM_PaperSize_CanOutput_OutputMethod_Top", "PaperSize"},
    {"@CM_PaperSize_CanOutput_OutputMethod_LargeStack", "PaperSize"},
    {"@CM_PaperSize_CanOutput_OutputMethod_HCStack", "PaperSize"},
    {"@CM_PaperSize_CanOutput_OutputMethod_FaceUp", "PaperSize"},
    {"@CM_PaperSize_CanOutput_OutputMethod_FaceDown", "PaperSize"},
    {"@CM_PaperSize_CanOutput_OutputMethod_MailBin", "PaperSize"},
    {"@CM_PaperSize_Small", "PaperSize"},
    {"@CM_PaperSize_Big", "PaperSize"},
    {"@CM_PaperType_CanSelectWhen_Duplex", "PaperType"},
    {"@CM_PaperType_CanOutput_OutputMethod_FaceUp", "PaperType"},
    {"@CM_PaperType_CanOutput_OutputMethod_Top", "PaperType"},
    {"@CM_PaperType_CanOutput_OutputMethod_LargeStack", "PaperType"},
    {"@CM_PaperType_CanOutput_OutputMethod_HCStack", "PaperType"},
    {"@CM_PaperType_CanOutput_OutputMethod_FaceDown", "PaperType"},
    {"@CM_PaperType_CanOutput_OutputMethod_MailBin", "PaperType"},
    {"@CM_PaperSize_CanSelectWhen_BookletFinishing", "PaperSize"},
    {"@CM_PaperType_CanOutput_OutputMethod_None", "PaperType"},
    {"@CM_PaperSize_Can_LEF_Rear_Staple", "PaperSize"},
    {"@CM_PaperSize_Can_SEF_Rear_Staple", "PaperSize"},
    {"@CM_PaperSize_Can_LEF_Rear_Staple_And_Only_SEF", "PaperSize"},
    {"@CM_PaperSize_Can_SEF_Rear_Staple_And_Only_LEF", "PaperSize"},
    {"@CM_PaperType_CanSelectWhen_ZFoldHalfSheet", "PaperType"},
    {"@CM_SPPaperSize_CanSelectBy_SPPaperType_Tab", "PaperType"},
    {"@CM_SPPaperSize_CanSelectBy_SPPaperType_OHP", "PaperType"},
    {"@CM_SPPaperSize_CanSelectBy_SPPaperType_ExceptThickType", "PaperType"},
    {"@CM_PaperSize_Cannot_Invert", "PaperSize"},
    {"@CM_PaperType_Cannot_Invert", "PaperType"},
    {"@CM_PaperType_PrePrinted", "PaperType"},
    {"@CM_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto", "PaperType"},
    {"@CM_PaperType_CanSelectWhen_PrefectFinishing", "PaperType"},
}};

// The custom-size macros: each gives a range of widths and lengths (and up
// to two conditions) in a "*Return:" text, read by the custom-size test.
inline constexpr std::array<const char*, 4> kSPCustomSizeMacros = {
    "@CM_PaperSize_Custom_CanSelectWhen_Staple1", "@CM_PaperSize_Custom_CanSelectWhen_Staple2",
    "@CM_PaperSize_Custom_CanSelectWhen_Staple4", "@CM_PaperSize_Custom_CanInvert",
};

}  // namespace Otpf
