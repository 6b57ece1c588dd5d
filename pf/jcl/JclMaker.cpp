#include "pf/jcl/JclMaker.h"

#include <exception>

#include "pf/model/DeviceModelMgr.h"

namespace Otpf {

CJclMaker::CJclMaker(IDeviceModelMgr* manager, CJobInfoRecord* record, int* subsetCount)
    : m_manager(manager), m_record(record), m_subsetCount(subsetCount) {
  ReadPdlKind();
}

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

unsigned CJclMaker::CurrentPath() const {
  switch (m_pdlKind) {
    case kJclPdlPostScript: return kJclPathPs;
    case kJclPdlPclXl: return kJclPathXl;
    case kJclPdlRzl: return kJclPathRzl;
    default: return kJclPathOther;
  }
}

void CJclMaker::RunStep(const JclStep& step, std::string& jobText) {
  if (!step.create) return;
  const std::unique_ptr<CJclEmitter> emitter = step.create(m_manager, m_record);
  // A step's lines may carry a password; its own copy is wiped.
  std::string out;
  const CWipeOnExit wipe(out);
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
  const size_t before = jobText.size();
  try {
    if (m_manager) m_manager->UpdateFeatureStates();
    const unsigned path = CurrentPath();
    for (const JclStep& step : m_steps)
      if (step.paths & path) RunStep(step, jobText);
    return true;
  } catch (const std::exception&) {
    // Out of memory: the job text stays as it was.
    jobText.resize(before);
    return false;
  }
}

bool CJclMaker::WriteJobTrailer(std::string& jobText) {
  const size_t before = jobText.size();
  try {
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
