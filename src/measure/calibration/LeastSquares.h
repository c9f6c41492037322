#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace fm {

// The linear algebra of the calibration's fits, in one place.

using LongMatrix = std::vector<std::vector<long double>>;

// Least squares by Householder QR in extended precision: the coefficients c minimising |A c - b|, A given by
// rows. A column that is exactly zero once the ones before it are taken out (t^1 where every t is 0) gets the
// coefficient 0.
std::vector<long double> SolveLeastSquares(LongMatrix a, std::vector<long double> b);

// Weighted least-squares coefficients of a polynomial in t, of t^0 .. t^(columns - 1), by SolveLeastSquares.
// The caller centres and scales t, which keeps the problem well conditioned.
std::vector<double> FitPolynomial(const std::vector<long double>& t, const std::vector<double>& values,
                                  const std::vector<long double>& weights, size_t columns);

// Solves the square system a x = b in place (x into b) by Gaussian elimination with partial pivoting; false
// when it is singular.
bool SolveLinearSystem(std::vector<std::vector<double>>& a, std::vector<double>& b);

// The coefficients of c0 + c1 t + c2 t^2 from the normal equations of a weighted fit, given their sums:
// moments[k] = sum of w t^k (k = 0..4), right[k] = sum of w t^k y (k = 0..2); by Cramer's rule. None when
// the equations are singular or not numbers.
std::optional<std::array<double, 3>> SolveParabolaNormalEquations(const double (&moments)[5],
                                                                  const double (&right)[3]);

} // namespace fm
