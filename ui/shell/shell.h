// The desktop's side of documents: the desktop entry, the MIME type of model files, and the
// hand-over of a file to the instance already running for this user and display.
#pragma once

#include <string>

// The user's data folder for desktop files ($XDG_DATA_HOME, else ~/.local/share).
std::string UserDataFolder();
// Writes "applications/velmora.desktop" and "mime/packages/velmora.xml" under the data
// folder, the entry starting program with --open. False when a file could not be written.
bool RegisterShellFileTypes(const std::string& program);
// The local socket name of this user's instance on this display.
std::string InstanceServerName();
// Gives the file's absolute path to the running instance; false when none answers.
bool HandOverToRunningInstance(const std::string& path);
