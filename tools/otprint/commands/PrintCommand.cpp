// otprint print: pictures, text and PDF documents printed as one job, as
// an application prints them.

#include <windows.h>
#include <winspool.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "pal/base/utf.h"
#include "pf/common/PrinterInfo.h"
#include "tools/common/OutputFile.h"
#include "tools/common/SecretFile.h"
#include "tools/otprint/CommandSupport.h"
#include "tools/otprint/Commands.h"
#include "tools/otprint/Describe.h"
#include "tools/otprint/DeviceData.h"
#include "tools/otprint/Print.h"
#include "tools/otprint/PrintTrace.h"
#include "tools/otprint/Settings.h"

namespace otprint {

namespace {

// Overwrites the characters before dropping them, because clear() alone sets the length to zero
// and leaves the old bytes in the buffer. SecureZeroMemory is used since a plain memset of memory
// that is not read again may be optimised away.
void SecureWipe(std::string& text) {
  if (!text.empty()) SecureZeroMemory(text.data(), text.size());
  text.clear();
}

// A --do value written "@FILE" is the first line of FILE, which must be a
// regular file of this user that nobody else may read or write: a password
// then never shows on a command line or in a process list. The values read
// are added to `secrets`, which no output shows.
bool ReadActionFiles(std::vector<std::string>& actions, std::vector<std::string>& secrets, std::string& error) {
  // Each action is rewritten in place, so the order of the actions stays. "PIN=@pin.txt" has its
  // first '=' at 3, the path is what follows position 5, "pin.txt", and with a first line of 1234
  // the action becomes "PIN=1234".
  for (std::string& action : actions) {
    const size_t equals = action.find('=');
    // An action that ends in '=' is passed over too: comparing at the very end of a string is
    // allowed and finds an empty text, which differs from "@".
    if (equals == std::string::npos || action.compare(equals + 1, 1, "@") != 0) continue;
    const std::string path = action.substr(equals + 2);
    std::string line;
    if (!ottools::ReadSecretFile(path, line, error)) return false;
    action = action.substr(0, equals + 1) + line;
    // An empty line is kept out of the list because Masked would find an empty text at every
    // position.
    if (!line.empty()) secrets.push_back(line);
    SecureWipe(line);
  }
  return true;
}

// The text with every value read from a value file masked: a message that
// quotes an action (one not played, a value refused) shows no password.
std::string Masked(std::string text, const std::vector<std::string>& secrets) {
  // Every secret becomes eight asterisks whatever its length, so the length does not show either:
  // with the secret 1234, "PIN=1234 refused" reads "PIN=******** refused". The search goes on 8
  // characters further, behind the asterisks, so a secret made of asterisks cannot match its own
  // mask and loop forever.
  for (const std::string& secret : secrets)
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 8))
      text.replace(at, secret.size(), "********");
  return text;
}

}  // namespace

// Prints the files in args.words as one job with the settings of the chosen scope, and can copy
// the spooled job to the -o file. Refusals of the arguments return kExitUsage, what fails later on
// the printer, the job or the copy returns kExitFailed. The settings are only read: nothing here
// saves them.
int PrintCommand(const Arguments& args) {
  otprint::SettingsScope scope = otprint::SettingsScope::User;
  if (!ChosenScope(args, scope)) return kExitUsage;
  if (args.words.empty()) {
    std::cerr << "otprint: print needs a file to print\n" << Usage();
    return kExitUsage;
  }
  // The name is checked before anything is printed, so an unusable -o does not leave a job behind.
  // The iterator is used again at the end for the copy.
  const auto output = args.values.find("-o");
  if (output != args.values.end()) {
    const std::string refusal = output->second.empty() || output->second == "-"
                                    ? std::string("-o needs a file name")
                                    : ottools::OutputRefusal(output->second);
    if (!refusal.empty()) {
      std::cerr << "otprint: " << refusal << "\n";
      return kExitUsage;
    }
  }
  if (!UseRoot(args, false) || !CheckWritableRoot(true)) return kExitFailed;
  Otpf::COwnedPrinter printer;
  WString printerName;
  if (!OpenChosenPrinter(args, 0, printer, printerName)) return kExitFailed;
  if (LoadDescription(printer.Get(), printerName) == nullptr) return kExitFailed;
  // This stands before the settings are read and the job is started, which is what makes "nothing
  // was printed" true.
  if (const std::string damage = otprint::PrinterDeviceDataDamage(printer.Get()); !damage.empty()) {
    std::cerr << "otprint: \"" << Narrow(printerName) << "\" cannot print: " << damage << "; nothing was printed\n";
    return kExitFailed;
  }
  // The vector lives outside the block so that its bytes outlast the session, which is closed
  // before the job starts.
  std::vector<BYTE> devmode;
  std::string error;
  {
    otprint::CSettingsSession session(printer.Get(), scope);
    if (!session.Open(error)) {
      std::cerr << "otprint: the settings of \"" << Narrow(printerName) << "\" cannot be read: " << error << "\n";
      return kExitFailed;
    }
    devmode = session.Devmode();
  }
  if (ReportDamage()) return kExitFailed;
  otprint::TextOptions text;
  text.face = pal::utf::ToUtf16(std::string_view(Value(args, "--font")));
  if (const std::string size = Value(args, "--size"); !size.empty()) {
    char* end = nullptr;
    const long points = std::strtol(size.c_str(), &end, 10);
    // The first test refuses a text without digits, the second one with a tail such as "12pt", the
    // last two 0 and 1000. A number too large for a long comes back from strtol as LONG_MAX and so
    // fails the upper bound as well.
    if (end == size.c_str() || *end != 0 || points < 1 || points > 999) {
      std::cerr << "otprint: --size takes a whole number of points from 1 to 999\n";
      return kExitUsage;
    }
    text.points = static_cast<int>(points);
  }
  const std::string answer = Value(args, "--answer");
  // No answer at all is accepted and counts as "no" below, where only "yes" is compared.
  if (!answer.empty() && answer != "yes" && answer != "no") {
    std::cerr << "otprint: the answer \"" << answer << "\" is neither \"yes\" nor \"no\"\n";
    return kExitUsage;
  }
  std::vector<std::string> actions;
  std::vector<std::string> secrets;
  for (const std::string& text : args.doActions) {
    std::vector<std::string> parsed;
    // The text is split into actions before the value files are read, so a character in a password
    // that separates actions cannot split it. On a failure the values already collected, also
    // those of earlier --do texts, are wiped before leaving.
    if (!otprint::ParsePropertiesActions(text, parsed, error) || !ReadActionFiles(parsed, secrets, error)) {
      for (std::string& secret : secrets) SecureWipe(secret);
      std::cerr << "otprint: " << error << "\n";
      return kExitUsage;
    }
    actions.insert(actions.end(), parsed.begin(), parsed.end());
  }
  otprint::PrintOutcome outcome;
  otprint::PropertiesOutcome prompts;
  std::unique_ptr<otprint::CDocumentEventTrace> trace;
  if (args.verbose) trace = std::make_unique<otprint::CDocumentEventTrace>(std::cout);
  bool printed = false;
  std::string playError;
  // Two things can fail apart from each other: the playing of the actions, told by the return
  // value and playError, and the printing, told by printed and error. printed starts false, so it
  // also counts as failed when the callback never runs.
  const bool played = otprint::RunWithDialogActions(
      actions, answer == "yes", prompts,
      [&] { printed = otprint::PrintFiles(printerName, devmode, args.words, outcome, error, text); }, playError);
  // The actions have done their work and can be wiped at once; secrets must stay until the last
  // message is masked.
  for (std::string& action : actions) SecureWipe(action);
  trace.reset();
  if (args.verbose && (!prompts.caption.empty() || !prompts.lines.empty())) {
    std::cout << "Prompts:\n";
    if (!prompts.caption.empty()) std::cout << "  Dialog \"" << prompts.caption << "\":\n";
    for (const std::string& line : prompts.lines) std::cout << "  " << Masked(line, secrets) << "\n";
  }
  if (!printed || !played) {
    // With --verbose the prompts were listed above; without it the driver's messages appear here,
    // and only for a failed job. When the playing failed its error is the one shown, otherwise the
    // error of the printing.
    if (!args.verbose)
      for (const std::string& message : prompts.messages)
        std::cerr << "otprint: the driver said: " << Masked(message, secrets) << "\n";
    std::cerr << "otprint: "
              << otprint::VisibleText(Masked(!played ? playError : error, secrets), otprint::LineBreaks::Kept) << "\n";
    SecureWipe(playError);
    for (std::string& secret : secrets) SecureWipe(secret);
    return kExitFailed;
  }
  SecureWipe(playError);
  for (std::string& secret : secrets) SecureWipe(secret);
  // The job is copied as a stream: a job of many pages is never held whole.
  std::uintmax_t size = 0;
  if (!outcome.jobFile.empty()) {
    // The error_code form keeps a missing file from throwing. On failure file_size returns the
    // largest uintmax_t, so the size is put back to 0 rather than shown as a huge number.
    std::error_code ec;
    size = std::filesystem::file_size(outcome.jobFile, ec);
    if (ec) size = 0;
  }
  std::cout << "Printed " << outcome.pages << (outcome.pages == 1 ? " page" : " pages") << " on \""
            << Narrow(printerName) << "\" as job " << outcome.jobId << " (" << size << " bytes)\n";
  // By now the job is printed and reported; a copy that fails changes the exit code but does not
  // take the job back.
  if (output != args.values.end()) {
    if (outcome.jobFile.empty()) {
      std::cerr << "otprint: the spooler kept no file of job " << outcome.jobId << "\n";
      return kExitFailed;
    }
    if (!ottools::CopyOutputFile(output->second, outcome.jobFile, true, error)) {
      std::cerr << "otprint: " << error << "\n";
      return kExitFailed;
    }
  }
  return kExitOk;
}

}  // namespace otprint
