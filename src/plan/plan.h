// What a run and a sweep are made of, as every host describes them, and the
// one check of every limit.
//
// A host (a tool's command line, the lab page's fields, Python's keyword
// arguments) reads its own words into a RunPlan or a SweepPlan, field by
// field of the table of fields (plan/fields.h), through the readers of
// plan/words.h: numbers as numbers, whatever their size, pictures as cells.
// planCheck checks the plan once and hands back a checked plan, with every
// default filled in from the table, which is what the runs take: a run
// cannot be given a plan that nobody checked. Whatever is wrong throws
// PlanRefused, whose sentence names each field as a marker ("{rule}"), so
// that the host names its own word for it: --rule in a tool, rule in Python,
// the field's label on the page. The record's creation checks the network's
// limits with the same functions, however it is reached.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "pat2d.h"
#include "plan/fields.h"
#include "plan/rule.h"

// ---- faults --------------------------------------------------------------------

// A plan refused: its first fault.
struct PlanFault {
    PlanField field;
    // The sentence, each field named as a marker: "{iterations}: 0 is outside 1 to 20000".
    std::string sentence;
    // Whether it speaks of one value of a list that the host may have been
    // given as text: a host then adds " in 'TEXT'".
    bool inList = false;
};

// Returns the fault's sentence with every marker replaced by the host's word.
std::string planFaultText(const PlanFault& fault, PlanHost host);

// What every check and every reader of a plan throws for what it refuses,
// and the one way a fault of a plan reaches a host. Its what() is the
// sentence in the record's own words.
class PlanRefused : public RunFailure {
public:
    explicit PlanRefused(PlanFault fault)
        : RunFailure(planFaultText(fault, PlanHost::plain)), fault_(std::move(fault)) {}
    const PlanFault& fault() const { return fault_; }

private:
    PlanFault fault_;
};

// Throws PlanRefused for field with sentence ("{field}: ..."), in a list or not.
[[noreturn]] void planRefuse(PlanField field, const std::string& sentence, bool inList = false);

// ---- the values of a plan ------------------------------------------------------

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

// Returns a temperature as the outputs write it: "0.5", "1.25", "10".
std::string planRealText(double value);

// Returns a real value in the fewest digits that read back as it exactly, as
// a fault quotes what it was given: "10.0000001", "0.5", "1e9", "2.5e-7", "inf".
std::string planRealExact(double value);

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
    // name, before it reads them.
    std::vector<int> cells{};
};

// One item of a list: first, first + step, ... up to last.
struct PlanRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t step = 1;
};
using PlanList = std::vector<PlanRange>;

// The pictures a record stores: pat2d's six, K random ones drawn from the
// seed, or K given, of rows x columns cells.
struct PlanStore {
    int count = pictureCount;  // K
    int rows = rowCount;
    int columns = columnCount;
    bool random = false;
    const int* cells = nullptr;  // [K][rows * columns] bipolar where given, else null
};

// ---- a run ---------------------------------------------------------------------

// One run, as a host gave it: pat2d's run with these answers, seed and
// pictures. A field not given is its row's default once checked.
struct RunPlan {
    std::optional<std::int64_t> iterations{};
    std::optional<std::int64_t> noiseLevel{};
    std::optional<std::int64_t> noiseIterations{};
    std::optional<std::int64_t> seed{};
    std::optional<PlanPictures> pictures{};        // pictures given, or
    std::optional<std::int64_t> randomPictures{};  // K random ones, or the table's six
    std::optional<PlanSize> size{};                // the random pictures' size
    std::optional<RecallChoice> rule{};            // the rule and its degree
    std::optional<UpdateOrder> update{};
    // Recall at a temperature (0: pat2d's own recall), or annealed from
    // one, each over sweeps sweeps.
    std::optional<double> temperature{};
    std::optional<std::int64_t> sweeps{};
    std::optional<double> anneal{};
    // Partial cues: the percent of cells known, or a hidden half, and
    // whether the known cells are held.
    std::optional<std::int64_t> known{};
    std::optional<HiddenHalf> hide{};
    std::optional<bool> clamp{};
    // Cues of one's own: 1 to K grids of the network's size, whose cells are
    // +1, -1 or 0 (unknown); grid g is presented as picture g's cue.
    std::optional<PlanPictures> cue{};
    // The continuous rule's beta (default 1 / sqrt(N)) and steps (default:
    // until the state settles).
    std::optional<double> beta{};
    std::optional<std::int64_t> steps{};
    // Threads that training may use: a host's choice, which changes no output.
    int threads = 1;
};

// A run's plan that the check accepted, every default filled in: what the
// runs take. Only planCheck makes one.
class RunChecked {
public:
    RunPlan plan;        // as given, the pictures' cells included
    RunAnswers answers;  // every answer, defaults filled in
    int rows = 0;        // the network's size
    int columns = 0;
    int pictures = 0;  // K

    // The stored pictures, read from plan (which must outlive their use).
    PlanStore store() const;
    // Whether the outputs name the rule and the order: either was given.
    bool choiceNamed() const { return plan.rule.has_value() || plan.update.has_value(); }

private:
    // Provided, not defaulted: a class with a defaulted constructor is an
    // aggregate in C++17, which a brace list would make past the check.
    RunChecked() {}  // NOLINT(modernize-use-equals-default)
    friend RunChecked planCheck(const RunPlan& plan);
};

// Returns the plan checked, with its defaults: throws PlanRefused at its
// first fault. Pictures given must be read (have cells).
RunChecked planCheck(const RunPlan& plan);

// Checks as much of the plan as can be checked before its pictures given
// are read: a tool refuses what it can before it reads a file.
void planCheckUnread(const RunPlan& plan);

// Returns the answers of one recall on a network kept for recalls under
// rule: the plan's iterations, seed, update order, temperature, annealing and
// sweeps, checked, its defaults filled in; noise is not read.
RunAnswers planRecall(const RunPlan& recall, const RecallChoice& rule);

// Makes answers and store the run of a record: its answers and the two run
// parameters they make, its pictures and their size, the tools' own random
// source and no report. The one way into a record's run.
void planApply(NeuroElement* element, const RunAnswers& answers, const PlanStore& store);

// ---- a sweep --------------------------------------------------------------------

// A sweep, as a host gave it: pat2d's run for every answer set of the lists,
// with every seed. A field not given is its row's default once checked.
struct SweepPlan {
    std::optional<PlanList> iterations{};
    std::optional<PlanList> noise{};
    std::optional<PlanList> noiseIterations{};
    std::optional<std::int64_t> firstSeed{};  // seeds FIRST:LAST
    std::optional<std::int64_t> lastSeed{};
    std::optional<PlanPictures> pictures{};    // pictures given, or
    std::optional<PlanList> randomPictures{};  // K random ones for each K listed, or the table's
    std::optional<PlanSize> size{};            // the random pictures' size
    std::optional<std::vector<RecallChoice>> rules{};   // the rules (and degrees), as given
    std::optional<std::vector<UpdateOrder>> updates{};  // the update orders, as given
    std::optional<std::vector<double>> temperatures{};
    std::optional<std::int64_t> sweeps{};
    std::optional<double> anneal{};
    std::optional<PlanList> known{};  // percents of cells known
    std::optional<HiddenHalf> hide{};
    std::optional<std::vector<bool>> clamps{};   // held or not, as given
    std::optional<std::vector<double>> betas{};  // the continuous rule's betas
    std::optional<std::int64_t> steps{};         // and its steps
};

// A sweep's plan that the check accepted: its lists as values, its pictures
// and size, and which columns its table names. Only planCheck makes one.
class SweepChecked {
public:
    std::vector<RecallChoice> rules;   // rules (and degrees), as given
    std::vector<UpdateOrder> updates;  // update orders, as given
    bool choiceColumns = false;        // the table names each row's rule and update order
    std::vector<int> iterations;       // each 1..20000, in the order given
    std::vector<int> pictures;         // stored pictures K: each of the list when random, else one
    std::vector<int> noiseLevels;      // each 0..100
    std::vector<int> noiseIterations;  // each 1..100
    std::uint32_t firstSeed = 0;
    std::uint32_t lastSeed = 0;   // not below firstSeed
    std::string pictureFile;      // the stored pictures come from this file, when not empty
    bool randomPictures = false;  // each trial draws its own K pictures from its seed
    std::vector<int> chosen;      // [K * rows * columns] the stored pictures when given
    int rows = rowCount;          // the pictures' and the network's size
    int columns = columnCount;
    bool sizeColumn = false;  // the table begins with the column size
    // Temperatures of recall, each 0..10, in the order given (0 alone when
    // none are given); with temperatureColumn the table names them.
    std::vector<double> temperatures{0.0};
    bool temperatureColumn = false;
    int sweeps = 0;     // sweeps of a recall above 0
    double anneal = 0;  // the temperature an annealed recall starts from, or 0
    // Some recall is hot (a temperature above 0, or annealing): the table
    // counts the noisy copies that end nearest their own picture.
    bool nearestColumn = false;
    // Partial cues: percents of cells known (100 alone when none are
    // given), or a hidden half, each held or not; with partialColumns the
    // table names them and measures the free cells.
    std::vector<int> known{100};
    HiddenHalf hide = HiddenHalf::none;
    std::vector<bool> clamps{true};
    bool partialColumns = false;
    // The continuous rule's betas, in the order given (1 / sqrt(N) alone
    // when none are given; 0 alone without the rule), and its steps (0:
    // until the state settles). With realColumns, the rule is among the
    // rules: the table names each row's beta and gives the mean raw
    // overlaps of the real states.
    std::vector<double> betas{0.0};
    int steps = 0;
    bool realColumns = false;

    // The stored pictures of a trial of K pictures (its own when random).
    PlanStore store(int count) const;

private:
    SweepChecked() {}  // NOLINT(modernize-use-equals-default): as RunChecked's
    friend SweepChecked planCheck(const SweepPlan& plan);
};

// Returns the sweep checked, with its defaults: throws PlanRefused at its
// first fault. Pictures given must be read.
SweepChecked planCheck(const SweepPlan& plan);

// Checks as much of the sweep as can be checked before its pictures given
// are read.
void planCheckUnread(const SweepPlan& plan);

// Returns the values of a list that the check accepted, in the order given.
std::vector<int> planValues(const PlanList& list);

// ---- the network's limits -------------------------------------------------------

// Checks the limits of one network: rows x columns neurons storing pictures
// pictures (named as messages name them) under the choice's rule; throws
// PlanRefused. What the record's creation and training check, and every plan.
void planNetwork(std::int64_t rows, std::int64_t columns, std::int64_t pictures,
                 const RecallChoice& choice, const std::string& named);

// Returns the order of a recall under rule for which asked was asked or
// is the default: sync under a rule that takes no other, else asked.
UpdateOrder planOrder(const RuleRow* rule, UpdateOrder asked);

// Checks that the choice's rule takes unknown cells (a state of 0); throws
// PlanRefused, naming why not, for one that does not.
void planUnknownCells(const RecallChoice& rule);

// Checks the limits of the record's own network as planNetwork does: its
// size, its choice.patternCount pictures (given, or random or the table's),
// its rule. What its creation, its pattern sets and a rule's training check.
void planRecord(const NeuroElement* element);
