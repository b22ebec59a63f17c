// Counted holders of JNI global references, the checked JNI wrappers and Java::Exception.
#pragma once

#include <jni.h>

#include <atomic>
#include <stdexcept>
#include <string>

namespace Java {

// A failed JNI call, a Java exception, a failed start of the virtual machine.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& text) : std::runtime_error(text) {}
};

// The virtual machine every handle releases through (set once it exists).
void SetVM(JavaVM* vm);
JavaVM* VM();
// The calling thread's JNIEnv, attaching the thread when it is not attached yet (threads are
// never detached); null before the virtual machine exists.
JNIEnv* CurrentEnv();

}  // namespace Java

// One JNI global reference shared by JRef handles.
struct GlobalRef {
    jobject ref = nullptr;
    // Handles are copied and released on several threads (Java threads, the worker, the
    // user-interface thread).
    std::atomic<int> count{1};
};

// A handle to a GlobalRef block, passed by value; an empty handle's block holds null.
class JRef {
public:
    JRef();
    // A new global reference to local (made through env, which then deletes local); a null
    // local gives an empty handle.
    JRef(JNIEnv* env, jobject local);
    // The class found by name through env.
    static JRef FromClass(JNIEnv* env, const char* name);
    JRef(const JRef& o);
    JRef& operator=(const JRef& o);
    ~JRef();

    jobject get() const { return block->ref; }
    jclass cls() const { return static_cast<jclass>(block->ref); }
    explicit operator bool() const { return block->ref != nullptr; }
    // Handles sharing this block (tests).
    int useCount() const { return block->count.load(); }

private:
    static void Release(GlobalRef* b);
    GlobalRef* block;
};

// A pending Java exception becomes a Java::Exception with its toString() (its trace goes to
// standard error); else a text given becomes one; else nothing happens.
void CheckJava(JNIEnv* env, const char* text = nullptr);

namespace Java {

// Checked wrappers of the calling thread's env: a null result is reported with the text of the
// failed function unless the virtual machine explains it with a pending exception.
jclass FindClass(JNIEnv* env, const char* name);
jfieldID GetFieldID(JNIEnv* env, jclass cls, const char* name, const char* sig);
jmethodID GetMethodID(JNIEnv* env, jclass cls, const char* name, const char* sig);
jobject NewObject(JNIEnv* env, jclass cls, jmethodID ctor, ...);
jstring NewStringUTF(JNIEnv* env, const std::string& s);

// Unchecked: the caller checks.
void CallVoidMethodV(JNIEnv* env, jobject obj, jmethodID m, ...);
jobject CallObjectMethodV(JNIEnv* env, jobject obj, jmethodID m, ...);

// A Java string's UTF-8 bytes (null: empty), and a byte array's bytes (null: empty).
std::string ToString(JNIEnv* env, jstring s);
std::string ToBytes(JNIEnv* env, jbyteArray a);

// A Java exception of the class with the message, thrown into the virtual machine (natives).
void ThrowNew(JNIEnv* env, const char* cls, const std::string& message);

}  // namespace Java
