// TsqScript: holds a program — its source lines, the items it can name, the
// compiled main program and the state of a run. Scripts chain through a
// parent link: a name not found here is looked up in the parent, so a host
// keeps shared items in one script and compiles small programs in children.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/variant.h"
#include "script/helpers.h"
#include "script/item_list.h"
#include "script/main_frame.h"
#include "script/type_kind.h"

namespace core {
class ClassInfo;
}

namespace sq {

class TsqCustomVariable;
class TsqClassVariable;
class TsqCode;
class TsqMethodHelper;
class TsqProcVariable;
class TsqRTTIModule;
class TsqScript;
class TsqStatementList;
class TsqVariable;

using TsqGetUnitEvent =
    std::function<void(TsqScript& sender, const std::string& unitName, std::string& unitText)>;
using TsqRunLineEvent = std::function<void(TsqScript& sender, const std::string& unitName,
                                           const std::string& sourcePos)>;

// OnRunLine: a script's callback slot. A hook reaches the script that has it
// and every script below it (routines, scripts whose parent it is); each
// script finds out whether one reaches it when the process-wide generation
// of hooks moved (a hook set or removed, a parent changed), so scripts that
// no hook reaches keep running the loop that does not look for one.
class TsqRunLineHook {
 public:
  TsqRunLineHook() = default;
  TsqRunLineHook(const TsqRunLineHook&) = delete;
  TsqRunLineHook& operator=(const TsqRunLineHook&) = delete;
  ~TsqRunLineHook() { Set(nullptr); }
  TsqRunLineHook& operator=(TsqRunLineEvent f) {
    Set(std::move(f));
    return *this;
  }
  explicit operator bool() const { return static_cast<bool>(f_); }
  void operator()(TsqScript& sender, const std::string& unitName,
                  const std::string& sourcePos) const {
    f_(sender, unitName, sourcePos);
  }
  // Empties the slot and returns what it held.
  TsqRunLineEvent Take() {
    TsqRunLineEvent f = std::move(f_);
    Set(nullptr);
    return f;
  }
  // Moves whenever a hook comes or goes or a script changes parent.
  static uint64_t Generation() { return generation_.load(std::memory_order_relaxed); }
  static void Moved() { generation_.fetch_add(1, std::memory_order_relaxed); }

 private:
  void Set(TsqRunLineEvent f);
  TsqRunLineEvent f_;
  static std::atomic<uint64_t> generation_;
};

// Owner stamp of the items the runtime library modules add.
const void* RuntimeLibraryOwner();

// Turns a script's Lines into items and statements. TsqScript::Compile calls
// the grammar-driven one (ILScriptCompiler, script/il_parser.h).
class TsqScriptCompiler {
 public:
  virtual ~TsqScriptCompiler() = default;
  // Compiles script.Lines() in the language `syntaxType`. Compile errors are
  // raised as TsqCompileError (or left through TsqScript::SetError); an
  // unknown language or a broken grammar raise core::Error.
  virtual void CompileScript(TsqScript& script, const std::string& syntaxType) = 0;
};

class TsqScript : public core::TObject {
 public:
  explicit TsqScript(TsqScript* parent = nullptr);
  ~TsqScript() override;
  TsqScript(const TsqScript&) = delete;
  TsqScript& operator=(const TsqScript&) = delete;

  // Published properties.
  const std::vector<std::string>& Lines() const { return lines_; }
  void SetLines(std::vector<std::string> lines) { lines_ = std::move(lines); }
  // The lines joined with CR LF, as the lexer reads them.
  std::string Text() const;
  void SetText(std::string_view text);
  const std::string& SyntaxType() const { return syntaxType_; }
  void SetSyntaxType(std::string_view s) { syntaxType_ = std::string(s); }
  TsqGetUnitEvent OnGetUnit;
  TsqGetUnitEvent OnGetILUnit;
  TsqRunLineHook OnRunLine;

  TsqScript* Parent() const { return parent_; }
  void SetParent(TsqScript* p);
  TsqScript* RunningScope() const { return runningScope_; }
  void SetRunningScope(TsqScript* s) { runningScope_ = s; }
  bool TracksRunningScope() const { return tracksRunningScope_; }
  void SetTracksRunningScope(bool v) { tracksRunningScope_ = v; }
  bool ExtendedIdentChars() const { return extendedIdentChars_; }
  void SetExtendedIdentChars(bool v) { extendedIdentChars_ = v; }
  const void* AddedBy() const { return addedBy_; }
  void SetAddedBy(const void* owner) { addedBy_ = owner; }
  bool RTTIAdded() const { return rttiAdded_; }

  // Result of the last compilation.
  const std::string& ErrorMsg() const { return errorMsg_; }
  const std::string& ErrorPos() const { return errorPos_; }
  const std::string& ErrorUnit() const { return errorUnit_; }
  // Records a compile error unless one is recorded already.
  void SetError(std::string_view msg, std::string_view pos, std::string_view unit = {});
  void SetErrorUnit(std::string_view unit) { errorUnit_ = std::string(unit); }

  // Items, case-insensitive; the item added last under a name wins.
  void Add(std::string_view name, std::unique_ptr<core::TObject> item);
  // Lists an item this script does not own (a procedure's parameters).
  void AddReference(std::string_view name, core::TObject* item);
  // Takes the item out without freeing it (ownership passes to the caller).
  std::unique_ptr<core::TObject> Remove(core::TObject* item);
  int Count() const { return static_cast<int>(items_.size()); }
  core::TObject* Items(int i) const { return items_[static_cast<size_t>(i)].object; }
  const std::string& ItemName(int i) const { return items_[static_cast<size_t>(i)].name; }
  TsqCustomVariable* FindLocal(std::string_view name) const;
  TsqCustomVariable* Find(std::string_view name) const;
  // Changes whenever an item is added or removed or the statements change,
  // so that a name found once, or code compiled from the statements, can be
  // kept while it stays the same.
  uint64_t ItemsStamp() const { return itemsStamp_; }
  TsqClassVariable* FindClass(std::string_view name) const;

  void AddType(std::string_view name, TsqTypeKind kind);
  // Null when the class name is already known (nothing is added then).
  TsqClassVariable* AddClass(const core::ClassInfo* classRef, std::string_view ancestor);
  void AddConst(std::string_view name, std::string_view typeName, const core::Variant& value);
  void AddEnum(std::string_view typeName, std::string_view names);
  void AddEnumSet(std::string_view typeName, std::string_view names);
  TsqMethodHelper* AddMethod(std::string_view declaration, TsqCallMethodEvent callback,
                             std::string_view category = {}, std::string_view description = {});
  TsqMethodHelper* AddMethod(std::string_view declaration, TsqHelperMethodEvent callback,
                             std::string_view category = {}, std::string_view description = {});
  void AddObject(std::string_view name, core::TObject* object);
  void AddVariable(std::string_view name, std::string_view typeName, const core::Variant& value);
  void SetVariable(std::string_view name, const core::Variant& value);

  void AddRTTI();
  void RemoveRTTI();
  void Clear();
  void ClearItems(const void* owner);

  // The compiled main program.
  TsqStatementList& Statement() { return *statement_; }

  bool Compile();
  void Execute();
  void Terminate();
  core::Variant Evaluate(std::string_view expression);
  core::Variant CallFunction(std::string_view name, const core::Variant& args);
  core::Variant CallFunctionVar(std::string_view name, core::Variant& args);
  // The same for a procedure found before (a report event's handler).
  core::Variant CallProcedure(TsqProcVariable& proc, const core::Variant& args);
  // Arguments passed by reference get the values the procedure left in them.
  core::Variant CallProcedureVar(TsqProcVariable& proc, core::Variant& args);
  void RunLine(const std::string& unitName, const std::string& position) {
    if (LineHooked()) CallRunLine(unitName, position);
  }
  // Whether this script or one above it has an OnRunLine callback.
  bool LineHooked() const {
    const uint64_t generation = TsqRunLineHook::Generation();
    if (hooksSeen_ != generation) {
      lineHooked_ = FindLineHook();
      hooksSeen_ = generation;
    }
    return lineHooked_;
  }
  void AddCodeLine(std::string_view unitName, std::string_view position);
  bool IsExecutableLine(int line, std::string_view unitName = {}) const;
  // Per unit name, the comma list of line numbers holding statements.
  const std::map<std::string, std::string>& ExecutableLines() const { return executableLines_; }

  // Run flags.
  bool BreakRequested() const { return flags_.brk; }
  void SetBreakRequested(bool v) { flags_.brk = v; }
  bool ContinueRequested() const { return flags_.cont; }
  void SetContinueRequested(bool v) { flags_.cont = v; }
  bool ExitRequested() const { return flags_.exit; }
  void SetExitRequested(bool v) { flags_.exit = v; }
  bool Terminated() const { return flags_.terminated; }
  void SetTerminated(bool v) { flags_.terminated = v; }
  // Any of break, continue, exit or terminated: one load between statements.
  bool Interrupted() const {
    uint32_t word;
    std::memcpy(&word, &flags_, sizeof word);
    return word != 0;
  }
  bool Running() const { return running_; }
  // Whether the main program runs as bytecode (compiling it if need be);
  // false while statements it cannot express keep it on the tree.
  bool RunsCompiled() { return MainCode() != nullptr; }
  // The main program's bytecode (compiled if need be), or null: for listings.
  const TsqCode* CompiledMain() { return MainCode(); }
  // Where the compiled main program keeps the script's variables.
  const TsqMainFrame& MainFrame() const { return mainFrame_; }
  // How many times code was compiled from this script's statements (its
  // main program, or the body of the routine whose local script it is).
  uint32_t CodeBuilds() const { return codeBuilds_; }

  // An object a script constructor made (TObject, TStringList, TList) belongs to
  // the outermost script: those the program has not freed by then are freed with
  // it, so a program that fails half-way or forgets a Free leaks nothing.
  void AdoptCreated(core::TObject* object);

 private:
  friend class TsqStatementList;
  friend std::unique_ptr<TsqCode> CompileCode(TsqStatementList& body, TsqScript& script,
                                              TsqProcVariable* proc);
  void CallRunLine(const std::string& unitName, const std::string& position);
  bool FindLineHook() const;
  void StatementsChanged() { ++itemsStamp_; }
  // The main program compiled to bytecode, or null while the tree runs it.
  const TsqCode* MainCode();
  void DropCode();
  // The script's own variables, in the order they take main-frame slots.
  std::vector<TsqVariable*> FrameVariables() const;
  struct Entry {
    std::string name;
    core::TObject* object = nullptr;
    std::unique_ptr<core::TObject> owned;
    const void* addedBy = nullptr;
  };
  void Reindex();
  void FreeItemsIf(const std::function<bool(const Entry&)>& pred);
  TsqMethodHelper* AddMethodHelper(std::unique_ptr<TsqMethodHelper> helper,
                                   std::string_view declaration, std::string_view category,
                                   std::string_view description);

  std::vector<std::string> lines_;
  std::string syntaxType_ = "VuredeVizivo";
  TsqScript* parent_;
  TsqScript* runningScope_ = nullptr;
  std::vector<Entry> items_;
  // Upper-cased name -> items in the order added (the last wins).
  std::unordered_map<std::string, std::vector<TsqCustomVariable*>> index_;
  uint64_t itemsStamp_ = 0;
  std::vector<std::unique_ptr<TsqRTTIModule>> modules_;
  std::unique_ptr<TsqStatementList> statement_;
  std::unique_ptr<TsqCode> code_;
  // Code dropped while the program ran: the running loop still reads it.
  std::vector<std::unique_ptr<TsqCode>> retiredCode_;
  // ItemsStamp() when the main program was compiled (code_ null: the tree
  // runs it), or kNoCode.
  static constexpr uint64_t kNoCode = UINT64_MAX;
  uint64_t codeStamp_ = kNoCode;
  uint32_t codeBuilds_ = 0;
  mutable uint64_t hooksSeen_ = 0;
  mutable bool lineHooked_ = false;
  TsqMainFrame mainFrame_;
  // Adopted objects and their serials (a serial no longer alive: freed already).
  std::vector<std::pair<core::TObject*, uint32_t>> created_;
  size_t createdPruneAt_ = 64;
  std::map<std::string, std::string> executableLines_;
  // The same lines as numbers: each added line is checked in constant time
  // (scanning the text made compiling quadratic in the script's length).
  std::map<std::string, std::unordered_set<int>, std::less<>> executableLineSet_;
  std::string errorMsg_, errorPos_, errorUnit_;
  const void* addedBy_ = nullptr;
  bool extendedIdentChars_ = false;
  bool tracksRunningScope_ = false;
  bool rttiAdded_ = false;
  struct RunFlags {
    bool brk = false, cont = false, exit = false, terminated = false;
  } flags_;
  static_assert(sizeof(RunFlags) == sizeof(uint32_t));
  bool running_ = false;
};

}  // namespace sq
