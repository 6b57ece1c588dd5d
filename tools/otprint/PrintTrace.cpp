#include "tools/otprint/PrintTrace.h"

#include <string>
#include <vector>

#include <debugapi.h>
#include <winddiui.h>
#include "pal/base/utf.h"
#include "pal/gdi32/printerdc.h"

namespace otprint {
namespace {

constexpr char kReportPrefix[] = "otui: job data";
// The plug-in's other lines say why it left something out (a component
// missing, a setting not used); they carry no setting's value.
constexpr char kNotePrefix[] = "otui: ";

}  // namespace

const char* DocumentEventText(int event) {
  static constexpr const char* kNames[] = {"",           "CREATEDCPRE", "CREATEDCPOST", "RESETDCPRE",
                                           "RESETDCPOST", "STARTDOC",    "STARTPAGE",    "ENDPAGE",
                                           "ENDDOC",      "ABORTDOC",    "DELETEDC",     "ESCAPE",
                                           "ENDDOCPOST",  "STARTDOCPOST", "QUERYFILTER"};
  return event >= 1 && event < static_cast<int>(std::size(kNames)) ? kNames[event] : "(unknown)";
}

CDocumentEventTrace::CDocumentEventTrace(std::ostream& out) : m_out(out) {
  m_debugLines = pal::DebugOutput().size();
  pal::gdi::SetDocumentEventObserver(
      [this](HDC hdc, int event, bool sent, int answer) { OnEvent(hdc, event, sent, answer); });
}

CDocumentEventTrace::~CDocumentEventTrace() { pal::gdi::SetDocumentEventObserver(nullptr); }

void CDocumentEventTrace::OnEvent(HDC hdc, int event, bool sent, int answer) {
  // The job's context is the first one made; its CREATEDCPRE comes before
  // it has a handle.
  bool ours = false;
  if (!m_jobCreated) {
    ours = true;
    if (hdc != nullptr) {
      m_job = hdc;
      m_jobCreated = true;
    }
  } else {
    ours = hdc == m_job;
  }
  // Every escape raises one, the driver's own included: only those the
  // plug-in asked for are worth a line.
  if (event == DOCUMENTEVENT_ESCAPE && !sent) return;
  if (!ours && event == DOCUMENTEVENT_STARTDOC) m_documents.insert(hdc);
  const char* label = ours ? "" : m_documents.count(hdc) != 0 ? "  auxiliary job: " : "  driver's printer context: ";
  m_out << label << "document event " << DocumentEventText(event);
  if (!sent)
    m_out << " (not asked for)";
  else if (answer == DOCUMENTEVENT_FAILURE)
    m_out << " (failed)";
  m_out << "\n";
  const std::vector<WString> lines = pal::DebugOutput();
  for (size_t i = m_debugLines; i < lines.size(); ++i) {
    std::string text = pal::utf::ToUtf8(WStringView(lines[i]));
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (text.rfind(kReportPrefix, 0) == 0)
      m_out << (ours ? "  " : "    ") << "records" << text.substr(sizeof kReportPrefix - 1) << "\n";
    else if (text.rfind(kNotePrefix, 0) == 0)
      m_out << (ours ? "  " : "    ") << "driver: " << text.substr(sizeof kNotePrefix - 1) << "\n";
  }
  m_debugLines = lines.size();
}

}  // namespace otprint
