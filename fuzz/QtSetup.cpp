#include "QtSetup.h"

#include <QGuiApplication>
#include <QImageReader>

#include <cstdlib>

namespace fm::fuzz {

void StartGuiApplication()
{
    static int argc = 1;
    static char name[] = "farbmesser-fuzz";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Decoders warn on damaged data; the fuzzer's output stays readable without them.
    setenv("QT_LOGGING_RULES", "*=false", 1);
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

} // namespace fm::fuzz
