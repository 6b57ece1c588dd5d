/*
 * Tests the job-data stream byte by byte: when there is none, how records are laid out and padded,
 * and when the buffer is reused. Most checks read a copy of the stream through Image and pick out
 * its 32-bit words with Word. The last two tests tie the collector to other code: its bytes must
 * equal those of the tests' own sender, and a stream built from a serialised job record goes to
 * the fuzz seed check.
 */
#include "ui/printtime/RenderSendData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pf/ddm/JobInfoRecord.h"
#include "tests/support/FuzzSeed.h"
#include "tests/support/JobDataSender.h"

namespace {

using Otui::CRenderSendData;

// Returns a copy, so the bytes stay usable after the collector changes; no stream gives an empty
// vector.
std::vector<BYTE> Image(CRenderSendData& collector) {
  DWORD size = 0;
  const BYTE* data = nullptr;
  if (collector.GetData(&size, &data) == 0) return {};
  return std::vector<BYTE>(data, data + size);
}

// Copies the bytes into a native DWORD, so it reads the stream's words correctly on a
// little-endian host. The caller keeps at + 4 within the image.
DWORD Word(const std::vector<BYTE>& image, size_t at) {
  DWORD value = 0;
  std::memcpy(&value, image.data() + at, sizeof value);
  return value;
}

TEST(RenderSendData, NoRecordsNoStreamAndOutputsUntouched) {
  CRenderSendData collector;
  const BYTE zero[1] = {0};
  EXPECT_EQ(collector.AddRecord(0x2001, 0, zero), 0u);  // a record of length 0 is ignored
  // Both outputs start with recognisable values, so a write on the failing path would show.
  DWORD size = 77;
  const BYTE* data = zero;
  EXPECT_EQ(collector.GetData(&size, &data), 0u);
  EXPECT_EQ(size, 77u);
  EXPECT_EQ(data, zero);
  EXPECT_EQ(collector.GetData(nullptr, &data), 0u);
}

TEST(RenderSendData, LayoutOfTheStream) {
  struct Case {
    const char* name;
    std::vector<std::vector<BYTE>> records;
    DWORD size;
    DWORD recordBytes;
  };
  const Case cases[] = {
      // 20 head bytes, {kind, 5}, 5 data bytes, 3 padding bytes, {-1, 0}.
      {"five bytes", {{1, 2, 3, 4, 5}}, 44, 16},
      // Eight bytes need no padding: the end mark follows at once.
      {"eight bytes", {{1, 2, 3, 4, 5, 6, 7, 8}}, 44, 16},
      {"two records", {{9}, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, 28 + 8 + 4 + 8 + 12, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRenderSendData collector;
    // Each record gets its own kind, counting up from 0x1002, so records written in the wrong
    // order would be noticed.
    DWORD kind = 0x1002;
    for (const auto& record : c.records)
      EXPECT_EQ(collector.AddRecord(kind++, static_cast<DWORD>(record.size()), record.data()), record.size());
    const std::vector<BYTE> image = Image(collector);
    ASSERT_EQ(image.size(), c.size);
    EXPECT_EQ(Word(image, 0), 0xFFFFFFFEu);
    EXPECT_EQ(Word(image, 4), 12u);
    EXPECT_EQ(Word(image, 8), 0x10000u);
    EXPECT_EQ(Word(image, 12), c.records.size());
    EXPECT_EQ(Word(image, 16), c.recordBytes);
    size_t at = 20;
    kind = 0x1002;
    for (const auto& record : c.records) {
      EXPECT_EQ(Word(image, at), kind++);
      EXPECT_EQ(Word(image, at + 4), record.size());
      EXPECT_EQ(std::memcmp(image.data() + at + 8, record.data(), record.size()), 0);
      // Steps over the kind, the length and the padded data: for 9 bytes, 8 + 12 = 20.
      at += 8 + (record.size() + 3) / 4 * 4;
    }
    // Record bytes count heads and padding but neither the stream's head nor its end mark: for
    // lengths 1 and 9, (8 + 4) + (8 + 12) = 32.
    EXPECT_EQ(at, 20 + c.recordBytes);
    EXPECT_EQ(Word(image, at), 0xFFFFFFFFu);
    EXPECT_EQ(Word(image, at + 4), 0u);
  }
}

TEST(RenderSendData, GetDataTwiceGivesTheSameImageUntilARecordIsAdded) {
  CRenderSendData collector;
  const BYTE first[3] = {1, 2, 3};
  collector.AddRecord(0x1002, sizeof first, first);
  DWORD size1 = 0, size2 = 0;
  const BYTE* data1 = nullptr;
  const BYTE* data2 = nullptr;
  collector.GetData(&size1, &data1);
  collector.GetData(&size2, &data2);
  // The pointers are compared, as equal bytes alone would not show that the buffer was reused.
  EXPECT_EQ(data1, data2);
  EXPECT_EQ(size1, size2);
  const BYTE second[4] = {4, 5, 6, 7};
  collector.AddRecord(0x2001, sizeof second, second);
  const std::vector<BYTE> image = Image(collector);
  // The added record takes 8 bytes of head and 4 of data, which need no padding.
  EXPECT_EQ(image.size(), size1 + 12);
  EXPECT_EQ(Word(image, 12), 2u);
}

// The tests' own sender builds the blocks the renderer's tests feed it: it
// must make the same bytes as the plug-in for the same records.
TEST(RenderSendData, TheTestsSenderMakesThePlugInsBytes) {
  const std::vector<std::vector<ottest::JobDataRecord>> sets = {
      {{0x1002, {1, 2, 3, 4, 5}}},
      {{0x1002, std::vector<BYTE>(37, 7)}, {0x2001, {'A', 0, 'B', 0, 0}}, {0x2004, std::vector<BYTE>(768, 1)}},
  };
  for (const auto& records : sets) {
    CRenderSendData collector;
    for (const auto& record : records)
      collector.AddRecord(record.kind, static_cast<DWORD>(record.data.size()), record.data.data());
    EXPECT_EQ(ottest::BuildJobDataBlock(records), Image(collector));
  }
}

// The renderer's fuzz targets start from what this plug-in sends: a secure
// print's job record as the record serialises itself and the settings pairs
// with their closing zero, in the stream this collector makes. The same
// bytes are the job-data escape's block and the job-information file.
TEST(RenderSendData, TheRenderersFuzzSeedsAreThePlugInsOwnStream) {
  Otpf::CJobInfoRecord record;
  ASSERT_TRUE(record.IsUsable());
  const DWORD jobId = 7;
  record.SetItemBytes(Otpf::kJobItemJobId, &jobId, sizeof jobId);
  const std::pair<DWORD, const char*> items[] = {
      {Otpf::kJobItemDocument, "Quarterly report.docx"}, {Otpf::kJobItemUser, "ann"},
      {Otpf::kJobItemPrinter, "MultiOffice 4500"},       {Otpf::kJobItemHost, "WS-ANN"},
      {Otpf::kJobItemPort, "IP_127.0.0.1"},              {Otpf::kJobItemDestination, "Tray 1"},
      {Otpf::kJobItemJobType, "SecurePrint"},            {Otpf::kJobItemSecureUserId, "ann"},
      {Otpf::kJobItemSecurePasscode, "1234567"},
  };
  for (const auto& [id, text] : items) ASSERT_TRUE(record.SetItemString(id, text)) << id;
  // The buffer is sized by the record's own count, and Serialize must report exactly that.
  std::vector<BYTE> serialized(record.GetSerializedSize());
  ASSERT_EQ(record.Serialize(serialized.data(), static_cast<DWORD>(serialized.size())), serialized.size());
  const char pairs[] = "TonerSave\0On\0Duplex\0DuplexLongEdge\0OutputBin\0Tray1\0";
  CRenderSendData collector;
  collector.AddRecord(Otui::kJobDataJobInfo, static_cast<DWORD>(serialized.size()), serialized.data());
  // sizeof counts the literal's implicit zero after the written one, so the list ends with two
  // zero bytes: the last value's end and the list's own.
  collector.AddRecord(Otui::kJobDataExternal, sizeof pairs, reinterpret_cast<const BYTE*>(pairs));
  const std::vector<BYTE> stream = Image(collector);
  ottest::CheckFuzzSeed("JobData", "plugin-secure-print", stream);
  ottest::CheckFuzzSeed("JobInfoFile", "plugin-secure-print", stream);
}

}  // namespace
