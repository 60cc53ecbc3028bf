// What a run and a sweep are made of, as every host describes them, and the
// one check of every limit.
//
// A host (a tool's command line, the lab page's fields, Python's keyword
// arguments) reads its own words into a RunPlan or a SweepPlan: numbers as
// numbers, whatever their size, pictures as cells. The check gives the first
// fault of a plan as a sentence in which each field stands as a marker
// ("{rule}"), so that the host names its own word for it: --rule in a tool,
// rule in Python, the field's label on the page. The runs check their plan
// themselves and throw PlanRefused; the record's creation checks the
// network's limits with the same functions, however it is reached.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "pat2d.h"
#include "plan/rule.h"

// The fields of a plan that a fault can name.
enum class PlanField {
    iterations,       // the quiet run that ends a recall, in steps of as many updates as neurons
    noiseLevel,       // percent of the cells drawn as noise per round
    noiseIterations,  // rounds of noise
    seed,             // the random source's seed
    seeds,            // a sweep's seeds, FIRST:LAST
    pictures,         // pictures given to store
    randomPictures,   // a number of random pictures to store instead
    size,             // the random pictures' size, rows x columns
    rule,             // the learning rule
    update,           // the update order
    lists,            // a sweep's lists as a whole: what they make together
    temperature,      // the temperature of recall, or a sweep's list of them
    sweeps,           // the sweeps a recall makes at a temperature above 0
    anneal,           // the temperature that an annealed recall starts from
};
constexpr int planFieldCount = 14;

// A plan refused: its first fault.
struct PlanFault {
    PlanField field;
    // The sentence, each field named as a marker: "{iterations}: 0 is outside 1 to 20000".
    std::string sentence;
    // Whether it speaks of one value of a list that the host may have been
    // given as text: a tool then adds " in 'TEXT'".
    bool inList = false;
};

// A host's word for each field: "--rule", "rule", "Rule".
using PlanWords = const char* (*)(PlanField field);

// Returns the fault's sentence with every marker replaced by the host's word.
std::string planFaultText(const PlanFault& fault, PlanWords words);

// The words of the record itself, for a fault found where no host's words
// reach: "the iterations", "the rule", ...
const char* planPlainWords(PlanField field);

// What a run throws for a plan that it refuses.
class PlanRefused : public RunFailure {
public:
    explicit PlanRefused(PlanFault fault)
        : RunFailure(planFaultText(fault, planPlainWords)), fault_(std::move(fault)) {}
    const PlanFault& fault() const { return fault_; }

private:
    PlanFault fault_;
};

// The range of a whole-number field, both ends included: what a host may
// quote in its words for a value it cannot read as a number.
struct PlanLimit {
    std::int64_t low;
    std::int64_t high;
};
PlanLimit planLimit(PlanField field);

// A learning rule with its degree (where it takes one, as dense:n; else 2),
// and an update order.
struct RecallChoice {
    const RuleRow* rule = &ruleHebb;
    int degree = 2;
    UpdateOrder update = UpdateOrder::random;
};

// Returns the name of the choice's rule ("dense:3") or update order.
std::string choiceRuleName(const RecallChoice& choice);
const char* choiceUpdateName(UpdateOrder update);

// The sentence for a rule name that is no rule: "'oja' is not a rule: hebb, ...".
std::string planNoRule(const std::string& name);

// Makes the choice the one that the record's runs use.
void choiceApply(NeuroElement* element, const RecallChoice& choice);

// The sweeps of a recall above 0 when none are given.
constexpr int planSweepsDefault = 100;

// Returns a temperature as the outputs write it: "0.5", "1.25", "10".
std::string planRealText(double value);

// Returns a real value in the fewest digits that read back as it exactly, as
// a fault quotes what it was given: "10.0000001", "0.5", "1e9", "2.5e-7", "inf".
std::string planRealExact(double value);

// The range of a real-valued field, both ends included unless open: what a
// host may quote in its words, and what the check holds a value to.
struct PlanRealLimit {
    double low;
    double high;
    bool lowOpen;  // the low end itself is outside
};
PlanRealLimit planRealLimit(PlanField field);

// A size of pictures, rows x columns, as given.
struct PlanSize {
    std::int64_t rows = 0;
    std::int64_t columns = 0;
};

// Pictures given to store: K pictures of rows x columns cells.
struct PlanPictures {
    std::string name = "pictures";  // what outputs call them: a file's name, or "pictures"
    std::int64_t rows = 0;
    std::int64_t columns = 0;
    // [K][rows * columns] bipolar; empty while a tool has only their file's
    // name, before it reads them (the check then leaves their count and size).
    std::vector<int> cells{};
};

// One run: pat2d's run with these answers, seed and pictures.
struct RunPlan {
    std::int64_t iterations = 0;                   // 1..20000
    std::int64_t noiseLevel = 0;                   // 0..100
    std::int64_t noiseIterations = 1;              // 1..100
    std::int64_t seed = randomSeed;                // 0..2^32 - 1
    std::optional<PlanPictures> pictures{};        // pictures given, or
    std::optional<std::int64_t> randomPictures{};  // K random ones (1..4000), or the table's six
    std::optional<PlanSize> size{};                // the random pictures' size (25 x 10 if not)
    RecallChoice choice{};                         // the rule and the update order
    bool choiceNamed = false;  // a rule or order was given: the outputs name them
    // Recall at a temperature (0..10; 0, or none: pat2d's own recall), or
    // annealed from one (0 < T0 <= 10), each over sweeps sweeps (1..100000).
    std::optional<double> temperature{};
    std::optional<std::int64_t> sweeps{};
    std::optional<double> anneal{};
    // Threads that training may use: a host's choice, which changes no output.
    int threads = 1;
};

// Returns the first fault of the plan, or none. With read false, pictures
// given that a tool has not read yet (no cells) pass, and what depends on
// them waits; with read true they are a fault.
std::optional<PlanFault> planCheck(const RunPlan& plan, bool read = true);

// Makes the plan, which planCheck accepted, the run of a zero-filled record:
// its answers, seed and size, the tools' own random source and no report,
// its pictures (the record reads the plan's cells, which must outlive its
// runs), rule and order, and the threads that training may use.
void planApply(NeuroElement* element, const RunPlan& plan);

// One item of a list: first, first + step, ... up to last.
struct PlanRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t step = 1;
};
using PlanList = std::vector<PlanRange>;

// A sweep: pat2d's run for every answer set of the lists, with every seed.
struct SweepPlan {
    PlanList iterations{{1, 1, 1}, {10, 10, 1}};  // each 1..20000
    PlanList noise{{0, 100, 5}};                  // noise levels, each 0..100
    PlanList noiseIterations{{1, 1, 1}};          // each 1..100
    std::int64_t firstSeed = 1;                   // seeds FIRST:LAST, 0..2^32 - 1
    std::int64_t lastSeed = 100;
    std::optional<PlanPictures> pictures{};    // pictures given, or
    std::optional<PlanList> randomPictures{};  // K random ones for each K listed, or the table's
    std::optional<PlanSize> size{};            // the random pictures' size (25 x 10 if not)
    std::vector<RecallChoice> rules{RecallChoice{}};        // the rules (and degrees), as given
    std::vector<UpdateOrder> updates{UpdateOrder::random};  // the update orders, as given
    bool choiceNamed = false;  // a rule or order was given: the table names them
    // Temperatures (each 0..10; given: the table names them), the sweeps of
    // a recall above 0 and the temperature of an annealed one, as for a run.
    std::optional<std::vector<double>> temperatures{};
    std::optional<std::int64_t> sweeps{};
    std::optional<double> anneal{};
};

// Returns the first fault of the plan, or none; read as for a RunPlan.
std::optional<PlanFault> planCheck(const SweepPlan& plan, bool read = true);

// Returns the values of a list that planCheck accepted, in the order given.
std::vector<int> planValues(const PlanList& list);

// Checks the limits of one network: rows x columns neurons storing pictures
// pictures (named as messages name them) under the choice's rule. What the
// record's creation and training check, and every plan.
std::optional<PlanFault> planNetwork(std::int64_t rows, std::int64_t columns, std::int64_t pictures,
                                     const RecallChoice& choice, const std::string& named);

// Checks the limits of the record's own network as planNetwork does: its
// size, its choice.patternCount pictures (given, or random or the table's),
// its rule. What its creation, its pattern sets and a rule's training check.
std::optional<PlanFault> planRecord(const NeuroElement* element);

// Checks the answers of one recall on a network kept for recalls: the
// plan's iterations, seed, temperature, annealing and sweeps, under its rule.
std::optional<PlanFault> planRecall(const RunPlan& recall);

// Throws PlanRefused with fault, if there is one.
void planThrow(const std::optional<PlanFault>& fault);
