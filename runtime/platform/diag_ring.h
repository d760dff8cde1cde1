// A diagnostic ring: the newest N entries of a stream, numbered in the order they came.
//
// The entry with sequence number s (0 for the first ever appended) lives in slot s mod N,
// so a reader given data() and sequence() finds every entry without asking the ring.
// Appending is a store and an increment: rings sit on the machine's hot paths.
//
//     ring.append(entry);                 // or fill *ring.next() in place, then ring.commit()
//     const Entry* e = ring.newest(0);    // the last one; newest(1) the one before
//
// Rings live in static storage (zero until the first append). A lazily allocated ring
// (LazyDiagRing) takes its zero-filled storage at the first append and records nothing while
// the allocation fails, trying again at the next one.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

template <class T, uint32_t N>
struct DiagRingInline {
    T* get() { return entries; }
    T* peek() { return entries; }
    const T* peek() const { return entries; }
    // Only the slots in use were ever written since the last release: an idle ring's pages
    // are never touched.
    void release(uint32_t used) { std::memset(static_cast<void*>(entries), 0, sizeof(T) * used); }
    T entries[N];
};

template <class T, uint32_t N>
struct DiagRingHeap {
    T* get()
    {
        if (!entries)
            entries = static_cast<T*>(std::calloc(N, sizeof(T)));
        return entries;
    }
    T* peek() { return entries; }
    const T* peek() const { return entries; }
    // Given back whole: the next append starts from fresh zero-filled storage.
    void release(uint32_t)
    {
        std::free(entries);
        entries = nullptr;
    }
    T* entries;
};

template <class T, uint32_t N, template <class, uint32_t> class Storage = DiagRingInline>
class DiagRing {
    static_assert(N > 0);
    static_assert(std::is_trivially_copyable_v<T>, "entries are copied and cleared as bytes");

public:
    static constexpr uint32_t kCapacity = N;

    // The slot of the next entry, to fill in place and then commit(); null only while a lazy
    // ring cannot get its storage.
    T* next()
    {
        T* entries = storage_.get();
        return entries ? entries + seq_ % N : nullptr;
    }
    void commit() { ++seq_; }
    bool append(const T& entry)
    {
        T* slot = next();
        if (!slot)
            return false;
        *slot = entry;
        ++seq_;
        return true;
    }

    // `count` entries numbered as appended without being written: the entries appended next
    // take their sequence numbers after them (the caller appends the newest it keeps).
    void pass_over(uint64_t count) { seq_ += count; }

    // Entries ever appended; the next one gets this sequence number.
    uint64_t sequence() const { return seq_; }
    // Entries held: min(sequence(), N).
    uint32_t size() const { return seq_ < N ? uint32_t(seq_) : N; }
    bool empty() const { return seq_ == 0; }
    // Sequence number of the oldest entry held.
    uint64_t oldest() const { return seq_ - size(); }
    // Slot of the next entry; the slot of the oldest one once the ring has wrapped.
    uint32_t head() const { return uint32_t(seq_ % N); }

    // The entry k back from the newest (0 = the newest); null when it is not held.
    T* newest(uint64_t k = 0) { return k < size() ? slot_of(seq_ - 1 - k) : nullptr; }
    const T* newest(uint64_t k = 0) const { return k < size() ? slot_of(seq_ - 1 - k) : nullptr; }
    // The entry with sequence number s; null when it was overwritten or is not written yet.
    T* at(uint64_t s) { return held(s) ? slot_of(s) : nullptr; }
    const T* at(uint64_t s) const { return held(s) ? slot_of(s) : nullptr; }
    bool held(uint64_t s) const { return s < seq_ && seq_ - s <= N; }

    // The N slots (null for a lazy ring before its first append).
    T* data() { return storage_.peek(); }
    const T* data() const { return storage_.peek(); }

    // Forgets every entry: the slots read as zero again (a lazy ring gives its storage back).
    void clear()
    {
        storage_.release(size());
        seq_ = 0;
    }

private:
    T* slot_of(uint64_t s) { return storage_.peek() ? storage_.peek() + s % N : nullptr; }
    const T* slot_of(uint64_t s) const { return storage_.peek() ? storage_.peek() + s % N : nullptr; }

    Storage<T, N> storage_;
    uint64_t seq_;
};

// A ring whose storage is allocated zero-filled at the first append.
template <class T, uint32_t N>
using LazyDiagRing = DiagRing<T, N, DiagRingHeap>;
