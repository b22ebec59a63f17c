// The sliders window: one row per slider definition with a "10x" box, a spin button, a track,
// the parameter's name and its present value. Releasing a slider sets the parameter and runs.
#pragma once

#include <QSlider>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/doc/velmoradoc.h"

class QCheckBox;
class QToolButton;

// A track bar that keeps the modifiers of its last release and says when a scroll ends: the
// release of the thumb or of a track click, or a key.
class SliderEx : public QSlider {
    Q_OBJECT
public:
    explicit SliderEx(QWidget* parent);
    Qt::KeyboardModifiers flags;

signals:
    void endScroll();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// A horizontal spin button: its right arrow moves the track one step right, the left one left.
class SpinButtonEx : public QWidget {
    Q_OBJECT
public:
    explicit SpinButtonEx(QWidget* parent);
    // One arrow clicked with those modifiers, as the mouse does it.
    void Click(int delta, Qt::KeyboardModifiers modifiers);
    Qt::KeyboardModifiers flags;
    QToolButton* left;
    QToolButton* right;

signals:
    void deltaPos(int delta);
    void endScroll();
};

class SliderBar : public QWidget {
    Q_OBJECT
public:
    // One row: its controls, the definition's parameter, minimum x0 and step s of the track
    // (position p stands for x = x0 + p * s), and the log sign (0 linear, +1, -1).
    struct Slider {
        QCheckBox* tenX = nullptr;
        SpinButtonEx* spin = nullptr;
        SliderEx* track = nullptr;
        QString label;
        QRect labelRect, valueRect;
        symbol* param = nullptr;
        double x0 = 0;
        double s = 1;
        int logSign = 0;
        bool enabled = true;
        bool moved = false;   // the track moved since the last end of a scroll
    };

    SliderBar(CVelmoraDoc& doc, QWidget* owner);
    ~SliderBar() override;

    void UpdateTitle();
    // Rows to match the definitions, laid out, the window sized to fit.
    void Rebuild();
    void EnableSliders(bool on);
    void UpdateEnabled();
    // The row of that parameter moves to its value.
    void OnParamChanged(symbol* param);

    int RowCount() const { return static_cast<int>(rows.size()); }
    const Slider& Row(int i) const { return *rows[i]; }
    // The value a track position stands for, and the position of a value (in the track's range).
    double ValueAt(int row, int position) const;
    int PositionOf(int row, double v) const;
    // The end of a scroll of row i with the recorded modifiers: sets the parameter only when
    // the track moved, so a click that leaves the thumb in place keeps the present value.
    void EndScroll(int row, Qt::KeyboardModifiers flags);
    // The value row i shows: the scrolled one while its track moves, else the parameter's.
    double ShownValue(int row) const;
    // The "10x" box of row i changed.
    void OnTenX(int row);
    QSize FitSize() const { return fit; }

    // Queues the Run command to the main frame; tests count it.
    static std::function<void()> postRun;
    // Opens the slider definitions at a row (the document's Define Sliders).
    std::function<void(int row)> defineSliders;
    // The user closed the bar: the document remembers its place and forgets it.
    std::function<void()> onClosed;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void SetUp(int row);
    void OnScroll(int row);
    QString ValueText(int row, double v) const;

    CVelmoraDoc& doc;
    QFont barFont;
    std::vector<Slider*> rows;
    bool enabled = true;
    int fx = 4, fy = 4, u = 16, r = 24, t = 192, w = 40;
    QSize valueSize;
    int labelWidth = 0;
    QSize fit;
};
