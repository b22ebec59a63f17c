// One-byte text (Windows-1252, as the engine and storage see it) to and from Qt strings.
#pragma once

#include <QString>
#include <string>

// Characters outside the code page become '?'.
std::string ToWindows1252(const QString& s);
QString FromWindows1252(const std::string& s);
