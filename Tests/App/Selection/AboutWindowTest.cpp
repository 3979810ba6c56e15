/*
 * Checks the About box at two levels: its content component alone, and the real window, which is
 * skipped when there is no display. The component tests find children by name and compare their
 * texts, link, hook and bounds with expected values. The window test opens the dialog modally or
 * directly, sends escape or clicks the close button, and pumps the message loop until the window
 * has deleted itself. Rows that need a component or window build their own, so a failure in one
 * leaves little behind for the next.
 */
#include "Selection/AboutWindow.h"

#include "Catalogue/StompdeckConstants.h"
#include "Style/DialogLookAndFeel.h"
#include "Support/MessageLoop.h"
#include "Support/ScriptedDialogs.h"

#include <gtest/gtest.h>

namespace
{
using Stompdeck::AboutComponent;
using Stompdeck::AboutWindow;

// A headless run has no primary display, so a test that opens a real window asks this first and
// skips instead of failing.
bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// Searches direct children only and returns the first match, or null, so callers check the result
// before using it.
juce::Component* childNamed(juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return child;
    return nullptr;
}
} // namespace

TEST(AboutComponent, BuildDateIsDayMonthAbbreviationAndYearWithoutLeadingZero)
{
    struct Row
    {
        int year, month, day; // month counted from 0, as juce::Time does
        const char* expected;
    };
    // The rows cover a one-digit day, which prints as 1 and not 01, the first and last months (0
    // and 11), and the last day of a month.
    const Row rows[] = {
        {2025, 10, 26, "26 Nov 2025"},
        {2027, 0, 1, "1 Jan 2027"},
        {2026, 4, 31, "31 May 2026"},
        {2030, 11, 9, "9 Dec 2030"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.expected);
        // Noon keeps the date clear of midnight, where a clock change could move it to a
        // neighbouring day.
        const juce::Time date(row.year, row.month, row.day, 12, 0);
        EXPECT_EQ(AboutComponent::formatBuildDate(date), juce::String(row.expected));
    }
}

TEST(AboutComponent, ShowsVersionBuildDateCopyrightAndALinkWithoutTooltip)
{
    const juce::URL site("https://example.com/about");
    AboutComponent about(site);
    const auto built = juce::Time::getCompilationDate();

    auto* version = dynamic_cast<juce::Label*>(childNamed(about, "version"));
    auto* copyright = dynamic_cast<juce::Label*>(childNamed(about, "copyright"));
    auto* link = dynamic_cast<juce::HyperlinkButton*>(childNamed(about, "About Us"));
    ASSERT_NE(version, nullptr);
    ASSERT_NE(copyright, nullptr);
    ASSERT_NE(link, nullptr);

    EXPECT_EQ(version->getText(),
              "v" + Stompdeck::appVersion + "\nBuild date: " + AboutComponent::formatBuildDate(built));
    EXPECT_EQ(copyright->getText(), juce::String(juce::CharPointer_UTF8("Copyright \xc2\xa9 ")) +
                                        juce::String(built.getYear()) + " Aldmere.");
    auto* licence = dynamic_cast<juce::Label*>(childNamed(about, "licence"));
    ASSERT_NE(licence, nullptr);
    EXPECT_EQ(licence->getText(), "Free software under the GNU General Public License, version 3 or later.");
    EXPECT_EQ(link->getURL().toString(false), site.toString(false));
    // The HyperlinkButton constructor that takes a URL also sets it as the tooltip, so it has to
    // be cleared afterwards.
    EXPECT_TRUE(link->getTooltip().isEmpty()) << link->getTooltip();
}

// "About Us" opens the maker's address without a shell, and only a safe one.
TEST(AboutComponent, AboutUsOpensOnlyASafeAddressThroughTheLauncher)
{
    ScriptedDialogs dialogs;
    const std::pair<const char*, bool> cases[] = {
        {"http://example.com/about", false},
        {"https://example.com/$(reboot)", false},
        {"https://example.com/about", true},
    };
    for (const auto& [site, shown] : cases)
    {
        SCOPED_TRACE(site);
        dialogs.openedLinks.clear();
        // The braces matter: with parentheses this would declare a function taking a juce::URL
        // named site.
        AboutComponent about{juce::URL(site)};
        auto* link = dynamic_cast<juce::Button*>(childNamed(about, "About Us"));
        ASSERT_NE(link, nullptr);
        ASSERT_EQ(link->isVisible(), shown);
        if (shown)
        {
            // triggerClick only posts the click, so the message loop has to run before the opened
            // links are read.
            link->triggerClick();
            pumpFor(50);
            EXPECT_EQ(dialogs.openedLinks, juce::StringArray(site));
        }
    }
}

TEST(AboutComponent, ClickingCheckForUpdateCallsTheHookWhenSet)
{
    AboutComponent about(juce::URL("https://example.com"));
    auto* update = dynamic_cast<juce::Button*>(childNamed(about, "Check for update"));
    ASSERT_NE(update, nullptr);

    update->onClick(); // without a hook: nothing happens
    int calls = 0;
    about.onCheckForUpdate = [&calls] { ++calls; };
    update->onClick();
    EXPECT_EQ(calls, 1);
}

TEST(AboutComponent, ColumnIsCentredAboveTheLinkBand)
{
    // The 200 of items is 40 + 30 + 20 + 40 for the texts plus 70 for the button, which is 30 high
    // with 20 above and below. At 500 x 270 the title starts at (230 - 200) / 2 = 15 and the
    // button at x = (500 - 160) / 2 = 170. The link keeps 200 free on either side, so it is 100
    // wide at 500 and 200 wide at 600.
    const struct
    {
        int width, height;
        const char* child;
        juce::Rectangle<int> bounds;
    } rows[] = {
        // 230 above the 40 band and 200 of items: 15 free above the title.
        {500, 270, "title", {0, 15, 500, 40}},
        {500, 270, "copyright", {0, 55, 500, 30}},
        {500, 270, "licence", {0, 85, 500, 20}},
        {500, 270, "version", {0, 105, 500, 40}},
        {500, 270, "Check for update", {170, 165, 160, 30}},
        {500, 270, "About Us", {200, 230, 100, 20}},
        // 260 above the band: 30 free above the title.
        {600, 300, "title", {0, 30, 600, 40}},
        {600, 300, "copyright", {0, 70, 600, 30}},
        {600, 300, "licence", {0, 100, 600, 20}},
        {600, 300, "version", {0, 120, 600, 40}},
        {600, 300, "Check for update", {220, 180, 160, 30}},
        {600, 300, "About Us", {200, 260, 200, 20}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(juce::String(row.width) + " x " + juce::String(row.height) + ", " + row.child);
        AboutComponent about(juce::URL("https://example.com"));
        about.setSize(row.width, row.height);
        auto* child = childNamed(about, row.child);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->getBounds(), row.bounds) << child->getBounds().toString();
    }
}

TEST(AboutWindow, EscapeAndTheCloseButtonCloseAndDeleteIt)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no display (run the tests under Xvfb)";

    enum class How
    {
        escape,
        closeButton
    };
    const struct
    {
        const char* name;
        bool modal;
        How how;
    } rows[] = {
        {"opened modally, escape", true, How::escape},
        {"opened modally, close button", true, How::closeButton},
        {"not modal, escape", false, How::escape},
        {"not modal, close button", false, How::closeButton},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A modal window left from the previous row would be taken for this row's window below.
        ASSERT_EQ(juce::Component::getNumCurrentlyModalComponents(), 0);

        AboutWindow* window = nullptr;
        if (row.modal)
        {
            AboutWindow::open();
            window = dynamic_cast<AboutWindow*>(juce::Component::getCurrentlyModalComponent());
        }
        else
        {
            // Nothing owns this window: it must delete itself on closing, which the SafePointer
            // below detects.
            window = new AboutWindow();
        }
        ASSERT_NE(window, nullptr);
        juce::Component::SafePointer<AboutWindow> alive(window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->getName(), juce::String("About"));
        EXPECT_NE(dynamic_cast<AboutComponent*>(window->getContentComponent()), nullptr);

        auto* close = window->getCloseButton();
        ASSERT_NE(close, nullptr);
        EXPECT_NE(dynamic_cast<Stompdeck::CloseButton*>(close), nullptr);
        EXPECT_EQ(close->getBounds(), juce::Rectangle<int>(22, 9, 12, 12));

        // keyPressed is protected in the dialog window; the key arrives through Component.
        auto& asComponent = static_cast<juce::Component&>(*window);
        if (row.how == How::escape)
            EXPECT_TRUE(asComponent.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
        else
            close->triggerClick();

        EXPECT_TRUE(pumpUntil([&] { return alive == nullptr; }, 2000)) << "the window was not deleted";
        EXPECT_TRUE(pumpUntil([] { return juce::Component::getNumCurrentlyModalComponents() == 0; }, 2000));
    }
}
