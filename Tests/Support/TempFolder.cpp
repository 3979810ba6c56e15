/*
 * Creates temporary folders for the test process, all under one root made on first use. The root
 * is shared by all threads behind a lock, and an empty File means that it does not exist yet.
 */
#include "Support/TempFolder.h"

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>

namespace
{
std::mutex rootLock;
juce::File root; // guarded by rootLock

// mkdtemp picks a name no other process holds and creates it in one step.
juce::File makeUniqueFolder(const juce::String& pattern)
{
    // mkdtemp overwrites the six X characters in place, so it needs this writable string.
    std::string path = (pattern + "-XXXXXX").toStdString();
    if (::mkdtemp(path.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder like " + path);
    return juce::File(juce::String(path));
}
} // namespace

juce::File testTempRoot()
{
    // Covers both the check and the creation, so two threads cannot make two roots.
    const std::lock_guard<std::mutex> guard(rootLock);
    if (root == juce::File())
        root = makeUniqueFolder("/tmp/stompdeck-test");
    return root;
}

juce::File uniqueTempFolder(const juce::String& prefix)
{
    return makeUniqueFolder(testTempRoot().getChildFile(prefix).getFullPathName());
}

void removeTestTempRoot()
{
    const std::lock_guard<std::mutex> guard(rootLock);
    if (root != juce::File())
        root.deleteRecursively();
    // Back to the unmade state: a later testTempRoot call makes a new root.
    root = juce::File();
}
