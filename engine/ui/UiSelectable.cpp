/*
 * Finds a component method by its text name on a target object and calls it, so that an element
 * such as the slider can run a handler that was set as data.
 */
#include "engine/ui/UiSelectable.h"

#include "engine/scene/Object.h"
#include "engine/services/Log.h"

namespace tovrel {

bool UiSelectable::callTarget(const Handle<Object>& target, const std::string& method, const char* who) {
    if (method.empty()) return false;
    Object* o = target.get();
    if (!o) {
        log::info(std::string(who) + ": the target of " + method + " is gone");
        return false;
    }
    std::string type, name = method;
    // Splits at the first dot: "Door.open" gives type "Door" and name "open". Without a dot the
    // type stays empty and matches each component.
    if (auto dot = method.find('.'); dot != std::string::npos) {
        type = method.substr(0, dot);
        name = method.substr(dot + 1);
    }
    // Copy: a called method may add components.
    auto comps = o->components();
    for (auto& c : comps) {
        if (c->destroyPending()) continue;
        if (!type.empty() && type != c->typeName()) continue;
        if (c->callMethod(name)) return true;
    }
    log::info(std::string(who) + ": no component of " + o->name + " has a method " + method);
    return false;
}

}  // namespace tovrel
