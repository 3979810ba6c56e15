/*
 * Works out where the program's config, log and kept images belong and moves files from their
 * former places there. placesFor depends only on the lookup and home folder it is given; places
 * calls it with the real environment. moveFromOldPlaces then hands each candidate to moveFile, and
 * the two share one list that gains a line for each finished move.
 */
#include "Log/UserFolders.h"
#include "Log/Common.h"

namespace Stompdeck::UserFolders
{
namespace
{
juce::File baseFolder(const Environment& environment, const char* variable, const juce::File& fallback)
{
    // Relative values are invalid and ignored, as the base directory rules say.
    const auto value = environment(variable);
    // An unset variable gives empty text, which is no absolute path, so it takes the fallback just
    // as a relative value does.
    return juce::File::isAbsolutePath(value) ? juce::File(value) : fallback;
}

bool moveFile(const juce::File& from, const juce::File& to, juce::StringArray& lines)
{
    // An existing target wins and the old file stays where it is, so running this again cannot
    // overwrite newer data. The parent folder has to exist before a rename into it can work.
    if (!from.existsAsFile() || to.exists() || !to.getParentDirectory().createDirectory())
        return false;
    // A rename within one file system, else a copy and delete.
    if (!from.moveFileTo(to) && !(from.copyFileTo(to) && from.deleteFile()))
        return false;
    lines.add("moved " + from.getFullPathName() + " to " + to.getFullPathName() + ".");
    return true;
}
} // namespace

Places placesFor(const Environment& environment, const juce::File& home)
{
    Places places;
    places.config =
        baseFolder(environment, "XDG_CONFIG_HOME", home.getChildFile(".config")).getChildFile("Stompdeck");
    places.state = baseFolder(environment, "XDG_STATE_HOME", home.getChildFile(".local/state"))
                       .getChildFile("Stompdeck");
    places.log = places.state.getChildFile(Log::fileName);
    places.keptImages = places.state;
    // The framework's log folder, which reads ~/.config whatever the variable says.
    places.oldLog = home.getChildFile(".config/stompdeck.log");
    places.oldKeptImages =
        baseFolder(environment, "XDG_CACHE_HOME", home.getChildFile(".cache")).getChildFile("Stompdeck");
    return places;
}

Places places()
{
    return placesFor([](const char* name) { return juce::SystemStats::getEnvironmentVariable(name, {}); },
                     juce::File::getSpecialLocation(juce::File::userHomeDirectory));
}

juce::StringArray moveFromOldPlaces(const Places& places)
{
    juce::StringArray lines;
    moveFile(places.oldLog, places.log, lines);
    // With XDG_CACHE_HOME and XDG_STATE_HOME set to one path both folders are the same, and there
    // is nothing to move.
    if (places.oldKeptImages.isDirectory() && places.oldKeptImages != places.keptImages)
    {
        for (const auto& entry : juce::RangedDirectoryIterator(places.oldKeptImages, false, "*.syx;*.json",
                                                               juce::File::findFiles))
            moveFile(entry.getFile(), places.keptImages.getChildFile(entry.getFile().getFileName()), lines);
        // Only an empty folder goes.
        places.oldKeptImages.deleteFile();
    }
    return lines;
}
} // namespace Stompdeck::UserFolders
