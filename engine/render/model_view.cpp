// Registration of the UI's 3D view.
#include "engine/render/model_view.h"

#include "engine/resources/component_registry.h"

namespace sw {

// Registers ModelView from a constant table of its six authored fields, so scenes and templates
// can create and fill it by name and copies carry those values.
void RegisterModelView() {
    static constexpr FieldDecl kModelView[] = {
        SW_FIELD(ModelView, spin),        SW_FIELD(ModelView, turns), SW_FIELD(ModelView, distance),
        SW_FIELD(ModelView, focusHeight), SW_FIELD(ModelView, pitch), SW_FIELD(ModelView, fieldOfView)};
    static constexpr ComponentDecl kTypes[] = {ComponentOf<ModelView>(kModelView)};
    ComponentRegistry::Register(kTypes);
}

}  // namespace sw
