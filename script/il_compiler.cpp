// Stage two of the compiler: declarations, expressions and statements from
// the intermediate program.
#include "script/il_compiler.h"

#include <algorithm>
#include <sstream>
#include <unordered_map>

#include "core/error.h"
#include "core/text_util.h"
#include "core/xml_document.h"
#include "script/class_variable.h"
#include "script/compile_error.h"
#include "script/designator.h"
#include "script/expression.h"
#include "script/helpers.h"
#include "script/il_parser.h"
#include "script/messages.h"
#include "script/proc_variable.h"
#include "script/script.h"
#include "script/statements.h"
#include "script/variables.h"

namespace sq {

namespace {

// Exact, case-sensitive comparison of a node's name, unlike the type lookups, which ignore case.
bool Is(const TsqILNode& n, const char* name) {
  return n.name == name;
}

// Returns the first child with the given name, or nullptr when there is none; any later child of
// the same name is never seen by callers that use this.
const TsqILNode* Child(const TsqILNode& n, const char* name) {
  for (const auto& c : n.children)
    if (c->name == name) return c.get();
  return nullptr;
}

// Compile catches the thrown TsqCompileError and stores it in the script; an empty position is
// replaced there by the last position recorded through Position.
[[noreturn]] void Fail(const std::string& msg, const std::string& pos) {
  throw TsqCompileError(msg, pos);
}

// Starting value of a new variable by its type kind: Char and String start as an empty string, Int
// and Class as a 32-bit zero, Bool as false, Float as 0.0, and every other kind as a null variant.
core::Variant InitialValue(TsqTypeKind kind) {
  switch (kind) {
    case stBool: return core::Variant(false);
    case stChar:
    case stString: return core::Variant(std::string());
    case stInt:
    case stClass: return core::Variant(int32_t{0});
    case stFloat: return core::Variant(0.0);
    default: return core::Variant::MakeNull();
  }
}

// Defined at the end of the file; it only forwards to the parser's DeclareVars setting.
bool DeclareVarsOf(const TsqILParser& p);

// Expression fails with kTooComplex when CountItems of its node exceeds this bound.
constexpr size_t kMaxExpressionItems = 4000;
const char kTooComplex[] = "Expression too complex";

// Operands and operators of an expression, brackets included.
size_t CountItems(const TsqILNode& expr) {
  // Each leaf child counts as one item, and a bracket arrives as an op leaf, so it counts too.
  size_t n = 0;
  // A nested expr is not counted itself; only its leaves are. For example, children number, op and
  // expr(number, op, number) give 2 + 3 = 5.
  for (const auto& c : expr.children) n += c->name == "expr" ? CountItems(*c) : 1;
  return n;
}

}  // namespace

// Both members are references: main_ is the parser's script, so the parser must outlive this
// compiler.
TsqILCompiler::TsqILCompiler(TsqILParser& parser) : parser_(parser), main_(parser.script_) {}

namespace {
// Maps each procedure or function node to the TsqProcVariable that DeclareRoutine made for it, so
// CompileElement can find it again when it compiles the body. Being thread_local, compilations on
// different threads do not share it.
std::unordered_map<const TsqILNode*, TsqProcVariable*>& Declared() {
  thread_local std::unordered_map<const TsqILNode*, TsqProcVariable*> declared;
  return declared;
}
}  // namespace

// Compilation stops at the first error. Only TsqCompileError and core::Error are turned into a
// stored error; any other exception leaves this method.
void TsqILCompiler::Compile() {
  // Cleared before compiling so no entries from an earlier run can be matched, and cleared again
  // at the end so no node pointers outlive the compile.
  Declared().clear();
  try {
    CompileBlock(*parser_.program_, main_, main_.Statement());
  } catch (const TsqCompileError& e) {
    // The error keeps its own position when it has one; otherwise the position of the last node
    // that had one is used.
    main_.SetError(e.what(), e.Position().empty() ? pos_ : e.Position(), unit_);
  } catch (const core::Error& e) {
    // core::Error carries no position, so the last recorded one is used. unit_ still names the
    // unit being compiled when the error left CompileUses, because that method does not restore it
    // while unwinding.
    main_.SetError(e.what(), pos_, unit_);
  }
  Declared().clear();
}

// Nodes without a position keep the previous one, so pos_ always holds the nearest position seen
// before the failing step.
void TsqILCompiler::Position(const TsqILNode& n) {
  if (!n.pos.empty()) pos_ = n.pos;
}

// Looks for the name, ignoring case, among the children of the program's last child, but only when
// that child is named "types". A match returns the child's text, which is the engine type. Any
// other name is returned unchanged, so engine type names pass straight through.
std::string TsqILCompiler::ResolveType(const std::string& name) const {
  const TsqILNode* program = parser_.program_.get();
  // The empty check guards back() on a program without children.
  if (!program->children.empty() && Is(*program->children.back(), "types")) {
    for (const auto& t : program->children.back()->children)
      if (core::EqualsNoCase(t->name, name)) return t->text;
  }
  return name;
}

// Pre-pass run before a block's statements compile, so calls can name routines declared later in
// the same block. It descends into compoundstmt but not into routine bodies; nested routines are
// declared when CompileElement compiles their parent's body through CompileBlock.
void TsqILCompiler::DeclareRoutines(const TsqILNode& block, TsqScript& script) {
  for (const auto& c : block.children) {
    if (Is(*c, "procedure") || Is(*c, "function"))
      DeclareRoutine(*c, script);
    else if (Is(*c, "compoundstmt"))
      DeclareRoutines(*c, script);
  }
}

// Creates the routine's variable and parameters, records it in Declared() and adds it to the
// script. The body is compiled later, by CompileElement.
void TsqILCompiler::DeclareRoutine(const TsqILNode& n, TsqScript& script) {
  Position(n);
  const TsqILNode* nameNode = Child(n, "name");
  // A nameless routine is skipped here, so CompileElement finds no entry for it and compiles no
  // body.
  if (!nameNode) return;
  const std::string& name = nameNode->text;
  // A name may only be declared again over an item added by the runtime library.
  if (TsqCustomVariable* old = script.FindLocal(name); old && old->AddedBy() != RuntimeLibraryOwner())
    Fail(NamedMessage(Messages().SIdRedeclared, name), nameNode->pos);
  bool isFunction = Is(n, "function");
  std::string type;
  if (isFunction) {
    const TsqILNode* t = Child(n, "type");
    // A function without a written type returns Variant.
    type = t ? ResolveType(t->text) : std::string("Variant");
    // void may be aliased to a type; it still makes a procedure.
    if (core::EqualsNoCase(type, "void") || (t && core::EqualsNoCase(t->text, "void"))) {
      isFunction = false;
      type.clear();
    }
  }
  // Procedures get kind stVariant and an empty type name.
  TsqTypeKind kind = isFunction ? KindOfTypeName(&script, type) : stVariant;
  auto proc = std::make_unique<TsqProcVariable>(name, &script, kind, type, isFunction);
  proc->SetSourcePos(n.pos);
  proc->SetSourceUnit(unit_);
  TsqProcVariable* raw = proc.get();
  if (const TsqILNode* params = Child(n, "parameters")) {
    // A varparams marker applies only to the var group right after it.
    bool nextIsVar = false;
    // Parameter compilation never emits statements (CompileVar continues before adding any), but
    // CompileVar needs a list to write to.
    TsqStatementList unused(&raw->LocalScript());
    for (const auto& c : params->children) {
      if (Is(*c, "varparams")) {
        nextIsVar = true;
      } else if (Is(*c, "var")) {
        CompileVar(*c, raw->LocalScript(), unused, raw, nextIsVar);
        nextIsVar = false;
      }
    }
  }
  // Slots are assigned once the parameters exist, and again in CompileElement after the body has
  // added its locals.
  raw->AssignSlots();
  Declared()[&n] = raw;
  // raw was taken before this move; the script now owns the routine.
  script.Add(name, std::move(proc));
}

// All routines of the block are declared first; then every child is compiled in order into the
// given list.
void TsqILCompiler::CompileBlock(const TsqILNode& block, TsqScript& script,
                                 TsqStatementList& list) {
  DeclareRoutines(block, script);
  for (const auto& c : block.children) CompileElement(*c, script, list);
}

// Compiles children from index `from` to the end; the for compilers use it to skip the head of the
// loop.
void TsqILCompiler::CompileStatements(const TsqILNode& n, size_t from, TsqScript& script,
                                      TsqStatementList& list) {
  for (size_t i = from; i < n.children.size(); ++i) CompileElement(*n.children[i], script, list);
}

namespace {
// Builds a statement of type T with the script as its first constructor argument, stamps its
// source position and unit, registers a code line, and hands ownership to the list. The returned
// pointer is used to fill the statement's sub-lists.
template <class T, class... Args>
T* AddStatement(TsqStatementList& list, TsqScript& script, const TsqILNode& n,
                const std::string& unit, Args&&... args) {
  auto s = std::make_unique<T>(&script, std::forward<Args>(args)...);
  s->SetSourcePos(n.pos);
  s->SetSourceUnit(unit);
  script.AddCodeLine(unit, n.pos);
  T* raw = s.get();
  list.Add(std::move(s));
  return raw;
}

// Used only for the children of a case statement, so that the selector expr and the caseselector
// nodes are not compiled as else statements.
bool IsStatementNode(const TsqILNode& n) {
  static const char* const names[] = {
      "compoundstmt", "assignstmt", "callstmt", "ifstmt", "casestmt", "forstmt", "vbforstmt",
      "cppforstmt", "whilestmt", "repeatstmt", "trystmt", "break", "continue", "exit",
      "return", "with", "delete", "var", "const"};
  for (const char* s : names)
    if (n.name == s) return true;
  return false;
}
}  // namespace

// Dispatches a node by name. Declarations change the script, statements are appended to list, and
// nodes with any other name produce nothing.
void TsqILCompiler::CompileElement(const TsqILNode& n, TsqScript& script, TsqStatementList& list) {
  Position(n);
  const std::string& k = n.name;
  if (k == "var") {
    CompileVar(n, script, list, nullptr, false);
  } else if (k == "const") {
    CompileConst(n, script);
  } else if (k == "procedure" || k == "function") {
    // operator[] inserts a null entry for a node DeclareRoutine skipped; null means no body to
    // compile.
    TsqProcVariable* proc = Declared()[&n];
    if (!proc) return;
    // The body must not resolve names against the with objects of the enclosing code, so they are
    // moved out here and restored after the body.
    auto savedWith = std::move(withObjects_);
    auto savedNames = std::move(withNames_);
    withObjects_.clear();
    withNames_.clear();
    CompileBlock(n, proc->LocalScript(), proc->LocalScript().Statement());
    proc->AssignSlots();
    withObjects_ = std::move(savedWith);
    withNames_ = std::move(savedNames);
  } else if (k == "uses") {
    CompileUses(n, script, list);
  } else if (k == "compoundstmt") {
    CompileStatements(n, 0, script, list);
  } else if (k == "assignstmt") {
    CompileAssign(n, script, list);
  } else if (k == "callstmt" || k == "delete") {
    // A call without a designator emits nothing.
    const TsqILNode* d = Child(n, "dsgn");
    if (!d) return;
    auto target = Designator(
        *d, script, k == "delete" ? TsqDesignatorMode::Destructor : TsqDesignatorMode::Normal);
    std::string mod;
    if (const TsqILNode* m = Child(n, "modificator")) mod = m->text;
    // A modificator on a call is ++ or --, which writes to the target, so a read-only target
    // fails.
    if (!mod.empty() && target->IsReadOnly()) Fail(Messages().SLeftCantAssigned, d->pos);
    AddStatement<TsqCallStmt>(list, script, n, unit_, std::move(target), mod);
  } else if (k == "ifstmt") {
    const TsqILNode* c = Child(n, "expr");
    if (!c) return;
    auto* s = AddStatement<TsqIfStmt>(list, script, n, unit_, Expression(*c, script));
    // The then and else branches fill separate lists of the same TsqIfStmt.
    if (const TsqILNode* t = Child(n, "thenstmt")) CompileStatements(*t, 0, script, s->ThenList());
    if (const TsqILNode* e = Child(n, "elsestmt")) CompileStatements(*e, 0, script, s->ElseList());
  } else if (k == "casestmt") {
    const TsqILNode* c = Child(n, "expr");
    if (!c) return;
    auto* s = AddStatement<TsqCaseStmt>(list, script, n, unit_, Expression(*c, script));
    // Each child except the case expression becomes either a selector, with its set and body, or
    // part of the else list. Other children are ignored.
    for (const auto& child : n.children) {
      if (child.get() == c) continue;
      if (Is(*child, "caseselector")) {
        const TsqILNode* set = Child(*child, "set");
        if (!set) continue;
        auto sel = std::make_unique<TsqCaseSelector>(&script, Set(*set, script));
        sel->SetSourcePos(child->pos);
        sel->SetSourceUnit(unit_);
        for (const auto& b : child->children)
          if (b.get() != set) CompileElement(*b, script, sel->Body());
        s->AddSelector(std::move(sel));
      } else if (IsStatementNode(*child)) {
        CompileElement(*child, script, s->ElseList());
      }
    }
  } else if (k == "forstmt" || k == "vbforstmt") {
    CompileFor(n, script, list);
  } else if (k == "cppforstmt") {
    CompileCppFor(n, script, list);
  } else if (k == "whilestmt") {
    const TsqILNode* c = Child(n, "expr");
    if (!c) return;
    auto* s = AddStatement<TsqWhileStmt>(list, script, n, unit_, Expression(*c, script));
    for (const auto& b : n.children)
      if (b.get() != c) CompileElement(*b, script, s->Body());
  } else if (k == "repeatstmt") {
    // The last expr child is taken as the condition; inverse marks the "again while it holds"
    // form.
    const TsqILNode* cond = nullptr;
    bool inverse = false;
    for (const auto& b : n.children) {
      if (Is(*b, "expr")) cond = b.get();
      if (Is(*b, "inverse")) inverse = true;
    }
    if (!cond) return;
    auto* s = AddStatement<TsqRepeatStmt>(list, script, n, unit_, Expression(*cond, script),
                                          inverse);
    // The body is every child except the condition; the inverse marker falls through
    // CompileElement without producing code.
    for (const auto& b : n.children)
      if (b.get() != cond) CompileElement(*b, script, s->Body());
  } else if (k == "trystmt") {
    const TsqILNode* fin = Child(n, "finallystmt");
    const TsqILNode* exc = Child(n, "exceptstmt");
    // The flag tells the statement whether its handler is an except part; otherwise the handler is
    // the finally part.
    auto* s = AddStatement<TsqTryStmt>(list, script, n, unit_, exc != nullptr);
    for (const auto& b : n.children) {
      // The finally or except child goes into the handler list and every other child into the
      // protected body.
      if (b.get() == fin || b.get() == exc)
        CompileStatements(*b, 0, script, s->Handler());
      else
        CompileElement(*b, script, s->Body());
    }
  } else if (k == "break") {
    AddStatement<TsqBreakStmt>(list, script, n, unit_);
  } else if (k == "continue") {
    AddStatement<TsqContinueStmt>(list, script, n, unit_);
  } else if (k == "exit") {
    AddStatement<TsqExitStmt>(list, script, n, unit_);
  } else if (k == "return") {
    // return with a value assigns it to Result and then exits; without a value it only exits. Code
    // whose script has no Result, such as a procedure, fails here.
    if (const TsqILNode* e = Child(n, "expr")) {
      TsqCustomVariable* result = script.Find("Result");
      if (!result) Fail(NamedMessage(Messages().SIdUndeclared, "Result"), n.pos);
      auto target = std::make_unique<TsqVariableDesignator>(&script, result);
      AddStatement<TsqAssignmentStmt>(list, script, n, unit_, std::move(target),
                                      Expression(*e, script));
    }
    AddStatement<TsqExitStmt>(list, script, n, unit_);
  } else if (k == "with") {
    CompileWith(n, script, list);
  }
  // Everything else (empty, name, parameters, type, types, ...) carries no code.
}

void TsqILCompiler::CompileUses(const TsqILNode& n, TsqScript& script, TsqStatementList& list) {
  // A uses node without a unit only wraps per-unit uses nodes and is walked through.
  if (n.unit.empty()) {
    for (const auto& c : n.children)
      if (Is(*c, "uses")) CompileUses(*c, script, list);
    return;
  }
  const std::string saved = unit_;
  // While the unit compiles, positions and code lines are attributed to it. It is restored only on
  // normal return.
  unit_ = n.unit;
  std::unique_ptr<TsqILNode> replacement;
  // The host may supply the unit's program as XML text. Empty text means the node given by stage
  // one is compiled as is.
  if (main_.OnGetILUnit) {
    std::string text;
    main_.OnGetILUnit(main_, n.unit, text);
    if (!text.empty()) {
      core::TqdrXMLDocument doc;
      std::istringstream in(text);
      doc.LoadFromStream(in);
      replacement = TsqILParser::FromXML(*doc.Root());
    }
  }
  // replacement must stay alive for the whole CompileBlock, because Declared() keys on its node
  // pointers.
  CompileBlock(replacement ? *replacement : n, script, list);
  unit_ = saved;
}

// Declares each name of a var group. With params set, the names become parameters of that routine
// instead. Initial values become assignment statements appended to list.
void TsqILCompiler::CompileVar(const TsqILNode& n, TsqScript& script, TsqStatementList& list,
                               TsqProcVariable* params, bool varParams) {
  const TsqMessages& m = Messages();
  const TsqILNode* typeNode = Child(n, "type");
  std::string type = typeNode ? ResolveType(typeNode->text) : std::string("Variant");
  TsqTypeKind kind;
  // A type variable gives its kind and its canonical name; failing that, a class name gives
  // stClass; anything else is an unknown-type error.
  if (TsqCustomVariable* t = script.Find(type); t && dynamic_cast<TsqTypeVariable*>(t)) {
    kind = t->Typ();
    type = t->Name();
  } else if (script.FindClass(type)) {
    kind = stClass;
  } else {
    Fail(NamedMessage(m.SUnknownType, type), typeNode ? typeNode->pos : n.pos);
  }
  // A varparam child inside the group also makes its parameters by reference.
  if (Child(n, "varparam")) varParams = true;
  // With the type written first (int a[2] = x, b), each name takes the array
  // and init that follow it; otherwise they apply to every name of the group.
  const bool typeFirst = !n.children.empty() && Is(*n.children.front(), "type");
  // Found once per group: a group of many names stays linear.
  const TsqILNode* groupArray = typeFirst ? nullptr : Child(n, "array");
  const TsqILNode* groupInit = typeFirst ? nullptr : Child(n, "init");
  for (size_t i = 0; i < n.children.size(); ++i) {
    const auto& c = n.children[i];
    if (!Is(*c, "ident")) continue;
    const TsqILNode* arrayNode = groupArray;
    const TsqILNode* init = groupInit;
    // Scans the children after this ident up to the next ident. In "int a[2] = x, b", a takes the
    // array and the init, while b takes neither.
    for (size_t j = i + 1; typeFirst && j < n.children.size(); ++j) {
      const TsqILNode* f = n.children[j].get();
      if (Is(*f, "ident")) break;
      if (Is(*f, "array")) arrayNode = f;
      if (Is(*f, "init")) init = f;
    }
    const TsqILNode* initExpr = init ? Child(*init, "expr") : nullptr;
    const std::string& name = c->text;
    // A parameter gets no variable and no statement. Its default value is evaluated once, at
    // compile time.
    if (params) {
      auto p = std::make_unique<TsqParamItem>(name, kind, type);
      p->SetIsVarParam(varParams);
      if (initExpr) p->SetDefValue(Expression(*initExpr, script)->Value());
      params->AddParameter(std::move(p));
      continue;
    }
    // As for routines, only an item added by the runtime library may be declared over.
    if (TsqCustomVariable* old = script.FindLocal(name);
        old && old->AddedBy() != RuntimeLibraryOwner())
      Fail(NamedMessage(m.SIdRedeclared, name), c->pos);
    std::unique_ptr<TsqVariable> v;
    // An array of String or Char is a plain variable holding the array; its
    // helper carries the element type.
    if ((kind == stString || kind == stChar) && !arrayNode)
      v = std::make_unique<TsqStringVariable>(name, kind, type);
    else
      v = std::make_unique<TsqVariable>(name, kind, type);
    // The kind's starting value is set first; an array declaration replaces it below.
    v->SetValue(InitialValue(kind));
    v->SetSourcePos(c->pos);
    v->SetSourceUnit(unit_);
    if (arrayNode) {
      std::vector<core::ArrayBound> bounds;
      for (const auto& d : arrayNode->children) {
        if (!Is(*d, "dim")) continue;
        std::vector<int32_t> values;
        for (const auto& e : d->children)
          if (Is(*e, "expr")) values.push_back(Expression(*e, script)->Value().ToInt32());
        // One value n gives bounds 0..n-1, so [2] gives 0..1; two values give lo..hi; values past
        // the second are ignored, and a dim without exprs adds no bound.
        if (values.size() == 1) bounds.push_back({0, values[0] - 1});
        else if (values.size() >= 2) bounds.push_back({values[0], values[1]});
      }
      // An array node without usable dims still gets one bound, 0..0.
      if (bounds.empty()) bounds.push_back({0, 0});
      v->SetTyp(stArray);
      v->SetValue(core::Variant::MakeArray(bounds));
      const int dims = static_cast<int>(bounds.size());
      // The helper records the dimension count, the element kind and the type. It is added under
      // the variable's name prefixed with " array ", so it does not take the variable's own name.
      auto helper = std::make_unique<TsqArrayHelper>("__ArrayHelper", dims, dims, kind, type);
      v->SetRefItem(helper.get());
      script.Add(" array " + name, std::move(helper));
    }
    // raw is taken before ownership moves to the script, for the init assignment below.
    TsqVariable* raw = v.get();
    script.Add(name, std::move(v));
    script.AddCodeLine(unit_, c->pos);
    if (initExpr) {
      // The init is checked against the variable's final type, which is stArray for an array, and
      // compiles to an assignment placed at the init node's position.
      auto e = Expression(*initExpr, script);
      if (!TypesCompatible(raw->Typ(), raw->TypeName(), e->Typ(), e->TypeName(), &script, true))
        Fail(IncompatibleTypesMessage(TypeKindName(raw->Typ(), raw->TypeName()),
                                      TypeKindName(e->Typ(), e->TypeName())),
             initExpr->pos);
      AddStatement<TsqAssignmentStmt>(list, script, *init, unit_,
                                      std::make_unique<TsqVariableDesignator>(&script, raw),
                                      std::move(e));
    }
  }
}

// Only the first ident and the first expr are used. The constant takes the expression's type, and
// its value is computed once, here at compile time; it adds no statement.
void TsqILCompiler::CompileConst(const TsqILNode& n, TsqScript& script) {
  const TsqILNode* id = Child(n, "ident");
  const TsqILNode* ex = Child(n, "expr");
  if (!id || !ex) return;
  if (TsqCustomVariable* old = script.FindLocal(id->text);
      old && old->AddedBy() != RuntimeLibraryOwner())
    Fail(NamedMessage(Messages().SIdRedeclared, id->text), id->pos);
  auto e = Expression(*ex, script);
  auto c = std::make_unique<TsqVariable>(id->text, e->Typ(), e->TypeName());
  c->SetValue(e->Value());
  c->SetIsReadOnly(true);
  c->SetSourcePos(id->pos);
  script.Add(id->text, std::move(c));
  script.AddCodeLine(unit_, n.pos);
}

void TsqILCompiler::CompileAssign(const TsqILNode& n, TsqScript& script, TsqStatementList& list) {
  const TsqMessages& m = Messages();
  const TsqILNode* d = Child(n, "dsgn");
  const TsqILNode* ex = Child(n, "expr");
  // An assignment without a target or a value emits nothing.
  if (!d || !ex) return;
  auto target = Designator(*d, script);
  // Read-only targets, such as constants, are rejected before the value is compiled.
  if (target->IsReadOnly()) Fail(m.SLeftCantAssigned, d->pos);
  auto e = Expression(*ex, script);
  if (!TypesCompatible(target->Typ(), target->TypeName(), e->Typ(), e->TypeName(), &script, true))
    Fail(IncompatibleTypesMessage(TypeKindName(target->Typ(), target->TypeName()),
                                  TypeKindName(e->Typ(), e->TypeName())),
         ex->pos);
  std::string mod;
  if (const TsqILNode* mn = Child(n, "modificator")) mod = mn->text;

  using Op = TsqCompoundAssignStmt::Op;
  // Moves target into the statement, so it is called at most once on any path.
  auto addCompound = [&](Op op, std::unique_ptr<TsqCustomExpression> rhs) {
    auto s = std::make_unique<TsqCompoundAssignStmt>(&script, op, std::move(target), std::move(rhs));
    s->SetSourcePos(n.pos);
    s->SetSourceUnit(unit_);
    script.AddCodeLine(unit_, n.pos);
    list.Add(std::move(s));
  };
  if (!mod.empty()) {
    // Modificators +, - and * map to their ops; any other text becomes Div.
    Op op = mod == "+" ? Op::Plus : mod == "-" ? Op::Minus : mod == "*" ? Op::Mul : Op::Div;
    addCompound(op, std::move(e));
    return;
  }
  // x := x op e runs as a compound assignment on x.
  if (auto* vd = dynamic_cast<TsqVariableDesignator*>(target.get())) {
    TsqCustomVariable* v = vd->Variable();
    if (auto* opNode = dynamic_cast<TsqOperatorNode*>(e->Root()); opNode && opNode->Right()) {
      const TsqOperator o = opNode->Op();
      const bool arith = o == TsqOperator::Plus || o == TsqOperator::Minus ||
                         o == TsqOperator::Mul || o == TsqOperator::DivFloat;
      // op is computed for every operator but is used only in the two arithmetic cases below.
      const Op op = o == TsqOperator::Plus    ? Op::Plus
                    : o == TsqOperator::Minus ? Op::Minus
                    : o == TsqOperator::Mul   ? Op::Mul
                                              : Op::Div;
      // x := x - 1 becomes a compound Minus whose operand is the right subtree, 1. The
      // TsqSubExpression keeps the whole expression alive and evaluates only that subtree.
      if (arith && opNode->Left() && LoneVariable(opNode->Left()) == v) {
        TsqExpressionNode* rest = opNode->Right();
        addCompound(op, std::make_unique<TsqSubExpression>(std::move(e), rest));
        return;
      }
      // The swapped form, such as x := 2 * x, is taken only for + and *, and not when x is String
      // or Variant, where + may join strings and the order of the operands matters.
      if ((o == TsqOperator::Plus || o == TsqOperator::Mul) && opNode->Left() &&
          LoneVariable(opNode->Right()) == v && v->Typ() != stString && v->Typ() != stVariant) {
        TsqExpressionNode* rest = opNode->Left();
        addCompound(op, std::make_unique<TsqSubExpression>(std::move(e), rest));
        return;
      }
    }
  }
  // Any other assignment stores the whole expression's value.
  AddStatement<TsqAssignmentStmt>(list, script, n, unit_, std::move(target), std::move(e));
}

void TsqILCompiler::CompileFor(const TsqILNode& n, TsqScript& script, TsqStatementList& list) {
  const TsqMessages& m = Messages();
  const TsqILNode* id = Child(n, "ident");
  if (!id) return;
  // FOR v = a TO b [STEP c] counts by variants and may have a step.
  const bool vb = Is(n, "vbforstmt");
  std::vector<const TsqILNode*> exprs;
  bool down = false;
  for (const auto& c : n.children) {
    // Only the first two exprs are the head (three with a vbforstmt, the third being the step).
    if (Is(*c, "expr") && exprs.size() < (vb ? 3u : 2u)) exprs.push_back(c.get());
    if (Is(*c, "downto")) down = true;
  }
  // A loop with fewer than two exprs emits nothing.
  if (exprs.size() < 2) return;
  TsqCustomVariable* v = script.Find(id->text);
  // An undeclared loop variable is an error when variables must be declared; otherwise it is added
  // to the main script as a null Variant, even inside a routine.
  if (!v) {
    if (DeclareVarsOf(parser_)) Fail(NamedMessage(m.SIdUndeclared, id->text), id->pos);
    main_.AddVariable(id->text, "Variant", core::Variant::MakeNull());
    v = main_.FindLocal(id->text);
  }
  // The loop variable must be a plain variable or a parameter, writable, and of kind Int, Float or
  // Variant.
  if (!dynamic_cast<TsqVariable*>(v) && !dynamic_cast<TsqParamItem*>(v))
    Fail(m.SForError, id->pos);
  if (v->IsReadOnly() || (v->Typ() != stInt && v->Typ() != stFloat && v->Typ() != stVariant))
    Fail(m.SForError, id->pos);
  // Matches the head children so that only the body goes through CompileElement below.
  auto isHead = [&](const TsqILNode* c) {
    return c == id || Is(*c, "downto") || std::find(exprs.begin(), exprs.end(), c) != exprs.end();
  };
  TsqStatementList* body;
  if (vb) {
    auto* s = AddStatement<TsqVbForStmt>(
        list, script, n, unit_, v, Expression(*exprs[0], script), Expression(*exprs[1], script),
        exprs.size() > 2 ? Expression(*exprs[2], script) : nullptr);
    body = &s->Body();
  } else {
    auto* s = AddStatement<TsqForStmt>(list, script, n, unit_, v, Expression(*exprs[0], script),
                                       Expression(*exprs[1], script), down);
    body = &s->Body();
  }
  for (const auto& c : n.children)
    if (!isHead(c.get())) CompileElement(*c, script, *body);
}

// for (init; condition; step) with one unwrapped item per part (JScript):
// everything before the condition is the init part, the element after it the
// step part, the rest the body.
void TsqILCompiler::CompileSingleItemFor(const TsqILNode& n, TsqScript& script,
                                         TsqStatementList& list) {
  // cond is the first expr. With children var, expr, assignstmt and callstmt, the var is the init,
  // the assignment the step, and the body starts at index 3.
  size_t cond = 0;
  while (cond < n.children.size() && !Is(*n.children[cond], "expr")) ++cond;
  // A missing condition, or nothing after it to serve as the step, emits nothing.
  if (cond + 1 >= n.children.size()) return;
  // The condition is set only after the init part has compiled, so it can use variables that the
  // init part declares.
  auto* s = AddStatement<TsqCppForStmt>(list, script, n, unit_, nullptr);
  for (size_t i = 0; i < cond; ++i) CompileElement(*n.children[i], script, s->InitList());
  s->SetCondition(Expression(*n.children[cond], script));
  CompileElement(*n.children[cond + 1], script, s->StepList());
  CompileStatements(n, cond + 2, script, s->Body());
}

// for (init; condition; step) body: the compoundstmt before the condition is
// the init part, the one after it the step part, the rest the body.
void TsqILCompiler::CompileCppFor(const TsqILNode& n, TsqScript& script, TsqStatementList& list) {
  if (n.children.empty()) return;
  // Without a leading compoundstmt the parts are single items, handled by CompileSingleItemFor.
  if (!Is(*n.children[0], "compoundstmt")) {
    CompileSingleItemFor(n, script, list);
    return;
  }
  const TsqILNode* init = nullptr;
  const TsqILNode* cond = nullptr;
  const TsqILNode* step = nullptr;
  size_t body = 0;
  // Stops once the step is found. body ends up one past the step; for children compoundstmt, expr,
  // compoundstmt and whilestmt it is 3.
  for (size_t i = 0; i < n.children.size() && !step; ++i) {
    const TsqILNode* c = n.children[i].get();
    if (!init && Is(*c, "compoundstmt")) init = c;
    else if (init && !cond && Is(*c, "expr")) cond = c;
    else if (cond && Is(*c, "compoundstmt")) step = c;
    body = i + 1;
  }
  // step is only set after cond, so passing this check means init, cond and step are all non-null.
  // Otherwise nothing is emitted.
  if (!step) return;
  auto* s = AddStatement<TsqCppForStmt>(list, script, n, unit_, nullptr);
  // Declarations of the init part must exist before the condition compiles.
  CompileStatements(*init, 0, script, s->InitList());
  s->SetCondition(Expression(*cond, script));
  CompileStatements(*step, 0, script, s->StepList());
  CompileStatements(n, body, script, s->Body());
}

// Evaluates each dsgn into a hidden variable and pushes it on the with stack, then compiles the
// other children into the same list. Designators compiled meanwhile get these objects through
// their options.
void TsqILCompiler::CompileWith(const TsqILNode& n, TsqScript& script, TsqStatementList& list) {
  const size_t activeBefore = withObjects_.size();
  for (const auto& c : n.children) {
    if (!Is(*c, "dsgn")) continue;
    auto d = Designator(*c, script);
    std::string name;
    // Picks the lowest number, as text, that is neither a local name of the script nor the name of
    // an active with object. The hidden variable stays in the script afterwards, so later withs in
    // that script take higher numbers.
    for (int i = 0;; ++i) {
      name = std::to_string(i);
      bool used = script.FindLocal(name) != nullptr;
      for (const std::string& w : withNames_) used = used || w == name;
      if (!used) break;
    }
    auto hidden = std::make_unique<TsqVariable>(name, d->Typ(), d->TypeName());
    TsqVariable* raw = hidden.get();
    script.Add(name, std::move(hidden));
    // Each with statement is positioned at its own designator.
    AddStatement<TsqWithStmt>(list, script, *c, unit_, std::move(d), raw);
    withObjects_.push_back(raw);
    withNames_.push_back(name);
  }
  for (const auto& c : n.children)
    if (!Is(*c, "dsgn")) CompileElement(*c, script, list);
  // Pops only the objects this statement pushed, leaving those of enclosing withs active.
  withObjects_.resize(activeBefore);
  withNames_.resize(activeBefore);
}

// ---------------------------------------------------------------------------

std::unique_ptr<TsqExpression> TsqILCompiler::Expression(const TsqILNode& expr, TsqScript& script) {
  // Nested exprs are fed flat into one expression; their brackets arrive as operator items, so
  // grouping is kept.
  auto e = std::make_unique<TsqExpression>(&script);
  FeedExpression(expr, *e, script);
  // Evaluation and the type check recurse over the tree: bound its size.
  if (CountItems(expr) > kMaxExpressionItems) Fail(kTooComplex, expr.pos);
  // Finalize returns an empty string on success. Otherwise its text is passed as the position of
  // an incompatible-types error.
  std::string fail = e->Finalize();
  if (!fail.empty()) Fail(Messages().SIncompatibleTypes, fail);
  e->SetSourceText(expr.source);
  return e;
}

void TsqILCompiler::FeedExpression(const TsqILNode& expr, TsqExpression& e, TsqScript& script) {
  for (const auto& c : expr.children) {
    const std::string& k = c->name;
    // Children with any other name are skipped, and a new without a dsgn adds nothing.
    if (k == "op") e.AddOperator(c->text, c->pos);
    else if (k == "number") e.AddNumber(c->text, c->pos);
    else if (k == "string") e.AddString(c->text, c->pos);
    else if (k == "dsgn") e.AddDesignator(Designator(*c, script), c->pos);
    else if (k == "set") e.AddSet(Set(*c, script), c->pos);
    else if (k == "new") {
      if (const TsqILNode* d = Child(*c, "dsgn"))
        e.AddDesignator(Designator(*d, script, TsqDesignatorMode::Constructor), c->pos);
    }
    else if (k == "expr") FeedExpression(*c, e, script);
  }
}

// a..b arrives as expr, range, expr, so the set receives element a, a range mark, then element b.
std::unique_ptr<TsqSetExpression> TsqILCompiler::Set(const TsqILNode& set, TsqScript& script) {
  auto s = std::make_unique<TsqSetExpression>();
  for (const auto& c : set.children) {
    if (Is(*c, "expr")) s->AddElement(Expression(*c, script));
    else if (Is(*c, "range")) s->AddRangeMark();
  }
  return s;
}

// The plain form compiles the designator in Normal mode.
std::unique_ptr<TsqDesignator> TsqILCompiler::Designator(const TsqILNode& dsgn, TsqScript& script) {
  return Designator(dsgn, script, TsqDesignatorMode::Normal);
}

std::unique_ptr<TsqDesignator> TsqILCompiler::Designator(const TsqILNode& dsgn, TsqScript& script,
                                                         TsqDesignatorMode mode) {
  // Builds one name part per node leaf and attaches the exprs that follow it as that part's
  // arguments; exprs before the first node are ignored.
  std::vector<TsqNamePart> parts;
  bool addr = false;
  for (const auto& c : dsgn.children) {
    if (Is(*c, "addr")) {
      addr = true;
    } else if (Is(*c, "node")) {
      TsqNamePart part;
      part.pos = c->pos;
      if (c->text == "[") {
        part.kind = TsqNamePart::Index;
      } else {
        // An addr marker affects only the first name part, which becomes AddressOf; "[" starts an
        // index part with no name.
        part.kind = addr && parts.empty() ? TsqNamePart::AddressOf : TsqNamePart::Name;
        part.name = c->text;
      }
      parts.push_back(std::move(part));
    } else if (Is(*c, "expr") && !parts.empty()) {
      parts.back().args.push_back(Expression(*c, script));
    }
  }
  TsqDesignatorOptions options;
  options.mode = mode;
  options.declareVars = DeclareVarsOf(parser_);
  options.mainScript = &main_;
  options.withObjects = withObjects_;
  // The argument expressions have already been compiled when a designator without any name part
  // fails here.
  if (parts.empty()) Fail(Messages().SVarRequired, dsgn.pos);
  return CompileDesignator(script, std::move(parts), options);
}

namespace {
// Reports whether variables must be declared before use; CompileFor and Designator consult it.
bool DeclareVarsOf(const TsqILParser& p) {
  return p.DeclareVars();
}
}  // namespace

}  // namespace sq
