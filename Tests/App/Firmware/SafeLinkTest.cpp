#include <gtest/gtest.h>

#include "Firmware/SafeLink.h"

TEST(SafeLink, OnlyWellFormedHttpsOrHttpToThisComputerIsOpened)
{
    // A percent sign needs two hex digits, so "%20" passes and "%zz" fails. Port 8443 passes,
    // while 99999999 is above the highest port, 65535.
    const std::pair<const char*, bool> cases[] = {
        {"https://www.aldmere.com", true},
        {"https://aldmere.test/notes/kv-20-1.3.0?lang=en#top", true},
        {"HTTPS://www.aldmere.com:8443/a%20b", true},
        {"http://127.0.0.1:8765/notes", true},
        {"http://localhost/notes", true},
        {"http://[::1]:80/", true},
        {"http://www.aldmere.com", false},                  // plain http elsewhere
        {"https://www.aldmere.com/$(touch /tmp/x)", false}, // shell expansion
        {"https://a.com/`id`", false},
        {"https://a.com/\"; rm -rf ~; \"", false},
        {"https://a.com/'x'", false},
        {"https://a.com/a b", false},
        {"https://a.com/\nhttps://b.com", false},
        {"https://a.com\\@b.com", false},
        {"https://www.aldmere.com@evil.example/", false}, // a user part hides the host
        {"https://a.com/%zz", false},
        {"https://", false},
        {"https://:443/", false},
        {"https://-a.com/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"www.aldmere.com", false},
        {"", false},
        {"https://a.com:99999999/", false},
    };
    for (const auto& [url, allowed] : cases)
    {
        SCOPED_TRACE(url);
        EXPECT_EQ(Stompdeck::isOpenableLink(url), allowed);
    }
    // Well formed but 3014 characters long, so it is the length that gets it refused.
    EXPECT_FALSE(Stompdeck::isOpenableLink("https://a.com/" + juce::String::repeatedString("a", 3000)));
}

TEST(SafeLink, OpenedThroughAnArgumentVectorAndLoggedWithoutControlCharacters)
{
    const auto command = Stompdeck::linkOpenCommand("https://a.com/x?y=1&z=2");
    ASSERT_EQ(command.size(), 2);
    EXPECT_EQ(command[1], "https://a.com/x?y=1&z=2") << "the address is one argument, unchanged";
    EXPECT_EQ(Stompdeck::linkForLog("https://a.com/\n\x01x"), "https://a.com/x");
    EXPECT_EQ(Stompdeck::linkForLog("https://alice:s3cr3t@a.com/x"), "https://a.com/x");
    EXPECT_EQ(Stompdeck::linkForLog("https:/\x15/alice:s3cr3t@a.com/x"), "https://a.com/x")
        << "a control character inside the \"://\" does not hide the user part";
    EXPECT_EQ(Stompdeck::linkForLog(juce::String::repeatedString("a", 500)).length(), 200);
}
