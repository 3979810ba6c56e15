#include "Support/PatternGrid.h"
#include "Support/ScreenFixture.h"

namespace
{
// The first box with the given title is the framework's alert window in a real modal loop. While
// it is open, a timer inside that loop runs the steps in turn, each once the previous one's
// condition holds (or after a while, noted in notDone), then clicks its "OK" button as a user
// would. Every other box is scripted.
class ModalLoopDialogs : public ScriptedDialogs, private juce::Timer
{
public:
    struct Step
    {
        const char* what;
        std::function<void()> action;
        std::function<bool()> done;
    };
    juce::String title;
    std::vector<Step> steps;
    juce::StringArray notDone;
    bool closed = false;

    Stompdeck::DialogAnswer showBox(const Stompdeck::DialogBox& box) override
    {
        if (box.title != title || window != nullptr || closed)
            return ScriptedDialogs::showBox(box);
        boxes.push_back(box);
        auto owned = Stompdeck::NativeDialogs::createWindow(box);
        window = owned.get();
        startTimer(10);
        const int result = owned->runModalLoop();
        stopTimer();
        window = nullptr;
        closed = true;
        return Stompdeck::NativeDialogs::answerOf(*owned, box, result);
    }

private:
    juce::AlertWindow* window = nullptr;
    size_t next = 0;
    bool started = false;
    juce::uint32 startedMs = 0;

    void timerCallback() override
    {
        if (next < steps.size())
        {
            auto& step = steps[next];
            if (!started)
            {
                started = true;
                startedMs = juce::Time::getMillisecondCounter();
                if (step.action)
                    step.action();
            }
            const bool done = step.done();
            if (!done && juce::Time::getMillisecondCounter() - startedMs < 5000)
                return;
            if (!done)
                notDone.add(step.what);
            ++next;
            started = false;
            return;
        }
        stopTimer();
        for (auto* child : window->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*>(child);
                button != nullptr && button->getButtonText() == "OK")
                button->triggerClick();
    }
};

Stompdeck::PatterAnimationData patternOf(int number)
{
    Stompdeck::PatterAnimationData data;
    data.number = number;
    data.steps.fill(static_cast<std::uint8_t>(number));
    data.patterns.fill(1);
    return data;
}
} // namespace

class ModalBoxTest : public ScreenFixture
{
protected:
    ModalLoopDialogs modal; // installed after the fixture's scripted dialogs, so in use

    bool shows(int number)
    {
        PatternGrid::Steps steps;
        steps.fill(static_cast<unsigned char>(number));
        return page().pattern.getPatternNumber() == number &&
               PatternGrid::contentOf(page().pattern.grid).steps == steps;
    }
};

// "Send pattern successfully!" is shown from inside the dispatch of the pedal's replies, in a real
// modal loop. The reply queued behind it, a reply sent while it is open and another pedal plugged
// in all reach the screens while it is open, in the order they came, and the page that stays is
// the last pattern the pedal sent.
TEST_F(ModalBoxTest, RepliesAndPortChangesWhileAReplysBoxIsOpenArriveInOrder)
{
    open();
    auto& pedal = plug("KV-20");
    ASSERT_TRUE(openDevicePage());
    click(page().menu.pattern);
    auto* controller = CoreController::getInstance();
    controller->writePatternEditData(patternOf(2));
    controller->writePatternEditData(patternOf(3));
    ASSERT_TRUE(pumpUntil([&] { return pedal.hasPattern(3) && modal.boxes.size() == 2; }));

    modal.title = "Tips";
    modal.steps = {
        {"the read queued behind the write", {}, [&] { return shows(2); }},
        {"a read answered while the box is open", [&] { controller->readPatternEditData(3); },
         [&] { return shows(3); }},
        {"another pedal plugged in", [&] { plug("SD-Echo"); }, [&] { return tileCount() == 2; }},
    };
    // The replies to a write and to a read arrive together: the box is shown for the first.
    controller->writePatternEditData(patternOf(4));
    controller->readPatternEditData(2);
    ASSERT_TRUE(pumpUntil([&] { return modal.closed; }, 30000));
    pumpFor(300);

    EXPECT_TRUE(modal.notDone.isEmpty())
        << "not while the box was open: " << modal.notDone.joinIntoString(", ");
    EXPECT_EQ(modal.shown(),
              juce::StringArray({"Tips|Send pattern successfully!", "Tips|Send pattern successfully!",
                                 "Tips|Send pattern successfully!"}));
    EXPECT_TRUE(shows(3)) << "pattern " << page().pattern.getPatternNumber();
    EXPECT_TRUE(onDevicePage());
    EXPECT_TRUE(page().pattern.isVisible());
    EXPECT_EQ(tileCount(), 2);
}

// The pedal unplugged while its reply's box is open: the page is left at once, the box closes on the
// carousel, and nothing of that page comes back.
TEST_F(ModalBoxTest, UnplugWhileAReplysBoxIsOpenLeavesThePageForGood)
{
    open();
    auto& pedal = plug("KV-20");
    ASSERT_TRUE(openDevicePage());
    click(page().menu.pattern);
    pumpFor(200);

    modal.title = "Tips";
    modal.steps = {{"the pedal unplugged", [&] { pedal.unplug(); }, [&] { return onCarousel(); }}};
    auto* controller = CoreController::getInstance();
    controller->writePatternEditData(patternOf(2));
    controller->readPatternEditData(2);
    ASSERT_TRUE(pumpUntil([&] { return modal.closed; }, 30000));
    pumpFor(300);

    EXPECT_TRUE(modal.notDone.isEmpty())
        << "not while the box was open: " << modal.notDone.joinIntoString(", ");
    EXPECT_EQ(modal.shown(), juce::StringArray("Tips|Send pattern successfully!"));
    EXPECT_TRUE(onCarousel());
    EXPECT_EQ(main->currentDevice, nullptr);
    EXPECT_FALSE(page().pattern.isVisible());

    // Back, it opens afresh on the tab last shown.
    pedal.plugIn();
    ASSERT_TRUE(openDevicePage());
    EXPECT_FALSE(page().general.isVisible());
    EXPECT_TRUE(page().pattern.isVisible());
}
