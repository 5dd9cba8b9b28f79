// Two-sample tests of circular data (times of day as angles): Watson's U²,
// the Mardia-Watson-Wheeler uniform-scores W, the Wald test of two activity
// levels, and the distributions of their asymptotic P-values. Both rank
// statistics depend on the times only through their order, so they are
// computed from the pooled sample's order and tie blocks (TPooledOrder), once
// for the data and again for each relabelling of a permutation test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The pooled sample of A then B in ascending order of angle, with its blocks
// of equal angles. Angles are reduced modulo 2 pi first (2 pi itself is 0).
struct TPooledOrder {
    std::vector<size_t> Order;       // pooled indices (A: 0..nA-1, B: nA..) in ascending angle
    std::vector<size_t> BlockEnd;    // one past the last position of each tie block, ascending
    std::vector<double> CosScore;    // per pooled index: the averaged uniform score's cosine
    std::vector<double> SinScore;    // and sine (see WheelerWatsonW)
    size_t Ties = 0;                 // angles in a block of two or more
};

TPooledOrder PoolOrder(const std::vector<double>& A, const std::vector<double>& B);

// Watson's two-sample U² of the labelling InA (one flag per pooled index, nA
// of them set), as circular's watson.two.test computes it: the combined
// sample in ascending order with, inside a block of equal angles, A's members
// before B's; a_i and b_i the members of A and B among the first i; d_i =
// b_i / nB - a_i / nA; U² = nA nB / N² x sum (d_i - mean d)². Scratch holds N
// doubles between calls.
double WatsonU2(const TPooledOrder& Pooled, const std::vector<char>& InA, size_t NA, std::vector<double>& Scratch);
double WatsonU2(const std::vector<double>& A, const std::vector<double>& B);

// P(U² > U2) in the limit of large samples (Watson 1962):
// 2 sum_{k>=1} (-1)^(k-1) exp(-2 k² pi² u), summed in its dual (theta) form
// 1 - (2 pi u)^(-1/2) 2 sum_{m>=0} exp(-(m + 1/2)² / (2u)) for small u, where
// the first converges slowly. No finite-sample correction.
double WatsonU2UpperTail(double U2);

// The Mardia-Watson-Wheeler statistic of two samples: each pooled angle's
// rank r becomes the uniform score 2 pi r / N; C and S are the sums of the
// scores' cosines and sines over A; W = 2 (N - 1)(C² + S²) / (nA nB), by
// its asymptotic law chi-square with 2 degrees of freedom. A block of tied
// angles gives each of its members the mean cosine and the mean sine of the
// scores of the block's ranks (the scores' expectation under a random order
// of the ties), so W is one number where circular's watson.wheeler.test
// breaks ties at random; without ties the two are the same.
double WheelerWatsonW(const TPooledOrder& Pooled, const std::vector<char>& InA, size_t NA);
double WheelerWatsonW(const std::vector<double>& A, const std::vector<double>& B);

// The Wald test of two estimates with standard errors (activity's
// compareAct): W = (a - b)² / (seA² + seB²), P = P(chi-square_1 > W).
struct TWaldTest {
    double W = 0.0;
    double P = 0.0;
};
TWaldTest WaldTest(double A, double SeA, double B, double SeB);

// The regularized upper incomplete gamma function Q(a, x) = Gamma(a, x) / Gamma(a),
// a > 0, x >= 0: a series below x = a + 1, a continued fraction above.
double UpperIncompleteGammaRatio(double A, double X);
// P(chi-square_Df > X); Df 1 and 2 by their closed forms (erfc, exp).
double ChiSquareUpperTail(double X, double Df);
