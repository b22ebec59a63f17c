// Runtime libraries that are not one: without the creation entry, or one that fails.
#include <jni.h>

#ifdef VELMORA_STUB_CREATES
extern "C" __attribute__((visibility("default"))) jint JNICALL JNI_CreateJavaVM(JavaVM**, void**, void*)
{
    return -1;
}
#else
extern "C" __attribute__((visibility("default"))) int velmora_stub_marker() { return 1; }
#endif
