#include "engine/scene/Component.h"

#include "engine/scene/Engine.h"

namespace tovrel {

Transform& Component::transform() const { return object_->transform(); }
Engine& Component::engine() const { return object_->engine(); }

bool Component::isActiveAndEnabled() const { return enabled && object_ && object_->activeInHierarchy(); }

void Component::invoke(std::string_view method, float delay) {
    engine().time().invoke(*this, std::string(method), delay);
}

void Component::invokeRepeating(std::string_view method, float delay, float interval) {
    engine().time().invokeRepeating(*this, std::string(method), delay, interval);
}

void Component::cancelInvoke() { engine().time().cancelInvoke(*this); }
bool Component::isInvoking() const { return engine().time().isInvoking(*this); }

namespace {
class MethodFinder final : public Describer {
public:
    explicit MethodFinder(std::string_view name) : name_(name) {}
    bool wantsMethods() const override { return !fn_; }
    void visitMethod(const char* name, std::function<void()> fn) override {
        if (!fn_ && name_ == name) fn_ = std::move(fn);
    }
    std::function<void()> fn_;

private:
    std::string_view name_;
};
}  // namespace

bool Component::callMethod(std::string_view method) {
    MethodFinder finder(method);
    describe(finder);
    if (!finder.fn_) return false;
    finder.fn_();
    return true;
}

}  // namespace tovrel
