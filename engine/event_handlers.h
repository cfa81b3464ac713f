// Script handlers of report events resolved to procedures once per run: each
// handler property (the address of its text) keeps the procedure its name
// found, checked against the name and the script's items on every call, so a
// handler assigned at run time or a script compiled anew is looked up again.
#pragma once

#include <cstdint>
#include <string>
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
    std::string name;
    const sq::TsqScript* script = nullptr;
    uint64_t stamp = 0;
    sq::TsqProcVariable* proc = nullptr;
  };
  std::unordered_map<const std::string*, Entry> entries_;
};

}  // namespace engine
