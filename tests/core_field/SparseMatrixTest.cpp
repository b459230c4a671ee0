/*
 * Checks the sparse matrix against hand-worked results and against its own dense expansion. A
 * matrix built by hand is filled with addEntry in ascending row and column order, closed with
 * finaliseRowStarts, and then read through getValue, copyToDense or one of the products; a new
 * test has to follow the same order. The products run over whole channel buffers: the plain one
 * overwrites the output channels that have a row, and the interpolating one moves from an older
 * matrix to a newer one across the block.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FieldTestUtil.h"
#include "engine/core/Zv_SparseMatrix.h"

using ZEV::AudioBufferList;
using Matrix = ZEV::SparseMatrix<float>;

namespace {

// Dense reference: out[r][i] = sum_c m[r][c] in[c][i].
std::vector<float> denseApply(Matrix const& m, AudioBufferList const& in, int r, int numFrames)
{
    // copyToDense writes numRows * numCols values row by row, so entry (r, c) lands at r * numCols
    // + c and the buffer must be sized for the full matrix, zeros included.
    std::vector<float> dense(static_cast<size_t>(m.numRows * m.numCols));
    m.copyToDense(dense.data());
    std::vector<float> out(numFrames, 0.0f);
    for (int c = 0; c < m.numCols; ++c)
        for (int i = 0; i < numFrames; ++i)
            out[i] += dense[r * m.numCols + c] * in.channels[c][i];
    return out;
}

} // namespace

TEST(SparseMatrix, PermutationGainsAndEmptyRowsOverAnOddBlock)
{
    // 4 x 4: rows 0, 1 permute, row 2 has two entries, row 3 none.
    Matrix m(4, 4, true, 8);
    m.addEntry(0, 2, 1.0f);
    m.addEntry(1, 0, 1.0f);
    m.addEntry(2, 1, 0.5f);
    m.addEntry(2, 3, -2.0f);
    m.finaliseRowStarts();

    // Seven frames is not a multiple of 2, 4 or 8, so a product working in groups of samples also
    // has to get the remainder right.
    int const n = 7;
    AudioBufferList in(n, 4), out(n, 6);
    FieldTest::fillRandom(in, 1);
    // The 9.0 marker tells the two kinds of silent channel apart: an empty row must overwrite it
    // with 0, while a channel without a row must keep it.
    for (int c = 0; c < 6; ++c)
        for (int i = 0; i < n; ++i)
            out.channels[c][i] = 9.0f;

    Matrix::multiplyBufferList(out, m, in, n);
    for (int i = 0; i < n; ++i) {
        // A single entry of gain 1 is a plain copy, so the comparison is exact; row 2 adds two
        // products and gets a few units of rounding.
        EXPECT_EQ(out.channels[0][i], in.channels[2][i]);
        EXPECT_EQ(out.channels[1][i], in.channels[0][i]);
        EXPECT_FLOAT_EQ(out.channels[2][i], 0.5f * in.channels[1][i] - 2.0f * in.channels[3][i]);
        EXPECT_EQ(out.channels[3][i], 0.0f);
        EXPECT_EQ(out.channels[4][i], 9.0f); // beyond numRows: untouched
    }
}

TEST(SparseMatrix, GetValueAndDenseCopy)
{
    // Three of the six slots are used and row 1 stays empty, which gives getValue a miss of each
    // kind. In the dense copy, entry (2, 4) lands at 2 * 5 + 4 = 14, the last element.
    Matrix m(3, 5, true, 6);
    m.addEntry(0, 1, 2.0f);
    m.addEntry(0, 3, 4.0f);
    m.addEntry(2, 4, 7.0f);
    m.finaliseRowStarts();
    EXPECT_EQ(m.getValue(0, 1), 2.0f);
    EXPECT_EQ(m.getValue(0, 3), 4.0f);
    EXPECT_EQ(m.getValue(0, 0), 0.0f); // before the first column
    EXPECT_EQ(m.getValue(0, 2), 0.0f); // passed without a match
    EXPECT_EQ(m.getValue(0, 4), 0.0f); // after the last column
    EXPECT_EQ(m.getValue(1, 1), 0.0f); // empty row
    EXPECT_EQ(m.getValue(2, 4), 7.0f);
    float dense[15];
    m.copyToDense(dense);
    float const expected[15] = { 0, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7 };
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(dense[i], expected[i]) << i;
}

TEST(SparseMatrix, AddEntryStopsAtCapacity)
{
    // With a capacity of 2 the third addEntry has to be dropped without disturbing the first two:
    // the count stays at 2, the storage does not grow, and (2, 2) reads as the zero of an absent
    // entry.
    Matrix m(3, 3, true, 2);
    m.addEntry(0, 0, 1.0f);
    m.addEntry(1, 1, 2.0f);
    m.addEntry(2, 2, 3.0f); // no slot left
    m.finaliseRowStarts();
    EXPECT_EQ(m.numNonZeros, 2);
    EXPECT_EQ(m.values.size(), 2u);
    EXPECT_EQ(m.getValue(1, 1), 2.0f);
    EXPECT_EQ(m.getValue(2, 2), 0.0f);
}

TEST(SparseMatrix, InterpolationFromAMatrixToItselfIsThePlainProduct)
{
    // Equal end points give every coefficient a step of zero, so the ramp must reproduce the plain
    // product exactly and not merely within a tolerance. 37 frames again leave a remainder after
    // groups of 4 or 8.
    Matrix m(3, 3, true, 9);
    m.addEntry(0, 0, 0.25f);
    m.addEntry(0, 2, -1.5f);
    m.addEntry(1, 1, 3.0f);
    m.addEntry(2, 0, 1.0f);
    m.addEntry(2, 1, 1.0f);
    m.addEntry(2, 2, 1.0f);
    m.finaliseRowStarts();
    int const n = 37;
    AudioBufferList in(n, 3), plain(n, 3), ramped(n, 3);
    FieldTest::fillRandom(in, 2);
    Matrix::multiplyBufferList(plain, m, in, n);
    Matrix::multiplyBufferListInterp(ramped, m, m, in, n);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(ramped.channels[c][i], plain.channels[c][i]);
}

TEST(SparseMatrix, InterpolationRampsEachCoefficientOverTheBlock)
{
    Matrix identity(2, 2, true, 2), doubled(2, 2, true, 2);
    identity.addEntry(0, 0, 1.0f);
    identity.addEntry(1, 1, 1.0f);
    doubled.addEntry(0, 0, 2.0f);
    doubled.addEntry(1, 1, 1.0f);
    identity.finaliseRowStarts();
    doubled.finaliseRowStarts();
    for (int n : { 1, 2, 7, 16, 64, 203 }) {
        AudioBufferList in(n, 2), out(n, 2);
        for (int i = 0; i < n; ++i)
            in.channels[0][i] = in.channels[1][i] = 1.0f;
        // The target matrix comes before the starting one in the argument list. Swapping them
        // would make channel 0 fall from 2 instead of rising from 1.
        Matrix::multiplyBufferListInterp(out, doubled, identity, in, n);
        for (int i = 0; i < n; ++i) {
            // The ramp is old + (new - old) * i / n, so sample 0 still has the old gain and the
            // last sample stops one step short of the new one. For n = 2 the outputs are 1 and
            // 1.5; for n = 1 just the old gain is heard.
            EXPECT_NEAR(out.channels[0][i], 1.0f + float(i) / float(n), 1e-5f) << n << " " << i;
            EXPECT_EQ(out.channels[1][i], 1.0f);
        }
    }
}

// Entries stored in only one of the two matrices fade from or to zero, so a
// change of the sparsity pattern never jumps.
TEST(SparseMatrix, InterpolationFadesOverTheUnionOfBothPatterns)
{
    // Row 0 swaps column 0 for column 2, while row 1 gains column 0 and keeps column 1. Halfway,
    // at i = 25 of 50, output 0 must be half of input 0 plus half of input 2.
    Matrix before(2, 3, true, 4), after(2, 3, true, 4);
    before.addEntry(0, 0, 1.0f); // only in the old matrix
    before.addEntry(1, 1, 2.0f);
    after.addEntry(0, 2, 1.0f); // only in the new matrix
    after.addEntry(1, 0, 0.5f);
    after.addEntry(1, 1, 2.0f);
    before.finaliseRowStarts();
    after.finaliseRowStarts();
    int const n = 50;
    AudioBufferList in(n, 3), out(n, 2);
    FieldTest::fillRandom(in, 3);
    Matrix::multiplyBufferListInterp(out, after, before, in, n);
    for (int i = 0; i < n; ++i) {
        float const t = float(i) / float(n);
        EXPECT_NEAR(out.channels[0][i], (1.0f - t) * in.channels[0][i] + t * in.channels[2][i], 1e-5f) << i;
        EXPECT_NEAR(out.channels[1][i], 0.5f * t * in.channels[0][i] + 2.0f * in.channels[1][i], 1e-5f) << i;
    }

    // From an empty matrix (nothing processed yet) everything fades in.
    Matrix empty(2, 3, false, 4);
    // The empty matrix has had no entries and no finaliseRowStarts call, yet must act as all
    // zeros. Its output replaces the result of the previous block instead of adding to it.
    Matrix::multiplyBufferListInterp(out, after, empty, in, n);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(out.channels[0][i], float(i) / float(n) * in.channels[2][i], 1e-5f) << i;
}

TEST(SparseMatrix, ProductWithAPermutationKeepsColumnsAscending)
{
    // Multiplying by p moves the entry in column k of a to column sigma[k], which scrambles the
    // order within a row. Row 0 has columns 0, 5, 7, which become 3, 6, 4, so the product must
    // store them as 3, 4, 6 with the values 1, 3, 2.
    Matrix a(4, 8, true, 12);
    float const entries[][3] = { { 0, 0, 1 }, { 0, 5, 2 }, { 0, 7, 3 }, { 1, 1, 4 }, { 1, 2, 5 }, { 2, 3, -1 },
        { 2, 4, 6 }, { 2, 6, 0.5f }, { 3, 7, 8 } };
    for (auto const& e : entries)
        a.addEntry(int(e[0]), int(e[1]), e[2]);
    a.finaliseRowStarts();

    int const sigma[8] = { 3, 7, 0, 5, 1, 6, 2, 4 }; // row k of p has its 1 in column sigma[k]
    Matrix p(8, 8, true, 8);
    for (int k = 0; k < 8; ++k)
        p.addEntry(k, sigma[k], 1.0f);
    p.finaliseRowStarts();

    Matrix product(4, 8, true, 12);
    // The product arrives with its row starts in place; the code below reads them without calling
    // finaliseRowStarts.
    Matrix::multiplySparseMatrices(product, a, p);

    float da[32], dp[64], dr[32];
    a.copyToDense(da);
    p.copyToDense(dp);
    product.copyToDense(dr);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 8; ++c) {
            float expected = 0.0f;
            for (int k = 0; k < 8; ++k)
                expected += da[r * 8 + k] * dp[k * 8 + c];
            // At most one term of the sum is nonzero, and it is a value of a times 1, so exact
            // equality holds.
            EXPECT_EQ(dr[r * 8 + c], expected) << r << "," << c;
        }
        // Starts at the second entry of the row, so a row with one entry, such as row 3, has no
        // pair to compare.
        for (int k = product.rowStarts[r] + 1; k < product.rowStarts[r + 1]; ++k)
            EXPECT_LT(product.columns[k - 1], product.columns[k]);
    }
    // A permutation neither merges nor cancels entries: 3 + 2 + 3 + 1 go in and 9 come out.
    EXPECT_EQ(product.numNonZeros, 9);

    // Applying the product equals applying a to the permuted channels.
    int const n = 9;
    AudioBufferList in(n, 8), out(n, 4);
    FieldTest::fillRandom(in, 4);
    Matrix::multiplyBufferList(out, product, in, n);
    for (int r = 0; r < 4; ++r) {
        // The reference is the dense expansion of the product itself, which ties the buffer kernel
        // to the stored entries just checked.
        std::vector<float> const expected = denseApply(product, in, r, n);
        for (int i = 0; i < n; ++i)
            EXPECT_FLOAT_EQ(out.channels[r][i], expected[i]);
    }
}

TEST(SparseMatrix, CopiesAreDeepAndZeroKeepsSizes)
{
    Matrix m(2, 2, true, 4);
    m.addEntry(0, 1, 3.0f);
    m.finaliseRowStarts();
    Matrix copy(m);
    Matrix assigned(2, 2, false, 4);
    assigned = m;
    // Clearing the source after both copies were taken would show through in them if they shared
    // its storage. The four value slots remain, although one was used.
    m.zero();
    EXPECT_EQ(m.values.size(), 4u);
    EXPECT_EQ(m.getValue(0, 1), 0.0f);
    EXPECT_EQ(copy.getValue(0, 1), 3.0f);
    EXPECT_EQ(assigned.getValue(0, 1), 3.0f);
    // Self-assignment must not release or clear the storage before reading from it.
    assigned = assigned;
    EXPECT_EQ(assigned.getValue(0, 1), 3.0f);
}
