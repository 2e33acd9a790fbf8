#pragma once

// The built-in parents: Sequence, Selector and Parallel composites, and the Inverter,
// Repeater, ReturnSuccess and ReturnFailure decorators.

#include "engine/bt/Task.h"

namespace engine {

// Runs its children in order until one fails (then fails) or all succeed (then succeeds).
class Sequence : public Composite {
public:
    void OnStart() override;
    TaskStatus Tick(const RunChild& runChild) override;
    int CurrentChild() const override { return current_; }
    void ResumeAt(int slot, std::optional<TaskStatus> childResult) override;

private:
    int current_ = 0;
    std::optional<TaskStatus> injected_;
};

// Runs its children in order until one succeeds (then succeeds) or all fail (then fails).
class Selector : public Composite {
public:
    void OnStart() override;
    TaskStatus Tick(const RunChild& runChild) override;
    int CurrentChild() const override { return current_; }
    void ResumeAt(int slot, std::optional<TaskStatus> childResult) override;

private:
    int current_ = 0;
    std::optional<TaskStatus> injected_;
};

// Runs all children every tick: fails as soon as one fails (the others are interrupted),
// succeeds once all have succeeded. Aborts are not available on it.
class Parallel : public Composite {
public:
    void OnStart() override;
    TaskStatus Tick(const RunChild& runChild) override;

private:
    std::vector<TaskStatus> results_;
    std::vector<bool> finished_;
};

// Success for failure and failure for success; running stays running.
class Inverter : public Decorator {
public:
    TaskStatus Tick(const RunChild& runChild) override;
    std::optional<TaskStatus> MapChildStatus(TaskStatus child) const override;
};

// Succeeds whenever its child finishes.
class ReturnSuccess : public Decorator {
public:
    TaskStatus Tick(const RunChild& runChild) override;
    std::optional<TaskStatus> MapChildStatus(TaskStatus child) const override;
};

// Fails whenever its child finishes.
class ReturnFailure : public Decorator {
public:
    TaskStatus Tick(const RunChild& runChild) override;
    std::optional<TaskStatus> MapChildStatus(TaskStatus child) const override;
};

// Runs its child `count` times (or forever), one run per tick at most, then succeeds; with
// `endOnFailure` a failing run ends it with failure at once. A count of 0 or less succeeds
// without running the child.
class Repeater : public Decorator {
public:
    int count = 1;
    bool repeatForever = false;
    bool endOnFailure = false;

    void Reflect(FieldVisitor& visitor) override;
    void OnStart() override { done_ = 0; }
    TaskStatus Tick(const RunChild& runChild) override;

private:
    int done_ = 0;
};

}  // namespace engine
