#include "Style/StompdeckLookAndFeel.h"

#include <gtest/gtest.h>

// Text in the default font is drawn with the embedded Open Sans, bold with its bold face; a font
// asked for by name gets the face the framework would give it.
TEST(StompdeckLookAndFeel, DefaultFontIsTheEmbeddedFaceOfTheRightWeight)
{
    struct Case
    {
        const char* what;
        juce::Font font;
        const char* embeddedStyle; // nullptr: not ours
    };
    const Case cases[] = {
        {"plain", juce::Font(16.0f), "Regular"},
        {"bold", juce::Font(16.0f, juce::Font::bold), "Bold"},
        {"bold italic", juce::Font(16.0f, juce::Font::bold | juce::Font::italic), "Bold"},
        {"monospaced", juce::Font(juce::Font::getDefaultMonospacedFontName(), 16.0f, juce::Font::plain),
         nullptr},
    };

    StompdeckLookAndFeel lookAndFeel;
    juce::LookAndFeel_V4 framework;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto face = lookAndFeel.getTypefaceForFont(c.font);
        ASSERT_NE(face, nullptr);
        if (c.embeddedStyle != nullptr)
        {
            EXPECT_EQ(face->getName(), "Open Sans");
            EXPECT_EQ(face->getStyle(), c.embeddedStyle);
        }
        else
        {
            EXPECT_EQ(face->getName(), framework.getTypefaceForFont(c.font)->getName());
        }
    }
}

TEST(StompdeckLookAndFeel, EmbeddedFacesAreMadeOnce)
{
    EXPECT_EQ(StompdeckLookAndFeel::regularTypeface().get(), StompdeckLookAndFeel::regularTypeface().get());
    EXPECT_EQ(StompdeckLookAndFeel::boldTypeface().get(), StompdeckLookAndFeel::boldTypeface().get());
    EXPECT_NE(StompdeckLookAndFeel::regularTypeface().get(), StompdeckLookAndFeel::boldTypeface().get());
}
