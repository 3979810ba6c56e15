// Shutdown while the client waits on a service that never answers: the request is cancelled and
// the "Network" thread ends by itself, never killed.
#include "Firmware/CorvantaCloud.h"
#include "Support/CapturedLogger.h"
#include "Support/ControllerFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

namespace
{
// Takes every connection on 127.0.0.1 and holds it 25 s without reading or answering.
class StalledService : private juce::Thread
{
public:
    // Far longer than the wait before shutdown and the bound on it together (1 s + 2 s), so a
    // connection closed by this side cannot be what frees the client.
    static constexpr double stallMs = 25000.0;

    // Port 0 lets the system choose a free port. If listening fails, the thread is not started and
    // no valid port is reported, which is why the tests check getPort() first.
    StalledService() : juce::Thread("Stalled service")
    {
        if (listener.createListener(0, "127.0.0.1"))
            startThread();
    }

    // The thread uses the members below, so it has to end before they are destroyed. Its loop
    // waits at most 20 ms at a time and therefore notices the request quickly.
    ~StalledService() override { stopThread(5000); }

    int getPort() const { return listener.getBoundPort(); }
    int getAccepted() const { return accepted; }
    juce::String getBaseUrl() const { return "http://127.0.0.1:" + juce::String(getPort()) + "/api/v2"; }

    // Waits up to five seconds for the client's first connection.
    bool waitForClient() const
    {
        for (int i = 0; i < 500 && accepted == 0; ++i)
            juce::Thread::sleep(10);
        return accepted > 0;
    }

private:
    void run() override
    {
        // Owns the accepted sockets: removing an entry, or leaving run(), deletes the socket and
        // closes its connection.
        juce::OwnedArray<juce::StreamingSocket> held;
        juce::Array<double> acceptedAt;
        while (!threadShouldExit())
        {
            if (listener.waitUntilReady(true, 20) == 1)
                if (auto* connection = listener.waitForNextConnection())
                {
                    held.add(connection);
                    acceptedAt.add(juce::Time::getMillisecondCounterHiRes());
                    ++accepted;
                }
            // Goes backwards so that a removal does not shift entries still to be visited. Both
            // arrays are changed together, as index i must mean the same connection in each.
            for (int i = held.size(); --i >= 0;)
                if (juce::Time::getMillisecondCounterHiRes() - acceptedAt[i] > stallMs)
                {
                    held.remove(i);
                    acceptedAt.remove(i);
                }
        }
    }

    juce::StreamingSocket listener;
    std::atomic<int> accepted{0};
};

// Part of the line that JUCE logs when stopThread() runs out of time and kills the thread.
constexpr const char* killLine = "killing thread by force";
constexpr double shutdownAfterMs = 1000.0;
constexpr double stopBoundMs = 2000.0;

// Sleeps until the given time after start.
void sleepUntil(double start, double afterMs)
{
    // Time already spent since start counts: after 300 ms only 700 of 1000 ms are slept, and after
    // 1200 ms none.
    const auto remaining = start + afterMs - juce::Time::getMillisecondCounterHiRes();
    if (remaining > 0)
        juce::Thread::sleep(static_cast<int>(remaining));
}

TEST(CorvantaCloudShutdown, CancelsTheStalledRequestInsteadOfKillingTheThread)
{
    StalledService service;
    ASSERT_GT(service.getPort(), 0);
    CloudSettings settings;
    settings.baseUrl = service.getBaseUrl();
    // Without a secret the client sends nothing, and waitForClient() would run out.
    settings.clientSecret = "00ff";

    CapturedLogger log;
    CorvantaCloud cloud(settings, {20, 200});
    const auto start = juce::Time::getMillisecondCounterHiRes();
    cloud.startThread();
    ASSERT_TRUE(service.waitForClient());
    sleepUntil(start, shutdownAfterMs);

    const auto stopStart = juce::Time::getMillisecondCounterHiRes();
    cloud.cancelAndStop();
    const auto stopMs = juce::Time::getMillisecondCounterHiRes() - stopStart;

    EXPECT_LT(stopMs, stopBoundMs);
    EXPECT_FALSE(cloud.isThreadRunning());
    EXPECT_EQ(service.getAccepted(), 1); // no request after the cancelled one
    EXPECT_TRUE(log.linesContaining(killLine).isEmpty()) << log.getLines().joinIntoString("\n");
}

// The controller's release, with its client pointed at the stalled service by the environment.
class CloudShutdownThroughController : public ControllerFixture
{
protected:
    StalledService service;

    // The variables are set before the base SetUp, which brings up the controller, and removed
    // right after it so that later tests in the same process do not see them.
    void SetUp() override
    {
        ASSERT_GT(service.getPort(), 0);
        ::setenv(CloudSettings::baseUrlVariable, service.getBaseUrl().toRawUTF8(), 1);
        ::setenv(CloudSettings::clientSecretVariable, "00ff", 1);
        ControllerFixture::SetUp();
        ::unsetenv(CloudSettings::baseUrlVariable);
        ::unsetenv(CloudSettings::clientSecretVariable);
    }
};

TEST_F(CloudShutdownThroughController, ReleaseEndsTheNetworkThreadWithinTwoSeconds)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE(service.waitForClient());
    sleepUntil(start, shutdownAfterMs);

    // Capturing starts only now, and the two calls below come before the clock, so the time
    // measured is that of releaseInstance() alone.
    CapturedLogger log;
    controller->disconnect();
    controller->setNoticeReceiver(nullptr);
    const auto stopStart = juce::Time::getMillisecondCounterHiRes();
    controller->releaseInstance();
    const auto stopMs = juce::Time::getMillisecondCounterHiRes() - stopStart;

    EXPECT_LT(stopMs, stopBoundMs);
    EXPECT_TRUE(log.linesContaining(killLine).isEmpty()) << log.getLines().joinIntoString("\n");
}
} // namespace
