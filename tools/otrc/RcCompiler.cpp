/*
 * Compiles a resource script into a module of binary resources. A lexer feeds a recursive-descent
 * parser, which turns each statement directly into the byte layout its resource type needs and
 * hands it to one shared writer. String tables are the exception: their entries are gathered while
 * parsing and become blocks of sixteen only after the last statement, so that step must come
 * before the module is built. The script's current language and the icon image counter also carry
 * over from one statement to the next. The first error throws, which ends the compilation without
 * a result.
 */
#include "tools/otrc/RcCompiler.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "pal/user32/dlgtemplate.h"
#include "pal/base/utf.h"

namespace otrc {
namespace {

using pal::res::ResKey;

// Predefined type ids of the Windows resource format (the RT_ constants). They are written as
// numeric type keys, and a loader looks resources up by these numbers, so the values are fixed.
// One ICON statement uses two of them: kRtIcon for each image and kRtGroupIcon for the directory
// that carries the script's name.
constexpr WORD kRtBitmap = 2;
constexpr WORD kRtIcon = 3;
constexpr WORD kRtDialog = 5;
constexpr WORD kRtString = 6;
constexpr WORD kRtRcData = 10;
constexpr WORD kRtGroupIcon = 14;
constexpr WORD kRtHtml = 23;
constexpr WORD kRtManifest = 24;
constexpr WORD kRtVersion = 16;

// Window style bits as Windows defines them. kWsCaption covers two bits and includes kWsBorder:
// 0x00C00000 = 0x00800000 | 0x00400000.
constexpr DWORD kWsChild = 0x40000000;
constexpr DWORD kWsVisible = 0x10000000;
constexpr DWORD kWsPopup = 0x80000000u;
constexpr DWORD kWsBorder = 0x00800000;
constexpr DWORD kWsSysMenu = 0x00080000;
constexpr DWORD kWsCaption = 0x00C00000;
constexpr DWORD kWsGroup = 0x00020000;
constexpr DWORD kWsTabStop = 0x00010000;

// The language rc uses when a script names none: English (United States).
constexpr WORD kDefaultLanguage = 0x0409;

// Selects the argument list that Control() reads. Text takes a text before the id, and NoText
// starts at the id. Icon takes a text, but its size is optional. Generic takes a text and also
// names its class and style before the coordinates.
enum class ControlForm { Text, NoText, Icon, Generic };

// Control statements with their class and default style (WS_CHILD and
// WS_VISIBLE are added to every control).
struct ControlKind {
  const char* keyword;
  ControlForm form;
  // Class ordinal for the item. The CONTROL row holds 0 only as a filler, because Control()
  // replaces it with the class the statement names.
  WORD windowClass;
  // Default style, which a statement's own style argument modifies rather than replaces. CONTROL
  // is different: its style starts from WS_CHILD and WS_VISIBLE alone.
  DWORD style;
};

// The keywords are distinct, so the order of the rows does not matter. As an example, PUSHBUTTON
// ends up with 0x40000000 | 0x10000000 | 0x00010000 = 0x50010000.
constexpr ControlKind kControls[] = {
    {"LTEXT", ControlForm::Text, pal::dlg::kClassStatic, 0x0000 | kWsGroup},
    {"RTEXT", ControlForm::Text, pal::dlg::kClassStatic, 0x0002 | kWsGroup},
    {"CTEXT", ControlForm::Text, pal::dlg::kClassStatic, 0x0001 | kWsGroup},
    {"PUSHBUTTON", ControlForm::Text, pal::dlg::kClassButton, 0x0000 | kWsTabStop},
    {"DEFPUSHBUTTON", ControlForm::Text, pal::dlg::kClassButton, 0x0001 | kWsTabStop},
    {"CHECKBOX", ControlForm::Text, pal::dlg::kClassButton, 0x0002 | kWsTabStop},
    {"AUTOCHECKBOX", ControlForm::Text, pal::dlg::kClassButton, 0x0003 | kWsTabStop},
    {"RADIOBUTTON", ControlForm::Text, pal::dlg::kClassButton, 0x0004},
    {"AUTORADIOBUTTON", ControlForm::Text, pal::dlg::kClassButton, 0x0009},
    {"STATE3", ControlForm::Text, pal::dlg::kClassButton, 0x0005 | kWsTabStop},
    {"AUTO3STATE", ControlForm::Text, pal::dlg::kClassButton, 0x0006 | kWsTabStop},
    {"GROUPBOX", ControlForm::Text, pal::dlg::kClassButton, 0x0007},
    {"PUSHBOX", ControlForm::Text, pal::dlg::kClassButton, 0x000A | kWsTabStop},
    {"EDITTEXT", ControlForm::NoText, pal::dlg::kClassEdit, 0x0000 | kWsBorder | kWsTabStop},
    {"COMBOBOX", ControlForm::NoText, pal::dlg::kClassComboBox, 0x0001 | kWsTabStop},
    {"LISTBOX", ControlForm::NoText, pal::dlg::kClassListBox, 0x0001 | kWsBorder},
    {"SCROLLBAR", ControlForm::NoText, pal::dlg::kClassScrollBar, 0x0000},
    {"ICON", ControlForm::Icon, pal::dlg::kClassStatic, 0x0003},
    {"CONTROL", ControlForm::Generic, 0, 0},
};

// Predefined window classes, named in CONTROL statements, stored as ordinals.
struct ClassName {
  const char* name;
  WORD ordinal;
};
constexpr ClassName kClassNames[] = {
    {"BUTTON", pal::dlg::kClassButton},       {"EDIT", pal::dlg::kClassEdit},
    {"STATIC", pal::dlg::kClassStatic},       {"LISTBOX", pal::dlg::kClassListBox},
    {"SCROLLBAR", pal::dlg::kClassScrollBar}, {"COMBOBOX", pal::dlg::kClassComboBox},
};

// Statements of the platform's compiler that this one does not take.
constexpr const char* kUnsupportedTypes[] = {"DIALOG",      "MENU",    "MENUEX",       "ACCELERATORS",
                                             "CURSOR",      "FONT",    "MESSAGETABLE",
                                             "TOOLBAR",     "DLGINIT", "TEXTINCLUDE",  "DESIGNINFO",
                                             "PLUGPLAY",    "VXD",     "ANICURSOR",    "ANIICON"};

// Accepted so that scripts using these words still parse; SkipMemoryOptions() drops them and they
// leave no trace in the output.
constexpr const char* kMemoryOptions[] = {"PRELOAD", "LOADONCALL", "FIXED",  "MOVEABLE", "DISCARDABLE",
                                          "PURE",    "IMPURE",     "SHARED", "NONSHARED"};

std::string Describe(const Token& token) {
  switch (token.kind) {
    case TokenKind::End: return "the end of the file";
    case TokenKind::String: return "a string";
    default: return "'" + token.text + "'";
  }
}

std::string KeyText(const ResKey& key) {
  return key.IsId() ? std::to_string(key.id) : pal::utf::ToUtf8(std::u16string_view(key.name));
}

// Appends the low 16 bits, low byte first, whatever the host's byte order. Higher bits are dropped
// silently, so callers check the range first. A negative value comes out in two's complement: -1
// gives FF FF.
void PutWord(std::vector<BYTE>& out, uint32_t value) {
  out.push_back(static_cast<BYTE>(value & 0xFF));
  out.push_back(static_cast<BYTE>((value >> 8) & 0xFF));
}

void PutDword(std::vector<BYTE>& out, uint32_t value) {
  PutWord(out, value & 0xFFFF);
  PutWord(out, value >> 16);
}

// Reads a little-endian number of up to 4 bytes; a larger size would shift past the 32-bit result.
// There is no bounds check, so the caller must have made sure that offset + size lies inside the
// vector.
uint32_t ReadLe(const std::vector<BYTE>& bytes, size_t offset, size_t size) {
  uint32_t value = 0;
  for (size_t i = 0; i < size; ++i) value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
  return value;
}

// One instance compiles one script. The lexer position, the writer, the collected strings and the
// icon counter all accumulate and are not reset, so Run() is meant to be called once.
class Compiler {
 public:
  Compiler(const std::string& path, const CompileOptions& options)
      : m_lex(path, RcLexer::Options{options.includeDirs, options.defines}) {}

  CompileResult Run() {
    while (m_lex.Peek().kind != TokenKind::End) Statement();
    // Has to wait for the last statement, since any later STRINGTABLE can still add entries to a
    // block, and has to precede Build() and Count() so that the string blocks are included.
    EmitStrings();
    CompileResult result;
    result.module = m_writer.Build();
    result.dependencies = m_lex.Dependencies();
    result.resourceCount = m_writer.Count();
    return result;
  }

 private:
  // Keeps the position next to the text, because a duplicate id or an overlong string is noticed
  // long after the string's token has been consumed.
  struct StringEntry {
    std::u16string text;
    SourcePos pos;
  };

  // Tokens --------------------------------------------------------------------

  [[noreturn]] void Fail(const Token& at, const std::string& message) { throw RcError(at.pos, message); }

  // punct is what must match; what is only the wording for the error message.
  void Expect(const char* punct, const char* what) {
    const Token token = m_lex.Next();
    if (!token.IsPunct(punct)) Fail(token, std::string("expected ") + what + " but found " + Describe(token));
  }
  void ExpectComma() { Expect(",", "','"); }
  bool Accept(const char* punct) {
    if (!m_lex.Peek().IsPunct(punct)) return false;
    m_lex.Next();
    return true;
  }
  // Braces and the BEGIN/END words are interchangeable, and the two ends of a block need not use
  // the same spelling: "{ ... END" is accepted.
  bool AtBegin() { return m_lex.Peek().IsPunct("{") || m_lex.Peek().IsKeyword("BEGIN"); }
  bool AtEnd() { return m_lex.Peek().IsPunct("}") || m_lex.Peek().IsKeyword("END"); }
  void ExpectBegin() {
    const Token token = m_lex.Next();
    if (!token.IsPunct("{") && !token.IsKeyword("BEGIN")) Fail(token, "expected BEGIN but found " + Describe(token));
  }
  // Consumes END; false when the file ends first.
  void ExpectEnd(const Token& block) {
    // Callers must have stopped at END or at the end of the input, because any other token would
    // be consumed here unchecked. The message names the line where the block was opened, which is
    // more helpful than the position of the file's end.
    if (m_lex.Peek().kind == TokenKind::End) Fail(m_lex.Peek(), "block opened at line " + std::to_string(block.pos.line) + " has no END");
    m_lex.Next();
  }

  int64_t Number() { return EvaluateExpression(m_lex, false).value; }

  // Accepts signed and unsigned 32-bit spellings of the same bits, so a control id of -1 is stored
  // as 0xFFFFFFFF. Anything below -2147483648 or above 4294967295 is an error.
  uint32_t Unsigned32(const char* what) {
    const Token& at = m_lex.Peek();
    // The position is copied before the expression is evaluated, since evaluation moves the lexer
    // on and the error should point at the start of the value.
    const SourcePos pos = at.pos;
    const int64_t value = Number();
    if (value < INT32_MIN || value > UINT32_MAX) throw RcError(pos, std::string(what) + " is out of range");
    return static_cast<uint32_t>(value);
  }

  // Dialog templates store positions and sizes as signed 16-bit numbers. A larger value is refused
  // here instead of being cut down by the cast.
  SHORT Coordinate() {
    const SourcePos pos = m_lex.Peek().pos;
    const int64_t value = Number();
    if (value < -32768 || value > 32767) throw RcError(pos, "coordinate " + std::to_string(value) + " is out of range");
    return static_cast<SHORT>(value);
  }

  // Unlike Unsigned32(), this refuses negative numbers: -1 is an error and does not become 65535.
  WORD Id16(const char* what) {
    const SourcePos pos = m_lex.Peek().pos;
    const int64_t value = Number();
    if (value < 0 || value > 0xFFFF) throw RcError(pos, std::string(what) + " " + std::to_string(value) + " is out of range");
    return static_cast<WORD>(value);
  }

  // Adjacent string literals make one string.
  std::u16string StringValue(const char* what) {
    const Token first = m_lex.Next();
    if (first.kind != TokenKind::String) Fail(first, std::string("expected ") + what + " but found " + Describe(first));
    std::u16string text = first.wide;
    while (m_lex.Peek().kind == TokenKind::String) text += m_lex.Next().wide;
    return text;
  }

  // A style: the default with each "|" term added and each "NOT" term removed.
  DWORD Style(DWORD base) {
    // Terms apply from left to right, so NOT clears only bits that are set by then. With a base of
    // 0x50000000, "NOT 0x10000000 | 0x00800000" gives 0x40000000 and then 0x40800000. NOT is
    // tested again for each term because it binds to that term alone.
    DWORD value = base;
    do {
      if (m_lex.Peek().IsKeyword("NOT")) {
        m_lex.Next();
        value &= ~static_cast<DWORD>(EvaluateUnary(m_lex, false).value);
      } else {
        value |= static_cast<DWORD>(EvaluateBitOperand(m_lex, false).value);
      }
    } while (Accept("|"));
    return value;
  }

  bool IsOneOf(const Token& token, std::initializer_list<const char*> words) {
    for (const char* word : words)
      if (token.IsKeyword(word)) return true;
    return false;
  }

  // Passes over the table repeat until one of them skips nothing, because the words may come in
  // any order. For "PURE PRELOAD", the first pass consumes PURE after it has already gone past
  // PRELOAD, so a second pass is needed.
  void SkipMemoryOptions() {
    for (;;) {
      bool skipped = false;
      for (const char* option : kMemoryOptions) {
        if (m_lex.Peek().IsKeyword(option)) {
          m_lex.Next();
          skipped = true;
        }
      }
      if (!skipped) return;
    }
  }

  WORD LanguageArguments() {
    const WORD primary = Id16("language");
    ExpectComma();
    const WORD sub = Id16("sublanguage");
    // A language id packs the primary language into the low 10 bits and the sublanguage into the
    // upper 6; larger values would run into each other's bits. "LANGUAGE 9, 1" gives (1 << 10) | 9
    // = 0x0409.
    if (primary > 0x3FF || sub > 0x3F) Fail(m_lex.Peek(), "language is out of range");
    return static_cast<WORD>((sub << 10) | primary);
  }

  // Options a resource may carry before its data; true when one was read.
  bool ResourceOption(WORD& language) {
    const Token& token = m_lex.Peek();
    if (token.IsKeyword("LANGUAGE")) {
      m_lex.Next();
      // Writes to the caller's variable, so the language applies to this one resource and
      // m_language stays as it was.
      language = LanguageArguments();
      return true;
    }
    if (token.IsKeyword("CHARACTERISTICS") || token.IsKeyword("VERSION")) {
      m_lex.Next();
      // The value is parsed and range-checked, then dropped; it does not reach the output.
      Unsigned32("value");
      return true;
    }
    return false;
  }

  void Add(const ResKey& type, const ResKey& name, WORD language, std::vector<BYTE> data, const SourcePos& pos) {
    // The writer signals a refused key by returning false, which is reported at the position of
    // the statement being compiled. Resources from all statements share one writer, so a clash is
    // found even when the two definitions are far apart.
    if (!m_writer.Add(type, name, language, std::move(data)))
      throw RcError(pos, "resource " + KeyText(name) + " of type " + KeyText(type) + " is defined twice");
  }

  std::vector<BYTE> ReadFile(const std::string& name, const SourcePos& pos) {
    const std::string path = m_lex.ResolveFile(name, pos);
    // Binary mode keeps the bytes as they are; text mode on Windows would translate line endings.
    // An empty file yields an empty vector, which Data() stores as an empty resource and the
    // bitmap and icon readers reject by their size checks.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RcError(pos, "cannot read '" + path + "'");
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Statements --------------------------------------------------------------------

  void Statement() {
    const Token& token = m_lex.Peek();
    // LANGUAGE at the top level changes the default for the statements that follow it, not for
    // those before. Because this word and STRINGTABLE are tested first, neither can serve as an
    // unquoted resource name.
    if (token.IsKeyword("LANGUAGE")) {
      m_lex.Next();
      m_language = LanguageArguments();
      return;
    }
    if (token.IsKeyword("STRINGTABLE")) {
      StringTable();
      return;
    }
    Resource();
  }

  void StringTable() {
    m_lex.Next();
    WORD language = m_language;
    // Memory words and resource options may be interleaved, so the loop alternates between the two
    // until no option is left.
    for (;;) {
      SkipMemoryOptions();
      if (!ResourceOption(language)) break;
    }
    const Token begin = m_lex.Peek();
    ExpectBegin();
    while (!AtEnd()) {
      // Leaves the loop at the end of the input so that ExpectEnd() can report the unclosed block,
      // instead of Id16() failing on a missing id.
      if (m_lex.Peek().kind == TokenKind::End) break;
      const SourcePos pos = m_lex.Peek().pos;
      const WORD id = Id16("string id");
      // The comma between id and text is optional.
      Accept(",");
      std::u16string text = StringValue("the string's text");
      // Indexing creates an empty optional for a new key, so a filled slot means a duplicate. The
      // key includes the language: the same id may appear once per language, but not twice in one
      // language, even in separate tables.
      auto& slot = m_strings[{language, id}];
      if (slot) {
        throw RcError(pos, "string " + std::to_string(id) + " is defined twice (first at line " +
                               std::to_string(slot->pos.line) + ")");
      }
      slot = StringEntry{std::move(text), pos};
    }
    ExpectEnd(begin);
  }

  ResKey Name() {
    const Token& token = m_lex.Peek();
    // NOT is kept out of the names; it falls through to the "expected a resource statement" error
    // below.
    if (token.kind == TokenKind::Identifier && !token.IsKeyword("NOT")) {
      const Token word = m_lex.Next();
      return ResKey::Name(pal::utf::ToUtf16(std::string_view(word.text)));
    }
    if (token.kind == TokenKind::String) return ResKey::Name(m_lex.Next().wide);
    const SourcePos pos = token.pos;
    // A leading minus is let through so that "-5" gets the more exact range error below.
    if (token.kind != TokenKind::Number && !token.IsPunct("(") && !token.IsPunct("-"))
      throw RcError(pos, "expected a resource statement but found " + Describe(token));
    const int64_t value = Number();
    if (value < 1 || value > 0xFFFF)
      throw RcError(pos, "resource id " + std::to_string(value) + " is out of range (1 to 65535)");
    return ResKey::Id(static_cast<WORD>(value));
  }

  void Resource() {
    const SourcePos pos = m_lex.Peek().pos;
    const ResKey name = Name();
    const Token& typeToken = m_lex.Peek();
    if (typeToken.kind == TokenKind::Identifier) {
      const Token type = m_lex.Next();
      // Must run before the fallback at the end of this branch, which takes any unknown identifier
      // as a custom type. Without it, a MENU statement would be stored as raw data under a type
      // named after the keyword.
      for (const char* unsupported : kUnsupportedTypes)
        if (type.IsKeyword(unsupported))
          Fail(type, type.text + " resources are not supported" +
                         (type.IsKeyword("DIALOG") ? std::string(": write DIALOGEX") : std::string()));
      if (type.IsKeyword("DIALOGEX")) return Dialog(name, pos);
      if (type.IsKeyword("BITMAP")) return Bitmap(name, pos);
      if (type.IsKeyword("ICON")) return Icon(name, pos);
      if (type.IsKeyword("RCDATA")) return Data(ResKey::Id(kRtRcData), name, pos);
      if (type.IsKeyword("HTML")) return Data(ResKey::Id(kRtHtml), name, pos);
      if (type.IsKeyword("MANIFEST")) return Data(ResKey::Id(kRtManifest), name, pos);
      if (type.IsKeyword("VERSIONINFO")) return VersionInfo(name, pos);
      return Data(ResKey::Name(pal::utf::ToUtf16(std::string_view(type.text))), name, pos);
    }
    if (typeToken.kind == TokenKind::String) {
      const Token type = m_lex.Next();
      return Data(ResKey::Name(type.wide), name, pos);
    }
    // A numeric type goes to Data() even when it equals a predefined one. Type 5, for instance,
    // stores the given bytes as a dialog resource without parsing any dialog statements.
    if (typeToken.kind == TokenKind::Number || typeToken.IsPunct("(")) {
      const SourcePos typePos = typeToken.pos;
      const int64_t type = Number();
      if (type < 1 || type > 0xFFFF) throw RcError(typePos, "resource type is out of range (1 to 65535)");
      return Data(ResKey::Id(static_cast<WORD>(type)), name, pos);
    }
    Fail(typeToken, "expected a resource type after " + KeyText(name) + " but found " + Describe(typeToken));
  }

  void Data(const ResKey& type, const ResKey& name, const SourcePos& pos) {
    WORD language = m_language;
    for (;;) {
      SkipMemoryOptions();
      if (!ResourceOption(language)) break;
    }
    // A string directly after the options is a file name; inline text has to stand inside BEGIN
    // and END.
    if (m_lex.Peek().kind == TokenKind::String) {
      const Token file = m_lex.Next();
      Add(type, name, language, ReadFile(file.narrow, file.pos), pos);
      return;
    }
    if (!AtBegin()) Fail(m_lex.Peek(), "expected a file name or BEGIN but found " + Describe(m_lex.Peek()));
    const Token begin = m_lex.Peek();
    ExpectBegin();
    std::vector<BYTE> data;
    while (!AtEnd() && m_lex.Peek().kind != TokenKind::End) {
      if (m_lex.Peek().kind == TokenKind::String) {
        const Token text = m_lex.Next();
        // A wide literal adds two bytes per unit and a narrow one adds its bytes. No terminator is
        // added, so a script that needs one must write it.
        if (text.wideLiteral) {
          for (char16_t unit : text.wide) PutWord(data, unit);
        } else {
          data.insert(data.end(), text.narrow.begin(), text.narrow.end());
        }
      } else {
        const SourcePos itemPos = m_lex.Peek().pos;
        const ExprValue value = EvaluateExpression(m_lex, false);
        if (value.isLong) {
          PutDword(data, static_cast<uint32_t>(value.value));
        } else {
          // Without an L suffix a number takes one word, and both signed and unsigned spellings
          // are allowed: -1 and 65535 both give FF FF. 65536 is refused because its upper bits
          // would be lost, while 65536L takes four bytes. Nothing is padded, so a word after an
          // odd-length string starts at an odd offset.
          if (value.value < -32768 || value.value > 0xFFFF)
            throw RcError(itemPos, "data value " + std::to_string(value.value) + " needs an L suffix");
          PutWord(data, static_cast<uint32_t>(value.value));
        }
      }
      // Commas between items are optional, and one may follow the last item.
      Accept(",");
    }
    ExpectEnd(begin);
    Add(type, name, language, std::move(data), pos);
  }

  // A version resource: the fixed file information, then a tree of blocks
  // and values, each node laid out as the version functions walk it (length,
  // value length, type, key, value and children, each on a 4-byte boundary).
  void VersionInfo(const ResKey& name, const SourcePos& pos) {
    WORD language = m_language;
    for (;;) {
      SkipMemoryOptions();
      if (!ResourceOption(language)) break;
    }
    // Thirteen double words, 52 bytes in all. Version statements fill slots 2 to 10 in any order,
    // and slots without a statement stay zero, as do the last two.
    uint32_t fixed[13] = {0xFEEF04BDu, 0x00010000u};
    enum { kFileMs = 2, kFileLs, kProductMs, kProductLs, kFlagsMask, kFlags, kOs, kType, kSubtype };
    // A script that ends before BEGIN cannot loop forever here: the end token matches no keyword
    // and reaches the failure at the bottom.
    while (!AtBegin()) {
      const Token word = m_lex.Next();
      if (word.IsKeyword("FILEVERSION") || word.IsKeyword("PRODUCTVERSION")) {
        const int at = word.IsKeyword("FILEVERSION") ? kFileMs : kProductMs;
        WORD parts[4] = {};
        for (int i = 0; i < 4; ++i) {
          // Parts left out stay zero, so "FILEVERSION 1,2" means 1.2.0.0.
          if (i > 0 && !Accept(",")) break;
          parts[i] = Id16("version part");
        }
        // Each double word holds two parts, the earlier one in the upper half: 1,2,3,4 gives
        // 0x00010002 and 0x00030004.
        fixed[at] = static_cast<uint32_t>(parts[0]) << 16 | parts[1];
        fixed[at + 1] = static_cast<uint32_t>(parts[2]) << 16 | parts[3];
        continue;
      }
      const struct {
        const char* keyword;
        int slot;
      } kFixed[] = {{"FILEFLAGSMASK", kFlagsMask}, {"FILEFLAGS", kFlags}, {"FILEOS", kOs},
                    {"FILETYPE", kType},           {"FILESUBTYPE", kSubtype}};
      bool known = false;
      for (const auto& entry : kFixed) {
        if (!word.IsKeyword(entry.keyword)) continue;
        fixed[entry.slot] = Unsigned32(entry.keyword);
        known = true;
      }
      if (!known) Fail(word, "expected a version statement or BEGIN but found " + Describe(word));
    }
    std::vector<BYTE> value;
    for (uint32_t part : fixed) PutDword(value, part);
    std::vector<BYTE> out;
    const size_t start = BeginVersionNode(out, u"VS_VERSION_INFO", value, static_cast<WORD>(value.size()), 0);
    VersionChildren(out, 1);
    EndVersionNode(out, start, pos);
    Add(ResKey::Id(kRtVersion), name, language, std::move(out), pos);
  }

  // Aligns relative to the start of the whole buffer. That equals alignment within the resource
  // because the root node begins at offset 0.
  static void PadTo4(std::vector<BYTE>& out) {
    while (out.size() % 4 != 0) out.push_back(0);
  }

  // Writes a node's head, key and value; its length is set by EndVersionNode
  // once the children are written.
  static size_t BeginVersionNode(std::vector<BYTE>& out, std::u16string_view key, const std::vector<BYTE>& value,
                                 WORD valueLength, WORD type) {
    // Padding goes in before the start is taken, so it counts toward the parent's length but not
    // toward that of the sibling before it.
    PadTo4(out);
    const size_t start = out.size();
    // Placeholder for the node's length, which is unknown until the children are written.
    PutWord(out, 0);
    PutWord(out, valueLength);
    PutWord(out, type);
    for (char16_t unit : key) PutWord(out, unit);
    PutWord(out, 0);
    // The value must start on a 4-byte boundary. For the root, 6 bytes of head, 15 key units and
    // the null make 38 bytes, padded to 40.
    PadTo4(out);
    out.insert(out.end(), value.begin(), value.end());
    return start;
  }

  static void EndVersionNode(std::vector<BYTE>& out, size_t start, const SourcePos& pos) {
    // Covers head, key, value and all children, but no padding after the last of them. The field
    // is 16 bits wide, hence the limit.
    const size_t length = out.size() - start;
    if (length > 0xFFFF) throw RcError(pos, "version block is longer than 65535 bytes");
    out[start] = static_cast<BYTE>(length & 0xFF);
    out[start + 1] = static_cast<BYTE>(length >> 8);
  }

  // BEGIN, then BLOCK and VALUE statements, then END.
  void VersionChildren(std::vector<BYTE>& out, int depth) {
    constexpr int kMostDepth = 8;
    const Token begin = m_lex.Peek();
    ExpectBegin();
    // Bounds the recursion, so a deeply nested script gives an error and does not exhaust the
    // stack. The root's own block counts as depth 1.
    if (depth > kMostDepth) Fail(begin, "version blocks are nested too deep");
    while (!AtEnd() && m_lex.Peek().kind != TokenKind::End) {
      const Token word = m_lex.Next();
      if (word.IsKeyword("BLOCK")) {
        const std::u16string key = StringValue("the block's name");
        // A block has no value of its own: length 0, type 1, and its children follow the key
        // directly.
        const size_t start = BeginVersionNode(out, key, {}, 0, 1);
        VersionChildren(out, depth + 1);
        EndVersionNode(out, start, word.pos);
      } else if (word.IsKeyword("VALUE")) {
        const std::u16string key = StringValue("the value's name");
        std::vector<BYTE> value;
        WORD length = 0;
        // The value is parsed before the node is begun, because the node's head already contains
        // the value's length and type.
        const WORD type = VersionValue(value, length);
        const size_t start = BeginVersionNode(out, key, value, length, type);
        EndVersionNode(out, start, word.pos);
      } else {
        Fail(word, "expected BLOCK, VALUE or END but found " + Describe(word));
      }
    }
    ExpectEnd(begin);
  }

  // A value's data: text (type 1, its length in characters with the closing
  // null) or numbers (type 0, words or, with an L suffix, double words; the
  // length in bytes). The two kinds do not mix.
  WORD VersionValue(std::vector<BYTE>& value, WORD& length) {
    bool text = false;
    bool numbers = false;
    // Each item, including the first, needs a comma before it. A VALUE with only a name therefore
    // gets an empty value of type 0 and length 0.
    while (Accept(",")) {
      const SourcePos itemPos = m_lex.Peek().pos;
      if (m_lex.Peek().kind == TokenKind::String) {
        text = true;
        for (char16_t unit : StringValue("text")) PutWord(value, unit);
      } else {
        numbers = true;
        const ExprValue number = EvaluateExpression(m_lex, false);
        if (number.isLong) {
          PutDword(value, static_cast<uint32_t>(number.value));
        } else {
          if (number.value < -32768 || number.value > 0xFFFF)
            throw RcError(itemPos, "data value " + std::to_string(number.value) + " needs an L suffix");
          PutWord(value, static_cast<uint32_t>(number.value));
        }
      }
      if (text && numbers) throw RcError(itemPos, "a version value mixes text and numbers");
    }
    // One null closes the whole text, so strings separated by commas run together: "a", "b" is
    // stored as "ab" and a null, with length 3.
    if (text) PutWord(value, 0);
    // Text "1.0" takes 8 bytes and has length 4, its units with the null. The two numbers 0x409,
    // 1200 take 4 bytes and also have length 4, this time counted in bytes.
    const size_t size = text ? value.size() / 2 : value.size();
    if (size > 0xFFFF) throw RcError(m_lex.Peek().pos, "version value is too long");
    length = static_cast<WORD>(size);
    return text ? 1 : 0;
  }

  void Bitmap(const ResKey& name, const SourcePos& pos) {
    // Only memory words may stand before the file name here, so a bitmap takes the script's
    // current language. Icons work the same way.
    WORD language = m_language;
    SkipMemoryOptions();
    const Token file = m_lex.Next();
    if (file.kind != TokenKind::String) Fail(file, "expected the bitmap's file name but found " + Describe(file));
    std::vector<BYTE> bytes = ReadFile(file.narrow, file.pos);
    // A BITMAP resource is the file without its 14-byte file header.
    if (bytes.size() < 14 + 12 || bytes[0] != 'B' || bytes[1] != 'M')
      Fail(file, "'" + file.narrow + "' is no bitmap file");
    // The info header begins with its own size. The minimum of 14 + 12 bytes checked above makes
    // these four bytes readable.
    const uint32_t infoSize = ReadLe(bytes, 14, 4);
    if (infoSize < 12 || 14 + infoSize > bytes.size()) Fail(file, "'" + file.narrow + "' has a broken bitmap header");
    bytes.erase(bytes.begin(), bytes.begin() + 14);
    Add(ResKey::Id(kRtBitmap), name, language, std::move(bytes), pos);
  }

  void Icon(const ResKey& name, const SourcePos& pos) {
    WORD language = m_language;
    SkipMemoryOptions();
    const Token file = m_lex.Next();
    if (file.kind != TokenKind::String) Fail(file, "expected the icon's file name but found " + Describe(file));
    const std::vector<BYTE> bytes = ReadFile(file.narrow, file.pos);
    // An icon file: reserved 0, type 1, count, then 16-byte entries.
    if (bytes.size() < 6 || ReadLe(bytes, 0, 2) != 0 || ReadLe(bytes, 2, 2) != 1 || ReadLe(bytes, 4, 2) == 0)
      Fail(file, "'" + file.narrow + "' is no icon file");
    const uint32_t count = ReadLe(bytes, 4, 2);
    // The whole entry table must be present before the loop indexes into it: two images need 6 + 2
    // * 16 = 38 bytes.
    if (bytes.size() < 6 + size_t{count} * 16) Fail(file, "'" + file.narrow + "' is cut short");
    std::vector<BYTE> group;
    PutWord(group, 0);
    PutWord(group, 1);
    PutWord(group, count);
    for (uint32_t i = 0; i < count; ++i) {
      const size_t entry = 6 + size_t{i} * 16;
      const uint32_t size = ReadLe(bytes, entry + 8, 4);
      const uint32_t offset = ReadLe(bytes, entry + 12, 4);
      // The sum is formed in 64 bits because in 32 bits it could wrap: offset 0xFFFFFFF0 plus size
      // 0x20 would become 0x10 and pass. The ranges copied below rely on this check.
      if (uint64_t{offset} + size > bytes.size() || size == 0) Fail(file, "'" + file.narrow + "' is cut short");
      // Images of every icon in the script share one type, so their ids come from one running
      // counter and do not restart with each icon.
      const WORD imageId = m_nextIconId++;
      Add(ResKey::Id(kRtIcon), ResKey::Id(imageId), language,
          std::vector<BYTE>(bytes.begin() + offset, bytes.begin() + offset + size), pos);
      // The group entry: the file entry's first 12 bytes and the image's id.
      group.insert(group.end(), bytes.begin() + static_cast<std::ptrdiff_t>(entry),
                   bytes.begin() + static_cast<std::ptrdiff_t>(entry + 12));
      // The 2-byte id takes the place of the file entry's 4-byte offset, so a group entry is 14
      // bytes long where a file entry is 16. A loader uses this id to find the image.
      PutWord(group, imageId);
    }
    Add(ResKey::Id(kRtGroupIcon), name, language, std::move(group), pos);
  }

  // A quoted string is kept as text and anything else must be a number from 0 to 65535. For an
  // ICON control, the number is how the script refers to an icon resource by id.
  pal::dlg::SzOrOrd NameOrOrdinal(const char* what) {
    if (m_lex.Peek().kind == TokenKind::String) return pal::dlg::SzOrOrd::Text(StringValue(what));
    return pal::dlg::SzOrOrd::Ordinal(Id16(what));
  }

  void Dialog(const ResKey& name, const SourcePos& pos) {
    pal::dlg::DialogTemplate dialog;
    WORD language = m_language;
    SkipMemoryOptions();
    dialog.x = Coordinate();
    ExpectComma();
    dialog.y = Coordinate();
    ExpectComma();
    dialog.cx = Coordinate();
    ExpectComma();
    dialog.cy = Coordinate();
    if (Accept(",")) dialog.helpId = Unsigned32("help id");

    bool styleGiven = false;
    bool captionGiven = false;
    bool fontGiven = false;
    // The options may come in any order, and when one is repeated the later one wins.
    for (;;) {
      const Token& option = m_lex.Peek();
      if (option.IsKeyword("STYLE")) {
        m_lex.Next();
        dialog.style = Style(0);
        styleGiven = true;
      } else if (option.IsKeyword("EXSTYLE")) {
        m_lex.Next();
        dialog.exStyle = Style(0);
      } else if (option.IsKeyword("CAPTION")) {
        m_lex.Next();
        dialog.title = StringValue("the caption");
        captionGiven = true;
      } else if (option.IsKeyword("FONT")) {
        m_lex.Next();
        dialog.pointSize = Id16("point size");
        ExpectComma();
        dialog.typeface = StringValue("the typeface");
        // Weight, italic flag and character set are optional, but each can be given only after the
        // one before it. Those left out keep the template's initial values.
        if (Accept(",")) {
          dialog.weight = Id16("weight");
          if (Accept(",")) {
            dialog.italic = static_cast<BYTE>(Id16("italic flag") != 0);
            if (Accept(",")) dialog.charset = static_cast<BYTE>(Id16("character set"));
          }
        }
        fontGiven = true;
      } else if (option.IsKeyword("CLASS")) {
        m_lex.Next();
        dialog.windowClass = NameOrOrdinal("the class");
      } else if (option.IsKeyword("MENU")) {
        m_lex.Next();
        if (m_lex.Peek().kind == TokenKind::Identifier) {
          const Token menu = m_lex.Next();
          // An unquoted menu name passes through ResKey::Name, just as Name() does for unquoted
          // resource names, so both get the same form.
          dialog.menu = pal::dlg::SzOrOrd::Text(ResKey::Name(pal::utf::ToUtf16(std::string_view(menu.text))).name);
        } else {
          dialog.menu = NameOrOrdinal("the menu");
        }
      } else if (!ResourceOption(language)) {
        break;
      }
    }
    // The style is completed only after all options are read. STYLE assigns its value afresh, so
    // bits added while reading CAPTION or FONT would be lost if STYLE came later.
    if (!styleGiven) dialog.style = kWsPopup | kWsBorder | kWsSysMenu;
    if (captionGiven) dialog.style |= kWsCaption;
    // This bit tells the dialog manager that font data follows the title in the template.
    if (fontGiven) dialog.style |= pal::dlg::kDsSetFont;

    const Token begin = m_lex.Peek();
    ExpectBegin();
    while (!AtEnd() && m_lex.Peek().kind != TokenKind::End) dialog.items.push_back(Control());
    ExpectEnd(begin);
    // The template stores the number of controls in a 16-bit field.
    if (dialog.items.size() > 0xFFFF) Fail(begin, "too many controls");
    Add(ResKey::Id(kRtDialog), name, language, pal::dlg::WriteDialogTemplateEx(dialog), pos);
  }

  // Reads one control statement. The keyword's row in kControls supplies class and default style,
  // and its form decides which arguments follow and in what order.
  pal::dlg::DialogItem Control() {
    const Token keyword = m_lex.Next();
    const ControlKind* kind = nullptr;
    for (const ControlKind& candidate : kControls)
      if (keyword.IsKeyword(candidate.keyword)) kind = &candidate;
    if (!kind) Fail(keyword, "expected a control statement but found " + Describe(keyword));

    pal::dlg::DialogItem item;
    item.style = kWsChild | kWsVisible | kind->style;
    item.windowClass = pal::dlg::SzOrOrd::Ordinal(kind->windowClass);
    if (kind->form != ControlForm::NoText) {
      item.title = NameOrOrdinal("the control's text");
      ExpectComma();
    }
    item.id = Unsigned32("control id");
    ExpectComma();
    // CONTROL puts class and style before the coordinates, so its style is mandatory. The other
    // forms take an optional style after the size.
    if (kind->form == ControlForm::Generic) {
      item.windowClass = ControlClass();
      ExpectComma();
      item.style = Style(kWsChild | kWsVisible);
      ExpectComma();
    }
    item.x = Coordinate();
    ExpectComma();
    item.y = Coordinate();
    if (kind->form == ControlForm::Icon) {
      // The size of an icon control is optional.
      if (Accept(",")) {
        item.cx = Coordinate();
        ExpectComma();
        item.cy = Coordinate();
        if (Accept(",")) {
          item.style = Style(item.style);
          if (Accept(",")) item.exStyle = Style(0);
        }
      }
      // Icon controls end here, after at most an extended style; they take no help id.
      return item;
    }
    ExpectComma();
    item.cx = Coordinate();
    ExpectComma();
    item.cy = Coordinate();
    if (kind->form == ControlForm::Generic) {
      if (Accept(",")) {
        item.exStyle = Style(0);
        if (Accept(",")) item.helpId = Unsigned32("help id");
      }
      return item;
    }
    if (Accept(",")) {
      // Starts from the style built so far, so an argument such as "NOT WS_TABSTOP" can remove a
      // default bit.
      item.style = Style(item.style);
      if (Accept(",")) {
        item.exStyle = Style(0);
        if (Accept(",")) item.helpId = Unsigned32("help id");
      }
    }
    return item;
  }

  pal::dlg::SzOrOrd ControlClass() {
    const Token& token = m_lex.Peek();
    if (token.kind == TokenKind::Identifier) {
      const Token word = m_lex.Next();
      for (const ClassName& known : kClassNames)
        if (word.IsKeyword(known.name)) return pal::dlg::SzOrOrd::Ordinal(known.ordinal);
      // A bare word has to be one of the predefined classes. A custom class must be quoted, and is
      // then kept as text.
      Fail(word, "unknown control class '" + word.text + "'");
    }
    if (token.kind == TokenKind::String) {
      std::u16string name = StringValue("the control's class");
      // The predefined classes are stored as their ordinals, as the platform's
      // compiler does.
      const std::string utf8 = pal::utf::ToUtf8(std::u16string_view(name));
      // IsKeyword() works on tokens, so the string is wrapped in one. Quoted class names are
      // thereby matched by the same rule as bare words.
      Token probe;
      probe.kind = TokenKind::Identifier;
      probe.text = utf8;
      for (const ClassName& known : kClassNames)
        if (probe.IsKeyword(known.name)) return pal::dlg::SzOrOrd::Ordinal(known.ordinal);
      return pal::dlg::SzOrOrd::Text(std::move(name));
    }
    return pal::dlg::SzOrOrd::Ordinal(Id16("control class"));
  }

  // String blocks: block (id / 16) + 1 holds ids 16 * (block - 1) to
  // 16 * block - 1, each a unit count and the units, absent ones empty.
  void EmitStrings() {
    // Keyed by language and block number, so strings of different languages never share a block.
    // New blocks start with sixteen null pointers, which mark absent ids.
    std::map<std::pair<WORD, WORD>, std::array<const StringEntry*, 16>> blocks;
    for (const auto& [key, entry] : m_strings) {
      const auto [language, id] = key;
      // Id 100 goes to block 100 / 16 + 1 = 7, slot 100 % 16 = 4. The highest id, 65535, lands in
      // block 4096, so the cast loses nothing.
      auto& block = blocks[{language, static_cast<WORD>(id / 16 + 1)}];
      // The optional is filled, since StringTable() either fills a slot it creates or throws. The
      // pointers stay valid because m_strings does not change from here on.
      block[id % 16] = &*entry;
    }
    for (const auto& [key, block] : blocks) {
      std::vector<BYTE> data;
      SourcePos pos;
      for (const StringEntry* entry : block) {
        if (!entry) {
          // Readers find a string by stepping over the counts of those before it, so all sixteen
          // slots must be written. A block holding only "Hi" takes 15 zero words plus 3 words for
          // the string, 36 bytes in all. An empty string looks the same as an absent one.
          PutWord(data, 0);
          continue;
        }
        if (entry->text.size() > 0xFFFF) throw RcError(entry->pos, "string is longer than 65535 units");
        // A block can fail as a whole in Add(), for example against a resource of type 6 that the
        // script wrote itself; the error then points at the block's last string.
        pos = entry->pos;
        PutWord(data, static_cast<uint32_t>(entry->text.size()));
        for (char16_t unit : entry->text) PutWord(data, unit);
      }
      Add(ResKey::Id(kRtString), ResKey::Id(key.second), key.first, std::move(data), pos);
    }
  }

  RcLexer m_lex;
  pal::res::ResFileWriter m_writer;
  // Copied at the start of each resource, so an option inside a resource can override it locally.
  WORD m_language = kDefaultLanguage;
  // Starts at 1, the lowest id that Name() accepts for a resource.
  WORD m_nextIconId = 1;
  // Strings by language and id, collected from every STRINGTABLE until EmitStrings() turns them
  // into blocks.
  std::map<std::pair<WORD, WORD>, std::optional<StringEntry>> m_strings;
};

}  // namespace

// Builds a fresh compiler for each call, so no strings, language or icon ids carry over between
// scripts. An RcError from any statement passes through to the caller.
CompileResult CompileResourceScript(const std::string& path, const CompileOptions& options) {
  Compiler compiler(path, options);
  return compiler.Run();
}

}  // namespace otrc
