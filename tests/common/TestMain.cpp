#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <memory>

// Each test binary links the Qt application class it needs; a weak factory lets GUI test binaries
// provide a QApplication or QGuiApplication while core tests run without one.
std::unique_ptr<QCoreApplication> MakeTestApplication(int& argc, char** argv) __attribute__((weak));

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QCoreApplication> app;
    if (MakeTestApplication)
        app = MakeTestApplication(argc, argv);
    return RUN_ALL_TESTS();
}
