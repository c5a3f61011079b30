// A fixture base: an editor control filling a window of its own, shown and
// active, for tests that drive it as a person would.
#pragma once

#include "documents/uSynEditControl.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

class ShownEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&host);
        editor = new TSynEditControl(&host);
        layout->addWidget(editor);
        host.resize(640, 400);
        host.show();
        QApplication::setActiveWindow(&host);
    }

    QWidget host;
    TSynEditControl* editor = nullptr;
};
