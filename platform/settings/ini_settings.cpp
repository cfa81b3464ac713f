// INI reader for the registry stand-in.
#include "platform/settings/ini_settings.h"

#include <sys/stat.h>

#include <cstdlib>

#include "core/error.h"
#include "core/file_guards.h"
#include "core/text_util.h"

namespace platform {

// Normalises a section name for lookup. It trims, strips leading and trailing slashes of either
// kind, upper-cases and turns '/' into '\', so " /Software/Foo/ " and "SOFTWARE\FOO" give the same
// key.
std::string IniSettings::SectionKey(std::string_view section) {
  std::string_view s = core::TrimView(section);
  while (!s.empty() && (s.front() == '\\' || s.front() == '/')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == '\\' || s.back() == '/')) s.remove_suffix(1);
  std::string key = core::UpperCase(s);
  for (char& c : key)
    if (c == '/') c = '\\';
  return key;
}

IniSettings IniSettings::Load(const std::string& path) {
  struct stat st {};
  // Any stat failure, not only a missing file, gives empty settings; the remaining checks and the
  // read itself are left to core::ReadInputFile.
  if (::stat(path.c_str(), &st) != 0) return IniSettings();
  return FromText(core::ReadInputFile(path, core::kMaxSettingsFileBytes, "Settings file"));
}

IniSettings IniSettings::FromText(std::string_view text) {
  IniSettings s;
  std::map<std::string, Value>* current = nullptr;
  size_t pos = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;  // UTF-8 byte order mark
  // Uses <= so the last line is read even without a final newline; text ending in '\n' yields one
  // extra empty line, which is skipped.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = core::TrimView(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      // Takes the text up to the last ']', so "[A]B]" names section "A]B"; with no ']' the rest of
      // the line is the name. A repeated section header merges into the same map entry.
      size_t close = line.rfind(']');
      std::string_view name =
          line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1);
      current = &s.sections_[SectionKey(name)];
      continue;
    }
    size_t eq = line.find('=');
    // Lines without '=' are ignored, and so are values before the first section header.
    if (eq == std::string_view::npos || current == nullptr) continue;
    // Names are stored upper-cased, matching ReadString's lookup; a repeated name keeps its last
    // value.
    std::string name = core::UpperCase(core::TrimView(line.substr(0, eq)));
    std::string_view raw = core::TrimView(line.substr(eq + 1));
    Value v;
    // A quoted value loses only its outer quotes; nothing inside is unescaped.
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
      v.text = std::string(raw.substr(1, raw.size() - 2));
    } else if (core::StartsWithNoCase(raw, "dword:") || core::StartsWithNoCase(raw, "hex:") ||
               core::StartsWithNoCase(raw, "hex(")) {
      v.text = std::string(raw);
      v.isText = false;
    } else {
      v.text = std::string(raw);
    }
    (*current)[name] = std::move(v);
  }
  return s;
}

std::string IniSettings::DefaultPath(const std::string& exeDir) {
  // An empty HIS_SETTINGS counts as unset. exeDir is joined with no separator added, so it must
  // end with one.
  if (const char* env = std::getenv("HIS_SETTINGS"); env && *env) return env;
  // Found by name only: opening a pipe here would wait for a writer.
  std::string beside = exeDir + "his_settings.ini";
  struct stat st {};
  if (::stat(beside.c_str(), &st) == 0) return beside;
  return "/etc/his/settings.ini";
}

bool IniSettings::HasSection(std::string_view section) const {
  return sections_.count(SectionKey(section)) != 0;
}

std::optional<std::string> IniSettings::ReadString(std::string_view section,
                                                   std::string_view name) const {
  auto sec = sections_.find(SectionKey(section));
  if (sec == sections_.end()) return std::nullopt;
  // The caller's name is upper-cased here, as the keys were at load time; the error messages below
  // use it as given.
  auto val = sec->second.find(core::UpperCase(name));
  if (val == sec->second.end()) return std::nullopt;
  if (!val->second.isText) throw core::Error("Invalid data type for '" + std::string(name) + "'");
  // Every value is a name, a path or a short code: a longer one is a damaged
  // or hostile file, and would slow every form that shows it.
  if (val->second.text.size() > kMaxValueBytes)
    throw core::Error("Value '" + std::string(name) + "' in [" + std::string(section) +
                      "] is longer than " + std::to_string(kMaxValueBytes) + " bytes");
  return val->second.text;
}

}  // namespace platform
