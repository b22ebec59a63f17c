// Starting the Java virtual machine.
#include "javabridge/jvm.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "javabridge/jref.h"
#include "platform/core/settings.h"
#include "platform/dynlib.h"

namespace {

const char kInstalledRuntime[] = "/usr/lib/jvm/java-17-openjdk-i386/lib/client/libjvm.so";

std::mutex g_sinkLock;
std::function<void(const std::string&)> g_sink;

// Once JNI_CreateJavaVM has been called the process has its one virtual machine (or the wreck
// of one): later attempts repeat what the first one came to.
bool g_vmTried = false;
std::string g_firstFailure;

extern "C" jint JNICALL ConsoleHook(FILE*, const char* format, va_list args)
{
    std::lock_guard<std::mutex> g(g_sinkLock);
    if (!g_sink)
        return 0;
    char buffer[4096];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    g_sink(buffer);
    return 0;
}

extern "C" void JNICALL AbortHook() {}
extern "C" void JNICALL ExitHook(jint) {}

bool IsPlainFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

typedef jint(JNICALL* CreateVMFunction)(JavaVM**, void**, void*);

}  // namespace

namespace Java {

void SetConsoleSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard<std::mutex> g(g_sinkLock);
    g_sink = std::move(sink);
}

const std::vector<std::string>& RuntimeKeys()
{
    static const std::vector<std::string> keys = [] {
        const std::string base = "Software\\JavaSoft\\Java Runtime Environment\\";
        std::vector<std::string> k{base + "1.4"};
        for (int n = 10; n >= 1; --n)
            k.push_back(base + "1.4.2_" + (n < 10 ? "0" : "") + std::to_string(n));
        return k;
    }();
    return keys;
}

std::string OwnRuntimePath(const std::string& homeFolder) { return homeFolder + "jre/lib/client/libjvm.so"; }

std::string ClassPathURL(const std::string& classPath)
{
    std::string url = "file://" + classPath;
    if (IsPlainFile(classPath)) {
        const std::string::size_type slash = url.find_last_of('/');
        if (slash != std::string::npos)
            url.erase(slash);
    }
    return url + "/";
}

void RecordSetupFailure(const std::string& text)
{
    if (g_firstFailure.empty())
        g_firstFailure = text;
}

VMStart CreateJavaVM(const std::string& classPath, const RuntimeSearch& search)
{
    if (g_vmTried)
        throw Exception(g_firstFailure.empty() ? "Error -5 creating Java Virtual Machine" : g_firstFailure);

    std::string path = OwnRuntimePath(search.homeFolder);
    platform::DynLib* lib = new platform::DynLib(path);   // never unloaded
    if (!lib->IsLoaded()) {
        const SettingsStore& machine = search.machine ? *search.machine : MachineSettings();
        for (const std::string& key : RuntimeKeys()) {
            std::string named;
            // An empty name would open the program itself.
            if (!RegReadString(machine, key, "RuntimeLib", named) || named.empty())
                continue;
            delete lib;
            lib = new platform::DynLib(named);
            if (lib->IsLoaded()) {
                path = named;
                break;
            }
        }
    }
    if (!lib->IsLoaded()) {
        const std::vector<std::string> installed =
            search.installed.empty() ? std::vector<std::string>{kInstalledRuntime} : search.installed;
        for (const std::string& p : installed) {
            delete lib;
            lib = new platform::DynLib(p);
            if (lib->IsLoaded()) {
                path = p;
                break;
            }
        }
    }
    if (!lib->IsLoaded()) {
        delete lib;
        throw Exception("Please install Java Runtime Environment 1.4.2 from the openjdk-17-jre:i386 package.");
    }
    auto create = reinterpret_cast<CreateVMFunction>(lib->Symbol("JNI_CreateJavaVM"));
    if (!create)
        throw Exception("JNI entry points not found in " + path);

    std::string options[] = {
        "-Xbootclasspath/a:" + classPath,
        "vfprintf",
        "abort",
        "exit",
        "-Dawt.toolkit=sun.awt.windows.MyToolkit",
        // Our classes reach a frame's peer.
        "--add-exports=java.desktop/sun.awt=ALL-UNNAMED",
        "--add-opens=java.desktop/java.awt=ALL-UNNAMED",
        "--add-exports=java.desktop/java.awt.peer=ALL-UNNAMED",
    };
    const int count = static_cast<int>(sizeof options / sizeof options[0]);
    JavaVMOption vmOptions[count];
    for (int i = 0; i < count; ++i) {
        vmOptions[i].optionString = const_cast<char*>(options[i].c_str());
        vmOptions[i].extraInfo = nullptr;
    }
    vmOptions[1].extraInfo = reinterpret_cast<void*>(&ConsoleHook);
    vmOptions[2].extraInfo = reinterpret_cast<void*>(&AbortHook);
    vmOptions[3].extraInfo = reinterpret_cast<void*>(&ExitHook);
    JavaVMInitArgs args;
    args.version = JNI_VERSION_1_2;
    args.nOptions = count;
    args.options = vmOptions;
    args.ignoreUnrecognized = JNI_FALSE;

    VMStart start;
    g_vmTried = true;
    const jint result = create(&start.vm, reinterpret_cast<void**>(&start.env), &args);
    if (result != 0) {
        const std::string text = "Error " + std::to_string(result) + " creating Java Virtual Machine";
        RecordSetupFailure(text);
        throw Exception(text);
    }
    SetVM(start.vm);
    start.classPathURL = ClassPathURL(classPath);
    return start;
}

}  // namespace Java
