// The designer's texts, kept in the report library's resource table like
// every other text of the library (added once, on first use).
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace designer {

// Adds the designer's lines to the resource table (safe to call repeatedly).
void AddDesignerTexts();
// The lines it adds, one "key=text" per line.
std::string_view DesignerTextLines();
std::string Text(const char* key);
QString QText(const char* key);

}  // namespace designer
