/*
 * Applies compressed-row gain matrices to audio channels and multiplies such matrices together.
 * multiplyBufferList uses constant gains and multiplyBufferListInterp glides from one matrix to
 * another; both find a row's entries through rowStarts and mix them with the channel helpers.
 * multiplySparseMatrices gathers one product row at a time in the result's accumulator and stores
 * it through addEntry in ascending column order, which the merge in forEachUnionEntry depends on.
 */
#include "engine/core/Zv_SparseMatrix.h"

#include <algorithm>

#include "engine/core/Zv_ChannelMix.h"

namespace ZEV {

using Internal::clearChannel;
using Internal::rampAddChannel;
using Internal::rampChannel;
using Internal::scaleAddChannel;
using Internal::scaleChannel;

// rowStarts has one element more than there are rows, so row r occupies entries rowStarts[r] up to
// but not including rowStarts[r + 1]. Negative sizes are treated as 0 for the allocations.
template <typename T>
SparseMatrix<T>::SparseMatrix(int rows, int cols, bool fixed, int entryCapacity)
    : rowStarts(static_cast<size_t>(std::max(rows, 0)) + 1, 0)
    , numRows(rows)
    , numCols(cols)
    , fixedStorage(fixed)
    , numNonZeros(0)
    , capacity(entryCapacity)
    , accumulator(static_cast<size_t>(std::max(cols, 0)))
{
    size_t const slots = static_cast<size_t>(std::max(entryCapacity, 0));
    // addEntry writes fixed storage by index and takes values.size() as the limit, so the slots
    // must exist now. Growing storage is appended to and has to start with size 0.
    if (fixedStorage) {
        values.resize(slots);
        columns.resize(slots);
    } else {
        values.reserve(slots);
        columns.reserve(slots);
    }
    zero();
}

// With every row start at 0, all rows are empty. The vectors keep their allocated room, so
// refilling up to the same size does not allocate.
template <typename T> void SparseMatrix<T>::zero()
{
    numNonZeros = 0;
    std::fill(rowStarts.begin(), rowStarts.end(), 0);
    if (fixedStorage) {
        std::fill(values.begin(), values.end(), T(0));
        std::fill(columns.begin(), columns.end(), 0);
    } else {
        values.clear();
        columns.clear();
    }
}

template <typename T>
void SparseMatrix<T>::multiplyBufferList(AudioBufferList& out, SparseMatrix& matrix, AudioBufferList const& in, int numFrames)
{
    for (int r = 0; r < matrix.numRows; ++r) {
        int const begin = matrix.rowStarts[r], end = matrix.rowStarts[r + 1];
        float* const output = out.channels[r];
        // A row with one entry is written straight to the output, which saves a clear and an add.
        // A stored 0 must still clear the channel, or its old samples would remain.
        if (end - begin == 1) {
            T const v = matrix.values[begin];
            if (v == T(0))
                clearChannel(output, numFrames);
            else
                scaleChannel(out.dsp, output, in.channels[matrix.columns[begin]], v, numFrames);
            continue;
        }
        // The additions below accumulate, so the output starts from silence, and a row without
        // entries stays silent. The output must therefore not share memory with an input channel
        // that is still to be read.
        clearChannel(output, numFrames);
        for (int k = begin; k < end; ++k) {
            T const v = matrix.values[k];
            if (v != T(0))
                scaleAddChannel(out.dsp, output, in.channels[matrix.columns[k]], v, numFrames);
        }
    }
}

namespace {
// Calls visit(column, newValue, oldValue) for every column stored in row r of
// either matrix, in ascending order, skipping entries that are 0 in both.
template <typename T, typename Visit>
void forEachUnionEntry(SparseMatrix<T> const& newMatrix, SparseMatrix<T> const& oldMatrix, int r, Visit visit)
{
    int n = newMatrix.rowStarts[r];
    int const nEnd = newMatrix.rowStarts[r + 1];
    int o = 0, oEnd = 0;
    // A row that the old matrix does not have counts as empty, so its new entries fade in from 0.
    if (r < oldMatrix.numRows) {
        o = oldMatrix.rowStarts[r];
        oEnd = oldMatrix.rowStarts[r + 1];
    }
    while (n < nEnd || o < oEnd) {
        int column;
        T a = T(0), b = T(0);
        // Merges two ascending column lists. New columns {0, 2} and old columns {1, 2} give column
        // 0 with b = 0, column 1 with a = 0, then column 2 with both values.
        if (o >= oEnd || (n < nEnd && newMatrix.columns[n] < oldMatrix.columns[o])) {
            column = newMatrix.columns[n];
            a = newMatrix.values[n++];
        } else if (n >= nEnd || oldMatrix.columns[o] < newMatrix.columns[n]) {
            column = oldMatrix.columns[o];
            b = oldMatrix.values[o++];
        } else {
            column = newMatrix.columns[n];
            a = newMatrix.values[n++];
            b = oldMatrix.values[o++];
        }
        if (a == T(0) && b == T(0))
            continue;
        visit(column, a, b);
    }
}
} // namespace

template <typename T>
void SparseMatrix<T>::multiplyBufferListInterp(AudioBufferList& out, SparseMatrix& newMatrix, SparseMatrix& oldMatrix,
    AudioBufferList const& in, int numFrames)
{
    if (numFrames <= 0)
        return;
    float const s = 1.0f / float(numFrames);
    for (int r = 0; r < newMatrix.numRows; ++r) {
        float* const output = out.channels[r];
        int count = 0;
        // The first pass only counts the contributing columns, so that a row with a single one can
        // skip the clear. Both passes use the same merge and skip rule, so the count matches what
        // is mixed below.
        forEachUnionEntry(newMatrix, oldMatrix, r, [&](int, T, T) { ++count; });
        if (count == 0) {
            clearChannel(output, numFrames);
            continue;
        }
        if (count > 1)
            clearChannel(output, numFrames);
        forEachUnionEntry(newMatrix, oldMatrix, r, [&](int column, T a, T b) {
            // Gain change per sample: going from 0.2 to 1.0 over 4 frames gives a step of 0.2.
            float const step = (a - b) * s;
            if (count == 1)
                rampChannel(out.dsp, output, in.channels[column], b, step, numFrames);
            else
                rampAddChannel(out.dsp, output, in.channels[column], b, step, numFrames);
        });
    }
}

// Each entry of row r of a selects a row of b, which is scaled and added into the accumulator.
// result must be a different object from a and b, because its entries and row starts are
// overwritten while theirs are still being read.
template <typename T> void SparseMatrix<T>::multiplySparseMatrices(SparseMatrix& result, SparseMatrix& a, SparseMatrix& b)
{
    result.numNonZeros = 0;
    if (!result.fixedStorage) {
        result.values.clear();
        result.columns.clear();
    }
    std::vector<SparseAccumulatorPair>& slots = result.accumulator;
    for (int r = 0; r < a.numRows; ++r) {
        for (int i = a.rowStarts[r]; i < a.rowStarts[r + 1]; ++i) {
            int const k = a.columns[i];
            T const va = a.values[i];
            for (int j = b.rowStarts[k]; j < b.rowStarts[k + 1]; ++j) {
                SparseAccumulatorPair& slot = slots[b.columns[j]];
                T const p = va * b.values[j];
                // isSet rather than a non-zero value marks a used column, so terms that cancel to
                // 0 still produce a stored entry. Products 2 × 0.5 and 3 × 1 landing in the same
                // column leave 4 in its slot.
                if (slot.isSet) {
                    slot.value += p;
                } else {
                    slot.isSet = true;
                    slot.value = p;
                }
            }
        }
        // Scanning by column number puts the entries in ascending order, whatever order the
        // products arrived in. Used slots are reset so that the next row starts empty.
        for (int c = 0; c < result.numCols; ++c) {
            if (!slots[c].isSet)
                continue;
            result.addEntry(r, c, slots[c].value);
            slots[c] = SparseAccumulatorPair();
        }
        // Written for rows without entries too, replacing the row end left by an earlier product.
        result.rowStarts[r + 1] = result.numNonZeros;
    }
    result.finaliseRowStarts();
}

// The member bodies are in this .cpp file, so another element type would need its own
// instantiation here to link.
template class SparseMatrix<float>;

} // namespace ZEV
