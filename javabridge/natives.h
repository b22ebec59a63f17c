// What the natives share: the error convention, the document lookups, the peer's window.
#pragma once

#include <functional>
#include <string>

#include "javabridge/jref.h"

class CVelmoraDoc;

namespace Java {

// A Java exception of a given class that a native raises itself.
struct JavaThrow {
    const char* cls;
    std::string message;
};

// Runs the native's body: a JavaThrow is thrown into the virtual machine as it is, any other
// failure as java/lang/Exception with its text; nothing of the program passes. False when the
// body failed (the native then returns 0, false or null).
bool Native(JNIEnv* env, const std::function<void()>& body);

// The document of a qf/Model object: "docPtr is null" for 0, "document is closed" for one that
// is not open.
CVelmoraDoc* GetModelDocument(JNIEnv* env, jobject model);
// The native window of an AWT peer (0 when it has none).
unsigned long GetPeerWindow(JNIEnv* env, jobject peer);

void RegisterScriptNatives(class Bridge& bridge);

}  // namespace Java
