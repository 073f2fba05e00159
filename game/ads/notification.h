// A multicast notification without arguments: subscribers are (target, name)
// pairs, so subscribing the same method of the same object twice adds it once.
// Main thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/callback.h"

class Notification {
public:
    void Subscribe(const void* target, const std::string& name, sw::Callback<void()> fn) {
        for (const Entry& e : entries_)
            if (e.target == target && e.name == name) return;
        entries_.push_back({target, name, std::make_shared<const sw::Callback<void()>>(std::move(fn))});
    }
    void Unsubscribe(const void* target, const std::string& name) {
        std::erase_if(entries_, [&](const Entry& e) { return e.target == target && e.name == name; });
    }
    void Raise() const {
        auto copy = entries_;  // a subscriber may unsubscribe
        for (const Entry& e : copy)
            if (*e.fn) (*e.fn)();
    }
    size_t Count() const { return entries_.size(); }

private:
    struct Entry {
        const void* target;
        std::string name;
        std::shared_ptr<const sw::Callback<void()>> fn;  // shared: Raise calls a copy of the list
    };
    std::vector<Entry> entries_;
};
