// The Java environment.
#include "javabridge/bridge.h"

#include <cstdarg>

#include "app/core/appsettings.h"
#include "platform/core/msgbox.h"

namespace {

std::atomic<Java::Bridge*> g_bridge{nullptr};

const char kExpectedVersion[] = "59";

}  // namespace

namespace Java {

Bridge* Bridge::Instance() { return g_bridge; }

Bridge::Bridge(const std::string& classPath, const RuntimeSearch& search, const AppSettings& settings,
               const std::vector<CommandRow>& commandMap)
{
    try {
        SetUp(classPath, search, settings, commandMap);
    } catch (const std::exception& e) {
        // A virtual machine now exists for good: a later attempt says the same.
        if (vm)
            RecordSetupFailure(e.what());
        g_bridge = nullptr;
        throw;
    }
}

Bridge::~Bridge()
{
    if (g_bridge == this)
        g_bridge = nullptr;
    // The handles release through this thread's env; the virtual machine stays.
    commands.clear();
}

void Bridge::SetUp(const std::string& classPath, const RuntimeSearch& search, const AppSettings& settings,
                   const std::vector<CommandRow>& commandMap)
{
    homeFolder = search.homeFolder;
    VMStart start = CreateJavaVM(classPath, search);
    env = start.env;
    vm = start.vm;
    classPathURL = start.classPathURL;
    // Natives called during the set-up find the environment.
    g_bridge = this;

    velmoraClass = JRef::FromClass(env, "qf/Velmora");
    mGetVersion = MethodID(velmoraClass, "getVersion", "()Ljava/lang/String;");
    jmethodID ctor = MethodID(velmoraClass, "<init>", "(Ljava/lang/String;)V");
    mainObject = NewObject(velmoraClass, ctor, NewString(classPathURL).get());

    const std::string version = GetVersion();
    if (version != kExpectedVersion)
        CheckJava(env, ("Installed version of flowchart (qf.jar) (" + version + ") does not match expected version (" +
                        kExpectedVersion + ").")
                           .c_str());

    mGetJavaVersion = MethodID(velmoraClass, "getJavaVersion", "()Ljava/lang/String;");
    mCreateNewDocument = MethodID(velmoraClass, "createNewDocument", "()Lqf/Document;");
    mShowJythonConsole = MethodID(velmoraClass, "showJythonConsole", "(I)Ljava/lang/Object;");
    mCloseDocument = MethodID(velmoraClass, "closeDocument", "(Lqf/Document;)V");
    mSetOwnerDistance = MethodID(velmoraClass, "setOwnerDistance", "(I)V");
    mSetGridSpacing = MethodID(velmoraClass, "setGridSpacing", "(I)V");
    mSetArcStyle = MethodID(velmoraClass, "setArcStyle", "(I)V");
    mSetGridOn = MethodID(velmoraClass, "setGridOn", "(Z)V");
    mSetDragOutline = MethodID(velmoraClass, "setDragOutline", "(Z)V");
    mSetDragAlert = MethodID(velmoraClass, "setDragAlert", "(Z)V");
    mSetSmallIcons = MethodID(velmoraClass, "setSmallIcons", "(Z)V");

    documentClass = JRef::FromClass(env, "qf/Document");
    mShow = MethodID(documentClass, "show", "()V");
    mCheckEquations = MethodID(documentClass, "checkEquations", "()Z");
    mGetEquations = MethodID(documentClass, "getEquations", "()[B");
    mGetModelData = MethodID(documentClass, "getModelData", "()[B");
    mGetModelDataText = MethodID(documentClass, "getModelDataText", "()[B");
    mSetModelData = MethodID(documentClass, "setModelData", "([B)V");
    mSelectIcon = MethodID(documentClass, "selectIconFromEquations", "(I)V");
    mOpenIcon = MethodID(documentClass, "openIconFromEquations", "(I)V");

    windowClass = JRef::FromClass(env, "qf/ModelWindow");
    mGetDocument = MethodID(windowClass, "getDocument", "()Lqf/Document;");
    mSetVisible = MethodID(windowClass, "setVisible", "(Z)V");

    parserClass = JRef::FromClass(env, "ZOroriv/Parser");

    commandClass = JRef::FromClass(env, "qf/Command");
    mEnabled = MethodID(commandClass, "enabled", "()Z");
    mExecute = MethodID(commandClass, "execute", "()V");
    mText = MethodID(commandClass, "text", "()Ljava/lang/String;");

    modelClass = JRef::FromClass(env, "qf/Model");
    scriptClass = JRef::FromClass(env, "qf/ScriptThread");
    mScriptInit = MethodID(scriptClass, "<init>", "(Ljava/lang/String;I)V");
    simpleScriptClass = JRef::FromClass(env, "qf/SimpleScriptThread");
    mSimpleScriptInit = MethodID(simpleScriptClass, "<init>", "(Ljava/lang/String;I)V");

    RegisterNatives(*this);

    for (const CommandRow& row : commandMap)
        commands[row.id] = FieldID(windowClass, row.field, "Lqf/Command;");

    ApplyDiagramSettings(settings);
}

// Wrappers

void Bridge::CallVoidMethod(JRef obj, jmethodID m, ...)
{
    va_list args;
    va_start(args, m);
    env->CallVoidMethodV(obj.get(), m, args);
    va_end(args);
    CheckJava(env);
}

bool Bridge::CallBooleanMethod(JRef obj, jmethodID m, ...)
{
    va_list args;
    va_start(args, m);
    const jboolean r = env->CallBooleanMethodV(obj.get(), m, args);
    va_end(args);
    CheckJava(env);
    return r == 1;
}

JRef Bridge::CallObjectMethod(JRef obj, jmethodID m, ...)
{
    va_list args;
    va_start(args, m);
    jobject r = env->CallObjectMethodV(obj.get(), m, args);
    va_end(args);
    CheckJava(env);
    return JRef(env, r);
}

JRef Bridge::GetObjectField(JRef obj, jfieldID f)
{
    jobject r = env->GetObjectField(obj.get(), f);
    CheckJava(env);
    return JRef(env, r);
}

JRef Bridge::NewObject(JRef cls, jmethodID ctor, ...)
{
    va_list args;
    va_start(args, ctor);
    jobject r = env->NewObjectV(cls.cls(), ctor, args);
    va_end(args);
    if (!r)
        CheckJava(env, "NewObject() failed");
    return JRef(env, r);
}

JRef Bridge::NewString(const std::string& s)
{
    jstring r = env->NewStringUTF(s.c_str());
    if (!r)
        CheckJava(env, "NewStringUTF() failed");
    return JRef(env, r);
}

JRef Bridge::NewByteArray(const std::string& bytes)
{
    const jsize n = static_cast<jsize>(bytes.size());
    jbyteArray a = env->NewByteArray(n);
    if (!a)
        CheckJava(env, "NewByteArray() failed");
    JRef held(env, a);
    env->SetByteArrayRegion(static_cast<jbyteArray>(held.get()), 0, n, reinterpret_cast<const jbyte*>(bytes.data()));
    CheckJava(env);
    return held;
}

jfieldID Bridge::FieldID(JRef cls, const char* name, const char* sig) { return Java::GetFieldID(env, cls.cls(), name, sig); }

jmethodID Bridge::MethodID(JRef cls, const char* name, const char* sig)
{
    return Java::GetMethodID(env, cls.cls(), name, sig);
}

void Bridge::RegisterNative(JRef cls, const char* name, const char* sig, void* fn)
{
    JNINativeMethod m{const_cast<char*>(name), const_cast<char*>(sig), fn};
    if (env->RegisterNatives(cls.cls(), &m, 1) != 0)
        CheckJava(env, "RegisterNatives() failed");
}

std::string Bridge::GetString(JRef s) { return ToString(env, static_cast<jstring>(s.get())); }

JNIEnv* Bridge::AttachThread()
{
    void* e = nullptr;
    if (vm->AttachCurrentThread(&e, nullptr) != 0)
        throw std::runtime_error("AttachCurrentThread failed");
    return static_cast<JNIEnv*>(e);
}

// Calls of the program

std::string Bridge::GetVersion() { return GetString(CallObjectMethod(mainObject, mGetVersion)); }

std::string Bridge::GetJavaVersion() { return GetString(CallObjectMethod(mainObject, mGetJavaVersion)); }

JRef Bridge::CreateNewDocument()
{
    JRef doc = CallObjectMethod(mainObject, mCreateNewDocument);
    if (!doc)
        CheckJava(env, "createNewDocument returned null");
    return doc;
}

JRef Bridge::ShowJythonConsole(CVelmoraDoc* doc)
{
    JRef console = CallObjectMethod(mainObject, mShowJythonConsole, static_cast<jint>(reinterpret_cast<intptr_t>(doc)));
    if (!console)
        CheckJava(env, "showJythonConsole returned null");
    return console;
}

void Bridge::ShowDocument(JRef doc) { CallVoidMethod(doc, mShow); }
bool Bridge::CheckEquations(JRef doc) { return CallBooleanMethod(doc, mCheckEquations); }

std::string Bridge::GetEquations(JRef doc)
{
    return ToBytes(env, static_cast<jbyteArray>(CallObjectMethod(doc, mGetEquations).get()));
}

std::string Bridge::GetModelData(JRef doc)
{
    return ToBytes(env, static_cast<jbyteArray>(CallObjectMethod(doc, mGetModelData).get()));
}

std::string Bridge::GetModelDataText(JRef doc)
{
    return ToBytes(env, static_cast<jbyteArray>(CallObjectMethod(doc, mGetModelDataText).get()));
}

void Bridge::SetModelData(JRef doc, const std::string& bytes) { CallVoidMethod(doc, mSetModelData, NewByteArray(bytes).get()); }
void Bridge::SelectIconFromEquations(JRef doc, int position) { CallVoidMethod(doc, mSelectIcon, static_cast<jint>(position)); }
void Bridge::OpenIconFromEquations(JRef doc, int position) { CallVoidMethod(doc, mOpenIcon, static_cast<jint>(position)); }
void Bridge::CloseDocument(JRef doc) { CallVoidMethod(mainObject, mCloseDocument, doc.get()); }

jfieldID Bridge::CommandField(int id) const
{
    auto it = commands.find(id);
    return it == commands.end() ? nullptr : it->second;
}

bool Bridge::UpdateCommand(JRef window, int id, std::string& text)
{
    jfieldID f = CommandField(id);
    if (!f || !window)
        return false;
    JRef command = GetObjectField(window, f);
    if (!command)
        return false;
    const bool enabled = CallBooleanMethod(command, mEnabled);
    JRef t = CallObjectMethod(command, mText);
    if (t)
        text = GetString(t);
    return enabled;
}

void Bridge::ExecuteCommand(JRef window, int id)
{
    jfieldID f = CommandField(id);
    if (!f || !window)
        return;
    JRef command = GetObjectField(window, f);
    if (command)
        CallVoidMethod(command, mExecute);
}

void Bridge::SetWindowVisible(JRef window, bool visible)
{
    if (window)
        CallVoidMethod(window, mSetVisible, static_cast<jboolean>(visible ? JNI_TRUE : JNI_FALSE));
}

void Bridge::ApplyDiagramSettings(const AppSettings& s)
{
    CallVoidMethod(mainObject, mSetOwnerDistance, static_cast<jint>(s.OwnerDistance));
    CallVoidMethod(mainObject, mSetGridSpacing, static_cast<jint>(s.GridSpacing));
    CallVoidMethod(mainObject, mSetArcStyle, static_cast<jint>(s.ArcStyle));
    CallVoidMethod(mainObject, mSetGridOn, static_cast<jboolean>(s.GridOn ? 1 : 0));
    CallVoidMethod(mainObject, mSetDragOutline, static_cast<jboolean>(s.DragOutline ? 1 : 0));
    CallVoidMethod(mainObject, mSetDragAlert, static_cast<jboolean>(s.DragAlert ? 1 : 0));
    CallVoidMethod(mainObject, mSetSmallIcons, static_cast<jboolean>(s.SmallIcons ? 1 : 0));
}

void Bridge::StartJavaViewThread(const std::string& file, int value)
{
    try {
        JRef cls = JRef::FromClass(env, "JavaViewThread");
        jmethodID ctor = MethodID(cls, "<init>", "(Ljava/lang/String;I)V");
        NewObject(cls, ctor, NewString(file).get(), static_cast<jint>(value));
    } catch (const std::exception& e) {
        AppMessageBox(e.what(), MB_OK | MB_ICONEXCLAMATION);
    }
}

JRef Bridge::StartScript(const std::string& file, CVelmoraDoc* doc)
{
    JRef thread = NewObject(scriptClass, mScriptInit, NewString(file).get(),
                            static_cast<jint>(reinterpret_cast<intptr_t>(doc)));
    CallVoidMethod(thread, MethodID(scriptClass, "start", "()V"));
    return thread;
}

bool Bridge::IsScriptRunning(JRef thread) { return CallBooleanMethod(thread, MethodID(scriptClass, "isAlive", "()Z")); }

int Bridge::ScriptStatus(JRef thread)
{
    jint status = env->CallIntMethod(thread.get(), MethodID(scriptClass, "exitStatus", "()I"));
    CheckJava(env);
    return status;
}

}  // namespace Java
