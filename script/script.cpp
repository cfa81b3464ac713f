// TsqScript: item registration and lookup, clearing by owner, compiling
// through the registered compiler, running and calling procedures.
#include "script/script.h"

#include <algorithm>
#include <new>
#include <typeinfo>

#include "core/error.h"
#include "core/reflection.h"
#include "core/text_util.h"
#include "script/bytecode.h"
#include "script/class_variable.h"
#include "script/compile_error.h"
#include "script/frame_stack.h"
#include "script/il_parser.h"
#include "script/messages.h"
#include "script/proc_variable.h"
#include "script/rtti_module.h"
#include "script/statement.h"
#include "script/variables.h"

namespace sq {

namespace {

// Only the address of this byte is used, never its value: items whose addedBy equals it belong to
// the runtime library.
const char kRuntimeLibraryOwner = 0;

// Splits on commas, trims each piece and drops empty ones, so " A, ,B," gives {"A", "B"}. The `<=`
// bound lets text after the last comma, possibly empty, be read as a final piece.
std::vector<std::string> SplitCommaList(std::string_view names) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= names.size()) {
    size_t comma = names.find(',', start);
    std::string_view item = names.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    item = core::TrimView(item);
    if (!item.empty()) out.emplace_back(item);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace

const void* RuntimeLibraryOwner() {
  return &kRuntimeLibraryOwner;
}

TsqScript::TsqScript(TsqScript* parent)
    : parent_(parent), statement_(std::make_unique<TsqStatementList>(this)) {}

// A created object is deleted only while its serial is still alive, so an object the program
// already freed is not deleted again.
TsqScript::~TsqScript() {
  for (const auto& [object, serial] : created_)
    if (core::IsAlive(serial)) delete object;
  // Statements refer to items and items to earlier items: free in reverse.
  code_.reset();
  statement_.reset();
  while (!items_.empty()) items_.pop_back();
  while (!modules_.empty()) modules_.pop_back();
}

// Objects are recorded at the root of the parent chain, so one created inside a procedure's local
// script lives as long as the program script.
void TsqScript::AdoptCreated(core::TObject* object) {
  if (!object) return;
  TsqScript* root = this;
  while (root->parent_) root = root->parent_;
  auto& created = root->created_;
  // Programs that create and free an object per record keep the list short.
  if (created.size() >= root->createdPruneAt_) {
    // Pruning drops entries whose serial is dead; the next prune comes at twice the survivors but
    // never below 64. For example, 200 entries with 40 alive leave the threshold at max(64, 80) =
    // 80.
    std::erase_if(created, [](const auto& entry) { return !core::IsAlive(entry.second); });
    root->createdPruneAt_ = std::max<size_t>(64, created.size() * 2);
  }
  // Without a serial the object could not be told freed from alive, and the
  // script's end would free it a second time: refuse it while it is ours.
  if (const uint32_t serial = object->LiveSerial()) {
    try {
      created.emplace_back(object, serial);
      return;
    } catch (const std::bad_alloc&) {
    }
  }
  // This is reached when there is no serial or the push threw bad_alloc. The object is deleted
  // before the out-of-memory error, so it is not left unowned.
  delete object;
  core::ThrowOutOfMemory();
}

// Lines are joined with "\r\n"; no lines gives an empty string.
std::string TsqScript::Text() const {
  std::string text;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i) text += "\r\n";
    text += lines_[i];
  }
  return text;
}

// The text is split on '\n' and one trailing '\r' is dropped per line. "a\r\nb" gives {"a", "b"},
// and a text ending in a newline gets a final empty line.
void TsqScript::SetText(std::string_view text) {
  lines_.clear();
  size_t start = 0;
  while (start <= text.size()) {
    size_t lf = text.find('\n', start);
    std::string_view line =
        text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.emplace_back(line);
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
}

// The first error wins: later calls change nothing until errorMsg_ is cleared, by Compile or
// Clear.
void TsqScript::SetError(std::string_view msg, std::string_view pos, std::string_view unit) {
  if (!errorMsg_.empty()) return;
  errorMsg_ = std::string(msg);
  errorPos_ = std::string(pos);
  if (!unit.empty()) errorUnit_ = std::string(unit);
}

// ---------------------------------------------------------------------------
// Items.

void TsqScript::Add(std::string_view name, std::unique_ptr<core::TObject> item) {
  // The entry owns the item. Only TsqCustomVariable items are indexed, under the upper-case name,
  // and each name keeps a list, so a duplicate stacks on top. Bumping itemsStamp_ makes MainCode
  // and procedures rebuild slots and code.
  Entry e;
  e.name = std::string(name);
  e.object = item.get();
  e.owned = std::move(item);
  e.addedBy = addedBy_;
  if (auto* v = dynamic_cast<TsqCustomVariable*>(e.object)) {
    v->SetAddedBy(addedBy_);
    index_[core::UpperCase(name)].push_back(v);
  }
  items_.push_back(std::move(e));
  ++itemsStamp_;
}

// Same as Add, except the entry does not own the item and SetAddedBy is not called on it.
void TsqScript::AddReference(std::string_view name, core::TObject* item) {
  Entry e;
  e.name = std::string(name);
  e.object = item;
  e.addedBy = addedBy_;
  if (auto* v = dynamic_cast<TsqCustomVariable*>(item)) index_[core::UpperCase(name)].push_back(v);
  items_.push_back(std::move(e));
  ++itemsStamp_;
}

// Returns the owned pointer, or null when the entry was a reference or the item is not listed.
// Code is dropped because it names slots of the removed item.
std::unique_ptr<core::TObject> TsqScript::Remove(core::TObject* item) {
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (it->object != item) continue;
    std::unique_ptr<core::TObject> owned = std::move(it->owned);
    items_.erase(it);
    DropCode();
    Reindex();
    return owned;
  }
  return nullptr;
}

// The index is rebuilt in item order, so the latest of several same-named items ends up last in
// its list.
void TsqScript::Reindex() {
  ++itemsStamp_;
  index_.clear();
  for (const Entry& e : items_)
    if (auto* v = dynamic_cast<TsqCustomVariable*>(e.object))
      index_[core::UpperCase(e.name)].push_back(v);
}

// Lookup is case-insensitive; among same-named items the most recently added wins.
TsqCustomVariable* TsqScript::FindLocal(std::string_view name) const {
  auto it = index_.find(core::UpperCase(name));
  if (it == index_.end() || it->second.empty()) return nullptr;
  return it->second.back();
}

// The search walks up the parent chain, so the nearest scope's item wins.
TsqCustomVariable* TsqScript::Find(std::string_view name) const {
  for (const TsqScript* s = this; s; s = s->parent_)
    if (TsqCustomVariable* v = s->FindLocal(name)) return v;
  return nullptr;
}

TsqClassVariable* TsqScript::FindClass(std::string_view name) const {
  return dynamic_cast<TsqClassVariable*>(Find(name));
}

// Does nothing when the name is visible here or in any parent, whatever kind of item holds it.
void TsqScript::AddType(std::string_view name, TsqTypeKind kind) {
  if (Find(name)) return;
  Add(name, std::make_unique<TsqTypeVariable>(name, kind));
}

// An existing name returns the found item cast to a class, which is null when the item is not a
// class. A new class inherits its ancestor's default property when it has none of its own.
TsqClassVariable* TsqScript::AddClass(const core::ClassInfo* classRef, std::string_view ancestor) {
  if (!classRef) return nullptr;
  if (TsqCustomVariable* found = Find(classRef->Name()))
    return dynamic_cast<TsqClassVariable*>(found);
  auto cls = std::make_unique<TsqClassVariable>(classRef->Name(), classRef, ancestor, this);
  TsqClassVariable* raw = cls.get();
  if (TsqClassVariable* anc = FindClass(ancestor); anc && !raw->DefaultProperty())
    raw->SetDefaultProperty(anc->DefaultProperty());
  Add(classRef->Name(), std::move(cls));
  return raw;
}

void TsqScript::AddConst(std::string_view name, std::string_view typeName,
                         const core::Variant& value) {
  if (Find(name)) return;
  auto c = std::make_unique<TsqVariable>(name, KindOfTypeName(this, typeName), typeName);
  c->SetValue(value);
  // Being read-only keeps the constant out of the main frame and procedure frames.
  c->SetIsReadOnly(true);
  Add(name, std::move(c));
}

// Values count up from 0 in list order: "Red, Green" gives Red = 0 and Green = 1. Member names are
// not checked against existing items, so they stack over them.
void TsqScript::AddEnum(std::string_view typeName, std::string_view names) {
  if (!Find(typeName)) Add(typeName, std::make_unique<TsqTypeVariable>(typeName, stEnum));
  int32_t value = 0;
  for (const std::string& n : SplitCommaList(names)) {
    auto c = std::make_unique<TsqVariable>(n, stEnum, typeName);
    c->SetValue(core::Variant(value++));
    c->SetIsReadOnly(true);
    Add(n, std::move(c));
  }
}

// Each member gets the next bit: 1, 2, 4 and so on in list order.
void TsqScript::AddEnumSet(std::string_view typeName, std::string_view names) {
  if (!Find(typeName)) Add(typeName, std::make_unique<TsqTypeVariable>(typeName, stEnum));
  uint32_t bit = 1;
  for (const std::string& n : SplitCommaList(names)) {
    auto c = std::make_unique<TsqVariable>(n, stEnum, typeName);
    c->SetValue(core::Variant(static_cast<int32_t>(bit)));
    bit <<= 1;
    c->SetIsReadOnly(true);
    Add(n, std::move(c));
  }
}

TsqMethodHelper* TsqScript::AddMethodHelper(std::unique_ptr<TsqMethodHelper> helper,
                                            std::string_view declaration, std::string_view category,
                                            std::string_view description) {
  // Parsing fills in the helper's name, so the name is read after parsing and copied before the
  // helper is moved. The description defaults to that name.
  ParseMethodDeclaration(declaration, this, *helper);
  helper->SetCategory(category);
  helper->SetDescription(description.empty() ? std::string_view(helper->Name()) : description);
  TsqMethodHelper* raw = helper.get();
  std::string name = raw->Name();
  Add(name, std::move(helper));
  return raw;
}

TsqMethodHelper* TsqScript::AddMethod(std::string_view declaration, TsqCallMethodEvent callback,
                                      std::string_view category, std::string_view description) {
  return AddMethodHelper(std::make_unique<TsqMethodHelper>(std::move(callback), nullptr),
                         declaration, category, description);
}

TsqMethodHelper* TsqScript::AddMethod(std::string_view declaration, TsqHelperMethodEvent callback,
                                      std::string_view category, std::string_view description) {
  return AddMethodHelper(std::make_unique<TsqMethodHelper>(std::move(callback), nullptr),
                         declaration, category, description);
}

// A null object is registered with type "TObject" and integer value 0.
void TsqScript::AddObject(std::string_view name, core::TObject* object) {
  const core::ClassInfo* info = object ? object->ClassType() : nullptr;
  AddVariable(name, info ? std::string_view(info->Name()) : std::string_view("TObject"),
              object ? core::Variant(object) : core::Variant(int32_t{0}));
}

void TsqScript::AddVariable(std::string_view name, std::string_view typeName,
                            const core::Variant& value) {
  // Does nothing when the name is already visible here or in a parent.
  if (Find(name)) return;
  auto v = std::make_unique<TsqVariable>(name, KindOfTypeName(this, typeName), typeName);
  v->SetValue(value);
  Add(name, std::move(v));
}

// Sets the nearest visible item, which may be in a parent; otherwise adds a Variant variable to
// this script.
void TsqScript::SetVariable(std::string_view name, const core::Variant& value) {
  if (TsqCustomVariable* v = Find(name)) {
    v->SetValue(value);
    return;
  }
  AddVariable(name, "Variant", value);
}

// ---------------------------------------------------------------------------
// Runtime library and clearing.

void TsqScript::AddRTTI() {
  if (rttiAdded_) return;
  rttiAdded_ = true;
  const void* saved = addedBy_;
  addedBy_ = RuntimeLibraryOwner();
  try {
    for (TsqRTTIModuleFactory factory : RTTIModules()) modules_.push_back(factory(*this));
  } catch (...) {
    addedBy_ = saved;
    throw;
  }
  addedBy_ = saved;
}

// The index is rebuilt before doomed items are freed, and they are freed in reverse order.
void TsqScript::FreeItemsIf(const std::function<bool(const Entry&)>& pred) {
  std::vector<std::unique_ptr<core::TObject>> doomed;
  std::vector<Entry> kept;
  kept.reserve(items_.size());
  for (Entry& e : items_) {
    if (pred(e))
      doomed.push_back(std::move(e.owned));
    else
      kept.push_back(std::move(e));
  }
  items_ = std::move(kept);
  Reindex();
  while (!doomed.empty()) doomed.pop_back();
}

void TsqScript::RemoveRTTI() {
  // Code and statements refer to items, so they go before the items are freed.
  DropCode();
  statement_->Clear();
  FreeItemsIf([](const Entry& e) { return e.addedBy == RuntimeLibraryOwner(); });
  while (!modules_.empty()) modules_.pop_back();
  rttiAdded_ = false;
}

void TsqScript::Clear() {
  DropCode();
  statement_->Clear();
  // Runtime-library items and module objects survive, and the error state is reset.
  FreeItemsIf([](const Entry& e) {
    return e.addedBy != RuntimeLibraryOwner() && !dynamic_cast<TsqRTTIModule*>(e.object);
  });
  executableLines_.clear();
  executableLineSet_.clear();
  errorMsg_.clear();
  errorPos_.clear();
  errorUnit_.clear();
}

// Only items added under `owner` go; the error state is kept.
void TsqScript::ClearItems(const void* owner) {
  DropCode();
  statement_->Clear();
  FreeItemsIf([owner](const Entry& e) { return e.addedBy == owner; });
  executableLines_.clear();
  executableLineSet_.clear();
}

// ---------------------------------------------------------------------------
// Compiling and running.

bool TsqScript::Compile() {
  DropCode();
  // SetError ignores calls while a message is set, so the message is cleared first. The position
  // is cleared only on success, so a failure reports where the error was.
  errorMsg_.clear();
  errorUnit_.clear();
  try {
    ILScriptCompiler().CompileScript(*this, syntaxType_);
  } catch (const TsqCompileError& e) {
    SetError(e.what(), e.Position());
  }
  if (errorMsg_.empty()) {
    errorPos_.clear();
    return true;
  }
  return false;
}

void TsqScript::Execute() {
  // A run started from inside a run leaves the main frame's temporaries to
  // the outer one and takes the tree.
  const bool nested = running_;
  // A nested run re-enters with running_ already true and finds it false once it returns.
  flags_.exit = flags_.terminated = false;
  running_ = true;
  tracksRunningScope_ = true;
  // This runs on every exit, including on errors, and frees the code retired during the run, which
  // no loop reads any more.
  struct Reset {
    TsqScript* s;
    ~Reset() {
      s->flags_.exit = s->flags_.terminated = s->running_ = false;
      s->retiredCode_.clear();
      s->mainFrame_.DropRetired();
    }
  } reset{this};
  try {
    // A nested run takes the tree, so clearing temporaries here would not wipe the outer run's
    // main frame.
    if (const TsqCode* code = nested ? nullptr : MainCode()) {
      struct Temporaries {
        TsqMainFrame& frame;
        ~Temporaries() { frame.ClearTemporaries(); }
      } temporaries{mainFrame_};
      PrimeFrame(*code, mainFrame_.Slots());
      RunCode(*code, mainFrame_.Slots(), FrameStack());
    } else {
      statement_->Execute();
    }
  } catch (const std::bad_alloc&) {
    core::ThrowOutOfMemory();
  }
}

// When compiling yields null, codeStamp_ still matches, so later calls return null without
// compiling again until the items change.
const TsqCode* TsqScript::MainCode() {
  if (codeStamp_ == itemsStamp_) return code_.get();
  // Items or statements changed since the code was built (or it never was).
  DropCode();
  codeStamp_ = itemsStamp_;
  mainFrame_.Assign(FrameVariables());
  code_ = CompileCode(*statement_, *this, nullptr);
  if (!code_) {
    mainFrame_.Release(running_);
    return nullptr;
  }
  mainFrame_.Place(code_->frameSize);
  return code_.get();
}

void TsqScript::DropCode() {
  // While running, the code is kept in retiredCode_ rather than freed, because the running loop
  // still reads it.
  if (running_ && code_) retiredCode_.push_back(std::move(code_));
  code_.reset();
  codeStamp_ = kNoCode;
  mainFrame_.Release(running_);
}

std::vector<TsqVariable*> TsqScript::FrameVariables() const {
  std::vector<TsqVariable*> vars;
  for (const Entry& e : items_) {
    if (!e.owned) continue;
    // typeid requires exactly these two classes, so subclasses of TsqVariable never get a
    // main-frame slot, and entries that are references are skipped.
    const std::type_info& t = typeid(*e.object);
    if (t != typeid(TsqVariable) && t != typeid(TsqStringVariable)) continue;
    auto* v = static_cast<TsqVariable*>(e.object);
    // Constants are read in place; a variable slotted elsewhere stays there.
    if (v->IsReadOnly() || v->FrameSlot().base) continue;
    vars.push_back(v);
  }
  return vars;
}

// Each procedure in this script's own items is told to terminate too.
void TsqScript::Terminate() {
  flags_.exit = flags_.terminated = true;
  for (const Entry& e : items_)
    if (auto* proc = dynamic_cast<TsqProcVariable*>(e.object)) proc->LocalScript().Terminate();
}

core::Variant TsqScript::Evaluate(std::string_view expression) {
  // The fresh script's parent is the running scope, so the expression sees the current locals.
  // OnRunLine is held aside until Resume puts it back, also on errors.
  TsqScript fresh(runningScope_ ? runningScope_ : this);
  fresh.AddRTTI();
  TsqRunLineEvent suspended = OnRunLine.Take();
  struct Resume {
    TsqScript* s;
    TsqRunLineEvent& saved;
    ~Resume() { s->OnRunLine = std::move(saved); }
  } resume{this, suspended};
  fresh.SetSyntaxType("VuredeVizivo");
  fresh.SetLines(
      {"function __f__: Variant; begin Result := " + std::string(expression) + " end; begin end."});
  // A compile failure returns the error message as the value.
  if (!fresh.Compile()) return core::Variant(fresh.ErrorMsg());
  return fresh.CallFunction("__f__", core::Variant::MakeNull());
}

core::Variant TsqScript::CallFunction(std::string_view name, const core::Variant& args) {
  // Only this script is searched, not its parents. A missing name or a non-procedure gives Null.
  auto* proc = dynamic_cast<TsqProcVariable*>(FindLocal(name));
  if (!proc) return core::Variant::MakeNull();
  return CallProcedure(*proc, args);
}

core::Variant TsqScript::CallFunctionVar(std::string_view name, core::Variant& args) {
  auto* proc = dynamic_cast<TsqProcVariable*>(FindLocal(name));
  if (!proc) return core::Variant::MakeNull();
  return CallProcedureVar(*proc, args);
}

core::Variant TsqScript::CallProcedure(TsqProcVariable& proc, const core::Variant& args) {
  // Only array arguments are staged; items beyond ParamCount are ignored, and a non-array leaves
  // the staged values as they were.
  if (args.IsArray()) {
    const auto& items = args.RawArray().items;
    // Staged: the values the new frame starts with, even while the
    // procedure is running already.
    for (size_t i = 0; i < items.size() && static_cast<int>(i) < proc.ParamCount(); ++i)
      proc.Params(static_cast<int>(i))->Staged() = items[i];
  }
  proc.SetNeedResult(true);
  try {
    return proc.Value();
  } catch (const std::bad_alloc&) {
    core::ThrowOutOfMemory();
  }
}

// After the call, the parameters' staged final values are copied back into the array items.
core::Variant TsqScript::CallProcedureVar(TsqProcVariable& proc, core::Variant& args) {
  core::Variant result = CallProcedure(proc, args);
  if (args.IsArray()) {
    auto& items = args.MutableArray().items;
    for (size_t i = 0; i < items.size() && static_cast<int>(i) < proc.ParamCount(); ++i)
      items[i] = proc.Params(static_cast<int>(i))->Staged();
  }
  return result;
}

std::atomic<uint64_t> TsqRunLineHook::generation_{1};

// Moved is signalled only when a handler appears or disappears, not when one replaces another.
void TsqRunLineHook::Set(TsqRunLineEvent f) {
  const bool had = static_cast<bool>(f_);
  f_ = std::move(f);
  if (had != static_cast<bool>(f_)) Moved();
}

void TsqScript::SetParent(TsqScript* p) {
  if (p == parent_) return;
  const bool hooked = LineHooked();
  parent_ = p;
  // The scripts below see the hooks above through this one: only when its
  // answer changed do theirs (the expression cache changes parent often).
  if (FindLineHook() != hooked) TsqRunLineHook::Moved();
}

bool TsqScript::FindLineHook() const {
  for (const TsqScript* s = this; s; s = s->parent_)
    if (s->OnRunLine) return true;
  return false;
}

// The nearest script with a hook handles the line and is given *this, the script where the line
// ran.
void TsqScript::CallRunLine(const std::string& unitName, const std::string& position) {
  for (TsqScript* s = this; s; s = s->parent_) {
    if (s->OnRunLine) {
      s->OnRunLine(*this, unitName, position);
      return;
    }
  }
}

void TsqScript::AddCodeLine(std::string_view unitName, std::string_view position) {
  // The line number is the text before ':': "12:5" gives "12". A repeated line is skipped, so the
  // list reads like "3,12".
  std::string line(position.substr(0, position.find(':')));
  auto set = executableLineSet_.find(unitName);
  if (set == executableLineSet_.end())
    set = executableLineSet_.emplace(unitName, std::unordered_set<int>{}).first;
  if (!set->second.insert(std::atoi(line.c_str())).second) return;
  std::string& list = executableLines_[std::string(unitName)];
  if (!list.empty()) list += ',';
  list += line;
}

bool TsqScript::IsExecutableLine(int line, std::string_view unitName) const {
  // A unit that was never registered has no executable lines.
  auto it = executableLineSet_.find(unitName);
  return it != executableLineSet_.end() && it->second.count(line) > 0;
}

}  // namespace sq
