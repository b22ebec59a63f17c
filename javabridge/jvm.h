// Starting the Java virtual machine: finding the runtime library, the options, the class-path
// URL handed to the Java side.
#pragma once

#include <jni.h>

#include <functional>
#include <string>
#include <vector>

class SettingsStore;

namespace Java {

// Where the runtime library is looked for, in this order: the folder's own runtime, the
// RuntimeLib values of the machine root's runtime keys, then the installed runtimes.
struct RuntimeSearch {
    std::string homeFolder;                    // ends with "/"
    const SettingsStore* machine = nullptr;    // null: the machine settings root
    std::vector<std::string> installed;        // empty: the system's i386 runtime
};
// The eleven runtime keys, in search order.
const std::vector<std::string>& RuntimeKeys();
// The library path beside the program.
std::string OwnRuntimePath(const std::string& homeFolder);

// The virtual-machine part of the Java environment.
struct VMStart {
    JNIEnv* env = nullptr;
    JavaVM* vm = nullptr;
    std::string classPathURL;
};
// Loads the runtime library and creates the virtual machine with the class path (":"
// separated); throws Java::Exception with the reason. One virtual machine per process: a later
// call after a failure repeats the first failure's text.
VMStart CreateJavaVM(const std::string& classPath, const RuntimeSearch& search);
// A set-up that failed after the virtual machine was made: later attempts repeat its text.
void RecordSetupFailure(const std::string& text);
// The URL the Java side gets: "file://" + the class path, cut to its folder when it names one
// plain file, then "/".
std::string ClassPathURL(const std::string& classPath);

// The virtual machine's own console output is discarded, unless a sink takes it (tests).
void SetConsoleSink(std::function<void(const std::string&)> sink);

}  // namespace Java
