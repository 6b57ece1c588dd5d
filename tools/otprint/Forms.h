#pragma once
// `otprint forms`: the paper forms of the printer as the custom form dialog
// of the printing preferences shows them, and the commands that add and
// delete one by playing that dialog as a user would.

#include <windows.h>

#include <iosfwd>
#include <string>
#include <vector>

#include "pf/model/DataMgr.h"
#include "tools/otprint/Properties.h"

namespace otprint {

enum class FormsVerb { List, Add, Delete };

struct FormsRequest {
  FormsVerb verb = FormsVerb::List;
  std::string name;   // add, delete
  std::string width;  // add: the width and length as typed in the size boxes
  std::string length;
  bool inches = false;  // add: the boxes show inches (else millimetres)
  bool share = false;   // add: the form is shared with every user of the printer
  bool landscape = false;  // add: wider than long, which the dialog turns before it stores it
};

// "list", "add NAME" with its --size, "delete NAME"; false with the reason
// for anything else.
bool ParseFormsWords(const std::vector<std::string>& words, const std::string& size, bool share, FormsRequest& request,
                     std::string& error);

// "WxL" with "mm" (the default), "in" or "pt": the texts the size boxes take
// (millimetres with one decimal, inches with two; points are typed as
// millimetres, the unit the dialog offers nearest to them).
bool ParseFormSize(const std::string& text, FormsRequest& request, std::string& error);

// What a user does in the printing preferences: opens the dialog from the
// paper menu, and for add ticks a new form, types it and saves it, then
// closes both windows with OK; for delete clicks the form's row (from 1),
// presses Delete and closes both with Cancel; for list only looks.
std::vector<std::string> FormsDialogActions(const FormsRequest& request, int row);

// The row (from 1) of the form named so in the dialog's list as the
// outcome shows it; 0 when it lists none of that name.
int FindFormRow(const PropertiesOutcome& outcome, const std::string& name);

struct FormListing {
  std::string name;
  LONG width = 0;  // thousandths of a millimetre
  LONG length = 0;
  bool common = false;     // shared with every user of the printer
  bool mayChange = false;  // you may overwrite or delete it
};

// The forms the dialog lists for you: the shared ones first, then yours.
std::vector<FormListing> ListForms(Otpf::IDataMgr& dataMgr);
// How many forms of yours the list passed over because they cannot be read.
DWORD UnreadableForms(Otpf::IDataMgr& dataMgr);
void WriteFormList(const std::vector<FormListing>& forms, const std::string& printer, bool json, std::ostream& out);

}  // namespace otprint
