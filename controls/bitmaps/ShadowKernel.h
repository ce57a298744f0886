// The soft drop shadow of the bitmap effects: a 5 × 5 blur of an image's grey silhouette multiplied
// into the background under it. Pure code over 32-bit pixel arrays.
#ifndef TARNWICK_CONTROLS_SHADOWKERNEL_H
#define TARNWICK_CONTROLS_SHADOWKERNEL_H

#include <cstddef>
#include <cstdint>

namespace shadow {

// The blur kernel, rows top to bottom; its entries sum to 80.
extern const int kKernel[5][5];

// silhouette and background are (cx + 8) × (cy + 8) pixels of 4 bytes, rows strideBytes apart; the
// silhouette is white with the image's shape in grey at (4, 4). For every pixel (i + 2, j + 2),
// i in 0..cy+3 and j in 0..cx+3: u = min(255, Σ kernel × first byte of the silhouette around it / 80);
// the background's three colour bytes become byte × u / 255 and its fourth byte 0.
void Apply(const uint8_t* silhouette, uint8_t* background, int cx, int cy, size_t strideBytes);

}  // namespace shadow

#endif
