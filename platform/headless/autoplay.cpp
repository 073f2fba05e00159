// The autoplay bot.
#include "platform/headless/autoplay.h"

#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "game/assembly/game_watch.h"
#include "sdk/admediation/admediation.h"

namespace sw::headless {
namespace {

// The identity the bot's listeners are registered under; no game listener uses it.
constexpr int32_t kAutoplayListener = 0x4a07b07;

SwipeDirection ToSwipe(rules::Direction d) {
    switch (d) {
        case rules::Direction::Up:
            return SwipeDirection::Up;
        case rules::Direction::Down:
            return SwipeDirection::Down;
        case rules::Direction::Left:
            return SwipeDirection::Left;
        case rules::Direction::Right:
            return SwipeDirection::Right;
    }
    return SwipeDirection::Up;
}

// Levels past 74 repeat earlier templates: one solve per distinct board.
std::string BoardKey(const rules::BoardState& b) {
    std::ostringstream k;
    k << b.currentPos.x << ',' << b.currentPos.y << ';' << b.stack << ';';
    for (const auto& t : b.tiles)
        k << t.posTile.x << ',' << t.posTile.y << ',' << t.addStack << ',' << t.isFill << ';';
    return k.str();
}

}  // namespace

Autoplay::Autoplay(AutoplayOptions options, std::ostream& report)
    : options_(std::move(options)),
      report_(report),
      game_(
          std::make_unique<GameWatch>(kAutoplayListener, GameWatch::Events,
                                      [this](const char*, const nlohmann::ordered_json& e) { OnEvent(e); })) {
    if (options_.hints)
        hinted_ = board_.OnHint([this](rules::Direction d) {
            hint_ = d;
            hintShown_ = true;
        });
}

Autoplay::~Autoplay() = default;

void Autoplay::OnEvent(const nlohmann::ordered_json& e) {
    const std::string& name = e["name"].get_ref<const std::string&>();
    if (name == "StartNewLevel")
        OnSpawn(e["levelStart"].get<int>());
    else if (name == "HasMove")
        OnHasMove();
    else if (name == "ShowResult")
        OnResult(e["isWin"].get<bool>());
}

long Autoplay::ResidentKiB() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long pages = 0, resident = 0;
    const bool ok = std::fscanf(f, "%ld %ld", &pages, &resident) == 2;
    std::fclose(f);
    return ok ? resident * (::sysconf(_SC_PAGESIZE) / 1024) : 0;
}

void Autoplay::Fail(const std::string& why) {
    if (failure_.empty()) failure_ = why;
}

void Autoplay::OnSpawn(int level) {
    if (done_ || failed()) return;
    lastProgress_ = now_;
    // The run ends on the successor of the last level won, before it is played.
    if (won_ >= options_.levels) {
        done_ = true;
        return;
    }
    level_ = level;
    phase_ = Phase::Plan;  // the board is read on the next frame, once the spawn has settled
}

void Autoplay::OnHasMove() {
    ++movesSeen_;
    lastProgress_ = now_;
}

void Autoplay::OnResult(bool isWin) {
    if (done_ || failed()) return;
    lastProgress_ = now_;
    if (!isWin) {
        Fail(options_.hints
                 ? "level " + std::to_string(level_) + " was lost after " + std::to_string(movesSent_) +
                       " hinted moves"
                 : "level " + std::to_string(level_) + " was lost after " + std::to_string(nextMove_) +
                       " of the solver's " + std::to_string(plan_.size()) + " moves");
        return;
    }
    ++won_;
    phase_ = Phase::WaitSpawn;
    if (options_.reportEvery > 0 && won_ % options_.reportEvery == 0) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "autoplay: %d levels won, %.0f virtual s, %zu swipes, resident %ld KiB", won_, now_,
                      swipes_, ResidentKiB());
        report_ << line << std::endl;
    }
}

void Autoplay::PanelShown(const std::string& panel) {
    if (HasWayOn(panel)) panelsPending_.push_back(panel);
}

void Autoplay::BeforeFrame(double now) {
    now_ = now;
    if (done_ || failed()) return;
    // A panel's button may appear some time after the panel (a reveal, an ad's close button):
    // keep tapping until it is there. The panel shown last is on top (the gift over the
    // result), so its button goes first.
    if (!panelsPending_.empty() && options_.tap) {
        GameObject* way = PressableWayOn(panelsPending_.back());
        if (way && options_.tap(way)) {
            panelsPending_.pop_back();
            lastProgress_ = now;
        }
    }
    if (now - lastProgress_ > options_.stallSeconds) {
        std::string what = phase_ == Phase::WaitSpawn
                               ? (won_ == 0 ? "no level was spawned" : "the next level never spawned")
                           : phase_ == Phase::WaitResult ? "the result never came"
                                                         : "a swipe was not taken";
        if (!panelsPending_.empty()) what += " (waiting to go on from " + panelsPending_.front() + ")";
        Fail("level " + std::to_string(level_) + ": " + what + " within " +
             std::to_string(int(options_.stallSeconds)) + " virtual seconds");
        return;
    }
    if (phase_ != Phase::Plan && phase_ != Phase::Play) return;
    const rules::BoardState* board = board_.Board();
    if (phase_ == Phase::Plan && options_.hints) {
        if (!board) return Fail("level " + std::to_string(level_) + ": no board controller");
        movesSent_ = movesSeen_ = 0;
        hintTapped_ = hintShown_ = false;
        phase_ = Phase::Play;
        return;
    }
    if (phase_ == Phase::Plan) {
        if (!board) return Fail("level " + std::to_string(level_) + ": no board controller");
        const std::string key = BoardKey(*board);
        auto it = solved_.find(key);
        if (it == solved_.end()) {
            const rules::SolveResult r = rules::Solve(*board);
            if (r.status != rules::SolveResult::Status::Solved)
                return Fail("level " + std::to_string(level_) + " cannot be won: " + r.reason);
            it = solved_.emplace(key, r.solution).first;
        }
        plan_ = it->second;
        nextMove_ = 0;
        movesSent_ = movesSeen_ = 0;
        phase_ = Phase::Play;
        return;
    }
    if (phase_ != Phase::Play || !board) return;
    // One swipe at a time: the last one was taken and its slide has ended.
    if (movesSeen_ < movesSent_ || board_.Moving()) return;
    if (options_.hints) {
        if (board->numberCondition <= 0) {
            phase_ = Phase::WaitResult;
            return;
        }
        rules::Direction d;
        if (!NextHintedMove(d)) return;
        Input::Swipe(ToSwipe(d));
        ++movesSent_;
        ++swipes_;
        return;
    }
    if (nextMove_ >= plan_.size()) {
        phase_ = Phase::WaitResult;
        return;
    }
    Input::Swipe(ToSwipe(plan_[nextMove_++]));
    ++movesSent_;
    ++swipes_;
}

bool Autoplay::NextHintedMove(rules::Direction& d) {
    if (hintShown_) {
        hintShown_ = hintTapped_ = false;
        d = hint_;
        return true;
    }
    if (!hintTapped_) {
        GameObject* hint = board_.HintButton();
        hintTapped_ = hint && options_.tap && options_.tap(hint);
        if (hintTapped_) lastProgress_ = now_;
        return false;
    }
    // The hint's video, once it is on screen, watched to the end.
    if (sw::admediation::AdMediation::Watch()) lastProgress_ = now_;
    return false;
}

}  // namespace sw::headless
