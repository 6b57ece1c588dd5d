// The logging framework: categories, sinks and the manager.

#include "mgmt/common/PmcLogManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "mgmt/testing/PmsTestSupport.h"
#include "pal/base/machine.h"
#include "tests/support/MachineRoot.h"

using namespace pmstest;

namespace {

class PmcLogTest : public ottest::MachineRootTest {
 protected:
  // The manager is one object for the whole process. Without the reset, a category such as "NDQ"
  // would carry its mask, and a pointer to a CaptureSink local to the finished test, into the next
  // one.
  void TearDown() override { pmc_get_log_manager()->reset(); }
  CPmcLogManager* Manager() { return pmc_get_log_manager(); }
};

std::string ReadFile(const std::string& path) {
  // Binary mode keeps "\r\n" as written, which the byte-exact comparisons below need. A file that
  // cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// Factory options holding only the file path, or nothing.
class PathOptions : public IPmcLogOptions {
 public:
  explicit PathOptions(const char* path) : m_path(path) {}
  // With a null path no key is present, the case in which the file factory is expected to hand out
  // its null sink.
  bool has_key(const char* key) override { return m_path != nullptr && std::string(key) == "ExtentionName"; }
  const char* get_value(const char* key) override { return has_key(key) ? m_path : nullptr; }

 private:
  const char* m_path;
};

// The part of a line after the fixed header of 70 characters.
std::string Message(const std::string& line) { return line.size() > 70 ? line.substr(70) : std::string(); }

}  // namespace

TEST_F(PmcLogTest, AsDeliveredNothingIsWritten) {
  CaptureSink sink;
  IPmcLogCategory* ndq = Manager()->get_category("NDQ", nullptr);
  EXPECT_STREQ(ndq->get_name(), "NDQ");
  EXPECT_EQ(ndq->get_level_mask(), 0u);
  EXPECT_EQ(ndq->get_format(), 7u);
  EXPECT_EQ(ndq->get_radix(), 10);
  EXPECT_EQ(ndq->get_indent(), 0u);
  // With a sink attached, an empty capture shows that the mask stopped the lines and not the lack
  // of a place to write them.
  ASSERT_EQ(ndq->add_sink(&sink), 0);
  for (int level : {1, 2, 4, 8, 16, 31}) {
    EXPECT_EQ(pmc_log_printf("NDQ", level, "line %d", level), 0);
    EXPECT_EQ(pmc_get_log_category(&g_pmcSnmpLog)->print(level, "snmp %d", level), 0);
  }
  EXPECT_TRUE(sink.lines.empty());
  EXPECT_STREQ(pmc_get_log_category(&g_pmcSnmpLog)->get_name(), "snmp");
  EXPECT_STREQ(pmc_get_log_category(&g_pmcSocketLog)->get_name(), "socket");
}

TEST_F(PmcLogTest, LevelsMatchTheMask) {
  CaptureSink sink;
  IPmcLogCategory* category = Manager()->get_category("NDQ", nullptr);
  category->add_sink(&sink);
  // The mask is 2 | 8 = 10, and a line passes when its level shares a bit with it: 0 & 10 and 1 &
  // 10 give 0, while 2, 31 and 8 give 2, 10 and 8. That makes three lines, in the order warn, all,
  // debug.
  category->set_level_mask(PMC_LOG_WARN | PMC_LOG_DEBUG);
  category->print(0, "zero");
  category->print(PMC_LOG_ERROR, "error");
  category->print(PMC_LOG_WARN, "warn");
  category->print(PMC_LOG_ALL, "all");
  category->print(PMC_LOG_DEBUG, "debug");
  ASSERT_EQ(sink.lines.size(), 3u);
  EXPECT_EQ(Message(sink.lines[0]), "warn");
  // Level names are padded to five characters, which keeps the message at a fixed column.
  EXPECT_NE(sink.lines[0].find("Warn , "), std::string::npos);
  EXPECT_NE(sink.lines[1].find("All  , "), std::string::npos);
  EXPECT_NE(sink.lines[2].find("Debug, "), std::string::npos);
}

TEST_F(PmcLogTest, HeaderColumnsFollowTheFormatFlags) {
  CaptureSink sink;
  IPmcLogCategory* category = Manager()->get_category("a-rather-long-category-name", nullptr);
  category->add_sink(&sink);
  category->set_level_mask(PMC_LOG_ALL);
  // Without flags the time, process and thread columns are filled with blanks and not dropped, so
  // the header keeps its width.
  category->set_format(0);
  category->print(PMC_LOG_ERROR, "m");
  ASSERT_EQ(sink.lines.size(), 1u);
  // The widths add up to the 70 that Message() skips: 23 + 2 for the time, 8 + 2 twice for process
  // and thread, 16 + 2 for the name and 5 + 2 for the level. The 27-character name is cut to its
  // first 16.
  EXPECT_EQ(sink.lines[0], std::string(23, ' ') + ", " + std::string(8, ' ') + ", " + std::string(8, ' ') +
                               ", a-rather-long-ca, Error, m");

  IPmcLogCategory* shortName = Manager()->get_category("io", nullptr);
  shortName->add_sink(&sink);
  shortName->set_level_mask(PMC_LOG_ALL);
  shortName->set_radix(16);
  shortName->print(PMC_LOG_INFO, "hello %s %d", "world", 7);
  // The sink still holds the first category's line, hence back(). This reference points into the
  // vector and may dangle after the next print, so it is used only before that.
  const std::string& line = sink.lines.back();
  // "hello world 7" has 13 characters.
  ASSERT_EQ(line.size(), 70u + 13u);
  // "YYYY/MM/DD hh:mm:ss:mmm"
  EXPECT_EQ(line[4], '/');
  EXPECT_EQ(line[13], ':');
  // The milliseconds also follow a colon: hh starts at 11, so the colons stand at 13, 16 and 19
  // and the column ends at 23.
  EXPECT_EQ(line[19], ':');
  EXPECT_EQ(line.substr(23, 2), ", ");
  char pid[16];
  // Radix 16 gives eight upper-case hexadecimal digits with leading zeros.
  std::snprintf(pid, sizeof pid, "%08X", static_cast<unsigned>(GetCurrentProcessId()));
  EXPECT_EQ(line.substr(25, 8), pid);
  // 45 is where the name starts, after 25 + 10 + 10; the 25 characters are the padded name, the
  // level and their two separators.
  EXPECT_EQ(line.substr(45, 25), "io              , Info , ");
  EXPECT_EQ(Message(line), "hello world 7");
  // A refused radix leaves the earlier one in force.
  EXPECT_EQ(shortName->set_radix(12), -2);
  EXPECT_EQ(shortName->get_radix(), 16);
  shortName->set_radix(10);
  shortName->set_indent(2);
  shortName->print(PMC_LOG_INFO, "x");
  // Each indent step is four blanks, so 2 gives eight. They belong to the message and leave the
  // header alone.
  EXPECT_EQ(Message(sink.lines.back()), "        x");
}

TEST_F(PmcLogTest, LongAndNullMessages) {
  CaptureSink sink;
  IPmcLogCategory* category = Manager()->get_category("NDQ", nullptr);
  category->add_sink(&sink);
  category->set_level_mask(PMC_LOG_ALL);
  const std::string text(2000, 'z');
  category->print(PMC_LOG_ERROR, "%s", text.c_str());
  ASSERT_EQ(sink.lines.size(), 1u);
  // The limit counts the header: 70 + 2000 is cut to 1024, which leaves 954 of the z characters.
  EXPECT_EQ(sink.lines[0].size(), PMC_LOG_LINE_MAX);
  const char* none = nullptr;
  // A fixed text stands in for a null format. It has no conversions, so it needs nothing from the
  // argument list, which is null here as well.
  category->vprint(PMC_LOG_ERROR, none, nullptr);
  EXPECT_EQ(Message(sink.lines.back()), "(client was about to output null message...)");
  // 1000 steps of four blanks ask for 4000 characters where 954 are left after the header.
  category->set_indent(1000);  // an indent that fills the line leaves no room for the message
  category->print(PMC_LOG_ERROR, "gone");
  EXPECT_EQ(sink.lines.back().size(), PMC_LOG_LINE_MAX);
  EXPECT_EQ(sink.lines.back().find("gone"), std::string::npos);
}

TEST_F(PmcLogTest, NamesAndQueries) {
  int rc = 0;
  IPmcLogCategory* null = Manager()->get_category(nullptr, &rc);
  EXPECT_EQ(rc, -2);
  EXPECT_STREQ(null->get_name(), "null_session");
  EXPECT_EQ(null->print(PMC_LOG_ERROR, "x"), 0);
  IPmcLogCategory* root = Manager()->get_category("All", &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_STREQ(root->get_name(), "All");
  // The root only passes settings on, so printing to it is an error, unlike the null category,
  // which swallows the line and returns 0.
  EXPECT_EQ(root->print(PMC_LOG_ERROR, "x"), -6);

  IPmcLogCategoryGroup* group = Manager()->find_category_group("All", &rc);
  EXPECT_NE(group, nullptr);
  EXPECT_EQ(rc, 0);
  // find_category_group() creates nothing, so "NDQ" has to exist first; otherwise the next call
  // would report -6, unknown name, in place of -1, not a group.
  Manager()->get_category("NDQ", nullptr);
  EXPECT_EQ(Manager()->find_category_group("NDQ", &rc), nullptr);
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(Manager()->find_category_group("unknown", &rc), nullptr);
  EXPECT_EQ(rc, -6);
  // The null category is a group as well, so a null name still yields a usable pointer beside the
  // -2.
  EXPECT_NE(Manager()->find_category_group(nullptr, &rc), nullptr);
  EXPECT_EQ(rc, -2);

  void* out = nullptr;
  IPmcLogCategory* ndq = Manager()->get_category("NDQ", nullptr);
  EXPECT_EQ(ndq->query_interface(PMC_IID_LOG_CATEGORY, &out), 0);
  // Callers cast the void* straight back to the interface, which works only if exactly this base
  // pointer was stored.
  EXPECT_EQ(out, static_cast<void*>(ndq));
  EXPECT_EQ(ndq->query_interface(PMC_IID_LOG_SESSION, &out), 0);
  EXPECT_EQ(ndq->query_interface(PMC_IID_LOG_CATEGORY_GROUP, &out), -4);
  // The failed query has overwritten the pointer left by the successful one before it.
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ndq->query_interface("5fe5b960-6b6f-11d5-82ea-00e02941dfe", &out), -4);  // one short
  EXPECT_EQ(ndq->query_interface(nullptr, &out), -2);
  EXPECT_EQ(root->query_interface(PMC_IID_LOG_ROOT_CATEGORY, &out), 0);
  EXPECT_EQ(null->query_interface(PMC_IID_LOG_CATEGORY_GROUP, &out), 0);
}

TEST_F(PmcLogTest, RootPassesSettingsAndSinksToItsChildren) {
  CaptureSink sink("shared");
  // Both sinks carry one name, since duplicates are recognised by name and not by address.
  CaptureSink again("shared");
  // Made before the root is configured, so it gets the settings when the root hands them to its
  // children; "after" gets them when it is attached.
  IPmcLogCategory* before = Manager()->get_category("before", nullptr);
  IPmcLogCategory* root = Manager()->get_category("All", nullptr);
  root->set_level_mask(PMC_LOG_ERROR);
  root->set_format(0);
  ASSERT_EQ(root->add_sink(&sink), 0);
  EXPECT_EQ(root->add_sink(&again), 0);  // same name: nothing changes
  EXPECT_EQ(root->add_sink(nullptr), -2);
  IPmcLogCategory* after = Manager()->get_category("after", nullptr);
  EXPECT_EQ(before->get_level_mask(), static_cast<uint32_t>(PMC_LOG_ERROR));
  EXPECT_EQ(after->get_level_mask(), static_cast<uint32_t>(PMC_LOG_ERROR));
  EXPECT_EQ(after->get_format(), 0u);
  before->print(PMC_LOG_ERROR, "one");
  after->print(PMC_LOG_ERROR, "two");
  after->print(PMC_LOG_WARN, "masked");
  // "one" and "two" each arrive once; the warning is masked because 2 & 1 is 0.
  EXPECT_EQ(sink.lines.size(), 2u);
  EXPECT_TRUE(again.lines.empty());
  // The child already has a sink named "shared" from the root, so this call succeeds without
  // adding anything and "three" does not reach the second sink.
  EXPECT_EQ(before->add_sink(&again), 0);
  before->print(PMC_LOG_ERROR, "three");
  EXPECT_TRUE(again.lines.empty());
}

TEST_F(PmcLogTest, SinksByTypeAndName) {
  IPmcLogSink* stdoutSink = Manager()->get_sink("stdout", "x");
  ASSERT_NE(stdoutSink, nullptr);
  EXPECT_STREQ(stdoutSink->get_type(), "stdout");
  EXPECT_EQ(Manager()->get_sink("stdout", "x"), stdoutSink);
  IPmcLogSink* other = Manager()->get_sink("file", "x");
  EXPECT_STREQ(other->get_type(), "null_file");
  EXPECT_STREQ(Manager()->get_sink(nullptr, nullptr)->get_type(), "null_standard");
  EXPECT_STREQ(Manager()->get_sink("file", nullptr)->get_type(), "null_file");
  // A type without a factory has no null sink to offer, so here the result really is null.
  EXPECT_EQ(Manager()->get_sink("syslog", "y"), nullptr);
  int rc = 1;
  EXPECT_EQ(Manager()->find_sink("x", &rc), stdoutSink);
  EXPECT_EQ(rc, 0);
  // An unknown name is not reported through rc; the type of the returned sink tells it apart.
  EXPECT_STREQ(Manager()->find_sink("nope", &rc)->get_type(), "null_standard");
  EXPECT_STREQ(Manager()->find_sink(nullptr, &rc)->get_type(), "null_standard");
  EXPECT_EQ(rc, -2);

  testing::internal::CaptureStdout();
  EXPECT_EQ(stdoutSink->write_line("to standard output"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to standard output\n");

  void* out = nullptr;
  // The null file sink answers to the file interface too, so code that queries for it need not
  // check the type first.
  EXPECT_EQ(other->query_interface(PMC_IID_LOG_FILE_SINK, &out), 0);
  EXPECT_EQ(stdoutSink->query_interface(PMC_IID_LOG_FILE_SINK, &out), -4);
  EXPECT_EQ(stdoutSink->query_interface(PMC_IID_LOG_SINK, &out), 0);
}

TEST_F(PmcLogTest, FileSinkRotatesToABackup) {
  // The file sink does not create folders, as the last case of this test shows, so the folder has
  // to be there before the first write.
  ASSERT_TRUE(CreateDirectoryW(W("C:\\logs"), nullptr));
  IPmcLogSink* sink = Manager()->get_sink("file", "trace");
  ASSERT_STREQ(sink->get_type(), "file");
  void* out = nullptr;
  ASSERT_EQ(sink->query_interface(PMC_IID_LOG_FILE_SINK, &out), 0);
  auto* file = static_cast<IPmcFileLogSink*>(out);
  EXPECT_EQ(file->set_path(nullptr), -2);
  ASSERT_EQ(file->set_path("C:\\logs\\mgmt.log"), 0);
  ASSERT_TRUE(file->set_max_size(100));
  const std::string path = pal::MapPath("C:\\logs\\mgmt.log");
  ASSERT_FALSE(path.empty());

  // A line that could not fit even into an empty file is refused, and the contents read below show
  // no trace of it.
  EXPECT_EQ(sink->write_line(std::string(99, 'x').c_str()), -7);  // 99 + 2 > 100
  ASSERT_EQ(sink->write_line(std::string(40, 'a').c_str()), 0);
  // Each line takes 40 + 2 bytes, so two make 84 and stay within 100.
  ASSERT_EQ(sink->write_line(std::string(40, 'b').c_str()), 0);
  EXPECT_EQ(ReadFile(path), std::string(40, 'a') + "\r\n" + std::string(40, 'b') + "\r\n");
  ASSERT_EQ(sink->write_line(std::string(40, 'c').c_str()), 0);  // 126 > 100: rotate
  EXPECT_EQ(ReadFile(path + ".bak"), std::string(40, 'a') + "\r\n" + std::string(40, 'b') + "\r\n");
  EXPECT_EQ(ReadFile(path), std::string(40, 'c') + "\r\n");
  ASSERT_EQ(sink->write_line(std::string(40, 'd').c_str()), 0);
  ASSERT_EQ(sink->write_line(std::string(40, 'e').c_str()), 0);  // rotates again, replacing the backup
  EXPECT_EQ(ReadFile(path + ".bak"), std::string(40, 'c') + "\r\n" + std::string(40, 'd') + "\r\n");
  EXPECT_EQ(ReadFile(path), std::string(40, 'e') + "\r\n");

  // A sink opening an existing file counts its bytes.
  IPmcLogSink* second = Manager()->get_sink("file", "second");
  second->query_interface(PMC_IID_LOG_FILE_SINK, &out);
  static_cast<IPmcFileLogSink*>(out)->set_path("C:\\logs\\mgmt.log");
  static_cast<IPmcFileLogSink*>(out)->set_max_size(100);
  file->set_path("C:\\logs\\other.log");  // the first lets go of the file
  // The file already holds the 42 bytes of the e line, so this one brings it to 84 and the next
  // has to rotate. Had the sink started counting at 0, the g line would have been appended
  // instead.
  ASSERT_EQ(second->write_line(std::string(40, 'f').c_str()), 0);
  ASSERT_EQ(second->write_line(std::string(40, 'g').c_str()), 0);  // 42 + 42 + 42 > 100
  EXPECT_EQ(ReadFile(path), std::string(40, 'g') + "\r\n");

  IPmcLogSink* nowhere = Manager()->get_sink("file", "nowhere");
  nowhere->query_interface(PMC_IID_LOG_FILE_SINK, &out);
  static_cast<IPmcFileLogSink*>(out)->set_path("C:\\missing\\folder\\x.log");
  EXPECT_EQ(nowhere->write_line("x"), -10);
  EXPECT_FALSE(Exists(pal::MapPath("C:\\missing")));
}

TEST_F(PmcLogTest, HoldersFollowAReset) {
  CaptureSink sink;
  IPmcLogCategory* first = pmc_get_log_category(&g_pmcSnmpLog);
  EXPECT_EQ(pmc_get_log_category(&g_pmcSnmpLog), first);
  // Destroys the category behind "first", which must not be used from here on. The new one may
  // land at the same address, so its name is checked and not the pointer.
  Manager()->reset();
  IPmcLogCategory* second = pmc_get_log_category(&g_pmcSnmpLog);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->get_name(), "snmp");
  // The new category starts without sinks and with the root's mask of 0, so both have to be set
  // again.
  second->add_sink(&sink);
  second->set_level_mask(PMC_LOG_TRACE);
  {
    // The exit line comes from the destructor, so the block must close before the lines are
    // counted: enter, inside, exit.
    CPmcTraceScope scope("CPmsTest::run", second);
    second->print(PMC_LOG_TRACE, "inside");
  }
  ASSERT_EQ(sink.lines.size(), 3u);
  EXPECT_EQ(Message(sink.lines[0]), "[CPmsTest::run] enter.");
  EXPECT_EQ(Message(sink.lines[2]), "[CPmsTest::run] exit.");
  EXPECT_NE(sink.lines[0].find("Trace, "), std::string::npos);
}

TEST_F(PmcLogTest, FactoriesAndCategoriesMadeWithASink) {
  ASSERT_TRUE(CreateDirectoryW(W("C:\\logs"), nullptr));
  // A factory separate from the manager's own; the manager does not list its sinks, and so would
  // not destroy them.
  CPmcFileLogSinkFactory files;
  PathOptions path("C:\\logs\\made.log");
  IPmcLogSink* sink = files.create("made", &path);
  ASSERT_STREQ(sink->get_type(), "file");
  PathOptions none(nullptr);
  EXPECT_STREQ(files.create("refused", &none)->get_type(), "null_file");
  EXPECT_STREQ(files.create(nullptr, nullptr)->get_type(), "null_file");
  CPmcStdoutLogSinkFactory standard;
  EXPECT_STREQ(standard.create(nullptr, nullptr)->get_type(), "null_standard");

  int rc = 1;
  IPmcLogCategory* category = Manager()->create_category("with-sink", sink, &rc);
  EXPECT_EQ(rc, 0);
  category->set_level_mask(PMC_LOG_ERROR);
  category->set_format(0);
  category->print(PMC_LOG_ERROR, "into the file");
  // The file holds this one line. With format 0 its header is still 70 characters wide, so
  // Message() works on the whole text.
  EXPECT_EQ(Message(ReadFile(pal::MapPath("C:\\logs\\made.log"))), "into the file\r\n");
  // Asking again finds the category; the sink argument is then ignored.
  EXPECT_EQ(Manager()->create_category("with-sink", nullptr, &rc), category);
  IPmcLogCategoryGroup* root = Manager()->find_category_group("All", nullptr);
  EXPECT_EQ(root->attach(category), 0);  // already a child
  EXPECT_EQ(root->detach(category), category);
  // Null on the second detach shows that attaching twice had left only one entry in the root's
  // list.
  EXPECT_EQ(root->detach(category), nullptr);
  // The category still points at this sink, so nothing may print to it between here and the reset
  // in TearDown().
  sink->destroy();  // made by the factory, not listed by the manager
}
