/*
 * Rebuilds model and mvp from the public transform fields before draw(), so each drawable renders
 * with current matrices.
 */
#include "framework/gl/Object3D.h"

#include <glm/gtc/matrix_transform.hpp>

namespace ZEV {

void Object3D::updateAndDraw(glm::mat4 const& projection, glm::mat4 const& view)
{
    model = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation)
        * glm::scale(glm::mat4(1.0f), scale);
    mvp = projection * view * model;
    draw();
}

} // namespace ZEV
