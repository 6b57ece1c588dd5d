/*
 * Turns the words of a watermark command into a request, carries it out on the settings' watermark
 * list, and writes that list as text or JSON. Parsing settles the verb and name first;
 * RunWatermarkRequest then builds a CWaterMarkList and hands it to the helper for that change. A
 * helper fills error and returns false, or fills the outcome, whose settingsChanged tells the
 * caller whether the settings need saving. List and show pass through with nothing done, as their
 * output is produced by other functions. Each entry point builds its own list, so what they share
 * is the state behind the data manager.
 */
#include "tools/otprint/Watermarks.h"

#include <cstdlib>
#include <ostream>

#include "pal/base/utf.h"
#include "pf/model/DataQueries.h"
#include "tools/otprint/DescribeLayout.h"
#include "tools/otprint/Settings.h"
#include "ui/display/WaterMarkList.h"

namespace otprint {
namespace {

std::string Narrow(const WString& text) { return pal::utf::ToUtf8(WStringView(text)); }

// A name as the user reads it: quoted, control characters escaped.
std::string Quoted(const WString& name) { return "\"" + VisibleText(Narrow(name)) + "\""; }

WString CurrentWatermark(Otpf::IDataMgr& dataMgr) {
  WString name;
  // A setting that cannot be read counts as no selection, so callers need only test for an empty
  // name.
  if (FAILED(GetOptionWide(dataMgr, "wmName", name))) name.clear();
  return name;
}

// The longest name the settings can carry as the current watermark's.
size_t NameLimit(Otpf::IDataMgr& dataMgr) {
  std::vector<std::string> values;
  // Zero means that no limit is known: the attribute is missing, has no leading number, or is not
  // positive. Save then skips its length check.
  if (FAILED(dataMgr.GetFeatureAttributeValues("wmName", "*MaxLength:", values)) || values.empty()) return 0;
  const long limit = std::strtol(values.front().c_str(), nullptr, 10);
  return limit > 0 ? static_cast<size_t>(limit) : 0;
}

bool Save(Otpf::IDataMgr& dataMgr, Otpf::CWaterMarkList& list, const WString& name, WatermarkOutcome& outcome,
          std::string& error) {
  if (name.empty()) {
    error = "a watermark needs a name";
    return false;
  }
  // The size counts UTF-16 units, so a character outside the basic plane counts twice. A name of
  // exactly the limit passes: with 32, 32 units are accepted and 33 refused.
  if (const size_t limit = NameLimit(dataMgr); limit != 0 && name.size() > limit) {
    error = "the name " + Quoted(name) + " is longer than the " + std::to_string(limit) +
            " characters a watermark's name may have";
    return false;
  }
  if (list.IsPredefined(name)) {
    error = Quoted(name) + " is a predefined watermark; save yours under another name";
    return false;
  }
  // Asked before the save, because afterwards the name is in the list either way and the message
  // could not tell a new watermark from an overwritten one.
  const bool isNew = !list.IsUserDefined(name);
  const DWORD limit = list.GetMaxUserCount(dataMgr);
  // Saving over an existing name adds no entry, so it is allowed even when the list is full. The
  // test compares the list's count with its maximum, while the message gives the limit on the
  // user's own.
  if (isNew && list.GetCount() >= list.GetMaxCount(dataMgr)) {
    error = "your list of watermarks is full: you may keep " + std::to_string(limit) +
            " of your own; delete one to save " + Quoted(name);
    return false;
  }
  if (FAILED(list.Save(dataMgr, name))) {
    error = "the watermark " + Quoted(name) + " cannot be stored";
    return false;
  }
  // The settings now show the watermark they were saved as.
  SetOptionWide(dataMgr, "wmName", name);
  outcome.settingsChanged = true;
  outcome.said = std::string(isNew ? "Saved" : "Saved over") + " your watermark " + Quoted(name);
  return true;
}

bool Select(Otpf::IDataMgr& dataMgr, Otpf::CWaterMarkList& list, const WString& name, WatermarkOutcome& outcome,
            std::string& error) {
  // An empty name skips the lookup because it stands for no watermark: select with "" clears the
  // selection.
  if (!name.empty() && !list.Exists(name)) {
    error = "there is no watermark " + Quoted(name);
    return false;
  }
  if (FAILED(list.Select(dataMgr, name))) {
    error = "the watermark " + Quoted(name) + " cannot be selected";
    return false;
  }
  outcome.settingsChanged = true;
  outcome.said = name.empty() ? "No watermark" : "Selected the watermark " + Quoted(name);
  return true;
}

bool Delete(Otpf::IDataMgr& dataMgr, Otpf::CWaterMarkList& list, const WString& name, WatermarkOutcome& outcome,
            std::string& error) {
  // A name found in both lists passes this test, and the user's own watermark is the one to
  // delete. The two refusals differ so that a predefined name is not reported as missing.
  if (list.IsPredefined(name) && !list.IsUserDefined(name)) {
    error = Quoted(name) + " is a predefined watermark and cannot be deleted";
    return false;
  }
  if (!list.IsUserDefined(name)) {
    error = "you have no watermark " + Quoted(name);
    return false;
  }
  // Has to be read before the deletion, which clears the current name; afterwards the comparison
  // would fail even for the watermark that was selected.
  const bool current = CurrentWatermark(dataMgr) == name;
  if (FAILED(list.Delete(dataMgr, name))) {
    error = "the watermark " + Quoted(name) + " cannot be deleted";
    return false;
  }
  // The list leaves no watermark current; the settings keep theirs unless
  // it was the one deleted.
  outcome.settingsChanged = current;
  outcome.said = "Deleted your watermark " + Quoted(name) + (current ? "; no watermark is selected now" : "");
  return true;
}

bool DeleteAll(Otpf::IDataMgr& dataMgr, Otpf::CWaterMarkList& list, WatermarkOutcome& outcome, std::string& error) {
  // Both this flag and the names are taken while the watermarks still exist, since the closing
  // message needs to know whether the selected one went and how many there were.
  const bool current = list.IsUserDefined(CurrentWatermark(dataMgr));
  std::vector<WString> names;
  list.UserDefined().GetNames(names);
  if (FAILED(list.DeleteAllUser(dataMgr))) {
    error = "your watermarks cannot be deleted";
    return false;
  }
  outcome.settingsChanged = current;
  // Having none to delete is no error here: a successful call then reports "0 watermarks".
  outcome.said = "Deleted your " + std::to_string(names.size()) + (names.size() == 1 ? " watermark" : " watermarks") +
                 (current ? "; no watermark is selected now" : "");
  return true;
}

}  // namespace

bool ParseWatermarkWords(const std::vector<std::string>& words, bool all, WatermarkRequest& request,
                         std::string& error) {
  struct Verb {
    const char* word;
    WatermarkVerb verb;
    // How many names must follow the verb; show is the exception and may also stand alone.
    size_t names;
  };
  constexpr Verb kVerbs[] = {{"list", WatermarkVerb::List, 0},
                             {"save", WatermarkVerb::Save, 1},
                             {"select", WatermarkVerb::Select, 1},
                             {"delete", WatermarkVerb::Delete, 1},
                             {"show", WatermarkVerb::Show, 1}};
  if (words.empty()) {
    error = "watermark needs list, save NAME, select NAME, delete NAME (or --all) or show [NAME]";
    return false;
  }
  const Verb* found = nullptr;
  for (const Verb& verb : kVerbs)
    if (words.front() == verb.word) found = &verb;
  if (found == nullptr) {
    error = "watermark knows list, save, select, delete and show, not \"" + VisibleText(words.front()) + "\"";
    return false;
  }
  request.verb = found->verb;
  size_t names = found->names;
  // The flag arrives apart from the words, so "delete --all" has the single word delete. With
  // names set to 0, "delete Draft --all" is refused below as taking no name.
  if (all) {
    if (request.verb != WatermarkVerb::Delete) {
      error = "--all goes with delete only";
      return false;
    }
    request.verb = WatermarkVerb::DeleteAll;
    names = 0;
  }
  // show draws the current watermark without a name.
  if (request.verb == WatermarkVerb::Show && words.size() == 1) return true;
  // The verb itself is one of the words. An unquoted "save My Mark" has three where two are
  // expected, and is refused instead of being saved as "My".
  if (words.size() != names + 1) {
    error = std::string("watermark ") + found->word + (names == 0 ? " takes no name" : " takes one name");
    return false;
  }
  if (names == 1) {
    bool invalid = false;
    // The request may already hold a verb and a converted name when this fails, so it is usable
    // only after a return of true.
    request.name = pal::utf::ToUtf16(std::string_view(words[1]), &invalid);
    if (invalid) {
      error = "the watermark name given is not valid UTF-8";
      return false;
    }
  }
  return true;
}

bool RunWatermarkRequest(Otpf::IDataMgr& dataMgr, const WatermarkRequest& request, WatermarkOutcome& outcome,
                         std::string& error) {
  Otpf::CWaterMarkList list(dataMgr);
  switch (request.verb) {
    // Both succeed with the outcome untouched, so settingsChanged keeps its default of false and
    // there is no line to print.
    case WatermarkVerb::List:
    case WatermarkVerb::Show: return true;
    case WatermarkVerb::Save: return Save(dataMgr, list, request.name, outcome, error);
    case WatermarkVerb::Select: return Select(dataMgr, list, request.name, outcome, error);
    case WatermarkVerb::Delete: return Delete(dataMgr, list, request.name, outcome, error);
    case WatermarkVerb::DeleteAll: return DeleteAll(dataMgr, list, outcome, error);
  }
  // Reached only by a value outside the enumeration; error is not filled in that case.
  return false;
}

DWORD UnreadableWatermarks(Otpf::IDataMgr& dataMgr) {
  Otpf::CWaterMarkList list(dataMgr);
  std::vector<WString> names;
  DWORD unreadable = 0;
  // The names are discarded; the count comes back through the second argument.
  list.UserDefined().GetNames(names, unreadable);
  return unreadable;
}

void WriteWatermarkList(Otpf::IDataMgr& dataMgr, const std::string& printer, bool json, std::ostream& out) {
  Otpf::CWaterMarkList list(dataMgr);
  std::vector<WString> names;
  list.GetNames(names);
  const WString current = CurrentWatermark(dataMgr);
  // The loops below tell the two kinds apart by position alone, so they rely on GetNames putting
  // the predefined names first.
  const size_t predefined = list.PreDefined().GetCount();
  const DWORD limit = list.GetMaxUserCount(dataMgr);
  // The minimum keeps the unsigned subtraction from wrapping. Five names with three predefined
  // leave 2; two names with three predefined leave 0 and not a huge number.
  const size_t yours = names.size() - std::min(names.size(), predefined);
  if (json) {
    out << "{\n  \"printer\": " << JsonString(printer) << ",\n  \"current\": " << JsonString(Narrow(current))
        << ",\n  \"userLimit\": " << limit << ",\n  \"watermarks\": [";
    for (size_t i = 0; i < names.size(); ++i) {
      // The comma goes before each entry except the first, so none trails the last, which JSON
      // would not allow.
      out << (i == 0 ? "\n" : ",\n") << "    {\"name\": " << JsonString(Narrow(names[i]))
          << ", \"kind\": " << (i < predefined ? "\"predefined\"" : "\"yours\"")
          << ", \"current\": " << (names[i] == current ? "true" : "false") << "}";
    }
    // An empty list closes on the same line as its opening bracket, giving [].
    out << (names.empty() ? "]\n}\n" : "\n  ]\n}\n");
    return;
  }
  out << "Printer \"" << VisibleText(printer) << "\", your settings' watermarks (yours: " << yours << " of " << limit
      << "):\n";
  for (size_t i = 0; i < names.size(); ++i) {
    out << (names[i] == current ? "* " : "  ") << Quoted(names[i])
        << (i < predefined ? " (predefined)" : " (yours)") << "\n";
  }
  // The settings can carry a name that no row above matches. Without this second message, a list
  // with no asterisk would look as if nothing were selected.
  if (current.empty()) {
    out << "No watermark is selected.\n";
  } else if (!list.Exists(current)) {
    out << "The settings' watermark " << Quoted(current) << " is in neither list.\n";
  }
}

}  // namespace otprint
