/*
 * Checks that the container keeps one model per kind and that later inputs reach that model
 * instead of replacing it. A recording model shows what the attach operations forward, while the
 * core, public and description models are checked by type, by pointer and by the option they
 * answer. The last test needs an installed sample printer, since it makes a real description
 * model.
 */
#include "pf/model/DeviceModelContainer.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "pf/description/DXDSingleton.h"
#include "pf/devmode/DeviceModel_PlugIn.h"
#include "pf/model/DeviceModel_GpdPpd.h"
#include "pf/model/DeviceModel_public.h"
#include "tests/support/CoreHelperDouble.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace Otpf {
namespace {

// Records what reaches it through the attach operations.
class RecordingModel : public CDeviceModel {
 public:
  void AttachPrivateDevmode(BYTE* part) override { privateParts.push_back(part); }
  void AttachPsCoreHelper(IPrintCoreHelperPS* helper) override { psHelpers.push_back(helper); }
  std::vector<BYTE*> privateParts;
  std::vector<IPrintCoreHelperPS*> psHelpers;
};

TEST(DeviceModelContainer, OneCoreModelWhicheverCoreComesFirst) {
  ottest::CoreHelperDouble core;
  CDeviceModelContainer container;
  EXPECT_FALSE(container.IsUniCore());
  container.CreatePpdModel(&core);
  CDeviceModel* ppd = container.GetModel(kModelKindCore);
  ASSERT_NE(dynamic_cast<CDeviceModel_Ppd*>(ppd), nullptr);
  // The PostScript model already fills the core kind, so this call must leave both the model and
  // the flag as they were.
  container.CreateGpdModel(&core);
  EXPECT_EQ(container.GetModel(kModelKindCore), ppd);
  EXPECT_FALSE(container.IsUniCore());

  // Emptying the container frees the core kind, which lets the other core's helper make its model
  // next.
  container.DeleteModels();
  EXPECT_EQ(container.GetModel(kModelKindCore), nullptr);
  container.AttachUniCoreHelper(&core);  // makes the Unidrv model
  ASSERT_NE(dynamic_cast<CDeviceModel_Gpd*>(container.GetModel(kModelKindCore)), nullptr);
  EXPECT_TRUE(container.IsUniCore());
  container.CreatePpdModel(&core);  // taken: the flag stays
  EXPECT_TRUE(container.IsUniCore());
  // Two models were made over this double and the first is destroyed, so a count other than 1
  // would mean a reference leaked or released too often.
  EXPECT_EQ(core.references, 1u);
}

TEST(DeviceModelContainer, AttachOperationsReachTheModelThatExists) {
  CDeviceModelContainer container;
  container.AttachPrivateDevmode(reinterpret_cast<BYTE*>(&container));  // no description model: nothing
  EXPECT_EQ(container.GetModel(kModelKindDescription), nullptr);

  auto* recording = new RecordingModel;
  // From here the container owns the recording model; the raw pointer is only for looking at it
  // and must not be deleted.
  ASSERT_TRUE(container.SetModel(kModelKindDescription, recording));
  // Lives on the stack, so the container must refuse it: an accepted model would later be deleted
  // as if it came from new.
  RecordingModel other;
  EXPECT_FALSE(container.SetModel(kModelKindDescription, &other));  // kept by its owner
  EXPECT_EQ(container.GetModel(kModelKindDescription), recording);
  BYTE first[32] = {};
  BYTE second[32] = {};
  container.AttachPrivateDevmode(first);
  // The description model exists: made again is not, given the part it is.
  EXPECT_EQ(CreatePlugInModel(container, nullptr, second, nullptr, kCoreKindUnidrv), S_OK);
  // The order shows both routes: the first part came through the attach, the second through
  // CreatePlugInModel, which accepted a null description because the model was already there.
  EXPECT_EQ(recording->privateParts, (std::vector<BYTE*>{first, second}));
  EXPECT_EQ(container.GetModel(kModelKindCore), nullptr);

  ottest::CoreHelperDouble core;
  // With the core kind filled by hand, the attach has to forward the helper instead of making a
  // PostScript model.
  ASSERT_TRUE(container.SetModel(kModelKindCore, new RecordingModel));
  container.AttachPsCoreHelper(&core);
  EXPECT_EQ(static_cast<RecordingModel*>(container.GetModel(kModelKindCore))->psHelpers.size(), 1u);

  DEVMODEW a{};
  DEVMODEW b{};
  a.dmCopies = 2;
  b.dmCopies = 5;
  container.AttachPublicDevmode(&a);
  CDeviceModel* publicModel = container.GetModel(kModelKindPublic);
  ASSERT_NE(publicModel, nullptr);
  container.AttachPublicDevmode(&b);
  EXPECT_EQ(container.GetModel(kModelKindPublic), publicModel);
  const char* option = nullptr;
  // The model was made over the devmode with 2 copies and then given the one with 5, so "5" proves
  // that it reads the last one attached.
  ASSERT_EQ(publicModel->GetOption("Copies", &option), S_OK);
  EXPECT_STREQ(option, "5");
}

// Googletest wants one fixture class per suite, so the test that needs the machine root gets a
// suite name apart from the plain tests above.
class DeviceModelContainerSample : public ottest::MachineRootTest {};

TEST_F(DeviceModelContainerSample, OneDescriptionModelGivenTheLastPrivatePart) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("P")), ERROR_SUCCESS);
  const ottest::ScopedPrinter printer(W("P"));
  // Declared before the container and so destroyed after it, which keeps the singleton alive as
  // long as the model made over its description.
  CDXDSingleton singleton;
  CDeviceDescription_PlugIn* description = singleton.GetDescription(printer.Get());
  ASSERT_NE(description, nullptr);
  CDeviceModelContainer container;
  // With no model to reuse, a null description throws and must leave the kind empty for the
  // creation that follows.
  EXPECT_THROW(CreatePlugInModel(container, nullptr, nullptr, printer.Get(), kCoreKindUnidrv), std::invalid_argument);
  EXPECT_EQ(container.GetModel(kModelKindDescription), nullptr);
  EXPECT_EQ(CreatePlugInModel(container, description, nullptr, printer.Get(), kCoreKindUnidrv), S_OK);
  CDeviceModel* model = container.GetModel(kModelKindDescription);
  ASSERT_NE(dynamic_cast<CDeviceModel_PlugIn*>(model), nullptr);
  // A second call with the same arguments succeeds but must keep the first model, hence the
  // pointer comparison.
  EXPECT_EQ(CreatePlugInModel(container, description, nullptr, printer.Get(), kCoreKindUnidrv), S_OK);
  EXPECT_EQ(container.GetModel(kModelKindDescription), model);
  EXPECT_EQ(container.GetModel(kModelKindCore), nullptr);
}

}  // namespace
}  // namespace Otpf
