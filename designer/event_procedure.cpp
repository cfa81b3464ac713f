// Event handler procedures: a small scanner over the script that knows the
// language's comments and strings from its grammar, and the four ways of
// writing a procedure.
#include "designer/event_procedure.h"

#include <algorithm>
#include <stdexcept>

#include "core/text_util.h"
#include "designer/script_editor.h"
#include "report/resources.h"
#include "script/routine_text.h"

namespace designer {

namespace {

using Dialect = sq::TsqDialect;
using sq::DialectOf;

struct Token {
  std::string text;  // a word, or one punctuation character
  size_t at;         // byte offset in the script
  bool word;
  bool newLine;  // a line break since the previous token
};

bool WordStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool WordChar(char c) {
  return WordStart(c) || (c >= '0' && c <= '9');
}

// Words and punctuation outside comments and strings. Every step moves on
// by at least one byte.
std::vector<Token> Scan(const std::string& s, const TqdrLanguageLexis& lexis) {
  std::vector<Token> tokens;
  size_t i = 0, last = 0;
  auto add = [&](size_t at, size_t length, bool word) {
    const bool newLine = std::find(s.begin() + last, s.begin() + at, '\n') != s.begin() + at;
    tokens.push_back({s.substr(at, length), at, word, newLine});
    last = at + length;
  };
  while (i < s.size()) {
    const char c = s[i];
    if (lexis.quotes.find(c) != std::string::npos) {
      const size_t end = s.find(c, i + 1);
      i = end == std::string::npos ? s.size() : end + 1;
      continue;
    }
    bool skipped = false;
    for (const std::string& open : lexis.lineComments)
      if (!skipped && s.compare(i, open.size(), open) == 0) {
        const size_t end = s.find('\n', i);
        i = end == std::string::npos ? s.size() : end;
        skipped = true;
      }
    for (const auto& [open, close] : lexis.blockComments)
      if (!skipped && s.compare(i, open.size(), open) == 0) {
        const size_t end = s.find(close, i + open.size());
        i = end == std::string::npos ? s.size() : end + close.size();
        skipped = true;
      }
    if (skipped) continue;
    if (WordStart(c)) {
      size_t end = i + 1;
      while (end < s.size() && WordChar(s[end])) ++end;
      add(i, end - i, true);
      i = end;
      continue;
    }
    if (!std::isspace(static_cast<unsigned char>(c))) add(i, 1, false);
    ++i;
  }
  return tokens;
}

bool Same(const std::string& a, const std::string& b, bool caseSensitive) {
  return caseSensitive ? a == b : core::EqualsNoCase(a, b);
}

bool IsWord(const Token& t, const char* word) {
  return t.word && core::EqualsNoCase(t.text, word);
}

// A procedure declared at token i: its name's token index, or 0.
size_t DeclaredAt(Dialect dialect, const std::vector<Token>& t, size_t i, int braceDepth) {
  if (i + 1 >= t.size() || !t[i].word || !t[i + 1].word) return 0;
  switch (dialect) {
    case Dialect::Pascal:
      return IsWord(t[i], "procedure") || IsWord(t[i], "function") ? i + 1 : 0;
    case Dialect::Basic:
      // END SUB and EXIT SUB name no procedure.
      if (i > 0 && (IsWord(t[i - 1], "end") || IsWord(t[i - 1], "exit"))) return 0;
      return IsWord(t[i], "sub") || IsWord(t[i], "function") ? i + 1 : 0;
    case Dialect::JScript:
      return t[i].text == "function" ? i + 1 : 0;
    case Dialect::CLike:
      // type name ( at the top level, and not a call inside an expression.
      if (braceDepth != 0 || i + 2 >= t.size() || t[i + 2].text != "(") return 0;
      if (i > 0 &&
          !(t[i - 1].text == ";" || t[i - 1].text == "}" || (t[i - 1].word && t[i].newLine)))
        return 0;
      return i + 1;
  }
  return 0;
}

int LineOf(const std::string& s, size_t at) {
  return 1 + static_cast<int>(std::count(s.begin(), s.begin() + std::min(at, s.size()), '\n'));
}

// The byte offset of the line holding the main block's opening, or npos
// (Pascal: the last begin at depth 0; D++: the last top-level brace).
size_t MainBlock(Dialect dialect, const std::string& s, const std::vector<Token>& t) {
  size_t found = std::string::npos;
  int depth = 0;
  for (const Token& k : t) {
    if (dialect == Dialect::Pascal && k.word) {
      const bool opens = IsWord(k, "begin") || IsWord(k, "case") || IsWord(k, "try") ||
                         IsWord(k, "asm") || IsWord(k, "record");
      if (opens && depth == 0 && IsWord(k, "begin")) found = k.at;
      if (opens) ++depth;
      if (IsWord(k, "end") && depth > 0) --depth;
    } else if (dialect == Dialect::CLike && !k.word) {
      if (k.text == "{" && depth++ == 0) found = k.at;
      if (k.text == "}" && depth > 0) --depth;
    }
  }
  if (found == std::string::npos) return found;
  const size_t lineStart = s.rfind('\n', found);
  return lineStart == std::string::npos ? 0 : lineStart + 1;
}

}  // namespace

std::vector<TqdrEventParam> EventParams(const std::string& event, const std::string& senderClass) {
  static const std::string kObject = "TObject";
  const char* sender = senderClass.empty() ? kObject.c_str() : senderClass.c_str();
  // The report asks OnRunDialogs with one Boolean it reads back. The shift
  // state arrives as its set's integer: report scripts have no set types.
  if (event == "OnRunDialogs") return {{"Accept", "Boolean", true}};
  if (event == "OnKeyDown" || event == "OnKeyUp")
    return {{"Sender", sender, false}, {"Key", "Word", true}, {"Shift", "Integer", false}};
  if (event == "OnKeyPress") return {{"Sender", sender, false}, {"Key", "Char", true}};
  if (event == "OnCloseQuery") return {{"Sender", sender, false}, {"CanClose", "Boolean", true}};
  return {{"Sender", sender, false}};
}

std::vector<std::string> ScriptProcedures(const std::string& language, const std::string& script) {
  std::vector<std::string> names;
  Dialect dialect;
  if (!DialectOf(language, dialect)) return names;
  const TqdrLanguageLexis lexis = LanguageLexis(language);
  const std::vector<Token> t = Scan(script, lexis);
  int depth = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].text == "{") ++depth;
    if (t[i].text == "}" && depth > 0) --depth;
    if (size_t n = DeclaredAt(dialect, t, i, depth)) names.push_back(t[n].text);
  }
  return names;
}

TqdrHandlerPlace EnsureHandler(const std::string& language, const std::string& script,
                               const std::string& name, const std::string& event,
                               const std::string& senderClass) {
  Dialect dialect;
  if (!DialectOf(language, dialect))
    throw std::runtime_error(report::Resources().Lookup("prInvProp") + ": " + language);
  const TqdrLanguageLexis lexis = LanguageLexis(language);
  const bool validName =
      !name.empty() && WordStart(name[0]) && std::all_of(name.begin(), name.end(), WordChar) &&
      std::none_of(lexis.keywords.begin(), lexis.keywords.end(),
                   [&](const std::string& k) { return core::EqualsNoCase(k, name); });
  if (!validName) throw std::runtime_error(report::Resources().Lookup("prInvProp") + ": " + name);
  TqdrHandlerPlace place;
  place.script = script;
  const std::vector<Token> t = Scan(script, lexis);
  int depth = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].text == "{") ++depth;
    if (t[i].text == "}" && depth > 0) --depth;
    const size_t n = DeclaredAt(dialect, t, i, depth);
    if (!n || !Same(t[n].text, name, lexis.caseSensitive)) continue;
    // The body starts on the line after its begin or brace; Basic has neither.
    size_t open = n;
    if (dialect != Dialect::Basic)
      while (open < t.size() && !IsWord(t[open], "begin") && t[open].text != "{") ++open;
    place.bodyLine = LineOf(script, open < t.size() ? t[open].at : t[n].at) + 1;
    return place;
  }
  const std::string code = sq::ProcedureSkeleton(dialect, name, EventParams(event, senderClass));
  size_t at = MainBlock(dialect, script, t);
  if (at == std::string::npos) {
    at = script.size();
    // After the last line, with a blank line between.
    std::string gap = script.empty() || script.back() == '\n' ? "" : "\n";
    if (!script.empty()) gap += "\n";
    place.script = script + gap;
    at = place.script.size();
    place.script += code;
  } else {
    place.script.insert(at, code + "\n");
  }
  place.bodyLine = LineOf(place.script, at) + (dialect == Dialect::Basic ? 1 : 2);
  place.added = true;
  return place;
}

const std::vector<std::string>& ScriptLanguages() {
  return sq::BuiltInLanguages();
}

std::string EmptyMainProgram(const std::string& language) {
  Dialect dialect;
  return DialectOf(language, dialect) ? sq::EmptyMainProgram(dialect) : std::string();
}

bool IsEmptyMainProgram(const std::string& language, const std::string& script) {
  auto squeeze = [](const std::string& s) {
    std::string out;
    for (const char c : s)
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') out += c;
    return out;
  };
  Dialect dialect;
  if (!DialectOf(language, dialect)) return false;
  return core::EqualsNoCase(squeeze(script), squeeze(EmptyMainProgram(language)));
}

}  // namespace designer
