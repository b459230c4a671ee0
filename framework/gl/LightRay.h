#pragma once
#include "framework/gl/GlShape.h"
#include "framework/gl/LightRayDirection.h"
#include "framework/gl/Object3D.h"

namespace ZEV {

// A light ray of the 3D view: a fan from an apex round an outline, turned to
// a source's (or the listener's) facing and coloured by its palette entry and
// level; rebuilt on every draw. The arrow and the cone differ only in their
// apex, outline and the outline's opacity.
class LightRay : public Object3D {
public:
    static const std::string kDefaultFragmentShader;

    void initialise() override;
    void shutdown() override;
    void draw() override;
    void setDirectionParams(DirectionalFilterParams params);
    // Fills the vertex and colour lists as draw() uploads them.
    void computeGeometry();
    std::vector<glm::vec3> const& getVertices() const { return vertices; }
    std::vector<glm::vec4> const& getColours() const { return colours; }
    float getYaw() const { return direction.yaw; }
    float getPitch() const { return direction.pitch; }

protected:
    // Palette index 0..6, or -1 for white. The apex turns with the outline
    // and is opaque; the outline's points get outlineAlpha.
    LightRay(juce::OpenGLContext& context, int paletteIndex, std::string fragmentShader, glm::vec3 apex,
             float outlineAlpha, std::vector<glm::vec3> outline);
    // The outline, before turning, for a source's directivity.
    virtual std::vector<glm::vec3> outlineFor(DirectionalFilterParams const& params) const = 0;
    std::vector<glm::vec3> const& getOutline() const { return outline; }

private:
    juce::Colour colour() const;

    std::vector<glm::vec3> vertices;
    std::vector<glm::vec4> colours;
    GlShape shape;
    int paletteIndex;
    glm::vec3 apex;
    float outlineAlpha;
    std::vector<glm::vec3> outline;
    LightRayDirection direction;
    float level = 1.0f;
};

} // namespace ZEV
