/*
 * Tests for DddCheckDeviceData, run on copies of real sample device data placed in the test's own
 * machine root. The fixture keeps the good bytes of both files in memory, so a test can write
 * damaged variants over the copies and still get back to a sound pair. Intact models must pass
 * with an empty damage text. Cut, overwritten or missing files must fail with a phrase that says
 * which of the two files is wrong and how.
 */
#include "render/ddd/DddCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace {

using namespace Otrender;

// The same file that m_ddd names by its mapped path. The check finds the overlay beside it.
constexpr WCHAR kCheckedDddPath[] = W("C:\\Checked\\otmf4500.ddd");

std::vector<char> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWhole(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The sample model's device data copied into the test's root, to be damaged.
class DddCheckTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    const std::string folder = pal::MapPath(W("C:\\Checked"));
    std::filesystem::create_directories(folder);
    m_ddd = folder + "/otmf4500.ddd";
    m_cdd = folder + "/otmf4500.cdd";
    m_dddBytes = ReadWhole(ottest::SampleFamilyFolder() + "/otmf4500.ddd");
    m_cddBytes = ReadWhole(ottest::SampleFamilyFolder() + "/otmf4500.cdd");
    // The tests cut at byte 224 and at the middle of the file, so the samples must be longer than
    // their headers for those cuts to mean anything.
    ASSERT_GT(m_dddBytes.size(), 1000u);
    ASSERT_GT(m_cddBytes.size(), 224u);
    WriteWhole(m_ddd, m_dddBytes);
    WriteWhole(m_cdd, m_cddBytes);
  }
  // Runs the check afresh on whatever is on disk now, and fails the test if the check passes.
  std::string Damage() {
    std::string damage;
    EXPECT_FALSE(DddCheckDeviceData(kCheckedDddPath, damage));
    return damage;
  }

  std::string m_ddd, m_cdd;
  std::vector<char> m_dddBytes, m_cddBytes;
};

TEST_F(DddCheckTest, TheSampleModelsAreSound) {
  for (const char* model : {"otlp3200", "otmf4500", "otmf6500"}) {
    WriteWhole(m_ddd, ReadWhole(ottest::SampleFamilyFolder() + "/" + model + ".ddd"));
    WriteWhole(m_cdd, ReadWhole(ottest::SampleFamilyFolder() + "/" + model + ".cdd"));
    // A value that is not empty, so that the test also proves a successful check clears the text.
    std::string damage = "unset";
    EXPECT_TRUE(DddCheckDeviceData(kCheckedDddPath, damage)) << model << ": " << damage;
    EXPECT_EQ(damage, "") << model;
  }
}

// Cut anywhere, the file is said to be damaged, and how.
TEST_F(DddCheckTest, AFileCutAnywhereIsNamedDamaged) {
  const size_t size = m_dddBytes.size();
  // At most 53 cuts, starting with the empty file and never reaching the full size. With 10600
  // bytes the step is 201.
  for (size_t length = 0; length < size; length += 1 + size / 53) {
    WriteWhole(m_ddd, std::vector<char>(m_dddBytes.begin(), m_dddBytes.begin() + static_cast<ptrdiff_t>(length)));
    const std::string damage = Damage();
    if (length < 224)
      EXPECT_EQ(damage, "is " + std::to_string(length) + " bytes long, shorter than its 224-byte header");
    else
      EXPECT_TRUE(damage.starts_with("has ")) << length << ": " << damage;
  }
}

TEST_F(DddCheckTest, WhatIsWrongIsSaid) {
  struct Case {
    const char* what;
    bool overlay;                          // the ".cdd" is damaged, else the ".ddd"
    std::vector<char> (*damage)(std::vector<char>);
    const char* said;
  };
  const Case cases[] = {
      {"zeroed", false, [](std::vector<char> b) { return std::vector<char>(b.size(), 0); },
       "has no version in its header: it is not device data, or it was overwritten"},
      {"header only", false, [](std::vector<char> b) { return std::vector<char>(b.begin(), b.begin() + 224); },
       "has items that run past the end of the file"},
      {"record table out of the file", false,
       [](std::vector<char> b) {
         // The second half of the file zeroed: tables and records read as
         // nothing or point at nothing.
         std::fill(b.begin() + static_cast<ptrdiff_t>(b.size() / 2), b.end(), '\xFF');
         return b;
       },
       "has "},
      {"overlay empty", true, [](std::vector<char>) { return std::vector<char>(); },
       "has an overlay otmf4500.cdd that is 0 bytes long, shorter than its 224-byte header"},
      {"overlay zeroed", true, [](std::vector<char> b) { return std::vector<char>(b.size(), 0); },
       "has an overlay otmf4500.cdd that has no version in its header"},
  };
  // Both files are written anew for each case, so damage from the case before does not carry over.
  for (const Case& c : cases) {
    WriteWhole(m_ddd, c.overlay ? m_dddBytes : c.damage(m_dddBytes));
    WriteWhole(m_cdd, c.overlay ? c.damage(m_cddBytes) : m_cddBytes);
    EXPECT_TRUE(Damage().starts_with(c.said)) << c.what << ": " << Damage();
  }
  std::filesystem::remove(m_cdd);
  WriteWhole(m_ddd, m_dddBytes);
  EXPECT_EQ(Damage(), "has an overlay otmf4500.cdd that cannot be opened or read");
  // The overlay is still missing here, yet the phrase is about the main file: its failure is the
  // one reported first.
  std::filesystem::remove(m_ddd);
  EXPECT_EQ(Damage(), "cannot be opened or read");
}

}  // namespace
