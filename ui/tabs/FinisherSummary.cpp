/*
 * Picks the bitmap ids of the two finisher pictures from the current feature options. Both
 * GetBitmapId methods start with ReadZFoldBindSide, which also refreshes the shared
 * m_rotatedMixedSize flag, then test the features in a fixed priority where the first match
 * decides. Staple, punch and fold positions are turned into ids by the constant tables, and a
 * combination without a picture gives 0.
 */
#include "ui/tabs/FinisherSummary.h"

#include "ui/display/DisplayServices.h"

namespace Otpf {
namespace {

struct OptionPicture {
  const char* option;
  UINT id;
};

// The first picture whose option is the current one; 0 for any other.
template <size_t N>
UINT PictureOf(const OptionPicture (&table)[N], const std::string& option) {
  for (const OptionPicture& row : table)
    if (option == row.option) return row.id;
  return 0;
}

// Keys are compared exactly, spelling included. 55680 and 55681 are also returned directly for
// booklet finishing in picture A, so a changed id has to be changed there too.
constexpr OptionPicture kFolding[] = {
    {"BiFoldSingleInside", 55678},      {"BiFoldSingleOutside", 55679},   {"BiFoldMutiple", 55680},
    {"BiFoldAndStapleMultiple", 55681}, {"CTriFoldSingleInside", 55682},  {"CTriFoldSingleOutside", 55683},
    {"ZTriFoldSingleInside", 55684},    {"ZTriFoldSingleOutside", 55685},
};

constexpr OptionPicture kOneStaple[] = {
    {"P_TL_L_TL", 58014}, {"P_TL_L_TR", 55122}, {"P_BL_L_TL", 55120}, {"P_TR_L_BR", 55123}, {"P_BR_L_BL", 55121},
};
// The four keys here are values of "2Staple"; the four-staple and both punch tables use the same
// keys, so one position can be looked up in each of them.
constexpr OptionPicture kTwoStaples[] = {
    {"P_L_L_T", 55151},
    {"P_T_L_R", 55152},
    {"P_B_L_L", 55153},
    {"P_R_L_B", 55154},
};
constexpr OptionPicture kFourStaples[] = {
    {"P_L_L_T", 58005},
    {"P_T_L_R", 58007},
    {"P_B_L_L", 58004},
    {"P_R_L_B", 58006},
};
constexpr OptionPicture kTwoHolePunch[] = {
    {"P_L_L_T", 55189},
    {"P_T_L_R", 55190},
    {"P_B_L_L", 55191},
    {"P_R_L_B", 55192},
};
constexpr OptionPicture kFourHolePunch[] = {
    {"P_L_L_T", 55193},
    {"P_T_L_R", 55194},
    {"P_B_L_L", 55195},
    {"P_R_L_B", 55196},
};

// Z-folded half sheets with staples: the pictures for the left and the
// right binding side.
struct SidePictures {
  const char* staple;
  UINT left;
  UINT right;
};
constexpr SidePictures kZFoldStaples[] = {{"Staple2", 55244, 55245}, {"Staple4", 55246, 55247}};

}  // namespace

bool CBitmapCtrl_FinisherSummary::Is(const char* feature, const char* option) {
  return IsFeatureOptionEqual(*m_dataMgr, feature, option);
}

// A failed read gives an empty string, which equals no table key and so ends as picture 0.
std::string CBitmapCtrl_FinisherSummary::Option(const char* feature) {
  std::string option;
  if (FAILED(m_dataMgr->GetOptionString(feature, option))) option.clear();
  return option;
}

CBitmapCtrl_FinisherSummary::BindSide CBitmapCtrl_FinisherSummary::ReadZFoldBindSide() {
  m_rotatedMixedSize =
      Is("pfsst_MixSizeSettingPattern", "Second") && Is("FitToOrientation", "On") && Is("EnableMixSizePrint", "True");
  // Mixed sizes win over the stored orientation: with the flag set, even "RightBind" gives Left.
  if (m_rotatedMixedSize || Is("ZFoldHalfSheetOrientation", "LeftBind")) return BindSide::Left;
  if (Is("ZFoldHalfSheetOrientation", "RightBind")) return BindSide::Right;
  return BindSide::Neither;
}

UINT CBitmapCtrl_FinisherSummaryA::GetBitmapId() {
  // Read before any test, although only the Z-fold branch uses the side, because the call keeps
  // IsRotatedMixedSize current.
  const BindSide side = ReadZFoldBindSide();
  // A folding type other than "Off" ends the choice here: one missing from the table gives 0 and
  // does not fall through to stapling.
  if (!Is("FoldingType", "Off")) return PictureOf(kFolding, Option("FoldingType"));
  if (Is("ZFoldHalfSheet", "On")) return ZFoldPicture(side);
  if (!Is("BookletFinishing", "Off")) {
    if (Is("BookletFinishing", "Fold")) return 55680;
    if (Is("BookletFinishing", "FoldAndStaple")) return 55681;
    return 0;
  }
  if (!Is("StapleInMenu", "Off")) return StaplePicture();
  if (Is("PunchHoleInMenu", "None")) {
    if (Is("Collate", "On")) return 10022;
    if (Is("Collate", "Off")) return 10023;
    return 0;
  }
  return 0;  // punching alone shows in picture B
}

UINT CBitmapCtrl_FinisherSummaryA::StaplePicture() {
  if (Is("StapleInMenu", "Staple1")) return PictureOf(kOneStaple, Option("1Staple"));
  if (Is("StapleInMenu", "Staple2")) return PictureOf(kTwoStaples, Option("2Staple"));
  // Four staples have no position of their own: they follow "2Staple".
  if (Is("StapleInMenu", "Staple4")) return PictureOf(kFourStaples, Option("2Staple"));
  return 0;
}

UINT CBitmapCtrl_FinisherSummaryA::ZFoldPicture(BindSide side) {
  if (side == BindSide::Neither) return 0;
  const bool left = side == BindSide::Left;
  if (Is("StapleInMenu", "Off")) {
    // Punching counts only while stapling is off; with staples the staple picture is chosen and
    // picture B shows the holes.
    if (Is("PunchHoleInMenu", "None")) return 0;
    return left ? 55252 : 55239;
  }
  if (Is("StapleInMenu", "Staple1")) {
    // With mixed sizes the staple position is not consulted, only the side.
    if (Is("EnableMixSizePrint", "True")) return left ? 55240 : 55241;
    const std::string position = Option("1Staple");
    if (left) {
      // On the left side "P_BL_L_TL" gives 55240 and "P_BR_L_BL" 55243, while "P_TR_L_BR" has a
      // picture only on the right, 55242.
      if (position == "P_TL_L_TL" || position == "P_BL_L_TL") return 55240;
      return position == "P_BR_L_BL" ? 55243 : 0;
    }
    if (position == "P_TL_L_TL" || position == "P_TL_L_TR") return 55241;
    return position == "P_TR_L_BR" ? 55242 : 0;
  }
  for (const SidePictures& row : kZFoldStaples)
    if (Is("StapleInMenu", row.staple)) return left ? row.left : row.right;
  return 0;
}

UINT CBitmapCtrl_FinisherSummaryB::GetBitmapId() {
  const BindSide side = ReadZFoldBindSide();
  const std::string holes = Option("HolePunchingSettings");
  // Three holes share the two-hole pictures: "3_Holes" at "P_T_L_R" gives 55190.
  const bool twoOrThree = holes == "2_Holes" || holes == "3_Holes" || holes == "2_3_Holes";
  const bool twoOrFour = holes == "2_4_Holes";
  if (Is("ZFoldHalfSheet", "On")) {
    if ((!twoOrThree && !twoOrFour) || Is("PunchHoleInMenu", "None") || side == BindSide::Neither) return 0;
    const bool left = side == BindSide::Left;
    if (twoOrThree) return left ? 55248 : 55249;
    return left ? 55250 : 55251;
  }
  if (Is("PunchHoleInMenu", "None")) return 0;
  // The punch position shares the feature of the two-staple position.
  const std::string position = Option("2Staple");
  if (twoOrThree) return PictureOf(kTwoHolePunch, position);
  if (twoOrFour) return PictureOf(kFourHolePunch, position);
  if (Is("pfsst_FeatureSet", "OT")) return 0;
  // Coil punching is considered only when the hole setting reads exactly "None"; an unreadable
  // setting is empty and gives 0.
  if (holes == "None" && Is("CoilPunch", "True")) return PictureOf(kTwoHolePunch, position);
  return 0;
}

}  // namespace Otpf
