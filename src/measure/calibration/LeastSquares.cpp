#include "measure/calibration/LeastSquares.h"

#include <cmath>
#include <utility>

namespace fm {

std::vector<long double> SolveLeastSquares(LongMatrix a, std::vector<long double> b)
{
    const size_t rows = a.size(), cols = a[0].size();
    for (size_t k = 0; k < cols; ++k) {
        long double norm = 0;
        for (size_t i = k; i < rows; ++i)
            norm += a[i][k] * a[i][k];
        norm = std::sqrt(norm);
        const long double alpha = a[k][k] > 0 ? -norm : norm;
        std::vector<long double> v(rows, 0);
        for (size_t i = k; i < rows; ++i)
            v[i] = a[i][k];
        v[k] -= alpha;
        long double vv = 0;
        for (size_t i = k; i < rows; ++i)
            vv += v[i] * v[i];
        if (vv == 0)
            continue;
        for (size_t j = k; j < cols; ++j) {
            long double dot = 0;
            for (size_t i = k; i < rows; ++i)
                dot += v[i] * a[i][j];
            for (size_t i = k; i < rows; ++i)
                a[i][j] -= 2 * dot / vv * v[i];
        }
        long double dot = 0;
        for (size_t i = k; i < rows; ++i)
            dot += v[i] * b[i];
        for (size_t i = k; i < rows; ++i)
            b[i] -= 2 * dot / vv * v[i];
    }
    std::vector<long double> c(cols, 0);
    for (size_t k = cols; k-- > 0;) {
        if (a[k][k] == 0)
            continue;
        long double sum = b[k];
        for (size_t j = k + 1; j < cols; ++j)
            sum -= a[k][j] * c[j];
        c[k] = sum / a[k][k];
    }
    return c;
}

std::vector<double> FitPolynomial(const std::vector<long double>& t, const std::vector<double>& values,
                                  const std::vector<long double>& weights, size_t columns)
{
    LongMatrix a(t.size(), std::vector<long double>(columns));
    std::vector<long double> b(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        const long double root = std::sqrt(weights[i]);
        long double power = 1;
        for (size_t k = 0; k < columns; ++k, power *= t[i])
            a[i][k] = root * power;
        b[i] = root * values[i];
    }
    std::vector<double> coefficients;
    for (long double c : SolveLeastSquares(std::move(a), std::move(b)))
        coefficients.push_back(static_cast<double>(c));
    return coefficients;
}

bool SolveLinearSystem(std::vector<std::vector<double>>& a, std::vector<double>& b)
{
    const size_t n = b.size();
    for (size_t col = 0; col < n; ++col) {
        size_t pivot = col;
        for (size_t r = col + 1; r < n; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        if (!(std::fabs(a[pivot][col]) > 0))
            return false;
        std::swap(a[col], a[pivot]);
        std::swap(b[col], b[pivot]);
        for (size_t r = col + 1; r < n; ++r) {
            const double f = a[r][col] / a[col][col];
            for (size_t k = col; k < n; ++k)
                a[r][k] -= f * a[col][k];
            b[r] -= f * b[col];
        }
    }
    for (size_t col = n; col-- > 0;) {
        for (size_t k = col + 1; k < n; ++k)
            b[col] -= a[col][k] * b[k];
        b[col] /= a[col][col];
    }
    return true;
}

std::optional<std::array<double, 3>> SolveParabolaNormalEquations(const double (&moments)[5],
                                                                  const double (&right)[3])
{
    const double a00 = moments[0], a01 = moments[1], a02 = moments[2], a11 = moments[2], a12 = moments[3],
                 a22 = moments[4];
    const double r0 = right[0], r1 = right[1], r2 = right[2];
    const double det =
        a00 * (a11 * a22 - a12 * a12) - a01 * (a01 * a22 - a12 * a02) + a02 * (a01 * a12 - a11 * a02);
    if (!(std::fabs(det) > 0))
        return std::nullopt;
    const double c0 =
        (r0 * (a11 * a22 - a12 * a12) - a01 * (r1 * a22 - a12 * r2) + a02 * (r1 * a12 - a11 * r2)) / det;
    const double c1 =
        (a00 * (r1 * a22 - a12 * r2) - r0 * (a01 * a22 - a12 * a02) + a02 * (a01 * r2 - r1 * a02)) / det;
    const double c2 =
        (a00 * (a11 * r2 - r1 * a12) - a01 * (a01 * r2 - r1 * a02) + r0 * (a01 * a12 - a11 * a02)) / det;
    return std::array<double, 3>{c0, c1, c2};
}

} // namespace fm
