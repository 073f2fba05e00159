// Trace writer.
#include "platform/backend/trace.h"

#include <cmath>

namespace sw {

void Trace::Record(const std::string& type, const sw::Json& fields) {
    if (!sink_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    auto [t, f] = clock_ ? clock_() : std::pair<double, int64_t>{0.0, 0};
    sw::Json rec;
    // Millisecond resolution keeps lines short and stable across runs.
    rec["t"] = std::round(t * 1000.0) / 1000.0;
    rec["f"] = f;
    rec["type"] = type;
    if (fields.is_object())
        for (auto it = fields.begin(); it != fields.end(); ++it) rec[it.key()] = it.value();
    sink_(rec.dump());
    ++records_;
}

}  // namespace sw
