// Counted holders of JNI global references, the checked JNI wrappers and Java::Exception.
#include "javabridge/jref.h"

#include <cstdarg>

namespace {

std::atomic<JavaVM*> g_vm{nullptr};

}  // namespace

namespace Java {

void SetVM(JavaVM* vm) { g_vm = vm; }
JavaVM* VM() { return g_vm; }

JNIEnv* CurrentEnv()
{
    JavaVM* vm = g_vm;
    if (!vm)
        return nullptr;
    void* env = nullptr;
    if (vm->GetEnv(&env, JNI_VERSION_1_2) == JNI_OK)
        return static_cast<JNIEnv*>(env);
    if (vm->AttachCurrentThread(&env, nullptr) != JNI_OK)
        return nullptr;
    return static_cast<JNIEnv*>(env);
}

}  // namespace Java

// JRef

JRef::JRef() : block(new GlobalRef) {}

JRef::JRef(JNIEnv* env, jobject local) : block(new GlobalRef)
{
    if (!local)
        return;
    block->ref = env->NewGlobalRef(local);
    env->DeleteLocalRef(local);
    if (!block->ref)
        CheckJava(env, "NewGlobalRef() failed");
}

JRef JRef::FromClass(JNIEnv* env, const char* name) { return JRef(env, Java::FindClass(env, name)); }

JRef::JRef(const JRef& o) : block(o.block) { ++block->count; }

JRef& JRef::operator=(const JRef& o)
{
    GlobalRef* old = block;
    ++o.block->count;
    block = o.block;
    Release(old);
    return *this;
}

JRef::~JRef() { Release(block); }

// The last handle deletes the reference through the releasing thread's own env.
void JRef::Release(GlobalRef* b)
{
    if (--b->count != 0)
        return;
    if (b->ref) {
        if (JNIEnv* env = Java::CurrentEnv())
            env->DeleteGlobalRef(b->ref);
    }
    delete b;
}

// Checking

void CheckJava(JNIEnv* env, const char* text)
{
    jthrowable t = env->ExceptionOccurred();
    if (t) {
        env->ExceptionClear();
        jclass cls = env->GetObjectClass(t);
        jmethodID print = env->GetMethodID(cls, "printStackTrace", "()V");
        if (print && !env->ExceptionCheck())
            env->CallVoidMethod(t, print);
        env->ExceptionClear();
        std::string message = "unknown exception";
        jmethodID toString = env->GetMethodID(cls, "toString", "()Ljava/lang/String;");
        if (toString && !env->ExceptionCheck()) {
            jstring s = static_cast<jstring>(env->CallObjectMethod(t, toString));
            if (s && !env->ExceptionCheck()) {
                if (const char* chars = env->GetStringUTFChars(s, nullptr)) {
                    message.assign(chars, static_cast<size_t>(env->GetStringUTFLength(s)));
                    env->ReleaseStringUTFChars(s, chars);
                }
            }
            if (s)
                env->DeleteLocalRef(s);
        }
        env->ExceptionClear();
        env->DeleteLocalRef(cls);
        env->DeleteLocalRef(t);
        throw Java::Exception(message);
    }
    if (text)
        throw Java::Exception(text);
}

namespace Java {

jclass FindClass(JNIEnv* env, const char* name)
{
    jclass c = env->FindClass(name);
    if (!c)
        CheckJava(env, "FindClass() failed");
    return c;
}

jfieldID GetFieldID(JNIEnv* env, jclass cls, const char* name, const char* sig)
{
    jfieldID f = env->GetFieldID(cls, name, sig);
    if (!f)
        CheckJava(env, "GetFieldID() failed");
    return f;
}

jmethodID GetMethodID(JNIEnv* env, jclass cls, const char* name, const char* sig)
{
    jmethodID m = env->GetMethodID(cls, name, sig);
    if (!m)
        CheckJava(env, "GetMethodID() failed");
    return m;
}

jobject NewObject(JNIEnv* env, jclass cls, jmethodID ctor, ...)
{
    va_list args;
    va_start(args, ctor);
    jobject o = env->NewObjectV(cls, ctor, args);
    va_end(args);
    if (!o)
        CheckJava(env, "NewObjectV() failed");
    return o;
}

jstring NewStringUTF(JNIEnv* env, const std::string& s)
{
    jstring j = env->NewStringUTF(s.c_str());
    if (!j)
        CheckJava(env, "NewStringUTF() failed");
    return j;
}

void CallVoidMethodV(JNIEnv* env, jobject obj, jmethodID m, ...)
{
    va_list args;
    va_start(args, m);
    env->CallVoidMethodV(obj, m, args);
    va_end(args);
}

jobject CallObjectMethodV(JNIEnv* env, jobject obj, jmethodID m, ...)
{
    va_list args;
    va_start(args, m);
    jobject r = env->CallObjectMethodV(obj, m, args);
    va_end(args);
    return r;
}

std::string ToString(JNIEnv* env, jstring s)
{
    if (!s)
        return std::string();
    const jsize length = env->GetStringUTFLength(s);
    const char* chars = env->GetStringUTFChars(s, nullptr);
    if (!chars)
        CheckJava(env, "GetStringUTFChars() failed");
    std::string out(chars, static_cast<size_t>(length));
    env->ReleaseStringUTFChars(s, chars);
    return out;
}

std::string ToBytes(JNIEnv* env, jbyteArray a)
{
    if (!a)
        return std::string();
    const jsize length = env->GetArrayLength(a);
    jbyte* bytes = env->GetByteArrayElements(a, nullptr);
    if (!bytes)
        CheckJava(env, "GetByteArrayElements() failed");
    std::string out(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    env->ReleaseByteArrayElements(a, bytes, JNI_ABORT);
    return out;
}

void ThrowNew(JNIEnv* env, const char* cls, const std::string& message)
{
    if (env->ExceptionCheck())
        return;   // the pending one stands
    jclass c = env->FindClass(cls);
    if (!c)
        return;   // FindClass left its own error pending
    env->ThrowNew(c, message.c_str());
    env->DeleteLocalRef(c);
}

}  // namespace Java
