/*
 * Links a component to its object and engine, and finds its methods by name. Every lookup runs
 * describe() with a MethodFinder, which picks out the matching method already bound to the
 * component. Delayed calls check the name this way before they go to the engine's time, while
 * callMethod() runs the match at once.
 */
#include "engine/scene/Component.h"

#include "engine/scene/Engine.h"
#include "engine/scene/Invariants.h"

namespace tovrel {

Transform& Component::transform() const { return object_->transform(); }
Engine& Component::engine() const { return object_->engine(); }

// An unattached component counts as inactive here, whereas transform() and engine() need object_
// to be set.
bool Component::isActiveAndEnabled() const { return enabled && object_ && object_->activeInHierarchy(); }

namespace {
// A misspelt name fails where it is written, not seconds later when it falls due.
bool schedulable(Component& c, std::string_view method) {
    if (c.describesMethod(method)) return true;
    invariantFailed("Delayed call of " + std::string(method) + " on " + c.typeName() +
                    ": no such method; name one that " + c.typeName() + "::describe lists with d.method");
    // If invariantFailed() returns, the caller still schedules nothing.
    return false;
}
}  // namespace

void Component::invoke(std::string_view method, float delay) {
    if (!schedulable(*this, method)) return;
    engine().time().invoke(*this, method, delay);
}

void Component::invokeRepeating(std::string_view method, float delay, float interval) {
    if (!schedulable(*this, method)) return;
    engine().time().invokeRepeating(*this, method, delay, interval);
}

void Component::cancelInvoke() { engine().time().cancelInvoke(*this); }
bool Component::isInvoking() const { return engine().time().isInvoking(*this); }

namespace {
class MethodFinder final : public Describer {
public:
    explicit MethodFinder(std::string_view name) : name_(name) {}
    // Once a match is held, Describer::method() stops binding and visiting the remaining methods.
    bool wantsMethods() const override { return !found_; }
    void visitMethod(const char* name, const BoundMethod& fn) override {
        // If a name is listed twice, the first one wins.
        if (!found_ && name_ == name) found_ = fn;
    }
    std::optional<BoundMethod> found_;

private:
    std::string_view name_;
};
}  // namespace

std::optional<BoundMethod> Component::findMethod(std::string_view method) {
    // The finder only views the name, so it must not outlive this call.
    MethodFinder finder(method);
    describe(finder);
    return finder.found_;
}

bool Component::describesMethod(std::string_view method) { return findMethod(method).has_value(); }

bool Component::callMethod(std::string_view method) {
    const auto fn = findMethod(method);
    if (!fn) return false;
    (*fn)();
    return true;
}

}  // namespace tovrel
