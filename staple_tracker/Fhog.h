#pragma once

// Image gradients and gradient-histogram features (HOG and Felzenszwalb's
// FHOG) on raw float arrays.
//
// Layout: planar and column-major. The value of row y, column x, channel c of
// an h x w x d image is at I[c*h*w + x*h + y]; magnitudes and orientations are
// single-channel images of the same layout. Histograms and features are
// channels of hb x wb cells (hb = h / bin, wb = w / bin), column-major: channel
// o, cell (x, y) is at H[o*hb*wb + x*hb + y].
//
// Preconditions: h >= 2, w >= 2, bin >= 1, nOrients >= 1, output arrays of the
// documented sizes. The functions allocate their own work memory and free it
// before returning. One process-wide table (arc cosines) is built on first use.

// Gradient of column x of one channel (I points at that column).
void grad1(const float* I, float* Gx, float* Gy, int h, int w, int x);
// Gradients of every column of every channel.
void grad2(const float* I, float* Gx, float* Gy, int h, int w, int d);
// The arc-cosine table, indexed from -10010 to 10009; built on first use.
const float* acosTable();
// Magnitude and orientation of the strongest channel at each pixel. O may be
// null. full: O in [0, 2 pi), else [0, pi).
void gradMag(const float* I, float* M, float* O, int h, int w, int d, bool full);
// M := M / (S + norm), element by element.
void gradMagNorm(float* M, const float* S, int h, int w, float norm);
// Orientation bins (as channel offsets) and weights of n pixels.
void gradQuantize(const float* O, const float* M, int* O0, int* O1, float* M0, float* M1,
                  int nb, int n, float norm, int nOrients, bool full, bool interpolate);
// Adds the orientation histograms of all cells into H (nOrients channels).
void gradHist(const float* M, const float* O, float* H, int h, int w, int bin, int nOrients,
              int softBin, bool full);
// Block normaliser grid, (hb + 1) x (wb + 1), allocated with calloc; free() it.
float* hogNormMatrix(const float* H, int nOrients, int hb, int wb, int bin);
// Normalised, clipped channels: type 0 (HOG groups), 1 (summed per
// orientation), 2 (texture: summed over orientations).
void hogChannels(float* H, const float* R, const float* N, int hb, int wb, int nOrients,
                 float clip, int type);
// HOG: 4 x nOrients channels written into H.
void hog(const float* M, const float* O, float* H, int h, int w, int binSize, int nOrients,
         int softBin, bool full, float clip);
// FHOG: 3 x nOrients + 4 channels added into H (zeroed by the caller).
void fhog(const float* M, const float* O, float* H, int h, int w, int binSize, int nOrients,
          int softBin, float clip);
