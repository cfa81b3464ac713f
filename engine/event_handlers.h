// Script handlers of report events resolved to procedures once per run: each
// handler name keeps the procedure it found, checked against the script and
// its items on every call, so a handler assigned at run time or a script
// compiled anew is looked up again. Objects naming the same handler (the
// copies the engine makes of split objects among them) share one entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sq {
class TsqProcVariable;
class TsqScript;
}  // namespace sq

namespace engine {

class TqdrEventHandlers {
 public:
  // The procedure `handler` names in `script`; null when it names none.
  sq::TsqProcVariable* Find(sq::TsqScript& script, const std::string& handler);
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    const sq::TsqScript* script = nullptr;
    uint64_t stamp = 0;
    sq::TsqProcVariable* proc = nullptr;
  };
  // Looked up by the handler's text without copying it.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, Entry, Hash, std::equal_to<>> entries_;
};

}  // namespace engine
