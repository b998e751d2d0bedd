// Draws onto a surface through a current transform with a save/restore stack.
//
//   Canvas canvas(*surface);
//   canvas.clear();
//   canvas.save();
//   canvas.translate(40, 20);
//   canvas.rotate(30, 50, 10);                 // degrees, clockwise on screen, about (50, 10)
//   canvas.drawImageRect(image, {0, 0, 100, 20}, paint);
//   canvas.restore();
#pragma once

#include <vector>

#include "draw/Image.h"
#include "draw/Paint.h"

namespace qw::draw {

class Surface;

// x' = a x + c y + e, y' = b x + d y + f.
struct Transform {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    Transform then(const Transform& inner) const;  // this transform applied after `inner`
};

class Canvas {
public:
    explicit Canvas(Surface& surface);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void save();
    void restore();  // does nothing without a matching save
    void translate(float dx, float dy);
    void rotate(float degrees);
    void rotate(float degrees, float px, float py);
    const Transform& transform() const { return current_; }

    // Every pixel becomes transparent (the source operator), whatever the transform.
    void clear();

    // Draws `image` stretched into `dst` (in the current transform's space), multiplied by the
    // paint's alpha and composited source-over. Sampling is bilinear, and where the image is
    // shrunk the two nearest averaged levels are blended, so small copies stay smooth. A
    // rectangle whose width or height is not positive draws nothing.
    void drawImageRect(const Image& image, const Rect& dst, const Paint& paint);

    Surface& surface() const { return surface_; }

private:
    Surface& surface_;
    Transform current_;
    std::vector<Transform> saved_;
};

}  // namespace qw::draw
