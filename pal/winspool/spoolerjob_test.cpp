/*
 * Drives print jobs through the Winspool calls and checks both what the queue reports and which
 * bytes reach the job's file on the host. The fixture installs a plain printer and opens a handle
 * to it before each test body. A test then usually starts a document, writes, ends or aborts it,
 * and looks the job up by the id that starting it returned. An open document belongs to its
 * handle, so the order of calls on one handle is itself under test. Later tests plant one-time
 * faults and short writes by printer and call name, to check what state a failed call leaves
 * behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "pal/winspool/spoolerinstall.h"
#include <windows.h>
#include <winspool.h>
#include "tests/support/MachineRoot.h"
#include "tests/support/PalPeer.h"
#include "tests/support/PlainPrinter.h"

namespace {

namespace fs = std::filesystem;

// Two tests spell this name again as narrow text, for the peer program's arguments and for
// OpenPrinterA, so a change here has to be made there too.
constexpr const WCHAR* kJobPrinter = W("Job Printer");

// Binary mode keeps CR, LF and NUL bytes as they were written. A file that cannot be opened reads
// as an empty string, so a test that needs the file to exist must compare with non-empty text or
// check for it separately.
std::string ReadJobFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SpoolerJobTest : public ottest::MachineRootTest {
 protected:
  // The printer must be installed before it can be opened. A fatal failure here makes gtest skip
  // the test body but still run TearDown, which then finds an empty handle list.
  void SetUp() override {
    ASSERT_EQ(ottest::InstallPlainPrinter(m_root.Path() + "/package", kJobPrinter, W("Job Driver")), ERROR_SUCCESS);
    m_printer = Open(PRINTER_ACCESS_USE);
  }

  void TearDown() override {
    // Closes what is still listed, including handles whose document was never ended. A test that
    // closes a handle itself has to take it off the list first.
    for (HANDLE printer : m_open) ClosePrinter(printer);
  }

  // Opens with no devmode of its own, so jobs started on the handle get the printer's. The name is
  // copied because OpenPrinterW takes a writable string, and the handle is listed so that TearDown
  // closes it.
  HANDLE Open(DWORD access) {
    WString name = kJobPrinter;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE handle = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &handle, &defaults));
    m_open.push_back(handle);
    return handle;
  }

  // Returns the job id, or 0 with the reason in GetLastError. The structure's members are not
  // const, hence the casts. A null datatype leaves the choice to the spooler, and a non-null
  // output names a Windows path that receives the document.
  static DWORD StartDoc(HANDLE printer, LPCWSTR name, LPCWSTR datatype = W("RAW"), LPCWSTR output = nullptr) {
    DOC_INFO_1W doc{const_cast<LPWSTR>(name), const_cast<LPWSTR>(output), const_cast<LPWSTR>(datatype)};
    return StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
  }

  // True only when the call succeeds and takes every byte. A successful short write therefore
  // counts as false, which is why the short-write test calls WritePrinter directly.
  static bool Write(HANDLE printer, const std::string& data) {
    DWORD written = 0;
    const BOOL ok = WritePrinter(printer, const_cast<char*>(data.data()), static_cast<DWORD>(data.size()), &written);
    return ok && written == data.size();
  }

  // Asks for the size with no buffer, which must fail with ERROR_INSUFFICIENT_BUFFER, then reads
  // the record into a buffer of that size. The strings and devmode of the record lie in the same
  // buffer, so the returned vector must outlive any pointer cast from it. An unknown id fails
  // differently, so tests for missing jobs call GetJobW themselves.
  static std::vector<BYTE> GetJob(HANDLE printer, DWORD id, DWORD level) {
    DWORD needed = 0;
    EXPECT_FALSE(GetJobW(printer, id, level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(GetJobW(printer, id, level, buffer.data(), needed, &needed)) << GetLastError();
    return buffer;
  }

  // Also listed in m_open, and so closed from there.
  HANDLE m_printer = nullptr;
  std::vector<HANDLE> m_open;
};

TEST_F(SpoolerJobTest, RawJobWritesTheJobFileAndRecord) {
  const DWORD id = StartDoc(m_printer, W("Quarterly report"));
  ASSERT_NE(id, 0u) << GetLastError();
  const std::string path = pal::JobFilePath(id);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(fs::path(path).parent_path(), fs::path(pal::SpoolFolderPath()));

  // While spooling, the job is in the queue with its document name.
  std::vector<BYTE> info = GetJob(m_printer, id, 1);
  // This points into info and dangles once info is assigned again below, which is why the later
  // checks take a new pointer.
  const auto* j1 = reinterpret_cast<const JOB_INFO_1W*>(info.data());
  EXPECT_EQ(j1->JobId, id);
  EXPECT_TRUE(j1->Status & JOB_STATUS_SPOOLING);
  EXPECT_EQ(WString(j1->pDocument), W("Quarterly report"));

  ASSERT_TRUE(StartPagePrinter(m_printer));
  // The length is given because the text is handled as raw bytes: 1 for the escape, 12 for
  // "%-12345X@PJL" and 2 for the line end make 15.
  ASSERT_TRUE(Write(m_printer, std::string("\x1b%-12345X@PJL\r\n", 15)));
  // Without the length the string would stop at the embedded NUL after 8 bytes. With it, 8 + 1 + 4
  // = 13 bytes are sent, which shows that the write goes by count and not by terminator.
  ASSERT_TRUE(Write(m_printer, std::string("page one\0data", 13)));
  ASSERT_TRUE(EndPagePrinter(m_printer));
  ASSERT_TRUE(StartPagePrinter(m_printer));
  ASSERT_TRUE(Write(m_printer, "page two"));
  ASSERT_TRUE(EndPagePrinter(m_printer));
  ASSERT_TRUE(EndDocPrinter(m_printer));

  // The three writes add up to 15 + 13 + 8 = 36 bytes. Page starts and ends add nothing to a RAW
  // job's file.
  EXPECT_EQ(ReadJobFile(path), std::string("\x1b%-12345X@PJL\r\npage one\0datapage two", 36));
  info = GetJob(m_printer, id, 2);
  const auto* j2 = reinterpret_cast<const JOB_INFO_2W*>(info.data());
  EXPECT_EQ(j2->JobId, id);
  EXPECT_EQ(WString(j2->pPrinterName), kJobPrinter);
  EXPECT_EQ(WString(j2->pDocument), W("Quarterly report"));
  EXPECT_EQ(WString(j2->pDatatype), W("RAW"));
  EXPECT_EQ(WString(j2->pDriverName), W("Job Driver"));
  EXPECT_EQ(WString(j2->pPrintProcessor), W("winprint"));
  EXPECT_EQ(WString(j2->pUserName), pal::UserName());
  EXPECT_EQ(WString(j2->pMachineName).substr(0, 2), W("\\\\"));
  // Masking both bits and comparing with one checks two things at once: PRINTED is set and
  // SPOOLING has been cleared.
  EXPECT_EQ(j2->Status & (JOB_STATUS_SPOOLING | JOB_STATUS_PRINTED), JOB_STATUS_PRINTED);
  // The two start and end page pairs give the page count, and Size counts the bytes written.
  // Position counts from 1, and the finished job still holds its place in the queue.
  EXPECT_EQ(j2->TotalPages, 2u);
  EXPECT_EQ(j2->Size, 36u);
  EXPECT_EQ(j2->Position, 1u);
  EXPECT_EQ(j2->Priority, DEF_PRIORITY);
  // The job carries the printer's devmode.
  ASSERT_NE(j2->pDevMode, nullptr);
  // The handle was opened without a devmode, so this one can only be the printer's.
  EXPECT_EQ(WString(j2->pDevMode->dmDeviceName), kJobPrinter);
  SYSTEMTIME now{};
  GetSystemTime(&now);
  EXPECT_EQ(j2->Submitted.wYear, now.wYear);
}

// A job's file holds the whole document: it is made new, its owner's alone
// whatever the umask, and a file or link found at its name (left over, or
// planted) receives nothing. The same for a job printed to a file.
TEST_F(SpoolerJobTest, JobFilesAreMadeNewAndTheOwnersAlone) {
  // This job supplies the id from which the second job's file name is worked out.
  const DWORD first = StartDoc(m_printer, W("first"));
  ASSERT_NE(first, 0u) << GetLastError();
  ASSERT_TRUE(EndDocPrinter(m_printer));
  const std::string folder = pal::SpoolFolderPath();
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // The mask 07777 takes in the set-id and sticky bits as well, so none of them may be set either.
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  const std::string victim = m_root.Path() + "/victim";
  std::ofstream(victim) << "precious";
  char name[32];
  // Builds the name the next job will use, the id padded to five digits: after job 1 it is
  // "/00002.SPL".
  std::snprintf(name, sizeof name, "/%05u.SPL", static_cast<unsigned>(first + 1));
  fs::create_symlink(victim, folder + name);
  // The drive C: lies under "/c" in the machine root, so this link sits where the document printed
  // to C:\Users\Public\linked.prn will go.
  fs::create_symlink(victim, m_root.Path() + "/c/Users/Public/linked.prn");

  // With a zero umask the system removes no permission bits, so a mode of 0600 has to come from
  // the code that creates the files. The umask belongs to the whole process. Results are therefore
  // kept in variables until it is restored, since a failing ASSERT would leave the test with it
  // still zero.
  const mode_t mask = ::umask(0);
  const DWORD second = StartDoc(m_printer, W("second"));
  const bool written = second != 0 && Write(m_printer, "secret job") && EndDocPrinter(m_printer);
  const DWORD toFile = StartDoc(m_printer, W("to file"), nullptr, W("C:\\Users\\Public\\linked.prn"));
  const bool filed = toFile != 0 && Write(m_printer, "filed job") && EndDocPrinter(m_printer);
  ::umask(mask);
  // If the ids did not follow one another, the planted link would not be at the second job's name
  // and the checks below would prove nothing.
  ASSERT_EQ(second, first + 1);
  ASSERT_TRUE(written && filed);
  const std::string path = pal::JobFilePath(second);
  // lstat does not follow links, so a link still in place would show up as a link here instead of
  // as the regular file it points to.
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadJobFile(path), "secret job");
  const std::string linked = pal::MapPath(W("C:\\Users\\Public\\linked.prn"));
  ASSERT_EQ(::lstat(linked.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadJobFile(linked), "filed job");
  // Had either write gone through a link, this text would have changed.
  EXPECT_EQ(ReadJobFile(victim), "precious");
}

// Checks each refusal by its error code. The later cases build on handle state, so their order
// matters: the calls without a document come first, and the null count pointer is tried only once
// a document is open.
TEST_F(SpoolerJobTest, DocumentCallsNeedAStartedDocument) {
  DWORD written = 0;
  char data[] = "x";
  EXPECT_FALSE(WritePrinter(m_printer, data, 1, &written));
  EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
  EXPECT_FALSE(StartPagePrinter(m_printer));
  EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
  EXPECT_FALSE(EndPagePrinter(m_printer));
  EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
  EXPECT_FALSE(EndDocPrinter(m_printer));
  EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
  EXPECT_FALSE(AbortPrinter(m_printer));
  EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);

  EXPECT_EQ(StartDoc(m_printer, W("x"), W("PDF")), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATATYPE);
  // The structure is valid for level 1, so the level alone causes the refusal.
  DOC_INFO_1W doc{const_cast<LPWSTR>(W("x")), nullptr, nullptr};
  EXPECT_EQ(StartDocPrinterW(m_printer, 2, reinterpret_cast<LPBYTE>(&doc)), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  // Printing needs the right to use the printer.
  HANDLE adminOnly = Open(PRINTER_ACCESS_ADMINISTER);
  EXPECT_EQ(StartDoc(adminOnly, W("x")), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // One document at a time per handle.
  ASSERT_NE(StartDoc(m_printer, W("first")), 0u);
  EXPECT_EQ(StartDoc(m_printer, W("second")), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_STATE);
  // A document is open by now, so the error comes from the null count pointer and not from a
  // missing StartDoc.
  EXPECT_FALSE(WritePrinter(m_printer, data, 1, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(SpoolerJobTest, AbortRemovesTheJobAndItsFile) {
  const DWORD id = StartDoc(m_printer, W("gone"));
  ASSERT_NE(id, 0u);
  // Fetched before the abort, because afterwards the id no longer leads to a path.
  const std::string path = pal::JobFilePath(id);
  ASSERT_TRUE(Write(m_printer, "partial"));
  ASSERT_TRUE(AbortPrinter(m_printer));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(pal::JobFilePath(id).empty());
  DWORD needed = 0;
  // A job that is gone is reported as a bad parameter, not as a buffer that is too small.
  EXPECT_FALSE(GetJobW(m_printer, id, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The handle can start a new document.
  EXPECT_NE(StartDoc(m_printer, W("again")), 0u);
}

TEST_F(SpoolerJobTest, AJobWhoseWriterWasKilledIsDeletedAndALiveOneKept) {
  // A program killed in the middle of its document.
  std::string said;
  // The peer prints its job id, writes the text and dies without ending the document. Wait gives
  // -1 for a killed program, and its output is still there to be parsed.
  ottest::PalPeer killed({"job-killed", "Job Printer", "half a job"});
  EXPECT_EQ(killed.Wait(&said), -1) << said;
  const DWORD dead = static_cast<DWORD>(std::stoul(said));
  const std::string deadFile = pal::JobFilePath(dead);
  ASSERT_FALSE(deadFile.empty());
  // Looking up the path does not clear the dead job away; its record and partial file are still
  // there until a job call is made.
  EXPECT_EQ(ReadJobFile(deadFile), "half a job");

  // The first job call of the next program takes it out with its file; the
  // document this program starts is its own.
  const DWORD live = StartDoc(m_printer, W("live"));
  ASSERT_NE(live, 0u);
  ASSERT_TRUE(Write(m_printer, "still writing"));
  EXPECT_FALSE(fs::exists(deadFile));
  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(m_printer, dead, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // Another program's sweep keeps the job that is still being written.
  const std::string other = ottest::RunPalPeer({"job", "Job Printer", "done"});
  std::vector<BYTE> info = GetJob(m_printer, live, 1);
  EXPECT_TRUE(reinterpret_cast<const JOB_INFO_1W*>(info.data())->Status & JOB_STATUS_SPOOLING);
  ASSERT_TRUE(EndDocPrinter(m_printer));
  EXPECT_EQ(ReadJobFile(pal::JobFilePath(live)), "still writing");
  info = GetJob(m_printer, static_cast<DWORD>(std::stoul(other)), 1);
  EXPECT_TRUE(reinterpret_cast<const JOB_INFO_1W*>(info.data())->Status & JOB_STATUS_PRINTED);
}

TEST_F(SpoolerJobTest, ClosingTheHandleEndsTheDocument) {
  HANDLE second = Open(PRINTER_ACCESS_USE);
  const DWORD id = StartDoc(second, W("closed"));
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(Write(second, "abc"));
  ASSERT_TRUE(ClosePrinter(second));
  // Open appended this handle last, so popping removes exactly it; otherwise TearDown would close
  // it a second time.
  m_open.pop_back();
  EXPECT_EQ(ReadJobFile(pal::JobFilePath(id)), "abc");
  std::vector<BYTE> info = GetJob(m_printer, id, 1);
  // Closing counts as ending the document, not aborting it: the bytes are kept and the job becomes
  // printed.
  EXPECT_TRUE(reinterpret_cast<const JOB_INFO_1W*>(info.data())->Status & JOB_STATUS_PRINTED);
}

TEST_F(SpoolerJobTest, SetJobChangesPriorityPositionAndState) {
  const DWORD first = StartDoc(m_printer, W("first"));
  ASSERT_TRUE(EndDocPrinter(m_printer));
  // This document stays open through the whole test, so the changes below act on a job still being
  // written, and the cancellation at the end has a writer to notify.
  const DWORD second = StartDoc(m_printer, W("second"));
  ASSERT_NE(second, 0u);

  // Read the job, raise its priority, leave the position, write it back.
  std::vector<BYTE> info = GetJob(m_printer, second, 1);
  // Not const, because the record is edited in place and the same buffer is handed back to
  // SetJobW.
  auto* j1 = reinterpret_cast<JOB_INFO_1W*>(info.data());
  EXPECT_EQ(j1->Position, 2u);
  j1->Priority = 99;
  // Writing the record back with this value changes the priority to 99 while the job stays at
  // position 2.
  j1->Position = JOB_POSITION_UNSPECIFIED;
  ASSERT_TRUE(SetJobW(m_printer, second, 1, info.data(), 0)) << GetLastError();
  info = GetJob(m_printer, second, 1);
  j1 = reinterpret_cast<JOB_INFO_1W*>(info.data());
  EXPECT_EQ(j1->Priority, 99u);
  EXPECT_EQ(j1->Position, 2u);
  EXPECT_EQ(WString(j1->pDocument), W("second"));
  EXPECT_EQ(j1->pStatus, nullptr);

  // A status text, as a driver gives one, shows at both levels; a null one
  // leaves it.
  WString said = W("Job information file refused: not a plain file");
  // The text lives outside the record's buffer, so said has to stay alive until SetJobW returns.
  j1->pStatus = said.data();
  ASSERT_TRUE(SetJobW(m_printer, second, 1, info.data(), 0));
  info = GetJob(m_printer, second, 1);
  j1 = reinterpret_cast<JOB_INFO_1W*>(info.data());
  ASSERT_NE(j1->pStatus, nullptr);
  EXPECT_EQ(WString(j1->pStatus), said);
  j1->pStatus = nullptr;
  ASSERT_TRUE(SetJobW(m_printer, second, 1, info.data(), 0));
  const std::vector<BYTE> level2 = GetJob(m_printer, second, 2);
  const auto* j2 = reinterpret_cast<const JOB_INFO_2W*>(level2.data());
  ASSERT_NE(j2->pStatus, nullptr);
  EXPECT_EQ(WString(j2->pStatus), said);
  // Read again so that the next change starts from the job's present state, with a status pointer
  // into this buffer.
  info = GetJob(m_printer, second, 1);
  j1 = reinterpret_cast<JOB_INFO_1W*>(info.data());

  // Move it to the front of the queue.
  j1->Position = 1;
  // Moving the second job to position 1 pushes the first one to 2, so the order of the list and
  // the Position fields must both change.
  ASSERT_TRUE(SetJobW(m_printer, second, 1, info.data(), 0));
  DWORD needed = 0, returned = 0;
  // The same two-step size query as in GetJob, here for at most 10 jobs starting from index 0.
  ASSERT_FALSE(EnumJobsW(m_printer, 0, 10, 1, nullptr, 0, &needed, &returned));
  std::vector<BYTE> jobs(needed);
  ASSERT_TRUE(EnumJobsW(m_printer, 0, 10, 1, jobs.data(), needed, &needed, &returned));
  ASSERT_EQ(returned, 2u);
  const auto* list = reinterpret_cast<const JOB_INFO_1W*>(jobs.data());
  EXPECT_EQ(list[0].JobId, second);
  EXPECT_EQ(list[1].JobId, first);
  EXPECT_EQ(list[1].Position, 2u);

  // Priorities end at 99, so 100 is the first value refused.
  j1->Priority = 100;
  EXPECT_FALSE(SetJobW(m_printer, second, 1, info.data(), 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRIORITY);
  // Level 0 carries no record, only a command, hence the null data. No job has the id 9999.
  EXPECT_FALSE(SetJobW(m_printer, 9999, 0, nullptr, JOB_CONTROL_PAUSE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // The first document has already been ended, yet its job can still be paused and resumed while
  // it is in the queue.
  ASSERT_TRUE(SetJobW(m_printer, first, 0, nullptr, JOB_CONTROL_PAUSE));
  info = GetJob(m_printer, first, 1);
  EXPECT_TRUE(reinterpret_cast<const JOB_INFO_1W*>(info.data())->Status & JOB_STATUS_PAUSED);
  ASSERT_TRUE(SetJobW(m_printer, first, 0, nullptr, JOB_CONTROL_RESUME));
  info = GetJob(m_printer, first, 1);
  EXPECT_FALSE(reinterpret_cast<const JOB_INFO_1W*>(info.data())->Status & JOB_STATUS_PAUSED);

  // Cancelling the job being written: it leaves the queue, and the writer
  // learns at its next page boundary.
  const std::string path = pal::JobFilePath(second);
  ASSERT_TRUE(SetJobW(m_printer, second, 0, nullptr, JOB_CONTROL_CANCEL));
  EXPECT_FALSE(fs::exists(path));
  // The failed end reports the cancellation and also releases the handle, as the new document on
  // the next lines shows.
  EXPECT_FALSE(EndDocPrinter(m_printer));
  EXPECT_EQ(GetLastError(), ERROR_PRINT_CANCELLED);
  EXPECT_NE(StartDoc(m_printer, W("next")), 0u);
}

TEST_F(SpoolerJobTest, PrintToFileAndHandleDevmode) {
  // The 4 extra bytes are driver data placed behind the structure. dmSize does not count them and
  // dmDriverExtra does, so the block is dmSize + dmDriverExtra bytes long.
  std::vector<BYTE> devmode(sizeof(DEVMODEW) + 4, 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmDriverExtra = 4;
  dm->dmSpecVersion = DM_SPECVERSION;
  dm->dmFields = DM_COPIES;
  dm->dmCopies = 3;
  WString name = kJobPrinter;
  PRINTER_DEFAULTSW defaults{nullptr, dm, PRINTER_ACCESS_USE};
  HANDLE handle = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &handle, &defaults));
  m_open.push_back(handle);
  const DWORD id = StartDoc(handle, W("to file"), nullptr, W("C:\\Users\\Public\\out.prn"));
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(Write(handle, "file data"));
  ASSERT_TRUE(EndDocPrinter(handle));
  EXPECT_EQ(ReadJobFile(pal::MapPath(W("C:\\Users\\Public\\out.prn"))), "file data");
  // A document sent to a file still has a job record, and its devmode is the one given when the
  // handle was opened: 3 copies and 4 extra bytes.
  std::vector<BYTE> info = GetJob(handle, id, 2);
  const auto* j2 = reinterpret_cast<const JOB_INFO_2W*>(info.data());
  ASSERT_NE(j2->pDevMode, nullptr);
  EXPECT_EQ(j2->pDevMode->dmCopies, 3);
  EXPECT_EQ(j2->pDevMode->dmDriverExtra, 4);
}

TEST_F(SpoolerJobTest, AnsiOpenConvertsTheDevmode) {
  std::vector<BYTE> bytes(sizeof(DEVMODEA) + 2, 0);
  auto* dm = reinterpret_cast<DEVMODEA*>(bytes.data());
  // Byte E9 is "é" in the Western ANSI code page and must arrive as U+00E9. The buffer starts
  // zeroed, so the copied names are terminated without copying a NUL.
  std::memcpy(dm->dmDeviceName, "Caf\xe9", 4);
  std::memcpy(dm->dmFormName, "Letter", 6);
  dm->dmSpecVersion = DM_SPECVERSION;
  dm->dmSize = sizeof(DEVMODEA);
  dm->dmDriverExtra = 2;
  dm->dmFields = DM_COPIES | DM_FORMNAME | DM_ICMMETHOD;
  dm->dmCopies = 2;
  // This field lies behind both name arrays, which double in size in the wide structure, so it
  // only survives a conversion that goes field by field.
  dm->dmICMMethod = DMICMMETHOD_DRIVER;
  bytes[sizeof(DEVMODEA)] = 0xAB;
  bytes[sizeof(DEVMODEA) + 1] = 0xCD;
  char name[] = "Job Printer";
  PRINTER_DEFAULTSA defaults{nullptr, dm, PRINTER_ACCESS_USE};
  HANDLE handle = nullptr;
  ASSERT_TRUE(OpenPrinterA(name, &handle, &defaults)) << GetLastError();
  m_open.push_back(handle);
  const DWORD id = StartDoc(handle, W("ansi"));
  ASSERT_NE(id, 0u);
  std::vector<BYTE> info = GetJob(handle, id, 2);
  const DEVMODEW* w = reinterpret_cast<const JOB_INFO_2W*>(info.data())->pDevMode;
  ASSERT_NE(w, nullptr);
  // The size must become that of the wide structure, since the driver's bytes are found by adding
  // dmSize to the start.
  EXPECT_EQ(w->dmSize, sizeof(DEVMODEW));
  EXPECT_EQ(WString(w->dmDeviceName), W("Caf\u00e9"));
  EXPECT_EQ(WString(w->dmFormName), W("Letter"));
  EXPECT_EQ(w->dmCopies, 2);
  EXPECT_EQ(w->dmFields, DM_COPIES | DM_FORMNAME | DM_ICMMETHOD);
  EXPECT_EQ(w->dmICMMethod, DMICMMETHOD_DRIVER);
  ASSERT_EQ(w->dmDriverExtra, 2);
  const auto* extra = reinterpret_cast<const BYTE*>(w) + w->dmSize;
  EXPECT_EQ(extra[0], 0xAB);
  EXPECT_EQ(extra[1], 0xCD);
}

}  // namespace

namespace {

TEST_F(SpoolerJobTest, ASetFaultFailsTheNextCallOfItsKindOnItsPrinterOnce) {
  const DWORD job = StartDoc(m_printer, W("faulty"));
  ASSERT_NE(job, 0u);
  ASSERT_TRUE(StartPagePrinter(m_printer));
  // Set first and for a different printer, to show that a fault is matched by printer name and not
  // just by call.
  ASSERT_TRUE(pal::SetSpoolerFault(W("Other Printer"), "WritePrinter", ERROR_DISK_FULL));
  ASSERT_TRUE(pal::SetSpoolerFault(kJobPrinter, "WritePrinter", ERROR_DISK_FULL));
  ASSERT_TRUE(pal::SetSpoolerFault(kJobPrinter, "EndPagePrinter", ERROR_PRINT_CANCELLED));
  ASSERT_TRUE(pal::SetSpoolerFault(kJobPrinter, "EndDocPrinter", ERROR_WRITE_FAULT));

  // Cleared so that an error left by an earlier call cannot pass for the one expected here. The
  // same is done before each planted failure.
  SetLastError(0);
  EXPECT_FALSE(Write(m_printer, "lost"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_TRUE(Write(m_printer, "kept"));  // once only
  SetLastError(0);
  EXPECT_FALSE(EndPagePrinter(m_printer));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
  // The failed call left the page open, so ending it again succeeds.
  EXPECT_TRUE(EndPagePrinter(m_printer));
  SetLastError(0);
  EXPECT_FALSE(EndDocPrinter(m_printer));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT));
  // The job is still open: it can be ended, or aborted.
  EXPECT_EQ(ReadJobFile(pal::JobFilePath(job)), "kept");
  EXPECT_TRUE(EndDocPrinter(m_printer));
  // The other printer's fault stays pending.
  EXPECT_NE(ReadJobFile(m_root.Path() + "/spoolerfaults.txt").find("Other Printer"), std::string::npos);
}

TEST_F(SpoolerJobTest, StartingADocumentOrAPageFailsOnceWhenSet) {
  ASSERT_TRUE(pal::SetSpoolerFault(kJobPrinter, "StartDocPrinter", ERROR_DISK_FULL));
  ASSERT_TRUE(pal::SetSpoolerFault(kJobPrinter, "StartPagePrinter", ERROR_PRINT_CANCELLED));
  SetLastError(0);
  EXPECT_EQ(StartDoc(m_printer, W("refused")), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  // This goes through on the same handle, so the refused start left no document behind; otherwise
  // it would fail with ERROR_INVALID_PRINTER_STATE.
  const DWORD job = StartDoc(m_printer, W("second"));
  ASSERT_NE(job, 0u);
  SetLastError(0);
  EXPECT_FALSE(StartPagePrinter(m_printer));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
  EXPECT_TRUE(StartPagePrinter(m_printer));
  EXPECT_TRUE(EndPagePrinter(m_printer));
  EXPECT_TRUE(EndDocPrinter(m_printer));
}

TEST_F(SpoolerJobTest, AShortWriteTakesTheHeadOfTheBytesOnceAndSucceeds) {
  const DWORD job = StartDoc(m_printer, W("short"));
  ASSERT_NE(job, 0u);
  ASSERT_TRUE(StartPagePrinter(m_printer));
  ASSERT_TRUE(pal::SetSpoolerShortWrite(kJobPrinter, 3));
  char first[] = "abcdef";
  // Starts at 99 so that a 3 afterwards must have been stored by the call.
  DWORD written = 99;
  // The call reports success although only "abc" of the 6 bytes was taken, so the count is the
  // only sign of the loss.
  EXPECT_TRUE(WritePrinter(m_printer, first, 6, &written));
  EXPECT_EQ(written, 3u);
  char second[] = "XYZ";
  EXPECT_TRUE(WritePrinter(m_printer, second, 3, &written));  // once only
  EXPECT_EQ(written, 3u);
  EXPECT_TRUE(EndDocPrinter(m_printer));
  // "def" is never sent again, so the file holds the first 3 bytes and then the whole second
  // write.
  EXPECT_EQ(ReadJobFile(pal::JobFilePath(job)), "abcXYZ");
}

TEST_F(SpoolerJobTest, AnAbortAfterAFailedEndLeavesNoJob) {
  const DWORD job = StartDoc(m_printer, W("aborted"));
  ASSERT_NE(job, 0u);
  ASSERT_TRUE(pal::SetSpoolerFault(kJobPrinter, "EndDocPrinter", ERROR_DISK_FULL));
  EXPECT_TRUE(Write(m_printer, "data"));
  EXPECT_FALSE(EndDocPrinter(m_printer));
  // The planted failure left the document open, so it can still be aborted, and that removes the
  // job.
  EXPECT_TRUE(AbortPrinter(m_printer));
  EXPECT_TRUE(pal::JobFilePath(job).empty());
  // The only pending fault has been used up, and with it the file goes away.
  EXPECT_FALSE(fs::exists(m_root.Path() + "/spoolerfaults.txt"));
}

}  // namespace
