// The numbered messages over the sample family's string module: one table
// of every class (construction data, entry, scripted answer) against the box
// the stand-in recorded, then the messages with algorithms of their own.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <windows.h>
#include "pf/common/ProcessEnvironment.h"
#include "pf/constraint/ConstraintTestSupport.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/constraint/CstMessageCreator.h"
#include "pf/constraint/MessageTestSupport.h"
#include "pf/description/DXDSingleton.h"
#include "pf/layout/ResourceHandler.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace {

using namespace Otpf;

// Settings as the callers hand them over: pairs, and a list naming them.
struct Settings {
  // The pairs own the strings and the list refers to them, so a Settings must outlive each message
  // call that is given its list.
  CstPairList pairs;
  CstSettingList list;
  // The list is made from the member, not from the parameter: the array behind an initializer_list
  // goes away once the object is constructed, and pointers into it would dangle.
  Settings(std::initializer_list<FeatureOptionPair> p) : pairs(p) { list = SettingListOf(pairs); }
  Settings(const Settings&) = delete;  // the list points into the pairs
};

// Names, options and limits of the sample family's features as the model
// answers them (the display names with the keyed alternatives of the retrieve
// dialog's controls).
void FillSampleSettings(msgtest::MessageDataMgr& data) {
  // The boxes show these names without their access keys: "&Copies" appears as "Copies" and
  // "Staple (&S)" as "Staple". A name with carriage returns holds a plain name, then a control
  // key, then the label under that key. With the key EDT_D005_RetrieveDocName the name is
  // therefore "Name of the stored document" and not "Document name".
  data.featureNames = {
      {"Copies", W("&Copies")},
      {"Duplex", W("2-sided printing")},
      {"Staple", W("Staple (&S)")},
      {"JobType", W("Job type")},
      {"SecurePrintUserID", W("User ID")},
      {"SecurePrintPasscode", W("Passcode")},
      {"MailboxNumber", W("Mailbox number")},
      {"SettingName", W("Saved setting")},
      {"FormFolder", W("Form folder")},
      {"FormName", W("Form name")},
      {"RetrieveDocName", W("Document name\rEDT_D005_RetrieveDocName\rName of the stored document")},
      {"RetrieveDocType", W("Document type\rCMB_D005_RetrieveDocType\rStored as")},
  };
  // Option names are looked up by feature and option together, because the same display text can
  // belong to different options: "Off" is Duplex None as well as Staple Off.
  data.optionNames = {
      {{"Duplex", "Long"}, W("Long edge")},     {{"Duplex", "None"}, W("Off")},
      {{"Staple", "On"}, W("On")},              {{"Staple", "Off"}, W("Off")},
      {{"JobType", "SecurePrint"}, W("Secure print")}, {{"JobType", "Mailbox"}, W("Mailbox")},
  };
  // The current value that the row "36 Show" puts in its text, "Delete 999?"; its ShowWithArgs
  // neighbour brings a value of its own instead.
  data.model.wideOptions = {{"Copies", W("999")}};
  // Sharing is on in the model, so a form-limit message that has to read the state gets the common
  // limit of 100, while one given "Off" as its own setting gets the local limit of 20.
  data.model.options = {{"ShareCustomForm", "On"}};
  // Limits are text, keyed by feature and attribute. SettingName, RetrieveDocName and FormName
  // have no minimum on purpose: the rows for the first two expect it to appear as 0, as in "takes
  // 0 to 63 characters".
  data.model.attributes.features = {
      {{"SecurePrintUserID", "*MinLength:"}, {"1"}}, {{"SecurePrintUserID", "*MaxLength:"}, {"8"}},
      {{"SettingName", "*MaxLength:"}, {"63"}},      {{"RetrieveDocName", "*MaxLength:"}, {"63"}},
      {{"FormFolder", "*MinLength:"}, {"1"}},        {{"FormFolder", "*MaxLength:"}, {"255"}},
      {{"FormName", "*MaxLength:"}, {"31"}},
  };
  // The words after the 20 are deliberate: the row "100 local" expects "the limit is 20", so only
  // the leading number may reach the box. Length limits differ, since they are shown with their
  // trailing words.
  data.model.attributes.globals = {{"*MaxCommonForm:", "100"}, {"*MaxLocalForm:", "20 forms"}};
  // The passcode has a display name above, so its absence from the boxes cannot be put down to a
  // missing feature name. kChanges holds four pairs, yet at most three lines of it are expected in
  // a box.
  data.macros = {{"@CM_NoConstraintMessageFeatures", {"SecurePrintPasscode"}}};
}

// A printer of the sample family installed, its string modules read through
// a resource handler over its description's folder.
class SampleMessagesTest : public ottest::MachineRootTest {
 protected:
  // The steps build on each other: the printer must be installed before it can be opened by name,
  // its description supplies both the module list and the resource folder, and the data manager
  // needs the resource handler before a message can load a string.
  void SetUp() override {
    // The recorded boxes live outside the fixture, so leftovers of an earlier test would be
    // counted by OneBox().
    msgtest::ResetBoxes();
    ASSERT_EQ(ottest::InstallSamplePrinter(W("P")), static_cast<DWORD>(ERROR_SUCCESS));
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("P"));
    CDeviceDescription_PlugIn* description = m_singleton.GetDescription(m_printer->Get());
    // A fatal check, because the description is dereferenced for its directory below.
    ASSERT_NE(description, nullptr);
    ASSERT_TRUE(GetDefaultResourceDllOf(description, "String", m_modules));
    m_resources = std::make_unique<CResourceHandler>(description->GetDirectory());
    // A bare pointer: m_resources keeps the ownership and must stay alive as long as messages use
    // m_data.
    m_data.resources = m_resources.get();
    FillSampleSettings(m_data);
  }
  void TearDown() override { msgtest::ResetBoxes(); }

  // Exactly one box shown since the last look, which is returned.
  pal::MessageBoxRecord OneBox() {
    // A copy, taken before the reset, because the reset empties the record that the copy comes
    // from.
    const auto boxes = msgtest::Boxes();
    msgtest::ResetBoxes();
    // A non-fatal check, since the fatal ASSERT macros return without a value and cannot be used
    // in a function that returns one.
    EXPECT_EQ(boxes.size(), 1u);
    // With no box, a default record goes back, so the caller's comparisons can go on; back() on an
    // empty vector would be undefined behaviour.
    return boxes.empty() ? pal::MessageBoxRecord{} : boxes.back();
  }

  // Members are destroyed in reverse order. The singleton that handed out the description
  // therefore goes last, and m_data goes before the resource handler it points to.
  Otpf::CDXDSingleton m_singleton;
  std::unique_ptr<ottest::ScopedPrinter> m_printer;
  std::unique_ptr<CResourceHandler> m_resources;
  WString m_modules;
  msgtest::MessageDataMgr m_data;
};

using Run = std::function<int(IDataMgr*, const WString&)>;

// Works for any message with the plain three-argument constructor and a Show(), which is why the
// rows 48, 113 and 115 use it as well as the fixed texts. The message is made anew on each run,
// without an owner window.
template <class T>
Run Fixed() {
  return [](IDataMgr* data, const WString& modules) { return T(data, modules, nullptr).Show(); };
}

// The ids are captured by value: the returned function runs long after this call has ended, when
// references to its parameters would dangle.
template <class T>
Run ChosenIds(UINT caption, UINT text) {
  return [=](IDataMgr* data, const WString& modules) { return T(data, modules, nullptr).ShowWithArgs(caption, text); };
}

// A row holds a function and not a finished message, because the data manager and the module list
// belong to the fixture and are known only when the test runs.
struct Row {
  const char* message;
  Run run;
  // Kept apart from the expected result because the two can differ: row 60 is answered with
  // IDCANCEL and still expects 1.
  int answer;    // scripted
  int expected;  // the entry's answer (a bool as 0 or 1)
  const WCHAR* caption;
  // A string object rather than a literal pointer, since several rows join their text from
  // kChangeLines and the version-dependent ending.
  WString text;
  // The Windows box type as a plain number: 48 is the warning icon with OK alone, 65 is the
  // information icon (64) plus OK and Cancel (1), and 68 is that icon plus Yes and No (4).
  UINT style;
};

// Many message classes keep the feature as a reference. A named string outlives each message built
// on it, whereas the temporary made from a literal lasts only to the end of the full expression
// that creates the message.
const std::string kCopies = "Copies";
const std::string kSecureUserID = "SecurePrintUserID";
const std::string kSettingName = "SettingName";
const std::string kRetrieveDocName = "RetrieveDocName";
// Must equal the middle part of the RetrieveDocName entry in FillSampleSettings, or the keyed rows
// would not find their label.
const std::string kDocNameKey = "EDT_D005_RetrieveDocName";
const std::string kJobType = "JobType";
// CCstMessage_10 keeps its insert by reference, so the text needs a name and a lifetime of its own
// here.
const WString kTray3 = W("Tray 3");

// One list serves several filters. The passcode is left out of the boxes; rows 08 and 16,
// triggered by Duplex, also drop the Duplex pair; row 118, triggered by JobType, drops the first
// pair; rows 59 to 61 name JobType too but still list it.
const Settings kChanges{{"JobType", "SecurePrint"}, {"Duplex", "Long"}, {"SecurePrintPasscode", "1234"},
                        {"Staple", "Off"}};
// Holds another option of Duplex than the trigger of rows 07 and 08. Row 07 lists it as "2-sided
// printing: Off", while row 08 leaves it out and shows only "Staple: On".
const Settings kCauses{{"Staple", "On"}, {"Duplex", "None"}};
// What remains of kChanges without the job type and the passcode. Rows that also list the job type
// write its line just before this text, so the order of the pairs above matters.
const WString kChangeLines = W("    2-sided printing: Long edge\n    Staple: Off\n");

// Built on call, not as a constant, so that the expected ending of the consent boxes follows the
// Windows version in force when the test runs.
std::vector<Row> Catalogue() {
  // The extra ending of the consent boxes, rows 08 and 118, before Windows Vista; the other rows
  // do not have it.
  const WString legacy = IsVistaOrGreater() ? W("") : W("\n\n");
  return {
      // Fixed texts.
      {"31", Fixed<CCstMessage_31>(), IDCANCEL, IDCANCEL, W("Watermark changed"),
       W("The watermark differs from the one stored under its name. Store these values over the stored ones?\n"), 65},
      {"44", Fixed<CCstMessage_44>(), IDOK, IDOK, W("Form file not sent"),
       W("This printer is shared on the network: the form job is printed without registering its form. Continue?\n"), 65},
      {"50", Fixed<CCstMessage_50>(), IDOK, IDOK, W("Margins too large"),
       W("The margins leave no room to print on this paper.\n"), 48},
      {"51", Fixed<CCstMessage_51>(), IDOK, IDOK, W("Margins too large"),
       W("The print margins of this form leave no room to print on it: the form has not been saved.\n"), 48},
      {"68", Fixed<CCstMessage_68>(), IDOK, IDOK, W("Cannot save"), W("The settings could not be saved.\n"), 48},
      {"70", Fixed<CCstMessage_70>(), IDOK, IDOK, W("Cannot load"), W("The saved settings could not be loaded.\n"), 48},
      {"75", Fixed<CCstMessage_75>(), IDOK, IDOK, W("Job owner missing"),
       W("Enter a job owner name, or choose an account that does without one, before printing.\n"), 48},
      {"76", Fixed<CCstMessage_76>(), IDOK, IDOK, W("Job not started"),
       W("The user details were not entered, so the job was not started.\n"), 48},
      {"78", Fixed<CCstMessage_78>(), IDCANCEL, IDCANCEL, W("Passcode too short"),
       W("The secure-print passcode is shorter than the printer requires. Print the job as a normal print "
         "instead?\n"),
       65},
      {"79", Fixed<CCstMessage_79>(), IDOK, IDOK, W("Passcode too short"),
       W("The secure-print passcode is shorter than the printer requires, and the job type cannot be changed. The "
         "job was not started.\n"),
       48},
      {"80", Fixed<CCstMessage_80>(), IDOK, IDOK, W("Bitmap missing"), W("Choose the bitmap file of the watermark.\n"), 48},
      {"81", Fixed<CCstMessage_81>(), IDOK, IDOK, W("Predefined watermark"),
       W("A predefined watermark cannot be changed. Give the watermark a name of its own.\n"), 48},
      {"87", Fixed<CCstMessage_87>(), IDOK, IDOK, W("Paper turned"),
       W("The width was larger than the length: the two have been swapped, so the paper is portrait.\n"), 48},
      {"104", Fixed<CCstMessage_104>(), IDOK, IDOK, W("Form job refused"),
       W("A form job cannot be sent to a shared network printer of this kind.\n"), 48},
      {"106", Fixed<CCstMessage_106>(), IDOK, IDOK, W("Sample print"), W("Sample print needs at least two copies: set the copies first.\n"),
       48},
      {"107", Fixed<CCstMessage_107>(), IDOK, IDOK, W("User ID missing"),
       W("A secure or sample print needs a user ID. Enter it in the job type's details.\n"), 48},
      {"108", Fixed<CCstMessage_108>(), IDOK, IDOK, W("Mailbox number missing"),
       W("Choose a mailbox number other than 0 for a mailbox job.\n"), 48},
      {"109", Fixed<CCstMessage_109>(), IDOK, IDOK, W("Document name missing"),
       W("A mailbox job that retrieves manually needs a document name.\n"), 48},
      {"110", Fixed<CCstMessage_110>(), IDOK, IDOK, W("Form name missing"), W("A form job needs a form name.\n"), 48},
      {"111", Fixed<CCstMessage_111>(), IDOK, IDOK, W("Cannot print"),
       W("The document cannot be printed with the current settings.\n"), 48},
      {"112", Fixed<CCstMessage_112>(), IDOK, IDOK, W("Settings fixed"),
       W("Some settings are fixed for this printer: they keep their fixed values.\n"), 48},
      {"114", Fixed<CCstMessage_114>(), IDOK, IDOK, W("Passcodes do not match"),
       W("The passcodes you entered do not match.\n"), 48},
      {"116", Fixed<CCstMessage_116>(), IDOK, IDOK, W("Options fixed by the administrator"),
       W("The printer reports installable options that differ from those the administrator fixed for this printer. "
         "No option was changed.\n"),
       48},
      {"117", Fixed<CCstMessage_117>(), IDOK, IDOK, W("Binding paper not possible"),
       W("A paper of the perfect binding cannot be used with the other binding settings. Choose another size.\n"),
       48},
      // String ids chosen by the caller.
      {"32", ChosenIds<CCstMessage_32>(4107, 4108), IDOK, IDOK, W("Margins too large"),
       W("The margins leave no room to print on this paper.\n"), 48},
      {"94", ChosenIds<CCstMessage_94>(4113, 4114), IDNO, IDNO, W("Form file not sent"),
       W("This printer is shared on the network: the form job is printed without registering its form. Continue?\n"), 68},
      {"102", ChosenIds<CCstMessage_102>(4061, 4062), IDOK, IDOK, W("Watermark changed"),
       W("The watermark differs from the one stored under its name. Store these values over the stored ones?\n"), 65},
      {"97",
       [](IDataMgr* d, const WString& m) { return CCstMessage_97(d, m, nullptr).ShowWithArgs(4077, 4078, W("12a")); },
       IDYES, IDYES, W("Form cannot be changed"),
       W("The form 12a cannot be changed by you. Give the form another name.\n"), 68},
      {"90", [](IDataMgr* d, const WString& m) { return CCstMessage_90(d, m, nullptr, kCopies).ShowWithArgs(4097, 4098); },
       IDOK, IDOK, W("Value corrected"),
       W("Copies lies outside its range and has been set to its limit:\n"), 48},
      {"10",
       [](IDataMgr* d, const WString& m) { return CCstMessage_10(d, m, nullptr, kTray3, 65).ShowWithArgs(4077, 4078); },
       IDCANCEL, IDCANCEL, W("Form cannot be changed"),
       W("The form Tray 3 cannot be changed by you. Give the form another name.\n"), 65},
      // A feature's texts and length limits.
      {"24", [](IDataMgr* d, const WString& m) { return CCstMessage_24(d, m, nullptr, kSecureUserID).Show(); }, IDOK,
       IDOK, W("Text too long"), W("User ID takes 1 to 8 characters (4 double-byte characters).\n"), 48},
      {"24_forRetrieveDocName",
       [](IDataMgr* d, const WString& m) {
         // Show() is inherited from CCstMessage_24, but its call of GetFeatureName() reaches the
         // keyed override, so the control's label is shown. Half of 63 is rounded down to 31.
         return CCstMessage_24_forRetrieveDocName(d, m, nullptr, kRetrieveDocName, kDocNameKey).Show();
       },
       IDOK, IDOK, W("Text too long"),
       W("Name of the stored document takes 0 to 63 characters (31 double-byte characters).\n"), 48},
      {"119", [](IDataMgr* d, const WString& m) { return CCstMessage_119(d, m, nullptr, kSettingName).Show(); }, IDOK,
       IDOK, W("Text too long"), W("Saved setting takes 0 to 63 characters.\n"), 48},
      {"119_forRetrieveDocName",
       [](IDataMgr* d, const WString& m) {
         // The same keyed name over the other base class, whose text has no insert for double-byte
         // characters.
         return CCstMessage_119_forRetrieveDocName(d, m, nullptr, kRetrieveDocName, kDocNameKey).Show();
       },
       IDOK, IDOK, W("Text too long"), W("Name of the stored document takes 0 to 63 characters.\n"), 48},
      {"41", [](IDataMgr* d, const WString& m) { return CCstMessage_41(d, m, nullptr, kSecureUserID).Show(); }, IDOK,
       IDOK, W("Text needed"), W("User ID needs a text of up to 8 characters.\n"), 48},
      {"54", [](IDataMgr* d, const WString& m) { return CCstMessage_54(d, m, nullptr, kSettingName).Show(); }, IDOK,
       IDOK, W("Text too long"), W("Saved setting takes 0 to 63 characters.\n"), 48},
      {"05",
       [](IDataMgr* d, const WString& m) {
         // The caller's words stand where the other length messages put the feature's name; the
         // feature supplies only the limits 0 and 63.
         return CCstMessage_05(d, m, nullptr, kSettingName).ShowWithArgs(W("The name"));
       },
       IDOK, IDOK, W("Text too long"), W("The name takes 0 to 63 characters.\n"), 48},
      {"55",
       [](IDataMgr* d, const WString& m) { return CCstMessage_55(d, m, nullptr).ShowWithArgs(kSettingName, 70); }, IDOK,
       IDOK, W("Too few characters"), W("Saved setting needs at least 70 characters.\n"), 48},
      {"96", [](IDataMgr* d, const WString& m) { return CCstMessage_96(d, m, nullptr).ShowWithArgs(kSettingName); },
       IDOK, IDOK, W("Text too long"), W("Saved setting takes at most 63 characters.\n"), 48},
      {"48", Fixed<CCstMessage_48>(), IDOK, IDOK, W("Name too long"),
       W("A form folder name takes 1 to 255 characters (127 double-byte characters); a form name at most 31.\n"), 48},
      {"01",
       [](IDataMgr* d, const WString& m) {
         // A named variable, because the message takes the label by non-const reference and
         // shortens it. Cutting the range leaves "Copies " with its trailing space, hence the two
         // spaces before "from" in the expected text.
         WString name = W("Copies [1\uFF5E999]");
         return CCstMessage_01(d, m, nullptr).ShowWithArgs(name, W("1"), W("999"));
       },
       IDOK, IDOK, W("Value out of range"), W("Enter a value for Copies  from 1 to 999.\n"), 48},
      // A feature and a value.
      {"29", [](IDataMgr* d, const WString& m) { return CCstMessage_29(d, m, nullptr, kCopies, 20).Show(); }, IDOK, IDOK,
       W("List full"), W("Copies: all 20 are in use. Delete one before adding another.\n"), 48},
      {"30", [](IDataMgr* d, const WString& m) { return CCstMessage_30(d, m, nullptr, kCopies, W("500")).Show(); },
       IDCANCEL, IDCANCEL, W("Confirm replace"), W("Copies: \"500\" exists already. Replace it?\n"), 65},
      {"57", [](IDataMgr* d, const WString& m) { return CCstMessage_57(d, m, nullptr, kCopies, W("0")).Show(); }, IDOK,
       IDOK, W("Value not allowed"), W("Copies cannot take the value 0.\n"), 48},
      {"36 Show", [](IDataMgr* d, const WString& m) { return CCstMessage_36(d, m, nullptr, kCopies).Show(); }, IDOK, IDOK,
       W("Confirm delete"), W("Delete 999?\n"), 65},
      {"36 ShowWithArgs",
       [](IDataMgr* d, const WString& m) { return CCstMessage_36(d, m, nullptr, kCopies).ShowWithArgs(W("5")); },
       IDCANCEL, IDCANCEL, W("Confirm delete"), W("Delete 5?\n"), 65},
      {"98", [](IDataMgr* d, const WString& m) { return CCstMessage_98(d, m, nullptr).ShowWithArgs(W("-1")); }, IDOK,
       IDOK, W("Form cannot be changed"),
       W("The form -1 cannot be changed by you. Give the form another name.\n"), 48},
      {"86",
       [](IDataMgr* d, const WString& m) {
         // Neither value has a display name. They are shown as given, the first before the colon
         // and the second after it: "2: 3".
         return CCstMessage_86(d, m, nullptr).ShowWithArgs(kCopies, W("2"), W("3"));
       },
       IDOK, IDOK, W("Value corrected"),
       W("Copies lies outside its range and has been set to its limit:\n    2: 3\n"), 48},
      // Lists of settings.
      {"59",
       [](IDataMgr* d, const WString& m) {
         // Braces turn the bool into the 0 or 1 that the table compares. This is the one of the
         // three list messages with a closing line, which repeats the constructed text after the
         // settings.
         return int{CCstMessage_59(d, m, nullptr, kJobType, W("Secure print")).ShowForList(kChanges.list)};
       },
       IDOK, 1, W("Confirm changes"),
       W("Job type: Secure print changes the following settings:\n    Job type: Secure print\n") + kChangeLines +
           W("Apply Secure print anyway?\n"),
       65},
      {"60",
       [](IDataMgr* d, const WString& m) {
         // Answered with Cancel on purpose: the result must still be 1, because this box only
         // informs.
         return int{CCstMessage_60(d, m, nullptr, kJobType, W("Secure print")).ShowForList(kChanges.list)};
       },
       IDCANCEL, 1, W("Settings changed"),
       W("Job type: Secure print has changed the following settings:\n    Job type: Secure print\n") + kChangeLines,
       48},
      {"61",
       [](IDataMgr* d, const WString& m) {
         return int{CCstMessage_61(d, m, nullptr, kJobType, W("Secure print")).ShowForList(kChanges.list)};
       },
       IDOK, 1, W("Settings changed"),
       W("Job type: Secure print could not keep the following settings:\n    Job type: Secure print\n") + kChangeLines,
       48},
      {"25 ShowDefault",
       [](IDataMgr* d, const WString& m) {
         // The ids are the message's own here. The pair that equals the named setting is still
         // listed, so four pairs give three lines, with only the passcode missing.
         return CCstMessage_25(d, m, nullptr).ShowDefault("JobType", "SecurePrint", kChanges.pairs);
       },
       IDOK, IDOK, W("Poster too small"),
       W("With Job type: Secure print the zoomed document is larger than the poster's sheets. The poster "
         "settings:\n    Job type: Secure print\n") +
           kChangeLines,
       48},
      {"25 ShowWithArgs",
       [](IDataMgr* d, const WString& m) {
         // The braced pair is a temporary that lasts until the call returns, which is long enough
         // because the box is shown within the call.
         return CCstMessage_25(d, m, nullptr).ShowWithArgs(4146, 4147, "Duplex", "Long", {{"Staple", "Off"}});
       },
       IDOK, IDOK, W("Settings changed"),
       W("2-sided printing: Long edge could not keep the following settings:\n    Staple: Off\n"), 48},
      {"26",
       [](IDataMgr* d, const WString& m) {
         // The last argument is the context from which the inner message is made. It carries the
         // same data manager and modules as the outer message, so both find the same names and
         // strings.
         return CCstMessage_26(d, m, nullptr, {d, m, nullptr}).ShowWithArgs("JobType", "SecurePrint", kChanges.pairs);
       },
       IDOK, IDOK, W("Poster sheets left empty"),
       W("With Job type: Secure print a whole row and column of the poster's sheets stay empty. The poster "
         "settings:\n    Job type: Secure print\n") +
           kChangeLines,
       48},
      {"34",
       [](IDataMgr* d, const WString& m) { return CCstMessage_34(d, m, nullptr, {d, m, nullptr}).ShowWithArgs(kChanges.pairs); },
       IDOK, IDOK, W("Poster too small"),
       W("The zoomed document is larger than the poster's sheets. The poster settings:\n    Job type: Secure "
         "print\n") +
           kChangeLines,
       48},
      {"35",
       [](IDataMgr* d, const WString& m) { return CCstMessage_35(d, m, nullptr, {d, m, nullptr}).ShowWithArgs(kChanges.pairs); },
       IDOK, IDOK, W("Poster sheets left empty"),
       W("A whole row and column of the poster's sheets stay empty. The poster settings:\n    Job type: Secure "
         "print\n") +
           kChangeLines,
       48},
      {"118",
       [](IDataMgr* d, const WString& m) {
         // The 68 is the box style. The trigger JobType is also the first pair of the solution and
         // is dropped, leaving two lines, and the text has no line for the causes although they
         // are passed.
         return int{CCstMessage_118(d, m, nullptr, 68).ShowWithArgs("JobType", "SecurePrint", kCauses.list, kChanges.list)};
       },
       IDYES, 1, W("Change settings"), W("To use this setting, these settings must change:\n") + kChangeLines + legacy,
       68},
      // A setting that needs a value that is still empty.
      {"07_forNullUserID",
       [](IDataMgr* d, const WString& m) {
         return int{CCstMessage_07_forNullUserID(d, m, nullptr).ShowWithArgs("JobType", "SecurePrint")};
       },
       IDOK, 1, W("Setting not available"),
       W("Job type: Secure print cannot be used with the current settings:\n    User ID: Enter a user ID\n"), 48},
      {"42_forNullMailboxNumber",
       [](IDataMgr* d, const WString& m) {
         // The line under the heading names the feature that lacks a value, not the one passed in:
         // JobType leads to "Mailbox number".
         return int{CCstMessage_42_forNullMailboxNumber(d, m, nullptr).ShowWithArgs("JobType", "Mailbox")};
       },
       IDOK, 1, W("Value needed"),
       W("Job type: Mailbox needs the following setting:\n    Mailbox number: Enter a mailbox number\n"), 48},
      {"42_forNullDocName",
       [](IDataMgr* d, const WString& m) {
         // No key is passed, yet the keyed labels are expected: "Stored as" and "Name of the
         // stored document" are the last parts of their entries, not the plain names at the front.
         return int{CCstMessage_42_forNullDocName(d, m, nullptr).ShowWithArgs(30020, "RetrieveDocType")};
       },
       IDOK, 1, W("Value needed"),
       W("Job type: Stored as needs the following setting:\n    Name of the stored document: Enter a document name\n"),
       48},
      // Limits of custom forms.
      {"99",
       [](IDataMgr* d, const WString& m) { return int{CCstMessage_99(d, m, nullptr).ShowForSetting("", "", {})}; },
       IDCANCEL, 0, W("Shared forms full"),
       W("At most 100 forms can be shared: the form is kept for you alone. Continue?\n"), 65},
      {"100 local",
       [](IDataMgr* d, const WString& m) {
         // The setting passed in is the sharing state itself, so its "Off" wins over the "On" in
         // the model and the local limit of 20 is shown.
         return int{CCstMessage_100(d, m, nullptr).ShowForSetting("ShareCustomForm", "Off", {})};
       },
       IDOK, 1, W("Too many forms"), W("No more forms can be added: the limit is 20.\n"), 48},
      {"100 shared",
       [](IDataMgr* d, const WString& m) {
         // This "Off" belongs to another feature and must not be taken for the sharing state,
         // which comes from the model as "On" and gives 100.
         return int{CCstMessage_100(d, m, nullptr).ShowForSetting("PaperSize", "Off", {})};
       },
       IDOK, 1, W("Too many forms"), W("No more forms can be added: the limit is 100.\n"), 48},
      // The messages of the constraint actions.
      {"07",
       [](IDataMgr* d, const WString& m) {
         return int{CCstMessage_07(d, m, nullptr).ShowForSetting("Duplex", "Long", kCauses.list)};
       },
       IDOK, 1, W("Setting not available"),
       W("2-sided printing: Long edge cannot be used with the current settings:\n    Staple: On\n"
         "    2-sided printing: Off\n"),
       48},
      {"08",
       [](IDataMgr* d, const WString& m) {
         // The trigger's feature is left out of both lists: Duplex None from the causes and Duplex
         // Long from the changes. Answering No gives 0, so the caller must not apply the changes.
         return int{CCstMessage_08(d, m, nullptr).ShowWithArgs("Duplex", "Long", kCauses.list, kChanges.list)};
       },
       IDNO, 0, W("Change settings"),
       W("To use 2-sided printing: Long edge, these settings must change.\nCurrent settings:\n    Staple: On\n"
         "New settings:\n    Job type: Secure print\n    Staple: Off\n") +
           legacy,
       68},
      {"16",
       [](IDataMgr* d, const WString& m) {
         // Cancel still gives 1. The Duplex line is missing because Duplex is the trigger; the
         // next row has no trigger and shows all three lines.
         return int{CCstMessage_16(d, m, nullptr).ShowForSetting("Duplex", "Long", kChanges.list)};
       },
       IDCANCEL, 1, W("Settings changed"),
       W("The following settings have been changed:\n    Job type: Secure print\n    Staple: Off\n"), 48},
      {"16 own pairs",
       [](IDataMgr* d, const WString& m) { return CCstMessage_16(d, m, nullptr, kChanges.pairs).Show(); }, IDOK, IDOK,
       W("Settings changed"), W("The following settings have been changed:\n    Job type: Secure print\n") + kChangeLines,
       48},
      {"113", Fixed<CCstMessage_113>(), IDOK, IDOK, W("Settings conflict"),
       W("This setting conflicts with other settings and no change can resolve it.\n"), 48},
      {"115", Fixed<CCstMessage_115>(), IDOK, IDOK, W("Option not installed"),
       W("This setting needs an option that is not installed. Check the installable options.\n"), 48},
  };
}

TEST_F(SampleMessagesTest, EveryMessageShowsItsBoxWithTheSampleTexts) {
  for (const Row& row : Catalogue()) {
    SCOPED_TRACE(row.message);
    // The answer has to be scripted first, because the box is shown and answered inside run().
    pal::ScriptMessageBoxAnswer(row.answer);
    EXPECT_EQ(row.run(&m_data, m_modules), row.expected);
    // Reading the box also clears the record, so the count starts from zero for the next row and a
    // message that shows two boxes fails under its own name.
    const pal::MessageBoxRecord box = OneBox();
    EXPECT_EQ(box.caption, row.caption);
    EXPECT_EQ(box.text, row.text);
    EXPECT_EQ(box.type, row.style);
    // The model has no printer identity in this test, so even the consent box of row 118 comes
    // without its check box.
    EXPECT_FALSE(box.withCheckBox);
  }
  // Looks back over all the rows at once: the strings must have been loaded from the fixture's
  // modules, also where an inner message was made from a context.
  for (const WString& list : m_data.loadedLists) EXPECT_EQ(list, m_modules);
}

TEST_F(SampleMessagesTest, AStringIdNoModuleHoldsGivesAnEmptyTextAndTheBoxStillShows) {
  pal::ScriptMessageBoxAnswer(IDOK);
  // Neither id is in the sample modules. The lookup failure must not swallow the question, so the
  // scripted answer still comes back.
  EXPECT_EQ(CCstMessage_32(&m_data, m_modules, nullptr).ShowWithArgs(3999, 3998), IDOK);
  const pal::MessageBoxRecord box = OneBox();
  EXPECT_EQ(box.caption, W(""));
  EXPECT_EQ(box.text, W(""));
  // A missing insert text leaves its line's insert empty.
  m_data.featureNames.erase("MailboxNumber");
  // Here the needed setting has lost its name and the module list leads to no strings, but JobType
  // is still named, so the box appears. A trigger without a name would suppress it.
  EXPECT_TRUE(CCstMessage_42_forNullMailboxNumber(&m_data, W("none.dll"), nullptr).ShowWithArgs("JobType", "Mailbox"));
  EXPECT_EQ(OneBox().text, W(""));
}

TEST_F(SampleMessagesTest, HalfOfTheMaximum) {
  struct Case {
    std::vector<std::string> maximum;  // "*MaxLength:" values
    const WCHAR* text;
  };
  // The maximum is shown as written but halved as a number with the remainder dropped: 255 gives
  // 127, 1 gives 0 and "40 chars" gives 20. Without a maximum its place stays empty and the half
  // is 0.
  const Case cases[] = {
      {{"255"}, W("User ID takes 1 to 255 characters (127 double-byte characters).\n")},
      {{"1"}, W("User ID takes 1 to 1 characters (0 double-byte characters).\n")},
      {{"40 chars"}, W("User ID takes 1 to 40 chars characters (20 double-byte characters).\n")},
      {{}, W("User ID takes 1 to  characters (0 double-byte characters).\n")},
  };
  for (const Case& c : cases) {
    // An empty list in the table means that the attribute is absent, so the entry is erased
    // instead of being stored without values.
    if (c.maximum.empty()) {
      m_data.model.attributes.features.erase({"SecurePrintUserID", "*MaxLength:"});
    } else {
      m_data.model.attributes.features[{"SecurePrintUserID", "*MaxLength:"}] = c.maximum;
    }
    CCstMessage_24(&m_data, m_modules, nullptr, kSecureUserID).Show();
    EXPECT_EQ(OneBox().text, c.text);
  }
}

TEST_F(SampleMessagesTest, TheRangeLeavesANumberFieldsLabelInTheCallersString) {
  struct Case {
    const WCHAR* label;
    const WCHAR* shown;
  };
  // The range is cut only if it matches the limits passed in, here 1 and 999, so the label
  // starting at 2 stays whole. Text after the range goes with it, as "(pages)" does. Only the
  // first line feed becomes a space: "Top\nmargin\nmm" keeps its second.
  const Case cases[] = {
      {W("Copies [1\uFF5E999]"), W("Copies ")},
      {W("Copies [1\uFF5E999] (pages)"), W("Copies ")},
      {W("Top\nmargin"), W("Top margin")},
      {W("Top\nmargin\nmm [1\uFF5E999]"), W("Top margin\nmm ")},
      {W("Copies [1~999]"), W("Copies [1~999]")},  // only the full-width tilde makes the range
      {W("Copies [2\uFF5E999]"), W("Copies [2\uFF5E999]")},
  };
  for (const Case& c : cases) {
    // A fresh string for each case, because the call edits it in place.
    WString label = c.label;
    CCstMessage_01(&m_data, m_modules, nullptr).ShowWithArgs(label, W("1"), W("999"));
    // The edit must be visible to the caller after the call, not only in the box.
    EXPECT_EQ(label, c.shown);
    EXPECT_EQ(OneBox().text, W("Enter a value for ") + WString(c.shown) + W(" from 1 to 999.\n"));
  }
}

TEST_F(SampleMessagesTest, FormLimits) {
  // The sharing state named by the setting itself is not read.
  EXPECT_TRUE(CCstMessage_100(&m_data, m_modules, nullptr).ShowForSetting("ShareCustomForm", "On", {}));
  EXPECT_EQ(OneBox().text, W("No more forms can be added: the limit is 100.\n"));
  // Nothing was asked of the model, since the setting passed in already gave the state.
  EXPECT_TRUE(m_data.optionReads.empty());
  // Any other setting reads it; unreadable, nothing is shown.
  m_data.model.options.clear();
  EXPECT_FALSE(CCstMessage_100(&m_data, m_modules, nullptr).ShowForSetting("PaperSize", "A4", {}));
  // Exactly one read, and of the sharing state rather than of the PaperSize setting that was
  // passed in.
  EXPECT_EQ(m_data.optionReads, std::vector<std::string>{"ShareCustomForm"});
  EXPECT_TRUE(msgtest::Boxes().empty());
  // An absent limit shows 0.
  m_data.model.attributes.globals.clear();
  // Needed for the next call, whose result is true only on OK.
  pal::ScriptMessageBoxAnswer(IDOK);
  EXPECT_TRUE(CCstMessage_99(&m_data, m_modules, nullptr).ShowForSetting("x", "y", {}));
  EXPECT_EQ(OneBox().text, W("At most 0 forms can be shared: the form is kept for you alone. Continue?\n"));
  // Works although the model's options were cleared above, because the state comes from the
  // setting passed in. Only the limit is missing, and it shows as 0.
  EXPECT_TRUE(CCstMessage_100(&m_data, m_modules, nullptr).ShowForSetting("ShareCustomForm", "Off", {}));
  EXPECT_EQ(OneBox().text, W("No more forms can be added: the limit is 0.\n"));
}

TEST_F(SampleMessagesTest, MessagesOfAnUnnamedSettingShowNothing) {
  const std::string passcode = "SecurePrintPasscode";
  EXPECT_EQ(CCstMessage_25(&m_data, m_modules, nullptr).ShowDefault(passcode, "1234", kChanges.pairs), 0);
  // The expected 0 is the answer for a setting without texts; -1 would mean that the inner message
  // could not be made.
  EXPECT_EQ(CCstMessage_26(&m_data, m_modules, nullptr, {&m_data, m_modules, nullptr})
                .ShowWithArgs(passcode, "1234", kChanges.pairs),
            0);
  EXPECT_FALSE(CCstMessage_07_forNullUserID(&m_data, m_modules, nullptr).ShowWithArgs(passcode, "1"));
  // A second way to have no name: this feature has no entry at all, whereas the passcode has one
  // but is listed by the macro.
  EXPECT_FALSE(CCstMessage_42_forNullMailboxNumber(&m_data, m_modules, nullptr).ShowWithArgs("Unknown", "1"));
  // The record was not cleared between the calls, so this one look covers all four.
  EXPECT_TRUE(msgtest::Boxes().empty());
}

TEST_F(SampleMessagesTest, ListsAnswerByTheirKind) {
  for (int answer : {IDOK, IDCANCEL}) {
    // Scripted again before each of the three calls, so that they all meet the same answer.
    pal::ScriptMessageBoxAnswer(answer);
    EXPECT_EQ(CCstMessage_59(&m_data, m_modules, nullptr, kJobType, W("x")).ShowForList(kCauses.list), answer == IDOK);
    pal::ScriptMessageBoxAnswer(answer);
    EXPECT_TRUE(CCstMessage_60(&m_data, m_modules, nullptr, kJobType, W("x")).ShowForList(kCauses.list));
    pal::ScriptMessageBoxAnswer(answer);
    EXPECT_TRUE(CCstMessage_61(&m_data, m_modules, nullptr, kJobType, W("x")).ShowForList(kCauses.list));
  }
  // Two answers times three messages. Cancel must not keep a box from being shown, which the
  // results alone would not prove for the two that return true anyway.
  EXPECT_EQ(msgtest::Boxes().size(), 6u);
}

TEST_F(SampleMessagesTest, TheDialogsConsentNamesOnlyTheOtherChanges) {
  // The trigger's own pair is no line; the causes are never read.
  const Settings causes{{"Copies", "2"}};
  // JobType appears with another option than the trigger's SecurePrint and is still left out of
  // the text, so the match is by feature and not by the whole pair.
  const Settings solution{{"Duplex", "Long"}, {"JobType", "Mailbox"}};
  pal::ScriptMessageBoxAnswer(IDNO);
  EXPECT_FALSE(CCstMessage_118(&m_data, m_modules, nullptr, 68).ShowWithArgs("JobType", "SecurePrint", causes.list,
                                                                            solution.list));
  const WString legacy = IsVistaOrGreater() ? W("") : W("\n\n");
  EXPECT_EQ(OneBox().text,
            W("To use this setting, these settings must change:\n    2-sided printing: Long edge\n") + legacy);
  // With the printer's identity it offers the check box.
  m_data.model.printer = m_printer->Get();
  pal::ScriptMessageBoxAnswer(IDYES);
  EXPECT_TRUE(CCstMessage_118(&m_data, m_modules, nullptr, 68).ShowWithArgs("JobType", "SecurePrint", causes.list,
                                                                           solution.list));
  const pal::MessageBoxRecord box = OneBox();
  // The printer's identity set above is the only change from the first call, so it alone decides
  // whether the check box is offered.
  EXPECT_TRUE(box.withCheckBox);
  // With the check box the text gets one more line feed, placed after the version-dependent
  // ending.
  EXPECT_EQ(box.text, W("To use this setting, these settings must change:\n    2-sided printing: Long edge\n") +
                          legacy + W("\n"));
}

TEST_F(SampleMessagesTest, ConsentBeforeWindowsVistaEndsWithAnEmptyLine) {
  const Settings change{{"Staple", "Off"}};
  // One major version on each side of the boundary at 6; the minor and build numbers stay the
  // same, so only the major one can make the difference.
  for (DWORD major : {5u, 6u}) {
    ASSERT_TRUE(pal::SetWindowsVersion(major, 1, 2600));
    // The version is cached once it has been read, so without this reset the second pass would
    // still see the first one's system.
    ResetVersionCache();
    const WString ending = major < 6 ? W("\n\n") : W("");
    pal::ScriptMessageBoxAnswer(IDYES);
    // With no causes the heading "Current settings:" stays, with no lines under it.
    EXPECT_TRUE(CCstMessage_08(&m_data, m_modules, nullptr).ShowWithArgs("Duplex", "Long", {}, change.list));
    EXPECT_EQ(OneBox().text, W("To use 2-sided printing: Long edge, these settings must change.\nCurrent settings:\n"
                               "New settings:\n    Staple: Off\n") +
                                 ending);
    pal::ScriptMessageBoxAnswer(IDYES);
    EXPECT_TRUE(CCstMessage_118(&m_data, m_modules, nullptr, 68).ShowWithArgs("Duplex", "Long", {}, change.list));
    EXPECT_EQ(OneBox().text, W("To use this setting, these settings must change:\n    Staple: Off\n") + ending);
  }
  // Keeps the version cached in the last pass from being carried into later tests.
  ResetVersionCache();
}

// The sample family names the features that messages never name.
class SampleNoMessageFeaturesTest : public csttest::ConstraintTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SampleNoMessageFeaturesTest, TheMacroListsTheSecrets) {
  Use(csttest::LoadSourceFile("samples", GetParam()));
  csttest::FillFromDescription(m_model, m_description.get());
  OptionList list;
  const auto target = Make("", "@CM_NoConstraintMessageFeatures");
  // A cast to a reference throws if the target is of another type, so the test fails there instead
  // of using a null pointer.
  ASSERT_TRUE(dynamic_cast<CTarget_Macro&>(*target).Evaluate(list));
  // Only the presence of these three matters: the macro may list more features, in any order.
  for (const char* secret : {"SecurePrintPasscode", "JobOwnerNamePassword_Admin", "BillingIDPassword_Admin"})
    EXPECT_NE(std::find(list.begin(), list.end(), secret), list.end()) << secret;
}

// One run for each description file, so a model whose macro lacks one of the secrets is reported
// by itself.
INSTANTIATE_TEST_SUITE_P(EveryModel, SampleNoMessageFeaturesTest,
                         ::testing::Values("otlp3200.dxd", "otmf4500.dxd", "otmf6500.dxd", "otlp3200ps.dxd"));

}  // namespace
