/*
 * Describes the drag threshold as a field ranging from 0 to 10000.
 */
#include "engine/ui/UiDragHandler.h"

namespace tovrel {

void UiDragHandler::describe(Describer& d) { d.field("dragThreshold", dragThreshold, range(0, 10000)); }

}  // namespace tovrel
