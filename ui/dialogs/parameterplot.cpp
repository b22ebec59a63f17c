// The Parameter Plot dialog over the document's series and graph windows.
#include "ui/dialogs/parameterplot.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/graph/graphwindow.h"
#include "app/graph/outputview.h"
#include "ui/dialogs/named.h"
#include "ui/dialogs/seriesview.h"
#include "ui/graph/choosedata.h"
#include "ui/graph/graphpagewnd.h"
#include "ui/graph/outputframe.h"

namespace {

// The window's current page plots ys.
void SetCurrentPageYVariables(GraphWindow* w, const std::vector<YVarID>& ys)
{
    // Without a current page ys is dropped, but the title is still brought up to date.
    if (COutputView* page = w->CurrentPage()) {
        page->SetYVariables(ys);
        page->Refresh(COutputView::RefreshData);
    }
    w->UpdateTitle();
}

// Names for the chooser's controls, which it makes without them.
void NameChooser(ChooseYView& y)
{
    Named(y.variables, 1194, "Variables");
    Named(y.add, 1195, "Add variable");
    Named(y.remove, 1196, "Remove variable");
    Named(y.yAxes, 1197, "Y Axes");
    Named(y.visible, 1198, "Visible");
    Named(y.rightAxis, 1199, "Right axis");
    // ORDER MEASURE: initial, final, minimum, maximum, mean, standard deviation, frequency,
    // amplitude (measures 0 to 7).
    const char* texts[8] = {"Ini&tial", "Fina&l", "Minim&um", "Ma&ximum", "M&ean", "Std. D&ev.", "Fre&quency",
                            "A&mplitude"};
    const char* names[8] = {"Initial", "Final", "Minimum", "Maximum", "Mean", "Std. Dev.", "Frequency", "Amplitude"};
    // An entry of kinds can be null and is then skipped. The ids of the others do not shift:
    // Frequency, k = 6, gets 1206 either way.
    for (int k = 0; k < 8; ++k)
        if (y.kinds[k]) {
            y.kinds[k]->setText(texts[k]);
            Named(y.kinds[k], 1200 + k, names[k]);
        }
}

}  // namespace

ParameterPlot::ParameterPlot(CVelmoraDoc& d, GraphWindow* from, QWidget* parent) : QDialog(parent), doc(d)
{
    setWindowTitle("Parameter Plot");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* seriesGroup = new QGroupBox("Series", this);
    auto* s = new QVBoxLayout(seriesGroup);
    series = new SeriesView(doc, false, seriesGroup);
    s->addWidget(series);
    s->addStretch(1);   // the editor keeps its own height beside the taller chooser
    top->addWidget(seriesGroup);
    auto* outputGroup = new QGroupBox("Output", this);
    auto* grid = new QGridLayout(outputGroup);
    yview.reset(new ChooseYView(doc.GetModel(), &doc.GetDatasets(), this));
    yview->parameterPlot = true;
    yview->DoDataExchange(outputGroup, grid);
    NameChooser(*yview);
    // UpdateRun counts the entries of yAxes, so Run has to be judged again when the chooser sends
    // command 116. Other ids are ignored here.
    yview->sendCommand = [this](int id) {
        if (id == 116)
            UpdateRun();
    };
    top->addWidget(outputGroup, 1);
    layout->addLayout(top);

    auto* end = new QHBoxLayout;
    createNew = Named(new QCheckBox("&Create New Window", this), 1211, "Create new window");
    end->addWidget(createNew);
    end->addStretch();
    run = Named(new QPushButton("Run", this), 1210, "Run");
    run->setDefault(true);
    dontRun = Named(new QPushButton("&Don't Run", this), 1209, "Don't run");
    end->addWidget(run);
    end->addWidget(dontRun);
    layout->addLayout(end);

    // Connected only now because the slots read createNew, run and yview, which must exist by
    // then.
    connect(series, &SeriesView::parameterChanged, this, &ParameterPlot::OnParameterChanged);
    connect(createNew, &QCheckBox::clicked, this, &ParameterPlot::UpdateRun);
    connect(run, &QPushButton::clicked, this, [this] { Finish(RESULT_RUN); });
    connect(dontRun, &QPushButton::clicked, this, [this] { Finish(RESULT_DONT_RUN); });

    GraphWindow* window = from;
    // A window that plots no parameter is treated like no window: the series starts from the
    // document's current parameter and the chooser gets no variables.
    if (window && window->Parameter()) {
        series->init(window->Parameter()->sym);
        const COutputView* shown = window->CurrentPage();
        const std::vector<YVarID> ys = shown ? shown->YVariables() : std::vector<YVarID>();
        yview->FillLists(&ys);
        // The window asked stays the target, if its parameter could be chosen at all.
        if (series->selectedParameter() == window->Parameter()) {
            // WindowFor would return the first window with this parameter, which need not be the
            // one the dialog was opened from, so the target is set directly.
            target = window;
            createNew->setEnabled(true);
            createNew->setChecked(false);
        }
    } else {
        series->init(doc.CurrentSeriesParameter());
        yview->FillLists(nullptr);
    }
    UpdateRun();
}

// Defined here and not in the header, where ChooseYView is only declared: unique_ptr needs the
// complete type to delete it.
ParameterPlot::~ParameterPlot() = default;

// Compares pointers in the order of doc.GraphWindows(), so the first of several windows with the
// same parameter wins. Null is turned away first, since it would otherwise match a window that has
// no parameter.
GraphWindow* ParameterPlot::WindowFor(const ParamDefault* p) const
{
    if (!p)
        return nullptr;
    for (GraphWindow* w : doc.GraphWindows())
        if (w->Parameter() == p)
            return w;
    return nullptr;
}

// Without a window for the parameter a new one is the only choice, so the box is checked and
// disabled. When a window is found the box keeps its state, including a check set here earlier.
// setChecked does not emit clicked, hence the direct call of UpdateRun.
void ParameterPlot::OnParameterChanged()
{
    target = WindowFor(series->selectedParameter());
    createNew->setEnabled(target != nullptr);
    if (!target)
        createNew->setChecked(true);
    UpdateRun();
}

// Run needs a document that can run, a chosen parameter and at least one Y variable in the list. A
// locked target blocks it only while that window would be reused; with the new-window box checked
// the lock does not matter.
void ParameterPlot::UpdateRun()
{
    bool on = doc.CanRun() && series->selectedParameter() && yview->yAxes && yview->yAxes->GetCount() > 0;
    if (!createNew->isChecked() && target && target->Locked())
        on = false;
    run->setEnabled(on);
}

// Both buttons end here and differ only in the result that done() hands to exec. The series, the
// variables and the parameter are all checked before anything is stored, so a failed check leaves
// the document as it was and the dialog open.
void ParameterPlot::Finish(int result)
{
    SeriesSpec spec;
    if (!series->validate(spec, true))
        return;
    std::vector<YVarID> ys;
    if (!yview->GetYVariables(ys))
        return;
    const ParamDefault* p = series->selectedParameter();
    if (!p)
        return;
    chosen = p;
    doc.SetSeries(p->sym, spec, false);
    // A null w leads to a new window, either because the box is checked or because no target
    // exists. A reused target already has the chosen parameter, so only a new window is given it.
    GraphWindow* w = createNew->isChecked() ? nullptr : target;
    if (w) {
        w->Show();
    } else {
        w = doc.NewGraphWindow(TagRect(), true, nullptr);
        if (w)
            w->SetParameter(p);
    }
    if (w)
        SetCurrentPageYVariables(w, ys);
    // Target() now names the window really used, or null if none could be made; the series is
    // stored in either case.
    target = w;
    doc.SetModifiedFlag(true);
    done(result);
}
