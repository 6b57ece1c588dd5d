/*
 * Runs a fixed table of steps to build the text in front of a job, and two further steps for the
 * text behind it. The constructor reads the "PDLKind" option; the kind found there gives one path
 * bit, and WriteJobHeader runs, in table order, the rows whose mask holds that bit. Each row makes
 * its own emitter over the shared manager and record, and the emitter's text is collected apart
 * before it is appended to the job text. When a step throws a standard exception, both writers cut
 * the job text back to its old length and return false.
 */
#include "pf/jcl/JclMaker.h"

#include <exception>

#include "pf/model/DeviceModelMgr.h"

namespace Otpf {

// The table is made at compile time, with step n at index n - 1. The extern declaration in the
// header gives it external linkage; constexpr alone would keep it inside this translation unit.
constexpr std::array<JclStep, 106> kJclSteps = [] {
  using namespace jcl_detail;
  std::array<JclStep, 106> steps{};
  // Fills every row with its number and a default path but no factory or name; the set calls below
  // replace these rows. The order of the tests matters: 85, 86 and 99 to 101 also lie within 32 to
  // 101, so they have to be caught before the wider range.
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
  // Places a row by its own number, so the order of the calls below has no effect on the order of
  // the steps. A number outside 1 to 106 would index past the array, which does not compile in a
  // constant expression. Some emitters serve two rows, one per path: EmitUserName is step 24 for
  // PostScript and step 32 for the others.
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
// Keeps the rule that step n is found at kJclSteps[n - 1], which callers that swap single rows in
// a copy rely on.
static_assert([] {
  for (size_t i = 0; i < kJclSteps.size(); ++i)
    if (kJclSteps[i].number != static_cast<int>(i + 1)) return false;
  return true;
}());
// Every step of the order is named (each has its emitter; see the maker test).
static_assert([] {
  // A row without a set call still has the null name of the first loop, so leaving one out stops
  // the build here. The factory itself is not checked.
  for (const JclStep& step : kJclSteps)
    if (!step.name) return false;
  return true;
}());


// The three pointers are kept, not owned, and must outlive the maker. The manager may be null; the
// subset count is handed on only to rows of the form kJclMakeSubset.
CJclMaker::CJclMaker(IDeviceModelMgr* manager, CJobInfoRecord* record, int* subsetCount)
    : m_manager(manager), m_record(record), m_subsetCount(subsetCount) {
  // The kind is read at construction, so an option changed later is not seen until ReadPdlKind is
  // called again or a new maker is built.
  ReadPdlKind();
}

// The words are matched exactly, with case: "RZL" is known, "rzl" is not. Without a manager, or
// when the read fails or the word is unknown, m_pdlKind stays as it was, which in a new maker is
// kJclPdlUnknown.
void CJclMaker::ReadPdlKind() {
  std::string option;
  if (!m_manager || FAILED(m_manager->GetOptionString("PDLKind", option))) return;
  if (option == "PS")
    m_pdlKind = kJclPdlPostScript;
  else if (option == "PCL")
    m_pdlKind = kJclPdlPclXl;
  else if (option == "RZL")
    m_pdlKind = kJclPdlRzl;
}

// Gives exactly one bit. The "other" bit is part of the masks of All and XlRzl but not of XlOnly
// or RzlOnly, so an unknown kind skips steps 3, 4, 85, 86 and 99 to 101 as well as the PostScript
// steps 6 to 31.
unsigned CJclMaker::CurrentPath() const {
  switch (m_pdlKind) {
    case kJclPdlPostScript: return kJclPathPs;
    case kJclPdlPclXl: return kJclPathXl;
    case kJclPdlRzl: return kJclPathRzl;
    default: return kJclPathOther;
  }
}

// The emitter lives for this one step. The paths mask is not tested here; that is up to the
// caller.
void CJclMaker::RunStep(const JclStep& step, std::string& jobText) {
  if (!step.create) return;
  const std::unique_ptr<CJclEmitter> emitter = step.create(m_manager, m_record);
  // A step's lines may carry a password; its own copy is wiped.
  std::string out;
  // Declared after the string, so it is destroyed before it and still finds the buffer alive, also
  // when Make throws.
  const CWipeOnExit wipe(out);
  // The Ps rows use the first form and so depend on the emitter's kind being PostScript by
  // default. Step 60 is the one row that also passes the subset count.
  switch (step.form) {
    case kJclMakeSyntax: emitter->Make(out, m_syntax); break;
    case kJclMakeKind: emitter->Make(out, m_syntax, m_pdlKind); break;
    case kJclMakeSubset: emitter->Make(out, m_syntax, m_pdlKind, m_subsetCount); break;
  }
  // The job text grows step by step and holds the passwords of the steps
  // before: its old buffer is wiped whenever it moves.
  AppendWipingOld(jobText, out);
}

bool CJclMaker::WriteJobHeader(std::string& jobText) {
  // Only the length is remembered, because the buffer may move while the text grows. Cutting back
  // to it needs no memory, so the way back cannot run out of memory itself.
  const size_t before = jobText.size();
  try {
    // Has to come before the first step, since the emitters read the options this call brings up
    // to date.
    if (m_manager) m_manager->UpdateFeatureStates();
    const unsigned path = CurrentPath();
    // On the RZL path the bit is 4: an XlRzl row has the mask 2 + 4 + 8 = 14 and runs, while a Ps
    // row (1) and an XlOnly row (2) share no bit with it and are skipped.
    for (const JclStep& step : m_steps)
      if (step.paths & path) RunStep(step, jobText);
    return true;
  } catch (const std::exception&) {
    // Out of memory: the job text stays as it was.
    jobText.resize(before);
    return false;
  }
}

// Does not use m_steps, so a table given to SetSteps changes the header only. The feature states
// are not updated again either.
bool CJclMaker::WriteJobTrailer(std::string& jobText) {
  const size_t before = jobText.size();
  try {
    // The exit sequence comes first and "@PJL EOJ" follows it on the same line. Both rows pass the
    // PDL kind, on which the line end depends: CR LF for PostScript, LF for RZL. Their number 0
    // belongs to no row of the table.
    RunStep(JclStep{0, kJclPathAll, kJclMakeKind, &MakeJclEmitter<EmitUel>}, jobText);
    RunStep(JclStep{0, kJclPathAll, kJclMakeKind, &MakeJclEmitter<EmitEoj>}, jobText);
    return true;
  } catch (const std::exception&) {
    // Out of memory: the job text stays as it was.
    jobText.resize(before);
    return false;
  }
}

}  // namespace Otpf
