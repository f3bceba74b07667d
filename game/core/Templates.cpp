/*
 * Detects a copier that sits inside its own template by walking up the copier's parents, and
 * empties the caller's handle if so.
 */
#include "game/core/Templates.h"

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/services/Log.h"

#include <string>

bool dropSelfCopyingTemplate(const tovrel::Component& copier, tovrel::Handle<tovrel::Object>& templ, const char* field) {
    if (!templ) return false;
    // Starts at the copier's own object, so a template that is that very object counts too.
    for (const tovrel::Object* o = &copier.object(); o; o = o->parent()) {
        if (o != templ.get()) continue;
        tovrel::log::error(std::string(copier.typeName()) + " on \"" + copier.object().name + "\": its " + field +
                           " \"" + templ->name + "\" holds the " + copier.typeName() +
                           " itself, so every copy would copy again; nothing is copied");
        // Cleared only after the message is built, which still reads the template's name.
        templ = tovrel::Handle<tovrel::Object>();
        return true;
    }
    return false;
}
