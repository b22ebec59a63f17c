// Driving the analysis dialogs as a user would: choosing entries of their lists, and the
// started program with a model open, its commands and the runs its graph windows hold.
#pragma once

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/thread.h"
#include "app/graph/graphwindow.h"
#include "app_fixture.h"
#include "ui/controls/odcombobox.h"
#include "ui/controls/odlistbox.h"
#include "ui/frame/mainframe.h"
#include "ui/resource.h"

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// The dialog's control of that id.
template <class T> T* Find(QWidget* w, int id)
{
    T* c = w->findChild<T*>(QString::number(id));
    EXPECT_NE(c, nullptr) << "control " << id;
    return c;
}

// The entries' texts.
template <class L> QStringList Entries(L* list)
{
    QStringList l;
    for (int i = 0; list && i < list->GetCount(); ++i)
        l << list->GetItem(i)->Text();
    return l;
}

// Selects the entry of that text as a click would (the control's own notice included).
template <class L> bool Choose(L* list, const QString& text)
{
    for (int i = 0; list && i < list->GetCount(); ++i)
        if (list->GetItem(i)->Text() == text) {
            list->SetCurSel(i);
            emit list->SelChange();
            return true;
        }
    ADD_FAILURE() << "no entry " << text.toStdString();
    return false;
}

// Answers the dialog of type D once it has opened, however many events come first (a dialog a
// queued message opens); the answer must close it.
template <class D> void WhenModalOpens(std::function<void(D*)> answer, int* seen)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, tries, answer, seen] {
        D* d = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!d && ++*tries < 2000)
            return;
        poll->stop();
        poll->deleteLater();
        EXPECT_NE(d, nullptr) << "no such dialog opened";
        if (d) {
            ++*seen;
            answer(d);
        }
    });
    poll->start();
}

// A model opened in the started program, compiled, with the program's own dialogs.
class ProgramFixture : public AppFixture {
protected:
    CVelmoraDoc* OpenModel(const std::string& text, const char* file = "model.txt")
    {
        WriteFile(file, text);
        if (!app && !Start())
            return nullptr;
        const std::string path = Home() + file;
        CVelmoraDoc* doc = app->OpenDocumentFileKind(&path, false);
        if (doc && !app->MainFrame()->RouteCommand(ID_COMPILE))
            return nullptr;
        return doc;
    }
    // Idle passes until the worker has no job and the document left its running state.
    void Finish(CVelmoraDoc* doc)
    {
        for (int i = 0; i < 2000 && (doc->IsRunning() || !app->Worker()->isIdle()); ++i) {
            app->Worker()->waitIdle(10);
            Flush();
            app->OnIdle(0);
        }
        Flush();
        app->OnIdle(0);
        ASSERT_FALSE(doc->IsRunning());
    }
    // Closes the program without saving.
    void QuitWithoutSaving()
    {
        answer = IDNO;
        Quit();
    }
    // The command through the main frame, as its menu item would send it.
    void Command(int id)
    {
        app->MainFrame()->UpdateCommands();
        QAction* a = app->MainFrame()->Action(id);
        ASSERT_TRUE(a && a->isEnabled()) << id;
        a->trigger();
    }
    // The runs of the document's most recent graph window.
    static const std::vector<RCPtr<::Run>>& Runs(CVelmoraDoc* doc)
    {
        static const std::vector<RCPtr<::Run>> none;
        for (GraphWindow* w : doc->GraphWindows())
            return w->Runs();
        return none;
    }
    // The last row's value of a symbol in a run.
    static double Last(const ::Run& run, symbol* sym)
    {
        SymID id(sym);
        const ::Run::Result* r = run.findResult(id);
        EXPECT_NE(r, nullptr) << sym->name;
        return r ? run.output.row(run.output.rows - 1)[r->firstColumn] : 0;
    }
};
