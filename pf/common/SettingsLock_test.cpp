/*
 * Pits CSettingsLock against a second thread, a bounded wait, a killed child process and a null
 * printer handle. The fixture installs two printers and opens both, so a test can vary printer and
 * scope independently. Competing attempts run on a std::async thread or in a forked child, since
 * an attempt by the holding thread nests instead of failing. Attempts with a timeout of 0 do not
 * wait, so they show the state at that moment.
 */
#include "pf/common/SettingsLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <string>
#include <thread>

#include "pf/common/PrinterTestSupport.h"
#include "tests/support/MachineRoot.h"

namespace Otpf {
namespace {

class SettingsLockTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(prntest::InstallTestPrinter(m_root.Path(), W("First")), ERROR_SUCCESS);
    ASSERT_EQ(prntest::InstallTestPrinter(m_root.Path(), W("Second")), ERROR_SUCCESS);
    m_firstPrinter = std::make_unique<prntest::CTestPrinter>(W("First"), PRINTER_ACCESS_USE);
    m_secondPrinter = std::make_unique<prntest::CTestPrinter>(W("Second"), PRINTER_ACCESS_USE);
    ASSERT_NE(m_firstPrinter->Get(), nullptr);
    ASSERT_NE(m_secondPrinter->Get(), nullptr);
  }
  const prntest::CTestPrinter& First() const { return *m_firstPrinter; }
  const prntest::CTestPrinter& Second() const { return *m_secondPrinter; }

 private:
  std::unique_ptr<prntest::CTestPrinter> m_firstPrinter;
  std::unique_ptr<prntest::CTestPrinter> m_secondPrinter;
};

// Whether a lock of the printer and scope can be had at once from a thread
// that holds none.
bool FreeElsewhere(HANDLE printer, SettingsScope scope) {
  // get() waits for the thread to finish, so the references captured by the lambda stay valid, and
  // the probe's own lock ends with the lambda.
  return std::async(std::launch::async, [&] {
           CSettingsLock lock(printer, scope);
           std::string error;
           return lock.Acquire(error, 0);
         }).get();
}

TEST_F(SettingsLockTest, OnePrinterAndScopeAtATimeAndTheHolderMayNest) {
  CSettingsLock held(First().Get(), SettingsScope::User);
  std::string error;
  ASSERT_TRUE(held.Acquire(error, 0)) << error;
  EXPECT_FALSE(FreeElsewhere(First().Get(), SettingsScope::User));
  EXPECT_TRUE(FreeElsewhere(First().Get(), SettingsScope::Printer));
  EXPECT_TRUE(FreeElsewhere(Second().Get(), SettingsScope::User));
  {
    // The printer's stored default, written inside the holder's session.
    CSettingsLock nested(First().Get(), SettingsScope::User);
    EXPECT_TRUE(nested.Acquire(error, 0)) << error;
  }
  // The nested lock is out of scope by now, yet the outer one must still keep others out.
  EXPECT_FALSE(FreeElsewhere(First().Get(), SettingsScope::User));
  held.Release();
  EXPECT_TRUE(FreeElsewhere(First().Get(), SettingsScope::User));
}

TEST_F(SettingsLockTest, AWaitIsBoundedToldAndNamed) {
  CSettingsLock held(First().Get(), SettingsScope::Printer);
  std::string error;
  ASSERT_TRUE(held.Acquire(error, 0)) << error;
  int notices = 0;
  const bool got = std::async(std::launch::async, [&] {
                     CSettingsLock waiter(First().Get(), SettingsScope::Printer);
                     // The limit lies 200 ms past the notice threshold, so the wait is long enough
                     // for one notice and then runs out.
                     const bool had = waiter.Acquire(error, CSettingsLock::kNoticeAfterMs + 200, [&] { ++notices; });
                     EXPECT_EQ(waiter.Win32Error(), had ? ERROR_SUCCESS : ERROR_TIMEOUT);
                     return had;
                   }).get();
  EXPECT_FALSE(got);
  EXPECT_EQ(notices, 1);
  EXPECT_NE(error.find("another process is changing the same settings (waited 1 s)"), std::string::npos) << error;
}

TEST_F(SettingsLockTest, AHolderThatIsKilledFreesItsLock) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    CSettingsLock lock(First().Get(), SettingsScope::User);
    std::string error;
    const char said = lock.Acquire(error, 0) ? 'y' : 'n';
    // The byte goes out after Acquire has returned, so the parent's read doubles as the signal
    // that the attempt is over. _exit ends the child without running the exit handlers it
    // inherited.
    if (::write(ready[1], &said, 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char said = 0;
  ASSERT_EQ(::read(ready[0], &said, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(said, 'y');
  CSettingsLock lock(First().Get(), SettingsScope::User);
  std::string error;
  EXPECT_FALSE(lock.Acquire(error, 0));
  ::kill(child, SIGKILL);
  int status = 0;
  // Reaping the child first makes sure it is gone before the retry, which has a timeout of 0 and
  // could not wait for a kill still in progress.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(lock.Acquire(error, 0)) << error;
}

TEST_F(SettingsLockTest, APrinterWithoutANameHasNoLock) {
  CSettingsLock lock(nullptr, SettingsScope::Printer);
  std::string error;
  EXPECT_FALSE(lock.Acquire(error, 0));
  EXPECT_NE(lock.Win32Error(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(error, "the printer's name cannot be read");
}

}  // namespace
}  // namespace Otpf
