// Dialog tests: an in-memory settings store and message boxes recorded with their answers.
#pragma once

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/widgets/msgbox.h"
#include "platform/core/settings.h"

// Gives each test its own settings and replaces message boxes with a recorder that returns a
// preset answer. The handler captures the fixture and the settings point into it, so both are
// unhooked in TearDown; a derived class that overrides either method must call this one.
class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUserSettings(&store);
        SetMessageBoxHandler([this](const std::string& text, unsigned) {
            messages.push_back(text);
            return answer;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(nullptr);
        SetUserSettings(nullptr);
    }
    template <class T> static T* Child(QWidget* w, int id)
    {
        T* c = w->findChild<T*>(QString::number(id));
        EXPECT_NE(c, nullptr) << "control " << id;
        return c;
    }

    MemorySettingsStore store;
    std::vector<std::string> messages;
    int answer = IDOK;
};
