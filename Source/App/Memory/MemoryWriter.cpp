/*
 * Gathers texts by file name and writes them from one background thread. write and flush only
 * change the shared maps and flags under the lock and wake run, which picks the entry due first
 * and releases the lock while it works on the disk. The destructor sets both flags, so run empties
 * the map before it ends.
 */
#include "Memory/MemoryWriter.h"

#include "Catalogue/FileAccess.h"

// The thread is the last member declared and so starts last, when all that run uses is already
// built.
MemoryWriter::MemoryWriter(juce::File f, Stompdeck::LogFunction l, int gapMs,
                           std::shared_ptr<std::atomic<bool>> said)
    : folder(std::move(f)), log(std::move(l)), gap(gapMs), refusalSaid(std::move(said)),
      thread([this] { run(); })
{
}

MemoryWriter::~MemoryWriter()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
        // Without this the join below would last until the waiting texts fall due.
        flushing = true;
    }
    wake.notify_all();
    thread.join();
}

// With a gap of 500 ms, changes of one file at 0, 100 and 400 ms become one write at about 500 ms,
// holding the third text.
void MemoryWriter::write(const juce::String& fileName, const juce::String& text)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        const auto now = std::chrono::steady_clock::now();
        auto found = waiting.find(fileName);
        if (found != waiting.end())
        {
            found->second.text = text;
            return; // it goes out when the first change's wait ends
        }
        auto due = now + gap;
        if (const auto last = lastWritten.find(fileName); last != lastWritten.end())
            due = std::max(due, last->second + gap);
        waiting[fileName] = {text, due};
    }
    wake.notify_all();
}

void MemoryWriter::flush(bool wait)
{
    std::unique_lock<std::mutex> guard(lock);
    flushing = true;
    wake.notify_all();
    // An entry leaves the map before its write begins, so an empty map alone does not mean that
    // the disk work is done.
    if (wait)
        done.wait(guard, [this] { return waiting.empty() && writing == 0; });
}

void MemoryWriter::run()
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;)
    {
        if (waiting.empty())
        {
            // Flushing ends only once the map is empty, so a text that arrives during a flush goes
            // out at once too.
            flushing = false;
            done.notify_all();
            // Checked only when nothing waits, so a stop does not drop texts.
            if (stopping)
                return;
            wake.wait(guard);
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        auto next = waiting.begin();
        for (auto it = waiting.begin(); it != waiting.end(); ++it)
            if (it->second.due < next->second.due)
                next = it;
        if (!flushing && next->second.due > now)
        {
            // A new write or a flush can end this wait early, so the loop chooses again from the
            // start.
            wake.wait_until(guard, next->second.due);
            continue;
        }
        // Name and text are taken out before the erase destroys the entry. A change that comes
        // during the disk work then makes a new entry.
        const auto name = next->first;
        const auto text = std::move(next->second.text);
        waiting.erase(next);
        lastWritten[name] = now;
        ++writing;
        guard.unlock();
        juce::String problem;
        if (!folder.isDirectory() && !folder.createDirectory())
            problem = "the folder cannot be made";
        else
            problem = Stompdeck::Files::writeWhole(folder.getChildFile(name), text);
        // A failed text is not put back; the next change of that file tries again.
        if (problem.isEmpty())
            ++writes;
        else if (!refused.exchange(true) && !refusalSaid->exchange(true) && log)
            log("Nothing is remembered: " + folder.getFullPathName() + " cannot be written (" + problem +
                ")");
        guard.lock();
        --writing;
    }
}
