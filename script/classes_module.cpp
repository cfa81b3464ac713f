// Registrations and member bodies of the classes module.
#include "script/classes_module.h"

#include "core/error.h"
#include "core/reflection.h"
#include "script/class_variable.h"
#include "script/helpers.h"
#include "script/object_list.h"
#include "script/script.h"
#include "script/string_list.h"

namespace sq {

const core::ClassInfo* TObjectClass() {
  static const core::ClassInfo* info = core::ClassBuilder<core::TObject>("TObject", nullptr).Done();
  return info;
}

const core::ClassInfo* TPersistentClass() {
  static const core::ClassInfo* info =
      core::ClassBuilder<core::TObject>("TPersistent", TObjectClass()).Done();
  return info;
}

const core::ClassInfo* TStringsClass() {
  static const core::ClassInfo* info =
      core::ClassBuilder<core::TObject>("TStrings", TPersistentClass()).Done();
  return info;
}

// Passes the new object to the calling script through AdoptCreated when a caller exists, and in
// every case returns a Variant wrapping the pointer. Without a caller, nothing in this function
// records the object.
core::Variant Created(TsqMethodHelper& h, core::TObject* object) {
  if (TsqScript* script = h.Caller()) script->AdoptCreated(object);
  return core::Variant(object);
}

namespace {

// Every bound TStrings member and property gets its receiver through here. A nil receiver and an
// object that is not a TsqStringList both fail the cast and raise the same "Object reference is
// nil" script error.
TsqStringList& List(core::TObject* o) {
  auto* l = dynamic_cast<TsqStringList*>(o);
  if (!l) throw core::Error("Object reference is nil");
  return *l;
}

// Reads of Objects[] go through here, so a missing object reaches the script as the integer 0
// rather than as a Variant holding a null pointer.
core::Variant Obj(core::TObject* o) {
  return o ? core::Variant(o) : core::Variant(int32_t{0});
}

using Body = core::Variant (*)(TsqStringList& l, TsqMethodHelper& h);

// Pairs the script-side declaration text with its body. The bodies are capture-less lambdas, so
// they convert to the plain function pointer Body.
struct Member {
  const char* declaration;
  Body body;
};

// Bodies read arguments by position in declaration order: for example, Insert takes Index from
// ParamValue(0) and S from ParamValue(1). Procedures return an empty Variant, and functions wrap
// their int32 result.
const Member kStringsMethods[] = {
    {"function Add(const S: string): Integer",
     [](TsqStringList& l, TsqMethodHelper& h) { return core::Variant(int32_t{l.Add(h.ParamValue(0).ToString())}); }},
    {"function AddObject(const S: string; AObject: TObject): Integer",
     [](TsqStringList& l, TsqMethodHelper& h) {
       // ObjectOf turns the second argument's Variant into the object pointer stored next to the
       // string.
       return core::Variant(int32_t{l.Add(h.ParamValue(0).ToString(), ObjectOf(h.ParamValue(1)))});
     }},
    {"procedure Clear", [](TsqStringList& l, TsqMethodHelper&) {
       l.Clear();
       return core::Variant();
     }},
    {"procedure Delete(Index: Integer)", [](TsqStringList& l, TsqMethodHelper& h) {
       // The index is converted with ToInt32 and handed on unchanged; range handling belongs to
       // TsqStringList::Delete.
       l.Delete(h.ParamValue(0).ToInt32());
       return core::Variant();
     }},
    {"function IndexOf(const S: string): Integer",
     [](TsqStringList& l, TsqMethodHelper& h) { return core::Variant(int32_t{l.IndexOf(h.ParamValue(0).ToString())}); }},
    {"function IndexOfName(const Name: string): Integer",
     [](TsqStringList& l, TsqMethodHelper& h) {
       return core::Variant(int32_t{l.IndexOfName(h.ParamValue(0).ToString())});
     }},
    {"function IndexOfObject(AObject: TObject): Integer",
     [](TsqStringList& l, TsqMethodHelper& h) {
       // The search key is the object pointer taken from the argument, not the argument's Variant.
       return core::Variant(int32_t{l.IndexOfObject(ObjectOf(h.ParamValue(0)))});
     }},
    {"procedure Insert(Index: Integer; const S: string)", [](TsqStringList& l, TsqMethodHelper& h) {
       l.Insert(h.ParamValue(0).ToInt32(), h.ParamValue(1).ToString());
       return core::Variant();
     }},
    {"procedure InsertObject(Index: Integer; const S: string; AObject: TObject)",
     [](TsqStringList& l, TsqMethodHelper& h) {
       l.Insert(h.ParamValue(0).ToInt32(), h.ParamValue(1).ToString(), ObjectOf(h.ParamValue(2)));
       return core::Variant();
     }},
    {"procedure LoadFromFile(const FileName: string)", [](TsqStringList& l, TsqMethodHelper& h) {
       l.LoadFromFile(h.ParamValue(0).ToString());
       return core::Variant();
     }},
    {"procedure SaveToFile(const FileName: string)", [](TsqStringList& l, TsqMethodHelper& h) {
       l.SaveToFile(h.ParamValue(0).ToString());
       return core::Variant();
     }},
    {"procedure Move(CurIndex, NewIndex: Integer)", [](TsqStringList& l, TsqMethodHelper& h) {
       // Both indexes are passed in declaration order, current position first and target second.
       l.Move(h.ParamValue(0).ToInt32(), h.ParamValue(1).ToInt32());
       return core::Variant();
     }},
};

// These two members are added only to TStringList and not to TStrings, although they use the same
// TsqStringList receiver check.
const Member kStringListMethods[] = {
    {"function Find(s: String; var Index: Integer): Boolean",
     [](TsqStringList& l, TsqMethodHelper& h) {
       // Index is a var parameter, so the position is written back with SetParamValue(1). The
       // designator then copies it into the caller's variable. It starts at 0 and is written back
       // whether or not the string is found.
       int at = 0;
       bool found = l.Find(h.ParamValue(0).ToString(), at);
       h.SetParamValue(1, core::Variant(int32_t{at}));
       return core::Variant(found);
     }},
    {"procedure Sort", [](TsqStringList& l, TsqMethodHelper&) {
       l.Sort();
       return core::Variant();
     }},
};

// Same receiver check as List, for TList receivers, which must be TsqObjectList objects.
TsqObjectList& Objects(core::TObject* o) {
  auto* l = dynamic_cast<TsqObjectList*>(o);
  if (!l) throw core::Error("Object reference is nil");
  return *l;
}

using ListBody = core::Variant (*)(TsqObjectList& l, TsqMethodHelper& h);

struct ListMember {
  const char* declaration;
  ListBody body;
};

// Items are passed on as the raw argument Variants, not through ObjectOf, so the list stores and
// compares whatever value the script passes.
const ListMember kListMethods[] = {
    {"function Add(Item: TObject): Integer",
     [](TsqObjectList& l, TsqMethodHelper& h) {
       return core::Variant(int32_t{l.Add(h.ParamValue(0))});
     }},
    {"procedure Clear",
     [](TsqObjectList& l, TsqMethodHelper&) {
       l.Clear();
       return core::Variant();
     }},
    {"procedure Delete(Index: Integer)",
     [](TsqObjectList& l, TsqMethodHelper& h) {
       l.Delete(h.ParamValue(0).ToInt32());
       return core::Variant();
     }},
    {"function IndexOf(Item: TObject): Integer",
     [](TsqObjectList& l, TsqMethodHelper& h) {
       return core::Variant(int32_t{l.IndexOf(h.ParamValue(0))});
     }},
    {"procedure Insert(Index: Integer; Item: TObject)",
     [](TsqObjectList& l, TsqMethodHelper& h) {
       l.Insert(h.ParamValue(0).ToInt32(), h.ParamValue(1));
       return core::Variant();
     }},
    {"function Remove(Item: TObject): Integer",
     [](TsqObjectList& l, TsqMethodHelper& h) {
       return core::Variant(int32_t{l.Remove(h.ParamValue(0))});
     }},
};

// Adapts a table entry to the event signature used by AddMethod. The lambda captures only the
// function pointer, ignores the class info and member name, and resolves the receiver first, so a
// wrong receiver throws before the body runs.
TsqHelperMethodEvent Bind(ListBody body) {
  return [body](core::TObject* o, const core::ClassInfo*, const std::string&, TsqMethodHelper& h) {
    return body(Objects(o), h);
  };
}

// Overload for TStrings and TStringList entries. Which overload is chosen depends on the
// function-pointer type of the table entry.
TsqHelperMethodEvent Bind(Body body) {
  return [body](core::TObject* o, const core::ClassInfo*, const std::string&, TsqMethodHelper& h) {
    return body(List(o), h);
  };
}

}  // namespace

// Registers the enumerations and constants, then the classes in parent-before-child order:
// TObject, TPersistent, TStrings, TStringList and finally TList. Each AddClass names its parent by
// its script name, so the parent has to be registered earlier.
TsqClassesModule::TsqClassesModule(TsqScript& s) : TsqRTTIModule(s) {
  s.AddEnum("TDuplicates", "dupIgnore, dupAccept, dupError");
  s.AddEnum("TPrinterOrientation", "poPortrait, poLandscape");
  // Several names share a value, for example fmOpenRead and soFromBeginning, and each is
  // registered under its own name as an Integer constant.
  static const std::pair<const char*, int32_t> constants[] = {
      {"fmCreate", 65535},        {"fmOpenRead", 0},          {"fmOpenWrite", 1},
      {"fmOpenReadWrite", 2},     {"fmShareExclusive", 16},   {"fmShareDenyWrite", 32},
      {"fmShareDenyNone", 64},    {"soFromBeginning", 0},     {"soFromCurrent", 1},
      {"soFromEnd", 2}};
  for (const auto& [name, value] : constants) s.AddConst(name, "Integer", core::Variant(value));

  // AddClass can return null. In that case the member registrations guarded by the following check
  // are skipped.
  TsqClassVariable* object = s.AddClass(TObjectClass(), "");
  if (object) {
    // The receiver and class-info arguments are ignored. The new object goes through Created so
    // that the calling script adopts it.
    object->AddConstructor("constructor Create",
                           [](core::TObject*, const core::ClassInfo*, const std::string&,
                              TsqMethodHelper& h) { return Created(h, new core::TObject()); });
    // Script-created objects are owned by the script that frees them.
    object->AddMethod("procedure Free", [](core::TObject* o, const core::ClassInfo*,
                                           const std::string&, TsqMethodHelper&) {
      // A non-null object can refuse to be freed by returning a non-empty reason, which is thrown
      // as a script error before delete. A nil receiver skips the check, and deleting a null
      // pointer does nothing.
      if (o)
        if (std::string why = o->WhyNotFreeable(); !why.empty()) throw core::Error(why);
      delete o;
      return core::Variant();
    });
    object->AddMethod("function ClassName: String", [](core::TObject* o, const core::ClassInfo*,
                                                       const std::string&, TsqMethodHelper&) {
      // Unlike Free, ClassName rejects a nil receiver. It reports the object's dynamic class name.
      if (!o) throw core::Error("Object reference is nil");
      return core::Variant(std::string(o->ClassName()));
    });
  }
  s.AddClass(TPersistentClass(), "TObject");
  TsqClassVariable* strings = s.AddClass(TStringsClass(), "TPersistent");
  if (strings) {
    // Although these are declared on TStrings, every body goes through List, so calls succeed only
    // on TsqStringList objects.
    for (const Member& m : kStringsMethods) strings->AddMethod(m.declaration, Bind(m.body));
    // Only a getter is supplied, so Count is read-only from scripts.
    strings->AddProperty(
        "Count", "Integer",
        [](core::TObject* o, const core::ClassInfo*, const std::string&) {
          return core::Variant(int32_t{List(o).Count()});
        });
    strings->AddProperty(
        "Text", "String",
        [](core::TObject* o, const core::ClassInfo*, const std::string&) {
          return core::Variant(List(o).Text());
        },
        [](core::TObject* o, const core::ClassInfo*, const std::string&, const core::Variant& v) {
          List(o).SetText(v.ToString());
        });
    strings->AddProperty(
        "CommaText", "String",
        [](core::TObject* o, const core::ClassInfo*, const std::string&) {
          return core::Variant(List(o).CommaText());
        },
        [](core::TObject* o, const core::ClassInfo*, const std::string&, const core::Variant& v) {
          List(o).SetCommaText(v.ToString());
        });
    // Names has only a reader, indexed by an Integer position.
    strings->AddIndexProperty(
        "Names", "Integer", "String",
        [](core::TObject* o, const core::ClassInfo*, const std::string&, TsqMethodHelper& h) {
          return core::Variant(List(o).Names(h.ParamValue(0).ToInt32()));
        },
        true);
    // One handler serves reads and writes. A write arrives with the member name "VALUES.SET", with
    // the key in parameter 0 and the new value in parameter 1. Any other name is a read of the
    // value for the key in parameter 0.
    strings->AddIndexProperty(
        "Values", "String", "String",
        [](core::TObject* o, const core::ClassInfo*, const std::string& name, TsqMethodHelper& h) {
          TsqStringList& l = List(o);
          if (name == "VALUES.SET") {
            l.SetValues(h.ParamValue(0).ToString(), h.ParamValue(1).ToString());
            return core::Variant();
          }
          return core::Variant(l.Values(h.ParamValue(0).ToString()));
        });
    strings->AddIndexProperty(
        "Objects", "Integer", "TObject",
        [](core::TObject* o, const core::ClassInfo*, const std::string& name, TsqMethodHelper& h) {
          TsqStringList& l = List(o);
          // A write stores the object taken from parameter 1 at the position in parameter 0. A
          // read returns 0 for an empty slot, through Obj.
          if (name == "OBJECTS.SET") {
            l.SetObjects(h.ParamValue(0).ToInt32(), ObjectOf(h.ParamValue(1)));
            return core::Variant();
          }
          return Obj(l.Objects(h.ParamValue(0).ToInt32()));
        });
    // As the default property, Strings serves bare indexing: for a TStrings value s, the
    // expression s[2] reads Strings[2], and a write to it arrives as "STRINGS.SET".
    strings->AddDefaultProperty(
        "Strings", "Integer", "String",
        [](core::TObject* o, const core::ClassInfo*, const std::string& name, TsqMethodHelper& h) {
          TsqStringList& l = List(o);
          if (name == "STRINGS.SET") {
            l.SetStrings(h.ParamValue(0).ToInt32(), h.ParamValue(1).ToString());
            return core::Variant();
          }
          return core::Variant(l.Strings(h.ParamValue(0).ToInt32()));
        });
  }
  // TStringList's constructor creates a TsqStringList, which is the type that the List checks on
  // all inherited TStrings members require.
  TsqClassVariable* list = s.AddClass(TsqStringList::StaticClass(), "TStrings");
  if (list) {
    list->AddConstructor("constructor Create",
                         [](core::TObject*, const core::ClassInfo*, const std::string&,
                            TsqMethodHelper& h) { return Created(h, new TsqStringList()); });
    for (const Member& m : kStringListMethods) list->AddMethod(m.declaration, Bind(m.body));
    list->AddProperty(
        "Sorted", "Boolean",
        [](core::TObject* o, const core::ClassInfo*, const std::string&) {
          return core::Variant(List(o).Sorted());
        },
        [](core::TObject* o, const core::ClassInfo*, const std::string&, const core::Variant& v) {
          List(o).SetSorted(v.ToBool());
        });
    list->AddProperty(
        "Duplicates", "TDuplicates",
        [](core::TObject* o, const core::ClassInfo*, const std::string&) {
          // The TDuplicates value crosses as an int32 ordinal in both directions, cast to and from
          // TsqStringList::Duplicates.
          return core::Variant(int32_t{List(o).DuplicatesMode()});
        },
        [](core::TObject* o, const core::ClassInfo*, const std::string&, const core::Variant& v) {
          List(o).SetDuplicates(static_cast<TsqStringList::Duplicates>(v.ToInt32()));
        });
  }
  // TList is added last and derives directly from TObject, not from TStrings.
  AddListClass(s);
}

// Registers TList over TsqObjectList. If AddClass returns null, nothing else is added.
void TsqClassesModule::AddListClass(TsqScript& s) {
  TsqClassVariable* list = s.AddClass(TsqObjectList::StaticClass(), "TObject");
  if (!list) return;
  list->AddConstructor("constructor Create",
                       [](core::TObject*, const core::ClassInfo*, const std::string&,
                          TsqMethodHelper& h) { return Created(h, new TsqObjectList()); });
  for (const ListMember& m : kListMethods) list->AddMethod(m.declaration, Bind(m.body));
  list->AddProperty("Count", "Integer",
                    [](core::TObject* o, const core::ClassInfo*, const std::string&) {
                      return core::Variant(int32_t{Objects(o).Count()});
                    });
  // Items is the default property, so for a TList value l, the expression l[i] reads Items[i],
  // returning the stored Variant as it is. Writes are recognised by the member name "ITEMS.SET".
  list->AddDefaultProperty(
      "Items", "Integer", "TObject",
      [](core::TObject* o, const core::ClassInfo*, const std::string& name, TsqMethodHelper& h) {
        TsqObjectList& l = Objects(o);
        if (name == "ITEMS.SET") {
          l.SetItems(h.ParamValue(0).ToInt32(), h.ParamValue(1));
          return core::Variant();
        }
        return l.Items(h.ParamValue(0).ToInt32());
      });
}

// Registers a factory that builds TsqClassesModule. The constructor above, and so every
// registration in this file, runs when that factory creates the module for a script.
void RegisterClassesModule() {
  RegisterRTTIModule(&MakeRTTIModule<TsqClassesModule>);
}

}  // namespace sq
