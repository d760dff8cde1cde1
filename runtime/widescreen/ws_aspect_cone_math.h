// The arithmetic of the widescreen view cone: whether a camera-relative position lies in
// the game's view cone widened horizontally by a margin, and the view angle whose tangent
// grows by the same factor. Angles are Q12 (4096 a full turn), cosines Q10 (1024 = 1).
#pragma once

// The cone around the forward vector (fx, fz horizontal, fy vertical) whose half-angle has
// the cosine threshold / 1024; horizontally its limit grows by (160 + margin) / 160, the
// factor by which the 160-pixel half-width of the screen grows. 0 for a threshold outside
// [1, 1023], a negative margin, a forward vector without horizontal length, or a position
// behind the camera.
int psx_ws_aspect_cone_contains(int x, int z, int y, int fx, int fz, int fy, int cosine_threshold, int margin);

// The angle whose tangent is (160 + margin) / 160 times that of `angle`, rounded and kept in
// [1, 1023]; the angle itself for a margin <= 0 or angle 0, and 1023 for any angle above
// 1023 taken unsigned.
int psx_ws_widen_angle_q12(int angle, int margin);
