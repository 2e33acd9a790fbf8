#pragma once

#include <memory>
#include <stdexcept>
#include <vector>
#include <string>

#include "engine/core/Object.h"

namespace engine {

class FieldVisitor;

// A loadable resource (data asset, template, texture, sound...). Its path is the resources
// path it was loaded from ("Types/Box"); assets made at run time have none.
class Asset : public Object {
public:
    const std::string& Path() const { return path_; }
    void SetPath(std::string path) { path_ = std::move(path); }
    // Fields of a data asset, read from its JSON file.
    virtual void Reflect(FieldVisitor& /*visitor*/) {}
    // Keeps another asset alive as long as this one (templates its fields reference).
    void Pin(std::shared_ptr<Asset> other) {
        if (other) pins_.push_back(std::move(other));
    }

private:
    std::string path_;
    std::vector<std::shared_ptr<Asset>> pins_;
};

// A broken asset: the message names the file and the field path, on one line.
class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace engine
