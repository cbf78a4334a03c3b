#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/QuorvelApp.h"

// The program's application object, as the executable has it, named as the executable is.
CQuorvelApp theApp;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings go to a directory of this run, never the user's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
