// What a screen reader hears of the game, for a backend whose picture is all a
// screen reader would otherwise get (the web page's canvas): the level as it
// starts, the coin balance as it changes, and each panel's title as it opens,
// in the words the screen shows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"

class Panel;

class ScreenAnnouncer {
public:
    // Bus events are heard under `listener`, an identity no other listener uses.
    explicit ScreenAnnouncer(int32_t listener);
    ~ScreenAnnouncer();
    ScreenAnnouncer(const ScreenAnnouncer&) = delete;
    ScreenAnnouncer& operator=(const ScreenAnnouncer&) = delete;

    // What changed since the last call, as one short text ("Level 3. Coins: 120."); empty
    // when nothing did. Called once a frame: a panel picks its content after it opens,
    // so its title is read here, not at the show.
    std::string Take();
    // The level and the coins now ("Level 3, 120 coins"); empty before the first level.
    std::string Summary() const;

private:
    int32_t listener_;
    int level_ = -1;
    int coins_ = -1;  // the balance last heard
    bool levelNew_ = false, coinsNew_ = false;
    std::vector<sw::Handle<Panel>> opened_;
    sw::ScopedConnection panels_;
};
