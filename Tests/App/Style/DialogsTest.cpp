/*
 * Checks what the application's boxes leave in the log and how the framework's own boxes are
 * closed from code. The first test sends each box through both the blocking and the non-blocking
 * call and compares the captured log lines. The second opens two native boxes at once and closes
 * them one by one by title. Answers to non-blocking boxes arrive through the message loop, so the
 * tests pump it until the callback has run.
 */
#include "Style/Dialogs.h"

#include "Support/CapturedLogger.h"
#include "Support/MessageLoop.h"
#include "Support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace
{
Stompdeck::DialogBox boxOf(const juce::String& title, const juce::String& text)
{
    Stompdeck::DialogBox box;
    box.title = title;
    box.text = text;
    return box;
}

// A failure's box leaves its text in the log, without the note that points to the log.
TEST(Dialogs, FailureBoxesWriteTheirTextToTheLog)
{
    const struct
    {
        const char* title;
        juce::String text;
        // The expected log line, in which a line break of the text becomes " / "; empty for a box
        // that must not be logged.
        const char* line;
    } cases[] = {
        {"Error", Stompdeck::withLogFileNote("Failed to import file!"),
         "Box \"Error\": Failed to import file!"},
        {"Warning",
         Stompdeck::withLogFileNote("Upgrade failure\nThe pedal was disconnected at packet 3 of 9."),
         "Box \"Warning\": Upgrade failure / The pedal was disconnected at packet 3 of 9."},
        {"Congratulations", "Upgrade successfully", ""},
        {"Tips", "Send pattern successfully!", ""},
    };
    ScriptedDialogs dialogs;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        // A new logger for each case, so lines from an earlier box aren't counted.
        CapturedLogger log;
        const auto box = boxOf(c.title, c.text);
        EXPECT_EQ(Stompdeck::Dialogs::logLineFor(box), c.line);
        Stompdeck::Dialogs::get().show(box);
        bool answered = false;
        Stompdeck::Dialogs::get().showAsync(box, [&](const Stompdeck::DialogAnswer&) { answered = true; });
        ASSERT_TRUE(pumpUntil([&] { return answered; }));
        // The box is shown twice, by show and by showAsync, and each must log it once; so a
        // failure gives two equal lines and other boxes none.
        const auto expected =
            juce::String(c.line).isEmpty() ? juce::StringArray() : juce::StringArray(c.line, c.line);
        EXPECT_EQ(log.getLines(), expected);
    }
}

// The framework's box shown without blocking closes by its title, answered with its last button.
TEST(Dialogs, NativeBoxShownWithoutBlockingClosesByItsTitle)
{
    Stompdeck::NativeDialogs native;
    auto box = boxOf("Stop the update?", "The pedal will stay in its boot loader.");
    box.buttons = {{"Stop the update", 1}, {"Continue", 0}};
    // -1 is the result of neither button, so it marks a box that hasn't been answered yet.
    int stop = -1, other = -1;
    native.showAsync(box, [&](const Stompdeck::DialogAnswer& a) { stop = a.result; });
    native.showAsync(boxOf("Tips", "Another box"),
                     [&](const Stompdeck::DialogAnswer& a) { other = a.result; });
    ASSERT_NE(juce::Component::getCurrentlyModalComponent(), nullptr);

    native.closeAsync("Stop the update?");
    ASSERT_TRUE(pumpUntil([&] { return stop != -1; }));
    EXPECT_EQ(stop, 0) << "the safe answer";
    EXPECT_EQ(other, -1) << "a box of another title stays";
    native.closeAsync("Tips");
    ASSERT_TRUE(pumpUntil([&] { return other != -1; }));
    // Waits until no box is modal any more, so that none is left over for a later test.
    EXPECT_TRUE(pumpUntil([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
}
} // namespace
