// The program's log: standard output and standard error into "qf.log" of the home folder.
#pragma once

#include <string>

// Opens the file without truncating it, locks it, then empties it and makes it file
// descriptors 1 and 2; a second instance finds it locked and leaves it alone. False (and the
// streams unchanged) on any failure.
bool RedirectToLog(const std::string& path);
