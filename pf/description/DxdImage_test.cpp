/*
 * Pins the binary image layout and the reader's refusals from both sides. Text sources are written
 * as files under C:\dxd, parsed into a CDxdTree and flattened by DxdImage, and the result is
 * compared with bytes assembled by the little-endian writers or with the fields read in place.
 * Damage tests start from the bytes of a good image, change them and expect the empty image. The
 * round-trip tests feed an image back in as a source and expect identical bytes. A closing sweep
 * alters the bytes of a real image one at a time and allows a change only if the tree dump stays
 * the same.
 */
#include "pf/description/DxdImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pf/common/OtFile.h"
#include "pf/description/DxdFuzzSupport.h"
#include "pf/description/DxdTestSupport.h"
#include "pf/description/DxdTree.h"
#include "tests/support/MachineRoot.h"

namespace {

using dxdtest::Dump;
using dxdtest::WriteFile;
using Otpf::CDxdTree;
using Otpf::DxdImage;
using Bytes = std::vector<BYTE>;

// ImageOf reuses one source path, so each call overwrites the previous text. It returns a copy of
// the bytes, which outlives the tree and the image that made them.
class DxdImageTest : public ottest::MachineRootTest {
 protected:
  // The image of one text source, as bytes.
  static Bytes ImageOf(const std::string& text) {
    WriteFile(W("C:\\dxd\\src.dxd"), text);
    CDxdTree tree(W("C:\\dxd\\src.dxd"));
    return DxdImage(tree).GetBytes();
  }
};

// Little-endian writers for expected layouts.
void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<BYTE>(v));
  b.push_back(static_cast<BYTE>(v >> 8));
}
// The low half goes first: 0x12345678 becomes 78 56 34 12.
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// The three offsets are derived from the counts, while the total is passed in so that each test
// states it as a number. With 3 nodes and 3 strings the index starts at 44 + 36 = 80 and the pool
// at 80 + 12 = 92; a 12-byte pool then gives a total of 104. The string count includes entry 0.
void PutHeader(Bytes& b, uint32_t total, uint32_t nodes, unsigned strings, uint32_t pool) {
  Put32(b, 0);
  b.insert(b.end(), {'B', 'D', 'X', 'D'});
  Put32(b, 0);
  Put16(b, 1);
  Put16(b, 44);
  Put32(b, total);
  Put32(b, nodes);
  Put16(b, strings);
  Put16(b, 0);
  Put32(b, pool);
  Put32(b, 44);
  Put32(b, 44 + nodes * 12);
  Put32(b, 44 + nodes * 12 + strings * 4);
}
// The field order is that of DxdNode, 12 bytes in all. The hashes come as their unsigned 16-bit
// patterns, though the struct holds them as SHORT.
void PutNode(Bytes& b, unsigned kw, unsigned value, unsigned kwHash, unsigned valueHash, uint32_t child) {
  Put16(b, kw);
  Put16(b, value);
  Put16(b, kwHash);
  Put16(b, valueHash);
  Put32(b, child);
}

// The top byte is widened to unsigned before its shift; as an int, a byte of 0x80 or more would be
// shifted into the sign bit.
uint32_t Get32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
void Set16(Bytes& b, size_t at, unsigned v) {
  b[at] = static_cast<BYTE>(v);
  b[at + 1] = static_cast<BYTE>(v >> 8);
}
void Set32(Bytes& b, size_t at, uint32_t v) {
  Set16(b, at, v & 0xFFFF);
  Set16(b, at + 2, v >> 16);
}

// Changes the two string numbers only; the node's hashes and child index keep their bytes.
void PutNodeAt(Bytes& b, size_t at, unsigned kw, unsigned value) {
  Set16(b, at, kw);
  Set16(b, at + 2, value);
}

// Goes through the constructor that copies its input, so the caller's bytes can be changed and
// tried again.
bool Accepted(const Bytes& bytes) { return !DxdImage(bytes.data(), bytes.size()).IsEmpty(); }

TEST(DxdImageHash, MatchesTheStoredHashes) {
  // Traced: 97 * 137 + 98 = 13387, then 13387 * 137 + 99 = 1834118, which leaves 64646 = 0xFC86 in
  // 16 bits. Hash returns a signed SHORT, so the cast to WORD is needed to compare it with a hex
  // pattern above 0x7FFF.
  EXPECT_EQ(static_cast<WORD>(DxdImage::Hash("abc")), 0xFC86);
  // The byte counts as -23, not 233, which is why the upper half is filled with ones.
  EXPECT_EQ(static_cast<WORD>(DxdImage::Hash("\xE9")), 0xFFE9);
  EXPECT_EQ(DxdImage::Hash(""), 0);
  EXPECT_EQ(static_cast<WORD>(DxdImage::Hash("*Feature:")), 0x0C58);
}

// The hash taken several characters a step equals the one taken a
// character at a time over 16 bits, at every length and for bytes above 127.
TEST(DxdImageHash, EqualsTheCharacterByCharacterHash) {
  // The cast through signed char fixes the sign whatever the compiler's default for plain char is,
  // and the step to SHORT extends it to 16 bits before the addition.
  const auto reference = [](std::string_view text) {
    WORD h = 0;
    for (char ch : text)
      h = static_cast<WORD>(h * 137u + static_cast<WORD>(static_cast<SHORT>(static_cast<signed char>(ch))));
    return h;
  };
  const std::string text = "*PaperSize:\xE9\xFF\x80zZ~ A4 OutputBin_UpperTray\x7F\x01";
  // The five starting points shift the text against any word boundary, and the lengths run from 0
  // to the end of the text, so every possible remainder after a multi-character step occurs.
  for (size_t begin = 0; begin < 5; ++begin)
    for (size_t length = 0; begin + length <= text.size(); ++length) {
      const std::string_view part(text.data() + begin, length);
      EXPECT_EQ(static_cast<WORD>(DxdImage::Hash(part)), reference(part)) << begin << " " << length;
    }
}

TEST_F(DxdImageTest, EmptyTreeGivesTwoNodesAndNoStrings) {
  Bytes expected;
  // 44 + 2 * 12 + 1 * 4 + 0 = 72. The two nodes are node 0 and the end mark of the empty top
  // level. Node 0 keeps the node count in its child field, and entry 0 of the string index keeps
  // the string count, here 1 for entry 0 itself.
  PutHeader(expected, 72, 2, 1, 0);
  PutNode(expected, 0, 0, 0, 0, 2);
  PutNode(expected, 0, 0, 0, 0, 0);
  Put32(expected, 1);
  EXPECT_EQ(ImageOf(""), expected);
  EXPECT_EQ(ImageOf("*% only a comment\n"), expected);
}

TEST_F(DxdImageTest, SingleStatementLayoutIsByteExact) {
  Bytes expected;
  // The pool takes 10 bytes for "*Feature:" and 2 for "x", zeros included, so the second string
  // starts at offset 10 and the total is 44 + 36 + 12 + 12 = 104.
  PutHeader(expected, 104, 3, 3, 12);
  PutNode(expected, 0, 0, 0, 0, 3);
  PutNode(expected, 1, 2, 0x0C58, 0x78, 0);
  PutNode(expected, 0, 0, 0, 0, 0);
  Put32(expected, 3);
  Put32(expected, 0);
  Put32(expected, 10);
  // The explicit length of 12 keeps the embedded zeros; without it the string would stop after
  // "*Feature:".
  for (char c : std::string("*Feature:\0x\0", 12)) expected.push_back(static_cast<BYTE>(c));
  EXPECT_EQ(ImageOf("*Feature: x\n"), expected);
}

TEST_F(DxdImageTest, ListsAreLaidOutBreadthFirst) {
  WriteFile(W("C:\\dxd\\src.dxd"), "*A: 1 {\n*B: 2 {\n*C: 3\n}\n*D: 4\n}\n*E: 5 {\n*F: 6\n}\n*G: \"\" {\n}\n");
  CDxdTree tree(W("C:\\dxd\\src.dxd"));
  DxdImage image(tree);
  // 0 | A E G end | B D end | F end | end (G's empty block) | C end
  struct Expect {
    const char* keyword;
    const char* value;
    DWORD child;
  };
  // The child indexes follow from the list lengths, each counted with its end mark. The top list
  // takes four nodes from 1, so A's list starts at 5; its three nodes put E's list at 8, E's two
  // put G's at 10, and G's lone end mark puts B's at 11. Node 0 holds the node count, 13.
  const Expect expected[] = {
      {"", "", 13},      {"*A:", "1", 5}, {"*E:", "5", 8}, {"*G:", "", 10}, {"", "", 0},
      {"*B:", "2", 11},  {"*D:", "4", 0}, {"", "", 0},     {"*F:", "6", 0}, {"", "", 0},
      {"", "", 0},       {"*C:", "3", 0}, {"", "", 0},
  };
  ASSERT_EQ(image.m_header->nodeCount, 13u);
  for (DWORD i = 0; i < 13; ++i) {
    const Otpf::DxdNode& node = image.m_nodes[i];
    EXPECT_STREQ(image.GetString(node.keyword), expected[i].keyword) << "node " << i;
    EXPECT_STREQ(image.GetString(node.value), expected[i].value) << "node " << i;
    EXPECT_EQ(node.firstChild, expected[i].child) << "node " << i;
    EXPECT_EQ(node.keywordHash, DxdImage::Hash(expected[i].keyword));
    EXPECT_EQ(node.valueHash, DxdImage::Hash(expected[i].value));
  }
  // The empty value is string 1; keywords sort before digits.
  EXPECT_STREQ(image.GetString(1), "");
  EXPECT_STREQ(image.GetString(2), "*A:");
  // Seven keywords, six digits and the empty value make 14 strings, and entry 0 makes 15. The last
  // valid number is therefore 14, and 15 reads as "".
  EXPECT_EQ(image.m_header->stringCount, 15);
  EXPECT_STREQ(image.GetString(15), "");
}

TEST_F(DxdImageTest, StringsSortByBytesAndAreStoredOnce) {
  WriteFile(W("C:\\dxd\\src.dxd"), "*K: ab\n*L: a\n*M: \xE9\n*N: ab\n*Feature: b {\n*K: a\n}\n");
  CDxdTree tree(W("C:\\dxd\\src.dxd"));
  DxdImage image(tree);
  // Byte order is unsigned here: \xE9 comes after the ASCII letters, although the hash takes the
  // same byte as negative. "a" and "ab" occur twice in the source but have one number each.
  const char* expected[] = {"*Feature:", "*K:", "*L:", "*M:", "*N:", "a", "ab", "b", "\xE9"};
  ASSERT_EQ(image.m_header->stringCount, 10);
  for (WORD i = 1; i < 10; ++i) EXPECT_STREQ(image.GetString(i), expected[i - 1]);
  EXPECT_EQ(image.m_stringIndex[0], 10u);
}

TEST_F(DxdImageTest, ZeroByteEndsAString) {
  // The pool holds zero-terminated strings: "a", then a zero byte and "b",
  // is the string "a".
  WriteFile(W("C:\\dxd\\src.dxd"), std::string("*K: a\0b\n*L: a\n", 14));
  CDxdTree tree(W("C:\\dxd\\src.dxd"));
  DxdImage image(tree);
  // Entry 0, the two keywords and a single "a" shared by both statements.
  EXPECT_EQ(image.m_header->stringCount, 4);
  EXPECT_STREQ(image.GetString(image.m_nodes[1].value), "a");
  EXPECT_EQ(image.m_nodes[1].value, image.m_nodes[2].value);
  EXPECT_TRUE(Accepted(image.GetBytes()));
}

TEST_F(DxdImageTest, ReadingBackReproducesEveryField) {
  const Bytes built = ImageOf("*Feature: F {\n*Option: A {\n*Name: \"x y\"\n}\n*Option: B {\n}\n}\n*K: v\n");
  WriteFile(W("C:\\dxd\\img.dxdb"), std::string(built.begin(), built.end()));
  DxdImage read(W("C:\\dxd\\img.dxdb"));
  ASSERT_FALSE(read.IsEmpty());
  EXPECT_EQ(read.GetBytes(), built);
  EXPECT_EQ(std::memcmp(read.m_header->magic, "BDXD", 4), 0);
  EXPECT_EQ(read.m_header->version, 1);
  EXPECT_EQ(read.m_header->stamp, 0u);
  EXPECT_EQ(read.GetNodeCount(), Get32(built, 20));
  EXPECT_STREQ(read.GetString(read.m_nodes[1].keyword), "*Feature:");

  // Written through the framework's file too.
  Otpf::COtFile file;
  ASSERT_TRUE(file.Open(W("C:\\dxd\\img2.dxdb"), Otpf::COtFile::modeWrite));
  EXPECT_TRUE(read.Write(file));
  // Closed before the next line opens the same path for reading.
  file.Close();
  EXPECT_EQ(DxdImage(W("C:\\dxd\\img2.dxdb")).GetBytes(), built);
}

// The empty image still has a header, so callers may read the stamp and sizes without a check, but
// its nodes, index and pool are null. The stamp of all ones tells it from a freshly built image,
// whose stamp is 0.
void ExpectEmptyImage(const DxdImage& image) {
  ASSERT_TRUE(image.IsEmpty());
  EXPECT_EQ(image.m_header->stamp, 0xFFFFFFFFu);
  EXPECT_EQ(image.m_header->totalSize, 44u);
  EXPECT_EQ(image.m_header->nodeCount, 0u);
  EXPECT_EQ(image.m_stringIndex, nullptr);
  EXPECT_EQ(image.m_pool, nullptr);
  EXPECT_EQ(image.GetBytes().size(), 44u);
}

TEST_F(DxdImageTest, DamagedHeaderOrSizeGivesTheEmptyImage) {
  const Bytes built = ImageOf("*Feature: F {\n*Option: A\n}\n");
  // Every byte of the counts and offsets (the reserved word 26 aside).
  for (size_t at = 14; at < 44; ++at) {
    if (at == 26 || at == 27) continue;
    Bytes damaged = built;
    // Flipping the lowest bit always gives a different value, so no pass of the loop tests an
    // undamaged header.
    damaged[at] ^= 0x01;
    EXPECT_FALSE(Accepted(damaged)) << "header byte " << at;
  }
  // The leading word, magic, stamp and version are the caller's business.
  Bytes stamped = built;
  std::memcpy(stamped.data() + 4, "CDXD", 4);
  Set32(stamped, 8, 0x12345678);
  EXPECT_TRUE(Accepted(stamped));

  Bytes shorter(built.begin(), built.end() - 1);
  Bytes longer = built;
  longer.push_back(0);
  EXPECT_FALSE(Accepted(shorter));
  EXPECT_FALSE(Accepted(longer));

  WriteFile(W("C:\\dxd\\short.dxdb"), std::string(shorter.begin(), shorter.end()));
  ExpectEmptyImage(DxdImage(W("C:\\dxd\\short.dxdb")));
  ExpectEmptyImage(DxdImage(W("C:\\dxd\\missing.dxdb")));
  // A header alone is refused, since its total size still speaks of the nodes and strings that are
  // gone.
  WriteFile(W("C:\\dxd\\header.dxdb"), std::string(built.begin(), built.begin() + 44));
  ExpectEmptyImage(DxdImage(W("C:\\dxd\\header.dxdb")));
}

TEST_F(DxdImageTest, DamagedBodyGivesTheEmptyImage) {
  // 0 | A E end | B D end | F end | C end   (strings: 12 + 1)
  const Bytes built = ImageOf("*A: 1 {\n*B: 2 {\n*C: 3\n}\n*D: 4\n}\n*E: 5 {\n*F: 6\n}\n");
  // The undamaged image has to pass first; otherwise the refusals below would prove nothing.
  ASSERT_TRUE(Accepted(built));
  const uint32_t nodes = Get32(built, 20);
  const unsigned strings = built[24] | (built[25] << 8);
  const uint32_t indexAt = Get32(built, 36);
  const uint32_t poolSize = Get32(built, 28);
  ASSERT_EQ(nodes, 11u);
  ASSERT_EQ(strings, 13u);
  // Gives the byte offset of a node; add 2 for its value number and 8 for its first child. The
  // value of node 5 is at 44 + 60 + 2 = 106.
  auto node = [](uint32_t i) { return 44 + i * 12; };

  struct Damage {
    const char* what;
    std::function<void(Bytes&)> apply;
  };
  // Nodes 1 to 3 are A, E, end; 4 to 6 are B, D, end; 7 and 8 are F, end; 9 and 10 are C, end. A's
  // list starts at 4 and E's at 7, so giving E the child 4 makes two owners for one list, and
  // giving it 0 leaves nodes 7 and 8 unreached. Valid string numbers run from 1 to 12, which makes
  // 13 the first one out of range.
  const Damage damages[] = {
      {"keyword number past the strings", [&](Bytes& b) { Set16(b, node(1), strings); }},
      {"value number past the strings", [&](Bytes& b) { Set16(b, node(5) + 2, strings); }},
      {"value number 0", [&](Bytes& b) { Set16(b, node(5) + 2, 0); }},
      {"first child past the nodes", [&](Bytes& b) { Set32(b, node(4) + 8, nodes); }},
      {"first child pointing at itself", [&](Bytes& b) { Set32(b, node(1) + 8, 1); }},
      {"first child into the list it stands in", [&](Bytes& b) { Set32(b, node(4) + 8, 5); }},
      {"two nodes share a list", [&](Bytes& b) { Set32(b, node(2) + 8, 4); }},
      {"a list without end mark", [&](Bytes& b) { PutNodeAt(b, node(10), 3, 9); }},
      {"an end mark with a child", [&](Bytes& b) { Set32(b, node(3) + 8, 7); }},
      {"a list reached from nowhere", [&](Bytes& b) { Set32(b, node(2) + 8, 0); }},
      {"node 0 holding a keyword", [&](Bytes& b) { Set16(b, node(0), 1); }},
      {"index entry 0 not the count", [&](Bytes& b) { Set32(b, indexAt, strings + 1); }},
      {"string outside the pool", [&](Bytes& b) { Set32(b, indexAt + 4 * 5, poolSize); }},
      {"pool without final zero", [&](Bytes& b) { b.back() = 'x'; }},
  };
  for (const Damage& damage : damages) {
    Bytes damaged = built;
    damage.apply(damaged);
    EXPECT_FALSE(Accepted(damaged)) << damage.what;
  }
  // And through a file, as a planted cache would come.
  Bytes planted = built;
  Set32(planted, node(1) + 8, 1);
  WriteFile(W("C:\\dxd\\planted.dxdb"), std::string(planted.begin(), planted.end()));
  ExpectEmptyImage(DxdImage(W("C:\\dxd\\planted.dxdb")));
}

TEST_F(DxdImageTest, EmptyBlockPointsAtAnEndMark) {
  WriteFile(W("C:\\dxd\\src.dxd"), "*Tab: t {\n}\n");
  CDxdTree tree(W("C:\\dxd\\src.dxd"));
  DxdImage image(tree);
  ASSERT_EQ(image.GetNodeCount(), 4u);
  // Node 0, the statement and the top level's end mark come first, so the block's own end mark is
  // node 3. A nonzero child keeps an empty block distinct from a statement with no block, which
  // has 0.
  const DWORD child = image.m_nodes[1].firstChild;
  ASSERT_EQ(child, 3u);
  EXPECT_EQ(image.m_nodes[child].keyword, 0);
  EXPECT_EQ(image.m_nodes[child].firstChild, 0u);
}

// Builds a tree of `values` distinct values under the keywords "*Feature:"
// and "*Option:" (so values + 2 distinct strings).
void FillDistinct(CDxdTree& tree, int values) {
  int made = 0;
  for (int f = 0; made < values; ++f) {
    tree.AddStatement("*Feature:", "f" + std::to_string(f));
    ++made;
    tree.EnterBlock();
    for (int o = 0; o < 250 && made < values; ++o, ++made) {
      tree.AddStatement("*Option:", "o" + std::to_string(f) + "_" + std::to_string(o));
    }
    tree.LeaveBlock();
  }
}

TEST_F(DxdImageTest, MoreStringsThanNumbersRefuseToBuild) {
  WriteFile(W("C:\\dxd\\empty.dxd"), "");
  {
    CDxdTree tree(W("C:\\dxd\\empty.dxd"));
    // With the two keywords this makes 65534 strings, exactly kMaxStrings; entry 0 brings the
    // count to 65535, the most a WORD can hold.
    FillDistinct(tree, 65532);
    DxdImage image(tree);
    EXPECT_EQ(image.m_header->stringCount, 65535);
    EXPECT_TRUE(Accepted(image.GetBytes()));
    // '_' sorts after the digits, so "o9_" comes after "o99_" and "o261_"; within that group "99"
    // comes after "249".
    EXPECT_STREQ(image.GetString(65534), "o9_99");  // the last in byte order
  }
  CDxdTree tree(W("C:\\dxd\\empty.dxd"));
  // One more value gives 65535 strings, one past the limit, and the constructor throws.
  FillDistinct(tree, 65533);
  EXPECT_THROW(DxdImage image(tree), std::invalid_argument);
}

// --- Round trips -------------------------------------------------------------------

class DxdRoundTripTest : public DxdImageTest {
 protected:
  // Text sources -> image; image file -> tree -> image: the same bytes, and
  // the same tree as the text gave.
  void ExpectRoundTrip(CDxdTree& fromText, bool compareText = true) {
    const Bytes first = DxdImage(fromText).GetBytes();
    WriteFile(W("C:\\dxd\\round.dxdb"), std::string(first.begin(), first.end()));
    CDxdTree fromImage(W("C:\\dxd\\round.dxdb"));
    if (compareText) {
      EXPECT_EQ(Dump(fromImage), Dump(fromText));
    }
    EXPECT_EQ(DxdImage(fromImage).GetBytes(), first);
  }
};

TEST_F(DxdRoundTripTest, FixtureDescription) {
  const std::string dir = ottest::SourceDir() + "/testdata/description/";
  for (const char* name : {"model.dxd", "common.dxdi", "update.dxdt"}) {
    // Binary mode keeps the line ends and zero bytes of the fixture as they are.
    std::ifstream in(dir + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The range constructor widens each character by itself, which is enough for these ASCII
    // names.
    WriteFile(W("C:\\Drivers\\") + WString(name, name + std::strlen(name)), text);
  }
  CDxdTree tree(W("C:\\Drivers\\model.dxd"));
  tree.AddFile(W("C:\\Drivers\\update.dxdt"));
  const std::string dump = Dump(tree);
  // Statements of a reopened block follow those of the earlier source.
  EXPECT_NE(dump.find("*Feature: PaperSize {\n  *Option: A5 {\n    *PaperDimension: \"(1480,2100)\"\n  }\n"
                      "  *DefaultOption: A4\n  *Option: A4 {\n"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("*Name: RESDLL.PaperRes.1001"), std::string::npos) << dump;
  EXPECT_NE(dump.find("*ModelName: \"Test Model 100 Plus\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("*Option: Short {"), std::string::npos) << dump;
  ExpectRoundTrip(tree);
}

TEST_F(DxdRoundTripTest, SmallSources) {
  const char* sources[] = {
      "",
      "*K: v\n",
      "*Tab: t {\n}\n*Tab: u {\n*Dialog: d {\n*Control: c\n}\n}\n",
      "*Feature: a {\n*Option: x {\n*Name: \"1 2\"\n}\n}\n*Feature: b {\n*Option: x\n}\n*K: \"\"\n",
      "*A: 1 {\n*B: 2 {\n*C: 3 {\n*D: 4\n}\n}\n}\n*E: \xE9\n",
  };
  for (const char* source : sources) {
    WriteFile(W("C:\\dxd\\small.dxd"), source);
    CDxdTree tree(W("C:\\dxd\\small.dxd"));
    SCOPED_TRACE(source);
    ExpectRoundTrip(tree);
  }
}

TEST_F(DxdRoundTripTest, DeepNestingCostsNoStack) {
  // Every walk over the tree and the image is iterative.
  std::string source;
  const int depth = 100000;
  for (int i = 0; i < depth; ++i) source += "*K: v {\n";
  source += std::string(depth, '}');
  WriteFile(W("C:\\dxd\\deep.dxd"), source);
  CDxdTree tree(W("C:\\dxd\\deep.dxd"));
  // The dumps are skipped: at two spaces a level, the indentation of 100000 nested opening lines
  // alone would come to about 10 GB.
  ExpectRoundTrip(tree, false);
}

// A cache is outside input that a flipped bit can change: every change of
// one byte is either refused or leaves every answer as it was.
TEST_F(DxdImageTest, NoChangedByteGivesAnotherAnswer) {
  const std::string dir = ottest::SourceDir() + "/testdata/description/";
  for (const char* name : {"model.dxd", "common.dxdi", "update.dxdt"}) {
    std::ifstream in(dir + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    WriteFile(W("C:\\Drivers\\") + WString(name, name + std::strlen(name)),
              std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  CDxdTree tree(W("C:\\Drivers\\model.dxd"));
  tree.AddFile(W("C:\\Drivers\\update.dxdt"));
  const Bytes built = DxdImage(tree).GetBytes();
  const std::string answer = Dump(tree);
  size_t accepted = 0;
  for (size_t at = 0; at < built.size(); ++at) {
    // The masks flip the lowest bit, the top bit and the whole byte. None is zero, so each pass
    // really changes the image.
    for (const BYTE change : {BYTE{0x01}, BYTE{0x80}, BYTE{0xFF}}) {
      Bytes changed = built;
      changed[at] ^= change;
      const DxdImage image(changed.data(), changed.size());
      if (image.IsEmpty()) continue;
      ++accepted;
      // ImportImage merges into what a tree already holds, so each accepted image needs a new,
      // empty one.
      dxdfuzz::CMemoryTree again(nullptr, 0);
      again.ImportImage(image, 0);
      ASSERT_EQ(Dump(again), answer) << "byte " << at << " ^ " << int{change};
    }
  }
  // Only the fields no reader uses may change: the leading word, the magic,
  // the stamp, the version and the reserved word.
  EXPECT_EQ(accepted, (4 + 4 + 4 + 2 + 2) * 3u);
}

}  // namespace
