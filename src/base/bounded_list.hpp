#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>

namespace parentmatch {

// Up to `Capacity` values held in place, in order. For the short lists that
// are kept for every offspring until all are decided: a heap block for each
// took more time than filling them.
template <typename T, std::size_t Capacity>
class BoundedList {
  public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    BoundedList() = default;
    BoundedList(std::initializer_list<T> values) { assign(values.begin(), values.end()); }

    template <typename Iterator>
    void assign(Iterator first, Iterator last) {
        clear();
        for (; first != last; ++first) push_back(*first);
    }
    void push_back(const T& value) {
        if (size_ == Capacity) throw std::length_error("a bounded list is full");
        values_[size_++] = value;
    }
    void clear() { size_ = 0; }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return values_[i]; }
    const T& operator[](std::size_t i) const { return values_[i]; }
    iterator begin() { return values_.data(); }
    iterator end() { return values_.data() + size_; }
    const_iterator begin() const { return values_.data(); }
    const_iterator end() const { return values_.data() + size_; }

    friend bool operator==(const BoundedList& a, const BoundedList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

  private:
    std::array<T, Capacity> values_{};
    std::size_t size_ = 0;
};

}  // namespace parentmatch
