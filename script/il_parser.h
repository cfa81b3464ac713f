// TsqILParser: the grammar-driven compiler. Stage one walks a language
// grammar (an XML document of rules) over the source and writes the
// intermediate program; stage two turns that program into script items,
// expressions and statements. Languages are registered by name with their
// grammar text.
//
// Grammar file (script/grammars/*.xml; element and setting names compared
// without regard to case):
//   ELEMENT               ATTRIBUTES     MEANING
//   (root, any name)      text=          the language; children below
//     parser                             lexer settings, each an element with text=:
//       identchars commentline1 commentline2 commentblock1 ("open,close")
//       commentblock2 stringquotes hexsequence skipchar skipeol casesensitive
//       declarevars ("0": undeclared names become Variant variables)
//       keywords                         one empty element per keyword
//       errors                           errN text=: the message of err="N"
//     types                              <NAME type=ENGINETYPE/>: a type name the
//                                        language writes and the engine type it means
//     RULE                               any other child: a rule named by its element;
//                                        the walk starts at `program`
// Inside a rule each element is a terminal, a combinator or a rule reference;
// the children of a terminal or a reference are matched after it, in order:
//   char         text=C          one character; spaces skipped first unless skip="0"
//   keyword      [text=K]        an identifier, keywords included (without text: any)
//   ident        [text=I]        an identifier that is not a keyword
//   number, string               a number; a quoted string (kept with single quotes)
//   qrstring                     <...> report text: adds dsgn(node Get, expr(string))
//   eol                          a line end (for languages with skipeol="0")
//   sequence                     the children in order
//   switch                       the first child that matches; optionalswitch: or none
//   optional                     the children in order, or nothing
//   loop         [text=SEP]      the children once or more, SEP between rounds; a round
//                                that reads nothing ends it; optionalloop: zero or more
//   (other name)                 the rule of that name
// Attributes on any element:
//   add=NAME                     after a match, a leaf NAME of the intermediate program
//                                holding the token (or addtext=)
//   addtext=T                    the leaf's text instead of the token
//   node=NAME                    the match becomes an element NAME holding what it
//                                added; node="uses" also compiles the units it names
//   err=N                        when the element fails: message N at its start
//   term="1"                     an error here is dropped by a loop that stops on it;
//                                skip="1" on a loop drops every error inside it
// The intermediate program's vocabulary is in il_compiler.h.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "script/parser.h"

namespace core {
class TqdrXMLItem;
}

namespace sq {

class TsqScript;
struct TsqGrammar;

// Registering a name that exists replaces its grammar.
void RegisterLanguage(std::string_view name, std::string_view grammarText);
// Registered names, except those beginning with "@".
std::vector<std::string> GetLanguageList();
// Raises "Language '%s' not found".
std::string LanguageGrammarText(std::string_view name);

// Reads a "#language NAME" first line: the name and the offset where the
// program starts. False when the text has no such line.
bool LanguageDirective(std::string_view text, std::string& name, int& startOffset);

// One element of the intermediate program; `text` is unescaped, positions
// are line:column of the source the element came from.
struct TsqILNode {
  std::string name;
  std::string text;
  std::string unit;    // the `unit` attribute of a used unit's wrapper
  std::string pos;     // node: first token; add: right after the token
  std::string pos1;    // expr: where the expression ended
  std::string source;  // expr: its source text
  std::vector<std::unique_ptr<TsqILNode>> children;
};

class TsqILParser {
 public:
  explicit TsqILParser(TsqScript& script);
  ~TsqILParser();

  void SelectLanguage(std::string_view name);
  // Stage one; stores the error text and position in the script.
  bool MakeILScript(std::string_view text);
  // Stage two; compile errors are stored in the script.
  void ParseILScript();

  // The intermediate program, available after MakeILScript succeeded.
  TsqILNode* Program() const { return program_.get(); }
  // The intermediate program as XML text.
  std::string ILText() const;
  const std::string& LanguageName() const { return language_; }
  // Whether the language requires names to be declared.
  bool DeclareVars() const;
  const std::string& Source() const { return source_; }
  TsqParser& Parser() { return parser_; }

  // Converts between the XML form and the node form.
  static std::unique_ptr<TsqILNode> FromXML(const core::TqdrXMLItem& item);
  static void ToXML(const TsqILNode& node, core::TqdrXMLItem& item);

 private:
  friend class TsqILWalker;
  friend class TsqILCompiler;
  struct UsedUnits {
    std::set<std::string> names;
  };
  TsqILParser(TsqScript& script, std::shared_ptr<UsedUnits> used);

  TsqScript& script_;
  std::shared_ptr<const TsqGrammar> grammar_;
  std::shared_ptr<UsedUnits> used_;
  std::string language_;
  std::string source_;
  TsqParser parser_;
  std::unique_ptr<TsqILNode> program_;
  std::string errorMsg_, errorPos_, errorUnit_;
  bool nested_ = false;  // compiles a used unit
};

// The compiler TsqScript::Compile uses when no other is installed.
class TsqScriptCompiler;
TsqScriptCompiler& ILScriptCompiler();

}  // namespace sq
