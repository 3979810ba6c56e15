#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "Shell/BareXServer.h"

#include <cstdlib>

// Every test runs with HOME in a fresh temporary folder, so nothing touches the real user's files.
int main(int argc, char** argv)
{
    char pattern[] = "/tmp/stompdeck-test-home-XXXXXX";
    const char* home = ::mkdtemp(pattern);
    if (home == nullptr)
        return 2;
    ::setenv("HOME", home, 1);
    ::unsetenv("XDG_CONFIG_HOME");

    ::testing::InitGoogleTest(&argc, argv);
    Stompdeck::createWindowManagerAtoms();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    juce::File(home).deleteRecursively();
    return result;
}
