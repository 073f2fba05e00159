// Trace hooks. The game's happenings come through a GameWatch made before any
// game component, so the trace sees each bus event first.
#include "platform/backend/trace_hooks.h"

#include <cstdint>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/render.h"
#include "engine/ui/ui_system.h"
#include "sdk/admediation/admediation.h"

namespace sw {
namespace {

using Fields = sw::Json;
// The identity the trace's listeners are registered under; no game listener uses it.
constexpr int32_t kTraceListener = 0x7472ace;

}  // namespace

TraceHooks::TraceHooks(Trace& trace)
    : trace_(trace), game_(kTraceListener, GameWatch::All, [this](const char* type, const sw::Json& fields) {
          trace_.Record(type, fields);
      }) {
    connections_[0] =
        PreferenceStore::onWrite().Connect([this](const std::string& key, const PrefValue& value) {
            Fields f;
            f["key"] = key;
            std::visit([&f](const auto& v) { f["value"] = v; }, value);
            trace_.Record("pref", f);
        });
    connections_[1] = Log::onLine().Connect([this](LogLevel level, const std::string& message) {
        trace_.Record("log", {{"level", LogLevelName(level)}, {"message", message}});
    });
    // Every ad request and SDK event, from whichever thread makes it.
    sw::admediation::AdMediation::SetHook([this](const std::string& what) {
        trace_.Record("ad", {{"what", what}});
    });
    connections_[2] = AudioSource::onPlay().Connect([this](const AudioSource& source) {
        trace_.Record("sound", {{"clip", source.clip ? source.clip->path : std::string()}});
    });
    connections_[3] = UI::onClick().Connect([this](GameObject* clicked) {
        trace_.Record("click", {{"path", UI::PathOf(clicked)}});
    });
    connections_[4] = UI::onFocus().Connect([this](GameObject* focused) {
        trace_.Record("focus", {{"path", UI::PathOf(focused)}});
    });
}

TraceHooks::~TraceHooks() {
    sw::admediation::AdMediation::SetHook(nullptr);
}

}  // namespace sw
