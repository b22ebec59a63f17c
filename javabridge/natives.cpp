// The natives of the flowchart document, the expression parser, the Java main class, the
// flowchart window, the toolkit class and the scripts' error report.
#include "javabridge/natives.h"

#include <sstream>
#include <vector>

#include "app/core/applocale.h"
#include "app/doc/docregistry.h"
#include "app/doc/velmoradoc.h"
#include "engine/builtin.h"
#include "engine/enode.h"
#include "engine/model.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"
#include "engine/xerr.h"
#include "javabridge/bridge.h"
#include "javabridge/flowchart.h"
#include "javabridge/sync.h"
#include "javabridge/windowhost.h"
#include "platform/core/events.h"

namespace Java {

namespace {

WindowHost* g_host = nullptr;

WindowHost& Host()
{
    if (!g_host)
        throw std::runtime_error("no windows");
    return *g_host;
}

// A bitmap file of 32-bit rows, bottom row first, as the clipboard takes it.
std::string BitmapFile(const std::vector<jint>& pixels, int width, int height)
{
    const uint32_t image = 4u * static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
    std::string f;
    f.reserve(14 + 40 + image);
    auto u16 = [&f](uint32_t v) {
        f += char(v & 0xFF);
        f += char((v >> 8) & 0xFF);
    };
    auto u32 = [&u16](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    f += "BM";
    u32(14 + 40 + image);
    u32(0);
    u32(14 + 40);
    u32(40);
    u32(static_cast<uint32_t>(width));
    u32(static_cast<uint32_t>(height));
    u16(1);
    u16(32);
    for (int i = 0; i < 6; ++i)
        u32(0);   // BI_RGB, image size, resolutions, colours
    for (int row = height - 1; row >= 0; --row)
        for (int x = 0; x < width; ++x)
            u32(static_cast<uint32_t>(pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)]));
    return f;
}

jobject NewRectangle(JNIEnv* env, const WinRect& r)
{
    jclass cls = FindClass(env, "java/awt/Rectangle");
    jmethodID ctor = GetMethodID(env, cls, "<init>", "(IIII)V");
    jobject o = NewObject(env, cls, ctor, r.x, r.y, r.width, r.height);
    env->DeleteLocalRef(cls);
    return o;
}

jobject MakeToken(JNIEnv* env, jclass tokenClass, jmethodID ctor, jstring text, int start, int length)
{
    return NewObject(env, tokenClass, ctor, text, static_cast<jint>(start), static_cast<jint>(length));
}

// 1 qf/Document.docModified (Z)V
void JNICALL DocModified(JNIEnv* env, jobject self, jboolean changed)
{
    Native(env, [&] {
        CVelmoraDoc* doc = FindJavaDocument(env, self);
        if (!doc)
            throw JavaThrow{"java/lang/NullPointerException", "VelmoraDoc object not found"};
        const bool flag = changed != 0;
        // The document and its windows belong to the user-interface thread.
        if (OnUiThread())
            doc->OnFlowchartModified(flag);
        else
            PostToUi(doc, [doc, flag] { doc->OnFlowchartModified(flag); });
    });
}

// 2 qf/Document.selectEquations (II)V
void JNICALL SelectEquations(JNIEnv* env, jobject self, jint start, jint end)
{
    Native(env, [&] {
        CVelmoraDoc* doc = FindJavaDocument(env, self);
        if (!doc)
            return;
        PostToUi(doc, [doc, start, end] { doc->SelectEquationsRange(start, end - start); });
    });
}

// 3 ZOroriv/Parser.parse (Ljava/lang/String;)[LZOroriv/Token;
jobjectArray JNICALL Parse(JNIEnv* env, jclass, jstring text)
{
    jobjectArray result = nullptr;
    Native(env, [&] {
        if (!text)
            throw std::runtime_error("null string passed to parser");
        jclass tokenClass = FindClass(env, "ZOroriv/Token");
        jmethodID ctor = GetMethodID(env, tokenClass, "<init>", "(Ljava/lang/String;II)V");
        try {
            std::istringstream in(ToString(env, text));
            const tokenizer::locale loc = AppLocale();
            tokenizer tz(in, 0, &loc);
            parser p(&tz);
            eholder tree(p.parse_expr());
            const token& after = tz[0];
            if (after.kind != TK_EOF)
                throw xerr_parse("extra token at end of expression", after.start, after.length);
            const std::vector<std::pair<int, int>> places = reference_places(tree.get());
            jobjectArray a = env->NewObjectArray(static_cast<jsize>(places.size()), tokenClass, nullptr);
            if (!a)
                CheckJava(env, "NewObjectArray() failed");
            for (size_t i = 0; i < places.size(); ++i) {
                jobject t = MakeToken(env, tokenClass, ctor, text, places[i].first, places[i].second);
                env->SetObjectArrayElement(a, static_cast<jsize>(i), t);
                env->DeleteLocalRef(t);
                CheckJava(env);
            }
            result = a;
        } catch (const xerr_parse& e) {
            jclass exClass = FindClass(env, "ZOroriv/ParseException");
            jmethodID exCtor = GetMethodID(env, exClass, "<init>", "(Ljava/lang/String;LZOroriv/Token;)V");
            jstring message = NewStringUTF(env, e.what());
            jobject where = MakeToken(env, tokenClass, ctor, text, e.start, e.length);
            jobject ex = NewObject(env, exClass, exCtor, message, where);
            env->Throw(static_cast<jthrowable>(ex));
            env->DeleteLocalRef(ex);
            env->DeleteLocalRef(where);
            env->DeleteLocalRef(message);
            env->DeleteLocalRef(exClass);
        }
        env->DeleteLocalRef(tokenClass);
    });
    return result;
}

// 4 ZOroriv/Parser.reserved (Ljava/lang/String;)Z
jboolean JNICALL Reserved(JNIEnv* env, jclass, jstring name)
{
    bool reserved = false;
    Native(env, [&] {
        if (!name)
            throw std::runtime_error("null string passed to parser");
        const std::string n = ToString(env, name);
        reserved = tokenizer::iskeyword(n) || bftable.find(n);
        for (const char* ss : model::ss_name)
            reserved = reserved || cstring::cmp(n, ss) == 0;
    });
    return reserved ? JNI_TRUE : JNI_FALSE;
}

// 5 qf/Velmora.copyPixels ([III)V
void JNICALL CopyPixels(JNIEnv* env, jobject, jintArray pixels, jint width, jint height)
{
    Native(env, [&] {
        if (!pixels)
            throw JavaThrow{"java/lang/NullPointerException", "copyPixels"};
        const long long cells = static_cast<long long>(width) * static_cast<long long>(height);
        if (width < 0 || height < 0 || cells != env->GetArrayLength(pixels))
            throw JavaThrow{"java/lang/IllegalArgumentException", "copyPixels"};
        std::string file;
        try {
            std::vector<jint> data(static_cast<size_t>(cells));
            env->GetIntArrayRegion(pixels, 0, static_cast<jsize>(cells), data.data());
            CheckJava(env);
            file = BitmapFile(data, width, height);
        } catch (const std::bad_alloc&) {
            throw std::runtime_error("copyPixels: out of memory");
        }
        RunOnUi(nullptr, [file] { Host().PutBitmapOnClipboard(file); });
    });
}

// 6 qf/Velmora.updateMenus ()V
void JNICALL UpdateMenus(JNIEnv*, jobject) {}

// 7 qf/ModelWindow.getWinRect ()Ljava/awt/Rectangle;
jobject JNICALL GetWinRect(JNIEnv* env, jobject self)
{
    jobject result = nullptr;
    Native(env, [&] {
        jclass component = FindClass(env, "java/awt/Component");
        jfieldID f = GetFieldID(env, component, "peer", "Ljava/awt/peer/ComponentPeer;");
        env->DeleteLocalRef(component);
        jobject peer = env->GetObjectField(self, f);
        if (!peer)
            return;
        const unsigned long window = GetPeerWindow(env, peer);
        env->DeleteLocalRef(peer);
        WinRect r;
        bool hosted = false;
        RunOnUi(nullptr, [&] { hosted = Host().FrameRect(window, r); });
        if (hosted)
            result = NewRectangle(env, r);
    });
    return result;
}

// 8 qf/Velmora.defaultWindowBounds ()Ljava/awt/Rectangle;
jobject JNICALL DefaultWindowBounds(JNIEnv* env, jobject)
{
    jobject result = nullptr;
    Native(env, [&] {
        WinRect r;
        RunOnUi(nullptr, [&] { r = Host().DefaultWindowBounds(); });
        result = NewRectangle(env, r);
    });
    return result;
}

// 9 qf/Model.postError (Ljava/lang/String;)V
void JNICALL PostError(JNIEnv* env, jobject self, jstring text)
{
    Native(env, [&] {
        const std::string t = ToString(env, text);
        CVelmoraDoc* doc = GetModelDocument(env, self);
        AppQueue().QueueErrorMessage(doc, t);
        PostWakeUp();
    });
}

// 36 sun/awt/windows/MyToolkit.embedFrame (Ljava/awt/Frame;Ljava/awt/peer/FramePeer;)V
void JNICALL EmbedFrame(JNIEnv* env, jclass, jobject frame, jobject peer)
{
    Native(env, [&] {
        JRef window;
        CVelmoraDoc* doc = nullptr;
        jclass modelWindow = FindClass(env, "qf/ModelWindow");
        const bool flowchart = frame && env->IsInstanceOf(frame, modelWindow);
        if (flowchart) {
            window = JRef(env, env->NewLocalRef(frame));
            jmethodID getDocument = GetMethodID(env, modelWindow, "getDocument", "()Lqf/Document;");
            jobject document = env->CallObjectMethod(frame, getDocument);
            CheckJava(env);
            doc = FindJavaDocument(env, document);
            if (document)
                env->DeleteLocalRef(document);
        }
        env->DeleteLocalRef(modelWindow);
        const unsigned long native = GetPeerWindow(env, peer);
        if (!native)
            throw std::runtime_error("embedFrame: the frame has no window");
        RunOnUi(doc, [doc, native, window] { Host().CreateJavaFrame(doc, native, window); });
    });
}

// 37 sun/awt/windows/MyToolkit.enableMainWindow (Z)V
void JNICALL EnableMainWindow(JNIEnv* env, jclass, jboolean enable)
{
    Native(env, [&] {
        const bool on = enable != 0;
        PostToUi(nullptr, [on] { Host().EnableMainWindow(on); });
    });
}

// 38 sun/awt/windows/MyToolkit.activateFrame (Ljava/awt/peer/FramePeer;)V
void JNICALL ActivateFrame(JNIEnv* env, jclass, jobject peer)
{
    Native(env, [&] {
        const unsigned long native = GetPeerWindow(env, peer);
        PostToUi(nullptr, [native] { Host().ActivateFrame(native); });
    });
}

// 39 sun/awt/windows/MyToolkit.showFrame (Ljava/awt/peer/FramePeer;Z)V
void JNICALL ShowFrame(JNIEnv* env, jclass, jobject peer, jboolean show)
{
    Native(env, [&] {
        const unsigned long native = GetPeerWindow(env, peer);
        const bool on = show != 0;
        PostToUi(nullptr, [native, on] { Host().ShowFrame(native, on); });
    });
}

}  // namespace

void SetWindowHost(WindowHost* host) { g_host = host; }
WindowHost* GetWindowHost() { return g_host; }

bool Native(JNIEnv* env, const std::function<void()>& body)
{
    try {
        body();
        return !env->ExceptionCheck();
    } catch (const JavaThrow& t) {
        ThrowNew(env, t.cls, t.message);
    } catch (const std::exception& e) {
        ThrowNew(env, "java/lang/Exception", e.what());
    } catch (...) {
        ThrowNew(env, "java/lang/Exception", "unknown error");
    }
    return false;
}

CVelmoraDoc* GetModelDocument(JNIEnv* env, jobject model)
{
    jclass cls = FindClass(env, "qf/Model");
    jfieldID f = GetFieldID(env, cls, "docPtr", "I");
    env->DeleteLocalRef(cls);
    const jint ptr = env->GetIntField(model, f);
    CheckJava(env, ptr == 0 ? "docPtr is null" : nullptr);
    CVelmoraDoc* doc = reinterpret_cast<CVelmoraDoc*>(static_cast<intptr_t>(ptr));
    auto g = DocRegistry::Lock();
    if (!DocRegistry::IsOpen(doc))
        throw std::runtime_error("document is closed");
    return doc;
}

unsigned long GetPeerWindow(JNIEnv* env, jobject peer)
{
    if (!peer)
        return 0;
    jclass cls = env->GetObjectClass(peer);
    // The Windows toolkit's native record; the X toolkit keeps the window id itself.
    jfieldID f = env->GetFieldID(cls, "pData", "I");
    if (!f) {
        env->ExceptionClear();
        f = env->GetFieldID(cls, "pData", "J");
    }
    if (f) {
        env->DeleteLocalRef(cls);
        throw std::runtime_error("this toolkit's windows cannot be hosted");
    }
    env->ExceptionClear();
    f = GetFieldID(env, cls, "window", "J");
    env->DeleteLocalRef(cls);
    const jlong window = env->GetLongField(peer, f);
    CheckJava(env);
    return static_cast<unsigned long>(window);
}

void RegisterNatives(Bridge& b)
{
    // ORDER NATIVES: the registration table, 1 to 39.
    b.RegisterNative(b.documentClass, "docModified", "(Z)V", reinterpret_cast<void*>(&DocModified));
    b.RegisterNative(b.documentClass, "selectEquations", "(II)V", reinterpret_cast<void*>(&SelectEquations));
    b.RegisterNative(b.parserClass, "parse", "(Ljava/lang/String;)[LZOroriv/Token;", reinterpret_cast<void*>(&Parse));
    b.RegisterNative(b.parserClass, "reserved", "(Ljava/lang/String;)Z", reinterpret_cast<void*>(&Reserved));
    b.RegisterNative(b.velmoraClass, "copyPixels", "([III)V", reinterpret_cast<void*>(&CopyPixels));
    b.RegisterNative(b.velmoraClass, "updateMenus", "()V", reinterpret_cast<void*>(&UpdateMenus));
    b.RegisterNative(b.windowClass, "getWinRect", "()Ljava/awt/Rectangle;", reinterpret_cast<void*>(&GetWinRect));
    b.RegisterNative(b.velmoraClass, "defaultWindowBounds", "()Ljava/awt/Rectangle;",
                     reinterpret_cast<void*>(&DefaultWindowBounds));
    b.RegisterNative(b.modelClass, "postError", "(Ljava/lang/String;)V", reinterpret_cast<void*>(&PostError));
    RegisterScriptNatives(b);
    JRef toolkit = JRef::FromClass(b.Env(), "sun/awt/windows/MyToolkit");
    b.RegisterNative(toolkit, "embedFrame", "(Ljava/awt/Frame;Ljava/awt/peer/FramePeer;)V",
                     reinterpret_cast<void*>(&EmbedFrame));
    b.RegisterNative(toolkit, "enableMainWindow", "(Z)V", reinterpret_cast<void*>(&EnableMainWindow));
    b.RegisterNative(toolkit, "activateFrame", "(Ljava/awt/peer/FramePeer;)V", reinterpret_cast<void*>(&ActivateFrame));
    b.RegisterNative(toolkit, "showFrame", "(Ljava/awt/peer/FramePeer;Z)V", reinterpret_cast<void*>(&ShowFrame));
}

}  // namespace Java
