/*
 * Carries MIDI messages between in-process ports with one delivery queue and two threads. Sources
 * and opened outputs put a Delivery on queue, and run() takes them off one by one and calls the
 * input callbacks or the port's receiver. A whole SysEx goes to paced first, where pace() holds it
 * for its transfer time before moving it to queue. lock guards the port, device and listener
 * tables, queueLock guards both queues and their flags, and further locks are held around the
 * callbacks and receivers.
 */
#include "Midi/VirtualMidiPlatform.h"

// State shared by a VirtualInput and the port it reads, so the delivery thread can still use it
// after the input is destroyed. The mutex is recursive, so a callback may stop or close its own
// input.
struct VirtualMidiPlatform::OpenInput
{
    std::recursive_mutex lock; // held while the callback runs, so closing waits for it
    juce::MidiInputCallback* callback = nullptr;
    // Messages that come while this is false are skipped, not kept for a later start().
    bool started = false;
    // Set when the input is destroyed or its port unplugged, and never cleared again.
    bool closed = false;
    // For pieces of a stream; made on the delivery thread when the first one comes.
    std::unique_ptr<MidiStreamSplitter> splitter;
};

// Queued deliveries and paced sends share ownership of the port, so it can outlive unplug();
// plugged then tells the delivery thread to drop what is left.
struct VirtualMidiPlatform::Port
{
    juce::String identifier;
    juce::String name;
    // A key of deviceNames, or softwareDevice.
    juce::String device;
    bool isSource = true;
    // Held while the receiver runs, so unplug() from another thread waits for it to return.
    std::recursive_mutex receiverLock;
    Receiver receiver;
    bool plugged = true;
    std::vector<std::shared_ptr<OpenInput>> inputs;
};

struct VirtualMidiPlatform::Listener
{
    std::function<void()> callback;
};

namespace
{
class VirtualInput : public MidiPlatform::InputPort
{
public:
    VirtualInput(std::shared_ptr<VirtualMidiPlatform::OpenInput> s, juce::String n)
        : state(std::move(s)), name(n)
    {
    }
    // Waits for a callback running on the delivery thread. After that run() finds closed set and
    // skips this input, even if it copied the port's input list earlier.
    ~VirtualInput() override
    {
        std::lock_guard<std::recursive_mutex> guard(state->lock);
        state->closed = true;
    }
    void start() override
    {
        std::lock_guard<std::recursive_mutex> guard(state->lock);
        state->started = true;
    }
    void stop() override
    {
        std::lock_guard<std::recursive_mutex> guard(state->lock);
        state->started = false;
    }
    juce::String getName() const override { return name; }

private:
    std::shared_ptr<VirtualMidiPlatform::OpenInput> state;
    juce::String name;
};

// Sending only queues the message, so sendMessageNow() returns without waiting for the receiver.
// There is no thread per output, which leaves stopBackgroundThread() nothing to do.
class VirtualOutput : public MidiPlatform::OutputPort
{
public:
    VirtualOutput(std::function<void(const juce::MidiMessage&)> s, juce::String n)
        : send(std::move(s)), name(n)
    {
    }
    void sendMessageNow(const juce::MidiMessage& message) override { send(message); }
    void stopBackgroundThread() override {}
    juce::String getName() const override { return name; }

private:
    std::function<void(const juce::MidiMessage&)> send;
    juce::String name;
};

// Holds the lasting strong reference to the listener, while the platform keeps a weak one.
// Destroying the connection is therefore what ends the notifications.
class VirtualListConnection : public MidiPlatform::ListConnection
{
public:
    explicit VirtualListConnection(std::shared_ptr<VirtualMidiPlatform::Listener> l) : listener(std::move(l))
    {
    }

private:
    std::shared_ptr<VirtualMidiPlatform::Listener> listener;
};
} // namespace

// Both threads start here and use the mutexes, conditions and queues at once. They are declared
// last in the class so that everything else is constructed first; a new member they use has to be
// declared before them.
VirtualMidiPlatform::VirtualMidiPlatform() : worker([this] { run(); }), pacer([this] { pace(); }) {}

VirtualMidiPlatform::~VirtualMidiPlatform()
{
    {
        std::lock_guard<std::mutex> guard(queueLock);
        // Set under queueLock, so a thread that has just tested its wait condition cannot go to
        // sleep and miss the wake-up.
        stopping = true;
    }
    queueChanged.notify_all();
    pacedChanged.notify_all();
    // Both threads must end before the members they use are destroyed. Messages still queued are
    // discarded, and a send still being paced ends without its finished callback.
    worker.join();
    pacer.join();
}

namespace
{
// nextId starts at 1, so addDevice() never hands out this identifier.
const juce::String softwareDevice = "virtual-device-0";
} // namespace

juce::String VirtualMidiPlatform::addDevice(const juce::String& name, const PedalIdentity& identity)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    // Devices and ports share one counter: on a new platform the first device is
    // "virtual-device-1" and a port plugged next is "virtual-2".
    const auto identifier = "virtual-device-" + juce::String(nextId++);
    deviceNames[identifier] = name;
    if (identity.isKnown())
        deviceIdentities[identifier] = identity;
    return identifier;
}

PedalIdentity VirtualMidiPlatform::newUsbIdentity()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    return PedalIdentity::usb("9-" + juce::String(nextSocket++));
}

juce::String VirtualMidiPlatform::plugSource(const juce::String& name, const juce::String& device)
{
    return plug(name, true, nullptr, device);
}

juce::String VirtualMidiPlatform::plugDestination(const juce::String& name, Receiver receiver,
                                                  const juce::String& device)
{
    return plug(name, false, std::move(receiver), device);
}

juce::String VirtualMidiPlatform::plug(const juce::String& name, bool isSource, Receiver receiver,
                                       const juce::String& device)
{
    auto port = std::make_shared<Port>();
    port->isSource = isSource;
    port->receiver = std::move(receiver);
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        port->identifier = "virtual-" + juce::String(nextId++);
        port->name = name;
        // An identifier that addDevice() did not return puts the port on the software device
        // instead of failing.
        port->device = deviceNames.count(device) != 0 ? device : softwareDevice;
        ports.push_back(port);
    }
    notifyListChanged();
    return port->identifier;
}

// The port leaves the table first, so no new lookup finds it, and only then are its receiver and
// inputs shut off. Deliveries already queued for it are still taken from the queue but reach
// nobody.
void VirtualMidiPlatform::unplug(const juce::String& identifier)
{
    std::shared_ptr<Port> port;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        for (auto it = ports.begin(); it != ports.end(); ++it)
        {
            if ((*it)->identifier == identifier)
            {
                port = *it;
                ports.erase(it);
                break;
            }
        }
    }
    if (port == nullptr)
        return;
    {
        std::lock_guard<std::recursive_mutex> guard(port->receiverLock);
        port->plugged = false;
        port->receiver = nullptr;
    }
    for (auto& input : port->inputs)
    {
        std::lock_guard<std::recursive_mutex> guard(input->lock);
        input->closed = true;
    }
    notifyListChanged();
}

// The identifier stays the same, and inputs and outputs already open keep the name copied when
// they were opened. Listeners are notified even when no port matched.
void VirtualMidiPlatform::rename(const juce::String& identifier, const juce::String& newName)
{
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        if (auto port = find(identifier))
            port->name = newName;
    }
    notifyListChanged();
}

void VirtualMidiPlatform::sendFromSource(const juce::String& identifier, const juce::MidiMessage& message)
{
    std::shared_ptr<Port> port;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        port = find(identifier);
    }
    // An unknown identifier or a destination port is ignored without an error.
    if (port != nullptr && port->isSource)
        enqueue(port, message);
}

void VirtualMidiPlatform::sendBytesFromSource(const juce::String& identifier,
                                              const std::vector<std::uint8_t>& bytes)
{
    std::shared_ptr<Port> port;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        port = find(identifier);
    }
    if (port == nullptr || !port->isSource || bytes.empty())
        return;
    {
        std::lock_guard<std::mutex> guard(queueLock);
        queue.push_back({std::move(port), {}, true, bytes});
    }
    queueChanged.notify_all();
}

// Waits until both queues are empty and neither thread has a message in hand, or the platform is
// stopping. It must not be called from a receiver, an input callback or a finished callback:
// inFlight or pacing stays set until that call returns, so the wait would never end.
void VirtualMidiPlatform::flush()
{
    std::unique_lock<std::mutex> guard(queueLock);
    queueChanged.wait(guard, [this]
                      { return (queue.empty() && inFlight == 0 && paced.empty() && !pacing) || stopping; });
}

// The caller must hold lock. The returned pointer stays valid after the lock is released, even if
// the port is unplugged.
std::shared_ptr<VirtualMidiPlatform::Port> VirtualMidiPlatform::find(const juce::String& identifier)
{
    for (auto& port : ports)
        if (port->identifier == identifier)
            return port;
    return nullptr;
}

juce::Array<juce::MidiDeviceInfo> VirtualMidiPlatform::list(bool sources)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    juce::Array<juce::MidiDeviceInfo> result;
    for (auto& port : ports)
        if (port->isSource == sources)
            result.add({port->name, port->identifier});
    return result;
}

juce::Array<juce::MidiDeviceInfo> VirtualMidiPlatform::getAvailableInputs()
{
    return list(true);
}

juce::Array<juce::MidiDeviceInfo> VirtualMidiPlatform::getAvailableOutputs()
{
    return list(false);
}

std::unique_ptr<MidiPlatform::InputPort> VirtualMidiPlatform::openInput(const juce::String& identifier,
                                                                        juce::MidiInputCallback* callback)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    auto port = find(identifier);
    if (port == nullptr || !port->isSource)
        return nullptr;
    // The input begins stopped and receives nothing until start() is called on it.
    auto state = std::make_shared<OpenInput>();
    state->callback = callback;
    // Drop the records of inputs closed earlier.
    port->inputs.erase(std::remove_if(port->inputs.begin(), port->inputs.end(),
                                      [](const auto& input)
                                      {
                                          std::lock_guard<std::recursive_mutex> inputGuard(input->lock);
                                          return input->closed;
                                      }),
                       port->inputs.end());
    port->inputs.push_back(state);
    return std::make_unique<VirtualInput>(state, port->name);
}

std::unique_ptr<MidiPlatform::OutputPort> VirtualMidiPlatform::openOutput(const juce::String& identifier)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    auto port = find(identifier);
    if (port == nullptr || port->isSource)
        return nullptr;
    // Weak, so an open output does not keep an unplugged port alive; sends after the port is gone
    // do nothing. The platform itself is captured as a plain pointer and must outlive its outputs.
    std::weak_ptr<Port> weakPort = port;
    return std::make_unique<VirtualOutput>(
        [this, weakPort](const juce::MidiMessage& message)
        {
            if (auto target = weakPort.lock())
                enqueue(target, message);
        },
        port->name);
}

std::unique_ptr<MidiPlatform::ListConnection>
VirtualMidiPlatform::addDeviceListListener(std::function<void()> callback)
{
    auto listener = std::make_shared<Listener>();
    listener->callback = std::move(callback);
    std::lock_guard<std::recursive_mutex> guard(lock);
    listeners.push_back(listener);
    return std::make_unique<VirtualListConnection>(listener);
}

// Gives an empty owner for an unknown port. The software device has no entry in deviceNames, so
// its name comes from softwareDeviceName. A device without a stored identity gets one made from
// the owner's name and the port's current name.
MidiPlatform::PortOwner VirtualMidiPlatform::getPortOwner(const juce::String& identifier)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    auto port = find(identifier);
    if (port == nullptr)
        return {};
    const auto named = deviceNames.find(port->device);
    const auto owner = named != deviceNames.end() ? named->second : juce::String(softwareDeviceName);
    const auto identity = deviceIdentities.find(port->device);
    return {port->device, owner,
            identity != deviceIdentities.end() ? identity->second
                                               : PedalIdentity::softwarePort(owner, port->name)};
}

void VirtualMidiPlatform::sendWholeSysEx(std::vector<std::uint8_t> bytes,
                                         const juce::MidiDeviceInfo& destination,
                                         std::function<void()> finished)
{
    std::shared_ptr<Port> target;
    if (destination.identifier.isNotEmpty())
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        if (auto port = find(destination.identifier); port != nullptr && !port->isSource)
            target = port;
    }
    // finished still runs when there is no destination, here on the caller's thread and before
    // this returns; otherwise it runs on the pacer thread. Only a destination that was named but
    // not found is reported.
    if (target == nullptr)
    {
        if (destination.identifier.isNotEmpty())
            reportMissingDestination(destination.name.isNotEmpty() ? destination.name
                                                                   : destination.identifier);
        if (finished)
            finished();
        return;
    }
    ++wholeSysExSends;
    {
        std::lock_guard<std::mutex> guard(queueLock);
        paced.push_back({std::move(target),
                         juce::MidiMessage(bytes.data(), static_cast<int>(bytes.size()), 0.0),
                         std::move(finished)});
    }
    pacedChanged.notify_one();
}

void VirtualMidiPlatform::enqueue(std::shared_ptr<Port> port, const juce::MidiMessage& message)
{
    {
        std::lock_guard<std::mutex> guard(queueLock);
        queue.push_back({std::move(port), message, false, {}});
    }
    // The worker and any flush() wait on the same condition, so waking just one could wake the
    // wrong one.
    queueChanged.notify_all();
}

// Collects the listeners still connected, drops the expired ones, and posts each callback to the
// message thread. The posted call holds a weak reference, so a connection destroyed before it runs
// gets no callback.
void VirtualMidiPlatform::notifyListChanged()
{
    std::vector<std::shared_ptr<Listener>> alive;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        for (auto& weak : listeners)
            if (auto listener = weak.lock())
                alive.push_back(listener);
        listeners.assign(alive.begin(), alive.end());
    }
    for (auto& listener : alive)
    {
        std::weak_ptr<Listener> weak = listener;
        juce::MessageManager::callAsync(
            [weak]
            {
                if (auto l = weak.lock())
                    l->callback();
            });
    }
}

void VirtualMidiPlatform::run()
{
    for (;;)
    {
        Delivery delivery;
        {
            std::unique_lock<std::mutex> guard(queueLock);
            queueChanged.wait(guard, [this] { return stopping || !queue.empty(); });
            if (stopping)
                return;
            delivery = std::move(queue.front());
            queue.pop_front();
            // Counted under the same lock as the pop, so flush() never sees an empty queue while
            // this message is still undelivered.
            ++inFlight;
        }

        auto& port = *delivery.port;
        if (port.isSource)
        {
            std::vector<std::shared_ptr<OpenInput>> inputs;
            {
                // Copying the list lets the callbacks run without lock held, so other threads can
                // go on using the port tables meanwhile.
                std::lock_guard<std::recursive_mutex> guard(lock);
                inputs = port.inputs;
            }
            for (auto& input : inputs)
            {
                std::lock_guard<std::recursive_mutex> guard(input->lock);
                if (!input->started || input->closed || input->callback == nullptr)
                    continue;
                if (!delivery.stream)
                {
                    input->callback->handleIncomingMidiMessage(nullptr, delivery.message);
                    continue;
                }
                // Each input has its own splitter, kept between deliveries, so a message cut
                // across two pieces can be put together.
                if (input->splitter == nullptr)
                {
                    auto* callback = input->callback;
                    input->splitter = std::make_unique<MidiStreamSplitter>(
                        [callback](const juce::MidiMessage& m)
                        { callback->handleIncomingMidiMessage(nullptr, m); },
                        [callback](const std::uint8_t* data, size_t size, double time) {
                            callback->handlePartialSysexMessage(nullptr, data, static_cast<int>(size), time);
                        });
                }
                input->splitter->push(delivery.bytes.data(), delivery.bytes.size(), 0.0);
            }
        }
        else
        {
            std::lock_guard<std::recursive_mutex> guard(port.receiverLock);
            if (port.plugged && port.receiver)
                port.receiver(delivery.message);
        }

        {
            std::lock_guard<std::mutex> guard(queueLock);
            --inFlight;
        }
        queueChanged.notify_all();
    }
}

void VirtualMidiPlatform::pace()
{
    for (;;)
    {
        PacedSend send;
        {
            std::unique_lock<std::mutex> guard(queueLock);
            pacedChanged.wait(guard, [this] { return stopping || !paced.empty(); });
            if (stopping)
                return;
            send = std::move(paced.front());
            paced.pop_front();
            // Set before queueLock is released, so flush() does not take the gap between paced and
            // queue for idle.
            pacing = true;
            // Rounds up, so one byte more than a full chunk counts as two chunks. At the default
            // pause of 100 microseconds, three chunks take 300.
            const auto chunks = (static_cast<size_t>(send.message.getRawDataSize()) +
                                 static_cast<size_t>(wholeSysExChunkSize) - 1) /
                                static_cast<size_t>(wholeSysExChunkSize);
            const auto transfer =
                std::chrono::microseconds(static_cast<long>(chunks) * wholeSysExChunkPauseUs.load());
            // The wait releases queueLock, so other messages are delivered during the transfer. A
            // further paced send wakes it early, but the condition makes it wait out the rest of
            // the time; only stopping ends it.
            if (pacedChanged.wait_for(guard, transfer, [this] { return stopping; }))
                return;
            // In the delivery order at the moment the last chunk went out.
            queue.push_back({std::move(send.port), send.message, false, {}});
        }
        queueChanged.notify_all();
        // Still pacing until the sender has passed on what waited behind the message, so that a
        // flush waits for that as well.
        if (send.finished)
            send.finished();
        {
            std::lock_guard<std::mutex> guard(queueLock);
            pacing = false;
        }
        queueChanged.notify_all();
    }
}
