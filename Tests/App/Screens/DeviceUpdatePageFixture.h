#pragma once

#include "Support/FirmwareImage.h"
#include "Support/CoreControllerProbe.h"
#include "Support/ScreenFixture.h"

#include "Firmware/UpdateController.h"
#include "Style/Dialogs.h"

using FirmwareImage::Packets;

// The UPDATE page through the real screens, engine and simulated pedals.
class DeviceUpdatePage : public ScreenFixture
{
protected:
    juce::TemporaryFile image{".syx"};

    // A .syx image of packets (type, sub type) addressed to the model.
    juce::File writeImage(const juce::String& modelName, const Packets& packets)
    {
        const auto bytes = FirmwareImage::build(*model(modelName), packets);
        image.getFile().replaceWithData(bytes.getData(), bytes.getSize());
        expectImage(bytes);
        return image.getFile();
    }

    // Opens the first tile and shows the UPDATE page.
    void openUpdatePage()
    {
        ASSERT_TRUE(openDevicePage());
        if (!page().update.isVisible())
            click(page().menu.update);
        ASSERT_TRUE(page().update.isVisible());
    }

    // Pumps until the final box (the given count of boxes), noting whether the progress window ran and the
    // progress seen.
    struct Run
    {
        bool windowRan = false;
        float highest = 0.0f;
    };
    Run followUpdate(int timeoutMs, size_t boxes = 1)
    {
        Run run;
        pumpUntil(
            [&]
            {
                run.windowRan = run.windowRan || main->isProgressWindowRunning();
                run.highest =
                    juce::jmax(run.highest, CoreController::getInstance()->getUpdateView().progress);
                return dialogs.boxes.size() >= boxes;
            },
            timeoutMs);
        return run;
    }

    // The final boxes as dialogs.shown() lists them.
    static juce::String successBox(const juce::String& version)
    {
        UpdateOutcome outcome;
        outcome.version = version;
        return "Congratulations|" + outcome.successText();
    }
    // The box of a file update that left the pedal on the version it had before.
    static juce::String sameVersionBox(const juce::String& version)
    {
        UpdateOutcome outcome;
        outcome.version = version;
        outcome.versionBefore = version;
        return "Warning|" + outcome.successText();
    }
    // The failure box for how the engine says the last update ended.
    static juce::String failureBox()
    {
        return "Warning|" + Stompdeck::withLogFileNote("Upgrade failure\n" + outcome().failureText());
    }
    static UpdateOutcome outcome() { return CoreControllerProbe::engine()->getOutcome(); }

    static juce::AlertWindow* progressWindow()
    {
        auto* modal = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
        return modal != nullptr && modal->getName() == "Bootloader Mode..." ? modal : nullptr;
    }
};
