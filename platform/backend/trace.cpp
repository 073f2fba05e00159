// Trace writer.
#include "platform/backend/trace.h"

#include <cmath>

namespace sw {

Trace::Trace(std::ostream* out, Clock clock) : out_(out), clock_(std::move(clock)) {}

void Trace::Record(const std::string& type, const nlohmann::ordered_json& fields) {
    if (!out_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    auto [t, f] = clock_ ? clock_() : std::pair<double, int64_t>{0.0, 0};
    nlohmann::ordered_json rec;
    // Millisecond resolution keeps lines short and stable across runs.
    rec["t"] = std::round(t * 1000.0) / 1000.0;
    rec["f"] = f;
    rec["type"] = type;
    if (fields.is_object())
        for (auto it = fields.begin(); it != fields.end(); ++it) rec[it.key()] = it.value();
    *out_ << rec.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    out_->flush();
    ++records_;
}

}  // namespace sw
