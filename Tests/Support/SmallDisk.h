#pragma once

#include "Support/TempFolder.h"

#include <sys/mount.h>

// A 64 KB file system of its own, so that a full disk is real; not mounted where mounting is not
// allowed (not root), and the test using it skips.
struct SmallDisk
{
    juce::File folder = uniqueTempFolder("small-disk");
    bool mounted = ::mount("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=64k") == 0;

    SmallDisk() = default;
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk()
    {
        if (mounted)
            ::umount2(folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    }
};
