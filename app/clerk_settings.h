// What the program remembers for a clerk between runs. It lives in the user's
// settings store (the report library's, in the user's config folder), one
// group per badge number so that clerks sharing an account keep their own.
#pragma once

#include <QSettings>
#include <memory>
#include <string>

namespace app {

// The settings-store name of a clerk's group; the report object is given it
// too, so the preview and print dialog remember per clerk as well.
std::string ClerkStoreName(const std::string& badgeNo);
std::unique_ptr<QSettings> ClerkSettings(const std::string& badgeNo);

// The badge number of the last successful login on this account, or empty.
std::string LastBadgeNo();
void SetLastBadgeNo(const std::string& badgeNo);

}  // namespace app
