// pat2d: a Hopfield network of 250 two-state neurons that learns six 25 x 10
// pictures by the Hebbian rule and recalls them from clean and noisy copies.
// This header holds the fixed sizes, the record that holds one run's whole
// state, and the program-wide variables of pat2d's own shell (run/shell.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "base/failure.h"
#include "base/poll.h"

// Fixed sizes of the pictures and the network.
constexpr int pictureCount = 6;                    // pictures of the stored table
constexpr int rowCount = 25;                       // rows per picture
constexpr int columnCount = 10;                    // columns per picture
constexpr int cellCount = rowCount * columnCount;  // cells per picture, neurons in the network
constexpr int pictureMax = 4000;     // most pictures the tools let one network store (pat2d: 6)
constexpr int neuronMax = 16384;     // most neurons a network may have: 128 x 128
constexpr int realNeuronMax = 4096;  // most under storkey and projection, whose weights are
                                     // real count x count matrices

// Run parameters: accepted ranges of the three console answers.
constexpr int trainIterMin = 1;
constexpr int trainIterMax = 20000;
constexpr int noiseLevelMin = 0;
constexpr int noiseLevelMax = 100;
constexpr int noiseIterMin = 1;
constexpr int noiseIterMax = 100;

constexpr int randomSeed = 4711;  // the run's one seed for the random source

constexpr const char* reportName = "0pattern.txt";  // pat2d's report, in the working directory

constexpr int randDegree = 31;  // values of the tools' generator that make up its state

// The tools' random source between two values (run/random.h): the last
// randDegree values of its recurrence.
struct RandOwn {
    std::uint32_t ring[randDegree];  // r(i - 31) .. r(i - 1); r(i - 31) at ring[next]
    int next;                        // where r(i - 31) stands and r(i) will go
};

struct NeuroElement;

// An observer of recall, for the tools that watch a run; pat2d sets none.
// Each hook is called with context and the record, which it must not change.
struct RecallWatch {
    void* context;
    // After a vector has been loaded into state, before the first step.
    void (*presented)(void* context, const NeuroElement* element);
    // After step number `steps` of the record changed the state of neuron.
    void (*changed)(void* context, const NeuroElement* element, int neuron);
    // After the recall has ended; the record's steps holds all of its steps.
    void (*settled)(void* context, const NeuroElement* element);
    // After step number `steps` of a rule whose state is real, which
    // replaced the whole state at once; null: not watched. Such a rule's
    // steps call no `changed`.
    void (*stepped)(void* context, const NeuroElement* element) = nullptr;
};

// What one call of a run brings along and takes away again, never kept in
// the record: an observer of its recalls and the host's poll. pat2d's run
// has neither.
struct RunCall {
    RecallWatch* watch = nullptr;   // observer of every recall of the call, or null
    const RunPoll* poll = nullptr;  // asked whether to stop, or null
};

// The stored pictures: [picture][row], each row 10 characters '0' or '1'.
extern const std::string patternDefined[pictureCount][rowCount];

// Where randSeed, randScan and randSkip take their values from.
enum class RandSource {
    own,      // the project's computation of glibc's sequence, the same on every
              // platform, with skips that cost O(log n): the tools' source
    library,  // the C library's srand() and rand(): pat2d's own source
};

// How a neuron's local field is made from the stored pictures: a learning
// rule, one row of the table of rules (plan/rule.h).
struct RuleRow;
extern const RuleRow ruleHebb;  // pat2d's: integer weights, the sum over pictures of x(i) * x(j)

// Which neurons one recall step updates.
enum class UpdateOrder {
    random,  // pat2d's: one neuron, drawn from the random source
    sync,    // every neuron at once, from the same state; draws nothing
};

// Which half of every presented picture is unknown, where one is.
enum class HiddenHalf {
    none,    // the cells that answers.known draws, or every cell, are known
    top,     // the top rows / 2 rows
    bottom,  // the bottom rows / 2 rows
    left,    // the left columns / 2 columns
    right,   // the right columns / 2 columns
};

// What one run is asked: the answers that a run's plan, a sweep's trial and
// the record share, as the check of a plan fills them in (plan/plan.h). A
// record's are pat2d's own until a host gives it others.
struct RunAnswers {
    int iterations = 0;          // quiet run that ends a recall, in units of count steps (1..20000)
    int noiseLevel = 0;          // percent of the cells drawn as noise per round (0..100)
    int noiseIterations = 1;     // rounds of noise (1..100)
    unsigned seed = randomSeed;  // the seed randSeed gives the random source
    const RuleRow* rule = &ruleHebb;           // the learning rule that sets the fields
    int degree = 2;                            // the rule's degree, where it takes one (dense:n)
    UpdateOrder update = UpdateOrder::random;  // the recall's update order
    // Recall at a temperature: above 0, each step takes its neuron's state
    // by chance, for sweeps sweeps of count steps; anneal above 0 cools from
    // it to 0 over the sweeps, then recalls as at 0. 0 and 0: pat2d's recall.
    double temperature = 0;
    int sweeps = 0;
    double anneal = 0;
    // Partial cues: each presentation knows only some cells, the rest start
    // at 0 and are free. known percent of the cells (1..100; 100: every
    // one) drawn per picture after all the noise, or the cells outside a
    // hidden half. With clamp the known cells keep their values through
    // the recall.
    int known = 100;
    HiddenHalf hide = HiddenHalf::none;
    bool clamp = true;
    // The continuous rule: beta, which multiplies the pictures' dot
    // products with the state (0: 1 / sqrt(count)), and the steps of a
    // recall (0: until no value moves by more than 1e-12, at most 1000).
    double beta = 0;
    int steps = 0;
};

// How a run is made beside its answers. The defaults are the safe ones, a
// host's: the project's own random source and no report file. Only pat2d's
// shell asks for the C library's rand() and "0pattern.txt".
struct RunChoice {
    RandSource source = RandSource::own;  // where the run's random values come from
    const char* report = nullptr;         // the report's file name, or null for none
    // An open stream that takes the report in place of the file, or null: a
    // host's stream in memory; the run closes it at its end as it would the file.
    FILE* reportStream = nullptr;
    int patternCount = pictureCount;  // pictures the network stores, 1..pictureMax
    // The pictures stored instead of the table's, [patternCount][count]
    // bipolar, or null for the table.
    const int* patternChosen = nullptr;
    bool patternRandom = false;  // progInit draws patternCount random pictures to store
    int threads = 1;             // threads that Hebbian training may use: a host's choice
};

// What the rules other than Hebb's keep (network/rules.h), and how it goes.
struct RuleStore;
struct RuleRelease {
    void operator()(RuleStore* store) const;
};

// The network and the run it belongs to: one run's whole state. A host
// creates it zero-filled (NeuroElement element{}), sets choice and its
// answers (planApply), runs it and frees it with freeElement, or lets it go: it
// owns all of its storage. Records on the tools' own random source share
// nothing, so any number may live side by side, each used by one thread at
// a time (the C library's source, pat2d's, is the process's one rand()).
struct NeuroElement {
    // The size: rows x columns neurons, neuron i for picture cell i, row
    // i / columns, column i % columns; 0 x 0 until initialSize makes it 25 x 10.
    int rows = 0;
    int columns = 0;
    int count = 0;          // number of neurons, rows * columns (1..neuronMax)
    Owned<int> state;       // [count] output of each neuron, +1 or -1 once a picture is loaded
    Owned<int> threshold;   // [count] threshold of each neuron, all 0
    OwnedRows<int> weight;  // [count] rows of [count]; weight[i][j]: how neuron j feeds
                            // neuron i; null in a network of another size than 250,
                            // which has narrow instead
    Owned<std::int16_t*> narrow;      // [count] rows of [count] in narrowBlock: the same weights in
                                      // 16 bits (each at most pictureMax), which halve the memory
    Owned<std::int16_t> narrowBlock;  // [count * count] the rows of narrow, in one block
    Owned<std::uint64_t> pictureBits;  // [trained * words] the trained pictures one bit a
                                       // cell (+1 set), (count + 63) / 64 words each, for
                                       // the fields' overlaps; null where not all are bipolar,
                                       // the fields take the weight rows, or the last
                                       // training was another rule's
    Owned<std::int8_t> pictureCells;   // [trained * count] the same pictures in 8 bits, null
                                       // with pictureBits
    // Recall bookkeeping, kept current with state by patInput and processPixData.
    Owned<int> field;  // [count] local field of each neuron: sum over j of weight[i][j] * state[j]
    int unstable = 0;  // neurons whose field would change their state
    bool signs = false;    // every state +1 or -1 and every threshold 0, as processFields
                           // found them: a flip then counts unstable by signs alone
    int trained = 0;       // the first `trained` vectors of inputStd set the weights, by
                           // training; 0 when the weights were set otherwise
    long steps = 0;        // update steps of the last recall; while a recallWatch looks on, also
                           // the number of the step that just changed a neuron
    unsigned learned = 0;  // the rules (bit ruleKey()) trained on the pictures of inputStd
    std::unique_ptr<RuleStore, RuleRelease> rules;  // what the rules other than Hebb's keep,
                                                    // or null until one is used
    Owned<int> spare;  // [4 * count] the recall's working states, and a loaded
                       // state's bits while its fields are summed
    // Partial cues (answers.known, answers.hide): the cells that each
    // picture's presentations know, and the cells a recall holds.
    Owned<std::uint64_t> knownBits;  // [patternCount * words] a bit a cell, set where
                                     // known, words = (count + 63) / 64; null: all known
    const std::uint64_t* presentedKnown = nullptr;  // [words] the known cells of the
                                                    // presentation to come, or null: all
    Owned<std::uint64_t> clampBits;                 // [words] the cells the recall under way holds
    bool clamping = false;  // the recall under way holds the cells of clampBits

    // The run.
    RunChoice choice;    // how the run is made
    RunAnswers answers;  // what it is asked
    // The two run parameters that the recall and the noise read: what
    // planApply makes of the answers, or pat2d's dialogue sets.
    int trainIter = 0;   // quiet run that ends a recall, in units of count steps (1..20000)
    int levelNoise = 0;  // noise level in percent times noise iterations (0..10000)
    // Pattern sets: choice.patternCount bipolar vectors back to back, vector p
    // at cell p * count. Given by progLearn unless a host set them.
    int* inputStd = nullptr;    // [patternRoom * count] clean encodings of the stored pictures
    int* inputTest = nullptr;   // [patternRoom * count] noisy copies of the clean encodings
    int patternRoom = 0;        // vectors each set has room for
    Owned<int> ownStd;          // the storage of inputStd and inputTest when progLearn
    Owned<int> ownTest;         // gave them, else null
    RandOwn random{};           // the tools' random source, while choice.source is own
    FILE* filePoint = nullptr;  // the open report stream; null without a report
};

// pat2d's own program-wide variables (run/shell.cpp), those of its one run:
// the shell copies them into its record, which the code beneath works on.
extern int trainIter;   // the dialogue's answer: quiet run in units of count steps
extern int levelNoise;  // the dialogue's answers: noise level times noise iterations
extern int inputStd[pictureCount * cellCount];   // the record's clean set
extern int inputTest[pictureCount * cellCount];  // the record's test set
extern const RunChoice runChoice;                // pat2d's choices: rand() and "0pattern.txt"
extern FILE* filePoint;                          // the report stream, once open
