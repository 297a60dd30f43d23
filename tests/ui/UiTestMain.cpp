#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// Qt's own thread pool (image work while drawing and saving screenshots)
// synchronises through futexes that ThreadSanitizer cannot see, so the heap
// calls made inside Qt's libraries, and inside GLib's, whose event loop each
// of those threads runs, are left out of its reports; races in our own code
// are still found. Read only by ThreadSanitizer builds.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so.6\ncalled_from_lib:libQt6Gui.so.6\ncalled_from_lib:libglib-2.0.so.0\n";
}

// The window and page tests run without a display, on Qt's offscreen platform.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
