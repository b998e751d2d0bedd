// What the appkit layer keeps once per process and lets any thread read and change: the
// factories of the classes that resource files name, and the one shared object of a kind.
// Internal to the appkit layer.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace qw::appkit {

// Factories by the class names that layouts, storyboards and main interfaces use.
template <class Factory>
class NamedFactories {
public:
    NamedFactories() = default;
    explicit NamedFactories(std::map<std::string, Factory> builtIn) : factories_(std::move(builtIn)) {}

    // Adds the factory of `className`, replacing one registered before.
    void set(const std::string& className, Factory factory) {
        const std::lock_guard guard(lock_);
        factories_.insert_or_assign(className, std::move(factory));
    }
    // The factory of `className`; an empty one when the name is not known.
    Factory find(const std::string& className) const {
        const std::lock_guard guard(lock_);
        const auto it = factories_.find(className);
        return it == factories_.end() ? Factory() : it->second;
    }

private:
    mutable std::mutex lock_;
    std::map<std::string, Factory> factories_;
};

// The shared object of a kind: a `Default`, made on first use, until a program sets another;
// setting nothing goes back to a fresh `Default`.
template <class T, class Default = T>
class SharedSlot {
public:
    std::shared_ptr<T> get() {
        const std::lock_guard guard(lock_);
        if (!object_) object_ = std::make_shared<Default>();
        return object_;
    }
    void set(std::shared_ptr<T> object) {
        const std::lock_guard guard(lock_);
        object_ = std::move(object);
    }

private:
    std::mutex lock_;
    std::shared_ptr<T> object_;
};

}  // namespace qw::appkit
