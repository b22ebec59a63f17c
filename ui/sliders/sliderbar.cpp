// The sliders window.
#include "ui/sliders/sliderbar.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "app/core/fields.h"
#include "app/core/format.h"
#include "app/data/varid.h"
#include "ui/frame/mainframe.h"
#include "platform/core/text.h"
#include "ui/resource.h"

// Turns thumb movement on one row per slider definition into parameter values. Rebuild matches the
// rows to the document's definitions and SetUp gives each its scale: position p stands for x0 + p
// * s, or the signed exponential of that on a logarithmic row. Moving a track by mouse, key or
// spin arrow only marks the row as moved and repaints its number; EndScroll writes the parameter
// and may start a run. Where a thumb is placed to match a parameter, the track's signals are
// blocked so that this does not pass for a scroll.
SliderEx::SliderEx(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setTickPosition(QSlider::NoTicks);
    setSingleStep(1);
}

void SliderEx::mouseReleaseEvent(QMouseEvent* e)
{
    flags = e->modifiers();
    QSlider::mouseReleaseEvent(e);
    emit endScroll();
}

// Any key comes through here, also one that leaves the thumb alone; the row's moved flag lets
// EndScroll ignore those. The base class runs first, so a key that moves the thumb has already set
// that flag when endScroll goes out.
void SliderEx::keyPressEvent(QKeyEvent* e)
{
    flags = e->modifiers();
    QSlider::keyPressEvent(e);
    emit endScroll();
}

SpinButtonEx::SpinButtonEx(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    left = new QToolButton(this);
    right = new QToolButton(this);
    left->setArrowType(Qt::LeftArrow);
    right->setArrowType(Qt::RightArrow);
    for (QToolButton* b : {left, right}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        layout->addWidget(b);
        const int delta = b == left ? -1 : 1;
        connect(b, &QToolButton::clicked, this, [this, delta] { emit deltaPos(delta); });
        connect(b, &QToolButton::released, this, [this] {
            flags = QApplication::keyboardModifiers();
            emit endScroll();
        });
    }
}

void SpinButtonEx::Click(int delta, Qt::KeyboardModifiers modifiers)
{
    emit deltaPos(delta);
    flags = modifiers;
    emit endScroll();
}

std::function<void()> SliderBar::postRun;

SliderBar::SliderBar(CVelmoraDoc& doc, QWidget* owner) : QWidget(owner, Qt::Tool), doc(doc)
{
    barFont = QFont("MS Sans Serif");
    barFont.setPointSize(8);
    setFont(barFont);
    const QFontMetrics fm(barFont);
    valueSize = QSize(fm.horizontalAdvance("-0.00000e+00"), fm.height());
    w = fm.horizontalAdvance("nnnnnn");
    u = std::max(12, style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    r = 3 * u / 2;
    t = 8 * r;
    fx = fy = 4;
    UpdateTitle();
    // Set before Rebuild, whose UpdateEnabled call reads it: a bar opened during a run starts
    // greyed.
    enabled = !doc.IsRunning();
    Rebuild();
    if (owner) {
        const QRect client = owner->geometry();
        move(client.center() - QPoint(width() / 2, height() / 2));
    }
}

SliderBar::~SliderBar()
{
    for (Slider* s : rows)
        delete s;
}

void SliderBar::UpdateTitle() { setWindowTitle(FromWindows1252(doc.GetTitle()) + " - Sliders"); }

void SliderBar::Rebuild()
{
    const std::vector<SliderDef>& defs = doc.Sliders();
    // Rows come and go only at the end, so the index each connection captured still names its own
    // row.
    while (rows.size() > defs.size()) {
        Slider* s = rows.back();
        rows.pop_back();
        delete s->tenX;
        delete s->spin;
        delete s->track;
        delete s;
    }
    while (rows.size() < defs.size()) {
        const int i = static_cast<int>(rows.size());
        auto* s = new Slider;
        s->tenX = new QCheckBox("10x", this);
        s->spin = new SpinButtonEx(this);
        s->track = new SliderEx(this);
        for (QWidget* c : std::initializer_list<QWidget*>{s->tenX, s->spin, s->track}) {
            c->setFont(barFont);
            c->setObjectName(QString::number(i));
            c->show();
        }
        connect(s->track, &QSlider::valueChanged, this, [this, i] { OnScroll(i); });
        connect(s->track, &SliderEx::endScroll, this, [this, i] { EndScroll(i, rows[i]->track->flags); });
        connect(s->spin, &SpinButtonEx::deltaPos, this, [this, i](int delta) {
            SliderEx* track = rows[i]->track;
            track->setValue(track->value() + delta);
        });
        connect(s->spin, &SpinButtonEx::endScroll, this, [this, i] { EndScroll(i, rows[i]->spin->flags); });
        connect(s->tenX, &QCheckBox::clicked, this, [this, i] { OnTenX(i); });
        rows.push_back(s);
    }
    const QFontMetrics fm(barFont);
    labelWidth = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        SetUp(static_cast<int>(i));
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(rows[i]->label));
    }
    const int L = t + 4 * fx + 2 * u + w;
    for (size_t i = 0; i < rows.size(); ++i) {
        Slider& s = *rows[i];
        const int top = static_cast<int>(i) * (fy + r);
        s.tenX->setGeometry(fx, top + fy, w, r);
        s.spin->setGeometry(w + 2 * fx, top + fy + (r - u) / 2, 2 * u, u);
        s.track->setGeometry(w + 3 * fx + 2 * u, top + fy, t, r);
        const int textTop = top + fy + (r - valueSize.height()) / 2;
        s.labelRect = QRect(L, textTop, labelWidth, valueSize.height());
        s.valueRect = QRect(L + labelWidth, textTop, valueSize.width(), valueSize.height());
    }
    // After SetUp, because it reads each row's param, which is null in a new Slider.
    UpdateEnabled();
    if (rows.empty()) {
        const int caption = std::max(18, style()->pixelMetric(QStyle::PM_TitleBarHeight));
        fit = QSize(5 * caption, caption);
    } else {
        fit = QSize(fx + L + labelWidth + valueSize.width(), fy + static_cast<int>(rows.size()) * (fy + r));
    }
    setFixedSize(fit);
    update();
}

void SliderBar::SetUp(int row)
{
    Slider& s = *rows[row];
    const SliderDef& d = doc.Sliders()[row];
    // The step is adjusted to fit a whole number of times: 0 to 1 by 0.3 gives 3.33, rounded to 3
    // steps of 0.333, so the last position is the maximum itself. A descending range comes with a
    // negative step: 10 to 0 by -1 still gives 10 steps, with s = -1.
    const double steps = std::clamp(std::round((d.maximum - d.minimum) / d.step), 1.0, 32767.0);
    s.param = d.param;
    s.x0 = d.minimum;
    s.s = (d.maximum - d.minimum) / steps;
    s.logSign = d.logarithmic ? (d.negative ? -1 : 1) : 0;
    const QString name = FromWindows1252(SymbolDisplayName(d.param));
    s.label = name + " = ";
    // The painted label names the row's controls for screen readers.
    s.track->setAccessibleName(name);
    s.spin->left->setAccessibleName(name + " step left");
    s.spin->right->setAccessibleName(name + " step right");
    s.tenX->setAccessibleName(name + " 10x");
    const QSignalBlocker block(s.track);
    s.track->setRange(0, static_cast<int>(steps));
    s.track->setPageStep(std::max(1, static_cast<int>(steps) / 10));
    s.track->setValue(PositionOf(row, d.param->param()));
    s.moved = false;
    s.tenX->setChecked(false);
}

double SliderBar::ValueAt(int row, int position) const
{
    const Slider& s = *rows[row];
    const double x = position * s.s + s.x0;
    return s.logSign ? s.logSign * std::exp(x) : x;
}

int SliderBar::PositionOf(int row, double v) const
{
    const Slider& s = *rows[row];
    const double x = s.logSign ? std::log(std::fabs(v)) : v;
    const double p = std::round((x - s.x0) / s.s);
    // A value outside the track (or without a place on it, 0 on a logarithmic row) goes to an end.
    if (std::isnan(p))
        return 0;
    // The clamp works on the double, because converting one outside int's range is undefined. With
    // x0 = 0, s = 0.1 and 20 steps, 0.34 lands on 3 and 7 on 20.
    return static_cast<int>(std::clamp(p, 0.0, static_cast<double>(s.track->maximum())));
}

QString SliderBar::ValueText(int, double v) const { return FromWindows1252(FormatNumber(v, 6)); }

void SliderBar::OnScroll(int row)
{
    rows[row]->moved = true;
    update(rows[row]->valueRect);
}

// A parameter that lies between two positions is shown exactly, not as the position's value, until
// the user moves the thumb.
double SliderBar::ShownValue(int row) const
{
    const Slider& s = *rows[row];
    return s.moved ? ValueAt(row, s.track->value()) : s.param->param();
}

void SliderBar::EndScroll(int row, Qt::KeyboardModifiers flags)
{
    Slider& s = *rows[row];
    if (!s.moved)
        return;   // the thumb stayed: its snapped value is not the parameter's
    s.moved = false;
    update(s.valueRect);
    const double v = ValueAt(row, s.track->value());
    if (v == s.param->param())
        return;
    doc.SetParam(s.param, v, false);
    // Ctrl held at the release sets the parameter without a run, so several rows can be changed
    // before one run.
    if (!(flags & Qt::ControlModifier)) {
        if (postRun) {
            postRun();
        } else if (auto* frame = qobject_cast<CMainFrame*>(parentWidget())) {
            // Queued, so the run starts after the mouse or key event has been handled; with frame
            // as the context, Qt drops the call if the frame is destroyed first.
            QMetaObject::invokeMethod(frame, [frame] { frame->RouteCommand(ID_RUN); }, Qt::QueuedConnection);
        }
    }
}

void SliderBar::OnTenX(int row)
{
    Slider& s = *rows[row];
    if (s.tenX->isChecked()) {
        const double v = s.param->param();
        const double x = s.logSign ? std::log(std::fabs(v)) : v;
        if (!std::isfinite(x)) {
            // No place for the value: the definition's range stays.
            s.tenX->setChecked(false);
            return;
        }
        // Ten times finer around the present value with the same number of positions: 0 to 2 in 20
        // steps at value 1 becomes 0.9 to 1.1 in steps of 0.01, the thumb at 10. The new range may
        // pass the definition's limits; at value 0 it runs from -0.1 to 0.1.
        s.s *= 0.1;
        s.x0 = x - s.track->maximum() * s.s * 0.5;
        // Blocked because the zoom is no scroll: OnScroll would set moved, and the row would show
        // the snapped position instead of the parameter.
        const QSignalBlocker block(s.track);
        s.track->setValue(PositionOf(row, v));
    } else {
        // x0 was shifted as well, so the range is read again from the definition rather than
        // scaled back.
        SetUp(row);
    }
    update(s.valueRect);
}

void SliderBar::OnParamChanged(symbol* param)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i]->param != param)
            continue;
        const QSignalBlocker block(rows[i]->track);
        rows[i]->track->setValue(PositionOf(static_cast<int>(i), param->param()));
        rows[i]->moved = false;
        update(rows[i]->valueRect);
    }
}

void SliderBar::EnableSliders(bool on)
{
    enabled = on;
    UpdateEnabled();
}

void SliderBar::UpdateEnabled()
{
    for (Slider* s : rows) {
        // A parameter without a default in the document, or one that does not apply to the method,
        // stays grey even when the bar is enabled.
        const CVelmoraDoc::ParamDefault* p = doc.FindParameterDefault(s->param->name);
        const bool on = enabled && p && doc.AppliesToMethod(*p);
        if (on == s->enabled && s->track->isEnabled() == on)
            continue;
        s->enabled = on;
        s->tenX->setEnabled(on);
        s->spin->setEnabled(on);
        s->track->setEnabled(on);
        update(s->labelRect.united(s->valueRect));
    }
}

void SliderBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(192, 192, 192));
    p.setFont(barFont);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Slider& s = *rows[i];
        p.setPen(s.enabled ? QColor(0, 0, 0) : QColor(128, 128, 128));
        p.drawText(s.labelRect, Qt::AlignLeft | Qt::AlignVCenter, s.label);
        p.drawText(s.valueRect, Qt::AlignLeft | Qt::AlignVCenter,
                   ValueText(static_cast<int>(i), ShownValue(static_cast<int>(i))));
    }
}

void SliderBar::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (!defineSliders)
        return;
    // A row's strip is its gap plus its height: with fy = 4 and r = 24, y = 60 gives 60 / 28 = 2.
    // The result is held to the last row, or to 0 when there are no rows.
    const int row = static_cast<int>(e->position().y()) / (fy + r);
    defineSliders(std::min(row, std::max(0, RowCount() - 1)));
}

void SliderBar::closeEvent(QCloseEvent* e)
{
    QWidget::closeEvent(e);
    if (onClosed) {
        // The owner deletes the bar later; the hook must not run twice.
        std::function<void()> closed = std::move(onClosed);
        // A moved-from std::function may still hold something, so it is emptied explicitly; the
        // local one keeps the callable alive while it runs.
        onClosed = nullptr;
        closed();
    }
}
