#pragma once

#include <juce_core/juce_core.h>

// Who a pedal is, beyond its model's name, which two pedals of one model share. For a USB pedal:
// its place on the bus ("usb-<bus>-<port path>", e.g. "usb-1-1.2"), which it keeps when it restarts
// into its boot loader and back in the same socket, and its serial string when it has one. For a
// software port: its owner and port name, which say nothing across a restart.
struct PedalIdentity
{
    juce::String location; // "usb-1-1.2", or "port:<owner>/<port name>"
    juce::String serial;   // the USB serial string; empty when there is none

    static constexpr const char* usbPrefix = "usb-";
    static constexpr const char* portPrefix = "port:";

    static PedalIdentity usb(const juce::String& location, const juce::String& serial = {});
    static PedalIdentity softwarePort(const juce::String& owner, const juce::String& portName);

    bool isKnown() const { return location.isNotEmpty(); }
    // Whether it still names the pedal after a restart: a place on the bus does, a port name not.
    bool isLasting() const { return location.startsWith(usbPrefix); }
    // The same pedal: the same place on the bus, whatever the serial strings say (a boot loader
    // may report another one, or none). Identities that do not last are never the same pedal.
    bool isSamePedalAs(const PedalIdentity& other) const;
    // The text the command line shows as "id" and accepts for --pedal: the location, then
    // "#<serial>" when there is one.
    juce::String toString() const;
    // Whether text names this pedal: its whole text, or its location alone.
    bool isNamedBy(const juce::String& text) const;
    // Safe as a file name: the kept image is one per pedal.
    juce::String toFileName() const;

    bool operator==(const PedalIdentity& other) const
    {
        return location == other.location && serial == other.serial;
    }
    bool operator!=(const PedalIdentity& other) const { return !(*this == other); }

    // The USB device behind sound card `card` in the sysfs tree under root ("/sys" on a real
    // machine): class/sound/card<N>/device is the USB interface, whose parent folder is the
    // device ("<bus>-<port path>", with busnum, devpath and serial files). Unknown when the card
    // is not a USB one or the tree cannot be read.
    static PedalIdentity fromSysfs(const juce::File& root, int card);
    // Bytes read from sysfs as a text: valid UTF-8 as it is, anything else by its ASCII bytes alone
    // (the framework's text assumes valid UTF-8 and reads past the end of anything else).
    static juce::String textFromBytes(const char* bytes, int size);
    // The rule over what fromSysfs read: the interface's and the device's folder names and the
    // device's busnum, devpath and serial files (empty when missing).
    static PedalIdentity fromUsbTexts(const juce::String& interfaceName, const juce::String& deviceName,
                                      const juce::String& busnum, const juce::String& devpath,
                                      const juce::String& serial);
};
