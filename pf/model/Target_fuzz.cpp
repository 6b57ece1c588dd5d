// Expressions come from device descriptions: whatever the text, a target is
// made, answers its questions without failing the caller, and its walks end
// with the stack bounded. The first byte chooses the feature the expression
// speaks about; the rest is the expression, over a fixed model and a fixed
// description with macros (one of them reaching itself again).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "pf/description/DXDAccess.h"
#include "pf/description/DeviceDescription.h"
#include "pf/description/DxdFuzzSupport.h"
#include "pf/description/DxdImage.h"
#include "pf/model/CstDMM.h"
#include "pf/model/MacroSwitchMap.h"
#include "pf/model/Target.h"
#include "tests/support/ModelDoubles.h"

namespace {

// A libFuzzer entry point turns each input into one expression, makes a target from it and asks
// the target its questions, then hands the same text to EvaluateConstraintMacro. The description
// and the model are built once and shared by all inputs, while the view, the switch map and the
// target are made anew. Answers are thrown away: an input fails by a crash, a hang, a null target
// or a changed Staple setting. CM_Loop calls itself both in a case and in its return, so both
// paths are walked.
constexpr char kDescription[] = R"dxd(
*Policy: Strict
*ConstraintMacro: CM_Small
{
    *Return: LIST(A4,B5)
}
*ConstraintMacro: CM_ByStaple
{
    *Switch: Staple
    {
        *Case: None
        {
            *Return: LIST(A3)
        }
        *Case: !None
        {
            *Switch: $Policy
            {
                *Case: Strict
                {
                    *Return: "A4+@CM_Small"
                }
            }
            *Return: A4
        }
    }
    *Return: LIST(Letter)
}
*ConstraintMacro: CM_Loop
{
    *Switch: Staple
    {
        *Case: @CM_Loop
        {
            *Return: B5
        }
    }
    *Return: "A3+@CM_Loop"
}
*Macro: M_Paper
{
    *Return: "^<WIDTH?(SHORTEDGE(PaperSize)+100)"
}
)dxd";

// The last name is never added to the model, so it stands for a feature the model does not know.
const char* const kFeatures[] = {"PaperSize", "OutputPaperSize", "Staple", "Copies", "Name", "Unknown"};

struct Fixture {
  Fixture() {
    dxdfuzz::CMemoryTree tree(reinterpret_cast<const BYTE*>(kDescription), sizeof kDescription - 1);
    tree.ParseFile(W("C:\\fuzz\\main.dxd"));
    description = std::make_unique<Otpf::CDeviceDescription_PlugIn_bin>(std::make_unique<Otpf::DxdImage>(tree));
    access = std::make_unique<Otpf::CDXDAccess>(description.get());
    model.AddFeature("PaperSize", {"A4", "A3", "B5", "Letter", "Env10", "SpecifySize"});
    model.AddFeature("OutputPaperSize", {"SameAsPaperSize", "A4", "A3"});
    model.AddFeature("Staple", {"None", "Corner"});
    model.AddFeature("Copies", {});
    model.options["Copies"] = "3";
    model.AddFeature("Name", {});
    model.options["Name"] = "user";
    model.attributes.features[{"PaperSize", "*FactoryDefault:"}] = {"A4"};
    model.attributes.globals["*Policy:"] = "Strict";
    const char* const dimensions[][3] = {{"A4", "2100", "2970"}, {"A3", "2970", "4200"}, {"B5", "1820", "2570"},
                                         {"Letter", "2159", "2794"}, {"Env10", "1048", "2413"}};
    for (const auto& d : dimensions) {
      model.optionAttributes[{"PaperSize", d[0], "PaperDimension"}] = {d[1], d[2]};
      model.optionAttributes[{"OutputPaperSize", d[0], "PaperDimension"}] = {d[1], d[2]};
    }
    model.selections[{"PaperSize", 10}] = {"A4", "Env10", "SpecifySize"};
    model.selections[{"PaperSize", 28}] = {"User1"};
    model.optionAttributes[{"PaperSize", "Env10", "FormPaperType"}] = {"1"};
    model.optionAttributes[{"PaperSize", "SpecifySize", "FormPaperType"}] = {"0x2"};
  }

  // Declared before access, which holds a raw pointer to it: members are destroyed in reverse
  // order, so the description outlives access.
  std::unique_ptr<Otpf::CDeviceDescription_PlugIn> description;
  std::unique_ptr<Otpf::CDXDAccess> access;
  ottest::FakeDeviceModelMgr model;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 16 * 1024) return 0;
  static Fixture fixture;
  const std::string feature = kFeatures[data[0] % (sizeof kFeatures / sizeof kFeatures[0])];
  // Built from pointer and length, so zero bytes inside the input stay in the expression; an input
  // of one byte gives an empty one.
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  Otpf::CCstDMM view(&fixture.model);
  Otpf::CMacroSwitchMap switches;
  view.SetSwitchMap(&switches);
  // The first byte also picks this setting: 0x81 is 129 and 129 % 6 is 3, so the feature is
  // Copies, and the set high bit puts Corner in the overlay.
  view.SetOverlayOption("Staple", (data[0] & 0x80) != 0 ? "Corner" : "None");
  const std::unique_ptr<Otpf::CTarget> target = Otpf::CTarget::Create(feature, text, fixture.access.get(), &view);
  if (!target) std::abort();
  for (const char* option : {"A4", "A3", "SameAsPaperSize", "3", "-5", "", "Env10"}) target->Matches(option);
  target->MatchesText("user");
  Otpf::OptionList list;
  target->ExpandOptions(list);
  // Starts filled, as removing or keeping options would have nothing to act on in an empty list.
  Otpf::OptionList applied{"A4", "Letter"};
  target->ApplyToList(applied);
  std::string subject;
  std::string value;
  target->GetSwitchValue(subject, value);
  Otpf::OptionList evaluated;
  // Takes the model and not the view, so macros see the real Staple here even when the overlay
  // says Corner.
  Otpf::EvaluateConstraintMacro(fixture.description.get(), &fixture.model, text, feature, evaluated);
  // The model is only read.
  if (fixture.model.options.at("Staple") != "None") std::abort();
  return 0;
}
