#include "Midi/PedalIdentity.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace
{
// "1-1.2": a bus number, a dash, port numbers joined by dots. A root hub ("usb1") is not a pedal.
bool isUsbDeviceName(const juce::String& name)
{
    const int dash = name.indexOfChar('-');
    if (dash <= 0)
        return false;
    const auto bus = name.substring(0, dash);
    const auto ports = name.substring(dash + 1);
    return bus.containsOnly("0123456789") && ports.isNotEmpty() && ports.containsOnly("0123456789.") &&
           !ports.startsWithChar('.') && !ports.endsWithChar('.') && !ports.contains("..");
}

// sysfs reports every attribute as a page long: only the first 256 bytes are read.
juce::String readLine(const juce::File& file)
{
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return {};
    char bytes[257] = {};
    const auto got = in.read(bytes, 257);
    if (got <= 0 || got > 256)
        return {};
    return PedalIdentity::textFromBytes(bytes, static_cast<int>(got))
        .upToFirstOccurrenceOf("\n", false, false)
        .trim();
}

// Only printable ASCII survives from the device's own strings: they are outside bytes.
juce::String printable(const juce::String& text)
{
    juce::String result;
    for (const auto c : text)
        if (c > 0x20 && c < 0x7f && c != '#')
            result += juce::String::charToString(c);
    return result.substring(0, 64);
}
} // namespace

PedalIdentity PedalIdentity::usb(const juce::String& location, const juce::String& serial)
{
    return {location.startsWith(usbPrefix) ? location : usbPrefix + location, serial};
}

PedalIdentity PedalIdentity::softwarePort(const juce::String& owner, const juce::String& portName)
{
    return {portPrefix + owner + "/" + portName, {}};
}

bool PedalIdentity::isSamePedalAs(const PedalIdentity& other) const
{
    // By the place alone: a boot loader may give another serial string, or none.
    return isLasting() && location == other.location;
}

juce::String PedalIdentity::toString() const
{
    return serial.isEmpty() ? location : location + "#" + serial;
}

bool PedalIdentity::isNamedBy(const juce::String& text) const
{
    return isKnown() && text.isNotEmpty() && (text == toString() || text == location);
}

juce::String PedalIdentity::toFileName() const
{
    juce::String name;
    for (const auto c : toString())
        name += juce::CharacterFunctions::isLetterOrDigit(c) || c == '.' || c == '-'
                    ? juce::String::charToString(c)
                    : juce::String("_");
    return name;
}

PedalIdentity PedalIdentity::fromSysfs(const juce::File& root, int card)
{
    if (card < 0)
        return {};
    const auto link = root.getChildFile("class/sound/card" + juce::String(card) + "/device");
    // The link's target is the interface ("1-1.2:1.0"), its parent the device ("1-1.2"). The card
    // folder is itself a link, so only the real path resolves the relative target.
    char real[PATH_MAX];
    if (::realpath(link.getFullPathName().toRawUTF8(), real) == nullptr)
        return {};
    const juce::File interfaceFolder(juce::String::fromUTF8(real));
    if (!interfaceFolder.isDirectory())
        return {};
    const auto device = interfaceFolder.getParentDirectory();
    return fromUsbTexts(interfaceFolder.getFileName(), device.getFileName(),
                        readLine(device.getChildFile("busnum")), readLine(device.getChildFile("devpath")),
                        readLine(device.getChildFile("serial")));
}

juce::String PedalIdentity::textFromBytes(const char* bytes, int size)
{
    if (size <= 0)
        return {};
    if (juce::CharPointer_UTF8::isValidString(bytes, size))
        return juce::String::fromUTF8(bytes, size);
    std::string ascii;
    for (int i = 0; i < size && bytes[i] != 0; ++i)
        if (static_cast<unsigned char>(bytes[i]) < 0x80)
            ascii += bytes[i];
    return juce::String(ascii);
}

PedalIdentity PedalIdentity::fromUsbTexts(const juce::String& interfaceName, const juce::String& deviceName,
                                          const juce::String& busnum, const juce::String& devpath,
                                          const juce::String& serial)
{
    if (!interfaceName.containsChar(':') || !isUsbDeviceName(deviceName))
        return {};
    auto name = deviceName;
    // busnum and devpath say the same as the folder's name where the kernel writes them.
    const auto bus = busnum.trim();
    const auto path = devpath.trim();
    if (bus.length() <= 3 && path.length() <= 32 && isUsbDeviceName(bus + "-" + path))
        name = juce::String(bus.getIntValue()) + "-" + path;
    return usb(name, printable(serial.upToFirstOccurrenceOf("\n", false, false)));
}
