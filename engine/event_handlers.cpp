// Report event handlers found once.
#include "engine/event_handlers.h"

#include "script/proc_variable.h"
#include "script/script.h"

namespace engine {
namespace {

// Handler names come from the template and from scripts assigning them at
// run time; past this many the entries start over instead of growing.
constexpr size_t kMaxEntries = 4096;

}  // namespace

sq::TsqProcVariable* TqdrEventHandlers::Find(sq::TsqScript& script, const std::string& handler) {
  auto it = entries_.find(std::string_view(handler));
  if (it == entries_.end()) {
    if (entries_.size() >= kMaxEntries) entries_.clear();
    it = entries_.emplace(handler, Entry{}).first;
  } else if (it->second.script == &script && it->second.stamp == script.ItemsStamp()) {
    return it->second.proc;
  }
  Entry& e = it->second;
  e.script = &script;
  e.stamp = script.ItemsStamp();
  e.proc = dynamic_cast<sq::TsqProcVariable*>(script.FindLocal(handler));
  return e.proc;
}

}  // namespace engine
