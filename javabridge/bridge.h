// The Java environment: the virtual machine, the Java side's classes and main object, the
// registered natives, the flowchart windows' command map and the calls the program makes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "javabridge/jref.h"
#include "javabridge/jvm.h"

struct AppSettings;
class CVelmoraDoc;

namespace Java {

// A row of the flowchart windows' command map: field name of qf/ModelWindow and the menu
// identifier it serves. The program gives the map (ui names the identifiers).
struct CommandRow {
    const char* field;
    int id;
};

class Bridge {
public:
    // The whole set-up on the user-interface thread; throws with the reason (the half-built
    // environment is destroyed).
    Bridge(const std::string& classPath, const RuntimeSearch& search, const AppSettings& settings,
           const std::vector<CommandRow>& commandMap);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // The environment while one exists (any thread reads it), else null.
    static Bridge* Instance();
    // The user-interface thread's env.
    JNIEnv* Env() const { return env; }
    // The program's folder (ends with "/").
    const std::string& HomeFolder() const { return homeFolder; }

    // Wrappers on the user-interface thread's env, checked.
    void CallVoidMethod(JRef obj, jmethodID m, ...);
    bool CallBooleanMethod(JRef obj, jmethodID m, ...);
    JRef CallObjectMethod(JRef obj, jmethodID m, ...);
    JRef GetObjectField(JRef obj, jfieldID f);
    JRef NewObject(JRef cls, jmethodID ctor, ...);
    JRef NewString(const std::string& s);
    JRef NewByteArray(const std::string& bytes);
    jfieldID FieldID(JRef cls, const char* name, const char* sig);
    jmethodID MethodID(JRef cls, const char* name, const char* sig);
    void RegisterNative(JRef cls, const char* name, const char* sig, void* fn);
    std::string GetString(JRef s);
    // The calling thread attached (it stays attached); its env.
    JNIEnv* AttachThread();

    std::string GetVersion();
    std::string GetJavaVersion();
    JRef CreateNewDocument();
    // The Jython console of a document.
    JRef ShowJythonConsole(CVelmoraDoc* doc);

    // Calls on a flowchart document (a qf/Document).
    void ShowDocument(JRef doc);
    bool CheckEquations(JRef doc);
    std::string GetEquations(JRef doc);
    std::string GetModelData(JRef doc);
    std::string GetModelDataText(JRef doc);
    void SetModelData(JRef doc, const std::string& bytes);
    void SelectIconFromEquations(JRef doc, int position);
    void OpenIconFromEquations(JRef doc, int position);
    void CloseDocument(JRef doc);

    // A flowchart window's command: enabled (text set when the command names one), executed.
    bool UpdateCommand(JRef window, int id, std::string& text);
    void ExecuteCommand(JRef window, int id);
    bool HasCommand(int id) const { return commands.count(id) != 0; }
    // setVisible of a flowchart window.
    void SetWindowVisible(JRef window, bool visible);
    // The preferences' Diagram section to the Java side.
    void ApplyDiagramSettings(const AppSettings& settings);
    // A Java view of a table file; failures are shown, nothing is thrown.
    void StartJavaViewThread(const std::string& file, int value);

    // A script file run on a script thread for a document, as its console runs it.
    JRef StartScript(const std::string& file, CVelmoraDoc* doc);
    bool IsScriptRunning(JRef thread);
    // 0 when the script ended normally, 1 when it raised (its traceback is in the log).
    int ScriptStatus(JRef thread);

    // Class handles, in this order: qf/Velmora, qf/Document, qf/ModelWindow, ZOroriv/Parser,
    // qf/Command, qf/Model, qf/ScriptThread, qf/SimpleScriptThread.
    JRef velmoraClass, documentClass, windowClass, parserClass, commandClass, modelClass, scriptClass,
        simpleScriptClass;

private:
    void SetUp(const std::string& classPath, const RuntimeSearch& search, const AppSettings& settings,
               const std::vector<CommandRow>& commandMap);
    void RegisterAllNatives();
    jfieldID CommandField(int id) const;

    JNIEnv* env = nullptr;
    JavaVM* vm = nullptr;
    std::string classPathURL;
    std::string homeFolder;
    // ORDER METHODS: as the set-up looks them up.
    jmethodID mCreateNewDocument = nullptr, mShowJythonConsole = nullptr, mCloseDocument = nullptr,
              mGetVersion = nullptr, mGetJavaVersion = nullptr, mShow = nullptr, mCheckEquations = nullptr,
              mGetEquations = nullptr, mGetModelData = nullptr, mGetModelDataText = nullptr,
              mSetModelData = nullptr, mGetDocument = nullptr, mSelectIcon = nullptr, mOpenIcon = nullptr,
              mSetVisible = nullptr, mEnabled = nullptr, mExecute = nullptr, mText = nullptr,
              mSetOwnerDistance = nullptr, mSetGridSpacing = nullptr, mSetArcStyle = nullptr,
              mSetGridOn = nullptr, mSetDragOutline = nullptr, mSetDragAlert = nullptr,
              mSetSmallIcons = nullptr, mScriptInit = nullptr, mSimpleScriptInit = nullptr;
    JRef mainObject;
    std::map<int, jfieldID> commands;
};


// Registers the natives of the table, 1 to 35 on the bridge's classes, 36 to 39 on the toolkit
// class (natives.cpp).
void RegisterNatives(Bridge& bridge);

}  // namespace Java
