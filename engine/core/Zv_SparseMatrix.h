#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Zv_AudioBufferList.h"

namespace ZEV {

// Compressed-row matrix that mixes the channels of a buffer list: output
// channel r is the sum of the input channels weighted by the entries of row r.
// Rows are filled in ascending order and columns ascend within a row.
// With fixed storage the entry slots are allocated once and written by
// position, so rebuilding the matrix never allocates. Only float exists.
template <typename T> class SparseMatrix {
public:
    struct SparseAccumulatorPair {
        bool isSet = false;
        T value = T(0);
    };

    // With growing storage, capacity only reserves room, so that copying a
    // matrix of up to that many entries into this one does not allocate.
    SparseMatrix(int numRows, int numCols, bool fixedStorage, int capacity);
    SparseMatrix(SparseMatrix const&) = default;
    SparseMatrix& operator=(SparseMatrix const&) = default;

    void zero();

    // out = matrix x in over numFrames samples.
    static void multiplyBufferList(AudioBufferList& out, SparseMatrix& matrix, AudioBufferList const& in, int numFrames);
    // result = a x b. The result needs fixed storage large enough for the
    // product and at least as many columns as b.
    static void multiplySparseMatrices(SparseMatrix& result, SparseMatrix& a, SparseMatrix& b);
    // out = matrix x in, every coefficient moving linearly from its value in
    // oldMatrix to its value in newMatrix over the block. Coefficients that
    // only one of the two matrices stores fade from or to zero.
    static void multiplyBufferListInterp(AudioBufferList& out, SparseMatrix& newMatrix, SparseMatrix& oldMatrix,
        AudioBufferList const& in, int numFrames);

    // Appends an entry to the row being filled. A full fixed-storage matrix
    // ignores further entries.
    void addEntry(int row, int column, T value)
    {
        if (numNonZeros >= static_cast<int>(values.size()) && fixedStorage)
            return;
        if (fixedStorage) {
            columns[numNonZeros] = column;
            values[numNonZeros] = value;
        } else {
            columns.push_back(column);
            values.push_back(value);
        }
        ++numNonZeros;
        rowStarts[row + 1] = numNonZeros;
    }

    // Rows that received no entry become empty rows.
    void finaliseRowStarts()
    {
        for (int r = 1; r <= numRows; ++r)
            if (rowStarts[r] < rowStarts[r - 1])
                rowStarts[r] = rowStarts[r - 1];
    }

    // The stored value at (row, column), 0 when the entry is absent.
    T getValue(int row, int column) const
    {
        int const begin = rowStarts[row], end = rowStarts[row + 1];
        if (begin >= end || columns[begin] > column || columns[end - 1] < column)
            return T(0);
        for (int k = begin; k < end; ++k) {
            if (columns[k] == column)
                return values[k];
            if (columns[k] > column)
                break;
        }
        return T(0);
    }

    // Writes the matrix row-major into numRows x numCols floats.
    void copyToDense(T* dense) const
    {
        for (int i = 0; i < numRows * numCols; ++i)
            dense[i] = T(0);
        for (int r = 0; r < numRows; ++r)
            for (int k = rowStarts[r]; k < rowStarts[r + 1]; ++k)
                dense[r * numCols + columns[k]] = values[k];
    }

    std::vector<T> values;
    std::vector<int32_t> rowStarts;
    std::vector<int32_t> columns;
    int32_t numRows;
    int32_t numCols;
    bool fixedStorage;
    int32_t numNonZeros;
    int32_t capacity;
    std::vector<SparseAccumulatorPair> accumulator;
};

extern template class SparseMatrix<float>;

} // namespace ZEV
