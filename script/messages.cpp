// Message table of the script engine.
#include "script/messages.h"

#include <utility>

namespace sq {

// A function-local static, created on the first call and shared by every caller in the process.
TsqMessages& Messages() {
  static TsqMessages messages;
  return messages;
}

bool SetMessage(std::string_view key, std::string text) {
  TsqMessages& m = Messages();
  // Maps each accepted key to its field; the key must match exactly, case included, and the search
  // is a linear scan.
  std::pair<std::string_view, std::string*> table[] = {
      {"SLangNotFound", &m.SLangNotFound},
      {"SInvalidLanguage", &m.SInvalidLanguage},
      {"SIdRedeclared", &m.SIdRedeclared},
      {"SUnknownType", &m.SUnknownType},
      {"SIncompatibleTypes", &m.SIncompatibleTypes},
      {"SIdUndeclared", &m.SIdUndeclared},
      {"SClassRequired", &m.SClassRequired},
      {"SIndexRequired", &m.SIndexRequired},
      {"SStringError", &m.SStringError},
      {"SClassError", &m.SClassError},
      {"SArrayRequired", &m.SArrayRequired},
      {"SVarRequired", &m.SVarRequired},
      {"SNotEnoughParams", &m.SNotEnoughParams},
      {"STooManyParams", &m.STooManyParams},
      {"SLeftCantAssigned", &m.SLeftCantAssigned},
      {"SForError", &m.SForError},
      {"SEventError", &m.SEventError},
  };
  for (auto& [name, target] : table) {
    if (name == key) {
      *target = std::move(text);
      return true;
    }
  }
  // An unknown key changes no text.
  return false;
}

// Only the first %s is replaced: SClassError with "TFoo" gives "Class TFoo does not have a default
// property"; a text without %s comes back unchanged.
std::string FormatMessage(std::string_view text, std::string_view arg) {
  std::string s(text);
  size_t at = s.find("%s");
  if (at != std::string::npos) s.replace(at, 2, arg);
  return s;
}

// The message text is expected to end in its own separator, as SIdUndeclared does with ": ".
std::string NamedMessage(const std::string& text, std::string_view name) {
  return text + "'" + std::string(name) + "'";
}

// Target first: ("Integer", "String") gives Incompatible types: 'Integer', 'String'.
std::string IncompatibleTypesMessage(std::string_view target, std::string_view source) {
  return Messages().SIncompatibleTypes + ": '" + std::string(target) + "', '" +
         std::string(source) + "'";
}

}  // namespace sq
