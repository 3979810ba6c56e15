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

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. The framework's own
// check lets overlong forms through, and its strings then count their bytes wrongly and write
// past their end.
bool isStrictUtf8(const unsigned char* p, int size)
{
    for (int i = 0; i < size;)
    {
        const unsigned c = p[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        int more = 0;
        unsigned low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            more = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            more = 2, low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
        else if (c >= 0xF0 && c <= 0xF4)
            more = 3, low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
        else
            return false;
        if (size - i <= more || p[i + 1] < low || p[i + 1] > high)
            return false;
        for (int k = 2; k <= more; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        i += more + 1;
    }
    return true;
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
    // A serial is the device's own string: bytes that are not UTF-8 say nothing to go by.
    if (size <= 0 || !isStrictUtf8(reinterpret_cast<const unsigned char*>(bytes), size))
        return {};
    return juce::String::fromUTF8(bytes, size);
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
