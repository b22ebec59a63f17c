// Self-registration of the reaction object class under Software\Classes of a settings root.
#pragma once

#include <optional>
#include <string>

#include "platform/com/com.h"

class SettingsStore;

// Writes the class key (its name, InprocServer32 with the library path, ProgID) and the
// program id's key (its name, CLSID), leaving values that are already right untouched. A
// failure, or no library path, shows its text and gives SELFREG_E_CLASS.
HRESULT RegisterReactionServer(SettingsStore& root, const std::optional<std::string>& libraryPath);
// Deletes what RegisterReactionServer writes; keys that are missing are passed over.
HRESULT UnregisterReactionServer(SettingsStore& root, const std::optional<std::string>& libraryPath);
