/*
 * Numbers objects from one process-wide counter and ties each liveness cell to its object.
 */
#include "engine/core/Object.h"

namespace engine {

namespace {
std::uint64_t nextObjectId = 1;
}

Object::Object() : id_(nextObjectId++), cell_(std::make_shared<ObjectCell>()) {
    cell_->object = this;
}

Object::~Object() { ReleaseCell(); }

}  // namespace engine
