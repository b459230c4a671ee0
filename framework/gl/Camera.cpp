/*
 * Turns a stored position, rotation and lens into matrices; both stay identity until the first
 * update().
 */
#include "framework/gl/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

namespace ZEV {

Camera::Camera(glm::vec2 const& dimensions, float fieldOfViewDegrees, float near, float far)
    : screenDimensions(dimensions), fov(fieldOfViewDegrees), zNear(near), zFar(far)
{
}

void Camera::setRotation(glm::vec3 eulerDegrees) { rotation = glm::quat(glm::radians(eulerDegrees)); }

void Camera::setRelativeRotation(float x, float y, float z, bool localSide)
{
    glm::quat const q(glm::radians(glm::vec3(x, y, z)));
    // Right-multiplying turns about the camera's own axes, left-multiplying about the world's.
    rotation = localSide ? rotation * q : q * rotation;
}

void Camera::pointAtOrigin()
{
    glm::mat4 const look = glm::lookAt(position, glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    // The inverse of the view is camera-to-world, whose 3x3 part is the rotation. The position
    // must not lie on the y axis, where the up vector gives no direction.
    rotation = glm::quat_cast(glm::mat3(glm::inverse(look)));
}

void Camera::update()
{
    projection = glm::perspective(glm::radians(fov), screenDimensions.x / screenDimensions.y, zNear, zFar);
    // A point p becomes R^-1 * (p - position): from (0, 0, 5), unrotated, the origin lands at (0,
    // 0, -5).
    view = glm::inverse(glm::mat4_cast(rotation)) * glm::inverse(glm::translate(glm::mat4(1.0f), position));
}

} // namespace ZEV
