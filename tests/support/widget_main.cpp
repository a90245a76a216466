// Runs the widget tests inside one QApplication, in the look the program uses. Without a platform
// chosen in the environment they run on the offscreen platform with one 1024 × 768 screen, so a
// single test can be started directly.
#include "widgets/controls/ClassicLook.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" CUBISCOPE_OFFSCREEN_CONFIG);
    // Settings that Qt's own dialogs write (last folder, history) go to a folder of this run, so
    // no run sees another's and the user's own stay untouched.
    const QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // A desktop session has a runtime folder of its own; without one Qt warns on every start.
    const QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QApplication app(argc, argv);
    cubiscope::applyClassicLook(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
