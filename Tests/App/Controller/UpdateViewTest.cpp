/*
 * Runs a whole firmware update through the controller and checks what a listener is told along the
 * way. The listener only stores a copy of each view; the checks come after the update has
 * succeeded, when the test walks the copies in order and compares each with the one before it. The
 * device must be chosen and its version received before the update starts.
 */
#include "Support/ControllerFixture.h"

using Status = Stompdeck::FirmwareUpdateStatus;

namespace
{
// Every view told, as it was told, and on which thread.
struct RecordingListener : UpdateView::Listener
{
    std::vector<UpdateView> views;
    bool offMessageThread = false;
    void updateViewChanged(const UpdateView& view) override
    {
        // Sticky: one call on another thread is enough, and later calls on the right thread do not
        // clear it.
        offMessageThread = offMessageThread || !juce::MessageManager::getInstance()->isThisTheMessageThread();
        views.push_back(view);
    }
};
} // namespace

TEST_F(ControllerFixture, UpdateViewTellsEachChangeOnceAndEndsWithTheOutcome)
{
    options.versionAfterUpdate = {0x00, 1, 3, 0};
    plugPedal();
    ASSERT_TRUE(choose("KV-20"));
    ASSERT_TRUE(pumpUntil([&] { return !receiver.versions.isEmpty(); }));
    // Seven packets, which is where the total of 7 and the " of 7" in the text come from.
    writeImage({{0x04, 0}, {0x06, 0}, {0x03, 0x30}, {0x0A, 0}, {0x0A, 0}, {0x0A, 0}, {0x0B, 0}});

    RecordingListener listener;
    controller->addUpdateListener(&listener);
    controller->startUpdateFirmware(firmwareFile.getFile());
    ASSERT_TRUE(pumpUntil([&] { return statusIs(Status::Succeeded); }, 10000));
    controller->removeUpdateListener(&listener);

    EXPECT_FALSE(listener.offMessageThread);
    ASSERT_GE(listener.views.size(), 2u);
    int lastPacket = 0;
    for (size_t i = 0; i < listener.views.size(); ++i)
    {
        SCOPED_TRACE(i);
        const auto& view = listener.views[i];
        if (i > 0)
        {
            EXPECT_TRUE(view.differsFrom(listener.views[i - 1])) << "a view told twice";
        }
        if (view.running)
        {
            EXPECT_EQ(view.total, 7);
            EXPECT_GE(view.packet, lastPacket) << "the packet count went back without a restart";
            // Taken from running views only, so the closing view's count plays no part.
            lastPacket = view.packet;
            EXPECT_TRUE(view.text().contains(" of 7")) << view.text();
        }
    }
    EXPECT_TRUE(std::any_of(listener.views.begin(), listener.views.end(),
                            [](const UpdateView& view) { return view.running && view.wroteFirmware; }));
    const auto& last = listener.views.back();
    EXPECT_EQ(last.status, Status::Succeeded);
    EXPECT_FALSE(last.running);
    EXPECT_EQ(last.outcome.version, "1.3.0");
    EXPECT_EQ(controller->getUpdateView().outcome.version, "1.3.0") << "the view stays as it ended";
}
