// Designators: resolving name paths at compile time and walking them at run
// time.
#include "script/designator.h"

#include <new>

#include "core/error.h"
#include "core/reflection.h"
#include "core/text_util.h"
#include "core/utf8_text.h"
#include "script/class_variable.h"
#include "script/compile_error.h"
#include "script/expression.h"
#include "script/helpers.h"
#include "script/messages.h"
#include "script/proc_variable.h"
#include "script/script.h"
#include "script/variables.h"

namespace sq {

namespace {

// Argument values of one item; most calls have few arguments, so they stay
// on the stack.
class ArgValues {
 public:
  // Up to kInline values are placement-constructed in the inline buffer, and more are
  // heap-allocated. For example, n = 3 constructs slots 0 to 2 in place, n = 7 uses new
  // Variant[7], and n = 0 constructs nothing.
  explicit ArgValues(size_t n)
      : n_(n), values_(n > kInline ? new core::Variant[n] : reinterpret_cast<core::Variant*>(inline_)) {
    if (n <= kInline)
      for (size_t i = 0; i < n; ++i) new (values_ + i) core::Variant();
  }
  // Mirrors the constructor: a heap array is released with delete[], and inline values get
  // explicit destructor calls for exactly the n_ slots that were constructed.
  ~ArgValues() {
    if (n_ > kInline) {
      delete[] values_;
      return;
    }
    for (size_t i = 0; i < n_; ++i) values_[i].~Variant();
  }
  // Copying is deleted because values_ may point into this object's own inline_ buffer, so a copy
  // would alias the source's storage.
  ArgValues(const ArgValues&) = delete;
  ArgValues& operator=(const ArgValues&) = delete;
  // No bounds check is done, so i must be below the count given to the constructor.
  core::Variant& operator[](size_t i) { return values_[i]; }

 private:
  // Threshold between inline and heap storage; at most six Variants live inside the object.
  static constexpr size_t kInline = 6;
  size_t n_;
  // Points either at inline_ or at a heap array, depending on whether n_ exceeds kInline.
  core::Variant* values_;
  // Only the arguments there are get constructed.
  alignas(core::Variant) unsigned char inline_[kInline * sizeof(core::Variant)];
};

// True for script variables and parameters. Only these are read at compile time to type a Variant,
// and only these let the specialised designators below bypass Walk.
bool IsPlainVariable(const TsqCustomVariable* v) {
  return dynamic_cast<const TsqVariable*>(v) || dynamic_cast<const TsqParamItem*>(v);
}

}  // namespace

// Starts as an untyped Variant expression; ResolveRest later sets the real kind and type name from
// the last item.
TsqDesignator::TsqDesignator(TsqScript* script)
    : TsqCustomExpression("", stVariant, "Variant"), script_(script) {}

core::Variant TsqDesignator::Value() {
  return Walk(nullptr);
}

void TsqDesignator::SetValue(const core::Variant& v) {
  Walk(&v);
}

// Evaluates the items left to right. Each item first evaluates its own arguments, then produces a
// value that becomes cur, the context passed to the next helper. When written is non-null, every
// item but the last is read normally, and the last receives the written value.
core::Variant TsqDesignator::Walk(const core::Variant* written) {
  // Starts as Null, so a helper on the first item receives a Null context value.
  core::Variant cur = core::Variant::MakeNull();
  TsqCustomVariable* prev = nullptr;
  const size_t n = items_.size();
  for (size_t i = 0; i < n; ++i) {
    TsqDesignatorItem& it = items_[i];
    TsqCustomVariable* ref = it.Ref;
    const bool last = i + 1 == n;
    const size_t argc = it.Args.size();
    ArgValues values(argc);
    for (size_t k = 0; k < argc; ++k)
      values[k] = it.macro ? core::Variant(it.Args[k]->SourceText()) : it.Args[k]->Value();
    if (it.proc) {
      // A script procedure: the arguments go straight into its new frame.
      if (last && written) return *written;  // never: procedures are read-only
      // Intermediate items always need a result because it feeds the next item; only the last item
      // follows this designator's own NeedResult.
      it.proc->SetNeedResult(last ? NeedResult() : true);
      cur = it.proc->Call(argc ? &values[0] : nullptr, argc);
    } else {
      // Arguments beyond the member's declared parameters are not written. CheckArguments pads
      // missing arguments with defaults at compile time, so the counts normally match.
      const size_t params = static_cast<size_t>(ref->ParamCount());
      for (size_t k = 0; k < argc && k < params; ++k)
        ref->Params(static_cast<int>(k))->SetValue(values[k]);
      // Gives the helper the previous item's reference and value. cur is moved out here and
      // reassigned from ref->Value() further down this branch.
      if (it.helper) it.helper->SetContext(prev, std::move(cur), script_);
      // On a write, the parameters have already been set, so an indexed setter sees its indexes
      // before receiving the value.
      if (last && written) {
        ref->SetValue(*written);
        return *written;
      }
      ref->SetNeedResult(last ? NeedResult() : true);
      cur = ref->Value();
      // After the call, parameter values are read back from the member, so the loop below can copy
      // var-parameter results into the argument expressions.
      for (size_t k = 0; it.varParams && k < argc && k < params; ++k)
        values[k] = ref->Params(static_cast<int>(k))->Value();
    }
    // Only arguments whose parameter is declared var, and whose expression is assignable, get the
    // result written back; other arguments are left untouched.
    if (it.varParams) {
      for (size_t k = 0; k < argc && static_cast<int>(k) < ref->ParamCount(); ++k) {
        TsqParamItem* p = ref->Params(static_cast<int>(k));
        if (p->IsVarParam() && it.Args[k]->IsAssignable()) it.Args[k]->SetValue(values[k]);
      }
    }
    // Kept so the next item's helper knows which reference produced its context value.
    prev = ref;
  }
  return cur;
}

// ---------------------------------------------------------------------------

TsqVariableDesignator::TsqVariableDesignator(TsqScript* script, TsqCustomVariable* variable)
    : TsqDesignator(script), variable_(variable) {}

// Handles a path that is a single script-procedure call. It does the same argument evaluation and
// var-parameter copy-back as Walk, but without helper context and without a write path.
core::Variant TsqCallDesignator::Value() {
  TsqDesignatorItem& it = items_[0];
  // CheckArguments has already padded the argument list to the parameter count, so argc includes
  // the default arguments.
  const size_t argc = it.Args.size();
  ArgValues values(argc);
  for (size_t k = 0; k < argc; ++k) values[k] = it.Args[k]->Value();
  it.proc->SetNeedResult(NeedResult());
  core::Variant result = it.proc->Call(argc ? &values[0] : nullptr, argc);
  if (it.varParams) {
    for (size_t k = 0; k < argc && static_cast<int>(k) < it.proc->ParamCount(); ++k)
      if (it.proc->Params(static_cast<int>(k))->IsVarParam() && it.Args[k]->IsAssignable())
        it.Args[k]->SetValue(values[k]);
  }
  return result;
}

TsqStringDesignator::TsqStringDesignator(TsqScript* script) : TsqDesignator(script) {}

// Reads s[i] as the i-th UTF-8 character, counted from 1. For example, with s = 'héllo', index 2
// gives 'é', which is two bytes. An index below 1 or past the end gives an empty string instead of
// an error.
core::Variant TsqStringDesignator::Value() {
  core::Variant s = items_[0].Ref->Value();
  int32_t index = items_[1].Args[0]->Value().ToInt32();
  const std::string& text = s.RawString();  // empty for non-strings
  size_t start, length;
  if (index < 1 || !core::Utf8CharRange(text, static_cast<size_t>(index), start, length))
    return core::Variant("");
  return core::Variant(std::string_view(text).substr(start, length));
}

// Replaces the index-th character with the first character of v and ignores the rest of v. For
// example, s = 'abc' and s[2] := 'XY' gives 'aXc'. An out-of-range index or an empty v leaves the
// variable unchanged.
void TsqStringDesignator::SetValue(const core::Variant& v) {
  TsqCustomVariable* var = items_[0].Ref;
  int32_t index = items_[1].Args[0]->Value().ToInt32();
  std::string text = var->Value().ToString();
  size_t start, length, chStart, chLength;
  std::string ch = v.ToString();
  if (index < 1 || !core::Utf8CharRange(text, static_cast<size_t>(index), start, length) ||
      !core::Utf8CharRange(ch, 1, chStart, chLength))
    return;
  text.replace(start, length, ch, chStart, chLength);
  // The text is rebuilt as a copy and stored back whole through SetValue.
  var->SetValue(core::Variant(std::move(text)));
}

TsqArrayDesignator::TsqArrayDesignator(TsqScript* script) : TsqDesignator(script) {}

// Evaluates the index expressions, but only as many as the array has bounds, so extra positions
// keep their default Variant. ElementIndex still receives the full index count n.
size_t TsqArrayDesignator::Element(const core::VariantArrayData& data) {
  const auto& args = items_[1].Args;
  const size_t n = args.size();
  ArgValues idx(n);
  for (size_t k = 0; k < n && k < data.bounds.size(); ++k) idx[k] = args[k]->Value();
  return TsqArrayHelper::ElementIndex(data, &idx[0], static_cast<int>(n));
}

// The array value is read first, then the element is chosen with the indexes evaluated against
// that value.
core::Variant TsqArrayDesignator::Value() {
  core::Variant array = items_[0].Ref->Value();
  if (!array.IsArray()) throw core::Error(Messages().SArrayRequired);
  const core::VariantArrayData& data = array.RawArray();
  return data.items[Element(data)];
}

void TsqArrayDesignator::SetValue(const core::Variant& v) {
  // A plain variable is changed in place through its stored Variant. Any other reference, such as
  // a property, gets a read-modify-write cycle, so its setter receives the whole changed array.
  if (auto* var = dynamic_cast<TsqVariable*>(items_[0].Ref)) {
    core::Variant& stored = var->MutableStored();
    if (!stored.IsArray()) throw core::Error(Messages().SArrayRequired);
    core::VariantArrayData& data = stored.MutableArray();  // in place unless shared
    size_t at = Element(data);
    data.items[at] = v;
    return;
  }
  core::Variant array = items_[0].Ref->Value();
  if (!array.IsArray()) throw core::Error(Messages().SArrayRequired);
  core::VariantArrayData& data = array.MutableArray();
  data.items[Element(data)] = v;
  items_[0].Ref->SetValue(array);
}

// ---------------------------------------------------------------------------
// Compiling a name path.

namespace {

// Every compile error carries the source position of the part that caused it.
[[noreturn]] void Fail(const std::string& message, const std::string& pos) {
  throw TsqCompileError(message, pos);
}

// Moves the part's arguments into the item, so each part's arguments can be taken only once. A
// null part leaves the item with no arguments and no position.
TsqDesignatorItem MakeItem(TsqCustomVariable* ref, TsqNamePart* part) {
  TsqDesignatorItem item;
  item.Ref = ref;
  if (part) {
    item.Args = std::move(part->args);
    item.SourcePos = part->pos;
  }
  return item;
}

// Prefers the array helper the variable itself refers to through RefItem. Otherwise it falls back
// to the script-wide "__ArrayHelper", and fails if that is not declared.
TsqCustomVariable* ArrayHelperOf(TsqScript& script, TsqCustomVariable* var,
                                 const std::string& pos) {
  if (TsqCustomVariable* h = var->RefItem(); dynamic_cast<TsqArrayHelper*>(h)) return h;
  TsqCustomVariable* h = script.Find("__ArrayHelper");
  if (!h) Fail(NamedMessage(Messages().SIdUndeclared, "__ArrayHelper"), pos);
  return h;
}

// Wraps a parameter's default value in a one-operand expression. The source text is set as well,
// because macro items read arguments by their source text.
std::unique_ptr<TsqCustomExpression> DefaultArgument(TsqScript& script, const core::Variant& v) {
  auto e = std::make_unique<TsqExpression>(&script);
  e->AddOperand(v);
  e->Finalize();
  e->SetSourceText(v.ToString());
  return e;
}

// Checks the argument count against the required and total parameter counts. For example, with 3
// parameters of which 1 is required, 2 arguments get one default appended, 0 arguments fail with
// SNotEnoughParams, and 4 fail with STooManyParams. Each argument is then type-checked, and the
// per-item flags that Walk relies on are cached.
void CheckArguments(TsqScript& script, TsqDesignatorItem& item) {
  TsqCustomVariable* ref = item.Ref;
  const TsqMessages& m = Messages();
  const size_t params = static_cast<size_t>(ref->ParamCount());
  const size_t required = static_cast<size_t>(ref->RequiredParamCount());
  if (item.Args.size() < required) Fail(m.SNotEnoughParams, item.SourcePos);
  if (item.Args.size() > params) Fail(m.STooManyParams, item.SourcePos);
  for (size_t k = item.Args.size(); k < params; ++k)
    item.Args.push_back(DefaultArgument(script, ref->Params(static_cast<int>(k))->DefValue()));
  for (size_t k = 0; k < params; ++k) {
    TsqParamItem* p = ref->Params(static_cast<int>(k));
    TsqCustomExpression* a = item.Args[k].get();
    if (p->IsVarParam()) item.varParams = true;
    if (!TypesCompatible(p->Typ(), p->TypeName(), a->Typ(), a->TypeName(), &script, false))
      Fail(IncompatibleTypesMessage(TypeKindName(p->Typ(), p->TypeName()),
                                    TypeKindName(a->Typ(), a->TypeName())),
           item.SourcePos);
  }
  // These casts are done once here so that Walk can branch on cached pointers instead of casting
  // at every evaluation.
  item.helper = dynamic_cast<TsqCustomHelper*>(ref);
  item.proc = dynamic_cast<TsqProcVariable*>(ref);
  item.macro = ref->IsMacro();
}

// Falls back to "TObject" when the Variant holds no object or the object reports no class info.
std::string ClassNameOfValue(const core::Variant& v) {
  if (core::TObject* obj = ObjectOf(v))
    if (const core::ClassInfo* info = obj->ClassType()) return info->Name();
  return "TObject";
}

}  // namespace

namespace {
// Resolves parts[from..] after `items`, checks the arguments and specialises.
// A Variant that is Null while compiling makes the rest late-bound when
// `mayBindLate`; otherwise it is an error.
std::unique_ptr<TsqDesignator> ResolveRest(TsqScript& script, std::vector<TsqDesignatorItem> items,
                                           std::vector<TsqNamePart> parts, size_t from,
                                           const TsqDesignatorOptions& options, bool mayBindLate);
}  // namespace

// The first part must be a name or an @Name; a leading index, or an empty path, fails with
// SVarRequired.
std::unique_ptr<TsqDesignator> CompileDesignator(TsqScript& script, std::vector<TsqNamePart> parts,
                                                 const TsqDesignatorOptions& options) {
  const TsqMessages& m = Messages();
  if (parts.empty() || parts[0].kind == TsqNamePart::Index)
    Fail(m.SVarRequired, parts.empty() ? std::string() : parts[0].pos);

  std::vector<TsqDesignatorItem> items;
  TsqNamePart& first = parts[0];

  // The @Name value lives in a read-only string variable owned by the item itself. The owned flag
  // keeps such an item out of the plain-variable shortcuts below.
  if (first.kind == TsqNamePart::AddressOf) {
    // @Name: the name's text, as an event handler is named.
    auto text = std::make_unique<TsqVariable>("", stString, "String");
    text->SetValue(core::Variant(first.name));
    text->SetIsReadOnly(true);
    TsqDesignatorItem item = MakeItem(text.get(), &first);
    item.owned = std::move(text);
    items.push_back(std::move(item));
  } else {
    // 1. The first name: typed with objects from the innermost outwards, then scope.
    TsqCustomVariable* ref = nullptr;
    // With-objects are searched innermost first, and only class-typed ones are considered. On a
    // match, the with-variable is pushed as its own item, so the path runs as with.member.
    for (auto it = options.withObjects.rbegin(); it != options.withObjects.rend() && !ref; ++it) {
      TsqCustomVariable* with = *it;
      if (with->Typ() != stClass) continue;
      TsqClassVariable* cls = script.FindClass(with->TypeName());
      if (!cls) continue;
      if (TsqCustomVariable* member = cls->FindMember(first.name)) {
        items.push_back(MakeItem(with, nullptr));
        items.back().SourcePos = first.pos;
        ref = member;
      }
    }
    if (!ref) ref = script.Find(first.name);
    // Only the innermost Variant-typed with-object is tried. The whole path, from part 0, becomes
    // late-bound against whatever object that Variant holds when the path first runs. new is
    // excluded because it needs a class name.
    if (!ref && options.mode != TsqDesignatorMode::Constructor) {
      // A name found nowhere inside `with` on a Variant belongs to the object
      // the Variant holds when the path first runs.
      for (auto it = options.withObjects.rbegin(); it != options.withObjects.rend(); ++it) {
        if ((*it)->Typ() != stVariant) continue;
        items.push_back(MakeItem(*it, nullptr));
        items.back().SourcePos = first.pos;
        return std::make_unique<TsqLateDesignator>(script, std::move(items), std::move(parts), 0,
                                                   options);
      }
    }
    // An unknown name is an error when declarations are required. Otherwise it is declared as a
    // Null Variant in the main script, or in this script when no main script is given.
    if (!ref) {
      if (options.declareVars) Fail(NamedMessage(m.SIdUndeclared, first.name), first.pos);
      TsqScript* main = options.mainScript ? options.mainScript : &script;
      main->AddVariable(first.name, "Variant", core::Variant::MakeNull());
      ref = main->FindLocal(first.name);
    }
    items.push_back(MakeItem(ref, &first));

    // 2. new: the class's Create member takes the arguments.
    if (options.mode == TsqDesignatorMode::Constructor) {
      // new: the head must be a class. Its Create member takes over the arguments written after
      // the class name, leaving the class item with none. For example, new TStringList() becomes
      // the items [TStringList, Create].
      auto* cls = dynamic_cast<TsqClassVariable*>(ref);
      if (!cls) Fail(m.SClassRequired, first.pos);
      TsqCustomVariable* create = cls->FindMember("Create");
      if (!create) Fail(NamedMessage(m.SIdUndeclared, "Create"), first.pos);
      TsqDesignatorItem item;
      item.Ref = create;
      item.Args = std::move(items.back().Args);
      item.SourcePos = first.pos;
      items.push_back(std::move(item));
    }
  }

  // Resolving continues from part 1, because part 0 has been consumed above.
  return ResolveRest(script, std::move(items), std::move(parts), 1, options, true);
}

namespace {

// Turns each remaining part into an item, then appends the destructor call if needed, checks all
// arguments, and picks the narrowest designator class for the resulting shape.
std::unique_ptr<TsqDesignator> ResolveRest(TsqScript& script, std::vector<TsqDesignatorItem> items,
                                           std::vector<TsqNamePart> parts, size_t from,
                                           const TsqDesignatorOptions& options, bool mayBindLate) {
  const TsqMessages& m = Messages();
  // 3. Each further name or index from the previous item's kind.
  for (size_t i = from; i < parts.size(); ++i) {
    TsqNamePart& part = parts[i];
    const bool isIndex = part.kind == TsqNamePart::Index;
    TsqDesignatorItem& prevItem = items.back();
    TsqCustomVariable* prev = prevItem.Ref;
    auto* prevMethod = dynamic_cast<TsqMethodHelper*>(prev);
    const bool prevIndexProperty = prevMethod && prevMethod->IsIndexProperty();
    // An index property still missing its indexes takes the next part's arguments, which must be
    // an index part. For example, Values['a'] gives the Values item the argument 'a', and no new
    // item is added.
    if (prevIndexProperty && prevItem.Args.empty() && prev->ParamCount() > 0) {
      if (!isIndex) Fail(m.SIndexRequired, part.pos);
      prevItem.Args = std::move(part.args);
      continue;
    }
    // A constructor yields an object, so the member after new X is looked up in the class named by
    // the constructor's type name.
    TsqTypeKind kind = prev->Typ() == stConstructor ? stClass : prev->Typ();
    std::string typeName = prev->TypeName();
    // Only a plain variable without arguments is read at compile time. Anything else counts as
    // Null here and leads to late binding or an error.
    if (kind == stVariant && !prevIndexProperty) {
      // A Variant is typed by the value it holds now.
      core::Variant v = IsPlainVariable(prev) && prevItem.Args.empty() ? prev->Value()
                                                                       : core::Variant::MakeNull();
      // With no usable value yet, the rest is resolved from part i on first evaluation, keeping
      // the items built so far.
      if (v.IsNull() || v.IsEmpty()) {
        // Known only when it runs: bound on first evaluation.
        if (mayBindLate)
          return std::make_unique<TsqLateDesignator>(script, std::move(items), std::move(parts), i,
                                                     options);
        Fail(NamedMessage(m.SIdUndeclared, isIndex ? std::string("[") : part.name), part.pos);
      }
      // Strings continue as string indexing, arrays go straight to the array helper, and objects
      // continue as the class of their runtime object. Any other held kind keeps stVariant and
      // reaches the default branch below.
      if (v.IsString()) {
        kind = stString;
      } else if (v.IsArray()) {
        if (!isIndex) Fail(m.SIndexRequired, part.pos);
        items.push_back(MakeItem(ArrayHelperOf(script, prev, part.pos), &part));
        continue;
      } else if (v.IsObject()) {
        kind = stClass;
        typeName = ClassNameOfValue(v);
      }
    }
    switch (kind) {
      case stString:
      case stChar: {
        if (!isIndex) Fail(m.SStringError, part.pos);
        TsqCustomVariable* helper = script.Find("__StringHelper");
        if (!helper) Fail(NamedMessage(m.SIdUndeclared, "__StringHelper"), part.pos);
        items.push_back(MakeItem(helper, &part));
        break;
      }
      case stClass: {
        TsqClassVariable* cls = script.FindClass(typeName);
        if (!cls) Fail(NamedMessage(m.SUnknownType, typeName), part.pos);
        // Indexing an object goes to its class's default property, and Flag marks the item as
        // such. For example, sl[0] on a TStringList reaches Strings.
        if (isIndex) {
          TsqCustomVariable* def = cls->DefaultProperty();
          if (!def) Fail(FormatMessage(m.SClassError, cls->Name()), part.pos);
          items.push_back(MakeItem(def, &part));
          items.back().Flag = true;
        } else {
          TsqCustomVariable* member = cls->FindMember(part.name);
          if (!member) Fail(NamedMessage(m.SIdUndeclared, part.name), part.pos);
          items.push_back(MakeItem(member, &part));
        }
        break;
      }
      case stArray:
        if (!isIndex) Fail(m.SIndexRequired, part.pos);
        items.push_back(MakeItem(ArrayHelperOf(script, prev, part.pos), &part));
        break;
      // Only strings, characters, classes and arrays can be followed by another part.
      default:
        Fail(m.SArrayRequired, part.pos);
    }
  }

  // An index property at the end of the path still needs its indexes.
  if (auto* method = dynamic_cast<TsqMethodHelper*>(items.back().Ref);
      method && method->IsIndexProperty() && method->ParamCount() > 0 && items.back().Args.empty())
    Fail(m.SIndexRequired, items.back().SourcePos);

  // 5. delete: the Free member of TObject.
  if (options.mode == TsqDesignatorMode::Destructor) {
    // delete: the path must end in an object or a Variant. TObject's Free is appended as the last
    // item with no arguments, so Walk passes it the object as the previous value.
    TsqCustomVariable* last = items.back().Ref;
    if (last->Typ() != stClass && last->Typ() != stVariant) Fail(m.SClassRequired, parts[0].pos);
    TsqClassVariable* root = script.FindClass("TObject");
    TsqCustomVariable* free = root ? root->FindMember("Free") : nullptr;
    if (!free) Fail(NamedMessage(m.SIdUndeclared, "Free"), parts[0].pos);
    TsqDesignatorItem item;
    item.Ref = free;
    item.SourcePos = parts[0].pos;
    items.push_back(std::move(item));
  }

  // 7. Arguments against parameters.
  for (TsqDesignatorItem& item : items) CheckArguments(script, item);

  // Specialise the simple shapes.
  std::unique_ptr<TsqDesignator> d;
  // The shortcuts below require a plain, argument-free head that the item does not own, so they
  // can read or write it directly without Walk.
  TsqCustomVariable* head = items[0].Ref;
  const bool plainHead = IsPlainVariable(head) && items[0].Args.empty() && !items[0].owned;
  if (items.size() == 1 && plainHead) {
    d = std::make_unique<TsqVariableDesignator>(&script, head);
  } else if (items.size() == 1 && items[0].proc && !items[0].macro) {
    d = std::make_unique<TsqCallDesignator>(&script);
  } else if (items.size() == 2 && plainHead && (head->Typ() == stString || head->Typ() == stChar) &&
             dynamic_cast<TsqStringHelper*>(items[1].Ref) && items[1].Args.size() == 1) {
    d = std::make_unique<TsqStringDesignator>(&script);
  } else if (items.size() == 2 && plainHead && head->Typ() == stArray &&
             dynamic_cast<TsqArrayHelper*>(items[1].Ref)) {
    d = std::make_unique<TsqArrayDesignator>(&script);
  } else {
    d = std::make_unique<TsqDesignator>(&script);
  }
  // 6. Kind and type name of the last item.
  TsqCustomVariable* last = items.back().Ref;
  // A constructor path evaluates to the created object, so it is typed as its class.
  if (last->Typ() == stConstructor) {
    d->SetTyp(stClass);
    d->SetTypeName(last->TypeName());
  } else {
    d->SetTyp(last->Typ());
    d->SetTypeName(last->TypeName());
  }
  // A path is read-only exactly when its last item is.
  d->SetIsReadOnly(last->IsReadOnly());
  // parts is empty when TsqLateDesignator compiles its prefix; the position then comes from the
  // first item.
  d->SetSourcePos(parts.empty() ? items[0].SourcePos : parts[0].pos);
  d->Items() = std::move(items);
  return d;
}

}  // namespace

// ---------------------------------------------------------------------------
// Late binding.

TsqLateDesignator::TsqLateDesignator(TsqScript& script, std::vector<TsqDesignatorItem> resolved,
                                     std::vector<TsqNamePart> parts, size_t from,
                                     const TsqDesignatorOptions& options)
    : TsqDesignator(&script), parts_(std::move(parts)), from_(from), options_(options) {
  // parts_ is never empty here, because both creators pass the parts from CompileDesignator, which
  // rejects an empty path.
  SetSourcePos(parts_[0].pos);
  // A lone plain variable is read directly at each use, and its item is kept in head_ for Bind.
  const bool lone = resolved.size() == 1 && resolved[0].Args.empty() && !resolved[0].owned &&
                    IsPlainVariable(resolved[0].Ref);
  if (lone) {
    headVar_ = resolved[0].Ref;
    head_ = std::move(resolved);
    return;
  }
  // Anything else is evaluated on each use and its value held for the rest.
  TsqDesignatorOptions prefixOptions = options;
  prefixOptions.mode = TsqDesignatorMode::Normal;  // new and delete apply to the whole path
  prefix_ = ResolveRest(script, std::move(resolved), {}, 0, prefixOptions, false);
  holder_ = std::make_unique<TsqVariable>("", stVariant, "Variant");
}

TsqLateDesignator::~TsqLateDesignator() = default;

// Evaluates the part of the path known at compile time. This happens on every use, not only on the
// first.
core::Variant TsqLateDesignator::HeadValue() {
  if (prefix_) return prefix_->Value();
  return headVar_->Value();
}

// Binds only once, so the head's value at first evaluation fixes the rest of the path, and later
// uses reuse bound_. A Null or Empty head raises a compile error at run time. head_ and parts_ are
// moved out when binding.
void TsqLateDesignator::Bind(const core::Variant& head) {
  if (bound_) return;
  const TsqNamePart& part = parts_[from_];
  if (head.IsNull() || head.IsEmpty())
    throw TsqCompileError(
        NamedMessage(Messages().SIdUndeclared,
                     part.kind == TsqNamePart::Index ? std::string("[") : part.name),
        part.pos);
  std::vector<TsqDesignatorItem> items;
  if (prefix_) {
    holder_->SetValue(head);
    TsqDesignatorItem item;
    item.Ref = holder_.get();
    item.SourcePos = parts_[0].pos;
    items.push_back(std::move(item));
  } else {
    items = std::move(head_);
  }
  bound_ = ResolveRest(*Script(), std::move(items), std::move(parts_), from_, options_, false);
}

core::Variant TsqLateDesignator::Value() {
  core::Variant head = HeadValue();
  Bind(head);
  // Bind fills holder_ only on the first call, so it is refreshed here so that the bound path sees
  // the current head value.
  if (prefix_) holder_->SetValue(head);
  bound_->SetNeedResult(NeedResult());
  return bound_->Value();
}

void TsqLateDesignator::SetValue(const core::Variant& v) {
  core::Variant head = HeadValue();
  Bind(head);
  // As in Value: the head is re-read and stored before the write goes through the bound path.
  if (prefix_) holder_->SetValue(head);
  bound_->SetValue(v);
}

// Splits dotted text into trimmed name parts, with no index or argument parts. For example, "Form1
// . Caption" gives "Form1" and "Caption", "a." gives "a" and an empty name, and an empty path
// gives one empty name.
std::unique_ptr<TsqDesignator> CompileNamePath(TsqScript& script, std::string_view path) {
  std::vector<TsqNamePart> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t dot = path.find('.', start);
    TsqNamePart part;
    part.name = std::string(core::TrimView(
        path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start)));
    parts.push_back(std::move(part));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return CompileDesignator(script, std::move(parts));
}

}  // namespace sq
