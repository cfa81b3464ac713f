// Stage one of the compiler: the language registry, grammar loading and the
// walk of a grammar over the source that writes the intermediate program.
#include "script/il_parser.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "core/error.h"
#include "core/file_guards.h"
#include "core/text_util.h"
#include "core/xml_document.h"
#include "script/il_compiler.h"
#include "script/messages.h"
#include "script/script.h"
#include "script/statement.h"

namespace sq {

// Built-in grammars, generated from script/grammars/*.xml.
extern const char kVuredeVizivoGrammar[];
// Each of these grammar texts is registered under its language name by AddBuiltIns, the first time
// any registry function runs.
extern const char kDppAzirezGrammar[];
extern const char kVazerUdoridGrammar[];
extern const char kJScriptGrammar[];

// ---------------------------------------------------------------------------
// Grammars.

struct TsqGrammarNode {
  // Char through String each read one token. Eol matches a line end. Sequence, Switch, Optional
  // and the loops combine their children. Ref is any element whose name is not one of these kinds
  // and is bound to the rule of that name. Rule is given to every top-level element.
  enum Kind { Char, Keyword, Ident, Number, String, QrString, Eol, Sequence, Switch,
              OptionalSwitch, Optional, Loop, OptionalLoop, Ref, Rule };
  Kind kind = Sequence;
  std::string text;  // lower-cased unless the language is case-sensitive
  // add names the leaf record emitted on a match, addText the fixed text it carries instead of the
  // token read, node the open/close pair wrapped around the match, and refName the lower-cased
  // rule a Ref stands for.
  std::string add, addText, node, refName;
  // Tells an empty addtext attribute from a missing one, so an empty text can still replace the
  // token.
  bool hasAddText = false;
  bool noSkip = false;    // char with skip="0"
  bool loopSkip = false;  // loop with skip="1"
  // When the node that recorded an error has term set, an enclosing loop drops that error quietly,
  // just as loopSkip does.
  bool term = false;
  bool isUses = false;  // node "uses": compiles the units it names
  // Grammar error number recorded when this node fails, looked up in TsqGrammar::errors; 0 records
  // nothing.
  int err = 0;
  // Set by Resolve for Ref nodes; it stays null when no rule has that name, and Match then throws
  // the invalid-language error.
  const TsqGrammarNode* rule = nullptr;
  std::vector<std::unique_ptr<TsqGrammarNode>> children;
};

// One parsed grammar, shared read-only through shared_ptr by every compilation that selects its
// language.
struct TsqGrammar {
  std::string name;
  std::vector<std::pair<std::string, std::string>> settings;  // lower-cased name, text
  std::vector<std::string> keywords;
  // Keyed by the number after "err" in the element name.
  std::map<int, std::string> errors;
  std::vector<std::pair<std::string, std::string>> types;  // language name, engine type
  // Keyed by lower-cased element name; the map owns the nodes, so Ref pointers stay valid for as
  // long as the grammar lives.
  std::unordered_map<std::string, std::unique_ptr<TsqGrammarNode>> rules;
  // The "program" rule, where every walk starts; LoadGrammar refuses a grammar without one.
  const TsqGrammarNode* program = nullptr;
  bool caseSensitive = false;
  // Only the text "0" turns this off.
  bool declareVars = true;
};

namespace {

// texts keeps names and grammar texts in registration order, and that order is the order of
// GetLanguageList. loaded caches parsed grammars under upper-cased names. Each function below
// touches these only while holding lock.
struct Registry {
  std::mutex lock;
  std::vector<std::pair<std::string, std::string>> texts;
  std::map<std::string, std::shared_ptr<const TsqGrammar>> loaded;  // upper-cased name
  bool builtIns = false;
};

Registry& TheRegistry() {
  static Registry r;
  return r;
}

// The builtIns flag makes this run once. Every public entry calls it under the lock first, so the
// built-in texts always come before registered ones, and registering a built-in name replaces its
// text in place.
void AddBuiltIns(Registry& r) {
  if (r.builtIns) return;
  r.builtIns = true;
  r.texts.emplace_back("VuredeVizivo", kVuredeVizivoGrammar);
  r.texts.emplace_back("D++Azirez", kDppAzirezGrammar);
  r.texts.emplace_back("VazerUdorid", kVazerUdoridGrammar);
  r.texts.emplace_back("JScript", kJScriptGrammar);
}

// Any element name missing from the table is a Ref, e.g. <expr/> becomes a Ref whose refName is
// "expr".
TsqGrammarNode::Kind KindOf(const std::string& lower) {
  static const std::unordered_map<std::string, TsqGrammarNode::Kind> kinds = {
      {"char", TsqGrammarNode::Char},
      {"keyword", TsqGrammarNode::Keyword},
      {"ident", TsqGrammarNode::Ident},
      {"number", TsqGrammarNode::Number},
      {"string", TsqGrammarNode::String},
      {"qrstring", TsqGrammarNode::QrString},
      {"eol", TsqGrammarNode::Eol},
      {"sequence", TsqGrammarNode::Sequence},
      {"switch", TsqGrammarNode::Switch},
      {"optionalswitch", TsqGrammarNode::OptionalSwitch},
      {"optional", TsqGrammarNode::Optional},
      {"loop", TsqGrammarNode::Loop},
      {"optionalloop", TsqGrammarNode::OptionalLoop}};
  auto it = kinds.find(lower);
  return it == kinds.end() ? TsqGrammarNode::Ref : it->second;
}

// isRule is true only for top-level elements, so a top-level element named "sequence" still
// becomes a Rule; its descendants are built with isRule false.
std::unique_ptr<TsqGrammarNode> BuildNode(const core::TqdrXMLItem& item, bool isRule,
                                          bool caseSensitive) {
  auto n = std::make_unique<TsqGrammarNode>();
  std::string lower = core::LowerCase(item.Name);
  n->kind = isRule ? TsqGrammarNode::Rule : KindOf(lower);
  // Lower-cased to match the keys of TsqGrammar::rules.
  if (n->kind == TsqGrammarNode::Ref) n->refName = lower;
  n->text = item.Prop("text");
  // Equal compares case-insensitively anyway for these languages; lowering here keeps the stored
  // text in one form.
  if (!caseSensitive) n->text = core::LowerCase(n->text);
  n->add = item.Prop("add");
  n->hasAddText = item.HasProp("addtext");
  n->addText = item.Prop("addtext");
  n->node = item.Prop("node");
  n->isUses = core::EqualsNoCase(n->node, "uses");
  std::string skip = item.Prop("skip");
  // Only the exact texts "0" and "1" count; any other value leaves both flags false.
  n->noSkip = skip == "0";
  n->loopSkip = skip == "1";
  n->term = item.Prop("term") == "1";
  // atoi yields 0 for a missing or non-numeric attribute, which means no error is recorded.
  n->err = std::atoi(item.Prop("err").c_str());
  for (int i = 0; i < item.Count(); ++i)
    n->children.push_back(BuildNode(*item.Items(i), false, caseSensitive));
  return n;
}

// Has to run after every rule is built, because a reference may name a rule defined further down
// the document.
void Resolve(TsqGrammarNode& n, const TsqGrammar& g) {
  if (n.kind == TsqGrammarNode::Ref) {
    auto it = g.rules.find(n.refName);
    n.rule = it == g.rules.end() ? nullptr : it->second.get();
  }
  for (auto& c : n.children) Resolve(*c, g);
}

// The child of that name, or null.
const core::TqdrXMLItem* ChildItem(const core::TqdrXMLItem& item, std::string_view name) {
  const int i = item.Find(name);
  return i < 0 ? nullptr : item.Items(i);
}

// XML load failures are rethrown as the single invalid-language message.
std::shared_ptr<const TsqGrammar> LoadGrammar(const std::string& name, const std::string& text) {
  core::TqdrXMLDocument doc;
  try {
    std::istringstream in(text);
    doc.LoadFromStream(in);
  } catch (const core::Error&) {
    throw core::Error(Messages().SInvalidLanguage);
  }
  auto g = std::make_shared<TsqGrammar>();
  g->name = name;
  const core::TqdrXMLItem& root = *doc.Root();
  // The parser section holds the lexer settings, the keyword list and the numbered error texts.
  if (const core::TqdrXMLItem* parser = ChildItem(root, "parser")) {
    for (int i = 0; i < parser->Count(); ++i) {
      const core::TqdrXMLItem* s = parser->Items(i);
      std::string key = core::LowerCase(s->Name);
      if (key == "keywords") {
        for (int k = 0; k < s->Count(); ++k) g->keywords.push_back(s->Items(k)->Name);
      } else if (key == "errors") {
        for (int k = 0; k < s->Count(); ++k) {
          std::string en = core::LowerCase(s->Items(k)->Name);
          // e.g. an element "Err12" lowers to "err12", and atoi("12") files its text under 12;
          // names not starting with "err" are skipped.
          if (en.rfind("err", 0) == 0)
            g->errors[std::atoi(en.c_str() + 3)] = s->Items(k)->Prop("text");
        }
      } else {
        std::string v = s->Prop("text");
        // casesensitive and declarevars are also kept in settings, so SelectLanguage passes them
        // on to the lexer as well.
        if (key == "casesensitive") g->caseSensitive = v == "1";
        if (key == "declarevars") g->declareVars = v != "0";
        g->settings.emplace_back(key, v);
      }
    }
  }
  // Pairs of language type name and engine type; MakeILScript appends them to each program as a
  // "types" node.
  if (const core::TqdrXMLItem* types = ChildItem(root, "types"))
    for (int i = 0; i < types->Count(); ++i)
      g->types.emplace_back(types->Items(i)->Name, types->Items(i)->Prop("type"));
  // Rules are built only after the parser section has been read, since its casesensitive setting
  // decides how rule texts are stored; a repeated rule name replaces the earlier one.
  for (int i = 0; i < root.Count(); ++i) {
    const core::TqdrXMLItem* r = root.Items(i);
    std::string lower = core::LowerCase(r->Name);
    if (lower == "parser" || lower == "types") continue;
    g->rules[lower] = BuildNode(*r, true, g->caseSensitive);
  }
  // Resolve runs once the rules map is complete.
  for (auto& [key, rule] : g->rules) Resolve(*rule, *g);
  auto it = g->rules.find("program");
  if (it == g->rules.end()) throw core::Error(Messages().SInvalidLanguage);
  g->program = it->second.get();
  return g;
}

// The lock is held while a grammar is parsed, so two threads asking for the same language load it
// only once. The shared_ptr keeps a grammar alive for a compilation even after RegisterLanguage
// evicts it from the cache.
std::shared_ptr<const TsqGrammar> GrammarOf(std::string_view name) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  AddBuiltIns(r);
  std::string key = core::UpperCase(name);
  if (auto it = r.loaded.find(key); it != r.loaded.end()) return it->second;
  for (const auto& [n, text] : r.texts) {
    if (!core::EqualsNoCase(n, name)) continue;
    auto g = LoadGrammar(n, text);
    r.loaded[key] = g;
    return g;
  }
  throw core::Error(FormatMessage(Messages().SLangNotFound, name));
}

}  // namespace

// The grammar text is not parsed here; errors in it appear at the next GrammarOf for that name.
// Erasing the cached grammar makes that call reparse, and a known name keeps its place in the
// list.
void RegisterLanguage(std::string_view name, std::string_view grammarText) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  AddBuiltIns(r);
  r.loaded.erase(core::UpperCase(name));
  for (auto& [n, text] : r.texts) {
    if (core::EqualsNoCase(n, name)) {
      text = std::string(grammarText);
      return;
    }
  }
  r.texts.emplace_back(std::string(name), std::string(grammarText));
}

// Names that start with '@' are left out of the list but can still be selected by name.
std::vector<std::string> GetLanguageList() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  AddBuiltIns(r);
  std::vector<std::string> out;
  for (const auto& [n, text] : r.texts)
    if (n.empty() || n[0] != '@') out.push_back(n);
  return out;
}

// Returns the text as registered, whether or not it has been loaded.
std::string LanguageGrammarText(std::string_view name) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  AddBuiltIns(r);
  for (const auto& [n, text] : r.texts)
    if (core::EqualsNoCase(n, name)) return text;
  throw core::Error(FormatMessage(Messages().SLangNotFound, name));
}

// ---------------------------------------------------------------------------
// The walk.

namespace {

// Nesting of the walk beyond which a program is refused: keeps deeply nested
// input from exhausting the stack.
constexpr int kMaxWalkDepth = 6000;
const char kTooDeep[] = "Program nesting too deep";
// Longest program text compiled: compiling takes about 400 bytes of memory
// per byte of text (a 10 MB script took 3.9 GB), so longer texts are refused.
constexpr size_t kMaxProgramBytes = 1 << 20;
const char kTooLarge[] = "Program too large";
const char kTrailingText[] = "Unexpected text after the end of the program";
// Used units are read from regular files of at most this size.
constexpr std::uintmax_t kMaxUnitBytes = core::kMaxScriptFileBytes;

// The text of a unit file; false with `error` set when it is not a regular
// file or is too large (a device such as /dev/zero would never end).
bool ReadUnitFile(const std::string& name, std::string& text, std::string& error) {
  // The error_code overload does not throw: a missing or unreadable path simply reports false.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(name, ec)) {
    error = "Cannot open file \"" + name + "\"";
    return false;
  }
  try {
    // Any exception from the reader becomes the returned error message.
    text = core::ReadInputFile(name, kMaxUnitBytes, "File");
  } catch (const std::exception& e) {
    error = core::MessageOf(e);
    return false;
  }
  return true;
}

}  // namespace

// Walks the grammar depth-first over the lexer's text with backtracking and writes a flat list of
// Open, Leaf and Close records. A failing step rewinds the lexer position and truncates recs_ to
// the size it had on entry. BuildTree later turns the records into TsqILNode trees.
class TsqILWalker {
 public:
  // pos is the lexer position, which is 1-based. On Open records, pos1 is the end of the match and
  // start the first token, which together cut the source of an expr. On an @unit leaf, start holds
  // the index into units_.
  struct Rec {
    enum Kind : uint8_t { Open, Close, Leaf } kind;
    std::string name, text, unit;
    int pos = 0, pos1 = 0, start = 0;
    std::vector<Rec>* unitRecs = nullptr;
  };

  // The owner's grammar must already be selected.
  TsqILWalker(TsqILParser& owner) : o_(owner), p_(owner.parser_), g_(*owner.grammar_) {}

  bool Run() {
    // Reserving capacity only; about one record per three characters of text, plus slack.
    recs_.reserve(static_cast<size_t>(p_.Size() / 3) + 16);
    bool ok = Walk(*g_.program);
    if (ok && !errorSet_ && !fatal_) RefuseTrailingText();
    // A walk that matched can still fail here when an error remains recorded, e.g. the
    // trailing-text error or one a loop did not drop.
    return ok && !errorSet_;
  }

  std::vector<Rec> recs_;
  std::string errMsg_, errPos_, errUnit_;
  bool errorSet_ = false;
  bool fatal_ = false;

 private:
  // The first error recorded wins until it is cleared. Its position is taken after skipping spaces
  // from `at`, so it points at the next token, and the lexer position is restored afterwards.
  // errorSerial_ counts recordings so Loop can tell whether one happened during its rounds.
  [[gnu::noinline]] void RecordError(int number, int at, bool term) {
    if (errorSet_) return;
    auto it = g_.errors.find(number);
    errMsg_ = it == g_.errors.end() ? std::string() : it->second;
    int saved = p_.Position();
    p_.SetPosition(at);
    p_.SkipSpaces();
    errPos_ = p_.GetXYPosition();
    p_.SetPosition(saved);
    errorSet_ = true;
    errorTerm_ = term;
    ++errorSerial_;
  }

  // A successful walk must have used the whole text: what follows the
  // program's end is refused with the error the grammar gave up on there (the
  // one its statement loop dropped at that place), or a plain one.
  void RefuseTrailingText() {
    // Spaces and line ends may alternate, so both are skipped until neither is left.
    for (;;) {
      p_.SkipSpaces();
      if (!p_.GetEOL()) break;
    }
    const int stop = p_.Position();
    const std::string& text = p_.Text();  // the source and one #0
    // Positions are 1-based, so text[stop - 1] is the character at the stop; the terminating #0
    // there means nothing trails.
    if (stop < 1 || stop > static_cast<int>(text.size()) ||
        text[static_cast<size_t>(stop) - 1] == '\0')
      return;
    const std::string at = p_.GetXYPosition();
    // When a loop gave up at exactly this place, its dropped error says more about the leftover
    // text than the plain message does.
    errMsg_ = droppedPos_ == at && !droppedMsg_.empty() ? droppedMsg_ : std::string(kTrailingText);
    errPos_ = at;
    errorSet_ = true;
  }

  // The earlier error is cleared so RecordError, which keeps the first, takes the current
  // position; the message is then replaced. fatal_ stops the walk and every remaining alternative.
  void Fatal(const std::string& msg) {
    if (!fatal_) {
      errorSet_ = false;
      errMsg_.clear();
      RecordError(0, p_.Position(), false);
      errMsg_ = msg;
      fatal_ = true;
    }
  }

  bool Equal(const std::string& token, const std::string& text) const {
    // An empty expected text accepts any token, e.g. an ident node without text takes any word.
    if (text.empty()) return true;
    return g_.caseSensitive ? token == text : core::EqualsNoCase(token, text);
  }

  // Walk, Match, Children and Loop recurse once per level of the grammar's
  // nesting: they keep no strings or records in their own frames (those live
  // in the helpers marked noinline), so a level takes little stack in every
  // build, sanitized ones included.
  [[gnu::noinline]] void Emit(const TsqGrammarNode& e, std::string_view token = {}) {
    // With add="op" and no addtext, a keyword node emits the keyword it read; with addtext
    // present, that text is emitted instead.
    recs_.push_back(Rec{Rec::Leaf, e.add, e.hasAddText ? e.addText : std::string(token), {},
                        p_.Position(), 0, 0, nullptr});
  }

  // The record is placed after the spaces, so pos and start point at the node's first token. The
  // lexer then goes back to entry so Match sees the same spaces it would see without the wrapper,
  // which matters to a char with skip="0".
  [[gnu::noinline]] void Open(const TsqGrammarNode& e, int entry) {
    p_.SkipSpaces();
    recs_.push_back(Rec{Rec::Open, e.node, {}, {}, p_.Position(), 0, p_.Position(), nullptr});
    p_.SetPosition(entry);
  }

  [[gnu::noinline]] void Close() { recs_.push_back(Rec{Rec::Close, {}, {}, {}, 0, 0, 0, nullptr}); }

  [[gnu::noinline]] void TooDeep() { Fatal(kTooDeep); }

  // Back to `position` in the text with the records made since `count` dropped.
  [[gnu::noinline]] void Rewind(int position, size_t count) {
    p_.SetPosition(position);
    recs_.resize(count);
  }

  // On failure the whole node is undone, its Open record included, and its error is recorded at
  // the entry position.
  [[gnu::noinline]] bool Walk(const TsqGrammarNode& e) {
    if (fatal_) return false;
    if (depth_ >= kMaxWalkDepth) {
      TooDeep();
      return false;
    }
    ++depth_;
    const int entry = p_.Position();
    const size_t entryRecs = recs_.size();
    if (!e.node.empty()) Open(e, entry);
    bool ok = Match(e);
    if (ok && !e.node.empty()) {
      recs_[entryRecs].pos1 = p_.Position();
      // entryRecs + 1 skips the node's own Open record; units expand inside the wrapper before it
      // is closed.
      if (e.isUses) ok = ExpandUnits(entryRecs + 1);
      Close();
    }
    if (!ok) {
      Rewind(entry, entryRecs);
      if (e.err) RecordError(e.err, entry, e.term);
    }
    --depth_;
    return ok;
  }

  // Stops at the first child that fails; records already made are left for the caller's Rewind.
  [[gnu::noinline]] bool Children(const TsqGrammarNode& e) {
    // Indexes, not iterators: unoptimized builds keep iterators on the stack.
    const size_t n = e.children.size();
    for (size_t i = 0; i < n; ++i)
      if (!Walk(*e.children[i])) return false;
    return true;
  }

  // Reads the token a terminal node wants; true (and the token emitted when
  // the node adds one) when it matches.
  [[gnu::noinline]] bool Token(const TsqGrammarNode& e) {
    std::string token;
    switch (e.kind) {
      case TsqGrammarNode::Char:
        // Only char nodes skip spaces here, and a char with skip="0" must follow the previous text
        // directly.
        if (!e.noSkip) p_.SkipSpaces();
        token = p_.GetChar();
        break;
      case TsqGrammarNode::Keyword: token = p_.GetIdent(); break;
      case TsqGrammarNode::Ident: token = p_.GetWord(); break;
      case TsqGrammarNode::Number: token = p_.GetNumber(); break;
      case TsqGrammarNode::String: token = p_.GetString(); break;
      default: return false;
    }
    // An empty token means the lexer found nothing of the wanted kind there.
    if (token.empty() || !Equal(token, e.text)) return false;
    if (!e.add.empty()) Emit(e, token);
    return true;
  }

  [[gnu::noinline]] bool Match(const TsqGrammarNode& e) {
    switch (e.kind) {
      case TsqGrammarNode::Char:
      case TsqGrammarNode::Keyword:
      case TsqGrammarNode::Ident:
      case TsqGrammarNode::Number:
      // A token node can carry children that must follow it.
      case TsqGrammarNode::String: return Token(e) && Children(e);
      case TsqGrammarNode::Eol:
        if (!p_.GetEOL()) return false;
        if (!e.add.empty()) Emit(e);
        return Children(e);
      case TsqGrammarNode::QrString: return QrString(e);
      case TsqGrammarNode::Rule:
      case TsqGrammarNode::Sequence: {
        if (!Children(e)) return false;
        if (!e.add.empty()) Emit(e);
        return true;
      }
      case TsqGrammarNode::Ref: {
        // An unresolved reference throws instead of failing the match, so no alternative can hide
        // a broken grammar.
        if (!e.rule) InvalidLanguage();
        if (!Walk(*e.rule)) return false;
        if (!e.add.empty()) Emit(e);
        return Children(e);
      }
      case TsqGrammarNode::Switch:
      case TsqGrammarNode::OptionalSwitch: {
        // Alternatives are tried in order and the first to match wins; each failed one has already
        // been rewound by Walk.
        const size_t n = e.children.size();
        for (size_t i = 0; i < n; ++i) {
          if (Walk(*e.children[i])) {
            if (!e.add.empty()) Emit(e);
            return true;
          }
          if (fatal_) return false;
        }
        // An optional switch matches nothing when every alternative fails.
        return e.kind == TsqGrammarNode::OptionalSwitch;
      }
      case TsqGrammarNode::Optional: {
        const int entry = p_.Position();
        const size_t entryRecs = recs_.size();
        // On failure the text and records go back to entry, but an error a child recorded stays
        // set.
        if (!Children(e)) {
          if (fatal_) return false;
          Rewind(entry, entryRecs);
          return true;
        }
        if (!e.add.empty()) Emit(e);
        return true;
      }
      case TsqGrammarNode::Loop:
      case TsqGrammarNode::OptionalLoop: return Loop(e);
    }
    return false;
  }

  // Reads the separator between a loop's rounds; false (nothing read) when
  // another text follows.
  [[gnu::noinline]] bool Separator(const TsqGrammarNode& e) {
    const int end = p_.Position();
    p_.SkipSpaces();
    if (p_.GetChar() == e.text) return true;
    p_.SetPosition(end);
    return false;
  }

  // With text="," over "a, b c", the rounds match a and then b; after b no comma follows, so the
  // loop ends with the position right after b. A failing round is rewound to its own start.
  [[gnu::noinline]] bool Loop(const TsqGrammarNode& e) {
    const int entry = p_.Position();
    const size_t entryRecs = recs_.size();
    const int serialAtEntry = errorSerial_;
    int iterations = 0;
    for (;;) {
      const int start = p_.Position();
      const size_t startRecs = recs_.size();
      if (!Children(e)) {
        Rewind(start, startRecs);
        break;
      }
      ++iterations;
      // A round that consumed nothing would repeat forever.
      if (p_.Position() == start) break;
      if (!e.text.empty() && !Separator(e)) break;
    }
    if (fatal_) return false;
    if (iterations == 0) {
      Rewind(entry, entryRecs);
      return e.kind == TsqGrammarNode::OptionalLoop;
    }
    // Errors recorded during the rounds are dropped when the loop has skip="1" or the erring node
    // has term="1". They are kept in droppedMsg_ and droppedPos_ so RefuseTrailingText can still
    // report them.
    if (errorSet_ && errorSerial_ > serialAtEntry && (e.loopSkip || errorTerm_)) {
      droppedMsg_ = errMsg_;
      droppedPos_ = errPos_;
      errorSet_ = false;
      errMsg_.clear();
      errPos_.clear();
    }
    if (!e.add.empty()) Emit(e);
    return true;
  }

  [[noreturn, gnu::noinline]] static void InvalidLanguage() {
    throw core::Error(Messages().SInvalidLanguage);
  }

  // Writes the records a Get call on a quoted string would give: dsgn holding a node leaf "Get"
  // and an expr holding a string leaf. Quotes inside are doubled, so it's becomes 'it''s'. The
  // expr's pos1 equals its start, so no source slice is cut.
  [[gnu::noinline]] bool QrString(const TsqGrammarNode& e) {
    std::string text = p_.GetQrString();
    if (text.empty()) return false;
    const int at = p_.Position();
    recs_.push_back(Rec{Rec::Open, "dsgn", {}, {}, at, 0, 0, nullptr});
    recs_.push_back(Rec{Rec::Leaf, "node", "Get", {}, at, 0, 0, nullptr});
    recs_.push_back(Rec{Rec::Open, "expr", {}, {}, at, at, at, nullptr});
    std::string quoted = "'";
    for (char c : text) {
      quoted += c;
      if (c == '\'') quoted += '\'';
    }
    quoted += "'";
    recs_.push_back(Rec{Rec::Leaf, "string", quoted, {}, at, 0, 0, nullptr});
    recs_.push_back(Rec{Rec::Close, {}, {}, {}, 0, 0, 0, nullptr});
    recs_.push_back(Rec{Rec::Close, {}, {}, {}, 0, 0, 0, nullptr});
    (void)e;
    return true;
  }

  // Replaces each `file` line from `from` on by the compiled unit.
  [[gnu::noinline]] bool ExpandUnits(size_t from) {
    std::vector<Rec> out;
    for (size_t i = from; i < recs_.size(); ++i) {
      Rec& r = recs_[i];
      if (r.kind != Rec::Leaf || !core::EqualsNoCase(r.name, "file")) {
        out.push_back(std::move(r));
        continue;
      }
      std::string name = r.text;
      if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'')
        name = name.substr(1, name.size() - 2);
      std::string key = core::UpperCase(name);
      // A repeated unit leaves no record at all.
      if (o_.used_->names.count(key)) continue;
      o_.used_->names.insert(key);
      std::string unitText;
      // A script handler, when set, supplies the unit text in place of reading a file.
      if (o_.script_.OnGetUnit) {
        o_.script_.OnGetUnit(o_.script_, name, unitText);
      } else {
        std::string error;
        if (!ReadUnitFile(name, unitText, error)) {
          if (!errorSet_) {
            errMsg_ = error;
            errPos_ = p_.XYPositionOf(r.pos);
            errorSet_ = true;
          }
          return false;
        }
      }
      // The nested parser shares the used-unit set and leaves error storage to this compilation.
      TsqILParser unit(o_.script_, o_.used_);
      unit.SelectLanguage(o_.language_);
      if (!unit.MakeILScript(unitText)) {
        if (!errorSet_) {
          errMsg_ = unit.errorMsg_;
          errPos_ = unit.errorPos_;
          errUnit_ = unit.errorUnit_.empty() ? name : unit.errorUnit_;
          errorSet_ = true;
          // fatal_ keeps the walk from trying other grammar paths after a unit has failed.
          fatal_ = true;
        }
        return false;
      }
      units_.push_back(std::move(unit.program_));
      Rec open{Rec::Open, "uses", {}, name, r.pos, 0, 0, nullptr};
      out.push_back(std::move(open));
      Rec graft{Rec::Leaf, "@unit", {}, name, r.pos, 0, 0, nullptr};
      graft.start = static_cast<int>(units_.size()) - 1;
      out.push_back(std::move(graft));
      out.push_back(Rec{Rec::Close, "uses", {}, {}, 0, 0, 0, nullptr});
    }
    // Records before `from` are kept; the rest are replaced by the rebuilt list.
    recs_.resize(from);
    for (Rec& r : out) recs_.push_back(std::move(r));
    return true;
  }

 public:
  // Compiled unit programs, indexed by @unit leaves; BuildTree moves their children out.
  std::vector<std::unique_ptr<TsqILNode>> units_;

 private:
  TsqILParser& o_;
  TsqParser& p_;
  const TsqGrammar& g_;
  // Current nesting of Walk, checked against kMaxWalkDepth.
  int depth_ = 0;
  std::string droppedMsg_, droppedPos_;  // the last error a loop ended on quietly
  // The term flag of the last recorded error.
  bool errorTerm_ = false;
  int errorSerial_ = 0;
};

// ---------------------------------------------------------------------------

TsqILParser::TsqILParser(TsqScript& script)
    : script_(script), used_(std::make_shared<UsedUnits>()) {}

// Parser for a used unit: it shares the used-unit set, and nested_ keeps its errors off the
// script.
TsqILParser::TsqILParser(TsqScript& script, std::shared_ptr<UsedUnits> used)
    : script_(script), used_(std::move(used)), nested_(true) {}

TsqILParser::~TsqILParser() = default;

// Reset clears the lexer before the settings are applied, so switching languages leaves nothing
// behind; unrecognised setting names are ignored.
void TsqILParser::SelectLanguage(std::string_view name) {
  grammar_ = GrammarOf(name);
  language_ = grammar_->name;
  parser_.Reset();
  for (const auto& [key, v] : grammar_->settings) {
    if (key == "identchars") parser_.SetIdentChars(v);
    else if (key == "commentline1") parser_.SetCommentLine1(v);
    else if (key == "commentline2") parser_.SetCommentLine2(v);
    else if (key == "commentblock1") parser_.SetCommentBlock1(v);
    else if (key == "commentblock2") parser_.SetCommentBlock2(v);
    else if (key == "stringquotes") parser_.SetStringQuotes(v);
    else if (key == "hexsequence") parser_.SetHexSequence(v);
    else if (key == "skipchar") parser_.SetSkipChar(v);
    else if (key == "skipeol") parser_.SetSkipEOL(v != "0");
    else if (key == "casesensitive") parser_.SetCaseSensitive(v == "1");
  }
  parser_.SetKeywords(grammar_->keywords);
  // Extended identifier characters are added after the grammar's own identchars.
  if (script_.ExtendedIdentChars()) parser_.AddExtendedIdentChars();
}

namespace {

// A stack of open nodes under a "program" root; a Close with only the root left is ignored. An
// expr gets the source from start up to pos1, e.g. start 5 and pos1 9 give substr(4, 4),
// characters 5 to 8.
std::unique_ptr<TsqILNode> BuildTree(std::vector<TsqILWalker::Rec>& recs, const TsqParser& p,
                                     const std::string& source,
                                     std::vector<std::unique_ptr<TsqILNode>>& units) {
  auto root = std::make_unique<TsqILNode>();
  root->name = "program";
  std::vector<TsqILNode*> stack{root.get()};
  for (auto& r : recs) {
    TsqILNode* top = stack.back();
    switch (r.kind) {
      case TsqILWalker::Rec::Open: {
        auto n = std::make_unique<TsqILNode>();
        n->name = std::move(r.name);
        n->unit = std::move(r.unit);
        n->pos = p.XYPositionOf(r.pos);
        if (n->name == "expr") {
          n->pos1 = p.XYPositionOf(r.pos1);
          if (r.pos1 > r.start)
            n->source = source.substr(static_cast<size_t>(r.start - 1),
                                      static_cast<size_t>(r.pos1 - r.start));
        }
        TsqILNode* raw = n.get();
        top->children.push_back(std::move(n));
        stack.push_back(raw);
        break;
      }
      case TsqILWalker::Rec::Close:
        if (stack.size() > 1) stack.pop_back();
        break;
      case TsqILWalker::Rec::Leaf: {
        // The unit's top-level nodes, including the types node its MakeILScript appended, are
        // moved into the uses node that is open.
        if (r.name == "@unit") {
          // The unit's program: its children go into the uses wrapper.
          auto& unit = units[static_cast<size_t>(r.start)];
          for (auto& c : unit->children) top->children.push_back(std::move(c));
          break;
        }
        auto n = std::make_unique<TsqILNode>();
        n->name = std::move(r.name);
        n->text = std::move(r.text);
        n->pos = p.XYPositionOf(r.pos);
        top->children.push_back(std::move(n));
        break;
      }
    }
  }
  return root;
}

}  // namespace

// The directive word is matched without regard to case and must end there, so "#languages X" does
// not count. For "#language Foo\r\nx" the name is "Foo", eol is 13 and startOffset is 15, the
// index of x.
bool LanguageDirective(std::string_view text, std::string& name, int& startOffset) {
  if (text.empty() || text[0] != '#') return false;
  size_t i = 1;
  while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
    ++i;
  if (!core::EqualsNoCase(text.substr(1, i - 1), "language")) return false;
  size_t eol = text.find_first_of("\r\n", i);
  if (eol == std::string_view::npos) eol = text.size();
  name = std::string(core::TrimView(text.substr(i, eol - i)));
  // Compilation starts two characters after the line's end (CR LF).
  startOffset = static_cast<int>(std::min(text.size(), eol + 2));
  return true;
}

// Outputs are reset first, so a failed call never leaves an old program behind.
bool TsqILParser::MakeILScript(std::string_view text) {
  program_.reset();
  errorMsg_.clear();
  errorPos_.clear();
  errorUnit_.clear();
  // "#language NAME" on the first line picks the language.
  int startOffset = 0;
  std::string directive;
  if (LanguageDirective(text, directive, startOffset)) SelectLanguage(directive);
  // The script's syntax type applies only when no language was selected before and no directive
  // names one.
  if (!grammar_) SelectLanguage(script_.SyntaxType());
  // The limit is checked on the text as given, before any line-end conversion.
  if (text.size() > kMaxProgramBytes) {
    errorMsg_ = kTooLarge;
    errorPos_ = "1:1";
    if (!nested_) script_.SetError(errorMsg_, errorPos_, errorUnit_);
    return false;
  }
  source_ = std::string(text);
  if (!parser_.SkipEOL()) {
    // Line ends end statements: the lexer sees a line end at its carriage
    // return, so a unit file with bare line feeds gets one before each, and
    // the last line needs no line break of its own.
    std::string joined;
    joined.reserve(source_.size() + 2);
    for (size_t i = 0; i < source_.size(); ++i) {
      // e.g. "a\nb" becomes "a\r\nb\r\n".
      if (source_[i] == '\n' && (i == 0 || source_[i - 1] != '\r')) joined += '\r';
      joined += source_[i];
    }
    if (!joined.empty() && joined.back() != '\n' && joined.back() != '\r') joined += "\r\n";
    source_ = std::move(joined);
  }
  parser_.SetText(source_);
  // Lexer positions are 1-based, so offset 15 becomes position 16.
  parser_.SetPosition(startOffset + 1);
  TsqILWalker walker(*this);
  bool ok = walker.Run();
  if (!ok) {
    errorMsg_ = walker.errMsg_;
    errorPos_ = walker.errPos_;
    errorUnit_ = walker.errUnit_;
    // When the walk failed without recording an error, the grammar's error 3 or a default message
    // is reported at the next token.
    if (errorMsg_.empty() && !walker.errorSet_) {
      // The start rule failed without a recorded error.
      errorMsg_ = grammar_->errors.count(3) ? grammar_->errors.at(3) : "Statement expected";
      parser_.SkipSpaces();
      errorPos_ = parser_.GetXYPosition();
    }
    // A unit's error is stored by the compilation that used it.
    if (!nested_) script_.SetError(errorMsg_, errorPos_, errorUnit_);
    return false;
  }
  // The types node is appended after the program's statements, so it is always the last child.
  program_ = BuildTree(walker.recs_, parser_, source_, walker.units_);
  auto types = std::make_unique<TsqILNode>();
  types->name = "types";
  for (const auto& [n, t] : grammar_->types) {
    auto item = std::make_unique<TsqILNode>();
    item->name = n;
    item->text = t;
    types->children.push_back(std::move(item));
  }
  program_->children.push_back(std::move(types));
  return true;
}

// Before any language is selected, variables count as declared.
bool TsqILParser::DeclareVars() const {
  return !grammar_ || grammar_->declareVars;
}

// Does nothing unless MakeILScript produced a program.
void TsqILParser::ParseILScript() {
  if (!program_) return;
  TsqILCompiler compiler(*this);
  compiler.Compile();
}

// ---------------------------------------------------------------------------
// XML form.

namespace {

// The dialect leaves "&" as it is, so a value holding "&#60;" would come back
// as "<". Written as "&#38;", every "&" reads back as itself.
std::string AmpersandsEscaped(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    // e.g. "a&b" is written as "a&#38;b".
    if (c == '&')
      out += "&#38;";
    else
      out += c;
  }
  return out;
}

}  // namespace

// A node without children always gets a text property, even an empty one; every other property is
// written only when it is not empty.
void TsqILParser::ToXML(const TsqILNode& node, core::TqdrXMLItem& item) {
  item.Name = node.name;
  auto set = [&item](const char* name, const std::string& value) {
    item.SetProp(name, AmpersandsEscaped(value));
  };
  if (!node.unit.empty()) set("unit", node.unit);
  if (!node.text.empty() || node.children.empty()) set("text", node.text);
  if (!node.pos.empty()) set("pos", node.pos);
  if (!node.pos1.empty()) set("pos1", node.pos1);
  if (!node.source.empty()) set("src", node.source);
  for (const auto& c : node.children) ToXML(*c, *item.Add());
}

// Reads back the property names ToXML writes, one node per item, recursively.
std::unique_ptr<TsqILNode> TsqILParser::FromXML(const core::TqdrXMLItem& item) {
  auto n = std::make_unique<TsqILNode>();
  n->name = item.Name;
  n->text = item.Prop("text");
  n->unit = item.Prop("unit");
  n->pos = item.Prop("pos");
  n->pos1 = item.Prop("pos1");
  n->source = item.Prop("src");
  for (int i = 0; i < item.Count(); ++i) n->children.push_back(FromXML(*item.Items(i)));
  return n;
}

// Empty when no program has been made.
std::string TsqILParser::ILText() const {
  if (!program_) return std::string();
  core::TqdrXMLDocument doc;
  ToXML(*program_, *doc.Root());
  std::ostringstream out;
  doc.SaveToStream(out);
  return out.str();
}

// ---------------------------------------------------------------------------

namespace {

// Compilation errors reach the script through MakeILScript, so nothing is compiled after a
// failure.
class ILCompiler final : public TsqScriptCompiler {
 public:
  void CompileScript(TsqScript& script, const std::string& syntaxType) override {
    // A new compilation replaces the main program; items stay until Clear.
    script.Statement().Clear();
    TsqILParser parser(script);
    // A "#language" first line selects the language in MakeILScript.
    const std::string text = script.Text();
    std::string directive;
    int offset = 0;
    // Without a directive the caller's syntax type is selected explicitly, so MakeILScript does
    // not fall back to the script's own.
    if (!LanguageDirective(text, directive, offset)) parser.SelectLanguage(syntaxType);
    if (parser.MakeILScript(text)) parser.ParseILScript();

  }
};

}  // namespace

// One shared compiler instance, built on first use.
TsqScriptCompiler& ILScriptCompiler() {
  static ILCompiler compiler;
  return compiler;
}

}  // namespace sq
