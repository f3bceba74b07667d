/*
 * Sets each pose afresh from the start pose and the elapsed time, so onStart must store that pose
 * before the first physics step.
 */
#include "game/levels/TimedPiece.h"

#include "engine/scene/Engine.h"

using namespace tovrel;

void SlidingPiece::onStart() {
    home = object().transform().position();
    object().transform().setPosition(home + offsetAt(0));
}

void SlidingPiece::onPhysicsStep() {
    elapsed += engine().time().deltaTime();
    object().transform().setPosition(home + offsetAt(elapsed));
}

void TurningPiece::onStart() {
    rest = object().transform().rotation();
    turnTo(angleAt(0));
}

void TurningPiece::onPhysicsStep() {
    elapsed += engine().time().deltaTime();
    turnTo(angleAt(elapsed));
}

// Multiplying on the right turns about the piece's own z axis, not the world's.
void TurningPiece::turnTo(float degrees) {
    object().transform().setRotation(rest * glm::angleAxis(glm::radians(degrees), Vec3(0, 0, 1)));
}
