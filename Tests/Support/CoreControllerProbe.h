#pragma once

#include "Controller/CoreController.h"

#include <memory>

// What the tests look at and set inside the controller, which the screens and the command line
// reach only through its operations: the engine, the port watcher and the kept images.
struct CoreControllerProbe
{
    static std::unique_ptr<UpdateController>&
    engine(CoreController& controller = *CoreController::getInstance())
    {
        return controller.m_pUpdateController;
    }
    static std::shared_ptr<MidiDeviceManager>&
    ports(CoreController& controller = *CoreController::getInstance())
    {
        return controller.m_pMidiDeviceManager;
    }
    static std::unique_ptr<KeptImage>& keptImages(CoreController& controller = *CoreController::getInstance())
    {
        return controller.m_pKeptImages;
    }
};
