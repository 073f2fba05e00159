// Registration of the UI's 3D view.
#include "engine/render/model_view.h"

#include "engine/resources/component_registry.h"

namespace sw {

void RegisterModelView() {
    ComponentRegistry::Register<ModelView>()
        .Field("spin", &ModelView::spin)
        .Field("turns", &ModelView::turns)
        .Field("distance", &ModelView::distance)
        .Field("focusHeight", &ModelView::focusHeight)
        .Field("pitch", &ModelView::pitch)
        .Field("fieldOfView", &ModelView::fieldOfView);
}

}  // namespace sw
