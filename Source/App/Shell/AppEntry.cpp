#include "Catalogue/ModelFolders.h"
#include "Catalogue/ModelLoading.h"
#include "Shell/BareXServer.h"
#include "Shell/CommandLine.h"
#include "Shell/Main.h"

#include <iostream>

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StompdeckApplication();
}

namespace
{
juce::StringArray knownModels()
{
    juce::Array<Device*> devices;
    Stompdeck::loadDevices(Stompdeck::ModelFolders::searchFolders(), devices);
    juce::StringArray names;
    for (auto* device : devices)
    {
        names.addIfNotAlreadyThere(device->devicename);
        delete device;
    }
    return names;
}
} // namespace

int main(int argc, char* argv[])
{
    // The command line is answered before anything opens a display, so it works without one.
    Stompdeck::CommandLine::Request request;
    if (const int status =
            Stompdeck::CommandLine::handle(juce::ArgumentList(argc, argv), knownModels, request);
        status >= 0)
        return status;

    // The framework opens its display while it initialises, before the application exists; without
    // one it would crash there.
    if (!Stompdeck::createWindowManagerAtoms())
    {
        std::cerr << Stompdeck::describeMissingDisplay() << std::endl;
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
