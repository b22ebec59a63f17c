// Small helpers of the document: storage copies and message texts.
#pragma once

#include <string>
#include <vector>

class TWStorage;

// Replaces to by a copy of from: text, style runs with their styles, objects, substances.
void CopyStorage(const TWStorage& from, TWStorage& to);

// What the METHOD statements of an equation text ask for: the index in model::iml of the method
// the last one names, METHOD_UNKNOWN for a name no method has, METHOD_NONE without one.
// METHOD_ANY stands for a text that cannot be read: it matches every statement.
enum { METHOD_NONE = -1, METHOD_UNKNOWN = -2, METHOD_ANY = -3 };
int MethodStatementOf(const std::string& equationText);

// The pattern with each "%s" replaced by the next argument.
std::string FormatText(const std::string& pattern, const std::vector<std::string>& args);
