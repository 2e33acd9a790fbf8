#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

// The liveness cell shared between an object and every Ref to it. The object clears it when it
// is destroyed, so a Ref never dangles: it simply starts to compare equal to none.
struct ObjectCell {
    class Object* object = nullptr;
};

// Base of every scene object, component and asset: a name, an id unique within the process,
// and the cell that weak handles (Ref) watch.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& GetName() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }
    std::uint64_t InstanceId() const { return id_; }
    const std::shared_ptr<ObjectCell>& Cell() const { return cell_; }

protected:
    // Called by owners just before the memory goes: refs read none from here on.
    void ReleaseCell() { cell_->object = nullptr; }

private:
    std::string name_;
    std::uint64_t id_;
    std::shared_ptr<ObjectCell> cell_;
};

}  // namespace engine
