#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace ZEV {

// A perspective camera placed by a position and a rotation. Setters store
// only; update() recomputes the projection and view matrices.
class Camera {
public:
    static constexpr float kDefaultZNear = 0.1f;
    static constexpr float kDefaultZFar = 2.0f;

    Camera(glm::vec2 const& screenDimensions, float fieldOfViewDegrees, float zNear, float zFar);

    void setPosition(glm::vec3 p) { position = p; }
    glm::vec3 const& getPosition() const { return position; }
    void setRotation(glm::quat q) { rotation = q; }
    // Euler angles in degrees (GLM's order).
    void setRotation(glm::vec3 eulerDegrees);
    glm::quat const& getRotation() const { return rotation; }
    // rotation x q (localSide) or q x rotation, q from Euler angles in degrees.
    void setRelativeRotation(float x, float y, float z, bool localSide);
    void setFov(float degrees) { fov = degrees; }
    float getFov() const { return fov; }
    void setScreenDimensions(glm::vec2 const& d) { screenDimensions = d; }
    glm::vec2 getScreenDimensions() const { return screenDimensions; }
    glm::mat4 const& getProjection() const { return projection; }
    glm::mat4 const& getView() const { return view; }

    // Turns the camera to look at the origin, up along +y; keeps the position.
    void pointAtOrigin();
    void update();

private:
    glm::vec2 screenDimensions;
    glm::mat4 view { 1.0f };
    glm::mat4 projection { 1.0f };
    glm::quat rotation { 1.0f, 0.0f, 0.0f, 0.0f };
    glm::vec3 position { 0.0f, 0.0f, 0.0f };
    float fov;
    float zNear;
    float zFar;
};

} // namespace ZEV
