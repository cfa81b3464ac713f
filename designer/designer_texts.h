// The designer's texts, kept in the report library's resource table like
// every other text of the library (added once, on first use).
#pragma once

#include <QString>
#include <string>

namespace designer {

// Adds the designer's lines to the resource table (safe to call repeatedly).
void AddDesignerTexts();
std::string Text(const char* key);
QString QText(const char* key);

}  // namespace designer
