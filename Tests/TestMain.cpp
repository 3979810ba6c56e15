#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "Shell/BareXServer.h"
#include "Support/TempFolder.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <exception>
#include <iostream>

namespace
{
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// What the framework sets up for an application but not for a test process: thread support, and
// an error handler that lets a request about another process's window, gone meanwhile, fail
// quietly. Without it Xlib ends the test when a parallel test closes a window at that moment.
void prepareXlibAsForAnApplication()
{
    XInitThreads();
    XSetErrorHandler(ignoreXError);
}
} // namespace

// Every test process works in a temporary folder of its own, with HOME inside it, so nothing
// touches the real user's files and parallel processes never meet.
int main(int argc, char** argv)
{
    juce::File home;
    try
    {
        home = uniqueTempFolder("home");
    }
    catch (const std::exception& problem)
    {
        std::cerr << problem.what() << std::endl;
        return 2;
    }
    ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("XDG_STATE_HOME");

    ::testing::InitGoogleTest(&argc, argv);
    prepareXlibAsForAnApplication();
    Stompdeck::createWindowManagerAtoms();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    removeTestTempRoot();
    return result;
}
