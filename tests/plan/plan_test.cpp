// The one check of a run's and a sweep's limits: every fault a plan can
// have, in the sentence a host shows for it, the plans at the ends of every
// range that pass, and the core refusing a network past its limits however
// it is reached.
#include "plan/plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "network/network.h"
#include "pat2d.h"
#include "patterns/patterns.h"
#include "run/run.h"
#include "support.h"

namespace {

// Each case is a table row that holds a small function to alter a plan, or an entry point into the
// core, and the expected result. A parameterised test takes a plan that would pass, applies the
// row's change and hands the plan to faultOf, which turns a thrown PlanRefused into a value. The
// fault's sentence carries markers for its fields, and inFlags swaps them for this test's own
// words before the text is compared. The last part builds no plan: it sets a NeuroElement
// directly, calls the core, and then looks at what the refusal left in the record before freeing
// it.
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();

// The test's own words for the fields, as a command line would name them.
const char* flagWords(PlanField field) {
    // The words stand in the order of PlanField's enumerators, because the field's number is the
    // index. A field added in the middle of the enum needs its word at the same place here, or
    // every later field is shown under the wrong flag. A word left out at the end would compile
    // and leave a null pointer.
    static const char* const words[planFieldCount] = {
        "--iterations",
        "--noise-level",
        "--noise-iterations",
        "--seed",
        "--seeds",
        "--pictures",
        "--random-pictures",
        "--size",
        "--rule",
        "--update",
        "the lists",
        "--temperature",
        "--sweeps",
        "--anneal",
        "--known",
        "--hide",
        "--clamp",
        "--cue",
        "--beta",
        "--steps",
    };
    return words[static_cast<int>(field)];
}

// count pictures of rows x columns, every cell +1, named name.
PlanPictures picturesOf(std::int64_t rows, std::int64_t columns, std::int64_t count,
                        const std::string& name = "pictures") {
    PlanPictures pictures;
    pictures.name = name;
    pictures.rows = rows;
    pictures.columns = columns;
    // The three factors are multiplied as 64-bit integers before the cast, so 65 x 64 with a count
    // of 2 gives 8320 cells. Callers pass small positive numbers; a negative product would turn
    // into a huge size here.
    pictures.cells.assign(static_cast<std::size_t>(rows * columns * count), 1);
    return pictures;
}

// The fault's sentence in flagWords.
std::string inFlags(const PlanFault& fault) {
    // The replacement is written out here rather than taken from planFaultText, so the expected
    // sentences do not depend on the host wording that PlanFaultText tests separately.
    std::string text = fault.sentence;
    for (int f = 0; f < planFieldCount; ++f) {
        const std::string mark = planFields[f].marker;
        const std::string word = flagWords(static_cast<PlanField>(f));
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
            text.replace(at, mark.size(), word);
            // The search goes on behind the inserted word. Without this step a word that contained
            // its own marker would be found again and the loop would not end.
            at += word.size();
        }
    }
    return text;
}

// The first fault that checking the plan finds (all of it, or with unread
// as far as it can before its pictures are read), or none.
template <typename Plan>
std::optional<PlanFault> faultOf(const Plan& plan, bool unread = false) {
    // Only PlanRefused becomes a value. Any other exception leaves this function and fails the
    // test that called it, so it cannot pass for an accepted plan.
    try {
        if (unread) {
            planCheckUnread(plan);
        } else {
            planCheck(plan);
        }
    } catch (const PlanRefused& refused) {
        return refused.fault();
    }
    return std::nullopt;
}

// The degree is written for each rule, but the sentences quote it only for dense, as in dense:9.
// The order put here is random even for the continuous rule; the rows about a refused order set
// the plan's own update or updates field instead.
RecallChoice ruleOf(const RuleRow* rule, int degree = 2) {
    return {rule, degree, UpdateOrder::random};
}

// A plan that every check passes: the table's six pictures, pat2d's size.
RunPlan acceptedRun() {
    // Each fault row changes this plan only where it needs to, so the values set here must stay
    // inside their ranges. If one went out of range, its fault could come before the one a row is
    // about.
    RunPlan plan;
    plan.iterations = 10;
    plan.noiseLevel = 20;
    plan.noiseIterations = 1;
    return plan;
}

// ---- a run's plan ----------------------------------------------------------------

struct RunFault {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing. It lets
    // the rows stay simple constants that hold no plan of their own.
    void (*change)(RunPlan& plan);
    PlanField field;
    const char* text;  // in flagWords
};

// GoogleTest finds this by argument lookup when it describes a parameter, so it has to stay in the
// namespace of the struct. Without it a failing case would be described by the raw bytes of its
// row.
void PrintTo(const RunFault& c, std::ostream* out) { *out << c.name; }

// Range faults are tried one step outside the end where the field is whole: 0 and 20001 for 1 to
// 20000. The text is compared in full, so a changed limit or a reworded sentence must be changed
// here as well.
const RunFault runFaults[] = {
    {"IterationsBelow", [](RunPlan& p) { p.iterations = 0; }, PlanField::iterations,
     "--iterations: 0 is outside 1 to 20000"},
    {"IterationsAbove", [](RunPlan& p) { p.iterations = 20001; }, PlanField::iterations,
     "--iterations: 20001 is outside 1 to 20000"},
    {"NoiseLevelBelow", [](RunPlan& p) { p.noiseLevel = -1; }, PlanField::noiseLevel,
     "--noise-level: -1 is outside 0 to 100"},
    {"NoiseLevelAbove", [](RunPlan& p) { p.noiseLevel = 101; }, PlanField::noiseLevel,
     "--noise-level: 101 is outside 0 to 100"},
    {"NoiseIterationsBelow", [](RunPlan& p) { p.noiseIterations = 0; }, PlanField::noiseIterations,
     "--noise-iterations: 0 is outside 1 to 100"},
    {"NoiseIterationsAbove", [](RunPlan& p) { p.noiseIterations = 101; },
     PlanField::noiseIterations, "--noise-iterations: 101 is outside 1 to 100"},
    {"SeedBelow", [](RunPlan& p) { p.seed = -1; }, PlanField::seed,
     "--seed: -1 is outside 0 to 4294967295"},
    {"SeedAbove", [](RunPlan& p) { p.seed = 4294967296; }, PlanField::seed,
     "--seed: 4294967296 is outside 0 to 4294967295"},
    {"SeedAtTheFarEnd", [](RunPlan& p) { p.seed = int64Min; }, PlanField::seed,
     "--seed: -9223372036854775808 is outside 0 to 4294967295"},
    {"RandomPicturesNone", [](RunPlan& p) { p.randomPictures = 0; }, PlanField::randomPictures,
     "--random-pictures: 0 is outside 1 to 4000"},
    {"RandomPicturesAbove", [](RunPlan& p) { p.randomPictures = 4001; }, PlanField::randomPictures,
     "--random-pictures: 4001 is outside 1 to 4000"},
    {"PicturesWithRandomPictures",
     [](RunPlan& p) {
         // Both halves are valid alone, two pictures of 250 cells and a count of 3, so what is
         // refused is their being given together.
         p.pictures = picturesOf(25, 10, 2);
         p.randomPictures = 3;
     },
     PlanField::pictures, "--pictures excludes --random-pictures"},
    {"PicturesWithRandomPicturesAndSize",
     [](RunPlan& p) {
         // This plan breaks two exclusions at once, since pictures go neither with random pictures
         // nor with a size. The sentence about random pictures is the one expected, which fixes
         // the order of the two checks.
         p.pictures = picturesOf(25, 10, 2);
         p.randomPictures = 3;
         p.size = PlanSize{5, 5};
     },
     PlanField::pictures, "--pictures excludes --random-pictures"},
    {"PicturesWithSize",
     [](RunPlan& p) {
         p.pictures = picturesOf(25, 10, 2);
         p.size = PlanSize{5, 5};
     },
     PlanField::pictures, "--pictures excludes --size"},
    {"SizeWithoutRandomPictures",
     [](RunPlan& p) {
         // A 5x5 size has cells and is far below the limit of neurons, so the only thing left to
         // refuse is the absence of random pictures.
         p.size = PlanSize{5, 5};
     },
     PlanField::size, "--size requires --random-pictures"},
    {"SizeWithNoRows",
     [](RunPlan& p) {
         p.randomPictures = 3;
         p.size = PlanSize{0, 10};
     },
     PlanField::size, "--size: 0x10 has no cells: rows and columns begin at 1"},
    {"SizeWithNoColumns",
     [](RunPlan& p) {
         p.randomPictures = 3;
         p.size = PlanSize{5, 0};
     },
     PlanField::size, "--size: 5x0 has no cells: rows and columns begin at 1"},
    {"SizeNegative",
     [](RunPlan& p) {
         // The product of -2 and -3 is 6, which would look like a usable number of cells. The
         // sides therefore have to be tested one by one and not through their product.
         p.randomPictures = 3;
         p.size = PlanSize{-2, -3};
     },
     PlanField::size, "--size: -2x-3 has no cells: rows and columns begin at 1"},
    // Without random pictures the size is refused for itself first.
    {"SizeWithNoCellsAlone",
     [](RunPlan& p) {
         p.size = PlanSize{0, 0};
     },
     PlanField::size, "--size: 0x0 has no cells: rows and columns begin at 1"},
    {"SizePastTheNeurons",
     [](RunPlan& p) {
         // Each side is within 16384, so the product is formed and quoted: 129 x 128 = 16512,
         // which is 128 more than the 16384 allowed.
         p.randomPictures = 3;
         p.size = PlanSize{129, 128};
     },
     PlanField::size, "--size: 129x128 is 16512 neurons, more than 16384 (128x128)"},
    {"SizeWithRowsPastTheNeurons",
     [](RunPlan& p) {
         // One side is already past 16384 by itself, and the sentence then gives no product. This
         // is the shorter wording, also expected for 1x16385 in the next row.
         p.randomPictures = 3;
         p.size = PlanSize{16385, 1};
     },
     PlanField::size, "--size: 16385x1 is more than 16384 neurons (128x128)"},
    {"SizeWithColumnsPastTheNeurons",
     [](RunPlan& p) {
         p.randomPictures = 3;
         p.size = PlanSize{1, 16385};
     },
     PlanField::size, "--size: 1x16385 is more than 16384 neurons (128x128)"},
    // Sides whose product is past 64 bits: refused without forming it.
    {"SizeWhoseCellsPassSixtyFourBits",
     [](RunPlan& p) {
         p.randomPictures = 3;
         p.size = PlanSize{int64Max, int64Max};
     },
     PlanField::size,
     "--size: 9223372036854775807x9223372036854775807 is more than 16384 neurons (128x128)"},
    {"DenseDegreeBelow", [](RunPlan& p) { p.rule = ruleOf(namedRule("dense"), 1); },
     PlanField::rule,
     "--rule: 'dense:1' is not a rule: hebb, storkey, projection, dense:N with N from 2 to 8, "
     "exp, or continuous"},
    {"DenseDegreeAbove", [](RunPlan& p) { p.rule = ruleOf(namedRule("dense"), 9); },
     PlanField::rule,
     "--rule: 'dense:9' is not a rule: hebb, storkey, projection, dense:N with N from 2 to 8, "
     "exp, or continuous"},
    // The continuous rule's beta and steps, and what goes with them.
    {"BetaZero",
     [](RunPlan& p) {
         // The lower end of beta is open: 0 is refused although the sentence names it as the
         // bound, hence the words "not included".
         p.rule = ruleOf(namedRule("continuous"));
         p.beta = 0;
     },
     PlanField::beta, "--beta: 0 is outside 0 (not included) to 1000"},
    {"BetaNotANumber",
     [](RunPlan& p) {
         // A NaN compares false with every number, so a test that only asked whether beta is too
         // low or too high would let it through. The row needs the range test to be written so
         // that a NaN falls outside.
         p.rule = ruleOf(namedRule("continuous"));
         p.beta = std::nan("");
     },
     PlanField::beta, "--beta: nan is outside 0 (not included) to 1000"},
    {"BetaInfinite",
     [](RunPlan& p) {
         // Infinity is above 1000 like any other large value; the row also fixes that it is
         // written as "inf" in the sentence.
         p.rule = ruleOf(namedRule("continuous"));
         p.beta = HUGE_VAL;
     },
     PlanField::beta, "--beta: inf is outside 0 (not included) to 1000"},
    {"BetaAbove",
     [](RunPlan& p) {
         // The fraction has to survive in the sentence: rounding 1000.5 to a whole number, or
         // cutting it to 1000, would quote a value the user did not give.
         p.rule = ruleOf(namedRule("continuous"));
         p.beta = 1000.5;
     },
     PlanField::beta, "--beta: 1000.5 is outside 0 (not included) to 1000"},
    {"StepsAbove",
     [](RunPlan& p) {
         p.rule = ruleOf(namedRule("continuous"));
         p.steps = 1001;
     },
     PlanField::steps, "--steps: 1001 is outside 1 to 1000"},
    {"BetaUnderAnotherRule", [](RunPlan& p) { p.beta = 0.5; }, PlanField::beta,
     "--beta is read under the rule continuous alone, not under hebb"},
    {"StepsUnderAnotherRule",
     [](RunPlan& p) {
         // The rule is set to exp so that the sentence must name the plan's actual rule. The row
         // before it leaves the rule unset and expects hebb.
         p.rule = ruleOf(namedRule("exp"));
         p.steps = 3;
     },
     PlanField::steps, "--steps is read under the rule continuous alone, not under exp"},
    {"ContinuousInTheRandomOrder",
     [](RunPlan& p) {
         // The order has to be asked for to be refused. The rows above that set the continuous
         // rule and leave the update alone reach the fault of beta or steps instead.
         p.rule = ruleOf(namedRule("continuous"));
         p.update = UpdateOrder::random;
     },
     PlanField::update,
     "--update random does not go with --rule continuous, which updates in the sync order "
     "alone: every step replaces its whole real state at once"},
    {"ContinuousAtATemperature",
     [](RunPlan& p) {
         // A temperature of 0.5 is inside 0 to 10, so the field temperature has no fault. The
         // combination is charged to the rule, and the same holds for exp further down.
         p.rule = ruleOf(namedRule("continuous"));
         p.temperature = 0.5;
     },
     PlanField::rule,
     "--rule continuous recalls at no temperature above 0: its state is real and every step is "
     "the softmax's own, without chance"},
    {"StorkeyPastItsNeuronsBySize",
     [](RunPlan& p) {
         // 65 x 64 = 4160 neurons pass the general limit of 16384 but not the 4096 for rules with
         // real weights. The fault therefore belongs to the rule and not to the size.
         p.randomPictures = 10;
         p.size = PlanSize{65, 64};
         p.rule = ruleOf(namedRule("storkey"));
     },
     PlanField::rule,
     "--rule storkey keeps real weights for at most 4096 neurons; --size 65x64 has 4160"},
    {"ProjectionPastItsNeuronsBySize",
     [](RunPlan& p) {
         // 4097 x 1 is the smallest excess over 4096, and a single random picture shows that the
         // number of pictures plays no part in it.
         p.randomPictures = 1;
         p.size = PlanSize{4097, 1};
         p.rule = ruleOf(namedRule("projection"));
     },
     PlanField::rule,
     "--rule projection keeps real weights for at most 4096 neurons; --size 4097x1 has 4097"},
    {"StorkeyPastItsNeuronsByPictures",
     [](RunPlan& p) {
         // With no size in the plan the neurons are counted from the pictures, 65 x 64 = 4160. The
         // default name gives the plain wording "the pictures have"; the next row uses a file's
         // name and gets it quoted.
         p.pictures = picturesOf(65, 64, 1);
         p.rule = ruleOf(namedRule("storkey"));
     },
     PlanField::rule,
     "--rule storkey keeps real weights for at most 4096 neurons; the pictures have 4160"},
    {"ProjectionPastItsNeuronsByAFilesPictures",
     [](RunPlan& p) {
         // Two pictures hold 8320 cells together, yet the sentence says 4160: the limit is on the
         // cells of one picture.
         p.pictures = picturesOf(65, 64, 2, "faces.txt");
         p.rule = ruleOf(namedRule("projection"));
     },
     PlanField::rule,
     "--rule projection keeps real weights for at most 4096 neurons; the pictures of faces.txt "
     "have 4160"},
    {"PicturesPastTheirCount", [](RunPlan& p) { p.pictures = picturesOf(1, 1, 4001); },
     PlanField::pictures, "--pictures: 4001 pictures, more than 4000"},
    {"PicturesNotRead",
     [](RunPlan& p) {
         // Rows and columns are known here, but there are no cells. This check runs on a plan
         // whose pictures should have been read, so an empty list counts as none given.
         p.pictures = PlanPictures{"faces.txt", 25, 10, {}};
     },
     PlanField::pictures, "--pictures: no pictures were given"},
    {"PicturesWithNoCells",
     [](RunPlan& p) {
         // Two cells are present so that the plan gets past the fault for having no pictures, and
         // the zero rows are what is refused.
         p.pictures = PlanPictures{"pictures", 0, 10, {1, 1}};
     },
     PlanField::pictures, "--pictures: pictures of 0 x 10 are not 1 to 16384 cells (128x128)"},
    {"PicturesPastTheNeurons", [](RunPlan& p) { p.pictures = picturesOf(129, 128, 1); },
     PlanField::pictures, "--pictures: pictures of 129 x 128 are not 1 to 16384 cells (128x128)"},
    {"PicturesNotWhole",
     [](RunPlan& p) {
         // Six cells at four to a picture make one and a half pictures.
         p.pictures = PlanPictures{"pictures", 2, 2, {1, 1, 1, 1, 1, 1}};
     },
     PlanField::pictures, "--pictures: the cells do not make whole pictures of 2 x 2"},
    {"PicturesNotBipolar",
     [](RunPlan& p) {
         // Four cells make exactly one 2 x 2 picture, so the shape is right and the 0 is the only
         // fault.
         p.pictures = PlanPictures{"pictures", 2, 2, {1, -1, 0, 1}};
     },
     PlanField::pictures, "--pictures: a cell is neither +1 nor -1"},
    // A recall's heat.
    {"TemperatureBelow", [](RunPlan& p) { p.temperature = -0.5; }, PlanField::temperature,
     "--temperature: -0.5 is outside 0 to 10"},
    {"TemperatureAbove", [](RunPlan& p) { p.temperature = 10.5; }, PlanField::temperature,
     "--temperature: 10.5 is outside 0 to 10"},
    // Quoted as given, never rounded into the range.
    {"TemperatureJustAbove", [](RunPlan& p) { p.temperature = 10.0000001; }, PlanField::temperature,
     "--temperature: 10.0000001 is outside 0 to 10"},
    {"TemperatureFarAbove", [](RunPlan& p) { p.temperature = 1e9; }, PlanField::temperature,
     "--temperature: 1e9 is outside 0 to 10"},
    {"TemperatureNotANumber", [](RunPlan& p) { p.temperature = std::nan(""); },
     PlanField::temperature, "--temperature: nan is outside 0 to 10"},
    {"AnnealFromZero", [](RunPlan& p) { p.anneal = 0; }, PlanField::anneal,
     "--anneal: 0 is outside 0 (not included) to 10"},
    {"AnnealAbove", [](RunPlan& p) { p.anneal = 11; }, PlanField::anneal,
     "--anneal: 11 is outside 0 (not included) to 10"},
    {"AnnealWithTemperature",
     [](RunPlan& p) {
         // Both values are inside their own ranges, so the refusal is about giving a fixed
         // temperature together with annealing.
         p.temperature = 0.5;
         p.anneal = 1;
     },
     PlanField::temperature, "--temperature excludes --anneal"},
    {"SweepsWithoutHeat", [](RunPlan& p) { p.sweeps = 10; }, PlanField::sweeps,
     "--sweeps requires --temperature or --anneal"},
    // Partial cues.
    {"KnownNone", [](RunPlan& p) { p.known = 0; }, PlanField::known,
     "--known: 0 is outside 1 to 100"},
    {"KnownAbove", [](RunPlan& p) { p.known = 101; }, PlanField::known,
     "--known: 101 is outside 1 to 100"},
    {"HideWithKnown",
     [](RunPlan& p) {
         // 50 is a valid share to know, which leaves the pair as the fault; it is charged to hide,
         // not to known.
         p.known = 50;
         p.hide = HiddenHalf::top;
     },
     PlanField::hide, "--hide excludes --known"},
    {"DenseWithUnknownCells",
     [](RunPlan& p) {
         // Degree 3 is allowed for dense. The sentence quotes the rule with its degree, dense:3,
         // and not the bare name.
         p.rule = ruleOf(namedRule("dense"), 3);
         p.hide = HiddenHalf::left;
     },
     PlanField::rule,
     "--rule dense:3 takes no unknown cells: its tables of overlaps take whole states of +1 and "
     "-1"},
    {"SweepsBelow",
     [](RunPlan& p) {
         // The temperature is there because sweeps without any heat are refused for that reason
         // first, as in SweepsWithoutHeat. With it the value 0 itself is reached.
         p.temperature = 0.5;
         p.sweeps = 0;
     },
     PlanField::sweeps, "--sweeps: 0 is outside 1 to 100000"},
    {"SweepsAbove",
     [](RunPlan& p) {
         // Here annealing supplies the heat that sweeps need, so the two rows together cover both
         // ways of allowing them.
         p.anneal = 1;
         p.sweeps = 100001;
     },
     PlanField::sweeps, "--sweeps: 100001 is outside 1 to 100000"},
    {"ExpWhenHot",
     [](RunPlan& p) {
         p.rule = ruleOf(namedRule("exp"));
         p.temperature = 0.1;
     },
     PlanField::rule,
     "--rule exp recalls at no temperature above 0: its energies, some 500 "
     "bits, have no scale that a temperature could take"},
    {"ExpWhenAnnealed",
     [](RunPlan& p) {
         // Annealing is refused for exp in the same words as a temperature of 0.1, although the
         // plan sets no temperature.
         p.rule = ruleOf(namedRule("exp"));
         p.anneal = 1;
     },
     PlanField::rule,
     "--rule exp recalls at no temperature above 0: its energies, some 500 "
     "bits, have no scale that a temperature could take"},
    // The first fault in the order of the fields is the one given.
    {"FirstOfTwoFaults",
     [](RunPlan& p) {
         // The later field is spoiled first in the code, so a check that followed the order of
         // assignment would be caught. The one reported must still be iterations, whose field
         // comes before noiseLevel.
         p.noiseLevel = 101;
         p.iterations = 0;
     },
     PlanField::iterations, "--iterations: 0 is outside 1 to 20000"},
};

class RunPlanFaultTest : public ::testing::TestWithParam<RunFault> {};

TEST_P(RunPlanFaultTest, NamesTheFieldInTheHostsWords) {
    const RunFault& c = GetParam();
    RunPlan plan = acceptedRun();
    c.change(plan);
    const std::optional<PlanFault> fault = faultOf(plan);
    // An ASSERT and not an EXPECT: it ends the test here when the plan was accepted, since the
    // lines below read through the optional.
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->field, c.field);
    EXPECT_EQ(inFlags(*fault), c.text);
    EXPECT_FALSE(fault->inList) << "a run's values are no lists";
}

// The row's name becomes part of the test's name. GoogleTest takes only letters, digits and
// underscores there and wants each name once in a suite, so a new row needs a name of its own
// without spaces or hyphens.
INSTANTIATE_TEST_SUITE_P(Faults, RunPlanFaultTest, ::testing::ValuesIn(runFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// These rows carry no field or text, because the expected result is that faultOf returns nothing.
struct Accepted {
    const char* name;
    void (*change)(RunPlan& plan);
};

void PrintTo(const Accepted& c, std::ostream* out) { *out << c.name; }

// Every end of every range, and each rule at the largest network it keeps.
const Accepted acceptedRuns[] = {
    {"TheTable", [](RunPlan&) {}},
    {"IterationsLow", [](RunPlan& p) { p.iterations = 1; }},
    {"IterationsHigh", [](RunPlan& p) { p.iterations = 20000; }},
    {"NoiseLevelLow", [](RunPlan& p) { p.noiseLevel = 0; }},
    {"NoiseLevelHigh", [](RunPlan& p) { p.noiseLevel = 100; }},
    {"NoiseIterationsLow", [](RunPlan& p) { p.noiseIterations = 1; }},
    {"NoiseIterationsHigh", [](RunPlan& p) { p.noiseIterations = 100; }},
    {"SeedLow", [](RunPlan& p) { p.seed = 0; }},
    {"SeedHigh", [](RunPlan& p) { p.seed = 4294967295; }},
    {"RandomPicturesLow", [](RunPlan& p) { p.randomPictures = 1; }},
    {"RandomPicturesHigh", [](RunPlan& p) { p.randomPictures = 4000; }},
    {"SizeLow",
     [](RunPlan& p) {
         p.randomPictures = 1;
         p.size = PlanSize{1, 1};
     }},
    {"SizeHigh",
     [](RunPlan& p) {
         p.randomPictures = 1;
         p.size = PlanSize{128, 128};
     }},
    {"SizeHighInOneRow",
     [](RunPlan& p) {
         // 1 x 16384 has as many neurons as 128 x 128. The limit is on the product, so a side far
         // above 128 must pass as long as the other one makes up for it.
         p.randomPictures = 1;
         p.size = PlanSize{1, 16384};
     }},
    {"DenseDegreeLow", [](RunPlan& p) { p.rule = ruleOf(namedRule("dense"), 2); }},
    {"DenseDegreeHigh", [](RunPlan& p) { p.rule = ruleOf(namedRule("dense"), 8); }},
    {"ExpAtTheLargestSize",
     [](RunPlan& p) {
         // Both largest values are set at once, since the limit on pictures and the limit on
         // neurons are separate: no combined bound may refuse the pair. Exp is also free of the
         // 4096 limit that storkey and projection have.
         p.randomPictures = 4000;
         p.size = PlanSize{128, 128};
         p.rule = ruleOf(namedRule("exp"));
     }},
    {"StorkeyAtItsLargestSize",
     [](RunPlan& p) {
         // 64 x 64 = 4096 is exactly the most that storkey takes, so the comparison in the check
         // must let the limit itself pass.
         p.randomPictures = 4000;
         p.size = PlanSize{64, 64};
         p.rule = ruleOf(namedRule("storkey"));
     }},
    {"ProjectionAtItsLargestPictures",
     [](RunPlan& p) {
         // The same limit is met through given pictures: 4096 x 1 cells each, and three of them to
         // show that the cells of all pictures are not added up.
         p.pictures = picturesOf(4096, 1, 3);
         p.rule = ruleOf(namedRule("projection"));
     }},
    {"PicturesHigh", [](RunPlan& p) { p.pictures = picturesOf(1, 1, 4000); }},
    {"PicturesOfTheLargestSize", [](RunPlan& p) { p.pictures = picturesOf(128, 128, 1); }},
    {"SyncUpdate", [](RunPlan& p) { p.update = UpdateOrder::sync; }},
    {"TemperatureZero", [](RunPlan& p) { p.temperature = 0; }},
    {"ExpAtTemperatureZero",
     [](RunPlan& p) {
         // Zero is given explicitly here. Only a temperature above 0 is refused for exp, so the
         // check must look at the value and not at whether one was set.
         p.rule = ruleOf(namedRule("exp"));
         p.temperature = 0;
     }},
    {"TemperatureHighWithSweepsLow",
     [](RunPlan& p) {
         // The upper end of the temperature is included, and so is the lower end of the sweeps;
         // the temperature is also what permits sweeps to be set.
         p.temperature = 10;
         p.sweeps = 1;
     }},
    {"AnnealHighWithSweepsHigh",
     [](RunPlan& p) {
         p.anneal = 10;
         p.sweeps = 100000;
     }},
};

class RunPlanAcceptedTest : public ::testing::TestWithParam<Accepted> {};

TEST_P(RunPlanAcceptedTest, HasNoFault) {
    RunPlan plan = acceptedRun();
    GetParam().change(plan);
    const std::optional<PlanFault> fault = faultOf(plan);
    // GoogleTest evaluates the streamed message only when the expectation fails, which is when
    // there is a fault to read. The same expression evaluated beforehand would read an empty
    // optional on every passing row.
    EXPECT_FALSE(fault.has_value()) << inFlags(*fault);
}

INSTANTIATE_TEST_SUITE_P(Ends, RunPlanAcceptedTest, ::testing::ValuesIn(acceptedRuns),
                         [](const auto& info) { return std::string(info.param.name); });

// A tool checks its plan before it reads the pictures' file: the pictures
// pass unread, and what depends on them waits; once read they are checked.
TEST(RunPlanPictures, UnreadPassUntilRead) {
    RunPlan plan = acceptedRun();
    // Only the name is known; 0 x 0 and no cells stand for pictures that have not been read yet.
    plan.pictures = PlanPictures{"faces.txt", 0, 0, {}};
    // Storkey makes the plan depend on the number of neurons, which cannot be told from 0 x 0, so
    // its limit is among the checks that have to wait.
    plan.rule = ruleOf(namedRule("storkey"));
    EXPECT_FALSE(faultOf(plan, true).has_value());
    // The very same plan is refused by the full check, so a tool that forgot to read the file
    // could not run it.
    EXPECT_TRUE(faultOf(plan).has_value());
    // What does not depend on them is refused all the same.
    plan.randomPictures = 3;
    // That pictures and random pictures exclude each other can be told without the file, so the
    // early check must already report it.
    const std::optional<PlanFault> fault = faultOf(plan, true);
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(inFlags(*fault), "--pictures excludes --random-pictures");
}

// A refused plan's failure line, where no host's words reach, names the
// fields in the record's own words.
TEST(RunPlanRefused, SpeaksInPlainWords) {
    RunPlan plan = acceptedRun();
    plan.pictures = picturesOf(25, 10, 1);
    plan.randomPictures = 2;
    try {
        planCheck(plan);
        // FAIL records the failure and returns from the test, so a plan that was wrongly accepted
        // does not go on to the last line.
        FAIL() << "accepted";
    } catch (const PlanRefused& refused) {
        // The sentence is the one that reads "--pictures excludes --random-pictures" in flags,
        // with other words put in for the fields. The verb stays as it is even where the words are
        // plural.
        EXPECT_STREQ(refused.what(), "the pictures excludes the random pictures");
        EXPECT_EQ(refused.fault().field, PlanField::pictures);
        // A refusal is distinguished from an interruption, so code that catches the exception can
        // tell a bad plan from a run that was stopped.
        EXPECT_FALSE(refused.interrupted());
    }
    EXPECT_NO_THROW(planCheck(acceptedRun()));
}

// Every marker is replaced wherever and however often it stands, and a
// word that holds its own marker is not read again as one.
TEST(PlanFaultText, ReplacesEveryMarkerOnce) {
    // The fault is made by hand so that one sentence can hold a marker twice, markers of fields
    // other than its own, and a word that stays the same for both hosts.
    const PlanFault fault{PlanField::size, "{size}, {size} and {seeds}: {lists}", false};
    EXPECT_EQ(planFaultText(fault, PlanHost::sweep), "--size, --size and --seeds: the lists");
    EXPECT_EQ(planFaultText(fault, PlanHost::labSweep), "size, size and seeds: the lists");
    EXPECT_EQ(planFaultText({PlanField::rule, "{rule} and {update}", false}, PlanHost::labSweep),
              "rules and orders");
}

// ---- a sweep's plan --------------------------------------------------------------

struct SweepFault {
    const char* name;
    // The change works on a SweepPlan as it is constructed, with nothing filled in first: the row
    // TheDefaults shows that such a plan passes.
    void (*change)(SweepPlan& plan);
    PlanField field;
    const char* text;  // in flagWords
    bool inList;       // about one value of a list
};

void PrintTo(const SweepFault& c, std::ostream* out) { *out << c.name; }

// The flag at the end is true where the sentence quotes a value or a step that came from a list,
// such as 20001 or step 0. It is false where the fault is in the list as a whole, such as an empty
// one or a range that runs backwards, and for the fields that are not ranges of values here, such
// as size and seeds.
const SweepFault sweepFaults[] = {
    {"NoRules", [](SweepPlan& p) { p.rules.emplace(); }, PlanField::rule,
     "--rule: the list is empty", false},
    {"NoUpdates", [](SweepPlan& p) { p.updates.emplace(); }, PlanField::update,
     "--update: the list is empty", false},
    {"DenseDegreeAmongRules",
     [](SweepPlan& p) {
         // The first rule is valid, so the refusal shows that the check goes on through the list
         // and does not stop at the first entry.
         p.rules = {ruleOf(namedRule("hebb")), ruleOf(namedRule("dense"), 9)};
     },
     PlanField::rule,
     "--rule: 'dense:9' is not a rule: hebb, storkey, projection, dense:N with N from 2 to 8, "
     "exp, or continuous",
     false},
    {"DenseDegreeBelowAmongRules", [](SweepPlan& p) { p.rules = {ruleOf(namedRule("dense"), 1)}; },
     PlanField::rule,
     "--rule: 'dense:1' is not a rule: hebb, storkey, projection, dense:N with N from 2 to 8, "
     "exp, or continuous",
     false},
    {"IterationsFirstBelow",
     [](SweepPlan& p) {
         // A range is written as first, last and step. Here the first value is the one outside,
         // and the row after it spoils the last.
         p.iterations = {{0, 5, 1}};
     },
     PlanField::iterations, "--iterations: 0 is outside 1 to 20000", true},
    {"IterationsLastAbove",
     [](SweepPlan& p) {
         p.iterations = {{1, 20001, 1}};
     },
     PlanField::iterations, "--iterations: 20001 is outside 1 to 20000", true},
    {"IterationsInALaterRange",
     [](SweepPlan& p) {
         // Steps of 7 from 5 reach 19997 and would then pass 20001 by, yet 20001 is refused. The
         // last value is judged as it was written, not by whether the steps arrive at it. The
         // first range is valid, so the second must be looked at too.
         p.iterations = {{1, 1, 1}, {5, 20001, 7}};
     },
     PlanField::iterations, "--iterations: 20001 is outside 1 to 20000", true},
    {"NoiseBelow",
     [](SweepPlan& p) {
         p.noise = {{-1, -1, 1}};
     },
     PlanField::noiseLevel, "--noise-level: -1 is outside 0 to 100", true},
    {"NoiseAbove",
     [](SweepPlan& p) {
         // The steps 0, 5, ... would end at 100, inside the range, but the written end of 101 is
         // refused all the same.
         p.noise = {{0, 101, 5}};
     },
     PlanField::noiseLevel, "--noise-level: 101 is outside 0 to 100", true},
    {"NoiseIterationsBelow",
     [](SweepPlan& p) {
         p.noiseIterations = {{0, 0, 1}};
     },
     PlanField::noiseIterations, "--noise-iterations: 0 is outside 1 to 100", true},
    {"NoiseIterationsAbove",
     [](SweepPlan& p) {
         p.noiseIterations = {{101, 101, 1}};
     },
     PlanField::noiseIterations, "--noise-iterations: 101 is outside 1 to 100", true},
    {"StepZero",
     [](SweepPlan& p) {
         // A step of 0 would not move on from the first value, so a walk along the range could not
         // finish. The allowed steps run from 1 to the field's largest value, here 100.
         p.noise = {{0, 100, 0}};
     },
     PlanField::noiseLevel, "--noise-level: step 0 is outside 1 to 100", true},
    {"StepNegative",
     [](SweepPlan& p) {
         // The ends are in order and in range; a negative step is refused as a step and not taken
         // as a wish to count down.
         p.iterations = {{1, 10, -1}};
     },
     PlanField::iterations, "--iterations: step -1 is outside 1 to 20000", true},
    {"StepPastTheRange",
     [](SweepPlan& p) {
         p.noiseIterations = {{1, 100, 101}};
     },
     PlanField::noiseIterations, "--noise-iterations: step 101 is outside 1 to 100", true},
    // A value past the range is named before a step past it.
    {"ValueBeforeStep",
     [](SweepPlan& p) {
         p.noise = {{0, 101, 0}};
     },
     PlanField::noiseLevel, "--noise-level: 101 is outside 0 to 100", true},
    {"RangeBackwards",
     [](SweepPlan& p) {
         // Both ends are valid values, so the fault is in the pair. It is quoted in the form
         // FIRST:LAST and is not marked as being about one value.
         p.iterations = {{10, 5, 1}};
     },
     PlanField::iterations, "--iterations: '10:5' runs backwards: FIRST is above LAST", false},
    {"IterationsEmpty", [](SweepPlan& p) { p.iterations.emplace(); }, PlanField::iterations,
     "--iterations: the list is empty", false},
    {"NoiseEmpty", [](SweepPlan& p) { p.noise.emplace(); }, PlanField::noiseLevel,
     "--noise-level: the list is empty", false},
    {"NoiseIterationsEmpty", [](SweepPlan& p) { p.noiseIterations.emplace(); },
     PlanField::noiseIterations, "--noise-iterations: the list is empty", false},
    {"FirstSeedBelow", [](SweepPlan& p) { p.firstSeed = -1; }, PlanField::seeds,
     "--seeds: seed -1 is outside 0 to 4294967295", false},
    {"LastSeedAbove", [](SweepPlan& p) { p.lastSeed = 4294967296; }, PlanField::seeds,
     "--seeds: seed 4294967296 is outside 0 to 4294967295", false},
    {"SeedsBackwards",
     [](SweepPlan& p) {
         // Seeds are two separate numbers and not a list of ranges, but the same rule holds for
         // them: the first may not be above the last.
         p.firstSeed = 5;
         p.lastSeed = 4;
     },
     PlanField::seeds, "--seeds: seeds '5:4' run backwards: FIRST is above LAST", false},
    {"SizeWithoutRandomPictures",
     [](SweepPlan& p) {
         p.size = PlanSize{10, 10};
     },
     PlanField::size, "--size requires --random-pictures", false},
    {"SizeWithNoCells",
     [](SweepPlan& p) {
         // The list holds the single value 1 and is there only because a size needs random
         // pictures; without it the row could not show the fault of the size alone.
         p.randomPictures = PlanList{{1, 1, 1}};
         p.size = PlanSize{0, 4};
     },
     PlanField::size, "--size: 0x4 has no cells: rows and columns begin at 1", false},
    {"SizePastTheNeurons",
     [](SweepPlan& p) {
         p.randomPictures = PlanList{{1, 1, 1}};
         p.size = PlanSize{200, 100};
     },
     PlanField::size, "--size: 200x100 is 20000 neurons, more than 16384 (128x128)", false},
    {"PicturesWithRandomPictures",
     [](SweepPlan& p) {
         p.pictures = picturesOf(25, 10, 2);
         p.randomPictures = PlanList{{1, 1, 1}};
     },
     PlanField::pictures, "--pictures excludes --random-pictures", false},
    {"PicturesWithSize",
     [](SweepPlan& p) {
         p.pictures = picturesOf(25, 10, 2);
         p.size = PlanSize{5, 5};
     },
     PlanField::pictures, "--pictures excludes --size", false},
    {"RandomPicturesNone",
     [](SweepPlan& p) {
         p.randomPictures = PlanList{{0, 3, 1}};
     },
     PlanField::randomPictures, "--random-pictures: 0 is outside 1 to 4000", true},
    {"RandomPicturesAbove",
     [](SweepPlan& p) {
         // From 1 in steps of 100 the range lands exactly on 4001 after 40 steps, one picture past
         // the limit.
         p.randomPictures = PlanList{{1, 4001, 100}};
     },
     PlanField::randomPictures, "--random-pictures: 4001 is outside 1 to 4000", true},
    {"RandomPicturesStep",
     [](SweepPlan& p) {
         p.randomPictures = PlanList{{1, 10, 0}};
     },
     PlanField::randomPictures, "--random-pictures: step 0 is outside 1 to 4000", true},
    {"RandomPicturesBackwards",
     [](SweepPlan& p) {
         p.randomPictures = PlanList{{10, 1, 1}};
     },
     PlanField::randomPictures, "--random-pictures: '10:1' runs backwards: FIRST is above LAST",
     false},
    {"RandomPicturesEmpty", [](SweepPlan& p) { p.randomPictures = PlanList{}; },
     PlanField::randomPictures, "--random-pictures: the list is empty", false},
    {"ClampWithNothingUnknown",
     [](SweepPlan& p) {
         // Both settings of the clamp are asked for, and each is valid. What is missing is any
         // unknown cell for it to act on, which known or hide would supply.
         p.clamps = std::vector<bool>{true, false};
     },
     PlanField::clamp, "--clamp requires --known or --hide", false},
    {"KnownAbove",
     [](SweepPlan& p) {
         // The first value, 50, is fine, so the refusal comes from the last one, 101.
         p.known = PlanList{{50, 101, 1}};
     },
     PlanField::known, "--known: 101 is outside 1 to 100", true},
    {"HideWithKnown",
     [](SweepPlan& p) {
         p.known = PlanList{{50, 50, 1}};
         p.hide = HiddenHalf::bottom;
     },
     PlanField::hide, "--hide excludes --known", false},
    {"StorkeyAmongRulesPastItsNeurons",
     [](SweepPlan& p) {
         // Hebb has no trouble with 4160 neurons and comes first; one rule in the list that cannot
         // keep the size is enough to refuse the whole sweep.
         p.rules = {ruleOf(namedRule("hebb")), ruleOf(namedRule("storkey"))};
         p.randomPictures = PlanList{{1, 1, 1}};
         p.size = PlanSize{65, 64};
     },
     PlanField::rule,
     "--rule storkey keeps real weights for at most 4096 neurons; --size 65x64 has 4160", false},
    {"ProjectionPastItsNeuronsByPictures",
     [](SweepPlan& p) {
         p.rules = {ruleOf(namedRule("projection"))};
         p.pictures = picturesOf(65, 64, 1);
     },
     PlanField::rule,
     "--rule projection keeps real weights for at most 4096 neurons; the pictures have 4160",
     false},
    {"BetasUnderOtherRulesRepeatRows",
     [](SweepPlan& p) {
         // With two betas, the rows for hebb would come out twice with the same content, since
         // hebb does not read beta. The sweep is refused rather than run with repeated rows,
         // although 0.01 and 0.02 are both in range.
         p.rules = {ruleOf(&ruleHebb), ruleOf(namedRule("continuous"))};
         p.betas = {0.01, 0.02};
     },
     PlanField::beta,
     "--beta: the rule hebb does not read it, and its rows would repeat for each: give one, or "
     "sweep continuous alone",
     false},
    {"IterationsUnderContinuousRepeatRows",
     [](SweepPlan& p) {
         p.rules = {ruleOf(namedRule("continuous"))};
         // This range holds two values, 1 and 2, and the continuous rule reads neither, so its
         // rows would appear twice. A single value would repeat nothing, hence "give one at most".
         p.iterations = PlanList{{1, 2, 1}};
     },
     PlanField::iterations,
     "--iterations: the rule continuous does not read them, and its rows would repeat for "
     "each: give one at most",
     false},
    {"BetaInAListAbove",
     [](SweepPlan& p) {
         // Continuous is the only rule, so several betas are allowed and the bad second value is
         // what remains. Being one value of a list, it is marked as such, unlike the repeated rows
         // above.
         p.rules = {ruleOf(namedRule("continuous"))};
         p.betas = {0.5, -1};
     },
     PlanField::beta, "--beta: -1 is outside 0 (not included) to 1000", true},
    {"ContinuousAmongRandomOrders",
     [](SweepPlan& p) {
         // The lists are combined with each other, so it does not help that sync suits both rules
         // and that hebb takes either order. The one pair of continuous with random is enough to
         // refuse the plan.
         p.rules = {ruleOf(&ruleHebb), ruleOf(namedRule("continuous"))};
         p.updates = {UpdateOrder::sync, UpdateOrder::random};
     },
     PlanField::update,
     "--update random does not go with --rule continuous, which updates in the sync order "
     "alone: every step replaces its whole real state at once",
     false},
    {"PicturesPastTheirCount", [](SweepPlan& p) { p.pictures = picturesOf(1, 1, 4001); },
     PlanField::pictures, "--pictures: 4001 pictures, more than 4000", false},
    {"PicturesNotRead",
     [](SweepPlan& p) {
         // This is the same unread record that the check before reading lets pass, now given to
         // the full check.
         p.pictures = PlanPictures{"faces.txt", 0, 0, {}};
     },
     PlanField::pictures, "--pictures: no pictures were given", false},
};

class SweepPlanFaultTest : public ::testing::TestWithParam<SweepFault> {};

TEST_P(SweepPlanFaultTest, NamesTheFieldInTheHostsWords) {
    const SweepFault& c = GetParam();
    SweepPlan plan;
    c.change(plan);
    const std::optional<PlanFault> fault = faultOf(plan);
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->field, c.field);
    EXPECT_EQ(inFlags(*fault), c.text);
    // Whether the fault is about one value is part of the result, so each row states it. A
    // sentence can be right while this flag is wrong.
    EXPECT_EQ(fault->inList, c.inList);
}

INSTANTIATE_TEST_SUITE_P(Faults, SweepPlanFaultTest, ::testing::ValuesIn(sweepFaults),
                         [](const auto& info) { return std::string(info.param.name); });

struct SweepAccepted {
    const char* name;
    void (*change)(SweepPlan& plan);
};

void PrintTo(const SweepAccepted& c, std::ostream* out) { *out << c.name; }

const SweepAccepted acceptedSweeps[] = {
    {"TheDefaults", [](SweepPlan&) {}},
    {"IterationsAtTheEnds",
     [](SweepPlan& p) {
         // Two ranges of one value each put the lowest and the highest number into one list, with
         // a large gap between them.
         p.iterations = {{1, 1, 1}, {20000, 20000, 1}};
     }},
    {"IterationsWithTheLargestStep",
     [](SweepPlan& p) {
         // The step equals the largest value allowed. Only 1 comes out of this range, since the
         // next value would be 20001; a step longer than the range is no fault.
         p.iterations = {{1, 20000, 20000}};
     }},
    {"NoiseAtTheEnds",
     [](SweepPlan& p) {
         p.noise = {{0, 100, 100}};
     }},
    {"NoiseIterationsAtTheEnds",
     [](SweepPlan& p) {
         // A step of 99 leads from 1 straight to 100, so both ends are met and nothing between
         // them.
         p.noiseIterations = {{1, 100, 99}};
     }},
    {"SeedsAtTheEnds",
     [](SweepPlan& p) {
         // Both ends count, which makes 4294967296 seeds, one more than an unsigned 32-bit number
         // can hold. Code that counts them needs a wider type.
         p.firstSeed = 0;
         p.lastSeed = 4294967295;
     }},
    {"OneSeed",
     [](SweepPlan& p) {
         // A first seed equal to the last is a range of one and does not run backwards, so the
         // comparison must refuse only a first that is greater.
         p.firstSeed = 7;
         p.lastSeed = 7;
     }},
    {"EveryRuleAtTheMostPictures",
     [](SweepPlan& p) {
         // Continuous is left out because the random order is in the list below, and the two are
         // refused together. Dense appears at both ends of its degrees, 2 and 8.
         p.rules = {ruleOf(namedRule("hebb")),       ruleOf(namedRule("storkey")),
                    ruleOf(namedRule("projection")), ruleOf(namedRule("dense"), 2),
                    ruleOf(namedRule("dense"), 8),   ruleOf(namedRule("exp"))};
         p.updates = {UpdateOrder::random, UpdateOrder::sync};
         // The step of 3999 gives exactly the two ends, 1 and 4000.
         p.randomPictures = PlanList{{1, 4000, 3999}};
     }},
    {"StorkeyAtItsLargestSize",
     [](SweepPlan& p) {
         p.rules = {ruleOf(namedRule("storkey"))};
         p.randomPictures = PlanList{{1, 1, 1}};
         p.size = PlanSize{64, 64};
     }},
    {"TheLargestSize",
     [](SweepPlan& p) {
         p.randomPictures = PlanList{{1, 1, 1}};
         p.size = PlanSize{128, 128};
     }},
    {"PicturesGiven", [](SweepPlan& p) { p.pictures = picturesOf(25, 10, 4000); }},
};

class SweepPlanAcceptedTest : public ::testing::TestWithParam<SweepAccepted> {};

TEST_P(SweepPlanAcceptedTest, HasNoFault) {
    // No baseline is needed as for a run: a sweep's plan passes as constructed, and the row
    // changes only what it is about.
    SweepPlan plan;
    GetParam().change(plan);
    const std::optional<PlanFault> fault = faultOf(plan);
    EXPECT_FALSE(fault.has_value()) << inFlags(*fault);
}

INSTANTIATE_TEST_SUITE_P(Ends, SweepPlanAcceptedTest, ::testing::ValuesIn(acceptedSweeps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SweepPlanPictures, UnreadPassUntilRead) {
    SweepPlan plan;
    plan.pictures = PlanPictures{"faces.txt", 0, 0, {}};
    // Projection, like storkey in the test of a run, has a limit that depends on the pictures'
    // cells, so it cannot be judged until they are read.
    plan.rules = {ruleOf(namedRule("projection"))};
    EXPECT_FALSE(faultOf(plan, true).has_value());
    EXPECT_TRUE(faultOf(plan).has_value());
}

// ---- the core's own refusal --------------------------------------------------------

// A record past a limit, set directly as a host could, and where it is
// refused: the core checks however it is reached, not only through a plan.
struct CoreRefusal {
    const char* name;
    int rows;
    int columns;
    int pictures;
    // The way into the core is a function pointer, so one test body serves every entry. The test
    // also compares it, to tell apart the one way that fills the record before it is refused.
    void (*reach)(NeuroElement* element);
    PlanField field;
    const char* line;  // the failure's line, in the record's words
};

void PrintTo(const CoreRefusal& c, std::ostream* out) { *out << c.name; }

// These three each call a single entry point on a record that nothing has prepared, so each has to
// make its own check of the limits or reach one before it gives the record anything.
void reachCreation(NeuroElement* element) { initialElement(element); }
void reachPatternSets(NeuroElement* element) { patReserve(element); }
void reachRun(NeuroElement* element) { progRun(element); }

// Creates the record and its pattern sets under Hebb's rule, which keeps
// the size, then trains Storkey's, which cannot.
void reachStorkeyTraining(NeuroElement* element) {
    // Random patterns go with a size of one's own, the same pairing that a plan demands.
    element->choice.patternRandom = true;
    initialElement(element);
    patReserve(element);
    progInit(element);
    // The rule is exchanged only now, after creation, reserving and initialising have gone
    // through. Set earlier, it could be refused in one of those steps and the training's own check
    // would not be tested.
    element->answers.rule = namedRule("storkey");
    patTrainNet(element);
}

// The first six rows put two excesses, 4001 pictures and 200 x 100 neurons, through the same three
// entries and expect the same line from each. In the last, 80 x 80 = 6400 lies between 4096 and
// 16384, so creation passes and only the rule's limit can refuse it.
const CoreRefusal coreRefusals[] = {
    {"PicturesPastTheirCountAtCreation", 25, 10, 4001, reachCreation, PlanField::randomPictures,
     "the random pictures: 4001 pictures, more than 4000"},
    {"PicturesPastTheirCountAtThePatternSets", 25, 10, 4001, reachPatternSets,
     PlanField::randomPictures, "the random pictures: 4001 pictures, more than 4000"},
    {"PicturesPastTheirCountInARun", 25, 10, 4001, reachRun, PlanField::randomPictures,
     "the random pictures: 4001 pictures, more than 4000"},
    {"SizePastTheNeuronsAtCreation", 200, 100, 6, reachCreation, PlanField::size,
     "the size: 200x100 is 20000 neurons, more than 16384 (128x128)"},
    {"SizePastTheNeuronsAtThePatternSets", 200, 100, 6, reachPatternSets, PlanField::size,
     "the size: 200x100 is 20000 neurons, more than 16384 (128x128)"},
    {"SizePastTheNeuronsInARun", 200, 100, 6, reachRun, PlanField::size,
     "the size: 200x100 is 20000 neurons, more than 16384 (128x128)"},
    {"StorkeyPastItsNeuronsInTraining", 80, 80, 3, reachStorkeyTraining, PlanField::rule,
     "the rule storkey keeps real weights for at most 4096 neurons; the size 80x80 has 6400"},
};

class CoreRefusalTest : public ::testing::TestWithParam<CoreRefusal> {};

TEST_P(CoreRefusalTest, ThrowsAndLeavesTheRecordFreeable) {
    const CoreRefusal& c = GetParam();
    // The braces set every pointer and count to zero. The checks for null below rely on that, and
    // so does freeing a record that was refused before it received anything.
    NeuroElement element{};
    element.rows = c.rows;
    element.columns = c.columns;
    element.trainIter = 1;
    element.choice.patternCount = c.pictures;
    try {
        c.reach(&element);
        FAIL() << "not refused";
    } catch (const PlanRefused& refused) {
        // The field and the line are compared separately: a host uses the field to point at its
        // own control, while the line is the text shown where no host's words are put in.
        EXPECT_EQ(refused.fault().field, c.field);
        EXPECT_STREQ(refused.what(), c.line);
        EXPECT_FALSE(refused.interrupted());
    }
    // A refused rule is not learned and keeps nothing of its own; refused
    // where it is first checked, the record was given nothing.
    EXPECT_EQ(element.learned, 0U);
    EXPECT_EQ(element.rules, nullptr);
    // The way through Storkey's training has created the record and its pattern sets before the
    // refusal, so these members may rightly be filled there. For the others, anything but null or
    // 0 would mean that memory was taken before the limits were checked.
    if (c.reach != reachStorkeyTraining) {
        EXPECT_EQ(element.state, nullptr);
        EXPECT_EQ(element.narrowBlock, nullptr);
        EXPECT_EQ(element.ownStd, nullptr);
        EXPECT_EQ(element.patternRoom, 0);
    }
    // Freeing has to work in both situations, on a record that was given nothing and on one that
    // was refused halfway. The pointers must be null afterwards, so that the record does not keep
    // addresses of released memory.
    freeElement(&element);
    EXPECT_EQ(element.state, nullptr);
    EXPECT_EQ(element.inputStd, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Limits, CoreRefusalTest, ::testing::ValuesIn(coreRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
