// The natives of qf/Model: a script's hold on one document.
#include <memory>
#include <stdexcept>

#include "app/core/msgqueue.h"
#include "app/data/optparm.h"
#include "app/data/varid.h"
#include "app/doc/docregistry.h"
#include "app/doc/velmoradoc.h"
#include "app/graph/outputview.h"
#include "app/graph/graphwindow.h"
#include "app/run/series.h"
#include "engine/model.h"
#include "engine/symbol.h"
#include "javabridge/bridge.h"
#include "javabridge/natives.h"
#include "javabridge/sync.h"
#include "platform/core/events.h"

namespace Java {

namespace {

}  // namespace

// The messages of the sync natives; each works on its target document.
class QMViewNotes : public QMSync {
public:
    // The base keeps doc as target. QMSync::execute checks that it is still open before calling
    // work(), so the work() methods here use target without testing it again.
    explicit QMViewNotes(CVelmoraDoc* doc) : QMSync(doc) {}
    void work() override
    {
        // A document without a window set is no error: the message does nothing and the script's
        // call returns normally.
        if (target->Windows())
            target->Windows()->OpenWindow(DW_NOTES);
    }
};

class QMBatchRuns : public QMSync {
public:
    // The record is borrowed: the message keeps the plain pointer and does not delete it, so the
    // sender has to keep the record alive and release it.
    QMBatchRuns(CVelmoraDoc* doc, CustomBatchRecord* record) : QMSync(doc), record(record) {}
    void work() override { target->StartBatchRuns(record); }
    CustomBatchRecord* record;
};

class QMPlotVariable : public QMSync {
public:
    // The name is copied into the message as a std::string, because a jstring is a local reference
    // that holds just for the calling thread and the running native, while work() runs on another
    // thread.
    QMPlotVariable(CVelmoraDoc* doc, const std::string& name) : QMSync(doc), name(name) {}
    void work() override;
    std::string name;
};

class QMContinue : public QMSync {
public:
    explicit QMContinue(CVelmoraDoc* doc) : QMSync(doc) {}
    void work() override
    {
        // When there is nothing to continue, the request is dropped without an error, so
        // doContinue looks the same to the script whether or not a run was resumed.
        if (target->CanContinue())
            target->ContinueRun();
    }
};

class QMRun : public QMSync {
public:
    explicit QMRun(CVelmoraDoc* doc) : QMSync(doc) {}
    // work() only starts the run. The waiting is done by SendAndWait, which off the user-interface
    // thread returns once the worker is idle again.
    void work() override { target->StartSingleRun(); }
};

class QMImportVectorDataset : public QMSync {
public:
    QMImportVectorDataset(CVelmoraDoc* doc, const std::string& path, const std::string& name)
        : QMSync(doc), path(path), name(name)
    {
    }
    // Both strings are copies made on the Java thread, path first and then name, in the order the
    // native receives them.
    void work() override { target->ImportVectorDataset(path, name); }
    std::string path, name;
};

// The equations natives change the Equations window: on the user-interface thread too.
class QMSetEquations : public QMSync {
public:
    // One message serves both natives: append true adds the text to the equations that are there,
    // false replaces them.
    QMSetEquations(CVelmoraDoc* doc, const std::string& text, bool append) : QMSync(doc), text(text), append(append) {}
    void work() override
    {
        if (append)
            target->AppendEquations(text);
        else
            target->SetEquations(text);
    }
    std::string text;
    bool append;
};

// Finds what the name stands for and plots it. The runtime_errors thrown here are caught in
// QMSync::execute, carried back as text, thrown again by SendAndWait on the script's thread and
// turned into a Java exception by Native.
void QMPlotVariable::work()
{
    CVelmoraDoc* doc = target;
    std::unique_ptr<VarID> id;
    // The first character decides the kind: "#1" is looked up among the datasets, with the '#'
    // still part of the name, while "x" is looked up among the model's symbols. An empty name
    // takes the symbol branch, since name[0] is read only after the empty test.
    if (!name.empty() && name[0] == '#') {
        const int d = doc->GetDatasets().find(name);
        if (d < 0)
            throw std::runtime_error("dataset not found");
        if (doc->GetDatasets().is2D(d))
            throw std::runtime_error("2D dataset cannot be plotted");
        id.reset(new DatID(&doc->GetDatasets(), d));
    } else {
        model* m = doc->GetModel();
        // Without a model the index is -1, so the script gets "symbol not found" just as for an
        // unknown name, and m is not dereferenced below.
        const int i = m ? m->find(name) : -1;
        if (i < 0)
            throw std::runtime_error("symbol not found");
        symbol* s = &m->symbols[static_cast<size_t>(i)];
        // Finding the name is not enough: the model lists symbols of other kinds too, and only
        // those carrying SK_VARIABLE go on to the plot.
        if (!s->has(SK_VARIABLE))
            throw std::runtime_error("symbol is not a variable");
        id.reset(new SymID(s));
    }
    // id still owns the VarID, and PlotVariables gets a plain pointer to it. The object is
    // destroyed when work() returns, so the pointer holds for this call alone.
    doc->PlotVariables({id.get()});
}

namespace {

// The document, held open while a direct native uses it.
struct Held {
    // The lock is declared before doc, and members are built in that order, so the registry is
    // locked before the document is looked up and cannot change between lookup and use. If the
    // lookup throws, the lock is released again. The order of these two members must stay.
    std::unique_lock<std::recursive_mutex> lock;
    CVelmoraDoc* doc;
    Held(JNIEnv* env, jobject self) : lock(DocRegistry::Lock()), doc(GetModelDocument(env, self)) {}
};

// Gives the entry at index i. With 3 parameters the indexes 0 to 2 are accepted; 3 and -1 throw.
// The -1 matters because ParameterIndex returns it for an unknown name, so the by-name natives
// report that case here. The reference points into the document's own list, so callers use it
// while Held is alive.
const ParamDefault& Parameter(CVelmoraDoc* doc, int i)
{
    const auto& list = doc->ParameterDefaults();
    if (i < 0 || i >= static_cast<int>(list.size()))
        throw std::runtime_error("parameter index out of range");
    return list[static_cast<size_t>(i)];
}

int ParameterIndex(CVelmoraDoc* doc, const std::string& name)
{
    const auto& list = doc->ParameterDefaults();
    const ParamDefault* p = doc->FindParameterDefault(name);
    // FindParameterDefault points into the same list, so subtracting its start gives the index: a
    // pointer to the fourth entry gives 3. A null pointer gives -1, which findParameter hands to
    // the script as "not found".
    return p ? static_cast<int>(p - list.data()) : -1;
}

// Runs on the calling thread under the caller's Held. It queues no message and waits for nothing,
// so the native can return before the windows show the new value.
void SetParameterValue(CVelmoraDoc* doc, symbol* sym, double value)
{
    // The value now; the parameter window and the sliders follow on the user-interface thread.
    doc->SetParam(sym, value, true);
    PostWakeUp();
}

// The most recently activated graph window, and the page it shows.
GraphWindow& LastGraphWindow(CVelmoraDoc* doc)
{
    // The callers reach this inside RunOnUi, so the window list is read on the user-interface
    // thread, and the returned reference is used up before that work ends.
    if (doc->GraphWindows().Empty())
        throw std::runtime_error("no graph windows are open");
    return *doc->GraphWindows().At(0);
}

// A window that shows no page gives the same message as having no window at all, so a script
// cannot tell the two cases apart.
COutputView& CurrentPage(CVelmoraDoc* doc)
{
    COutputView* v = LastGraphWindow(doc).CurrentPage();
    if (!v)
        throw std::runtime_error("no graph windows are open");
    return *v;
}

// A batch run's callback object, driven from the worker.
class JavaBatchRecord : public CustomBatchRecord {
public:
    void SetParameters(int i) override
    {
        Bridge* b = Bridge::Instance();
        if (!b)
            throw std::runtime_error("The Java environment is not available.");
        // A JNIEnv belongs to one thread. This runs on the worker, so the environment of the
        // native that started the batch cannot be used and the worker gets its own.
        JNIEnv* env = b->AttachThread();
        // While this scope lives, SendAndWait and RunOnUi refuse calls made from the callback on
        // this thread. Without it a script calling doRun from setParameters would make the worker
        // wait for its own idleness, which could not come before the callback returns.
        BatchCallbackScope scope;
        CallVoidMethodV(env, callback, setParameters, static_cast<jint>(i));
        // The call has no result to test: an exception thrown by the script's setParameters shows
        // only as pending on env, so it is checked before the worker goes on.
        CheckJava(env);
    }
    jmethodID setParameters = nullptr;
    // A global reference, because a local one would be valid only on the thread that called
    // doBatchRuns. DoBatchRuns creates and deletes it; the record itself does not.
    jobject callback = nullptr;
};

// 10 viewNotes ()V
void JNICALL ViewNotes(JNIEnv* env, jobject self)
{
    Native(env, [&] {
        CVelmoraDoc* doc = GetModelDocument(env, self);
        // The lookup above reports a null or closed document at once, before anything is queued.
        // SendAndWait takes ownership of the message, so nothing is deleted here.
        SendAndWait(new QMViewNotes(doc));
    });
}

// 11 countParameters ()I
jint JNICALL CountParameters(JNIEnv* env, jobject self)
{
    jint n = 0;
    Native(env, [&] {
        // The count is read under the registry lock on the calling thread, with no trip to the
        // user-interface thread. The getters and setters for single parameters work the same way.
        Held h(env, self);
        n = static_cast<jint>(h.doc->ParameterDefaults().size());
    });
    return n;
}

// 12 findParameter (Ljava/lang/String;)I
jint JNICALL FindParameter(JNIEnv* env, jobject self, jstring name)
{
    jint i = -1;
    Native(env, [&] {
        // The Java string is converted before Held takes the lock, so the registry is not kept
        // locked during calls into the virtual machine.
        const std::string n = ToString(env, name);
        Held h(env, self);
        i = ParameterIndex(h.doc, n);
    });
    return i;
}

// 13 parameterName (I)Ljava/lang/String;
jstring JNICALL ParameterName(JNIEnv* env, jobject self, jint i)
{
    jstring r = nullptr;
    Native(env, [&] {
        std::string name;
        {
            // The inner block ends the lock as soon as the name is copied; the Java string is then
            // made from the copy without holding the registry.
            Held h(env, self);
            name = SymbolDisplayName(Parameter(h.doc, i).sym);
        }
        r = NewStringUTF(env, name);
    });
    return r;
}

// 14 getGraphWindowTitle ()Ljava/lang/String;
jstring JNICALL GetGraphWindowTitle(JNIEnv* env, jobject self)
{
    jstring r = nullptr;
    Native(env, [&] {
        CVelmoraDoc* doc = GetModelDocument(env, self);
        std::string title;
        // The lambda may capture title by reference because RunOnUi comes back only after the work
        // has run or been dropped. A missing window throws inside the work and reaches the script
        // as its exception.
        RunOnUi(doc, [&] { title = CurrentPage(doc).GetGraphTitle(); });
        r = NewStringUTF(env, title);
    });
    return r;
}

// 15 getVelmoraHomeDir ()Ljava/lang/String;
jstring JNICALL GetHomeDir(JNIEnv* env, jobject)
{
    jstring r = nullptr;
    Native(env, [&] {
        Bridge* b = Bridge::Instance();
        // This native asks for no document, so it works for a closed one too. Without a bridge it
        // returns an empty string and raises nothing.
        r = NewStringUTF(env, b ? b->HomeFolder() : std::string());
    });
    return r;
}

// 16 getModelName ()Ljava/lang/String;
jstring JNICALL GetModelName(JNIEnv* env, jobject self)
{
    jstring r = nullptr;
    Native(env, [&] {
        CVelmoraDoc* doc = GetModelDocument(env, self);
        std::string title;
        RunOnUi(doc, [&] { title = doc->GetTitle(); });
        r = NewStringUTF(env, title);
    });
    return r;
}

// 17 getData ()Ljava/lang/String;
jstring JNICALL GetData(JNIEnv* env, jobject self)
{
    jstring r = nullptr;
    Native(env, [&] {
        CVelmoraDoc* doc = GetModelDocument(env, self);
        std::string path;
        RunOnUi(doc, [&] {
            std::string error;
            // WriteTableFile fills in path, which is what the script receives. Only a failure that
            // comes with a text becomes an exception; false with an empty error still returns path
            // as it stands.
            if (!CurrentPage(doc).WriteTableFile(path, error) && !error.empty())
                throw std::runtime_error(error);
        });
        r = NewStringUTF(env, path);
    });
    return r;
}

// 18 getParameter (I)D
jdouble JNICALL GetParameter(JNIEnv* env, jobject self, jint i)
{
    double v = 0;
    Native(env, [&] {
        Held h(env, self);
        v = Parameter(h.doc, i).sym->param();
    });
    return v;
}

// 19 getParameterByName (Ljava/lang/String;)D
jdouble JNICALL GetParameterByName(JNIEnv* env, jobject self, jstring name)
{
    double v = 0;
    Native(env, [&] {
        const std::string n = ToString(env, name);
        Held h(env, self);
        // An unknown name becomes index -1, which Parameter rejects, so the script sees "parameter
        // index out of range" and not a value of 0.
        v = Parameter(h.doc, ParameterIndex(h.doc, n)).sym->param();
    });
    return v;
}

// 20 setParameter (ID)V
void JNICALL SetParameter(JNIEnv* env, jobject self, jint i, jdouble value)
{
    Native(env, [&] {
        Held h(env, self);
        // This goes neither through SendAndWait nor RunOnUi, so it is not refused inside a batch
        // callback. That is what lets setParameters change values between runs.
        SetParameterValue(h.doc, Parameter(h.doc, i).sym, value);
    });
}

// 21 setParameterByName (Ljava/lang/String;D)V
void JNICALL SetParameterByName(JNIEnv* env, jobject self, jstring name, jdouble value)
{
    Native(env, [&] {
        const std::string n = ToString(env, name);
        Held h(env, self);
        SetParameterValue(h.doc, Parameter(h.doc, ParameterIndex(h.doc, n)).sym, value);
    });
}

// 22 doBatchRuns (IILqf/CustomBatchRun;)V
void JNICALL DoBatchRuns(JNIEnv* env, jobject self, jint count, jint mode, jobject callback)
{
    Native(env, [&] {
        CVelmoraDoc* doc = GetModelDocument(env, self);
        // A batch needs at least two runs: 1, 0 and negative counts are refused before any
        // reference is created.
        if (count < 2)
            throw std::runtime_error("invalid number of runs");
        if (!callback)
            throw std::runtime_error("CustomBatchRun object is null");
        JavaBatchRecord record;
        jclass cls = FindClass(env, "qf/CustomBatchRun");
        // A method ID, unlike env, may be used on any thread while its class stays loaded. The
        // class reference can therefore be dropped at once: the callback object keeps the class
        // loaded.
        record.setParameters = GetMethodID(env, cls, "setParameters", "(I)V");
        env->DeleteLocalRef(cls);
        record.count = count;
        record.mode = mode;
        record.callback = env->NewGlobalRef(callback);
        if (!record.callback)
            CheckJava(env, "NewGlobalRef() failed");
        // Deletes the global reference on each way out of the body, including an exception from
        // SendAndWait. It is set up only after the null check, so it has a real reference to
        // delete.
        struct Release {
            JNIEnv* env;
            jobject ref;
            ~Release() { env->DeleteGlobalRef(ref); }
        } release{env, record.callback};
        SendAndWait(new QMBatchRuns(doc, &record));
    });
}

// 23 plotVariable (Ljava/lang/String;)V
void JNICALL PlotVariable(JNIEnv* env, jobject self, jstring name)
{
    Native(env, [&] {
        const std::string n = ToString(env, name);
        CVelmoraDoc* doc = GetModelDocument(env, self);
        SendAndWait(new QMPlotVariable(doc, n));
    });
}

// 24 setEquations, 25 appendEquations (Ljava/lang/String;)V
void JNICALL SetEquations(JNIEnv* env, jobject self, jstring text)
{
    Native(env, [&] {
        const std::string t = ToString(env, text);
        CVelmoraDoc* doc = GetModelDocument(env, self);
        // The false chooses replacing; AppendEquations sends the same message with true.
        SendAndWait(new QMSetEquations(doc, t, false));
    });
}

void JNICALL AppendEquations(JNIEnv* env, jobject self, jstring text)
{
    Native(env, [&] {
        const std::string t = ToString(env, text);
        CVelmoraDoc* doc = GetModelDocument(env, self);
        SendAndWait(new QMSetEquations(doc, t, true));
    });
}

// 26 doRun, 27 doContinue ()V
void JNICALL DoRun(JNIEnv* env, jobject self)
{
    Native(env, [&] {
        CVelmoraDoc* doc = GetModelDocument(env, self);
        // Waits for the queue and the worker, unlike the RunOnUi natives, so a script can read
        // results after doRun without polling.
        SendAndWait(new QMRun(doc));
    });
}

void JNICALL DoContinue(JNIEnv* env, jobject self)
{
    Native(env, [&] {
        CVelmoraDoc* doc = GetModelDocument(env, self);
        SendAndWait(new QMContinue(doc));
    });
}

// 28 lockWindow (Z)V
void JNICALL LockWindow(JNIEnv* env, jobject self, jboolean on)
{
    Native(env, [&] {
        CVelmoraDoc* doc = GetModelDocument(env, self);
        // Only JNI_TRUE, which is 1, locks the window; any other value unlocks it.
        const bool lock = on == JNI_TRUE;
        RunOnUi(doc, [doc, lock] { LastGraphWindow(doc).SetLock(lock); });
    });
}

// 29 setGraphTitle (Ljava/lang/String;)V
void JNICALL SetGraphTitle(JNIEnv* env, jobject self, jstring text)
{
    Native(env, [&] {
        const std::string t = ToString(env, text);
        CVelmoraDoc* doc = GetModelDocument(env, self);
        RunOnUi(doc, [doc, t] {
            COutputView& page = CurrentPage(doc);
            // Label 0 is the one used as the title here. It is set before the refresh, so that the
            // refreshed page already has the new text.
            page.SetAxisLabel(0, t);
            page.Refresh(2);
        });
    });
}

// 30 importVectorDataset (Ljava/lang/String;Ljava/lang/String;)V: the file's path, then the name
void JNICALL ImportVectorDataset(JNIEnv* env, jobject self, jstring path, jstring name)
{
    Native(env, [&] {
        const std::string p = ToString(env, path);
        const std::string n = ToString(env, name);
        CVelmoraDoc* doc = GetModelDocument(env, self);
        SendAndWait(new QMImportVectorDataset(doc, p, n));
    });
}

// 31 defineCurveFitInfo (D)V
void JNICALL DefineCurveFitInfo(JNIEnv* env, jobject self, jdouble tolerance)
{
    Native(env, [&] {
        CVelmoraDoc* doc = GetModelDocument(env, self);
        // The tolerance stays a double here, while the guesses, limits and weights of the
        // following natives are narrowed to float.
        RunOnUi(doc, [doc, tolerance] { doc->DefineCurveFitInfo(tolerance); });
    });
}

// 32 addSingleFitToCurveFitInfo (Ljava/lang/String;Ljava/lang/String;)V
void JNICALL AddSingleFit(JNIEnv* env, jobject self, jstring variable, jstring dataset)
{
    Native(env, [&] {
        const std::string v = ToString(env, variable);
        const std::string d = ToString(env, dataset);
        CVelmoraDoc* doc = GetModelDocument(env, self);
        RunOnUi(doc, [doc, v, d] { doc->AddSingleFit(v, d); });
    });
}

// 33 addParamToCurveFitInfo (Ljava/lang/String;DDDD)V: first guess, second guess, minimum, maximum
void JNICALL AddFitParameter(JNIEnv* env, jobject self, jstring name, jdouble g1, jdouble g2, jdouble lo, jdouble hi)
{
    Native(env, [&] {
        const std::string n = ToString(env, name);
        CVelmoraDoc* doc = GetModelDocument(env, self);
        RunOnUi(doc, [doc, n, g1, g2, lo, hi] {
            // The range errors are no standard exceptions: the script gets them with the name.
            try {
                // The order changes here: the script gives guesses before limits, the document
                // takes limits before guesses. The values are also rounded to float first, so
                // limits of 1.0 and 1.00000001 both arrive as 1.0.
                doc->AddFitParameter(n, static_cast<float>(lo), static_cast<float>(hi), static_cast<float>(g1),
                                     static_cast<float>(g2));
            } catch (const OptParm::BadGuess& e) {
                // With e.which 2 and the name k the script reads "guess 2 of k is outside its
                // range". The translation is needed because QMRunWork::execute catches
                // std::exception only. Handlers are tried in order, so the general
                // OptParm::Exception has to stay last.
                throw std::runtime_error("guess " + std::to_string(e.which) + " of " + n + " is outside its range");
            } catch (const OptParm::BadRange&) {
                throw std::runtime_error("the range of " + n + " is empty");
            } catch (const OptParm::Exception&) {
                throw std::runtime_error(n + " is not a parameter");
            }
        });
    });
}

// 34 addMultipleFitToCurveFitInfo (Ljava/lang/String;Ljava/lang/String;D)V
void JNICALL AddMultipleFit(JNIEnv* env, jobject self, jstring variable, jstring dataset, jdouble weight)
{
    Native(env, [&] {
        const std::string v = ToString(env, variable);
        const std::string d = ToString(env, dataset);
        CVelmoraDoc* doc = GetModelDocument(env, self);
        RunOnUi(doc, [doc, v, d, weight] { doc->AddMultipleFit(v, d, static_cast<float>(weight)); });
    });
}

// 35 doCurveFit ()V: starts the fit and returns; a refusal is the document's message box.
void JNICALL DoCurveFit(JNIEnv* env, jobject self)
{
    Native(env, [&] {
        CVelmoraDoc* doc = GetModelDocument(env, self);
        // RunOnUi waits for this one piece of work and not for an idle worker, which is why the
        // script gets control back while the fit is still going.
        RunOnUi(doc, [doc] { doc->DoCurveFit(); });
    });
}

}  // namespace

void RegisterScriptNatives(Bridge& b)
{
    // ORDER NATIVES: 10 to 35 of the registration table.
    struct Row {
        // The cast to void* hides the function's type from the compiler, so name, signature and
        // function must be kept in step by hand: "(ID)V" needs a function taking jint and jdouble
        // after env and self, and returning void.
        const char* name;
        const char* sig;
        void* fn;
    } rows[] = {
        {"viewNotes", "()V", reinterpret_cast<void*>(&ViewNotes)},
        {"countParameters", "()I", reinterpret_cast<void*>(&CountParameters)},
        {"findParameter", "(Ljava/lang/String;)I", reinterpret_cast<void*>(&FindParameter)},
        {"parameterName", "(I)Ljava/lang/String;", reinterpret_cast<void*>(&ParameterName)},
        {"getGraphWindowTitle", "()Ljava/lang/String;", reinterpret_cast<void*>(&GetGraphWindowTitle)},
        {"getVelmoraHomeDir", "()Ljava/lang/String;", reinterpret_cast<void*>(&GetHomeDir)},
        {"getModelName", "()Ljava/lang/String;", reinterpret_cast<void*>(&GetModelName)},
        {"getData", "()Ljava/lang/String;", reinterpret_cast<void*>(&GetData)},
        {"getParameter", "(I)D", reinterpret_cast<void*>(&GetParameter)},
        {"getParameterByName", "(Ljava/lang/String;)D", reinterpret_cast<void*>(&GetParameterByName)},
        {"setParameter", "(ID)V", reinterpret_cast<void*>(&SetParameter)},
        {"setParameterByName", "(Ljava/lang/String;D)V", reinterpret_cast<void*>(&SetParameterByName)},
        {"doBatchRuns", "(IILqf/CustomBatchRun;)V", reinterpret_cast<void*>(&DoBatchRuns)},
        {"plotVariable", "(Ljava/lang/String;)V", reinterpret_cast<void*>(&PlotVariable)},
        {"setEquations", "(Ljava/lang/String;)V", reinterpret_cast<void*>(&SetEquations)},
        {"appendEquations", "(Ljava/lang/String;)V", reinterpret_cast<void*>(&AppendEquations)},
        {"doRun", "()V", reinterpret_cast<void*>(&DoRun)},
        {"doContinue", "()V", reinterpret_cast<void*>(&DoContinue)},
        {"lockWindow", "(Z)V", reinterpret_cast<void*>(&LockWindow)},
        {"setGraphTitle", "(Ljava/lang/String;)V", reinterpret_cast<void*>(&SetGraphTitle)},
        {"importVectorDataset", "(Ljava/lang/String;Ljava/lang/String;)V", reinterpret_cast<void*>(&ImportVectorDataset)},
        {"defineCurveFitInfo", "(D)V", reinterpret_cast<void*>(&DefineCurveFitInfo)},
        {"addSingleFitToCurveFitInfo", "(Ljava/lang/String;Ljava/lang/String;)V", reinterpret_cast<void*>(&AddSingleFit)},
        {"addParamToCurveFitInfo", "(Ljava/lang/String;DDDD)V", reinterpret_cast<void*>(&AddFitParameter)},
        {"addMultipleFitToCurveFitInfo", "(Ljava/lang/String;Ljava/lang/String;D)V",
         reinterpret_cast<void*>(&AddMultipleFit)},
        {"doCurveFit", "()V", reinterpret_cast<void*>(&DoCurveFit)},
    };
    // Registers in table order against b.modelClass, which therefore has to be set before this
    // function is called.
    for (const Row& r : rows)
        b.RegisterNative(b.modelClass, r.name, r.sig, r.fn);
}

}  // namespace Java
