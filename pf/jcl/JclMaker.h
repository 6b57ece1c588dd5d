#pragma once
// The job header builder: the PJL text in front of a job's page description
// (106 steps in a fixed order, by the job's page description language) and
// the text that ends the job. Both plug-ins run it: the rendering plug-in
// for every print job, the user-interface plug-in around form registration.

#include <array>
#include <memory>
#include <span>
#include <string>

#include "pf/jcl/JclEmitter.h"
#include "pf/jcl/JclAccount.h"
#include "pf/jcl/JclFinishing.h"
#include "pf/jcl/JclHold.h"
#include "pf/jcl/JclIdentity.h"
#include "pf/jcl/JclImage.h"
#include "pf/jcl/JclJobInfo.h"
#include "pf/jcl/JclLayout.h"
#include "pf/jcl/JclOutput.h"
#include "pf/jcl/JclPaper.h"
#include "pf/jcl/JclPerfectBinding.h"
#include "pf/jcl/JclQuality.h"
#include "pf/jcl/JclRequest.h"
#include "pf/jcl/JclRules.h"
#include "pf/jcl/JclSteps.h"

namespace Otpf {

class CJobInfoRecord;
class IDeviceModelMgr;

// The paths a step runs on, by PDL kind; "other" is a kind the builder
// does not know, which takes the PCL XL and RZL path.
enum JclPath : unsigned {
  kJclPathPs = 1,
  kJclPathXl = 2,
  kJclPathRzl = 4,
  kJclPathOther = 8,
};
constexpr unsigned kJclPathAll = kJclPathPs | kJclPathXl | kJclPathRzl | kJclPathOther;
constexpr unsigned kJclPathXlRzl = kJclPathXl | kJclPathRzl | kJclPathOther;

// How a step's emitter is run: with the syntax only (its PDL kind stays
// PostScript), with the PDL kind, or with the PDL kind and the subset count.
enum JclMakeForm { kJclMakeSyntax, kJclMakeKind, kJclMakeSubset };

using JclEmitterFactory = std::unique_ptr<CJclEmitter> (*)(IDeviceModelMgr* manager, CJobInfoRecord* record);

template <class Emitter>
std::unique_ptr<CJclEmitter> MakeJclEmitter(IDeviceModelMgr* manager, CJobInfoRecord* record) {
  return std::make_unique<Emitter>(manager, record);
}

struct JclStep {
  int number;
  unsigned paths;
  JclMakeForm form;
  JclEmitterFactory create;  // null: the step has no emitter yet
  const char* name = nullptr;  // what the step writes, for tests and logs
};

namespace jcl_detail {
constexpr JclStep Ps(int n, JclEmitterFactory f = nullptr, const char* name = nullptr) {
  return {n, kJclPathPs, kJclMakeSyntax, f, name};
}
constexpr JclStep XlRzl(int n, JclEmitterFactory f = nullptr, const char* name = nullptr) {
  return {n, kJclPathXlRzl, kJclMakeKind, f, name};
}
constexpr JclStep RzlOnly(int n, JclEmitterFactory f = nullptr, const char* name = nullptr) {
  return {n, kJclPathRzl, kJclMakeKind, f, name};
}
constexpr JclStep All(int n, JclEmitterFactory f = nullptr, const char* name = nullptr) {
  return {n, kJclPathAll, kJclMakeKind, f, name};
}
constexpr JclStep XlOnly(int n, JclEmitterFactory f = nullptr, const char* name = nullptr) {
  return {n, kJclPathXl, kJclMakeKind, f, name};
}
}  // namespace jcl_detail

// The order of the header's steps; each emitter is entered in its row.
inline constexpr std::array<JclStep, 106> kJclSteps = [] {
  using namespace jcl_detail;
  std::array<JclStep, 106> steps{};
  for (int n = 1; n <= 106; ++n) {
    if (n >= 6 && n <= 31)
      steps[n - 1] = Ps(n);
    else if (n == 85 || n == 86 || (n >= 99 && n <= 101))
      steps[n - 1] = RzlOnly(n);
    else if (n >= 32 && n <= 101)
      steps[n - 1] = XlRzl(n);
    else
      steps[n - 1] = All(n);
  }
  const auto set = [&steps](JclStep step) { steps[step.number - 1] = step; };
  set(All(1, &MakeJclEmitter<EmitUel>, "UEL"));
  set(All(2, &MakeJclEmitter<EmitCodeSet>, "STRINGCODESET"));
  set(XlOnly(3, &MakeJclEmitter<EmitDateTime>, "DATE"));
  set(XlOnly(4, &MakeJclEmitter<EmitDocumentName>, "DNAME"));
  set(All(5, &MakeJclEmitter<EmitJobMode>, "JOBMODE"));
  // PostScript.
  set(Ps(6, &MakeJclEmitter<EmitJcid>, "JCID"));
  set(Ps(7, &MakeJclEmitter<EmitJobOwner>, "OWNER"));
  set(Ps(8, &MakeJclEmitter<EmitHostName>, "CNAM"));
  set(Ps(9, &MakeJclEmitter<EmitPagesPerSheet>, "NLPP"));
  set(Ps(10, &MakeJclEmitter<EmitAccountUser>, "JOAU"));
  set(Ps(11, &MakeJclEmitter<EmitAccountPassword>, "JOEP"));
  set(Ps(12, &MakeJclEmitter<EmitAccountData>, "JOAD"));
  set(Ps(13, &MakeJclEmitter<EmitDepartmentId>, "DAID"));
  set(Ps(14, &MakeJclEmitter<EmitBillingId>, "ACID"));
  set(Ps(15, &MakeJclEmitter<EmitAccountDocName>, "ACNA"));
  set(Ps(16, &MakeJclEmitter<EmitHoldMode>, "HOLD"));
  set(Ps(17, &MakeJclEmitter<EmitHoldUser>, "USERNAME"));
  set(Ps(18, &MakeJclEmitter<EmitJobName>, "JOBNAME"));
  set(Ps(19, &MakeJclEmitter<EmitRENDERMODE>, "RENDERMODE"));
  set(Ps(20, &MakeJclEmitter<EmitBanner>, "BANR"));
  set(Ps(21, &MakeJclEmitter<EmitRequest>, "JCRQ"));
  set(Ps(22, &MakeJclEmitter<EmitTabShift>, "TABS"));
  set(Ps(23, &MakeJclEmitter<EmitFax>, "FAX"));
  set(Ps(24, &MakeJclEmitter<EmitUserName>, "LUNA"));
  set(Ps(25, &MakeJclEmitter<EmitOffsetStacking>, "JOBOFFSET"));
  set(Ps(26, &MakeJclEmitter<EmitStartNumber>, "MDOC"));
  set(Ps(27, &MakeJclEmitter<EmitBookletTrim>, "TRMR"));
  set(Ps(28, &MakeJclEmitter<EmitSquareFold>, "SQFD"));
  set(Ps(29, &MakeJclEmitter<EmitMixedSizeDirection>, "MSDA"));
  set(Ps(30, &MakeJclEmitter<EmitOutputFace>, "FACE"));
  set(Ps(31, &MakeJclEmitter<EmitJobInfoComment>, "OTJOBINFO"));
  // PCL XL and RZL.
  set(XlRzl(32, &MakeJclEmitter<EmitUserName>, "LUNA"));
  set(XlRzl(33, &MakeJclEmitter<EmitTRCH>, "TRCH"));
  set(XlRzl(34, &MakeJclEmitter<EmitDuplex>, "DUPLEX"));
  set(XlRzl(35, &MakeJclEmitter<EmitSPSE>, "SPSE"));
  set(XlRzl(36, &MakeJclEmitter<EmitMSIP>, "MSIP"));
  set(XlRzl(37, &MakeJclEmitter<EmitAPSP>, "APSP"));
  set(XlRzl(38, &MakeJclEmitter<EmitHoldMode>, "HOLD"));
  set(XlRzl(39, &MakeJclEmitter<EmitHoldUser>, "USERNAME"));
  set(XlRzl(40, &MakeJclEmitter<EmitJobName>, "JOBNAME"));
  set(XlRzl(41, &MakeJclEmitter<EmitRENDERMODE>, "RENDERMODE"));
  set(XlRzl(42, &MakeJclEmitter<EmitTonerSave>, "ECONOMODE"));
  set(XlRzl(43, &MakeJclEmitter<EmitRET>, "RET"));
  set(XlRzl(44, &MakeJclEmitter<EmitColorBalance>, "COLORBALANCE"));
  set(XlRzl(45, &MakeJclEmitter<EmitIREC>, "IREC"));
  set(XlRzl(46, &MakeJclEmitter<EmitTRAP>, "TRAP"));
  set(XlRzl(47, &MakeJclEmitter<EmitIEXT>, "IEXT"));
  set(XlRzl(48, &MakeJclEmitter<EmitJcid>, "JCID"));
  set(XlRzl(49, &MakeJclEmitter<EmitAccountPassword>, "JOEP"));
  set(XlRzl(50, &MakeJclEmitter<EmitAccountData>, "JOAD"));
  set(XlRzl(51, &MakeJclEmitter<EmitDepartmentId>, "DAID"));
  set(XlRzl(52, &MakeJclEmitter<EmitBillingId>, "ACID"));
  set(XlRzl(53, &MakeJclEmitter<EmitAccountDocName>, "ACNA"));
  set(XlRzl(54, &MakeJclEmitter<EmitDSHP>, "DSHP"));
  set(XlRzl(55, &MakeJclEmitter<EmitTGRT>, "TGRT"));
  set(XlRzl(56, &MakeJclEmitter<EmitGGRT>, "GGRT"));
  set(XlRzl(57, &MakeJclEmitter<EmitSkipBlankPages>, "SBKP"));
  set(XlRzl(58, &MakeJclEmitter<EmitBanner>, "BANR"));
  set(XlRzl(59, &MakeJclEmitter<EmitRequest>, "JCRQ"));
  set({60, kJclPathXlRzl, kJclMakeSubset, &MakeJclEmitter<EmitBKTP>, "BKTP"});
  set(XlRzl(61, &MakeJclEmitter<EmitPagesPerSheet>, "NLPP"));
  set(XlRzl(62, &MakeJclEmitter<EmitJobOwner>, "OWNER"));
  set(XlRzl(63, &MakeJclEmitter<EmitFax>, "FAX"));
  set(XlRzl(64, &MakeJclEmitter<EmitAccountUser>, "JOAU"));
  set(XlRzl(65, &MakeJclEmitter<EmitHostName>, "CNAM"));
  set(XlRzl(66, &MakeJclEmitter<EmitSPRT>, "SPRT"));
  set(XlRzl(67, &MakeJclEmitter<EmitAOTB>, "AOTB"));
  set(XlRzl(68, &MakeJclEmitter<EmitOutputBin>, "OUTBIN"));
  set(XlRzl(69, &MakeJclEmitter<EmitFINISH>, "FINISH"));
  set(XlRzl(70, &MakeJclEmitter<EmitSTAPLE>, "STAPLE"));
  set(XlRzl(71, &MakeJclEmitter<EmitPunchLocation>, "PUNCH"));
  set(XlRzl(72, &MakeJclEmitter<EmitPunchHoles>, "PNHN"));
  set(XlRzl(73, &MakeJclEmitter<EmitFOLD>, "FOLD"));
  set(XlRzl(74, &MakeJclEmitter<EmitCopies>, "COPIES"));
  set(XlRzl(75, &MakeJclEmitter<EmitBKSG>, "BKSG"));
  set(XlRzl(76, &MakeJclEmitter<EmitBKLT>, "BKLT"));
  set(XlRzl(77, &MakeJclEmitter<EmitBKDN>, "BKDN"));
  set(XlRzl(78, &MakeJclEmitter<EmitBookletTrim>, "TRMR"));
  set(XlRzl(79, &MakeJclEmitter<EmitSquareFold>, "SQFD"));
  set(XlRzl(80, &MakeJclEmitter<EmitOffsetStacking>, "JOBOFFSET"));
  set(XlRzl(81, &MakeJclEmitter<EmitINPT>, "INPT"));
  set(XlRzl(82, &MakeJclEmitter<EmitSlipSheet>, "SLIPSHEET"));
  set(XlRzl(83, &MakeJclEmitter<EmitFeedDirection>, "PAPERDIRECTION"));
  set(XlRzl(84, &MakeJclEmitter<EmitResolution>, "RESOLUTION"));
  set(RzlOnly(85, &MakeJclEmitter<EmitPBLK>, "PBLK"));
  set(RzlOnly(86, &MakeJclEmitter<EmitEMOD>, "EMOD"));
  set(XlRzl(87, &MakeJclEmitter<EmitScreen>, "SCREEN"));
  set(XlRzl(88, &MakeJclEmitter<EmitColorProcessing>, "COLORPROCESSING"));
  set(XlRzl(89, &MakeJclEmitter<EmitGRGU>, "GRGU"));
  set(XlRzl(90, &MakeJclEmitter<EmitTabShift>, "TABS"));
  set(XlRzl(91, &MakeJclEmitter<EmitStartNumber>, "MDOC"));
  set(XlRzl(92, &MakeJclEmitter<EmitFSCM>, "FSCM"));
  set(XlRzl(93, &MakeJclEmitter<EmitGREN>, "GREN"));
  set(XlRzl(94, &MakeJclEmitter<EmitPaperColor>, "PAPERCOLOR"));
  set(XlRzl(95, &MakeJclEmitter<EmitMixedSizeDirection>, "MSDA"));
  set(XlRzl(96, &MakeJclEmitter<EmitOutputFace>, "FACE"));
  set(XlRzl(97, &MakeJclEmitter<EmitTabDirection>, "TABD"));
  set(XlRzl(98, &MakeJclEmitter<EmitSharpness>, "IDFT"));
  set(RzlOnly(99, &MakeJclEmitter<EmitCustomerMark>, "MSCF"));
  set(RzlOnly(100, &MakeJclEmitter<EmitCustomerFormName>, "SFNA"));
  set(RzlOnly(101, &MakeJclEmitter<EmitCustomerSheetName>, "SSNA"));
  set(All(102, &MakeJclEmitter<EmitPerfectBinding>, "PERFECTBINDING"));
  set(All(103, &MakeJclEmitter<EmitDevicePreview>, "TPIC"));
  set(All(104, &MakeJclEmitter<EmitBookletLayout>, "DIND"));
  set(All(105, &MakeJclEmitter<EmitLineWeight>, "LWAD"));
  set(All(106, &MakeJclEmitter<EmitEnterLanguage>, "LANGUAGE"));
  return steps;
}();
static_assert([] {
  for (size_t i = 0; i < kJclSteps.size(); ++i)
    if (kJclSteps[i].number != static_cast<int>(i + 1)) return false;
  return true;
}());
// Every step of the order is named (each has its emitter; see the maker test).
static_assert([] {
  for (const JclStep& step : kJclSteps)
    if (!step.name) return false;
  return true;
}());

class CJclMakerBase {
 public:
  virtual ~CJclMakerBase() = default;
  virtual bool WriteJobHeader(std::string&) { return true; }
  virtual bool WriteJobTrailer(std::string&) { return true; }
};

class CJclMaker : public CJclMakerBase {
 public:
  CJclMaker(IDeviceModelMgr* manager, CJobInfoRecord* record, int* subsetCount = nullptr);

  // Appends the header to the job text. False only when memory runs out
  // (the job text is then as it was); no exception leaves it.
  bool WriteJobHeader(std::string& jobText) override;
  // Appends the universal exit and "@PJL EOJ".
  bool WriteJobTrailer(std::string& jobText) override;

  void ReadPdlKind();
  int GetPdlKind() const { return m_pdlKind; }
  // The steps the header runs (the builder's order unless a caller gives
  // its own table, as tests do).
  void SetSteps(std::span<const JclStep> steps) { m_steps = steps; }

 private:
  unsigned CurrentPath() const;
  void RunStep(const JclStep& step, std::string& jobText);

  IDeviceModelMgr* m_manager;
  CJobInfoRecord* m_record;
  int m_syntax = kJclSyntaxPjl;
  int m_pdlKind = kJclPdlUnknown;
  int* m_subsetCount;
  std::span<const JclStep> m_steps{kJclSteps};
};

}  // namespace Otpf
