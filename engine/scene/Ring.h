#pragma once
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

namespace tovrel {

// A queue over one block that wraps around: push at the back, pop at the front, index and walk in
// order. Unlike a deque, a queue that stays about as long takes nothing more from the heap once it
// has grown to its length: spawners keep their live copies and plans in these all through play.
template <class T>
class Ring {
public:
    template <class R, class V>
    class Iter {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = V*;
        using reference = V&;
        Iter() = default;
        Iter(R* ring, std::size_t i) : ring_(ring), i_(i) {}
        V& operator*() const { return (*ring_)[i_]; }
        V* operator->() const { return &(*ring_)[i_]; }
        V& operator[](difference_type n) const { return (*ring_)[i_ + n]; }
        Iter& operator++() { ++i_; return *this; }
        Iter operator++(int) { Iter t = *this; ++i_; return t; }
        Iter& operator--() { --i_; return *this; }
        Iter operator--(int) { Iter t = *this; --i_; return t; }
        Iter& operator+=(difference_type n) { i_ += n; return *this; }
        Iter& operator-=(difference_type n) { i_ -= n; return *this; }
        Iter operator+(difference_type n) const { return Iter(ring_, i_ + n); }
        friend Iter operator+(difference_type n, Iter it) { return it + n; }
        Iter operator-(difference_type n) const { return Iter(ring_, i_ - n); }
        difference_type operator-(const Iter& o) const {
            return static_cast<difference_type>(i_) - static_cast<difference_type>(o.i_);
        }
        bool operator==(const Iter& o) const { return i_ == o.i_; }
        auto operator<=>(const Iter& o) const { return i_ <=> o.i_; }

    private:
        R* ring_ = nullptr;
        std::size_t i_ = 0;
    };
    using iterator = Iter<Ring, T>;
    using const_iterator = Iter<const Ring, const T>;
    using value_type = T;

    Ring() = default;
    Ring(std::initializer_list<T> items) {
        for (const T& t : items) push_back(t);
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return slots_[(head_ + i) & (slots_.size() - 1)]; }
    const T& operator[](std::size_t i) const { return slots_[(head_ + i) & (slots_.size() - 1)]; }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }
    T& back() { return (*this)[size_ - 1]; }
    const T& back() const { return (*this)[size_ - 1]; }

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size_}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

    void push_back(T value) { emplace_back(std::move(value)); }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        if (size_ == slots_.size()) grow();
        T& slot = (*this)[size_];
        slot = T(std::forward<Args>(args)...);
        ++size_;
        return slot;
    }
    // The slot is reset, so what it held (a handle, say) lets go now.
    void pop_front() {
        front() = T();
        head_ = (head_ + 1) & (slots_.size() - 1);
        --size_;
    }
    void clear() {
        while (!empty()) pop_front();
        head_ = 0;
    }
    // Drops every item the test holds for, keeping the others in order.
    template <class Pred>
    void remove_if(Pred&& test) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < size_; ++i) {
            if (test(std::as_const((*this)[i]))) continue;
            if (kept != i) (*this)[kept] = std::move((*this)[i]);
            ++kept;
        }
        for (std::size_t i = kept; i < size_; ++i) (*this)[i] = T();
        size_ = kept;
    }

private:
    void grow() {
        std::vector<T> bigger(slots_.empty() ? 16 : slots_.size() * 2);
        for (std::size_t i = 0; i < size_; ++i) bigger[i] = std::move((*this)[i]);
        slots_ = std::move(bigger);
        head_ = 0;
    }

    std::vector<T> slots_;  // a power of two of them
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

}  // namespace tovrel
