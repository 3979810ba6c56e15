/*
 * Lets a test read a record while another thread is still adding to it. Each reading method works
 * on a snapshot that copy() takes under the lock, so no reference into the vector gets out, but
 * two calls in a row may see different contents.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <ostream>
#include <vector>

// A record that one thread appends to while the test reads it from another.
template <typename T> class LockedVector
{
public:
    LockedVector() = default;
    LockedVector(const LockedVector& other) : items(other.copy()) {}
    LockedVector& operator=(const LockedVector& other)
    {
        // The other record's lock is released before this one's is taken. Holding both could
        // deadlock two threads assigning in opposite directions, and self-assignment would lock
        // the same mutex twice.
        auto items_ = other.copy();
        const std::lock_guard<std::mutex> guard(lock);
        items = std::move(items_);
        return *this;
    }

    void push_back(T item)
    {
        const std::lock_guard<std::mutex> guard(lock);
        items.push_back(std::move(item));
    }
    std::vector<T> copy() const
    {
        const std::lock_guard<std::mutex> guard(lock);
        return items;
    }
    size_t size() const { return copy().size(); }
    // The record must not be empty here, whereas operator[] throws for an index out of range.
    T back() const { return copy().back(); }
    T operator[](size_t index) const { return copy().at(index); }
    bool empty() const { return size() == 0; }
    friend bool operator==(const LockedVector& a, const std::vector<T>& b) { return a.copy() == b; }

private:
    mutable std::mutex lock;
    std::vector<T> items;
};

// An atomic a fixture can copy: fixtures reset themselves by assignment.
template <typename T> struct CopyableAtomic : std::atomic<T>
{
    using std::atomic<T>::operator=;
    CopyableAtomic() = default;
    CopyableAtomic(T value) : std::atomic<T>(value) {}
    CopyableAtomic(const CopyableAtomic& other) : std::atomic<T>(other.load()) {}
    CopyableAtomic& operator=(const CopyableAtomic& other)
    {
        // Load and store are each atomic, but the assignment as a whole is not.
        this->store(other.load());
        return *this;
    }
};

// For the test framework's messages.
template <typename T> void PrintTo(const LockedVector<T>& record, std::ostream* out)
{
    *out << ::testing::PrintToString(record.copy());
}
