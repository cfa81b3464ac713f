// TsqILCompiler: stage two of the compiler. Turns the intermediate program
// of a TsqILParser into declarations, expressions and statements of its
// script.
//
// Intermediate program: a tree of TsqILNode made by the grammar's node=
// (an element around what its match added) and add= (a leaf with text);
// as XML (TsqILParser::ToXML) each node is an element with text=, unit=,
// pos= (line:column), pos1= and src= (an expression's end and source text).
// Any other name (empty, for one) carries no code.
//   NODE            FROM   CHILDREN, TEXT                          BECOMES
//   program         root   declarations, statements, then types    the main program
//   types           added  <NAME text=ENGINETYPE> per type of the  type names (ResolveType)
//                          grammar, appended by stage one
//   uses            node   a uses element per unit, unit=NAME,     the unit's items and
//                          holding the unit's program (stage one   statements
//                          puts it in place of the "file" leaf)
//   var             node   ident..., type, array, init, varparam   TsqVariable or
//                                                                  TsqStringVariable (+ init
//                                                                  assignment); TsqParamItem
//                                                                  inside parameters
//   const           node   ident, expr                             read-only TsqVariable
//   procedure       node   name, [type], [parameters], its block   TsqProcVariable and its
//   function                                                       local script ("void": a
//                                                                  procedure)
//   parameters      node   var...; varparams before a var group    parameters (by reference)
//   array, dim      node   dim...; dim: one expr or two            bounds 0..n-1 or lo..hi
//   init            node   expr                                    initial or default value
//   compoundstmt    node   statements                              its statements in place
//   assignstmt      node   dsgn, [modificator], expr               TsqAssignmentStmt, or
//                                                                  TsqCompoundAssignStmt
//                                                                  (also for x := x op e)
//   callstmt        node   dsgn, [modificator "+" or "-"]          TsqCallStmt (++, --)
//   delete          node   dsgn                                    TsqCallStmt, destructor
//   ifstmt          node   expr, thenstmt, [elsestmt]              TsqIfStmt
//   casestmt        node   expr, caseselector..., [statements]     TsqCaseStmt (else part)
//   caseselector    node   set, statements                         TsqCaseSelector
//   whilestmt       node   expr, statements                        TsqWhileStmt
//   repeatstmt      node   statements, expr, [inverse]             TsqRepeatStmt (inverse:
//                                                                  again while it holds)
//   forstmt         node   ident, expr, [downto], expr, statements TsqForStmt
//   vbforstmt       node   ident, expr, expr, [expr], statements   TsqVbForStmt (step)
//   cppforstmt      node   compoundstmt, expr, compoundstmt, body  TsqCppForStmt (init, test,
//                          (or one element each, JScript)          step, body)
//   trystmt         node   statements, finallystmt or exceptstmt   TsqTryStmt
//   with            node   dsgn..., statements                     hidden variable "0".. and
//                                                                  TsqWithStmt per dsgn
//   break continue  node   none                                    TsqBreakStmt,
//   exit                                                           TsqContinueStmt, TsqExitStmt
//   return          node   [expr]                                  Result := expr; TsqExitStmt
//   expr            node   op, number, string, dsgn, set, new,     TsqExpression, fed in
//                          expr, in source order                   source order
//   op              add    + - * / div mod and or xor shl shr = <> < > <= >= in is not
//                          unminus strcat ( )                      an operator node
//   number, string  add    the literal (strings in single quotes)  an operand
//   set             node   expr..., range between two exprs (a..b) TsqSetExpression
//   new             node   dsgn                                    a constructor call
//   dsgn            node   [addr], node, expr..., node, expr...    a designator: each node
//                                                                  leaf is a name or "["
//                                                                  (index), the exprs after
//                                                                  it its arguments
//   ident name type add    a name                                  used by the parent
//   modificator     add    + - * /                                 compound assignment, ++ --
//   downto inverse  add    none                                    markers for the parent
//   varparam range addr
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace sq {

class TsqILParser;
class TsqScript;
class TsqStatementList;
class TsqCustomExpression;
class TsqCustomVariable;
class TsqExpression;
class TsqDesignator;
class TsqSetExpression;
class TsqProcVariable;
struct TsqILNode;
enum class TsqDesignatorMode;

class TsqILCompiler {
 public:
  explicit TsqILCompiler(TsqILParser& parser);
  // Errors are stored in the script (message, position, unit).
  void Compile();

 private:
  void CompileBlock(const TsqILNode& block, TsqScript& script, TsqStatementList& list);
  void DeclareRoutines(const TsqILNode& block, TsqScript& script);
  void DeclareRoutine(const TsqILNode& n, TsqScript& script);
  void CompileElement(const TsqILNode& n, TsqScript& script, TsqStatementList& list);
  void CompileStatements(const TsqILNode& n, size_t from, TsqScript& script, TsqStatementList& list);
  void CompileVar(const TsqILNode& n, TsqScript& script, TsqStatementList& list,
                  TsqProcVariable* params, bool varParams);
  void CompileConst(const TsqILNode& n, TsqScript& script);
  void CompileUses(const TsqILNode& n, TsqScript& script, TsqStatementList& list);
  void CompileAssign(const TsqILNode& n, TsqScript& script, TsqStatementList& list);
  void CompileFor(const TsqILNode& n, TsqScript& script, TsqStatementList& list);
  void CompileCppFor(const TsqILNode& n, TsqScript& script, TsqStatementList& list);
  void CompileSingleItemFor(const TsqILNode& n, TsqScript& script, TsqStatementList& list);
  void CompileWith(const TsqILNode& n, TsqScript& script, TsqStatementList& list);

  std::unique_ptr<TsqExpression> Expression(const TsqILNode& expr, TsqScript& script);
  void FeedExpression(const TsqILNode& expr, TsqExpression& e, TsqScript& script);
  std::unique_ptr<TsqSetExpression> Set(const TsqILNode& set, TsqScript& script);
  std::unique_ptr<TsqDesignator> Designator(const TsqILNode& dsgn, TsqScript& script,
                                            TsqDesignatorMode mode);
  std::unique_ptr<TsqDesignator> Designator(const TsqILNode& dsgn, TsqScript& script);
  std::string ResolveType(const std::string& name) const;
  void Position(const TsqILNode& n);

  TsqILParser& parser_;
  TsqScript& main_;
  std::string unit_;
  std::string pos_;
  std::vector<TsqCustomVariable*> withObjects_;
  std::vector<std::string> withNames_;
};

}  // namespace sq
