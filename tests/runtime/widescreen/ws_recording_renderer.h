// A renderer table that records what the widescreen engine and the GPU hand the renderer
// (wide-surface control, and the horizontal extent of every primitive drawn) and forwards
// each call to the table that was active before, so drawing still happens.
#pragma once

#include <vector>

#include "runtime/gpu/gpu_render.h"

namespace ws_test {

struct WideCall {
    enum Kind { kConfigure, kTarget, kDisable, kClearMargins } kind;
    int a, b;  // configure: width, margin; target: base; clear margins: base, sides

    bool operator==(const WideCall&) const = default;
};

// The x extent of one drawn primitive: [x0, x1) for rectangles, the smallest and largest
// vertex x for triangles.
struct DrawnX {
    int x0, x1;

    bool operator==(const DrawnX&) const = default;
};

class RecordingRenderer {
public:
    RecordingRenderer();
    ~RecordingRenderer();
    RecordingRenderer(const RecordingRenderer&) = delete;
    RecordingRenderer& operator=(const RecordingRenderer&) = delete;

    std::vector<WideCall> wide;
    std::vector<DrawnX> drawn;

private:
    const GrBackend* previous_;
    GrBackend table_;
};

} // namespace ws_test
