/*
 * Reads a resource script and the files it includes, preprocesses it in the same pass and hands it
 * out as tokens. RawToken takes tokens from the innermost open source and sends each line that
 * starts with "#" to Directive, which updates the macros and conditions or opens another source.
 * Produce expands names through Expand and queues the result in m_pending, from which Peek and
 * Next serve the caller. The expression functions read from a TokenStream, so the same grammar
 * works on the script itself and on the token list of an #if. Bad input ends in a thrown RcError
 * that carries file and line.
 */
#include "tools/otrc/RcLexer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pal/base/utf.h"
#include "tools/otrc/RcConstants.h"

namespace fs = std::filesystem;

namespace otrc {

namespace {

// The main script counts as one of these, so 31 includes can nest below it. A file that includes
// itself without a guard stops here.
constexpr int kMaxIncludeDepth = 32;
// Limits chains of different macros. A macro that names itself is already stopped by the active
// set in Expand.
constexpr int kMaxExpansionDepth = 64;
// Macros that expand one another can double at every level; one use of a
// macro gives at most this many tokens.
constexpr size_t kMaxExpansionTokens = 1 << 16;
// Parentheses an expression may nest (far beyond any script's need; the
// evaluator recurses for each).
constexpr int kMaxExpressionDepth = 256;

// Counts the parentheses an expression has opened, on this thread.
thread_local int t_expressionDepth = 0;

// Holds one level of parentheses for as long as the object lives, so the count also falls back
// when an exception leaves the expression.
class ExpressionDepth {
 public:
  explicit ExpressionDepth(const SourcePos& pos) {
    if (++t_expressionDepth > kMaxExpressionDepth) {
      // The destructor does not run when the constructor throws, so the increment is taken back
      // here. Otherwise the thread would keep one level too many for later expressions.
      --t_expressionDepth;
      throw RcError(pos, "expression nested too deeply");
    }
  }
  ~ExpressionDepth() { --t_expressionDepth; }
  ExpressionDepth(const ExpressionDepth&) = delete;
  ExpressionDepth& operator=(const ExpressionDepth&) = delete;
};

// Headers of the platform that scripts include for the Win32 constants.
constexpr const char* kSystemHeaders[] = {"windows.h", "winres.h", "winresrc.h", "winuser.h",
                                          "commctrl.h", "winnt.h",  "winver.h",   "afxres.h"};

// The lambda takes unsigned char because tolower does not accept the negative values that a signed
// char gives for bytes above 0x7F.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Compares the whole name without regard to case: "Windows.h" matches, "sub/windows.h" does not.
bool IsSystemHeader(const std::string& name) {
  const std::string lower = Lower(name);
  return std::any_of(std::begin(kSystemHeaders), std::end(kSystemHeaders),
                     [&](const char* header) { return lower == header; });
}

bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Gives -1 for a character that is no hexadecimal digit. ScanNumber uses it for decimal numbers
// too and rejects digits that reach the base.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a string literal whose opening quote is at `pos`.
void ScanString(std::string_view text, size_t& pos, const SourcePos& where, bool wide, Token& token) {
  // On return `pos` is just past the closing quote, and the token holds the value in both narrow
  // and wide form, whichever way it was written.
  ++pos;  // the opening quote
  std::string bytes;        // narrow value
  std::u16string units;     // wide value
  // Plain characters gather here so that a character of several UTF-8 bytes is converted whole and
  // not byte by byte.
  std::string run;          // source text not yet converted (wide literals)
  auto flush = [&] {
    units += pal::utf::ToUtf16(std::string_view(run));
    run.clear();
  };
  // Adds one escaped value. In a wide literal the gathered text must be flushed first, or the
  // escape would land ahead of the characters before it. Values are cut to the unit's size: octal
  // \777 is 511, which becomes 0xFF in a narrow string and stays 0x1FF in a wide one.
  auto addUnit = [&](uint32_t value) {
    if (wide) {
      flush();
      units += static_cast<char16_t>(value & 0xFFFF);
    } else {
      bytes += static_cast<char>(value & 0xFF);
    }
  };
  for (;;) {
    if (pos >= text.size() || text[pos] == '\n') throw RcError(where, "string is not terminated on its line");
    const char c = text[pos];
    if (c == '"') {
      // A doubled quote stands for one quote inside the string.
      if (pos + 1 < text.size() && text[pos + 1] == '"') {
        addUnit('"');
        pos += 2;
        continue;
      }
      ++pos;
      break;
    }
    if (c != '\\') {
      (wide ? run : bytes) += c;
      ++pos;
      continue;
    }
    ++pos;
    if (pos >= text.size()) throw RcError(where, "string is not terminated on its line");
    const char e = text[pos++];
    switch (e) {
      case 'n': addUnit('\n'); break;
      case 't': addUnit('\t'); break;
      case 'r': addUnit('\r'); break;
      case 'a': addUnit('\a'); break;
      case 'b': addUnit('\b'); break;
      case 'f': addUnit('\f'); break;
      case 'v': addUnit('\v'); break;
      case '\\': addUnit('\\'); break;
      case '"': addUnit('"'); break;
      case '\'': addUnit('\''); break;
      case '?': addUnit('?'); break;
      case 'x': case 'X': {
        uint32_t value = 0;
        int digits = 0;
        // The limit decides where the escape ends: narrow "\x414" is the byte 0x41 followed by the
        // character 4, while L"\x0414" is a single unit.
        const int maxDigits = wide ? 4 : 2;
        while (digits < maxDigits && pos < text.size() && HexValue(text[pos]) >= 0) {
          value = value * 16 + static_cast<uint32_t>(HexValue(text[pos++]));
          ++digits;
        }
        if (digits == 0) throw RcError(where, "\\x in a string needs hexadecimal digits");
        addUnit(value);
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          // The switch has already read the first digit, so the loop adds at most two more: \101
          // gives 1, then 8, then 65.
          uint32_t value = static_cast<uint32_t>(e - '0');
          for (int digits = 1; digits < 3 && pos < text.size() && text[pos] >= '0' && text[pos] <= '7'; ++digits)
            value = value * 8 + static_cast<uint32_t>(text[pos++] - '0');
          addUnit(value);
        } else {
          // A path with single backslashes can end here: "res\icon.ico" fails on \i and has to be
          // written with "\\".
          throw RcError(where, std::string("unknown escape \\") + e + " in a string");
        }
    }
  }
  token.kind = TokenKind::String;
  token.wideLiteral = wide;
  if (wide) {
    // Converts the text after the last escape, which is still waiting in `run`.
    flush();
    token.wide = units;
    token.narrow = pal::utf::ToUtf8(std::u16string_view(units));
  } else {
    token.narrow = bytes;
    // The bytes are converted together, so escapes can spell a UTF-8 sequence: "\xC3\xA9" becomes
    // the one unit 0x00E9.
    token.wide = pal::utf::ToUtf16(std::string_view(bytes));
  }
}

void ScanNumber(std::string_view text, size_t& pos, const SourcePos& where, Token& token) {
  // Takes the whole run of letters, digits and underscores, so "12abc" is reported as one
  // malformed number and not split into a number and a name.
  const size_t start = pos;
  while (pos < text.size() && IsIdentChar(text[pos])) ++pos;
  std::string literal(text.substr(start, pos - start));
  token.kind = TokenKind::Number;
  // Keeps the spelling with its suffixes for error messages; only `literal` is shortened below.
  token.text = literal;
  // Suffixes: L (a 32-bit value in data blocks) and U.
  while (!literal.empty() && (literal.back() == 'L' || literal.back() == 'l' || literal.back() == 'U' ||
                              literal.back() == 'u')) {
    // Suffixes come off from the end in any order: 0x10UL loses L, then U, leaving 0x10 with
    // isLong set. 10U leaves isLong unset.
    if (literal.back() == 'L' || literal.back() == 'l') token.isLong = true;
    literal.pop_back();
  }
  uint64_t value = 0;
  size_t i = 0;
  int base = 10;
  // A bare "0x" is too short to count as hexadecimal and fails below on the x. A leading zero
  // alone does not change the base: 010 is ten.
  if (literal.size() > 2 && literal[0] == '0' && (literal[1] == 'x' || literal[1] == 'X')) {
    base = 16;
    i = 2;
  }
  if (i >= literal.size()) throw RcError(where, "malformed number '" + token.text + "'");
  for (; i < literal.size(); ++i) {
    const int digit = HexValue(literal[i]);
    if (digit < 0 || digit >= base) throw RcError(where, "malformed number '" + token.text + "'");
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    // Tested after each digit, so the 64-bit value cannot wrap before the test sees it. 4294967295
    // passes and 4294967296 does not.
    if (value > 0xFFFFFFFFull) throw RcError(where, "number '" + token.text + "' does not fit in 32 bits");
  }
  token.number = static_cast<uint32_t>(value);
}

// Plays back a token list made beforehand; Directive uses it to run an #if line through the
// evaluator. Past the last token, Peek and Next keep returning an end token at the given position.
class VectorStream : public TokenStream {
 public:
  explicit VectorStream(std::vector<Token> tokens, SourcePos end) : m_tokens(std::move(tokens)) {
    m_end.pos = std::move(end);
  }
  const Token& Peek() override { return m_index < m_tokens.size() ? m_tokens[m_index] : m_end; }
  Token Next() override { return m_index < m_tokens.size() ? m_tokens[m_index++] : m_end; }

 private:
  std::vector<Token> m_tokens;
  size_t m_index = 0;
  Token m_end;
};

// Binary operators by precedence, lowest first.
struct BinaryLevel {
  std::vector<std::string> operators;
};
// A row's index is its precedence level, from 0 for "||" to 9 for "*", "/" and "%".
// EvaluateBitOperand names level 3 by number, so a row added or removed before "^" means changing
// it there too.
const std::vector<BinaryLevel>& Levels() {
  static const std::vector<BinaryLevel> levels = {
      {{"||"}}, {{"&&"}}, {{"|"}}, {{"^"}}, {{"&"}}, {{"==", "!="}}, {{"<", ">", "<=", ">="}},
      {{"<<", ">>"}}, {{"+", "-"}}, {{"*", "/", "%"}},
  };
  return levels;
}

ExprValue Apply(const std::string& op, ExprValue a, ExprValue b, const SourcePos& pos) {
  // One long operand makes the result long.
  ExprValue r{0, a.isLong || b.isLong};
  // Bitwise operators and shifts work on the 32-bit patterns, while comparisons and arithmetic use
  // the signed 64-bit values. So -1 >> 28 shifts in zeros and gives 15. Shift counts are taken
  // modulo 32, which makes 1 << 33 equal 2.
  const auto ua = static_cast<uint32_t>(a.value);
  const auto ub = static_cast<uint32_t>(b.value);
  if (op == "||") r.value = (a.value != 0 || b.value != 0);
  else if (op == "&&") r.value = (a.value != 0 && b.value != 0);
  else if (op == "|") r.value = ua | ub;
  else if (op == "^") r.value = ua ^ ub;
  else if (op == "&") r.value = ua & ub;
  else if (op == "==") r.value = a.value == b.value;
  else if (op == "!=") r.value = a.value != b.value;
  else if (op == "<") r.value = a.value < b.value;
  else if (op == ">") r.value = a.value > b.value;
  else if (op == "<=") r.value = a.value <= b.value;
  else if (op == ">=") r.value = a.value >= b.value;
  else if (op == "<<") r.value = static_cast<uint32_t>(ua << (ub & 31));
  else if (op == ">>") r.value = ua >> (ub & 31);
  else if (op == "+") r.value = a.value + b.value;
  else if (op == "-") r.value = a.value - b.value;
  else if (op == "*") r.value = a.value * b.value;
  else {
    // Only "/" and "%" are left here. The 64-bit division lets -2147483648 / -1 give 2147483648,
    // which the line after it wraps back to -2147483648; in 32 bits that division would be
    // undefined.
    if (b.value == 0) throw RcError(pos, "division by zero");
    r.value = op == "/" ? a.value / b.value : a.value % b.value;
  }
  // Values are 32-bit, as the compiler of the platform keeps them.
  r.value = static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(r.value)));
  return r;
}

// Reads operands one level tighter and joins them with this level's operators. In 2 + 3 * 4 the
// "+" level asks the next one for its right side, gets 12 and returns 14. The loop makes operators
// group from the left: 10 - 4 - 3 is 6, then 3.
ExprValue EvaluateLevel(TokenStream& tokens, bool unknownIsZero, size_t level) {
  if (level >= Levels().size()) return EvaluateUnary(tokens, unknownIsZero);
  ExprValue left = EvaluateLevel(tokens, unknownIsZero, level + 1);
  for (;;) {
    const Token& next = tokens.Peek();
    if (next.kind != TokenKind::Punct) return left;
    const auto& ops = Levels()[level].operators;
    // An operator of another level stays in the stream, for the looser level that called or for
    // whoever asked for the expression.
    if (std::find(ops.begin(), ops.end(), next.text) == ops.end()) return left;
    const Token op = tokens.Next();
    const ExprValue right = EvaluateLevel(tokens, unknownIsZero, level + 1);
    left = Apply(op.text, left, right, op.pos);
  }
}

// Strings are named by kind because ScanString fills in their values but not `text`.
std::string Describe(const Token& token) {
  switch (token.kind) {
    case TokenKind::End: return "the end of the file";
    case TokenKind::String: return "a string";
    default: return "'" + token.text + "'";
  }
}

}  // namespace

// what() reads like "app.rc(12): error: message"; the position and the bare message are kept as
// well for callers that want them apart.
RcError::RcError(const SourcePos& pos, const std::string& message)
    : std::runtime_error(pos.file + "(" + std::to_string(pos.line) + "): error: " + message),
      m_pos(pos),
      m_message(message) {}

// Ignores case, unlike macro lookup, which compares names exactly. A quoted string with the same
// letters is no keyword.
bool Token::IsKeyword(const char* word) const {
  if (kind != TokenKind::Identifier) return false;
  const std::string_view w(word);
  if (text.size() != w.size()) return false;
  for (size_t i = 0; i < w.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(w[i])))
      return false;
  return true;
}

// Stops at the first token that cannot continue the expression and leaves it unread, so the caller
// must check what follows.
ExprValue EvaluateExpression(TokenStream& tokens, bool unknownIsZero) {
  return EvaluateLevel(tokens, unknownIsZero, 0);
}

// Leaves "|", "&&" and "||" to the caller: from A ^ B | C it reads A ^ B and stops before the "|".
ExprValue EvaluateBitOperand(TokenStream& tokens, bool unknownIsZero) {
  return EvaluateLevel(tokens, unknownIsZero, 3);  // "^" and tighter
}

ExprValue EvaluateUnary(TokenStream& tokens, bool unknownIsZero) {
  // Brings a result back to a signed 32-bit value: the pattern 0xFFFFFFFF that ~0 gives becomes
  // -1.
  auto wrap = [](int64_t v) { return static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v))); };
  // Prefix operators are gathered first and applied innermost first, so a
  // long run of them costs no stack.
  std::string prefixes;
  Token token = tokens.Next();
  for (;;) {
    if (token.IsPunct("-")) prefixes.push_back('-');
    else if (token.IsPunct("~") || token.IsKeyword("NOT")) prefixes.push_back('~');
    else if (token.IsPunct("!")) prefixes.push_back('!');
    else if (!token.IsPunct("+")) break;
    token = tokens.Next();
  }
  ExprValue v;
  if (token.kind == TokenKind::Number) {
    v = ExprValue{static_cast<int64_t>(token.number), token.isLong};
  } else if (token.IsPunct("(")) {
    // Lives until the end of this branch and so covers the whole inner expression. Parentheses are
    // the only way back into EvaluateExpression, so this limit bounds the recursion.
    const ExpressionDepth depth(token.pos);
    v = EvaluateExpression(tokens, unknownIsZero);
    const Token close = tokens.Next();
    if (!close.IsPunct(")")) throw RcError(close.pos, "expected ')' but found " + Describe(close));
  } else if (token.kind == TokenKind::Identifier) {
    // With unknownIsZero, as #if uses it, an undefined name passes and `v` keeps its default.
    // Without it the name is an error.
    if (!unknownIsZero) throw RcError(token.pos, "'" + token.text + "' is not defined");
  } else {
    throw RcError(token.pos, "expected a number but found " + Describe(token));
  }
  // For -~5 the list holds "-" then "~". Read from the back, ~5 gives -6 and the minus turns that
  // into 6.
  for (auto op = prefixes.rbegin(); op != prefixes.rend(); ++op) {
    if (*op == '-') v.value = wrap(-v.value);
    else if (*op == '~') v.value = wrap(~static_cast<uint32_t>(v.value));
    else v.value = v.value == 0;
  }
  return v;
}

// Returns false only when nothing but blanks remains. Otherwise it fills in the token and moves
// `pos` past it, or throws.
bool ScanToken(std::string_view text, size_t& pos, const SourcePos& where, Token& token) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\f'))
    ++pos;
  if (pos >= text.size()) return false;
  // TokenizeLine passes the same token again and again; without the reset, a flag such as isLong
  // would carry over to the next one.
  token = Token{};
  token.pos = where;
  const char c = text[pos];
  // Must come before the identifier test, or L"text" would be read as a name L followed by a
  // narrow string.
  if ((c == 'L' || c == 'l') && pos + 1 < text.size() && text[pos + 1] == '"') {
    ++pos;
    ScanString(text, pos, where, true, token);
    return true;
  }
  if (c == '"') {
    ScanString(text, pos, where, false, token);
    return true;
  }
  if (IsIdentStart(c)) {
    const size_t start = pos;
    while (pos < text.size() && IsIdentChar(text[pos])) ++pos;
    token.kind = TokenKind::Identifier;
    token.text = std::string(text.substr(start, pos - start));
    return true;
  }
  if (std::isdigit(static_cast<unsigned char>(c))) {
    ScanNumber(text, pos, where, token);
    return true;
  }
  // Tried before the single characters, or "<<" would come out as two "<" tokens.
  static constexpr const char* kTwoChar[] = {"<<", ">>", "<=", ">=", "==", "!=", "&&", "||"};
  for (const char* op : kTwoChar) {
    if (text.compare(pos, 2, op) == 0) {
      token.kind = TokenKind::Punct;
      token.text = op;
      pos += 2;
      return true;
    }
  }
  if (std::string_view("{}(),|&^~!+-*/%<>=").find(c) != std::string_view::npos) {
    token.kind = TokenKind::Punct;
    token.text = std::string(1, c);
    ++pos;
    return true;
  }
  // Characters such as "." and ";" end here, so a file name like app.ico has to be quoted.
  throw RcError(where, std::string("unexpected character '") + c + "'");
}

// One open script or header.
struct RcLexer::Source {
  std::string path;
  // Empty when the path has no folder part; names are then looked up relative to the working
  // directory.
  std::string folder;
  std::string text;
  size_t pos = 0;
  int line = 1;
  // Stays true across blanks and comments, so a "#" after them still starts a directive. The first
  // token on the line clears it.
  bool atLineStart = true;
  size_t conditionDepth = 0;  // open conditions when the file was entered
  // End of the line that `pos` is on, once found (a long line is searched
  // once, not once a token).
  size_t lineEnd = 0;
  bool lineEndKnown = false;
};

RcLexer::RcLexer(const std::string& path, Options options) : m_options(std::move(options)) {
  // Runs before the script is opened, so its conditions see these macros and the system constants
  // do not replace them.
  for (const auto& [name, value] : m_options.defines) Define(name, value, SourcePos{"<command line>", 0});
  Open(path, SourcePos{path, 0});
}

// Defined here because Source is complete only in this file, and destroying the owned sources
// needs the complete type.
RcLexer::~RcLexer() = default;

void RcLexer::Open(const std::string& path, const SourcePos& from) {
  if (static_cast<int>(m_sources.size()) >= kMaxIncludeDepth) throw RcError(from, "#include nested too deeply");
  std::error_code ec;
  const std::string canonical = fs::weakly_canonical(path, ec).string();
  // The canonical path lets different spellings of one file match in m_onceFiles. If it cannot be
  // formed, the path as given serves as the key.
  const std::string key = ec ? path : canonical;
  if (m_onceFiles.count(key) != 0) return;
  const fs::file_status status = fs::status(path, ec);
  if (fs::is_directory(status)) throw RcError(from, "'" + path + "' is a folder, not a script");
  // A device or pipe could be read without end.
  if (fs::exists(status) && !fs::is_regular_file(status)) throw RcError(from, "'" + path + "' is not a regular file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw RcError(from, "cannot open '" + path + "'");
  std::ostringstream content;
  content << in.rdbuf();
  auto source = std::make_unique<Source>();
  source->path = path;
  source->folder = fs::path(path).parent_path().string();
  source->text = content.str();
  // A UTF-8 byte order mark is no text of the script.
  if (source->text.compare(0, 3, "\xEF\xBB\xBF") == 0) source->pos = 3;
  source->conditionDepth = m_conditions.size();
  m_dependencies.push_back(key);
  // The new source is now the innermost, so RawToken reads it to its end before the rest of the
  // file that included it.
  m_sources.push_back(std::move(source));
}

// The reference is good only until Next, which moves the token out.
const Token& RcLexer::Peek() {
  if (!m_hasPeeked) {
    m_peeked = Produce();
    m_hasPeeked = true;
  }
  return m_peeked;
}

Token RcLexer::Next() {
  if (m_hasPeeked) {
    m_hasPeeked = false;
    return std::move(m_peeked);
  }
  return Produce();
}

Token RcLexer::Produce() {
  for (;;) {
    // Expanded tokens stand before the rest of the source, so they go out first. They are not
    // expanded again, so a name that Expand left alone cannot loop.
    if (!m_pending.empty()) {
      Token token = std::move(m_pending.front());
      m_pending.pop_front();
      return token;
    }
    Token token;
    if (!RawToken(token)) {
      // Can be asked for again and again; it carries the position of the last token read, for
      // errors about a script that ends too soon.
      Token end;
      end.pos = m_lastPos;
      return end;
    }
    m_lastPos = token.pos;
    if (token.kind != TokenKind::Identifier) return token;
    std::vector<Token> expanded;
    std::set<std::string> active;
    Expand(token, expanded, active, 0);
    // An empty macro adds nothing here, and the loop goes on to the next raw token.
    m_pending.insert(m_pending.end(), expanded.begin(), expanded.end());
  }
}

bool RcLexer::RawToken(Token& token) {
  while (!m_sources.empty()) {
    Source& s = *m_sources.back();
    const std::string& text = s.text;
    // The source is looked up anew on each turn, because the end of a file or an #include changes
    // which one is innermost.
    if (s.pos >= text.size()) {
      // Each file must close the conditions it opened, so none can spill over into the file that
      // included it.
      if (m_conditions.size() != s.conditionDepth)
        throw RcError(SourcePos{s.path, s.line}, "#if without #endif at the end of the file");
      m_sources.pop_back();
      continue;
    }
    const char c = text[s.pos];
    if (c == '\n') {
      ++s.line;
      ++s.pos;
      s.atLineStart = true;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++s.pos;
      continue;
    }
    if (c == '\\' && s.pos + 1 < text.size() && (text[s.pos + 1] == '\n' || text[s.pos + 1] == '\r')) {
      // Skips only the backslash; the line break after it is handled as usual, so the line count
      // stays right.
      ++s.pos;
      continue;
    }
    if (text.compare(s.pos, 2, "//") == 0) {
      while (s.pos < text.size() && text[s.pos] != '\n') ++s.pos;
      continue;
    }
    if (text.compare(s.pos, 2, "/*") == 0) {
      const SourcePos start{s.path, s.line};
      const size_t end = text.find("*/", s.pos + 2);
      if (end == std::string::npos) throw RcError(start, "comment is not closed");
      // Jumping over the comment would miss its line breaks, so they are counted here.
      s.line += static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(s.pos),
                                            text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
      s.pos = end + 2;
      continue;
    }
    if (c == '#' && s.atLineStart) {
      ++s.pos;
      // Called in unread branches too, since nested #if and #endif must still be matched there.
      Directive(s);
      continue;
    }
    s.atLineStart = false;
    // Skipped text never reaches ScanToken, so characters and numbers it would reject do no harm
    // here.
    if (!Active()) {
      // Text in a branch that is not read: skip it, but keep strings whole so
      // that a quoted "//" or "/*" is no comment.
      if (c == '"') {
        ++s.pos;
        while (s.pos < text.size() && text[s.pos] != '"' && text[s.pos] != '\n') ++s.pos;
        if (s.pos < text.size() && text[s.pos] == '"') ++s.pos;
      } else {
        ++s.pos;
      }
      continue;
    }
    // Tokens end at the line's end; the scanner sees the current line only.
    if (!s.lineEndKnown || s.lineEnd < s.pos) {
      s.lineEnd = std::min(text.find('\n', s.pos), text.size());
      s.lineEndKnown = true;
    }
    const size_t lineEnd = s.lineEnd;
    const std::string_view line = std::string_view(text).substr(s.pos, lineEnd - s.pos);
    size_t pos = 0;
    if (!ScanToken(line, pos, SourcePos{s.path, s.line}, token)) {
      s.pos = lineEnd;
      continue;
    }
    // `pos` counts from the start of the view, which begins at s.pos. One token is taken at a
    // time, so a comment right after it is seen on the next turn.
    s.pos += pos;
    return true;
  }
  return false;
}

// Gives each token the same position. Comments are not recognised here; Directive removes them
// before it calls this.
std::vector<Token> RcLexer::TokenizeLine(const std::string& text, const SourcePos& pos) {
  std::vector<Token> tokens;
  size_t at = 0;
  Token token;
  while (ScanToken(text, at, pos, token)) tokens.push_back(token);
  return tokens;
}

void RcLexer::Define(const std::string& name, const std::string& body, const SourcePos& pos) {
  Macro macro;
  macro.body = TokenizeLine(body, pos);
  m_macros[name] = std::move(macro);
}

// Appends the full expansion of a name to `out`. `active` holds the macros being expanded: with A
// as B + 1 and B as A, expanding A gives A + 1, because the inner A is left as a plain name.
void RcLexer::Expand(const Token& identifier, std::vector<Token>& out, std::set<std::string>& active, int depth) {
  const auto it = m_macros.find(identifier.text);
  if (it == m_macros.end() || active.count(identifier.text) != 0) {
    out.push_back(identifier);
    return;
  }
  // Thrown on use and not on definition, so a header may define such macros as long as nothing
  // uses them.
  if (it->second.functionLike)
    throw RcError(identifier.pos, "function-like macro '" + identifier.text + "' is not supported");
  if (depth > kMaxExpansionDepth) throw RcError(identifier.pos, "macro '" + identifier.text + "' expands too deeply");
  if (out.size() > kMaxExpansionTokens)
    throw RcError(identifier.pos, "macro '" + identifier.text + "' expands to too many tokens");
  active.insert(identifier.text);
  for (Token token : it->second.body) {
    // Errors then point to where the macro is used and not to where it was defined.
    token.pos = identifier.pos;
    if (token.kind == TokenKind::Identifier)
      Expand(token, out, active, depth + 1);
    else
      out.push_back(token);
  }
  // Only the current chain blocks a name; a second use beside the first expands again.
  active.erase(identifier.text);
}

std::string RcLexer::FindInclude(const std::string& name, bool system, const SourcePos& pos, bool& isSystemHeader) {
  isSystemHeader = false;
  std::vector<std::string> folders;
  if (!system && !m_sources.empty()) folders.push_back(m_sources.back()->folder);
  folders.insert(folders.end(), m_options.includeDirs.begin(), m_options.includeDirs.end());
  // A system header in angle brackets gets the built-in constants at once, even if an include
  // folder holds such a file. In quotes, a file found in the folders wins and the built-in
  // constants are the fallback below.
  if (system && IsSystemHeader(name)) {
    isSystemHeader = true;
    return {};
  }
  for (const std::string& folder : folders) {
    const fs::path candidate = folder.empty() ? fs::path(name) : fs::path(folder) / name;
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
  }
  if (IsSystemHeader(name)) {
    isSystemHeader = true;
    return {};
  }
  throw RcError(pos, "cannot open include file '" + name + "'");
}

std::string RcLexer::ResolveFile(const std::string& name, const SourcePos& pos) {
  std::vector<std::string> folders;
  // Looks from the innermost source outwards for the file the statement stands in, since its
  // folder is searched before the include folders.
  for (auto it = m_sources.rbegin(); it != m_sources.rend(); ++it) {
    if ((*it)->path == pos.file) {
      folders.push_back((*it)->folder);
      break;
    }
  }
  // That source may already be closed, for instance when reading ahead reached its end; the folder
  // then comes from the position's path.
  if (folders.empty()) folders.push_back(fs::path(pos.file).parent_path().string());
  folders.insert(folders.end(), m_options.includeDirs.begin(), m_options.includeDirs.end());
  // Scripts written for Windows separate folders with "\".
  std::string relative = name;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  for (const std::string& folder : folders) {
    const fs::path candidate = fs::path(relative).is_absolute() || folder.empty() ? fs::path(relative)
                                                                                    : fs::path(folder) / relative;
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) {
      const std::string found = candidate.string();
      // A file used by several statements is listed once.
      if (std::find(m_dependencies.begin(), m_dependencies.end(), found) == m_dependencies.end())
        m_dependencies.push_back(found);
      return found;
    }
  }
  throw RcError(pos, "cannot find file '" + name + "'");
}

void RcLexer::DefineSystemConstants() {
  if (m_systemDefined) return;
  m_systemDefined = true;
  for (const NumericConstant& constant : NumericConstants()) {
    // Macros the script or the command line has already defined keep their values.
    if (m_macros.count(constant.name) != 0) continue;
    Token token;
    token.kind = TokenKind::Number;
    token.number = constant.value;
    token.isLong = true;
    token.text = constant.name;
    Macro macro;
    // The sign becomes a token of its own, because Token::number is unsigned: a stored 1 expands
    // to "-" and "1", which EvaluateUnary turns into -1.
    if (constant.negative) {
      Token minus;
      minus.kind = TokenKind::Punct;
      minus.text = "-";
      macro.body.push_back(minus);
    }
    macro.body.push_back(token);
    m_macros[constant.name] = std::move(macro);
  }
  for (const TextConstant& constant : TextConstants()) {
    if (m_macros.count(constant.name) != 0) continue;
    Token token;
    token.kind = TokenKind::String;
    token.text = constant.name;
    token.narrow = constant.value;
    token.wide = pal::utf::ToUtf16(std::string_view(constant.value));
    token.wideLiteral = true;
    Macro macro;
    macro.body.push_back(token);
    m_macros[constant.name] = std::move(macro);
  }
}

void RcLexer::Directive(Source& s) {
  // Taken before continued lines are joined, so errors name the line on which the directive
  // starts.
  const SourcePos where{s.path, s.line};
  // The directive runs to the end of its line; "\" at a line's end continues it.
  std::string line;
  const std::string& text = s.text;
  // Leaves the final line break to RawToken, which counts it and marks the start of the next line.
  while (s.pos < text.size() && text[s.pos] != '\n') {
    if (text[s.pos] == '\\' && s.pos + 1 < text.size() &&
        (text[s.pos + 1] == '\n' || (text[s.pos + 1] == '\r' && s.pos + 2 < text.size() && text[s.pos + 2] == '\n'))) {
      s.pos += text[s.pos + 1] == '\r' ? 3 : 2;
      ++s.line;
      line += ' ';
      continue;
    }
    if (text.compare(s.pos, 2, "//") == 0) {
      while (s.pos < text.size() && text[s.pos] != '\n') ++s.pos;
      break;
    }
    if (text.compare(s.pos, 2, "/*") == 0) {
      const size_t end = text.find("*/", s.pos + 2);
      if (end == std::string::npos) throw RcError(where, "comment is not closed");
      s.line += static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(s.pos),
                                            text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
      s.pos = end + 2;
      line += ' ';
      continue;
    }
    line += text[s.pos++];
  }
  size_t at = 0;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  size_t nameEnd = at;
  while (nameEnd < line.size() && IsIdentChar(line[nameEnd])) ++nameEnd;
  const std::string name = line.substr(at, nameEnd - at);
  std::string rest = line.substr(nameEnd);
  const size_t restStart = rest.find_first_not_of(" \t\r");
  rest = restStart == std::string::npos ? std::string() : rest.substr(restStart);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.pop_back();

  auto evaluate = [&](const std::string& expression) {
    std::vector<Token> raw = TokenizeLine(expression, where);
    std::vector<Token> resolved;
    for (size_t i = 0; i < raw.size(); ++i) {
      // Handled before expansion, or the name after "defined" would be replaced by its body.
      if (raw[i].kind == TokenKind::Identifier && raw[i].text == "defined") {
        const bool paren = i + 1 < raw.size() && raw[i + 1].IsPunct("(");
        const size_t nameAt = i + (paren ? 2 : 1);
        if (nameAt >= raw.size() || raw[nameAt].kind != TokenKind::Identifier)
          throw RcError(where, "'defined' needs a macro name");
        Token value;
        value.kind = TokenKind::Number;
        value.pos = where;
        value.number = m_macros.count(raw[nameAt].text) != 0 ? 1 : 0;
        resolved.push_back(value);
        // Moves to the name, and below to the ")" if there is one; the loop's own step then goes
        // past it.
        i = nameAt;
        if (paren) {
          if (i + 1 >= raw.size() || !raw[i + 1].IsPunct(")")) throw RcError(where, "'defined(' needs its ')'");
          ++i;
        }
        continue;
      }
      if (raw[i].kind == TokenKind::Identifier) {
        std::set<std::string> active;
        Expand(raw[i], resolved, active, 0);
      } else {
        resolved.push_back(raw[i]);
      }
    }
    // Catches a bare #if as well as one whose macros all expand to nothing.
    if (resolved.empty()) throw RcError(where, "#" + name + " needs an expression");
    VectorStream stream(std::move(resolved), where);
    const ExprValue value = EvaluateExpression(stream, true);
    // Rejects leftovers such as the 2 in "#if 1 2".
    if (stream.Peek().kind != TokenKind::End)
      throw RcError(where, "unexpected " + Describe(stream.Peek()) + " in #" + name);
    return value.value != 0;
  };
  auto macroName = [&]() {
    size_t end = 0;
    while (end < rest.size() && IsIdentChar(rest[end])) ++end;
    if (end == 0 || !IsIdentStart(rest[0])) throw RcError(where, "#" + name + " needs a macro name");
    return rest.substr(0, end);
  };

  if (name == "if" || name == "ifdef" || name == "ifndef") {
    // Inside an unread branch the expression is not evaluated and cannot fail, but a condition is
    // still pushed so that its #endif finds a match.
    const bool parentActive = Active();
    bool value = false;
    if (parentActive) {
      if (name == "if")
        value = evaluate(rest);
      else
        value = (m_macros.count(macroName()) != 0) == (name == "ifdef");
    }
    m_conditions.push_back(Condition{parentActive && value, parentActive && value, parentActive, false});
    return;
  }
  if (name == "elif" || name == "else" || name == "endif") {
    // Conditions below this depth belong to the including files, and an included file may not
    // continue or close them.
    if (m_conditions.size() <= m_sources.back()->conditionDepth)
      throw RcError(where, "#" + name + " without #if");
    Condition& condition = m_conditions.back();
    if (name == "endif") {
      m_conditions.pop_back();
      return;
    }
    if (condition.sawElse) throw RcError(where, "#" + name + " after #else");
    if (name == "else") {
      condition.active = condition.parentActive && !condition.taken;
      condition.taken = true;
      condition.sawElse = true;
      return;
    }
    // Once a branch has been taken, later #elif expressions are not evaluated. With #if 0, #elif
    // 1, #elif 1, only the second branch is read.
    if (condition.taken || !condition.parentActive) {
      condition.active = false;
    } else {
      condition.active = evaluate(rest);
      condition.taken = condition.active;
    }
    return;
  }
  // From here on, directives in an unread branch are ignored, #error and unknown ones included.
  if (!Active()) return;

  if (name == "define") {
    const std::string macro = macroName();
    // Only what follows a blank is the body; "NAME(" is a function-like macro.
    const std::string after = rest.substr(macro.size());
    if (!after.empty() && after[0] == '(') {
      // Only marks the name; Expand throws if the script uses it.
      m_macros[macro].functionLike = true;
    } else {
      const size_t bodyStart = after.find_first_not_of(" \t");
      m_macros[macro].body =
          TokenizeLine(bodyStart == std::string::npos ? std::string() : after.substr(bodyStart), where);
    }
    return;
  }
  if (name == "undef") {
    m_macros.erase(macroName());
    return;
  }
  if (name == "include") {
    if (rest.size() < 2 || !((rest.front() == '"' && rest.back() == '"') || (rest.front() == '<' && rest.back() == '>')))
      throw RcError(where, "#include needs a file name in \"\" or <>");
    const bool system = rest.front() == '<';
    const std::string file = rest.substr(1, rest.size() - 2);
    bool isSystemHeader = false;
    const std::string path = FindInclude(file, system, where, isSystemHeader);
    if (isSystemHeader) {
      // The header itself is not read; its constants become macros.
      DefineSystemConstants();
      return;
    }
    Open(path, where);
    return;
  }
  if (name == "pragma") {
    if (rest == "once") {
      std::error_code ec;
      const std::string canonical = fs::weakly_canonical(s.path, ec).string();
      // Forms the key as Open does, so the next #include of this file finds it.
      m_onceFiles.insert(ec ? s.path : canonical);
    }
    // Other pragmas (code_page among them) change nothing: scripts are UTF-8.
    return;
  }
  if (name == "error") throw RcError(where, "#error " + rest);
  if (name.empty()) return;  // a lone "#"
  throw RcError(where, "unknown directive #" + name);
}

}  // namespace otrc
