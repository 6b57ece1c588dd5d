/*
 * Turns the words of the forms command into a request, the request into steps for the driver's own
 * dialogs, and the stored forms into a listing. Adding and deleting go through the dialogs: the
 * parsed sizes stay text because they are typed into edit boxes, and a delete first needs the
 * form's row from a view of the dialog. Listing reads the form store directly through the data
 * manager and writes text or JSON. Parsing reports failure by returning false with a message in
 * the error string.
 */
#include "tools/otprint/Forms.h"

#include <cmath>
#include <cstdio>
#include <ostream>

#include "pal/base/utf.h"
#include "pf/model/Form.h"
#include "tools/otprint/DescribeLayout.h"
#include "tools/otprint/Settings.h"

namespace otprint {

namespace {

// The id of the list control that FindFormRow searches; other controls are passed over.
constexpr int kFormListId = 20484;

// A positive decimal number, read whole.
bool ReadNumber(const std::string& text, double& value) {
  // std::stod throws on empty text. The limit of 12 characters keeps the value below 10^12, far
  // from any overflow.
  if (text.empty() || text.size() > 12) return false;
  bool dot = false;
  for (char c : text) {
    if (c == '.' && !dot) {
      dot = true;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  // A lone dot passes the loop above, but std::stod would throw on it.
  if (text == ".") return false;
  value = std::stod(text);
  return value > 0;
}

// Also fixes the number of decimals, so 4 with two decimals becomes "4.00". The buffer has ample
// room for the sizes ReadNumber lets through.
std::string Fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

// Reads the unit off the end, millimetres when there is none, then the two numbers around the "x".
// Points are converted to millimetres, inches are kept: "595x842pt" gives "209.9" and "297.0",
// "4x6in" gives "4.00" and "6.00" with inches set. On failure the request is left untouched.
bool ParseFormSize(const std::string& text, FormsRequest& request, std::string& error) {
  std::string numbers = text;
  std::string unit = "mm";
  for (const char* suffix : {"mm", "in", "pt"}) {
    const std::string s = suffix;
    // The text must be longer than the suffix, so a bare "mm" stays whole and fails as a number.
    if (numbers.size() > s.size() && numbers.compare(numbers.size() - s.size(), s.size(), s) == 0) {
      unit = s;
      numbers.resize(numbers.size() - s.size());
      break;
    }
  }
  // Splits at the first "x"; a second one ends up in the length, where ReadNumber refuses it.
  const size_t cross = numbers.find('x');
  double width = 0;
  double length = 0;
  if (cross == std::string::npos || !ReadNumber(numbers.substr(0, cross), width) ||
      !ReadNumber(numbers.substr(cross + 1), length)) {
    error = "--size is WIDTHxLENGTH with mm, in or pt (\"100x148mm\"), not \"" + text + "\"";
    return false;
  }
  request.inches = unit == "in";
  if (unit == "pt") {
    width = width * 25.4 / 72;
    length = length * 25.4 / 72;
  }
  request.width = Fixed(width, request.inches ? 2 : 1);
  request.length = Fixed(length, request.inches ? 2 : 1);
  // Compares the rounded texts, since those are what the dialog gets: 100.04 by 100.01 mm becomes
  // "100.0" twice and is not landscape.
  request.landscape = std::stod(request.width) > std::stod(request.length);
  return true;
}

// Each verb accepts only its exact number of words, and whatever matches none falls through to the
// usage message at the end. The request is filled along the way, so after a false return it may
// hold a name and a verb and must not be used.
bool ParseFormsWords(const std::vector<std::string>& words, const std::string& size, bool share, FormsRequest& request,
                     std::string& error) {
  const std::string verb = words.empty() ? std::string() : words.front();
  if (verb == "list" && words.size() == 1 && size.empty() && !share) {
    request.verb = FormsVerb::List;
    return true;
  }
  if ((verb == "add" || verb == "delete") && words.size() == 2 && !words[1].empty()) {
    bool invalid = false;
    // Converted only for the flag; the name itself is kept in UTF-8.
    pal::utf::ToUtf16(std::string_view(words[1]), &invalid);
    if (invalid) {
      error = "the form's name is not valid UTF-8";
      return false;
    }
    request.name = words[1];
    if (verb == "delete") {
      request.verb = FormsVerb::Delete;
      if (!size.empty() || share) {
        error = "--size and --share go with forms add only";
        return false;
      }
      return true;
    }
    request.verb = FormsVerb::Add;
    request.share = share;
    if (size.empty()) {
      error = "forms add needs --size WIDTHxLENGTH";
      return false;
    }
    return ParseFormSize(size, request, error);
  }
  error = "forms takes list, add NAME --size WxL or delete NAME";
  return false;
}

// Builds the steps in the order in which they must be carried out, each as a label, "=" and a
// value or action. The row matters for a delete only and counts from 1, as FindFormRow returns it;
// its 0 for "not found" has to be dealt with before this call. Adding ends with two "ok" steps,
// deleting and listing with two "cancel" steps.
std::vector<std::string> FormsDialogActions(const FormsRequest& request, int row) {
  std::vector<std::string> actions{"Paper menu...=&Custom forms..."};
  switch (request.verb) {
    case FormsVerb::Add:
      actions.insert(actions.end(),
                     {"Define a new form=on", request.inches ? "Inches=on" : "Millimetres=on",
                      "Form name=" + request.name, "Width=" + request.width, "Length=" + request.length,
                      std::string("Share with every user of the printer=") + (request.share ? "on" : "off"),
                      "Save=click"});
      // The dialog keeps forms portrait: its first Save of a landscape size
      // turns the boxes and says so, and stores nothing; a person presses
      // Save again and the form is stored turned.
      if (request.landscape) actions.push_back("Save=click");
      actions.insert(actions.end(), {"ok", "ok"});
      break;
    case FormsVerb::Delete:
      actions.insert(actions.end(), {"Stored forms=#" + std::to_string(row), "Delete=click", "cancel", "cancel"});
      break;
    case FormsVerb::List:
      actions.insert(actions.end(), {"cancel", "cancel"});
      break;
  }
  return actions;
}

// Compares the whole name, case included, with every column of every row of the forms list. The
// result counts from 1, so a match at index 2 returns 3, which leaves 0 free to mean that no row
// matched.
int FindFormRow(const PropertiesOutcome& outcome, const std::string& name) {
  for (const DialogView& dialog : outcome.dialogs)
    for (const TabView& page : dialog.pages)
      for (const ControlView& control : page.controls) {
        if (control.id != kFormListId) continue;
        for (size_t row = 0; row < control.viewItems.size(); ++row)
          for (const std::string& cell : control.viewItems[row].columns)
            if (cell == name) return static_cast<int>(row) + 1;
      }
  return 0;
}

// Reads both the common and the local forms. Without a form object for this device model the list
// is empty, which a caller cannot tell from a printer that has no forms.
std::vector<FormListing> ListForms(Otpf::IDataMgr& dataMgr) {
  std::vector<FormListing> listed;
  Otpf::CForm* forms = Otpf::CForm::Of(dataMgr.GetDeviceModelMgr());
  if (forms == nullptr) return listed;
  std::vector<Otpf::PaperFormRecord> records;
  forms->EnumForms(records, Otpf::CForm::kEnumCommon | Otpf::CForm::kEnumLocal, false);
  // Asked once before the loop and handed to the check of each record.
  const DWORD access = forms->CanAccessFormDatabase();
  for (const Otpf::PaperFormRecord& record : records) {
    FormListing form;
    form.name = pal::utf::ToUtf8(WStringView(record.name));
    form.width = static_cast<LONG>(record.width);
    form.length = static_cast<LONG>(record.length);
    form.common = record.kind == 1;
    form.mayChange = forms->CanModifyForm(record, access);
    listed.push_back(form);
  }
  return listed;
}

// Also 0 when the device model has no form object, in line with the empty list from ListForms.
DWORD UnreadableForms(Otpf::IDataMgr& dataMgr) {
  Otpf::CForm* forms = Otpf::CForm::Of(dataMgr.GetDeviceModelMgr());
  return forms == nullptr ? 0 : forms->CountUnreadableLocalForms();
}

void WriteFormList(const std::vector<FormListing>& forms, const std::string& printer, bool json, std::ostream& out) {
  // Form sizes are in thousandths of a millimetre, so 148000 is written as 148.0.
  const auto millimetres = [](LONG thousandths) { return Fixed(thousandths / 1000.0, 1); };
  if (json) {
    out << "{\n  \"printer\": " << JsonString(printer) << ",\n  \"forms\": [";
    for (size_t i = 0; i < forms.size(); ++i) {
      const FormListing& form = forms[i];
      // The comma goes in front of every entry but the first, so none is left trailing after the
      // last.
      out << (i == 0 ? "\n    " : ",\n    ") << "{\"name\": " << JsonString(form.name)
          << ", \"widthMm\": " << millimetres(form.width) << ", \"lengthMm\": " << millimetres(form.length)
          << ", \"store\": \"" << (form.common ? "common" : "yours")
          << "\", \"mayChange\": " << (form.mayChange ? "true" : "false") << "}";
    }
    // An empty list closes on the same line, as "[]".
    out << (forms.empty() ? "]" : "\n  ]") << "\n}\n";
    return;
  }
  out << "Forms of \"" << VisibleText(printer) << "\":\n";
  if (forms.empty()) out << "  (none)\n";
  for (const FormListing& form : forms)
    out << "  " << VisibleText(form.name) << "  " << millimetres(form.width) << " x " << millimetres(form.length) << " mm  "
        << (form.common ? "common" : "yours") << (form.mayChange ? "" : ", you may not change it") << "\n";
}

}  // namespace otprint
