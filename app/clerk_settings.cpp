// The clerk's remembered values in the settings store.
#include "app/clerk_settings.h"

#include "report/settings_store.h"

namespace app {
namespace {
constexpr const char* kStore = "\\Software\\Morvane\\出院病人调查表";
}  // namespace

std::string ClerkStoreName(const std::string& badgeNo) {
  // Letters and digits as they are, anything else as hex: a badge number can
  // never reach another group or key.
  std::string key = "Clerk_";
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : badgeNo) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
        c == '-') {
      key.push_back(static_cast<char>(c));
    } else {
      key += '.';
      key.push_back(hex[c >> 4]);
      key.push_back(hex[c & 15]);
    }
  }
  return std::string(kStore) + "\\" + key;
}

std::unique_ptr<QSettings> ClerkSettings(const std::string& badgeNo) {
  return report::OpenSettingsStore(ClerkStoreName(badgeNo));
}

std::string LastBadgeNo() {
  return report::OpenSettingsStore(kStore)->value("LastBadgeNo").toString().toStdString();
}

void SetLastBadgeNo(const std::string& badgeNo) {
  report::OpenSettingsStore(kStore)->setValue("LastBadgeNo", QString::fromStdString(badgeNo));
}

}  // namespace app
