#include "App/Firmware/UpdateEngineFixture.h"

using Reason = UpdateOutcome::Reason;

namespace
{
const std::vector<std::pair<int, int>> bootLoaderImage{{0x0A, 1}, {0x0A, 2}, {0x0A, 3}, {0x0B, 0}};
} // namespace

class UpdateEngineAnswerCount : public UpdateEngine
{
protected:
    void SetUp() override
    {
        host.portName = "KV-20 Bootloader";
        engine.answersQuietMs = 60000; // the quiet ends only when a case says so
    }
    void start(const std::vector<std::pair<int, int>>& packets)
    {
        ASSERT_TRUE(engine.loadFirmwareFile2Cache(writeImage(image, packets)));
        engine.updateFirmware();
    }
    // The answer to the last packet and its repeat, both in before the next packet leaves.
    void answerTwiceAtOnce()
    {
        const auto at = now() + 0.01;
        while (now() <= at) // the next packet leaves after both came
        {
        }
        engine.replyReceived(replyToLast(), at);
        engine.replyReceived(replyToLast(), at);
        pumpFor(5);
    }
    void quietIsOver() { engine.checkDeadlines(now() + engine.answersQuietMs + 1.0); }
    // Sub types of the packets sent, in order: which packet of the image wen
    std::vector<int> subTypesSent() const
    {
        std::vector<int> subs;
        for (size_t i = 0; i < host.sent.size(); ++i)
            subs.push_back(host.sent[i].getRawData()[9]);
        return subs;
    }
};

// One surplus answer in the boot-loader part: nothing more goes out until the pedal is quiet, then
// the part is written again from its first packet, and a clean second run succeeds.
TEST_F(UpdateEngineAnswerCount, ASurplusAnswerWritesTheBootLoaderPartAgainAfterQuiet)
{
    start(bootLoaderImage);
    replies(1);
    answerTwiceAtOnce(); // packet 2's answer and its repeat
    ASSERT_EQ(subTypesSent(), (std::vector<int>{1, 2, 3}));
    engine.replyReceived(answer(0x01), now() + 0.01); // packet 3's answer, still on its way: it sends nothing
    engine.checkDeadlines(now());
    EXPECT_EQ(host.sent.size(), 3u) << "nothing while answers still arrive";
    EXPECT_TRUE(engine.isUpdating());

    quietIsOver();
    EXPECT_EQ(subTypesSent(), (std::vector<int>{1, 2, 3, 1})) << "from its first packet";
    replies(4);
    newVersionAnswers();
    EXPECT_TRUE(lastStatusIs(Status::Succeeded)) << engine.getOutcome().failureText();
}

// Answers that can never be trusted: repeated on every run, after the last packet, or in the
// application's part. The update fails with the reason and never succeeds.
TEST_F(UpdateEngineAnswerCount, AnswersTwiceEndAsFailedWithTheReason)
{
    struct Case
    {
        const char* what;
        const char* port;
        std::vector<std::pair<int, int>> packets;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"every run answered twice", "KV-20 Bootloader", bootLoaderImage,
         [this]
         {
             for (int run = 0; run <= engine.maxBootLoaderRestarts; ++run)
             {
                 answerTwiceAtOnce();
                 quietIsOver();
             }
         }},
        {"a repeat after the last packet", "KV-20 Bootloader", bootLoaderImage,
         [this]
         {
             replies(4);
             replies(1);
             newVersionAnswers(); // the lenient boot loader booted whatever it had
         }},
        {"the application's part",
         "KV-20",
         {{0x04, 0}, {0x06, 0}, {0x03, 0x30}, {0x0A, 1}, {0x0B, 0}},
         [this] { answerTwiceAtOnce(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        engine.resetUpdateOriginalState();
        pumpFor(5);
        engine.maxBootLoaderRestarts = 3;
        host = FakeHost{};
        host.portName = c.port;
        start(c.packets);
        c.run();
        pumpFor(5);
        EXPECT_FALSE(engine.isUpdating());
        EXPECT_TRUE(lastStatusIs(Status::Failed));
        EXPECT_FALSE(host.statuses.contains(Status::Succeeded));
        EXPECT_EQ(engine.getOutcome().reason, Reason::answeredTwice);
        EXPECT_TRUE(
            engine.getOutcome().failureText().startsWith("The pedal answered more often than it was asked"));
    }
}
