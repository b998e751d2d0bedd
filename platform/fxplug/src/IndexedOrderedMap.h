// The object type of the session's JSON reading: members in the order written, found by name in
// constant time.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

namespace session_json {

// An object that keeps its members in the order written (events set their values in that
// order, and the first bad field is the one reported) and finds a member by name in constant
// time: the library's own ordered map searches every member on each insertion, which makes a
// long object quadratic to read. Small objects are searched in place; from kIndexFrom members
// on, a hash index by name is kept beside them.
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
struct IndexedOrderedMap : nlohmann::ordered_map<Key, T, IgnoredLess, Allocator> {
    using Base = nlohmann::ordered_map<Key, T, IgnoredLess, Allocator>;
    using Container = typename Base::Container;
    using iterator = typename Base::iterator;
    using const_iterator = typename Base::const_iterator;
    using size_type = typename Base::size_type;
    using value_type = typename Base::value_type;
    // Not transparent: the JSON value turns every key into a Key before it asks.
    using key_compare = std::equal_to<Key>;

    IndexedOrderedMap() = default;
    explicit IndexedOrderedMap(const Allocator& allocator) : Base(allocator) {}
    template <class It>
    IndexedOrderedMap(It first, It last, const Allocator& allocator = Allocator()) : Base(allocator) {
        insert(first, last);
    }
    IndexedOrderedMap(std::initializer_list<value_type> init, const Allocator& allocator = Allocator())
        : Base(allocator) {
        insert(init.begin(), init.end());
    }
    IndexedOrderedMap(const IndexedOrderedMap& other) : Base(other) { reindex(); }
    IndexedOrderedMap(IndexedOrderedMap&&) noexcept = default;
    IndexedOrderedMap& operator=(const IndexedOrderedMap& other) {
        if (this != &other) {
            Base::operator=(other);
            reindex();
        }
        return *this;
    }
    IndexedOrderedMap& operator=(IndexedOrderedMap&&) noexcept = default;

    iterator find(const Key& key) { return this->begin() + std::ptrdiff_t(position(key)); }
    const_iterator find(const Key& key) const { return this->begin() + std::ptrdiff_t(position(key)); }
    size_type count(const Key& key) const { return position(key) < this->size() ? 1 : 0; }
    T& at(const Key& key) {
        const auto found = find(key);
        if (found == this->end()) throw std::out_of_range("key not found");
        return found->second;
    }
    const T& at(const Key& key) const {
        const auto found = find(key);
        if (found == this->end()) throw std::out_of_range("key not found");
        return found->second;
    }
    T& operator[](const Key& key) { return emplace(key, T{}).first->second; }
    const T& operator[](const Key& key) const { return at(key); }

    std::pair<iterator, bool> emplace(const Key& key, T&& value) {
        const size_type at = position(key);
        if (at < this->size()) return {this->begin() + std::ptrdiff_t(at), false};
        Container::emplace_back(key, std::move(value));
        added();
        return {std::prev(this->end()), true};
    }
    std::pair<iterator, bool> insert(value_type&& value) { return emplace(value.first, std::move(value.second)); }
    std::pair<iterator, bool> insert(const value_type& value) {
        const size_type at = position(value.first);
        if (at < this->size()) return {this->begin() + std::ptrdiff_t(at), false};
        Container::push_back(value);
        added();
        return {std::prev(this->end()), true};
    }
    template <class InputIt, class = typename Base::template require_input_iter<InputIt>>
    void insert(InputIt first, InputIt last) {
        for (; first != last; ++first) insert(*first);
    }

    size_type erase(const Key& key) {
        const size_type removed = Base::erase(key);
        reindex();
        return removed;
    }
    iterator erase(iterator at) { return erase(at, std::next(at)); }
    iterator erase(iterator first, iterator last) {
        const auto next = Base::erase(first, last);
        reindex();
        return next;
    }
    void clear() noexcept {
        Container::clear();
        index_.reset();
    }

private:
    static constexpr size_type kIndexFrom = 16;

    // The member's place, or size() when there is none.
    size_type position(const Key& key) const {
        if (index_) {
            const auto found = index_->find(key);
            return found == index_->end() ? this->size() : found->second;
        }
        for (size_type i = 0; i < this->size(); ++i)
            if (Container::operator[](i).first == key) return i;
        return this->size();
    }
    void added() {
        if (index_) index_->emplace(this->back().first, this->size() - 1);
        else if (this->size() >= kIndexFrom) reindex();
    }
    void reindex() {
        index_.reset();
        if (this->size() < kIndexFrom) return;
        auto index = std::make_unique<std::unordered_map<Key, size_type>>();
        index->reserve(this->size());
        for (size_type i = 0; i < this->size(); ++i) index->emplace(Container::operator[](i).first, i);
        index_ = std::move(index);
    }

    std::unique_ptr<std::unordered_map<Key, size_type>> index_;
};

}  // namespace session_json
