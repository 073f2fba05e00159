// Object identity and the liveness token shared with handles.
#include "engine/core/object.h"

namespace sw {

namespace {
uint64_t nextInstanceId = 1;
}

Object::Object() : id_(nextInstanceId++), token_(std::make_shared<LivenessToken>()) {
    token_->object = this;
}

// Handles outlive the object; clearing here covers objects deleted without Destroy.
Object::~Object() {
    token_->object = nullptr;
}

}  // namespace sw
