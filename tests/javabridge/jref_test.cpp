// Counted global references, the checked calls and the exception texts, with a virtual machine.
#include <fcntl.h>
#include <unistd.h>

#include <QTemporaryFile>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "javabridge/jref.h"
#include "vm_fixture.h"

namespace {

// Standard error into a file while it lives; what was written, afterwards.
class CaptureStderr {
public:
    // The redirection works on descriptor 2, so it also catches what the virtual machine writes
    // there without going through this program's stderr stream. Flushing first sends text already
    // buffered to the old destination instead of the file.
    CaptureStderr()
    {
        file.open();
        fflush(stderr);
        saved = dup(2);
        dup2(file.handle(), 2);
    }
    // Call this once for each object: it puts the old descriptor back and closes the saved copy.
    // The flush has to come before the dup2, or buffered text would land in the restored stream
    // and be absent from the result.
    std::string Text()
    {
        fflush(stderr);
        dup2(saved, 2);
        close(saved);
        // Opening the file by name gives a reader with its own position at the start, while the
        // handle used for writing stands at the end.
        std::ifstream in(file.fileName().toStdString());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    QTemporaryFile file;
    int saved = -1;
};

// Counts DeleteGlobalRef calls made through an env, by a function table of our own.
std::atomic<int> g_deleted{0};
// A JNI table entry is a plain function pointer and cannot carry an object, so the real function
// and the count are globals. The CountDeletes constructor sets both, which allows one counter at a
// time.
void (JNICALL* g_realDelete)(JNIEnv*, jobject) = nullptr;
void JNICALL CountingDelete(JNIEnv* env, jobject ref)
{
    ++g_deleted;
    g_realDelete(env, ref);
}

// A JNIEnv reaches its functions through a pointer to a table. This class points one env at a copy
// with a single entry replaced, so only deletions made through that env, and thus on its thread,
// are counted.
class CountDeletes {
public:
    explicit CountDeletes(JNIEnv* env) : env(env), saved(env->functions)
    {
        table = *env->functions;
        // Taken before the entry is overwritten; in the other order CountingDelete would call
        // itself without end.
        g_realDelete = table.DeleteGlobalRef;
        table.DeleteGlobalRef = &CountingDelete;
        env->functions = &table;
        g_deleted = 0;
    }
    // The replacement table is a member, so the env must get its old pointer back before this
    // object goes away.
    ~CountDeletes() { env->functions = saved; }

private:
    JNIEnv* env;
    const JNINativeInterface_* saved;
    JNINativeInterface_ table;
};

}  // namespace

using JRefTest = VMTest;

TEST_F(JRefTest, AThrowingMethodGivesItsTextItsTraceAndNothingPending)
{
    Java::Bridge& b = Start();
    JRef cls = JRef::FromClass(Env(), "jtest/Probe");
    JRef probe = b.NewObject(cls, b.MethodID(cls, "<init>", "()V"));
    CaptureStderr err;
    try {
        b.CallVoidMethod(probe, b.MethodID(cls, "fail", "()V"));
        ADD_FAILURE() << "no exception";
    } catch (const Java::Exception& e) {
        EXPECT_STREQ(e.what(), "java.lang.IllegalStateException: boom");
    }
    const std::string trace = err.Text();
    EXPECT_NE(trace.find("at jtest.Probe.fail"), std::string::npos) << trace;
    EXPECT_FALSE(Env()->ExceptionCheck());

    try {
        b.CallVoidMethod(probe, b.MethodID(cls, "failWithoutText", "()V"));
        ADD_FAILURE() << "no exception";
    } catch (const Java::Exception& e) {
        // An exception without a message gives this fixed text, not its class name.
        EXPECT_STREQ(e.what(), "unknown exception");
    }
    EXPECT_FALSE(Env()->ExceptionCheck());
}

TEST_F(JRefTest, TheVirtualMachinesExplanationWinsOverTheWrappersText)
{
    Java::Bridge& b = Start();
    JRef cls = JRef::FromClass(Env(), "jtest/Probe");
    try {
        b.MethodID(cls, "missing", "()V");
        ADD_FAILURE() << "no exception";
    } catch (const Java::Exception& e) {
        // Only the start is compared, since the wording after the class name is the virtual
        // machine's own.
        EXPECT_EQ(std::string(e.what()).rfind("java.lang.NoSuchMethodError: ", 0), 0u) << e.what();
    }
    try {
        JRef::FromClass(Env(), "jtest/Missing");
        ADD_FAILURE() << "no exception";
    } catch (const Java::Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("java.lang.NoClassDefFoundError: jtest/Missing", 0), 0u) << e.what();
    }
    // Without a pending exception the wrapper's own text stands.
    EXPECT_THROW(CheckJava(Env(), "GetMethodID() failed"), Java::Exception);
    // No ADD_FAILURE is needed in this block: the EXPECT_THROW above has already shown that the
    // same call throws.
    try {
        CheckJava(Env(), "GetMethodID() failed");
    } catch (const Java::Exception& e) {
        EXPECT_STREQ(e.what(), "GetMethodID() failed");
    }
    EXPECT_NO_THROW(CheckJava(Env()));
}

TEST_F(JRefTest, StringsAndByteArraysCrossAsBytes)
{
    Java::Bridge& b = Start();
    JRef cls = JRef::FromClass(Env(), "jtest/Probe");
    JRef probe = b.NewObject(cls, b.MethodID(cls, "<init>", "()V"));
    // The expected text is UTF-8. Its literal is split before the "e" because a hex escape takes
    // every hex digit that follows, and "\x9fe" would be read as one character.
    EXPECT_EQ(b.GetString(b.CallObjectMethod(probe, b.MethodID(cls, "nonAscii", "()Ljava/lang/String;"))),
              "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac");
    JRef none = b.CallObjectMethod(probe, b.MethodID(cls, "nothing", "()Ljava/lang/String;"));
    EXPECT_FALSE(none);
    EXPECT_EQ(b.GetString(none), "");
    EXPECT_EQ(Java::ToString(Env(), nullptr), "");
    EXPECT_EQ(Java::ToBytes(Env(), static_cast<jbyteArray>(
                                        b.CallObjectMethod(probe, b.MethodID(cls, "bytes", "()[B")).get())),
              std::string("\0\1\xff" "a", 4));
    EXPECT_EQ(Java::ToBytes(Env(), nullptr), "");
    // The explicit length 4 keeps the bytes after the embedded zero; without it the string would
    // end after "x".
    const std::string raw("x\0\x80y", 4);
    EXPECT_EQ(Java::ToBytes(Env(), static_cast<jbyteArray>(b.NewByteArray(raw).get())), raw);
    EXPECT_EQ(b.GetString(b.NewString("caf\xc3\xa9")), "caf\xc3\xa9");
}

TEST_F(JRefTest, CopiesShareOneReferenceDeletedOnceAfterTheLast)
{
    Java::Bridge& b = Start();
    JRef original = b.NewString("shared");
    // Copies on the heap let the test choose when each one is released.
    auto* a = new JRef(original);
    auto* c = new JRef(original);
    JRef d;
    d = *a;
    // The four holders are original, *a, *c and d.
    EXPECT_EQ(original.useCount(), 4);
    {
        CountDeletes counting(Env());
        // From four holders, this leaves three, clearing original leaves two and deleting a leaves
        // one. Only the reset of d further down may reach DeleteGlobalRef.
        delete c;
        original = JRef();
        EXPECT_EQ(g_deleted.load(), 0);
        delete a;
        EXPECT_EQ(g_deleted.load(), 0);
        EXPECT_EQ(d.useCount(), 1);
        EXPECT_EQ(b.GetString(d), "shared");
        d = JRef();
        EXPECT_EQ(g_deleted.load(), 1);
    }
}

TEST_F(JRefTest, ANullLocalReferenceGivesAnEmptyHandle)
{
    Start();
    CountDeletes counting(Env());
    {
        JRef empty(Env(), nullptr);
        EXPECT_FALSE(empty);
        EXPECT_EQ(empty.get(), nullptr);
        JRef copy = empty;
        // Even an empty handle counts its holders, but the last release must not call
        // DeleteGlobalRef. The inner block ends before the check so that both handles are gone by
        // then.
        EXPECT_EQ(copy.useCount(), 2);
    }
    EXPECT_EQ(g_deleted.load(), 0);
}

TEST_F(JRefTest, AHandleReleasedOnAnotherThreadUsesThatThreadsEnv)
{
    Java::Bridge& b = Start();
    std::vector<JRef> handles;
    for (int i = 0; i < 50; ++i)
        handles.push_back(b.NewString("h" + std::to_string(i)));
    // Each of the 50 strings now has two holders, one in each vector. Whichever thread lets go
    // last does the deletion, so it can fall on any of the three.
    std::vector<JRef> copies = handles;
    // Two threads attach themselves and drop their copies while this thread drops its own.
    std::thread t1([&] {
        b.AttachThread();
        // This thread takes the even indices and the other one the odd, so no vector element is
        // touched by both; only the counts inside are shared.
        for (size_t i = 0; i < copies.size(); i += 2)
            copies[i] = JRef();
    });
    std::thread t2([&] {
        b.AttachThread();
        for (size_t i = 1; i < copies.size(); i += 2)
            copies[i] = JRef();
    });
    handles.clear();
    // Both threads use copies by reference, so they must end before it is destroyed.
    t1.join();
    t2.join();
    // The JNI checks report a JNIEnv used on the wrong thread (TearDown looks).
}

TEST_F(JRefTest, AttachThreadGivesTheThreadsOwnEnv)
{
    Java::Bridge& b = Start();
    JNIEnv* other = nullptr;
    JNIEnv* again = nullptr;
    std::thread t([&] {
        other = b.AttachThread();
        again = b.AttachThread();   // attaching twice is harmless
    });
    t.join();
    // The join above makes the two pointers written by the thread readable here without a lock.
    EXPECT_NE(other, nullptr);
    EXPECT_EQ(other, again);
    EXPECT_NE(other, Env());
}
