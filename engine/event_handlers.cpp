// Report event handlers found once.
#include "engine/event_handlers.h"

#include "script/proc_variable.h"
#include "script/script.h"

namespace engine {
namespace {

// Objects the engine creates per row (split copies) bring new handler texts;
// past this many the entries start over instead of growing without bound.
constexpr size_t kMaxEntries = 4096;

}  // namespace

sq::TsqProcVariable* TqdrEventHandlers::Find(sq::TsqScript& script, const std::string& handler) {
  auto it = entries_.find(&handler);
  if (it != entries_.end()) {
    const Entry& e = it->second;
    if (e.script == &script && e.stamp == script.ItemsStamp() && e.name == handler) return e.proc;
  } else if (entries_.size() >= kMaxEntries) {
    entries_.clear();
  }
  Entry& e = entries_[&handler];
  e.name = handler;
  e.script = &script;
  e.stamp = script.ItemsStamp();
  e.proc = dynamic_cast<sq::TsqProcVariable*>(script.FindLocal(handler));
  return e.proc;
}

}  // namespace engine
