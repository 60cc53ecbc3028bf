// Runs of networks of any size, under every rule and both update orders,
// against a slow, straightforward model that works out every field from its
// definition at every step; and records of different sizes run side by side
// in threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "pat2d.h"
#include "run/random.h"
#include "run/run.h"
#include "support.h"

namespace {

struct SizedRun {
    int rows;
    int columns;
    int pictures;  // K random pictures
    const RuleRow* rule;
    int degree;
    UpdateOrder update;
};

constexpr int runIterations = 2;
constexpr int runNoise = 30;  // noise level 30 %, one noise iteration
constexpr unsigned runSeed = 2024;

using Vector = std::vector<int>;

// The field's sign of neuron i in state s under the rule, from its
// definition; 0 where the field is zero.
class Model {
public:
    Model(const SizedRun& run, const std::vector<Vector>& pictures)
        : run_(run), x_(pictures), n_(run.rows * run.columns) {
        const auto cells = static_cast<std::size_t>(n_);
        if (run.rule == namedRule("hebb")) {
            hebb_.assign(cells * cells, 0);
            for (int i = 0; i < n_; ++i) {
                for (int j = 0; j < n_; ++j) {
                    for (const Vector& x : x_) {
                        hebb_[i * cells + j] += i == j ? 0 : x[i] * x[j];
                    }
                }
            }
        } else if (run.rule == namedRule("storkey")) {
            trainStorkey();
        } else if (run.rule == namedRule("projection")) {
            trainProjection();
        }
    }

    int sign(const Vector& s, int i) const {
        const auto cells = static_cast<std::size_t>(n_);
        const std::string rule = run_.rule->name;
        if (rule == "hebb") {
            long long h = 0;
            for (int j = 0; j < n_; ++j) {
                h += static_cast<long long>(hebb_[i * cells + j]) * s[j];
            }
            return h > 0 ? 1 : (h < 0 ? -1 : 0);
        }
        if (rule == "storkey" || rule == "projection") {
            double h = 0;
            for (int j = 0; j < n_; ++j) {
                h += real_[i * cells + j] * s[j];
            }
            return h > 1e-9 ? 1 : (h < -1e-9 ? -1 : 0);
        }
        if (rule == "dense") {
            __int128 h = 0;
            for (const Vector& x : x_) {
                const int a = others(x, s, i);
                h += power(x[i] + a) - power(-x[i] + a);
            }
            return h > 0 ? 1 : (h < 0 ? -1 : 0);
        }
        // exp: the sum over pictures of 2^(x(i) + a) - 2^(-x(i) + a), as
        // counts of +-1 at each power of two, carried from the lowest up.
        std::vector<long long> count(static_cast<std::size_t>(2 * n_ + 2), 0);
        for (const Vector& x : x_) {
            const int a = others(x, s, i) + n_;  // from 0, so that every power is whole
            count[static_cast<std::size_t>(a + x[i])] += 1;
            count[static_cast<std::size_t>(a - x[i])] -= 1;
        }
        long long carry = 0;
        bool bits = false;
        for (const long long c : count) {
            const long long r = c + carry;
            const long long bit = ((r % 2) + 2) % 2;
            bits = bits || bit != 0;
            carry = (r - bit) / 2;
        }
        if (carry != 0) {
            return carry > 0 ? 1 : -1;
        }
        return bits ? 1 : 0;
    }

private:
    // Sum over j != i of x(j) s(j).
    int others(const Vector& x, const Vector& s, int i) const {
        int a = 0;
        for (int j = 0; j < n_; ++j) {
            a += j == i ? 0 : x[j] * s[j];
        }
        return a;
    }

    __int128 power(int value) const {
        __int128 p = 1;
        for (int k = 0; k < run_.degree; ++k) {
            p *= value;
        }
        return p;
    }

    // w(i, j) += (x(i) x(j) - x(i) h(j, i) - h(i, j) x(j)) / n, picture by picture,
    // h(i, j) the sum over k other than i and j of w(i, k) x(k).
    void trainStorkey() {
        const auto cells = static_cast<std::size_t>(n_);
        real_.assign(cells * cells, 0.0);
        for (const Vector& x : x_) {
            std::vector<double> next = real_;
            // h(i, j) = g(i) - w(i, i) x(i) - w(i, j) x(j), g(i) the sum over every k.
            std::vector<double> g(cells, 0.0);
            for (int i = 0; i < n_; ++i) {
                for (int k = 0; k < n_; ++k) {
                    g[i] += real_[i * cells + k] * x[k];
                }
            }
            for (int i = 0; i < n_; ++i) {
                for (int j = 0; j < n_; ++j) {
                    if (i == j) {
                        continue;
                    }
                    const double hij =
                        g[i] - real_[i * cells + i] * x[i] - real_[i * cells + j] * x[j];
                    const double hji =
                        g[j] - real_[j * cells + j] * x[j] - real_[j * cells + i] * x[i];
                    next[i * cells + j] += (x[i] * x[j] - x[i] * hji - hij * x[j]) / n_;
                }
            }
            real_ = next;
        }
    }

    // The projection onto the pictures' span, from an orthonormal basis
    // worked out in long double, with a zero diagonal.
    void trainProjection() {
        const auto cells = static_cast<std::size_t>(n_);
        std::vector<std::vector<long double>> basis;
        for (const Vector& x : x_) {
            std::vector<long double> v(x.begin(), x.end());
            for (int pass = 0; pass < 2; ++pass) {
                for (const auto& e : basis) {
                    long double c = 0;
                    for (int i = 0; i < n_; ++i) {
                        c += e[i] * v[i];
                    }
                    for (int i = 0; i < n_; ++i) {
                        v[i] -= c * e[i];
                    }
                }
            }
            long double norm = 0;
            for (const long double value : v) {
                norm += value * value;
            }
            if (norm > 1e-6L) {
                for (long double& value : v) {
                    value /= std::sqrt(norm);
                }
                basis.push_back(v);
            }
        }
        real_.assign(cells * cells, 0.0);
        for (int i = 0; i < n_; ++i) {
            for (int j = 0; j < n_; ++j) {
                long double sum = 0;
                for (const auto& e : basis) {
                    sum += e[i] * e[j];
                }
                real_[i * cells + j] = i == j ? 0.0 : static_cast<double>(sum);
            }
        }
    }

    SizedRun run_;
    std::vector<Vector> x_;
    int n_;
    std::vector<int> hebb_;
    std::vector<double> real_;
};

// The report of the run, made by the model: K random pictures drawn from
// the seed, their noise, then every clean and every noisy copy recalled.
std::string modelReport(const SizedRun& run) {
    const int n = run.rows * run.columns;
    RandOwn source;
    randOwnSeed(&source, runSeed);
    auto scan = [&source](int high) { return randOwnNext(&source) % (high + 1); };

    std::vector<Vector> clean(static_cast<std::size_t>(run.pictures), Vector(n));
    for (Vector& x : clean) {
        for (int& cell : x) {
            cell = scan(1) * 2 - 1;
        }
    }
    std::vector<Vector> noisy = clean;
    for (Vector& x : noisy) {
        for (int d = 0; d < runNoise * n / 100; ++d) {
            const int cell = scan(n - 1);
            x[cell] = scan(1) * 2 - 1;
        }
    }
    const Model model(run, clean);
    auto grid = [&run](const Vector& s) {
        std::string text;
        for (int r = 0; r < run.rows; ++r) {
            for (int c = 0; c < run.columns; ++c) {
                text += s[r * run.columns + c] > 0 ? '1' : '0';
            }
            text += '\n';
        }
        return text + '\n';
    };

    std::vector<Vector> presented = clean;
    presented.insert(presented.end(), noisy.begin(), noisy.end());
    std::string report;
    const long quietRun = static_cast<long>(n) * runIterations;
    for (Vector s : presented) {
        report += grid(s);
        if (run.update == UpdateOrder::random) {
            long step = 0;
            long lastChange = 0;
            while (step - lastChange < quietRun) {
                ++step;
                const int r = scan(n - 1);
                const int sign = model.sign(s, r);
                if (sign != 0 && sign != s[r]) {
                    s[r] = sign;
                    lastChange = step;
                }
            }
        } else {
            // Every neuron at once, until nothing changes, the state of two
            // steps before comes back, or the steps run out.
            std::vector<Vector> seen{s};
            for (long step = 1; step <= quietRun; ++step) {
                Vector next = s;
                for (int i = 0; i < n; ++i) {
                    const int sign = model.sign(s, i);
                    next[i] = sign == 0 ? s[i] : sign;
                }
                if (next == s) {
                    break;
                }
                s = next;
                seen.push_back(s);
                if (seen.size() >= 3 && seen[seen.size() - 3] == s) {
                    break;
                }
            }
        }
        report += grid(s);
    }
    return report;
}

// The report of the same run made by the program, on a record of its own,
// trained in threads threads.
std::string programReport(const SizedRun& run, const fs::path& file, int threads = 1) {
    NeuroElement element{};
    element.choice.threads = threads;
    element.rows = run.rows;
    element.columns = run.columns;
    element.trainIter = runIterations;
    element.levelNoise = runNoise;
    element.answers.seed = runSeed;
    element.choice.source = RandSource::own;
    element.choice.report = file.c_str();
    element.choice.patternCount = run.pictures;
    element.choice.patternRandom = true;
    element.answers.rule = run.rule;
    element.answers.degree = run.degree;
    element.answers.update = run.update;
    progRun(&element);
    return readFile(file);
}

std::string runName(const SizedRun& run) {
    return std::to_string(run.rows) + "x" + std::to_string(run.columns) + "_" + run.rule->name +
           (run.rule == namedRule("dense") ? std::to_string(run.degree) : "") + "_" +
           (run.update == UpdateOrder::sync ? "sync" : "random");
}

std::vector<SizedRun> sizedRuns() {
    struct Size {
        int rows;
        int columns;
        int pictures;
    };
    const Size sizes[] = {{1, 1, 2}, {1, 7, 3}, {3, 5, 4}, {33, 31, 12}};
    const struct {
        const RuleRow* rule;
        int degree;
    } rules[] = {{namedRule("hebb"), 2},  {namedRule("storkey"), 2}, {namedRule("projection"), 2},
                 {namedRule("dense"), 3}, {namedRule("dense"), 8},   {namedRule("exp"), 2}};
    std::vector<SizedRun> runs;
    for (const Size& size : sizes) {
        for (const auto& rule : rules) {
            for (const UpdateOrder update : {UpdateOrder::random, UpdateOrder::sync}) {
                runs.push_back(
                    {size.rows, size.columns, size.pictures, rule.rule, rule.degree, update});
            }
        }
    }
    return runs;
}

class SizedRunTest : public ::testing::TestWithParam<SizedRun> {};

TEST_P(SizedRunTest, ReportIsTheModels) {
    TempDir dir;
    EXPECT_EQ(programReport(GetParam(), dir / "report.txt"), modelReport(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizedRunTest, ::testing::ValuesIn(sizedRuns()),
                         [](const auto& info) { return runName(info.param); });

// Hebbian training shared among threads (as the Python host asks) sets the
// same weights: the run is still the model's, with a share of rows that
// does not divide the network.
TEST(SizedRuns, TrainingInThreadsIsTheModels) {
    const SizedRun run{33, 31, 40, namedRule("hebb"), 2, UpdateOrder::random};
    TempDir dir;
    const std::string model = modelReport(run);
    for (const int threads : {2, 3}) {
        EXPECT_EQ(programReport(run, dir / "report.txt", threads), model) << threads << " threads";
    }
}

// Two records of different sizes and rules, run at the same time from two
// threads, write what each writes alone.
TEST(SizedRuns, TwoRecordsInTwoThreadsGiveWhatEachGivesAlone) {
    const SizedRun runs[] = {{16, 16, 20, namedRule("hebb"), 2, UpdateOrder::random},
                             {9, 7, 5, namedRule("exp"), 2, UpdateOrder::sync}};
    TempDir dir;
    std::string alone[2];
    for (int k = 0; k < 2; ++k) {
        alone[k] = programReport(runs[k], dir / ("alone" + std::to_string(k)).c_str());
    }
    std::string together[2];
    for (int round = 0; round < 5; ++round) {
        std::vector<std::thread> threads;
        for (int k = 0; k < 2; ++k) {
            threads.emplace_back([&, k] {
                together[k] =
                    programReport(runs[k], dir / ("together" + std::to_string(k)).c_str());
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(together[0], alone[0]) << "round " << round;
        EXPECT_EQ(together[1], alone[1]) << "round " << round;
    }
}

}  // namespace
