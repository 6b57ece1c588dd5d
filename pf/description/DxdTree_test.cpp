/*
 * Feeds small description sources to the text parser and compares the resulting tree, in its text
 * form, with the expected text, or compares the error message instead. Two tables hold the
 * single-source cases, one for trees and one for errors. The later tests write several files and
 * follow merging, includes, macros, in-memory text and binary images through one tree. A source
 * that fails part way must release its files, close its open blocks and leave the tree ready for
 * the next source.
 */
#include "pf/description/DxdTree.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>

#include "pf/description/DxdImage.h"
#include "pf/description/DxdTestSupport.h"
#include "tests/support/MachineRoot.h"

namespace {

using dxdtest::Dump;
using dxdtest::ParseError;
using dxdtest::ParseText;
using dxdtest::WriteFile;
using Otpf::CDxdTree;

class DxdTreeTest : public ottest::MachineRootTest {};

struct TextCase {
  // Becomes part of the gtest test name, so it must be unique in its table and hold only letters,
  // digits and underscores.
  const char* name;
  std::string source;
  std::string tree;
};

// One source each, and the tree it gives (FormatParseTree: two blanks per
// level, values quoted where a bare word would not read back).
const TextCase kTextCases[] = {
    {"EmptySource", "", ""},
    {"OnlyComments", "*% a comment\n// another one\n   \n\t\n", ""},
    {"StrayWordsAreIgnored", "hello world\nK v\n(x)\n*K: v\n", "*K: v\n"},
    {"BlanksAndTabsSeparateTokens", "\t  *K:\tv  \n", "*K: v\n"},
    {"CarriageReturnsEndStatements", "*A: 1\r*B: 2\r\n*C: 3", "*A: 1\n*B: 2\n*C: 3\n"},
    {"HighBytesAreOrdinary", "*K: \xE9t\xE9\n", "*K: \xE9t\xE9\n"},

    // Merging within one list.
    {"OrdinaryKeywordKeepsLastValue", "*K: a\n*K: b\n", "*K: b\n"},
    {"KeywordsCompareWithCase", "*Feature: x\n*feature: x\n*FEATURE: x\n",
     "*Feature: x\n*feature: x\n*FEATURE: x\n"},
    {"SameTabReplacesItsBlock", "*Tab: t\n{\n*A: 1\n}\n*Tab: t\n{\n*B: 2\n}\n*Tab: u\n",
     "*Tab: t {\n  *B: 2\n}\n*Tab: u\n"},
    {"BlockKeywordWithoutBlockIsNotReplaced", "*Tab: a\n*Tab: b\n", "*Tab: a\n*Tab: b\n"},
    {"MergeKeywordReopensItsBlock", "*Option: a {\n*X: 1\n}\n*Option: a {\n*Y: 2\n*X: 3\n}\n",
     "*Option: a {\n  *X: 3\n  *Y: 2\n}\n"},
    {"MergeKeywordWithOtherValueAppends", "*Feature: a\n*Feature: b\n", "*Feature: a\n*Feature: b\n"},
    {"OrdinaryKeywordWithBlockAndOtherValueAppends", "*Foo: a {\n*X: 1\n}\n*Foo: b\n",
     "*Foo: a {\n  *X: 1\n}\n*Foo: b\n"},
    {"OrdinaryKeywordWithBlockAndSameValueRefills", "*Foo: a {\n*X: 1\n}\n*Foo: a {\n*Y: 2\n}\n",
     "*Foo: a {\n  *Y: 2\n}\n"},
    {"EmptyBlockIsKept", "*Tab: t {\n}\n", "*Tab: t {\n}\n"},
    // A statement merges with the nearest match at or before the node last
    // merged into, else with the first one after it.
    {"SearchGoesBackThenOnFromTheLastMerge", "*A: 1\n*B: 2\n*A: 3\n*B: 4\n*C: 5\n*A: 6\n",
     "*A: 6\n*B: 4\n*C: 5\n"},
    {"ReopenedFeatureThenNewStatementAppends",
     "*Feature: a\n*Feature: b\n*Feature: a\n*K: 1\n*Feature: b {\n*O: x\n}\n",
     "*Feature: a\n*Feature: b {\n  *O: x\n}\n*K: 1\n"},
    {"ReplacedValueIsFoundByItsNewValue", "*K: a\n*K: b\n*K: b {\n*X: 1\n}\n*K: b {\n*Y: 2\n}\n",
     "*K: b {\n  *Y: 2\n}\n"},

    // Braces.
    {"BraceAfterStatementOpensItsBlock", "*F: x {\n*O: y\n} *K: z\n", "*F: x {\n  *O: y\n}\n*K: z\n"},
    {"BraceDirectlyAfterWord", "*F: x{\n*O: y}\n", "*F: x {\n  *O: y\n}\n"},
    {"LastLineClosesWithoutLineEnd", "*F: x\n{\n*O: y}", "*F: x {\n  *O: y\n}\n"},
    {"KeywordDirectlyBeforeBrace", "*F: x {\n*K:}\n", "*F: x {\n  *K: \"\"\n}\n"},

    // Quotes.
    {"PercentEscapesInQuotes", "*K: \"a%\"b %%c\"\n", "*K: \"a%\"b %%c\"\n"},
    {"QuotesKeepLineEndsAndBraces", "*K: \"a\n{b}\"\n*L: c\n", "*K: \"a\n{b}\"\n*L: c\n"},
    {"EmptyQuotedValue", "*K: \"\"\n", "*K: \"\"\n"},
    {"QuoteDirectlyAfterWordStartsNextToken", "*K:\"v w\"\n*L: a\"b c\"\n", "*K: \"v w\"\n*L: a\n"},

    // Parentheses.
    {"ParenthesesDropBlanks", "*K: (a, b c)\n", "*K: \"(a,bc)\"\n"},
    {"LineEndEndsParenthesisedToken", "*K: (a,\nb)\n*L: v\n", "*K: \"(a,\"\n*L: v\n"},
    {"WordContinuesIntoParentheses", "*K: Name(a, b)\n", "*K: \"Name(a,b)\"\n"},
    {"NestedParenthesesEndTheToken", "*K: ((a b) c)d\n", "*K: \"((ab)c)\"\n"},
    {"ParenthesesKeepQuotesAndBraces", "*K: (a{\"b\")\n", "*K: \"(a{%\"b%\")\"\n"},
    {"CloseParenthesisAndPercentAreOrdinary", "*K: )a%b\n", "*K: )a%b\n"},

    // Comments.
    {"CommentsCutUnquotedValues", "*K: a//b\n*L: c*%d\n*M: \"e//f*%%g\"\n*N: ab*%c\n",
     "*K: a\n*L: c\n*M: \"e//f*%%g\"\n*N: ab\n"},
    {"CommentInsideParentheses", "*K: (a*%b)\n", "*K: \"(a\"\n"},
    {"SingleSlashAndStarAreOrdinary", "*K: a/b*c\n", "*K: a/b*c\n"},

    // Token count.
    {"FourWordsKeepFirstAsValue", "*K: a b c d\n", "*K: a\n"},
    {"QuoteAfterThirdTokenStaysOnItsLine", "*K: a b\"c\n*L: e\n", "*K: a\n*L: e\n"},

    // Macros.
    {"MacrosReplaceWholeDottedParts", "#define X Y\n#DEFINE X Z\n*K: X.Z\n*L: AX.X.\n", "*K: Y.Z\n*L: AX.Y.\n"},
    {"DefineWithoutTextGivesEmpty", "#define X\n*K: X\n", "*K: \"\"\n"},
    {"MacroTextIsNotExpandedAgain", "#define A B\n#define B C\n*K: A\n", "*K: B\n"},
};

// Cases print by name, so ctest lists them readably.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class DxdTreeTextTest : public ottest::MachineRootTest, public ::testing::WithParamInterface<TextCase> {};

// The order of statements decides which node is merged into. In
// SearchGoesBackThenOnFromTheLastMerge, *A: 3 follows *B: 2, looks back and replaces *A: 1. *B: 4
// then finds nothing at or before *A, goes on and replaces *B: 2. *A: 6 looks back from *C and
// replaces the first node again, which leaves three statements out of six.
TEST_P(DxdTreeTextTest, GivesTree) {
  const TextCase& c = GetParam();
  EXPECT_EQ(ParseText(c.source), c.tree) << "source: " << c.source;
}

INSTANTIATE_TEST_SUITE_P(Cases, DxdTreeTextTest, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// Looks at the nodes themselves, because the text form writes quotes and percent signs escaped
// again and so can't show what was stored. Inside quotes %" gives a quote and %% one percent sign.
TEST_F(DxdTreeTest, ValuesAreStoredAsRead) {
  WriteFile(W("C:\\dxd\\main.dxd"), "*K: \"a%\"b%%c\"\n*L: x\"y\n");
  CDxdTree tree(W("C:\\dxd\\main.dxd"));
  const Otpf::CParseNode* k = tree.GetRoot()->GetNextSibling();
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->GetKeyword(), "*K:");
  EXPECT_EQ(k->GetValue(), "a\"b%c");
  const Otpf::CParseNode* l = k->GetNextSibling();
  ASSERT_NE(l, nullptr);
  // The quote ends the word and opens the third token, which runs to the end.
  EXPECT_EQ(l->GetValue(), "x");
  // The open quote takes the line end too, and outside a block that is no error: the tokens after
  // the value are dropped.
  EXPECT_EQ(l->GetNextSibling(), nullptr);
}

// A list starts with an anchor, a node with an empty keyword, and its statements follow as
// siblings. The root is the anchor of the top level; a block's anchor is the first child of the
// statement that owns it.
TEST_F(DxdTreeTest, TreeLinksFollowTheAnchorScheme) {
  WriteFile(W("C:\\dxd\\main.dxd"), "*F: x {\n*A: 1\n*B: 2\n}\n");
  CDxdTree tree(W("C:\\dxd\\main.dxd"));
  Otpf::CParseNode* out = nullptr;
  Otpf::CParseNode* root = tree.GetRoot(&out);
  // The root comes back both as the result and through the pointer, and the two must agree.
  EXPECT_EQ(root, out);
  EXPECT_TRUE(root->GetKeyword().empty());
  const Otpf::CParseNode* f = root->GetNextSibling();
  const Otpf::CParseNode* anchor = f->GetFirstChild();
  ASSERT_NE(anchor, nullptr);
  EXPECT_EQ(anchor->GetParent(), f);
  EXPECT_TRUE(anchor->GetKeyword().empty());
  const Otpf::CParseNode* a = anchor->GetNextSibling();
  // Only the anchor links up to the owner. To climb from *A, walk back to the anchor and take its
  // parent, *F; reading the parent of *A directly gives null.
  EXPECT_EQ(a->GetParent(), nullptr);
  EXPECT_EQ(a->GetPreviousSibling(), anchor);
  EXPECT_EQ(a->GetNextSibling()->GetValue(), "2");
  // The depth is back at 0 once the block has been closed.
  EXPECT_EQ(tree.GetDepth(), 0);
  EXPECT_TRUE(tree.Traverse(nullptr, 0));
}

struct ErrorCase {
  const char* name;
  std::string source;
  // The whole message, compared exactly. Brace errors give the file name without its folder.
  std::string message;
};

// Errors name the file and the line: of the stray brace, or of the block
// left open.
const ErrorCase kErrorCases[] = {
    {"CloseAtTopLevel", "}\n", "main.dxd:1: too many close braces"},
    {"CloseAfterStatements", "*K: v\n*F: x {\n}\n}\n", "main.dxd:4: too many close braces"},
    {"CloseAfterCrLfLines", "*K: v\r\n\r\n*L: w\r}\n", "main.dxd:4: too many close braces"},
    {"OpenBlockAtEnd", "*F: x {\n", "main.dxd:1: lack of close brace"},
    {"NestedOpenBlockAtEnd", "*F: x\n{\n{\n}\n", "main.dxd:2: lack of close brace"},
    {"UnclosedQuoteHidesTheClose", "*F: x {\n*K: \"v\n}\n", "main.dxd:1: lack of close brace"},
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class DxdTreeErrorTest : public ottest::MachineRootTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(DxdTreeErrorTest, Throws) { EXPECT_EQ(ParseError(GetParam().source), GetParam().message); }

INSTANTIATE_TEST_SUITE_P(Cases, DxdTreeErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// Wide text has to raise an error, because a byte parser would find no keyword in it and give an
// empty tree without a word. Both byte orders are tried, with and without the mark.
TEST_F(DxdTreeTest, WideTextIsRefusedNotReadAsEmpty) {
  // The lengths are spelled out because the texts hold zero bytes, and a string built from the
  // bare literal would end at the first one.
  const std::string wide[] = {
      std::string("\xFF\xFE*\0K\0:\0 \0v\0\n\0", 12),  // UTF-16 with its byte-order mark
      std::string("\xFE\xFF\0*\0K\0:", 8),
      std::string("*\0K\0:\0 \0v\0", 10),  // UTF-16 without one
      std::string("\0*\0K\0:", 6),
  };
  for (const std::string& text : wide) {
    EXPECT_EQ(ParseError(text),
              "C:\\dxd\\main.dxd is UTF-16 (or other wide) text; a description is UTF-8 or ANSI text");
  }
  // A UTF-8 byte-order mark is no wide text.
  EXPECT_EQ(ParseError("\xEF\xBB\xBF*K: v\n"), "");
}

// With two blanks per level and no limit, 3000 levels would need about 18 million blanks for the
// opening and closing lines together. The text form therefore stops indenting at a fixed width and
// writes the depth as a number, which keeps its size in proportion to the number of lines.
TEST_F(DxdTreeTest, DeepNestingWritesLinearText) {
  constexpr int kDepth = 3000;
  std::string text;
  for (int i = 0; i < kDepth; ++i) text += "*F: x {\n";
  text += "*K: v\n" + std::string(kDepth, '}') + "\n";
  const std::string tree = ParseText(text);
  // Every line carries a bounded indent and at most its depth as a number.
  EXPECT_LT(tree.size(), static_cast<size_t>(kDepth) * 2 * 90);
  // The indent stops at 64 blanks, the width of 32 levels. Depth counts from 0, so the innermost
  // *F: is 2999; the leading line end in the search makes sure that there are exactly 64 blanks.
  // Such a line takes 64 + 7 + 8 = 79 bytes, within the 90 allowed above.
  EXPECT_NE(tree.find("\n" + std::string(64, ' ') + "[2999] *F: x {\n"), std::string::npos);
  // A search back from position 0 can match only there, so this checks that the outermost line has
  // neither indent nor number.
  EXPECT_EQ(tree.rfind("*F: x {\n", 0), 0u);
}

TEST_F(DxdTreeTest, MissingFirstSourceIsNotFound) {
  // An empty file that exists is a valid source, which sets it apart from the missing one below.
  EXPECT_EQ(ParseError("", W("C:\\dxd\\main.dxd")), "");
  try {
    CDxdTree tree(W("C:\\dxd\\none.dxd"));
    FAIL() << "no error";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "C:\\dxd\\none.dxd is not found");
  }
}

// --- Several sources --------------------------------------------------------------

TEST_F(DxdTreeTest, SourcesMergeFeaturesAndOptions) {
  // The second file reopens *Feature: F and *Option: B and adds to them, while *Tab: T is replaced
  // as a whole: its *X: 1 is gone and only *Y: 2 is left.
  WriteFile(W("C:\\dxd\\a.dxd"), "*Feature: F {\n*Option: A {\n*N: 1\n}\n*Option: B\n}\n*Tab: T {\n*X: 1\n}\n");
  WriteFile(W("C:\\dxd\\b.dxd"), "*Feature: F {\n*Option: B {\n*N: 2\n}\n*Option: C\n}\n*Tab: T {\n*Y: 2\n}\n");
  CDxdTree tree(W("C:\\dxd\\a.dxd"));
  tree.AddFile(W("C:\\dxd\\b.dxd"));
  EXPECT_EQ(Dump(tree),
            "*Feature: F {\n"
            "  *Option: A {\n"
            "    *N: 1\n"
            "  }\n"
            "  *Option: B {\n"
            "    *N: 2\n"
            "  }\n"
            "  *Option: C\n"
            "}\n"
            "*Tab: T {\n"
            "  *Y: 2\n"
            "}\n");
}

// The first definition of a macro stays: M is mv from main.dxd, and the later "#define M other" in
// the include changes nothing. Definitions also flow back, so D from the include is known in
// main.dxd after it. The path leaf.dxdi is looked up in sub, the folder of the file that names it,
// and the include keyword is taken in either letter case.
TEST_F(DxdTreeTest, IncludesResolveAgainstTheIncludersFolderAndShareMacros) {
  WriteFile(W("C:\\dxd\\main.dxd"), "#define M mv\n*INCLUDE: sub\\inc.dxdi\n*After: D.M\n");
  WriteFile(W("C:\\dxd\\sub\\inc.dxdi"), "*Inc: M\n#define D dv\n#define M other\n*include: leaf.dxdi\n");
  WriteFile(W("C:\\dxd\\sub\\leaf.dxdi"), "*Leaf: D.M\n");
  WriteFile(W("C:\\dxd\\other.dxd"), "*Other: M\n");
  CDxdTree tree(W("C:\\dxd\\main.dxd"));
  EXPECT_EQ(Dump(tree), "*Inc: mv\n*Leaf: dv.mv\n*After: dv.mv\n");
  // Macros hold within one top-level source and its includes.
  tree.AddFile(W("C:\\dxd\\other.dxd"));
  // The M in other.dxd stays as written, since the macros of main.dxd ended with it.
  EXPECT_EQ(Dump(tree), "*Inc: mv\n*Leaf: dv.mv\n*After: dv.mv\n*Other: M\n");
}

// A text held in memory is a source as a file is: it merges, its includes
// are found beside its name, its errors name it, and a file of that name
// (which the name does not read) changes nothing.
TEST_F(DxdTreeTest, TextInMemoryIsASourceNamedAsAFile) {
  // The file gen.dxd is there on purpose, with a statement that the text of the same name lacks,
  // so that reading the wrong one would show in the tree.
  WriteFile(W("C:\\dxd\\a.dxd"), "*Feature: F {\n*Option: A\n}\n");
  WriteFile(W("C:\\dxd\\inc.dxdi"), "*Inc: M\n");
  WriteFile(W("C:\\dxd\\gen.dxd"), "*NotRead: 1\n");
  CDxdTree tree(W("C:\\dxd\\a.dxd"));
  tree.AddText("#define M mv\n*Feature: F {\n*Option: B\n}\n*INCLUDE: inc.dxdi\n", W("C:\\dxd\\gen.dxd"));
  EXPECT_EQ(Dump(tree), "*Feature: F {\n  *Option: A\n  *Option: B\n}\n*Inc: mv\n");
  try {
    tree.AddText("*K: v\n}\n", W("C:\\dxd\\gen.dxd"));
    ADD_FAILURE() << "no error";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "gen.dxd:2: too many close braces");
  }
  // After the text, the name is a file's again.
  tree.AddFile(W("C:\\dxd\\gen.dxd"));
  // Only the file holds this statement. Finding it shows that even the text that failed just
  // before no longer stands in for its name.
  EXPECT_NE(Dump(tree).find("*NotRead: 1"), std::string::npos);
}

TEST_F(DxdTreeTest, IncludeWithHeldBraceResumesTheIncluder) {
  // The brace that ends the include statement is read back after the
  // include: it opens the block of the include's last statement.
  WriteFile(W("C:\\dxd\\main.dxd"), "*F: x\n#INCLUDE inc.dxdi{\n*O: y\n}\n");
  // There is no line end after z, so the end of the include ends the statement. The held brace
  // then belongs to *G:, and *F: stays without a block.
  WriteFile(W("C:\\dxd\\inc.dxdi"), "*G: z");
  CDxdTree tree(W("C:\\dxd\\main.dxd"));
  EXPECT_EQ(Dump(tree), "*F: x\n*G: z {\n  *O: y\n}\n");
}

// The message carries the full path, joined from the includer's folder, and not the place of the
// include statement.
TEST_F(DxdTreeTest, MissingIncludeNamesTheIncludedPath) {
  EXPECT_EQ(ParseError("*K: v\n*INCLUDE: nothere.dxdi\n"), "C:\\dxd\\nothere.dxdi is not found");
}

// A block must be closed in the source where it is open at the end. The includer's own brace on
// the next line comes too late, so an include inside a block fails, and the error names the
// included file.
TEST_F(DxdTreeTest, IncludeInsideBlockLacksCloseBrace) {
  WriteFile(W("C:\\dxd\\inc.dxdi"), "*O: y\n");
  EXPECT_EQ(ParseError("*F: x {\n*INCLUDE: inc.dxdi\n}\n"), "inc.dxdi:2: lack of close brace");
}

// Paths are compared by the file they lead to, without regard to letter case or to "." and ".."
// parts, while the message keeps the spelling of the include statement. Only files still being
// read count as a cycle.
TEST_F(DxdTreeTest, IncludeCyclesAreRefused) {
  EXPECT_EQ(ParseError("*INCLUDE: main.dxd\n"), "C:\\dxd\\main.dxd is included recursively");

  // Through another file, spelled in other letter case.
  WriteFile(W("C:\\dxd\\b.dxdi"), "*B: 1\n*INCLUDE: MAIN.DXD\n");
  EXPECT_EQ(ParseError("*A: 1\n*INCLUDE: B.DXDI\n"), "C:\\dxd\\MAIN.DXD is included recursively");

  // Through "." and "..", also above the drive root.
  EXPECT_EQ(ParseError("*INCLUDE: ..\\..\\..\\dxd\\.\\main.dxd\n"),
            "C:\\dxd\\..\\..\\..\\dxd\\.\\main.dxd is included recursively");

  // The same file included twice in a row is no cycle.
  WriteFile(W("C:\\dxd\\c.dxdi"), "*C: 1\n");
  // The second reading merges into the *C: 1 of the first, so the statement appears once.
  EXPECT_EQ(ParseText("*INCLUDE: c.dxdi\n*INCLUDE: .\\c.dxdi\n"), "*C: 1\n");
}

// Counts the source files alive, to show that every opened source is
// released when parsing fails inside an include.
class CountingTree : public CDxdTree {
 public:
  // Adds one to the shared count while it lives, whichever way it is destroyed.
  struct CountedFile : Otpf::COtFile {
    explicit CountedFile(int& alive) : m_alive(alive) { ++m_alive; }
    ~CountedFile() override { --m_alive; }
    int& m_alive;
  };

  // Starts with no source, so that a test can call AddFile, catch its error and still have the
  // tree to look at.
  explicit CountingTree(int& alive) : m_alive(alive) {}

 protected:
  // The base opens the path first, so its own answer for a missing file stands. Its source is then
  // replaced by a counted one for the same path.
  bool OpenSource(const WString& path) override {
    if (!CDxdTree::OpenSource(path)) return false;
    auto file = std::make_unique<CountedFile>(m_alive);
    if (!file->Open(path.c_str(), Otpf::COtFile::modeRead)) return false;
    // From here the tree owns the file, and the count falls only when the tree lets go of it. On
    // the early return above, the local pointer has already released it.
    m_source = std::move(file);
    return true;
  }

 private:
  int& m_alive;
};

// When bad.dxdi fails, main.dxd and mid.dxdi are still waiting for their includes to end, so three
// files have to be released, not just the innermost.
TEST_F(DxdTreeTest, SourcesAreReleasedWhenAnIncludeFails) {
  WriteFile(W("C:\\dxd\\main.dxd"), "*A: 1\n*INCLUDE: mid.dxdi\n*Z: 9\n");
  WriteFile(W("C:\\dxd\\mid.dxdi"), "*B: 2\n*INCLUDE: bad.dxdi\n");
  WriteFile(W("C:\\dxd\\bad.dxdi"), "*C: 3\n}\n");
  WriteFile(W("C:\\dxd\\good.dxd"), "*D: 4\n");
  int alive = 0;
  CountingTree tree(alive);
  try {
    tree.AddFile(W("C:\\dxd\\main.dxd"));
    FAIL() << "no error";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "bad.dxdi:2: too many close braces");
  }
  EXPECT_EQ(alive, 0);
  // What was merged before the error stays, and the tree takes more sources.
  tree.AddFile(W("C:\\dxd\\good.dxd"));
  EXPECT_EQ(alive, 0);
  // *Z: 9 is missing because the rest of main.dxd after the failed include is never read.
  EXPECT_EQ(Dump(tree), "*A: 1\n*B: 2\n*C: 3\n*D: 4\n");

  // A cycle is released the same way.
  WriteFile(W("C:\\dxd\\loop.dxd"), "*INCLUDE: loop2.dxdi\n");
  WriteFile(W("C:\\dxd\\loop2.dxdi"), "*INCLUDE: loop.dxd\n");
  EXPECT_THROW(tree.AddFile(W("C:\\dxd\\loop.dxd")), std::invalid_argument);
  EXPECT_EQ(alive, 0);
}

// If the block of *F: stayed open after the error, *G: would land inside it, or the second source
// would fail for want of a close brace.
TEST_F(DxdTreeTest, FailedSourceLeavesNoBlockOpenForTheNext) {
  WriteFile(W("C:\\dxd\\open.dxd"), "*F: x {\n*A: 1\n");
  WriteFile(W("C:\\dxd\\next.dxd"), "*G: y\n");
  int alive = 0;
  // The failing source goes through AddFile, since an error thrown by a constructor would leave no
  // tree for the second one.
  CountingTree tree(alive);
  EXPECT_THROW(tree.AddFile(W("C:\\dxd\\open.dxd")), std::invalid_argument);
  EXPECT_NO_THROW(tree.AddFile(W("C:\\dxd\\next.dxd")));
  EXPECT_EQ(Dump(tree), "*F: x {\n  *A: 1\n}\n*G: y\n");
}

// --- Binary sources ------------------------------------------------------------------

TEST_F(DxdTreeTest, ImageSourceMergesLikeText) {
  WriteFile(W("C:\\dxd\\a.dxd"), "*Feature: F {\n*Option: A\n}\n*K: 1\n");
  WriteFile(W("C:\\dxd\\b.dxd"), "*Feature: F {\n*Option: B {\n}\n}\n*K: 2\n#define M x\n*L: M\n");
  // b as an image file.
  {
    CDxdTree b(W("C:\\dxd\\b.dxd"));
    // The image is made from the finished tree, so macros are already replaced in it: *L: holds x,
    // and no definition travels along.
    Otpf::DxdImage image(b);
    const std::vector<BYTE> bytes = image.GetBytes();
    // Built from the iterators because the bytes of an image may include zeros.
    WriteFile(W("C:\\dxd\\b.dxdb"), std::string(bytes.begin(), bytes.end()));
  }
  CDxdTree fromText(W("C:\\dxd\\a.dxd"));
  fromText.AddFile(W("C:\\dxd\\b.dxd"));
  CDxdTree fromImage(W("C:\\dxd\\a.dxd"));
  fromImage.AddFile(W("C:\\dxd\\b.dxdb"));
  EXPECT_EQ(Dump(fromImage), Dump(fromText));
  // Written out as well, since two trees that were wrong in the same way would pass the comparison
  // above. The empty block of *Option: B has to survive the trip through the image.
  EXPECT_EQ(Dump(fromImage), "*Feature: F {\n  *Option: A\n  *Option: B {\n  }\n}\n*K: 2\n*L: x\n");
}

// Zero bytes at the start mark a binary file, but only in a file longer than 44 bytes. A single
// zero before text is not enough, and a missing file gives false, not an error.
TEST_F(DxdTreeTest, BinaryFilesAreToldByTheirFirstBytes) {
  WriteFile(W("C:\\dxd\\main.dxd"), "");
  CDxdTree probe(W("C:\\dxd\\main.dxd"));
  WriteFile(W("C:\\dxd\\zeros45"), std::string(45, '\0'));
  WriteFile(W("C:\\dxd\\zeros44"), std::string(44, '\0'));
  WriteFile(W("C:\\dxd\\text"), "*% " + std::string(60, 'x'));
  WriteFile(W("C:\\dxd\\onezero"), std::string(1, '\0') + std::string(60, 'x'));
  EXPECT_TRUE(probe.IsBinaryFile(W("C:\\dxd\\zeros45")));
  EXPECT_FALSE(probe.IsBinaryFile(W("C:\\dxd\\zeros44")));
  EXPECT_FALSE(probe.IsBinaryFile(W("C:\\dxd\\text")));
  EXPECT_FALSE(probe.IsBinaryFile(W("C:\\dxd\\onezero")));
  EXPECT_FALSE(probe.IsBinaryFile(W("C:\\dxd\\missing")));
}

TEST_F(DxdTreeTest, ADamagedImageSourceIsAnErrorNamingIt) {
  // It would otherwise add nothing, and its features would go unnoticed.
  WriteFile(W("C:\\dxd\\a.dxd"), "*K: 1\n");
  // Two zero bytes and a length of 102 are enough to have the file taken as an image; the rest
  // then fails the image's validation.
  WriteFile(W("C:\\dxd\\bad.dxdb"), std::string(2, '\0') + std::string(100, 'x'));
  CDxdTree tree(W("C:\\dxd\\a.dxd"));
  try {
    tree.AddFile(W("C:\\dxd\\bad.dxdb"));
    FAIL() << "no error";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "C:\\dxd\\bad.dxdb is not a valid description image");
  }
  EXPECT_EQ(Dump(tree), "*K: 1\n");
}

// --- Text form -------------------------------------------------------------------------

TEST_F(DxdTreeTest, TextFormReadsBackToTheSameTree) {
  // Nearly every value here needs quotes to read back: a blank, a quote, either comment mark, a
  // brace, or nothing at all. 5% and the high bytes stay bare.
  const std::string source =
      "*Feature: \"two words\" {\n"
      "*Option: \"a%\"b\" {\n*Name: \"x//y\"\n*Cmd: \"*%z\"\n*Empty: \"\"\n}\n"
      "*Option: plain {\n}\n"
      "}\n"
      "*List: (a, b)\n*Brace: \"{\"\n*Percent: 5%\n*High: \xC3\xA9\n";
  const std::string once = ParseText(source);
  // The first text is compared with its own re-reading and not with the source, because parsing
  // already changes the source's form: (a, b) loses its blank.
  EXPECT_EQ(ParseText(once, W("C:\\dxd\\again.dxd")), once);
}

}  // namespace
