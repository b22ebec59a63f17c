// Answering a modal dialog that a command is about to open: the function runs on it once the
// dialog's own loop has started, and must close it (a dialog still open is cancelled).
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

template <class D> void WhenModal(std::function<void(D*)> answer, int* seen = nullptr)
{
    QTimer::singleShot(0, [answer, seen] {
        QWidget* w = QApplication::activeModalWidget();
        D* d = qobject_cast<D*>(w);
        EXPECT_NE(d, nullptr) << "no such dialog open";
        if (d) {
            if (seen)
                ++*seen;
            answer(d);
        }
        if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget()); open && open == w)
            open->reject();
    });
}
