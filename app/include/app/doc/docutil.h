// Small helpers of the document: storage copies and message texts.
#pragma once

#include <string>
#include <vector>

class TWStorage;

// Replaces to by a copy of from: text, style runs with their styles, objects, substances.
void CopyStorage(const TWStorage& from, TWStorage& to);

// The pattern with each "%s" replaced by the next argument.
std::string FormatText(const std::string& pattern, const std::vector<std::string>& args);
