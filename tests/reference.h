// A straightforward, self-contained model of a whole run, kept apart from the
// program's code: it encodes the stored pictures (the table's, given ones, or
// random ones drawn from the seed), draws the noise, trains by the Hebbian
// rule and recalls with the full local field computed at every step. Tests
// compare the program's reports against it.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "pat2d.h"

// The pictures a model run stores: given (as '0' and '1', rows * columns
// per picture), else randomCount drawn from the seed, else the table's six.
struct ReferencePictures {
    std::vector<std::string> given;
    int randomCount = 0;
    int rows = rowCount;  // the network's size
    int columns = columnCount;
};

inline std::string referenceReport(int iterations, int noiseLevel, int noiseIterations,
                                   unsigned seed = randomSeed,
                                   const ReferencePictures& pictures = {}) {
    const int n = pictures.rows * pictures.columns;
    const int columns = pictures.columns;
    std::vector<std::vector<int>> clean;
    for (const std::string& bits : pictures.given) {
        std::vector<int> x(n);
        for (int i = 0; i < n; ++i) {
            x[i] = bits[i] == '1' ? 1 : -1;
        }
        clean.push_back(x);
    }
    for (int p = 0; pictures.given.empty() && pictures.randomCount == 0 && p < pictureCount; ++p) {
        std::vector<int> x(n);
        for (int i = 0; i < n; ++i) {
            x[i] = patternDefined[p][i / columnCount][i % columnCount] == '1' ? 1 : -1;
        }
        clean.push_back(x);
    }

    std::srand(seed);
    for (int p = 0; pictures.given.empty() && p < pictures.randomCount; ++p) {
        std::vector<int> x(n);
        for (int i = 0; i < n; ++i) {
            x[i] = std::rand() % 2 == 1 ? 1 : -1;
        }
        clean.push_back(x);
    }
    const int count = static_cast<int>(clean.size());
    std::vector<std::vector<int>> noisy = clean;
    const int draws = noiseLevel * noiseIterations * n / 100;
    for (int p = 0; p < count; ++p) {
        for (int d = 0; d < draws; ++d) {
            int cell = std::rand() % n;
            noisy[p][cell] = (std::rand() % 2) * 2 - 1;
        }
    }

    std::vector<std::vector<int>> w(n, std::vector<int>(n, 0));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            for (int p = 0; p < count && i != j; ++p) {
                w[i][j] += clean[p][i] * clean[p][j];
            }
        }
    }

    auto grid = [n, columns](const std::vector<int>& s) {
        std::string text;
        for (int i = 0; i < n; ++i) {
            text += s[i] > 0 ? '1' : '0';
            if (i % columns == columns - 1) {
                text += '\n';
            }
        }
        return text + "\n";
    };

    std::vector<std::vector<int>> presented = clean;
    presented.insert(presented.end(), noisy.begin(), noisy.end());
    std::string report;
    for (std::vector<int> s : presented) {
        report += grid(s);
        long step = 0;
        long lastChange = 0;
        do {
            ++step;
            int r = std::rand() % n;
            int h = 0;
            for (int i = 0; i < n; ++i) {
                h += w[r][i] * s[i];
            }
            if (h != 0 && s[r] != (h > 0 ? 1 : -1)) {
                s[r] = h > 0 ? 1 : -1;
                lastChange = step;
            }
        } while (step - lastChange < static_cast<long>(n) * iterations);
        report += grid(s);
    }
    return report;
}
