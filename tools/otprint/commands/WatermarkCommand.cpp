// otprint watermark: the watermarks the settings can print, kept, chosen,
// deleted and drawn.

#include <windows.h>
#include <winspool.h>

#include <iostream>
#include <string>
#include <vector>

#include "pf/common/PrinterInfo.h"
#include "tools/common/OutputFile.h"
#include "tools/otprint/CommandSupport.h"
#include "tools/otprint/Commands.h"
#include "tools/otprint/Describe.h"
#include "tools/otprint/Settings.h"
#include "tools/otprint/Watermarks.h"

namespace otprint {

// The watermarks of your settings, and the changes to them; a change holds
// the lock of your settings, as set does, and saves them as set does.
int WatermarkCommand(const Arguments& args) {
  otprint::WatermarkRequest request;
  std::string error;
  if (!otprint::ParseWatermarkWords(args.words, args.all, request, error)) {
    std::cerr << "otprint: " << error << "\n" << Usage();
    return kExitUsage;
  }
  // Show, list and change part ways on this flag and on change below; the option checks come
  // first, so a wrong command line is refused before any root or printer is opened.
  const bool show = request.verb == otprint::WatermarkVerb::Show;
  otprint::WatermarkFormat format = otprint::WatermarkFormat::Png;
  const auto output = args.values.find("-o");
  // Without --format the Png set above stands. The value is parsed for show only; other verbs are
  // refused below for giving the option at all.
  if (show && args.values.count("--format") != 0 && !otprint::ParseWatermarkFormat(Value(args, "--format"), format)) {
    std::cerr << "otprint: --format is png, ps or pclxl, not \"" << otprint::VisibleText(Value(args, "--format"))
              << "\"\n";
    return kExitUsage;
  }
  if (!show && (output != args.values.end() || args.values.count("--format") != 0)) {
    std::cerr << "otprint: --format and -o go with watermark show only\n" << Usage();
    return kExitUsage;
  }
  // An -o given with an empty value is still found in the map, so it needs its own test.
  if (output != args.values.end() && output->second.empty()) {
    std::cerr << "otprint: -o needs a file name\n";
    return kExitUsage;
  }
  // Any verb but List and Show counts as a change, which requires a writable root and is passed on
  // to OpenCommandSettings.
  const bool change = request.verb != otprint::WatermarkVerb::List && !show;
  if (!UseRoot(args, false) || !CheckWritableRoot(change)) return kExitFailed;
  Otpf::COwnedPrinter printer;
  WString printerName;
  if (!OpenChosenPrinter(args, PRINTER_ACCESS_USE, printer, printerName)) return kExitFailed;
  if (LoadDescription(printer.Get(), printerName) == nullptr) return kExitFailed;
  otprint::CSettingsSession session(printer.Get(), otprint::SettingsScope::User);
  if (!OpenCommandSettings(session, change, printerName, error)) return FailUnchanged(error);
  if (show) {
    std::vector<BYTE> drawing;
    {
      // The inner block ends the presenter's life as soon as the drawing is done, before damage is
      // reported or any bytes are written.
      CBoxPresenter presenter(false);
      if (!otprint::DrawWatermark(session.Facade(), request.name, format, drawing, error)) {
        std::cerr << "otprint: " << error << "\n";
        return kExitFailed;
      }
    }
    // Checked before any output, so a drawing made from a damaged store reaches neither the file
    // nor standard output.
    if (ReportDamage()) return kExitFailed;
    if (output != args.values.end()) {
      if (!ottools::WriteOutputFile(output->second, drawing.data(), drawing.size(), true, error)) {
        std::cerr << "otprint: " << error << "\n";
        return kExitFailed;
      }
      return kExitOk;
    }
    std::cout.write(reinterpret_cast<const char*>(drawing.data()), static_cast<std::streamsize>(drawing.size()));
    // The flush forces buffered bytes out, so a failed write, such as to a full disk, ends as a
    // failure and not as a success.
    return std::cout.flush() ? kExitOk : kExitFailed;
  }
  if (!change) {
    if (ReportDamage()) return kExitFailed;
    otprint::WriteWatermarkList(session.Facade(), Narrow(printerName), args.json, std::cout);
    // Names that could not be read are reported apart from the list and do not alter the exit
    // code.
    ReportUnlisted(otprint::UnreadableWatermarks(session.Facade()), "watermark", "of yours",
                   "a key name longer than the registry allows, or one that holds no watermark's name");
    return kExitOk;
  }
  otprint::WatermarkOutcome outcome;
  {
    CBoxPresenter presenter(false);
    if (!otprint::RunWatermarkRequest(session.Facade(), request, outcome, error)) return FailUnchanged(error);
  }
  // Stands between the request and Save, so settings worked out from a damaged database are not
  // saved.
  if (ReportDamage()) return FailUnchanged("the machine root's database is damaged");
  // Save is skipped when the request left the settings themselves as they were; the outcome's text
  // is printed either way, but never after a failed Save.
  if (outcome.settingsChanged && !session.Save(false, error)) {
    std::cerr << "otprint: " << error << "\n";
    return kExitFailed;
  }
  std::cout << "Printer \"" << Narrow(printerName) << "\": " << outcome.said << "\n";
  return kExitOk;
}

}  // namespace otprint
