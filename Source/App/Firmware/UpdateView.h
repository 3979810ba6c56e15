#pragma once

#include "Catalogue/StompdeckConstants.h"
#include "Firmware/UpdateOutcome.h"

#include <optional>

// A firmware update as the screens and the command line see it: made on the message thread from
// the engine by the controller (CoreController::getUpdateView), which tells every Listener there
// when it changes. Nothing here reaches the engine.
struct UpdateView
{
    Stompdeck::FirmwareUpdateStatus status = Stompdeck::FirmwareUpdateStatus::Idle;
    bool running = false;
    UpdateOutcome::Stage stage = UpdateOutcome::Stage::idle;
    int packet = 0; // packet k (1-based: the one in flight or last sent) of total
    int total = 0;
    std::optional<double> secondsLeft; // from the rate measured in this update; none before two packets
    float progress = 0.0f;             // the engine's share done, 0 to 1, for a bar
    // A packet that writes firmware went out: stopping now leaves the pedal in its boot loader.
    bool wroteFirmware = false;
    // How the running update stands, or how the last one ended.
    UpdateOutcome outcome;

    // "Writing the new firmware: packet 4 of 8, about 12 s left".
    juce::String text() const;
    // Whether anything shown differs: the seconds left count in whole seconds.
    bool differsFrom(const UpdateView& other) const;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void updateViewChanged(const UpdateView& view) = 0;
    };
};
